// ArchiveWriter: the tools' side of the archive: creates archives and adds, replaces, removes
// and extracts entries. Every change goes straight to the file, and the directory in memory
// mirrors the file after each call.
//
// Writers exclude each other: Open holds an exclusive lock (flock) on the archive file until
// Close, taken before the directory is read, so an addition or removal by another process can
// never be lost. A second writer waits for the first. A removal or replacement writes the new
// archive into an unnamed file beside the old one and links it in under the archive's name only
// when it is complete; a process killed on the way leaves the old archive and nothing else.
// Where unnamed files are not available a named temporary ("ARCHIVE.kistel-XXXXXX") is used,
// and the next writer deletes any it finds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/krel_codec.h"
#include "base/result.h"

class ArchiveWriter : public KistelArchive {
  public:
    // Opens the archive read/write (waiting for the exclusive lock), else read-only, else
    // creates a new empty one (never over an existing file). Fails when none of that works,
    // the path is not a regular file (a directory, FIFO or device is refused without being
    // read) or the file is not a sound archive; the file is then left as it was and the object
    // stays closed. OpenReadOnly (inherited) never writes.
    Result<void> Open(const std::string& path);
    bool WasCreated() const { return created_; }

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
    // separate directories). Fails when read-only, the name exists, the file cannot be
    // read or the archive would outgrow its 32-bit fields. With retry set, data that
    // compression made larger is stored as it is instead.
    Result<void> Add(const std::string& path, const std::string& note, bool retry);
    // Appends bytes held in memory as an entry of the given name, under the same rules.
    Result<void> AddMemory(const std::string& name, const std::vector<uint8_t>& bytes,
                           const std::string& note, bool retry = false);
    // Removes an entry: reports its offset, the file size and the entry size to the progress
    // sink, writes the archive without it beside the old one and renames it over the old one
    // once it is on disk, so an interruption leaves the old archive whole. Fails when read-only,
    // there is no such entry or the new archive cannot be written (the old one stays as it was).
    Result<void> Remove(const std::string& name);
    Result<void> RemoveAt(int index);
    // Writes the decoded entry to directory prefix + name, as a new file renamed over the name
    // (a link at the name is replaced, never written through). Names that could reach outside
    // the directory (empty, ".", "..", or holding "/" or "\") are refused.
    Result<void> Extract(const std::string& name, const std::string& directory);
    // Rewrites the 64-byte header with the directory's entry count.
    Result<void> WriteHeader();

    // Receives the compressor's progress marks and Remove's report.
    void SetProgress(ProgressSink sink) { progress_ = std::move(sink); }

    // Tests: the hook is asked before each step of a removal ("create", "copy", "sync",
    // "rename") and makes that step fail when it returns true.
    static void SetFaultHook(std::function<bool(const char* step)> hook);

  private:
    Result<bool> Create(const std::string& path);
    Result<void> Rewrite(int index, const std::vector<uint8_t>* replacement);
    bool WriteAll(const void* data, size_t size, int64_t offset);

    int32_t method_ = METHOD_ZLIB;
    bool created_ = false;
    bool checksums_ = false;
    bool replacing_ = false;
    ProgressSink progress_;
};
