/*
 * Fills both halves of ScaleTable; in row 128, v = 200 gives (128 * 200) >> 8 = 100.
 */
#include "image/scale_table.h"

uint8_t ScaleTable[131072];

void InitScaleTable() {
    for (int k = 0; k < 256; ++k) {
        for (int v = 0; v < 256; ++v) {
            ScaleTable[k * 256 + v] = static_cast<uint8_t>((k * v) >> 8);
            ScaleTable[65536 + k * 256 + v] = static_cast<uint8_t>(v);
        }
    }
}
