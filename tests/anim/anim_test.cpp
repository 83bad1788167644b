/*
 * Exercises CAnim end to end on clips built in memory by the fixture: header parsing and its
 * refusals, record refusals that leave the load standing, loading through a DataSource from a
 * temporary directory, and DrawFrame's sub-frame blending, position wrapping, two-frame decode
 * cache and size handling. Each refusal test first loads a good clip and checks it survives,
 * because a refused Parse or Load must leave the previous clip in place. The DrawFrameTest fixture
 * parses a ten-frame grey clip and reads back one pixel, so every expected value is a grey from
 * GreyOf or a blend of two.
 */
#include "anim/anim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "archive/data_source.h"
#include "image/pixel.h"

using namespace animtest;

namespace {

// Hands a whole fixture-built file to Parse straight from memory, with no disk involved.
bool ParseBytes(CAnim& anim, const std::vector<uint8_t>& file) {
    return anim.Parse(file.data(), file.size());
}

// Short alias for GreyOf: the one colour every pixel of GreyClip frame f decodes to.
uint32_t Grey(int f) {
    return GreyOf(f);
}

}  // namespace

TEST(AnimParse, MagicComparedUpToItsNul) {
    auto file = GreyClip(4, 4, 2);
    std::memcpy(file.data() + 17, "xyz", 3);  // bytes after the NUL are not examined
    CAnim anim;
    EXPECT_TRUE(ParseBytes(anim, file));
    EXPECT_EQ(anim.GetFrameCount(), 2);
    EXPECT_EQ(anim.Width(), 4);
    EXPECT_EQ(anim.Height(), 4);

    // Clearing byte 15 ends the magic one character early, so the comparison fails; a failed parse
    // on a fresh CAnim leaves it empty, with no frames and width -1.
    auto noT = GreyClip(4, 4, 2);
    noT[15] = 0;  // "Krel Anim-forma"
    CAnim other;
    EXPECT_FALSE(ParseBytes(other, noT));
    EXPECT_EQ(other.GetFrameCount(), 0);
    EXPECT_EQ(other.Width(), -1);
}

TEST(AnimParse, RefusedHeadersKeepThePreviousClip) {
    const auto good = GreyClip(4, 4, 3);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Cases 0 to 3 are one-frame clips damaged by the Put32 calls below, in the same order; the
    // others are a 4x4 clip holding an 8x4 record and a 43-byte header that stops inside the
    // frame-count field at offset 40.
    std::vector<Case> cases = {
        {"version 2", GreyClip(4, 4, 1)},
        {"kind 0", GreyClip(4, 4, 1)},
        {"negative count", GreyClip(4, 4, 1)},
        {"more frames than the file holds", GreyClip(4, 4, 1)},
        {"frame of another size", MakeAnim(4, 4, {UniformRecord(8, 4, 0x11, 0x820)})},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 43)},
    };
    Put32(cases[0].file, 20, 2);
    Put32(cases[1].file, 24, 0);
    Put32(cases[2].file, 40, -1);
    Put32(cases[3].file, 40, 1000);
    // A fresh CAnim per case loads the three-frame clip first, so the checks show that a refused
    // header leaves its count, size and decodable frames untouched.
    for (const Case& c : cases) {
        CAnim anim;
        ASSERT_TRUE(ParseBytes(anim, good));
        EXPECT_FALSE(ParseBytes(anim, c.file)) << c.what;
        EXPECT_EQ(anim.GetFrameCount(), 3) << c.what;
        EXPECT_EQ(anim.Width(), 4) << c.what;
        ASSERT_NE(anim.Frame(2), nullptr);
        EXPECT_TRUE(anim.Frame(2)->CanDecode()) << c.what;
    }
    CAnim anim;
    // A null buffer of length zero is refused as well.
    EXPECT_FALSE(anim.Parse(nullptr, 0));
}

TEST(AnimParse, ZeroFramesLoads) {
    CAnim anim;
    // A header with zero frames parses successfully, but DrawFrame then has nothing to draw and
    // returns false; Load reports such a file as holding no frames (see the damage test).
    EXPECT_TRUE(ParseBytes(anim, MakeAnimHeader(160, 100, 0)));
    EXPECT_EQ(anim.GetFrameCount(), 0);
    Surface s(160, 100);
    EXPECT_FALSE(anim.DrawFrame(s, 0, 0, 4));
}

