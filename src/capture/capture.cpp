#include "capture/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "capture/capture_target.h"
#include "platform/ffmpeg_process.h"

namespace {

namespace fs = std::filesystem;

// What a directory capture writes: frame000000.png ... and audio.wav.
bool IsCaptureFile(const std::string& name) {
    if (name == "audio.wav") return true;
    if (name.size() != 15 || name.compare(0, 5, "frame") != 0 ||
        !EndsWithIgnoringCase(name, ".png"))
        return false;
    return std::all_of(name.begin() + 5, name.begin() + 11,
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A directory of PNG frames plus audio.wav, written into a staging directory and swapped in
// for the target by Finish.
class DirectorySink final : public CaptureSink {
  public:
    DirectorySink(std::string dir, int width, int height, int fps, int sampleRate)
        : CaptureSink(width, height, fps, sampleRate), dir_(std::move(dir)) {}

    Result<void> Open() {
        // Missing directories above the target are created; the staging directory goes there.
        fs::path target = fs::path(dir_).lexically_normal();
        if (!target.has_filename()) target = target.parent_path();  // "out/" is "out"
        std::error_code ec;
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
        if (Result<void> opened = target_.Open(dir_, IsCaptureFile); !opened) return opened;
        if (Result<void> checked = CheckEarlierCapture(); !checked) return checked;
        return wav_.Open(target_.Staged("audio.wav"), sampleRate_);
    }

    Result<void> Finish() override {
        if (Result<void> closed = wav_.Close(); !closed) return closed;
        if (Result<void> going = CheckStop(); !going) return going;
        // Checked again: a file put into the target meanwhile must not vanish with it.
        if (Result<void> checked = CheckEarlierCapture(); !checked) return checked;
        return target_.CommitDirectory();
    }

  protected:
    Result<void> WritePicture(const uint32_t* pixels) override {
        char name[32];
        std::snprintf(name, sizeof(name), "frame%06lld.png", static_cast<long long>(frames_));
        return WritePng(target_.Staged(name), pixels, width_, height_, PngCompression::kFast);
    }
    Result<void> WriteSound(const int16_t* audio, size_t audioFrames) override {
        return wav_.Write(audio, audioFrames);
    }

  private:
    // The target may be missing, or a directory holding an earlier capture (replaced as a
    // whole once the new one is complete); anything else is refused, so no frames of two
    // captures end up mixed and no other file is lost.
    Result<void> CheckEarlierCapture() {
        const std::string& dir = target_.Path();
        std::error_code ec;
        const fs::file_status status = fs::status(dir, ec);
        if (!fs::exists(status)) return {};
        if (!fs::is_directory(status))
            return Fail("capture target " + dir_ + " exists and is not a directory");
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (!IsCaptureFile(name) || !entry.is_regular_file(ec)) {
                return Fail("the capture directory " + dir_ + " holds " + name +
                            ", which no capture wrote: give an empty or new directory");
            }
        }
        if (ec) return Fail("cannot read the capture directory " + dir_ + ": " + ec.message());
        return {};
    }

    std::string dir_;
    CaptureTarget target_;  // before wav_: the staging directory goes after the file closes
    WavWriter wav_;
};

// A video through ffmpeg: frames piped now, sound muxed in by Finish.
class VideoSink final : public CaptureSink {
  public:
    VideoSink(std::string path, const VideoContainer& container, int width, int height, int fps,
              int sampleRate)
        : CaptureSink(width, height, fps, sampleRate),
          path_(std::move(path)),
          container_(container),
          // Muxed under a name with the target's extension, so ffmpeg picks the same format.
          muxName_(std::string(kMuxedStem) + container_.extension) {
        encoder_.SetStopCheck(&stop_);
    }

    ~VideoSink() override {
        encoder_.Kill();  // an abandoned capture: its video is not wanted
        RemoveTemporaries();
    }

    // What a video capture puts into its staging directory.
    static bool IsStagedFile(const std::string& name) {
        return name == kVideoName || name == kAudioName ||
               name.compare(0, sizeof kMuxedStem - 1, kMuxedStem) == 0;
    }

    Result<void> Open() {
        if (!FfmpegProcess::OnPath()) {
            return Fail(std::string("ffmpeg was not found on PATH, and a ") + container_.extension +
                        " capture needs it: install ffmpeg, or capture to a directory of PNG "
                        "frames and audio.wav instead (a --capture path without an extension)");
        }
        std::error_code ec;
        fs::path parent = fs::path(path_).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) {
            return Fail("cannot write " + path_ + ": " + parent.string() +
                        " is not an existing directory");
        }
        if (fs::is_directory(path_, ec))
            return Fail("cannot write " + path_ + ": it is a directory");
        if (Result<void> opened = target_.Open(path_, IsStagedFile); !opened) return opened;
        videoPath_ = target_.Staged(kVideoName);
        audioPath_ = target_.Staged(kAudioName);
        muxPath_ = target_.Staged(muxName_);
        return wav_.Open(audioPath_, sampleRate_);
    }

    Result<void> Finish() override {
        if (finished_) return {};
        finished_ = true;
        if (!encoderStarted_) {
            RemoveTemporaries();
            return Fail("no frames were captured");
        }
        Result<void> done = encoder_.Finish("encoding the video");
        if (done) done = wav_.Close();
        if (done) {
            std::vector<std::string> args = {"-hide_banner", "-loglevel", "error",   "-nostdin",
                                             "-y",           "-i",        videoPath_};
            if (wav_.FramesWritten() > 0) {
                args.insert(args.end(), {"-i", audioPath_, "-map", "0:v:0", "-map", "1:a:0", "-c:a",
                                         container_.audioCodec, "-b:a", "192k"});
            }
            args.insert(args.end(), {"-c:v", "copy"});
            const std::string ext = container_.extension;
            if (ext == ".mp4" || ext == ".m4v" || ext == ".mov")
                args.insert(args.end(), {"-movflags", "+faststart"});
            // AVI keeps H.264 with start codes, as Matroska does not.
            if (ext == ".avi") args.insert(args.end(), {"-bsf:v", "h264_mp4toannexb"});
            args.push_back(muxPath_);
            FfmpegProcess muxer;
            muxer.SetStopCheck(&stop_);
            done = muxer.Start(args, false);
            if (done) done = muxer.Finish("writing " + path_);
        }
        if (done) done = CheckStop();
        if (done) done = target_.CommitFile(muxName_);
        RemoveTemporaries();
        return done;
    }

  protected:
    // The picture goes as it is; ffmpeg's filter graph enlarges and centres it. The encoder
    // starts with the first frame, whose picture size and placement every frame then keeps.
    Result<void> WriteFrame(const Surface& picture, int scale, int left, int top) override {
        if (!encoderStarted_) {
            if (Result<void> started =
                    StartEncoder(picture.Width(), picture.Height(), scale, left, top);
                !started)
                return started;
            pictureWidth_ = picture.Width();
            pictureHeight_ = picture.Height();
            scale_ = scale;
            left_ = left;
            top_ = top;
        } else if (picture.Width() != pictureWidth_ || picture.Height() != pictureHeight_ ||
                   scale != scale_ || left != left_ || top != top_) {
            return Fail("the picture changed its size or place within the video");
        }
        return encoder_.Write(picture.Pixels(),
                              static_cast<size_t>(pictureWidth_) * pictureHeight_ * 4);
    }
    Result<void> WritePicture(const uint32_t* pixels) override {
        return encoder_.Write(pixels, static_cast<size_t>(width_) * height_ * 4);
    }
    Result<void> WriteSound(const int16_t* audio, size_t audioFrames) override {
        return wav_.Write(audio, audioFrames);
    }

  private:
    Result<void> StartEncoder(int pictureWidth, int pictureHeight, int scale, int left, int top) {
        encoderStarted_ = true;
        std::vector<std::string> args = {
            "-hide_banner",
            "-loglevel",
            "error",
            "-nostdin",
            "-y",
            "-f",
            "rawvideo",
            "-pix_fmt",
            "bgr0",
            "-s",
            std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight),
            "-framerate",
            std::to_string(fps_),
            "-i",
            "pipe:0",
            "-vf",
            FrameFilter(pictureWidth, pictureHeight, scale, left, top, width_, height_),
            "-c:v",
            container_.videoCodec};
        if (std::string(container_.videoCodec) == "libx264") {
            args.insert(args.end(),
                        {"-preset", options_.preset.empty() ? kDefaultPreset : options_.preset,
                         "-crf", std::to_string(options_.crf >= 0 ? options_.crf : 18)});
            // The show's flat, sharp-edged pictures need little motion search, but CABAC
            // makes the file much smaller for next to no time.
            if (options_.preset.empty()) args.insert(args.end(), {"-x264-params", "cabac=1"});
        } else {
            args.insert(args.end(),
                        {"-crf", std::to_string(options_.crf >= 0 ? options_.crf : 31), "-b:v", "0",
                         "-row-mt", "1", "-deadline", "good", "-cpu-used", "4"});
        }
        args.insert(args.end(), {"-pix_fmt", "yuv420p", videoPath_});
        return encoder_.Start(args, true);
    }

