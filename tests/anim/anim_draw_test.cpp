/*
 * Checks the clip drawing helpers against a fresh decode of the same clip. For DrawAnim it checks
 * how progress and direction become a sub-frame position, how a counter picks one of two flag
 * sets, and what happens with an empty clip or wild progress. For DrawAnimTiled it checks
 * single-tile positions, the black lines between tiles, decode counts and no tiles. For TileCopy
 * it checks cell edges, degenerate counts and an unlockable source.
 */
#include "anim/anim_draw.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "anim_fixture.h"

using namespace animtest;

namespace {

// What one draw leaves behind: the clip's current and next frame indexes and the top-left pixel,
// compared as a whole through the defaulted ==.
struct Shown {
    int current;
    int next;
    uint32_t pixel;
    bool operator==(const Shown&) const = default;
};

// What DrawFrame shows at a position, on a fresh copy of the clip.
Shown AtPosition(const std::vector<uint8_t>& file, int position, int subFrames, int size) {
    CAnim anim;
    EXPECT_TRUE(anim.Parse(file.data(), file.size()));
    Surface s(size, size);
    EXPECT_TRUE(anim.DrawFrame(s, 0, position, subFrames));
    return {anim.CurrentIndex(), anim.NextIndex(), s.At(0, 0)};
}

std::vector<uint32_t> PixelsOf(const Surface& s) {
    return std::vector<uint32_t>(s.Pixels(),
                                 s.Pixels() + static_cast<size_t>(s.Width()) * s.Height());
}

}  // namespace

// With 10 frames and 4 sub-frames, a progress of 1.0 spans 40 positions, so 0.5 gives 20. Reverse
// counts down from 39, so 0.25 gives 39 - 10 = 29. A single frame gives 0 for every progress and
// direction.
TEST(DrawAnim, Positions) {
    struct Case {
        int frames;
        float progress;
        bool reverse;
        int position;  // expected, at 4 sub-frames
    } cases[] =
        {
            {10, 0.0f, false, 0},   {10, 0.5f, false, 20},
            {10, 0.99f, false, 35},  // x = 39 > 36: one sub-frame before the last frame
            {10, 1.5f, false, 20},   // x = 60: the middle again
            {10, 0.0f, true, 35},    // 39, then clamped
            {10, 0.25f, true, 29},  {10, -0.1f, false, 0},  // x = -4: negative, clamped to 0
            {1, 0.0f, false, 0},    {1, 0.6f, false, 0},
            {1, 0.99f, true, 0},    {1, 1.7f, true, 0},
        };
    for (const Case& c : cases) {
        const auto file = GreyClip(4, 4, c.frames);
        CAnim anim;
        ASSERT_TRUE(anim.Parse(file.data(), file.size()));
        Surface s(4, 4);
        // The order argument of 7 plays no part in the expected position: only frame count,
        // progress and direction do.
        EXPECT_TRUE(DrawAnim(s, anim, 7, 0, 0, 0, 8, c.progress, 4, c.reverse));
        EXPECT_EQ((Shown{anim.CurrentIndex(), anim.NextIndex(), s.At(0, 0)}),
                  AtPosition(file, c.position, 4, 4))
            << c.frames << " " << c.progress << " " << c.reverse;
    }
}

TEST(DrawAnim, SingleFrameAlwaysShowsPositionZero) {
    // A colour with the low bits of every channel set: any blend would change them.
    BuildColourTable();
    uint32_t code = 0, y4 = 0;
    // Table indexes are code << 4 | y4. The loop keeps the first index of 16 or above whose three
    // channels all have their two low bits set.
    for (uint32_t i = 0; i < kColourTableSize && !code; ++i)
        if ((ColourTable[i] & 0x030303) == 0x030303) code = i >> 4, y4 = i & 15;
    ASSERT_NE(code, 0u);
    const uint32_t colour = ColourTable[code << 4 | y4];
    const auto file = MakeAnim(
        4, 2, {UniformRecord(4, 2, static_cast<uint8_t>(y4 * 0x11), static_cast<uint16_t>(code))});
    for (float progress : {0.0f, 0.1f, 0.3f, 0.8f, 0.99f, 1.4f, -0.6f}) {
        for (bool reverse : {false, true}) {
            CAnim anim;
            ASSERT_TRUE(anim.Parse(file.data(), file.size()));
            Surface s(4, 2);
            EXPECT_TRUE(DrawAnim(s, anim, 0, 0, 0, 0, 1, progress, 4, reverse));
            EXPECT_EQ(s.At(1, 1), colour) << progress << " " << reverse;
        }
    }
}

