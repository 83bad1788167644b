/*
 * Implements the whole-surface compositing operations and the stretch-and-add loops. FadeCopy,
 * Modulate and AddSurface check sizes and arguments, lock both surfaces through LockPair, run the
 * SSE2 loop over every pixel, then unlock dst before src. Each Fast loop does whole groups of four
 * pixels with SSE2 and passes the remaining 0..3 pixels to its scalar twin, so the scalar loops
 * define the results. Both stretch-and-add loops take their clipping and 16.16 steps from
 * VisibleStretch.
 */
#include "effects/compositing.h"

#include <algorithm>

#include "image/pixel.h"
#include "image/pixel_sse2.h"
#include "image/scale_table.h"

namespace {

// Locks dst then src after the size check; on success the caller unlocks dst, then src.
bool LockPair(Surface& dst, Surface& src, uint32_t*& d, uint32_t*& s) {
    // Sizes are compared before anything is locked, so a mismatch leaves both surfaces unlocked.
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return false;
    d = dst.Lock();
    if (!d) return false;
    s = src.Lock();
    // A failed source lock undoes the destination lock, so a false return never leaves a surface
    // locked.
    if (!s) {
        dst.Unlock();
        return false;
    }
    return true;
}

// The product is taken in size_t so that width times height cannot overflow int.
size_t PixelCount(const Surface& s) {
    return static_cast<size_t>(s.Width()) * s.Height();
}

// The visible part of a stretch-and-add: rows and columns of the rectangle that fall inside
// the destination, and the 16.16 source steps. 64 bits throughout, so that no size or offset
// can overflow.
struct Stretch {
    uint64_t xStep, yStep;
    int64_t firstRow, endRow, firstCol, endCol;  // in rectangle coordinates, end exclusive
};

bool VisibleStretch(int dstWidth, int dstHeight, int imageWidth, int imageHeight, int left, int top,
                    unsigned width, unsigned height, int brightness, Stretch& s) {
    // These cases draw nothing, and the zero checks also keep the step divisions below from
    // dividing by zero.
    if (brightness <= 0 || width == 0 || height == 0 || imageWidth <= 0 || imageHeight <= 0)
        return false;
    // Example: imageWidth 256 stretched to width 128 gives xStep = 256 * 65536 / 128 = 131072, 2.0
    // in 16.16, so every other source column is read.
    s.xStep = (static_cast<uint64_t>(imageWidth) << 16) / width;
    s.yStep = (static_cast<uint64_t>(imageHeight) << 16) / height;
    // Rows and columns left of or above the destination are skipped: top = -10 gives firstRow 10.
    s.firstRow = std::max<int64_t>(0, -int64_t{top});
    s.firstCol = std::max<int64_t>(0, -int64_t{left});
    // Example: top 190, height 40 and dstHeight 200 give endRow = min(40, 10) = 10, so only the
    // first ten rows are drawn.
    s.endRow = std::min<int64_t>(height, int64_t{dstHeight} - top);
    s.endCol = std::min<int64_t>(width, int64_t{dstWidth} - left);
    // Also false for a rectangle wholly outside the destination, where end is at or below first.
    return s.firstRow < s.endRow && s.firstCol < s.endCol;
}

}  // namespace

void FadeCopyPixels(uint32_t* dst, const uint32_t* src, size_t count, int k) {
    for (size_t i = 0; i < count; ++i) dst[i] = ScalePixel(src[i], k);
}

void ModulatePixels(uint32_t* dst, const uint32_t* src, size_t count) {
    // The factor is read from the old destination pixel before that pixel is overwritten.
    for (size_t i = 0; i < count; ++i) dst[i] = ScalePixel(src[i], (dst[i] >> 8) & 0xFF);
}

void AddSurfacePixels(uint32_t* dst, const uint32_t* src, size_t count, int shift) {
    // The lowest `shift` bits of every byte are cleared before shifting, so no bit of one
    // channel slides into the channel below it.
    uint32_t mask = 0;
    // Example: shift 2 gives mask 0x03030303; shift 0 gives 0, so nothing is cleared.
    for (int b = 0; b < shift; ++b) mask |= 0x01010101u << b;
    for (size_t i = 0; i < count; ++i) dst[i] = AddSaturate(dst[i], (src[i] & ~mask) >> shift);
}

void FadeCopyPixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int k) {
    const __m128i factor = _mm_set1_epi32(k);
    size_t i = 0;
    // The loop stops at the last whole group of four; the scalar call takes the 0..3 pixels left,
    // and none when count is a multiple of 4.
    for (; i + 4 <= count; i += 4) Store4(dst + i, ScalePixel4(Load4(src + i), factor));
    FadeCopyPixels(dst + i, src + i, count - i, k);
}

void ModulatePixelsFast(uint32_t* dst, const uint32_t* src, size_t count) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // Each lane's green byte becomes that lane's factor, as in the scalar loop.
        const __m128i green = _mm_and_si128(_mm_srli_epi32(Load4(dst + i), 8), byte);
        Store4(dst + i, ScalePixel4(Load4(src + i), green));
    }
    ModulatePixels(dst + i, src + i, count - i);
}

