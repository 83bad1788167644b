/*
 * Encodes pictures as TGA bytes and writes byte buffers to files. It returns a failed result
 * carrying the system's error text when a file cannot be created or written.
 */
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

Result<void> WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail("cannot create " + path + ": " + std::strerror(errno));
    // An empty buffer writes zero bytes and still counts as written.
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The data reaches the file only when fclose succeeds (a full disk shows up here).
    const bool closed = std::fclose(file) == 0;
    if (!wrote || !closed) return Fail("cannot write " + path + ": " + std::strerror(errno));
    return {};
}
