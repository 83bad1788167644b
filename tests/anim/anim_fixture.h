// Small hand-made clip files for the animation tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "anim/anim.h"
#include "anim/ycrcb.h"

namespace animtest {

inline void Put32(std::vector<uint8_t>& v, size_t at, int32_t value) {
    if (at + 4 > v.size()) throw std::out_of_range("Put32 past the end");
    const uint32_t u = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                              static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    std::memcpy(v.data() + at, bytes, 4);
}

// Packs 12-bit codes two per three bytes, big-endian (a lone last code keeps its top byte).
inline std::vector<uint8_t> PackCodes(const std::vector<uint16_t>& codes) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < codes.size(); i += 2) {
        const uint16_t a = codes[i];
        const uint16_t b = i + 1 < codes.size() ? codes[i + 1] : 0;
        out.push_back(static_cast<uint8_t>(a >> 4));
        out.push_back(static_cast<uint8_t>((a & 15) << 4 | b >> 8));
        out.push_back(static_cast<uint8_t>(b & 255));
    }
    out.resize(codes.size() * 3 / 2);
    return out;
}

struct RecordSpec {
    int width = 4;
    int height = 4;
    int blockSize = 2;
    int version = 1;
    uint32_t flags = 0;
    int lumaBits = 4;
    int crBits = 6;
    int cbBits = 6;
    std::optional<int32_t> recordSize;  // none: the true size
    std::vector<uint8_t> luma;          // stored luminance bytes (raw or already run-length coded)
    std::vector<uint8_t> chroma;        // stored chroma bytes
};

inline std::vector<uint8_t> MakeRecord(const RecordSpec& s) {
    std::vector<uint8_t> r(kFrameHeaderSize + s.luma.size() + s.chroma.size(), 0);
    std::memcpy(r.data(), kFrameMagic, sizeof kFrameMagic);
    Put32(r, 20, s.version);
    Put32(r, 24, static_cast<int32_t>(s.flags));
    Put32(r, 28, s.width);
    Put32(r, 32, s.height);
    Put32(r, 36, s.blockSize);
    Put32(r, 40, s.lumaBits);
    Put32(r, 44, s.crBits);
    Put32(r, 48, s.cbBits);
    if (!s.luma.empty()) std::memcpy(r.data() + kFrameHeaderSize, s.luma.data(), s.luma.size());
    if (!s.chroma.empty())
        std::memcpy(r.data() + kFrameHeaderSize + s.luma.size(), s.chroma.data(), s.chroma.size());
    Put32(r, 52, s.recordSize.value_or(static_cast<int32_t>(r.size())));
    return r;
}

// A raw frame: every luminance byte `lumaByte`, every block `code`.
inline std::vector<uint8_t> UniformRecord(int width, int height, uint8_t lumaByte, uint16_t code) {
    RecordSpec s;
    s.width = width;
    s.height = height;
    s.luma.assign(static_cast<size_t>(width) * height / 2, lumaByte);
    s.chroma =
        PackCodes(std::vector<uint16_t>(static_cast<size_t>(width / 2) * (height / 2), code));
    return MakeRecord(s);
}

inline std::vector<uint8_t> MakeAnimHeader(int width, int height, int frameCount, int version = 1,
                                           int kind = 1) {
    std::vector<uint8_t> h(kAnimHeaderSize, 0);
    std::memcpy(h.data(), kAnimMagic, sizeof kAnimMagic);
    Put32(h, 20, version);
    Put32(h, 24, kind);
    Put32(h, 32, width);
    Put32(h, 36, height);
    Put32(h, 40, frameCount);
    return h;
}

inline std::vector<uint8_t> MakeAnim(int width, int height,
                                     const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> file = MakeAnimHeader(width, height, static_cast<int>(records.size()));
    for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
    return file;
}

// Luminance sample of frame f in GreyClip: 2..15 (samples 0 and 1 are both black).
inline int GreySample(int f) {
    return f % 14 + 2;
}

// The colour of frame f of a GreyClip.
inline uint32_t GreyOf(int f) {
    BuildColourTable();
    return ColourTable[0x8200 + GreySample(f)];
}

// A clip of n uniform neutral-grey frames, each a different grey (for n <= 14).
inline std::vector<uint8_t> GreyClip(int width, int height, int n) {
    std::vector<std::vector<uint8_t>> records;
    for (int f = 0; f < n; ++f)
        records.push_back(
            UniformRecord(width, height, static_cast<uint8_t>(GreySample(f) * 0x11), 0x820));
    return MakeAnim(width, height, records);
}

}  // namespace animtest
