#include "image/targa.h"

#include <cstdio>

namespace {

constexpr size_t kTgaHeaderSize = 18;
constexpr uint8_t kTypeTrueColour = 2;  // uncompressed; 10 would be run-length coded
constexpr uint8_t kTopDown = 0x20;      // descriptor bit: first stored row is the top one
constexpr uint8_t kRightToLeft = 0x10;

}  // namespace

// Accepts exactly what the show's images are: uncompressed true colour, 24 or 32 bits, no
// image ID and no colour map, rows left to right. Rows are bottom-up unless the descriptor
// says top-down. The fourth byte of a 32-bit pixel is dropped.
std::unique_ptr<Surface> LoadTargaFromMemory(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kTgaHeaderSize) return nullptr;
    const uint8_t idLength = data[0];
    const uint8_t colourMapType = data[1];
    const uint8_t imageType = data[2];
    const int width = data[12] | data[13] << 8;
    const int height = data[14] | data[15] << 8;
    const int depth = data[16];
    const uint8_t descriptor = data[17];
    if (depth != 24 && depth != 32) return nullptr;
    if (idLength != 0 || colourMapType != 0 || imageType != kTypeTrueColour) return nullptr;
    if ((descriptor & kRightToLeft) != 0 || width == 0 || height == 0) return nullptr;
    const size_t bytesPerPixel = static_cast<size_t>(depth / 8);
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    if (size - kTgaHeaderSize < rowBytes * static_cast<size_t>(height)) return nullptr;

    auto surface = std::make_unique<Surface>(width, height);
    uint32_t* pixels = surface->Lock();
    if (pixels == nullptr) return nullptr;
    const bool topDown = (descriptor & kTopDown) != 0;
    for (int row = 0; row < height; ++row) {
        const int sourceRow = topDown ? row : height - 1 - row;
        const uint8_t* src = data + kTgaHeaderSize + static_cast<size_t>(sourceRow) * rowBytes;
        uint32_t* dst = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x, src += bytesPerPixel)
            dst[x] = uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
    }
    surface->Unlock();
    return surface;
}
