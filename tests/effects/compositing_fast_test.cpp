#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/compositing.h"
#include "image/scale_table.h"

namespace {

// Random pixels with all 32 bits set at random: the top byte must not leak into the result.
std::vector<uint32_t> Noise(size_t count, std::mt19937& random) {
    std::vector<uint32_t> v(count);
    for (uint32_t& p : v) p = random();
    return v;
}

// Whole groups of four and of sixteen, tails of one to three and of four to twelve, and a
// whole frame.
const size_t kCounts[] = {0, 1, 3, 4, 5, 7, 8, 16, 19, 20, 35, 64000};

class CompositingFast : public ::testing::Test {
  protected:
    void SetUp() override { InitScaleTable(); }
    std::mt19937 random{7};
};

}  // namespace

TEST_F(CompositingFast, FadeCopyMatchesPlainLoopForEveryRow) {
    for (size_t count : kCounts) {
        const auto src = Noise(count, random);
        // Every row of the table: 0..255 scale, 256..511 copy.
        for (int k = 0; k<512; k += count> 100 ? 17 : 1) {
            std::vector<uint32_t> reference(count, 0xDEADBEEF), fast(count, 0xFEEDF00D);
            FadeCopyPixels(reference.data(), src.data(), count, k);
            FadeCopyPixelsFast(fast.data(), src.data(), count, k);
            ASSERT_EQ(fast, reference) << "count " << count << " k " << k;
        }
    }
}

TEST_F(CompositingFast, ModulateMatchesPlainLoop) {
    for (size_t count : kCounts) {
        const auto src = Noise(count, random);
        auto reference = Noise(count, random);
        auto fast = reference;
        ModulatePixels(reference.data(), src.data(), count);
        ModulatePixelsFast(fast.data(), src.data(), count);
        ASSERT_EQ(fast, reference) << "count " << count;
    }
}

TEST_F(CompositingFast, AddSurfaceMatchesPlainLoopForEveryShift) {
    for (size_t count : kCounts) {
        for (int shift = 0; shift <= 7; ++shift) {
            const auto src = Noise(count, random);
            auto reference = Noise(count, random);
            auto fast = reference;
            AddSurfacePixels(reference.data(), src.data(), count, shift);
            AddSurfacePixelsFast(fast.data(), src.data(), count, shift);
            ASSERT_EQ(fast, reference) << "count " << count << " shift " << shift;
        }
    }
}

// The stretch-and-add twins over stretches and shrinks, every kind of clip, tails of every
// length and destinations of several sizes, each case drawn at four neighbouring columns.
TEST_F(CompositingFast, StretchAddMatchesPlainLoop) {
    struct Case {
        int dstW, dstH;
        int imageW, imageH;
        int left, top;
        unsigned width, height;
        int brightness;
    } cases[] = {
        {320, 200, 100, 40, 10, 20, 100, 40, 255},        // one for one
        {320, 200, 100, 40, 0, 0, 33, 13, 1},             // shrunk to a third, barely lit
        {320, 200, 97, 31, 200, 150, 190, 77, 128},       // grown, cut at the right and bottom
        {320, 200, 64, 64, -50, -20, 131, 99, 300},       // cut at the left and top; held at 255
        {320, 200, 3, 2, 317, 198, 7, 5, 77},             // tails of every length at the right edge
        {320, 200, 250, 150, -400, -300, 1000, 700, 64},  // larger than the frame on all sides
        {320, 200, 5, 5, 0, 0, 2, 2, 200},
        {320, 200, 512, 64, 0, 80, 320, 40, 191},                // the intro's full band
        {300, 20, 128, 4, 5, 3, 256, 8, 255},                    // a destination of another width
        {7, 3, 9, 9, -2, -1, 11, 5, 99},                         // narrower than one group of four
        {64, 64, 128, 10, 0, 0, 4000000000u, 4000000000u, 255},  // steps round down to 0
        {64, 64, 128, 10, 64, 0, 10, 10, 255},                   // wholly outside
        {64, 64, 128, 10, 0, 0, 64, 64, 0},                      // brightness 0
    };
    for (const Case& c : cases) {
        const auto image = Noise(static_cast<size_t>(c.imageW) * c.imageH, random);
        const auto background = Noise(static_cast<size_t>(c.dstW) * c.dstH, random);
        for (int shift = 0; shift < 4; ++shift) {
            auto reference = background;
            auto fast = background;
            StretchAddPixels(reference.data(), c.dstW, c.dstH, image.data(), c.imageW, c.imageH,
                             c.left + shift, c.top, c.width, c.height, c.brightness);
            StretchAddPixelsFast(fast.data(), c.dstW, c.dstH, image.data(), c.imageW, c.imageH,
                                 c.left + shift, c.top, c.width, c.height, c.brightness);
            ASSERT_EQ(fast, reference)
                << "image " << c.imageW << "x" << c.imageH << " at " << c.left + shift << ","
                << c.top << " into " << c.dstW << "x" << c.dstH;
        }
    }
}
