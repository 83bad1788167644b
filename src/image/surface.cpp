#include "image/surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/pixel_sse2.h"

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

uint32_t* Surface::Lock() {
    if (!lockable_ || pixels_.empty()) return nullptr;
    ++locks_;
    return pixels_.data();
}

void Surface::Unlock() {
    if (locks_ > 0) --locks_;
}

void Surface::Clear() {
#ifdef __wasm_simd128__
    // The browser build's C library fills eight bytes a store; a frame a step of sixteen is
    // cleared in about half the time. The zero is hidden from the compiler, which would
    // otherwise turn the loop back into a call of that same memset.
    const __m128i zero = Hoisted(_mm_setzero_si128());
    uint32_t* p = pixels_.data();
    const size_t i = ForEachFourPixels(pixels_.size(), [&](size_t k) { Store4(p + k, zero); });
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(i), pixels_.end(), 0u);
#else
    std::fill(pixels_.begin(), pixels_.end(), 0u);
#endif
}

void Surface::Clear(const Color& color, const Area& area) {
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

    // Source column for destination column x is left + ((x - dstLeft) * sw) / dw: an exact
    // doubling repeats every pixel twice, a slight shrink drops columns evenly. The quotient
    // and remainder are stepped instead of divided per pixel.
    auto sourceOf = [](int offset, int s, int d, int& q, int& rem) {
        const int64_t n = static_cast<int64_t>(offset) * s;
        q = static_cast<int>(n / d);
        rem = static_cast<int>(n % d);
    };
    const int qx = sw / dw;
    const int rx = sw % dw;
    int firstCol;
    int firstRem;
    sourceOf(x0 - dstArea.left, sw, dw, firstCol, firstRem);
    firstCol += srcArea.left;

    const bool sameSize = (sw == dw) && srcArea.left >= 0 && srcArea.right <= srcWidth;
    int sy;
    int ry;
    sourceOf(y0 - dstArea.top, sh, dh, sy, ry);
    sy += srcArea.top;
    const int qy = sh / dh;
    const int rmy = sh % dh;

    // The source column of every destination column is the same on every row: stepped once
    // here. Columns rise from left to right, so those inside the source form one run,
    // validLeft .. validRight - 1. The buffer only grows, on the widest copy so far.
    thread_local std::vector<int> columnBuffer;
    int validLeft = x0;
    int validRight = x0;
    const int* column = nullptr;
    if (!sameSize) {
        if (columnBuffer.size() < static_cast<size_t>(x1 - x0))
            columnBuffer.resize(static_cast<size_t>(x1 - x0));
        int sx = firstCol;
        int r = firstRem;
        validLeft = x1;
        for (int x = x0; x < x1; ++x) {
            columnBuffer[static_cast<size_t>(x - x0)] = sx;
            if (sx >= 0 && sx < srcWidth) {
                validLeft = std::min(validLeft, x);
                validRight = x + 1;
            }
            sx += qx;
            r += rx;
            if (r >= dw) {
                r -= dw;
                ++sx;
            }
        }
        column = columnBuffer.data();
    }
    // Whole rows, one to one, between surfaces of one width: the rows inside the source are one
    // run in memory on both sides and go in one copy (far cheaper than a copy per row in
    // WebAssembly). Overlapping runs take the row loop, whose order the result depends on.
    if (sameSize && sh == dh && firstCol == 0 && x0 == 0 && x1 == dstWidth &&
        srcWidth == dstWidth) {
        const int first = std::max(y0, y0 - sy);
        const int last = std::min(y1, y0 + (srcHeight - sy));
        if (last <= first) return;
        const size_t width = static_cast<size_t>(dstWidth);
        const uint32_t* from = src + static_cast<size_t>(sy + (first - y0)) * width;
        uint32_t* to = dst + static_cast<size_t>(first) * width;
        const size_t count = static_cast<size_t>(last - first) * width;
        if (from + count <= to || to + count <= from) {
            std::copy(from, from + count, to);
            return;
        }
    }
    for (int y = y0; y < y1; ++y) {
        if (sy >= 0 && sy < srcHeight) {
            const uint32_t* srow = src + static_cast<size_t>(sy) * srcWidth;
            uint32_t* drow = dst + static_cast<size_t>(y) * dstWidth;
            if (sameSize) {
                std::copy(srow + firstCol, srow + firstCol + (x1 - x0), drow + x0);
            } else {
                for (int x = validLeft; x < validRight; ++x) drow[x] = srow[column[x - x0]];
            }
        }
        sy += qy;
        ry += rmy;
        if (ry >= dh) {
            ry -= dh;
            ++sy;
        }
    }
}

void StretchCopyReference(const uint32_t* src, int srcWidth, int srcHeight, const Area& srcArea,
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

    // Source column for destination column x is left + ((x - dstLeft) * sw) / dw: an exact
    // doubling repeats every pixel twice, a slight shrink drops columns evenly. The quotient
    // and remainder are stepped instead of divided per pixel.
    auto sourceOf = [](int offset, int s, int d, int& q, int& rem) {
        const int64_t n = static_cast<int64_t>(offset) * s;
        q = static_cast<int>(n / d);
        rem = static_cast<int>(n % d);
    };
    const int qx = sw / dw;
    const int rx = sw % dw;
    int firstCol;
    int firstRem;
    sourceOf(x0 - dstArea.left, sw, dw, firstCol, firstRem);
    firstCol += srcArea.left;

    const bool sameSize = (sw == dw) && srcArea.left >= 0 && srcArea.right <= srcWidth;
    int sy;
    int ry;
    sourceOf(y0 - dstArea.top, sh, dh, sy, ry);
    sy += srcArea.top;
    const int qy = sh / dh;
    const int rmy = sh % dh;
    for (int y = y0; y < y1; ++y) {
        if (sy >= 0 && sy < srcHeight) {
            const uint32_t* srow = src + static_cast<size_t>(sy) * srcWidth;
            uint32_t* drow = dst + static_cast<size_t>(y) * dstWidth;
            if (sameSize) {
                std::copy(srow + firstCol, srow + firstCol + (x1 - x0), drow + x0);
            } else {
                int sx = firstCol;
                int r = firstRem;
                for (int x = x0; x < x1; ++x) {
                    if (sx >= 0 && sx < srcWidth) drow[x] = srow[sx];
                    sx += qx;
                    r += rx;
                    if (r >= dw) {
                        r -= dw;
                        ++sx;
                    }
                }
            }
        }
        sy += qy;
        ry += rmy;
        if (ry >= dh) {
            ry -= dh;
            ++sy;
        }
    }
}

uint32_t Color::Pixel() const {
    auto channel = [](float v) -> uint32_t {
        v = std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}