TEST(AnimParse, RefusedRecordDoesNotFailTheLoad) {
    auto bad = UniformRecord(4, 4, 0x11, 0x820);
    Put32(bad, 40, 5);  // luma bits
    // Only the middle record is damaged, yet Parse succeeds and still counts all three frames.
    const auto file =
        MakeAnim(4, 4, {UniformRecord(4, 4, 0x22, 0x820), bad, UniformRecord(4, 4, 0x33, 0x820)});
    CAnim anim;
    EXPECT_TRUE(ParseBytes(anim, file));
    EXPECT_EQ(anim.GetFrameCount(), 3);
    EXPECT_TRUE(anim.Frame(0)->CanDecode());
    // The refused record consumes nothing, so the next one is read at the same place.
    EXPECT_FALSE(anim.Frame(1)->HasPlanes());
    // Frame 2 is therefore read from frame 1's bytes and refused the same way, so the good third
    // record is never reached.
    EXPECT_FALSE(anim.Frame(2)->HasPlanes());
}

TEST(AnimParse, RecordsRunningPastTheFileAreRefused) {
    auto file = GreyClip(4, 4, 2);
    // Dropping the last byte leaves frame 1 one byte short; the load still succeeds with only
    // frame 1 refused.
    file.resize(file.size() - 1);
    CAnim anim;
    EXPECT_TRUE(ParseBytes(anim, file));
    EXPECT_TRUE(anim.Frame(0)->CanDecode());
    EXPECT_FALSE(anim.Frame(1)->HasPlanes());
}

TEST(AnimParse, FreeReturnsToEmpty) {
    CAnim anim;
    ASSERT_TRUE(ParseBytes(anim, GreyClip(4, 4, 2)));
    Surface s(4, 4);
    ASSERT_TRUE(anim.DrawFrame(s, 0, 0, 1));
    // Free is called after a draw, so it must also reset the cached current and next indices, not
    // just drop the frames.
    anim.Free();
    EXPECT_EQ(anim.GetFrameCount(), 0);
    EXPECT_EQ(anim.Width(), -1);
    EXPECT_EQ(anim.Height(), -1);
    EXPECT_EQ(anim.CurrentIndex(), -1);
    EXPECT_EQ(anim.NextIndex(), -1);
    EXPECT_EQ(anim.Frame(0), nullptr);
}

