/*
 * Tests CTunnel. Init builds a per-pixel table whose entries hold shade in bits 16-23, depth in
 * bits 8-15 and angle in bits 0-7. Draw reads texel (row depth + V, column angle + U), darkens it
 * by 255 - shade and adds it with AddSaturate. DrawWarped also shifts the depth by TunnelWave,
 * darkens further and fades the old picture. Every test needs InitScaleTable before drawing.
 */
#include "effects/tunnel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image/pixel.h"
#include "image/scale_table.h"

namespace {

class Tunnel : public ::testing::Test {
  protected:
    void SetUp() override {
        InitScaleTable();
        ASSERT_TRUE(tunnel.Init(320, 200));
        // Every texel tells where it came from: red = row, green = column, blue = 0xFF.
        for (int row = 0; row < 256; ++row)
            for (int col = 0; col < 256; ++col)
                texture.At(col, row) = uint32_t(row) << 16 | uint32_t(col) << 8 | 0xFF;
    }
    // The table is row-major with Init's width of 320.
    uint32_t Entry(int x, int y) const { return tunnel.Table()[y * 320 + x]; }

    CTunnel tunnel;
    Surface texture{256, 256};
};

// Row first, in the same order as the depth and angle lookups below.
uint32_t Texel(int row, int col) {
    return uint32_t(row) << 16 | uint32_t(col) << 8 | 0xFF;
}

}  // namespace

TEST_F(Tunnel, TableAtCentreNeighboursAndCorner) {
    struct Case {
        int x, y;
        uint32_t entry;
    } cases[] = {
        {160, 100, 0x00FF0000},  // centre: black, depth 0, angle 0
        {161, 100, 0x00EA4000},  // r = 1: shade 234, depth 8000 & 255 = 64
        {160, 101, 0x00EA403F},  // the axes give 63, 127 and -63 & 255
        {159, 100, 0x00EA407F},
        {160, 99, 0x00EA40C1},
        {0, 0, 219u << 16 | 42u << 8 | 151u},  // r = 188.68
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entry(c.x, c.y), c.entry)
            << c.x << "," << c.y << std::hex << " " << Entry(c.x, c.y);
}

// At 800x600 the corners are far past any shade range, yet the top byte stays 0 and the corner
// shade is 255. A failed Init leaves Table null.
TEST_F(Tunnel, TableShadeStaysInItsByte) {
    CTunnel big;
    ASSERT_TRUE(big.Init(800, 600));  // corners at radius 500
    for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(big.Table()[i] >> 24, 0u);
    EXPECT_EQ(big.Table()[0] >> 16, 255u);
    EXPECT_FALSE(big.Init(0, 10));
    EXPECT_EQ(big.Table(), nullptr);
}

TEST_F(Tunnel, PlainDrawAtZeroOffsets) {
    Surface target(320, 200);
    // Shade 255 scales to 0, so the centre is black. At (161, 100) the factor is 255 - 234 = 21,
    // and at the corner it is 255 - 219 = 36.
    tunnel.Draw(target, texture, 0.0f, 0.0f);
    EXPECT_EQ(target.At(160, 100), 0u);  // shade 255
    // Texel (row 64, column 0) scaled by 21/256, lowest bits cleared by AddSaturate.
    EXPECT_EQ(target.At(161, 100), AddSaturate(0, ScalePixel(Texel(64, 0), 21)));
    EXPECT_EQ(target.At(161, 100), 0x040014u);  // 64 -> 5 -> 4, 255 -> 20
    EXPECT_EQ(target.At(0, 0), AddSaturate(0, ScalePixel(Texel(42, 151), 36)));
    EXPECT_EQ(target.LockCount(), 0);
    EXPECT_EQ(texture.LockCount(), 0);
}

TEST_F(Tunnel, OffsetsWrapBothWays) {
    Surface target(320, 200);
    // U goes to the column and V to the row. At (161, 100) angle 0 becomes column 50 and depth 64
    // becomes row 39. At (159, 100) angle 127 becomes 177. At the corner depth 42 becomes row 17
    // and angle 151 becomes 201.
    tunnel.Draw(target, texture, 0.5f, -0.25f);  // U = 50, V = -25
    EXPECT_EQ(target.At(161, 100), AddSaturate(0, ScalePixel(Texel(39, 50), 21)));
    EXPECT_EQ(target.At(159, 100), AddSaturate(0, ScalePixel(Texel(39, 177), 21)));
    EXPECT_EQ(target.At(0, 0), AddSaturate(0, ScalePixel(Texel(17, 201), 36)));
}

