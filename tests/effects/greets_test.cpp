/*
 * Checks the greetings effect from its parts up: the 15-bit random generator, the age envelope
 * that sets each greeting's brightness and scale, the stretched saturating add that draws one
 * image, and then CGreets as a whole. Init loads greet01 to greet24 through an ImageDir and places
 * each one with draws from the fixture's Rand15, so a test that replays those draws must start
 * from a new generator. Draw is checked against DrawGreet called by hand for every greeting alive
 * at a time. SetUp runs InitScaleTable before any test scales pixels.
 */
#include "effects/greets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "effects/rand15.h"
#include "effects_images.h"
#include "image/pixel.h"
#include "image/scale_table.h"
#include "png_out.h"

namespace {

// The frame size for every test; the layout replay uses kW - w and kH - h as moduli, so a greeting
// 320 wide or 200 tall leaves no position.
constexpr int kW = 320;
constexpr int kH = 200;

// Sizes of the 24 test greetings: the extremes the layout must keep inside the frame
// (319 x 199 leaves one position), a single pixel, and ordinary logo sizes.
const int kSizes[24][2] = {
    {319, 199}, {1, 1},    {100, 40}, {64, 16},  {200, 30}, {30, 150}, {2, 198},   {318, 2},
    {80, 20},   {120, 24}, {90, 18},  {150, 60}, {45, 12},  {77, 33},  {160, 100}, {10, 10},
    {250, 50},  {60, 60},  {110, 28}, {33, 7},   {99, 41},  {128, 32}, {300, 150}, {5, 190},
};

// A distinct colour per greeting and pixel: red from n (n * 10 + 15 reaches 255 at n = 24), green
// from x and blue from y, each masked to a byte. For n = 1 at (2, 0) this is red 25, green 14 and
// blue 40, so 0x190E28.
uint32_t GreetColour(int n, int x, int y) {
    return (static_cast<uint32_t>(n * 10 + 15) << 16) | static_cast<uint32_t>((x * 7) & 0xFF) << 8 |
           static_cast<uint32_t>((y * 5 + 40) & 0xFF);
}

// Greeting i (0-based) gets the size kSizes[i], so what Init loaded can be compared with the
// table.
void WriteGreetings(const ImageDir& dir) {
    for (int n = 1; n <= 24; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02i.tga", n);
        dir.Write(name, kSizes[n - 1][0], kSizes[n - 1][1],
                  [n](int x, int y) { return GreetColour(n, x, y); });
    }
}

// Reads Width * Height pixels from Pixels() as one run; the tests rely on a new Surface starting
// at zero.
bool AllBlack(const Surface& s) {
    return std::all_of(s.Pixels(), s.Pixels() + s.Width() * s.Height(),
                       [](uint32_t p) { return p == 0; });
}

// Each test gets its own ImageDir and a Rand15 at its start state, and Init consumes draws from
// random.
class GreetsTest : public ::testing::Test {
  protected:
    void SetUp() override { InitScaleTable(); }
    ImageDir dir;
    Rand15 random;
};

}  // namespace