    void RemoveTemporaries() {
        static_cast<void>(wav_.Close());  // the capture is abandoned: nothing to report
        target_.Abandon();
    }

    static constexpr char kVideoName[] = "video.mkv";
    static constexpr char kAudioName[] = "audio.wav";
    static constexpr char kMuxedStem[] = "muxed";

    std::string path_;
    const VideoContainer& container_;
    CaptureTarget target_;  // before wav_ and encoder_: the staging directory goes after them
    std::string muxName_;
    std::string muxPath_;
    std::string videoPath_;
    std::string audioPath_;
    WavWriter wav_;
    FfmpegProcess encoder_;
    bool encoderStarted_ = false;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int scale_ = 0;
    int left_ = 0;
    int top_ = 0;
    bool finished_ = false;
};

}  // namespace

int LetterboxScale(int pictureWidth, int pictureHeight, int width, int height) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 0;
    const int areaHeight = std::max(pictureHeight, pictureWidth * 3 / 4);
    return std::max(0, std::min(width / pictureWidth, height / areaHeight));
}

std::string FrameFilter(int pictureWidth, int pictureHeight, int scale, int left, int top,
                        int width, int height) {
    auto text = [](int n) { return std::to_string(n); };
    const int frameWidth = (width + 1) / 2 * 2;
    const int frameHeight = (height + 1) / 2 * 2;
    const int scaledWidth = pictureWidth * scale;
    const int scaledHeight = pictureHeight * scale;
    // Full chroma at the picture's size, then whole pixels: the nearest neighbour of an
    // integer enlargement repeats each pixel exactly, in the luma plane and in the chroma
    // planes, which yuv420p holds at half the enlarged size.
    std::string filter = "format=yuv444p";
    if (scale > 1) {
        filter += ",scale=" + text(scaledWidth) + ":" + text(scaledHeight) + ":flags=neighbor";
    }
    const bool padded = frameWidth != scaledWidth || frameHeight != scaledHeight;
    const std::string pad = ",pad=" + text(frameWidth) + ":" + text(frameHeight) + ":" +
                            text(left) + ":" + text(top) + ":black";
    // yuv420p pads only whole chroma samples: even places and sizes. Otherwise the black goes
    // in before the chroma is halved.
    const bool even =
        left % 2 == 0 && top % 2 == 0 && scaledWidth % 2 == 0 && scaledHeight % 2 == 0;
    if (padded && !even) return filter + ",format=yuv444p" + pad + ",format=yuv420p";
    filter += ",format=yuv420p";
    if (padded) filter += pad;
    return filter;
}

