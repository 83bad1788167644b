// Byte layout of a Kistel archive ("[KISTEL]"): a 64-byte ArchiveHeader, then the entries
// back to back, each a 64-byte EntryHeader, the name and a NUL, the note and a NUL, and the
// stored data. There is no index: readers walk the chain of entries from offset 64.
// All integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int32_t METHOD_KREL = 1;    // a krel block (see krel_codec.h)
constexpr int32_t METHOD_STORED = 2;  // the bytes as they are
constexpr int32_t METHOD_ZLIB = 4;    // zlib's compress() output at the default level

constexpr char kArchiveMagic[8] = {'[', 'K', 'I', 'S', 'T', 'E', 'L', ']'};
constexpr int32_t kArchiveVersion = 0x00010000;
constexpr size_t kArchiveHeaderSize = 64;
constexpr size_t kEntryHeaderSize = 64;
// An entry holds its header, the name and the note with their NULs, then the data.
constexpr size_t kEntryOverhead = kEntryHeaderSize + 2;

// A calendar day in UTC: full year, month 0 (January) to 11, day 1 to 31.
struct ArchiveDate {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
};

struct ArchiveHeader {
    char magic[8] = {};
    int32_t version = 0;
    ArchiveDate created;
    ArchiveDate modified;  // equals created; never changed after creation
    int32_t entries = 0;
    // offsets 24-63 are reserved and zero
};

struct EntryHeader {
    int32_t entrySize = 0;  // 64 + name + NUL + note + NUL + stored data
    uint32_t origSize = 0;
    uint32_t storedSize = 0;
    int32_t method = 0;
    ArchiveDate date;  // left zero by the writer, carried along by the reader
    // offsets 20-63 are reserved and zero
};

namespace archive_format {

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutDate(uint8_t* p, const ArchiveDate& date) {
    PutU16(p, date.year);
    p[2] = date.month;
    p[3] = date.day;
}
inline ArchiveDate GetDate(const uint8_t* p) {
    return ArchiveDate{GetU16(p), p[2], p[3]};
}

inline void Encode(const ArchiveHeader& h, uint8_t out[kArchiveHeaderSize]) {
    std::memset(out, 0, kArchiveHeaderSize);
    std::memcpy(out, h.magic, 8);
    PutU32(out + 8, static_cast<uint32_t>(h.version));
    PutDate(out + 12, h.created);
    PutDate(out + 16, h.modified);
    PutU32(out + 20, static_cast<uint32_t>(h.entries));
}
inline ArchiveHeader DecodeArchiveHeader(const uint8_t in[kArchiveHeaderSize]) {
    ArchiveHeader h;
    std::memcpy(h.magic, in, 8);
    h.version = static_cast<int32_t>(GetU32(in + 8));
    h.created = GetDate(in + 12);
    h.modified = GetDate(in + 16);
    h.entries = static_cast<int32_t>(GetU32(in + 20));
    return h;
}

inline void Encode(const EntryHeader& h, uint8_t out[kEntryHeaderSize]) {
    std::memset(out, 0, kEntryHeaderSize);
    PutU32(out, static_cast<uint32_t>(h.entrySize));
    PutU32(out + 4, h.origSize);
    PutU32(out + 8, h.storedSize);
    PutU32(out + 12, static_cast<uint32_t>(h.method));
    PutDate(out + 16, h.date);
}
inline EntryHeader DecodeEntryHeader(const uint8_t in[kEntryHeaderSize]) {
    EntryHeader h;
    h.entrySize = static_cast<int32_t>(GetU32(in));
    h.origSize = GetU32(in + 4);
    h.storedSize = GetU32(in + 8);
    h.method = static_cast<int32_t>(GetU32(in + 12));
    h.date = GetDate(in + 16);
    return h;
}

}  // namespace archive_format
