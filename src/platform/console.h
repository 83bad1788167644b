// The console: the display the show presents its frames on. One interface, two consoles:
// SdlConsole (a window or desktop full screen) and HeadlessConsole (no display; tests and the
// offline modes), both keeping their picture in a Surface of the console's size.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "image/area.h"
#include "image/color.h"
#include "image/format.h"
#include "image/surface.h"
#include "platform/key.h"

class Console {
  public:
    virtual ~Console() = default;

    // Options before Open: "DirectX", "windowed output", "fullscreen output". Returns whether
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

class HeadlessConsole final : public Console {
  public:
    void Open(const std::string& title, int width, int height, const Format& format,
              int pages) override;
    void Update() override;
    bool KeyPressed() override;
    Key ReadKey() override;

    // Tests queue keys; a key may be queued to appear only after a number of updates.
    void PushKey(const Key& key, int afterUpdates = 0);
    int UpdateCount() const { return updates_; }
    const std::string& Title() const { return title_; }
    bool IsOpen() const { return open_; }
    // Called before each Update's observer: lets tests act at a given frame.
    std::function<void(int update)> onUpdate;

  private:
    struct PendingKey {
        Key key;
        int atUpdate;
    };
    std::deque<PendingKey> keys_;
    int updates_ = 0;
    std::string title_;
    bool open_ = false;
};
