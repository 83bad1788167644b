/*
 * Implements the Configuration and About screens as a Dear ImGui dialog whose controls are placed
 * in dialog units and converted to pixels from the window's corner. The constructor copies the
 * settings into working fields and picks the starting output, device, mixing and rate entries;
 * Draw runs once per frame and dispatches to one screen. On the Configuration screen the keyboard
 * is read first, then every control is drawn and its rectangle recorded in items_, and only then
 * are the focus ring, tooltip and result worked out from that frame's state. ApplyRun is the only
 * place that writes back into the caller's DemoSettings and SoundChoice.
 */
#include "config_ui/config_dialog.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include "audio/sound_choice.h"
#include "platform/platform.h"
#include "platform/sdl/audio_device.h"

namespace {

// Both font paths are only loaded when they exist; LoadFonts falls back to ImGui's own font for
// text and to a scaled current font for the title.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kTitleFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kFontSize = 14.0f;
constexpr float kTitleFontSize = 46.0f;

// The About screen's content is 221 units high; it sits centred in the 231-unit window.
constexpr float kAboutHeightUnits = 221.0f;

// Opaque colour helper for the placeholder gradients, packing the three channels with full alpha.
ImU32 Rgb(int r, int g, int b) {
    return IM_COL32(r, g, b, 255);
}

// Each control's explanation, with the command-line option that sets the same.
struct ControlText {
    const char* control;
    const char* help;
};
// Looked up by exact text, so each control field must match the label the drawing code passes to
// CheckBox, List or Button, or that control shows no tooltip.
constexpr ControlText kControlHelp[] = {
    {"Fullscreen", "Play full screen; off: in a window (--fullscreen, --windowed)."},
    {"Double pixels",
     "Draw every pixel as 2x2: a 640x400 window, or a 640x480 full screen (--double)."},
    {"Widescreen monitor (Brix-mode)",
     "Full screen at 320x200 without the black bars above and below the picture, for wide "
     "monitors; off: a 4:3 screen with bars (--widescreen)."},
    {"Debug", "Show the log on the terminal; any key skips to the next part (--debug)."},
    {"Loop demo", "Start the show again after the credits (--loop)."},
    {"Hardware 3D",
     "Not used: every picture is drawn in software, so there is nothing to switch on."},
    {"Output driver",
     "Where the sound goes; with No sound the show keeps time with a clock "
     "(--audio-driver, --no-sound)."},
    {"Sound device", "The output's playback device (--audio-device)."},
    {"Mixing driver",
     "How the music's samples are interpolated: Autodetect is the player's default, windowed "
     "sinc the smoothest (--interpolation)."},
    {"Frequency", "The music's mixing rate; lower rates sound duller (--rate)."},
    {"Soften flashes",
     "Let the picture brighten only gradually, so that nothing flashes: a flash becomes a short, "
     "dim rise, and after a cut to a brighter picture it shows darker for a few frames "
     "(--soft-flashes)."},
    {"Quit", "Leave without starting the show (Escape)."},
    {"About", "The show's credits, version and licence."},
    {"Run", "Start the show with these choices and remember them for the next start (Enter)."},
};

}  // namespace

// Relies on KABLOTZ_VERSION being a string literal so the two literals join at compile time.
const char* const kAboutVersion = "Kablotz " KABLOTZ_VERSION;

// A linear scan is enough for the dozen entries; an unknown name such as "Output note" yields
// nullptr and DrawTooltip then draws nothing.
const char* ControlHelp(const std::string& control) {
    for (const ControlText& text : kControlHelp) {
        if (control == text.control) return text.help;
    }
    return nullptr;
}

