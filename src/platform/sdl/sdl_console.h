// The console on a real display: an SDL2 window (or desktop full screen) with a renderer and
// one streaming XRGB8888 texture of the console's logical size. The window opens at the
// largest integer multiple of that size that fits comfortably on the desktop, keeps the aspect
// ratio with black borders when resized, uses vsync (or, where presenting does not wait for
// it, holds the frame rate to the display's refresh rate); Alt+Enter toggles full screen and
// closing the window reads as the quit key.
#pragma once

#include <deque>

#include "platform/frame_pacer.h"
#include "platform/platform.h"
#include "platform/screen_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlConsole final : public Console {
  public:
    SdlConsole() = default;
    ~SdlConsole() override;
    SdlConsole(const SdlConsole&) = delete;
    SdlConsole& operator=(const SdlConsole&) = delete;

    // Throws std::runtime_error with SDL's message when the display cannot be opened.
    void Open(const std::string& title, int width, int height, const Format& format,
              int pages) override;
    void Close() override;
    void Update() override;
    bool KeyPressed() override;
    Key ReadKey() override;

    // Keeps the window above others (a window console only).
    void SetTopmost() override;
    void ToggleFullscreen() override;
    // Shown over the picture's place on the screen after its scaling, by a texture of its own
    // blended with its alpha; read at every Update while it is set (its rows with anything drawn).
    void SetOverlay(const Surface* overlay) override;
    // The whole number of screen pixels a console pixel covers in the last presented frame
    // (at least 1): the size a screenshot of what the window shows is enlarged by.
    int WindowScale() const override { return windowScale_; }
    // Before Open: the window's place in window mode (a width of 0: the default size, centred),
    // brought onto a display that is there now. Full screen leaves to this place.
    void PlaceWindow(const WindowRect& place) { place_ = place; }
    // The window's place the last time it was in window mode, unmaximized (followed while it is
    // open, kept after Close); the place given when it never was.
    WindowRect WindowPlace() const { return place_; }
    bool ShowError(const std::string& message) override;
    // Draws the error over the picture in the open window with a Quit button and waits until
    // the user closes it: a click on Quit, Enter, Escape or closing the window.
    void WaitOnError(const std::string& message);
    // The window's icon (0x00RRGGBB pixels, opaque), before or after Open.
    void SetIcon(const Surface& icon);
    // Bits per pixel of the desktop the console is shown on.
    int DesktopBits() const override { return desktopBits_; }

    // Before Open: "sharp filter" (the default) or "nearest filter", and "widescreen" (a
    // full screen without the 4:3 area); see screen_fit.h.
    bool Option(const std::string& option) override;

  private:
    void PumpEvents();
    // Reads the window's place when it is in window mode and not maximized.
    void FollowPlace();
    void ApplyIcon();
    // The overlay's texture, made at its size and holding its pixels; false when it cannot be.
    bool PrepareOverlay();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;  // the sharp filter's whole-number enlargement
    SDL_Texture* overlayTexture_ = nullptr;
    const Surface* overlay_ = nullptr;
    int overlayTop_ = 0;  // the overlay's rows that hold anything, uploaded and blended
    int overlayRows_ = 0;
    int windowScale_ = 1;
    WindowRect place_;
    Surface icon_;
    int prescale_ = 0;
    ScreenFilter filter_ = ScreenFilter::kSharp;
    bool widescreen_ = false;
    std::deque<Key> keys_;
    int desktopBits_ = 32;
    bool ownsVideo_ = false;
    FramePacer pacer_;
};