// An odd counter / divisor picks the second flag set, so 15 / 8 = 1 gives the negative and 16 / 8
// = 2 the inverted luma. -9 / 8 truncates to -1, which is also odd, and a divisor of 0 gives the
// first set.
TEST(DrawAnim, FlagsPickedByCounter) {
    struct Case {
        int counter;
        int divisor;
        bool odd;
    } cases[] = {{15, 8, true}, {16, 8, false}, {7, 8, false}, {8, 8, true},
                 {-9, 8, true}, {3, 1, true},   {4, 1, false}, {5, 0, false}};
    const auto file = GreyClip(4, 4, 3);
    for (const Case& c : cases) {
        CAnim anim;
        ASSERT_TRUE(anim.Parse(file.data(), file.size()));
        Surface s(4, 4);
        EXPECT_TRUE(DrawAnim(s, anim, 0, c.counter, FRAME_INVERT_LUMA, FRAME_NEGATIVE, c.divisor,
                             0.0f, 4, false));
        const uint32_t grey = GreyOf(0);
        // The first set's expected colour is the table entry at 0x8200 plus 15 minus the frame's
        // grey luma sample. The second set's expected colour flips every RGB bit of the grey.
        const uint32_t inverted = ColourTable[0x8200 + 15 - GreySample(0)];
        EXPECT_EQ(s.At(0, 0), c.odd ? grey ^ 0xFFFFFF : inverted) << c.counter << "/" << c.divisor;
    }
}

// An unparsed clip makes DrawAnim return false and leaves the white surface as it was after both
// calls. A parsed clip with no tiles clears the surface instead.
TEST(DrawAnim, EmptyClipDrawsNothing) {
    CAnim anim;
    Surface s(4, 4);
    s.Clear(Color{1, 1, 1}, s.GetArea());
    EXPECT_FALSE(DrawAnim(s, anim, 0, 0, 0, 0, 8, 0.5f, 4, false));
    DrawAnimTiled(s, anim, 0, 0, 0, 0, 8, 0.5f, 4, false, 2, 2);
    EXPECT_EQ(s.At(3, 3), 0xFFFFFFu);
    // Progress values no integer holds are still drawn somewhere inside the clip.
    const auto file = GreyClip(4, 4, 10);
    ASSERT_TRUE(anim.Parse(file.data(), file.size()));
    for (float p : {1e30f, -1e30f, 3e9f})
        EXPECT_TRUE(DrawAnim(s, anim, 0, 0, 0, 0, 8, p, 4, false));
}

// One tile skips DrawAnim's hold before the end. So 0.99 gives 39 rather than 35, and -0.1 gives x
// = -4, which wraps to 36 instead of being clamped to 0.
TEST(DrawAnimTiled, OneTileIsNotClamped) {
    struct Case {
        float progress;
        bool reverse;
        int position;
    } cases[] = {{0.99f, false, 39}, {0.0f, true, 39}, {0.5f, false, 20}, {-0.1f, false, 36}};
    const auto file = GreyClip(4, 4, 10);
    for (const Case& c : cases) {
        CAnim anim;
        ASSERT_TRUE(anim.Parse(file.data(), file.size()));
        Surface s(4, 4);
        DrawAnimTiled(s, anim, 0, 0, 0, 0, 8, c.progress, 4, c.reverse, 1, 1);
        EXPECT_EQ((Shown{anim.CurrentIndex(), anim.NextIndex(), s.At(0, 0)}),
                  AtPosition(file, c.position, 4, 4))
            << c.progress;
    }
}

// Every pixel is black exactly on the grid lines; every other pixel shows the clip.
void ExpectGrid(const Surface& s, const std::set<int>& blackColumns, const std::set<int>& blackRows,
                uint32_t colour) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const bool line = blackColumns.count(x) || blackRows.count(y);
            ASSERT_EQ(s.At(x, y), line ? 0u : colour) << x << "," << y;
        }
}

// With 3 across, cells start at 0, 106 and 213, so the black columns fall at 105, 212 and 319. The
// last column and row of every cell stay black. Four tiles and nine tiles both decode the clip
// exactly twice.
TEST(DrawAnimTiled, Grids) {
    struct Case {
        int across;
        int down;
        std::set<int> columns;
        std::set<int> rows;
    } cases[] = {
        {2, 2, {159, 319}, {99, 199}},
        {3, 3, {105, 212, 319}, {65, 132, 199}},
    };
    const auto file = GreyClip(160, 100, 3);
    for (const Case& c : cases) {
        CAnim anim;
        ASSERT_TRUE(anim.Parse(file.data(), file.size()));
        Surface s(320, 200);
        DrawAnimTiled(s, anim, 0, 0, 0, 0, 8, 0.0f, 4, false, c.across, c.down);
        ExpectGrid(s, c.columns, c.rows, GreyOf(0));
        EXPECT_EQ(anim.DecodeCount(), 2);
    }
}

