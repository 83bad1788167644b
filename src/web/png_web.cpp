// In the browser a picture "written" as a PNG goes to the page, which keeps it as a PNG image
// under the file's name (bench snapshots; the page offers them for download).
#include <emscripten.h>

#include "image/png_writer.h"

EM_JS(int, KablotzPicture, (const char* name, const uint32_t* pixels, int width, int height), {
    if (!Module.kablotzPage || !Module.kablotzPage.picture) return 0;
    Module.kablotzPage.picture(UTF8ToString(name),
                               HEAPU32.slice(pixels >> 2, (pixels >> 2) + width * height), width,
                               height);
    return 1;
});

Result<void> WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
                      PngCompression) {
    if (KablotzPicture(path.c_str(), pixels, width, height)) return {};
    return Fail("the page takes no pictures");
}
