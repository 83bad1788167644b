#include "show/flashes.h"

#include <emmintrin.h>

#include <algorithm>

ChannelSums SumChannelsReference(const uint32_t* pixels, size_t count) {
    ChannelSums sums;
    for (size_t i = 0; i < count; ++i) {
        sums.red += (pixels[i] >> 16) & 0xFF;
        sums.green += (pixels[i] >> 8) & 0xFF;
        sums.blue += pixels[i] & 0xFF;
    }
    return sums;
}

ChannelSums SumChannels(const uint32_t* pixels, size_t count) {
    // The channels of pixels widened to 16-bit lanes (blue, green, red, top byte, twice) and
    // added up lane by lane, the first two pixels of each four into one accumulator and the last
    // two into another (two chains of additions run side by side): after at most 256 groups of
    // four a lane holds at most 256 * 255 and is emptied into the totals.
    constexpr size_t kGroupsPerBlock = 256;
    const __m128i zero = _mm_setzero_si128();
    ChannelSums sums;
    size_t i = 0;
    while (i + 4 <= count) {
        const size_t end = std::min(count - (count - i) % 4, i + 4 * kGroupsPerBlock);
        __m128i first = zero;
        __m128i second = zero;
        for (; i < end; i += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
            first = _mm_add_epi16(first, _mm_unpacklo_epi8(p, zero));
            second = _mm_add_epi16(second, _mm_unpackhi_epi8(p, zero));
        }
        alignas(16) uint16_t lane[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lane), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(lane + 8), second);
        for (int k = 0; k < 16; k += 4) {
            sums.blue += lane[k];
            sums.green += lane[k + 1];
            sums.red += lane[k + 2];
        }
    }
    const ChannelSums rest = SumChannelsReference(pixels + i, count - i);
    sums.red += rest.red;
    sums.green += rest.green;
    sums.blue += rest.blue;
    return sums;
}

double MeanBrightness(const uint32_t* pixels, size_t count) {
    if (count == 0) return 0.0;
    const ChannelSums s = SumChannels(pixels, count);
    // Rec. 601 weights in thousandths, summed exactly before the one division.
    const uint64_t weighted = 299 * s.red + 587 * s.green + 114 * s.blue;
    return static_cast<double>(weighted) / (1000.0 * static_cast<double>(count));
}

double MeanBrightness(const Surface& frame) {
    return MeanBrightness(frame.Pixels(), static_cast<size_t>(frame.Width()) * frame.Height());
}

bool FlashCounter::Add(double brightness) {
    bool starts = false;
    if (seen_ > 0) {
        const double lowest = *std::min_element(recent_.begin(), recent_.begin() + seen_);
        const bool rising = brightness - lowest > kFlashRise;
        starts = rising && !rising_;
        rising_ = rising;
    }
    recent_[static_cast<size_t>(next_)] = brightness;
    next_ = (next_ + 1) % kFlashWindow;
    seen_ = std::min(seen_ + 1, kFlashWindow);
    if (starts) ++count_;
    return starts;
}

void ScaleChannelsReference(const uint32_t* source, uint32_t* target, size_t count, int factor) {
    factor = std::clamp(factor, 0, 256);
    std::array<uint32_t, 256> table;
    for (uint32_t v = 0; v < 256; ++v) table[v] = (v * static_cast<uint32_t>(factor) + 128) >> 8;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = source[i];
        target[i] = (p & 0xFF000000u) | table[(p >> 16) & 0xFF] << 16 |
                    table[(p >> 8) & 0xFF] << 8 | table[p & 0xFF];
    }
}

void ScaleChannels(const uint32_t* source, uint32_t* target, size_t count, int factor) {
    factor = std::clamp(factor, 0, 256);
    // Two pixels' channels in eight 16-bit lanes, blue, green, red, top byte each; the top
    // byte's factor of 256 keeps it. v * factor + 128 is at most 65408: no lane overflows.
    const auto k = static_cast<short>(factor);
    const __m128i factors = _mm_set_epi16(256, k, k, k, 256, k, k, k);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factors);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factors);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(lo, hi));
    }
    ScaleChannelsReference(source + i, target + i, count - i, factor);
}

const Surface& FlashSoftener::Soften(const Surface& frame, Surface& softened) {
    const double brightness = MeanBrightness(frame);
    const double limit = last_ + kSoftStep;
    if (!started_ || brightness <= limit) {
        started_ = true;
        last_ = brightness;
        return frame;
    }
    // Rounded down, the factor keeps the mean at or below the limit before each channel's
    // rounding, which moves it by half a level at most.
    const int factor = static_cast<int>(limit / brightness * 256.0);
    if (softened.Width() != frame.Width() || softened.Height() != frame.Height())
        softened = Surface(frame.Width(), frame.Height());
    ScaleChannels(frame.Pixels(), softened.Pixels(),
                  static_cast<size_t>(frame.Width()) * frame.Height(), factor);
    last_ = MeanBrightness(softened);
    return softened;
}
