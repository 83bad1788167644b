/*
 * Tests the YCrCb frame layer beneath CAnim: the colour table indexed by a 12-bit chroma code and
 * a 4-bit luminance sample, the run-length decoder, CYCrCbFrame's record parsing and refusals, and
 * its two decoders, Decode at the frame's own size and DecodeDouble at twice that. Records come
 * from the fixture's RecordSpec and PackCodes, so each expected pixel is a ColourTable entry
 * looked up from the code and sample the test wrote. The doubling tests pin down that
 * DecodeDouble's output lags one frame row behind Decode and starts with black rows, and the SSE2
 * row helpers are checked against their plain loops.
 */
#include "anim/ycrcb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "anim_fixture.h"
#include "image/pixel.h"

using namespace animtest;

namespace {

// A table index is the 12-bit block code shifted past the 4-bit sample, so Entry(0x820, 8) reads
// ColourTable[0x8208].
uint32_t Entry(uint32_t code, uint32_t y4) {
    return ColourTable[code << 4 | y4];
}

// Parses a record that must be accepted and consumed whole, then returns the frame for decoding.
CYCrCbFrame ParsedFrame(const std::vector<uint8_t>& record) {
    CYCrCbFrame frame;
    EXPECT_EQ(frame.Parse(record.data(), record.size()), static_cast<int>(record.size()));
    return frame;
}

}  // namespace

TEST(ColourTable, WorkedEntries) {
    // The table is filled by BuildColourTable, so each test builds it before reading entries.
    BuildColourTable();
    struct Case {
        uint32_t index;
        uint32_t pixel;
    } cases[] = {
        {0x8200, 0x000000},                    // neutral, Y4 = 0
        {0x8208, 0x828282},                    // neutral, Y4 = 8
        {0x820F, 0xFFFFFF},                    // neutral, Y4 = 15
        {0x7DF0 | 8, 0x7C877A},                // the grey code is faintly green
        {0x7DF0 | 15, 0xFEFFFD},               //
        {0x7DF0 | 0, 0x000000},                //
        {63u << 10 | 0u << 4 | 15, 0xFFD203},  // red clamped, blue rounded up from 2.6
    };
    for (const Case& c : cases) EXPECT_EQ(ColourTable[c.index], c.pixel) << std::hex << c.index;
}

TEST(ColourTable, MatchesConversionAndTopByteIsClear) {
    BuildColourTable();
    // Every one of the kColourTableSize entries must have a zero top byte, so blends and XORs on
    // pixels never see stray high bits.
    for (uint32_t i = 0; i < kColourTableSize; ++i) {
        ASSERT_EQ(ColourTable[i] >> 24, 0u) << i;
        // Every 97th index is recomputed from its fields: the low 4 bits times 16, the next six
        // bits times 4 and the top six bits times 4. For 0x8208 that gives 128, 128 and 128, which
        // is why code 0x820 is the neutral one.
        if (i % 97 == 0) {
            ASSERT_EQ(ColourTable[i], YCrCbToRGB(static_cast<uint8_t>((i & 15) * 16),
                                                 static_cast<uint8_t>((i >> 4 & 63) * 4),
                                                 static_cast<uint8_t>((i >> 10) * 4)));
        }
    }
}

// The doubling rows' SSE2 twins against the plain loops, for widths around the four-pixel steps
// (the last step needs a right neighbour) and the clips' 160, on pixels with every bit random.
TEST(DoubledRows, FastLoopsMatchPlainLoops) {
    std::mt19937 random(5);
    // Widths 1 and 2 have no full four-pixel step, 5, 6, 9 and 13 leave tails, and 160 is a whole
    // clip row.
    for (int width : {1, 2, 4, 5, 6, 8, 9, 13, 160}) {
        std::vector<uint32_t> p(static_cast<size_t>(width)), q(p.size());
        for (size_t i = 0; i < p.size(); ++i) {
            p[i] = random();
            q[i] = random();
        }
        // reference is prefilled and fast is zeroed, so any slot one loop skips shows as a
        // mismatch; MixRow then overwrites both buffers in full.
        std::vector<uint32_t> reference(2 * p.size(), 0xDEADBEEF), fast(reference.size(), 0);
        SmoothRow(p.data(), width, reference.data());
        SmoothRowFast(p.data(), width, fast.data());
        ASSERT_EQ(fast, reference) << "smooth, width " << width;
        MixRow(p.data(), q.data(), width, reference.data());
        MixRowFast(p.data(), q.data(), width, fast.data());
        ASSERT_EQ(fast, reference) << "mix, width " << width;
    }
}

