// Drives the built kistel tool; skipped when the tools are not part of the build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// status is the tool's exit code, or -1 when it did not exit normally; out and err are its
// captured stdout and stderr.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the result is an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KistelTool : public testing::Test {
  protected:
    // KABLOTZ_BINARY_DIR is supplied by the build. mkdtemp replaces the XXXXXX in place with a
    // new, freshly created directory, so each test works in its own empty directory.
    void SetUp() override {
        tool_ = fs::path(KABLOTZ_BINARY_DIR) / "kistel";
        if (!fs::exists(tool_)) GTEST_SKIP() << "kistel is not built";
        char pattern[] = "/tmp/kablotz-kistel-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // dir_ stays empty when SetUp skipped before mkdtemp, so nothing is removed in that case.
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // The command runs inside dir_, so relative archive and file names resolve there. The
    // arguments pass through the shell unquoted, which is why the quotes in --note "two words"
    // reach the tool as a single argument. Both output streams go to files in dir_ and are read
    // back after the tool exits.
    Result Run(const std::string& args) {
        const std::string command =
            "cd " + dir_.string() + " && " + tool_.string() + " " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        // A tool killed by a signal gives -1, which matches none of the 0, 1 or 2 statuses the
        // tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ / "out.txt"),
                Slurp(dir_ / "err.txt")};
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    fs::path tool_;
    fs::path dir_;
};

}  // namespace

// Because 7 and 256 share no factor, every 256 consecutive values of i produce each byte value
// once, so bin.dat contains every byte including zeros and newlines.
TEST_F(KistelTool, AddListCatExtractRemoveVerify) {
    std::string binary;
    for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
    Write("bin.dat", binary);
    Write("text.txt", std::string(3000, 'k') + "end");
    // A zero-length entry checks that empty files are stored and extracted as empty.
    Write("empty", "");
    EXPECT_EQ(Run("add a.ks bin.dat --method stored").status, 0);
    // The second add appends to the archive the first one created, using a different method, so
    // list has to show both methods.
    EXPECT_EQ(Run("add a.ks text.txt empty --method krel --note \"two words\"").status, 0);

    const Result list = Run("list a.ks");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("bin.dat"), std::string::npos);
    EXPECT_NE(list.out.find("stored"), std::string::npos);
    EXPECT_NE(list.out.find("krel"), std::string::npos);
    EXPECT_NE(list.out.find("two words"), std::string::npos);

    const Result cat = Run("cat a.ks bin.dat");
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, binary);  // the bytes and nothing else

    EXPECT_EQ(Run("extract a.ks -C out").status, 0);
    EXPECT_EQ(Slurp(dir_ / "out" / "text.txt"), std::string(3000, 'k') + "end");
    EXPECT_EQ(Slurp(dir_ / "out" / "empty"), "");

    EXPECT_EQ(Run("verify a.ks").status, 0);
    const Result removed = Run("remove a.ks text.txt");
    EXPECT_EQ(removed.status, 0);
    // The removal output must contain this label exactly as spelled.
    EXPECT_NE(removed.out.find("fh.Entrysize: "), std::string::npos);
    // Exit status 1 means the removed entry is gone, while the empty entry added with it must
    // remain readable.
    EXPECT_EQ(Run("cat a.ks text.txt").status, 1);
    EXPECT_EQ(Run("cat a.ks empty").status, 0);
}

TEST_F(KistelTool, FailuresNameTheArchiveAndTheEntry) {
    Write("one", "1");
    ASSERT_EQ(Run("add a.ks one").status, 0);
    // A name that is already in the archive is refused, and the error names both the archive and
    // the entry.
    const Result again = Run("add a.ks one");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("a.ks"), std::string::npos);
    EXPECT_NE(again.err.find("one"), std::string::npos);

    const Result missing = Run("cat a.ks nothing.tga");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("a.ks"), std::string::npos);
    EXPECT_NE(missing.err.find("nothing.tga"), std::string::npos);
    // A failed cat writes nothing to stdout, so partial output never gets mixed into piped data.
    EXPECT_EQ(missing.out, "");

    // Reading commands never create archives; only add does.
    EXPECT_EQ(Run("list absent.ks").status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "absent.ks"));  // only add creates archives

    Write("junk.ks", "not an archive at all, just text that is long enough for a header......");
    const std::string junk = Slurp(dir_ / "junk.ks");
    EXPECT_EQ(Run("verify junk.ks").status, 1);
    // A failed verify must leave the file byte for byte as it was.
    EXPECT_EQ(Slurp(dir_ / "junk.ks"), junk);
}

TEST_F(KistelTool, VerifyFindsADamagedEntry) {
    Write("text.txt", std::string(2000, 'z'));
    ASSERT_EQ(Run("add a.ks text.txt --method zlib").status, 0);
    std::string archive = Slurp(dir_ / "a.ks");
    archive[archive.size() - 6] ^= 0x55;  // inside the deflate data
    Write("a.ks", archive);
    const Result verify = Run("verify a.ks");
    // Flipping those bits breaks the compressed data, and verify must fail naming the only entry.
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("text.txt"), std::string::npos);
}

// Usage mistakes exit with 2, which keeps them apart from the 1 returned for failures on real
// archives and entries.
TEST_F(KistelTool, UsageErrorsExitWithTwoAndHelpWithZero) {
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run("frobnicate a.ks").status, 2);
    EXPECT_EQ(Run("add a.ks x --method lzma").status, 2);
    EXPECT_EQ(Run("cat a.ks").status, 2);
    const Result help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("extract"), std::string::npos);
    EXPECT_EQ(Run("add --help").status, 0);
}

TEST_F(KistelTool, VerifyReportsNamesThatCannotBeExtractedSafely) {
    Write("x.txt", "abc");
    ASSERT_EQ(Run("add a.ks x.txt --method stored").status, 0);
    // Rename the entry to "../x.tx" in place: same length, so the archive stays well-formed.
    std::string archive = Slurp(dir_ / "a.ks");
    // find takes the first occurrence of the name in the archive bytes.
    const size_t at = archive.find("x.txt");
    ASSERT_NE(at, std::string::npos);
    // The replacement is also five characters long, so the offsets and lengths stored in the
    // archive still match.
    archive.replace(at, 5, "../xt");
    Write("a.ks", archive);
    const Result verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("\"../xt\" has a name that cannot be extracted safely"),
              std::string::npos)
        << verify.err;
    EXPECT_EQ(Run("extract a.ks -C out").status, 1);
    // The refused extract must not write the entry into dir_, which is the parent of out.
    EXPECT_FALSE(fs::exists(dir_ / "xt"));
}
