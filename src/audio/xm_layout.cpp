/*
 * Walks an XM 1.04 file part by part: the header, the patterns, then each instrument with its
 * sample headers and sample data. A running offset `at` tracks the walk, and before each step the
 * bytes needed are checked to lie inside the file. The first short part ends the walk with a
 * message naming the file size and that part. Data under 80 bytes, data without the XM text and
 * data with another version return empty.
 */
#include "audio/xm_layout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kXmId[] = "Extended Module: ";
constexpr size_t kHeaderSizeAt = 60;  // the header's size counts from here
constexpr uint16_t kVersion = 0x0104;

// Little-endian reads; the fourth byte is widened first, so shifting it by 24 stays within
// uint32_t.
uint32_t Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::string XmLayoutProblem(const uint8_t* data, size_t size) {
    if (!data || size < kHeaderSizeAt + 20 || std::memcmp(data, kXmId, sizeof kXmId - 1) != 0 ||
        Le16(data + 58) != kVersion)
        return {};
    // Each part must lie whole inside the file; `where` names the part for the message.
    size_t at = 0;
    std::string where;
    // The sum is taken in 64 bits, so 32-bit size fields from a damaged file cannot wrap around
    // and pass.
    auto need = [&](uint64_t bytes, const std::string& part) {
        if (at + bytes <= size) return true;
        where = part;
        return false;
    };
    auto cut = [&] {
        return "cut short: it ends at byte " + std::to_string(size) + ", in " + where;
    };

    // The header size counts from byte 60, the pattern count is at 70 and the instrument count is
    // at 72.
    const uint32_t headerSize = Le32(data + kHeaderSizeAt);
    const uint32_t patterns = Le16(data + 70);
    const uint32_t instruments = Le16(data + 72);
    at = kHeaderSizeAt;
    if (!need(headerSize, "the header")) return cut();
    at += headerSize;
    // Each pattern header begins with its own 4-byte length and holds its packed data size at
    // offset 7, so 9 bytes are needed to read both.
    for (uint32_t p = 0; p < patterns; ++p) {
        const std::string which =
            "pattern " + std::to_string(p) + " of " + std::to_string(patterns);
        if (!need(9, which)) return cut();
        const uint32_t length = Le32(data + at);
        const uint32_t packed = Le16(data + at + 7);
        // A pattern whose header length is 9 with 1200 packed bytes moves `at` on by 1209.
        if (!need(uint64_t{length} + packed, which)) return cut();
        at += uint64_t{length} + packed;
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        const std::string which =
            "instrument " + std::to_string(i + 1) + " of " + std::to_string(instruments);
        // 29 bytes reach the 2-byte sample count at offset 27; the first 4 hold the instrument
        // header's length.
        if (!need(29, "the header of " + which)) return cut();
        const uint32_t length = Le32(data + at);
        const uint32_t samples = Le16(data + at + 27);
        // An instrument without samples is its header alone.
        if (samples == 0) {
            if (!need(length, "the header of " + which)) return cut();
            at += length;
            continue;
        }
        // With samples, the header also holds each sample header's size at offset 29, so 33 bytes
        // are needed.
        if (!need(33, "the header of " + which)) return cut();
        // At least the sample length field, which each sample header starts with.
        const uint64_t sampleHeader = std::max<uint32_t>(Le32(data + at + 29), 4);
        if (!need(length, "the header of " + which)) return cut();
        at += length;
        // Sample headers follow the instrument header: 16 samples of 40 bytes need 640.
        if (!need(samples * sampleHeader, "the sample headers of " + which)) return cut();
        uint64_t sampleBytes = 0;
        // Each sample's data length is the first field of its header; the sum is the sample data
        // that follows all the headers.
        for (uint32_t s = 0; s < samples; ++s) sampleBytes += Le32(data + at + s * sampleHeader);
        at += samples * sampleHeader;
        if (!need(sampleBytes, "the sample data of " + which)) return cut();
        at += sampleBytes;
    }
    // Every part fits; bytes after the last instrument are not examined.
    return {};
}
