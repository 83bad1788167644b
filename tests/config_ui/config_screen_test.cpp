// The Configuration and About screens driven headless: a bare ImGui context without a window
// or renderer, with mouse and keys fed through ImGuiIO as a platform backend would.
#include "config_ui/config_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_choice.h"
#include "config_ui/config_dialog.h"
#include "platform/sdl/audio_device.h"

namespace {

// Our own key indices for io.KeysDown (a backend maps its scancodes the same way).
constexpr int kEscapeKey = 1;
constexpr int kEnterKey = 2;
constexpr int kKeypadEnterKey = 3;
constexpr int kTabKey = 4;
constexpr int kSpaceKey = 5;
constexpr int kDownKey = 6;
constexpr int kUpKey = 7;

// Back-end names as the platform would report them; the screen shows them under display names,
// e.g. "alsa" as "ALSA", as the list test expects.
const std::vector<std::string> kDrivers = {"pulseaudio", "alsa"};
const std::vector<std::string> kDevices = {"Speakers", "Headphones"};

// Fixture that owns a bare ImGui context and at most one dialog at a time. Call order: SetUp
// builds the context, Open builds a dialog and draws one frame, then Click, Pick and Press drive
// it frame by frame, and the test reads the results from settings_ and sound_.
class ConfigScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // No ini file is read or written, so window positions cannot carry over from one run to
        // the next.
        io.IniFilename = nullptr;
        // The display is exactly the dialog's window, so the layout and the bounds checks match
        // what a real window would show.
        io.DisplaySize = ConfigDialog::WindowSize();
        // NewFrame needs a positive time step; one sixtieth of a second stands in for a real
        // frame.
        io.DeltaTime = 1.0f / 60.0f;
        // Legacy key mapping: each ImGuiKey is pointed at an index into io.KeysDown, which Press
        // then sets and clears.
        io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
        io.KeyMap[ImGuiKey_KeyPadEnter] = kKeypadEnterKey;
        io.KeyMap[ImGuiKey_Tab] = kTabKey;
        io.KeyMap[ImGuiKey_Space] = kSpaceKey;
        io.KeyMap[ImGuiKey_DownArrow] = kDownKey;
        io.KeyMap[ImGuiKey_UpArrow] = kUpKey;
        ConfigDialog::ApplyStyle(ImGui::GetStyle());
        // The title font is kept here because every dialog that Open builds needs it passed in
        // again.
        titleFont_ = ConfigDialog::LoadFonts(io);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Builds the font atlas; NewFrame refuses to run with an unbuilt atlas. The pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    void TearDown() override {
        // Tears down in reverse order of creation: the dialog first, then the context it was drawn
        // in.
        dialog_.reset();
        ImGui::DestroyContext(context_);
    }

    // Replaces any earlier dialog, so a test can reopen the screen after Run. Run writes into
    // settings_ and sound_, as the tests check. The frame drawn at the end lays out the controls,
    // so FindItem works straight after Open.
    ConfigDialog& Open(std::vector<std::string> drivers = kDrivers,
                       std::vector<std::string> devices = kDevices,
                       ConfigDialog::DeviceLister lister = {},
                       std::vector<std::string> deviceless = {}) {
        dialog_.emplace(settings_, sound_, std::move(drivers), std::move(devices),
                        std::move(lister), std::move(deviceless));
        dialog_->SetTitleFont(titleFont_);
        Frame();
        return *dialog_;
    }

    // One whole ImGui frame; Render closes it so the next NewFrame is allowed.
    void Frame() {
        ImGui::NewFrame();
        dialog_->Draw();
        ImGui::Render();
    }

    // Moves the mouse onto a control, presses and releases the left button, and lets the
    // screen settle (a list's entries appear a frame after it opens).
    void Click(const std::string& name) {
        // The box comes from the last drawn frame, so the control must already be visible.
        const auto box = dialog_->FindItem(name);
        ASSERT_TRUE(box.has_value()) << "no control " << name;
        ImGuiIO& io = ImGui::GetIO();
        // A frame with the mouse only hovering, so ImGui knows the item under it before the button
        // goes down.
        io.MousePos = box->Center();
        Frame();
        io.MouseDown[0] = true;
        Frame();
        // ImGui counts a button click on release over the same item, so press and release take
        // separate frames.
        io.MouseDown[0] = false;
        Frame();
        Frame();
        Frame();
    }

