// Packs the generated files into the show's archive.
#pragma once

#include <string>
#include <vector>

#include "generator.h"

// Writes a new archive at `path` holding the archived files, each stored with whichever of
// the zlib and krel methods gives fewer bytes. False with a message on failure.
bool PackArchive(const std::string& path, const std::vector<DataFile>& files, std::string* error);

// The same for a partial run: the archive already at `path` (if any) keeps its other entries,
// in their order, and the files replace the entries of their names or follow them. `kept`
// receives the names of the entries kept. False with a message when the archive there cannot
// be read (it is then left as it is).
bool UpdateArchive(const std::string& path, const std::vector<DataFile>& files,
                   std::vector<std::string>* kept, std::string* error);
