#include "archive/file_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "image/targa.h"

char g_baseDir[4096] = "data/";

namespace {

FileLoadReport& Report() {
    static FileLoadReport report;
    return report;
}

FileLoadWarning& Warning() {
    static FileLoadWarning warning;
    return warning;
}

std::string& LastError() {
    static std::string error;
    return error;
}

// Reads a regular file of at most kMaxDataFileBytes. FIFOs, devices and directories are
// refused without reading (opened non-blocking, so a FIFO cannot hang us).
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        LastError() = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::vector<uint8_t>> result;
    if (::fstat(fd, &st) != 0) {
        LastError() = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        LastError() = path + " is not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaxDataFileBytes)) {
        LastError() = path + " is larger than " + std::to_string(kMaxDataFileBytes >> 20) +
                      " MiB, the most a data file may hold";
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
            LastError() = path + ": " + std::strerror(errno);
        } else if (got > static_cast<size_t>(st.st_size)) {
            LastError() = path + " changed while it was read";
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

// The fallback's log line. A directory too long for the line keeps its end, after "...": the
// line is shortened, the file is still loaded.
std::string NotInArchiveLine(const std::string& name) {
    const size_t fixed = sizeof kNotInArchive - 1 - 4 + name.size();
    std::string dir = g_baseDir;
    if (fixed + dir.size() > kMaxLogLine) {
        const size_t room = kMaxLogLine > fixed + 3 ? kMaxLogLine - fixed - 3 : 0;
        dir = "..." + dir.substr(dir.size() - std::min(room, dir.size()));
    }
    char line[kMaxLogLine + 1];
    std::snprintf(line, sizeof line, kNotInArchive, name.c_str(), dir.c_str());
    return line;
}

}  // namespace

bool OpenDataArchive(const std::string& archivePath, const std::string& baseDir) {
    // The show only reads its archive. Without one every file comes from the base directory.
    struct stat st {};
    if (::stat(archivePath.c_str(), &st) != 0 && errno == ENOENT) {
        g_archive.Close();
    } else if (!g_archive.OpenReadOnly(archivePath)) {
        return false;
    }
    if (baseDir.size() >= sizeof g_baseDir || baseDir.find('\0') != std::string::npos) {
        g_archive.Close();
        return false;
    }
    std::memcpy(g_baseDir, baseDir.c_str(), baseDir.size() + 1);
    return true;
}

std::optional<std::vector<uint8_t>> FileLoad(const std::string& name) {
    LastError().clear();
    if (g_archive.IsOpen() && g_archive.Find(name) >= 0) {
        if (auto data = g_archive.Read(name)) return data;
        // A damaged entry is not hidden by the disk copy: it is said, then the disk is tried.
        LastError() = g_archive.LastError();
        if (Warning()) Warning()(g_archive.LastError() + "; trying " + g_baseDir + name);
    }

    // A name holding a NUL would stand for a shorter name on disk: refused.
    if (name.find('\0') != std::string::npos) {
        LastError() = "a name holding a NUL";
        return std::nullopt;
    }
    if (Report()) Report()(NotInArchiveLine(name).c_str());

    const std::string damage = LastError();
    const std::string path = std::string(g_baseDir) + name;
    const bool inArchive = !damage.empty();
    auto data = ReadRegularFile(path);
    if (!data) {
        struct stat st {};
        const bool missing = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
        if (inArchive) {
            // The damaged entry is the first reason; a disk copy that is merely absent adds
            // nothing to it.
            LastError() = missing ? damage : damage + "; " + LastError();
        } else if (missing) {
            LastError() = g_archive.IsOpen() ? "not in " + g_archive.Path() + ", nor at " + path
                                             : "not at " + path + " (and no archive)";
        }
    }
    return data;
}

const std::string& FileLoadError() {
    return LastError();
}

void SetFileLoadWarning(FileLoadWarning warning) {
    Warning() = std::move(warning);
}

std::unique_ptr<Surface> LoadTarga(const std::string& name) {
    auto file = FileLoad(name);
    if (!file) return nullptr;
    auto picture = LoadTargaFromMemory(file->data(), file->size());
    if (!picture) LastError() = picture.error();  // the rule the file breaks, for FileLoadError
    return picture ? std::move(*picture) : nullptr;
}

std::string PictureSizeError(const std::string& name, const Surface& picture,
                             const std::string& needs) {
    return name + " is " + std::to_string(picture.Width()) + "x" +
           std::to_string(picture.Height()) + ", needs " + needs;
}

std::string CannotLoad(const std::string& name) {
    const std::string& reason = LastError();
    return "cannot load " + name + (reason.empty() ? "" : ": " + reason);
}

void SetFileLoadReport(FileLoadReport report) {
    Report() = std::move(report);
}

void ResetDataSource() {
    g_archive.Close();
    std::strcpy(g_baseDir, "data/");
    Report() = nullptr;
    Warning() = nullptr;
    LastError().clear();
}
