// Packs the generated files into the show's archive.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "generator.h"

// Writes a new archive at `path` holding the archived files, each stored with whichever of
// the zlib and krel methods gives fewer bytes.
Result<void> PackArchive(const std::string& path, const std::vector<DataFile>& files);

// The same for a partial run: the archive already at `path` (if any) keeps its other entries,
// in their order, and the files replace the entries of their names or follow them. The value
// is the names of the entries kept. Fails when the archive there cannot be read (it is then
// left as it is).
Result<std::vector<std::string>> UpdateArchive(const std::string& path,
                                               const std::vector<DataFile>& files);