// Zero window padding makes the window's top-left corner the origin of the unit grid that ToScreen
// uses; the orange check-mark colour is reused for warnings and the focus ring.
void ConfigDialog::ApplyStyle(ImGuiStyle& style) {
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.FramePadding = ImVec2(6, 3);
    style.FrameRounding = 2;
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(8, 4);
    style.ItemInnerSpacing = ImVec2(6, 4);
    style.PopupRounding = 2;
    style.PopupBorderSize = 1;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ImVec4(0.90f, 0.90f, 0.92f, 1.00f);
    c[ImGuiCol_TextDisabled] = ImVec4(0.46f, 0.46f, 0.50f, 1.00f);
    c[ImGuiCol_WindowBg] = ImVec4(0.13f, 0.13f, 0.15f, 1.00f);
    c[ImGuiCol_PopupBg] = ImVec4(0.16f, 0.16f, 0.19f, 1.00f);
    c[ImGuiCol_Border] = ImVec4(0.36f, 0.36f, 0.41f, 1.00f);
    c[ImGuiCol_FrameBg] = ImVec4(0.19f, 0.19f, 0.23f, 1.00f);
    c[ImGuiCol_FrameBgHovered] = ImVec4(0.25f, 0.25f, 0.30f, 1.00f);
    c[ImGuiCol_FrameBgActive] = ImVec4(0.29f, 0.29f, 0.35f, 1.00f);
    c[ImGuiCol_CheckMark] = ImVec4(1.00f, 0.66f, 0.22f, 1.00f);
    c[ImGuiCol_Button] = ImVec4(0.23f, 0.23f, 0.28f, 1.00f);
    c[ImGuiCol_ButtonHovered] = ImVec4(0.31f, 0.31f, 0.38f, 1.00f);
    c[ImGuiCol_ButtonActive] = ImVec4(0.38f, 0.38f, 0.46f, 1.00f);
    c[ImGuiCol_Header] = ImVec4(0.80f, 0.47f, 0.13f, 0.70f);
    c[ImGuiCol_HeaderHovered] = ImVec4(0.85f, 0.52f, 0.16f, 0.80f);
    c[ImGuiCol_HeaderActive] = ImVec4(0.90f, 0.56f, 0.18f, 1.00f);
}

// The first font added to the atlas becomes ImGui's default, so the text font is added before the
// title font; AddFontDefault only runs when DejaVu Sans is absent or failed to load.
ImFont* ConfigDialog::LoadFonts(ImGuiIO& io) {
    // ImGui asserts on a font file it cannot open, so look before loading.
    std::error_code error;
    ImFont* text = nullptr;
    // The error_code overload of exists does not throw; an error simply counts as the file being
    // absent.
    if (std::filesystem::exists(kFontPath, error)) {
        text = io.Fonts->AddFontFromFileTTF(kFontPath, kFontSize);
    }
    if (text == nullptr) io.Fonts->AddFontDefault();
    if (!std::filesystem::exists(kTitleFontPath, error)) return nullptr;
    return io.Fonts->AddFontFromFileTTF(kTitleFontPath, kTitleFontSize);
}

ConfigDialog::ConfigDialog(DemoSettings& settings, SoundChoice& sound,
                           std::vector<std::string> outputDrivers, std::vector<std::string> devices,
                           DeviceLister lister, std::vector<std::string> deviceless)
    : settings_(settings),
      sound_(sound),
      drivers_(std::move(outputDrivers)),
      devices_(std::move(devices)),
      lister_(std::move(lister)),
      deviceless_(std::move(deviceless)),
      fullscreen_(settings.fullscreen),
      doublePixels_(settings.doublePixels),
      widescreen_(settings.widescreen),
      debug_(settings.debug),
      loopDemo_(settings.loopDemo),
      softFlashes_(settings.softFlashes) {
    // The lists start on the choices given (command line, remembered settings), else on the
    // first output that can play and the first entries of the others.
    const int count = static_cast<int>(drivers_.size());
    // Scanning from the end means the last assignment is the lowest index with a device: for
    // drivers {a, b, c} with a deviceless, firstPlaying goes 2, then 1, and stays 1. It stays
    // count, the "No sound" entry, when none has a device.
    int firstPlaying = count;
    for (int i = count - 1; i >= 0; --i) {
        if (HasDevice(drivers_[i])) firstPlaying = i;
    }
    output_ = firstPlaying;
    if (firstPlaying == count) {
        outputNote_ = drivers_.empty() ? "No sound output starts on this machine."
                                       : "No output has a playback device.";
    }
    // A remembered driver is taken only when it is listed and has a device; otherwise the first
    // playing output chosen above stands.
    if (settings.noSound) {
        output_ = count;
    } else if (!sound.driver.empty()) {
        for (int i = 0; i < count; ++i) {
            if (drivers_[i] == sound.driver && HasDevice(drivers_[i])) output_ = i;
        }
    }
    // The devices passed in belong to the first driver, so only a later driver needs its own list;
    // "No sound" (output_ == count) keeps the list given.
    if (output_ > 0 && output_ < count && lister_) devices_ = lister_(drivers_[output_]);
    // A remembered device, mixing choice or rate that is not found leaves the index at its default
    // 0, the first entry.
    for (size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i] == sound.device) device_ = static_cast<int>(i);
    }
    for (size_t i = 0; i < kMixingChoices.size(); ++i) {
        if (kMixingChoices[i].value == sound.interpolation) mixing_ = static_cast<int>(i);
    }
    for (size_t i = 0; i < kMixRates.size(); ++i) {
        if (kMixRates[i] == settings.mixRate) frequency_ = static_cast<int>(i);
    }
}

