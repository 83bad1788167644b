/*
 * Exercises CaptureSink end to end. Create picks a kind of sink from the target path: either a
 * directory of PNG frames plus audio.wav, or a video file encoded by an ffmpeg found on PATH.
 * AddFrame takes each enlarged picture with its interleaved stereo samples, and Finish completes
 * the target; a sink destroyed without Finish must leave the earlier target and its directory as
 * they were. Tests that need ffmpeg or ffprobe skip when the shell cannot find them, and they read
 * results back with libpng, ffprobe or an ffmpeg decode. ProgressBar runs on a VirtualClock so its
 * redraws and rates are exact, and LetterboxScale is checked against worked sizes.
 */
#include "capture/capture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/progress_bar.h"

namespace {

namespace fs = std::filesystem;

// A per-process path under gtest's temporary directory, emptied of anything an earlier run left
// but not created; each test either creates it or leaves that to Create.
fs::path FreshDir(const std::string& name) {
    fs::path dir =
        fs::path(::testing::TempDir()) / ("capture_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

Surface TestPicture(int width, int height, int seed) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel mixes position and seed, so neighbouring pixels and successive frames
            // differ; the top byte stays zero, so values compare directly with the 0xRRGGBB read
            // back.
            s.At(x, y) = static_cast<uint32_t>((x * 37 + seed * 11) & 0xFF) << 16 |
                         static_cast<uint32_t>((y * 53 + seed) & 0xFF) << 8 |
                         static_cast<uint32_t>((x * y + seed * 7) & 0xFF);
        }
    }
    return s;
}

std::vector<int16_t> TestSound(size_t frames, int seed) {
    std::vector<int16_t> sound(frames * 2);
    for (size_t i = 0; i < sound.size(); ++i) {
        // Samples are interleaved left and right, frames * 2 in all. For a non-negative seed the
        // modulo yields 0..65535, so subtracting 32768 keeps every value within int16_t.
        sound[i] = static_cast<int16_t>((static_cast<int>(i) * 977 + seed * 31337) % 65536 - 32768);
    }
    return sound;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened gives an empty vector, which then fails the callers' size or
    // content checks rather than throwing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian, as WAV stores its fields; the top byte is widened to uint32_t before the
    // 24-bit shift so it cannot overflow int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

bool HaveProgram(const char* name) {
    // `command -v` exits 0 only when the shell finds the program; its output goes to /dev/null so
    // nothing reaches the test log.
    std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    // Only the command's standard output is collected; if popen fails the result is empty, which
    // then fails the caller's find checks.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// The picture of a one-frame directory capture, as 0xRRGGBB.
std::vector<uint32_t> ReadFrame(const fs::path& png, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On any read failure an empty vector is returned and width and height are left untouched.
    if (!png_image_begin_read_from_file(&image, png.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    // Each three bytes from PNG_FORMAT_RGB become one 0xRRGGBB value, in row order.
    std::vector<uint32_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return pixels;
}

// A Result as gtest sees it: a failed one shows its message.
testing::AssertionResult Ok(const Result<void>& result) {
    if (result) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result.error();
}

// The sink Create made, or nullptr after failing the test with the reason.
std::unique_ptr<CaptureSink> Made(Result<std::unique_ptr<CaptureSink>> created) {
    if (!created) {
        // This is a non-fatal failure, so callers follow with ASSERT_TRUE(sink) to stop the test.
        ADD_FAILURE() << created.error();
        return nullptr;
    }
    return std::move(*created);
}

// Everything written to a temporary file, which is closed.
std::string ReadAndClose(FILE* file) {
    // After the writes, the file position is at the end, so it must go back to the start before
    // reading.
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), file)) text += buffer;
    std::fclose(file);
    return text;
}

}  // namespace