TEST(RunLength, Cases) {
    struct Case {
        std::vector<uint8_t> coded;
        std::vector<uint8_t> plain;
    } cases[] = {
        {{0x85, 0x07}, {7, 7, 7, 7, 7}},                    // fill run
        {{0x03, 1, 2, 3}, {1, 2, 3}},                       // literal run
        {{0x80, 0x55, 0x82, 0x01}, {1, 1}},                 // empty fill takes two bytes
        {{0x00, 0x82, 0x01}, {1, 1}},                       // empty literal takes one byte
        {{0x82, 9, 0x02, 4, 5, 0x81, 6}, {9, 9, 4, 5, 6}},  // runs follow each other
        {{0x83}, {}},                                       // fill without its value byte
        {{0x05, 1, 2}, {1, 2}},                             // literal cut at the coded end
    };
    // As the cases show, a byte with the top bit set is a fill: its low seven bits give how many
    // copies of the following byte to write. Any other byte is a literal of that many following
    // bytes. A fill with no value byte and a literal cut short both stop at the coded end.
    for (const Case& c : cases) {
        // The 0xEE fill past the returned count proves nothing is written beyond it.
        std::vector<uint8_t> out(16, 0xEE);
        const size_t n = RunLengthDecode(c.coded.data(), c.coded.size(), out.data(), out.size());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(n)), c.plain);
        EXPECT_EQ(out[n], 0xEE);
    }
    // A run longer than the plane is cut at its end.
    const uint8_t coded[] = {0xFF, 3, 0x7F, 1};
    std::vector<uint8_t> out(5, 0);
    // 0xFF asks for 127 copies of 3, which are cut to the five-byte plane; decoding stops there
    // and never reaches the literal run 0x7F.
    EXPECT_EQ(RunLengthDecode(coded, sizeof coded, out.data(), out.size()), 5u);
    EXPECT_EQ(out, std::vector<uint8_t>(5, 3));
}

TEST(FrameParse, SizesOf160x100) {
    // Luminance packs two 4-bit samples per byte: 160 * 100 / 2 = 8000. Chroma has one 12-bit code
    // per 2x2 block: 80 * 50 = 4000 codes * 3 / 2 = 6000 bytes.
    EXPECT_EQ(LumaPlaneSize(160, 100), 8000);
    EXPECT_EQ(ChromaPlaneSize(160, 100, 2), 6000);
    const auto record = UniformRecord(160, 100, 0x88, 0x820);
    CYCrCbFrame frame;
    // 14056 = 56-byte header + 8000 + 6000: a raw record consumes exactly its header and its two
    // planes.
    EXPECT_EQ(frame.Parse(record.data(), record.size()), 14056);
    EXPECT_EQ(frame.Luma().size(), 8000u);
    EXPECT_TRUE(frame.CanDecode());
}

TEST(FrameParse, RawRecordSizeFieldHasNoEffect) {
    auto a = UniformRecord(4, 4, 0x3C, 0xA4C);
    auto b = a;
    // A raw record's consumed length comes from its dimensions, so a bogus record-size field at
    // offset 52 changes neither the length nor the planes.
    Put32(b, 52, 12345);
    CYCrCbFrame fa, fb;
    EXPECT_EQ(fa.Parse(a.data(), a.size()), fb.Parse(b.data(), b.size()));
    EXPECT_EQ(fa.Luma(), fb.Luma());
    EXPECT_EQ(fa.Chroma(), fb.Chroma());
}

