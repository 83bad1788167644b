#include "effects/compositing.h"

#include "image/pixel.h"
#include "image/pixel_sse2.h"
#include "image/scale_table.h"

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

void FadeCopyPixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int k) {
    const __m128i factor = _mm_set1_epi32(k);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) Store4(dst + i, ScalePixel4(Load4(src + i), factor));
    FadeCopyPixels(dst + i, src + i, count - i, k);
}

void ModulatePixelsFast(uint32_t* dst, const uint32_t* src, size_t count) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i green = _mm_and_si128(_mm_srli_epi32(Load4(dst + i), 8), byte);
        Store4(dst + i, ScalePixel4(Load4(src + i), green));
    }
    ModulatePixels(dst + i, src + i, count - i);
}

void AddSurfacePixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int shift) {
    uint32_t mask = 0;
    for (int b = 0; b < shift; ++b) mask |= 0x01010101u << b;
    const __m128i keep = _mm_set1_epi32(static_cast<int>(~mask));
    const __m128i by = _mm_cvtsi32_si128(shift);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_srl_epi32(_mm_and_si128(Load4(src + i), keep), by);
        Store4(dst + i, AddSaturate4(Load4(dst + i), s));
    }
    AddSurfacePixels(dst + i, src + i, count - i, shift);
}

void FadeCopy(Surface& dst, Surface& src, float level) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return;
    if (!(level > 0.0f)) level = 0.0f;  // also catches NaN
    if (level > 1.0f) level = 1.0f;
    const int k = static_cast<int>(level * 255.0f);
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    FadeCopyPixelsFast(d, s, PixelCount(dst), k);
    dst.Unlock();
    src.Unlock();
}

void Modulate(Surface& dst, Surface& src) {
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    ModulatePixelsFast(d, s, PixelCount(dst));
    dst.Unlock();
    src.Unlock();
}

void AddSurface(Surface& dst, Surface& src, int shift) {
    if (shift < 0 || shift > 7) return;
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    AddSurfacePixelsFast(d, s, PixelCount(dst), shift);
    dst.Unlock();
    src.Unlock();
}