TEST(CaptureDirectory, WritesScaledPngFramesAndAWav) {
    // The nested directory does not exist beforehand, so Create must make the missing levels.
    const fs::path dir = FreshDir("dir") / "nested";
    const int scale = 2, width = 5, height = 3, frames = 3;
    // 735 sample frames go with each picture: 44100 samples/s divided by 60 pictures/s.
    const size_t soundPerFrame = 44100 / 60;
    // The sink is sized for the enlarged picture, 10x6, not for the 5x3 one passed to AddFrame.
    auto sink = Made(CaptureSink::Create(dir.string(), width * scale, height * scale, 60, 44100));
    ASSERT_TRUE(sink);
    std::vector<int16_t> allSound;
    for (int f = 0; f < frames; ++f) {
        std::vector<int16_t> sound = TestSound(soundPerFrame, f);
        ASSERT_TRUE(
            Ok(sink->AddFrame(TestPicture(width, height, f), scale, sound.data(), soundPerFrame)));
        allSound.insert(allSound.end(), sound.begin(), sound.end());
    }
    EXPECT_EQ(sink->Frames(), frames);
    ASSERT_TRUE(Ok(sink->Finish()));

    for (int f = 0; f < frames; ++f) {
        char name[32];
        // Frames are numbered from 0 with six digits: frame000000.png, frame000001.png and so on.
        std::snprintf(name, sizeof(name), "frame%06d.png", f);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / name).c_str())) << name;
        EXPECT_EQ(image.width, static_cast<uint32_t>(width * scale));
        EXPECT_EQ(image.height, static_cast<uint32_t>(height * scale));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        const Surface source = TestPicture(width, height, f);
        for (int y = 0; y < height * scale; ++y) {
            for (int x = 0; x < width * scale; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width * scale + x) * 3];
                const uint32_t got = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
                // Every output pixel equals the source pixel at (x/2, y/2), so each picture pixel
                // becomes a 2x2 block.
                ASSERT_EQ(got, source.At(x / scale, y / scale)) << name << " " << x << "," << y;
            }
        }
    }
    // There are only as many files as frames added.
    EXPECT_FALSE(fs::exists(dir / "frame000003.png"));

    const std::vector<uint8_t> wav = ReadFile(dir / "audio.wav");
    // 3 frames * 735 sample frames * 2 channels * 2 bytes = 8820 bytes of samples.
    const uint32_t dataBytes = static_cast<uint32_t>(frames * soundPerFrame * 4);
    ASSERT_EQ(wav.size(), 44 + dataBytes);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), 36 + dataBytes);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le32(wav, 16), 16u);
    EXPECT_EQ(Le16(wav, 20), 1);  // PCM
    EXPECT_EQ(Le16(wav, 22), 2);  // stereo
    EXPECT_EQ(Le32(wav, 24), 44100u);
    // The byte rate is 44100 * 4 and the block align is 4, for two channels of 16 bits.
    EXPECT_EQ(Le32(wav, 28), 44100u * 4);
    EXPECT_EQ(Le16(wav, 32), 4);
    EXPECT_EQ(Le16(wav, 34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(Le32(wav, 40), dataBytes);
    // The samples of all frames follow each other in the order added, with nothing between them.
    for (size_t i = 0; i < allSound.size(); ++i) {
        ASSERT_EQ(static_cast<int16_t>(Le16(wav, 44 + i * 2)), allSound[i]) << i;
    }
    // Removing the parent also removes the nested directory Create made.
    fs::remove_all(dir.parent_path());
}

TEST(CaptureDirectory, RefusesAPictureOfTheWrongSize) {
    const fs::path dir = FreshDir("size");
    auto sink = Made(CaptureSink::Create(dir.string(), 640, 400, 60, 44100));
    ASSERT_TRUE(sink);
    // At scale 1, 320x200 does not fill the 640x400 frame, and the error names the size the sink
    // expects; a frame with no sound (nullptr, 0 frames) is otherwise acceptable.
    const Result<void> small = sink->AddFrame(Surface(320, 200), 1, nullptr, 0);
    ASSERT_FALSE(small);
    EXPECT_NE(small.error().find("640x400"), std::string::npos) << small.error();
    // Scale 0 is refused too; at scale 2 the picture fills the frame exactly.
    EXPECT_FALSE(sink->AddFrame(Surface(320, 200), 0, nullptr, 0));
    EXPECT_TRUE(Ok(sink->AddFrame(Surface(320, 200), 2, nullptr, 0)));
    EXPECT_TRUE(Ok(sink->Finish()));
    fs::remove_all(dir);
}

TEST(CaptureSinkCreate, BadPathsFailWithAMessage) {
    const fs::path dir = FreshDir("bad");
    fs::create_directories(dir);
    std::ofstream(dir / "plain.txt") << "x";
    fs::create_directories(dir / "clip.mkv");
    // Each path is unusable as a directory or video target. Only non-empty error text is checked,
    // not its wording.
    const std::string cases[] = {
        "",
        (dir / "plain.txt").string(),             // a file where a directory should go
        (dir / "plain.txt" / "frames").string(),  // beneath a file
        "/proc/no-such-process/frames",
        (dir / "missing" / "show.mp4").string(),  // the video's directory does not exist
        (dir / "clip.mkv").string(),              // a directory named like a video
    };
    for (const std::string& path : cases) {
        const auto refused = CaptureSink::Create(path, 640, 400, 60, 44100);
        EXPECT_TRUE(!refused && !refused.error().empty()) << path;
    }
    // A zero frame width is refused even for a usable path.
    const auto refused = CaptureSink::Create((dir / "ok").string(), 0, 400, 60, 44100);
    EXPECT_TRUE(!refused && !refused.error().empty());
    fs::remove_all(dir);
}

TEST(CaptureVideo, WithoutFfmpegSuggestsADirectory) {
    const fs::path dir = FreshDir("noffmpeg");
    fs::create_directories(dir);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // With PATH holding only an empty directory, no ffmpeg can be found when Create looks for it.
    setenv("PATH", dir.c_str(), 1);
    const auto refused = CaptureSink::Create((dir / "show.mp4").string(), 64, 40, 30, 44100);
    // PATH is restored before any assertion, since a failing ASSERT returns at once and would
    // leave later tests without their PATH.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("ffmpeg"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("directory"), std::string::npos) << refused.error();
    fs::remove_all(dir);
}

TEST(CaptureVideo, DurationMatchesTheFramesAndHasSound) {
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "no ffmpeg";
    const fs::path dir = FreshDir("video");
    fs::create_directories(dir);
    for (const char* name : {"show.mp4", "show.mkv"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir / name;
        const int fps = 30, frames = 45;
        // 1470 sample frames go with each picture: 44100 / 30.
        const size_t soundPerFrame = 44100 / fps;
        auto sink = Made(CaptureSink::Create(path.string(), 64, 40, fps, 44100));
        ASSERT_TRUE(sink);
        for (int f = 0; f < frames; ++f) {
            std::vector<int16_t> sound = TestSound(soundPerFrame, f);
            ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(32, 20, f), 2, sound.data(), soundPerFrame)));
        }
        ASSERT_TRUE(Ok(sink->Finish()));
        // The sink is destroyed first, so the checks below cover whatever its destructor removes
        // as well as what Finish removes.
        sink.reset();
        // No file named after the target with .video.mkv or .audio.wav appended may remain.
        EXPECT_FALSE(fs::exists(path.string() + ".video.mkv"));
        EXPECT_FALSE(fs::exists(path.string() + ".audio.wav"));

        // `default=nw=1` prints bare key=value lines, which the finds below search; the path is
        // single-quoted for the shell.
        const std::string probe =
            "ffprobe -v error -show_entries format=duration:stream=codec_type,"
            "codec_name,width,height,pix_fmt -of default=nw=1 '" +
            path.string() + "'";
        const std::string info = RunCommand(probe);
        EXPECT_NE(info.find("codec_name=h264"), std::string::npos) << info;
        EXPECT_NE(info.find("pix_fmt=yuv420p"), std::string::npos) << info;
        EXPECT_NE(info.find("width=64"), std::string::npos) << info;
        EXPECT_NE(info.find("codec_type=audio"), std::string::npos) << info;
        EXPECT_NE(info.find("codec_name=aac"), std::string::npos) << info;
        const size_t at = info.find("duration=");
        ASSERT_NE(at, std::string::npos) << info;
        const double duration = std::atof(info.c_str() + at + 9);
        // 45 frames at 30 fps last 1.5 s; the duration may be off by up to one frame, 1/30 s.
        EXPECT_NEAR(duration, static_cast<double>(frames) / fps, 1.0 / fps) << info;
    }
    fs::remove_all(dir);
}

