#include "effects/polar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects_images.h"
#include "image/scale_table.h"

namespace {

constexpr uint32_t kSentinel = 0x204060;

class Polar : public ::testing::Test {
  protected:
    void SetUp() override {
        InitScaleTable();
        InitPolarTables();
        Fill(frame, [](int, int) { return kSentinel; });
    }
    static int Index(int row, int column) { return row * kPolarDiscSize + column; }

    Surface frame{320, 200};
    CPolarDisc disc;
};

// Each image row a colour of its own (never 0): row 0 is 0x0180FF, row 255 is 0x008000.
uint32_t RowColour(int, int y) {
    return uint32_t((y + 1) & 255) << 16 | 0x8000u | uint32_t(255 - y);
}

// (level * old + (255 - level) * texel) >> 8 per channel, the two halves rounded down apart.
uint32_t Blend(uint32_t old, uint32_t texel, int level) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t o = (old >> shift) & 0xFF, t = (texel >> shift) & 0xFF;
        out |= (((level * o) >> 8) + (((255 - level) * t) >> 8)) << shift;
    }
    return out;
}

}  // namespace

TEST_F(Polar, TablesAtChosenPixels) {
    struct Case {
        int row, column;
        int radius, angle, level;
    } cases[] = {
        {100, 110, 20, 179, 60},  // distance 15.18
        {50, 120, 68, 235, 206},  // distance 51.68
        {0, 95, 127, 0, 255},     // distance 95.50
        {0, 86, 127, 4, 255},     // distance 95.97, just inside the rim
        {95, 191, 127, 192, 255}, {150, 40, 103, 95, 255}, {50, 96, 60, 255, 182},  // angle 255.55
        {129, 41, 85, 86, 255},  // distance 63.97
    };
    for (const Case& c : cases) {
        const int i = Index(c.row, c.column);
        EXPECT_EQ(g_polarRadius[i], c.radius) << c.row << "," << c.column;
        EXPECT_EQ(g_polarAngle[i], c.angle) << c.row << "," << c.column;
        EXPECT_EQ(g_polarFade[i], 0xFF00 - c.level * 256) << c.row << "," << c.column;
    }
    // Outside the disc: the square's corners and points just beyond the rim (distance 96.08).
    for (auto [row, column] :
         {std::pair{0, 0}, {0, 191}, {191, 0}, {191, 191}, {0, 85}, {85, 0}, {191, 106}}) {
        EXPECT_EQ(g_polarRadius[Index(row, column)], -1);
        EXPECT_EQ(g_polarAngle[Index(row, column)], -1);
    }
    for (int i = 0; i < kPolarDiscSize * kPolarDiscSize; ++i) {
        ASSERT_GE(g_polarRadius[i], -1);
        ASSERT_LE(g_polarRadius[i], 127);
        ASSERT_LE(g_polarAngle[i], 255);
        ASSERT_EQ(g_polarRadius[i] == -1, g_polarAngle[i] == -1);
    }
}

TEST(PolarRowLengthTest, WavesAtTimeZeroAndRange) {
    // t = 0: every term is amp * (sin(lobes * y * 2 pi / 256) + 1).
    EXPECT_EQ(PolarRowLength(0, 0.0f), 68);   // 8 + 15 + 5 + 40
    EXPECT_EQ(PolarRowLength(32, 0.0f), 73);  // 8 + 25.6 + 0 + 40
    for (float t : {0.0f, 0.37f, 1.25f, 4.0f, 33.3f}) {
        for (int y = 0; y < 256; ++y) {
            ASSERT_GE(PolarRowLength(y, t), 40);
            ASSERT_LE(PolarRowLength(y, t), 152);
        }
    }
}

// The row length straight from its definition, every step in extended precision.
int DirectRowLength(int y, float t) {
    struct {
        float amp, timeFreq, phaseSpeed, lobes;
    } waves[] = {
        {8.0f, 1.14f, -0.91f, 4.0f}, {15.0f, 1.261f, 0.12f, 1.0f}, {5.0f, 1.72f, 1.45f, 6.0f}};
    long double sum = 0;
    for (const auto& w : waves)
        sum += w.amp *
               (std::sin(w.lobes * static_cast<long double>(float(y)) *
                             static_cast<long double>(0.02454369260617026) +
                         static_cast<long double>(t) * w.phaseSpeed) +
                1) *
               (std::sin(static_cast<long double>(t) * w.timeFreq) + 1);
    return static_cast<int>(sum + 40.0f);
}

TEST(PolarRowLengthTest, MatchesTheDirectFormula) {
    int checked = 0;
    for (int step = 0; step < 400; ++step) {
        const float t = step * 0.173f;
        for (int y = 0; y < 256; ++y, ++checked)
            ASSERT_EQ(PolarRowLength(y, t), DirectRowLength(y, t)) << "y " << y << " t " << t;
    }
    EXPECT_EQ(checked, 400 * 256);
}

