// Where the show finds its data, and what it says when no place has it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/run.h"
#include "archive/archive.h"
#include "fixtures.h"
#include "headless_show.h"
#include "lib/archive_writer.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears $KABLOTZ_DATA_DIR for one test.
class DataDirEnv {
  public:
    // Saves any earlier value of the variable before changing it, so the destructor can put it
    // back; a null value unsets the variable instead of setting it to an empty string. The comma
    // joins two assignments that both run only when a value was present.
    explicit DataDirEnv(const char* value) {
        if (const char* old = std::getenv("KABLOTZ_DATA_DIR")) old_ = old, hadOld_ = true;
        if (value)
            setenv("KABLOTZ_DATA_DIR", value, 1);
        else
            unsetenv("KABLOTZ_DATA_DIR");
    }
    // Restores the variable as it was before construction: the saved value, or no variable at all
    // if none existed. Each object lives for one loop pass, so no case sees the setting of the
    // case before it.
    ~DataDirEnv() {
        if (hadOld_)
            setenv("KABLOTZ_DATA_DIR", old_.c_str(), 1);
        else
            unsetenv("KABLOTZ_DATA_DIR");
    }

  private:
    // Meaningful only when hadOld_ is true; an earlier variable set to an empty string still
    // counts as present and is restored as empty.
    std::string old_;
    bool hadOld_ = false;
};

// Makes the parent directories and writes a one-byte file. The content does not matter; the search
// only needs the name to exist.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

}  // namespace

// Three places: one holding only a Kablotz.ks file, one holding only a data folder, and one
// holding nothing, each combined with a given directory and an environment value.
TEST(DataDir, SearchOrder) {
    fixtures::TempDir withArchive, withData, empty;
    Touch(withArchive.Path() / "Kablotz.ks");
    fs::create_directories(withData.Path() / "data");
    const std::string exeDir = ExecutableDirectory();
    // Derived from the executable's own directory: its parent plus /share/kablotz, so an
    // executable in /opt/k/bin gives /opt/k/share/kablotz.
    const std::string share = fs::path(exeDir).parent_path().string() + "/share/kablotz";
    struct Case {
        std::string given;
        std::optional<std::string> env;
        std::vector<std::string> tried;
        // The "*" cases only check that the result is not the empty place, since the executable's
        // directory and the share directory may or may not hold data on the machine running the
        // test.
        std::string found;  // "*": whatever the later places give
    };
    // An empty expected result means nothing was found. The third case shows that a given
    // directory without data still stops the search and the environment value is not looked at.
    const Case cases[] = {
        // --data-dir is the only place looked at when given, with or without the data.
        {withArchive.Str(), withData.Str(), {withArchive.Str()}, withArchive.Str()},
        {withData.Str(), std::nullopt, {withData.Str()}, withData.Str()},
        {empty.Str(), withData.Str(), {empty.Str()}, ""},
        // Then $KABLOTZ_DATA_DIR, the executable's directory and ../share/kablotz beside it.
        {"", withData.Str(), {withData.Str(), exeDir, share}, withData.Str()},
        {"", empty.Str(), {empty.Str(), exeDir, share}, "*"},
        {"", std::nullopt, {exeDir, share}, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " / " + c.env.value_or("(unset)"));
        DataDirEnv env(c.env ? c.env->c_str() : nullptr);
        std::vector<std::string> tried;
        // FindDataDir appends each place it looks at, in order, so the whole list must match and
        // not just the result.
        const std::string found = FindDataDir(c.given, &tried);
        EXPECT_EQ(tried, c.tried);
        if (c.found != "*") {
            EXPECT_EQ(found, c.found);
        } else {
            EXPECT_NE(found, empty.Str());
        }
    }
}

// With no data anywhere, the run fails with exit 1, names the directory it searched and points to
// --data-dir. The final check proves that it created neither an archive nor a folder there.
TEST(DataDir, WithoutDataTheRunNamesThePlacesTriedAndCreatesNothing) {
    fixtures::HeadlessShow show;
    fs::remove_all(show.dir.Path() / "data");
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Kablotz.ks not found in " + show.dir.Str()), std::string::npos) << said;
    EXPECT_NE(said.find("--data-dir"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(show.dir.Path()));

    // A data folder without the loading picture: the same advice, and the show's own error.
    fs::create_directories(show.dir.Path() / "data");
    // Second run in the same directory, now with an empty data folder: the advice about the
    // archive stays, followed by the show's error giving the exact path of the missing picture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_NE(again.find("Kablotz.ks not found in " + show.dir.Str()), std::string::npos) << again;
    EXPECT_NE(
        again.find("error loading loading.tga: not at " + show.dir.Str() + "/data/loading.tga"),
        std::string::npos)
        << again;
    const auto& lines = show.log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // Only the prefix is compared because the rest of the log line holds the temporary path.
        return line.rfind("An exception occurred : error loading loading.tga: not at ", 0) == 0;
    }));
    EXPECT_FALSE(fs::exists(show.dir.Path() / "Kablotz.ks"));
}

