// The TGA decoder: an uncompressed 24- or 32-bit bottom-up (or top-down) TGA into a 32-bit Surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "image/surface.h"

// Decodes a TGA image held in memory; a refusal says which rule the file breaks (the caller
// adds the file's name). The pixels must end the file, or be followed only by a TGA 2.0
// extension area and footer.
Result<std::unique_ptr<Surface>> LoadTargaFromMemory(const uint8_t* data, size_t size);