TEST(FrameParse, RunLengthRecord) {
    RecordSpec s;                             // 4x4: 8 luminance bytes, 4 codes in 6 chroma bytes
    s.flags = kFrameRunLength | 0xFFFF0000u;  // only the lowest byte is examined
    s.luma = {0x85, 0x12, 0x02, 0x34, 0x56, 0x84, 0x77};  // 5 + 2 + 4: the last run is cut
    s.chroma = PackCodes({0x111, 0x222, 0x333, 0x444});
    const auto record = MakeRecord(s);
    CYCrCbFrame frame;
    EXPECT_EQ(frame.Parse(record.data(), record.size()), static_cast<int>(record.size()));
    EXPECT_EQ(frame.Luma(), (std::vector<uint8_t>{0x12, 0x12, 0x12, 0x12, 0x12, 0x34, 0x56, 0x77}));
    EXPECT_EQ(std::vector<uint8_t>(frame.Chroma().begin(), frame.Chroma().begin() + 6), s.chroma);

    // Runs that end early leave the rest of the plane zero.
    s.luma = {0x82, 0x99};
    // Reusing the same frame shows that a new parse replaces the previous record's luminance
    // instead of keeping its 0x12 bytes.
    const auto shortRecord = MakeRecord(s);
    EXPECT_EQ(frame.Parse(shortRecord.data(), shortRecord.size()),
              static_cast<int>(shortRecord.size()));
    EXPECT_EQ(frame.Luma(), (std::vector<uint8_t>{0x99, 0x99, 0, 0, 0, 0, 0, 0}));
}

TEST(FrameParse, Refusals) {
    struct Case {
        const char* what;
        RecordSpec spec;
        int truncateBy = 0;
        int corruptMagicAt = -1;
    };
    // The base is a valid raw 4x4 record; each case changes one field, cuts bytes or flips bit 5
    // of byte 16, and every one must parse to 0 with no planes left.
    auto base = [] {
        RecordSpec s;
        s.luma.assign(8, 0x11);
        s.chroma = PackCodes({1, 2, 3, 4});
        return s;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, int truncate = 0, int magic = -1) {
        Case c{what, base(), truncate, magic};
        change(c.spec);
        cases.push_back(c);
    };
    add(
        "magic", [](RecordSpec&) {}, 0, 16);
    add("flags bit 1", [](RecordSpec& s) { s.flags = 2; });
    add("version", [](RecordSpec& s) { s.version = 2; });
    add("luma bits", [](RecordSpec& s) { s.lumaBits = 8; });
    add("cr bits", [](RecordSpec& s) {
        s.crBits = 5;
        s.cbBits = 5;
    });
    add("cb bits", [](RecordSpec& s) { s.cbBits = 5; });
    add(
        "truncated raw", [](RecordSpec&) {}, 1);
    add("zero width", [](RecordSpec& s) { s.width = 0; });
    add("negative height", [](RecordSpec& s) { s.height = -4; });
    add("zero block size", [](RecordSpec& s) { s.blockSize = 0; });
    add("huge", [](RecordSpec& s) {
        s.width = 1 << 30;
        s.height = 1 << 30;
    });
    add("rle size past the end", [](RecordSpec& s) {
        // With the run-length flag set, the record-size field decides how much is consumed; the
        // values 1000, 60 and -8 are each refused.
        s.flags = 1;
        s.recordSize = 1000;
    });
    add("rle size inside header", [](RecordSpec& s) {
        s.flags = 1;
        s.recordSize = 60;
    });
    add("rle size negative", [](RecordSpec& s) {
        s.flags = 1;
        s.recordSize = -8;
    });
    for (const Case& c : cases) {
        auto record = MakeRecord(c.spec);
        if (c.corruptMagicAt >= 0) record[static_cast<size_t>(c.corruptMagicAt)] ^= 0x20;
        record.resize(record.size() - static_cast<size_t>(c.truncateBy));
        CYCrCbFrame frame;
        EXPECT_EQ(frame.Parse(record.data(), record.size()), 0) << c.what;
        EXPECT_FALSE(frame.HasPlanes()) << c.what;
        EXPECT_FALSE(frame.CanDecode()) << c.what;
    }
    CYCrCbFrame frame;
    // A null buffer and a buffer one byte short of the header are refused too.
    EXPECT_EQ(frame.Parse(nullptr, 0), 0);
    const auto good = MakeRecord(base());
    EXPECT_EQ(frame.Parse(good.data(), kFrameHeaderSize - 1), 0);
    // A refused record after an accepted one leaves no planes of the first behind.
    ASSERT_GT(frame.Parse(good.data(), good.size()), 0);
    auto bad = base();
    bad.width = 64;
    bad.lumaBits = 5;
    const auto badRecord = MakeRecord(bad);
    EXPECT_EQ(frame.Parse(badRecord.data(), badRecord.size()), 0);
    EXPECT_FALSE(frame.HasPlanes());
    std::vector<uint32_t> dst(64 * 4, 7);
    // Decode on a frame without planes leaves the 7-filled destination as it was.
    frame.Decode(dst.data(), 0);
    EXPECT_EQ(dst, std::vector<uint32_t>(64 * 4, 7));
}

