/*
 * Tests ArchiveWriter against real files. SetUp gives each test a fresh directory under /tmp and a
 * test.ks path in it, and TearDown closes the writer and removes the tree. Archives are written
 * either through the writer or byte by byte with RawArchive, and are then read back raw so their
 * layout can be checked byte for byte. Noise and Text give incompressible and highly repetitive
 * contents. Ok and Got turn Result values into gtest assertions and comparable optionals, and
 * Quiet captures what the writer reports to its progress sink. Several tests fork a second process
 * to check locking and deaths partway through a change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "archive/krel_codec.h"
#include "archive_bytes.h"
#include "lib/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using archive_bytes::RawArchive;
using archive_bytes::RawEntry;

Bytes ReadFile(const fs::path& path) {
    // A missing file reads as empty, which the tests then compare against the bytes they expect.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    // Truncates, so each rewrite of the same path leaves only the new bytes, even when they are
    // shorter than the old ones.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Noise(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        // A linear congruential step; only the top byte is kept because the low bits of such a
        // generator repeat with short periods. The same seed always gives the same bytes.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

Bytes Text(size_t n) {
    // The phrase is 56 characters and is repeated, so zlib and krel shrink it well.
    const std::string phrase = "The tunnel turns while the blobs fly; greetings to all. ";
    Bytes out;
    // The last pass stops partway through the phrase, so the result has exactly n bytes.
    for (size_t i = 0; out.size() < n; ++i)
        out.push_back(static_cast<uint8_t>(phrase[i % phrase.size()]));
    return out;
}

// A call's outcome for gtest: its message when it failed.
template <typename T>
testing::AssertionResult Ok(const Result<T>& result) {
    if (result) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result.error();
}

// The value of a successful read, for comparisons; nothing on failure.
std::optional<Bytes> Got(Result<Bytes> result) {
    if (!result) return std::nullopt;
    return std::move(*result);
}

uint32_t U32(const Bytes& b, size_t at) {
    // Reads a little-endian 32-bit value at a byte offset, the way the header and entry fields are
    // stored; the caller keeps at + 3 inside b.
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

class ArchiveTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kablotz-archive-XXXXXX";
        // ASSERT in SetUp stops the test before dir_ is used when no directory could be made.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "test.ks").string();
    }
    void TearDown() override {
        // The archive is closed first, so the file is released before its directory is removed.
        archive_.Close();
        fs::remove_all(dir_);
    }
    // A disk file to add; returns its path.
    std::string Source(const std::string& name, const Bytes& bytes) {
        // Sources go in a src subdirectory, so they never share a name with test.ks and never
        // appear in the directory the temporary checks scan.
        fs::create_directories(dir_ / "src");
        const fs::path p = dir_ / "src" / name;
        WriteFile(p, bytes);
        return p.string();
    }
    testing::AssertionResult Add(const std::string& name, const Bytes& bytes, int32_t method,
                                 const std::string& note = "", bool retry = false) {
        // The method stays set on the writer for later additions. EXPECT is used rather than
        // ASSERT because gtest's ASSERT cannot sit in a function that returns a value.
        EXPECT_TRUE(archive_.SetMethod(method));
        return Ok(archive_.Add(Source(name, bytes), note, retry));
    }
    // Runs a call and returns what the archive reported to its progress sink meanwhile.
    std::string Quiet(const std::function<Result<void>()>& call, Result<void>* result) {
        std::string reported;
        // The lambda appends to the local string by reference, and the sink is reset afterwards,
        // so later calls in the test report nowhere.
        archive_.SetProgress([&](std::string_view text) { reported += text; });
        *result = call();
        archive_.SetProgress({});
        return reported;
    }

    fs::path dir_;
    std::string path_;
    ArchiveWriter archive_;
};

}  // namespace

TEST_F(ArchiveTest, NewArchiveIsAHeaderDatedToday) {
    // A fresh archive is exactly the 64-byte header: the magic, version 0x00010000, a creation
    // date, a modification date equal to it, zero entries and a zeroed reserve.
    ASSERT_TRUE(archive_.Open(path_));
    EXPECT_TRUE(archive_.WasCreated());
    EXPECT_FALSE(archive_.IsReadOnly());
    EXPECT_EQ(archive_.GetDirectory()->Count(), 0);
    const Bytes file = ReadFile(path_);
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(std::memcmp(file.data(), "[KISTEL]", 8), 0);
    EXPECT_EQ(U32(file, 8), 0x00010000u);
    EXPECT_EQ(U32(file, 20), 0u);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The year is a little-endian 16-bit value at offset 12, followed by the month byte at 14 and
    // the day byte at 15, all taken from the UTC calendar.
    EXPECT_EQ(file[12] | file[13] << 8, utc.tm_year + 1900);
    EXPECT_EQ(file[14], utc.tm_mon);  // January is 0
    EXPECT_EQ(file[15], utc.tm_mday);
    EXPECT_EQ(U32(file, 16), U32(file, 12));  // modified equals created
    for (size_t i = 24; i < 64; ++i) EXPECT_EQ(file[i], 0) << i;
}

struct MethodCase {
    const char* name;
    Bytes bytes;
};

class ArchiveRoundTrip : public ArchiveTest, public testing::WithParamInterface<MethodCase> {};

TEST_P(ArchiveRoundTrip, EveryMethodGivesTheBytesBackAfterReopening) {
    // Each parameter case runs the round trip for all three methods in a single archive.
    ASSERT_TRUE(archive_.Open(path_));
    const Bytes& bytes = GetParam().bytes;
    // The prefixes keep the three entry names apart, because Add refuses a name that is already
    // present.
    const std::pair<int32_t, const char*> methods[] = {
        {METHOD_STORED, "s"}, {METHOD_ZLIB, "z"}, {METHOD_KREL, "k"}};
    for (const auto& [method, prefix] : methods)
        ASSERT_TRUE(Add(std::string(prefix) + ".bin", bytes, method));
    // Reopening makes the checks read the directory and the data from the file rather than from
    // the writer's memory.
    archive_.Close();
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_EQ(archive_.GetDirectory()->Count(), 3);
    for (const auto& [method, prefix] : methods) {
        const std::string name = std::string(prefix) + ".bin";
        const ArchiveEntry* e = archive_.GetDirectory()->At(archive_.Find(name));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->method, method);
        EXPECT_EQ(e->origSize, bytes.size());
        EXPECT_EQ(archive_.GetSize(name), bytes.size());
        const auto back = archive_.Read(name);
        ASSERT_TRUE(back.ok()) << name << ": " << back.error();
        EXPECT_TRUE(*back == bytes) << name;
    }
}

// The cases are empty and one-byte data, three equal bytes, 100000 bytes of text, 20000 noise
// bytes and a 1100000-byte run of one value.
INSTANTIATE_TEST_SUITE_P(Contents, ArchiveRoundTrip,
                         testing::Values(MethodCase{"Empty", {}}, MethodCase{"OneByte", {0x42}},
                                         MethodCase{"ThreeEqualBytes", {7, 7, 7}},
                                         MethodCase{"Over64KiB", Text(100000)},
                                         MethodCase{"KrelDictionaryResets", Noise(20000, 3)},
                                         MethodCase{"LongRunAiee", Bytes(1100000, 0xEE)}),
                         [](const testing::TestParamInfo<MethodCase>& info) {
                             // The case's name becomes the suffix of each instance's test name.
                             return info.param.name;
                         });

TEST_F(ArchiveTest, EntryLayoutFollowsTheFormat) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("empty.dat", {}, METHOD_STORED));
    Bytes file = ReadFile(path_);
    // 0-byte stored file, empty note: 64 + "empty.dat" NUL NUL.
    ASSERT_EQ(file.size(), 64u + 9 + 66);
    EXPECT_EQ(U32(file, 20), 1u);
    // Each entry opens with a 64-byte fixed part: Entrysize, Origsize, Storedsize and Method at 64
    // to 79, then zeros. Entrysize is 66 plus the name, note and data sizes, here 66 + 9 = 75, and
    // stored is written as method 2.
    EXPECT_EQ(U32(file, 64), 9u + 66);                             // Entrysize
    EXPECT_EQ(U32(file, 68), 0u);                                  // Origsize
    EXPECT_EQ(U32(file, 72), 0u);                                  // Storedsize
    EXPECT_EQ(U32(file, 76), 2u);                                  // Method
    for (size_t i = 80; i < 128; ++i) EXPECT_EQ(file[i], 0) << i;  // date slot and reserve
    // After the fixed part come the name, its NUL, the note and its NUL, then the data; here that
    // is 11 bytes and no data.
    EXPECT_EQ(std::string(file.begin() + 128, file.end()), std::string("empty.dat\0\0", 11));

    ASSERT_TRUE(Add("b.txt", {'h', 'i'}, METHOD_STORED, "a note"));
    file = ReadFile(path_);
    // The second entry adds 66 + 5 for "b.txt" + 6 for "a note" + 2 data bytes, which is 79 bytes
    // after the first entry's 75.
    EXPECT_EQ(file.size(), 64u + 75 + 66 + 5 + 6 + 2);
    // An entry's offset is where its fixed part starts: after the header and the first entry, 64 +
    // 75 = 139.
    EXPECT_EQ(archive_.GetDirectory()->At(1)->offset, 64 + 75);
    EXPECT_EQ(archive_.GetDirectory()->At(1)->note, "a note");
}

TEST_F(ArchiveTest, AddUsesTheBaseNameAndNeverReplaces) {
    ASSERT_TRUE(archive_.Open(path_));
    fs::create_directories(dir_ / "data");
    WriteFile(dir_ / "data" / "loading.tga", {1, 2, 3});
    // The source path mixes a slash and a backslash; both count as separators, so the stored name
    // is only loading.tga.
    ASSERT_TRUE(Ok(archive_.Add(dir_.string() + "/data\\loading.tga", "", false)));
    ASSERT_EQ(archive_.GetDirectory()->Count(), 1);
    EXPECT_EQ(archive_.GetDirectory()->At(0)->name, "loading.tga");
    EXPECT_EQ(Got(archive_.Read("loading.tga")), (Bytes{1, 2, 3}));
    const Bytes before = ReadFile(path_);
    // Adding the same base name again fails, names the entry in its message and leaves the file
    // byte for byte as it was.
    const auto again = archive_.Add((dir_ / "data" / "loading.tga").string(), "", false);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().find("loading.tga"), std::string::npos);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(archive_.GetDirectory()->Count(), 1);
}

TEST_F(ArchiveTest, BackslashesSeparateDirectoriesInAddedPaths) {
    ASSERT_TRUE(archive_.Open(path_));
    // On this system a backslash may also be part of a file's own name.
    const fs::path odd = dir_ / "data\\pic.tga";
    // On disk the file is literally named data\pic.tga inside dir_, yet the entry name still drops
    // everything up to the backslash.
    WriteFile(odd, {9, 9});
    ASSERT_TRUE(Ok(archive_.Add(odd.string(), "", false)));
    EXPECT_EQ(archive_.GetDirectory()->At(0)->name, "pic.tga");
}

TEST_F(ArchiveTest, RetryStoresDataThatCompressionEnlarged) {
    ASSERT_TRUE(archive_.Open(path_));
    const Bytes noise = Noise(50, 5);
    // 50 noise bytes cannot shrink, so krel output grows. Without retry the larger stream is kept;
    // with retry the entry falls back to stored data of the original size.
    ASSERT_TRUE(Add("grown.krel", noise, METHOD_KREL));
    ASSERT_TRUE(Add("kept.krel", noise, METHOD_KREL, "", true));
    const ArchiveDirectory& d = *archive_.GetDirectory();
    EXPECT_EQ(d.At(0)->method, METHOD_KREL);
    EXPECT_GT(d.At(0)->storedSize, noise.size());
    EXPECT_EQ(d.At(1)->method, METHOD_STORED);
    EXPECT_EQ(d.At(1)->storedSize, noise.size());
    EXPECT_EQ(Got(archive_.Read("kept.krel")), noise);
}

TEST_F(ArchiveTest, SetMethodRefusesUnknownCodes) {
    ASSERT_TRUE(archive_.Open(path_));
    // A new writer starts with zlib as its method, and a refused code leaves the method unchanged.
    EXPECT_EQ(archive_.Method(), METHOD_ZLIB);
    for (int32_t code : {0, 3, 8, -1}) EXPECT_FALSE(archive_.SetMethod(code)) << code;
    EXPECT_EQ(archive_.Method(), METHOD_ZLIB);
}

TEST_F(ArchiveTest, AddMemoryRefusesNamesThatCouldLeaveADirectory) {
    ASSERT_TRUE(archive_.Open(path_));
    // Empty and dot names, either separator and absolute paths are refused; the file stays at the
    // bare 64-byte header until the valid name is added.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "/etc/x"})
        EXPECT_FALSE(archive_.AddMemory(name, {1}, "")) << name;
    EXPECT_EQ(ReadFile(path_).size(), 64u);
    EXPECT_TRUE(archive_.AddMemory("fine.bin", {1}, ""));
}

// Removing each of first, middle and last: the other entries keep their bytes, later
// offsets drop by the removed entry's size, and the file says the same after reopening.
class ArchiveRemoval : public ArchiveTest, public testing::WithParamInterface<int> {};

TEST_P(ArchiveRemoval, KeepsEveryOtherEntry) {
    ASSERT_TRUE(archive_.Open(path_));
    // The four entries mix methods, sizes and notes, so the shifted offsets are checked over
    // compressed, stored and large entries.
    const std::vector<std::pair<std::string, Bytes>> files = {{"one.txt", Text(3000)},
                                                              {"two.bin", Noise(70000, 2)},
                                                              {"three.txt", Text(10)},
                                                              {"four.bin", Noise(100, 4)}};
    const int32_t methods[] = {METHOD_ZLIB, METHOD_STORED, METHOD_KREL, METHOD_STORED};
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE(Add(files[i].first, files[i].second, methods[i], "note " + std::to_string(i)));
    const std::vector<ArchiveEntry> before = archive_.GetDirectory()->entries;
    const size_t sizeBefore = ReadFile(path_).size();

    const int victim = GetParam();
    // An entry's whole size on disk is 66 fixed bytes (including the two NULs) plus the name, note
    // and stored data; the file must shrink by exactly this amount.
    const int64_t removedSize = 66 + static_cast<int64_t>(before[victim].name.size()) +
                                static_cast<int64_t>(before[victim].note.size()) +
                                before[victim].storedSize;
    Result<void> removed;
    const std::string printed =
        Quiet([&] { return archive_.Remove(files[static_cast<size_t>(victim)].first); }, &removed);
    ASSERT_TRUE(Ok(removed));
    char expected[128];
    // Remove reports through the progress sink the removed entry's offset in hex, the file size
    // before removal and the removed entry size; the test pins this text exactly.
    std::snprintf(expected, sizeof expected, "Offset: 0x%08x\nFilesize: %i\nfh.Entrysize: %i\n",
                  static_cast<unsigned>(before[victim].offset), static_cast<int>(sizeBefore),
                  static_cast<int>(removedSize));
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(ReadFile(path_).size(), sizeBefore - static_cast<size_t>(removedSize));

    for (int pass = 0; pass < 2; ++pass) {  // in memory, then as read back from the file
        const ArchiveDirectory& d = *archive_.GetDirectory();
        ASSERT_EQ(d.Count(), 3);
        for (size_t i = 0, j = 0; i < files.size(); ++i) {
            if (static_cast<int>(i) == victim) continue;
            const ArchiveEntry& e = d.entries[j++];
            EXPECT_EQ(e.name, before[i].name);
            // Entries before the removed one keep their offsets, and later ones move down by
            // removedSize.
            EXPECT_EQ(e.offset, static_cast<int>(i) > victim
                                    ? before[i].offset - static_cast<int32_t>(removedSize)
                                    : before[i].offset);
            EXPECT_EQ(Got(archive_.Read(e.name)), files[i].second) << e.name;
        }
        EXPECT_EQ(archive_.Find(files[static_cast<size_t>(victim)].first), -1);
        archive_.Close();
        // The second pass repeats every check on the directory as read back from disk.
        ASSERT_TRUE(archive_.Open(path_));
    }
}

// Indices 0, 2 and 3 are the first, a middle and the last of the four entries.
INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, ArchiveRemoval, testing::Values(0, 2, 3));

// A removal that fails or dies at any step leaves the archive exactly as it was: it opens and
// every entry reads back byte for byte, and no temporary stays behind after a failure.
TEST_F(ArchiveTest, InterruptedRemovalLeavesTheArchiveWhole) {
    ASSERT_TRUE(archive_.Open(path_));
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"one.txt", Text(3000)}, {"two.bin", Noise(200000, 2)}, {"three.txt", Text(10)}};
    for (const auto& [name, bytes] : files) ASSERT_TRUE(Add(name, bytes, METHOD_ZLIB));
    archive_.Close();
    // These bytes of the closed file are the reference that every interrupted removal must leave
    // untouched.
    const Bytes before = ReadFile(path_);
    // Checks the raw bytes, then reopens with a separate writer and reads every entry back.
    const auto expectWhole = [&](const std::string& when) {
        EXPECT_EQ(ReadFile(path_), before) << when;
        ArchiveWriter reopened;
        ASSERT_TRUE(Ok(reopened.Open(path_))) << when;
        for (const auto& [name, bytes] : files) EXPECT_EQ(Got(reopened.Read(name)), bytes) << when;
    };
    const auto noTemporaries = [&] {
        // A temporary is any file in dir_ whose name begins with the archive name plus a dot,
        // "test.ks.".
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("test.ks.", 0) == 0) return false;
        return true;
    };

    for (const char* step : {"create", "copy", "sync", "rename"}) {
        ASSERT_TRUE(archive_.Open(path_));
        // The hook is called with each step's name, and returning true makes that step fail; each
        // of the four steps fails in turn.
        ArchiveWriter::SetFaultHook([&](const char* at) { return std::string(at) == step; });
        Result<void> removed;
        Quiet([&] { return archive_.Remove("two.bin"); }, &removed);
        // The hook is set on the class, not the object, so it is cleared before any later writer
        // runs.
        ArchiveWriter::SetFaultHook({});
        ASSERT_FALSE(removed) << step;
        EXPECT_NE(removed.error().find("two.bin"), std::string::npos) << step;
        archive_.Close();
        expectWhole(std::string("failure at ") + step);
        EXPECT_TRUE(noTemporaries()) << step;
    }

    // The process dies at each step (as with SIGKILL): the archive is still the old one.
    for (const char* step : {"copy", "sync", "rename"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child opens its own writer, and the hook ends the process with _exit(0) at the
        // chosen step, so nothing after that step runs. Status 2 means the open failed, and 3 that
        // the step was never reached.
        if (child == 0) {
            ArchiveWriter archive;
            if (!archive.Open(path_)) ::_exit(2);
            ArchiveWriter::SetFaultHook([&](const char* at) {
                if (std::string(at) == step) ::_exit(0);
                return false;
            });
            (void)archive.Remove("two.bin");
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only status 0 shows the child ended at the step itself.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;
        expectWhole(std::string("death at ") + step);
        EXPECT_TRUE(noTemporaries()) << "death at " << step;
    }
}

TEST_F(ArchiveTest, ExtractReplacesALinkInsteadOfWritingThroughIt) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("story.txt", Text(100), METHOD_ZLIB));
    fs::create_directories(dir_ / "out");
    const fs::path victim = dir_ / "victim.txt";
    WriteFile(victim, {'k', 'e', 'e', 'p'});
    // A symlink already sits at the extraction target and points at victim.txt. Extract must put a
    // regular file in its place and leave victim.txt still holding "keep".
    fs::create_symlink(victim, dir_ / "out" / "story.txt");
    ASSERT_TRUE(Ok(archive_.Extract("story.txt", (dir_ / "out").string() + "/")));
    EXPECT_EQ(ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(dir_ / "out" / "story.txt"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "story.txt"), Text(100));
}

TEST_F(ArchiveTest, RemovingEverythingLeavesTheBareHeader) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a", Text(500), METHOD_ZLIB));
    ASSERT_TRUE(Add("b", Text(50), METHOD_KREL));
    ASSERT_TRUE(Add("c", {}, METHOD_STORED));
    Result<void> ok;
    Quiet(
        [&] {
            // Removes index 1 and then index 0 twice, emptying the archive in three steps; each
            // step runs only if the one before it succeeded.
            Result<void> r = archive_.RemoveAt(1);
            if (r) r = archive_.RemoveAt(0);
            if (r) r = archive_.RemoveAt(0);
            return r;
        },
        &ok);
    ASSERT_TRUE(Ok(ok));
    const Bytes file = ReadFile(path_);
    // What remains is the bare 64-byte header with an entry count of 0.
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(U32(file, 20), 0u);
}

TEST_F(ArchiveTest, InvalidRemovalsAndExtractionsTouchNothing) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a", Text(500), METHOD_ZLIB));
    const Bytes before = ReadFile(path_);
    Result<void> ok;
    EXPECT_EQ(Quiet(
                  [&] {
                      // With one entry present, indices -1 and 1 fail before anything is reported,
                      // so the progress text stays empty.
                      Result<void> r = archive_.RemoveAt(-1);
                      return r ? r : archive_.RemoveAt(1);
                  },
                  &ok),
              "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(archive_.Remove("b"));
    // Extracting a missing name fails, names it in the message and creates no file.
    const auto extracted = archive_.Extract("b", dir_.string() + "/");
    ASSERT_FALSE(extracted);
    EXPECT_NE(extracted.error().find("b"), std::string::npos);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_FALSE(fs::exists(dir_ / "b"));
}

TEST_F(ArchiveTest, ExtractWritesTheDecodedEntryUnderThePrefix) {
    ASSERT_TRUE(archive_.Open(path_));
    const Bytes text = Text(5000);
    ASSERT_TRUE(Add("story.txt", text, METHOD_KREL));
    fs::create_directories(dir_ / "out");
    ASSERT_TRUE(archive_.Extract("story.txt", (dir_ / "out").string() + "/"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "story.txt"), text);
}

TEST_F(ArchiveTest, ExtractRefusesNamesThatLeaveTheDirectory) {
    // Names only a hand-made or damaged archive can hold.
    const std::vector<std::string> names = {
        "../escaped", "/tmp/kablotz-escaped", "a\\b", ".", "..", ""};
    std::vector<RawEntry> entries;
    // Each name gets three data bytes, which RawArchive writes as a stored entry.
    for (const auto& n : names) entries.push_back({n, "", {1, 2, 3}});
    WriteFile(path_, RawArchive(entries));
    ASSERT_TRUE(Ok(archive_.Open(path_)));
    fs::create_directories(dir_ / "out" / "inner");
    // The prefix is two levels below dir_, so "../escaped" would land in out/, which the test
    // checks next.
    const std::string prefix = (dir_ / "out" / "inner").string() + "/";
    for (const auto& n : names) EXPECT_FALSE(archive_.Extract(n, prefix)) << n;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/kablotz-escaped"));
    // No refused name left anything in the target directory either.
    EXPECT_TRUE(fs::is_empty(dir_ / "out" / "inner"));
    // They still read as entries.
    EXPECT_EQ(Got(archive_.Read("../escaped")), (Bytes{1, 2, 3}));
}

TEST_F(ArchiveTest, LookupIsExactAndTheFirstOfTwoNamesWins) {
    // Three entries: two share a name, and one differs from them only in case.
    WriteFile(path_,
              RawArchive({{"Pic.tga", "", {1}}, {"pic.tga", "", {2}}, {"pic.tga", "", {3}}}));
    ASSERT_TRUE(archive_.Open(path_));
    // Read returns the first of the two "pic.tga" entries, and lookup is case sensitive.
    EXPECT_EQ(Got(archive_.Read("pic.tga")), Bytes{2});
    EXPECT_EQ(Got(archive_.Read("Pic.tga")), Bytes{1});
    EXPECT_FALSE(archive_.Read("PIC.TGA").ok());
    EXPECT_EQ(archive_.Find("PIC.TGA"), -1);
    // A missing name has size 0xFFFFFFFF, and At returns null outside 0 to Count - 1.
    EXPECT_EQ(archive_.GetSize("PIC.TGA"), 0xFFFFFFFFu);
    EXPECT_EQ(archive_.GetDirectory()->At(3), nullptr);
    EXPECT_EQ(archive_.GetDirectory()->At(-1), nullptr);
}

TEST_F(ArchiveTest, UndecodableEntriesReadAsMissing) {
    // Begins like a zlib stream header, but the rest cannot decode.
    const Bytes zlibGarbage = {0x78, 0x9C, 1, 2, 3, 4};
    // Each entry is broken in its own way: undecodable zlib and krel data, method codes 0 and 8, a
    // stored entry claiming 5 bytes with only 2 present, and a zlib entry claiming nearly 4 GiB.
    WriteFile(path_,
              RawArchive({
                  {"zlib.bin", "", zlibGarbage, METHOD_ZLIB, 100},
                  {"krel.bin", "", {'N', 'O', 'P', 'E', 1, 0, 0, 0, 0, 0x80}, METHOD_KREL, 1},
                  {"method0.bin", "", {1, 2}, 0},
                  {"method8.bin", "", {1, 2}, 8},
                  {"short.bin", "", {1, 2}, METHOD_STORED, 5},
                  {"huge.bin", "", zlibGarbage, METHOD_ZLIB, 0xFFFFFFF0u},
              }));
    ASSERT_TRUE(archive_.Open(path_));
    for (const auto& e : archive_.GetDirectory()->entries)
        EXPECT_FALSE(archive_.Read(e.name).ok()) << e.name;
}

TEST_F(ArchiveTest, FilesThatAreNotSoundArchivesAreRefusedAndLeftAlone) {
    // This sound archive is the base that each case below damages in a single place.
    const Bytes good = RawArchive({{"a", "n", {1, 2, 3}}, {"b", "", {4}}});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {{"empty file", {}},
                               {"text", Text(200)},
                               {"short header", Bytes(good.begin(), good.begin() + 40)}};
    Bytes version = good;
    // Offset 10 is the version's third byte, so setting it to 2 turns 0x00010000 into 0x00020000.
    version[10] = 2;
    cases.push_back({"wrong version", version});
    Bytes magic = good;
    // Lower-cases the K of the magic.
    magic[1] = 'k';
    cases.push_back({"wrong magic", magic});
    cases.push_back({"more entries than present", RawArchive({{"a", "", {1}}}, 2)});
    cases.push_back({"negative entry count", RawArchive({}, -1)});
    Bytes small = good;
    // Entry "a" with note "n" and 3 data bytes really needs 66 + 1 + 1 + 3 = 71 bytes, so an
    // Entrysize of 66 is too small.
    small[64] = 66;  // Entrysize below 66 + Storedsize
    cases.push_back({"entry smaller than its data", small});
    Bytes past = good;
    past[64 + 1] = 0x10;  // Entrysize runs beyond the file
    cases.push_back({"entry past the end", past});
    Bytes oneNul = RawArchive({{"abc", "", {}}});
    // The name block starts at 128: "abc" and its NUL end at 131, and the note's NUL at 132
    // becomes 'x', leaving the block with a single NUL.
    oneNul[64 + 64 + 4] = 'x';  // the note's NUL
    cases.push_back({"name block with one NUL", oneNul});
    Bytes tiny = RawArchive({{"", "", {}}});
    // An Entrysize of 65 with the file cut to match gives a one-byte name block, which cannot hold
    // both NULs.
    tiny[64] = 65;  // a one-byte name block
    tiny.pop_back();
    cases.push_back({"name block of one byte", tiny});
    cases.push_back({"cut inside the data", Bytes(good.begin(), good.end() - 1)});

    for (const Case& c : cases) {
        WriteFile(path_, c.bytes);
        const auto opened = archive_.Open(path_);
        // Each refused file leaves the writer closed with no directory, the file unchanged and a
        // non-empty error message.
        ASSERT_FALSE(opened) << c.what;
        EXPECT_FALSE(archive_.IsOpen()) << c.what;
        EXPECT_EQ(archive_.GetDirectory(), nullptr);
        EXPECT_EQ(ReadFile(path_), c.bytes) << c.what;
        EXPECT_FALSE(opened.error().empty());
    }
    WriteFile(path_, good);
    // The undamaged archive opens, so each failure above came from its own damage.
    EXPECT_TRUE(Ok(archive_.Open(path_)));
}

TEST_F(ArchiveTest, ReadOnlyArchiveReadsButRefusesChanges) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a.txt", Text(400), METHOD_ZLIB));
    archive_.Close();
    const Bytes before = ReadFile(path_);
    // Root may write any file with mode 0444; the immutable attribute stops it too.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (std::system(("chattr +i " + path_ + " 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "cannot make a file read-only for root here";
    } else {
        // Read-only for owner and group; Open still succeeds, but in read-only mode.
        fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
    }
    // Every result is saved before any check, so Close and the chattr -i cleanup always run before
    // the expectations.
    const bool opened = archive_.Open(path_).ok();
    const bool readOnly = archive_.IsReadOnly();
    auto text = archive_.Read("a.txt");
    EXPECT_TRUE(archive_.SetMethod(METHOD_STORED));
    const bool added = archive_.Add(Source("b.txt", {1}), "", false).ok();
    const bool addedMemory = archive_.AddMemory("c.txt", {1}, "").ok();
    const bool removed = archive_.Remove("a.txt").ok();
    const bool removedAt = archive_.RemoveAt(0).ok();
    const bool header = archive_.WriteHeader().ok();
    archive_.Close();
    if (root) {
        EXPECT_EQ(std::system(("chattr -i " + path_).c_str()), 0);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(Got(text), Text(400));
    EXPECT_FALSE(added || addedMemory || removed || removedAt || header);
    EXPECT_EQ(ReadFile(path_), before);
}

// Whatever the damage, Verify names it; readers keep reading what they can.
TEST_F(ArchiveTest, VerifyFindsEveryDamageAndPassesSoundArchives) {
    const Bytes text = Text(5000);
    const Bytes krel = KrelCompress(text.data(), text.size());
    // A flipped bit in a krel stream that still decodes to the right length: only a checksum
    // can tell.
    Bytes flipped;
    // Flips the low bit of one byte at a time, from offset 12 on, until a flip still decodes to
    // 5000 bytes that differ from text.
    for (size_t at = 12; at < krel.size() && flipped.empty(); ++at) {
        Bytes candidate = krel;
        candidate[at] ^= 1;
        const auto decoded = KrelDecompress(candidate.data(), candidate.size());
        if (decoded && decoded->size() == text.size() && *decoded != text) flipped = candidate;
    }
    ASSERT_FALSE(flipped.empty());
    uLongf zlibSize = compressBound(text.size());
    Bytes zlib(zlibSize);
    ASSERT_EQ(compress(zlib.data(), &zlibSize, text.data(), text.size()), Z_OK);
    zlib.resize(zlibSize);
    // A note holding only the CRC-32 of text, for entries whose data decodes to text.
    const std::string crc = NoteWithChecksum("", ArchiveCrc32(text));
    const RawEntry good{"good.txt", crc, text};
    auto withTail = [](Bytes b, const Bytes& tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    Bytes storedFlip = text;
    storedFlip[100] ^= 0x20;

    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::string> says;  // one fault each, in order; none for a sound archive
    };
    // Each case lists the fault texts Verify must give, in order and as substrings; an empty list
    // means a sound archive.
    const std::vector<Case> cases = {
        {"sound, with checksums", RawArchive({good, {"k.txt", crc, krel, METHOD_KREL, 5000}}), {}},
        {"sound, an old archive without checksums",
         RawArchive({{"a", "a note", text}, {"z", "", zlib, METHOD_ZLIB, 5000}}),
         {}},
        {"repeated name, the second one damaged",
         RawArchive({good, {"good.txt", "", {'K', 'R', 'E', 'L'}, METHOD_KREL, 1}}),
         {"entry 1 \"good.txt\" repeats the name of entry 0", "good.txt: damaged krel stream"}},
        {"entry count one lower than the entries present",
         RawArchive({good, {"b", "", {1, 2}}}, 1),
         {"the header counts 1 entry, but the file holds 1 more"}},
        {"trailing bytes",
         withTail(RawArchive({good}), Bytes(21, 7)),
         {"21 bytes of trailing data after the last entry"}},
        {"count too low and a cut entry after",
         withTail(RawArchive({good, {"b", "", {1, 2}}}, 1), Bytes(70, 0)),
         {"the file holds 1 more", "70 bytes of trailing data"}},
        {"flipped bit in a krel stream",
         RawArchive({{"k.txt", crc, flipped, METHOD_KREL, 5000}}),
         {"k.txt: checksum mismatch (the note says"}},
        {"flipped byte in stored data",
         RawArchive({{"s.txt", crc, storedFlip}}),
         {"s.txt: checksum mismatch"}},
        {"bytes after the end of a krel stream",
         RawArchive({{"k.txt", "", withTail(krel, {0, 0, 0}), METHOD_KREL, 5000}}),
         {"k.txt: krel stream ends after"}},
        {"bytes after the end of a zlib stream",
         RawArchive({{"z.txt", "", withTail(zlib, {9, 9}), METHOD_ZLIB, 5000}}),
         {"z.txt: zlib stream ends after"}},
        {"zlib entry one byte short of its size",
         RawArchive({{"z.txt", "", zlib, METHOD_ZLIB, 4999}}),
         {"z.txt: damaged zlib data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path_, c.file);
        ASSERT_TRUE(Ok(archive_.Open(path_)));
        const auto faults = archive_.Verify();
        ASSERT_EQ(faults.size(), c.says.size()) << (faults.empty() ? "" : faults[0]);
        for (size_t i = 0; i < faults.size(); ++i) {
            EXPECT_NE(faults[i].find(c.says[i]), std::string::npos) << faults[i];
            // rfind at 0 checks that the message starts with the archive path.
            EXPECT_EQ(faults[i].rfind(path_, 0), 0u) << faults[i];
        }
        archive_.Close();
    }
}

TEST_F(ArchiveTest, ChecksumsGoAtTheEndOfTheNote) {
    // A checksum is eight lower-case hex digits inside [crc32:...], joined to a non-empty note by
    // one space.
    EXPECT_EQ(NoteWithChecksum("", 0x1a2b3c4d), "[crc32:1a2b3c4d]");
    EXPECT_EQ(NoteWithChecksum("made by hand", 0), "made by hand [crc32:00000000]");
    EXPECT_EQ(NoteChecksum("made by hand [crc32:00000000]"), 0u);
    EXPECT_EQ(NoteChecksum("[crc32:1a2b3c4d]"), 0x1a2b3c4du);
    // Seven digits, upper-case digits, a missing bracket or text after the bracket all mean no
    // checksum.
    for (const char* note : {"", "plain", "[crc32:1a2b3c4]", "[crc32:1A2B3C4D]", "crc32:1a2b3c4d]",
                             "[crc32:1a2b3c4d] and more"})
        EXPECT_FALSE(NoteChecksum(note).has_value()) << note;
    // The standard CRC-32 check value of the digits 1 to 9.
    EXPECT_EQ(ArchiveCrc32(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);

    ASSERT_TRUE(archive_.Open(path_));
    // With checksums on, AddMemory appends the data's CRC to the given note.
    archive_.SetChecksums(true);
    ASSERT_TRUE(archive_.AddMemory("a.txt", Text(300), "hand made"));
    const ArchiveEntry* e = archive_.GetDirectory()->At(0);
    EXPECT_EQ(NoteChecksum(e->note), ArchiveCrc32(Text(300)));
    EXPECT_EQ(e->note.rfind("hand made [crc32:", 0), 0u);
    EXPECT_TRUE(archive_.Verify().empty());
}

TEST_F(ArchiveTest, ReplacingRewritesTheEntryInItsPlaceInOneStep) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(archive_.AddMemory("a", Text(100), ""));
    ASSERT_TRUE(archive_.AddMemory("b", Text(200), "old"));
    ASSERT_TRUE(archive_.AddMemory("c", Noise(300, 1), ""));
    // Without replacing, a second "b" is refused.
    EXPECT_FALSE(archive_.AddMemory("b", Text(20), "new"));
    // With replacing, "b" keeps index 1 rather than being removed and appended, and nothing is
    // reported as a removal.
    archive_.SetReplacing(true);
    Result<void> replaced;
    const std::string said =
        Quiet([&] { return archive_.AddMemory("b", Noise(5000, 2), "new"); }, &replaced);
    ASSERT_TRUE(Ok(replaced));
    EXPECT_EQ(said, "");  // no removal report
    const auto& entries = archive_.GetDirectory()->entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[1].note, "new");
    EXPECT_EQ(Got(archive_.Read("b")), Noise(5000, 2));
    EXPECT_EQ(Got(archive_.Read("c")), Noise(300, 1));
    archive_.Close();
    ArchiveWriter reopened;
    ASSERT_TRUE(reopened.Open(path_));
    EXPECT_EQ(reopened.GetDirectory()->Count(), 3);
    EXPECT_EQ(Got(reopened.Read("b")), Noise(5000, 2));
    EXPECT_TRUE(reopened.Verify().empty());
}

// A writer that finds the archive locked waits; what the first writer did is never lost, also
// when it replaced the file the second one was waiting on.
TEST_F(ArchiveTest, SecondWriterWaitsAndSeesTheFirstWritersChange) {
    struct Step {
        const char* what;
        std::function<Result<void>(ArchiveWriter&)> first;
        std::vector<std::string> names;  // after both writers
    };
    // Each list is the directory after the parent's step and then the child's addition of
    // "second", which can only happen once the parent has closed.
    const Step steps[] = {
        {"add",
         [](ArchiveWriter& a) { return a.AddMemory("first", {1}, ""); },
         {"old", "gone", "first", "second"}},
        {"remove", [](ArchiveWriter& a) { return a.Remove("gone"); }, {"old", "second"}},
        {"replace",
         [](ArchiveWriter& a) {
             a.SetReplacing(true);
             return a.AddMemory("gone", {9}, "");
         },
         {"old", "gone", "second"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        fs::remove(path_);
        ASSERT_TRUE(archive_.Open(path_));
        ASSERT_TRUE(archive_.AddMemory("old", {1}, ""));
        ASSERT_TRUE(archive_.AddMemory("gone", {2}, ""));
        int toParent[2];
        ASSERT_EQ(::pipe(toParent), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toParent[0]);
            archive_.Close();  // the inherited descriptor would hold the parent's lock
            ArchiveWriter second;
            // The child writes one byte to the pipe when Open reports that it is waiting for the
            // lock.
            second.SetWaitReport([&](const std::string&) { (void)!::write(toParent[1], "w", 1); });
            const bool ok = second.Open(path_).ok() && second.AddMemory("second", {3}, "").ok();
            ::_exit(ok ? 0 : 1);
        }
        ::close(toParent[1]);
        char said = 0;
        ASSERT_EQ(::read(toParent[0], &said, 1), 1);  // the child waits for our lock
        ::close(toParent[0]);
        // The parent changes the archive while the child waits, and Close then releases the lock
        // so the child can go on.
        EXPECT_TRUE(Ok(step.first(archive_)));
        archive_.Close();
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child exits 0 only when both its open and its addition succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ArchiveWriter after;
        ASSERT_TRUE(after.OpenReadOnly(path_));
        std::vector<std::string> names;
        for (const auto& e : after.GetDirectory()->entries) names.push_back(e.name);
        // For remove, "gone" is missing; for replace, "gone" keeps its place; in every case
        // "second" comes last.
        EXPECT_EQ(names, step.names);
        EXPECT_TRUE(after.Verify().empty());
    }
}

TEST_F(ArchiveTest, AnArchiveBehindALinkIsChangedWhereTheLinkPoints) {
    fs::create_directories(dir_ / "real");
    const fs::path real = dir_ / "real" / "data.ks";
    ASSERT_TRUE(archive_.Open(real.string()));
    ASSERT_TRUE(archive_.AddMemory("a", {1}, "") && archive_.AddMemory("b", {2}, ""));
    archive_.Close();
    // path_ becomes a symlink to data.ks, so changes made through it must land in data.ks and
    // leave path_ a link.
    fs::create_symlink(real, path_);
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(archive_.Remove("a"));
    archive_.SetReplacing(true);
    ASSERT_TRUE(archive_.AddMemory("b", {3}, ""));
    archive_.Close();
    EXPECT_TRUE(fs::is_symlink(path_));
    ArchiveWriter direct;
    ASSERT_TRUE(direct.OpenReadOnly(real.string()));
    EXPECT_EQ(direct.GetDirectory()->Count(), 1);
    EXPECT_EQ(Got(direct.Read("b")), Bytes{3});
}

TEST_F(ArchiveTest, StaleTemporariesGoWithTheNextWriterOnly) {
    ASSERT_TRUE(archive_.Open(path_));
    archive_.Close();
    // stale has the temporaries' name pattern: a read-only open leaves it, and the next writable
    // Open removes it.
    const fs::path stale = dir_ / "test.ks.kistel-Ab12Cd";
    const fs::path other = dir_ / "test.ks.kistel-keep";  // not the pattern: left alone
    WriteFile(stale, Text(100));
    WriteFile(other, Text(100));
    ASSERT_TRUE(archive_.OpenReadOnly(path_));
    archive_.Close();
    EXPECT_TRUE(fs::exists(stale));  // readers never delete
    ASSERT_TRUE(archive_.Open(path_));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
}

// An addition killed half-way leaves bytes after the last entry: Verify reports them, readers
// ignore them and the next change drops them.
TEST_F(ArchiveTest, TrailingBytesAreReportedAndDroppedByTheNextChange) {
    const Bytes sound = RawArchive({{"a", "", Text(50)}, {"b", "", Text(60)}});
    for (const bool removal : {false, true}) {
        Bytes file = sound;
        // Appends 4000 bytes after the last entry, as an addition killed partway would leave them.
        file.resize(file.size() + 4000, 0xEE);
        WriteFile(path_, file);
        ASSERT_TRUE(archive_.Open(path_));
        EXPECT_EQ(archive_.TrailingBytes(), 4000);
        EXPECT_EQ(Got(archive_.Read("b")), Text(60));
        // The same damaged file is repaired once by an addition and once by a removal.
        ASSERT_TRUE(removal ? archive_.Remove("a") : archive_.AddMemory("c", {1}, ""));
        // After either change the trailing bytes are gone and Verify finds nothing.
        EXPECT_EQ(archive_.TrailingBytes(), 0);
        EXPECT_TRUE(archive_.Verify().empty());
        archive_.Close();
    }
}

TEST_F(ArchiveTest, PathsThatAreNotRegularFilesAreRefusedWithoutReading) {
    fs::create_directories(dir_ / "adir");
    // A FIFO is made so that Open must reject it by its type; opening a FIFO for reading would
    // block while no writer is present.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {(dir_ / "adir").string(), "not an archive (a directory)"},
        {(dir_ / "fifo").string(), "not an archive (a FIFO)"},
        {"/dev/zero", "not an archive (a character device)"},
        {"/dev/null", "not an archive (a character device)"},
    };
    for (const auto& c : cases) {
        for (const bool readOnly : {false, true}) {
            ArchiveWriter archive;
            const auto opened = readOnly ? archive.OpenReadOnly(c.path) : archive.Open(c.path);
            ASSERT_FALSE(opened);
            // The message is exactly the path, a colon and the file type's description, for both
            // ways of opening.
            EXPECT_EQ(opened.error(), c.path + ": " + c.says);
        }
    }
    // The FIFO is still in place afterwards.
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
}

TEST_F(ArchiveTest, ArchivePathsAsLongAsTheSystemTakes) {
    // A path of about 1500 bytes: nested directories of 200 characters each.
    fs::path deep = dir_;
    while (deep.string().size() < 1500) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const std::string path = (deep / "Kablotz.ks").string();
    // Confirms the path is longer than 1023 bytes before it is used.
    ASSERT_GT(path.size(), 1023u);
    {
        ArchiveWriter archive;
        // Opening, adding and removing all go through the long path, including the removal's
        // temporary file beside the archive.
        ASSERT_TRUE(Ok(archive.Open(path)));
        ASSERT_TRUE(archive.AddMemory("x", Text(10), ""));
        ASSERT_TRUE(archive.Remove("x"));
    }
}
