// Per-pixel helpers on 0x00RRGGBB values, three channels at once with masks.
#pragma once

#include <cstdint>

// Saturating per-channel sum: min((a & 0xFE) + (b & 0xFE), 254) in each channel, branch-free.
// Each channel loses its lowest bit first; the top byte of the result is 0.
inline uint32_t AddSaturate(uint32_t a, uint32_t b) {
    const uint32_t c = (a & 0xFEFEFE) + (b & 0xFEFEFE);
    const uint32_t t = ((c & 0x1010100) ^ 0x1010100) >> 7;  // 2 in every channel that did not carry
    return (c | (t + 0xFEFEFE)) & 0xFEFEFE;
}

// Per-channel mean (each channel loses its lowest bit first).
inline uint32_t Average(uint32_t a, uint32_t b) {
    return ((a & 0xFEFEFE) + (b & 0xFEFEFE)) >> 1;
}