    // Opens the list, then clicks the entry, which the dialog names "list/entry", e.g. "Output
    // driver/ALSA".
    void Pick(const std::string& list, const std::string& entry) {
        Click(list);
        Click(list + "/" + entry);
    }

    // Down for one frame and up for the next, so ImGui sees one press and no key repeat.
    void Press(int key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        Frame();
        io.KeysDown[key] = false;
        Frame();
    }

    ConfigDialog& Dialog() { return *dialog_; }

    // Open to the tests so they can preset what the screen starts from and read what Run stores.
    DemoSettings settings_;
    SoundChoice sound_;

  private:
    ImGuiContext* context_ = nullptr;
    ImFont* titleFont_ = nullptr;
    // Optional so each Open can rebuild the dialog in place and TearDown can destroy it before the
    // context.
    std::optional<ConfigDialog> dialog_;
};

// Compares the eight values the screen edits, field by field.
bool SameSettings(const DemoSettings& a, const DemoSettings& b) {
    return a.fullscreen == b.fullscreen && a.doublePixels == b.doublePixels &&
           a.widescreen == b.widescreen && a.debug == b.debug && a.loopDemo == b.loopDemo &&
           a.noSound == b.noSound && a.mixRate == b.mixRate && a.softFlashes == b.softFlashes;
}

// Three ways to Run: -1 stands for clicking the button, the other two are the Enter keys.
TEST_F(ConfigScreenTest, RunUntouchedGivesTheDefaults) {
    for (const int key : {-1, kEnterKey, kKeypadEnterKey}) {
        SCOPED_TRACE(key);
        settings_ = DemoSettings{};
        // Stale values that the defaults must overwrite, proving Run stores every sound field.
        sound_ = SoundChoice{"stale", "stale", 3};
        Open();
        EXPECT_EQ(Dialog().Title(), std::string("Configuration"));
        if (key < 0) {
            Click("Run");
        } else {
            Press(key);
        }
        ASSERT_EQ(Dialog().GetResult(), ConfigDialog::Result::Run);
        EXPECT_TRUE(settings_.fullscreen);
        EXPECT_FALSE(settings_.doublePixels);
        EXPECT_FALSE(settings_.widescreen);
        EXPECT_FALSE(settings_.debug);
        EXPECT_FALSE(settings_.loopDemo);
        EXPECT_FALSE(settings_.softFlashes);
        EXPECT_FALSE(settings_.noSound);
        // The screen's starting rate; the expected settings in later tests set it explicitly for
        // the same reason.
        EXPECT_EQ(settings_.mixRate, 44100);
        EXPECT_EQ(sound_.driver, "pulseaudio");
        EXPECT_EQ(sound_.device, "Speakers");
        EXPECT_EQ(sound_.interpolation, 0);
    }
}

TEST_F(ConfigScreenTest, ListsHoldThePlatformsChoices) {
    Open();
    // Display names for the back-ends in kDrivers' order, with "No sound" always last.
    const std::vector<std::string> outputs = {"PulseAudio", "ALSA", "No sound"};
    EXPECT_EQ(Dialog().OutputEntries(), outputs);
    EXPECT_EQ(Dialog().DeviceEntries(), kDevices);
    // A list's entries exist only while it is open, so it is opened before they are looked up.
    Click("Mixing driver");
    for (const auto& choice : kMixingChoices) {
        EXPECT_TRUE(Dialog().FindItem(std::string("Mixing driver/") + choice.text)) << choice.text;
    }
}

TEST_F(ConfigScreenTest, NoSoundSetsNoSound) {
    Open();
    Pick("Output driver", "No sound");
    Click("Run");
    ASSERT_EQ(Dialog().GetResult(), ConfigDialog::Result::Run);
    EXPECT_TRUE(settings_.noSound);
    // Choosing "No sound" stores an empty driver as well as setting noSound.
    EXPECT_EQ(sound_.driver, "");
}

