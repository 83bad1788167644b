// Archive files built byte by byte, for tests that need layouts the writer never produces or
// that read archives without linking the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace archive_bytes {

using Bytes = std::vector<uint8_t>;

// Builds archive files byte by byte, for layouts the writer never produces.
struct RawEntry {
    std::string name;
    std::string note;
    Bytes data;
    int32_t method = METHOD_STORED;
    uint32_t origSize = 0xFFFFFFFF;  // data size unless set
};

inline Bytes RawArchive(const std::vector<RawEntry>& entries, std::optional<int32_t> count = {}) {
    ArchiveHeader h;
    std::memcpy(h.magic, kArchiveMagic, 8);
    h.version = kArchiveVersion;
    h.entries = count.value_or(static_cast<int32_t>(entries.size()));
    Bytes out(kArchiveHeaderSize);
    archive_format::Encode(h, out.data());
    for (const RawEntry& e : entries) {
        EntryHeader eh;
        eh.entrySize = static_cast<int32_t>(66 + e.name.size() + e.note.size() + e.data.size());
        eh.origSize = e.origSize == 0xFFFFFFFF ? static_cast<uint32_t>(e.data.size()) : e.origSize;
        eh.storedSize = static_cast<uint32_t>(e.data.size());
        eh.method = e.method;
        Bytes head(kEntryHeaderSize);
        archive_format::Encode(eh, head.data());
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        out.insert(out.end(), e.note.begin(), e.note.end());
        out.push_back(0);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

}  // namespace archive_bytes
