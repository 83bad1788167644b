// Four-pixel SSE2 versions of the helpers in pixel.h and scale_table.h, bit for bit the same
// results. SSE2 is part of every x86-64 processor, so no run-time check is needed.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// A value the compiler cannot see through. WebAssembly engines build a vector constant again at
// every use, also inside a loop; a constant passed through this before the loop is built once
// and kept in a register. Elsewhere it is the value itself.
inline __m128i Hoisted(__m128i v) {
#ifdef __wasm__
    __asm__("" : "+r"(v));
#endif
    return v;
}

// AddSaturate on four pixels, fe = 0x00FEFEFE in every lane: both operands lose their lowest
// bits, so every byte sum is even and a saturated 255 masks back to 254, as the carries of the
// plain version do.
inline __m128i AddSaturate4(__m128i a, __m128i b, __m128i fe) {
    return _mm_and_si128(_mm_adds_epu8(_mm_and_si128(a, fe), _mm_and_si128(b, fe)), fe);
}

inline __m128i AddSaturate4(__m128i a, __m128i b) {
    return AddSaturate4(a, b, _mm_set1_epi32(0xFEFEFE));
}

// Average (pixel.h) on four pixels, fe as above: the byte sums are even, so the rounding up of
// _mm_avg_epu8 never applies.
inline __m128i Average4(__m128i a, __m128i b, __m128i fe) {
    return _mm_avg_epu8(_mm_and_si128(a, fe), _mm_and_si128(b, fe));
}

namespace pixel_sse2 {

// Each pixel's factor min(k, 256) in all four of its 16-bit lanes, for the low and the high
// pair of pixels. k fits the low half of its 32-bit lane, so the high half stays 0.
inline void Factors(__m128i k, __m128i& lo, __m128i& hi) {
    k = _mm_min_epi16(k, _mm_set1_epi32(256));
    const __m128i k16 = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    lo = _mm_unpacklo_epi32(k16, k16);
    hi = _mm_unpackhi_epi32(k16, k16);
}

}  // namespace pixel_sse2

// ScalePixel on four pixels with one table row each (k, 0..511, in the four 32-bit lanes).
// Row k < 256 holds (k * v) >> 8 and every row from 256 on is the identity, which is
// (256 * v) >> 8: so a channel is scaled by min(k, 256) with a 16-bit multiply and shift.
inline __m128i ScalePixel4(__m128i pixels, __m128i k) {
    const __m128i zero = _mm_setzero_si128();
    __m128i kLo, kHi;
    pixel_sse2::Factors(k, kLo, kHi);
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), kLo), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), kHi), 8);
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xFFFFFF));
}

// ScalePixel4(ScalePixel4(pixels, k1), k2) with one unpack and pack: the first product
// shifted down is at most 255 in every channel, as it would be after packing.
inline __m128i ScalePixelTwice4(__m128i pixels, __m128i k1, __m128i k2) {
    const __m128i zero = _mm_setzero_si128();
    __m128i k1Lo, k1Hi, k2Lo, k2Hi;
    pixel_sse2::Factors(k1, k1Lo, k1Hi);
    pixel_sse2::Factors(k2, k2Lo, k2Hi);
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), k1Lo), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), k1Hi), 8);
    lo = _mm_srli_epi16(_mm_mullo_epi16(lo, k2Lo), 8);
    hi = _mm_srli_epi16(_mm_mullo_epi16(hi, k2Hi), 8);
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xFFFFFF));
}

// Calls step(i) for each whole group of four of `count` pixels, i = 0, 4, 8, ..., sixteen
// pixels a turn of the loop, and returns the first pixel after the last group: the tail that
// is left to the plain loop.
template <typename Step>
inline size_t ForEachFourPixels(size_t count, Step step) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        step(i);
        step(i + 4);
        step(i + 8);
        step(i + 12);
    }
    for (; i + 4 <= count; i += 4) step(i);
    return i;
}

inline __m128i Load4(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
