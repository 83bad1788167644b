// KistelArchive: the show's data archive. Opens (or creates) an archive file, keeps its
// directory in memory, reads and decodes entries, and also adds, removes and extracts
// entries for the tools that build it. Every operation that can fail returns a Result whose
// message names the archive and, where there is one, the entry.
//
// Damaged files are refused by Open and left untouched; nothing is ever read past what the
// file holds. Every change goes straight to the file, and the directory in memory mirrors
// the file after each call. Not thread-safe: calls must not overlap.
//
// Writers exclude each other: Open (read/write) holds an exclusive lock (flock) on the
// archive file until Close, taken before the directory is read, so an addition or removal
// by another process can never be lost. A second writer waits for the first. A removal or
// replacement writes the new archive into an unnamed file beside the old one and links it in
// under the archive's name only when it is complete; a process killed on the way leaves the
// old archive and nothing else. Where unnamed files are not available a named temporary
// ("ARCHIVE.kistel-XXXXXX") is used, and the next writer deletes any it finds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/krel_codec.h"
#include "base/result.h"

struct ArchiveEntry {
    std::string name;  // base file name, compared byte for byte
    std::string note;
    uint32_t storedSize = 0;
    uint32_t origSize = 0;
    int32_t offset = 0;  // file position of the entry's header
    ArchiveDate date;
    int32_t method = 0;
};

struct ArchiveDirectory {
    std::vector<ArchiveEntry> entries;  // in file order

    int Count() const { return static_cast<int>(entries.size()); }
    // nullptr for an index outside 0 .. Count() - 1.
    const ArchiveEntry* At(int index) const {
        return index >= 0 && index < Count() ? &entries[static_cast<size_t>(index)] : nullptr;
    }
};

class KistelArchive {
  public:
    KistelArchive() = default;
    ~KistelArchive() { Close(); }
    KistelArchive(const KistelArchive&) = delete;
    KistelArchive& operator=(const KistelArchive&) = delete;

    // Opens the archive read/write (waiting for the exclusive lock), else read-only, else
    // creates a new empty one (never over an existing file). False when none of that works,
    // the path is not a regular file (a directory, FIFO or device is refused without being
    // read) or the file is not a sound archive; the file is then left as it was and the object
    // stays closed.
    Result<void> Open(const std::string& path);
    // Opens an existing archive read-only; never creates or writes a file. With kShared it
    // waits while a writer holds the archive, so it reads no half-made change.
    enum class Lock { kNone, kShared };
    Result<void> OpenReadOnly(const std::string& path, Lock lock = Lock::kNone);
    // Called once, with a sentence naming the archive, before Open or OpenReadOnly starts to
    // wait for another process's lock.
    void SetWaitReport(std::function<void(const std::string& message)> report) {
        waitReport_ = std::move(report);
    }
    void Close();

    // Index of the first entry with exactly this name, or -1.
    int Find(const std::string& name) const;
    // The decoded contents (origSize bytes), or nothing when missing or undecodable.
    Result<std::vector<uint8_t>> Read(const std::string& name) const;
    // The same for the entry at an index (a later entry with a repeated name included).
    Result<std::vector<uint8_t>> ReadAt(int index) const;
    // origSize of the entry, or 0xFFFFFFFF when there is none.
    uint32_t GetSize(const std::string& name) const;

    bool IsOpen() const { return fd_ >= 0; }
    bool IsReadOnly() const { return readOnly_; }
    bool WasCreated() const { return created_; }
    // nullptr while closed.
    const ArchiveDirectory* GetDirectory() const { return directory_.get(); }
    const ArchiveHeader& Header() const { return header_; }
    const std::string& Path() const { return path_; }

    // The storage method for later additions: METHOD_KREL, METHOD_STORED or METHOD_ZLIB
    // (the default). Any other code is refused and the method stays as it was.
    Result<void> SetMethod(int32_t method);
    int32_t Method() const { return method_; }
    // With checksums on, later additions end their note with the CRC-32 of their contents
    // (see NoteWithChecksum); Verify checks it. Off by default.
    void SetChecksums(bool on) { checksums_ = on; }
    // With replacing on, adding a name that exists replaces that entry in one step (the
    // archive is rewritten as for a removal, the new entry in the old one's place) instead of
    // failing. Off by default.
    void SetReplacing(bool on) { replacing_ = on; }

