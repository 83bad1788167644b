// Pictures are not written to files in the browser; the page takes its own screenshots.
#include "image/png_writer.h"

bool WritePng(const std::string& /*path*/, const uint32_t* /*pixels*/, int /*width*/,
              int /*height*/, std::string* error) {
    if (error) *error = "writing PNG files is not available in the browser";
    return false;
}