TEST(DrawAnimTiled, OneTileCountDrawsThroughAFullSizeTemporary) {
    const auto file = GreyClip(160, 100, 3);
    CAnim anim;
    ASSERT_TRUE(anim.Parse(file.data(), file.size()));
    Surface s(320, 200);
    DrawAnimTiled(s, anim, 0, 0, 0, 0, 8, 0.0f, 4, false, 1, 2);
    // The clip doubled (its top rows black), squeezed into two 319x99 cells: row 60 of a
    // cell shows row 60 * 200 / 99 = 121.
    std::vector<uint32_t> doubled(320 * 200);
    // DecodeDouble with 0 writes the first frame at double size into the 320x200 buffer, and the
    // expected pixels are read from that buffer.
    anim.Frame(0)->DecodeDouble(doubled.data(), 0);
    EXPECT_EQ(s.At(10, 60), doubled[static_cast<size_t>(121 * 320 + 10)]);
    EXPECT_EQ(s.At(10, 160), doubled[static_cast<size_t>(121 * 320 + 10)]);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(s.At(x, 99), 0u);
    for (int y = 0; y < 200; ++y) EXPECT_EQ(s.At(319, y), 0u);
}

// Zero or negative counts turn the whole surface black, unlike the unparsed clip, which leaves the
// surface as it was.
TEST(DrawAnimTiled, NoTilesOnlyClears) {
    const auto file = GreyClip(4, 4, 3);
    CAnim anim;
    ASSERT_TRUE(anim.Parse(file.data(), file.size()));
    for (auto [across, down] : {std::pair{0, 2}, {2, 0}, {-1, -1}}) {
        Surface s(8, 8);
        s.Clear(Color{1, 1, 1}, s.GetArea());
        DrawAnimTiled(s, anim, 0, 0, 0, 0, 8, 0.0f, 4, false, across, down);
        EXPECT_EQ(PixelsOf(s), std::vector<uint32_t>(64, 0u));
    }
}

TEST(TileCopy, AreasStretchTheWholeSource) {
    Surface src(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) src.At(x, y) = static_cast<uint32_t>(y << 8 | x) + 0x10000;
    Surface dst(320, 200);
    TileCopy(dst, src, 2, 2);
    // (0,0)-(159,99), (160,0)-(319,99), (0,100)-(159,199), (160,100)-(319,199).
    for (auto [left, top] : {std::pair{0, 0}, {160, 0}, {0, 100}, {160, 100}}) {
        EXPECT_EQ(dst.At(left, top), src.At(0, 0));
        // Each cell is filled up to (158,98), while its column 159 and row 99 stay black.
        EXPECT_NE(dst.At(left + 158, top + 98), 0u);
        EXPECT_EQ(dst.At(left + 159, top + 50), 0u);
        EXPECT_EQ(dst.At(left + 50, top + 99), 0u);
    }
    // 3x3: left edges 0, 106, 213 and top edges 0, 66, 133.
    TileCopy(dst, src, 3, 3);
    for (int left : {0, 106, 213})
        for (int top : {0, 66, 133})
            EXPECT_EQ(dst.At(left, top), src.At(0, 0)) << left << "," << top;
}

TEST(TileCopy, DegenerateCountsOnlyClear) {
    Surface src(4, 4);
    src.Clear(Color{1, 1, 1}, src.GetArea());
    // Counts of zero or below, or more cells than pixels (9 across on 8 columns, 5 down on 4
    // rows), leave the destination all black.
    for (auto [across, down] : {std::pair{0, 1}, {1, -3}, {9, 1}, {1, 5}}) {
        Surface dst(8, 4);
        dst.Clear(Color{1, 0, 0}, dst.GetArea());
        TileCopy(dst, src, across, down);
        EXPECT_EQ(PixelsOf(dst), std::vector<uint32_t>(32, 0u)) << across << "x" << down;
    }
}

TEST(TileCopy, NeedsBothLocks) {
    Surface src(4, 4);
    src.Clear(Color{1, 1, 1}, src.GetArea());
    Surface dst(8, 8);
    dst.Clear(Color{1, 0, 0}, dst.GetArea());
    const uint32_t red = dst.At(0, 0);
    // With the source unlockable the copy does nothing: the destination keeps its red and holds no
    // lock afterwards.
    src.SetLockable(false);
    TileCopy(dst, src, 2, 2);
    EXPECT_EQ(dst.At(7, 7), red);
    EXPECT_EQ(dst.LockCount(), 0);
}