// A driver counts as having a device unless it is named in deviceless_, so an empty deviceless
// list marks every driver as playing.
bool ConfigDialog::HasDevice(const std::string& driver) const {
    return std::find(deviceless_.begin(), deviceless_.end(), driver) == deviceless_.end();
}

void ConfigDialog::SetPictures(const DialogPicture& logo, const DialogPicture& about) {
    logo_ = logo;
    about_ = about;
}

const char* ConfigDialog::Title() const {
    return screen_ == Screen::About ? "About" : "Configuration";
}

void ConfigDialog::Close() {
    closeRequested_ = true;
}

// One entry per driver plus "No sound" last, so index drivers_.size() is the no-sound choice that
// ApplyRun and HandleKeyboard expect.
std::vector<std::string> ConfigDialog::OutputEntries() const {
    std::vector<std::string> entries;
    entries.reserve(drivers_.size() + 1);
    for (const auto& driver : drivers_) {
        entries.push_back(AudioDriverDisplayName(driver) +
                          (HasDevice(driver) ? "" : " (no device)"));
    }
    entries.emplace_back(kNoSoundEntry);
    return entries;
}

std::optional<ConfigDialog::ItemBox> ConfigDialog::FindItem(const std::string& name) const {
    const auto it = items_.find(name);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void ConfigDialog::Draw() {
    // Rebuilt as the controls draw, so FindItem, the hover and the tooltip always describe the
    // latest frame.
    items_.clear();
    listOpen_ = false;
    hovered_.clear();
    tooltip_.clear();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    // The part after "###" alone forms ImGui's window ID, so switching between "Configuration" and
    // "About" keeps the same window.
    const std::string name = std::string(Title()) + "###kablotz-dialog";
    ImGui::Begin(name.c_str(), nullptr, flags);
    origin_ = ImGui::GetWindowPos();
    if (screen_ == Screen::Configuration) {
        DrawConfiguration();
    } else {
        // Centres the shorter About content vertically: (544 - 221 * 2) * 0.5 = 51 pixels lower.
        origin_.y += (WindowSize().y - kAboutHeightUnits * kUnit) * 0.5f;
        DrawAbout();
    }
    ImGui::End();
    // A close request is consumed by this frame; the About screen never reads it, so the close box
    // there is dropped.
    closeRequested_ = false;
}

namespace {

// The controls in the order the keyboard focus visits them.
constexpr const char* kFocusOrder[] = {
    "Fullscreen",
    "Double pixels",
    "Widescreen monitor (Brix-mode)",
    "Debug",
    "Loop demo",
    "Output driver",
    "Sound device",
    "Mixing driver",
    "Frequency",
    "Soften flashes",
    "Quit",
    "About",
    "Run",
};
// Thirteen entries; "Hardware 3D" is left out because it is disabled and cannot be toggled.
constexpr int kFocusCount = static_cast<int>(std::size(kFocusOrder));

bool IsButton(const std::string& name) {
    return name == "Quit" || name == "About" || name == "Run";
}

}  // namespace

// Returns the same name FindItem uses, so tests can locate the focused control.
std::string ConfigDialog::Focused() const {
    return focus_ >= 0 ? kFocusOrder[focus_] : "";
}

const char* ConfigDialog::HandleKeyboard() {
    // listOpen_ was reset in Draw and is only set when a List draws open, which happens after this
    // call, so the previous frame's state decides.
    if (listWasOpen_) return nullptr;  // an open list has the keys
    const ImGuiIO& io = ImGui::GetIO();
    const bool back = KeyPressed(ImGuiKey_UpArrow) || KeyPressed(ImGuiKey_LeftArrow) ||
                      (io.KeyShift && KeyPressed(ImGuiKey_Tab));
    const bool forward = KeyPressed(ImGuiKey_DownArrow) || KeyPressed(ImGuiKey_RightArrow) ||
                         (!io.KeyShift && KeyPressed(ImGuiKey_Tab));
    if (forward || back) {
        // The device list has nothing to offer without devices: skipped.
        do {
            // Stepping back adds kFocusCount - 1 instead of subtracting 1 so the modulo never sees
            // a negative number: from 0, (0 + 12) % 13 = 12, "Run". With no focus yet, forward
            // starts at the first control and back at the last.
            focus_ = focus_ < 0 ? (forward ? 0 : kFocusCount - 1)
                                : (focus_ + (forward ? 1 : kFocusCount - 1)) % kFocusCount;
        } while (std::string(kFocusOrder[focus_]) == "Sound device" && devices_.empty());
    }
    if (focus_ < 0) return nullptr;
    const std::string name = kFocusOrder[focus_];
    // Enter on a focused button returns that button; DrawConfiguration then skips its own
    // Enter-means-Run so Enter on Quit does not also run.
    if (IsButton(name) && (KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter))) {
        return kFocusOrder[focus_];
    }
    if (!KeyPressed(ImGuiKey_Space)) return nullptr;
    if (IsButton(name)) return kFocusOrder[focus_];
    // The first five focus entries are the five check boxes in this same order, so focus_ indexes
    // this array directly.
    bool* const checks[] = {&fullscreen_, &doublePixels_, &widescreen_, &debug_, &loopDemo_};
    if (focus_ < 5) {
        *checks[focus_] = !*checks[focus_];
    } else if (name == "Soften flashes") {
        softFlashes_ = !softFlashes_;
    } else if (name == "Output driver") {
        // Cycles over the drivers and then "No sound": with two drivers 0, 1, 2 (No sound), 0.
        // Choosing "No sound" keeps the previous device list.
        output_ = (output_ + 1) % static_cast<int>(drivers_.size() + 1);
        if (lister_ && output_ < static_cast<int>(drivers_.size())) {
            // The device index is reset because the old one belonged to the previous driver's
            // list.
            devices_ = lister_(drivers_[output_]);
            device_ = 0;
        }
    } else if (name == "Sound device" && !devices_.empty()) {
        device_ = (device_ + 1) % static_cast<int>(devices_.size());
    } else if (name == "Mixing driver") {
        mixing_ = (mixing_ + 1) % static_cast<int>(kMixingChoices.size());
    } else if (name == "Frequency") {
        frequency_ = (frequency_ + 1) % static_cast<int>(kMixRates.size());
    }
    return nullptr;
}

