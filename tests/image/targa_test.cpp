#include "image/targa.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A TGA of the given depth from pixels listed top row first (0x00RRGGBB), stored bottom-up
// unless topDown; a 32-bit file gets 0x5A in every fourth byte.
Bytes MakeTga(int width, int height, int depth, const std::vector<uint32_t>& topFirst,
              bool topDown = false) {
    Bytes out(18, 0);
    out[2] = 2;
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(depth);
    out[17] = topDown ? 0x20 : 0x00;
    for (int r = 0; r < height; ++r) {
        const int row = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = topFirst[static_cast<size_t>(row * width + x)];
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
            if (depth == 32) out.push_back(0x5A);
        }
    }
    return out;
}

std::vector<uint32_t> Pixels(const Surface& s) {
    return std::vector<uint32_t>(s.Pixels(), s.Pixels() + s.Width() * s.Height());
}

const std::vector<uint32_t> kTwoByTwo = {0x112233, 0x445566, 0x778899, 0xAABBCC};

// The picture, or nullptr when the loader refuses the file.
std::unique_ptr<Surface> Decode(const Bytes& file) {
    auto decoded = LoadTargaFromMemory(file.data(), file.size());
    return decoded ? std::move(*decoded) : nullptr;
}

}  // namespace

TEST(Targa, BottomUpFileComesOutUpright) {
    const Bytes file = MakeTga(2, 2, 24, kTwoByTwo);
    // The first stored row is the picture's bottom row.
    EXPECT_EQ(file[18 + 2], 0x77);
    const auto s = Decode(file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 2);
    EXPECT_EQ(s->Height(), 2);
    EXPECT_EQ(Pixels(*s), kTwoByTwo);
}

TEST(Targa, DepthsAndOrientationsGiveTheSamePicture) {
    std::vector<uint32_t> picture;
    for (int i = 0; i < 5 * 3; ++i)
        picture.push_back(static_cast<uint32_t>(i * 0x0F1D2B) & 0xFFFFFF);
    for (int depth : {24, 32}) {
        for (bool topDown : {false, true}) {
            const Bytes file = MakeTga(5, 3, depth, picture, topDown);
            const auto s = Decode(file);
            ASSERT_NE(s, nullptr) << depth << " " << topDown;
            EXPECT_EQ(s->Width(), 5);
            EXPECT_EQ(s->Height(), 3);
            // The fourth source byte (0x5A) never reaches the surface.
            EXPECT_EQ(Pixels(*s), picture) << depth << " " << topDown;
        }
    }
}

TEST(Targa, RefusesWhatItCannotDecode) {
    const Bytes good = MakeTga(2, 2, 24, kTwoByTwo);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case changes[] = {
        {"16 bits", 16, 16},   {"8 bits", 16, 8},      {"image ID", 0, 4},
        {"colour map", 1, 1},  {"run-length", 2, 10},  {"colour-mapped", 2, 1},
        {"zero width", 12, 0}, {"zero height", 14, 0}, {"right to left", 17, 0x10}};
    for (const Case& c : changes) {
        Bytes file = good;
        file[c.at] = c.value;
        EXPECT_EQ(Decode(file), nullptr) << c.what;
    }
    for (size_t n : {size_t{0}, size_t{17}, size_t{18}, good.size() - 1}) {
        const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_EQ(Decode(cut), nullptr) << n << " bytes";
    }
    Bytes wide = good;
    wide[13] = 0xFF;  // promises far more rows than the file holds
    EXPECT_EQ(Decode(wide), nullptr);
}

