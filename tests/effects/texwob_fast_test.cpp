#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/texwob.h"

namespace {

template <typename T>
std::vector<T> Noise(size_t count, std::mt19937& random) {
    std::vector<T> v(count);
    for (T& x : v) x = static_cast<T>(random());
    return v;
}

// Random images and maps of every offset -128..127, the two maps of a pair differing (the
// show's are equal, the loops must not rely on it).
struct Inputs {
    explicit Inputs(std::mt19937& random)
        : texture(Noise<uint32_t>(65536, random)),
          light(Noise<uint32_t>(512 * 256, random)),
          ax(Noise<int8_t>(65536, random)),
          ay(Noise<int8_t>(65536, random)),
          bx(Noise<int8_t>(65536, random)),
          by(Noise<int8_t>(65536, random)),
          bumpX(Noise<int8_t>(65536, random)),
          bumpY(Noise<int8_t>(65536, random)) {}
    std::vector<uint32_t> texture, light;
    std::vector<int8_t> ax, ay, bx, by, bumpX, bumpY;
};

// Sizes with and without a tail after whole groups of sixteen; drifts of either sign, large
// ones, and ones that put the map wrap at every place inside a group.
struct Case {
    int width, height;
    WobDrift drift;
};
const Case kCases[] = {
    {320, 200, {0, 0, 0, 0, 0, 0}},
    {320, 200, {-37, 120, 250, -3, 96, 28}},
    {320, 200, {241, 7, 255, 300, -500, -1000}},
    {16, 3, {250, -260, 247, 1, 2, 3}},
    {1, 1, {5, 5, 5, 5, 5, 5}},
    {17, 5, {-1, -1, -1, -1, -1, -1}},
    {333, 2, {100000, -100000, 77, 99, 12345, -54321}},
    {15, 4, {0, 0, 241, 0, 511, 255}},
};

}  // namespace

TEST(TexWobFast, DrawMatchesPlainLoop) {
    std::mt19937 random(3);
    const Inputs in(random);
    for (const Case& c : kCases) {
        for (int shift = 0; shift < 16; ++shift) {
            WobDrift d = c.drift;
            d.g1 += shift;  // the wrap of map A's row moves through a group of sixteen
            const size_t count = static_cast<size_t>(c.width) * c.height;
            std::vector<uint32_t> reference(count, 0x12345678), fast(count, 0x87654321);
            TexWobDrawPixels(reference.data(), c.width, c.height, in.texture.data(), in.ax.data(),
                             in.ay.data(), in.bx.data(), in.by.data(), d);
            TexWobDrawPixelsFast(fast.data(), c.width, c.height, in.texture.data(), in.ax.data(),
                                 in.ay.data(), in.bx.data(), in.by.data(), d);
            ASSERT_EQ(fast, reference) << c.width << "x" << c.height << " g1 " << d.g1;
        }
    }
}

TEST(TexWobFast, LitDrawMatchesPlainLoop) {
    std::mt19937 random(4);
    const Inputs in(random);
    for (const Case& c : kCases) {
        for (int shift = 0; shift < 16; ++shift) {
            WobDrift d = c.drift;
            d.g3 += shift;  // the same for map B
            const size_t count = static_cast<size_t>(c.width) * c.height;
            std::vector<uint32_t> reference(count, 0x12345678), fast(count, 0x87654321);
            TexWobDrawLitPixels(reference.data(), c.width, c.height, in.texture.data(),
                                in.light.data(), in.ax.data(), in.ay.data(), in.bx.data(),
                                in.by.data(), in.bumpX.data(), in.bumpY.data(), d);
            TexWobDrawLitPixelsFast(fast.data(), c.width, c.height, in.texture.data(),
                                    in.light.data(), in.ax.data(), in.ay.data(), in.bx.data(),
                                    in.by.data(), in.bumpX.data(), in.bumpY.data(), d);
            ASSERT_EQ(fast, reference) << c.width << "x" << c.height << " g3 " << d.g3;
        }
    }
}
