// Reading the show's data files the safe way: only regular files are opened for reading, and a
// FIFO, device or directory is refused without blocking on it; an archive is opened under a
// lock (shared for readers, exclusive for a writer) and checked to still be the file at its
// path once the lock is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

// A whole regular file read in one go: the open does not block (a FIFO cannot hang us) and
// anything but a regular file is refused without reading. The callers say what came of it in
// their own words.
struct WholeFileRead {
    enum class Outcome {
        kRead,
        kOpenFailed,
        kStatFailed,
        kNotRegular,
        kTooLarge,
        kReadFailed,
        kGrew
    };
    Outcome outcome = Outcome::kOpenFailed;
    int error = 0;     // errno of the call that failed
    int64_t size = 0;  // the file's size when it was opened
    std::vector<uint8_t> bytes;
};
// kTooLarge when the file is larger than maxBytes. The read asks for one byte more than the
// bound (the file's size when boundBySize, else maxBytes), so that a file growing meanwhile is
// caught: kGrew when more than the bound came.
WholeFileRead ReadWholeRegularFile(const std::string& path, size_t maxBytes, bool boundBySize);

// The whole of a regular file of at most maxBytes, for the show's data. Failures name the path.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes);

// True when nothing is at the path (a link is something, even a dangling one, with
// followLinks false).
bool NothingAt(const std::string& path, bool followLinks);

enum class FileLock { kNone, kShared, kExclusive };

struct OpenedFile {
    int fd = -1;
    bool readOnly = false;  // asked for writing, but only reading is allowed
};

// Opens the regular file at path: read/write when `write` (read-only when only that is
// allowed), else read-only, then takes `lock` (kExclusive only when it could be opened for
// writing; a read-only fallback takes none). A file that was replaced while we waited for the
// lock is looked up again. Without a file, `create` (when given) may make it: it returns true
// when it made, opened and locked it itself (the result's fd is then -1), false when the path
// exists by now; its failures come back as they are. Other failures read "<name>: <cause>".
// onWait is called once before waiting for a lock another process holds.
using FileCreator = std::function<Result<bool>(const std::string& path)>;
Result<OpenedFile> OpenLockedFile(const std::string& path, const std::string& name, bool write,
                                  FileLock lock, const FileCreator& create,
                                  const std::function<void()>& onWait);

// Reads exactly size bytes at offset; false on an error or the file's end.
bool ReadAt(int fd, void* data, size_t size, int64_t offset);
// Writes all size bytes at offset; false on an error.
bool WriteAt(int fd, const void* data, size_t size, int64_t offset);
// The open file's size in bytes; -1 when it cannot be told.
int64_t FileSizeOf(int fd);
void CloseFile(int fd);
