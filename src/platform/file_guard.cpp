/*
 * Builds the lock-file, unique-name and exchange helpers from open, flock, mkdir and renameat2,
 * turning each errno into a one-line message. PathLock keeps one descriptor and the lock file's
 * path between Acquire and Release, and Acquire releases any earlier lock first. MakeUnique is the
 * shared retry loop behind both unique creators.
 */
#include "platform/file_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace {

std::string Reason() {
    // Reads errno at the moment of the call, so it must run before anything else that may change
    // errno.
    return std::strerror(errno);
}

// The process id a lock holder wrote into its lock file; 0 when unreadable.
long HolderPid(int fd) {
    char text[24] = {};
    // Reading at most 23 bytes keeps the buffer NUL-terminated for strtol, and text that is not a
    // number gives 0.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    return std::strtol(text, nullptr, 10);
}

}  // namespace

std::string PathLock::LockFileFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "/data/show.bin" this gives "/data/.show.bin.lock", and a bare "show.bin" gives
    // ".show.bin.lock".
    return dir + "." + name + ".lock";
}

Result<void> PathLock::Acquire(const std::string& path) {
    Release();
    const std::string lockPath = LockFileFor(path);
    // Tries again only when the file it locked was unlinked by its holder meanwhile.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_CREAT makes the lock file when it is absent, and O_NOFOLLOW refuses a link placed at
        // its path.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return Fail("cannot create the lock file " + lockPath + ": " + Reason());
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return Fail(lockPath + " is not a regular file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            // The holder's id is read through our own descriptor before that descriptor is closed.
            const long holder = reason == EWOULDBLOCK ? HolderPid(fd) : 0;
            ::close(fd);
            if (reason != EWOULDBLOCK)
                return Fail("cannot lock " + lockPath + ": " + std::strerror(reason));
            return Fail(path + " is being written by another process" +
                        (holder > 0 ? " (" + std::to_string(holder) + ")" : "") +
                        "; try again when it has finished");
        }
        struct stat named {};
        if (::stat(lockPath.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            ::close(fd);  // its holder released it while we locked: take the new one
            continue;
        }
        // The file is truncated first, so a longer id left by an earlier holder leaves no trailing
        // digits.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            // The lock holds without the id; only the message of a second taker is poorer.
        }
        fd_ = fd;
        lockPath_ = lockPath;
        return {};
    }
    return Fail("cannot lock " + lockPath + ": it keeps being replaced");
}

void PathLock::Release() {
    if (fd_ < 0) return;
    ::unlink(lockPath_.c_str());  // while still held: see the header
    ::close(fd_);
    fd_ = -1;
    lockPath_.clear();
}

// Calls make(path) with prefix + six random characters until it succeeds or fails otherwise
// than with EEXIST; the path that worked.
template <typename Make>
Result<std::string> MakeUnique(const std::string& prefix, Make make) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // sizeof counts the terminating NUL, so the last index is sizeof - 2: 62 characters at indices
    // 0 to 61.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix;
        for (int i = 0; i < 6; ++i) path += kLetters[pick(random)];
        if (make(path)) return path;
        // make leaves errno set when it fails, and only EEXIST, meaning the name is already taken,
        // leads to another name.
        if (errno != EEXIST) return Fail("cannot create " + path + ": " + Reason());
    }
    return Fail("cannot find a free name for " + prefix + "XXXXXX");
}

Result<std::string> MakeUniqueDirectory(const std::string& prefix) {
    return MakeUnique(prefix,
                      [](const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; });
}

Result<UniqueFile> CreateUniqueFile(const std::string& prefix, int mode) {
    int fd = -1;
    Result<std::string> made = MakeUnique(prefix, [&](const std::string& candidate) {
        // O_EXCL with O_CREAT fails with EEXIST whenever the name exists, link or not, which sends
        // MakeUnique on to the next name.
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        return fd >= 0;
    });
    if (!made) return made.failure();
    return UniqueFile{fd, std::move(*made)};
}

Result<bool> ExchangePaths(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    // On these two errors the caller gets false rather than a failure, so it can choose its
    // fallback.
    if (errno == EINVAL || errno == ENOSYS) return false;
    return Fail("cannot exchange " + a + " and " + b + ": " + Reason());
}
