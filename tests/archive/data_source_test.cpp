/*
 * Tests for DataSource, which loads a named file from an archive first and otherwise from a base
 * directory, reporting each archive miss as a log line and each damaged entry as a warning. The
 * fixture makes a fresh temporary directory with a data/ subdirectory, aims the source at test.ks
 * beside it and collects report lines in lines_. Tests write archive and disk files with
 * RawArchive and WriteFile before calling Open or Load. Load returns a Result holding either the
 * bytes or a reason string, which the tests match word for word.
 */
#include "archive/data_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/krel_codec.h"
#include "archive_bytes.h"
#include "fixtures.h"

namespace {

namespace fs = std::filesystem;
using archive_bytes::Bytes;
using archive_bytes::RawArchive;
using archive_bytes::RawEntry;
using fixtures::WriteFile;

// Repeats the 56-character phrase until n bytes are made; n = 100 gives the phrase once plus its
// first 44 characters.
Bytes Text(size_t n) {
    const std::string phrase = "The tunnel turns while the blobs fly; greetings to all. ";
    Bytes out;
    for (size_t i = 0; out.size() < n; ++i)
        out.push_back(static_cast<uint8_t>(phrase[i % phrase.size()]));
    return out;
}

// Turns a failed Result into nullopt so EXPECT_EQ can compare the outcome with plain Bytes; the
// bytes are moved out because the Result is taken by value.
std::optional<Bytes> Got(Result<Bytes> result) {
    if (!result) return std::nullopt;
    return std::move(*result);
}

// A data source reading the archive test.ks (when written) and the directory data/ of a fresh
// directory, with its report lines collected.
class DataSourceTest : public testing::Test {
  protected:
    // data/ must exist before tests write into it; base_ ends in a slash because the expected log
    // lines and reasons append file names straight onto it.
    void SetUp() override {
        fs::create_directories(dir_.Path() / "data");
        path_ = (dir_.Path() / "test.ks").string();
        base_ = (dir_.Path() / "data").string() + "/";
        source_.SetReport([this](const char* line) { lines_.push_back(line); });
    }
    void OpenSource() { ASSERT_TRUE(source_.Open(path_, base_)); }

    fixtures::TempDir dir_;
    std::string path_;
    std::string base_;
    DataSource source_{};
    std::vector<std::string> lines_;
};

}  // namespace

// A local source is used so the fixture's base directory does not apply; "data/" is what BaseDir
// returns when no Open has succeeded. The file at path_ holds plain text, not an archive, so this
// Open fails.
TEST_F(DataSourceTest, OpenTakesTheBaseDirectoryOnlyOnSuccess) {
    DataSource source;
    WriteFile(path_, Text(100));
    EXPECT_FALSE(source.Open(path_, "elsewhere/"));
    EXPECT_EQ(source.BaseDir(), "data/");
    const std::string fresh = (dir_.Path() / "new.ks").string();
    // A 4096-character base directory is refused, and the refusal leaves no archive file behind.
    EXPECT_FALSE(source.Open(fresh, std::string(4096, 'x')));
    EXPECT_FALSE(fs::exists(fresh));
    // A missing archive is an empty one: every file comes from the base directory, and
    // reading never creates a file.
    ASSERT_TRUE(source.Open(fresh, "elsewhere/"));
    EXPECT_EQ(source.BaseDir(), "elsewhere/");
    EXPECT_FALSE(source.Archive().IsOpen());
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(DataSourceTest, ArchiveFirstThenTheBaseDirectoryWithOneLogLine) {
    const Bytes text = Text(300);
    WriteFile(path_, RawArchive({{"both.bin", "", KrelCompress(text.data(), text.size()),
                                  METHOD_KREL, static_cast<uint32_t>(text.size())}}));
    WriteFile(dir_.Path() / "data" / "both.bin", {1});
    WriteFile(dir_.Path() / "data" / "disk.bin", {4, 5, 6});
    WriteFile(dir_.Path() / "data" / "empty.bin", {});
    OpenSource();

    // The archive copy wins over the one-byte disk copy, and an archive hit logs nothing.
    EXPECT_EQ(Got(source_.Load("both.bin")), text);
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(source_.Origin("both.bin"), path_ + " (entry both.bin)");

    EXPECT_EQ(Got(source_.Load("disk.bin")), (Bytes{4, 5, 6}));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "FileLoad() - disk.bin not found in archive, loading from " + base_);
    EXPECT_EQ(source_.Origin("disk.bin"), base_ + "disk.bin");

    const auto empty = source_.Load("empty.bin");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());

    // Each lookup that misses the archive adds one line whether or not the disk has the file:
    // disk.bin, empty.bin and nowhere.bin make three.
    EXPECT_FALSE(source_.Load("nowhere.bin").ok());
    EXPECT_EQ(lines_.size(), 3u);
}

// A damaged entry is said as a warning and the disk copy is used; the origin then names the
// disk copy.
TEST_F(DataSourceTest, DamagedEntryWarnsAndFallsBackToTheDisk) {
    // The entry claims 10 bytes of zlib output but holds only three bytes of data, so decoding it
    // fails.
    WriteFile(path_, RawArchive({{"bad.bin", "", {1, 2, 3}, METHOD_ZLIB, 10}}));
    OpenSource();
    std::vector<std::string> warnings;
    source_.SetWarning([&](const std::string& line) { warnings.push_back(line); });
    const auto missing = source_.Load("bad.bin");
    ASSERT_FALSE(missing);
    // The returned reason lacks the "trying" part, which only the warning carries.
    EXPECT_EQ(missing.error(), path_ + ": bad.bin: damaged zlib data");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], path_ + ": bad.bin: damaged zlib data; trying " + base_ + "bad.bin");
    // Once the disk copy exists, the same source succeeds, so the fallback is tried again on each
    // Load.
    WriteFile(dir_.Path() / "data" / "bad.bin", {7});
    EXPECT_EQ(Got(source_.Load("bad.bin")), Bytes{7});
    EXPECT_EQ(source_.Origin("bad.bin"), base_ + "bad.bin");
}

