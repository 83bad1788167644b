// Guards for writing a file or directory in place of another one: an exclusive lock on a path,
// a fresh directory with a unique name, and an atomic exchange of two paths.
//
//   PathLock     the lock file ".NAME.lock" beside NAME, held with flock for the life of the
//                object; a second holder is refused at once (not queued) and told the first
//                one's process id. Release unlinks the file while still holding it; a taker
//                that locked a file meanwhile unlinked checks the inode and tries again, so two
//                holders can never both believe they hold the lock. A process killed outright
//                leaves the file behind, unlocked: the next taker uses it.
//   MakeUniqueDirectory, CreateUniqueFile   PREFIX + six random characters, made exclusively:
//                never an existing path (so never through a leftover link).
//   ExchangePaths         both paths swap places at once (renameat2 RENAME_EXCHANGE).
//
// All of them return a failure with a one-line reason; nothing throws or prints.
#pragma once

#include <string>

#include "base/result.h"

class PathLock {
  public:
    PathLock() = default;
    ~PathLock() { Release(); }
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

    // Locks `path` (which itself need not exist). A failure when another process holds it (the
    // message names the path and, when known, that process's id) or the lock file cannot be
    // made.
    Result<void> Acquire(const std::string& path);
    bool Held() const { return fd_ >= 0; }
    void Release();

    // ".NAME.lock" beside `path`.
    static std::string LockFileFor(const std::string& path);

  private:
    int fd_ = -1;
    std::string lockPath_;
};

// Creates a new directory named prefix + six random letters and digits; its path.
Result<std::string> MakeUniqueDirectory(const std::string& prefix);

// A file CreateUniqueFile made: its descriptor, which the caller closes, and its path.
struct UniqueFile {
    int fd = -1;
    std::string path;
};

// Creates and opens (write-only, close-on-exec) a new file named prefix + six random letters
// and digits, with `mode` less the umask: exclusively, never through an existing file or link.
Result<UniqueFile> CreateUniqueFile(const std::string& prefix, int mode);

// Swaps the directory entries a and b in one step: true when they are swapped, false when the
// file system does not offer the exchange (the caller may fall back to two renames), a
// failure saying why otherwise (either is missing, say).
Result<bool> ExchangePaths(const std::string& a, const std::string& b);
