/*
 * Tests the archive class and the data-file loader, each test working in a fresh temporary
 * directory that SetUp makes and TearDown deletes after closing the archive. The helpers read and
 * write whole files and make repeatable test data: noise from a seed that compresses badly, and
 * repeated text that compresses well. RawArchive writes archive bytes by hand, so tests can hand
 * Open layouts and names that the writer itself refuses to produce. The tests check the on-disk
 * layout byte by byte, round trips through every method and through reopening, removal that
 * survives failures and process death, extraction that stays inside its directory, and refusal of
 * damaged files.
 */
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "archive/file_load.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Reads the whole file; a file that cannot be opened reads as an empty vector.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    // Truncation matters because tests overwrite path_ with shorter contents in a loop, and stale
    // trailing bytes would corrupt each case.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The same seed always gives the same bytes, so a failure can be reproduced; the output is close
// to incompressible.
Bytes Noise(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // Only the top byte of the state is kept, because the low bits of this kind of generator
        // repeat with short periods.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// The phrase is cut wherever n falls, so Text(100) ends partway through its second copy.
Bytes Text(size_t n) {
    const std::string phrase = "The tunnel turns while the blobs fly; greetings to all. ";
    Bytes out;
    for (size_t i = 0; out.size() < n; ++i)
        out.push_back(static_cast<uint8_t>(phrase[i % phrase.size()]));
    return out;
}

// Reads a little-endian 32-bit value, matching how the archive stores its fields; there is no
// bounds check, so at + 4 must not exceed the size.
uint32_t U32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// Builds archive files byte by byte, for layouts the writer never produces.
struct RawEntry {
    std::string name;
    std::string note;
    Bytes data;
    int32_t method = METHOD_STORED;
    uint32_t origSize = 0xFFFFFFFF;  // data size unless set
};

// A count given here replaces the real number of entries in the header, which lets a test claim
// more entries than exist, or a negative number.
Bytes RawArchive(const std::vector<RawEntry>& entries, std::optional<int32_t> count = {}) {
    ArchiveHeader h;
    std::memcpy(h.magic, kArchiveMagic, 8);
    h.version = kArchiveVersion;
    h.entries = count.value_or(static_cast<int32_t>(entries.size()));
    Bytes out(kArchiveHeaderSize);
    archive_format::Encode(h, out.data());
    for (const RawEntry& e : entries) {
        EntryHeader eh;
        // Entrysize covers the whole entry: the fixed header plus the two NUL bytes make 66, and
        // the name, note and data are added to that. For name "abc" with an empty note and no
        // data, this gives 69.
        eh.entrySize = static_cast<int32_t>(66 + e.name.size() + e.note.size() + e.data.size());
        // Because 0xFFFFFFFF is the marker for "use the data size", a hand-made entry cannot claim
        // that exact original size.
        eh.origSize = e.origSize == 0xFFFFFFFF ? static_cast<uint32_t>(e.data.size()) : e.origSize;
        eh.storedSize = static_cast<uint32_t>(e.data.size());
        eh.method = e.method;
        Bytes head(kEntryHeaderSize);
        archive_format::Encode(eh, head.data());
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        out.insert(out.end(), e.note.begin(), e.note.end());
        out.push_back(0);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

class ArchiveTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the Xs in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/kablotz-archive-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "test.ks").string();
    }
    void TearDown() override {
        // The archive is closed before its directory is deleted, so nothing is still writing to
        // the file while it is being removed.
        archive_.Close();
        fs::remove_all(dir_);
    }
    // A disk file to add; returns its path.
    std::string Source(const std::string& name, const Bytes& bytes) {
        // Source files go under src/, so they never collide with the archive or with the
        // extraction directories.
        fs::create_directories(dir_ / "src");
        const fs::path p = dir_ / "src" / name;
        WriteFile(p, bytes);
        return p.string();
    }
    bool Add(const std::string& name, const Bytes& bytes, int32_t method,
             const std::string& note = "", bool retry = false) {
        // This is EXPECT and not ASSERT because ASSERT can only return from a void function. A
        // refused method is reported, and the add still runs with the old method.
        EXPECT_TRUE(archive_.SetMethod(method));
        return archive_.Add(Source(name, bytes), note, retry);
    }
    // Runs a call and returns what the archive reported to its progress sink meanwhile.
    std::string Quiet(const std::function<bool()>& call, bool* result) {
        std::string reported;
        // The sink captures `reported` by reference, so it is reset below before that string goes
        // out of scope.
        archive_.SetProgress([&](std::string_view text) { reported += text; });
        *result = call();
        archive_.SetProgress({});
        return reported;
    }

    fs::path dir_;
    std::string path_;
    KistelArchive archive_;
};

}  // namespace