TEST_F(ConfigScreenTest, AnotherOutputDriverBringsItsOwnDevices) {
    std::vector<std::string> asked;
    // The lister is asked for a driver's devices when that driver is picked; the screen must ask
    // exactly once, for "alsa" and not for the preselected "pulseaudio".
    Open(kDrivers, kDevices, [&](const std::string& driver) {
        asked.push_back(driver);
        return std::vector<std::string>{"hw:0", "hw:1"};
    });
    Pick("Output driver", "ALSA");
    EXPECT_EQ(asked, std::vector<std::string>{"alsa"});
    Pick("Sound device", "hw:1");
    Click("Run");
    EXPECT_FALSE(settings_.noSound);
    EXPECT_EQ(sound_.driver, "alsa");
    EXPECT_EQ(sound_.device, "hw:1");
}

// Each case pairs a checkbox label with a pointer to the field it must change.
TEST_F(ConfigScreenTest, EachCheckBoxReachesItsField) {
    struct Case {
        const char* text;
        bool DemoSettings::*field;
    };
    const Case cases[] = {
        {"Fullscreen", &DemoSettings::fullscreen},
        {"Double pixels", &DemoSettings::doublePixels},
        {"Debug", &DemoSettings::debug},
        {"Loop demo", &DemoSettings::loopDemo},
        {"Widescreen monitor (Brix-mode)", &DemoSettings::widescreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings_ = DemoSettings{};
        Open();
        Click(c.text);
        Click("Run");
        DemoSettings expected;
        expected.mixRate = 44100;
        // The expected settings are the defaults with just this one field flipped, so a click must
        // touch no other field.
        expected.*c.field = !(expected.*c.field);
        EXPECT_TRUE(SameSettings(settings_, expected));
    }
}

// The greyed box ignores clicks, so Run stores the plain defaults.
TEST_F(ConfigScreenTest, HardwareThreeDCannotBeChanged) {
    Open();
    Click("Hardware 3D");
    Click("Run");
    DemoSettings expected;
    expected.mixRate = 44100;
    EXPECT_TRUE(SameSettings(settings_, expected));
}

TEST_F(ConfigScreenTest, EachListEntryReachesItsField) {
    for (const auto& choice : kMixingChoices) {
        SCOPED_TRACE(choice.text);
        Open();
        Pick("Mixing driver", choice.text);
        Click("Run");
        EXPECT_EQ(sound_.interpolation, choice.value);
    }
    // A rate r appears in the list as "<r> Hz".
    for (const int rate : kMixRates) {
        const std::string text = std::to_string(rate) + " Hz";
        SCOPED_TRACE(text);
        Open();
        Pick("Frequency", text);
        Click("Run");
        EXPECT_EQ(settings_.mixRate, rate);
    }
    Open();
    Pick("Sound device", "Headphones");
    Click("Run");
    EXPECT_EQ(sound_.device, "Headphones");
}

TEST_F(ConfigScreenTest, NoDevicesMeansNoDeviceChosen) {
    // An empty device list: the list opens with no entries, Run stores no device, but sound stays
    // on.
    Open(kDrivers, {});
    Click("Sound device");
    EXPECT_FALSE(Dialog().FindItem("Sound device/Speakers"));
    Click("Run");
    EXPECT_EQ(sound_.device, "");
    EXPECT_FALSE(settings_.noSound);
}

TEST_F(ConfigScreenTest, NoSoundBackEndsLeavesOnlyNoSound) {
    // With no back-end at all only "No sound" remains, and Run turns sound off.
    Open({}, {});
    EXPECT_EQ(Dialog().OutputEntries(), std::vector<std::string>{"No sound"});
    Click("Run");
    EXPECT_TRUE(settings_.noSound);
}

// The output the screen starts on: one that can play, the remembered one where it still can,
// "No sound" with a line saying why when none can.
TEST_F(ConfigScreenTest, AnOutputThatCanPlayIsPreselected) {
    // One preselection case: the drivers offered, those with no device, the remembered choice, and
    // what Enter must store.
    struct Case {
        const char* what;
        std::vector<std::string> drivers;
        std::vector<std::string> deviceless;
        SoundChoice remembered;
        std::string driver;  // what Run stores; empty: No sound
        std::string device;
        bool note;
    };
    const std::vector<std::string> three = {"pulseaudio", "alsa", "jack"};
    // Trace of "remembered but silent now": "alsa" is remembered but has no device, so the screen
    // falls back to the first driver that can play, "pulseaudio", and its first device "Speakers".
    const Case cases[] = {
        {"all can play", three, {}, {}, "pulseaudio", "Speakers", false},
        {"remembered", three, {}, {"alsa", "hw:1", 0}, "alsa", "hw:1", false},
        {"remembered but silent now",
         three,
         {"alsa"},
         {"alsa", "hw:1", 0},
         "pulseaudio",
         "Speakers",
         false},
        {"none can play", {"alsa"}, {"alsa"}, {}, "", "", true},
        {"no back-end at all", {}, {}, {}, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_ = DemoSettings{};
        sound_ = c.remembered;
        // The starting device list is empty when no driver can play, else kDevices; the lister
        // gives "alsa" its own two devices so a remembered "hw:1" can be found.
        Open(
            c.drivers,
            c.drivers.empty() || c.drivers == c.deviceless ? std::vector<std::string>{} : kDevices,
            [](const std::string& driver) {
                return driver == "alsa" ? std::vector<std::string>{"hw:0", "hw:1"} : kDevices;
            },
            c.deviceless);
        // The note explaining the silence is shown exactly when no driver can play.
        EXPECT_EQ(Dialog().OutputNote().empty(), !c.note);
        EXPECT_EQ(Dialog().FindItem("Output note").has_value(), c.note);
        const std::vector<std::string> entries = Dialog().OutputEntries();
        // A driver with no device stays in the list but is marked, e.g. "ALSA (no device)".
        const bool marked =
            std::find(entries.begin(), entries.end(), "ALSA (no device)") != entries.end();
        EXPECT_EQ(marked, !c.deviceless.empty());
        // Enter runs without touching anything, so the stored choice is the preselected one.
        Press(kEnterKey);
        ASSERT_EQ(Dialog().GetResult(), ConfigDialog::Result::Run);
        EXPECT_EQ(settings_.noSound, c.driver.empty());
        EXPECT_EQ(sound_.driver, c.driver);
        EXPECT_EQ(sound_.device, c.device);
    }
    // The remembered mixing choice comes back too.
    sound_ = SoundChoice{"", "", 8};
    Open();
    Press(kEnterKey);
    EXPECT_EQ(sound_.interpolation, 8);
}

// Without a mouse: Tab or the arrows move the focus, Space toggles, steps a list or presses a
// button, Enter presses the focused button or else Run.
TEST_F(ConfigScreenTest, EveryControlCanBeReachedByKeyboard) {
    // Each case is a key sequence from an unfocused screen, the result it must end in, and the
    // control left focused.
    struct Case {
        const char* what;
        std::vector<int> keys;
        ConfigDialog::Result result;
        std::string focused;
    };
    // Traces: two Tabs go Fullscreen then Double pixels; Up from nothing wraps to Run, a second Up
    // reaches About; six Tabs land on Output driver, where Space steps the list one entry from
    // PulseAudio to ALSA.
    const Case cases[] = {
        {"Tab to Double pixels, Space, Enter",
         {kTabKey, kTabKey, kSpaceKey, kEnterKey},
         ConfigDialog::Result::Run,
         "Double pixels"},
        {"Down to Double pixels, Space, Enter",
         {kDownKey, kDownKey, kSpaceKey, kEnterKey},
         ConfigDialog::Result::Run,
         "Double pixels"},
        {"Up from the start is Run; Up is About; Enter",
         {kUpKey, kUpKey, kEnterKey},
         ConfigDialog::Result::None,
         "About"},
        {"Up to Quit, Space",
         {kUpKey, kUpKey, kUpKey, kSpaceKey},
         ConfigDialog::Result::Quit,
         "Quit"},
        {"Up past the buttons to Soften flashes, Space, Enter",
         {kUpKey, kUpKey, kUpKey, kUpKey, kSpaceKey, kEnterKey},
         ConfigDialog::Result::Run,
         "Soften flashes"},
        {"Output driver steps to ALSA",
         {kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kTabKey, kSpaceKey, kEnterKey},
         ConfigDialog::Result::Run,
         "Output driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings_ = DemoSettings{};
        sound_ = SoundChoice{};
        Open();
        EXPECT_EQ(Dialog().Focused(), "");
        for (const int key : c.keys) Press(key);
        EXPECT_EQ(Dialog().GetResult(), c.result);
        EXPECT_EQ(Dialog().Focused(), c.focused);
        // Space ticks Double pixels and must leave Fullscreen at its default of on.
        if (c.result == ConfigDialog::Result::Run && c.focused == "Double pixels") {
            EXPECT_TRUE(settings_.doublePixels);
            EXPECT_TRUE(settings_.fullscreen);
        }
        // Only the case that reaches Soften flashes may change it.
        EXPECT_EQ(settings_.softFlashes, c.focused == "Soften flashes");
        if (c.focused == "Output driver") {
            EXPECT_EQ(sound_.driver, "alsa");
        }
        // Enter on About opens the About screen rather than running.
        if (c.focused == "About") {
            EXPECT_EQ(Dialog().CurrentScreen(), ConfigDialog::Screen::About);
        }
    }
}

TEST_F(ConfigScreenTest, QuitEscapeAndCloseBoxLeaveTheSettingsUntouched) {
    for (const char* way : {"Quit", "Escape", "close box"}) {
        SCOPED_TRACE(way);
        settings_ = DemoSettings{};
        // Values the screen must not overwrite when it is left without Run.
        sound_ = SoundChoice{"before", "before", 2};
        Open();
        // Changes made before leaving, to prove they are thrown away.
        Click("Debug");
        Pick("Output driver", "No sound");
        if (std::string(way) == "Quit") {
            Click("Quit");
        } else if (std::string(way) == "Escape") {
            Press(kEscapeKey);
        } else {
            // Stands in for the window's close box.
            Dialog().Close();
            Frame();
        }
        EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::Quit);
        EXPECT_TRUE(SameSettings(settings_, DemoSettings{}));
        EXPECT_EQ(sound_.driver, "before");
        EXPECT_EQ(sound_.interpolation, 2);
    }
}

TEST_F(ConfigScreenTest, EscapeInAnOpenListClosesOnlyTheList) {
    Open();
    Click("Frequency");
    // The Frequency list is open, showing its entries.
    ASSERT_TRUE(Dialog().FindItem("Frequency/8000 Hz"));
    Press(kEscapeKey);
    // An extra frame so the closed list's entries are gone from the item boxes.
    Frame();
    EXPECT_FALSE(Dialog().FindItem("Frequency/8000 Hz"));
    // The Escape went to the list, so the screen is neither quit nor run.
    EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::None);
}

TEST_F(ConfigScreenTest, AboutShowsVersionAndLicenceAndClosesThroughOkEnterOrEscape) {
    Open();
    Click("About");
    ASSERT_EQ(Dialog().CurrentScreen(), ConfigDialog::Screen::About);
    EXPECT_EQ(Dialog().Title(), std::string("About"));
    EXPECT_TRUE(Dialog().FindItem("OK"));
    EXPECT_FALSE(Dialog().FindItem("Run"));
    EXPECT_TRUE(Dialog().FindItem(kAboutVersion));
    EXPECT_TRUE(Dialog().FindItem(kAboutLicence));
    // A starts-with check: rfind from position 0 finds the prefix only at the start.
    EXPECT_EQ(std::string(kAboutVersion).rfind("Kablotz ", 0), 0u);

    // The close box leaves it up.
    Dialog().Close();
    Frame();
    EXPECT_EQ(Dialog().CurrentScreen(), ConfigDialog::Screen::About);
    EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::None);

    Click("OK");
    EXPECT_EQ(Dialog().CurrentScreen(), ConfigDialog::Screen::Configuration);
    EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::None);

    // Enter and Escape press OK, the About screen's default button, and nothing else: the
    // Configuration screen that comes back does not take the key as Run or Quit.
    for (const int key : {kEnterKey, kEscapeKey}) {
        Click("About");
        Press(key);
        EXPECT_EQ(Dialog().CurrentScreen(), ConfigDialog::Screen::Configuration) << key;
        EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::None) << key;
    }
    // After the round trips the Configuration screen still runs normally.
    Click("Run");
    EXPECT_EQ(Dialog().GetResult(), ConfigDialog::Result::Run);
}

