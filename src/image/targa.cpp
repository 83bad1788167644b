#include "image/targa.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kTgaHeaderSize = 18;
constexpr uint8_t kTypeTrueColour = 2;  // uncompressed; 10 would be run-length coded
constexpr uint8_t kTopDown = 0x20;      // descriptor bit: first stored row is the top one
constexpr uint8_t kRightToLeft = 0x10;

// The TGA 2.0 footer: extension and developer area offsets (4 bytes each), then this
// signature with its NUL, 26 bytes in all, the file's last.
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";
constexpr size_t kFooterSize = 8 + sizeof kFooterSignature;

std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

// True when the bytes from pixelEnd to the end are a TGA 2.0 footer, with the extension and
// developer areas it points to (if any) between the pixels and it.
bool EndsInFooter(const uint8_t* data, size_t size, size_t pixelEnd) {
    if (size - pixelEnd < kFooterSize) return false;
    const size_t footer = size - kFooterSize;
    if (std::memcmp(data + footer + 8, kFooterSignature, sizeof kFooterSignature) != 0)
        return false;
    for (const uint32_t area : {Le32(data + footer), Le32(data + footer + 4)}) {
        if (area != 0 && (area < pixelEnd || area >= footer)) return false;
    }
    return true;
}

}  // namespace

// Accepts exactly what the show's images are: uncompressed true colour, 24 or 32 bits, no
// image ID and no colour map, rows left to right. Rows are bottom-up unless the descriptor
// says top-down. The fourth byte of a 32-bit pixel is dropped.
//
// The pixels must fill the file: after them only a TGA 2.0 extension area ending in its
// footer may follow. A header whose size claims fewer pixels than the data holds is damage
// (its width is likely wrong, which would shear the picture), as is one claiming more.
Result<std::unique_ptr<Surface>> LoadTargaFromMemory(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kTgaHeaderSize)
        return Fail("shorter than a TGA header (" + std::to_string(size) + " bytes)");
    const uint8_t idLength = data[0];
    const uint8_t colourMapType = data[1];
    const uint8_t imageType = data[2];
    const int width = data[12] | data[13] << 8;
    const int height = data[14] | data[15] << 8;
    const int depth = data[16];
    const uint8_t descriptor = data[17];
    if (depth != 24 && depth != 32)
        return Fail(std::to_string(depth) + "-bit pixels; only 24 and 32 bits are read");
    if (idLength != 0 || colourMapType != 0 || imageType != kTypeTrueColour)
        return Fail("not an uncompressed true-colour TGA without image ID or colour map");
    if ((descriptor & kRightToLeft) != 0) return Fail("rows stored right to left");
    if (width == 0 || height == 0) return Fail("no pixels (" + Size(width, height) + ")");
    const size_t bytesPerPixel = static_cast<size_t>(depth / 8);
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    const size_t held = size - kTgaHeaderSize;
    if (held < pixelBytes) {
        return Fail("holds " + std::to_string(held) + " bytes of pixels, its header's " +
                    Size(width, height) + " at " + std::to_string(depth) + " bits needs " +
                    std::to_string(pixelBytes));
    }
    if (held > pixelBytes && !EndsInFooter(data, size, kTgaHeaderSize + pixelBytes)) {
        return Fail(std::to_string(held - pixelBytes) + " bytes follow the " + Size(width, height) +
                    " pixels at " + std::to_string(depth) + " bits its header describes");
    }

    auto surface = std::make_unique<Surface>(width, height);
    uint32_t* pixels = surface->Lock();
    if (pixels == nullptr) return Fail("no memory for " + Size(width, height) + " pixels");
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
