/*
 * Opens and reads a Kistel archive: a header followed by entries laid end to end, each an entry
 * header, a name block and the stored data. OpenAs opens and locks the file through OpenFile.
 * LoadDirectory then checks the header, and WalkDirectory parses each counted entry with
 * ParseEntry into directory_, which Find, Read and ReadAt use afterwards. Decode unpacks an entry
 * by its method. Verify decodes every entry strictly, checks the crc32 tag in each note and looks
 * for entries or bytes past the counted ones. A failure while opening closes the archive again.
 */
#include "archive/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "archive/krel_codec.h"
#include "platform/file_access.h"

namespace {

constexpr int64_t kMaxArchiveSize = std::numeric_limits<int32_t>::max();  // offsets are int32
// Deflate cannot expand data by more than about 1032 to 1; a larger claim is damage.
constexpr uint64_t kZlibMaxRatio = 1032;

const char* MethodName(int32_t method) {
    switch (method) {
        case METHOD_KREL:
            return "krel";
        case METHOD_STORED:
            return "stored";
        case METHOD_ZLIB:
            return "zlib";
        default:
            return "unknown";
    }
}

}  // namespace

// Rejects names that are empty, ".", "..", or contain a slash, backslash or NUL byte. The string
// is built with length 3 so that the NUL is part of the searched set.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Prefixes every message with the archive's path, or with "archive" when no path is set.
Failure KistelArchive::Fault(std::string message) const {
    return Failure{(path_.empty() ? std::string("archive") : path_) + ": " + std::move(message)};
}

bool KistelArchive::ReadAll(void* data, size_t size, int64_t offset) const {
    return ::ReadAt(fd_, data, size, offset);
}

int64_t KistelArchive::FileSize() const {
    return FileSizeOf(fd_);
}

// An entry's full length on disk from its parts. It gives where the entry's data starts and where
// the next entry begins.
int64_t KistelArchive::EntrySize(const ArchiveEntry& e) {
    return static_cast<int64_t>(kEntryOverhead) + static_cast<int64_t>(e.name.size()) +
           static_cast<int64_t>(e.note.size()) + e.storedSize;
}

// Entries are contiguous, so their end is the end of the last one. With no entries, that is right
// after the header.
int64_t KistelArchive::EndOfEntries() const {
    if (!directory_ || directory_->entries.empty()) return static_cast<int64_t>(kArchiveHeaderSize);
    const ArchiveEntry& last = directory_->entries.back();
    return last.offset + EntrySize(last);
}

Result<void> KistelArchive::OpenReadOnly(const std::string& path, Lock lock) {
    return OpenAs(path, lock == Lock::kShared ? Mode::kReadShared : Mode::kRead);
}

Result<void> KistelArchive::OpenAs(const std::string& path, Mode mode, const Creator& create) {
    // Any file already open is closed first. readOnly_ is reset here and set again by OpenFile.
    Close();
    readOnly_ = false;
    path_ = path;
    Result<void> opened = OpenFile(path, mode, create);
    // The directory is loaded only when the file opened. Either failure closes again, so a failed
    // open leaves no descriptor, directory or path behind.
    if (opened) opened = LoadDirectory();
    if (!opened) {
        Close();
        return opened;
    }
    return {};
}

// Finds and opens the file, locked as the mode asks. Sets fd_ and readOnly_.
Result<void> KistelArchive::OpenFile(const std::string& path, Mode mode, const Creator& create) {
    const bool write = mode == Mode::kWrite;
    // Writing takes an exclusive lock, kReadShared a shared one, and plain reading none.
    const FileLock lock = write                       ? FileLock::kExclusive
                          : mode == Mode::kReadShared ? FileLock::kShared
                                                      : FileLock::kNone;
    // The last callback only forwards a waiting message to waitReport_, when one is set.
    auto opened = OpenLockedFile(path, path_.empty() ? std::string("archive") : path_, write, lock,
                                 create, [this] {
                                     if (waitReport_)
                                         waitReport_(path_ +
                                                     " is being changed by another process; "
                                                     "waiting for it to finish");
                                 });
    if (!opened) return opened.failure();
    if (opened->fd >= 0) {  // else `create` made and opened it
        fd_ = opened->fd;
        readOnly_ = opened->readOnly;
    }
    return {};
}

