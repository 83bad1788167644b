#include "anim/anim_draw.h"

#include <cmath>
#include <vector>

namespace {

// Sub-frame position of `progress` passes through a clip of `total` sub-frames: truncated
// towards zero, remainder with the sign of x, mirrored when reversed. The product is a
// 32-bit float like the progress itself; values no integer can hold are wrapped first.
int64_t ClipPosition(int64_t total, float progress, bool reverse) {
    float x = static_cast<float>(total) * progress;
    if (!std::isfinite(x)) x = 0.0f;
    if (std::fabs(x) >= 2147483648.0f) x = std::fmod(x, static_cast<float>(total));
    int64_t p = static_cast<int64_t>(x) % total;
    if (reverse) p = total - p - 1;
    return p;
}

// flagsOdd while counter / divisor (truncated) is odd; a divisor of 0 counts as even.
uint32_t PickFlags(int counter, int divisor, uint32_t flagsEven, uint32_t flagsOdd) {
    if (divisor == 0) return flagsEven;
    const int64_t quotient = int64_t{counter} / divisor;
    return (quotient % 2 != 0) ? flagsOdd : flagsEven;
}

}  // namespace

bool DrawAnim(Surface& surface, CAnim& anim, int /*order*/, int counter, uint32_t flagsEven,
              uint32_t flagsOdd, int divisor, float progress, int subFrames, bool reverse) {
    const int n = anim.GetFrameCount();
    if (n <= 0 || subFrames < 1) return false;
    const int64_t total = int64_t{n} * subFrames;
    int64_t p = ClipPosition(total, progress, reverse);
    // Never the blend from the last frame into frame 0: one sub-frame before the last frame.
    const int64_t last = int64_t{subFrames} * (n - 1);
    if (p > last) p = last - 1;
    if (p < 0) p = 0;
    const uint32_t flags = PickFlags(counter, divisor, flagsEven, flagsOdd);
    return anim.DrawFrame(surface, flags, static_cast<int>(p), subFrames);
}

void DrawAnimTiled(Surface& surface, CAnim& anim, int /*order*/, int counter, uint32_t flagsEven,
                   uint32_t flagsOdd, int divisor, float progress, int subFrames, bool reverse,
                   int tilesAcross, int tilesDown) {
    if (tilesAcross <= 0 || tilesDown <= 0) {
        surface.Clear();
        return;
    }
    const int n = anim.GetFrameCount();
    if (n <= 0 || subFrames < 1) return;
    // No clamp here: the tiled clip blends from its last frame into frame 0, and DrawFrame
    // wraps a position outside the clip.
    const int64_t p = ClipPosition(int64_t{n} * subFrames, progress, reverse);
    const uint32_t flags = PickFlags(counter, divisor, flagsEven, flagsOdd);
    if (tilesAcross == 1 && tilesDown == 1) {
        anim.DrawFrame(surface, flags, static_cast<int>(p), subFrames);
        return;
    }
    const bool full = tilesAcross == 1 || tilesDown == 1;
    Surface& temporary = full ? anim.TileSurface(surface.Width(), surface.Height())
                              : anim.TileSurface(surface.Width() / 2, surface.Height() / 2);
    if (!anim.DrawFrame(temporary, flags, static_cast<int>(p), subFrames)) return;
    TileCopy(surface, temporary, tilesAcross, tilesDown);
}

void TileCopy(Surface& dst, Surface& src, int tilesAcross, int tilesDown) {
    // Locked destination first, source after; nothing happens without both.
    uint32_t* dstPixels = dst.Lock();
    uint32_t* srcPixels = dstPixels ? src.Lock() : nullptr;
    if (!srcPixels) {
        if (dstPixels) dst.Unlock();
        return;
    }
    dst.Clear();
    const int64_t w = dst.Width();
    const int64_t h = dst.Height();
    // Cells narrower or lower than two pixels show nothing (each tile stops one pixel short).
    if (tilesAcross > 0 && tilesDown > 0 && tilesAcross <= w && tilesDown <= h) {
        const Area source = src.GetArea();
        for (int64_t ty = 0; ty < tilesDown; ++ty) {
            for (int64_t tx = 0; tx < tilesAcross; ++tx) {
                const Area cell{static_cast<int>(w * tx / tilesAcross),
                                static_cast<int>(h * ty / tilesDown),
                                static_cast<int>(w * (tx + 1) / tilesAcross - 1),
                                static_cast<int>(h * (ty + 1) / tilesDown - 1)};
                src.CopyTo(dst, source, cell);
            }
        }
    }
    dst.Unlock();
    src.Unlock();
}
