// Drives the built showdata: every failure exits non-zero with its message on stderr and
// leaves no temporary behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace {

namespace fs = std::filesystem;

class ShowdataTool : public testing::Test {
  protected:
    void SetUp() override {
        tool_ = fs::path(KABLOTZ_BINARY_DIR) / "showdata";
        if (!fs::exists(tool_)) GTEST_SKIP() << "showdata is not built";
        char pattern[] = "/tmp/kablotz-showdata-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    int Run(const std::string& args) {
        const std::string command =
            "cd " + dir_.string() + " && " + tool_.string() + " " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        std::ifstream in(dir_ / "err.txt");
        err_ = std::string(std::istreambuf_iterator<char>(in), {});
        std::ifstream out(dir_ / "out.txt");
        out_ = std::string(std::istreambuf_iterator<char>(out), {});
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    fs::path tool_;
    fs::path dir_;
    std::string err_;
    std::string out_;
};

std::vector<std::string> EntryNames(const fs::path& archivePath) {
    KistelArchive archive;
    std::vector<std::string> names;
    if (!archive.OpenReadOnly(archivePath.string())) return names;
    for (const ArchiveEntry& e : archive.GetDirectory()->entries) names.push_back(e.name);
    return names;
}

}  // namespace

TEST_F(ShowdataTool, FailuresExitNonZeroWithTheMessageOnStderr) {
    std::ofstream(dir_ / "typo.txt") << "title Kablotz\nspeeed 6\n";
    fs::create_directories(dir_ / "blocked" / "Kablotz.ks.new");
    std::ofstream(dir_ / "blocked" / "Kablotz.ks.new" / "keep") << "x";
    const struct {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"--out o --only no-such.tga", 2, "--only: no file is called no-such.tga"},
        {"--out o --only kablotz.xm --score typo.txt", 1, "kablotz.xm not written: typo.txt"},
        {"--out o --only kablotz.xm --score missing.txt", 1, "no score at missing.txt"},
        {"--out blocked --only clouds.tga", 1, "Kablotz.ks.new is a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.args << ": " << err_;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << ": " << err_;
    }
    EXPECT_TRUE(fs::exists(dir_ / "blocked" / "Kablotz.ks.new" / "keep"));
    EXPECT_FALSE(fs::exists(dir_ / "o" / "Kablotz.ks"));
}

TEST_F(ShowdataTool, AFileThatCannotBeWrittenFailsTheRun) {
    // data/clouds.tga is a directory: the picture cannot be written there.
    fs::create_directories(dir_ / "o" / "data" / "clouds.tga");
    EXPECT_EQ(Run("--out o --only clouds.tga"), 1);
    EXPECT_NE(err_.find("clouds.tga"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(dir_ / "o" / "Kablotz.ks.new"));
}

// --only makes the named files and updates the archive already there: its other entries stay,
// and the run says which of the show's files are still in neither the archive nor data/.
TEST_F(ShowdataTool, OnlyUpdatesTheArchiveAndSaysWhatIsMissing) {
    ASSERT_EQ(Run("--out o --only kablotz.xm"), 0) << err_;
    EXPECT_EQ(EntryNames(dir_ / "o" / "Kablotz.ks"), std::vector<std::string>{"kablotz.xm"});
    EXPECT_NE(out_.find("o/Kablotz.ks: kablotz.xm made, 0 entries kept"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find("is not a whole show yet"), std::string::npos) << out_;
    EXPECT_NE(out_.find("loading.tga"), std::string::npos) << out_;

    ASSERT_EQ(Run("--out o --only clouds.tga"), 0) << err_;
    const std::vector<std::string> both = {"kablotz.xm", "clouds.tga"};
    EXPECT_EQ(EntryNames(dir_ / "o" / "Kablotz.ks"), both);
    EXPECT_NE(out_.find("clouds.tga made, 1 entries kept"), std::string::npos) << out_;

    // Made again, an entry keeps its place.
    ASSERT_EQ(Run("--out o --only kablotz.xm"), 0) << err_;
    EXPECT_EQ(EntryNames(dir_ / "o" / "Kablotz.ks"), both);

    // An archive that cannot be read is left as it is, not replaced by a partial one.
    std::ofstream(dir_ / "o" / "Kablotz.ks", std::ios::trunc) << "damaged";
    EXPECT_EQ(Run("--out o --only clouds.tga"), 1);
    EXPECT_NE(err_.find("cannot update"), std::string::npos) << err_;
    EXPECT_EQ(fs::file_size(dir_ / "o" / "Kablotz.ks"), 7u);
}
