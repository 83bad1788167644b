#include "archive/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "archive/krel_codec.h"

KistelArchive g_archive;

namespace {

constexpr int64_t kMaxArchiveSize = std::numeric_limits<int32_t>::max();  // offsets are int32
constexpr size_t kCopyPiece = 65536;
// Deflate cannot expand data by more than about 1032 to 1; a larger claim is damage.
constexpr uint64_t kZlibMaxRatio = 1032;

ArchiveDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return ArchiveDate{static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint8_t>(utc.tm_mon),
                       static_cast<uint8_t>(utc.tm_mday)};
}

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

int64_t EntrySize(const ArchiveEntry& e) {
    return static_cast<int64_t>(kEntryOverhead) + static_cast<int64_t>(e.name.size()) +
           static_cast<int64_t>(e.note.size()) + e.storedSize;
}

bool WriteFully(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Appends bytes [from, to) of `in` to `out`.
bool CopyRange(int in, int64_t from, int64_t to, int out) {
    std::vector<uint8_t> piece(kCopyPiece);
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(to - from, kCopyPiece));
        const ssize_t n = ::pread(in, piece.data(), want, from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !WriteFully(out, piece.data(), static_cast<size_t>(n))) return false;
        from += n;
    }
    return true;
}

// Makes a rename in the file's directory durable.
void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::function<bool(const char*)>& FaultHook() {
    static std::function<bool(const char*)> hook;
    return hook;
}

bool FaultAt(const char* step) {
    return FaultHook() && FaultHook()(step);
}

}  // namespace

void KistelArchive::SetFaultHook(std::function<bool(const char* step)> hook) {
    FaultHook() = std::move(hook);
}

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool KistelArchive::Fail(std::string message) {
    error_ = (path_.empty() ? std::string("archive") : path_) + ": " + std::move(message);
    return false;
}

bool KistelArchive::ReadAll(void* data, size_t size, int64_t offset) const {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd_, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool KistelArchive::WriteAll(const void* data, size_t size, int64_t offset) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

int64_t KistelArchive::FileSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t KistelArchive::EndOfEntries() const {
    if (!directory_ || directory_->entries.empty()) return static_cast<int64_t>(kArchiveHeaderSize);
    const ArchiveEntry& last = directory_->entries.back();
    return last.offset + EntrySize(last);
}

bool KistelArchive::Open(const std::string& path) {
    return Open(path, false);
}

bool KistelArchive::OpenReadOnly(const std::string& path) {
    return Open(path, true);
}

bool KistelArchive::Open(const std::string& path, bool readOnly) {
    Close();
    error_.clear();
    created_ = false;
    readOnly_ = false;
    path_ = path;

    int fd = readOnly ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) readOnly_ = true;
    }
    if (fd < 0 && !readOnly) {
        // Only ever a new file: an existing one that merely failed to open is not truncated.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) created_ = true;
    }
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        path_.clear();
        error_ = path + ": cannot open or create: " + reason;
        return false;
    }
    fd_ = fd;
    directory_ = std::make_unique<ArchiveDirectory>();

    if (created_) {
        header_ = ArchiveHeader{};
        std::memcpy(header_.magic, kArchiveMagic, 8);
        header_.version = kArchiveVersion;
        header_.created = Today();
        header_.modified = header_.created;
        header_.entries = 0;
        uint8_t bytes[kArchiveHeaderSize];
        archive_format::Encode(header_, bytes);
        if (!WriteAll(bytes, sizeof bytes, 0)) {
            Close();
            ::unlink(path.c_str());
            error_ = path + ": cannot write a new archive";
            return false;
        }
        return true;
    }

    uint8_t bytes[kArchiveHeaderSize];
    if (!ReadAll(bytes, sizeof bytes, 0)) {
        Close();
        error_ = path + ": not an archive (shorter than its header)";
        return false;
    }
    header_ = archive_format::DecodeArchiveHeader(bytes);
    if (std::memcmp(header_.magic, kArchiveMagic, 8) != 0 || header_.version != kArchiveVersion) {
        Close();
        error_ = path + ": not an archive";
        return false;
    }
    const int64_t fileSize = FileSize();
    if (fileSize < 0 || fileSize > kMaxArchiveSize) {
        Close();
        error_ = path + ": too large for an archive";
        return false;
    }
    if (!WalkDirectory(fileSize)) {
        const std::string message = error_;
        Close();
        error_ = message;
        return false;
    }
    return true;
}

