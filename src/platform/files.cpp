/*
 * Uses the bounded whole-file read and the unique-file creator for small user files. Reading maps
 * each read outcome to an optional string or a message. Replacing writes a sibling file, syncs it
 * and renames it over the target.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/file_access.h"
#include "platform/file_guard.h"

Result<std::optional<std::string>> ReadRegularFile(const std::string& path, size_t maxBytes,
                                                   const std::string& what) {
    using Outcome = WholeFileRead::Outcome;
    // The read is not bounded by the size at open, so the file may grow while it is read, up to
    // maxBytes, before kGrew.
    const WholeFileRead read = ReadWholeRegularFile(path, maxBytes, false);
    switch (read.outcome) {
        case Outcome::kRead:
            return std::optional<std::string>(std::in_place, read.bytes.begin(), read.bytes.end());
        case Outcome::kOpenFailed:
            // A missing file is not an error, and the caller gets an empty optional.
            if (read.error == ENOENT) return std::optional<std::string>();
            return Fail("cannot read " + path + ": " + std::strerror(read.error));
        case Outcome::kNotRegular:
            return Fail(path + " is not a regular file");
        case Outcome::kTooLarge:
            return Fail(path + " holds " + std::to_string(read.size) + " bytes, more than the " +
                        std::to_string(maxBytes) + " " + what + " may");
        case Outcome::kGrew:
            return Fail(path + " grew past " + std::to_string(maxBytes) +
                        " bytes while it was read");
        default:
            return Fail("cannot read " + path + ": " + std::strerror(read.error));
    }
}

Result<void> ReplaceFile(const std::string& path, const std::string& bytes) {
    std::error_code code;
    const std::filesystem::path file(path);
    // A settings.ini that is a link (kept in a dotfile repository, say) stays a link: the file
    // it points to gets the new settings.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // canonical resolves every link in the chain, so the real file is written and the link
        // itself is left alone.
        const std::filesystem::path real = std::filesystem::canonical(file, code);
        if (code) return Fail("cannot write " + path + ": it is a link to a missing file");
        target = real.string();
    }
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode))
        return Fail("cannot write " + path + ": " + target + " is not a regular file");
    // Written into a new file beside it, made exclusively (never through a leftover file or
    // link), and renamed over it, so that a crash leaves the old one whole.
    const Result<UniqueFile> made = CreateUniqueFile(target + ".new-", 0644);
    if (!made) return Fail("cannot write " + path + ": " + made.error());
    const int fd = made->fd;
    const std::string& temporary = made->path;
    std::string error;
    // The umask cuts the new file's mode, so an existing file's permission bits are copied onto
    // it.
    bool ok = !existed || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data reaches the disk before the rename, so the name never points at a half-written
    // file.
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
    // close runs even after a failure, and a failed close also fails the write.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        // Only a failed close leaves error empty here, and its errno is still current.
        if (error.empty()) error = "cannot write " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return Fail(std::move(error));
    }
    return {};
}
