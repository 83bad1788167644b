// Packs the generated files into the show's archive.
#pragma once

#include <string>
#include <vector>

#include "generator.h"

// Writes a new archive at `path` holding the archived files, each stored with whichever of
// the zlib and krel methods gives fewer bytes. False with a message on failure.
bool PackArchive(const std::string& path, const std::vector<DataFile>& files, std::string* error);
