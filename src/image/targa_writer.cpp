/*
 * Encodes a Surface as an uncompressed 24-bit TGA in the form LoadTargaFromMemory accepts: the
 * 18-byte header, then rows from the bottom up, each pixel as blue, green, red bytes.
 */
#include "image/targa_writer.h"

std::vector<uint8_t> EncodeTarga(const Surface& image) {
    const int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return {};
    std::vector<uint8_t> out(18 + static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = static_cast<uint8_t>(w & 255);
    out[13] = static_cast<uint8_t>(w >> 8);
    out[14] = static_cast<uint8_t>(h & 255);
    out[15] = static_cast<uint8_t>(h >> 8);
    out[16] = 24;
    out[17] = 0;  // bottom-up rows, no alpha bits
    size_t o = 18;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            // The pixel's top byte is not written.
            const uint32_t p = image.At(x, y);
            out[o++] = static_cast<uint8_t>(p & 255);
            out[o++] = static_cast<uint8_t>((p >> 8) & 255);
            out[o++] = static_cast<uint8_t>((p >> 16) & 255);
        }
    return out;
}
