// ScaleTable: 131072 bytes, built once by InitScaleTable and never freed.
//   [k * 256 + v]          = (k * v) >> 8   for k, v in 0..255 (row k scales by k/256)
//   [65536 + k * 256 + v]  = v             (rows 256..511 are the identity)
// Effects scale a channel with one lookup: ScaleTable[row * 256 + channel].
#pragma once

#include <cstdint>

extern uint8_t ScaleTable[131072];

void InitScaleTable();

// Scales the three channels of a pixel by table row `row` (0..511); top byte of result is 0.
inline uint32_t ScalePixel(uint32_t pixel, int row) {
    const uint8_t* r = ScaleTable + row * 256;
    return uint32_t{r[(pixel >> 16) & 0xFF]} << 16 | uint32_t{r[(pixel >> 8) & 0xFF]} << 8 |
           r[pixel & 0xFF];
}
