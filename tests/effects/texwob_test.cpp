/*
 * Tests CTexWob, which draws a 256x256 texture displaced by two offset maps (Draw) and can also
 * add a scrolled 512x256 light map steered by a bump map (DrawLit), and ComputeWobDrift, which
 * turns a time into the drift values. The fixture writes TGA pictures into a temporary directory.
 * The texture's texels encode their own row and column, so each drawn pixel shows which texel was
 * read. The tests cover plain tiling, map extremes, lighting with flat and sloped bumps, Init
 * failures and odd targets.
 */
#include "effects/texwob.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects_images.h"
#include "image/pixel.h"

namespace {

// Texture texel (col, row): red = row, green = column, blue = row ^ column.
uint32_t Texel(int col, int row) {
    // Masking with 255 lets callers pass coordinates outside 0..255 and get the wrapped texel,
    // e.g. Texel(-128, 0) equals Texel(128, 0).
    return uint32_t(row & 255) << 16 | uint32_t(col & 255) << 8 | uint32_t((row ^ col) & 255);
}
// Red carries the column and blue the row, each cut to seven bits, so an added light value shows
// which light-map position was read.
uint32_t LightPixel(int col, int row) {
    return uint32_t(col & 0x7F) << 16 | uint32_t(row & 0x7F);
}
// Sets only the blue byte; in these tests Blue(128) is the level that gives no offset.
uint32_t Blue(int v) {
    return uint32_t(v);
}

// SetUp writes every picture before each test, and ImageDir keeps g_baseDir on that directory for
// the fixture's lifetime.
class TexWob : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("tex.tga", 256, 256, Texel);
        dir.Write("flat.tga", 256, 256, [](int, int) { return Blue(128); });
        dir.Write("low.tga", 256, 256, [](int, int) { return Blue(0); });
        dir.Write("high.tga", 256, 256, [](int, int) { return Blue(255); });
        dir.Write("small.tga", 128, 128, [](int, int) { return Blue(128); });
        // A constant bump map has no differences between neighbours, so it shifts nothing.
        dir.Write("bumpflat.tga", 256, 256, [](int, int) { return 0x3355AAu; });
        // Blue falls by one per column (wrapping 0 -> 255): every horizontal difference is -1.
        dir.Write("bumpslope.tga", 256, 256, [](int c, int) { return Blue((256 - c) & 255); });
        // light256.tga has the wrong width and exists only for the Init failure case.
        dir.Write("light.tga", 512, 256, LightPixel);
        dir.Write("light256.tga", 256, 256, LightPixel);
    }
    // Marks every pixel with a value that tests expect to find wherever nothing should be drawn.
    void Prefill(Surface& s) {
        for (int i = 0; i < s.Width() * s.Height(); ++i) s.Pixels()[i] = 0xDEADBEEF;
    }

    ImageDir dir;
    Surface target{320, 200};
};

}  // namespace

TEST(WobDriftTest, ValuesAtTimeZeroAndLater) {
    // At t = 0 every sine is 0 and every cosine 1: g1 = 36 + 56 = 92, g4 = 41 + 37 = 78 and l2 =
    // 32 + 28 = 60, the same formulas checked at t = 10.
    const WobDrift d = ComputeWobDrift(0.0f);
    EXPECT_EQ(d.g1, 92);
    EXPECT_EQ(d.g2, 31);
    EXPECT_EQ(d.g3, 42);
    EXPECT_EQ(d.g4, 78);
    EXPECT_EQ(d.l1, 118);
    EXPECT_EQ(d.l2, 60);
    const double t = 10.0;
    const WobDrift e = ComputeWobDrift(10.0f);
    EXPECT_EQ(e.g1, static_cast<int>(36 * cos(1.04 * t) + 50 * sin(0.84 * t) + 56 * cos(0.24 * t)));
    EXPECT_EQ(e.g4, static_cast<int>(41 * (cos(0.21 * t) + sin(0.33 * t)) + 37 * cos(0.9 * t)));
    EXPECT_EQ(e.l2, static_cast<int>(27 * sin(0.71 * t) + 32 * cos(1.11 * t)) + 28);
}

// With uniform maps the drift changes nothing, so at every t target pixel (j, i) shows texel (j,
// i).
TEST_F(TexWob, UniformMapsTileTheTextureUnmoved) {
    CTexWob wob;
    ASSERT_TRUE(wob.Init(dir.Data(), "tex.tga", nullptr, "flat.tga", "flat.tga", nullptr));
    for (float t : {0.0f, 3.7f, 100.25f}) {
        Prefill(target);
        wob.Draw(target, t);
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 320; ++j) ASSERT_EQ(target.At(j, i), Texel(j, i)) << j << "," << i;
    }
    EXPECT_EQ(target.LockCount(), 0);
}

// Each map adds its value minus 128: low + flat = -128 + 0, flat + high = 0 + 127, low + high =
// -128 + 127 = -1, high + high = 127 + 127 = 254.
TEST_F(TexWob, MapExtremesGiveOffsetsOfMinus128AndPlus127) {
    struct Case {
        const char* a;
        const char* b;
        int offset;  // the same on both axes
    } cases[] = {{"low.tga", "flat.tga", -128},
                 {"flat.tga", "high.tga", 127},
                 {"low.tga", "high.tga", -1},
                 {"high.tga", "high.tga", 254}};
    for (const Case& c : cases) {
        CTexWob wob;
        ASSERT_TRUE(wob.Init(dir.Data(), "tex.tga", nullptr, c.a, c.b, nullptr));
        wob.Draw(target, 1.5f);
        for (int i : {0, 77, 199})
            for (int j : {0, 130, 319})
                EXPECT_EQ(target.At(j, i), Texel(j + c.offset, i + c.offset)) << c.a << c.b;
    }
}

