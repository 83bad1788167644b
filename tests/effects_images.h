// Small image fixtures for the effect tests: TGA files in a private directory that FileLoad
// reads through g_baseDir.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/file_load.h"
#include "platform/surface.h"

// Writes an uncompressed 32-bit bottom-up TGA of width x height with pixel(x, y) = 0x00RRGGBB.
inline void WriteTga(const std::string& path, int width, int height,
                     const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint8_t> data(18 + static_cast<size_t>(width) * height * 4);
    data[2] = 2;  // uncompressed true colour
    data[12] = width & 0xFF;
    data[13] = width >> 8;
    data[14] = height & 0xFF;
    data[15] = height >> 8;
    data[16] = 32;
    uint8_t* p = data.data() + 18;
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = pixel(x, row);
            *p++ = v & 0xFF;
            *p++ = (v >> 8) & 0xFF;
            *p++ = (v >> 16) & 0xFF;
            *p++ = 0;
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// A fresh directory that g_baseDir points at while the object lives.
class ImageDir {
  public:
    ImageDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("kablotz-fx-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
        std::memcpy(saved_, g_baseDir, sizeof saved_);
        const std::string base = path_.string() + "/";
        std::snprintf(g_baseDir, sizeof g_baseDir, "%s", base.c_str());
    }
    ~ImageDir() {
        std::memcpy(g_baseDir, saved_, sizeof saved_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ImageDir(const ImageDir&) = delete;
    ImageDir& operator=(const ImageDir&) = delete;

    void Write(const std::string& name, int width, int height,
               const std::function<uint32_t(int, int)>& pixel) {
        WriteTga((path_ / name).string(), width, height, pixel);
    }

  private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
    char saved_[sizeof g_baseDir];
};

// Fills a surface with pixel(x, y).
inline void Fill(Surface& s, const std::function<uint32_t(int, int)>& pixel) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = pixel(x, y);
}
