/*
 * Checks that WritePng round-trips a Surface: a patterned picture is written with each compression
 * setting, its chunk layout is read back with Chunks, and DecodePng must return the same size and
 * pixels. It also checks that failed writes report the path with the system's reason and leave no
 * file behind.
 */
#include "image/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image/png_reader.h"

namespace {

// Every pixel value differs in each channel, so a swapped or shifted channel shows.
Surface Pattern(int width, int height) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.At(x, y) = static_cast<uint32_t>(x * 0x030507 + y * 0x0B0D11) & 0xFFFFFF;
    return s;
}

// A PNG holds the IHDR, IDAT and IEND chunks only.
std::vector<std::string> Chunks(const std::vector<uint8_t>& png) {
    std::vector<std::string> names;
    // Reading starts at 8, past the PNG signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte name, the data and a 4-byte CRC, hence the step of 12 + length. The loop stops once
    // fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 |
                              size_t{png[at + 2]} << 8 | png[at + 3];
        const std::string name(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        // Runs of the same name are collapsed, so any number of consecutive IDAT chunks counts as
        // one entry.
        if (names.empty() || names.back() != name) names.push_back(name);
        at += 12 + length;
    }
    return names;
}

}  // namespace

TEST(PngWriter, BothCompressionsGiveThePixelsBack) {
    fixtures::TempDir dir;
    const Surface picture = Pattern(37, 23);
    for (const PngCompression compression : {PngCompression::kFast, PngCompression::kSmallest}) {
        // Each compression overwrites the same file, so the checks below only see the current
        // pass's output.
        const std::string path = (dir.Path() / "p.png").string();
        ASSERT_TRUE(WritePng(path, picture, compression).ok());
        const std::vector<uint8_t> bytes = fixtures::ReadFile(path);
        EXPECT_EQ(Chunks(bytes), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const auto back = DecodePng(bytes.data(), bytes.size());
        ASSERT_TRUE(back) << back.error();
        ASSERT_EQ((*back)->Width(), 37);
        ASSERT_EQ((*back)->Height(), 23);
        EXPECT_TRUE(std::equal(picture.Pixels(), picture.Pixels() + 37 * 23, (*back)->Pixels()));
    }
}

TEST(PngWriter, FailuresNameTheFileAndLeaveNothing) {
    fixtures::TempDir dir;
    const Surface picture = Pattern(4, 4);
    const std::string missing = (dir.Path() / "no" / "p.png").string();
    const auto refused = WritePng(missing, picture);
    ASSERT_FALSE(refused);
    // The message is the path plus the C library's text for the failure.
    EXPECT_EQ(refused.error(), "cannot write " + missing + ": No such file or directory");
    // A full disk: libpng's writes fail, and the file is removed again.
    if (std::filesystem::exists("/dev/full")) {
        const auto full = WritePng("/dev/full", Pattern(300, 300));
        ASSERT_FALSE(full);
        // rfind with position 0 is a prefix test, because the system's reason at the end may vary.
        EXPECT_EQ(full.error().rfind("cannot write /dev/full: ", 0), 0u) << full.error();
    }
    // A null picture of size 0 x 0 must fail, and no e.png may remain afterwards.
    const auto empty = WritePng((dir.Path() / "e.png").string(), nullptr, 0, 0);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "e.png"));
}
