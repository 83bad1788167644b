// Writing pictures: the show's uncompressed 24-bit bottom-up TGA files, and PNG previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas.h"

// An 18-byte header (no image ID, no colour map, type 2, origin bottom left) followed by the
// rows bottom row first, each pixel blue, green, red.
std::vector<uint8_t> EncodeTga(const Surface& image);
std::vector<uint8_t> EncodeTga(const Canvas& image);

// 8-bit RGB PNG; false with a message when the file cannot be written.
bool WritePng(const std::string& path, const Surface& image, std::string* error);

Result<void> WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
