// The generated content meets what the show checks and assumes of each file, and the
// generator makes the same bytes every time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "anim/anim.h"
#include "archive/archive.h"
#include "archive/data_source.h"
#include "clip_encoding.h"
#include "content.h"
#include "generator.h"
#include "image/targa.h"
#include "image_files.h"

namespace {

namespace fs = std::filesystem;

// Every picture painted once for the whole file (about half a second).
const std::map<std::string, Canvas>& Pictures() {
    static const std::map<std::string, Canvas> pictures = [] {
        std::map<std::string, Canvas> m;
        for (Picture& p :
             RenderContent(2, [](const std::string& n) { return n.ends_with(".tga"); }, {})
                 .pictures)
            m[p.name] = std::move(p.image);
        return m;
    }();
    return pictures;
}

std::unique_ptr<Surface> Decoded(const std::string& name) {
    std::vector<uint8_t> bytes = EncodeTga(Pictures().at(name));
    auto decoded = LoadTargaFromMemory(bytes.data(), bytes.size());
    return decoded ? std::move(*decoded) : nullptr;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Blue(uint32_t p) {
    return static_cast<int>(p & 255);
}

}  // namespace

TEST(ShowdataContent, EveryFileTheShowLoadsIsMade) {
    std::set<std::string> made;
    for (const PictureSpec& p : ShowPictures()) made.insert(p.name);
    for (const ClipSpec& c : ShowClips()) made.insert(c.name);
    std::vector<std::string> expected = {
        "loading.tga",      "kbzlogo.tga",      "vindrelle.tga",   "introqvx.tga",
        "introprs.tga",     "snurr2.tga",       "clouds.tga",      "wobtex3.tga",
        "wobtex3b.tga",     "wobtex6.tga",      "wobtex8.tga",     "wobtex8b.tga",
        "mctex2.tga",       "wob1.tga",         "wob3.tga",        "woblight3.tga",
        "cred-code.tga",    "cred-gfx.tga",     "cred-music.tga",  "cred-krel.tga",
        "cred-pixtrel.tga", "cred-morvane.tga", "cred-quillo.tga", "config-logo.tga",
        "config-about.tga", "burn.anm",         "carflip.anm",     "saab.anm",
        "bluecrsh.anm",     "mig1.anm",         "mig2.anm",        "zump.anm",
        "boatflip.anm",     "boatflip2.anm",    "ravv2.anm",       "v850.anm",
        "nascar.anm"};
    for (int i = 1; i <= 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02d.tga", i);
        expected.push_back(name);
    }
    for (const std::string& name : expected) EXPECT_TRUE(made.count(name)) << name;
    EXPECT_EQ(made.size(), expected.size());
}

TEST(ShowdataContent, PicturesHaveTheSizesTheEffectsNeed) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"loading.tga", 320, 200},      {"kbzlogo.tga", 320, 200},   {"vindrelle.tga", 320, 200},
        {"snurr2.tga", 128, 256},       {"clouds.tga", 256, 256},    {"wobtex3.tga", 256, 256},
        {"wobtex3b.tga", 256, 256},     {"wobtex6.tga", 256, 256},   {"wobtex8.tga", 256, 256},
        {"wobtex8b.tga", 256, 256},     {"mctex2.tga", 256, 256},    {"wob1.tga", 256, 256},
        {"wob3.tga", 256, 256},         {"woblight3.tga", 512, 256}, {"config-logo.tga", 368, 70},
        {"config-about.tga", 368, 308},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Surface> s = Decoded(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->Width(), c.width) << c.name;
        EXPECT_EQ(s->Height(), c.height) << c.name;
    }
}

