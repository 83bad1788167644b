/*
 * Pure arithmetic with no SDL calls: FitScreen turns console and output sizes into the picture's
 * rectangle and the sharp filter's prescale, and FitWindowOnDisplays moves and shrinks a
 * remembered window rectangle onto the displays there are now.
 */
#include "platform/screen_fit.h"

#include <algorithm>
#include <cmath>

ScreenFit FitScreen(int width, int height, int outWidth, int outHeight, bool fullscreen,
                    bool widescreen, ScreenFilter filter) {
    ScreenFit fit;
    // Any empty size gives the default fit: a zero rectangle and prescale 1.
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return fit;
    int areaHeight = height;
    // The 4:3 area only lowers the scale; the picture keeps its own height. A 320x200 console full
    // screen on 1920x1080: areaHeight = max(200, 240) = 240, scale = min(6, 4.5) = 4.5, picture
    // 1440x900 at (240, 90); with the sharp filter 4.5 is not whole, so prescale = 5.
    if (fullscreen && !widescreen) areaHeight = std::max(height, width * 3 / 4);
    const double scale = std::min(static_cast<double>(outWidth) / width,
                                  static_cast<double>(outHeight) / areaHeight);
    fit.width = static_cast<float>(width * scale);
    fit.height = static_cast<float>(height * scale);
    fit.x = static_cast<float>((outWidth - width * scale) / 2.0);
    fit.y = static_cast<float>((outHeight - height * scale) / 2.0);
    const double whole = std::round(scale);
    if (filter == ScreenFilter::kSharp && std::fabs(scale - whole) > 1e-6)
        fit.prescale = static_cast<int>(std::ceil(scale));
    return fit;
}

WindowRect FitWindowOnDisplays(const WindowRect& want, const WindowRect* displays, int count) {
    if (want.width <= 0 || want.height <= 0 || count <= 0) return want;
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < count; ++i) {
        const WindowRect& d = displays[i];
        // Overlap of the wanted rectangle with this display on each axis; zero or negative means
        // none.
        const long long w = std::min(want.x + want.width, d.x + d.width) - std::max(want.x, d.x);
        const long long h = std::min(want.y + want.height, d.y + d.height) - std::max(want.y, d.y);
        if (w > 0 && h > 0 && w * h > bestArea) {
            best = i;
            bestArea = w * h;
        }
    }
    // With no overlap, best is -1 and the first display is used.
    const WindowRect& d = displays[std::max(best, 0)];
    WindowRect fit = want;
    // At least 1 and at most the display's size, so the clamps below always have a valid range and
    // keep the window wholly inside.
    fit.width = std::clamp(want.width, 1, std::max(d.width, 1));
    fit.height = std::clamp(want.height, 1, std::max(d.height, 1));
    if (best < 0) {
        fit.x = d.x + (d.width - fit.width) / 2;
        fit.y = d.y + (d.height - fit.height) / 2;
    } else {
        fit.x = std::clamp(want.x, d.x, d.x + d.width - fit.width);
        fit.y = std::clamp(want.y, d.y, d.y + d.height - fit.height);
    }
    return fit;
}
