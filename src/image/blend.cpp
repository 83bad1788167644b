/*
 * Blends straight-alpha colours over pixels in rounded integer arithmetic; each fill clips its box
 * to the target, and round edges pass FillShape's sub-sample coverage to BlendOver.
 */
#include "image/blend.h"

void BlendOver(uint32_t& pixel, uint32_t argb, int coverage) {
    // Source alpha scaled by coverage and rounded: alpha 255 with 8 of 16 sub-samples hit
    // (coverage 127) gives sa 127.
    const uint32_t sa = ((argb >> 24) * static_cast<uint32_t>(coverage) + 127) / 255;
    // With sa 0 the pixel is unchanged, and outA255 stays above zero for the divisions below.
    if (sa == 0) return;
    const uint32_t da = pixel >> 24;
    const uint32_t keep = da * (255 - sa);  // the destination's weight, scaled by 255
    // Output alpha times 255. For sa 255, keep is 0, so the alpha becomes 255 and every channel
    // becomes the source's.
    const uint32_t outA255 = sa * 255 + keep;
    uint32_t out = ((outA255 + 127) / 255) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t cs = (argb >> shift) & 0xFF;
        const uint32_t cd = (pixel >> shift) & 0xFF;
        const uint32_t c = (cs * sa * 255 + cd * keep + outA255 / 2) / outA255;
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    pixel = out;
}

void FillRect(Surface& target, const Area& area, uint32_t argb) {
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min(area.right, target.Width());
    const int bottom = std::min(area.bottom, target.Height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) BlendOver(target.At(x, y), argb);
}

void FillDisc(Surface& target, double cx, double cy, double radius, uint32_t argb) {
    const Area box{static_cast<int>(cx - radius) - 1, static_cast<int>(cy - radius) - 1,
                   static_cast<int>(cx + radius) + 2, static_cast<int>(cy + radius) + 2};
    FillShape(target, box, argb, [&](double x, double y) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
}

void FillRounded(Surface& target, const Area& area, int radius, uint32_t argb) {
    // Clamped to half the shorter side so the corner squares never overlap: a 10x6 area allows a
    // radius of 3 at most.
    radius = std::clamp(radius, 0, std::min(area.Width(), area.Height()) / 2);
    const double r = radius;
    const auto corner = [&](double x, double y) {
        // Nearest point of the rectangle inset by r; a sample is inside when it lies within r of
        // that point.
        const double nx = std::clamp(x, area.left + r, area.right - r);
        const double ny = std::clamp(y, area.top + r, area.bottom - r);
        return (x - nx) * (x - nx) + (y - ny) * (y - ny) <= r * r;
    };
    // Sub-sampled only where an edge is round: the four corner squares.
    FillRect(target, Area{area.left + radius, area.top, area.right - radius, area.bottom}, argb);
    FillRect(target, Area{area.left, area.top + radius, area.left + radius, area.bottom - radius},
             argb);
    FillRect(target, Area{area.right - radius, area.top + radius, area.right, area.bottom - radius},
             argb);
    // The four corner squares; with radius 0 these and the side strips are empty.
    for (const int x : {area.left, area.right - radius})
        for (const int y : {area.top, area.bottom - radius})
            FillShape(target, Area{x, y, x + radius, y + radius}, argb, corner);
}
