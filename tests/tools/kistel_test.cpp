// Drives the built kistel tool; skipped when the tools are not part of the build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image/png_writer.h"
#include "image/targa.h"

namespace {

namespace fs = std::filesystem;

// What one kistel run gave: its exit status and what it wrote.
struct Ran {
    // The exit code, or -1 when the shell did not exit normally.
    int status;
    std::string out;
    std::string err;
};

// If the file does not exist, the stream fails and the result is empty.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KistelTool : public testing::Test {
  protected:
    void SetUp() override {
        tool_ = fs::path(KABLOTZ_BINARY_DIR) / "kistel";
        // The skip comes before mkdtemp, so dir_ stays empty and TearDown removes nothing.
        if (!fs::exists(tool_)) GTEST_SKIP() << "kistel is not built";
        char pattern[] = "/tmp/kablotz-kistel-XXXXXX";
        // mkdtemp replaces the Xs in place, so pattern then names the created directory.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    Ran Run(const std::string& args) {
        // The command runs from dir_, so relative archive names resolve there. args are pasted in
        // unquoted, which lets tests pass shell quoting such as a note with a space. Each run
        // overwrites out.txt and err.txt.
        const std::string command =
            "cd " + dir_.string() + " && " + tool_.string() + " " + args + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ / "out.txt"),
                Slurp(dir_ / "err.txt")};
    }
    void Write(const std::string& name, const std::string& bytes) {
        // Truncates the file, so a second Write replaces the contents.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Runs a shell line in the directory, with kistel as $K.
    int Shell(const std::string& line) {
        const std::string command =
            "cd " + dir_.string() + " && K=" + tool_.string() + " && { " + line + "; }";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The entry names `list` shows, sorted.
    std::set<std::string> Names(const std::string& archive) {
        const Ran list = Run("list " + archive);
        std::set<std::string> names;
        // The search starts after the first newline, so the first line of list output is skipped;
        // each later line yields its text up to the first space. The loop stops when there is no
        // further newline or the newline is the last byte.
        size_t at = list.out.find('\n');
        while (at != std::string::npos && at + 1 < list.out.size()) {
            const size_t end = list.out.find('\n', at + 1);
            const std::string line = list.out.substr(at + 1, end - at - 1);
            names.insert(line.substr(0, line.find(' ')));
            at = end;
        }
        return names;
    }
    // Files in the directory other than the given ones.
    std::vector<std::string> Others(const std::set<std::string>& known) {
        std::vector<std::string> others;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // out.txt and err.txt are always present after any Run, so they never count.
            if (!known.count(name) && name != "out.txt" && name != "err.txt")
                others.push_back(name);
        }
        return others;
    }
    fs::path tool_;
    fs::path dir_;
};

}  // namespace

TEST_F(KistelTool, AddListCatExtractRemoveVerify) {
    std::string binary;
    // Because 7 is odd, every byte value appears, including zero and bytes above 127.
    for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>(i * 7 % 256));
    Write("bin.dat", binary);
    Write("text.txt", std::string(3000, 'k') + "end");
    Write("empty", "");
    EXPECT_EQ(Run("add a.ks bin.dat --method stored").status, 0);
    // The note is quoted so the shell passes "two words" as a single argument.
    EXPECT_EQ(Run("add a.ks text.txt empty --method krel --note \"two words\"").status, 0);

    const Ran list = Run("list a.ks");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("bin.dat"), std::string::npos);
    EXPECT_NE(list.out.find("stored"), std::string::npos);
    EXPECT_NE(list.out.find("krel"), std::string::npos);
    EXPECT_NE(list.out.find("two words"), std::string::npos);

    const Ran cat = Run("cat a.ks bin.dat");
    EXPECT_EQ(cat.status, 0);
    // cat must write the entry's bytes with no name, newline or other text around them.
    EXPECT_EQ(cat.out, binary);  // the bytes and nothing else

    EXPECT_EQ(Run("extract a.ks -C out").status, 0);
    EXPECT_EQ(Slurp(dir_ / "out" / "text.txt"), std::string(3000, 'k') + "end");
    EXPECT_EQ(Slurp(dir_ / "out" / "empty"), "");

    EXPECT_EQ(Run("verify a.ks").status, 0);
    const Ran removed = Run("remove a.ks text.txt");
    EXPECT_EQ(removed.status, 0);
    // remove prints a line containing "fh.Entrysize: ".
    EXPECT_NE(removed.out.find("fh.Entrysize: "), std::string::npos);
    EXPECT_EQ(Run("cat a.ks text.txt").status, 1);
    // Removing text.txt leaves the other entry from the same add in place.
    EXPECT_EQ(Run("cat a.ks empty").status, 0);
}

