// Canvas: a picture in floating-point RGB (0..1 per channel) that the generators paint on,
// and the conversion to the show's 32-bit pixels. Everything here is plain, deterministic
// arithmetic so the same code gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "image/surface.h"

struct Rgb {
    float r = 0, g = 0, b = 0;

    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator-(const Rgb& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
    Rgb operator*(float k) const { return {r * k, g * k, b * k}; }
    Rgb& operator+=(const Rgb& o) { return *this = *this + o; }
    float Luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

Rgb Mix(const Rgb& a, const Rgb& b, float t);
Rgb Hex(uint32_t rrggbb);
float Clamp01(float v);
float Smoothstep(float edge0, float edge1, float x);

// A single-channel coverage or height map (text masks, glows, bump heights).
struct Mask {
    int width = 0, height = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * h, 0.0f) {}
    float& At(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
    // 0 outside the mask.
    float Get(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : At(x, y);
    }
};

class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height, Rgb fill = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb& At(int x, int y) { return px_[static_cast<size_t>(y) * width_ + x]; }
    const Rgb& At(int x, int y) const { return px_[static_cast<size_t>(y) * width_ + x]; }
    // Coordinates wrap around (tileable pictures).
    const Rgb& Wrapped(int x, int y) const;
    // Bilinear sample at pixel-centre coordinates, clamped to the edges.
    Rgb Sample(float x, float y) const;

    // Blends colour c over pixel (x, y) with coverage a; ignores pixels outside.
    void Blend(int x, int y, const Rgb& c, float a);
    // Adds colour c × a to pixel (x, y); ignores pixels outside.
    void Add(int x, int y, const Rgb& c, float a);

    // Draws another canvas at (x, y): blended by a mask of the same size, or added.
    void Paste(const Canvas& src, int x, int y);
    void AddCanvas(const Canvas& src, int x, int y, float k = 1.0f);

    // Box-filtered reduction by an integer factor (supersampled renders).
    Canvas Downsample(int factor) const;
    // Nearest-neighbour resize to any size (previews).
    Canvas Resized(int width, int height) const;
    // Area-averaged resize (contact sheet thumbnails).
    Canvas Shrunk(int width, int height) const;

    Surface ToSurface() const;
    static Canvas FromSurface(const Surface& s);

  private:
    int width_ = 0, height_ = 0;
    std::vector<Rgb> px_;
};

// 0..1 float to a byte, rounded and clamped.
uint8_t ToByte(float v);
uint32_t ToPixel(const Rgb& c);