    // Appends a disk file as a new entry named after its base name ("/" and "\" both
    // separate directories). False when read-only, the name exists, the file cannot be
    // read or the archive would outgrow its 32-bit fields. With retry set, data that
    // compression made larger is stored as it is instead.
    Result<void> Add(const std::string& path, const std::string& note, bool retry);
    // Appends bytes held in memory as an entry of the given name, under the same rules.
    Result<void> AddMemory(const std::string& name, const std::vector<uint8_t>& bytes,
                           const std::string& note, bool retry = false);
    // Removes an entry: reports its offset, the file size and the entry size to the progress
    // sink, writes the archive without it beside the old one and renames it over the old one
    // once it is on disk, so an interruption leaves the old archive whole. False when read-only,
    // there is no such entry or the new archive cannot be written (the old one stays as it was).
    Result<void> Remove(const std::string& name);
    Result<void> RemoveAt(int index);
    // Writes the decoded entry to directory prefix + name, as a new file renamed over the name
    // (a link at the name is replaced, never written through). Names that could reach outside
    // the directory (empty, ".", "..", or holding "/" or "\") are refused.
    Result<void> Extract(const std::string& name, const std::string& directory);
    // Rewrites the 64-byte header with the directory's entry count.
    Result<void> WriteHeader();

    // Checks the whole archive: every entry (repeated names included) decodes to its end and
    // to its recorded size, its name can be extracted safely, its checksum matches where the
    // note carries one, and the file ends right after the last counted entry (complete
    // entries beyond the count are reported as a count mismatch). One message per fault,
    // each naming the archive and the entry; empty when the archive is sound.
    std::vector<std::string> Verify();
    // Bytes after the last counted entry (a change killed half-way, or damage). Writing drops
    // them: an addition overwrites them and a removal does not copy them.
    int64_t TrailingBytes() const;

    // Receives the compressor's progress marks and Remove's report (see SetProgress).
    void SetProgress(ProgressSink sink) { progress_ = std::move(sink); }

    // Tests: the hook is asked before each step of a removal ("create", "copy", "sync",
    // "rename") and makes that step fail when it returns true.
    static void SetFaultHook(std::function<bool(const char* step)> hook);

  private:
    enum class Mode { kWrite, kRead, kReadShared };
    Result<void> Open(const std::string& path, Mode mode);
    Result<void> OpenFile(const std::string& path, Mode mode);
    Result<void> LoadDirectory();
    Result<void> Rewrite(int index, const std::vector<uint8_t>* replacement);
    // A failure whose message starts with the archive's path.
    Failure Fault(std::string message) const;
    bool WriteAll(const void* data, size_t size, int64_t offset);
    bool ReadAll(void* data, size_t size, int64_t offset) const;
    int64_t FileSize() const;
    Result<void> WalkDirectory(int64_t fileSize);
    // The entry at a position and its size in the file; the failure says what is damaged.
    Result<int64_t> ParseEntry(int64_t position, int64_t fileSize, ArchiveEntry* entry) const;
    int64_t EndOfEntries() const;
    Result<std::vector<uint8_t>> Decode(const ArchiveEntry& e, bool wholeStream) const;
    Result<void> TakeLock(int fd, int operation);
    Result<bool> CreateArchive(const std::string& path);

    std::unique_ptr<ArchiveDirectory> directory_;
    int32_t method_ = METHOD_ZLIB;
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool readOnly_ = false;
    bool checksums_ = false;
    bool replacing_ = false;
    ArchiveHeader header_;
    ProgressSink progress_;
    std::function<void(const std::string&)> waitReport_;
};

// True when an entry name is a plain file name that cannot leave a target directory.
bool IsSafeEntryName(const std::string& name);

// An entry's note with the CRC-32 of its decoded contents appended as "[crc32:1a2b3c4d]"
// (after a space when the note has text). Readers of the archive never interpret notes, so
// archives with and without checksums read alike.
std::string NoteWithChecksum(const std::string& note, uint32_t crc);
// The checksum a note ends with, if it ends with one in that form.
std::optional<uint32_t> NoteChecksum(const std::string& note);
// CRC-32 (zlib's) of a byte string.
uint32_t ArchiveCrc32(const std::vector<uint8_t>& bytes);

// "krel", "stored", "zlib", or "unknown".
const char* ArchiveMethodName(int32_t method);
