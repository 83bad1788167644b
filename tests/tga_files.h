// Small TGA files in a temporary data directory that FileLoad reads from (g_baseDir), for the
// tests of effects that load their images by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/file_load.h"

class TgaDataDir {
  public:
    TgaDataDir() {
        std::strncpy(saved_, g_baseDir, sizeof saved_);
        char pattern[] = "/tmp/kablotz-tga-XXXXXX";
        dir_ = mkdtemp(pattern) ? pattern : "";
        const std::string base = dir_ + "/";
        std::snprintf(g_baseDir, sizeof g_baseDir, "%s", base.c_str());
    }
    ~TgaDataDir() {
        std::memcpy(g_baseDir, saved_, sizeof saved_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    TgaDataDir(const TgaDataDir&) = delete;
    TgaDataDir& operator=(const TgaDataDir&) = delete;

    // Writes an uncompressed 24-bit bottom-up TGA whose pixel (x, y) (y from the top) is
    // pixel(x, y) as 0x00RRGGBB.
    void Write(const std::string& name, int width, int height,
               const std::function<uint32_t(int, int)>& pixel) const {
        std::vector<uint8_t> file(18, 0);
        file[2] = 2;  // uncompressed true colour
        file[12] = static_cast<uint8_t>(width);
        file[13] = static_cast<uint8_t>(width >> 8);
        file[14] = static_cast<uint8_t>(height);
        file[15] = static_cast<uint8_t>(height >> 8);
        file[16] = 24;
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixel(x, y);
                file.push_back(static_cast<uint8_t>(p));
                file.push_back(static_cast<uint8_t>(p >> 8));
                file.push_back(static_cast<uint8_t>(p >> 16));
            }
        }
        FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
        if (!f) return;
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    void Remove(const std::string& name) const { std::filesystem::remove(dir_ + "/" + name); }

  private:
    char saved_[sizeof g_baseDir];
    std::string dir_;
};