TEST(ShowdataContent, TgaFilesAreUncompressedBottomUp24Bit) {
    for (const auto& [name, image] : Pictures()) {
        std::vector<uint8_t> b = EncodeTga(image);
        ASSERT_EQ(b.size(), 18u + static_cast<size_t>(image.Width()) * image.Height() * 3) << name;
        EXPECT_EQ(b[0], 0) << name;  // no image ID
        EXPECT_EQ(b[1], 0) << name;  // no colour map
        EXPECT_EQ(b[2], 2) << name;  // uncompressed true colour
        EXPECT_EQ(b[16], 24) << name;
        EXPECT_EQ(b[17] & 0x20, 0) << name;  // bottom-up
        // The loader puts the first stored row at the bottom.
        auto decoded = LoadTargaFromMemory(b.data(), b.size());
        ASSERT_TRUE(decoded) << name << ": " << decoded.error();
        const std::unique_ptr<Surface> s = std::move(*decoded);
        EXPECT_EQ(s->At(0, s->Height() - 1) & 0xFFFFFF,
                  static_cast<uint32_t>(b[18] | b[19] << 8 | b[20] << 16))
            << name;
        EXPECT_EQ(s->At(0, 0) & 0xFFFFFF, ToPixel(image.At(0, 0))) << name;
    }
}

TEST(ShowdataContent, IntroCaptionsFitTheBand) {
    for (const char* name : {"introqvx.tga", "introprs.tga"}) {
        std::unique_ptr<Surface> s = Decoded(name);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->Width() == 128 || s->Width() == 256 || s->Width() == 512) << name;
        EXPECT_GE(s->Height(), 24) << name;
        EXPECT_LE(s->Height(), 40) << name;
        // Bright lettering on black: the corners are black, something is near white.
        EXPECT_EQ(s->At(0, 0), 0u) << name;
        uint32_t brightest = 0;
        for (int i = 0; i < s->Width() * s->Height(); ++i)
            brightest = std::max(brightest, s->Pixels()[i] & 0xFF);
        EXPECT_GT(brightest, 200u) << name;
    }
}

TEST(ShowdataContent, GreetingsAndCreditsFitTheirPlaces) {
    for (int i = 1; i <= 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02d.tga", i);
        std::unique_ptr<Surface> s = Decoded(name);
        ASSERT_TRUE(s) << name;
        // Placement divides by 320 - width and 200 - height.
        EXPECT_LT(s->Width(), 320) << name;
        EXPECT_LT(s->Height(), 200) << name;
        EXPECT_GT(s->Width(), 40) << name;
    }
    // The page copies each picture onto its row: rows are 25 apart, headings start at x = 1,
    // names at x = 8. Each uses its row: names at least 20 high and a third of the width,
    // headings carry a rule on towards the right edge.
    struct Case {
        const char* name;
        int left;
        bool heading;
    };
    for (const Case& c : {Case{"cred-code.tga", 1, true},
                          {"cred-gfx.tga", 1, true},
                          {"cred-music.tga", 1, true},
                          {"cred-krel.tga", 8, false},
                          {"cred-pixtrel.tga", 8, false},
                          {"cred-morvane.tga", 8, false},
                          {"cred-quillo.tga", 8, false}}) {
        std::unique_ptr<Surface> s = Decoded(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_LE(s->Height(), 25) << c.name;
        EXPECT_LE(s->Width(), 320 - c.left) << c.name;
        EXPECT_GE(s->Height(), c.heading ? 16 : 20) << c.name;
        EXPECT_GE(s->Width(), c.heading ? 280 : 320 / 3) << c.name;
    }
}

TEST(ShowdataContent, GreetingsAreSaturated) {
    // Up to 18 greetings are added on top of each other: the ink of each must be saturated
    // (its weakest channel well below its strongest), so crossing names mix into another
    // colour instead of washing out to white.
    for (int i = 1; i <= 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02d.tga", i);
        const Canvas& c = Pictures().at(name);
        Rgb ink;
        int inkPixels = 0;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x)
                if (c.At(x, y).Luma() > 0.3f) {
                    ink += c.At(x, y);
                    ++inkPixels;
                }
        ASSERT_GT(inkPixels, 100) << name;
        const float strongest = std::max({ink.r, ink.g, ink.b});
        const float weakest = std::min({ink.r, ink.g, ink.b});
        EXPECT_LT(weakest, 0.55f * strongest) << name;
    }
}

TEST(ShowdataContent, GreetingNamesAreTwentyFourDifferentNames) {
    std::set<std::string> names(GreetingNames().begin(), GreetingNames().end());
    EXPECT_EQ(names.size(), 24u);
}

