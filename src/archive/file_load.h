// FileLoad: every data file of the show comes through here, from the archive g_archive or,
// failing that, from the base directory g_baseDir on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/surface.h"

// The base directory for the disk fallback ("data/" with its trailing slash: names are
// appended without a separator). Holds any path the system takes (PATH_MAX, 4096 bytes with the
// NUL).
extern char g_baseDir[4096];

// Opens g_archive at archivePath read-only (a missing archive counts as an empty one, and
// none is ever created); on success sets g_baseDir (the disk fallback of FileLoad)
// to baseDir. False, with g_baseDir unchanged, when the archive cannot be used or baseDir
// is longer than 4095 characters; g_archive.LastError() then says why. The archive must be a
// regular file: a directory, FIFO or device of that name is refused without being read.
bool OpenDataArchive(const std::string& archivePath, const std::string& baseDir);

// The most a data file on disk may hold.
constexpr size_t kMaxDataFileBytes = size_t{256} << 20;

// The whole file, or nothing when it is neither in the archive nor on disk. Only regular files
// of at most kMaxDataFileBytes are read from disk.
std::optional<std::vector<uint8_t>> FileLoad(const std::string& name);

// Loads the named TGA picture through FileLoad; nullptr when it cannot be obtained or decoded
// (then FileLoadError says why, for a file that is there: the rule it breaks).
std::unique_ptr<Surface> LoadTarga(const std::string& name);

// The message for a picture of a size its user cannot take: "NAME is WxH, needs NEEDS".
std::string PictureSizeError(const std::string& name, const Surface& picture,
                             const std::string& needs);

// "cannot load NAME", with FileLoadError's reason when there is one.
std::string CannotLoad(const std::string& name);

// Receives the line FileLoad reports when it falls back to the disk copy ("FileLoad() - NAME
// not found in archive, loading from DIR"); the show hands it to its log. Unset: no report.
using FileLoadReport = std::function<void(const char* line)>;
void SetFileLoadReport(FileLoadReport report);

// Receives one line when an archive entry is damaged (naming the archive, the entry and the
// damage) before FileLoad tries the disk copy; the show prints it as a warning.
using FileLoadWarning = std::function<void(const std::string& line)>;
void SetFileLoadWarning(FileLoadWarning warning);

// Why the latest FileLoad returned nothing: the archive entry's damage, or why the disk file
// was refused (not a regular file, too large, unreadable), or where the file was looked for
// when it is in neither place ("not in ARCHIVE, nor at PATH"). Empty after a successful
// FileLoad.
const std::string& FileLoadError();

// Back to the process's starting state: g_archive closed, g_baseDir "data/", no report.
void ResetDataSource();