// Drawn on the foreground list so the ring lies over every control; a control not drawn this frame
// has no box and gets no ring.
void ConfigDialog::DrawFocus() const {
    if (focus_ < 0) return;
    const auto box = FindItem(kFocusOrder[focus_]);
    if (!box) return;
    ImGui::GetForegroundDrawList()->AddRect(ImVec2(box->min.x - 2, box->min.y - 2),
                                            ImVec2(box->max.x + 2, box->max.y + 2),
                                            ImGui::GetColorU32(ImGuiCol_CheckMark), 2.0f, 0, 1.5f);
}

void ConfigDialog::NoteHover(const std::string& name) {
    // Called straight after the control is submitted, since IsItemHovered tests the last item; the
    // last hovered control of the frame wins.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) hovered_ = name;
}

// A hovered control takes precedence over the focused one; tooltip_ records which one was shown
// for TooltipFor.
void ConfigDialog::DrawTooltip() {
    if (listOpen_) return;  // the open list's entries are in the way
    const std::string name = !hovered_.empty() ? hovered_ : Focused();
    const char* help = ControlHelp(name);
    if (help == nullptr) return;
    // For a hovered control ImGui places the tooltip at the mouse; a focused one is placed 4
    // pixels under its recorded box.
    if (hovered_.empty()) {
        // A control reached with the keyboard: the explanation goes under it.
        if (const auto box = FindItem(name)) {
            ImGui::SetNextWindowPos(ImVec2(box->min.x, box->max.y + 4));
        }
    }
    // The screen's windows have no padding; a tooltip needs some around its text.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 4));
    ImGui::BeginTooltip();
    // Wraps at twenty font heights, 280 pixels with the 14-pixel DejaVu font.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 20.0f);
    ImGui::TextUnformatted(help);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
    tooltip_ = name;
}

