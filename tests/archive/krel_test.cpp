#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/krel_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t value, size_t n) {
    return Bytes(n, value);
}

// Deterministic noise: LZW finds little in it, so nearly every byte costs a code and the
// dictionary fills (and is cleared) often.
Bytes Noise(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// Words from a small vocabulary: compressible like the show's text and module data.
Bytes Text(size_t n) {
    static const char* const kWords[] = {"demo ",  "scene ", "pixel ", "tunnel ", "blob ",
                                         "music ", "order ", "row ",   "frame ",  "the "};
    Bytes out;
    uint32_t seed = 7;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char* w = kWords[(seed >> 16) % 10];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

struct Compressed {
    Bytes block;
    std::string printed;
};

Compressed Compress(const Bytes& input) {
    std::string reported;
    Bytes block =
        KrelCompress(input.data(), input.size(), [&](std::string_view text) { reported += text; });
    return {std::move(block), reported};
}

// Writes codes the way the compressor does, with the width the decompressor expects for
// each (it widens one string earlier than the compressor).
class StreamWriter {
  public:
    explicit StreamWriter(int32_t length) {
        bytes_ = {'K', 'R', 'E', 'L'};
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    void Put(int code, int width) {
        for (int bit = 0; bit < width; ++bit, ++bits_) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if (code & (1 << bit)) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
        }
    }
    const Bytes& Block() const { return bytes_; }

  private:
    Bytes bytes_;
    size_t bits_ = 0;
};

int DecoderWidth(int next) {
    return next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
}

}  // namespace

struct RoundTripCase {
    const char* name;
    Bytes input;
};

class KrelRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(KrelRoundTrip, DecodesToTheInputAndStartsWithTheClearCode) {
    const Bytes& input = GetParam().input;
    const Compressed c = Compress(input);
    ASSERT_GE(c.block.size(), 10u);
    EXPECT_EQ(std::memcmp(c.block.data(), "KREL", 4), 0);
    EXPECT_EQ(c.block[4] | c.block[5] << 8 | c.block[6] << 16 | c.block[7] << 24,
              static_cast<int>(input.size()));
    EXPECT_EQ(c.block[8], 0x00);  // the clear code's low eight bits
    EXPECT_TRUE(c.block[9] & 0x80);
    const auto back = KrelDecompress(c.block.data(), c.block.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, input);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KrelRoundTrip,
    testing::Values(RoundTripCase{"Empty", {}}, RoundTripCase{"OneByte", {0xAB}},
                    RoundTripCase{"ThreeEqualBytes", {'a', 'a', 'a'}},
                    RoundTripCase{"TextOver64KiB", Text(70000)},
                    // 30000 noisy bytes take far more than 4094 codes: several clears.
                    RoundTripCase{"DictionaryResets", Noise(30000, 1)},
                    RoundTripCase{"AllByteValues", Noise(256 * 40, 99)},
                    RoundTripCase{"RunOfOneByte", Repeat(0x55, 200000)}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(Krel, ThreeEqualBytesUseTheCodeNotYetInTheDictionary) {
    // Codes 256, 'a', 258, 257 at nine bits each, least significant bit first.
    const Compressed c = Compress({'a', 'a', 'a'});
    const Bytes expected = {'K', 'R', 'E', 'L', 3, 0, 0, 0, 0x00, 0xC3, 0x10, 0x30, 0x10};
    EXPECT_EQ(c.block, expected);
}

TEST(Krel, ProgressPrintsOneDotPerTenth) {
    struct Case {
        size_t n;
        const char* dots;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "."}, Case{3, "..."}, Case{10, ".........."},
                          Case{12345, ".........."}}) {
        EXPECT_EQ(Compress(Text(c.n)).printed, c.dots) << c.n << " bytes";
    }
}

TEST(Krel, LongRunCutsMatchesAtTheSlotSizeAndSaysAiee) {
    // A run of one byte grows the match by one byte per string; after about half a megabyte
    // the dictionary knows a string as long as a slot and the match has to be cut.
    const Bytes run = Repeat(0, 1100000);
    const Compressed c = Compress(run);
    const std::string dots = std::string(10, '.');
    std::string rest = c.printed;
    for (char dot : dots) rest.erase(rest.find(dot), 1);
    EXPECT_FALSE(rest.empty());
    for (size_t at = 0; at < rest.size(); at += 5) EXPECT_EQ(rest.substr(at, 5), "Aiee\n");
    const auto back = KrelDecompress(c.block.data(), c.block.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, run);
}

TEST(Krel, ClearCodeInTheMiddleDropsTheWidthBackToNine) {
    // Clear, 'x', clear again, 'y', end: all at nine bits.
    StreamWriter s(2);
    for (int code : std::initializer_list<int>{256, 'x', 256, 'y', 257}) s.Put(code, 9);
    const auto out = KrelDecompress(s.Block().data(), s.Block().size());
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, (Bytes{'x', 'y'}));
}

