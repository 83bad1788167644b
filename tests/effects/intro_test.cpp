/*
 * Checks the intro's logo and caption. IntroZoom turns a fraction into a centred band with a
 * brightness, CIntro::Draw picks which image to show from an order and a fraction, and
 * BlitScaledAdd does the stretched saturating add underneath. The fixture writes a red logo and a
 * blue caption, so one frame shows which image landed where. Level and Inside rebuild each
 * expected frame from bands, and IsReady reports whether the images loaded.
 */
#include "effects/intro.h"

#include <gtest/gtest.h>

#include "effects_images.h"
#include "image/pixel.h"
#include "image/scale_table.h"

namespace {

// A value-initialised {} band has brightness 0, which Inside treats as not drawn.
struct Band {
    int left, top, width, height, brightness;  // brightness 0: not drawn
};

// Where a band of brightness b over black shows: 255 scaled by b / 256, lowest bit cleared.
uint32_t Level(int b) {
    // For b = 191: 255 * 191 = 48705, and >> 8 gives 190. b = 255 gives 254, the same cap the
    // saturating add keeps.
    return b == 0 ? 0 : ((255u * b) >> 8) & 0xFE;
}

// The band is half-open on both axes.
bool Inside(const Band& band, int x, int y) {
    return band.brightness != 0 && x >= band.left && x < band.left + band.width && y >= band.top &&
           y < band.top + band.height;
}

class Intro : public ::testing::Test {
  protected:
    void SetUp() override {
        InitScaleTable();
        // The logo lights the red channel, the caption the blue one, so both can be told apart.
        dir.Write("introqvx.tga", 256, 32, [](int, int) { return 0xFF0000u; });
        dir.Write("introprs.tga", 128, 16, [](int, int) { return 0x0000FFu; });
    }
    ImageDir dir;
};

}  // namespace

// The cases fit a factor of 1.5 * a, clamped to [0, 1], applied to a 320x40 band centred at (160,
// 100). a = 0.5 gives 0.75, so the band is 240x30 at left 40 and top 85, with brightness 191. a =
// 0.01 gives 4x0 at left 158.
TEST(IntroZoomTest, BandSizesPositionsAndBrightness) {
    struct Case {
        float a;
        IntroBand band;
    } cases[] = {
        {0.0f, {160, 100, 0, 0, 0}},     {0.5f, {40, 85, 240, 30, 191}},
        {0.25f, {100, 93, 120, 15, 95}}, {0.7f, {0, 80, 320, 40, 255}},
        {1.0f, {0, 80, 320, 40, 255}},   {5.0f, {0, 80, 320, 40, 255}},
        {-0.5f, {160, 100, 0, 0, 0}},    {0.01f, {158, 100, 4, 0, 3}},
    };
    for (const Case& c : cases) {
        const IntroBand b = IntroZoom(c.a);
        EXPECT_EQ(b.left, c.band.left) << c.a;
        EXPECT_EQ(b.top, c.band.top) << c.a;
        EXPECT_EQ(b.width, c.band.width) << c.a;
        EXPECT_EQ(b.height, c.band.height) << c.a;
        EXPECT_EQ(b.brightness, c.band.brightness) << c.a;
    }
}

