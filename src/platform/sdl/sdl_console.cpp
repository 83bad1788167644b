/*
 * Runs the desktop console on an SDL window. Open sizes and places the window and creates a vsync
 * renderer and a streaming texture of the console's size; Update uploads Picture() into that
 * texture, fits it to the window with FitScreen, blends any overlay on top, presents, sleeps when
 * FramePacer says vsync is missing, then notifies the present observer and drains SDL's events.
 * Keyboard events become Keys in keys_, which KeyPressed and ReadKey read after pumping events
 * themselves. FollowPlace remembers the windowed place in place_, which the next Open restores
 * through FitWindowOnDisplays.
 */
#include "platform/sdl/sdl_console.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "image/text.h"
#include "platform/sdl/error_panel.h"
#include "platform/sdl/error_report.h"

namespace {
// The usable area of every display (without panels), or its whole bounds where SDL cannot tell.
std::vector<WindowRect> Displays() {
    std::vector<WindowRect> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        // A failed or empty usable area falls back to the display's whole bounds; a display whose
        // bounds fail too is left out, so the list can be shorter than SDL's count, or empty.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) {
            if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        }
        displays.push_back(WindowRect{r.x, r.y, r.w, r.h});
    }
    return displays;
}

// The vector form for Open; an empty list passes count 0, which returns the place unchanged.
WindowRect FitWindowOnDisplays(const WindowRect& place, const std::vector<WindowRect>& displays) {
    return FitWindowOnDisplays(place, displays.data(), static_cast<int>(displays.size()));
}

// The exception Open throws: the failed step's name followed by SDL's last error text.
std::runtime_error SdlFailure(const char* what) {
    return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// Console key code of an SDL key: Escape 27, Enter 13, printable keys their character,
// everything else the low byte of the SDL key code (never 27).
Key KeyFromEvent(const SDL_KeyboardEvent& e) {
    Key key;
    const SDL_Keycode sym = e.keysym.sym;
    if (sym == SDLK_ESCAPE) {
        key.code = Key::kEscape;
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        key.code = 13;
    } else if (sym > 0 && sym < 128) {
        key.code = static_cast<int>(sym);
    } else {
        // Keys without a character keep their scancode in the low bits of the SDL key code: F11
        // has scancode 68, giving 128 + 68 = 196, Key::kF11. The result is always 128 or more,
        // never Escape.
        key.code = 128 + (sym & 0x7F);
    }
    // Either side's Alt, Shift or Ctrl sets the same flag.
    key.alt = (e.keysym.mod & KMOD_ALT) != 0;
    key.shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    key.control = (e.keysym.mod & KMOD_CTRL) != 0;
    return key;
}
}  // namespace

// Releases the SDL objects and, when this console started it, the video subsystem.
SdlConsole::~SdlConsole() {
    Close();
}

void SdlConsole::Open(const std::string& title, int width, int height, const Format& format,
                      int /*pages*/) {
    // Video is started only when nobody has started it, and ownsVideo_ records that, so Close
    // quits only what this console started.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlFailure("cannot start video");
        ownsVideo_ = true;
    }
    SDL_DisplayMode desktop{};
    int windowScale = 1;
    // Without the desktop mode the window stays at scale 1. A 320x200 console on a 1920x1080
    // desktop: fitW = 1632 / 320 = 5, fitH = 918 / 200 = 4, so the window opens at 1280x800.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        desktopBits_ = SDL_BITSPERPIXEL(desktop.format);
        // Largest integer multiple that leaves room for panels and window decorations.
        const int fitW = desktop.w * 85 / 100 / std::max(width, 1);
        const int fitH = desktop.h * 85 / 100 / std::max(height, 1);
        windowScale = std::max(1, std::min(fitW, fitH));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowRect place{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                     static_cast<int>(SDL_WINDOWPOS_CENTERED), width * windowScale,
                     height * windowScale};
    // A place remembered by FollowPlace at an earlier Close replaces the centred default, moved
    // and shrunk to fit the displays there are now.
    if (place_.width > 0 && place_.height > 0) place = FitWindowOnDisplays(place_, Displays());
    window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height, flags);
    if (!window_) throw SdlFailure("cannot open window");
    ApplyIcon();
    SDL_DisplayMode mode{};
    // The pacer takes the refresh rate of the display the window opened on, 60 when SDL cannot
    // tell.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    pacer_ = FramePacer(SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : 60.0);
    // A vsync renderer first; the software renderer is the fallback, and the pacer keeps the frame
    // rate down when presents do not wait.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) throw SdlFailure("cannot create renderer");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Update fits the console to the window itself (FitScreen), black around it.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) throw SdlFailure("cannot create texture");
    // Update scales this texture itself, so nearest scaling keeps the console's pixels hard-edged.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetWindowTitle(window_, title.c_str());
    format_ = format;
    picture_ = Surface(width, height);
    if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
    // One black frame at once, so the window shows black until the first Update.
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