TEST_F(TexWob, FlatBumpAddsTheScrolledLightMap) {
    CTexWob wob;
    ASSERT_TRUE(
        wob.Init(dir.Data(), "tex.tga", "bumpflat.tga", "flat.tga", "flat.tga", "light.tga"));
    Prefill(target);
    // The light is read at ((j + 118) & 511, (i + 60) & 255) and added with AddSaturate.
    wob.DrawLit(target, 0.0f);  // L1 = 118, L2 = 60
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 320; ++j)
            ASSERT_EQ(target.At(j, i),
                      AddSaturate(Texel(j, i), LightPixel((j + 118) & 511, (i + 60) & 255)));
}

// A horizontal bump difference of -1 moves the light column from j + 118 to j + 117.
TEST_F(TexWob, NegativeBumpMovesTheLightOneColumnLeft) {
    CTexWob wob;
    ASSERT_TRUE(
        wob.Init(dir.Data(), "tex.tga", "bumpslope.tga", "flat.tga", "flat.tga", "light.tga"));
    wob.DrawLit(target, 0.0f);
    for (int i : {0, 100, 199})
        for (int j : {0, 1, 200, 319})
            EXPECT_EQ(target.At(j, i),
                      AddSaturate(Texel(j, i), LightPixel((j + 117) & 511, (i + 60) & 255)));
}

TEST_F(TexWob, InitFailuresLeaveTheObjectEmptyAndNameThePicture) {
    struct Case {
        const char *tex, *bump, *a, *b, *light;
        const char* problem;  // how Problem begins
    } cases[] = {
        {"tex.tga", nullptr, "flat.tga", "small.tga", nullptr,
         "small.tga is 128x128, needs 256x256"},
        {"tex.tga", nullptr, "small.tga", "flat.tga", nullptr, "small.tga is 128x128"},
        {"small.tga", nullptr, "flat.tga", "flat.tga", nullptr, "small.tga is 128x128"},
        {"missing.tga", nullptr, "flat.tga", "flat.tga", nullptr, "cannot load missing.tga: not "},
        {"tex.tga", nullptr, "missing.tga", "flat.tga", nullptr, "cannot load missing.tga"},
        {"tex.tga", "small.tga", "flat.tga", "flat.tga", "light.tga", "small.tga is 128x128"},
        {"tex.tga", "missing.tga", "flat.tga", "flat.tga", "light.tga", "cannot load missing.tga"},
        {"tex.tga", "bumpflat.tga", "flat.tga", "flat.tga", "light256.tga",
         "light256.tga is 256x256, needs 512x256"},
        {"tex.tga", "bumpflat.tga", "flat.tga", "flat.tga", "missing.tga", "cannot load missing"},
        {nullptr, nullptr, "flat.tga", "flat.tga", nullptr, "no picture named"},
    };
    // Each case first succeeds with a full Init, so the failing Init must also clear that earlier
    // state.
    for (const Case& c : cases) {
        CTexWob wob;
        ASSERT_TRUE(
            wob.Init(dir.Data(), "tex.tga", "bumpflat.tga", "flat.tga", "flat.tga", "light.tga"));
        const Result<void> init = wob.Init(dir.Data(), c.tex, c.bump, c.a, c.b, c.light);
        ASSERT_FALSE(init);
        // rfind from position 0 matches only at the start, so this checks that the error begins
        // with the expected text.
        EXPECT_EQ(init.error().rfind(c.problem, 0), 0u) << init.error();
        EXPECT_FALSE(wob.HasTexture());
        Prefill(target);
        wob.Draw(target, 0.0f);
        wob.DrawLit(target, 0.0f);
        ASSERT_EQ(target.At(7, 7), 0xDEADBEEFu);
    }
}

// DrawLit needs both a bump map and a light map; either one alone leaves the target untouched
// while Draw still works.
TEST_F(TexWob, DrawLitWithoutBumpOrLightDrawsNothing) {
    CTexWob wob;
    ASSERT_TRUE(wob.Init(dir.Data(), "tex.tga", nullptr, "flat.tga", "flat.tga", "light.tga"));
    Prefill(target);
    wob.DrawLit(target, 0.0f);
    EXPECT_EQ(target.At(0, 0), 0xDEADBEEFu);
    // A second Init replaces the first one's pictures: after it the light map is gone.
    ASSERT_TRUE(wob.Init(dir.Data(), "tex.tga", "bumpflat.tga", "flat.tga", "flat.tga", nullptr));
    wob.DrawLit(target, 0.0f);
    EXPECT_EQ(target.At(0, 0), 0xDEADBEEFu);
    wob.Draw(target, 0.0f);
    EXPECT_EQ(target.At(0, 0), Texel(0, 0));
}

// A target larger than the texture wraps it. An unlockable target is not written and keeps a fresh
// surface's 0.
TEST_F(TexWob, AnyTargetSizeAndUnlockableTarget) {
    CTexWob wob;
    ASSERT_TRUE(wob.Init(dir.Data(), "tex.tga", nullptr, "flat.tga", "flat.tga", nullptr));
    Surface wide(600, 300);
    wob.Draw(wide, 2.0f);
    EXPECT_EQ(wide.At(599, 299), Texel(599, 299));
    Surface locked(16, 16);
    locked.SetLockable(false);
    wob.Draw(locked, 0.0f);
    EXPECT_EQ(locked.At(3, 3), 0u);
}
