// WavWriter: 16-bit stereo PCM WAV files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/result.h"

// 16-bit stereo PCM WAV file, its sizes filled in by Close. Each step that fails says why,
// naming the file.
class WavWriter {
  public:
    ~WavWriter();
    Result<void> Open(const std::string& path, int sampleRate);
    Result<void> Write(const int16_t* interleavedStereo, size_t frames);
    // Nothing to do (and no failure) when no file is open.
    Result<void> Close();
    uint64_t FramesWritten() const { return frames_; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t frames_ = 0;
};
