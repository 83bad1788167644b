// Full-screen flashes: the brightness of a frame, the count of flashes in sequences of frames,
// and the softener that keeps them out while leaving steady and slowly changing frames alone.
#include "show/flashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 20;

Surface Grey(int level) {
    Surface frame(kWidth, kHeight);
    const auto v = static_cast<uint32_t>(level);
    for (int i = 0; i < kWidth * kHeight; ++i) frame.Pixels()[i] = v << 16 | v << 8 | v;
    return frame;
}

// A picture whose mean is about `level`: a left half at level - 20 and a right half at
// level + 20 with a diagonal ramp, so that scaling it has structure to keep.
Surface Scene(int level) {
    Surface frame(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int v = std::clamp(level + (x < kWidth / 2 ? -20 : 20) + (x + y) % 5 - 2, 0, 255);
            const auto u = static_cast<uint32_t>(v);
            frame.At(x, y) = u << 16 | (u * 3 / 4) << 8 | (255 - u) / 2;
        }
    }
    return frame;
}

// A sequence of uniform grey frames given by their levels.
struct Sequence {
    const char* what;
    std::vector<int> levels;
    int flashes;  // as the counter must see them
};

std::vector<int> Repeat(int level, int frames) {
    return std::vector<int>(static_cast<size_t>(frames), level);
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> Ramp(int from, int step, int frames) {
    std::vector<int> v;
    for (int i = 0; i < frames; ++i) v.push_back(std::clamp(from + i * step, 0, 255));
    return v;
}

std::vector<int> Pulses(int count, int gap) {
    std::vector<int> v = Repeat(30, gap);
    for (int i = 0; i < count; ++i) {
        const std::vector<int> pulse = Join({Repeat(220, 3), Ramp(180, -50, 4), Repeat(30, gap)});
        v.insert(v.end(), pulse.begin(), pulse.end());
    }
    return v;
}

const std::vector<Sequence>& Sequences() {
    static const std::vector<Sequence> sequences = {
        {"steady", Repeat(128, 40), 0},
        {"black", Repeat(0, 10), 0},
        {"one flash", Join({Repeat(20, 20), Repeat(240, 4), Repeat(20, 20)}), 1},
        {"a cut to a bright picture that stays", Join({Repeat(10, 10), Repeat(200, 30)}), 1},
        {"slow rise, 15 a frame (45 within 3 frames)", Ramp(0, 15, 20), 0},
        {"slow fall", Ramp(255, -40, 10), 0},
        {"61 over 3 frames: the edge of the window", Join({Repeat(50, 5), {70, 90, 111}}), 1},
        {"61 over 4 frames: outside the window",
         Join({Repeat(50, 5), {65, 80, 95, 111}, Repeat(111, 5)}), 0},
        {"exactly 60 in one frame", Join({Repeat(50, 5), Repeat(110, 5)}), 0},
        {"61 in one frame", Join({Repeat(50, 5), Repeat(111, 5)}), 1},
        {"a rise measured from a dark frame just before",
         Join({Repeat(100, 5), {30}, Repeat(100, 5)}), 1},
        {"repeated flashes, once a second", Pulses(6, 53), 6},
        {"flashes one dark frame apart are two", Join({Repeat(0, 4), {200, 0, 200, 0, 0}}), 2},
        {"a flicker held high is one", Join({Repeat(0, 4), {200, 150, 200, 150, 200}}), 1},
    };
    return sequences;
}

}  // namespace

TEST(FlashMeasure, BrightnessIsTheMeanRec601Luma) {
    EXPECT_DOUBLE_EQ(MeanBrightness(Grey(0)), 0.0);
    EXPECT_DOUBLE_EQ(MeanBrightness(Grey(255)), 255.0);
    EXPECT_DOUBLE_EQ(MeanBrightness(Grey(77)), 77.0);
    Surface frame(4, 2);
    frame.Pixels()[0] = 0xFF0000;     // red: 0.299 * 255
    frame.Pixels()[1] = 0x00FF00;     // green: 0.587 * 255
    frame.Pixels()[2] = 0x0000FF;     // blue: 0.114 * 255
    frame.Pixels()[3] = 0xFF000000u;  // the top byte is not a colour
    EXPECT_NEAR(MeanBrightness(frame), 255.0 / 8, 1e-9);
    EXPECT_DOUBLE_EQ(MeanBrightness(nullptr, 0), 0.0);
}

TEST(FlashMeasure, ChannelSumsMatchThePlainLoop) {
    std::mt19937 random(5);
    std::vector<uint32_t> pixels(64000 + 3);
    for (uint32_t& p : pixels) p = random();
    for (const size_t count :
         {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{64000}, pixels.size()}) {
        const ChannelSums fast = SumChannels(pixels.data(), count);
        const ChannelSums plain = SumChannelsReference(pixels.data(), count);
        EXPECT_EQ(fast.red, plain.red) << count;
        EXPECT_EQ(fast.green, plain.green) << count;
        EXPECT_EQ(fast.blue, plain.blue) << count;
    }
    // All white at the largest sizes the console has: no lane overflows.
    std::vector<uint32_t> white(1280 * 800, 0xFFFFFFFFu);
    const ChannelSums sums = SumChannels(white.data(), white.size());
    EXPECT_EQ(sums.red, 255ull * white.size());
    EXPECT_EQ(sums.blue, 255ull * white.size());
}

