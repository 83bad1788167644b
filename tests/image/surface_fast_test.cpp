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

// Whole rows between buffers of one width go in one block; rows cut off at either end of the
// source and copies within one buffer (whose overlap makes the row order matter) must still give
// the plain loop's pixels.
TEST(SurfaceFast, WholeRowCopiesMatchPlainLoop) {
    std::mt19937 random(23);
    const int width = 320, height = 200;
    std::vector<uint32_t> src(width * height);
    for (uint32_t& p : src) p = random();
    const Area cases[][2] = {
        {{0, 0, 320, 200}, {0, 0, 320, 200}},    // the whole surface
        {{0, 0, 320, 100}, {0, 50, 320, 150}},   // a band moved down
        {{0, 120, 320, 200}, {0, 0, 320, 80}},   // a band moved up
        {{0, -30, 320, 170}, {0, 0, 320, 200}},  // source rows above the source
        {{0, 40, 320, 240}, {0, 0, 320, 200}},   // source rows below it
        {{0, 0, 320, 200}, {0, -60, 320, 140}},  // cut at the destination's top
        {{0, 0, 320, 200}, {0, 150, 320, 350}},  // and at its bottom
        {{0, 300, 320, 400}, {0, 0, 320, 100}},  // no source row at all
        {{0, 0, 320, 200}, {-10, 0, 310, 200}},  // shifted sideways: row by row
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> reference(width * height, 0x11223344);
        std::vector<uint32_t> fast = reference;
        StretchCopyReference(src.data(), width, height, c[0], reference.data(), width, height,
                             c[1]);
        StretchCopy(src.data(), width, height, c[0], fast.data(), width, height, c[1]);
        EXPECT_EQ(fast, reference)
            << "between buffers, destination " << c[1].top << "," << c[1].bottom;
        reference = src;
        fast = src;
        StretchCopyReference(reference.data(), width, height, c[0], reference.data(), width, height,
                             c[1]);
        StretchCopy(fast.data(), width, height, c[0], fast.data(), width, height, c[1]);
        EXPECT_EQ(fast, reference)
            << "within one buffer, destination " << c[1].top << "," << c[1].bottom;
    }
}
