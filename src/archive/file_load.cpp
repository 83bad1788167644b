#include "archive/file_load.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "image/targa.h"

char g_baseDir[1024] = "data/";

namespace {

FileLoadReport& Report() {
    static FileLoadReport report;
    return report;
}

// The log's line buffer holds 127 characters and a NUL; the fallback path 1023 and a NUL.
constexpr size_t kMaxLogLine = 127;
constexpr size_t kMaxPath = sizeof g_baseDir - 1;
constexpr char kNotInArchive[] = "FileLoad() - %s not found in archive, loading from %s";

}  // namespace

bool OpenDataArchive(const std::string& archivePath, const std::string& baseDir) {
    if (baseDir.size() >= sizeof g_baseDir || baseDir.find('\0') != std::string::npos) return false;
    // The show only reads its archive. Without one every file comes from the base directory.
    struct stat st {};
    if (::stat(archivePath.c_str(), &st) != 0 && errno == ENOENT) {
        g_archive.Close();
    } else if (!g_archive.OpenReadOnly(archivePath)) {
        return false;
    }
    std::memcpy(g_baseDir, baseDir.c_str(), baseDir.size() + 1);
    return true;
}

std::optional<std::vector<uint8_t>> FileLoad(const std::string& name) {
    if (auto data = g_archive.Read(name)) return data;

    // Names that do not fit the fallback path or the log line whole are refused rather
    // than shortened into the name of some other file.
    const size_t baseLength = std::strlen(g_baseDir);
    const size_t lineLength = sizeof kNotInArchive - 1 - 4 + name.size() + baseLength;
    if (name.find('\0') != std::string::npos || lineLength > kMaxLogLine ||
        baseLength + name.size() > kMaxPath)
        return std::nullopt;
    if (Report()) {
        char line[kMaxLogLine + 1];
        std::snprintf(line, sizeof line, kNotInArchive, name.c_str(), g_baseDir);
        Report()(line);
    }

    const std::string path = std::string(g_baseDir) + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t piece[65536];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        data.insert(data.end(), piece, piece + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;  // a directory, or a read error
    return data;
}

std::unique_ptr<Surface> LoadTarga(const std::string& name) {
    auto file = FileLoad(name);
    if (!file) return nullptr;
    return LoadTargaFromMemory(file->data(), file->size());
}

void SetFileLoadReport(FileLoadReport report) {
    Report() = std::move(report);
}

void ResetDataSource() {
    g_archive.Close();
    std::strcpy(g_baseDir, "data/");
    Report() = nullptr;
}
