#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/surface.h"

// StretchCopy steps the source columns once per call; the plain loop steps them on every row.
TEST(SurfaceFast, StretchCopyMatchesPlainLoop) {
    std::mt19937 random(17);
    const int srcWidth = 160, srcHeight = 100, dstWidth = 320, dstHeight = 200;
    std::vector<uint32_t> src(srcWidth * srcHeight);
    for (uint32_t& p : src) p = random();
    const Area cases[][2] = {
        {{0, 0, 160, 100}, {0, 0, 320, 200}},   // doubling
        {{0, 0, 160, 100}, {160, 0, 320, 99}},  // a quadrant one pixel short
        {{0, 0, 160, 100}, {0, 100, 159, 200}},
        {{0, 0, 160, 100}, {0, 0, 79, 49}},         // a tile of a 4 x 4 grid
        {{0, 0, 160, 100}, {-50, -30, 170, 90}},    // cut at the destination's top left
        {{0, 0, 160, 100}, {250, 150, 400, 260}},   // cut at its bottom right
        {{-20, -10, 140, 90}, {0, 0, 320, 200}},    // source area outside the source
        {{100, 50, 200, 150}, {10, 10, 110, 110}},  // same size, partly outside: stepped
        {{10, 5, 150, 95}, {0, 0, 17, 300}},        // narrow and tall
        {{0, 0, 160, 100}, {0, 0, 1, 1}},
        {{0, 0, 160, 100}, {-1000, -1000, 5000, 5000}},
        {{0, 0, 160, 100}, {400, 0, 500, 100}},  // entirely outside
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> reference(dstWidth * dstHeight, 0x11223344);
        std::vector<uint32_t> fast = reference;
        StretchCopyReference(src.data(), srcWidth, srcHeight, c[0], reference.data(), dstWidth,
                             dstHeight, c[1]);
        StretchCopy(src.data(), srcWidth, srcHeight, c[0], fast.data(), dstWidth, dstHeight, c[1]);
        EXPECT_EQ(fast, reference) << "destination " << c[1].left << "," << c[1].top << " "
                                   << c[1].right << "," << c[1].bottom;
    }
}