// Two new generators give the same first value, so each object keeps its own state.
TEST(Rand15Test, StartsFromSeedOneAndStaysIn15Bits) {
    // The generator's first values from seed 1; two generators do not share a sequence.
    Rand15 random;
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
        EXPECT_EQ(random.Next(), expected);
    Rand15 other;
    EXPECT_EQ(other.Next(), 41);
    for (int n = 0; n < 100000; ++n) {
        const int v = random.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

// The listed scales fit 0.33 + age / 6 with the age held at 3.99: age 2 gives 0.6633 and age 4
// gives 0.33 + 0.665 = 0.995. Brightness climbs to 254 by the cap, then falls from 255 over the
// last second.
TEST(GreetsEnvelope, BrightnessAndScaleAtListedAges) {
    struct Case {
        float age;
        int brightness;
        float scale;
    };
    const Case cases[] = {
        {0.001f, 0, 0.33016667f},  // brightness 0 for the first 1/64 second
        {0.5f, 31, 0.41333333f},  {2.0f, 127, 0.66333333f},
        {4.0f, 254, 0.995f},    // the 3.99 cap
        {4.001f, 255, 0.995f},  // just past 4 the fade starts from 255
        {4.5f, 128, 0.995f},      {4.99f, 3, 0.995f},
        {7.0f, 3, 0.995f},  // past the end the age is held at 4.99
    };
    for (const Case& c : cases) {
        const CGreets::Envelope e = CGreets::GetEnvelope(c.age);
        EXPECT_EQ(e.brightness, c.brightness) << "age " << c.age;
        EXPECT_NEAR(e.scale, c.scale, 1e-5) << "age " << c.age;
    }
}

TEST_F(GreetsTest, DrawGreetSizeAndPlace) {
    // A white 100x40 image at age 0.5: 41x16 pixels of 255 scaled by 31/256, centred.
    Surface image(100, 40);
    std::fill(image.Pixels(), image.Pixels() + 4000, 0xFFFFFFu);
    Surface frame(kW, kH);
    // Scale 0.41333 turns 100 and 40 into 41.3 and 16.5, which truncate to 41 and 16.
    CGreets::DrawGreet(frame.Pixels(), kW, kH, image, 160, 100, 0.5f);
    int minX = kW, minY = kH, maxX = -1, maxY = -1;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (frame.At(x, y) == 0) continue;
            EXPECT_EQ(frame.At(x, y), 0x1E1E1Eu);  // (31 * 255) >> 8 = 30
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    // The left and top edges are the centre minus half the size with integer halving: 41 / 2 = 20
    // and 16 / 2 = 8, the same rule the layout test uses.
    EXPECT_EQ(minX, 160 - 20);
    EXPECT_EQ(maxX - minX + 1, 41);
    EXPECT_EQ(minY, 100 - 8);
    EXPECT_EQ(maxY - minY + 1, 16);
}

TEST_F(GreetsTest, StretchAddIsNearestNeighbourAndSaturates) {
    Surface image(2, 2);
    image.At(0, 0) = 0x102030;
    image.At(1, 0) = 0x405060;
    image.At(0, 1) = 0xFF0000;
    image.At(1, 1) = 0x00FF00;
    Surface frame(kW, kH);
    std::fill(frame.Pixels(), frame.Pixels() + kW * kH, 0x808080u);
    // The 2x2 image is stretched to 4x4 at (10, 20), so frame pixel (x, y) comes from source (x /
    // 2, y / 2), added to the grey with saturation.
    CGreets::StretchAddImage(frame.Pixels(), image, 10, 20, 4, 4, 256 - 1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t expected =
                AddSaturate(0x808080, ScalePixel(image.At(x / 2, y / 2), 255));
            EXPECT_EQ(frame.At(10 + x, 20 + y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(frame.At(10 + 0, 20 + 2) >> 16, 0xFEu);  // red 0x80 + 0xFE caps at 254
    // The pixels just right of and below the block keep the grey, so the draw covers exactly width
    // by height.
    EXPECT_EQ(frame.At(14, 20), 0x808080u);
    EXPECT_EQ(frame.At(10, 24), 0x808080u);
    // Drawing leaves the source image unlocked.
    EXPECT_EQ(image.LockCount(), 0);

    // Brightness 0 and empty sizes draw nothing.
    Surface untouched(kW, kH);
    CGreets::StretchAddImage(untouched.Pixels(), image, 0, 0, 10, 10, 0);
    CGreets::StretchAddImage(untouched.Pixels(), image, 0, 0, 0, 10, 200);
    CGreets::StretchAddImage(untouched.Pixels(), image, 0, 0, 10, 0, 200);
    EXPECT_TRUE(AllBlack(untouched));
}

TEST_F(GreetsTest, StretchAddClipsToTheFrame) {
    // Wherever the rectangle lands, the visible part equals the same stretch drawn whole.
    Surface image(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) image.At(x, y) = GreetColour(3, x * 3, y * 11);
    // The reference is a 61x41 stretch of a 37x23 image, drawn wholly inside the frame. The factor
    // is not whole, so any shift of the source stepping at a clipped edge shows up.
    const unsigned w = 61, h = 41;
    Surface reference(kW, kH);
    const int refX = 100, refY = 50;
    CGreets::StretchAddImage(reference.Pixels(), image, refX, refY, w, h, 200);
    // These places hang over each edge and corner, include the last pixel (319, 199), and include
    // two that lie wholly outside, where the frame must stay black.
    const int places[][2] = {{-30, -20}, {290, 180}, {-60, 100}, {300, -35},
                             {-1000, 0}, {0, 5000},  {319, 199}, {-60, -40}};
    for (const auto& place : places) {
        Surface frame(kW, kH);
        CGreets::StretchAddImage(frame.Pixels(), image, place[0], place[1], w, h, 200);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int rx = x - place[0], ry = y - place[1];
                const bool inside = rx >= 0 && ry >= 0 && rx < int(w) && ry < int(h);
                const uint32_t expected = inside ? reference.At(refX + rx, refY + ry) : 0;
                ASSERT_EQ(frame.At(x, y), expected) << place[0] << "," << place[1];
            }
        }
    }
}

// The 319x199 greeting has only one possible centre, (159, 99), since r % 1 is always 0.
TEST_F(GreetsTest, LayoutKeepsEveryGreetingInsideAtAnySize) {
    WriteGreetings(dir);
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    for (int i = 0; i < CGreets::kCount; ++i) {
        const CGreets::Placement& p = greets.GetPlacement(i);
        const Surface* image = greets.Image(i);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), kSizes[i][0]);
        EXPECT_GE(p.start, 0.0f);
        EXPECT_LE(p.start, 8.0f);
        for (float age : {0.02f, 1.0f, 3.0f, 3.999f, 4.0f, 4.5f}) {
            const float s = CGreets::GetEnvelope(age).scale;
            const int w = static_cast<int>(image->Width() * s);
            const int h = static_cast<int>(image->Height() * s);
            const int left = p.centreX - w / 2, top = p.centreY - h / 2;
            EXPECT_GE(left, 0) << i;
            EXPECT_GE(top, 0) << i;
            EXPECT_LE(left + w, kW) << i;
            EXPECT_LE(top + h, kH) << i;
        }
    }
}

TEST_F(GreetsTest, LayoutDrawsThreeValuesPerImageInOrder) {
    WriteGreetings(dir);
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    // This is the next value after Init. The replay's 73rd value must equal it, so Init took
    // exactly 24 * 3 draws.
    const int next = random.Next();
    Rand15 replay;
    for (int i = 0; i < CGreets::kCount; ++i) {
        const int w = kSizes[i][0], h = kSizes[i][1];
        // The first draw, modulo the free width, plus half the width gives centre x, so left = x -
        // w / 2 runs from 0 to kW - w - 1.
        const int x = replay.Next() % (kW - w) + w / 2;
        const int y = replay.Next() % (kH - h) + h / 2;
        // The third draw sets the start time.
        const float start = static_cast<float>(replay.Next()) * 3.0518509e-05f * 8.0f;
        EXPECT_EQ(greets.GetPlacement(i).centreX, x) << i;
        EXPECT_EQ(greets.GetPlacement(i).centreY, y) << i;
        EXPECT_FLOAT_EQ(greets.GetPlacement(i).start, start) << i;
    }
    EXPECT_EQ(replay.Next(), next);  // exactly 72 draws
}

TEST_F(GreetsTest, DrawsOnlyGreetingsInTheirFiveSeconds) {
    WriteGreetings(dir);
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    Surface frame(kW, kH);
    greets.Draw(frame, 0.0f);
    EXPECT_TRUE(AllBlack(frame));  // t > start fails for every greeting
    greets.Draw(frame, 13.01f);    // every start is at most 8
    EXPECT_TRUE(AllBlack(frame));

    // The frame is the sum of exactly the greetings alive at t, each at its own age.
    for (float t : {0.5f, 2.0f, 4.25f, 7.9f, 10.0f, 12.5f}) {
        Surface drawn(kW, kH), expected(kW, kH);
        greets.Draw(drawn, t);
        int alive = 0;
        for (int j = 0; j < CGreets::kCount; ++j) {
            const CGreets::Placement& p = greets.GetPlacement(j);
            // This is the same open window Draw must use, with age t - start.
            if (!(t > p.start && t < p.start + 5.0f)) continue;
            ++alive;
            Surface image = *greets.Image(j);
            // Drawing each alive greeting into expected in index order rebuilds what Draw should
            // produce.
            CGreets::DrawGreet(expected.Pixels(), kW, kH, image, p.centreX, p.centreY, t - p.start);
        }
        EXPECT_TRUE(std::equal(drawn.Pixels(), drawn.Pixels() + kW * kH, expected.Pixels())) << t;
        EXPECT_EQ(AllBlack(drawn), alive == 0) << t;
        EXPECT_EQ(drawn.LockCount(), 0);
    }
}

TEST_F(GreetsTest, DrawLeavesOtherFramesAlone) {
    WriteGreetings(dir);
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    // A 320x240 frame and one that cannot be locked must both stay black at t = 9.
    Surface wrongSize(kW, 240);
    greets.Draw(wrongSize, 9.0f);
    EXPECT_TRUE(AllBlack(wrongSize));
    Surface locked(kW, kH);
    locked.SetLockable(false);
    greets.Draw(locked, 9.0f);
    EXPECT_TRUE(AllBlack(locked));
}

TEST_F(GreetsTest, InitFailsCleanly) {
    struct Case {
        const char* what;
        int width;
        int height;  // 0: the file is missing
    };
    const Case cases[] = {{"cannot load greet13.tga", 0, 0},
                          {"greet13.tga is 320x20", 320, 20},
                          {"greet13.tga is 20x200", 20, 200}};
    // Each case rewrites all 24 files, then breaks greeting 13. A width of kW or a height of kH
    // would make the layout modulus zero, so Init must reject it.
    for (const Case& c : cases) {
        WriteGreetings(dir);
        if (c.height == 0) {
            dir.Remove("greet13.tga");
        } else {
            dir.Write("greet13.tga", c.width, c.height, [](int, int) { return 0x123456u; });
        }
        CGreets greets;
        const Result<void> init = greets.Init(dir.Data(), random);
        ASSERT_FALSE(init) << c.what;
        // rfind from position 0 matches only at the start, so the error must begin with c.what.
        EXPECT_EQ(init.error().rfind(c.what, 0), 0u) << init.error();
        // After a failed Init no image is loaded, not even the ones before greeting 13.
        for (int i = 0; i < CGreets::kCount; ++i) EXPECT_EQ(greets.Image(i), nullptr) << c.what;
    }
    // A second Init after a good one starts over.
    WriteGreetings(dir);
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    dir.Remove("greet01.tga");
    EXPECT_FALSE(greets.Init(dir.Data(), random));
    // The images from the first, good Init are gone after the failed second one.
    EXPECT_EQ(greets.Image(5), nullptr);
}

// Pictures of the greetings over a dim gradient at a few moments of the part.
TEST_F(GreetsTest, Pictures) {
    const std::string out = TestPictureDir();
    if (out.empty()) GTEST_SKIP() << "set KABLOTZ_TEST_PICTURES to write pictures";
    // Logo-like images: a bright rounded bar with a darker rim.
    for (int n = 1; n <= 24; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02i.tga", n);
        // The size varies with n: n = 1 gives 97x27 and n = 2 gives 134x20.
        const int w = 60 + (n * 37) % 90, h = 14 + (n * 13) % 20;
        dir.Write(name, w, h, [n, w, h](int x, int y) -> uint32_t {
            const float dx = (x - w / 2.0f) / (w / 2.0f), dy = (y - h / 2.0f) / (h / 2.0f);
            // r is 0 at the centre and 1 on the rim. Beyond the rim the pixel is black, and level
            // falls from 255 at the centre to 0 at the rim.
            const float r = dx * dx * dx * dx + dy * dy * dy * dy;
            if (r > 1.0f) return 0;
            const int level = static_cast<int>(255 * (1.0f - r));
            const int hue = n * 47;
            // Each channel keeps between half and all of level, by a share that depends on n, so
            // each greeting gets its own tint.
            return static_cast<uint32_t>((level * (128 + hue % 128)) >> 8) << 16 |
                   static_cast<uint32_t>((level * (128 + (hue * 3) % 128)) >> 8) << 8 |
                   static_cast<uint32_t>((level * (128 + (hue * 7) % 128)) >> 8);
        });
    }
    CGreets greets;
    ASSERT_TRUE(greets.Init(dir.Data(), random));
    for (float t : {1.0f, 3.0f, 5.0f, 8.0f, 11.0f}) {
        Surface frame(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) frame.At(x, y) = (y / 4) << 8 | (x / 8);
        greets.Draw(frame, t);
        char name[64];
        // %04.1f pads the time, so t = 1 writes greets-01.0.png and the files sort by time.
        std::snprintf(name, sizeof name, "greets-%04.1f.png", t);
        EXPECT_TRUE(WritePng(out + name, frame));
    }
}