TEST_F(KistelTool, FailuresNameTheArchiveAndTheEntry) {
    Write("one", "1");
    ASSERT_EQ(Run("add a.ks one").status, 0);
    const Ran again = Run("add a.ks one");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("a.ks"), std::string::npos);
    EXPECT_NE(again.err.find("one"), std::string::npos);

    const Ran missing = Run("cat a.ks nothing.tga");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("a.ks"), std::string::npos);
    EXPECT_NE(missing.err.find("nothing.tga"), std::string::npos);
    // A failed cat writes nothing to stdout, only the message on stderr.
    EXPECT_EQ(missing.out, "");

    EXPECT_EQ(Run("list absent.ks").status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "absent.ks"));  // only add creates archives

    Write("junk.ks", "not an archive at all, just text that is long enough for a header......");
    const std::string junk = Slurp(dir_ / "junk.ks");
    EXPECT_EQ(Run("verify junk.ks").status, 1);
    // verify must leave a file it rejects byte for byte as it was.
    EXPECT_EQ(Slurp(dir_ / "junk.ks"), junk);
}

TEST_F(KistelTool, VerifyFindsADamagedEntry) {
    Write("text.txt", std::string(2000, 'z'));
    ASSERT_EQ(Run("add a.ks text.txt --method zlib").status, 0);
    std::string archive = Slurp(dir_ / "a.ks");
    archive[archive.size() - 6] ^= 0x55;  // inside the deflate data
    Write("a.ks", archive);
    const Ran verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 1);
    // verify must name the damaged entry.
    EXPECT_NE(verify.err.find("text.txt"), std::string::npos);
}

// The man page names every option the help of each command shows.
TEST_F(KistelTool, UsageErrorsExitWithTwoAndHelpWithZero) {
    // 2 marks a usage error: no command, an unknown command, an unknown method, or cat without an
    // entry name.
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run("frobnicate a.ks").status, 2);
    EXPECT_EQ(Run("add a.ks x --method lzma").status, 2);
    EXPECT_EQ(Run("cat a.ks").status, 2);
    const Ran help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("extract"), std::string::npos);
    EXPECT_EQ(Run("add --help").status, 0);
}

TEST_F(KistelTool, VerifyReportsNamesThatCannotBeExtractedSafely) {
    Write("x.txt", "abc");
    ASSERT_EQ(Run("add a.ks x.txt --method stored").status, 0);
    // Rename the entry to "../x.tx" in place: same length, so the archive stays well-formed.
    std::string archive = Slurp(dir_ / "a.ks");
    // The first occurrence of the name is taken to be the stored entry name.
    const size_t at = archive.find("x.txt");
    ASSERT_NE(at, std::string::npos);
    archive.replace(at, 5, "../xt");
    Write("a.ks", archive);
    const Ran verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("\"../xt\" has a name that cannot be extracted safely"),
              std::string::npos)
        << verify.err;
    EXPECT_EQ(Run("extract a.ks -C out").status, 1);
    // Resolving "../xt" against out would reach dir_/xt, so that file must not appear.
    EXPECT_FALSE(fs::exists(dir_ / "xt"));
}

// Two writers at once: the second waits for the first, and neither loses the other's change,
// whatever the interleaving.
TEST_F(KistelTool, ConcurrentWritersNeverLoseAnEntry) {
    std::string big;
    // 60000 bytes repeating every 251, large enough that the writers can overlap.
    for (int i = 0; i < 60000; ++i) big.push_back(static_cast<char>(i * 31 % 251));
    Write("big", big);
    Write("x", std::string(20000, 'x'));
    Write("y", std::string(20000, 'y'));
    struct Race {
        const char* what;
        const char* setUp;
        const char* first;
        const char* second;
        std::set<std::string> names;
    };
    const Race races[] = {
        {"add + add",
         "$K add a.ks big",
         "$K add a.ks x",
         "$K add a.ks y --method krel",
         {"big", "x", "y"}},
        {"add + add creating the archive", "true", "$K add a.ks x", "$K add a.ks y", {"x", "y"}},
        {"add + remove", "$K add a.ks big x", "$K remove a.ks big", "$K add a.ks y", {"x", "y"}},
        {"remove + replace",
         "$K add a.ks big x y",
         "$K remove a.ks x",
         "$K add --replace a.ks big --method stored",
         {"big", "y"}},
    };
    for (const Race& r : races) {
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(std::string(r.what) + ", run " + std::to_string(run));
            // Each run starts from no archive before setUp builds it again.
            fs::remove(dir_ / "a.ks");
            ASSERT_EQ(Shell(std::string(r.setUp) + " >/dev/null"), 0);
            // Both writers must succeed: the exit status of each is checked.
            ASSERT_EQ(Shell(std::string(r.first) + " >/dev/null 2>>waits.txt & first=$!; " +
                            r.second + " >/dev/null 2>>waits.txt; second=$?; wait $first; " +
                            "exit $(($? | second))"),
                      0);
            EXPECT_EQ(Names("a.ks"), r.names);
            EXPECT_EQ(Run("verify a.ks").status, 0);
            // Neither writer may leave a temporary or lock file next to the archive.
            EXPECT_TRUE(Others({"a.ks", "big", "x", "y", "waits.txt"}).empty());
        }
    }
    // Whoever waited said so, naming the archive.
    const std::string waits = Slurp(dir_ / "waits.txt");
    // If the writers never overlapped, nothing waited and waits.txt is empty.
    if (!waits.empty()) {
        EXPECT_NE(waits.find("kistel: a.ks is being changed by another process; waiting"),
                  std::string::npos)
            << waits;
    }
}

