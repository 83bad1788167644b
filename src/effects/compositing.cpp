#include "effects/compositing.h"

#include "effects/scale_table.h"

void FadeCopy(Surface& dst, Surface& src, float level) {
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return;
    if (level < 0) level = 0;
    if (level > 1) level = 1;
    const int k = static_cast<int>(level * 255);
    uint32_t* d = dst.Pixels();
    const uint32_t* s = src.Pixels();
    for (int i = 0; i < dst.Width() * dst.Height(); ++i) d[i] = ScalePixel(s[i], k);
}
