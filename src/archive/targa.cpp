/*
 * Decodes an uncompressed 24- or 32-bit TGA, from memory or from a loaded file, into a Surface,
 * turning its bottom-up rows the right way up.
 */
#include "archive/targa.h"

#include "archive/file_load.h"

std::unique_ptr<Surface> LoadTargaFromMemory(const uint8_t* data, size_t size) {
    if (size < 18) return nullptr;
    const int width = data[12] | data[13] << 8;
    const int height = data[14] | data[15] << 8;
    const int depth = data[16];
    if (depth != 24 && depth != 32) return nullptr;
    const size_t bytes = static_cast<size_t>(depth / 8);
    // Pixel data is read from just after the 18-byte header and must be present in full.
    if (size < 18 + static_cast<size_t>(width) * height * bytes) return nullptr;
    auto surface = std::make_unique<Surface>(width, height);
    uint32_t* out = surface->Pixels();
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom-up: with height 4, output row 0 reads stored row 3.
        const uint8_t* src = data + 18 + static_cast<size_t>(height - 1 - row) * width * bytes;
        // Bytes are blue, green, red; a 32-bit pixel's fourth byte is skipped.
        for (int x = 0; x < width; ++x, src += bytes) {
            *out++ = uint32_t{src[2]} << 16 | uint32_t{src[1]} << 8 | src[0];
        }
    }
    return surface;
}

std::unique_ptr<Surface> LoadTarga(const std::string& name) {
    auto file = FileLoad(name);
    if (!file) return nullptr;
    return LoadTargaFromMemory(file->data(), file->size());
}