TEST(Krel, RefusesDamagedBlocks) {
    const Bytes good = Compress(Text(3000)).block;
    struct Case {
        const char* what;
        Bytes block;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 8)});
    Bytes magic = good;
    magic[3] = 'X';
    cases.push_back({"wrong magic", magic});
    Bytes longer = good;
    longer[4] += 1;  // one byte more recorded than the stream delivers
    cases.push_back({"recorded length too long", longer});
    Bytes shorter = good;
    shorter[4] -= 1;  // the output would run past the recorded length
    cases.push_back({"recorded length too short", shorter});
    Bytes negative = good;
    negative[7] = 0x80;
    cases.push_back({"negative length", negative});
    Bytes huge = good;
    huge[7] = 0x7F;
    cases.push_back({"length no stream can reach", huge});
    {
        StreamWriter s(1);
        s.Put('a', 9);  // no clear code first
        s.Put(257, 9);
        cases.push_back({"no leading clear code", s.Block()});
    }
    {
        StreamWriter s(4);
        for (int code : std::initializer_list<int>{256, 'a', 300, 257}) s.Put(code, 9);
        cases.push_back({"code above next", s.Block()});
    }
    {
        StreamWriter s(2);
        for (int code : std::initializer_list<int>{256, 300}) s.Put(code, 9);
        cases.push_back({"string code right after a clear", s.Block()});
    }
    {
        // Each code equals next: strings "aa", "aaa", ... until one would not fit a slot.
        StreamWriter s(606651);  // what the codes would give if they were allowed
        s.Put(256, 9);
        s.Put('a', 9);
        for (int next = 258; next < 258 + 1100; ++next) s.Put(next, DecoderWidth(next));
        s.Put(257, DecoderWidth(258 + 1100));
        cases.push_back({"string longer than a slot", s.Block()});
    }
    {
        // 'a' over and over adds "aa" each time until all 4096 slots are used.
        StreamWriter s(3840);  // one 'a' per code
        s.Put(256, 9);
        s.Put('a', 9);
        for (int next = 258; next <= 4096; ++next) s.Put('a', DecoderWidth(next));
        s.Put(257, 12);
        cases.push_back({"code after the dictionary is full", s.Block()});
    }
    Bytes noEnd = good;
    noEnd.resize(noEnd.size() - 3);
    cases.push_back({"no end code", noEnd});

    for (const Case& c : cases)
        EXPECT_FALSE(KrelDecompress(c.block.data(), c.block.size()).has_value()) << c.what;
}

TEST(Krel, EveryTruncationIsRefusedWithoutReadingPastTheBlock) {
    const Bytes block = Compress(Text(500)).block;
    for (size_t n = 0; n < block.size() - 1; ++n) {
        // A copy of exactly n bytes, so that a read past it is caught by the sanitizer.
        const Bytes prefix(block.begin(), block.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(KrelDecompress(prefix.data(), prefix.size()).has_value()) << n;
    }
}