// SIGKILL at any moment of a removal or an addition: the archive is the old one or the new one,
// no temporary is left beside it, and a tail left by a killed addition is reported by verify and
// gone after the next change.
TEST_F(KistelTool, KilledWritersLeaveNothingBehind) {
    // A fixed seed makes the 3 MiB payload and every kill delay the same on each run.
    std::mt19937 random(7);
    std::string big;
    for (int i = 0; i < (3 << 20); ++i) big.push_back(static_cast<char>(random()));
    Write("big", big);
    Write("small", "small");
    for (const bool removal : {true, false}) {
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(std::string(removal ? "remove" : "add") + ", run " + std::to_string(run));
            fs::remove(dir_ / "a.ks");
            // The removal case starts with both entries; the addition case starts with small only.
            ASSERT_EQ(Run(removal ? "add a.ks big small --method stored" : "add a.ks small").status,
                      0);
            const std::string command =
                removal ? "remove a.ks big" : "add a.ks big --method stored";
            // kistel is exec'd directly rather than through a shell, so SIGKILL reaches kistel
            // itself. In the child, 127 marks a failed chdir or exec.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::chdir(dir_.c_str()) != 0) ::_exit(127);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                if (removal)
                    ::execl(tool_.c_str(), "kistel", "remove", "a.ks", "big", nullptr);
                else
                    ::execl(tool_.c_str(), "kistel", "add", "a.ks", "big", "--method", "stored",
                            nullptr);
                ::_exit(127);
            }
            // A delay from 0 to just under 30 ms, so kistel may be killed before it starts,
            // partway through, or after it finishes.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            ::kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Only a kill between naming the new archive and renaming it over the old one (two
            // system calls) leaves a named temporary; the next writer deletes it.
            std::vector<std::string> left = Others({"a.ks", "big", "small", "x"});
            if (!left.empty()) {
                EXPECT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].rfind("a.ks.kistel-", 0), 0u) << left[0];
                // "a.ks.kistel-" is 12 characters, so the temporary carries exactly six more.
                EXPECT_EQ(left[0].size(), 18u) << left[0];
                // A removal of an absent entry runs only as a writer that clears the temporary;
                // its exit status is ignored.
                Run("remove a.ks no-such-entry");
                left = Others({"a.ks", "big", "small", "x"});
            }
            // gtest evaluates the streamed message only on failure, so left.front() runs only when
            // left is not empty.
            EXPECT_TRUE(left.empty()) << command << " left " << left.front();
            const std::set<std::string> names = Names("a.ks");
            // The names must match either the archive before the command or the archive after it.
            EXPECT_TRUE(names == std::set<std::string>{"small"} ||
                        names == (std::set<std::string>{"big", "small"}));
            const Ran verify = Run("verify a.ks");
            if (verify.status != 0) {
                // Only an addition can leave a tail, and only that is wrong.
                EXPECT_FALSE(removal) << verify.err;
                EXPECT_NE(verify.err.find("bytes of trailing data after the last entry"),
                          std::string::npos)
                    << verify.err;
                Write("x", "x");
                // Any later change must drop the tail, after which verify passes again.
                ASSERT_EQ(Run("add a.ks x").status, 0);
                EXPECT_EQ(Run("verify a.ks").status, 0);
            }
        }
    }
}