// The filter and widescreen options are this console's own; the window modes go to the base class.
bool SdlConsole::Option(const std::string& option) {
    if (option == "sharp filter" || option == "nearest filter") {
        filter_ = option == "sharp filter" ? ScreenFilter::kSharp : ScreenFilter::kNearest;
        return true;
    }
    if (option == "widescreen") {
        widescreen_ = true;
        return true;
    }
    return Console::Option(option);
}

// The place is remembered first, while the window still exists; textures are destroyed before the
// renderer that made them, and the renderer before the window.
void SdlConsole::Close() {
    if (window_) FollowPlace();
    if (overlayTexture_) SDL_DestroyTexture(overlayTexture_);
    overlayTexture_ = nullptr;
    overlay_ = nullptr;
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    // Zero makes the next Open's first Update build a new prescaled texture.
    prescale_ = 0;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    // The cursor comes back only with the subsystem this console started.
    if (ownsVideo_) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
    }
}

void SdlConsole::SetTopmost() {
    if (window_) SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
}

// Does nothing before Open or after Close.
void SdlConsole::Update() {
    if (!renderer_) return;
    // The picture's rows are packed, four bytes per pixel.
    SDL_UpdateTexture(texture_, nullptr, picture_.Pixels(), picture_.Width() * 4);
    int outWidth = 0;
    int outHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
    // Full screen is read from the window, not fullscreen_, because Alt+Enter toggles it after
    // Open.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    const ScreenFit fit = FitScreen(picture_.Width(), picture_.Height(), outWidth, outHeight, full,
                                    widescreen_, filter_);
    SDL_Texture* source = texture_;
    if (fit.prescale > 1) {
        // The prescaled texture is rebuilt only when the multiple changes; when creation fails
        // prescale_ drops to 0, so the next frame tries again.
        if (fit.prescale != prescale_) {
            if (prescaled_) SDL_DestroyTexture(prescaled_);
            prescaled_ = SDL_CreateTexture(
                renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                picture_.Width() * fit.prescale, picture_.Height() * fit.prescale);
            if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
            prescale_ = prescaled_ ? fit.prescale : 0;
        }
        // Crisp whole pixels first, then one smooth step to the final size.
        if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            source = prescaled_;
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_FRect dest{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderCopyF(renderer_, source, nullptr, &dest);
    // The whole part of the drawn scale, at least 1: a picture 1440 wide from 320 gives 4.
    windowScale_ = std::max(1, static_cast<int>(fit.width / static_cast<float>(picture_.Width())));
    // PrepareOverlay finds the rows that hold anything; none means nothing is copied.
    if (overlay_ && PrepareOverlay() && overlayRows_ > 0) {
        // Only the rows that hold anything are blended (a band along the bottom is a quarter).
        const SDL_Rect rows{0, overlayTop_, overlay_->Width(), overlayRows_};
        // The overlay is stretched over the picture's rectangle, so its rows map onto the output
        // in proportion to the picture's height.
        const float scale = fit.height / static_cast<float>(overlay_->Height());
        const SDL_FRect place{fit.x, fit.y + overlayTop_ * scale, fit.width, overlayRows_ * scale};
        SDL_RenderCopyF(renderer_, overlayTexture_, &rows, &place);
    }
    SDL_RenderPresent(renderer_);
    // Without vsync nothing else would keep the frame rate down to the display's.
    const double wait = pacer_.AfterPresent(static_cast<double>(SDL_GetPerformanceCounter()) /
                                            static_cast<double>(SDL_GetPerformanceFrequency()));
    if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    NotifyPresent();
    PumpEvents();
}

// Only the pointer is kept and the surface is read at every Update, so it must live as long as it
// is set.
void SdlConsole::SetOverlay(const Surface* overlay) {
    overlay_ = overlay;
}

// Rebuilds the texture only when the overlay's size changes, finds the first and last rows with
// any pixel whose alpha is not zero, and uploads just those rows. An overlay of 800 rows drawn
// only in rows 700 to 759 gives overlayTop_ 700 and overlayRows_ 60.
bool SdlConsole::PrepareOverlay() {
    int width = 0;
    int height = 0;
    if (overlayTexture_) SDL_QueryTexture(overlayTexture_, nullptr, nullptr, &width, &height);
    if (!overlayTexture_ || width != overlay_->Width() || height != overlay_->Height()) {
        if (overlayTexture_) SDL_DestroyTexture(overlayTexture_);
        overlayTexture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              overlay_->Width(), overlay_->Height());
        if (!overlayTexture_) return false;
        SDL_SetTextureBlendMode(overlayTexture_, SDL_BLENDMODE_BLEND);
        // Whole multiples of the console's size, smoothed to the picture's place: soft text.
        SDL_SetTextureScaleMode(overlayTexture_, SDL_ScaleModeLinear);
    }
    width = overlay_->Width();
    const auto drawn = [&](int y) {
        const uint32_t* row = overlay_->Pixels() + static_cast<size_t>(y) * width;
        return std::any_of(row, row + width, [](uint32_t p) { return (p >> 24) != 0; });
    };
    int top = 0;
    while (top < overlay_->Height() && !drawn(top)) ++top;
    int bottom = overlay_->Height();
    while (bottom > top && !drawn(bottom - 1)) --bottom;
    overlayTop_ = top;
    overlayRows_ = bottom - top;
    // A fully transparent overlay succeeds with zero rows, and Update then draws nothing.
    if (bottom == top) return true;
    const SDL_Rect rows{0, top, width, bottom - top};
    return SDL_UpdateTexture(overlayTexture_, &rows,
                             overlay_->Pixels() + static_cast<size_t>(top) * width, width * 4) == 0;
}