// Keys are handled before the controls draw so a Space toggle shows in the same frame; focus,
// tooltip and result come after all controls because they need this frame's items_ and hovered_.
void ConfigDialog::DrawConfiguration() {
    const char* keyButton = HandleKeyboard();
    DrawPicture(logo_, ImVec2(7, 7), ImVec2(184, 35), false);

    GroupBox("Video options", ImVec2(7, 50), ImVec2(184, 57));
    CheckBox("Fullscreen", ImVec2(13, 60), &fullscreen_);
    CheckBox("Double pixels", ImVec2(13, 76), &doublePixels_);
    CheckBox("Widescreen monitor (Brix-mode)", ImVec2(13, 93), &widescreen_);
    CheckBox("Debug", ImVec2(133, 61), &debug_);
    CheckBox("Loop demo", ImVec2(133, 77), &loopDemo_);
    // Shown for completeness of the video options; it has no effect and cannot be changed.
    ImGui::BeginDisabled();
    // A fresh false each frame, so the box always shows unchecked.
    bool hardware3d = false;
    CheckBox("Hardware 3D", ImVec2(133, 93), &hardware3d);
    ImGui::EndDisabled();

    GroupBox("Sound options", ImVec2(7, 111), ImVec2(184, 95));
    Label("Output driver", ImVec2(13, 121));
    // A list change by mouse refreshes devices exactly as the keyboard path does.
    if (List("Output driver", ImVec2(63, 121), 122, OutputEntries(), &output_)) {
        if (lister_ && output_ < static_cast<int>(drivers_.size())) {
            devices_ = lister_(drivers_[output_]);
            device_ = 0;
        }
    }
    if (!outputNote_.empty()) {
        // Under the output list, in the space before the device list.
        ImGui::SetCursorScreenPos(ToScreen(ImVec2(63, 132.5f)));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_CheckMark]);
        ImGui::TextUnformatted(outputNote_.c_str());
        ImGui::PopStyleColor();
        Remember("Output note");
    }
    Label("Sound device", ImVec2(13, 143));
    List("Sound device", ImVec2(63, 143), 122, devices_, &device_);
    std::vector<std::string> entries;
    for (const auto& choice : kMixingChoices) entries.emplace_back(choice.text);
    Label("Mixing driver", ImVec2(13, 164));
    List("Mixing driver", ImVec2(63, 164), 122, entries, &mixing_);
    entries.clear();
    for (const int rate : kMixRates) entries.emplace_back(std::to_string(rate) + " Hz");
    Label("Frequency", ImVec2(13, 185));
    List("Frequency", ImVec2(63, 185), 122, entries, &frequency_);

    GroupBox("Flashing images", ImVec2(7, 210), ImVec2(184, 37));
    ImGui::SetCursorScreenPos(ToScreen(ImVec2(13, 220)));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_CheckMark]);
    ImGui::TextUnformatted(kFlashNotice);
    ImGui::PopStyleColor();
    Remember("Flash notice");
    CheckBox("Soften flashes", ImVec2(13, 231), &softFlashes_);

    // Matches a button name returned by HandleKeyboard, so a key press and a click lead to the
    // same outcome below.
    const auto byKey = [&](const char* name) {
        return keyButton != nullptr && std::string(keyButton) == name;
    };
    bool quit = Button("Quit", ImVec2(7, 251), ImVec2(50, 14), false) || byKey("Quit");
    const bool about = Button("About", ImVec2(74, 251), ImVec2(50, 14), false) || byKey("About");
    bool run = Button("Run", ImVec2(141, 251), ImVec2(50, 14), true) || byKey("Run");
    DrawFocus();
    DrawTooltip();
    // An open list keeps Enter and Escape for itself; otherwise Enter presses the default
    // button and Escape acts as Quit, like the close box.
    const bool buttonFocused = focus_ >= 0 && IsButton(kFocusOrder[focus_]);
    // Saved for the next frame's HandleKeyboard, which runs before this frame's lists are drawn.
    listWasOpen_ = listOpen_;
    if (!listOpen_) {
        run = run ||
              (!buttonFocused && (KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter)));
        quit = quit || KeyPressed(ImGuiKey_Escape);
    }
    quit = quit || closeRequested_;

    // Quit outranks Run, which outranks About, when several happen in one frame.
    if (quit) {
        result_ = Result::Quit;
    } else if (run) {
        ApplyRun();
        result_ = Result::Run;
    } else if (about) {
        screen_ = Screen::About;
    }
}

