/*
 * Implements the float RGB helpers and Canvas pixel operations: packing to and from 0xRRGGBB
 * pixels, wrapped and bilinear reads, blended and additive drawing, and three ways to resize.
 * Pixels sit row by row in px_ at index y * width + x. At does no bounds check, so only Blend,
 * Add, Paste and AddCanvas may be given points outside. Resize results start black and are filled
 * from this canvas.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return a + (b - a) * t;
}

Rgb Hex(uint32_t c) {
    return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f};
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Smoothstep(float edge0, float edge1, float x) {
    float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

uint8_t ToByte(float v) {
    // Adding 0.5 before truncating rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    float s = v * 255.0f + 0.5f;
    if (!(s > 0)) return 0;  // also catches NaN
    if (s >= 255) return 255;
    return static_cast<uint8_t>(s);
}

uint32_t ToPixel(const Rgb& c) {
    return static_cast<uint32_t>(ToByte(c.r)) << 16 | static_cast<uint32_t>(ToByte(c.g)) << 8 |
           ToByte(c.b);
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height, fill) {}

const Rgb& Canvas::Wrapped(int x, int y) const {
    // C++ % keeps the sign of the left operand, so x = -1 on a 160-wide canvas gives -1, and the
    // addition below turns it into 159.
    x %= width_;
    y %= height_;
    if (x < 0) x += width_;
    if (y < 0) y += height_;
    return At(x, y);
}

Rgb Canvas::Sample(float x, float y) const {
    // Subtracting 0.5 puts pixel centres on whole indices: x = 3.5 lands on column 3 with fx = 0.
    // At the right edge, min keeps x1 on the last column.
    x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(width_ - 1));
    y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(height_ - 1));
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
    float fx = x - x0, fy = y - y0;
    return Mix(Mix(At(x0, y0), At(x1, y0), fx), Mix(At(x0, y1), At(x1, y1), fx), fy);
}

void Canvas::Blend(int x, int y, const Rgb& c, float a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || a <= 0) return;
    Rgb& p = At(x, y);
    // Coverage above 1 is capped so the pixel never overshoots past c.
    p = Mix(p, c, std::min(a, 1.0f));
}

void Canvas::Add(int x, int y, const Rgb& c, float a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Unclamped: sums may exceed 1 until ToByte clamps them.
    At(x, y) += c * a;
}

void Canvas::Paste(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height_; ++j)
        for (int i = 0; i < src.width_; ++i) {
            int tx = x + i, ty = y + j;
            if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_) At(tx, ty) = src.At(i, j);
        }
}

void Canvas::AddCanvas(const Canvas& src, int x, int y, float k) {
    for (int j = 0; j < src.height_; ++j)
        for (int i = 0; i < src.width_; ++i) Add(x + i, y + j, src.At(i, j), k);
}

Canvas Canvas::Downsample(int f) const {
    // Integer division drops leftover edges: 321 wide with factor 2 gives 160 columns, and the
    // last source column is unused.
    Canvas out(width_ / f, height_ / f);
    float k = 1.0f / (f * f);
    for (int y = 0; y < out.height_; ++y)
        for (int x = 0; x < out.width_; ++x) {
            Rgb s;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) s += At(x * f + i, y * f + j);
            out.At(x, y) = s * k;
        }
    return out;
}

Canvas Canvas::Resized(int width, int height) const {
    Canvas out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.At(x, y) = At(x * width_ / width, y * height_ / height);
    return out;
}

Canvas Canvas::Shrunk(int width, int height) const {
    Canvas out(width, height);
    for (int y = 0; y < height; ++y) {
        // Each output row averages source rows y0 to y1 - 1. For 100 rows shrunk to 30, y = 1
        // averages rows 3 to 5. The max keeps at least one row when enlarging, so the divisor
        // below is never zero.
        int y0 = y * height_ / height, y1 = std::max(y0 + 1, (y + 1) * height_ / height);
        for (int x = 0; x < width; ++x) {
            int x0 = x * width_ / width, x1 = std::max(x0 + 1, (x + 1) * width_ / width);
            Rgb s;
            for (int j = y0; j < y1; ++j)
                for (int i = x0; i < x1; ++i) s += At(i, j);
            out.At(x, y) = s * (1.0f / ((x1 - x0) * (y1 - y0)));
        }
    }
    return out;
}

Surface Canvas::ToSurface() const {
    Surface s(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) s.At(x, y) = ToPixel(At(x, y));
    return s;
}

Canvas Canvas::FromSurface(const Surface& s) {
    Canvas c(s.Width(), s.Height());
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) c.At(x, y) = Hex(s.At(x, y) & 0xFFFFFF);
    return c;
}