// Only an ordinary window's place is kept, so a full-screen, maximised or minimised size never
// becomes the next Open's window.
void SdlConsole::FollowPlace() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                 SDL_WINDOW_MINIMIZED))
        return;
    WindowRect now;
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    SDL_GetWindowSize(window_, &now.width, &now.height);
    if (now.width > 0 && now.height > 0) place_ = now;
}

// The icon is kept, so an Open after this call applies it as well.
void SdlConsole::SetIcon(const Surface& icon) {
    icon_ = icon;
    ApplyIcon();
}

// Does nothing before Open or with an empty icon.
void SdlConsole::ApplyIcon() {
    if (!window_ || icon_.Width() <= 0) return;
    // The surface's top byte is not alpha: every pixel opaque.
    Surface opaque = icon_;
    for (size_t i = 0; i < static_cast<size_t>(opaque.Width()) * opaque.Height(); ++i)
        opaque.Pixels()[i] |= 0xFF000000u;
    // The SDL surface borrows opaque's pixels and is freed before opaque goes out of scope.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(opaque.Pixels(), opaque.Width(), opaque.Height(), 32,
                                           opaque.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

bool SdlConsole::ShowError(const std::string& message) {
    // False with nothing printed before Open, after Close or with desktop reports off, so the
    // caller reports through ShowErrorBox instead.
    if (!window_ || !renderer_ || !DesktopReports()) return false;
    PrintErrorLine(message);
    // Out of full screen first, or the desktop's box could open behind the show.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_ShowCursor(SDL_ENABLE);
    }
    // The desktop's box first; the show's own panel only when that box cannot be shown.
    if (!ShowMessageBox(message, window_)) WaitOnError(message);
    return true;
}