// Reads the chain of entries. Every size is checked against the file before it is used,
// so a damaged directory is refused instead of being read past its end.
bool KistelArchive::WalkDirectory(int64_t fileSize) {
    if (header_.entries < 0) return Fail("damaged: negative entry count");
    const int64_t most = (fileSize - static_cast<int64_t>(kArchiveHeaderSize)) /
                         static_cast<int64_t>(kEntryOverhead);
    directory_->entries.reserve(static_cast<size_t>(std::min<int64_t>(header_.entries, most)));
    int64_t position = static_cast<int64_t>(kArchiveHeaderSize);
    std::vector<char> names;
    for (int32_t i = 0; i < header_.entries; ++i) {
        const std::string where = "damaged: entry " + std::to_string(i) + " ";
        uint8_t bytes[kEntryHeaderSize];
        if (position + static_cast<int64_t>(kEntryHeaderSize) > fileSize ||
            !ReadAll(bytes, sizeof bytes, position))
            return Fail(where + "lies past the end of the file");
        const EntryHeader h = archive_format::DecodeEntryHeader(bytes);
        const int64_t entrySize = h.entrySize;
        if (entrySize < static_cast<int64_t>(kEntryOverhead) + h.storedSize)
            return Fail(where + "is smaller than its data");
        if (position + entrySize > fileSize) return Fail(where + "runs past the end of the file");
        const size_t blockSize =
            static_cast<size_t>(entrySize - h.storedSize - static_cast<int64_t>(kEntryHeaderSize));
        names.resize(blockSize);
        if (!ReadAll(names.data(), blockSize, position + static_cast<int64_t>(kEntryHeaderSize)))
            return Fail(where + "cannot be read");
        // The name block is exactly name, NUL, note, NUL: the data follows right after it.
        const auto firstNul = std::find(names.begin(), names.end(), '\0');
        const auto secondNul =
            firstNul == names.end() ? names.end() : std::find(firstNul + 1, names.end(), '\0');
        if (secondNul == names.end() || secondNul + 1 != names.end())
            return Fail(where + "has a damaged name block");

        ArchiveEntry entry;
        entry.name.assign(names.begin(), firstNul);
        entry.note.assign(firstNul + 1, secondNul);
        entry.storedSize = h.storedSize;
        entry.origSize = h.origSize;
        entry.offset = static_cast<int32_t>(position);
        entry.date = h.date;
        entry.method = h.method;
        directory_->entries.push_back(std::move(entry));
        position += entrySize;
    }
    return true;
}

bool KistelArchive::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    directory_.reset();
    path_.clear();
    return true;
}