CaptureSink::CaptureSink(int width, int height, int fps, int sampleRate)
    : width_(width), height_(height), fps_(fps), sampleRate_(sampleRate) {}

Result<void> CaptureSink::CheckStop() const {
    if (stop_ && stop_()) return Fail("interrupted");
    return {};
}

Result<std::unique_ptr<CaptureSink>> CaptureSink::Create(const std::string& path, int width,
                                                         int height, int fps, int sampleRate,
                                                         const CaptureOptions& options) {
    if (path.empty()) return Fail("no capture path given");
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || fps <= 0 || sampleRate <= 0)
        return Fail("bad capture size, frame rate or sample rate");
    if (const VideoContainer* container = FindVideoContainer(path)) {
        auto sink = std::make_unique<VideoSink>(path, *container, width, height, fps, sampleRate);
        sink->options_ = options;
        if (Result<void> opened = sink->Open(); !opened) return opened.failure();
        return std::unique_ptr<CaptureSink>(std::move(sink));
    }
    const std::string ext = fs::path(path).extension().string();
    if (!ext.empty()) {
        std::string known;
        for (const VideoContainer& c : VideoContainers()) known += std::string(" ") + c.extension;
        return Fail("no video format for the extension " + ext + " (known:" + known +
                    "); a path without an extension is a directory of PNG frames");
    }
    auto sink = std::make_unique<DirectorySink>(path, width, height, fps, sampleRate);
    sink->options_ = options;
    if (Result<void> opened = sink->Open(); !opened) return opened.failure();
    return std::unique_ptr<CaptureSink>(std::move(sink));
}