TEST_F(KistelTool, VerifyReportsCountMismatchesAndTrailingData) {
    Write("one", "1");
    Write("two", "22");
    ASSERT_EQ(Run("add a.ks one two --method stored").status, 0);
    std::string archive = Slurp(dir_ / "a.ks");
    const std::string sound = archive;
    // The test takes byte 20 to hold the entry count, and sets it to 1.
    archive[20] = 1;  // the header counts one entry of two
    Write("a.ks", archive);
    Ran verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("a.ks: the header counts 1 entry, but the file holds 1 more"),
              std::string::npos)
        << verify.err;
    // The four bytes of "junk" must be reported as trailing data.
    Write("a.ks", sound + "junk");
    verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.err.find("a.ks: 4 bytes of trailing data after the last entry"),
              std::string::npos)
        << verify.err;
    Write("a.ks", sound);
    verify = Run("verify a.ks");
    EXPECT_EQ(verify.status, 0);
    // With checksums on both entries, the summary line is the entire stdout.
    EXPECT_EQ(verify.out, "a.ks: 2 entries, all sound (2 with checksums)\n");
}

TEST_F(KistelTool, ReplaceNamesAndPicturesFromPng) {
    Write("mig1.anm", "old clip");
    ASSERT_EQ(Run("add a.ks mig1.anm").status, 0);
    Write("mig1.anm", "new clip, longer");
    const Ran again = Run("add a.ks mig1.anm");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("entry mig1.anm exists already"), std::string::npos);
    // --replace swaps the contents and keeps a single entry of that name.
    EXPECT_EQ(Run("add --replace a.ks mig1.anm").status, 0);
    EXPECT_EQ(Run("cat a.ks mig1.anm").out, "new clip, longer");
    EXPECT_EQ(Names("a.ks"), std::set<std::string>{"mig1.anm"});

    // A PNG under a .tga name becomes the show's TGA: same pixels, bottom-up rows.
    std::vector<uint32_t> pixels(7 * 3);
    // The largest value, 20 * 0x0A0B0C = 0xC8DCF0, fits in 24 bits, so comparing full pixels is
    // exact.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x0A0B0C);
    const auto wrote = WritePng((dir_ / "picture.png").string(), pixels.data(), 7, 3);
    ASSERT_TRUE(wrote.ok()) << wrote.error();
    const Ran added = Run("add a.ks picture.png --as loading.tga");
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("picture.png: 7x3 PNG converted to a 24-bit TGA"), std::string::npos);
    const std::string tga = Run("cat a.ks loading.tga").out;
    ASSERT_GE(tga.size(), 18u);
    // Byte 17 of the header is the descriptor byte, and it must be 0.
    EXPECT_EQ(tga[17], 0);  // bottom-up
    auto decoded = LoadTargaFromMemory(reinterpret_cast<const uint8_t*>(tga.data()), tga.size());
    ASSERT_TRUE(decoded) << decoded.error();
    const std::unique_ptr<Surface> picture = std::move(*decoded);
    ASSERT_EQ(picture->Width(), 7);
    ASSERT_EQ(picture->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(picture->At(x, y), pixels[y * 7 + x]);
    // Under any other name the PNG is stored as it is; a damaged PNG is not converted.
    EXPECT_EQ(Run("add a.ks picture.png").status, 0);
    EXPECT_EQ(Run("cat a.ks picture.png").out, Slurp(dir_ / "picture.png"));
    // A PNG cut off at 40 bytes must fail conversion with exit 1.
    Write("broken.png", Slurp(dir_ / "picture.png").substr(0, 40));
    const Ran broken = Run("add a.ks broken.png --as broken.tga");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("broken.png: cannot convert to broken.tga"), std::string::npos)
        << broken.err;
    // --as with two inputs is a usage error.
    EXPECT_EQ(Run("add a.ks picture.png mig1.anm --as two.tga").status, 2);
    EXPECT_EQ(Run("verify a.ks").status, 0);

    const Ran version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kistel ", 0), 0u);
}

TEST_F(KistelTool, ArchivesThatAreNotRegularFilesAreRefusedAtOnce) {
    fs::create_directories(dir_ / "dir.ks");
    // A FIFO can block anything that opens it to read, hence the 5 s limit on each command.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.ks").c_str(), 0644), 0);
    for (const char* archive : {"dir.ks", "fifo.ks"}) {
        for (const char* command : {"list", "verify", "remove", "add"}) {
            const auto start = std::chrono::steady_clock::now();
            // remove and add need one more argument; out.txt exists because the shell creates it
            // before kistel starts.
            const Ran r = Run(std::string(command) + " " + archive +
                              (command == std::string("list") || command == std::string("verify")
                                   ? ""
                                   : " out.txt"));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(r.status, 1) << command << " " << archive;
            // Each refusal names the archive and begins its reason with "not an archive (a ".
            EXPECT_NE(r.err.find(std::string(archive) + ": not an archive (a "), std::string::npos)
                << r.err;
        }
    }
}