// Every position here is in units from origin_, which Draw has already moved down to centre the
// content.
void ConfigDialog::DrawAbout() {
    // The about picture carries the show's title: the logo banner is not drawn above it.
    DrawPicture(about_, ImVec2(7, 7), ImVec2(184, 154), true);
    const char* lines[] = {kAboutVersion, kAboutLicence};
    float y = 166;
    for (const char* line : lines) {
        const float width = ImGui::CalcTextSize(line).x;
        ImGui::SetCursorScreenPos(
            ImVec2(origin_.x + (198 * kUnit - width) * 0.5f, ToScreen(ImVec2(0, y)).y));
        ImGui::TextUnformatted(line);
        Remember(line);
        y += 12;
    }
    // Enter and Escape are read without checking for an open list, since this screen has none.
    bool ok = Button("OK", ImVec2(73, 200), ImVec2(50, 14), true);
    // OK is the default button; Enter and Escape press it too. The close box leaves the About
    // screen up.
    ok = ok || KeyPressed(ImGuiKey_Enter) || KeyPressed(ImGuiKey_KeyPadEnter) ||
         KeyPressed(ImGuiKey_Escape);
    if (ok) screen_ = Screen::Configuration;
}

// Copies the working state into the caller's settings; nothing else in the dialog writes them.
void ConfigDialog::ApplyRun() {
    settings_.fullscreen = fullscreen_;
    settings_.doublePixels = doublePixels_;
    settings_.widescreen = widescreen_;
    settings_.debug = debug_;
    settings_.loopDemo = loopDemo_;
    settings_.softFlashes = softFlashes_;

    // output_ equal to drivers_.size() is "No sound": noSound is set and the driver name cleared.
    if (output_ >= 0 && output_ < static_cast<int>(drivers_.size())) {
        settings_.noSound = false;
        sound_.driver = drivers_[output_];
    } else {
        settings_.noSound = true;
        sound_.driver.clear();
    }
    // An empty device list leaves device_ out of range, which clears the stored device.
    if (device_ >= 0 && device_ < static_cast<int>(devices_.size())) {
        sound_.device = devices_[device_];
    } else {
        sound_.device.clear();
    }
    sound_.interpolation = 0;
    if (mixing_ >= 0 && mixing_ < static_cast<int>(kMixingChoices.size())) {
        sound_.interpolation = kMixingChoices[mixing_].value;
    }
    // An out-of-range rate index leaves the previous mixRate as it was.
    if (frequency_ >= 0 && frequency_ < static_cast<int>(kMixRates.size())) {
        settings_.mixRate = kMixRates[frequency_];
    }
}

// One unit is kUnit pixels from origin_: unit (13, 60) lands 26 pixels right and 120 down.
ImVec2 ConfigDialog::ToScreen(ImVec2 unitPos) const {
    return ImVec2(origin_.x + unitPos.x * kUnit, origin_.y + unitPos.y * kUnit);
}

