#include "capture/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "capture/ffmpeg_process.h"

namespace {

namespace fs = std::filesystem;

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                                                    [](unsigned char a, unsigned char b) {
                                                        return std::tolower(a) == std::tolower(b);
                                                    });
}

// A directory of PNG frames plus audio.wav.
class DirectorySink final : public CaptureSink {
  public:
    DirectorySink(std::string dir, int width, int height, int fps, int sampleRate)
        : CaptureSink(width, height, fps, sampleRate), dir_(std::move(dir)) {}

    bool Open(std::string* error) {
        std::error_code ec;
        if (fs::exists(dir_, ec) && !fs::is_directory(dir_, ec)) {
            SetError(error, "capture target " + dir_ + " exists and is not a directory");
            return false;
        }
        fs::create_directories(dir_, ec);
        if (ec || !fs::is_directory(dir_)) {
            SetError(error, "cannot create the capture directory " + dir_ + ": " + ec.message());
            return false;
        }
        return wav_.Open((fs::path(dir_) / "audio.wav").string(), sampleRate_, error);
    }

    bool Finish(std::string* error) override { return wav_.Close(error); }

  protected:
    bool WritePicture(const uint32_t* pixels, std::string* error) override {
        char name[32];
        std::snprintf(name, sizeof(name), "frame%06lld.png", static_cast<long long>(frames_));
        return WritePng((fs::path(dir_) / name).string(), pixels, width_, height_, error);
    }
    bool WriteSound(const int16_t* audio, size_t audioFrames, std::string* error) override {
        return wav_.Write(audio, audioFrames, error);
    }

  private:
    std::string dir_;
    WavWriter wav_;
};

// A video through ffmpeg: frames piped now, sound muxed in by Finish.
class VideoSink final : public CaptureSink {
  public:
    VideoSink(std::string path, int width, int height, int fps, int sampleRate)
        : CaptureSink(width, height, fps, sampleRate),
          path_(std::move(path)),
          videoPath_(path_ + ".video.mkv"),
          audioPath_(path_ + ".audio.wav") {}

    ~VideoSink() override {
        encoder_.Finish("encoding the video", nullptr);
        RemoveTemporaries();
    }

    bool Open(std::string* error) {
        if (!FfmpegProcess::OnPath()) {
            SetError(error,
                     "ffmpeg was not found on PATH, and a .mp4 or .mkv capture needs it: install "
                     "ffmpeg, or capture to a directory of PNG frames and audio.wav instead "
                     "(a --capture path without .mp4/.mkv)");
            return false;
        }
        std::error_code ec;
        fs::path parent = fs::path(path_).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) {
            SetError(error, "cannot write " + path_ + ": " + parent.string() +
                                " is not an existing directory");
            return false;
        }
        if (fs::is_directory(path_, ec)) {
            SetError(error, "cannot write " + path_ + ": it is a directory");
            return false;
        }
        if (!wav_.Open(audioPath_, sampleRate_, error)) return false;
        const std::vector<std::string> args = {
            "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt",
            "bgr0", "-s", std::to_string(width_) + "x" + std::to_string(height_), "-framerate",
            std::to_string(fps_), "-i", "pipe:0",
            // yuv420p needs even sizes
            "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast",
            "-crf", "18", "-pix_fmt", "yuv420p", videoPath_};
        if (!encoder_.Start(args, true, error)) {
            RemoveTemporaries();
            return false;
        }
        return true;
    }

    bool Finish(std::string* error) override {
        if (finished_) return true;
        finished_ = true;
        bool ok = encoder_.Finish("encoding the video", error) && wav_.Close(error);
        if (ok) {
            std::vector<std::string> args = {"-hide_banner", "-loglevel", "error",   "-nostdin",
                                             "-y",           "-i",        videoPath_};
            if (wav_.FramesWritten() > 0) {
                args.insert(args.end(), {"-i", audioPath_, "-map", "0:v:0", "-map", "1:a:0", "-c:a",
                                         "aac", "-b:a", "192k"});
            }
            args.insert(args.end(), {"-c:v", "copy"});
            if (EndsWith(path_, ".mp4")) args.insert(args.end(), {"-movflags", "+faststart"});
            args.push_back(path_);
            FfmpegProcess muxer;
            ok = muxer.Start(args, false, error) && muxer.Finish("writing " + path_, error);
        }
        RemoveTemporaries();
        return ok;
    }

  protected:
    bool WritePicture(const uint32_t* pixels, std::string* error) override {
        return encoder_.Write(pixels, static_cast<size_t>(width_) * height_ * 4, error);
    }
    bool WriteSound(const int16_t* audio, size_t audioFrames, std::string* error) override {
        return wav_.Write(audio, audioFrames, error);
    }

  private:
    void RemoveTemporaries() {
        std::error_code ec;
        fs::remove(videoPath_, ec);
        fs::remove(audioPath_, ec);
    }

    std::string path_;
    std::string videoPath_;
    std::string audioPath_;
    WavWriter wav_;
    FfmpegProcess encoder_;
    bool finished_ = false;
};

}  // namespace

CaptureSink::CaptureSink(int width, int height, int fps, int sampleRate)
    : width_(width), height_(height), fps_(fps), sampleRate_(sampleRate) {}

std::unique_ptr<CaptureSink> CaptureSink::Create(const std::string& path, int width, int height,
                                                 int fps, int sampleRate, std::string* error) {
    if (path.empty()) {
        SetError(error, "no capture path given");
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || fps <= 0 ||
        sampleRate <= 0) {
        SetError(error, "bad capture size, frame rate or sample rate");
        return nullptr;
    }
    if (EndsWith(path, ".mp4") || EndsWith(path, ".mkv")) {
        auto sink = std::make_unique<VideoSink>(path, width, height, fps, sampleRate);
        if (!sink->Open(error)) return nullptr;
        return sink;
    }
    auto sink = std::make_unique<DirectorySink>(path, width, height, fps, sampleRate);
    if (!sink->Open(error)) return nullptr;
    return sink;
}

bool CaptureSink::AddFrame(const Surface& picture, int scale, const int16_t* audio,
                           size_t audioFrames, std::string* error) {
    const int sw = picture.Width();
    const int sh = picture.Height();
    if (scale < 1 || static_cast<int64_t>(sw) * scale != width_ ||
        static_cast<int64_t>(sh) * scale != height_) {
        SetError(error, "picture " + std::to_string(sw) + "x" + std::to_string(sh) + " scaled " +
                            std::to_string(scale) + " times does not fill the " +
                            std::to_string(width_) + "x" + std::to_string(height_) + " capture");
        return false;
    }
    const uint32_t* pixels = picture.Pixels();
    if (scale > 1) {
        if (!scaled_) scaled_ = std::make_unique<uint32_t[]>(static_cast<size_t>(width_) * height_);
        // An exact integer enlargement through the show's area copy.
        StretchCopy(pixels, sw, sh, picture.GetArea(), scaled_.get(), width_, height_,
                    Area{0, 0, width_, height_});
        pixels = scaled_.get();
    }
    if (!WritePicture(pixels, error)) return false;
    if (audioFrames > 0 && audio && !WriteSound(audio, audioFrames, error)) return false;
    ++frames_;
    return true;
}