TEST_F(ArchiveTest, NewArchiveIsAHeaderDatedToday) {
    ASSERT_TRUE(archive_.Open(path_));
    EXPECT_TRUE(archive_.WasCreated());
    EXPECT_FALSE(archive_.IsReadOnly());
    EXPECT_EQ(archive_.GetDirectory()->Count(), 0);
    const Bytes file = ReadFile(path_);
    // The header is 64 bytes: magic at 0, version at 8, the creation date at 12 (16-bit year, then
    // month, then day), the modification date at 16, and the entry count at 20. Everything after
    // that is zero.
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(std::memcmp(file.data(), "[KISTEL]", 8), 0);
    EXPECT_EQ(U32(file, 8), 0x00010000u);
    EXPECT_EQ(U32(file, 20), 0u);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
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

// Each method stores the same bytes under its own name. Closing and reopening makes the checks
// read the directory and data from the file, not from memory.
TEST_P(ArchiveRoundTrip, EveryMethodGivesTheBytesBackAfterReopening) {
    ASSERT_TRUE(archive_.Open(path_));
    const Bytes& bytes = GetParam().bytes;
    const std::pair<int32_t, const char*> methods[] = {
        {METHOD_STORED, "s"}, {METHOD_ZLIB, "z"}, {METHOD_KREL, "k"}};
    for (const auto& [method, prefix] : methods)
        ASSERT_TRUE(Add(std::string(prefix) + ".bin", bytes, method)) << archive_.LastError();
    ASSERT_TRUE(archive_.Close());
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
        ASSERT_TRUE(back.has_value()) << name << ": " << archive_.LastError();
        EXPECT_TRUE(*back == bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, ArchiveRoundTrip,
                         testing::Values(MethodCase{"Empty", {}}, MethodCase{"OneByte", {0x42}},
                                         MethodCase{"ThreeEqualBytes", {7, 7, 7}},
                                         MethodCase{"Over64KiB", Text(100000)},
                                         MethodCase{"KrelDictionaryResets", Noise(20000, 3)},
                                         MethodCase{"LongRunAiee", Bytes(1100000, 0xEE)}),
                         [](const testing::TestParamInfo<MethodCase>& info) {
                             // This name becomes the test's suffix, so every case name must be a
                             // valid identifier made of letters, digits or underscores.
                             return info.param.name;
                         });

TEST_F(ArchiveTest, EntryLayoutFollowsTheFormat) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("empty.dat", {}, METHOD_STORED));
    Bytes file = ReadFile(path_);
    // 0-byte stored file, empty note: 64 + "empty.dat" NUL NUL.
    ASSERT_EQ(file.size(), 64u + 9 + 66);
    EXPECT_EQ(U32(file, 20), 1u);
    EXPECT_EQ(U32(file, 64), 9u + 66);                             // Entrysize
    EXPECT_EQ(U32(file, 68), 0u);                                  // Origsize
    EXPECT_EQ(U32(file, 72), 0u);                                  // Storedsize
    EXPECT_EQ(U32(file, 76), 2u);                                  // Method
    for (size_t i = 80; i < 128; ++i) EXPECT_EQ(file[i], 0) << i;  // date slot and reserve
    EXPECT_EQ(std::string(file.begin() + 128, file.end()), std::string("empty.dat\0\0", 11));

    ASSERT_TRUE(Add("b.txt", {'h', 'i'}, METHOD_STORED, "a note"));
    file = ReadFile(path_);
    // 64 for the header, plus 75 for the first entry, plus 66, plus 5 for "b.txt", plus 6 for "a
    // note", plus 2 bytes of data makes 218.
    EXPECT_EQ(file.size(), 64u + 75 + 66 + 5 + 6 + 2);
    // An entry's offset is where its own header begins, which is just after the previous entry
    // ends.
    EXPECT_EQ(archive_.GetDirectory()->At(1)->offset, 64 + 75);
    EXPECT_EQ(archive_.GetDirectory()->At(1)->note, "a note");
}