TEST(FlashMeasure, CountsOneFlashPerRise) {
    for (const Sequence& s : Sequences()) {
        SCOPED_TRACE(s.what);
        FlashCounter counter;
        int starts = 0;
        for (const int level : s.levels) starts += counter.AddFrame(Grey(level)) ? 1 : 0;
        EXPECT_EQ(counter.Count(), s.flashes);
        EXPECT_EQ(starts, s.flashes);
    }
}

TEST(FlashSoftener, LeavesNoFlashAndSteadyOrSlowFramesUntouched) {
    for (const Sequence& s : Sequences()) {
        SCOPED_TRACE(s.what);
        FlashSoftener softener;
        FlashCounter after;
        Surface softened;
        int changed = 0;
        for (const int level : s.levels) {
            const Surface frame = Grey(level);
            const Surface& shown = softener.Soften(frame, softened);
            if (&shown != &frame) ++changed;
            after.AddFrame(shown);
            // Softening only ever darkens, and never more than down to the previous frame's
            // brightness plus one step.
            EXPECT_LE(MeanBrightness(shown), level + 1e-9);
        }
        EXPECT_EQ(after.Count(), 0);
        // Only frames that rise faster than a step a frame are touched.
        int steepest = 0;
        for (size_t i = 1; i < s.levels.size(); ++i)
            steepest = std::max(steepest, s.levels[i] - s.levels[i - 1]);
        if (steepest <= kSoftStep) {
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_GT(changed, 0);
        }
    }
}

// A cut from a dark scene to a bright one stays a cut: the new picture is there from its first
// frame, darker, and comes back whole within a few frames; the way back down is not touched.
TEST(FlashSoftener, ACutKeepsItsPictureAndCatchesUp) {
    const Surface dark = Scene(30);
    const Surface bright = Scene(170);
    FlashSoftener softener;
    Surface softened;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(&softener.Soften(dark, softened), &dark);
    std::vector<uint32_t> expected(static_cast<size_t>(kWidth) * kHeight);
    double previous = MeanBrightness(dark);
    int frames = 0;
    for (;;) {
        const Surface& shown = softener.Soften(bright, softened);
        if (&shown == &bright) break;
        ASSERT_LT(++frames, 12);
        // The bright picture scaled by one factor: its structure is all there.
        const double brightness = MeanBrightness(shown);
        EXPECT_LE(brightness, previous + kSoftStep + 0.5);
        EXPECT_GT(brightness, previous + kSoftStep - 2.0);
        int factor = -1;
        for (int k = 0; k <= 256 && factor < 0; ++k) {
            ScaleChannelsReference(bright.Pixels(), expected.data(), expected.size(), k);
            if (std::equal(expected.begin(), expected.end(), shown.Pixels())) factor = k;
        }
        EXPECT_GE(factor, 0) << "frame " << frames << " is not the picture scaled";
        previous = brightness;
    }
    EXPECT_GE(frames, 4);  // about 95 levels at 18 a frame
    EXPECT_EQ(&softener.Soften(dark, softened), &dark);
}

// Pixel for pixel the same as the table loop, for every factor, odd counts and top bytes set.
TEST(FlashSoftener, FastScaleMatchesTheTableLoop) {
    std::mt19937 random(17);
    std::vector<uint32_t> source(64000 + 5);
    for (uint32_t& p : source) p = random();
    std::vector<uint32_t> fast(source.size());
    std::vector<uint32_t> plain(source.size());
    for (int factor = -3; factor <= 260; ++factor) {
        for (const size_t count : {size_t{1}, size_t{6}, size_t{64000}, source.size()}) {
            std::fill(fast.begin(), fast.end(), 0x12345678u);
            std::fill(plain.begin(), plain.end(), 0x12345678u);
            ScaleChannels(source.data(), fast.data(), count, factor);
            ScaleChannelsReference(source.data(), plain.data(), count, factor);
            ASSERT_EQ(fast, plain) << "factor " << factor << " count " << count;
        }
    }
    // The ends: 256 is the identity, 0 keeps only the top byte.
    ScaleChannels(source.data(), fast.data(), source.size(), 256);
    EXPECT_EQ(fast, source);
    ScaleChannels(source.data(), fast.data(), 1, 0);
    EXPECT_EQ(fast[0], source[0] & 0xFF000000u);
}

TEST(FlashSoftener, ResetPassesTheNextFrameAsItIs) {
    FlashSoftener softener;
    Surface softened;
    const Surface black = Grey(0);
    const Surface white = Grey(255);
    softener.Soften(black, softened);
    EXPECT_NE(&softener.Soften(white, softened), &white);
    softener.Reset();
    EXPECT_EQ(&softener.Soften(white, softened), &white);
    EXPECT_DOUBLE_EQ(softener.LastBrightness(), 255.0);
}
