// The show refuses data it cannot play faithfully, says what is wrong and exits 1; it never
// plays on with a different picture, hangs on a special file or hides archive damage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "fixtures.h"
#include "headless_show.h"
#include "platform/key.h"

using fixtures::HeadlessShow;

namespace {

// Returns everything the show wrote to stderr during Run() and passes the exit code out through
// the pointer, so the capture start and end always bracket exactly one run.
std::string RunAndCaptureErrors(HeadlessShow& show, int* exitCode) {
    testing::internal::CaptureStderr();
    *exitCode = show.Run();
    return testing::internal::GetCapturedStderr();
}

}  // namespace

// Each case puts a picture of the wrong size into a fresh show's data directory and expects exit
// code 1, an error naming both the actual and the required size, and no log line saying the part
// started.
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
        // A new show per case keeps earlier bad pictures from affecting later cases, so each run
        // meets exactly one wrong file.
        HeadlessShow show;
        fixtures::WriteFile(show.dir.Path() / "data" / c.name,
                            fixtures::MakeTga(Surface(c.width, c.height)));
        int exitCode = 0;
        const std::string errors = RunAndCaptureErrors(show, &exitCode);
        EXPECT_EQ(exitCode, 1) << c.name;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
        // The part must never start, so the refusal has to happen while loading rather than while
        // playing.
        EXPECT_FALSE(show.log.Contains("Starting Quorvex presents-part")) << c.name;
    }
}

TEST(DamagedData, ASongShorterThanTheScriptIsRefusedAtLoad) {
    HeadlessShow show;
    // The song is built with a single order, far fewer than the 43 the error message says the
    // script needs.
    fixtures::WriteFile(show.dir.Path() / "data" / "kablotz.xm", fixtures::MakeSilentXm(1));
    int exitCode = 0;
    const std::string errors = RunAndCaptureErrors(show, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(errors.find("Kablotz.xm has 1 orders, the show needs at least 43"), std::string::npos)
        << errors;
    EXPECT_TRUE(show.log.Contains("Music load failed"));
    EXPECT_FALSE(show.log.Contains("Playing music"));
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
        // The fixture's regular file is removed first because both mkfifo and create_symlink fail
        // when the path already exists.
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
        KistelArchive archive;
        ASSERT_TRUE(archive.Open((show.dir.Path() / "Kablotz.ks").string()));
        ASSERT_TRUE(archive.SetMethod(METHOD_ZLIB));
        ASSERT_TRUE(archive.Add((data / "vindrelle.tga").string(), "", false));
    }
    // Damage the deflate stream near the end of the file (the only entry's data).
    const auto ks = show.dir.Path() / "Kablotz.ks";
    std::vector<uint8_t> bytes = fixtures::ReadFile(ks);
    // Two neighbouring bytes near the end are flipped with different masks, so both bytes really
    // change inside the single entry's compressed data.
    bytes[bytes.size() - 20] ^= 0x5A;
    bytes[bytes.size() - 21] ^= 0xA5;
    fixtures::WriteFile(ks, bytes);

    // The queued Quit key lets the show end normally, so it must get past loading despite the
    // damaged entry.
    show.console.PushKey(Key::Quit(), 40);
    int exitCode = 0;
    const std::string errors = RunAndCaptureErrors(show, &exitCode);
    // Exit code 0 together with a warning naming vindrelle.tga means the damage was reported and
    // the copy on disk was used instead.
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_NE(errors.find("warning: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("vindrelle.tga"), std::string::npos) << errors;
}
