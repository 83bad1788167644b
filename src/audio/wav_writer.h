// WavWriter: 16-bit stereo PCM WAV files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// 16-bit stereo PCM WAV file, its sizes filled in by Close.
class WavWriter {
  public:
    ~WavWriter();
    bool Open(const std::string& path, int sampleRate, std::string* error);
    bool Write(const int16_t* interleavedStereo, size_t frames, std::string* error);
    bool Close(std::string* error);
    uint64_t FramesWritten() const { return frames_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t frames_ = 0;
};
