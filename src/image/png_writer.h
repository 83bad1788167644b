// WritePng: 32-bit pixels to an 8-bit RGB PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>

// Writes 0x00RRGGBB pixels as an 8-bit RGB PNG.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error);