TEST(AnimLoad, ThroughTheDataSource) {
    // Each run writes into its own directory under the system temp path; DataSource gets that
    // directory with a trailing slash, and Load gets names relative to it.
    const auto dir = std::filesystem::temp_directory_path() / "kablotz_anim_test";
    std::filesystem::create_directories(dir);
    const auto file = GreyClip(4, 4, 3);
    {
        std::ofstream out(dir / "clip.anm", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    }
    DataSource data(dir.string() + "/");
    CAnim anim;
    EXPECT_TRUE(anim.Load(data, "clip.anm"));
    EXPECT_EQ(anim.GetFrameCount(), 3);
    const Result<void> missing = anim.Load(data, "missing.anm");
    ASSERT_FALSE(missing);
    // rfind at position 0 tests for a prefix: the message starts with the file name and "not ",
    // and the failed Load keeps the three frames already loaded.
    EXPECT_EQ(missing.error().rfind("missing.anm: not ", 0), 0u) << missing.error();
    EXPECT_EQ(anim.GetFrameCount(), 3);
    std::filesystem::remove_all(dir);
}

// Frames 0..9 of uniform neutral grey, each a different grey.
class DrawFrameTest : public ::testing::Test {
  protected:
    // Ten frames of four sub-frames give positions 0 to 39 per pass; all pixels of a frame are
    // equal, so Draw clears the surface and samples pixel (1,1).
    void SetUp() override { ASSERT_TRUE(ParseBytes(anim, GreyClip(4, 4, 10))); }
    uint32_t Draw(uint32_t flags, int position, int subFrames = 4) {
        surface.Clear();
        EXPECT_TRUE(anim.DrawFrame(surface, flags, position, subFrames));
        return surface.At(1, 1);
    }
    CAnim anim;
    Surface surface{4, 4};
};

TEST_F(DrawFrameTest, SubFrameBlends) {
    // Position is frame * subFrames + sub, so 24 to 27 with four sub-frames are frame 6 at 0, 1/4,
    // 1/2 and 3/4 of the way to frame 7. The quarter steps average an averaged pair with one end,
    // and the 0xFCFCFC and 0xFEFEFE masks drop low bits so a channel sum never carries into its
    // neighbour.
    const uint32_t c = Grey(6), n = Grey(7);
    struct Case {
        int position;
        int subFrames;
        uint32_t pixel;
    } cases[] = {
        {24, 4, c},
        {25, 4, ((((n & 0xFCFCFC) + (c & 0xFCFCFC)) >> 1) + (c & 0xFEFEFE)) >> 1},
        {26, 4, Average(n, c)},
        {27, 4, ((((c & 0xFCFCFC) + (n & 0xFCFCFC)) >> 1) + (n & 0xFEFEFE)) >> 1},
        {12, 2, c},
        {13, 2, Average(n, c)},
        {6, 1, c},
    };
    for (const Case& k : cases) EXPECT_EQ(Draw(0, k.position, k.subFrames), k.pixel) << k.position;
}

TEST_F(DrawFrameTest, QuarterStepsBetweenWhiteAndBlack) {
    // White into black: 3/4, 1/2 and 1/4 of the way.
    CAnim bw;
    ASSERT_TRUE(ParseBytes(
        bw, MakeAnim(2, 2, {UniformRecord(2, 2, 0xFF, 0x820), UniformRecord(2, 2, 0x00, 0x820)})));
    Surface s(2, 2);
    // Traced for sub 1: (0xFC + 0) >> 1 = 0x7E, plus 0xFE gives 0x17C, >> 1 = 0xBE; for sub 3: (0
    // + 0xFC) >> 1 = 0x7E, plus 0, >> 1 = 0x3F.
    const uint32_t expected[4] = {0xFFFFFF, 0xBEBEBE, 0x7F7F7F, 0x3F3F3F};
    for (int sub = 0; sub < 4; ++sub) {
        ASSERT_TRUE(bw.DrawFrame(s, 0, sub, 4));
        EXPECT_EQ(s.At(0, 0), expected[sub]) << sub;
    }
}

// The blends' SSE2 twins against the plain loops: pixels with every bit set at random (the top
// byte must not leak in), whole groups of sixteen and of four and every tail, and the extremes
// where a channel sum carries.
TEST(AnimBlend, FastLoopsMatchPlainLoops) {
    std::mt19937 random(11);
    // Counts cover empty input, lengths below and around the vector step sizes, and a 64000-pixel
    // buffer.
    for (size_t count : {0, 1, 3, 4, 7, 16, 21, 35, 64000}) {
        std::vector<uint32_t> c(count), n(count);
        for (size_t i = 0; i < count; ++i) {
            c[i] = random();
            n[i] = random();
        }
        // The first four pixels are forced to all-ones, mixed all-ones and zero, and channel pairs
        // at the carry edge (0xFD + 0x03, 0xFE + 0x02, 0xFF + 0x01), where a wrong carry or a
        // leaking top byte would show.
        if (count >= 4) {
            c[0] = 0xFFFFFFFF, n[0] = 0xFFFFFFFF;
            c[1] = 0xFFFFFFFF, n[1] = 0;
            c[2] = 0, n[2] = 0xFFFFFFFF;
            c[3] = 0x00FDFEFF, n[3] = 0xFF030201;
        }
        using Blend = void (*)(uint32_t*, const uint32_t*, const uint32_t*, size_t);
        const std::pair<Blend, Blend> blends[] = {{BlendHalfPixels, BlendHalfPixelsFast},
                                                  {BlendQuarterPixels, BlendQuarterPixelsFast}};
        for (const auto& [plain, fast] : blends) {
            // The two outputs start from different fill values, so a pixel that either loop leaves
            // unwritten makes them differ.
            std::vector<uint32_t> reference(count, 0xDEADBEEF), twin(count, 0xFEEDF00D);
            plain(reference.data(), c.data(), n.data(), count);
            fast(twin.data(), c.data(), n.data(), count);
            ASSERT_EQ(twin, reference) << "count " << count;
        }
    }
}

TEST_F(DrawFrameTest, NegativePositionWraps) {
    // -1 is position 39: frame 9 three quarters towards frame 0.
    const uint32_t atMinusOne = Draw(0, -1);
    EXPECT_EQ(anim.CurrentIndex(), 9);
    EXPECT_EQ(anim.NextIndex(), 0);
    EXPECT_EQ(atMinusOne, Draw(0, 39));
    // -41 and 79 are each a multiple of 40 away from -1, so they land on the same frame pair and
    // sub-frame.
    EXPECT_EQ(Draw(0, -41), atMinusOne);
    EXPECT_EQ(Draw(0, 79), atMinusOne);
}

TEST_F(DrawFrameTest, CacheDecodesEachFrameOncePerPass) {
    Draw(0, 0);
    EXPECT_EQ(anim.DecodeCount(), 2);  // frame 0 and its following frame
    Draw(0, 0);
    EXPECT_EQ(anim.DecodeCount(), 2);  // same position: nothing
    Draw(0, 4);
    EXPECT_EQ(anim.DecodeCount(), 3);  // exchanged, only frame 2 decoded
    EXPECT_EQ(anim.CurrentIndex(), 1);
    EXPECT_EQ(anim.NextIndex(), 2);
    // Finishing the pass decodes frames 3 to 9 and then frame 0 again as frame 9's next frame at
    // position 36; a whole second pass then costs exactly one decode per frame, ten in all.
    for (int p = 5; p < 40; ++p) Draw(0, p);
    const int64_t afterFirstPass = anim.DecodeCount();
    for (int p = 40; p < 80; ++p) Draw(0, p);
    EXPECT_EQ(anim.DecodeCount() - afterFirstPass, 10);
}

TEST_F(DrawFrameTest, FlagsChangeOnlyWithNewlyDecodedFrames) {
    // Flags take effect when a frame is decoded, so a cached frame keeps the flags it was decoded
    // with; position 8 holds frames 2 and 3, already decoded plain.
    const uint32_t plain = Draw(0, 8);
    EXPECT_EQ(Draw(FRAME_NEGATIVE, 8), plain);  // both frames cached: nothing changes
    EXPECT_EQ(Draw(FRAME_NEGATIVE, 9), Draw(0, 9));
    // Frame 3 was cached plain; its following frame 4 is decoded negative now.
    EXPECT_EQ(Draw(FRAME_NEGATIVE, 12), Grey(3));
    // Frame 4, decoded negative, is now current and stays negative under plain flags, while its
    // new next frame 5 is decoded plain.
    EXPECT_EQ(Draw(0, 16), Grey(4) ^ 0xFFFFFF);
    EXPECT_EQ(Draw(0, 20), Grey(5));
}

TEST_F(DrawFrameTest, DoubleSizeUsesDecodeDouble) {
    // An 8x8 surface is twice the clip's 4x4 size, so DrawFrame decodes with DecodeDouble;
    // position 20 is frame 5 at sub-frame 0, compared against a direct DecodeDouble of that frame.
    Surface big(8, 8);
    ASSERT_TRUE(anim.DrawFrame(big, FRAME_BLOCKY, 20, 4));
    std::vector<uint32_t> expected(64);
    anim.Frame(5)->DecodeDouble(expected.data(), FRAME_BLOCKY);
    EXPECT_EQ(std::vector<uint32_t>(big.Pixels(), big.Pixels() + 64), expected);
    // Back to the clip's own size: the buffers are recreated.
    EXPECT_EQ(Draw(0, 20), Grey(5));
}

TEST_F(DrawFrameTest, RefusesWhatItCannotDraw) {
    // 6x4 matches neither the clip size nor its double; that surface and a zero sub-frame count
    // are refused without writing, so the red fill survives.
    Surface odd(6, 4);
    odd.Clear(Color{1, 0, 0}, odd.GetArea());
    const std::vector<uint32_t> before(odd.Pixels(), odd.Pixels() + 24);
    EXPECT_FALSE(anim.DrawFrame(odd, 0, 0, 4));
    EXPECT_FALSE(anim.DrawFrame(surface, 0, 0, 0));
    EXPECT_EQ(std::vector<uint32_t>(odd.Pixels(), odd.Pixels() + 24), before);

    auto bad = UniformRecord(4, 4, 0x11, 0x820);
    Put32(bad, 20, 9);  // version: refused
    CAnim broken;
    ASSERT_TRUE(ParseBytes(broken, MakeAnim(4, 4, {UniformRecord(4, 4, 0x22, 0x820), bad})));
    Surface s(4, 4);
    s.Clear(Color{0, 1, 0}, s.GetArea());
    const uint32_t green = s.At(0, 0);
    EXPECT_FALSE(broken.DrawFrame(s, 0, 0, 4));  // its following frame is refused
    EXPECT_FALSE(broken.DrawFrame(s, 0, 4, 4));
    EXPECT_EQ(s.At(0, 0), green);
    // DecodeCount stays 0: the refused neighbour is detected before the good frame 0 is decoded.
    EXPECT_EQ(broken.DecodeCount(), 0);
}

TEST_F(DrawFrameTest, UnlockableSurfaceGetsNothing) {
    Surface s(4, 4);
    // With locking disabled, DrawFrame still reports success but writes nothing and takes no lock.
    s.SetLockable(false);
    EXPECT_TRUE(anim.DrawFrame(s, 0, 20, 4));
    EXPECT_EQ(s.At(0, 0), 0u);
    EXPECT_EQ(s.LockCount(), 0);
}

// What the show refuses to play: each damage fails the load, naming the file and the damage; the
// clip keeps what it held.
TEST(AnimLoad, DamagedClipsAreRefusedNamingTheFileAndTheProblem) {
    const auto dir = std::filesystem::temp_directory_path() / "kablotz_anim_damage";
    std::filesystem::create_directories(dir);
    DataSource data(dir.string() + "/");

    // Each 16x16 record is a 56-byte header + 128 luminance + 96 chroma = 280 bytes, and the file
    // is 44 + 4 * 280 = 1164; cut to 582, frame 0 ends at 324 but frame 1 needs to reach 604, so
    // frame 1 is the damaged one.
    const auto good = GreyClip(16, 16, 4);
    auto cut = good;
    cut.resize(cut.size() / 2);
    const size_t record = UniformRecord(16, 16, 0, 0).size();
    auto negative = good;  // frame 2 claims to be run-length coded in -8 bytes
    // The offsets add the 44-byte clip header and two records to frame 2's own fields at 24
    // (flags) and 52 (record size).
    Put32(negative, 44 + 2 * record + 24, static_cast<int32_t>(kFrameRunLength));
    Put32(negative, 44 + 2 * record + 52, -8);
    auto garbled = good;  // frame 1 has 5 luminance bits
    Put32(garbled, 44 + record + 40, 5);
    auto huge = good;
    Put32(huge, 32, 1 << 30);  // header width
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string error;
    } cases[] = {
        {"cut in half", cut, "frame 1 of 4 is damaged"},
        {"negative record size", negative, "frame 2 of 4 is damaged"},
        {"garbled record", garbled, "frame 1 of 4 is damaged"},
        {"no frames", MakeAnimHeader(4, 4, 0), "holds no frames"},
        {"header width 2^30", huge, "not a clip, or its header is damaged"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(dir / "clip.anm", std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.file.data()),
                      static_cast<long>(c.file.size()));
        }
        CAnim anim;
        // Each case starts from a loaded good clip, so the last check proves a refused Load keeps
        // its four frames; the error is the file name, a colon and the damage.
        ASSERT_TRUE(anim.Parse(good.data(), good.size()));
        const Result<void> loaded = anim.Load(data, "clip.anm");
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error(), "clip.anm: " + c.error) << c.what;
        EXPECT_EQ(anim.GetFrameCount(), 4) << c.what;
    }
    std::filesystem::remove_all(dir);
}
