#include "icon.h"

#include <cmath>

#include "lettering.h"
#include "text.h"

Canvas AppIcon() {
    constexpr int kSize = 256;
    constexpr float kRadius = 40.0f;  // the tile's rounded corners
    Canvas c(kSize, kSize);
    // A night-blue tile, lighter towards its top, with a pink rim light along the bottom.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float dx = std::fmax(std::fmax(kRadius - fx, fx - (kSize - kRadius)), 0.0f);
            const float dy = std::fmax(std::fmax(kRadius - fy, fy - (kSize - kRadius)), 0.0f);
            const float inside = Clamp01(kRadius + 0.5f - std::sqrt(dx * dx + dy * dy));
            const float t = fy / kSize;
            Rgb colour = Mix(Hex(0x26206A), Hex(0x07061A), t);
            colour += Hex(0xFF50B0) * (0.35f * Smoothstep(0.82f, 1.0f, t));
            c.Blend(x, y, colour, inside);
        }
    }
    DrawText(c, "K", ChromeTitleStyle(200), kSize * 0.5f, kSize * 0.47f);
    return c;
}
