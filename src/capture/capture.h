// Offline capture of the show: pictures (scaled up by an integer factor, nearest neighbour,
// optionally centred on black in a larger frame) and the matching sound, written as
//   - a video, when the path ends in a video extension (see VideoContainer): the pictures go
//     at their own size as raw BGR0 through a pipe to ffmpeg, whose filter graph enlarges them
//     by whole pixels and centres them (FrameFilter), and which encodes them (H.264 yuv420p,
//     CRF 18 by default; VP9 for .webm) into a video-only file while the sound collects in a
//     WAV; Finish then muxes both with a second, quick ffmpeg run. Two passes because ffmpeg
//     opens all its inputs at once, and the WAV is only complete at the end;
//   - a path without an extension: a directory of frame000000.png, frame000001.png ... plus
//     audio.wav (16-bit stereo PCM). An existing directory must be empty or hold only an
//     earlier capture's files; it is replaced as a whole when the new capture is complete;
//   - any other extension is refused.
// Both are written into a staging directory beside the target and put in its place only by a
// Finish that succeeded (CaptureTarget); while a capture runs, its target is locked against
// a second capture.
// Every failure is returned as a Result whose message says what failed; nothing throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "audio/wav_writer.h"
#include "base/result.h"
#include "image/png_writer.h"
#include "image/surface.h"

// How a video is encoded and framed.
struct CaptureOptions {
    int crf = -1;        // the encoder's constant rate factor; -1: its default here (18, VP9 31)
    std::string preset;  // x264's speed preset; empty: kDefaultPreset with CABAC
    // With centre set, a scaled picture smaller than the capture is centred on black;
    // otherwise it must fill the capture exactly.
    bool centre = false;
};

// x264's speed preset when none is asked for, then with CABAC switched back on.
inline constexpr const char* kDefaultPreset = "ultrafast";

// What a video extension is encoded with; nullptr when ffmpeg is not asked to write it.
struct VideoContainer {
    const char* extension;  // ".mp4"
    const char* videoCodec;
    const char* audioCodec;
};
// Whether text ends in tail, letters compared without case: "SHOW.MP4" is a video.
bool EndsWithIgnoringCase(const std::string& text, const std::string& tail);
std::span<const VideoContainer> VideoContainers();
const VideoContainer* FindVideoContainer(const std::string& path);
// The video extensions a capture takes: ".mp4, .m4v, ...".
std::string VideoExtensionList();

// The largest integer scale at which a picture of pictureWidth, shown in a 4:3 area as the
// full screen shows it (a 320x200 picture in the 320x240 console), fits width x height; 0
// when not even once.
int LetterboxScale(int pictureWidth, int pictureHeight, int width, int height);

// ffmpeg's filter graph from a BGR0 picture of pictureWidth x pictureHeight to a yuv420p frame
// of width x height (rounded up to even numbers, as yuv420p needs): the picture enlarged
// `scale` times by whole pixels with its top left corner at (left, top), black around it.
// Colours are converted at the picture's size, where it is cheap, and every pixel's own
// colour survives into the chroma planes at even scales.
std::string FrameFilter(int pictureWidth, int pictureHeight, int scale, int left, int top,
                        int width, int height);

class CaptureSink {
  public:
    // width and height are the capture's size. sampleRate is the sound's.
    static Result<std::unique_ptr<CaptureSink>> Create(const std::string& path, int width,
                                                       int height, int fps, int sampleRate,
                                                       const CaptureOptions& options = {});
    // A sink destroyed without Finish leaves no target behind (temporaries are removed).
    virtual ~CaptureSink() = default;

    // picture scaled by `scale` must have the capture's size (or fit in it, centred, with
    // CaptureOptions::centre); audio holds audioFrames interleaved stereo frames (may be 0).
    Result<void> AddFrame(const Surface& picture, int scale, const int16_t* audio,
                          size_t audioFrames);
    // Completes the target; for a video, checks ffmpeg's exit status.
    virtual Result<void> Finish() = 0;

    // Asked while waiting for ffmpeg and before the result takes the target's place: once it
    // returns true, Finish (and a frame waiting for ffmpeg) fails with "interrupted", ffmpeg
    // is stopped and the target stays as it was.
    void SetStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }

    int64_t Frames() const { return frames_; }

  protected:
    CaptureSink(int width, int height, int fps, int sampleRate);
    // One frame: picture enlarged `scale` times with its top left corner at (left, top) of the
    // capture, black around it. By default enlarged here and handed to WritePicture; a sink
    // whose encoder enlarges by itself takes the picture as it is.
    virtual Result<void> WriteFrame(const Surface& picture, int scale, int left, int top);
    virtual Result<void> WritePicture(const uint32_t* pixels) = 0;
    virtual Result<void> WriteSound(const int16_t* audio, size_t audioFrames) = 0;
    // Fails with "interrupted" once the stop check says so.
    Result<void> CheckStop() const;

    int width_;
    int height_;
    int fps_;
    int sampleRate_;
    int64_t frames_ = 0;
    CaptureOptions options_;
    std::function<bool()> stop_;

  private:
    std::unique_ptr<uint32_t[]> scaled_;
};