// Every flag in both decoders, on a 4x4 frame of luminance bytes 0x4B under code 0xA4C
// (Cr6 41, Cb6 12). DecodeDouble is checked with FRAME_BLOCKY on output rows 4-7, which show
// frame rows 1 and 2 as 2x2 squares.
TEST(FrameDecode, FlagsInBothDecoders) {
    // The tint code sits in the top twelve bits of the flags. Under FRAME_TINT, Decode replaces
    // the chroma with it, while DecodeDouble halves and adds each six-bit field: 50/2 + 41/2 = 45
    // and 50/2 + 12/2 = 31. Under FRAME_FIXED_CHROMA alone, only DecodeDouble uses the tint, and
    // it uses it unmixed.
    const uint32_t tint = 0xCB2u << 20;  // Cr6 50, Cb6 50
    struct Case {
        uint32_t flags;
        uint32_t decodeCode;
        uint32_t doubleCode;
        bool invert;
        bool negative;
    } cases[] = {
        {0, 0xA4C, 0xA4C, false, false},
        {FRAME_NEGATIVE, 0xA4C, 0xA4C, false, true},
        {FRAME_INVERT_LUMA, 0xA4C, 0xA4C, true, false},
        {FRAME_GREY, 0x7DF, 0x7DF, false, false},
        {FRAME_SWAP_CHROMA, 0x329, 0x329, false, false},
        {FRAME_SWAP_CHROMA | FRAME_GREY, 0x7DF, 0x7DF, false, false},
        {FRAME_TINT | tint, 0xCB2, 45 << 6 | 31, false, false},               // mix: 25+20, 25+6
        {FRAME_GREY | FRAME_TINT | tint, 0x7DF, 40 << 6 | 40, false, false},  // 25+15, 25+15
        {FRAME_SWAP_CHROMA | FRAME_TINT | tint, 0xCB2, 31 << 6 | 45, false, false},
        {FRAME_FIXED_CHROMA | tint, 0xA4C, 0xCB2, false, false},
        {FRAME_FIXED_CHROMA | FRAME_TINT | tint, 0xCB2, 0xCB2, false, false},
        {0xCB200021, 0xCB2, 45 << 6 | 31, false, true},
        {FRAME_NEGATIVE | FRAME_INVERT_LUMA, 0xA4C, 0xA4C, true, true},
        {0x000FFF80, 0xA4C, 0xA4C, false, false},  // bits outside the flags are ignored
    };
    // Byte 0x4B gives sample 4 on the left (high nibble) and 11 on the right in every row.
    // FRAME_INVERT_LUMA turns them into 15 - 4 = 11 and 15 - 11 = 4, and FRAME_NEGATIVE XORs the
    // RGB with 0xFFFFFF. Swapping the fields of 0xA4C = 41 << 6 | 12 gives 12 << 6 | 41 = 0x329.
    const CYCrCbFrame frame = ParsedFrame(UniformRecord(4, 4, 0x4B, 0xA4C));
    for (const Case& c : cases) {
        const uint32_t left = c.invert ? 11 : 4;
        const uint32_t right = c.invert ? 4 : 11;
        const uint32_t xorPixel = c.negative ? 0xFFFFFF : 0;
        std::vector<uint32_t> small(16, 0xDEADBEEF);
        frame.Decode(small.data(), c.flags);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(small[static_cast<size_t>(y * 4 + x)],
                          Entry(c.decodeCode, x % 2 ? right : left) ^ xorPixel)
                    << std::hex << c.flags << " at " << x << "," << y;

        std::vector<uint32_t> big(64, 0xDEADBEEF);
        // FRAME_BLOCKY doubles each pixel into a 2x2 square, so output column x shows frame column
        // x / 2.
        frame.DecodeDouble(big.data(), c.flags | FRAME_BLOCKY);
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(big[static_cast<size_t>(y * 8 + x)],
                          Entry(c.doubleCode, (x / 2) % 2 ? right : left) ^ xorPixel)
                    << std::hex << c.flags << " at " << x << "," << y;
    }
}

