// Pixel formats. The show uses exactly one: 32 bits, 0x00RRGGBB, no alpha.
#pragma once

#include <cstdint>

struct Format {
    int bits = 32;
    uint32_t red = 0x00FF0000;
    uint32_t green = 0x0000FF00;
    uint32_t blue = 0x000000FF;
    uint32_t alpha = 0;

    int BitsPerPixel() const { return bits; }
    bool operator==(const Format&) const = default;

    // The show's one format: 32 bits, masks 0xFF0000 / 0xFF00 / 0xFF, no alpha.
    static Format Rgb32() { return Format{}; }
};