TEST_F(DataSourceTest, WorksWithoutAnyArchiveAndWithLongPaths) {
    // Built with only a base directory: no archive is opened.
    DataSource source(base_);
    source.SetReport([this](const char* line) { lines_.push_back(line); });
    WriteFile(dir_.Path() / "data" / "x.bin", {7});
    EXPECT_EQ(Got(source.Load("x.bin")), Bytes{7});
    // Base directories and names too long for the 127-character log line load all the same;
    // only the log line is shortened, keeping the end of the directory.
    const fs::path deep = dir_.Path() / std::string(70, 'd') / std::string(200, 'e');
    fs::create_directories(deep);
    const std::string longName(130, 'n');
    WriteFile(deep / longName, {8});
    WriteFile(deep / "cred-pixtrel.tga", {9});
    // none.ks does not exist, so this Open succeeds with an empty archive.
    ASSERT_TRUE(source.Open((dir_.Path() / "none.ks").string(), deep.string() + "/"));
    lines_.clear();
    EXPECT_EQ(Got(source.Load("cred-pixtrel.tga")), Bytes{9});
    EXPECT_EQ(Got(source.Load(longName)), Bytes{8});
    ASSERT_EQ(lines_.size(), 2u);
    for (const std::string& line : lines_) EXPECT_LE(line.size(), 127u) << line;
    EXPECT_EQ(lines_[0].rfind("FileLoad() - cred-pixtrel.tga not found in archive, loading from "
                              "...",
                              0),
              0u)
        << lines_[0];
    // The shortened line keeps the tail of the directory, so it ends with its last e characters
    // and the slash.
    EXPECT_EQ(lines_[0].substr(lines_[0].size() - 6), "eeeee/");
    // The seven-byte name holds a NUL; it must fail rather than load x.bin by the part before the
    // NUL.
    EXPECT_FALSE(source.Load(std::string("x.bin\0y", 7)).ok());
}

TEST_F(DataSourceTest, ArchivePathsAsLongAsTheSystemTakes) {
    // A path of about 1500 bytes: nested directories of 200 characters each.
    fs::path deep = dir_.Path();
    while (deep.string().size() < 1500) deep /= std::string(200, 'd');
    // Each 200-character component is added until the path passes 1500 bytes.
    fs::create_directories(deep / "data");
    const std::string path = (deep / "Kablotz.ks").string();
    WriteFile(path, RawArchive({{"x", "", {1}}}));
    WriteFile(deep / "data" / "y.bin", {5});
    DataSource source;
    ASSERT_TRUE(source.Open(path, (deep / "data").string() + "/"));
    EXPECT_EQ(Got(source.Load("x")), Bytes{1});
    EXPECT_EQ(Got(source.Load("y.bin")), Bytes{5});
}

// What Load says when it has nothing: where it looked, or what was wrong with what it found.
TEST_F(DataSourceTest, ReasonsNameTheFilesAndTheCause) {
    // mkfifo returns 0 on success; the fifo and the directory both carry .tga names but neither is
    // a regular file.
    ASSERT_EQ(::mkfifo((dir_.Path() / "data" / "fifo.tga").c_str(), 0644), 0);
    fs::create_directories(dir_.Path() / "data" / "dir.tga");
    WriteFile(dir_.Path() / "data" / "junk.tga", Text(40));
    // With no archive file, the reason for a missing file says "and no archive".
    OpenSource();  // no archive file: an empty archive
    const auto gone = source_.Load("gone.tga");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "not at " + base_ + "gone.tga (and no archive)");
    // Reopening after the archive exists changes the reason to name both the archive and the disk
    // path.
    WriteFile(path_, RawArchive({{"other", "", {1}}}));
    OpenSource();
    const struct {
        const char* name;
        std::string says;
    } cases[] = {
        {"gone.tga", "not in " + path_ + ", nor at " + base_ + "gone.tga"},
        {"fifo.tga", base_ + "fifo.tga is not a regular file"},
        {"dir.tga", base_ + "dir.tga is not a regular file"},
    };
    for (const auto& c : cases) {
        const auto loaded = source_.Load(c.name);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error(), c.says);
        // CannotLoad puts "cannot load", the name and a colon before the reason.
        EXPECT_EQ(CannotLoad(c.name, loaded.error()),
                  "cannot load " + std::string(c.name) + ": " + c.says);
    }
    // The decoder's own rule that the file breaks.
    const auto junk = LoadTarga(source_, "junk.tga");
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error(), "not an uncompressed true-colour TGA without image ID or colour map");
}

TEST_F(DataSourceTest, LoadTargaGoesThroughTheDataSource) {
    Surface picture(2, 2);
    const uint32_t pixels[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    std::copy(pixels, pixels + 4, picture.Pixels());
    // The 2x2 picture is written as a 32-bit TGA and must read back pixel for pixel.
    WriteFile(dir_.Path() / "data" / "pic.tga", fixtures::MakeTga(picture, 32));
    DataSource source(base_);
    const auto s = LoadTarga(source, "pic.tga");
    const auto missing = LoadTarga(source, "missing.tga");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(std::equal(pixels, pixels + 4, (*s)->Pixels()));
    ASSERT_FALSE(missing.ok());
    // A missing TGA gives the same reason as DataSource's Load with no archive.
    EXPECT_EQ(missing.error(), "not at " + base_ + "missing.tga (and no archive)");
}
