/*
 * Checks PNG signatures and decodes PNG bytes with libpng's simplified reader. The header is read
 * first to enforce the size limit, then libpng converts the picture to 8-bit RGB, which is packed
 * into a new Surface.
 */
#include "image/png_reader.h"

#include <png.h>

#include <cstring>
#include <vector>

bool LooksLikePng(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data != nullptr && size >= sizeof kSignature &&
           std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

Result<std::unique_ptr<Surface>> DecodePng(const uint8_t* data, size_t size, size_t maxPixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        // The message is copied before png_image_free releases the reader.
        Failure refused{std::string("not a readable PNG: ") + image.message};
        png_image_free(&image);
        return refused;
    }
    const size_t pixels = size_t{image.width} * image.height;
    if (image.width == 0 || image.height == 0 || pixels > maxPixels) {
        png_image_free(&image);
        return Fail("PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " pixels is too large");
    }
    // Asking for RGB makes libpng convert palette, grey and 16-bit data, and lay any alpha over
    // the black background passed below.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        Failure damaged{std::string("damaged PNG: ") + image.message};
        png_image_free(&image);
        return damaged;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    auto surface = std::make_unique<Surface>(w, h);
    const uint8_t* p = rgb.data();
    // Three bytes per pixel are packed into one: 0x12 0x34 0x56 becomes 0x00123456.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3)
            surface->At(x, y) = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    return surface;
}
