#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/file_guard.h"

Result<std::optional<std::string>> ReadRegularFile(const std::string& path, size_t maxBytes,
                                                   const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return Fail("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string error;
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
    } else if (st.st_size > static_cast<off_t>(maxBytes)) {
        error = path + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
                std::to_string(maxBytes) + " " + what + " may";
    } else {
        // One byte more than allowed: a file that grows while it is read is caught too.
        std::vector<char> buffer(maxBytes + 1);
        size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + path + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (error.empty() && got > maxBytes) {
            error = path + " grew past " + std::to_string(maxBytes) + " bytes while it was read";
        }
        if (error.empty()) text.assign(buffer.data(), got);
    }
    ::close(fd);
    if (!error.empty()) return Fail(std::move(error));
    return std::optional<std::string>(std::move(text));
}

Result<void> ReplaceFile(const std::string& path, const std::string& bytes) {
    std::error_code code;
    const std::filesystem::path file(path);
    // A settings.ini that is a link (kept in a dotfile repository, say) stays a link: the file
    // it points to gets the new settings.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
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
    bool ok = !existed || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        if (error.empty()) error = "cannot write " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return Fail(std::move(error));
    }
    return {};
}
