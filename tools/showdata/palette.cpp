/*
 * Samples colour ramps and the hue wheel with piecewise-linear formulas.
 */
#include "palette.h"

#include <cmath>

Rgb Gradient::At(float t) const {
    if (stops_.empty()) return {};
    if (t <= stops_.front().at) return stops_.front().colour;
    for (size_t i = 1; i < stops_.size(); ++i) {
        if (t <= stops_[i].at) {
            const Stop& a = stops_[i - 1];
            const Stop& b = stops_[i];
            float span = b.at - a.at;
            // Two stops at one position give a zero span, so the later colour is taken instead of
            // dividing.
            return span <= 0 ? b.colour : Mix(a.colour, b.colour, (t - a.at) / span);
        }
    }
    return stops_.back().colour;
}

Rgb Hue(float h, float value) {
    // Wraps h into 0..1, so -0.25 acts as 0.75. At h 0 the formulas give r 1, g 0 and b 0.
    h -= std::floor(h);
    float r = Clamp01(std::fabs(h * 6 - 3) - 1);
    float g = Clamp01(2 - std::fabs(h * 6 - 2));
    float b = Clamp01(2 - std::fabs(h * 6 - 4));
    return Rgb{r, g, b} * value;
}
