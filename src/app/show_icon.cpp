/*
 * Looks for the window icon in two places relative to the data folder. Returns the first file that
 * reads and decodes as a PNG within the byte and pixel limits.
 */
#include "app/show_icon.h"

#include "image/png_reader.h"
#include "platform/files.h"

namespace {

// An icon is a few kilobytes; 256x256 at most is all a window needs.
constexpr size_t kMaxIconBytes = 4 << 20;
// Passed to DecodePng, so a picture with more pixels than this is refused.
constexpr size_t kMaxIconPixels = 1024 * 1024;

}  // namespace

std::optional<Surface> LoadShowIcon(const std::string& dataDir) {
    if (dataDir.empty()) return std::nullopt;
    const std::string base = dataDir.back() == '/' ? dataDir : dataDir + "/";
    for (const std::string& path :
         {base + "kablotz.png", base + "../icons/hicolor/256x256/apps/kablotz.png"}) {
        const auto bytes = ReadRegularFile(path, kMaxIconBytes, "an icon");
        if (!bytes || !bytes->has_value()) continue;
        const std::string& data = **bytes;
        auto picture =
            DecodePng(reinterpret_cast<const uint8_t*>(data.data()), data.size(), kMaxIconPixels);
        if (picture) return std::move(**picture);
    }
    return std::nullopt;
}
