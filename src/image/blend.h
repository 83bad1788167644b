// Drawing on ARGB surfaces with straight alpha (0xAARRGGBB: the overlays a console shows over
// its frames): blending a colour over a pixel, and filled shapes with soft edges. Everything
// clips to the target.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/area.h"
#include "image/surface.h"

// Blends `argb` over one pixel with an extra coverage 0..255 ("over", straight alpha).
void BlendOver(uint32_t& pixel, uint32_t argb, int coverage = 255);

// Blends the colour over every pixel of the area.
void FillRect(Surface& target, const Area& area, uint32_t argb);
// A disc centred at (cx, cy), in pixels (pixel centres at +0.5).
void FillDisc(Surface& target, double cx, double cy, double radius, uint32_t argb);
// A rectangle with corners rounded by `radius` pixels.
void FillRounded(Surface& target, const Area& area, int radius, uint32_t argb);

// Blends the colour over the pixels of `box` by the share of their 4x4 sub-samples for which
// inside(x, y) holds (x, y in pixels, pixel centres at +0.5): any shape, with soft edges.
template <typename Inside>
void FillShape(Surface& target, Area box, uint32_t argb, Inside inside) {
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, target.Width());
    box.bottom = std::min(box.bottom, target.Height());
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
            if (hits > 0) BlendOver(target.At(x, y), argb, hits * 255 / 16);
        }
}
