#include "image/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// libpng reports through these instead of printing: the message is kept, then libpng's
// longjmp returns to WritePng.
void OnError(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    *why = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The picture through libpng into `file`; false when libpng gave up (its message is then in
// the writer's error pointer). `row` is room for one row of RGB bytes.
bool Encode(png_structp png, png_infop info, FILE* file, const uint32_t* pixels, int width,
            int height, PngCompression compression, std::vector<uint8_t>& row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    if (compression == PngCompression::kFast) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
    } else {
        png_set_compression_level(png, 9);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Result<void> WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
                      PngCompression compression) {
    if (width <= 0 || height <= 0) return Fail("cannot write " + path + ": no pixels");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail("cannot write " + path + ": " + std::strerror(errno));

    std::string why;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    bool written = false;
    if (png && info)
        written = Encode(png, info, file, pixels, width, height, compression, row);
    else
        why = "libpng failed to start";
    png_destroy_write_struct(&png, &info);
    // The data is on disk only when fclose succeeds (a full disk shows up here).
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    if (written && !flushed) why = std::strerror(errno);
    const bool closed = std::fclose(file) == 0;
    if (written && flushed && !closed) why = std::strerror(errno);
    if (written && flushed && closed) return {};
    // What was written is no picture; a device or FIFO of that name is left alone.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return Fail("cannot write " + path + ": " + why);
}