TEST(ShowdataContent, DisplacementMapsAreSmoothAroundTheNeutralValue) {
    for (const char* name : {"wob1.tga", "wob3.tga"}) {
        std::unique_ptr<Surface> s = Decoded(name);
        ASSERT_TRUE(s);
        double sum = 0;
        int lo = 255, hi = 0, steepest = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                int b = Blue(s->At(x, y));
                sum += b;
                lo = std::min(lo, b);
                hi = std::max(hi, b);
                // Neighbours wrap: the map tiles.
                steepest = std::max(steepest, std::abs(b - Blue(s->At((x + 1) & 255, y))));
                steepest = std::max(steepest, std::abs(b - Blue(s->At(x, (y + 1) & 255))));
            }
        EXPECT_NEAR(sum / 65536, 128, 16) << name;
        EXPECT_LT(lo, 110) << name;  // it does move the picture
        EXPECT_GT(hi, 146) << name;
        EXPECT_LE(steepest, 6) << name;  // smooth, also across the wrap
    }
}

TEST(ShowdataContent, TexturesTileAcrossTheirEdges) {
    // The step across the wrap (last column to first, last row to first) is no larger than
    // the largest step between neighbouring columns or rows inside the picture; a picture
    // that does not tile shows a seam far above that.
    auto columnStep = [](const Canvas& c, int a, int b) {
        double d = 0;
        for (int y = 0; y < c.Height(); ++y) d += std::fabs(c.At(a, y).Luma() - c.At(b, y).Luma());
        return d;
    };
    auto rowStep = [](const Canvas& c, int a, int b) {
        double d = 0;
        for (int x = 0; x < c.Width(); ++x) d += std::fabs(c.At(x, a).Luma() - c.At(x, b).Luma());
        return d;
    };
    for (const char* name :
         {"clouds.tga", "wobtex3.tga", "wobtex3b.tga", "wobtex6.tga", "wobtex8.tga", "wobtex8b.tga",
          "wob1.tga", "wob3.tga", "woblight3.tga"}) {
        const Canvas& c = Pictures().at(name);
        const int w = c.Width(), h = c.Height();
        double worstColumn = 0, worstRow = 0;
        for (int x = 0; x + 1 < w; ++x)
            worstColumn = std::max(worstColumn, columnStep(c, x, x + 1));
        for (int y = 0; y + 1 < h; ++y) worstRow = std::max(worstRow, rowStep(c, y, y + 1));
        EXPECT_LE(columnStep(c, w - 1, 0), worstColumn * 1.25 + 0.5) << name << " left/right";
        EXPECT_LE(rowStep(c, h - 1, 0), worstRow * 1.25 + 0.5) << name << " top/bottom";
    }
}

TEST(ShowdataContent, LightMaskIsMostlyBrightInGreen) {
    // The mask's green channel scales the title picture and the clips: it must leave them
    // visible.
    std::unique_ptr<Surface> s = Decoded("wobtex6.tga");
    ASSERT_TRUE(s);
    double green = 0;
    for (int i = 0; i < 65536; ++i) green += (s->Pixels()[i] >> 8) & 255;
    EXPECT_GT(green / 65536, 110);
}

TEST(ShowdataContent, LogoIsOnBlackAndPolarSourceHasTransparentGaps) {
    std::unique_ptr<Surface> logo = Decoded("kbzlogo.tga");
    ASSERT_TRUE(logo);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}})
        EXPECT_EQ(logo->At(x, y), 0u);
    std::unique_ptr<Surface> disc = Decoded("snurr2.tga");
    ASSERT_TRUE(disc);
    int black = 0, rowsWithColour = 0;
    for (int y = 0; y < 256; ++y) {
        bool colour = false;
        for (int x = 0; x < 128; ++x) {
            black += disc->At(x, y) == 0;
            colour |= disc->At(x, y) != 0;
        }
        rowsWithColour += colour;
    }
    EXPECT_GT(black, 1000);
    EXPECT_EQ(rowsWithColour, 256);
}

