#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/polar.h"
#include "image/scale_table.h"

// The packed-table SSE2 mapping against the plain loop: random frames and textures (a third
// of the texels transparent, stray top bytes in both), every turn, the whole square and
// clipped ones whose widths leave tails after groups of four.
TEST(PolarFast, MappingMatchesPlainLoop) {
    InitScaleTable();
    InitPolarTables();
    std::mt19937 random(7);
    std::vector<uint32_t> texture(128 * 256);
    for (uint32_t& texel : texture) texel = random() % 3 == 0 ? 0 : static_cast<uint32_t>(random());
    struct Case {
        int frameWidth, rows, columns;
    };
    const Case cases[] = {{320, 192, 192}, {200, 150, 191}, {193, 192, 190},
                          {64, 5, 3},      {192, 1, 192},   {250, 192, 5}};
    for (const Case& c : cases) {
        std::vector<uint32_t> frame(static_cast<size_t>(c.frameWidth) * c.rows);
        for (uint32_t& pixel : frame) pixel = static_cast<uint32_t>(random());
        for (int rot = 0; rot < 255; rot += c.columns == 192 ? 1 : 37) {
            std::vector<uint32_t> plain = frame, fast = frame;
            PolarMapPixels(plain.data(), c.frameWidth, c.rows, c.columns, texture.data(), rot);
            PolarMapPixelsFast(fast.data(), c.frameWidth, c.rows, c.columns, texture.data(), rot);
            ASSERT_EQ(plain, fast)
                << c.frameWidth << " wide, " << c.rows << "x" << c.columns << ", turned " << rot;
            if (c.rows > 5) {  // the 5x3 corner lies outside the disc
                EXPECT_NE(plain, frame) << "the disc drew nothing";
            }
        }
    }
}