TEST(FrameDecode, InvertedLumaByte0F) {
    // Byte 0x0F holds samples 0 and 15, and inverting swaps them to 15 and 0.
    const CYCrCbFrame frame = ParsedFrame(UniformRecord(2, 2, 0x0F, 0x820));
    std::vector<uint32_t> out(4);
    frame.Decode(out.data(), FRAME_INVERT_LUMA);
    EXPECT_EQ(out[0], Entry(0x820, 15));
    EXPECT_EQ(out[1], Entry(0x820, 0));
    frame.Decode(out.data(), FRAME_NEGATIVE);
    EXPECT_EQ(out[0], 0xFFFFFFu);  // sample 0, black, negated
    const CYCrCbFrame mid = ParsedFrame(UniformRecord(2, 2, 0x88, 0x820));
    mid.Decode(out.data(), FRAME_NEGATIVE);
    // Sample 8 of the neutral code is 0x828282 (see WorkedEntries), and negating it gives
    // 0x7D7D7D.
    EXPECT_EQ(out[0], 0x7D7D7Du);
}

namespace {

// An 8x8 frame whose samples and codes all differ, for the geometry of both decoders.
struct PatternFrame {
    static constexpr int kW = 8, kH = 8;
    // Samples step by 5 across and 3 down modulo 16, so neighbouring pixels always differ and a
    // pixel read from the wrong place shows up.
    static uint32_t Sample(int x, int y) { return static_cast<uint32_t>(x * 5 + y * 3 + 1) % 16; }
    static uint32_t Code(int bx, int by) {
        // The largest code, block (3,3), is 0x400 + 3 * 0x8C + 3 * 0x47 = 0x679, still within
        // twelve bits.
        return 0x400u + static_cast<uint32_t>(by * 0x8C + bx * 0x47);
    }

    static std::vector<uint8_t> Record() {
        RecordSpec s;
        s.width = kW;
        s.height = kH;
        // Even columns go in the high nibble, the same left-right order as the 4/11 split in
        // FlagsInBothDecoders.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 2)
                s.luma.push_back(static_cast<uint8_t>(Sample(x, y) << 4 | Sample(x + 1, y)));
        std::vector<uint16_t> codes;
        for (int by = 0; by < kH / 2; ++by)
            for (int bx = 0; bx < kW / 2; ++bx)
                codes.push_back(static_cast<uint16_t>(Code(bx, by)));
        s.chroma = PackCodes(codes);
        return MakeRecord(s);
    }

    // Frame row r as DecodeDouble sees it: black for r <= 0, codes of block row (r - 1) / 2.
    static std::vector<uint32_t> LaggedRow(int r) {
        std::vector<uint32_t> row(kW, 0);
        // Rows 0 and above-frame are black; row r pairs its own samples with block row (r - 1) /
        // 2, so rows 1 and 2 use block row 0 and row 3 uses block row 1, one row behind Decode's y
        // / 2.
        if (r <= 0) return row;
        for (int x = 0; x < kW; ++x)
            row[static_cast<size_t>(x)] = Entry(Code(x / 2, (r - 1) / 2), Sample(x, r));
        return row;
    }
};

}  // namespace