// Pressing without repeat, so holding a key toggles or steps only once; a negative index means the
// key has no mapping and counts as not pressed.
bool ConfigDialog::KeyPressed(ImGuiKey key) const {
    const int index = ImGui::GetKeyIndex(key);
    return index >= 0 && ImGui::IsKeyPressed(index, false);
}

// Stores the last submitted item's rectangle, so it must follow the item directly; a later call
// under the same name replaces the box.
void ConfigDialog::Remember(const std::string& name) {
    items_[name] = ItemBox{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

void ConfigDialog::GroupBox(const char* title, ImVec2 unitPos, ImVec2 unitSize) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p0 = ToScreen(unitPos);
    const ImVec2 p1 = ToScreen(ImVec2(unitPos.x + unitSize.x, unitPos.y + unitSize.y));
    // The top edge runs at half the font height so it crosses the title's middle.
    const float top = p0.y + ImGui::GetFontSize() * 0.5f;
    const ImVec2 textSize = ImGui::CalcTextSize(title);
    const float textX = p0.x + 4 * kUnit;
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    // The frame's top edge is broken where the title sits on it.
    draw->AddLine(ImVec2(p0.x, top), ImVec2(textX - 3, top), border);
    draw->AddLine(ImVec2(textX + textSize.x + 3, top), ImVec2(p1.x, top), border);
    draw->AddLine(ImVec2(p0.x, top), ImVec2(p0.x, p1.y), border);
    draw->AddLine(ImVec2(p1.x, top), ImVec2(p1.x, p1.y), border);
    draw->AddLine(ImVec2(p0.x, p1.y), ImVec2(p1.x + 1, p1.y), border);
    draw->AddText(ImVec2(textX, p0.y), ImGui::GetColorU32(ImGuiCol_Text), title);
}

void ConfigDialog::Label(const char* text, ImVec2 unitPos) {
    ImGui::SetCursorScreenPos(ToScreen(unitPos));
    // Lowers the text to match the frame padding of the list drawn beside it at the same unit row.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    NoteHover(text);
}

bool ConfigDialog::CheckBox(const char* text, ImVec2 unitPos, bool* value) {
    ImGui::SetCursorScreenPos(ToScreen(unitPos));
    const bool changed = ImGui::Checkbox(text, value);
    Remember(text);
    NoteHover(text);
    return changed;
}

bool ConfigDialog::Button(const char* text, ImVec2 unitPos, ImVec2 unitSize, bool isDefault) {
    ImGui::SetCursorScreenPos(ToScreen(unitPos));
    if (isDefault) {
        // The default button gets the orange fill and a bright border in place of the style's
        // grey; the four pushes are undone together below.
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.41f, 0.10f, 1.00f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.50f, 0.15f, 1.00f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.93f, 0.58f, 0.20f, 1.00f));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1.00f, 0.74f, 0.38f, 1.00f));
    }
    const bool pressed = ImGui::Button(text, ImVec2(unitSize.x * kUnit, unitSize.y * kUnit));
    if (isDefault) ImGui::PopStyleColor(4);
    Remember(text);
    NoteHover(text);
    return pressed;
}

bool ConfigDialog::List(const char* label, ImVec2 unitPos, float unitWidth,
                        const std::vector<std::string>& entries, int* index) {
    ImGui::SetCursorScreenPos(ToScreen(unitPos));
    ImGui::SetNextItemWidth(unitWidth * kUnit);
    // Every list uses the same "##list" widget ID, so the label pushed here keeps their states
    // apart.
    ImGui::PushID(label);
    const bool valid = *index >= 0 && *index < static_cast<int>(entries.size());
    // An out-of-range index, as with an empty device list, shows an empty preview instead of
    // reading past the entries.
    const char* preview = valid ? entries[*index].c_str() : "";
    bool changed = false;
    // An empty list (no playback devices) has nothing to choose.
    ImGui::BeginDisabled(entries.empty());
    const bool open = ImGui::BeginCombo("##list", preview);
    Remember(label);
    NoteHover(label);
    if (open) {
        listOpen_ = true;
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            // Pushing the index keeps two entries with the same text from sharing an ID.
            ImGui::PushID(i);
            const bool selected = i == *index;
            if (ImGui::Selectable(entries[i].c_str(), selected)) {
                // Reports a change only when a different entry was picked; clicking the current
                // one returns false.
                changed = i != *index;
                *index = i;
            }
            if (selected) ImGui::SetItemDefaultFocus();
            Remember(std::string(label) + "/" + entries[i]);
            ImGui::PopID();
        }
        // Escape closes only the popup; listOpen_ is already set, so DrawConfiguration does not
        // also treat it as Quit.
        if (KeyPressed(ImGuiKey_Escape)) ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::PopID();
    return changed;
}

