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
// appended without a separator). At most 1023 characters.
extern char g_baseDir[1024];

// Opens g_archive at archivePath read-only (a missing archive counts as an empty one, and
// none is ever created); on success sets g_baseDir (the disk fallback of FileLoad)
// to baseDir. False, with g_baseDir unchanged, when the archive cannot be used or baseDir
// is longer than 1023 characters.
bool OpenDataArchive(const std::string& archivePath, const std::string& baseDir);

// The whole file, or nothing when it is neither in the archive nor on disk.
std::optional<std::vector<uint8_t>> FileLoad(const std::string& name);

// Loads the named TGA picture through FileLoad; nullptr when it cannot be obtained or decoded.
std::unique_ptr<Surface> LoadTarga(const std::string& name);

// Receives the line FileLoad reports when it falls back to the disk copy ("FileLoad() - NAME
// not found in archive, loading from DIR"); the show hands it to its log. Unset: no report.
using FileLoadReport = std::function<void(const char* line)>;
void SetFileLoadReport(FileLoadReport report);

// Back to the process's starting state: g_archive closed, g_baseDir "data/", no report.
void ResetDataSource();