TEST(CaptureVideo, ColoursSurviveTheEncoder) {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    const fs::path dir = FreshDir("colours");
    fs::create_directories(dir);
    const fs::path path = dir / "quadrants.mp4";
    // Four quadrants: red, green, blue, white; H.264 keeps flat areas within a few steps.
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    Surface picture(32, 32);
    for (int y = 0; y < 32; ++y) {
        // The quadrant index is (y/16)*2 + x/16: 0 is red at top left, 1 green at top right, 2
        // blue at bottom left and 3 white at bottom right.
        for (int x = 0; x < 32; ++x) picture.At(x, y) = colours[(y / 16) * 2 + x / 16];
    }
    auto sink = Made(CaptureSink::Create(path.string(), 64, 64, 30, 44100));
    ASSERT_TRUE(sink);
    // Scale 2 gives 64x64, the frame size, so each quadrant becomes 32x32.
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(Ok(sink->AddFrame(picture, 2, nullptr, 0)));
    ASSERT_TRUE(Ok(sink->Finish()));

    const fs::path raw = dir / "frame.rgb";
    const std::string decode = "ffmpeg -v error -y -i '" + path.string() +
                               "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'";
    // Decodes only the first frame, to raw RGB at three bytes per pixel.
    ASSERT_EQ(std::system(decode.c_str()), 0);
    const std::vector<uint8_t> rgb = ReadFile(raw);
    ASSERT_EQ(rgb.size(), 64u * 64 * 3);
    for (int q = 0; q < 4; ++q) {
        // Samples the centre of each 32x32 quadrant (q = 3 gives (48, 48)), away from the edges
        // where the encoder blends neighbouring colours.
        const int x = (q % 2) * 32 + 16, y = (q / 2) * 32 + 16;
        const uint8_t* p = &rgb[(y * 64 + x) * 3];
        for (int c = 0; c < 3; ++c) {
            // Channel c takes the byte 16 - 8c bits up: red for c = 0, then green, then blue.
            const int expected = static_cast<int>(colours[q] >> (16 - 8 * c) & 0xFF);
            EXPECT_NEAR(p[c], expected, 12) << "quadrant " << q << " channel " << c;
        }
    }
    fs::remove_all(dir);
}

TEST(CaptureVideo, AbandonedCaptureLeavesNothingBehind) {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    const fs::path dir = FreshDir("abandon");
    fs::create_directories(dir);
    const fs::path path = dir / "show.mp4";
    auto sink = Made(CaptureSink::Create(path.string(), 64, 40, 30, 44100));
    ASSERT_TRUE(sink);
    ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(64, 40, 0), 1, nullptr, 0)));
    sink.reset();
    // An abandoned video capture leaves neither the target nor any working file in the directory.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(ProgressBar, FormatsPartPercentSpeedRealTimeAndTimeLeft) {
    struct Case {
        const char* part;
        double fraction, fps, realTime, left;
        const char* expected;
    };
    // The expected lines fix the layout. The part name is padded or cut to 12 columns, and the
    // 16-cell bar has fraction * 16 hashes (0.5 gives 8, 0.01 gives none). The speed is shown no
    // higher than 9999.9 fps and real time no higher than 99.99x. Time left is minutes:seconds, so
    // 59999 s shows as 999:59, and a negative value shows as --:--.
    const Case cases[] = {
        {"Tunnel", 0.5, 120.0, 2.0, 75.0,
         "Tunnel       [########........]  50.0%  120.0 fps  2.00x real time  1:15 left"},
        {"A very long part name", 1.0, 99999.5, 1666.7, 0.0,
         "A very long  [################] 100.0% 9999.9 fps 99.99x real time  0:00 left"},
        {"Intro", 0.0, 0.0, 0.0, -1.0,
         "Intro        [................]   0.0%    0.0 fps  0.00x real time  --:-- left"},
        {"Polar disc", 0.01, 12.5, 0.21, 59999.0,
         "Polar disc   [................]   1.0%   12.5 fps  0.21x real time  999:59 left"},
    };
    for (const Case& c : cases) {
        const std::string line = ProgressBar::Format(c.part, c.fraction, c.fps, c.realTime, c.left);
        EXPECT_EQ(line, c.expected);
        // The longest case stays under 80 columns, so the carriage-return redraw never wraps onto
        // a second line.
        EXPECT_LT(line.size(), 80u) << "wraps on an 80-column terminal: " << line;
    }
}

