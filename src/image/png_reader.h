// DecodePng: a PNG file held in memory into a 32-bit Surface (libpng).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "image/surface.h"

// True when the bytes begin with the PNG signature.
bool LooksLikePng(const uint8_t* data, size_t size);

// Any PNG libpng reads (palette, grey, 16-bit, interlaced): pixels 0x00RRGGBB, transparent
// parts laid over black. Fails with libpng's reason when the data is not a readable PNG, or
// when the picture is larger than maxPixels.
Result<std::unique_ptr<Surface>> DecodePng(const uint8_t* data, size_t size,
                                           size_t maxPixels = size_t{1} << 26);
