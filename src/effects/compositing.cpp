#include "effects/compositing.h"

#include "effects/pixel.h"
#include "effects/scale_table.h"

namespace {

// Locks dst then src after the size check; on success the caller unlocks dst, then src.
bool LockPair(Surface& dst, Surface& src, uint32_t*& d, uint32_t*& s) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return false;
    d = dst.Lock();
    if (!d) return false;
    s = src.Lock();
    if (!s) {
        dst.Unlock();
        return false;
    }
    return true;
}

size_t PixelCount(const Surface& s) {
    return static_cast<size_t>(s.Width()) * s.Height();
}

}  // namespace

void FadeCopyPixels(uint32_t* dst, const uint32_t* src, size_t count, int k) {
    for (size_t i = 0; i < count; ++i) dst[i] = ScalePixel(src[i], k);
}

void ModulatePixels(uint32_t* dst, const uint32_t* src, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = ScalePixel(src[i], (dst[i] >> 8) & 0xFF);
}

void AddSurfacePixels(uint32_t* dst, const uint32_t* src, size_t count, int shift) {
    // The lowest `shift` bits of every byte are cleared before shifting, so no bit of one
    // channel slides into the channel below it.
    uint32_t mask = 0;
    for (int b = 0; b < shift; ++b) mask |= 0x01010101u << b;
    for (size_t i = 0; i < count; ++i) dst[i] = AddSaturate(dst[i], (src[i] & ~mask) >> shift);
}

void FadeCopy(Surface& dst, Surface& src, float level) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return;
    if (!(level > 0.0f)) level = 0.0f;  // also catches NaN
    if (level > 1.0f) level = 1.0f;
    const int k = static_cast<int>(level * 255.0f);
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    FadeCopyPixels(d, s, PixelCount(dst), k);
    dst.Unlock();
    src.Unlock();
}

void Modulate(Surface& dst, Surface& src) {
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    ModulatePixels(d, s, PixelCount(dst));
    dst.Unlock();
    src.Unlock();
}

void AddSurface(Surface& dst, Surface& src, int shift) {
    if (shift < 0 || shift > 7) return;
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    AddSurfacePixels(d, s, PixelCount(dst), shift);
    dst.Unlock();
    src.Unlock();
}
