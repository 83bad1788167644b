// KistelArchive: the show's data archive. Opens (or creates) an archive file, keeps its
// directory in memory, reads and decodes entries, and also adds, removes and extracts
// entries for the tools that build it. One instance, g_archive, serves the whole process.
//
// Damaged files are refused by Open and left untouched; nothing is ever read past what the
// file holds. Every change goes straight to the file, and the directory in memory mirrors
// the file after each call. Not thread-safe: calls must not overlap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/krel_codec.h"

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

    // Opens the archive read/write, else read-only, else creates a new empty one (never
    // over an existing file). False when none of that works or the file is not a sound
    // archive; the file is then left as it was and the object stays closed.
    bool Open(const std::string& path);
    // Opens an existing archive read-only; never creates or writes a file.
    bool OpenReadOnly(const std::string& path);
    bool Close();

    // Index of the first entry with exactly this name, or -1.
    int Find(const std::string& name) const;
    // The decoded contents (origSize bytes), or nothing when missing or undecodable.
    std::optional<std::vector<uint8_t>> Read(const std::string& name);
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
    bool SetMethod(int32_t method);
    int32_t Method() const { return method_; }

    // Appends a disk file as a new entry named after its base name ("/" and "\" both
    // separate directories). False when read-only, the name exists, the file cannot be
    // read or the archive would outgrow its 32-bit fields. With retry set, data that
    // compression made larger is stored as it is instead.
    bool Add(const std::string& path, const std::string& note, bool retry);
    // Appends bytes held in memory as an entry of the given name, under the same rules.
    bool AddMemory(const std::string& name, const std::vector<uint8_t>& bytes,
                   const std::string& note, bool retry = false);
    // Removes an entry: reports its offset, the file size and the entry size to the progress
    // sink, writes the archive without it beside the old one and renames it over the old one
    // once it is on disk, so an interruption leaves the old archive whole. False when read-only,
    // there is no such entry or the new archive cannot be written (the old one stays as it was).
    bool Remove(const std::string& name);
    bool RemoveAt(int index);
    // Writes the decoded entry to directory prefix + name, as a new file renamed over the name
    // (a link at the name is replaced, never written through). Names that could reach outside
    // the directory (empty, ".", "..", or holding "/" or "\") are refused.
    bool Extract(const std::string& name, const std::string& directory);
    // Rewrites the 64-byte header with the directory's entry count.
    bool WriteHeader();

    // Receives the compressor's progress marks and Remove's report (see SetProgress).
    void SetProgress(ProgressSink sink) { progress_ = std::move(sink); }

    // Tests: the hook is asked before each step of a removal ("create", "copy", "sync",
    // "rename") and makes that step fail when it returns true.
    static void SetFaultHook(std::function<bool(const char* step)> hook);

    // Why the last failing call failed, naming the archive and the entry.
    const std::string& LastError() const { return error_; }

  private:
    bool Open(const std::string& path, bool readOnly);
    bool Fail(std::string message);
    bool WriteAll(const void* data, size_t size, int64_t offset);
    bool ReadAll(void* data, size_t size, int64_t offset) const;
    int64_t FileSize() const;
    bool WalkDirectory(int64_t fileSize);
    int64_t EndOfEntries() const;

    std::unique_ptr<ArchiveDirectory> directory_;
    int32_t method_ = METHOD_ZLIB;
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool readOnly_ = false;
    ArchiveHeader header_;
    std::string error_;
    ProgressSink progress_;
};

// True when an entry name is a plain file name that cannot leave a target directory.
bool IsSafeEntryName(const std::string& name);

// The process's archive.
extern KistelArchive g_archive;

// "krel", "stored", "zlib", or "unknown".
const char* ArchiveMethodName(int32_t method);
