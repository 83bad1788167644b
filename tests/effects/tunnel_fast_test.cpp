#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/tunnel.h"
#include "image/scale_table.h"

namespace {

// Random pixels with all 32 bits set at random: the top byte must not leak into the result.
std::vector<uint32_t> Noise(size_t count, std::mt19937& random) {
    std::vector<uint32_t> v(count);
    for (uint32_t& p : v) p = random();
    return v;
}

// Entries as CTunnel::Init builds them (top byte 0), with every shade, depth and angle.
std::vector<uint32_t> RandomTable(size_t count, std::mt19937& random) {
    std::vector<uint32_t> v(count);
    for (uint32_t& e : v) e = random() & 0xFFFFFF;
    return v;
}

class TunnelFast : public ::testing::Test {
  protected:
    void SetUp() override { InitScaleTable(); }
    std::mt19937 random{11};
};

// Counts that do and do not fill whole groups of four, offsets of either sign and beyond 255.
struct Case {
    size_t count;
    int u, v;
};
const Case kCases[] = {
    {64000, 0, 0},  {64000, 37, -200}, {1, 5, 5},           {3, -1, 255},
    {4, 256, -256}, {7, 1000, 99},     {13, -77777, 12345},
};

}  // namespace

TEST_F(TunnelFast, DrawMatchesPlainLoop) {
    CTunnel tunnel;
    ASSERT_TRUE(tunnel.Init(320, 200));
    const std::vector<uint32_t> realTable(tunnel.Table(), tunnel.Table() + 64000);
    for (const Case& c : kCases) {
        for (const bool real : {true, false}) {
            const auto table = real ? realTable : RandomTable(c.count, random);
            const auto texture = Noise(65536, random);
            auto reference = Noise(c.count, random);
            auto fast = reference;
            TunnelDrawPixels(reference.data(), texture.data(), table.data(), c.count, c.u, c.v);
            TunnelDrawPixelsFast(fast.data(), texture.data(), table.data(), c.count, c.u, c.v);
            ASSERT_EQ(fast, reference) << "count " << c.count << " u " << c.u << " v " << c.v;
        }
    }
}

TEST_F(TunnelFast, WarpedDrawMatchesPlainLoop) {
    CTunnel tunnel;
    ASSERT_TRUE(tunnel.Init(320, 200));
    const std::vector<uint32_t> realTable(tunnel.Table(), tunnel.Table() + 64000);
    int showWave[256];
    TunnelWave(1.7f, showWave);
    for (const Case& c : kCases) {
        for (const bool real : {true, false}) {
            const auto table = real ? realTable : RandomTable(c.count, random);
            const auto texture = Noise(65536, random);
            // The whole range -64..64, so that darkening rows from 0 to 511 all occur.
            int wave[256];
            for (int i = 0; i < 256; ++i)
                wave[i] = real ? showWave[i] : static_cast<int>(random() % 129) - 64;
            wave[0] = -64;
            wave[1] = 64;
            wave[2] = 0;
            auto reference = Noise(c.count, random);
            auto fast = reference;
            TunnelDrawWarpedPixels(reference.data(), texture.data(), table.data(), c.count, c.u,
                                   c.v, wave);
            TunnelDrawWarpedPixelsFast(fast.data(), texture.data(), table.data(), c.count, c.u, c.v,
                                       wave);
            ASSERT_EQ(fast, reference) << "count " << c.count << " u " << c.u << " v " << c.v;
        }
    }
}
