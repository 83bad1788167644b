// WritePng: 32-bit pixels to an 8-bit RGB PNG file (libpng), the one PNG writer of the show and
// its tools.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "image/surface.h"

// How hard the writer packs: kFast for pictures made by the many (capture frames, snapshots:
// no row filters, zlib level 1), kSmallest for files that are kept and shipped (libpng's
// adaptive row filters, zlib level 9). The pixels are the same either way.
enum class PngCompression { kFast, kSmallest };

// Writes 0x00RRGGBB pixels (rows top to bottom, `width` pixels each) as an 8-bit RGB PNG with
// no other chunks. The failure names the file and the cause; no partial file is left behind.
Result<void> WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
                      PngCompression compression = PngCompression::kFast);
// The same for a whole surface.
inline Result<void> WritePng(const std::string& path, const Surface& picture,
                             PngCompression compression = PngCompression::kFast) {
    return WritePng(path, picture.Pixels(), picture.Width(), picture.Height(), compression);
}