TEST(PolarTextureTest, RowsAreSqueezedAndTheRestStaysZero) {
    Surface image(128, 256);
    Fill(image, [](int x, int y) { return uint32_t(y) << 16 | uint32_t(x) << 8 | 1; });
    Surface texture(128, 256);
    Fill(texture, [](int, int) { return 0xABCDEFu; });  // leftovers of an earlier frame
    ASSERT_TRUE(BuildPolarTexture(texture, image, 0.0f));
    // Row 0 is 68 long: 68 pixels from columns 0 to 125 (step 127 / 68), then zeros.
    EXPECT_EQ(texture.At(0, 0), image.At(0, 0));
    EXPECT_EQ(texture.At(34, 0), image.At(63, 0));
    EXPECT_EQ(texture.At(67, 0), image.At(125, 0));
    for (int n = 68; n < 128; ++n) ASSERT_EQ(texture.At(n, 0), 0u) << n;
    for (int y = 0; y < 256; ++y) {
        const int length = std::min(PolarRowLength(y, 0.0f), 128);
        EXPECT_EQ(texture.At(length - 1, y) >> 16, uint32_t(y)) << y;
        if (length < 128) {
            EXPECT_EQ(texture.At(length, y), 0u) << y;
        }
    }
    Surface narrow(100, 256), short_(128, 200);
    EXPECT_FALSE(BuildPolarTexture(texture, narrow, 0.0f));
    EXPECT_FALSE(BuildPolarTexture(texture, short_, 0.0f));
}

TEST_F(Polar, DiscBlendsAndLeavesCornersAlone) {
    Surface image(128, 256);
    Fill(image, [](int, int) { return 0xC0A080u; });
    disc.Draw(frame, image, 0.0f);
    // Centre pixel (95, 95): level 2, the texel almost replaces the frame.
    EXPECT_EQ(frame.At(60 + 95, 95), Blend(kSentinel, 0xC0A080, 2));
    EXPECT_EQ(frame.At(60 + 95, 95), 0xBD9E7Eu);
    // Distance 63.97, level 255: the frame is only scaled by 255 / 256.
    EXPECT_EQ(frame.At(60 + 41, 129), 0x1F3F5Fu);
    // Radius 127 lies beyond every row at t = 0 (at most 88 long): transparent.
    EXPECT_EQ(frame.At(60 + 95, 0), kSentinel);
    // Outside the disc and outside its square nothing changes.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int k = x - 60, j = y;
            const bool inSquare = k >= 0 && k < 192 && j < 192;
            if (!inSquare || g_polarRadius[Index(j, k)] == -1) {
                ASSERT_EQ(frame.At(x, y), kSentinel) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(frame.LockCount(), 0);
    EXPECT_EQ(image.LockCount(), 0);
}

TEST_F(Polar, TurnWrapsModulo255) {
    Surface image(128, 256);
    Fill(image, RowColour);
    // Pixel (50, 96) has angle 255: without a turn it shows texture row 0, never row 255.
    disc.Draw(frame, image, 0.0f);
    EXPECT_EQ(frame.At(60 + 96, 50), Blend(kSentinel, RowColour(0, 0), 182));
    Fill(frame, [](int, int) { return kSentinel; });
    disc.Draw(frame, image, 2.0f);  // rot = 1, t = 0.1
    EXPECT_EQ(frame.At(60 + 96, 50), Blend(kSentinel, RowColour(0, 1), 182));
    Fill(frame, [](int, int) { return kSentinel; });
    disc.Draw(frame, image, 520.0f);  // rot = 260: (255 + 260) mod 255 = 5
    EXPECT_EQ(frame.At(60 + 96, 50), Blend(kSentinel, RowColour(0, 5), 182));
}

TEST_F(Polar, BlackImageIsTransparentAndBadInputsDrawNothing) {
    Surface black(128, 256);
    disc.Draw(frame, black, 5.0f);
    Surface narrow(64, 256), short_(128, 255);
    Fill(narrow, [](int, int) { return 0xFFFFFFu; });
    Fill(short_, [](int, int) { return 0xFFFFFFu; });
    disc.Draw(frame, narrow, 5.0f);
    disc.Draw(frame, short_, 5.0f);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(frame.Pixels()[i], kSentinel);
    // A frame smaller than the disc's square is drawn into as far as it reaches (there all
    // at level 255: covered pixels turn from the sentinel into 255/256 of it).
    Surface tiny(100, 50), white(128, 256);
    Fill(tiny, [](int, int) { return kSentinel; });
    Fill(white, [](int, int) { return 0xFFFFFFu; });
    disc.Draw(tiny, white, 12.0f);  // t = 0.6: some rows reach that far out
    int changed = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) changed += tiny.At(x, y) == 0x1F3F5Fu ? 1 : 0;
    EXPECT_GT(changed, 0);
    for (int y = 0; y < 50; ++y) EXPECT_EQ(tiny.At(59, y), kSentinel);
}