// The pixels must end the file: a header claiming fewer pixels than the data holds (a wrong
// width shears the picture) is refused with the rule, and only a TGA 2.0 footer (with the
// extension area it points to) may follow the pixels.
TEST(Targa, TheHeaderMustDescribeAllTheData) {
    const Bytes good = MakeTga(2, 2, 24, kTwoByTwo);
    Bytes footer(26, 0);
    std::memcpy(footer.data() + 8, "TRUEVISION-XFILE.", 18);
    Bytes extension(495, 0);  // a TGA 2.0 extension area
    Bytes footerWithArea = footer;
    const uint32_t areaAt = static_cast<uint32_t>(good.size());
    for (int i = 0; i < 4; ++i) footerWithArea[static_cast<size_t>(i)] = areaAt >> (8 * i) & 0xFF;
    Bytes footerPointingAway = footer;
    footerPointingAway[0] = 5;  // an extension area inside the header
    const struct {
        const char* what;
        Bytes tail;
        bool loads;
        const char* why;
    } cases[] = {
        {"nothing after the pixels", {}, true, ""},
        {"a TGA 2.0 footer", footer, true, ""},
        {"an extension area and its footer",
         [&] {
             Bytes t = extension;
             t.insert(t.end(), footerWithArea.begin(), footerWithArea.end());
             return t;
         }(),
         true, ""},
        {"junk", Bytes(7, 0xEE), false,
         "7 bytes follow the 2x2 pixels at 24 bits its header describes"},
        {"a footer pointing into the header", footerPointingAway, false, "26 bytes follow"},
        {"a row more", Bytes(6, 0), false, "6 bytes follow the 2x2 pixels"},
    };
    for (const auto& c : cases) {
        Bytes file = good;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        const auto s = LoadTargaFromMemory(file.data(), file.size());
        EXPECT_EQ(s.ok(), c.loads) << c.what;
        if (s) {
            EXPECT_EQ(Pixels(**s), kTwoByTwo) << c.what;
        } else {
            EXPECT_NE(s.error().find(c.why), std::string::npos) << c.what << ": " << s.error();
        }
    }
    // What the other refusals say.
    Bytes deep = good;
    deep[16] = 16;
    const auto tooDeep = LoadTargaFromMemory(deep.data(), deep.size());
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error(), "16-bit pixels; only 24 and 32 bits are read");
    const auto cut = LoadTargaFromMemory(good.data(), good.size() - 1);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error(), "holds 11 bytes of pixels, its header's 2x2 at 24 bits needs 12");
}

// Files written by ImageMagick. ImageMagick 6 keeps an image's rows in stored order and
// the orientation as a separate property, so what a file means is read back with
// -auto-orient; our loader must agree with that, not with the source picture's rows.
class TargaFromConvert : public testing::Test {
  protected:
    void SetUp() override {
        if (std::system("convert -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        char pattern[] = "/tmp/kablotz-convert-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A 7 x 4 source with a different colour in every pixel.
        std::ofstream ppm(dir_ / "in.ppm", std::ios::binary);
        ppm << "P6\n7 4\n255\n";
        for (int i = 0; i < 28; ++i) {
            const char rgb[3] = {static_cast<char>(i * 9), static_cast<char>(255 - i * 5),
                                 static_cast<char>((i * 37) & 0xFF)};
            ppm.write(rgb, 3);
        }
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Bytes Run(const std::string& args, const std::string& output) {
        const std::string command = "cd " + dir_.string() + " && convert " + args + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dir_ / output, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The picture as convert itself reads the file back (rows in display order).
    std::vector<uint32_t> Meaning(const std::string& tga) {
        const Bytes ppm = Run(tga + " -auto-orient -alpha off -depth 8 meaning.ppm", "meaning.ppm");
        const std::string head = "P6\n7 4\n255\n";
        EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<ptrdiff_t>(head.size())),
                  head);
        std::vector<uint32_t> out;
        for (size_t i = head.size(); i + 2 < ppm.size(); i += 3)
            out.push_back(uint32_t{ppm[i]} << 16 | uint32_t{ppm[i + 1]} << 8 | ppm[i + 2]);
        return out;
    }
    fs::path dir_;
};

TEST_F(TargaFromConvert, TwentyFourAndThirtyTwoBitFilesLoadWithTheirPixels) {
    struct Case {
        const char* args;
        int depth;
        bool topDown;
    };
    const Case cases[] = {
        {"in.ppm -type TrueColor out.tga", 24, false},
        {"in.ppm -alpha set -channel A -evaluate set 40% +channel out.tga", 32, false},
        {"in.ppm -orient TopLeft out.tga", 24, true},
    };
    for (const Case& c : cases) {
        const Bytes file = Run(c.args, "out.tga");
        ASSERT_GE(file.size(), 18u) << c.args;
        ASSERT_EQ(file[16], c.depth) << c.args;
        ASSERT_EQ(file[2], 2) << c.args;  // uncompressed true colour
        EXPECT_EQ((file[17] & 0x20) != 0, c.topDown) << c.args;
        const auto s = Decode(file);
        ASSERT_NE(s, nullptr) << c.args;
        EXPECT_EQ(s->Width(), 7);
        EXPECT_EQ(s->Height(), 4);
        EXPECT_EQ(Pixels(*s), Meaning("out.tga")) << c.args;
    }
}
