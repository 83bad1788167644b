/*
 * On the desktop the picture is written to disk as a quickly compressed PNG.
 */
#include <string>

#include "image/png_writer.h"
#include "platform/platform.h"

Result<void> SavePicture(const std::string& path, const Surface& picture) {
    return WritePng(path, picture, PngCompression::kFast);
}