TEST(FrameDecode, DecodeGeometry) {
    const CYCrCbFrame frame = ParsedFrame(PatternFrame::Record());
    std::vector<uint32_t> out(64);
    // Plain Decode has no lag: pixel (x,y) takes sample (x,y) and the code of block (x/2, y/2).
    frame.Decode(out.data(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(out[static_cast<size_t>(y * 8 + x)],
                      Entry(PatternFrame::Code(x / 2, y / 2), PatternFrame::Sample(x, y)));
}

TEST(FrameDecode, DoubleLagsOneRowBlocky) {
    const CYCrCbFrame frame = ParsedFrame(PatternFrame::Record());
    std::vector<uint32_t> out(256, 0xDEADBEEF);
    frame.DecodeDouble(out.data(), FRAME_BLOCKY);
    for (int oy = 0; oy < 16; ++oy) {
        // Output rows 0 to 3 map to frame rows -1 and 0 and are black; rows 4 and 5 show frame row
        // 1, and rows 14 and 15 show frame row 6, so frame row 7 never appears.
        const auto src = PatternFrame::LaggedRow(oy / 2 - 1);
        for (int ox = 0; ox < 16; ++ox)
            EXPECT_EQ(out[static_cast<size_t>(oy * 16 + ox)], src[static_cast<size_t>(ox / 2)])
                << ox << "," << oy;
    }
}

TEST(FrameDecode, DoubleSmoothLagsOneRow) {
    const CYCrCbFrame frame = ParsedFrame(PatternFrame::Record());
    std::vector<uint32_t> out(256, 0xDEADBEEF);
    frame.DecodeDouble(out.data(), 0);
    // Horizontal smoothing: even output columns copy pixel j, odd ones average pixels j and j + 1,
    // and the last odd column copies pixel 7 because it has no right neighbour.
    auto smooth = [](const std::vector<uint32_t>& p, int ox) {
        const int j = ox / 2;
        if (ox % 2 == 0 || j == 7) return p[static_cast<size_t>(j)];
        return Average(p[static_cast<size_t>(j)], p[static_cast<size_t>(j + 1)]);
    };
    // Output row 2m is the smoothed frame row m - 1, and row 2m + 1 averages it with smoothed row
    // m; for m = 1 that makes row 2 black and row 3 half of row 1's colours.
    for (int m = 0; m < 8; ++m) {
        const auto upper = PatternFrame::LaggedRow(m - 1);
        const auto lower = PatternFrame::LaggedRow(m);
        for (int ox = 0; ox < 16; ++ox) {
            EXPECT_EQ(out[static_cast<size_t>(2 * m * 16 + ox)], smooth(upper, ox))
                << ox << "," << 2 * m;
            EXPECT_EQ(out[static_cast<size_t>((2 * m + 1) * 16 + ox)],
                      Average(smooth(upper, ox), smooth(lower, ox)))
                << ox << "," << 2 * m + 1;
        }
    }
}

TEST(FrameDecode, Double160x100WritesEveryPixelTopRowsBlack) {
    RecordSpec s;
    s.width = 160;
    s.height = 100;
    // OR with 0x11 sets a bit in both nibbles, so every sample is at least 1.
    for (int i = 0; i < 8000; ++i) s.luma.push_back(static_cast<uint8_t>(i * 37 | 0x11));
    std::vector<uint16_t> codes;
    for (int i = 0; i < 4000; ++i) codes.push_back(static_cast<uint16_t>(0x800 + i % 300));
    s.chroma = PackCodes(codes);
    const CYCrCbFrame frame = ParsedFrame(MakeRecord(s));
    for (uint32_t flags : {0u, FRAME_BLOCKY}) {
        // Prefilling with top byte 0xFF means the top-byte check also catches any pixel left
        // unwritten.
        std::vector<uint32_t> out(320 * 200, 0xFF000000u);
        frame.DecodeDouble(out.data(), flags);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i] >> 24, 0u) << i;
        for (size_t i = 0; i < 3 * 320; ++i) ASSERT_EQ(out[i], 0u) << i;
        // Row 3 is the first with picture; when smoothing it is half-bright.
        const uint32_t full = ColourTable[(codes[0] << 4) | (s.luma[80] >> 4)];
        EXPECT_EQ(out[3 * 320], flags ? 0u : Average(0, full));
        // luma[80] starts frame row 1 (80 bytes per row) and codes[0] is block row 0, the lagged
        // pairing LaggedRow describes; output row 4 shows it at full strength in both modes.
        EXPECT_EQ(out[4 * 320], full);
    }
}