// Every control explains itself: under the mouse (the greyed "Hardware 3D" too) and when the
// keyboard reaches it.
TEST_F(ConfigScreenTest, EveryControlHasATooltip) {
    Open();
    ImGuiIO& io = ImGui::GetIO();
    for (const char* name :
         {"Fullscreen", "Double pixels", "Widescreen monitor (Brix-mode)", "Debug", "Loop demo",
          "Hardware 3D", "Output driver", "Sound device", "Mixing driver", "Frequency",
          "Soften flashes", "Quit", "About", "Run"}) {
        // ControlHelp holds the help text by control label and gives nullptr for anything else,
        // such as the heading checked below.
        ASSERT_NE(ControlHelp(name), nullptr) << name;
        const auto box = Dialog().FindItem(name);
        ASSERT_TRUE(box) << name;
        io.MousePos = box->Center();
        Frame();
        // Two frames with the mouse still, so the hover is settled before the tooltip is read.
        Frame();
        EXPECT_EQ(Dialog().TooltipFor(), name);
    }
    EXPECT_EQ(ControlHelp("Video options"), nullptr);

    // ImGui's way of saying the mouse is nowhere, so no control is hovered.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    Frame();
    EXPECT_EQ(Dialog().TooltipFor(), "");
    // With no mouse, the tooltip follows keyboard focus; the first Tab reaches Fullscreen.
    Press(kTabKey);
    EXPECT_EQ(Dialog().Focused(), "Fullscreen");
    EXPECT_EQ(Dialog().TooltipFor(), "Fullscreen");
}

