// FileLoad: every data file of the show comes through here, from the archive g_archive or,
// failing that, from the base directory g_baseDir on disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The base directory for the disk fallback ("data/" with its trailing slash: names are
// appended without a separator). At most 1023 characters.
extern char g_baseDir[1024];

// The whole file, or nothing when it is neither in the archive nor on disk.
std::optional<std::vector<uint8_t>> FileLoad(const std::string& name);