TEST(DataDir, ADataFolderWithoutArchiveIsEnoughAndTheArchiveIsNeverCreated) {
    fixtures::HeadlessShow show;
    // The default fixture has a data folder and no archive; the run must succeed without writing
    // one.
    EXPECT_EQ(show.Run(), 0);
    EXPECT_FALSE(fs::exists(show.dir.Path() / "Kablotz.ks"));
    // Each file read from the folder is said in the run's log, once.
    const std::string said =
        "FileLoad() - loading.tga not found in archive, loading from " + show.dir.Str() + "/data/";
    // Exactly one such log line means loading.tga was read from the folder once, not once per
    // lookup.
    EXPECT_EQ(show.log.Count(said), 1);
}

// An archive that lacks the loading picture is there: the message says what is missing.
TEST(DataDir, AnArchiveWithoutTheLoadingPictureIsNamedAsSuch) {
    fixtures::HeadlessShow show;
    // The data folder is removed so the archive is the only source, and its only entry is a
    // three-byte kablotz.xm.
    fs::remove_all(show.dir.Path() / "data");
    ArchiveWriter archive;
    ASSERT_TRUE(archive.Open((show.dir.Path() / "Kablotz.ks").string()));
    ASSERT_TRUE(archive.AddMemory("kablotz.xm", {1, 2, 3}, ""));
    archive.Close();
    testing::internal::CaptureStderr();
    EXPECT_EQ(show.Run(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string archivePath = show.dir.Str() + "/Kablotz.ks";
    EXPECT_NE(said.find(archivePath + " holds no loading.tga, nor is there " + show.dir.Str() +
                        "/data/loading.tga"),
              std::string::npos)
        << said;
    // The "not found" wording must not appear, because the archive exists and only the picture is
    // missing from it.
    EXPECT_EQ(said.find("Kablotz.ks not found"), std::string::npos) << said;
    EXPECT_NE(said.find("error loading loading.tga: not in " + archivePath + ", nor at "),
              std::string::npos)
        << said;
}

// Kablotz.ks as a FIFO, a directory or a device: refused at once with the reason, never read.
TEST(DataDir, AnArchiveThatIsNotAFileIsRefusedWithTheReason) {
    const struct {
        const char* what;
        // Each maker turns the archive path into something other than a regular file; the symlink
        // to /dev/zero is the character device case.
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"a directory", [](const fs::path& p) { fs::create_directories(p); }},
        {"a character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        fixtures::HeadlessShow show;
        c.make(show.dir.Path() / "Kablotz.ks");
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(show.Run(), 1) << c.what;
        // The ten-second limit shows the run refused the path without blocking on the FIFO open or
        // reading /dev/zero endlessly.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(show.dir.Str() + "/Kablotz.ks: not an archive (" + c.what + ")"),
                  std::string::npos)
            << said;
    }
}

// The Configuration screen's pictures come from the archive alone (the package installs no
// data/ folder).
TEST(DataDir, TheConfigurationScreenReadsItsPicturesFromTheArchive) {
    const fs::path built = fs::path(KABLOTZ_BINARY_DIR) / "Kablotz.ks";
    // KABLOTZ_BINARY_DIR is fixed at build time; without a generated archive there the test is
    // skipped rather than failed.
    if (!fs::exists(built)) GTEST_SKIP() << "no generated data in " << KABLOTZ_BINARY_DIR;
    fixtures::TempDir dir;
    // The archive is copied alone into a fresh directory, so the pictures can come only from it.
    fs::copy_file(built, dir.Path() / "Kablotz.ks");
    const ConfigPictures pictures = ReadConfigPictures(dir.Path().string());
    ASSERT_TRUE(pictures.logo);
    ASSERT_TRUE(pictures.about);
    EXPECT_EQ(pictures.logo->Width(), 368);
    EXPECT_EQ(pictures.logo->Height(), 70);
    EXPECT_EQ(pictures.about->Width(), 368);
    EXPECT_EQ(pictures.about->Height(), 308);

    // A directory that does not exist gives null pictures rather than an error.
    const ConfigPictures none = ReadConfigPictures((dir.Path() / "nowhere").string());
    EXPECT_FALSE(none.logo);
    EXPECT_FALSE(none.about);
}