TEST_F(ConfigScreenTest, CommandLinePresetsTheControls) {
    settings_.fullscreen = false;
    settings_.doublePixels = true;
    settings_.widescreen = true;
    settings_.debug = true;
    settings_.loopDemo = true;
    // Sound preset off: Run keeps it off and stores an empty driver.
    settings_.noSound = true;
    settings_.mixRate = 11025;
    settings_.softFlashes = true;
    const DemoSettings preset = settings_;
    Open();
    Click("Run");
    EXPECT_TRUE(SameSettings(settings_, preset));
    EXPECT_EQ(sound_.driver, "");
}

TEST_F(ConfigScreenTest, ControlsSitInsideTheWindowWithoutOverlapping) {
    Open();
    // Every control on the Configuration screen, including the flash notice text.
    const std::vector<std::string> names = {
        "Fullscreen",    "Double pixels", "Widescreen monitor (Brix-mode)",
        "Debug",         "Loop demo",     "Hardware 3D",
        "Output driver", "Sound device",  "Mixing driver",
        "Frequency",     "Flash notice",  "Soften flashes",
        "Quit",          "About",         "Run"};
    const ImVec2 window = ConfigDialog::WindowSize();
    std::vector<ConfigDialog::ItemBox> boxes;
    for (const auto& name : names) {
        const auto box = Dialog().FindItem(name);
        ASSERT_TRUE(box) << name;
        EXPECT_GE(box->min.x, 0) << name;
        EXPECT_GE(box->min.y, 0) << name;
        EXPECT_LE(box->max.x, window.x) << name;
        EXPECT_LE(box->max.y, window.y) << name;
        boxes.push_back(*box);
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            // Two boxes are apart when one ends at or before the other starts on either axis;
            // shared edges count as apart, e.g. one ending at y 40 and the next starting at y 40.
            const bool apart = boxes[i].max.x <= boxes[j].min.x ||
                               boxes[j].max.x <= boxes[i].min.x ||
                               boxes[i].max.y <= boxes[j].min.y || boxes[j].max.y <= boxes[i].min.y;
            EXPECT_TRUE(apart) << names[i] << " overlaps " << names[j];
        }
    }
}