TEST(ProgressBar, RedrawsOneLineInPlace) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    VirtualClock clock;
    // 50 is the show's frame rate, which turns drawing speed into real time; the clock moves only
    // when advanced by hand, so the timings are exact.
    ProgressBar bar(50, out, &clock, ProgressBar::Output::kTerminal);
    bar.Update("Intro", 0, 100);
    clock.Advance(0.05);
    bar.Update("Intro", 5, 100);  // too soon: not drawn
    clock.Advance(0.05);
    bar.Update("Intro", 10, 100);
    bar.Update("Greetings", 11, 100);  // a new part is always drawn
    clock.Advance(0.9);
    bar.Update("Greetings", 100, 100);
    bar.Finish();
    const std::string text = ReadAndClose(out);
    // Five updates, one skipped as too soon, give four carriage-return redraws; Finish ends the
    // line with the only newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    // 100 frames in 1 s of a show at 50 frames/s
    EXPECT_NE(text.find("100.0 fps  2.00x real time"), std::string::npos) << text;
}

TEST(CaptureSize, TheFourByThreeAreaFitsAtTheLargestIntegerScale) {
    struct Case {
        int pictureWidth, pictureHeight, width, height, scale;
    };
    // The scale is the largest n for which both the picture's width and a 4:3 height (width * 3/4)
    // fit. For example, 320x200 needs 320x240: in 1920x1080, n = 4 gives 1280x960, but n = 5 would
    // need 1200 rows. 640x400 needs 640x480, so it gets 2. A zero picture width gives 0.
    const Case cases[] = {
        {320, 200, 1920, 1080, 4},  // 1280x800 in a 1280x960 area
        {320, 200, 3840, 2160, 9},  // 2880x1800 in 2880x2160
        {320, 200, 1280, 720, 3},  {320, 200, 640, 480, 2},  {320, 200, 320, 240, 1},
        {320, 200, 320, 200, 0},  // the bars do not fit
        {640, 400, 1920, 1080, 2}, {320, 200, 2560, 240, 1}, {0, 200, 1920, 1080, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LetterboxScale(c.pictureWidth, c.pictureHeight, c.width, c.height), c.scale)
            << c.pictureWidth << "x" << c.pictureHeight << " in " << c.width << "x" << c.height;
    }
}

TEST(CaptureSize, APictureSmallerThanTheFrameIsCentredOnBlack) {
    const fs::path dir = FreshDir("centre");
    CaptureOptions options;
    // Without centre, a picture that does not exactly fill the frame is refused, as the wrong-size
    // test above shows.
    options.centre = true;
    // An odd 24x19 frame makes both centring offsets round down.
    auto sink = Made(CaptureSink::Create(dir.string(), 24, 19, 60, 44100, options));
    ASSERT_TRUE(sink);
    const Surface picture = TestPicture(5, 3, 1);
    ASSERT_TRUE(Ok(sink->AddFrame(picture, 3, nullptr, 0)));
    // Scale 5 would be 25 pixels wide, one more than the frame. The refused frame does not end the
    // capture, so Finish still succeeds.
    EXPECT_FALSE(sink->AddFrame(picture, 5, nullptr, 0));  // 25 wide: too large
    ASSERT_TRUE(Ok(sink->Finish()));
    int width = 0, height = 0;
    const std::vector<uint32_t> frame = ReadFrame(dir / "frame000000.png", &width, &height);
    ASSERT_EQ(width, 24);
    ASSERT_EQ(height, 19);
    // 15x9 at (4, 5): black around it.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= 4 && x < 19 && y >= 5 && y < 14;
            // The left offset is (24 - 15) / 2 = 4 and the top is (19 - 9) / 2 = 5; inside, each
            // picture pixel covers a 3x3 block.
            const uint32_t expected = inside ? picture.At((x - 4) / 3, (y - 5) / 3) & 0xFFFFFF : 0;
            ASSERT_EQ(frame[static_cast<size_t>(y * width + x)], expected) << x << "," << y;
        }
    }
    fs::remove_all(dir);
}

