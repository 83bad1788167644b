// The platform contract: what a port of the show provides, and all that the layers above ask
// of it. A port lives in one folder (platform/sdl for the desktop, platform/web for the
// browser, platform/headless for the offline modes and tests) and implements:
//   - a Console: Open, Update (present the frame in Picture()), KeyPressed/ReadKey (poll input),
//     Close;
//   - a Clock: Now, the time in seconds;
//   - the sound: pull audio and report the heard position (the desktop's AudioDevice pulls from
//     the module player; the browser plays the module itself and reports its position);
//   - ShowErrorBox: report an error to the user;
//   - SavePicture: write a picture file (a PNG on disk, a picture handed to the web page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "image/area.h"
#include "image/color.h"
#include "image/format.h"
#include "image/surface.h"

// A key press: a character code and three modifier flags. Escape is code 27.
struct Key {
    int code = 0;
    bool alt = false;
    bool shift = false;
    bool control = false;

    bool operator==(const Key&) const = default;

    static constexpr int kEscape = 27;
    // Keys without a character: 128 + the low seven bits of the key's USB usage number, as the
    // desktop's console reports every key without a character.
    static constexpr int kF11 = 196;
    static constexpr int kF12 = 197;
    static constexpr int kHome = 202;
    static constexpr int kPageUp = 203;
    static constexpr int kEnd = 205;
    static constexpr int kPageDown = 206;
    static constexpr int kRight = 207;
    static constexpr int kLeft = 208;
    static constexpr int kDown = 209;
    static constexpr int kUp = 210;
    static Key Quit() { return Key{kEscape}; }
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds, monotonic
};

// The console: the display the show presents its frames on, and the keyboard. Consoles keep
// their picture in a Surface of the console's size.
class Console {
  public:
    virtual ~Console() = default;

    // Options before Open: "windowed output", "fullscreen output". Returns whether
    // the option means anything here.
    virtual bool Option(const std::string& option);
    // Opens with a logical size; `pages` is accepted for compatibility (we always double-buffer).
    virtual void Open(const std::string& title, int width, int height, const Format& format,
                      int pages) = 0;
    virtual void Close() {}

    int Width() const { return picture_.Width(); }
    int Height() const { return picture_.Height(); }
    const Format& GetFormat() const { return format_; }

    // The console's picture; copies onto the console go here.
    Surface& Picture() { return picture_; }
    const Surface& Picture() const { return picture_; }
    void Clear(const Area& area, const Color& color) { picture_.Clear(color, area); }

    // The desktop's colour depth in bits (a console without a desktop reports 32).
    virtual int DesktopBits() const { return 32; }
    // Keeps a window above the others; nothing for consoles without a window.
    virtual void SetTopmost() {}
    // Full screen on or off; nothing for consoles without a window.
    virtual void ToggleFullscreen() {}
    // The whole number of screen pixels a console pixel covers as the window shows it now, at
    // least 1 (1 for consoles without a window): the enlargement of a screenshot.
    virtual int WindowScale() const { return 1; }
    // A picture shown over the presented frames, alpha-blended (ARGB), at any multiple of the
    // console's size; never part of Picture(), so no observer sees it. nullptr removes it.
    // Consoles without a window ignore it.
    virtual void SetOverlay(const Surface* overlay) { (void)overlay; }
    // Reports an error in the console's own window while it is open: its line on stderr, then
    // the desktop's message box over the window, or where that cannot be shown the message
    // drawn in the window with a Quit button; waits until the user closes it. False, with
    // nothing reported, for a console without a window or with reports to the desktop off:
    // the caller uses ShowErrorBox then.
    virtual bool ShowError(const std::string& message) {
        (void)message;
        return false;
    }

    // Shows the picture.
    virtual void Update() = 0;

    // Neither call waits.
    virtual bool KeyPressed() = 0;
    virtual Key ReadKey() = 0;

    // Seen after every Update with the presented picture (bench hashing, capture).
    using PresentObserver = std::function<void(const Surface&)>;
    void SetPresentObserver(PresentObserver observer) { observer_ = std::move(observer); }

  protected:
    void NotifyPresent() {
        if (observer_) observer_(picture_);
    }

    Surface picture_;
    Format format_;
    bool fullscreen_ = true;

  private:
    PresentObserver observer_;
};

// The sound output of a port that mixes the music itself (the desktop): it pulls 16-bit stereo
// frames from the source on a thread of its own and tells which frame is being heard now. (The
// browser's port plays the module in the page instead and reports the heard order and row: see
// platform/web/web_sound.h.)
class SoundOutput {
  public:
    // Fills `frames` interleaved stereo frames; called on the output's mixing thread only.
    using Source = std::function<void(int16_t* out, size_t frames)>;

    virtual ~SoundOutput() = default;
    // Starts the output (a named driver and device, empty for the defaults) at `rate`, playing
    // what the source gives; a failure says why, and nothing is left open then.
    virtual Result<void> Open(const std::string& driver, const std::string& device, int rate,
                              Source source) = 0;
    virtual void Close() = 0;
    // The frame being heard now, counted from the first frame the source gave; nothing before
    // the output has played anything.
    virtual std::optional<int64_t> HeardFrame() const = 0;
};

// The platform's error object: a message, and the report that shows it to the user.
class Error {
  public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const { return message_; }

    // Shows the message to the user: always one line on stderr, and a message box when a
    // display is available (and reporting to the desktop is enabled, see SetDesktopReports).
    void Report() const;

    // Message boxes are off for tests and the offline modes.
    static void SetDesktopReports(bool on);

  private:
    std::string message_;
};

// A blocking "Error" message box with the error icon when a display exists; always a line on
// stderr. Used for failures before the display is open.
void ShowErrorBox(const std::string& message);

// The name people know a sound output by ("pulseaudio" is "PulseAudio", the browser's is "Web
// Audio"); unknown names as given.
std::string AudioDriverDisplayName(const std::string& driver);

// Writes the picture to `path` as a PNG (on the desktop), or hands it to the page under the
// file's name (in the browser).
Result<void> SavePicture(const std::string& path, const Surface& picture);
