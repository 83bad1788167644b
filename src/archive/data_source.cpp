#include "archive/data_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/targa.h"

namespace {

// Reads a regular file of at most kMaxDataFileBytes. FIFOs, devices and directories are
// refused without reading (opened non-blocking, so a FIFO cannot hang us).
Result<std::vector<uint8_t>> ReadRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(path + ": " + std::strerror(errno));
    struct stat st {};
    Result<std::vector<uint8_t>> result = Fail(path + ": cannot be read");
    if (::fstat(fd, &st) != 0) {
        result = Fail(path + ": " + std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = Fail(path + " is not a regular file");
    } else if (st.st_size > static_cast<off_t>(kMaxDataFileBytes)) {
        result = Fail(path + " is larger than " + std::to_string(kMaxDataFileBytes >> 20) +
                      " MiB, the most a data file may hold");
    } else {
        // One byte more than the size says: a file that grows meanwhile is caught too.
        std::vector<uint8_t> data(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        bool failed = false;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (failed) {
            result = Fail(path + ": " + std::strerror(errno));
        } else if (got > static_cast<size_t>(st.st_size)) {
            result = Fail(path + " changed while it was read");
        } else {
            data.resize(got);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

// The log's line buffer holds 127 characters and a NUL.
constexpr size_t kMaxLogLine = 127;
constexpr char kNotInArchive[] = "FileLoad() - %s not found in archive, loading from %s";
// The longest path the system takes (PATH_MAX, 4096 bytes with the NUL).
constexpr size_t kMaxBaseDir = 4095;

}  // namespace

// The fallback's log line. A directory too long for the line keeps its end, after "...": the
// line is shortened, the file is still loaded.
std::string DataSource::NotInArchiveLine(const std::string& name) const {
    const size_t fixed = sizeof kNotInArchive - 1 - 4 + name.size();
    std::string dir = baseDir_;
    if (fixed + dir.size() > kMaxLogLine) {
        const size_t room = kMaxLogLine > fixed + 3 ? kMaxLogLine - fixed - 3 : 0;
        dir = "..." + dir.substr(dir.size() - std::min(room, dir.size()));
    }
    char line[kMaxLogLine + 1];
    std::snprintf(line, sizeof line, kNotInArchive, name.c_str(), dir.c_str());
    return line;
}

Result<void> DataSource::Open(const std::string& archivePath, const std::string& baseDir) {
    if (baseDir.size() > kMaxBaseDir || baseDir.find('\0') != std::string::npos)
        return Fail(baseDir.substr(0, 64) + "...: the data directory's name is too long");
    // The show only reads its archive. Without one every file comes from the base directory.
    damaged_.clear();
    struct stat st {};
    if (::stat(archivePath.c_str(), &st) != 0 && errno == ENOENT) {
        archive_.Close();
    } else if (auto opened = archive_.OpenReadOnly(archivePath); !opened) {
        return opened;
    }
    baseDir_ = baseDir;
    return {};
}

Result<std::vector<uint8_t>> DataSource::Load(const std::string& name) {
    std::string damage;
    if (archive_.IsOpen() && archive_.Find(name) >= 0) {
        auto data = archive_.Read(name);
        if (data) return data;
        // A damaged entry is not hidden by the disk copy: it is said, then the disk is tried.
        damage = data.error();
        damaged_.insert(name);
        if (warning_) warning_(damage + "; trying " + baseDir_ + name);
    }

    // A name holding a NUL would stand for a shorter name on disk: refused.
    if (name.find('\0') != std::string::npos) return Fail("a name holding a NUL");
    if (report_) report_(NotInArchiveLine(name).c_str());

    const std::string path = baseDir_ + name;
    auto data = ReadRegularFile(path);
    if (data) return data;
    struct stat st {};
    const bool missing = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    // The damaged entry is the first reason; a disk copy that is merely absent adds nothing to
    // it.
    if (!damage.empty()) return Fail(missing ? damage : damage + "; " + data.error());
    if (!missing) return data;
    return Fail(archive_.IsOpen() ? "not in " + archive_.Path() + ", nor at " + path
                                  : "not at " + path + " (and no archive)");
}

std::string DataSource::Origin(const std::string& name) const {
    if (archive_.IsOpen() && archive_.Find(name) >= 0 && damaged_.count(name) == 0)
        return archive_.Path() + " (entry " + name + ")";
    return baseDir_ + name;
}

Result<std::unique_ptr<Surface>> LoadTarga(DataSource& source, const std::string& name) {
    auto file = source.Load(name);
    if (!file) return file.failure();
    // A failure is the rule the file breaks; the caller names the file.
    return LoadTargaFromMemory(file->data(), file->size());
}

std::string PictureSizeError(const std::string& name, const Surface& picture,
                             const std::string& needs) {
    return name + " is " + std::to_string(picture.Width()) + "x" +
           std::to_string(picture.Height()) + ", needs " + needs;
}

std::string CannotLoad(const std::string& name, const std::string& reason) {
    return "cannot load " + name + (reason.empty() ? "" : ": " + reason);
}