TEST_F(ArchiveTest, AddUsesTheBaseNameAndNeverReplaces) {
    ASSERT_TRUE(archive_.Open(path_));
    fs::create_directories(dir_ / "data");
    WriteFile(dir_ / "data" / "loading.tga", {1, 2, 3});
    // The path puts a backslash before the base name, yet the file exists only as
    // data/loading.tga. Add still finds it, and names the entry after the part that follows the
    // last separator.
    ASSERT_TRUE(archive_.Add(dir_.string() + "/data\\loading.tga", "", false))
        << archive_.LastError();
    ASSERT_EQ(archive_.GetDirectory()->Count(), 1);
    EXPECT_EQ(archive_.GetDirectory()->At(0)->name, "loading.tga");
    EXPECT_EQ(archive_.Read("loading.tga"), (Bytes{1, 2, 3}));
    const Bytes before = ReadFile(path_);
    // A second add under the same name fails without rewriting the file: the bytes stay identical
    // and the error names the entry.
    EXPECT_FALSE(archive_.Add((dir_ / "data" / "loading.tga").string(), "", false));
    EXPECT_NE(archive_.LastError().find("loading.tga"), std::string::npos);
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_EQ(archive_.GetDirectory()->Count(), 1);
}

TEST_F(ArchiveTest, BackslashesSeparateDirectoriesInAddedPaths) {
    ASSERT_TRUE(archive_.Open(path_));
    // On this system a backslash may also be part of a file's own name.
    const fs::path odd = dir_ / "data\\pic.tga";
    WriteFile(odd, {9, 9});
    ASSERT_TRUE(archive_.Add(odd.string(), "", false)) << archive_.LastError();
    EXPECT_EQ(archive_.GetDirectory()->At(0)->name, "pic.tga");
}

TEST_F(ArchiveTest, RetryStoresDataThatCompressionEnlarged) {
    ASSERT_TRUE(archive_.Open(path_));
    // 50 bytes of noise come out larger after KREL. Without retry the larger result is kept under
    // KREL; with retry the data is stored raw instead.
    const Bytes noise = Noise(50, 5);
    ASSERT_TRUE(Add("grown.krel", noise, METHOD_KREL));
    ASSERT_TRUE(Add("kept.krel", noise, METHOD_KREL, "", true));
    const ArchiveDirectory& d = *archive_.GetDirectory();
    EXPECT_EQ(d.At(0)->method, METHOD_KREL);
    EXPECT_GT(d.At(0)->storedSize, noise.size());
    EXPECT_EQ(d.At(1)->method, METHOD_STORED);
    EXPECT_EQ(d.At(1)->storedSize, noise.size());
    EXPECT_EQ(archive_.Read("kept.krel"), noise);
}

TEST_F(ArchiveTest, SetMethodRefusesUnknownCodes) {
    ASSERT_TRUE(archive_.Open(path_));
    EXPECT_EQ(archive_.Method(), METHOD_ZLIB);
    // Only the three known methods are accepted. A refused code leaves the current method as it
    // was, which is ZLIB after Open.
    for (int32_t code : {0, 3, 8, -1}) EXPECT_FALSE(archive_.SetMethod(code)) << code;
    EXPECT_EQ(archive_.Method(), METHOD_ZLIB);
}

