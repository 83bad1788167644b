/*
 * Opens files without blocking on FIFOs or devices, then confirms with fstat that each is a
 * regular file before reading it whole or handing back a locked descriptor. ReadWholeRegularFile
 * does the bounded read, and ReadWholeFile turns its outcome into messages. OpenLockedFile loops
 * over stat, open, lock and a second stat until the locked descriptor is the file the path names;
 * ReadAt, WriteAt and the other helpers then work on that descriptor.
 */
#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why a path that is not a regular file cannot be an archive.
std::string NotAFile(mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return std::string("not an archive (") + kind + ")";
}

// Takes the lock; a file system without locks is used unlocked rather than refused.
Result<void> TakeLock(int fd, int operation, const std::string& name,
                      const std::function<void()>& onWait) {
    // The nonblocking try comes first, so onWait is called only when another holder really makes
    // us wait.
    if (::flock(fd, operation | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK) {
        // These errors mean the file system cannot lock, so the file is used without a lock.
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return {};
        return Fail(name + ": cannot lock: " + std::strerror(errno));
    }
    if (onWait) onWait();
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return Fail(name + ": cannot lock: " + std::strerror(errno));
    return {};
}

}  // namespace

WholeFileRead ReadWholeRegularFile(const std::string& path, size_t maxBytes, bool boundBySize) {
    using Outcome = WholeFileRead::Outcome;
    WholeFileRead read;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.error = errno;
        return read;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        read.outcome = Outcome::kStatFailed;
        read.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        read.outcome = Outcome::kNotRegular;
    } else if (st.st_size > static_cast<off_t>(maxBytes)) {
        read.outcome = Outcome::kTooLarge;
        read.size = st.st_size;
    } else {
        read.size = st.st_size;
        const size_t bound = boundBySize ? static_cast<size_t>(st.st_size) : maxBytes;
        // The buffer reaches one byte past the bound, so a read that fills it proves the file
        // grew: a 100-byte file read with boundBySize gets a 101-byte buffer, and getting all 101
        // gives kGrew.
        read.bytes.resize(bound + 1);
        size_t got = 0;
        read.outcome = Outcome::kRead;
        while (got < read.bytes.size()) {
            const ssize_t n = ::read(fd, read.bytes.data() + got, read.bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                read.outcome = Outcome::kReadFailed;
                read.error = errno;
            }
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (read.outcome == Outcome::kRead && got > bound) read.outcome = Outcome::kGrew;
        // Bytes are kept only when the outcome is kRead; every other outcome returns an empty
        // vector.
        read.bytes.resize(read.outcome == Outcome::kRead ? got : 0);
    }
    ::close(fd);
    return read;
}

Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes) {
    using Outcome = WholeFileRead::Outcome;
    WholeFileRead read = ReadWholeRegularFile(path, maxBytes, true);
    switch (read.outcome) {
        case Outcome::kRead:
            return std::move(read.bytes);
        case Outcome::kNotRegular:
            return Fail(path + " is not a regular file");
        case Outcome::kTooLarge:
            // The limit is shown in whole MiB: 64 MiB, which is 67108864 bytes, shifted right by
            // 20 gives 64.
            return Fail(path + " is larger than " + std::to_string(maxBytes >> 20) +
                        " MiB, the most a data file may hold");
        case Outcome::kGrew:
            return Fail(path + " changed while it was read");
        default:
            return Fail(path + ": " + std::strerror(read.error));
    }
}

bool NothingAt(const std::string& path, bool followLinks) {
    struct stat st {};
    const int got = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    // Any other stat error, such as a directory that cannot be searched, counts as something being
    // there, so the answer is false.
    return got != 0 && errno == ENOENT;
}

Result<OpenedFile> OpenLockedFile(const std::string& path, const std::string& name, bool write,
                                  FileLock lock, const FileCreator& create,
                                  const std::function<void()>& onWait) {
    auto fault = [&](const std::string& message) { return Fail(name + ": " + message); };
    // Each pass starts again from the name, and 1000 passes put a bound on a path that others keep
    // replacing or creating.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int err = errno;
            if (err != ENOENT || !write || !create)
                return fault(std::string(write ? "cannot open or create: " : "cannot open: ") +
                             std::strerror(err));
            auto created = create(path);
            if (!created) return created.failure();
            // The creator opened and locked the file itself, so no descriptor is returned here and
            // fd stays -1.
            if (*created) return OpenedFile{};
            continue;  // someone else created it meanwhile
        }
        // A directory, FIFO or device is refused before it is opened for reading.
        if (!S_ISREG(st.st_mode)) return fault(NotAFile(st.st_mode));
        // Read/write access is tried first; when that open fails, the file is opened for reading
        // only, and readOnly records that.
        int fd = write ? ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        bool readOnly = false;
        if (fd < 0) {
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            readOnly = true;
        }
        if (fd < 0) {
            // The file vanished between the stat and the open, so the loop starts over.
            if (errno == ENOENT) continue;
            return fault(std::string("cannot open: ") + std::strerror(errno));
        }
        struct stat opened {};
        // The stat above looked at the name, while this one checks what was actually opened, since
        // the path may have been swapped for a FIFO in between.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return fault(NotAFile(opened.st_mode));
        }
        const int flags = ::fcntl(fd, F_GETFL);
        // Reads and locks block normally from here on, because the nonblocking flag was needed
        // only for the open.
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // A read-only fallback takes no lock even when kExclusive was asked for, and kNone takes
        // none.
        const int operation = lock == FileLock::kExclusive ? (readOnly ? 0 : LOCK_EX)
                              : lock == FileLock::kShared  ? LOCK_SH
                                                           : 0;
        if (operation != 0) {
            if (auto locked = TakeLock(fd, operation, name, onWait); !locked) {
                ::close(fd);
                return locked.failure();
            }
            // A writer that replaced the file while we waited for its lock left us holding the
            // old one: the name is looked up again.
            if (::stat(path.c_str(), &st) != 0 || st.st_ino != opened.st_ino ||
                st.st_dev != opened.st_dev) {
                ::close(fd);
                continue;
            }
        }
        return OpenedFile{fd, readOnly};
    }
    return fault("keeps being replaced while it is opened");
}

namespace {

// Moves all size bytes between the file at offset and memory with `transfer` (pread or
// pwrite), going on after interruptions and short transfers.
template <typename Byte, typename Transfer>
bool TransferAll(int fd, Byte* data, size_t size, int64_t offset, Transfer transfer) {
    while (size > 0) {
        // pread and pwrite work at an explicit offset, so the descriptor's file position is never
        // used or moved.
        const ssize_t n = transfer(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        // A 0 from pread means the file ended before size bytes came; a 0 from pwrite is treated
        // as a failure too.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

bool ReadAt(int fd, void* data, size_t size, int64_t offset) {
    return TransferAll(fd, static_cast<uint8_t*>(data), size, offset, ::pread);
}

bool WriteAt(int fd, const void* data, size_t size, int64_t offset) {
    return TransferAll(fd, static_cast<const uint8_t*>(data), size, offset, ::pwrite);
}

int64_t FileSizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

void CloseFile(int fd) {
    // A negative descriptor, such as OpenedFile's default -1, is ignored.
    if (fd >= 0) ::close(fd);
}
