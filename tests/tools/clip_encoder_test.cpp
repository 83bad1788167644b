/*
 * Tests the clip encoder by building frames with EncodeAnim, parsing the bytes back with CAnim and
 * decoding them to packed 0x00RRGGBB pixels for comparison with the source surface. The run-length
 * coder is checked on its own, both for round trips and for exact coded sizes. The rest covers
 * when the luminance plane is run-length coded, file size, exact recovery of table colours, PSNR
 * floors, the mean of dithered grey, the last block of an odd block count, and which inputs are
 * refused. The helpers DecodedFrame, Psnr, TestCard and RecordFlags are shared by the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "anim/anim.h"
#include "anim/ycrcb.h"
#include "lib/clip_encoder.h"

namespace {

// Parses the whole file on every call. If the frame is missing, the failure is recorded and the
// zero-filled buffer of Width()*Height() pixels is returned anyway, so the caller's comparison
// fails instead of crashing.
std::vector<uint32_t> DecodedFrame(const std::vector<uint8_t>& file, int index) {
    CAnim anim;
    EXPECT_TRUE(anim.Parse(file.data(), file.size()));
    const CYCrCbFrame* frame = anim.Frame(index);
    EXPECT_TRUE(frame && frame->CanDecode());
    std::vector<uint32_t> out(static_cast<size_t>(anim.Width()) * anim.Height());
    if (frame) frame->Decode(out.data(), 0);
    return out;
}

// Compares the blue, green and red bytes (shifts 0, 8 and 16) and ignores the top byte, so the MSE
// divides by three samples per pixel. For example, an MSE of 54 gives 10*log10(65025/54), about
// 30.8 dB. Identical pictures return 99 instead of infinity. The loop runs over decoded.size(), so
// the original must hold at least that many pixels.
double Psnr(const Surface& original, const std::vector<uint32_t>& decoded) {
    double sse = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const double d = static_cast<double>(original.Pixels()[i] >> shift & 255) -
                             static_cast<double>(decoded[i] >> shift & 255);
            sse += d * d;
        }
    const double mse = sse / (3.0 * static_cast<double>(decoded.size()));
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A test card: a smooth colour field, a grey ramp band and a few hard-edged boxes.
Surface TestCard(int w, int h, int phase) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red ramps from 0 at the left edge to 255 at the right edge; dividing by w - 1 needs
            // a width of at least 2.
            uint32_t r = static_cast<uint32_t>((x * 255) / (w - 1));
            uint32_t g = static_cast<uint32_t>((y * 255) / (h - 1));
            // Blue swings between 28 and 228 along diagonals, and phase shifts the wave so two
            // cards differ.
            uint32_t b = static_cast<uint32_t>(128 + 100 * std::sin((x + y + phase) * 0.1));
            // A grey ramp over the seven rows h/2+1 to h/2+7.
            if (y > h / 2 && y < h / 2 + 8) r = g = b = static_cast<uint32_t>((x * 255) / (w - 1));
            // A red box covering x 11..24 and y 6..19, with the blue box below covering x 41..50
            // and y 31..40; both give hard edges.
            if (x > 10 && x < 25 && y > 5 && y < 20) r = 250, g = 20, b = 30;
            if (x > 40 && x < 51 && y > 30 && y < 41) r = 10, g = 40, b = 220;
            s.At(x, y) = r << 16 | g << 8 | b;
        }
    return s;
}

// Reads the first frame record, which starts right after the file header. The tests expect the low
// byte of its flags to be 1 when the luminance plane is run-length coded and 0 otherwise.
uint8_t RecordFlags(const std::vector<uint8_t>& file) {
    FrameHeader h;
    EXPECT_TRUE(ReadFrameHeader(file.data() + kAnimHeaderSize, file.size() - kAnimHeaderSize, &h));
    return static_cast<uint8_t>(h.flags);
}

}  // namespace

TEST(RunLengthEncode, RoundTripsAndSizes) {
    struct Case {
        std::vector<uint8_t> plain;
        size_t codedSize;
    };
    // A zero codedSize skips the size check, so the empty case and the mixed case are only
    // round-tripped. {5,5,5,6} needs 4 bytes, one fewer than a single literal of all four would
    // cost.
    std::vector<Case> cases = {
        {{}, 0},           {std::vector<uint8_t>(300, 0x11), 6},  // fills of 127, 127 and 46
        {{1, 2, 3}, 4},    {{1, 1, 2}, 4},  // a pair is cheaper inside a literal
        {{5, 5, 5, 6}, 4},
    };
    std::vector<uint8_t> distinct(200);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i);
    // 128 + 74 bytes: each literal costs its count byte plus its bytes.
    cases.push_back({distinct, 202});  // literals of 127 and 73
    std::vector<uint8_t> mixed;
    // Groups of seven bytes; every third group varies byte by byte and the others repeat 9, so
    // fills and literals alternate.
    for (int i = 0; i < 1000; ++i)
        mixed.push_back(static_cast<uint8_t>((i / 7) % 3 == 0 ? i * 31 : 9));
    cases.push_back({mixed, 0});
    for (const Case& c : cases) {
        const auto coded = RunLengthEncode(c.plain.data(), c.plain.size());
        if (c.codedSize) {
            EXPECT_EQ(coded.size(), c.codedSize);
        }
        // The spare byte means a decoder that produces too much reports a count above the plain
        // size; the spare byte is dropped before the contents are compared.
        std::vector<uint8_t> back(c.plain.size() + 1, 0xEE);
        EXPECT_EQ(RunLengthDecode(coded.data(), coded.size(), back.data(), back.size()),
                  c.plain.size());
        back.pop_back();
        EXPECT_EQ(back, c.plain);
    }
}

TEST(EncodeAnim, RunLengthChoice) {
    Surface flat(32, 16);
    flat.Clear(Color{0.2f, 0.5f, 0.7f}, flat.GetArea());
    Surface noise(32, 16);
    uint32_t seed = 12345;
    for (int i = 0; i < 32 * 16; ++i) {
        // A linear congruential step; bits 8 to 31 become a colour with nothing run-length coding
        // can gain from.
        seed = seed * 1103515245u + 12345u;
        noise.Pixels()[i] = seed >> 8 & 0xFFFFFF;
    }
    using Rle = AnimEncodeOptions::Rle;
    struct Case {
        const Surface* frame;
        Rle rle;
        uint8_t flags;
    } cases[] = {
        {&flat, Rle::Auto, 1}, {&noise, Rle::Auto, 0}, {&noise, Rle::On, 1},
        {&flat, Rle::Off, 0},  {&flat, Rle::On, 1},
    };
    for (const Case& c : cases) {
        AnimEncodeOptions options;
        options.rle = c.rle;
        const auto file = EncodeAnim({*c.frame}, options);
        EXPECT_EQ(RecordFlags(file), c.flags);
        // The coding of the luminance plane never changes the picture.
        options.rle = Rle::Off;
        // The frame decoded from each file must equal the same frame encoded with Off.
        EXPECT_EQ(DecodedFrame(file, 0), DecodedFrame(EncodeAnim({*c.frame}, options), 0));
    }
}

TEST(EncodeAnim, FileLayout) {
    const auto file = EncodeAnim({TestCard(160, 100, 0), TestCard(160, 100, 5)}, {});
    CAnim anim;
    ASSERT_TRUE(anim.Parse(file.data(), file.size()));
    EXPECT_EQ(anim.GetFrameCount(), 2);
    EXPECT_EQ(anim.Width(), 160);
    EXPECT_EQ(anim.Height(), 100);
    AnimEncodeOptions raw;
    raw.rle = AnimEncodeOptions::Rle::Off;
    EXPECT_EQ(EncodeAnim({TestCard(160, 100, 0)}, raw).size(), kAnimHeaderSize + 14056);
}

TEST(EncodeAnim, TableColoursComeBackExactly) {
    // Each 2x2 block holds four samples under one code, none of them clamped.
    Surface s(16, 16);
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 8; ++bx) {
            // The two fields step by 2 across the blocks. For bx = by = 0 the code is 26<<6 | 25 =
            // 1689, and table index 1689<<4 | 5 = 27029 picks its first sample.
            const uint32_t code = static_cast<uint32_t>((26 + by * 2) << 6 | (25 + bx * 2));
            for (int i = 0; i < 4; ++i)
                s.At(bx * 2 + (i & 1), by * 2 + i / 2) =
                    ColourTable[code << 4 | static_cast<uint32_t>(5 + (bx + by + i) % 6)];
        }
    for (bool dither : {false, true}) {
        AnimEncodeOptions options;
        options.dither = dither;
        const auto decoded = DecodedFrame(EncodeAnim({s}, options), 0);
        // Streaming dither labels a failure with the setting that produced it.
        EXPECT_EQ(decoded, std::vector<uint32_t>(s.Pixels(), s.Pixels() + 256)) << dither;
    }
}

TEST(EncodeAnim, RoundTripQuality) {
    const Surface card = TestCard(160, 100, 3);
    AnimEncodeOptions plain;
    plain.dither = false;
    const double psnrPlain = Psnr(card, DecodedFrame(EncodeAnim({card}, plain), 0));
    const double psnrDither = Psnr(card, DecodedFrame(EncodeAnim({card}, {}), 0));
    EXPECT_GT(psnrPlain, 29.0);   // measured 30.8
    // The dithered floor is 2 dB lower than the plain one.
    EXPECT_GT(psnrDither, 27.0);  // measured 29.1
}

TEST(EncodeAnim, DitheringKeepsTheMeanOfAnInBetweenGrey) {
    // 140 lies between the neutral greys of samples 8 (130) and 9 (149).
    Surface grey(64, 64);
    // 0x8C is 140 in each channel.
    for (int i = 0; i < 64 * 64; ++i) grey.Pixels()[i] = 0x8C8C8C;
    AnimEncodeOptions options;
    const auto decoded = DecodedFrame(EncodeAnim({grey}, options), 0);
    double sum = 0;
    // Each decoded pixel counts as the mean of its three channels.
    for (uint32_t p : decoded) sum += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3.0;
    EXPECT_NEAR(sum / static_cast<double>(decoded.size()), 140.0, 1.0);
}

TEST(EncodeAnim, OddBlockCountKeepsTheLastBlock) {
    // 6x6 has nine blocks; the ninth code loses its low four bits in the file.
    for (uint32_t code : {30u << 6 | 32u, 40u << 6 | 21u}) {
        Surface s(6, 6);
        // Every pixel is sample 9 of one code, so each of the nine blocks carries the same code.
        for (int i = 0; i < 36; ++i) s.Pixels()[i] = ColourTable[code << 4 | 9];
        AnimEncodeOptions options;
        options.dither = false;
        const auto decoded = DecodedFrame(EncodeAnim({s}, options), 0);
        // Pixels 28, 29, 34 and 35 are x 4..5, y 4..5: the ninth block.
        for (int i : {28, 29, 34, 35}) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>(decoded[static_cast<size_t>(i)] >> shift & 255);
                const int b = static_cast<int>(s.Pixels()[i] >> shift & 255);
                // 30<<6 | 32 has zero low bits and must come back exactly; 40<<6 | 21 has low bits
                // 5 and is allowed to drift.
                if ((code & 15) == 0) {
                    EXPECT_EQ(a, b);
                } else {
                    EXPECT_NEAR(a, b, 40) << std::hex << code;  // Cb 21 shown as 16
                }
            }
        }
    }
}

TEST(EncodeAnim, RefusesWhatCannotBeCoded) {
    AnimEncodeOptions block4;
    block4.blockSize = 4;
    const std::vector<Surface> good = {Surface(4, 4)};
    // Refused: no frames, an odd width, an odd height, a 0x0 surface, and frames of differing
    // sizes.
    EXPECT_THROW(EncodeAnim({}, {}), std::invalid_argument);
    EXPECT_THROW(EncodeAnim({Surface(5, 4)}, {}), std::invalid_argument);
    EXPECT_THROW(EncodeAnim({Surface(4, 3)}, {}), std::invalid_argument);
    EXPECT_THROW(EncodeAnim({Surface(0, 0)}, {}), std::invalid_argument);
    EXPECT_THROW(EncodeAnim({Surface(4, 4), Surface(6, 4)}, {}), std::invalid_argument);
    // blockSize 4 is refused even for a 4x4 surface, while the defaults accept it.
    EXPECT_THROW(EncodeAnim(good, block4), std::invalid_argument);
    EXPECT_NO_THROW(EncodeAnim(good, {}));
}
