// Offline capture of the show: pictures (scaled up by an integer factor, nearest neighbour)
// and the matching sound, written as
//   - a video, when the path ends in ".mp4" or ".mkv": the frames go as raw BGR0 through a
//     pipe to ffmpeg, which encodes H.264 (yuv420p, CRF 18) into a temporary video-only file
//     beside the target while the sound collects in a temporary WAV; Finish then muxes both
//     into the target with a second, quick ffmpeg run (video copied, sound to AAC 192 kb/s)
//     and removes the temporaries. Two passes because ffmpeg opens all its inputs at once,
//     and the WAV is only complete at the end;
//   - otherwise a directory (created when missing) of frame000000.png, frame000001.png ...
//     plus audio.wav (16-bit stereo PCM).
// Every failure is returned as false with a message; nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "audio/wav_writer.h"
#include "image/png_writer.h"
#include "image/surface.h"

class CaptureSink {
  public:
    // width and height are the picture's size after scaling. sampleRate is the sound's.
    static std::unique_ptr<CaptureSink> Create(const std::string& path, int width, int height,
                                               int fps, int sampleRate, std::string* error);
    // A sink destroyed without Finish leaves no target behind (temporaries are removed).
    virtual ~CaptureSink() = default;

    // picture scaled by `scale` must have the capture's size; audio holds audioFrames
    // interleaved stereo frames (may be 0).
    bool AddFrame(const Surface& picture, int scale, const int16_t* audio, size_t audioFrames,
                  std::string* error);
    // Completes the target; for a video, checks ffmpeg's exit status.
    virtual bool Finish(std::string* error) = 0;

    int64_t Frames() const { return frames_; }

  protected:
    CaptureSink(int width, int height, int fps, int sampleRate);
    virtual bool WritePicture(const uint32_t* pixels, std::string* error) = 0;
    virtual bool WriteSound(const int16_t* audio, size_t audioFrames, std::string* error) = 0;

    int width_;
    int height_;
    int fps_;
    int sampleRate_;
    int64_t frames_ = 0;

  private:
    std::unique_ptr<uint32_t[]> scaled_;
};