// Shows the last presented picture dimmed under the error panel and waits until the user quits by
// closing the window, pressing Escape or Enter, or clicking Quit.
void SdlConsole::WaitOnError(const std::string& message) {
    if (!window_ || !renderer_) return;
    // SDL falls back to a display nobody sees when the desktop's cannot be reached: no waiting
    // on a window there.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy") return;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_RaiseWindow(window_);
    std::unique_ptr<Font> font;
    // Without the font the panel is drawn without text.
    if (auto opened = Font::Open(DejaVuSansPath())) font = std::move(*opened);
    // The current picture is uploaded once; the loop redraws it under the panel each time.
    SDL_UpdateTexture(texture_, nullptr, picture_.Pixels(), picture_.Width() * 4);
    Surface layer;
    SDL_Texture* layerTexture = nullptr;
    Area button;
    bool hover = false;
    bool redraw = true;
    for (bool open = true; open;) {
        int outWidth = 0;
        int outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        // A zero output size is treated as 1x1, so the layer and its texture always have a size.
        if (outWidth <= 0 || outHeight <= 0) outWidth = outHeight = 1;
        // A resize or a change of full screen rebuilds the layer at the new output size and
        // redraws the panel.
        if (layer.Width() != outWidth || layer.Height() != outHeight) {
            layer = Surface(outWidth, outHeight);
            if (layerTexture) SDL_DestroyTexture(layerTexture);
            layerTexture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, outWidth, outHeight);
            if (layerTexture) SDL_SetTextureBlendMode(layerTexture, SDL_BLENDMODE_BLEND);
            redraw = true;
        }
        if (redraw && layerTexture) {
            button = DrawErrorPanel(layer, font.get(), message, hover);
            SDL_UpdateTexture(layerTexture, nullptr, layer.Pixels(), layer.Width() * 4);
            redraw = false;
        }
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        const ScreenFit fit = FitScreen(picture_.Width(), picture_.Height(), outWidth, outHeight,
                                        full, widescreen_, ScreenFilter::kNearest);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_FRect dest{fit.x, fit.y, fit.width, fit.height};
        SDL_RenderCopyF(renderer_, texture_, nullptr, &dest);
        if (layerTexture) SDL_RenderCopy(renderer_, layerTexture, nullptr, nullptr);
        SDL_RenderPresent(renderer_);

        SDL_Event e;
        // The 250 ms timeout redraws the window now and then even when no event comes.
        if (!SDL_WaitEventTimeout(&e, 250)) continue;
        // The event just waited for is handled first, then the queue is drained until it is empty
        // or the panel closes.
        do {
            // Mouse positions are in window units; the layer is in output pixels.
            int windowWidth = 1;
            int windowHeight = 1;
            SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
            const auto onButton = [&](int x, int y) {
                // A 640x400 window with a 1280x800 output (high DPI): a click at (100, 50) tests
                // the layer's (200, 100).
                const int px = x * outWidth / std::max(windowWidth, 1);
                const int py = y * outHeight / std::max(windowHeight, 1);
                return px >= button.left && px < button.right && py >= button.top &&
                       py < button.bottom;
            };
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                open = false;
            } else if (e.type == SDL_KEYDOWN) {
                const SDL_Keycode sym = e.key.keysym.sym;
                if (sym == SDLK_ESCAPE || sym == SDLK_RETURN || sym == SDLK_KP_ENTER) open = false;
            } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
                if (onButton(e.button.x, e.button.y)) open = false;
            } else if (e.type == SDL_MOUSEMOTION) {
                const bool over = onButton(e.motion.x, e.motion.y);
                // The panel is redrawn only when the mouse enters or leaves the button.
                redraw = redraw || over != hover;
                hover = over;
            }
        } while (open && SDL_PollEvent(&e));
    }
    if (layerTexture) SDL_DestroyTexture(layerTexture);
}

void SdlConsole::ToggleFullscreen() {
    // The cursor is hidden in full screen and shown in a window.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// Reads every waiting SDL event: a close request queues Escape, a move or resize updates the
// remembered place, and key presses without auto-repeat are queued.
void SdlConsole::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            keys_.push_back(Key::Quit());
        } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_MOVED ||
                                                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            FollowPlace();
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const SDL_Keycode sym = e.key.keysym.sym;
            // Alt+Enter toggles full screen and is not queued as a key.
            if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
                ToggleFullscreen();
                continue;
            }
            // Modifier keys alone are not key presses of the show.
            if (sym == SDLK_LALT || sym == SDLK_RALT || sym == SDLK_LSHIFT || sym == SDLK_RSHIFT ||
                sym == SDLK_LCTRL || sym == SDLK_RCTRL || sym == SDLK_LGUI || sym == SDLK_RGUI) {
                continue;
            }
            keys_.push_back(KeyFromEvent(e.key));
        }
    }
}

// Events are read here too, so input arrives even when no Update comes between polls.
bool SdlConsole::KeyPressed() {
    PumpEvents();
    return !keys_.empty();
}

Key SdlConsole::ReadKey() {
    PumpEvents();
    // An empty queue returns a key with code 0.
    if (keys_.empty()) return Key{};
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}
