// A colour given as floats 0..1 (red, green, blue, alpha); opaque black is (0, 0, 0, 1).
#pragma once

#include <cstdint>

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    // The 32-bit pixel 0x00RRGGBB of this colour (each channel clamped and rounded).
    uint32_t Pixel() const;
};