TEST_F(Tunnel, DrawsAddUpAndSaturate) {
    Surface white(256, 256);
    Surface target(320, 200);
    for (int i = 0; i < 65536; ++i) white.Pixels()[i] = 0xFFFFFF;
    tunnel.Draw(target, white, 1.0f, 2.0f);
    // r = 11 at (171, 100): shade 24, 255 * 231 >> 8 = 230 per channel.
    EXPECT_EQ(target.At(171, 100), 0xE6E6E6u);
    tunnel.Draw(target, white, 1.0f, 2.0f);
    // 230 + 230 saturates, and AddSaturate's cleared lowest bit leaves 0xFE per channel.
    EXPECT_EQ(target.At(171, 100), 0xFEFEFEu);
}

// Refused inputs: a texture that is not 256x256, a target of a size Init did not build for, an
// uninitialised tunnel and an unlockable texture. None of them may write.
TEST_F(Tunnel, RefusedInputsLeaveTargetAlone) {
    Surface small(128, 128);
    Surface target(320, 200);
    for (int i = 0; i < 64000; ++i) target.Pixels()[i] = 0x123456;
    tunnel.Draw(target, small, 0.0f, 0.0f);
    tunnel.DrawWarped(target, small, 0.0f, 0.0f, 0.0f);
    Surface wrongSize(320, 240);
    tunnel.Draw(wrongSize, texture, 0.0f, 0.0f);
    tunnel.DrawWarped(wrongSize, texture, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(wrongSize.Pixels()[i], 0u);
    CTunnel empty;
    empty.Draw(target, texture, 0.0f, 0.0f);
    texture.SetLockable(false);
    tunnel.Draw(target, texture, 0.0f, 0.0f);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(target.Pixels()[i], 0x123456u);
    EXPECT_EQ(target.LockCount(), 0);
}

TEST_F(Tunnel, WarpedDrawHalvesTheOldPicture) {
    Surface black(256, 256);
    Surface target(320, 200);
    for (int i = 0; i < 64000; ++i) target.Pixels()[i] = 0xFFFFFF;
    // A black texture adds nothing, so only the fading of the old picture shows: 255 becomes 124
    // (0x7C), and a second pass takes 124 to 60 (0x3C).
    tunnel.DrawWarped(target, black, 0.3f, 0.7f, 1.9f);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(target.Pixels()[i], 0x7C7C7Cu);
    tunnel.DrawWarped(target, black, 0.3f, 0.7f, 1.9f);
    EXPECT_EQ(target.At(5, 5), 0x3C3C3Cu);
}

TEST_F(Tunnel, WaveStaysInRangeAndStartsFlat) {
    int wave[256];
    // sin 0 = 0 makes wave[0] zero.
    TunnelWave(0.0f, wave);
    // c = 0: A = C = 0, B = D = 1, so w = 16 (sin 2h + sin 4h).
    EXPECT_EQ(wave[0], 0);
    EXPECT_EQ(wave[32], static_cast<int>(16 * (std::sin(64 * 0.02463994238109804) +
                                               std::sin(128 * 0.02463994238109804))));
    for (float c : {0.0f, 0.5f, 1.7f, 10.0f, 123.4f, -8.0f}) {
        TunnelWave(c, wave);
        for (int w : wave) {
            ASSERT_GE(w, -64);
            ASSERT_LE(w, 64);
        }
    }
}

TEST_F(Tunnel, WarpedDrawFollowsTheWave) {
    // A texture whose rows are all different colours lets each pixel's row be read back.
    Surface target(320, 200);
    const float c = 0.8f;
    tunnel.DrawWarped(target, texture, 0.0f, 0.0f, c);
    int wave[256];
    TunnelWave(c, wave);
    for (int x : {0, 100, 161, 200, 319}) {
        for (int y : {0, 50, 99, 150, 199}) {
            const uint32_t e = Entry(x, y);
            const int angle = e & 255, depth = (e >> 8) & 255, shade = e >> 16;
            // Both the row shift and a darkening row of 256 - 4 * wave, clamped to 0..511, come
            // from the wave at the pixel's angle. On a fresh target the sum starts from 0.
            const int row = std::clamp(256 - 4 * wave[angle], 0, 511);
            const uint32_t lit =
                ScalePixel(ScalePixel(Texel((depth + wave[angle]) & 255, angle), 255 - shade), row);
            EXPECT_EQ(target.At(x, y), AddSaturate(0, lit)) << x << "," << y;
        }
    }
}
