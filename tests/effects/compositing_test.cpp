/*
 * Tests the pixel helpers and the whole-surface compositing calls against hand-worked channel
 * values. AddSaturate, Average and the scale table are checked directly. FadeCopy, Modulate and
 * AddSurface are run on uniform surfaces, and one pixel or all of them are compared. The same
 * three calls are also checked to change nothing when the sizes differ or a surface cannot be
 * locked, and to always leave both lock counts back at 0.
 */
#include "effects/compositing.h"

#include <gtest/gtest.h>

#include "image/pixel.h"
#include "image/scale_table.h"

namespace {

// The scale table is built before every fixture test because FadeCopy, Modulate and ScalePixel
// read from it.
class Compositing : public ::testing::Test {
  protected:
    void SetUp() override { InitScaleTable(); }
};

// Treats the w*h pixels as one contiguous run, so a single index i covers every row.
Surface Uniform(int w, int h, uint32_t pixel) {
    Surface s(w, h);
    for (int i = 0; i < w * h; ++i) s.Pixels()[i] = pixel;
    return s;
}

}  // namespace

// The cases show the rule: the top byte is cleared, each channel loses its lowest bit, and the sum
// is capped at 0xFE. For example, 0x7F + 0x7F becomes 0x7E + 0x7E = 0xFC, and 0x01 + 0x01 becomes
// 0.
TEST(AddSaturateTest, Cases) {
    struct Case {
        uint32_t a, b, sum;
    } cases[] = {
        {0x808080, 0x808080, 0xFEFEFE},  // every channel saturates at 254
        {0xFF0102, 0x010203, 0xFE0204},  // one channel saturates, no carry into the next
        {0xFF123456, 0, 0x123456},       // top byte cleared
        {0x010101, 0x010101, 0},         // lowest bits dropped before adding
        {0xFFFFFF, 0xFFFFFF, 0xFEFEFE}, {0x7F0000, 0x7F0000, 0xFC0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddSaturate(c.a, c.b), c.sum) << std::hex << c.a << " + " << c.b;
        // Swapping the operands must give the same sum.
        EXPECT_EQ(AddSaturate(c.b, c.a), c.sum);
    }
}

TEST(AverageTest, HalvesEachChannelOnItsOwn) {
    // Each channel is halved before adding, so the low bits are lost. Red: 0xFF and 0x01 give 0x7F
    // + 0 = 0x7F, not 0x80. Likewise 0x03 and 0x01 give 1 + 0 = 1.
    EXPECT_EQ(Average(0xFF00FF, 0x01FF00), 0x7F7F7F);
    EXPECT_EQ(Average(0xFFFFFF, 0xFFFFFF), 0xFEFEFEu);
    EXPECT_EQ(Average(0x030303, 0x010101), 0x010101u);
}

TEST(ScaleTableTest, RowsScaleAndUpperRowsAreIdentity) {
    InitScaleTable();
    // The lower half is value*row/256 rounded down: 127*200/256 = 99.2 gives 99, and 255*255/256
    // gives 254. The half at 65536 returns the value unchanged.
    EXPECT_EQ(ScaleTable[127 * 256 + 200], 99);
    EXPECT_EQ(ScaleTable[255 * 256 + 255], 254);
    EXPECT_EQ(ScaleTable[0 * 256 + 255], 0);
    EXPECT_EQ(ScaleTable[65536 + 0 * 256 + 77], 77);
    EXPECT_EQ(ScaleTable[65536 + 255 * 256 + 255], 255);
    // The 0xFF top byte is dropped, and each 0xC8 channel becomes 99 = 0x63.
    EXPECT_EQ(ScalePixel(0xFFC8C8C8, 127), 0x636363u);
}

TEST_F(Compositing, FadeCopyLevels) {
    // Source channels 200, 255 and 16.
    struct Case {
        float level;
        uint32_t out;
    } cases[] = {
        {0.0f, 0x000000}, {0.5f, 0x637E07},  // k = 127: 200 -> 99, 255 -> 126, 16 -> 7
        {1.0f, 0xC7FE0F},                    // k = 255: 255 -> 254
        {2.0f, 0xC7FE0F}, {-1.0f, 0x000000},
    };
    for (const Case& c : cases) {
        Surface dst = Uniform(4, 3, 0x123456);
        Surface src = Uniform(4, 3, 0xFFC8FF10);
        FadeCopy(dst, src, c.level);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(dst.Pixels()[i], c.out) << "level " << c.level;
        // Lock counts back at 0 mean that every lock FadeCopy takes is released.
        EXPECT_EQ(dst.LockCount(), 0);
        EXPECT_EQ(src.LockCount(), 0);
    }
}