int KistelArchive::Find(const std::string& name) const {
    if (!directory_) return -1;
    for (int i = 0; i < directory_->Count(); ++i)
        if (directory_->entries[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

uint32_t KistelArchive::GetSize(const std::string& name) const {
    const int index = Find(name);
    return index < 0 ? 0xFFFFFFFFu : directory_->entries[static_cast<size_t>(index)].origSize;
}

std::optional<std::vector<uint8_t>> KistelArchive::Read(const std::string& name) {
    const int index = Find(name);
    if (index < 0) {
        Fail("no entry " + name);
        return std::nullopt;
    }
    const ArchiveEntry& e = directory_->entries[static_cast<size_t>(index)];
    const int64_t dataStart = e.offset + EntrySize(e) - e.storedSize;

    if (e.method & METHOD_STORED) {
        if (e.origSize != e.storedSize) {
            Fail(name + ": stored entry whose sizes differ");
            return std::nullopt;
        }
        std::vector<uint8_t> data(e.origSize);
        if (!ReadAll(data.data(), data.size(), dataStart)) {
            Fail(name + ": cannot read the stored data");
            return std::nullopt;
        }
        return data;
    }
    if (!(e.method & (METHOD_KREL | METHOD_ZLIB))) {
        Fail(name + ": unknown method " + std::to_string(e.method));
        return std::nullopt;
    }

    std::vector<uint8_t> stored(e.storedSize);
    if (!ReadAll(stored.data(), stored.size(), dataStart)) {
        Fail(name + ": cannot read the stored data");
        return std::nullopt;
    }
    if (e.method & METHOD_KREL) {
        auto data = KrelDecompress(stored.data(), stored.size());
        if (!data) {
            Fail(name + ": damaged krel stream");
            return std::nullopt;
        }
        if (data->size() != e.origSize) {
            Fail(name + ": krel stream holds " + std::to_string(data->size()) +
                 " bytes, the entry " + std::to_string(e.origSize));
            return std::nullopt;
        }
        return data;
    }
    if (e.origSize > uint64_t{e.storedSize} * kZlibMaxRatio + 64) {
        Fail(name + ": original size impossible for its zlib data");
        return std::nullopt;
    }
    std::vector<uint8_t> data(e.origSize);
    uint8_t none = 0;  // zlib wants a real pointer even for no room
    uLongf length = e.origSize;
    const int result = uncompress(data.empty() ? &none : data.data(), &length,
                                  stored.empty() ? &none : stored.data(), stored.size());
    if (result != Z_OK || length != e.origSize) {
        Fail(name + ": damaged zlib data");
        return std::nullopt;
    }
    return data;
}

bool KistelArchive::SetMethod(int32_t method) {
    if (method != METHOD_KREL && method != METHOD_STORED && method != METHOD_ZLIB)
        return Fail("unknown method " + std::to_string(method));
    method_ = method;
    return true;
}

bool KistelArchive::Add(const std::string& path, const std::string& note, bool retry) {
    if (!IsOpen()) return Fail("not open");
    if (readOnly_) return Fail("read-only, cannot add " + path);
    std::string unified = path;
    std::replace(unified.begin(), unified.end(), '\\', '/');
    const size_t slash = unified.rfind('/');
    const std::string name = slash == std::string::npos ? unified : unified.substr(slash + 1);
    if (Find(name) >= 0) return Fail("entry " + name + " exists already");

    // A path written with backslashes as separators names the same file with slashes here.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f && unified != path) f = std::fopen(unified.c_str(), "rb");
    if (!f) return Fail("cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t piece[kCopyPiece];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) {
        if (bytes.size() + n > kMaxArchiveSize) break;
        bytes.insert(bytes.end(), piece, piece + n);
    }
    const bool failed = std::ferror(f) != 0 || n > 0;
    std::fclose(f);
    if (failed) return Fail("cannot read " + path);
    return AddMemory(name, bytes, note, retry);
}

bool KistelArchive::AddMemory(const std::string& name, const std::vector<uint8_t>& bytes,
                              const std::string& note, bool retry) {
    if (!IsOpen()) return Fail("not open");
    if (readOnly_) return Fail("read-only, cannot add " + name);
    if (!IsSafeEntryName(name)) return Fail("unusable entry name \"" + name + "\"");
    if (note.find('\0') != std::string::npos) return Fail(name + ": note holds a NUL");
    if (Find(name) >= 0) return Fail("entry " + name + " exists already");
    if (bytes.size() > static_cast<size_t>(kMaxArchiveSize)) return Fail(name + ": too large");

    int32_t method = method_;
    std::vector<uint8_t> packed;
    switch (method) {
        case METHOD_KREL:
            packed = KrelCompress(bytes.data(), bytes.size(), progress_);
            if (packed.empty()) return Fail(name + ": krel compression failed");
            break;
        case METHOD_ZLIB: {
            // Room for zlib's worst case, so that tiny and empty files compress too.
            uLongf length = compressBound(bytes.size());
            packed.resize(length);
            uint8_t none = 0;
            if (compress(packed.data(), &length, bytes.empty() ? &none : bytes.data(),
                         bytes.size()) != Z_OK)
                return Fail(name + ": zlib compression failed");
            packed.resize(length);
            break;
        }
        case METHOD_STORED:
            break;
        default:
            return Fail("unknown method " + std::to_string(method));
    }
    if (method != METHOD_STORED && retry && packed.size() > bytes.size()) method = METHOD_STORED;
    const std::vector<uint8_t>& data = method == METHOD_STORED ? bytes : packed;

    const int64_t offset = EndOfEntries();
    const int64_t entrySize = static_cast<int64_t>(kEntryOverhead + name.size() + note.size()) +
                              static_cast<int64_t>(data.size());
    if (offset + entrySize > kMaxArchiveSize) return Fail(name + ": archive would be too large");

    EntryHeader h;
    h.entrySize = static_cast<int32_t>(entrySize);
    h.origSize = static_cast<uint32_t>(bytes.size());
    h.storedSize = static_cast<uint32_t>(data.size());
    h.method = method;
    std::vector<uint8_t> head(kEntryHeaderSize);
    archive_format::Encode(h, head.data());
    head.insert(head.end(), name.begin(), name.end());
    head.push_back(0);
    head.insert(head.end(), note.begin(), note.end());
    head.push_back(0);

    ArchiveEntry entry{name,          note,  h.storedSize, h.origSize, static_cast<int32_t>(offset),
                       ArchiveDate{}, method};
    directory_->entries.push_back(std::move(entry));
    const bool written =
        WriteAll(head.data(), head.size(), offset) &&
        WriteAll(data.data(), data.size(), offset + static_cast<int64_t>(head.size())) &&
        (FileSize() == offset + entrySize || ::ftruncate(fd_, offset + entrySize) == 0) &&
        WriteHeader();
    if (!written) {
        // Leave the archive as it was before this call.
        directory_->entries.pop_back();
        if (::ftruncate(fd_, offset) == 0) WriteHeader();
        return Fail(name + ": cannot write: " + std::strerror(errno));
    }
    return true;
}

bool KistelArchive::Remove(const std::string& name) {
    if (!IsOpen()) return Fail("not open");
    if (readOnly_) return Fail("read-only, cannot remove " + name);
    const int index = Find(name);
    if (index < 0) return Fail("no entry " + name);
    return RemoveAt(index);
}

bool KistelArchive::RemoveAt(int index) {
    if (!IsOpen()) return Fail("not open");
    if (readOnly_) return Fail("read-only, cannot remove entries");
    const ArchiveEntry* entry = directory_->At(index);
    if (!entry) return Fail("no entry at index " + std::to_string(index));

    const int64_t offset = entry->offset;
    const int64_t fileSize = FileSize();
    uint8_t bytes[kEntryHeaderSize];
    if (fileSize < 0 || !ReadAll(bytes, sizeof bytes, offset))
        return Fail(entry->name + ": cannot read its header");
    const int64_t entrySize = archive_format::DecodeEntryHeader(bytes).entrySize;
    if (entrySize != EntrySize(*entry) || offset + entrySize > fileSize)
        return Fail(entry->name + ": header no longer matches the directory");

    if (progress_) {
        char report[96];
        std::snprintf(report, sizeof report, "Offset: 0x%08x\nFilesize: %i\nfh.Entrysize: %i\n",
                      static_cast<unsigned>(offset), static_cast<int>(fileSize),
                      static_cast<int>(entrySize));
        progress_(report);
    }

    // The new archive is written beside the old one and renamed over it only when complete
    // and on disk: an interruption at any point leaves the old archive whole.
    const std::string name = entry->name;
    const std::string path = path_;
    ArchiveHeader header = header_;
    header.entries = directory_->Count() - 1;
    uint8_t headerBytes[kArchiveHeaderSize];
    archive_format::Encode(header, headerBytes);

    std::string temp = path + ".XXXXXX";
    const int out = FaultAt("create") ? -1 : ::mkstemp(temp.data());
    if (out < 0) return Fail(name + ": cannot create a temporary archive beside " + path);
    struct stat st {};
    bool ok = ::fstat(fd_, &st) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
    ok = ok && !FaultAt("copy") && WriteFully(out, headerBytes, sizeof headerBytes) &&
         CopyRange(fd_, kArchiveHeaderSize, offset, out) &&
         CopyRange(fd_, offset + entrySize, fileSize, out);
    ok = ok && !FaultAt("sync") && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ok = ok && !FaultAt("rename") && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(name + ": cannot write the archive without it (" + reason + ")");
    }
    SyncDirectoryOf(path);
    // The open descriptor still reads the old file: open the new one.
    if (!Open(path)) return false;
    return true;
}

bool KistelArchive::Extract(const std::string& name, const std::string& directory) {
    if (!IsSafeEntryName(name)) return Fail("refusing to extract \"" + name + "\"");
    if (Find(name) < 0) return Fail("no entry " + name);
    const auto data = Read(name);
    if (!data) return false;
    // Written to a new file of our own and renamed over the name: a link planted at the name
    // is replaced, never followed.
    const std::string target = directory + name;
    std::string temp = directory + ".kistel.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(name + ": cannot create a file in " + directory + ": " + std::strerror(errno));
    bool ok = ::fchmod(fd, 0644) == 0 && WriteFully(fd, data->data(), data->size());
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(name + ": cannot write " + target + ": " + reason);
    }
    return true;
}

bool KistelArchive::WriteHeader() {
    if (!IsOpen()) return Fail("not open");
    if (readOnly_) return Fail("read-only");
    header_.entries = directory_->Count();
    uint8_t bytes[kArchiveHeaderSize];
    archive_format::Encode(header_, bytes);
    if (!WriteAll(bytes, sizeof bytes, 0)) return Fail("cannot write the header");
    return true;
}

const char* ArchiveMethodName(int32_t method) {
    return MethodName(method);
}
