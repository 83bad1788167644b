// Small image fixtures for the effect tests: TGA files in a private directory, read through a
// data source of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/data_source.h"
#include "fixtures.h"
#include "image/surface.h"

// An image of width x height with pixel(x, y) = 0x00RRGGBB (y from the top).
inline Surface MakeImage(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.At(x, y) = pixel(x, y);
    return s;
}

// Writes an uncompressed 32-bit bottom-up TGA of that image.
inline void WriteTga(const std::string& path, int width, int height,
                     const std::function<uint32_t(int, int)>& pixel) {
    fixtures::WriteFile(path, fixtures::MakeTga(MakeImage(width, height, pixel), 32));
}

// A fresh directory and a data source that reads it (no archive).
class ImageDir {
  public:
    ImageDir() = default;
    ImageDir(const ImageDir&) = delete;
    ImageDir& operator=(const ImageDir&) = delete;

    void Write(const std::string& name, int width, int height,
               const std::function<uint32_t(int, int)>& pixel) const {
        WriteTga((dir_.Path() / name).string(), width, height, pixel);
    }
    void Remove(const std::string& name) const { std::filesystem::remove(dir_.Path() / name); }
    DataSource& Data() { return data_; }

  private:
    fixtures::TempDir dir_;
    DataSource data_{dir_.Str() + "/"};
};

// Fills a surface with pixel(x, y).
inline void Fill(Surface& s, const std::function<uint32_t(int, int)>& pixel) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.At(x, y) = pixel(x, y);
}
