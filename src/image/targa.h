// The TGA decoder: an uncompressed 24- or 32-bit bottom-up (or top-down) TGA into a 32-bit Surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/surface.h"

// Decodes a TGA image held in memory; nullptr when refused.
std::unique_ptr<Surface> LoadTargaFromMemory(const uint8_t* data, size_t size);
