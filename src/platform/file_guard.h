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
// All of them return false with a one-line reason; nothing throws or prints.
#pragma once

#include <string>

class PathLock {
  public:
    PathLock() = default;
    ~PathLock() { Release(); }
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

    // Locks `path` (which itself need not exist). False when another process holds it (error
    // names it and, when known, its process id) or the lock file cannot be made.
    bool Acquire(const std::string& path, std::string* error);
    bool Held() const { return fd_ >= 0; }
    void Release();

    // ".NAME.lock" beside `path`.
    static std::string LockFileFor(const std::string& path);

  private:
    int fd_ = -1;
    std::string lockPath_;
};

// Creates a new directory named prefix + six random letters and digits; its path, or empty.
std::string MakeUniqueDirectory(const std::string& prefix, std::string* error);

// Creates and opens (write-only, close-on-exec) a new file named prefix + six random letters
// and digits, with `mode` less the umask: exclusively, never through an existing file or link.
// Its descriptor (the caller closes it) and *path; -1 when it cannot.
int CreateUniqueFile(const std::string& prefix, int mode, std::string* path, std::string* error);

// Swaps the directory entries a and b in one step; false when either is missing or the file
// system cannot exchange (error says why; errno-like reason kept in *unsupported when the
// exchange itself is not offered, so the caller may fall back to two renames).
bool ExchangePaths(const std::string& a, const std::string& b, bool* unsupported,
                   std::string* error);