void ConfigDialog::DrawPicture(const DialogPicture& picture, ImVec2 unitPos, ImVec2 unitSize,
                               bool aboutArt) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 p0 = ToScreen(unitPos);
    const ImVec2 p1 = ToScreen(ImVec2(unitPos.x + unitSize.x, unitPos.y + unitSize.y));
    // A texture fills the whole rectangle and replaces the drawn placeholder.
    if (picture.texture != nullptr) {
        draw->AddImage(picture.texture, p0, p1);
        return;
    }

    // Until the artwork exists: the logo is a gradient with the show's name lettered on it,
    // the about picture a ring pattern with the version under it.
    draw->PushClipRect(p0, p1, true);
    if (aboutArt) {
        draw->AddRectFilledMultiColor(p0, p1, Rgb(24, 16, 60), Rgb(60, 18, 70), Rgb(190, 80, 30),
                                      Rgb(20, 60, 110));
        // The rings centre 42% of the way down; 24 rings step 9 pixels out to a 216-pixel radius,
        // and the clip cuts those larger than the 368 x 308-pixel picture.
        const ImVec2 centre((p0.x + p1.x) * 0.5f, p0.y + (p1.y - p0.y) * 0.42f);
        for (int ring = 1; ring <= 24; ++ring) {
            const ImU32 colour =
                ring % 2 != 0 ? IM_COL32(255, 170, 60, 70) : IM_COL32(120, 200, 255, 45);
            draw->AddCircle(centre, ring * 9.0f, colour, 64, 4.0f);
        }
        const char* lines[] = {"KABLOTZ", "a real-time show in nineteen parts"};
        // The two lines sit above the bottom edge: two line heights plus 10 pixels, each drawn
        // over a 1-pixel dark shadow.
        float y = p1.y - 2 * ImGui::GetTextLineHeightWithSpacing() - 10;
        for (const char* line : lines) {
            const ImVec2 lineSize = ImGui::CalcTextSize(line);
            const ImVec2 at((p0.x + p1.x - lineSize.x) * 0.5f, y);
            draw->AddText(ImVec2(at.x + 1, at.y + 1), IM_COL32(0, 0, 0, 160), line);
            draw->AddText(at, IM_COL32(240, 230, 220, 255), line);
            y += ImGui::GetTextLineHeightWithSpacing();
        }
    } else {
        draw->AddRectFilledMultiColor(p0, p1, Rgb(30, 24, 80), Rgb(200, 90, 30), Rgb(120, 40, 60),
                                      Rgb(16, 40, 90));
        ImFont* font = titleFont_ != nullptr ? titleFont_ : ImGui::GetFont();
        // Without a title font the current font is scaled 2.5 times, 35 pixels for 14-pixel text;
        // the name is centred from its measured size.
        const float size =
            titleFont_ != nullptr ? titleFont_->FontSize : ImGui::GetFontSize() * 2.5f;
        const char* name = "KABLOTZ";
        const ImVec2 nameSize = font->CalcTextSizeA(size, FLT_MAX, 0, name);
        const ImVec2 at((p0.x + p1.x - nameSize.x) * 0.5f, (p0.y + p1.y - nameSize.y) * 0.5f);
        draw->AddText(font, size, ImVec2(at.x + 2, at.y + 2), IM_COL32(0, 0, 0, 140), name);
        draw->AddText(font, size, at, IM_COL32(255, 240, 215, 255), name);
    }
    draw->PopClipRect();
    // The border is drawn after the clip is popped, so it also frames a textured picture left
    // unclipped.
    draw->AddRect(p0, p1, ImGui::GetColorU32(ImGuiCol_Border));
}
