/*
 * Checks WavWriter against the bytes it leaves on disk. A file is opened with a sample rate,
 * stereo 16-bit frames are written, and Close goes back to fill in the size fields; a second
 * Close, with nothing open, still succeeds. Failures come back as a Result whose error text names
 * the file and the system's reason.
 */
#include "audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// Reads four bytes at `at` as a little-endian unsigned value; the top byte is widened first so the
// 24-bit shift cannot reach the sign bit of int.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

// Close fills in both RIFF sizes; the samples follow the 44-byte header little-endian.
TEST(WavWriter, CloseFillsInTheSizesOfWhatWasWritten) {
    fixtures::TempDir dir;
    const std::string path = (dir.Path() / "audio.wav").string();
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path, 22050));
    const int16_t frames[] = {1, -1, 0x1234, -0x1234, 0, 32767};
    ASSERT_TRUE(wav.Write(frames, 3));
    ASSERT_TRUE(wav.Close());
    EXPECT_TRUE(wav.Close());  // nothing open: nothing to do
    const std::vector<uint8_t> bytes = fixtures::ReadFile(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size is the file size less 8: 56 - 8 = 48, which is 36 header bytes after the size
    // field plus 12 data bytes (3 frames of two 2-byte samples).
    EXPECT_EQ(Get32(bytes, 4), 36u + 12u);
    EXPECT_EQ(Get32(bytes, 24), 22050u);
    EXPECT_EQ(Get32(bytes, 40), 12u);
    // Frame 0 takes data bytes 0 to 3, so the left sample of frame 1, 0x1234, starts at 44 + 4,
    // low byte first.
    EXPECT_EQ(bytes[44 + 4], 0x34);
    EXPECT_EQ(bytes[44 + 5], 0x12);
    EXPECT_EQ(wav.FramesWritten(), 3u);
}

TEST(WavWriter, FailuresSayWhyNamingTheFile) {
    fixtures::TempDir dir;
    // The directory "gone" is never created, so opening fails, and Write afterwards has no file to
    // write to.
    const std::string nowhere = (dir.Path() / "gone" / "audio.wav").string();
    WavWriter wav;
    const Result<void> opened = wav.Open(nowhere, 44100);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "cannot create " + nowhere + ": No such file or directory");
    const int16_t frame[2] = {0, 0};
    const Result<void> written = wav.Write(frame, 1);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "the sound file is not open");
}