// Order 0 zooms the logo in, order 1 holds it, order 2 dims the logo while the caption zooms in,
// and order 3 holds the caption. Orders 4, 9 and -1 draw nothing, and a fraction of 1.5 leaves a
// phase at its end state.
TEST_F(Intro, PhasesByOrderAndFraction) {
    CIntro intro(dir.Data());
    ASSERT_TRUE(intro.IsReady());
    const Band full{0, 80, 320, 40, 255};
    struct Case {
        int order;
        float fraction;
        Band logo, caption;
    } cases[] = {
        {0, 0.0f, {}, {}},
        {0, 0.5f, {40, 85, 240, 30, 191}, {}},
        {0, 0.7f, full, {}},
        {0, 1.5f, full, {}},
        {1, 0.3f, full, {}},
        {2, 0.0f, {0, 80, 320, 40, 255}, {}},  // caption still 0 x 0: only the logo
        {2, 0.25f, {0, 80, 320, 40, 192}, {100, 93, 120, 15, 95}},
        {2, 1.5f, {}, full},
        {3, 0.5f, {}, full},
        {4, 0.0f, {}, {}},
        {9, 0.5f, {}, {}},
        {-1, 0.5f, {}, {}},
    };
    for (const Case& c : cases) {
        Surface frame(320, 200);
        intro.Draw(frame, c.order, c.fraction);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The logo and the caption never share a channel, so where both bands overlap the
                // two levels sit side by side.
                const uint32_t want = (Inside(c.logo, x, y) ? Level(c.logo.brightness) << 16 : 0) |
                                      (Inside(c.caption, x, y) ? Level(c.caption.brightness) : 0);
                ASSERT_EQ(frame.At(x, y), want)
                    << "order " << c.order << " fraction " << c.fraction << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Intro, NotReadyWithoutBothImages) {
    ImageDir empty;
    CIntro missing(empty.Data());
    const Result<void> ready = missing.IsReady();
    ASSERT_FALSE(ready);
    // With neither file present, the error starts with the logo's name.
    EXPECT_EQ(ready.error().rfind("cannot load introqvx.tga", 0), 0u) << ready.error();
    Surface frame(320, 200);
    missing.Draw(frame, 1, 0.5f);
    EXPECT_EQ(frame.At(160, 100), 0u);
}

TEST_F(Intro, ReleaseDropsTheImages) {
    CIntro intro(dir.Data());
    intro.Release();
    EXPECT_FALSE(intro.IsReady());
    Surface frame(320, 200);
    intro.Draw(frame, 1, 0.5f);
    EXPECT_EQ(frame.At(160, 100), 0u);
}

TEST(BlitScaledAddTest, StretchesByNearestNeighbour) {
    InitScaleTable();
    Surface image(128, 4);
    Fill(image, [](int x, int y) { return uint32_t(x * 2) << 8 | uint32_t(y * 40) << 16 | 0x40; });
    struct Case {
        unsigned width, height;
    } cases[] = {{256, 8}, {64, 2}, {128, 4}, {100, 3}};
    for (const Case& c : cases) {
        Surface dst(300, 20);
        BlitScaledAdd(dst, image, 5, 3, c.width, c.height, 255);
        // The steps are 16.16 fixed point. For 128 stretched to 100, xStep = 8388608 / 100 =
        // 83886, so dx = 99 reads source x = 8304714 >> 16 = 126.
        const uint32_t xStep = (128u << 16) / c.width, yStep = (4u << 16) / c.height;
        for (unsigned dy = 0; dy < c.height; ++dy)
            for (unsigned dx = 0; dx < c.width; ++dx)
                ASSERT_EQ(
                    dst.At(5 + dx, 3 + dy),
                    AddSaturate(0,
                                ScalePixel(image.At((dx * xStep) >> 16, (dy * yStep) >> 16), 255)));
        // The pixels just left and just right of the rectangle stay black.
        EXPECT_EQ(dst.At(4, 3), 0u);
        EXPECT_EQ(dst.At(5 + c.width, 3), 0u);
        EXPECT_EQ(dst.LockCount(), 0);
        EXPECT_EQ(image.LockCount(), 0);
    }
}

TEST(BlitScaledAddTest, AddsWithSaturation) {
    InitScaleTable();
    Surface white(256, 2);
    Fill(white, [](int, int) { return 0xFFFFFFu; });
    Surface dst(8, 8);
    Fill(dst, [](int, int) { return 0xFFFFFFu; });
    BlitScaledAdd(dst, white, 0, 0, 8, 8, 255);
    // White added to white caps each channel at 0xFE.
    EXPECT_EQ(dst.At(7, 7), 0xFEFEFEu);
}

TEST(BlitScaledAddTest, RefusedWidthsBrightnessAndSizes) {
    InitScaleTable();
    Surface odd(100, 10), fine(128, 10);
    Fill(odd, [](int, int) { return 0xFFFFFFu; });
    Fill(fine, [](int, int) { return 0xFFFFFFu; });
    Surface dst(64, 64);
    // All six calls must leave dst black: a source 100 wide is refused while 128 is drawn, and
    // brightness 0, zero sizes and rectangles wholly outside dst draw nothing.
    BlitScaledAdd(dst, odd, 0, 0, 64, 64, 255);
    BlitScaledAdd(dst, fine, 0, 0, 64, 64, 0);
    BlitScaledAdd(dst, fine, 0, 0, 0, 64, 255);
    BlitScaledAdd(dst, fine, 0, 0, 64, 0, 255);
    BlitScaledAdd(dst, fine, 64, 0, 10, 10, 255);     // right of dst
    BlitScaledAdd(dst, fine, -10, -10, 10, 10, 255);  // above and left of dst
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(dst.Pixels()[i], 0u) << i;
    // A huge rectangle is clipped to dst; its steps round down to 0, so dst shows pixel (0, 0).
    BlitScaledAdd(dst, fine, 0, 0, 4000000000u, 4000000000u, 255);
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(dst.Pixels()[i], 0xFEFEFEu) << i;
}

TEST(BlitScaledAddTest, ClipsWithoutChangingTheStretch) {
    InitScaleTable();
    Surface image(512, 64);
    Fill(image,
         [](int x, int y) { return uint32_t(x & 0xFF) << 16 | uint32_t(y * 4) << 8 | 0x22; });
    // The same rectangle drawn fully inside a large surface and hanging over every edge of a
    // small one: the visible part must match.
    Surface big(600, 400);
    BlitScaledAdd(big, image, 100, 100, 450, 250, 200);
    Surface small(320, 200);
    BlitScaledAdd(small, image, -60, -50, 450, 250, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(small.At(x, y), big.At(x + 160, y + 150)) << x << "," << y;
}