// Reads the header and walks the entries of the open file.
Result<void> KistelArchive::LoadDirectory() {
    // The directory is replaced before any reading, so no entries from an earlier file remain.
    directory_ = std::make_unique<ArchiveDirectory>();
    uint8_t bytes[kArchiveHeaderSize];
    if (!ReadAll(bytes, sizeof bytes, 0)) return Fault("not an archive (shorter than its header)");
    header_ = archive_format::DecodeArchiveHeader(bytes);
    // Both the eight magic bytes and the exact version must match; any other version is refused.
    if (std::memcmp(header_.magic, kArchiveMagic, 8) != 0 || header_.version != kArchiveVersion)
        return Fault("not an archive");
    const int64_t fileSize = FileSize();
    // A negative size and any size above kMaxArchiveSize are refused, so every position used below
    // fits the int32 offsets.
    if (fileSize < 0 || fileSize > kMaxArchiveSize) return Fault("too large for an archive");
    return WalkDirectory(fileSize);
}

// Reads the entry at a position. Every size is checked against the file before it is used, so
// a damaged entry is refused instead of being read past its end.
Result<int64_t> KistelArchive::ParseEntry(int64_t position, int64_t fileSize,
                                          ArchiveEntry* entry) const {
    uint8_t bytes[kEntryHeaderSize];
    // The fixed header must lie inside the file before it is read.
    if (position + static_cast<int64_t>(kEntryHeaderSize) > fileSize ||
        !ReadAll(bytes, sizeof bytes, position)) {
        return Fail("lies past the end of the file");
    }
    const EntryHeader h = archive_format::DecodeEntryHeader(bytes);
    const int64_t entrySize = h.entrySize;
    // The declared size must hold at least the overhead and the data, so what is left after the
    // data and the header is the name block.
    if (entrySize < static_cast<int64_t>(kEntryOverhead) + h.storedSize) {
        return Fail("is smaller than its data");
    }
    if (position + entrySize > fileSize) {
        return Fail("runs past the end of the file");
    }
    const size_t blockSize =
        static_cast<size_t>(entrySize - h.storedSize - static_cast<int64_t>(kEntryHeaderSize));
    std::vector<char> names(blockSize);
    if (!ReadAll(names.data(), blockSize, position + static_cast<int64_t>(kEntryHeaderSize))) {
        return Fail("cannot be read");
    }
    // The name block is exactly name, NUL, note, NUL: the data follows right after it.
    const auto firstNul = std::find(names.begin(), names.end(), '\0');
    const auto secondNul =
        firstNul == names.end() ? names.end() : std::find(firstNul + 1, names.end(), '\0');
    // For example, the block "a\0b\0" gives name "a" and note "b", while "a\0b" or "a\0b\0x" is
    // refused.
    if (secondNul == names.end() || secondNul + 1 != names.end()) {
        return Fail("has a damaged name block");
    }
    entry->name.assign(names.begin(), firstNul);
    entry->note.assign(firstNul + 1, secondNul);
    entry->storedSize = h.storedSize;
    entry->origSize = h.origSize;
    // The cast fits, because the file size was already checked against int32's maximum.
    entry->offset = static_cast<int32_t>(position);
    entry->date = h.date;
    entry->method = h.method;
    return entrySize;
}

Result<void> KistelArchive::WalkDirectory(int64_t fileSize) {
    if (header_.entries < 0) return Fault("damaged: negative entry count");
    // Every entry takes at least kEntryOverhead bytes, so the reservation is capped by what the
    // file could hold. A huge damaged count therefore cannot reserve huge memory.
    const int64_t most = (fileSize - static_cast<int64_t>(kArchiveHeaderSize)) /
                         static_cast<int64_t>(kEntryOverhead);
    directory_->entries.reserve(static_cast<size_t>(std::min<int64_t>(header_.entries, most)));
    int64_t position = static_cast<int64_t>(kArchiveHeaderSize);
    // Each entry starts where the last one ended. The first entry that fails to parse fails the
    // whole open, and the message gives its index.
    for (int32_t i = 0; i < header_.entries; ++i) {
        ArchiveEntry entry;
        const auto entrySize = ParseEntry(position, fileSize, &entry);
        if (!entrySize)
            return Fault("damaged: entry " + std::to_string(i) + " " + entrySize.error());
        directory_->entries.push_back(std::move(entry));
        position += *entrySize;
    }
    return {};
}

