#include "image/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/blend.h"

TEST(Blend, OverStraightAlpha) {
    struct Case {
        uint32_t pixel, argb;
        int coverage;
        uint32_t out;
    };
    const Case cases[] = {
        {0x00000000, 0x80FF0000, 255, 0x80FF0000},  // over nothing: the colour itself
        {0xFF0000FF, 0xFFFFFFFF, 255, 0xFFFFFFFF},  // opaque over anything
        {0xFF000000, 0x80FFFFFF, 255, 0xFF808080},  // half over opaque black
        {0xFF000000, 0xFFFFFFFF, 128, 0xFF808080},  // half coverage alike
        {0x12345678, 0x00FFFFFF, 255, 0x12345678},  // nothing drawn
        {0x80000000, 0x80FFFFFF, 255, 0xC0AAAAAA},  // half over half: 3/4 opaque, 2/3 white
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.pixel;
        BlendOver(pixel, c.argb, c.coverage);
        EXPECT_NEAR(static_cast<int>(pixel >> 24), static_cast<int>(c.out >> 24), 1)
            << std::hex << c.pixel << " " << c.argb;
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF),
                        static_cast<int>((c.out >> shift) & 0xFF), 1)
                << std::hex << c.pixel << " " << c.argb;
    }
}

TEST(Font, DrawsMeasuresAndWrapsUtf8Text) {
    auto opened = Font::Open(DejaVuSansPath());
    ASSERT_TRUE(opened) << opened.error();
    Font& font = **opened;
    EXPECT_GT(font.Width("Kablotz", 20), 50);
    EXPECT_LT(font.Width("Kablotz", 20), 100);
    EXPECT_EQ(font.Width("", 20), 0);
    EXPECT_GT(font.Ascent(20), 10);
    // Arrows and the minus sign are in the face; a broken sequence draws one replacement each.
    EXPECT_GT(font.Width("\u2190 \u2192 \u2212", 20), 30);
    EXPECT_GT(font.Width("\xE2\x86", 20), 0);
    EXPECT_GT(font.Width("\xFF", 20), 0);

    // Drawn where asked, clipped at the edges, nothing outside the ink.
    Surface target(100, 40);
    const int end = font.Draw(target, -5, 30, "Wide text runs off", 20, 0xFFFFFFFF);
    EXPECT_GT(end, 100);
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) inked += (target.At(x, y) >> 24) > 128 ? 1 : 0;
    EXPECT_GT(inked, 150);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(target.At(x, 0), 0u);  // above the capitals

    // Wrapped at spaces within the width; newlines kept; an overlong word broken.
    const std::vector<std::string> lines =
        font.Wrap("Kablotz.ks not found in /somewhere/deep, nor data/loading.tga\nsecond", 14, 160);
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_LE(font.Width(line, 14), 160) << line;
    EXPECT_EQ(lines.back(), "second");
    const std::vector<std::string> broken = font.Wrap(std::string(60, 'W'), 14, 100);
    EXPECT_GT(broken.size(), 3u);
    for (const std::string& line : broken) EXPECT_LE(font.Width(line, 14), 100);

    EXPECT_FALSE(Font::Open("/nonexistent/font.ttf"));
}
