// CTexWob: a 256 x 256 texture distorted by two drifting displacement maps, optionally lit
// through a bump image's gradient and a 512 x 256 light map.
//
// Every target pixel (j, i) samples map A at (j + G1, i + G2) and map B at (j + G3, i + G4),
// where G1..G4 drift with time; the two maps' offsets are added to (j, i) to find the texel.
// Maps and bump image are read through their blue channel; map values 0..255 become offsets
// -128..127. All images tile: AND 255 on the texture and maps, AND 511 on the light map's x.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "image/surface.h"

// The per-frame drift of the map sample points (G1..G4) and of the light map (L1, L2).
struct WobDrift {
    int g1, g2, g3, g4;
    int l1, l2;
};
WobDrift ComputeWobDrift(float t);

class DataSource;

class CTexWob {
  public:
    CTexWob() = default;
    CTexWob(const CTexWob&) = delete;
    CTexWob& operator=(const CTexWob&) = delete;

    // Loads the images from `data` and builds the tables. bump and light may be nullptr
    // (then only Draw is possible). Fails, leaving the object empty, when an image cannot be
    // loaded or has the wrong size: texture and maps 256 x 256, bump image the texture's
    // size, light map 512 x 256; the failure names the picture and what is wrong with it.
    Result<void> Init(DataSource& data, const char* texture, const char* bump, const char* mapA,
                      const char* mapB, const char* light);
    // Writes every pixel of the target (any size) with the distorted texture at time t.
    void Draw(Surface& target, float t);
    // As Draw, with the bump-shifted light map added; draws nothing without bump and light.
    void DrawLit(Surface& target, float t);
    void Free();

    bool HasTexture() const { return texture_ != nullptr; }
    bool CanDrawLit() const { return texture_ && light_ && !bumpX_.empty(); }

  private:
    std::vector<int8_t> mapAx_, mapAy_;  // 256 x 256 offsets from map A (both the same)
    std::vector<int8_t> mapBx_, mapBy_;  // the same from map B
    std::vector<int8_t> bumpX_, bumpY_;  // horizontal / vertical differences of the bump image
    std::unique_ptr<Surface> texture_;   // 256 x 256
    std::unique_ptr<Surface> light_;     // 512 x 256
};

// The per-pixel loops on raw pixels, for a target of width x height. The map tables are
// 256 x 256, the texture 256 x 256, bump tables 256 x 256, the light map 512 x 256.
void TexWobDrawPixels(uint32_t* target, int width, int height, const uint32_t* texture,
                      const int8_t* mapAx, const int8_t* mapAy, const int8_t* mapBx,
                      const int8_t* mapBy, const WobDrift& drift);
void TexWobDrawLitPixels(uint32_t* target, int width, int height, const uint32_t* texture,
                         const uint32_t* light, const int8_t* mapAx, const int8_t* mapAy,
                         const int8_t* mapBx, const int8_t* mapBy, const int8_t* bumpX,
                         const int8_t* bumpY, const WobDrift& drift);
// The same loops sixteen pixels at a time with SSE2 index arithmetic, pixel for pixel the
// same results; the draws use these.
void TexWobDrawPixelsFast(uint32_t* target, int width, int height, const uint32_t* texture,
                          const int8_t* mapAx, const int8_t* mapAy, const int8_t* mapBx,
                          const int8_t* mapBy, const WobDrift& drift);
void TexWobDrawLitPixelsFast(uint32_t* target, int width, int height, const uint32_t* texture,
                             const uint32_t* light, const int8_t* mapAx, const int8_t* mapAy,
                             const int8_t* mapBx, const int8_t* mapBy, const int8_t* bumpX,
                             const int8_t* bumpY, const WobDrift& drift);