namespace {

// AddSurfacePixelsFast for one shift, a constant: a shift by a count held in a register is
// done lane by lane when compiled to WebAssembly.
template <int Shift>
void AddShiftedPixelsFast(uint32_t* dst, const uint32_t* src, size_t count) {
    // The source's bits that survive the shift and the saturating add's mask, kept in place:
    // not the lowest Shift bits of any byte, which would slide into the byte below.
    constexpr uint32_t kLow = 0x01010101u * ((1u << Shift) - 1);
    // Example: Shift 1 gives kLow 0x01010101 and kKeep = 0x01FDFDFC & 0xFEFEFEFE = 0x00FCFCFC.
    constexpr uint32_t kKeep = (0xFEFEFEu << Shift) & ~kLow;
    const __m128i keep = Hoisted(_mm_set1_epi32(static_cast<int>(kKeep)));
    const __m128i fe = Hoisted(_mm_set1_epi32(0xFEFEFE));
    // The returned index is where the four-pixel groups end and the scalar tail starts.
    const size_t i = ForEachFourPixels(count, [&](size_t k) {
        const __m128i s = _mm_srli_epi32(_mm_and_si128(Load4(src + k), keep), Shift);
        Store4(dst + k, AddSaturate4(Load4(dst + k), s, fe));
    });
    AddSurfacePixels(dst + i, src + i, count - i, Shift);
}

}  // namespace

void AddSurfacePixelsFast(uint32_t* dst, const uint32_t* src, size_t count, int shift) {
    using Loop = void (*)(uint32_t*, const uint32_t*, size_t);
    // One instantiation per shift, so each loop shifts by a compile-time constant.
    static constexpr Loop kByShift[8] = {AddShiftedPixelsFast<0>, AddShiftedPixelsFast<1>,
                                         AddShiftedPixelsFast<2>, AddShiftedPixelsFast<3>,
                                         AddShiftedPixelsFast<4>, AddShiftedPixelsFast<5>,
                                         AddShiftedPixelsFast<6>, AddShiftedPixelsFast<7>};
    // Shifts outside 0..7 have no entry and fall to the scalar loop; AddSurface never passes them.
    if (shift < 0 || shift > 7) return AddSurfacePixels(dst, src, count, shift);
    kByShift[shift](dst, src, count);
}

void StretchAddPixels(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* image,
                      int imageWidth, int imageHeight, int left, int top, unsigned width,
                      unsigned height, int brightness) {
    Stretch s;
    if (!VisibleStretch(dstWidth, dstHeight, imageWidth, imageHeight, left, top, width, height,
                        brightness, s))
        return;
    brightness = std::min(brightness, 255);
    // The first source row is computed from firstRow, so clipping off rows keeps the same mapping
    // as the unclipped stretch.
    uint64_t y = static_cast<uint64_t>(s.firstRow) * s.yStep;
    for (int64_t row = s.firstRow; row < s.endRow; ++row, y += s.yStep) {
        const uint32_t* srcRow = image + (y >> 16) * static_cast<uint64_t>(imageWidth);
        // row is at least -top and col at least -left, so the written pixel is never left of or
        // above the destination.
        uint32_t* out = dst + (top + row) * dstWidth + left;
        uint64_t x = static_cast<uint64_t>(s.firstCol) * s.xStep;
        for (int64_t col = s.firstCol; col < s.endCol; ++col, x += s.xStep)
            out[col] = AddSaturate(out[col], ScalePixel(srcRow[x >> 16], brightness));
    }
}

void StretchAddPixelsFast(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* image,
                          int imageWidth, int imageHeight, int left, int top, unsigned width,
                          unsigned height, int brightness) {
    Stretch s;
    if (!VisibleStretch(dstWidth, dstHeight, imageWidth, imageHeight, left, top, width, height,
                        brightness, s))
        return;
    brightness = std::min(brightness, 255);
    const __m128i factor = _mm_set1_epi32(brightness);
    const uint64_t xStep = s.xStep;
    uint64_t y = static_cast<uint64_t>(s.firstRow) * s.yStep;
    for (int64_t row = s.firstRow; row < s.endRow; ++row, y += s.yStep) {
        const uint32_t* srcRow = image + (y >> 16) * static_cast<uint64_t>(imageWidth);
        uint32_t* out = dst + (top + row) * dstWidth + left;
        uint64_t x = static_cast<uint64_t>(s.firstCol) * xStep;
        int64_t col = s.firstCol;
        // Four source pixels gathered one by one, then scaled and added together.
        for (; col + 4 <= s.endCol; col += 4, x += 4 * xStep) {
            // Nearest-neighbour columns are not contiguous, so the four pixels are read one by
            // one; setr places the leftmost in lane 0, matching the store order.
            const __m128i p = _mm_setr_epi32(static_cast<int>(srcRow[x >> 16]),
                                             static_cast<int>(srcRow[(x + xStep) >> 16]),
                                             static_cast<int>(srcRow[(x + 2 * xStep) >> 16]),
                                             static_cast<int>(srcRow[(x + 3 * xStep) >> 16]));
            Store4(out + col, AddSaturate4(Load4(out + col), ScalePixel4(p, factor)));
        }
        // The 0..3 columns left in the row go through the scalar path, with x continuing from the
        // last group.
        for (; col < s.endCol; ++col, x += xStep)
            out[col] = AddSaturate(out[col], ScalePixel(srcRow[x >> 16], brightness));
    }
}

void FadeCopy(Surface& dst, Surface& src, float level) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return;
    if (!(level > 0.0f)) level = 0.0f;  // also catches NaN
    if (level > 1.0f) level = 1.0f;
    // Example: level 1 gives k = 255, level 0.5 gives 127, level 0 gives 0.
    const int k = static_cast<int>(level * 255.0f);
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    FadeCopyPixelsFast(d, s, PixelCount(dst), k);
    // Unlocked in the order LockPair requires: dst, then src.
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
    // Checked before locking, so an unusable shift locks nothing.
    if (shift < 0 || shift > 7) return;
    uint32_t* d;
    uint32_t* s;
    if (!LockPair(dst, src, d, s)) return;
    AddSurfacePixelsFast(d, s, PixelCount(dst), shift);
    dst.Unlock();
    src.Unlock();
}
