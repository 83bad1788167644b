// The show refuses data it cannot play faithfully, says what is wrong and exits 1; it never
// plays on with a different picture, hangs on a special file or hides archive damage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "fixtures.h"
#include "headless_show.h"
#include "lib/archive_writer.h"
#include "lib/clip_encoder.h"
#include "platform/platform.h"

using fixtures::HeadlessShow;

namespace {

std::string RunAndCaptureErrors(HeadlessShow& show, int* exitCode) {
    testing::internal::CaptureStderr();
    *exitCode = show.Run();
    return testing::internal::GetCapturedStderr();
}

// MakeSilentXm's layout: a 336-byte header (60 + 276), then its one pattern of 9 + 64 x 4 bytes.
constexpr size_t kSilentXmPatternEnd = 336 + 9 + 256;

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    v[at] = static_cast<uint8_t>(value);
    v[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Append32(std::vector<uint8_t>& v, uint32_t value) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// MakeSilentXm with one instrument holding one sample of 1000 bytes.
std::vector<uint8_t> XmWithOneSample(int orders) {
    std::vector<uint8_t> v = fixtures::MakeSilentXm(orders);
    Put16(v, 72, 1);  // instruments
    const size_t instrument = v.size();
    Append32(v, 263);  // the instrument header's usual size
    v.resize(instrument + 27, 0);
    v.push_back(1);  // one sample
    v.push_back(0);
    Append32(v, 40);  // sample header size
    v.resize(instrument + 263, 0);
    Append32(v, 1000);  // sample length
    Append32(v, 0);     // loop start
    Append32(v, 0);     // loop length
    v.push_back(64);    // volume
    v.resize(v.size() + 27, 0);
    for (int i = 0; i < 1000; ++i) v.push_back(static_cast<uint8_t>(i % 7));  // delta values
    return v;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& v, size_t size) {
    return std::vector<uint8_t>(v.begin(), v.begin() + static_cast<ptrdiff_t>(size));
}

// The silent module with a jump to order 0 (B00) on the last row of its one pattern: the song
// plays one order and starts again.
std::vector<uint8_t> JumpingBack(std::vector<uint8_t> v) {
    const size_t pattern = 336;
    const size_t lastRow = pattern + 9 + 63 * 4;
    v[lastRow] = 0x98;  // packed: effect type and parameter follow
    const uint8_t jump[] = {0x0B, 0x00};
    v.insert(v.begin() + static_cast<ptrdiff_t>(lastRow) + 1, jump, jump + 2);
    Put16(v, pattern + 7, 256 + 2);
    return v;
}

}  // namespace

TEST(DamagedData, PicturesOfAnotherSizeAreRefusedNamingBothSizes) {
    const struct {
        const char* name;
        int width, height;
        const char* message;
    } cases[] = {
        {"loading.tga", 160, 100, "loading.tga is 160x100, needs 320x200"},
        {"kbzlogo.tga", 100, 50, "kbzlogo.tga is 100x50, needs 320x200"},
        {"vindrelle.tga", 320, 240, "vindrelle.tga is 320x240, needs 320x200"},
        {"snurr2.tga", 64, 64, "snurr2.tga is 64x64, needs at least 128x256"},
        {"mctex2.tga", 128, 128, "mctex2.tga is 128x128, needs 256x256"},
        {"introqvx.tga", 100, 32, "introqvx.tga is 100x32, needs a width of 128, 256 or 512"},
        {"introprs.tga", 300, 32, "introprs.tga is 300x32, needs a width of 128, 256 or 512"},
        {"greet05.tga", 320, 20, "greet05.tga is 320x20, needs less than 320x200"},
        {"cred-gfx.tga", 400, 20, "cred-gfx.tga is 400x20, needs at most 320x200"},
    };
    for (const auto& c : cases) {
        HeadlessShow show;
        fixtures::WriteFile(show.dir.Path() / "data" / c.name,
                            fixtures::MakeTga(Surface(c.width, c.height)));
        int exitCode = 0;
        const std::string errors = RunAndCaptureErrors(show, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.name;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        EXPECT_FALSE(show.log.Contains("Starting Quorvex presents-part")) << c.name;
    }
}

// A module that cannot carry the show is refused at load: the show's own message first, then
// the file and the cause. The module player loads a file cut short, or one whose song ends or
// jumps back early, without a word.
TEST(DamagedData, ModulesThatCannotCarryTheShowAreRefusedNamingFileAndCause) {
    const std::vector<uint8_t> whole = XmWithOneSample(44);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* cause;
    } cases[] = {
        {"too few orders", fixtures::MakeSilentXm(1), "has 1 orders, the show needs at least 43"},
        {"not a module", std::vector<uint8_t>(500, 'x'), "not a module that can be played"},
        {"cut after its patterns", Cut(whole, kSilentXmPatternEnd),
         "cut short: it ends at byte 601, in the header of instrument 1 of 1"},
        {"cut in its sample data", Cut(whole, whole.size() - 10),
         "cut short: it ends at byte 1894, in the sample data of instrument 1 of 1"},
        {"a song that jumps back", JumpingBack(fixtures::MakeSilentXm(44)),
         "plays 3.8 s before it ends or jumps back, the show needs 165.1 s"},
    };
    for (const auto& c : cases) {
        HeadlessShow show;
        const auto path = show.dir.Path() / "data" / "kablotz.xm";
        fixtures::WriteFile(path, c.bytes);
        int exitCode = 0;
        const std::string errors = RunAndCaptureErrors(show, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.what;
        EXPECT_NE(errors.find("error loading Kablotz.xm: " + path.string() + ": " + c.cause),
                  std::string::npos)
            << c.what << ": " << errors;
        EXPECT_TRUE(show.log.Contains("Music load failed")) << c.what;
        EXPECT_FALSE(show.log.Contains("Playing music")) << c.what;
    }
    // The same module whole plays.
    HeadlessShow show;
    fixtures::WriteFile(show.dir.Path() / "data" / "kablotz.xm", whole);
    show.console.PushKey(Key::Quit(), 30);
    int exitCode = 0;
    const std::string errors = RunAndCaptureErrors(show, &exitCode);
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_TRUE(show.log.Contains("Playing music"));
}

// Clips and pictures the parts cannot draw as they are stored are refused, naming the file
// and the rule, rather than drawn as nothing or sheared.
TEST(DamagedData, ClipsAndPicturesThePartsCannotDrawAreRefused) {
    std::vector<Surface> small, full;
    for (int f = 0; f < 2; ++f) {
        small.push_back(Surface(80, 50));
        full.push_back(Surface(160, 100));
    }
    // A clip whose second frame says block size 4 (its record still parses: a smaller chroma
    // plane); the encoder writes only 2.
    AnimEncodeOptions raw;
    raw.rle = AnimEncodeOptions::Rle::Off;
    std::vector<uint8_t> blocks4 = EncodeAnim(full, raw);
    const size_t secondFrame = 44 + 56 + 8000 + 6000;
    blocks4[secondFrame + 36] = 4;
    // A TGA whose header says 158 wide for pixels stored 160 wide.
    std::vector<uint8_t> sheared = fixtures::MakeTga(Surface(160, 20));
    sheared[12] = 158;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"burn.anm", EncodeAnim(small, AnimEncodeOptions{}), "burn.anm is 80x50, needs 160x100"},
        {"zump.anm", blocks4,
         "error loading zump.anm: frame 1 of 2 has block size 4; clips are drawn with block size "
         "2 only"},
        {"greet05.tga", sheared,
         "cannot load greet05.tga: 120 bytes follow the 158x20 pixels at 24 bits its header "
         "describes"},
    };
    for (const auto& c : cases) {
        HeadlessShow show;
        fixtures::WriteFile(show.dir.Path() / "data" / c.name, c.bytes);
        int exitCode = 0;
        const std::string errors = RunAndCaptureErrors(show, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.name;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        EXPECT_FALSE(show.log.Contains("Starting Quorvex presents-part")) << c.name;
    }
}

TEST(DamagedData, SpecialFilesAreRefusedWithoutReading) {
    // A FIFO would block an ordinary open; /dev/zero would never end.
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path&);
    } cases[] = {
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"device",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        HeadlessShow show;
        const auto path = show.dir.Path() / "data" / "greet03.tga";
        std::filesystem::remove(path);
        c.make(path);
        int exitCode = 0;
        const std::string errors = RunAndCaptureErrors(show, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.what;
        EXPECT_NE(errors.find("greet03.tga is not a regular file"), std::string::npos)
            << c.what << ": " << errors;
    }
}

TEST(DamagedData, ADamagedArchiveEntryIsSaidBeforeTheDiskCopyIsUsed) {
    HeadlessShow show;
    const auto data = show.dir.Path() / "data";
    {
        ArchiveWriter archive;
        ASSERT_TRUE(archive.Open((show.dir.Path() / "Kablotz.ks").string()));
        ASSERT_TRUE(archive.SetMethod(METHOD_ZLIB));
        ASSERT_TRUE(archive.Add((data / "vindrelle.tga").string(), "", false));
    }
    // Damage the deflate stream near the end of the file (the only entry's data).
    const auto ks = show.dir.Path() / "Kablotz.ks";
    std::vector<uint8_t> bytes = fixtures::ReadFile(ks);
    bytes[bytes.size() - 20] ^= 0x5A;
    bytes[bytes.size() - 21] ^= 0xA5;
    fixtures::WriteFile(ks, bytes);

    show.console.PushKey(Key::Quit(), 40);
    int exitCode = 0;
    const std::string errors = RunAndCaptureErrors(show, &exitCode);
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_NE(errors.find("warning: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("vindrelle.tga"), std::string::npos) << errors;
}