TEST_F(ArchiveTest, AddMemoryRefusesNamesThatCouldLeaveADirectory) {
    ASSERT_TRUE(archive_.Open(path_));
    // These are the empty name, the two dot names, names with either separator, and an absolute
    // path. None of them reaches the file, which stays at its 64-byte header.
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
    // This is the victim's Entrysize. For victim 2, "three.txt" with note "note 2", it is 66 + 9 +
    // 6 + the stored size.
    const int64_t removedSize = 66 + static_cast<int64_t>(before[victim].name.size()) +
                                static_cast<int64_t>(before[victim].note.size()) +
                                before[victim].storedSize;
    bool removed = false;
    const std::string printed =
        Quiet([&] { return archive_.Remove(files[static_cast<size_t>(victim)].first); }, &removed);
    ASSERT_TRUE(removed) << archive_.LastError();
    char expected[128];
    // Remove reports three lines to the progress sink: the entry's offset as eight hex digits, the
    // file size before removal, and the entry's size.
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
            // Entries before the victim keep their offset. Each later entry moves down by exactly
            // the removed entry's size.
            EXPECT_EQ(e.offset, static_cast<int>(i) > victim
                                    ? before[i].offset - static_cast<int32_t>(removedSize)
                                    : before[i].offset);
            EXPECT_EQ(archive_.Read(e.name), files[i].second) << e.name;
        }
        EXPECT_EQ(archive_.Find(files[static_cast<size_t>(victim)].first), -1);
        // Closing and reopening makes the second pass check what the file holds. The Open after
        // the last pass leaves the archive open for TearDown to close.
        archive_.Close();
        ASSERT_TRUE(archive_.Open(path_));
    }
}

// The victims are the first entry, a middle one, and the last one. Removing the last entry moves
// no other entry.
INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, ArchiveRemoval, testing::Values(0, 2, 3));

// A removal that fails or dies at any step leaves the archive exactly as it was: it opens and
// every entry reads back byte for byte, and no temporary stays behind after a failure.
TEST_F(ArchiveTest, InterruptedRemovalLeavesTheArchiveWhole) {
    ASSERT_TRUE(archive_.Open(path_));
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"one.txt", Text(3000)}, {"two.bin", Noise(200000, 2)}, {"three.txt", Text(10)}};
    for (const auto& [name, bytes] : files) ASSERT_TRUE(Add(name, bytes, METHOD_ZLIB));
    // The reference bytes are taken after Close, so they match the file exactly as a finished
    // archive writes it.
    archive_.Close();
    const Bytes before = ReadFile(path_);
    const auto expectWhole = [&](const std::string& when) {
        EXPECT_EQ(ReadFile(path_), before) << when;
        KistelArchive reopened;
        ASSERT_TRUE(reopened.Open(path_)) << when << ": " << reopened.LastError();
        for (const auto& [name, bytes] : files) EXPECT_EQ(reopened.Read(name), bytes) << when;
    };
    const auto noTemporaries = [&] {
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("test.ks.", 0) == 0) return false;
        return true;
    };

    for (const char* step : {"create", "copy", "sync", "rename"}) {
        ASSERT_TRUE(archive_.Open(path_));
        // The hook is set on the class, not the instance, so it is cleared right after the call;
        // otherwise it would also fail later steps and other archives.
        KistelArchive::SetFaultHook([&](const char* at) { return std::string(at) == step; });
        bool removed = true;
        Quiet([&] { return archive_.Remove("two.bin"); }, &removed);
        KistelArchive::SetFaultHook({});
        EXPECT_FALSE(removed) << step;
        EXPECT_NE(archive_.LastError().find("two.bin"), std::string::npos) << step;
        archive_.Close();
        expectWhole(std::string("failure at ") + step);
        EXPECT_TRUE(noTemporaries()) << step;
    }

    // The process dies at each step (as with SIGKILL): the archive is still the old one.
    for (const char* step : {"copy", "sync", "rename"}) {
        // Each step runs in a child process that dies with _exit the moment the step is reached.
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KistelArchive archive;
            // Exit code 2 means Open failed, and 3 means Remove returned without reaching the
            // step. The parent accepts only 0, so every step really is reached.
            if (!archive.Open(path_)) ::_exit(2);
            KistelArchive::SetFaultHook([&](const char* at) {
                if (std::string(at) == step) ::_exit(0);
                return false;
            });
            archive.Remove("two.bin");
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;
        // Temporaries are not checked here, because a killed process gets no chance to clean up.
        expectWhole(std::string("death at ") + step);
    }
}

