// Reading and writing whole small files safely: what the desktop port does for the settings
// and any file the show keeps for its user.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"

// The whole file: a regular file only (a FIFO or a device is refused without reading: the open
// does not block), at most maxBytes (`what`, "a settings file", names the kind of file in the
// message). Nothing when there is no file; a failure naming the file and the cause when it
// cannot be used.
Result<std::optional<std::string>> ReadRegularFile(const std::string& path, size_t maxBytes,
                                                   const std::string& what);

// Replaces the file's contents with `bytes`: written into a new file beside it and renamed over
// it, so that a crash leaves the old one whole. A link stays a link (the file it points to gets
// the bytes); the file keeps its permissions.
Result<void> ReplaceFile(const std::string& path, const std::string& bytes);

// The directory of the running executable ("." when it cannot be told).
std::string ExecutableDirectory();
