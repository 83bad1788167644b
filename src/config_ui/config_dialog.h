// ConfigDialog: the Configuration and About screens drawn with Dear ImGui, independent of any
// window or renderer. The owner creates an ImGui context, calls Draw once per frame between
// ImGui::NewFrame and ImGui::Render, forwards the window's close box to Close, and stops when
// GetResult is no longer Result::None. Run writes the choices into the DemoSettings and
// SoundChoice given to the constructor; Quit leaves both untouched.
//
// The layout follows the dialog's design in dialog units (kUnit pixels each): the window is
// 198 x 272 units, the About screen's content 198 x 221 units centred in the same window. Under
// the sound options the screen warns that the show flashes, beside the "Soften flashes" box. The
// About screen shows the about picture (which carries the show's title, so the logo banner is
// not repeated above it), the version and the licence; OK, Enter and Escape close it.
#pragma once

#include <imgui.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_choice.h"
#include "show/settings.h"

// A picture shown on the screens: a renderer texture, or none for the drawn placeholder.
struct DialogPicture {
    ImTextureID texture = nullptr;
};

// An entry of a fixed list and the value Run stores for it.
struct DialogChoice {
    const char* text;
    int value;
};

// "Mixing driver": the module player's interpolation (filter taps; 0 = the player's default).
inline constexpr std::array<DialogChoice, 5> kMixingChoices{{
    {"Autodetect", 0},
    {"No interpolation", 1},
    {"Linear", 2},
    {"Cubic", 4},
    {"Windowed sinc (8 taps)", 8},
}};

// "Frequency" lists kMixRates, each shown as "44100 Hz".

// The warning above the buttons, beside the "Soften flashes" check box.
inline constexpr const char* kFlashNotice = "This show contains flashing images.";

// The last "Output driver" entry; choosing it sets noSound.
inline constexpr const char* kNoSoundEntry = "No sound";

// The one-line explanation a control of the Configuration screen shows as its tooltip (when
// the mouse is on it or it has the keyboard focus), by the control's text or label; nullptr for
// a name that is no control.
const char* ControlHelp(const std::string& control);

// The About screen's lines under the picture: the version and the licence.
extern const char* const kAboutVersion;  // "Kablotz 1.0.0"
inline constexpr const char* kAboutLicence = "MIT licence, copyright the Kablotz authors";

class ConfigDialog {
  public:
    enum class Screen { Configuration, About };
    enum class Result { None, Run, Quit };

    // Lists the playback devices of an output driver (SDL name); called when the choice of
    // output driver changes so the device list always belongs to the chosen driver.
    using DeviceLister = std::function<std::vector<std::string>(const std::string& driver)>;

    static constexpr float kUnit = 2.0f;  // pixels per dialog unit
    static ImVec2 WindowSize() { return ImVec2(198 * kUnit, 272 * kUnit); }
    // Sets the look the layout was made for (spacing, rounding, colours).
    static void ApplyStyle(ImGuiStyle& style);
    // Adds the screen's fonts to the atlas (DejaVu Sans where installed, else ImGui's own) and
    // returns the large one for the placeholders' lettering, or nullptr.
    static ImFont* LoadFonts(ImGuiIO& io);

    // outputDrivers: SDL audio driver names, the default first ("No sound" is added last);
    // devices: the playback devices of the first driver; deviceless: the drivers among them
    // that have no playback device (listed, marked, and not chosen by themselves).
    // The output driver starts on the one the settings name (sound.driver, or "No sound" for
    // settings.noSound) when it has a device, else on the first one that has a device, else on
    // "No sound" with a line saying why.
    ConfigDialog(DemoSettings& settings, SoundChoice& sound, std::vector<std::string> outputDrivers,
                 std::vector<std::string> devices, DeviceLister lister = {},
                 std::vector<std::string> deviceless = {});

    void SetPictures(const DialogPicture& logo, const DialogPicture& about);
    // A large font for the placeholders' lettering; without one the current font is scaled.
    void SetTitleFont(ImFont* font) { titleFont_ = font; }

