#include <string>

#include "image/png_writer.h"
#include "platform/platform.h"

Result<void> SavePicture(const std::string& path, const Surface& picture) {
    std::string error;
    if (!WritePng(path, picture.Pixels(), picture.Width(), picture.Height(), &error))
        return Fail(error);
    return {};
}
