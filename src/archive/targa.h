// LoadTarga: an uncompressed 24- or 32-bit bottom-up TGA file into a new 32-bit Surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

// Loads the named file through FileLoad; nullptr when it cannot be obtained or decoded.
std::unique_ptr<Surface> LoadTarga(const std::string& name);
// Decodes a TGA image held in memory; nullptr when refused.
std::unique_ptr<Surface> LoadTargaFromMemory(const uint8_t* data, size_t size);
