// Shared test fixtures: temporary directories, small TGA and XM files, log capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/surface.h"

namespace fixtures {

// A fresh empty directory under the system's temp directory, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// An uncompressed bottom-up TGA of the surface (24 or 32 bits).
std::vector<uint8_t> MakeTga(const Surface& image, int bits = 24);

// A minimal valid XM module: `orders` orders of one empty 64-row pattern, speed 6, 250 BPM
// (3.84 s an order), `channels` channels, no instruments.
std::vector<uint8_t> MakeSilentXm(int orders, int channels = 4);

}  // namespace fixtures
