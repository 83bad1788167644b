// CTunnel: a texture-mapped tube seen from inside, drawn additively onto a target.
//
// Init computes one 32-bit entry per target pixel, row after row:
//   bits 0-7   angle around the screen centre, 256 units per turn (texture column)
//   bits 8-15  depth along the tube, (8000 / radius) AND 255 (texture row)
//   bits 16-23 shade: the texel is scaled by (255 - shade) / 256
//   bits 24-31 0
// The draws then cost table and texture lookups only. Textures are 256 x 256 and wrap with
// AND 255 both ways; the target must have the size given to Init.
#pragma once

#include <cstdint>
#include <vector>

#include "image/aligned_vector.h"
#include "image/surface.h"

class CTunnel {
  public:
    CTunnel() = default;
    CTunnel(const CTunnel&) = delete;
    CTunnel& operator=(const CTunnel&) = delete;

    // Builds the table for a width x height target; false for a size below 1 x 1.
    bool Init(int width, int height);
    // Adds the tunnel to the target. a turns the tube and b moves along it, both in units of
    // 100 texels. Nothing is drawn unless the texture is 256 x 256 and the target has the
    // size given to Init.
    void Draw(Surface& target, Surface& texture, float a, float b);
    // As Draw, with the depth rippled by a wave around the circumference (phase c) and the
    // target's old picture kept at half brightness underneath.
    void DrawWarped(Surface& target, Surface& texture, float a, float b, float c);
    void Free();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The table, width x height entries, or nullptr before Init.
    const uint32_t* Table() const { return table_.empty() ? nullptr : table_.data(); }

  private:
    int width_ = 0;
    int height_ = 0;
    AlignedVector<uint32_t> table_;
};

// The per-pixel loops of the two draws on raw pixels. u and v are the angle and depth offsets
// in texels; wave holds 256 depth offsets by angle (each -64..64).
void TunnelDrawPixels(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                      size_t count, int u, int v);
void TunnelDrawWarpedPixels(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                            size_t count, int u, int v, const int* wave);
// The same loops four pixels at a time with SSE2, pixel for pixel the same results; the draws
// use these.
void TunnelDrawPixelsFast(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                          size_t count, int u, int v);
void TunnelDrawWarpedPixelsFast(uint32_t* target, const uint32_t* texture, const uint32_t* table,
                                size_t count, int u, int v, const int* wave);
// The 256 wave values of DrawWarped for phase c.
void TunnelWave(float c, int* wave);
