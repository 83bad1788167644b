// EncodeTarga: a Surface as the show's own kind of TGA file.
#pragma once

#include <cstdint>
#include <vector>

#include "image/surface.h"

// An 18-byte header (no image ID, no colour map, type 2, 24 bits, origin bottom left) followed by
// the rows bottom row first, each pixel blue, green, red. Pictures wider or taller than 65535
// pixels do not fit the header: the result is then empty.
std::vector<uint8_t> EncodeTarga(const Surface& image);
