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

// Whole groups of four, tails of one to three, and a whole frame.
const size_t kCounts[] = {0, 1, 3, 4, 5, 7, 8, 64000};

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