Result<void> CaptureSink::AddFrame(const Surface& picture, int scale, const int16_t* audio,
                                   size_t audioFrames) {
    const int sw = picture.Width();
    const int sh = picture.Height();
    const int64_t scaledWidth = static_cast<int64_t>(sw) * scale;
    const int64_t scaledHeight = static_cast<int64_t>(sh) * scale;
    const bool fits = options_.centre ? scaledWidth <= width_ && scaledHeight <= height_
                                      : scaledWidth == width_ && scaledHeight == height_;
    if (scale < 1 || !fits) {
        return Fail("picture " + std::to_string(sw) + "x" + std::to_string(sh) + " scaled " +
                    std::to_string(scale) + " times does not fill the " + std::to_string(width_) +
                    "x" + std::to_string(height_) + " capture");
    }
    const int left = static_cast<int>((width_ - scaledWidth) / 2);
    const int top = static_cast<int>((height_ - scaledHeight) / 2);
    if (Result<void> written = WriteFrame(picture, scale, left, top); !written) return written;
    if (audioFrames > 0 && audio) {
        if (Result<void> written = WriteSound(audio, audioFrames); !written) return written;
    }
    ++frames_;
    return {};
}

Result<void> CaptureSink::WriteFrame(const Surface& picture, int scale, int left, int top) {
    const uint32_t* pixels = picture.Pixels();
    const int scaledWidth = picture.Width() * scale;
    const int scaledHeight = picture.Height() * scale;
    if (scale > 1 || scaledWidth != width_ || scaledHeight != height_) {
        if (!scaled_) {
            // Value-initialised: the black around a centred picture.
            scaled_ = std::make_unique<uint32_t[]>(static_cast<size_t>(width_) * height_);
        }
        // An exact integer enlargement through the show's area copy.
        StretchCopy(pixels, picture.Width(), picture.Height(), picture.GetArea(), scaled_.get(),
                    width_, height_, Area{left, top, left + scaledWidth, top + scaledHeight});
        pixels = scaled_.get();
    }
    return WritePicture(pixels);
}