TEST(ShowdataContent, ClipsAreShortSmallAndMove) {
    for (const ClipSpec& clip : ShowClips()) {
        EXPECT_GE(clip.frames, 32) << clip.name;
        EXPECT_LE(clip.frames, 64) << clip.name;
        Canvas first = clip.frame(0.0f), middle = clip.frame(0.5f);
        EXPECT_EQ(first.Width(), kClipWidth) << clip.name;
        EXPECT_EQ(first.Height(), kClipHeight) << clip.name;
        double change = 0;
        for (int y = 0; y < kClipHeight; ++y)
            for (int x = 0; x < kClipWidth; ++x)
                change += std::fabs(first.At(x, y).Luma() - middle.At(x, y).Luma());
        EXPECT_GT(change / (kClipWidth * kClipHeight), 0.01) << clip.name;
    }
}

TEST(ShowdataContent, SlowlyShownClipsMoveLittleFromFrameToFrame) {
    // The show blends neighbouring frames while it holds a clip for several screen frames;
    // where a clip is stretched over a long part, what changes from one frame to the next
    // must be small (edges shifting a little) or the blend shows two pictures at once. The
    // share of pixels whose brightness jumps by more than a fifth, worst pair of the pass.
    struct Case {
        const char* name;
        double worstShare;
    };
    const std::vector<ClipSpec> clips = ShowClips();
    for (const Case& c :
         {Case{"boatflip2.anm", 0.10}, {"carflip.anm", 0.10}, {"ravv2.anm", 0.13}}) {
        const ClipSpec* spec = nullptr;
        for (const ClipSpec& clip : clips)
            if (clip.name == c.name) spec = &clip;
        ASSERT_NE(spec, nullptr) << c.name;
        double worst = 0;
        int worstFrame = 0;
        Canvas previous = spec->frame(0);
        for (int f = 1; f < spec->frames; ++f) {
            Canvas next = spec->frame(static_cast<float>(f) / static_cast<float>(spec->frames));
            int jumps = 0;
            for (int y = 0; y < next.Height(); ++y)
                for (int x = 0; x < next.Width(); ++x)
                    jumps += std::fabs(next.At(x, y).Luma() - previous.At(x, y).Luma()) > 0.2f;
            double share = static_cast<double>(jumps) / (next.Width() * next.Height());
            if (share > worst) worst = share, worstFrame = f;
            previous = std::move(next);
        }
        EXPECT_LE(worst, c.worstShare) << c.name << " frame " << worstFrame;
    }
}