void KistelArchive::Close() {
    // Used at the start of every open and after every failed one. It resets fd_ to -1 and drops
    // the directory and the path.
    CloseFile(fd_);
    fd_ = -1;
    directory_.reset();
    path_.clear();
}

int KistelArchive::Find(const std::string& name) const {
    if (!directory_) return -1;
    // A linear search that returns the first match, so a later entry with a repeated name is never
    // found by name.
    for (int i = 0; i < directory_->Count(); ++i)
        if (directory_->entries[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

uint32_t KistelArchive::GetSize(const std::string& name) const {
    const int index = Find(name);
    // 0xFFFFFFFF marks a missing entry. Otherwise the result is the unpacked size, not the stored
    // one.
    return index < 0 ? 0xFFFFFFFFu : directory_->entries[static_cast<size_t>(index)].origSize;
}

Result<std::vector<uint8_t>> KistelArchive::Read(const std::string& name) const {
    const int index = Find(name);
    if (index < 0) return Fault("no entry " + name);
    return ReadAt(index);
}

Result<std::vector<uint8_t>> KistelArchive::ReadAt(int index) const {
    const ArchiveEntry* e = directory_ ? directory_->At(index) : nullptr;
    if (!e) return Fault("no entry at index " + std::to_string(index));
    return Decode(*e, false);
}

// The entry's contents. With wholeStream, a compressed stream must also end exactly where the
// stored data ends (readers need only the contents; Verify wants every byte accounted for).
Result<std::vector<uint8_t>> KistelArchive::Decode(const ArchiveEntry& e, bool wholeStream) const {
    const std::string& name = e.name;
    // The data follows the header and name block, so it starts at the entry's end minus the stored
    // size.
    const int64_t dataStart = e.offset + EntrySize(e) - e.storedSize;

    // Methods are tested as bits: stored first, then krel, then zlib. A stored entry must have
    // equal sizes, because its bytes are copied as they are.
    if (e.method & METHOD_STORED) {
        if (e.origSize != e.storedSize) {
            return Fault(name + ": stored entry whose sizes differ");
        }
        std::vector<uint8_t> data(e.origSize);
        if (!ReadAll(data.data(), data.size(), dataStart)) {
            return Fault(name + ": cannot read the stored data");
        }
        return data;
    }
    if (!(e.method & (METHOD_KREL | METHOD_ZLIB))) {
        return Fault(name + ": unknown method " + std::to_string(e.method));
    }

    std::vector<uint8_t> stored(e.storedSize);
    if (!ReadAll(stored.data(), stored.size(), dataStart)) {
        return Fault(name + ": cannot read the stored data");
    }
    if (e.method & METHOD_KREL) {
        size_t used = 0;
        auto data = KrelDecompress(stored.data(), stored.size(), &used);
        if (!data) {
            return Fault(name + ": damaged krel stream");
        }
        if (data->size() != e.origSize) {
            return Fault(name + ": krel stream holds " + std::to_string(data->size()) +
                         " bytes, the entry " + std::to_string(e.origSize));
        }
        if (wholeStream && used != stored.size()) {
            return Fault(name + ": krel stream ends after " + std::to_string(used) + " of " +
                         std::to_string(stored.size()) + " stored bytes");
        }
        return std::move(*data);
    }
    // With a stored size of 10, an original size above 10 × 1032 + 64 = 10384 is refused before
    // any buffer is allocated for it.
    if (e.origSize > uint64_t{e.storedSize} * kZlibMaxRatio + 64) {
        return Fault(name + ": original size impossible for its zlib data");
    }
    std::vector<uint8_t> data(e.origSize);
    uint8_t none = 0;  // zlib wants a real pointer even for no room
    uLongf length = e.origSize;
    // Goes in as the input length and comes back as the number of bytes uncompress2 used, which
    // the wholeStream check compares.
    uLong consumed = stored.size();
    const int result = uncompress2(data.empty() ? &none : data.data(), &length,
                                   stored.empty() ? &none : stored.data(), &consumed);
    // The output must fill exactly the original size; a shorter result counts as damage too.
    if (result != Z_OK || length != e.origSize) {
        return Fault(name + ": damaged zlib data");
    }
    if (wholeStream && consumed != stored.size()) {
        return Fault(name + ": zlib stream ends after " + std::to_string(consumed) + " of " +
                     std::to_string(stored.size()) + " stored bytes");
    }
    return data;
}

int64_t KistelArchive::TrailingBytes() const {
    if (!IsOpen()) return 0;
    // The bytes after the last counted entry, clamped so the result is never negative.
    return std::max<int64_t>(FileSize() - EndOfEntries(), 0);
}

std::vector<std::string> KistelArchive::Verify() {
    std::vector<std::string> faults;
    if (!IsOpen()) return {"archive: not open"};
    const auto& entries = directory_->entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& e = entries[i];
        const std::string where = path_ + ": entry " + std::to_string(i) + " \"" + e.name + "\"";
        // Each check only adds a message and the scan carries on, so one call lists every fault it
        // finds.
        if (!IsSafeEntryName(e.name))
            faults.push_back(path_ + ": entry \"" + e.name +
                             "\" has a name that cannot be extracted safely (empty, \".\", \"..\" "
                             "or a path)");
        const int first = Find(e.name);
        // Find returns the first entry with a name, so every later entry with that name gets this
        // message.
        if (first != static_cast<int>(i))
            faults.push_back(where + " repeats the name of entry " + std::to_string(first) +
                             "; readers only ever see the first");
        // Decoded with wholeStream, so stored bytes left unused are a fault. An entry that does
        // not decode skips the checksum.
        const auto data = Decode(e, true);
        if (!data) {
            faults.push_back(data.error());
            continue;
        }
        const auto expected = NoteChecksum(e.note);
        const uint32_t actual = ArchiveCrc32(*data);
        // Only notes that end in a crc32 tag are checked; a note without one passes.
        if (expected && *expected != actual) {
            char text[96];
            std::snprintf(text, sizeof text,
                          ": checksum mismatch (the note says %08x, the contents give %08x)",
                          static_cast<unsigned>(*expected), static_cast<unsigned>(actual));
            faults.push_back(path_ + ": " + e.name + text);
        }
    }
    // After the counted entries the file should end. Whole entries there mean a wrong count.
    const int64_t fileSize = FileSize();
    int64_t position = EndOfEntries();
    int extra = 0;
    ArchiveEntry entry;
    // Walks on from the counted end while whole entries parse. The first that does not parse stops
    // the count, and whatever is left is reported as trailing bytes.
    while (position < fileSize) {
        const auto size = ParseEntry(position, fileSize, &entry);
        if (!size) break;
        ++extra;
        position += *size;
    }
    if (extra > 0)
        faults.push_back(path_ + ": the header counts " + std::to_string(entries.size()) +
                         (entries.size() == 1 ? " entry" : " entries") + ", but the file holds " +
                         std::to_string(extra) + " more");
    if (position < fileSize)
        faults.push_back(path_ + ": " + std::to_string(fileSize - position) +
                         " bytes of trailing data after the last entry");
    return faults;
}

std::string NoteWithChecksum(const std::string& note, uint32_t crc) {
    char tag[24];
    std::snprintf(tag, sizeof tag, "[crc32:%08x]", static_cast<unsigned>(crc));
    // The tag goes at the end, after a space when there is already a note, which is where
    // NoteChecksum looks for it. A crc of 0xab gives "[crc32:000000ab]".
    return note.empty() ? std::string(tag) : note + " " + tag;
}

std::optional<uint32_t> NoteChecksum(const std::string& note) {
    constexpr size_t kTagSize = 16;  // "[crc32:" 8 hex digits "]"
    // Only the last 16 characters are read, and they must be the tag with exactly eight lowercase
    // hex digits. Uppercase digits, or a tag that is not at the end, give nothing.
    if (note.size() < kTagSize) return std::nullopt;
    const std::string tag = note.substr(note.size() - kTagSize);
    if (tag.compare(0, 7, "[crc32:") != 0 || tag.back() != ']') return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 7; i < 15; ++i) {
        const char c = tag[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        // Each digit shifts in four bits: "0000001f" builds 1 at its seventh digit, then 31 at its
        // eighth.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

uint32_t ArchiveCrc32(const std::vector<uint8_t>& bytes) {
    // Starts from zlib's initial value, so the result is the standard CRC-32 of the bytes; an
    // empty vector gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large data in pieces.
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of 1 GiB fit in uInt, and feeding them in order gives the same CRC as a single
        // call.
        const size_t piece = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(crc);
}

const char* ArchiveMethodName(int32_t method) {
    // Matches exact values, while Decode tests bits, so a value with several method bits set is
    // named "unknown" here.
    return MethodName(method);
}
