// Shared test fixtures: temporary directories, small TGA and XM files, log capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/surface.h"

class Log;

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

// Captures every line of `log` while alive.
class LogCapture {
  public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& line) const;
    int Count(const std::string& line) const;
    // Index of the first line equal to `line` at or after `from`, or -1.
    int Find(const std::string& line, int from = 0) const;

  private:
    Log& log_;
    std::vector<std::string> lines_;
    int id_;
};

}  // namespace fixtures