// The source is 320x240 and the destination is 320x200, so every op must leave the destination
// untouched.
TEST_F(Compositing, SizeMismatchChangesNothing) {
    Surface src = Uniform(320, 240, 0xFFFFFF);
    for (int op = 0; op < 3; ++op) {
        Surface dst = Uniform(320, 200, 0x123456);
        if (op == 0) FadeCopy(dst, src, 1.0f);
        if (op == 1) Modulate(dst, src);
        if (op == 2) AddSurface(dst, src, 1);
        for (int i = 0; i < 320 * 200; ++i) ASSERT_EQ(dst.Pixels()[i], 0x123456u) << op;
    }
}

TEST_F(Compositing, UnlockableSurfaceWritesNothingAndUnlocks) {
    for (int which = 0; which < 2; ++which) {
        Surface dst = Uniform(8, 8, 0x123456);
        Surface src = Uniform(8, 8, 0xFFFFFF);
        (which == 0 ? dst : src).SetLockable(false);
        FadeCopy(dst, src, 1.0f);
        Modulate(dst, src);
        AddSurface(dst, src, 0);
        EXPECT_EQ(dst.Pixels()[0], 0x123456u);
        EXPECT_EQ(dst.LockCount(), 0);
        EXPECT_EQ(src.LockCount(), 0);
    }
}

// Each source channel goes through the scale row chosen by the destination's green. Green 0x80
// turns 0xC8 into 0x64 and 0x10 into 0x08.
TEST_F(Compositing, ModulateScalesByDestinationGreen) {
    struct Case {
        uint32_t dst, src, out;
    } cases[] = {
        {0x00FF00, 0xC8C8C8, 0xC7C7C7},  // green 255: 200 -> 199
        {0xFF00FF, 0xC8C8C8, 0x000000},  // green 0: black, red and blue ignored
        {0xFF80FF, 0xC86410, 0x643208},  // green 128 halves
    };
    for (const Case& c : cases) {
        Surface dst = Uniform(2, 2, c.dst);
        Surface src = Uniform(2, 2, c.src);
        Modulate(dst, src);
        // Index 3 is the last pixel of the 2x2 surface.
        EXPECT_EQ(dst.Pixels()[3], c.out) << std::hex << c.dst;
    }
}

// Each source channel is shifted right and then added with AddSaturate. With shift 1, 0xFF becomes
// 0x7F, which loses its low bit and gives 0x7E. With shift 7, 0xFF becomes 1, which is then
// dropped.
TEST_F(Compositing, AddSurfaceShifts) {
    struct Case {
        uint32_t dst, src;
        int shift;
        uint32_t out;
    } cases[] = {
        {0x000000, 0x402010, 1, 0x201008},  // half the source
        {0x000000, 0xFF0000, 1, 0x7E0000},  // 0x7F loses its lowest bit
        {0x808080, 0x808080, 0, 0xFEFEFE},  // shift 0 is AddSaturate
        {0x102030, 0xFF0102, 0, AddSaturate(0x102030, 0xFF0102)},
        {0x000000, 0xFFFFFF, 7, 0x000000},  // 1 per channel, then dropped
        {0x000000, 0xFF00FF, 2, 0x3E003E},  // 0x3F per channel, no bleeding
        {0x123456, 0xFFFFFF, 8, 0x123456},  // shifts beyond 7 do nothing
        {0x123456, 0xFFFFFF, -1, 0x123456},
    };
    for (const Case& c : cases) {
        Surface dst = Uniform(3, 2, c.dst);
        Surface src = Uniform(3, 2, c.src);
        AddSurface(dst, src, c.shift);
        // Index 5 is the last pixel of the 3x2 surface.
        EXPECT_EQ(dst.Pixels()[5], c.out) << std::hex << c.src << " shift " << c.shift;
    }
}