TEST(FrameDecode, WidthTwoDoubles) {
    RecordSpec s;
    s.width = 2;
    s.height = 4;
    s.luma = {0x00, 0x3C, 0x00, 0x00};  // frame row 1: samples 3 and 12
    s.chroma = PackCodes({0x820, 0x820});
    const CYCrCbFrame frame = ParsedFrame(MakeRecord(s));
    std::vector<uint32_t> out(4 * 8);
    frame.DecodeDouble(out.data(), 0);
    const uint32_t p0 = Entry(0x820, 3), p1 = Entry(0x820, 12);
    const uint32_t* row4 = out.data() + 4 * 4;  // smooth(frame row 1)
    EXPECT_EQ(row4[0], p0);
    EXPECT_EQ(row4[1], Average(p0, p1));
    EXPECT_EQ(row4[2], p1);
    // At width two, the last odd column has no right neighbour and repeats p1.
    EXPECT_EQ(row4[3], p1);
}

TEST(FrameDecode, UndecodableFramesLeaveDestinationUntouched) {
    std::vector<std::vector<uint8_t>> records;
    RecordSpec block4;
    block4.width = 8;
    block4.height = 8;
    block4.blockSize = 4;
    block4.luma.assign(32, 0x55);
    // A block size of 4 is given its matching chroma size, and with the odd width 5 below, both
    // records parse but neither decoder may write.
    block4.chroma.assign(static_cast<size_t>(ChromaPlaneSize(8, 8, 4)), 0x82);
    records.push_back(MakeRecord(block4));
    RecordSpec odd;
    odd.width = 5;
    odd.height = 4;
    odd.luma.assign(10, 0x55);
    odd.chroma = PackCodes({1, 2, 3, 4});
    records.push_back(MakeRecord(odd));
    for (const auto& r : records) {
        CYCrCbFrame frame;
        ASSERT_GT(frame.Parse(r.data(), r.size()), 0);
        EXPECT_FALSE(frame.CanDecode());
        std::vector<uint32_t> out(256, 7);
        frame.Decode(out.data(), 0);
        frame.DecodeDouble(out.data(), 0);
        EXPECT_EQ(out, std::vector<uint32_t>(256, 7));
    }
}

TEST(FrameParse, TinyFramesParseButDoNotDecode) {
    for (auto [w, h] : {std::pair{1, 1}, {8, 1}, {1, 8}}) {
        RecordSpec s;
        s.width = w;
        s.height = h;
        // These records carry no chroma bytes yet parse whole, so their chroma planes are empty;
        // they have planes, but CanDecode is false.
        s.luma.assign(static_cast<size_t>(LumaPlaneSize(w, h)), 0x12);
        const auto record = MakeRecord(s);
        CYCrCbFrame frame;
        EXPECT_EQ(frame.Parse(record.data(), record.size()), static_cast<int>(record.size()));
        EXPECT_TRUE(frame.HasPlanes());
        EXPECT_FALSE(frame.CanDecode());
    }
}

TEST(FrameDecode, OddBlockCountStaysInsideThePlane) {
    // 6x6: nine blocks, the ninth code has only its top byte stored.
    RecordSpec s;
    s.width = 6;
    s.height = 6;
    // 6x6 holds 3x3 = 9 blocks, and 9 * 3 / 2 = 13 bytes, so PackCodes drops the ninth code's low
    // byte.
    s.luma.assign(18, 0x77);
    s.chroma = PackCodes({0x820, 0x820, 0x820, 0x820, 0x820, 0x820, 0x820, 0x820, 0xABC});
    ASSERT_EQ(s.chroma.size(), 13u);
    const CYCrCbFrame frame = ParsedFrame(MakeRecord(s));
    std::vector<uint32_t> out(36);
    // Pixel 35 is the bottom-right one: it lies in the ninth block and takes sample 7 from byte
    // 0x77.
    frame.Decode(out.data(), 0);
    EXPECT_EQ(out[35], Entry(0xAB0, 7));  // the missing half-byte reads as 0
    std::vector<uint32_t> big(144);
    // DecodeDouble is only run here, so the test covers it going over the same odd block count
    // without an assertion on its output.
    frame.DecodeDouble(big.data(), 0);
}
