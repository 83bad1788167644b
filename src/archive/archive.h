// KistelArchive: reads the show's data archive. Opens an archive file, keeps its directory in
// memory, reads and decodes entries and checks the whole file. Every operation that can fail
// returns a Result whose message names the archive and, where there is one, the entry. The
// tools that build archives change them through ArchiveWriter (tools/lib), built on this class.
//
// Damaged files are refused by OpenReadOnly and left untouched; nothing is ever read past what
// the file holds. Not thread-safe: calls must not overlap.
//
// Readers may take a shared lock (flock) on the archive while they open it, so they never read
// a change that a writer, holding the exclusive lock, has only half made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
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

    // Opens an existing archive read-only; never creates or writes a file. With kShared it
    // waits while a writer holds the archive, so it reads no half-made change.
    enum class Lock { kNone, kShared };
    Result<void> OpenReadOnly(const std::string& path, Lock lock = Lock::kNone);
    // Called once, with a sentence naming the archive, before opening starts to wait for
    // another process's lock.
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
    // nullptr while closed.
    const ArchiveDirectory* GetDirectory() const { return directory_.get(); }
    const ArchiveHeader& Header() const { return header_; }
    const std::string& Path() const { return path_; }

    // Checks the whole archive: every entry (repeated names included) decodes to its end and
    // to its recorded size, its name can be extracted safely, its checksum matches where the
    // note carries one, and the file ends right after the last counted entry (complete
    // entries beyond the count are reported as a count mismatch). One message per fault,
    // each naming the archive and the entry; empty when the archive is sound.
    std::vector<std::string> Verify();
    // Bytes after the last counted entry (a change killed half-way, or damage). Writing drops
    // them: an addition overwrites them and a removal does not copy them.
    int64_t TrailingBytes() const;

  protected:
    enum class Mode { kWrite, kRead, kReadShared };
    // Makes a missing archive for a writer: true when it made, opened and locked it (fd_ set),
    // false when the path exists by now.
    using Creator = std::function<Result<bool>(const std::string& path)>;
    // Opens the file at path as the mode asks (kWrite: read/write under the exclusive lock,
    // else read-only, else through `create`) and reads its directory. On failure the object is
    // closed.
    Result<void> OpenAs(const std::string& path, Mode mode, const Creator& create = {});
    Result<void> LoadDirectory();
    // A failure whose message starts with the archive's path.
    Failure Fault(std::string message) const;
    bool ReadAll(void* data, size_t size, int64_t offset) const;
    int64_t FileSize() const;
    // File position just after the last counted entry.
    int64_t EndOfEntries() const;
    // Bytes an entry takes in the file: header, name, note and data.
    static int64_t EntrySize(const ArchiveEntry& e);

    std::unique_ptr<ArchiveDirectory> directory_;
    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    ArchiveHeader header_;

  private:
    Result<void> OpenFile(const std::string& path, Mode mode, const Creator& create);
    Result<void> WalkDirectory(int64_t fileSize);
    // The entry at a position and its size in the file; the failure says what is damaged.
    Result<int64_t> ParseEntry(int64_t position, int64_t fileSize, ArchiveEntry* entry) const;
    Result<std::vector<uint8_t>> Decode(const ArchiveEntry& e, bool wholeStream) const;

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