    void Draw();
    // The window's close box: Quit on the Configuration screen, nothing on the About screen.
    void Close();

    Screen CurrentScreen() const { return screen_; }
    Result GetResult() const { return result_; }
    // The window title for the screen that is up.
    const char* Title() const;

    // Screen rectangle of a control drawn in the last frame: buttons and check boxes by their
    // text, lists by their label ("Output driver"), the entries of an open list as
    // "<label>/<entry text>", and the flash warning as "Flash notice". Lets automation and tests
    // find the controls.
    struct ItemBox {
        ImVec2 min, max;
        ImVec2 Center() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    };
    std::optional<ItemBox> FindItem(const std::string& name) const;

    // The control that has the keyboard focus (by FindItem's name); empty before Tab or an
    // arrow key gave it one.
    std::string Focused() const;

    // The entries shown in the "Output driver" and "Sound device" lists.
    std::vector<std::string> OutputEntries() const;
    const std::vector<std::string>& DeviceEntries() const { return devices_; }
    // The line under the output list when no output has a playback device; empty otherwise.
    const std::string& OutputNote() const { return outputNote_; }
    // The control whose explanation the last frame showed as a tooltip; empty for none.
    const std::string& TooltipFor() const { return tooltip_; }

  private:
    void DrawConfiguration();
    void DrawAbout();
    void DrawPicture(const DialogPicture& picture, ImVec2 unitPos, ImVec2 unitSize, bool aboutArt);
    void GroupBox(const char* title, ImVec2 unitPos, ImVec2 unitSize);
    void Label(const char* text, ImVec2 unitPos);
    bool CheckBox(const char* text, ImVec2 unitPos, bool* value);
    bool Button(const char* text, ImVec2 unitPos, ImVec2 unitSize, bool isDefault);
    // A drop-down list; returns true when the user picked another entry.
    bool List(const char* label, ImVec2 unitPos, float unitWidth,
              const std::vector<std::string>& entries, int* index);
    void Remember(const std::string& name);
    ImVec2 ToScreen(ImVec2 unitPos) const;
    bool KeyPressed(ImGuiKey key) const;
    void ApplyRun();
    // Keyboard use of the Configuration screen: Tab, Shift+Tab and the arrows move the focus
    // from control to control; Space toggles a check box, steps a list to its next entry or
    // presses a button; Enter presses the focused button, else Run. Returns the button that a
    // key pressed, or nullptr.
    const char* HandleKeyboard();
    void DrawFocus() const;
    // Notes the control under the mouse (disabled ones too) for the tooltip.
    void NoteHover(const std::string& name);
    // The explanation of the control under the mouse, else of the focused one.
    void DrawTooltip();
    bool HasDevice(const std::string& driver) const;

    DemoSettings& settings_;
    SoundChoice& sound_;
    std::vector<std::string> drivers_;
    std::vector<std::string> devices_;
    DeviceLister lister_;
    std::vector<std::string> deviceless_;
    std::string outputNote_;
    DialogPicture logo_;
    DialogPicture about_;
    ImFont* titleFont_ = nullptr;

    bool fullscreen_;
    bool doublePixels_;
    bool widescreen_;
    bool debug_;
    bool loopDemo_;
    bool softFlashes_;
    int output_ = 0;
    int device_ = 0;
    int mixing_ = 0;
    int frequency_ = 0;

    Screen screen_ = Screen::Configuration;
    Result result_ = Result::None;
    bool closeRequested_ = false;
    bool listOpen_ = false;     // a drop-down list is open this frame and owns Enter and Escape
    bool listWasOpen_ = false;  // ... in the frame before
    int focus_ = -1;            // index into the focus order; -1: no control has the focus
    ImVec2 origin_;             // screen position of the content's top-left corner
    std::map<std::string, ItemBox> items_;
    std::string hovered_;  // the control under the mouse in this frame
    std::string tooltip_;  // the control whose explanation is shown
};
