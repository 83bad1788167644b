/*
 * Holds a surface's pixels as one row-major vector of 32-bit values, width times height. Copies
 * between surfaces go through StretchCopy, which scales by nearest-neighbour sampling and clips to
 * both buffers.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cmath>

// Negative sizes become 0, giving an empty surface; every pixel starts at zero.
Surface::Surface(int width, int height, const Format& format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

uint32_t* Surface::Lock() {
    // Returns null when locking is off or there are no pixels; otherwise each Lock adds to a count
    // that Unlock lowers, never below zero.
    if (!lockable_ || pixels_.empty()) return nullptr;
    ++locks_;
    return pixels_.data();
}

void Surface::Unlock() {
    if (locks_ > 0) --locks_;
}

void Surface::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
}

void Surface::Clear(const Color& color, const Area& area) {
    // The area is clipped to the surface, so an area wholly outside it changes nothing.
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min(area.right, width_);
    const int bottom = std::min(area.bottom, height_);
    if (right <= left || bottom <= top) return;
    const uint32_t pixel = color.Pixel();
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
        std::fill(row + left, row + right, pixel);
    }
}

void Surface::CopyTo(Surface& target) const {
    CopyTo(target, GetArea(), target.GetArea());
}

void Surface::CopyTo(Surface& target, const Area& source, const Area& destination) const {
    StretchCopy(pixels_.data(), width_, height_, source, target.pixels_.data(), target.width_,
                target.height_, destination);
}

void StretchCopy(const uint32_t* src, int srcWidth, int srcHeight, const Area& srcArea,
                 uint32_t* dst, int dstWidth, int dstHeight, const Area& dstArea) {
    const int sw = srcArea.Width();
    const int sh = srcArea.Height();
    const int dw = dstArea.Width();
    const int dh = dstArea.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !src || !dst) return;

    const int x0 = std::max(dstArea.left, 0);
    const int x1 = std::min(dstArea.right, dstWidth);
    const int y0 = std::max(dstArea.top, 0);
    const int y1 = std::min(dstArea.bottom, dstHeight);
    if (x1 <= x0 || y1 <= y0) return;

    // Source column for destination column dx is left + (dx * sw) / dw: an exact doubling
    // repeats every pixel twice, a slight shrink drops columns evenly.
    for (int y = y0; y < y1; ++y) {
        // The 64-bit product keeps the multiplication from overflowing int. Example: a 200-row
        // source in a 400-row area gives area row 101 the source row 101*200/400 = 50.
        const int sy =
            srcArea.top + static_cast<int>((static_cast<int64_t>(y - dstArea.top) * sh) / dh);
        // Source rows and columns that fall outside the source buffer are skipped, and those
        // destination pixels keep their old values.
        if (sy < 0 || sy >= srcHeight) continue;
        const uint32_t* srow = src + static_cast<size_t>(sy) * srcWidth;
        uint32_t* drow = dst + static_cast<size_t>(y) * dstWidth;
        for (int x = x0; x < x1; ++x) {
            const int sx =
                srcArea.left + static_cast<int>((static_cast<int64_t>(x - dstArea.left) * sw) / dw);
            if (sx < 0 || sx >= srcWidth) continue;
            drow[x] = srow[sx];
        }
    }
}

uint32_t Color::Pixel() const {
    auto channel = [](float v) -> uint32_t {
        // Each channel is clamped to 0..1 and rounded to 0..255, so 0.5 gives lround(127.5) = 128;
        // alpha is not used and the top byte stays 0.
        v = std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}