// The SDL parts, only where the test run pins SDL to its dummy drivers (ctest does), so that
// no window can open on a real display.
bool DummySdl() {
    const char* video = std::getenv("SDL_VIDEODRIVER");
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    return video != nullptr && std::string(video) == "dummy" && audio != nullptr &&
           std::string(audio) == "dummy";
}

TEST(ConfigScreenSdl, OutputDriversStartWithSdlsChoice) {
    if (!DummySdl()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    const auto drivers = AudioDrivers();
    ASSERT_FALSE(drivers.empty());
    // SDL's own choice comes first; with the dummy audio driver that is "dummy".
    EXPECT_EQ(drivers.front(), "dummy");
    // SDL's disk back-end is never offered as an output.
    for (const auto& driver : drivers) EXPECT_NE(driver, "disk");
    EXPECT_EQ(AudioDevices("dummy").size(), 1u);
    // An unknown back-end gives no devices rather than an error.
    EXPECT_TRUE(AudioDevices("no-such-back-end").empty());
    // Listing drivers and devices must leave SDL's audio subsystem shut down.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Without a display, or with one that has no OpenGL (SDL's dummy driver), the screen fails
// saying why, changes nothing and leaves SDL's video and Dear ImGui as they were.
TEST(ConfigScreenSdl, WithoutDisplayOrOpenGlTheScreenFailsAndChangesNothing) {
    if (!DummySdl()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    // Two failures: an unknown video driver gives no display at all; SDL's dummy driver has a
    // display but no OpenGL, so no window.
    const struct {
        const char* videoDriver;  // overrides SDL_VIDEODRIVER; nullptr: as it is
        const char* says;
    } cases[] = {
        {"no-such-video-driver", "no display: "},
        {nullptr, "no window: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.videoDriver)
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, c.videoDriver, SDL_HINT_OVERRIDE);
        DemoSettings settings;
        SoundChoice sound{"keep", "keep", 4};
        const Result<ConfigAnswer> shown = RunConfigScreen(settings, sound, ConfigPictures{});
        // Reset before any assertion, so a failed ASSERT cannot leave the bad driver for the next
        // case.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        ASSERT_FALSE(shown);
        // The message starts with the fixed prefix and goes on with SDL's own reason.
        EXPECT_EQ(shown.error().rfind(c.says, 0), 0u) << shown.error();
        EXPECT_GT(shown.error().size(), std::string(c.says).size()) << "SDL's reason is missing";
        EXPECT_TRUE(SameSettings(settings, DemoSettings{}));
        EXPECT_EQ(sound.driver, "keep");
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        // This test has no fixture, so any ImGui context still present would be one the failed
        // screen left behind.
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }
}

}  // namespace

// Before anything starts, the screen says that the show flashes, beside the box that softens
// the flashes; the box is off until ticked and Run passes it on.
TEST_F(ConfigScreenTest, WarnsOfFlashesBesideTheBoxThatSoftensThem) {
    Open();
    const auto notice = Dialog().FindItem("Flash notice");
    const auto box = Dialog().FindItem("Soften flashes");
    ASSERT_TRUE(notice);
    ASSERT_TRUE(box);
    // The notice ends above the box's top, allowing one pixel of rounding, so it reads first.
    EXPECT_LT(notice->max.y, box->min.y + 1);  // the warning first, the box right under it
    // Less than 20 pixels between notice and box keeps them together on the screen.
    EXPECT_LT(box->min.y - notice->max.y, 20.0f);
    EXPECT_LT(box->max.y, Dialog().FindItem("Run")->min.y);
    // The notice text has a real width with the loaded font.
    EXPECT_GT(ImGui::CalcTextSize(kFlashNotice).x, 0.0f);
    Click("Soften flashes");
    Click("Run");
    ASSERT_EQ(Dialog().GetResult(), ConfigDialog::Result::Run);
    EXPECT_TRUE(settings_.softFlashes);
    // Remembered as ticked, it comes back ticked; unticked, Run stores it off.
    Open();
    Click("Soften flashes");
    Click("Run");
    EXPECT_FALSE(settings_.softFlashes);
}
