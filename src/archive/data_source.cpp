#include "archive/data_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/targa.h"
#include "platform/file_access.h"

namespace {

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
    if (NothingAt(archivePath, true)) {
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
    auto data = ReadWholeFile(path, kMaxDataFileBytes);
    if (data) return data;
    const bool missing = NothingAt(path, false);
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