TEST(CaptureVideo, TheEncoderEnlargesAndCentresByWholePixels) {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    struct Case {
        int width, height, scale;  // the frame and the enlargement of the 9x5 picture
        bool centre;
    };
    const Case cases[] = {
        {9, 5, 1, false},   // odd sizes: a black column and row make them even
        {36, 24, 2, true},  // at (9, 7): odd places
        {44, 26, 4, true},  // at (4, 3)
        {31, 19, 3, true},  // odd scale at (2, 2); a 32x20 video
        {27, 15, 3, false},
    };
    // Grey levels keep the colour planes flat, so the decoded luma shows every pixel's place.
    Surface picture(9, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Greys are 40 + 19k for k from 0 to 10, so 40 to 230, with each pixel's level
            // depending on its place.
            const uint32_t grey = 40 + 19 * static_cast<uint32_t>((x * 3 + y * 5) % 11);
            picture.At(x, y) = grey * 0x010101;
        }
    }
    const fs::path dir = FreshDir("placement");
    fs::create_directories(dir);
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        const fs::path path = dir / (name + ".mkv");
        CaptureOptions options;
        // The test asks for crf 0 and expects every decoded grey within 3 of its source.
        options.crf = 0;
        options.centre = c.centre;
        auto sink = Made(CaptureSink::Create(path.string(), c.width, c.height, 30, 44100, options));
        ASSERT_TRUE(sink) << name;
        for (int f = 0; f < 2; ++f)
            ASSERT_TRUE(Ok(sink->AddFrame(picture, c.scale, nullptr, 0))) << name;
        ASSERT_TRUE(Ok(sink->Finish())) << name;

        const fs::path raw = dir / (name + ".grey");
        const std::string decode = "ffmpeg -v error -y -i '" + path.string() +
                                   "' -frames:v 1 -f rawvideo -pix_fmt gray '" + raw.string() + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0) << name;
        // The video's size is the frame rounded up to even numbers: 31x19 becomes 32x20, with the
        // extra column and row black.
        const int width = (c.width + 1) / 2 * 2, height = (c.height + 1) / 2 * 2;
        const std::vector<uint8_t> grey = ReadFile(raw);
        ASSERT_EQ(grey.size(), static_cast<size_t>(width) * height) << name;
        // Offsets round down: 36x24 at scale 2 gives ((36 - 18) / 2, (24 - 10) / 2) = (9, 7). The
        // cases without centre fill their frame, so their offsets are 0.
        const int left = (c.width - 9 * c.scale) / 2, top = (c.height - 5 * c.scale) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int px = x - left, py = y - top;
                const bool inside = px >= 0 && py >= 0 && px < 9 * c.scale && py < 5 * c.scale;
                // Grey pixels have equal channels, so the low byte is the grey level to compare
                // with the decoded luma.
                const int expected =
                    inside ? static_cast<int>(picture.At(px / c.scale, py / c.scale) & 0xFF) : 0;
                ASSERT_NEAR(grey[static_cast<size_t>(y) * width + x], expected, 3)
                    << name << " at " << x << "," << y;
            }
        }
    }
    // The encoder takes one picture size and place for the whole video.
    CaptureOptions options;
    options.centre = true;
    // A 40x30 frame centres the 18x10 picture at scale 2; scale 3 makes it 27x15 at another place,
    // which the running encoder cannot take.
    auto sink = Made(CaptureSink::Create((dir / "moves.mkv").string(), 40, 30, 30, 44100, options));
    ASSERT_TRUE(sink);
    ASSERT_TRUE(Ok(sink->AddFrame(picture, 2, nullptr, 0)));
    const Result<void> moved = sink->AddFrame(picture, 3, nullptr, 0);
    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().find("size or place"), std::string::npos) << moved.error();
    // The refused frame leaves an unfinished capture, which is dropped here without Finish.
    sink.reset();
    fs::remove_all(dir);
}

TEST(CaptureSinkCreate, UnknownExtensionsAreRefusedAndVideoOnesGoToFfmpeg) {
    const fs::path dir = FreshDir("ext");
    fs::create_directories(dir);
    // An unknown extension, an image extension and a directory-like name with a dot are all
    // refused for their extension before anything is written.
    for (const char* name : {"show.xyz", "show.png", "frames.d"}) {
        const auto refused = CaptureSink::Create((dir / name).string(), 64, 40, 30, 44100);
        ASSERT_FALSE(refused) << name;
        EXPECT_NE(refused.error().find("extension"), std::string::npos)
            << name << ": " << refused.error();
    }
    EXPECT_TRUE(fs::is_empty(dir));
    // Container lookup ignores case, so a.MKV is found like a.mkv.
    for (const char* name : {"a.mp4", "a.MKV", "a.webm", "a.mov", "a.avi", "a.m4v"})
        EXPECT_NE(FindVideoContainer(name), nullptr) << name;
    fs::remove_all(dir);
}

TEST(CaptureVideo, EveryContainerGivesAPlayableVideoOfTheFrameSize) {
    if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "no ffmpeg";
    const fs::path dir = FreshDir("containers");
    fs::create_directories(dir);
    for (const char* name : {"a.webm", "a.mov", "a.avi"}) {
        SCOPED_TRACE(name);
        CaptureOptions options;
        options.centre = true;
        options.crf = 30;
        auto sink = Made(CaptureSink::Create((dir / name).string(), 96, 72, 30, 44100, options));
        ASSERT_TRUE(sink);
        // 1470 sample frames go with each picture, one thirtieth of a second at 44100 Hz.
        const std::vector<int16_t> sound = TestSound(1470, 0);
        for (int f = 0; f < 10; ++f)
            ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(32, 20, f), 2, sound.data(), 1470)));
        ASSERT_TRUE(Ok(sink->Finish()));
        const std::string probe = RunCommand(
            "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
            (dir / name).string());
        // The video keeps the 96x72 frame size rather than the 64x40 enlarged picture, which
        // centre places on black.
        EXPECT_EQ(probe, "96,72\n");
    }
    // Only the three finished videos remain in the directory.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.avi", "a.mov", "a.webm"}));
    fs::remove_all(dir);
}