TEST_F(ArchiveTest, ExtractReplacesALinkInsteadOfWritingThroughIt) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("story.txt", Text(100), METHOD_ZLIB));
    fs::create_directories(dir_ / "out");
    const fs::path victim = dir_ / "victim.txt";
    WriteFile(victim, {'k', 'e', 'e', 'p'});
    // The extraction target is a symlink to a file outside out/. Extract must replace the link
    // itself, leaving victim.txt holding "keep".
    fs::create_symlink(victim, dir_ / "out" / "story.txt");
    // The prefix ends in a slash, and the checks below find the result at out/story.txt.
    ASSERT_TRUE(archive_.Extract("story.txt", (dir_ / "out").string() + "/"))
        << archive_.LastError();
    EXPECT_EQ(ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(dir_ / "out" / "story.txt"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "story.txt"), Text(100));
}

TEST_F(ArchiveTest, RemovingEverythingLeavesTheBareHeader) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a", Text(500), METHOD_ZLIB));
    ASSERT_TRUE(Add("b", Text(50), METHOD_KREL));
    ASSERT_TRUE(Add("c", {}, METHOD_STORED));
    bool ok = false;
    // Indices shift down after each removal: removing index 1 and then index 0 twice removes b,
    // then a, then c. The && stops the chain at the first failure.
    Quiet([&] { return archive_.RemoveAt(1) && archive_.RemoveAt(0) && archive_.RemoveAt(0); },
          &ok);
    ASSERT_TRUE(ok) << archive_.LastError();
    const Bytes file = ReadFile(path_);
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(U32(file, 20), 0u);
}

