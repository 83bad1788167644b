// The intro part: the group logo zooms in to a 320 x 40 band across the middle of the frame
// and holds, then the presents caption zooms in over the same band while the logo fades out.
// Everything is added onto the frame; the picture depends only on the music order and the
// fraction of that order already played.
#pragma once

#include <memory>

#include "base/result.h"
#include "image/surface.h"

// Stretches the whole image (128, 256 or 512 pixels wide; other widths draw nothing) by
// nearest neighbour onto the width x height rectangle at (left, top) of dst, scaling its
// channels by brightness / 256 (0..255) and adding them with AddSaturate
// (StretchAddPixelsFast). The part of the rectangle outside dst is clipped off without changing
// the stretch.
void BlitScaledAdd(Surface& dst, Surface& image, int left, int top, unsigned width, unsigned height,
                   int brightness);

// The rectangle and brightness of one zooming band at progress a (0 = nothing, 2/3 and above =
// the full 320 x 40 band at (0, 80) at full brightness).
struct IntroBand {
    int left, top;
    int width, height;
    int brightness;
};
IntroBand IntroZoom(float a);

class DataSource;

class CIntro {
  public:
    // Loads "introqvx.tga" (the group logo) and "introprs.tga" (the caption) from `data`;
    // never fails.
    explicit CIntro(DataSource& data);
    CIntro(const CIntro&) = delete;
    CIntro& operator=(const CIntro&) = delete;

    // Both pictures loaded, each 128, 256 or 512 pixels wide (the widths the zoom can step
    // through); otherwise the failure says which picture is missing or of which size.
    Result<void> IsReady() const;
    // Adds the bands for music order `order` (0..3; others draw nothing) with `fraction` of
    // that order played onto the 320 x 200 frame.
    void Draw(Surface& frame, int order, float fraction);
    void Release();

  private:
    std::unique_ptr<Surface> logo_;
    std::unique_ptr<Surface> caption_;
};