TEST(CaptureVideo, AnUnfinishedCaptureLeavesTheExistingVideoAlone) {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    const fs::path dir = FreshDir("keep");
    fs::create_directories(dir);
    const fs::path path = dir / "show.mp4";
    // An existing file at the target plays the earlier video that must survive.
    std::ofstream(path) << "the user's earlier video";
    auto sink = Made(CaptureSink::Create(path.string(), 64, 40, 30, 44100));
    ASSERT_TRUE(sink);
    const std::vector<int16_t> sound = TestSound(1470, 0);
    ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(64, 40, 0), 1, sound.data(), 1470)));
    sink.reset();  // the show failed or was interrupted: no Finish
    const std::vector<uint8_t> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's earlier video");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    // Nothing besides the earlier file remains.
    EXPECT_EQ(left, (std::vector<std::string>{"show.mp4"}));
    fs::remove_all(dir);
}

TEST(CaptureDirectory, ADirectoryWithOtherFilesIsRefusedAnEarlierCaptureReplaced) {
    const fs::path dir = FreshDir("again");
    // Runs a whole directory capture of `frames` frames into dir, returning the first failure from
    // Create, AddFrame or Finish.
    auto write = [&](int frames) -> Result<void> {
        auto created = CaptureSink::Create(dir.string(), 8, 6, 60, 44100);
        if (!created) return created.failure();
        CaptureSink& sink = **created;
        for (int f = 0; f < frames; ++f) {
            if (Result<void> added = sink.AddFrame(TestPicture(8, 6, f), 1, nullptr, 0); !added)
                return added;
        }
        return sink.Finish();
    };
    ASSERT_TRUE(Ok(write(5)));
    ASSERT_TRUE(Ok(write(2)));  // the earlier five frames go as a whole
    // Frames 0 and 1 of the second capture remain, and none of the first capture's extra frames.
    EXPECT_TRUE(fs::exists(dir / "frame000001.png"));
    EXPECT_FALSE(fs::exists(dir / "frame000002.png"));
    EXPECT_TRUE(fs::exists(dir / "audio.wav"));

    // A file that no capture writes makes the directory belong to something else, so Create
    // refuses it and names that file.
    std::ofstream(dir / "holiday.jpg") << "x";
    const Result<void> refused = write(1);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("holiday.jpg"), std::string::npos) << refused.error();
    EXPECT_TRUE(fs::exists(dir / "frame000001.png"));  // nothing touched
    fs::remove_all(dir);
}

TEST(ProgressBar, AwayFromATerminalOnlyOneSummaryLine) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    VirtualClock clock;
    // Without an Output argument the bar looks at the stream, and a temporary file gets the
    // summary form.
    ProgressBar bar(25, out, &clock);  // a file is no terminal
    for (int f = 1; f <= 50; ++f) {
        clock.Advance(0.02);
        bar.Update(f < 25 ? "Intro" : "Greetings", f, 50);
    }
    bar.Finish();
    const std::string text = ReadAndClose(out);
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    // With no carriage returns and a single newline, the only output is the summary Finish writes.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // 50 frames in 1 s of a show at 25 frames/s
    EXPECT_NE(text.find("50 frames in 1.0 s, 50.0 frames/s, 2.00x real time"), std::string::npos)
        << text;
}

// A range of the show: the loading and the frames before the range take their time with
// nothing done; the rate counts from the range's first frame.
TEST(ProgressBar, TheRateLeavesOutALeadInWithNothingDone) {
    for (const ProgressBar::Output output :
         {ProgressBar::Output::kTerminal, ProgressBar::Output::kSummary}) {
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        VirtualClock clock;
        ProgressBar bar(25, out, &clock, output);
        // This is three seconds of updates with 0 frames done. Were they counted, 50 frames in 4 s
        // would give 12.5 frames/s and 0.50x instead of 50.0 and 2.00x.
        for (int k = 0; k < 30; ++k) {
            clock.Advance(0.1);
            bar.Update("loading", 0, 50);
        }
        for (int f = 1; f <= 50; ++f) {
            clock.Advance(0.02);
            bar.Update("Greetings", f, 50);
        }
        bar.Finish();
        const std::string text = ReadAndClose(out);
        const std::string said = output == ProgressBar::Output::kTerminal
                                     ? "100.0%   50.0 fps  2.00x real time"
                                     : "50 frames in 1.0 s, 50.0 frames/s, 2.00x real time";
        EXPECT_NE(text.find(said), std::string::npos) << text;
    }
}