TEST_F(ArchiveTest, InvalidRemovalsAndExtractionsTouchNothing) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a", Text(500), METHOD_ZLIB));
    const Bytes before = ReadFile(path_);
    bool ok = true;
    // Out-of-range indices fail before Remove reports anything, so nothing reaches the progress
    // sink.
    EXPECT_EQ(Quiet([&] { return archive_.RemoveAt(-1) || archive_.RemoveAt(1); }, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(archive_.Remove("b"));
    EXPECT_FALSE(archive_.Extract("b", dir_.string() + "/"));
    EXPECT_NE(archive_.LastError().find("b"), std::string::npos);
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
    // Every entry here is stored uncompressed with the data bytes 1, 2, 3.
    for (const auto& n : names) entries.push_back({n, "", {1, 2, 3}});
    WriteFile(path_, RawArchive(entries));
    ASSERT_TRUE(archive_.Open(path_)) << archive_.LastError();
    fs::create_directories(dir_ / "out" / "inner");
    const std::string prefix = (dir_ / "out" / "inner").string() + "/";
    for (const auto& n : names) EXPECT_FALSE(archive_.Extract(n, prefix)) << n;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/kablotz-escaped"));
    // The inner directory is still empty: no refused name was written anywhere, not even inside
    // it.
    EXPECT_TRUE(fs::is_empty(dir_ / "out" / "inner"));
    // They still read as entries.
    EXPECT_EQ(archive_.Read("../escaped"), (Bytes{1, 2, 3}));
}

TEST_F(ArchiveTest, LookupIsExactAndTheFirstOfTwoNamesWins) {
    WriteFile(path_,
              RawArchive({{"Pic.tga", "", {1}}, {"pic.tga", "", {2}}, {"pic.tga", "", {3}}}));
    ASSERT_TRUE(archive_.Open(path_));
    // Of the two entries named "pic.tga", the first one wins, so the read gives 2 and never 3.
    EXPECT_EQ(archive_.Read("pic.tga"), Bytes{2});
    EXPECT_EQ(archive_.Read("Pic.tga"), Bytes{1});
    EXPECT_FALSE(archive_.Read("PIC.TGA").has_value());
    EXPECT_EQ(archive_.Find("PIC.TGA"), -1);
    // A missing entry reports a size of 0xFFFFFFFF, and At returns null for indices past either
    // end.
    EXPECT_EQ(archive_.GetSize("PIC.TGA"), 0xFFFFFFFFu);
    EXPECT_EQ(archive_.GetDirectory()->At(3), nullptr);
    EXPECT_EQ(archive_.GetDirectory()->At(-1), nullptr);
}

TEST_F(ArchiveTest, UndecodableEntriesReadAsMissing) {
    const Bytes zlibGarbage = {0x78, 0x9C, 1, 2, 3, 4};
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
        EXPECT_FALSE(archive_.Read(e.name).has_value()) << e.name;
}

TEST_F(ArchiveTest, FilesThatAreNotSoundArchivesAreRefusedAndLeftAlone) {
    const Bytes good = RawArchive({{"a", "n", {1, 2, 3}}, {"b", "", {4}}});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {{"empty file", {}},
                               {"text", Text(200)},
                               {"short header", Bytes(good.begin(), good.begin() + 40)}};
    Bytes version = good;
    // Byte 10 is the third byte of the version 0x00010000, so setting it to 2 makes the version
    // 0x00020000.
    version[10] = 2;
    cases.push_back({"wrong version", version});
    Bytes magic = good;
    // This lowers the case of one letter of the magic.
    magic[1] = 'k';
    cases.push_back({"wrong magic", magic});
    // The header claims two entries, but the file holds only one.
    cases.push_back({"more entries than present", RawArchive({{"a", "", {1}}}, 2)});
    cases.push_back({"negative entry count", RawArchive({}, -1)});
    Bytes small = good;
    small[64] = 66;  // Entrysize below 66 + Storedsize
    cases.push_back({"entry smaller than its data", small});
    Bytes past = good;
    past[64 + 1] = 0x10;  // Entrysize runs beyond the file
    cases.push_back({"entry past the end", past});
    Bytes oneNul = RawArchive({{"abc", "", {}}});
    oneNul[64 + 64 + 4] = 'x';  // the note's NUL
    cases.push_back({"name block with one NUL", oneNul});
    Bytes tiny = RawArchive({{"", "", {}}});
    tiny[64] = 65;  // a one-byte name block
    tiny.pop_back();
    cases.push_back({"name block of one byte", tiny});
    cases.push_back({"cut inside the data", Bytes(good.begin(), good.end() - 1)});

    // Each refusal must leave the archive closed, with no directory, the file's bytes untouched,
    // and a non-empty error. The final Open on the good bytes shows that refusals leave the object
    // reusable.
    for (const Case& c : cases) {
        WriteFile(path_, c.bytes);
        EXPECT_FALSE(archive_.Open(path_)) << c.what;
        EXPECT_FALSE(archive_.IsOpen()) << c.what;
        EXPECT_EQ(archive_.GetDirectory(), nullptr);
        EXPECT_EQ(ReadFile(path_), c.bytes) << c.what;
        EXPECT_FALSE(archive_.LastError().empty());
    }
    WriteFile(path_, good);
    EXPECT_TRUE(archive_.Open(path_)) << archive_.LastError();
}

TEST_F(ArchiveTest, ReadOnlyArchiveReadsButRefusesChanges) {
    ASSERT_TRUE(archive_.Open(path_));
    ASSERT_TRUE(Add("a.txt", Text(400), METHOD_ZLIB));
    archive_.Close();
    // These are the reference bytes the file must still hold after every refused change.
    const Bytes before = ReadFile(path_);
    // Root may write any file with mode 0444; the immutable attribute stops it too.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (std::system(("chattr +i " + path_ + " 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "cannot make a file read-only for root here";
    } else {
        // The mode becomes 0440, so the owner has no write permission.
        fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
    }
    const bool opened = archive_.Open(path_);
    const bool readOnly = archive_.IsReadOnly();
    // Every result is recorded before the immutable attribute is cleared, so the file can be
    // deleted in TearDown even when the checks below fail.
    const auto text = archive_.Read("a.txt");
    archive_.SetMethod(METHOD_STORED);
    const bool added = archive_.Add(Source("b.txt", {1}), "", false);
    const bool addedMemory = archive_.AddMemory("c.txt", {1}, "");
    const bool removed = archive_.Remove("a.txt");
    const bool removedAt = archive_.RemoveAt(0);
    const bool header = archive_.WriteHeader();
    archive_.Close();
    if (root) {
        EXPECT_EQ(std::system(("chattr -i " + path_).c_str()), 0);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(text, Text(400));
    EXPECT_FALSE(added || addedMemory || removed || removedAt || header);
    EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(ArchiveTest, OpenDataArchiveSetsTheBaseDirectoryOnlyOnSuccess) {
    // After a reset, the base directory reads "data/", as the first check below shows.
    ResetDataSource();
    WriteFile(path_, Text(100));
    // A file that exists but is not an archive fails, and leaves the base directory as it was.
    EXPECT_FALSE(OpenDataArchive(path_, "elsewhere/"));
    EXPECT_STREQ(g_baseDir, "data/");
    // A 1024-character base directory is refused before anything is done, so no archive file
    // appears.
    EXPECT_FALSE(OpenDataArchive((dir_ / "new.ks").string(), std::string(1024, 'x')));
    EXPECT_FALSE(fs::exists(dir_ / "new.ks"));
    // A missing archive is an empty one: every file comes from the base directory, and
    // reading never creates a file.
    ASSERT_TRUE(OpenDataArchive((dir_ / "new.ks").string(), "elsewhere/"));
    EXPECT_STREQ(g_baseDir, "elsewhere/");
    EXPECT_FALSE(fs::exists(dir_ / "new.ks"));
    ResetDataSource();
}

class FileLoadTest : public ArchiveTest {
  protected:
    // The base directory is pointed at the test's data/ directory. ASSERT_LT makes sure the string
    // and its NUL fit before strcpy copies it. Every report line is collected for the tests to
    // check.
    void SetUp() override {
        ArchiveTest::SetUp();
        fs::create_directories(dir_ / "data");
        const std::string base = (dir_ / "data").string() + "/";
        ASSERT_LT(base.size(), sizeof g_baseDir);
        std::strcpy(g_baseDir, base.c_str());
        SetFileLoadReport([this](const char* line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // Global state is reset before the base class closes its archive and deletes the
        // directory.
        ResetDataSource();
        ArchiveTest::TearDown();
    }
    std::vector<std::string> lines_;
};

TEST_F(FileLoadTest, ArchiveFirstThenTheBaseDirectoryWithOneLogLine) {
    // g_archive is the archive that FileLoad consults first, so opening it here makes this test's
    // archive the first source.
    ASSERT_TRUE(g_archive.Open(path_));
    ASSERT_TRUE(g_archive.SetMethod(METHOD_KREL));
    ASSERT_TRUE(g_archive.AddMemory("both.bin", Text(300), ""));
    WriteFile(dir_ / "data" / "both.bin", {1});
    WriteFile(dir_ / "data" / "disk.bin", {4, 5, 6});
    WriteFile(dir_ / "data" / "empty.bin", {});

    // both.bin exists both in the archive and on disk, and the archive copy wins without writing
    // any log line.
    EXPECT_EQ(FileLoad("both.bin"), Text(300));
    EXPECT_TRUE(lines_.empty());

    EXPECT_EQ(FileLoad("disk.bin"), (Bytes{4, 5, 6}));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0],
              "FileLoad() - disk.bin not found in archive, loading from " + std::string(g_baseDir));

    const auto empty = FileLoad("empty.bin");
    ASSERT_TRUE(empty.has_value());
    // An empty disk file loads as a present but empty vector, which is different from a missing
    // file.
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(FileLoad("nowhere.bin").has_value());
    // Both empty.bin and nowhere.bin missed the archive and each logged a line, so there are three
    // lines in all.
    EXPECT_EQ(lines_.size(), 3u);
}

TEST_F(FileLoadTest, WorksWithoutAnyArchiveAndRefusesOverlongNames) {
    WriteFile(dir_ / "data" / "x.bin", {7});
    // With no archive open, the file comes straight from the base directory.
    EXPECT_EQ(FileLoad("x.bin"), Bytes{7});
    // The log line would pass 127 characters: refused before the disk is tried.
    const std::string longName(130, 'n');
    WriteFile(dir_ / "data" / longName, {8});
    lines_.clear();
    EXPECT_FALSE(FileLoad(longName).has_value());
    EXPECT_TRUE(lines_.empty());
    // The name has an embedded NUL, so its first part is "x.bin", which does exist. It must still
    // be refused, not cut short at the NUL.
    EXPECT_FALSE(FileLoad(std::string("x.bin\0y", 7)).has_value());
}
