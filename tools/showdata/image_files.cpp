#include "image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/targa_writer.h"

std::vector<uint8_t> EncodeTga(const Surface& image) {
    return EncodeTarga(image);
}

std::vector<uint8_t> EncodeTga(const Canvas& image) {
    return EncodeTga(image.ToSurface());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The data reaches the file only when fclose succeeds (a full disk shows up here).
    const bool closed = std::fclose(file) == 0;
    if (!wrote || !closed) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