namespace {

// Every entry of dir, sorted: what a capture left beside its target.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A directory capture of `frames` frames whose pictures carry `seed`; Finish only when asked.
Result<void> DirectoryCapture(const fs::path& target, int frames, int seed, bool finish) {
    // The frames are 8x6 at scale 1, with 735 sample frames per picture (44100 / 60).
    auto created = CaptureSink::Create(target.string(), 8, 6, 60, 44100);
    if (!created) return created.failure();
    CaptureSink& sink = **created;
    const std::vector<int16_t> sound = TestSound(735, seed);
    for (int f = 0; f < frames; ++f) {
        const Surface picture = TestPicture(8, 6, seed + f);
        if (Result<void> added = sink.AddFrame(picture, 1, sound.data(), 735); !added) return added;
    }
    // Returning without Finish destroys the sink, so the capture is abandoned.
    if (!finish) return {};
    return sink.Finish();
}

// The frame files of a directory capture.
int FrameCount(const fs::path& dir) {
    int count = 0;
    // `rfind` at position 0 checks only whether a name begins with "frame".
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename().string().rfind("frame", 0) == 0;
    return count;
}

// Puts the stand-in ffmpeg of tests/fake-ffmpeg first on PATH (what it does: see the script).
class FakeFfmpeg {
  public:
    // The mark file's path goes in FAKE_FFMPEG_MARK. The destructor restores the saved PATH and
    // clears both FAKE_FFMPEG variables, so later tests look up ffmpeg as before.
    explicit FakeFfmpeg(const fs::path& dir)
        : dir_(fs::path(KABLOTZ_SOURCE_DIR) / "tests" / "fake-ffmpeg"), mark_(dir / "hanging") {
        saved_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir_.string() + ":" + saved_).c_str(), 1);
        setenv("FAKE_FFMPEG_MARK", mark_.c_str(), 1);
    }
    ~FakeFfmpeg() {
        setenv("PATH", saved_.c_str(), 1);
        unsetenv("FAKE_FFMPEG_HANG");
        unsetenv("FAKE_FFMPEG_MARK");
    }
    // Names the step in FAKE_FFMPEG_HANG and removes any mark left from an earlier step, so
    // Hanging is false until the next run reaches the new step.
    void HangAt(const char* step) {
        setenv("FAKE_FFMPEG_HANG", step, 1);
        fs::remove(mark_);
    }
    bool Hanging() const { return fs::exists(mark_); }

  private:
    fs::path dir_;
    fs::path mark_;
    std::string saved_;
};

}  // namespace

// A new directory capture is written beside the target and swapped in only when complete: an
// abandoned or failing one leaves the earlier capture whole and nothing else behind.
TEST(CaptureDirectory, TheEarlierCaptureStaysUntilTheNewOneIsComplete) {
    const fs::path dir = FreshDir("swap");
    const fs::path target = dir / "frames";
    // Five finished frames make up the earlier capture.
    ASSERT_TRUE(Ok(DirectoryCapture(target, 5, 1, true)));
    const std::vector<uint8_t> firstFrame = ReadFile(target / "frame000000.png");
    {
        auto sink = Made(CaptureSink::Create(target.string(), 8, 6, 60, 44100));
        ASSERT_TRUE(sink);
        ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(8, 6, 9), 1, nullptr, 0)));
        // Half way: the target still holds the earlier capture alone.
        EXPECT_EQ(FrameCount(target), 5);
        EXPECT_EQ(ReadFile(target / "frame000000.png"), firstFrame);
    }  // abandoned: no Finish
    EXPECT_EQ(FrameCount(target), 5);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"frames"});
    // A picture of the wrong size fails the capture half way: the same.
    {
        auto sink = Made(CaptureSink::Create(target.string(), 8, 6, 60, 44100));
        ASSERT_TRUE(sink);
        ASSERT_TRUE(Ok(sink->AddFrame(TestPicture(8, 6, 9), 1, nullptr, 0)));
        // The 4x6 picture does not match the 8x6 frame.
        EXPECT_FALSE(sink->AddFrame(TestPicture(4, 6, 9), 1, nullptr, 0));
    }
    EXPECT_EQ(FrameCount(target), 5);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"frames"});
    // Completed: the new capture replaces the earlier one as a whole, keeping its mode.
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(Ok(DirectoryCapture(target, 2, 7, true)));
    EXPECT_EQ(FrameCount(target), 2);
    EXPECT_NE(ReadFile(target / "frame000000.png"), firstFrame);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"frames"});
    // What a killed capture leaves (its staging directory) goes with the next capture.
    fs::create_directories(dir / ".frames.partial-Ab3dE9");
    std::ofstream(dir / ".frames.partial-Ab3dE9" / "frame000000.png") << "x";
    ASSERT_TRUE(Ok(DirectoryCapture(target, 1, 3, true)));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"frames"});
    fs::remove_all(dir);
}

// Two captures to one target: while the first runs the second is refused at once, saying so;
// after it, the target is free again. Threads racing for one target, many times over: exactly
// the captures that were not refused complete, never two at once, and nothing is left beside
// the target.
TEST(CaptureTarget, ASecondCaptureToTheSameTargetIsRefusedWhileTheFirstRuns) {
    const fs::path dir = FreshDir("lock");
    fs::create_directories(dir);
    for (const char* name : {"frames", "show.mkv"}) {
        // The video target needs ffmpeg; without it only the directory target is checked.
        if (fs::path(name).has_extension() && !HaveProgram("ffmpeg")) continue;
        SCOPED_TRACE(name);
        const fs::path target = dir / name;
        auto first = Made(CaptureSink::Create(target.string(), 64, 40, 30, 44100));
        ASSERT_TRUE(first);
        const auto second = CaptureSink::Create(target.string(), 64, 40, 30, 44100);
        ASSERT_FALSE(second);
        // The refusal names this process's id, since the first sink is held by this same process.
        EXPECT_NE(second.error().find("being written by another process (" +
                                      std::to_string(getpid()) + ")"),
                  std::string::npos)
            << second.error();
        // The same target by another spelling is the same target.
        EXPECT_FALSE(CaptureSink::Create(
            (dir / "." / name).string() + (fs::path(name).has_extension() ? "" : "/"), 64, 40, 30,
            44100));
        // Once the first capture finishes and is destroyed, a new one to the same target is
        // accepted.
        ASSERT_TRUE(Ok(first->AddFrame(TestPicture(64, 40, 0), 1, nullptr, 0)));
        ASSERT_TRUE(Ok(first->Finish()));
        first.reset();
        EXPECT_TRUE(Made(CaptureSink::Create(target.string(), 64, 40, 30, 44100)));
    }
    fs::remove_all(dir);
}

