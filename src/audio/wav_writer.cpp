/*
 * Writes 16-bit stereo PCM WAV files. Open creates the file and writes a 44-byte header whose two
 * size fields hold placeholders. Write appends interleaved samples and counts the frames. Close
 * seeks back, fills both sizes from that count and closes the file. Calls run Open, any number of
 * Writes, then Close; the destructor only closes the handle and leaves the placeholder sizes.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Little-endian, low byte first, as RIFF stores every number; Put32 is two Put16 calls with the
// low half first, so 0x12345678 becomes 78 56 34 12.
void Put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

}  // namespace

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

Result<void> WavWriter::Open(const std::string& path, int sampleRate) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Fail("cannot create " + path + ": " + strerror(errno));
    path_ = path;
    frames_ = 0;
    // The RIFF chunk has its size at 4, the 16-byte fmt chunk runs from 12 to 35, and the data
    // chunk header is at 36 with its size at 40, left zero here.
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, 36);  // sizes are filled in by Close
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // PCM
    Put16(header + 22, 2);  // stereo
    Put32(header + 24, static_cast<uint32_t>(sampleRate));
    // Rate times 4 bytes per frame, two 16-bit channels: 176400 at 44100 Hz.
    Put32(header + 28, static_cast<uint32_t>(sampleRate) * 4);  // bytes per second
    Put16(header + 32, 4);                                      // bytes per frame
    Put16(header + 34, 16);                                     // bits per sample
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, sizeof(header), 1, file_) != 1) return Fail("cannot write " + path);
    return {};
}

Result<void> WavWriter::Write(const int16_t* interleavedStereo, size_t frames) {
    if (!file_) return Fail("the sound file is not open");
    // The RIFF sizes are 32 bits: about 6.7 hours at 44.1 kHz.
    if ((frames_ + frames) * 4 > 0xFFFFFFFFull - 36)
        return Fail("the sound is too long for a WAV file");
    // Samples pass through a 4 KB block of 1024 frames, so every host writes the same
    // little-endian bytes and large calls still go out in a few fwrites.
    uint8_t block[4096];
    size_t done = 0;
    while (done < frames) {
        // n is at most 1024 frames; 3000 frames go out as 1024, 1024, 952.
        size_t n = std::min(frames - done, sizeof(block) / 4);
        for (size_t i = 0; i < n * 2; ++i) {
            // The cast to uint16_t keeps a negative sample's two's-complement bits: -1 is written
            // FF FF.
            Put16(block + i * 2, static_cast<uint16_t>(interleavedStereo[done * 2 + i]));
        }
        if (std::fwrite(block, 4, n, file_) != n)
            return Fail("cannot write " + path_ + ": " + strerror(errno));
        done += n;
    }
    // The count grows only once the whole call has succeeded.
    frames_ += frames;
    return {};
}

Result<void> WavWriter::Close() {
    if (!file_) return {};
    // For 1000 frames, 4000 goes at byte 40 and 4036 at byte 4, which is the file size minus the
    // 8-byte RIFF header.
    const uint32_t dataBytes = static_cast<uint32_t>(frames_ * 4);
    uint8_t size[4];
    bool ok = true;
    Put32(size, 36 + dataBytes);
    ok = ok && std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 4, 1, file_) == 1;
    Put32(size, dataBytes);
    ok = ok && std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(size, 4, 1, file_) == 1;
    // fclose runs even after a failed seek or write, so the handle is released and file_ cleared
    // in every case; its result is folded into ok.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) return Fail("cannot write " + path_);
    return {};
}
