#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/greets.h"
#include "image/scale_table.h"

namespace {

// An image of random pixels, all 32 bits at random.
Surface NoiseImage(int w, int h, std::mt19937& random) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.At(x, y) = random();
    return s;
}

}  // namespace

TEST(GreetsFast, StretchAddMatchesPlainLoop) {
    InitScaleTable();
    std::mt19937 random(9);
    struct Case {
        int imageW, imageH;
        int left, top;
        unsigned width, height;
        int brightness;
    } cases[] = {
        {100, 40, 10, 20, 100, 40, 255},   // one for one
        {100, 40, 0, 0, 33, 13, 1},        // shrunk to a third, barely lit
        {97, 31, 200, 150, 190, 77, 128},  // grown, cut at the right and bottom
        {64, 64, -50, -20, 131, 99, 300},  // cut at the left and top; brightness held at 255
        {3, 2, 317, 198, 7, 5, 77},        // tails of every length at the right edge
        {250, 150, -400, -300, 1000, 700, 64},
        {5, 5, 0, 0, 2, 2, 200},
    };
    for (const Case& c : cases) {
        Surface image = NoiseImage(c.imageW, c.imageH, random);
        Surface background = NoiseImage(320, 200, random);
        for (int shift = 0; shift < 4; ++shift) {
            Surface reference(320, 200), fast(320, 200);
            background.CopyTo(reference);
            background.CopyTo(fast);
            CGreets::StretchAddImage(reference.Pixels(), image, c.left + shift, c.top, c.width,
                                     c.height, c.brightness);
            CGreets::StretchAddImageFast(fast.Pixels(), image, c.left + shift, c.top, c.width,
                                         c.height, c.brightness);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    ASSERT_EQ(fast.At(x, y), reference.At(x, y))
                        << "image " << c.imageW << "x" << c.imageH << " at " << x << "," << y;
        }
    }
}