TEST(CaptureTarget, RacingCapturesNeverBothWriteOneTarget) {
    const fs::path dir = FreshDir("race");
    fs::create_directories(dir);
    const fs::path target = dir / "frames";
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> running{0};
        std::atomic<int> overlap{0};
        std::atomic<int> done{0};
        std::atomic<int> refused{0};
        // Each thread tries a whole capture of three frames; a refusal counts only if it names
        // another process.
        auto capture = [&](int seed) {
            auto created = CaptureSink::Create(target.string(), 8, 6, 60, 44100);
            if (!created) {
                refused += created.error().find("another process") != std::string::npos;
                return;
            }
            CaptureSink& sink = **created;
            // `running` counts sinks between Create and Finish; reaching 2 would mean two captures
            // held the target at once.
            if (++running > 1) ++overlap;
            for (int f = 0; f < 3; ++f)
                static_cast<void>(sink.AddFrame(TestPicture(8, 6, seed), 1, nullptr, 0));
            --running;
            // `done` counts captures whose Finish succeeded; the sink is destroyed as the lambda
            // returns.
            done += sink.Finish().ok();
        };
        std::thread a(capture, 1), b(capture, 2);
        a.join();
        b.join();
        EXPECT_EQ(overlap.load(), 0) << "round " << round;
        // Every attempt either completes or is refused because of the other capture, never failing
        // another way, and at least one completes.
        EXPECT_EQ(done + refused, 2) << "round " << round;
        EXPECT_GE(done.load(), 1) << "round " << round;
        // Whichever capture finished last left its three frames, and nothing is left beside the
        // target.
        EXPECT_EQ(FrameCount(target), 3) << "round " << round;
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"frames"}) << "round " << round;
    }
    fs::remove_all(dir);
}

// A stop (Ctrl+C, SIGTERM) while the sink waits for ffmpeg, at each step: taking frames,
// finishing the encoding, muxing. ffmpeg is stopped at once, Finish fails with "interrupted",
// the earlier video stays and nothing is left beside it. Each step many times, the stop
// arriving after a different delay.
TEST(CaptureVideo, AStopWhileWaitingForFfmpegLeavesTheEarlierVideo) {
    const fs::path dir = FreshDir("stop");
    fs::create_directories(dir);
    // FakeFfmpeg's destructor restores PATH when the test ends, even after a failed assertion
    // returns early.
    FakeFfmpeg ffmpeg(dir);
    const fs::path target = dir / "show.mp4";
    for (const char* step : {"read", "encode", "mux"}) {
        ffmpeg.HangAt(step);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(step) + " round " + std::to_string(round));
            // Each round writes an earlier video for the capture to keep.
            std::ofstream(target) << "the earlier video";
            auto sink = Made(CaptureSink::Create(target.string(), 64, 40, 30, 44100));
            ASSERT_TRUE(sink);
            // The stop comes `round` ms after ffmpeg reached the step.
            const auto start = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::time_point> hanging;
            // The stop check notes when the mark file first appears and asks to stop once `round`
            // ms have passed since then.
            sink->SetStopCheck([&] {
                const auto now = std::chrono::steady_clock::now();
                if (!hanging && ffmpeg.Hanging()) hanging = now;
                return hanging && now - *hanging >= std::chrono::milliseconds(round);
            });
            // A default Result is success, so the frame loop starts.
            Result<void> ok;
            // Frames until the pipe is full (ffmpeg not reading) or enough were sent.
            for (int f = 0; ok && f < 40; ++f)
                ok = sink->AddFrame(TestPicture(64, 40, f), 1, nullptr, 0);
            // Finish runs only if every frame was taken; either way, the stop must come back as
            // the error "interrupted".
            if (ok) ok = sink->Finish();
            EXPECT_FALSE(ok);
            EXPECT_EQ(ok.error(), "interrupted");
            // The five-second bound means a hung ffmpeg must be stopped rather than waited for.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            sink.reset();
            const std::vector<uint8_t> kept = ReadFile(target);
            EXPECT_EQ(std::string(kept.begin(), kept.end()), "the earlier video");
            // The mark is still there, so ffmpeg had reached the step before the stop.
            EXPECT_TRUE(ffmpeg.Hanging());
            // Removing the mark lets the next round time its stop from a fresh arrival at the
            // step.
            fs::remove(dir / "hanging");
            EXPECT_EQ(Entries(dir), (std::vector<std::string>{"show.mp4"}));
        }
    }
    fs::remove_all(dir);
}