TEST(ShowdataContent, ClipSkiesComeOutFlatAndStayInPlace) {
    // A gentle sky gradient over 100 rows, with a dark box that moves between two frames.
    // The format has 16 luminance levels; between them the encoder's input is dithered. Most
    // of the sky must come out flat (a pixel equal to its left neighbour), and the pattern
    // must not change where the picture did not.
    auto sky = [](int boxX) {
        Canvas c(160, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                c.At(x, y) = Mix(Hex(0x2A5AB0), Hex(0xD8E6F4), static_cast<float>(y) / 99.0f);
        for (int y = 60; y < 80; ++y)
            for (int x = boxX; x < boxX + 20; ++x) c.At(x, y) = Hex(0x202020);
        return c;
    };
    const Result<std::vector<uint8_t>> encoded = EncodeClip({sky(20), sky(30)});
    ASSERT_TRUE(encoded) << encoded.error();
    const std::vector<uint8_t>& bytes = *encoded;
    std::vector<Canvas> frames = DecodeClip(bytes);
    ASSERT_EQ(frames.size(), 2u);
    int flat = 0, total = 0, changed = 0;
    for (int y = 0; y < 55; ++y)
        for (int x = 1; x < 160; ++x) {
            const Rgb a = frames[0].At(x, y), b = frames[0].At(x - 1, y);
            flat += a.r == b.r && a.g == b.g && a.b == b.b;
            ++total;
            const Rgb c = frames[1].At(x, y);
            changed += a.r != c.r || a.g != c.g || a.b != c.b;
        }
    EXPECT_GT(flat, total * 6 / 10);
    EXPECT_EQ(changed, 0);
}

TEST(ShowdataContent, ClipDitherShowsNoRepeatingTile) {
    // Where a gradient crosses from one luminance level to the next, the encoder's input is
    // dithered. A fixed tile (an ordered 4 x 4 matrix) repeats along every row of even
    // colour and shows as a grid of dots; the dither must not repeat at any short period.
    // Rows of one colour each, the colour climbing slowly down the picture.
    Canvas c(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            c.At(x, y) = Mix(Hex(0x404850), Hex(0xA8B0B8), static_cast<float>(y) / 99.0f);
    const Result<std::vector<uint8_t>> encoded = EncodeClip({c});
    ASSERT_TRUE(encoded) << encoded.error();
    const std::vector<uint8_t>& bytes = *encoded;
    const std::vector<Canvas> frames = DecodeClip(bytes);
    ASSERT_EQ(frames.size(), 1u);
    const Canvas& d = frames[0];
    auto same = [&](int x0, int y0, int x1, int y1) {
        const Rgb a = d.At(x0, y0), b = d.At(x1, y1);
        return a.r == b.r && a.g == b.g && a.b == b.b;
    };
    // In each dithered row, the dots are the pixels off the row's commonest colour; a tile
    // repeating every p pixels puts another dot p pixels on from nearly every dot.
    int ditheredRows = 0;
    for (int period : {2, 3, 4, 5, 8}) {
        int dots = 0, repeats = 0;
        for (int y = 0; y < 100; ++y) {
            int commonest = 0, best = 0;
            for (int x = 0; x < 160; ++x) {
                int n = 0;
                for (int x2 = 0; x2 < 160; ++x2) n += same(x, y, x2, y);
                if (n > best) best = n, commonest = x;
            }
            if (best == 160) continue;
            ditheredRows += period == 4;
            for (int x = 0; x + period < 160; ++x) {
                if (same(x, y, commonest, y)) continue;
                ++dots;
                repeats += same(x, y, x + period, y);
            }
        }
        ASSERT_GT(dots, 0);
        EXPECT_LT(static_cast<double>(repeats) / dots, 0.5) << "period " << period;
    }
    EXPECT_GT(ditheredRows, 5);   // the gradient does cross levels
    EXPECT_LT(ditheredRows, 60);  // and most rows sit flat on one level
}

TEST(ShowdataGenerator, SameBytesOnEveryRunAndWithAnyNumberOfThreads) {
    fs::path base = fs::temp_directory_path() / ("showdata_test_" + std::to_string(::getpid()));
    // A sample of every kind of file (text, noise, cells, lettering, clips); packing all of
    // them twice would take the tests several seconds more.
    auto wanted = [](const std::string& name) {
        return name.starts_with("greet") || name.starts_with("cred-") || name == "snurr2.tga" ||
               name == "wob1.tga" || name == "wobtex3b.tga" || name == "introqvx.tga" ||
               name == "config-logo.tga" || name == "zump.anm";
    };
    for (int run = 0; run < 2; ++run) {
        GeneratorOptions o;
        o.outDir = (base / std::to_string(run)).string();
        o.jobs = run + 1;
        o.wanted = wanted;
        o.extraFiles.push_back({"extra.bin", {1, 2, 3}, true});
        const Result<GeneratorReport> ran = RunGenerator(o);
        ASSERT_TRUE(ran) << ran.error();
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(base / "0" / "data"))
        files.push_back(e.path().filename());
    EXPECT_EQ(files.size(), 24u + 7 + 5 + 1 + 1);
    for (const fs::path& f : files) {
        std::vector<uint8_t> a = ReadFile(base / "0" / "data" / f),
                             b = ReadFile(base / "1" / "data" / f);
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, b) << f;
    }
    EXPECT_EQ(ReadFile(base / "0" / "data" / "extra.bin"), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(fs::exists(base / "0" / "Kablotz.ks"));
    EXPECT_EQ(ReadFile(base / "0" / "Kablotz.ks"), ReadFile(base / "1" / "Kablotz.ks"));

    // The archive alone serves every file, the Configuration screen's pictures too, with the
    // same bytes as data/, each stored with the smaller of zlib and krel.
    fs::create_directories(base / "empty");
    DataSource data;
    ASSERT_TRUE(data.Open((base / "0" / "Kablotz.ks").string(), (base / "empty").string() + "/"));
    const KistelArchive& archive = data.Archive();
    for (const fs::path& f : files) {
        std::string name = f.string();
        const auto packed = data.Load(name);
        ASSERT_TRUE(packed) << name;
        EXPECT_EQ(*packed, ReadFile(base / "0" / "data" / f)) << name;
        const ArchiveEntry* entry = archive.GetDirectory()->At(archive.Find(name));
        ASSERT_NE(entry, nullptr);
        // Stored plain only when both methods would make it larger (the tiny extra file).
        if (entry->method == METHOD_STORED)
            EXPECT_EQ(name, "extra.bin");
        else
            EXPECT_TRUE(entry->method == METHOD_ZLIB || entry->method == METHOD_KREL) << name;
        EXPECT_LE(entry->storedSize, entry->origSize) << name;
    }
    EXPECT_TRUE(LoadTarga(data, "snurr2.tga"));
    fs::remove_all(base);
}

TEST(ShowdataGenerator, ClipFilesLoadAsTheShowExpects) {
    // Two of the twelve clips go through the whole path (painting all twelve takes several
    // seconds); the others share the code and their frame counts and sizes are checked above.
    Content content = RenderContent(
        2, [](const std::string& name) { return name == "zump.anm" || name == "burn.anm"; }, {});
    ASSERT_EQ(content.clips.size(), 2u);
    std::map<std::string, int> frames;
    for (const ClipSpec& c : ShowClips()) frames[c.name] = c.frames;
    for (const Clip& clip : content.clips) {
        const std::string& name = clip.name;
        const Result<std::vector<uint8_t>> encoded = EncodeClip(clip.frames);
        ASSERT_TRUE(encoded) << name << ": " << encoded.error();
        const std::vector<uint8_t>& bytes = *encoded;
        CAnim anim;
        ASSERT_TRUE(anim.Parse(bytes.data(), bytes.size())) << name;
        EXPECT_EQ(anim.Width(), 160) << name;
        EXPECT_EQ(anim.Height(), 100) << name;
        EXPECT_EQ(anim.GetFrameCount(), frames[name]) << name;
        for (int f = 0; f < anim.GetFrameCount(); ++f) {
            const CYCrCbFrame* frame = anim.Frame(f);
            ASSERT_NE(frame, nullptr) << name << " " << f;
            EXPECT_EQ(frame->BlockSize(), 2) << name << " " << f;
            EXPECT_TRUE(frame->CanDecode()) << name << " " << f;
        }
        // Decoded, the pictures stay close to what was painted.
        std::vector<Canvas> decoded = DecodeClip(bytes);
        ASSERT_EQ(static_cast<int>(decoded.size()), frames[name]);
        const Canvas& painted = clip.frames[static_cast<size_t>(frames[name] / 2)];
        const Canvas& shown = decoded[static_cast<size_t>(frames[name] / 2)];
        double difference = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                difference += std::fabs(painted.At(x, y).Luma() - shown.At(x, y).Luma());
        EXPECT_LT(difference / 16000, 0.09) << name;  // 4-bit luminance, dithered
    }
}

TEST(ShowdataGenerator, RunTasksRunsEachTaskOnceAndPassesOnAFailure) {
    for (int jobs : {1, 2, 5}) {
        std::vector<std::atomic<int>> runs(37);
        RunTasks(jobs, 37, [&](int i) { ++runs[static_cast<size_t>(i)]; });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << jobs;
        EXPECT_THROW(RunTasks(jobs, 37,
                              [](int i) {
                                  if (i == 3) throw std::runtime_error("no font");
                              }),
                     std::runtime_error)
            << jobs;
    }
    RunTasks(2, 0, [](int) { FAIL(); });
}

TEST(ShowdataGenerator, ReportsAnUnwritableOutputDirectory) {
    GeneratorOptions o;
    o.outDir = "/proc/showdata-cannot-write-here";
    o.wanted = [](const std::string& name) { return name == "wob1.tga"; };
    const Result<GeneratorReport> ran = RunGenerator(o);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().rfind("cannot create /proc/showdata-cannot-write-here/data: ", 0), 0u)
        << ran.error();
}
