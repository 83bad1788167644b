#include "platform/screen_fit.h"

#include <algorithm>
#include <cmath>

ScreenFit FitScreen(int width, int height, int outWidth, int outHeight, bool fullscreen,
                    bool widescreen, ScreenFilter filter) {
    ScreenFit fit;
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return fit;
    int areaHeight = height;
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
