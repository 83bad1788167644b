#include "lib/archive_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "archive/krel_codec.h"
#include "platform/file_access.h"

namespace {

constexpr int64_t kMaxArchiveSize = std::numeric_limits<int32_t>::max();  // offsets are int32
constexpr size_t kCopyPiece = 65536;

ArchiveDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return ArchiveDate{static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint8_t>(utc.tm_mon),
                       static_cast<uint8_t>(utc.tm_mday)};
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

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Named temporaries are the archive's path, this, and six letters or digits.
constexpr char kTempMark[] = ".kistel-";
constexpr size_t kTempLetters = 6;

std::string TempName(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    uint64_t x =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15u);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = path + kTempMark;
    for (size_t i = 0; i < kTempLetters; ++i) {
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9u;
        x ^= x >> 29;
        name += kLetters[x % (sizeof kLetters - 1)];
    }
    return name;
}

// A new file beside an archive: unnamed (O_TMPFILE, linked in through /proc/self/fd) where the
// system offers that, so that a killed process leaves nothing; else under a fresh TempName.
struct TempFile {
    int fd = -1;
    std::string name;  // empty while the file has no name
};

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool CreateTemp(const std::string& path, mode_t mode, TempFile* temp) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) == 0) {
        temp->fd = ::open(DirectoryOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (temp->fd >= 0) return true;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp->name = TempName(path);
        temp->fd =
            ::open(temp->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (temp->fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    temp->name.clear();
    return false;
}

void DropTemp(TempFile* temp) {
    const int saved = errno;
    if (temp->fd >= 0) ::close(temp->fd);
    if (!temp->name.empty()) ::unlink(temp->name.c_str());
    temp->fd = -1;
    temp->name.clear();
    errno = saved;
}

// Gives an unnamed temporary a TempName, so it can be renamed over the archive.
bool NameTemp(TempFile* temp, const std::string& path) {
    if (!temp->name.empty()) return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TempName(path);
        if (::linkat(AT_FDCWD, ProcPath(temp->fd).c_str(), AT_FDCWD, name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            temp->name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Links the temporary in under `target` unless that exists. 1: linked (the temporary's own
// name is gone); 0: the target exists; -1: failed (errno says why).
int LinkTempAs(TempFile* temp, const std::string& target) {
    const int linked = temp->name.empty() ? ::linkat(AT_FDCWD, ProcPath(temp->fd).c_str(), AT_FDCWD,
                                                     target.c_str(), AT_SYMLINK_FOLLOW)
                                          : ::link(temp->name.c_str(), target.c_str());
    if (linked != 0) return errno == EEXIST ? 0 : -1;
    if (!temp->name.empty()) ::unlink(temp->name.c_str());
    temp->name.clear();
    return 1;
}

// The file a path names: an archive reached through a symbolic link is replaced where the link
// points, so the link stays a link.
std::string FileBehind(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string target = resolved ? resolved : path;
    std::free(resolved);
    return target;
}

// Deletes the named temporaries a killed writer of this archive left behind. Called only by
// the holder of the archive's lock, when no change of the archive can be under way.
void DeleteStaleTemporaries(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const std::string prefix = BaseNameOf(path) + kTempMark;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + kTempLetters || name.compare(0, prefix.size(), prefix))
            continue;
        const std::string full = dir + "/" + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

// Makes a rename in the file's directory durable.
void SyncDirectoryOf(const std::string& path) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void ArchiveWriter::SetFaultHook(std::function<bool(const char* step)> hook) {
    FaultHook() = std::move(hook);
}

bool ArchiveWriter::WriteAll(const void* data, size_t size, int64_t offset) {
    return WriteAt(fd_, data, size, offset);
}

Result<void> ArchiveWriter::Open(const std::string& path) {
    created_ = false;
    auto opened = OpenAs(path, Mode::kWrite, [this](const std::string& p) { return Create(p); });
    if (!opened) return opened;
    // Only a writer holding the lock on the archive reaches here: no temporary of this archive
    // can belong to a running change.
    if (!IsReadOnly()) DeleteStaleTemporaries(FileBehind(path));
    return {};
}

// Writes a new empty archive into a temporary and links it in under the path, never over an
// existing file. True: created, opened and locked; false: the path exists now.
Result<bool> ArchiveWriter::Create(const std::string& path) {
    TempFile temp;
    if (!CreateTemp(path, 0644, &temp))
        return Fault(std::string("cannot open or create: ") + std::strerror(errno));
    header_ = ArchiveHeader{};
    std::memcpy(header_.magic, kArchiveMagic, 8);
    header_.version = kArchiveVersion;
    header_.created = Today();
    header_.modified = header_.created;
    header_.entries = 0;
    uint8_t bytes[kArchiveHeaderSize];
    archive_format::Encode(header_, bytes);
    if (!WriteFully(temp.fd, bytes, sizeof bytes)) {
        DropTemp(&temp);
        return Fault("cannot write a new archive");
    }
    ::flock(temp.fd, LOCK_EX | LOCK_NB);  // nobody else can know the file yet
    const int linked = LinkTempAs(&temp, path);
    if (linked <= 0) {
        const std::string reason = std::strerror(errno);
        DropTemp(&temp);
        if (linked < 0) return Fault("cannot create: " + reason);
        return false;
    }
    fd_ = temp.fd;
    created_ = true;
    return true;
}

Result<void> ArchiveWriter::SetMethod(int32_t method) {
    if (method != METHOD_KREL && method != METHOD_STORED && method != METHOD_ZLIB)
        return Fault("unknown method " + std::to_string(method));
    method_ = method;
    return {};
}

Result<void> ArchiveWriter::Add(const std::string& path, const std::string& note, bool retry) {
    if (!IsOpen()) return Fault("not open");
    if (readOnly_) return Fault("read-only, cannot add " + path);
    std::string unified = path;
    std::replace(unified.begin(), unified.end(), '\\', '/');
    const size_t slash = unified.rfind('/');
    const std::string name = slash == std::string::npos ? unified : unified.substr(slash + 1);
    if (!replacing_ && Find(name) >= 0) return Fault("entry " + name + " exists already");

    // A path written with backslashes as separators names the same file with slashes here.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f && unified != path) f = std::fopen(unified.c_str(), "rb");
    if (!f) return Fault("cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t piece[kCopyPiece];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) {
        if (bytes.size() + n > kMaxArchiveSize) break;
        bytes.insert(bytes.end(), piece, piece + n);
    }
    const bool failed = std::ferror(f) != 0 || n > 0;
    std::fclose(f);
    if (failed) return Fault("cannot read " + path);
    return AddMemory(name, bytes, note, retry);
}

Result<void> ArchiveWriter::AddMemory(const std::string& name, const std::vector<uint8_t>& bytes,
                                      const std::string& note, bool retry) {
    if (!IsOpen()) return Fault("not open");
    if (readOnly_) return Fault("read-only, cannot add " + name);
    if (!IsSafeEntryName(name)) return Fault("unusable entry name \"" + name + "\"");
    if (note.find('\0') != std::string::npos) return Fault(name + ": note holds a NUL");
    const int existing = Find(name);
    if (existing >= 0 && !replacing_) return Fault("entry " + name + " exists already");
    if (bytes.size() > static_cast<size_t>(kMaxArchiveSize)) return Fault(name + ": too large");

    int32_t method = method_;
    std::vector<uint8_t> packed;
    switch (method) {
        case METHOD_KREL:
            packed = KrelCompress(bytes.data(), bytes.size(), progress_);
            if (packed.empty()) return Fault(name + ": krel compression failed");
            break;
        case METHOD_ZLIB: {
            // Room for zlib's worst case, so that tiny and empty files compress too.
            uLongf length = compressBound(bytes.size());
            packed.resize(length);
            uint8_t none = 0;
            if (compress(packed.data(), &length, bytes.empty() ? &none : bytes.data(),
                         bytes.size()) != Z_OK)
                return Fault(name + ": zlib compression failed");
            packed.resize(length);
            break;
        }
        case METHOD_STORED:
            break;
        default:
            return Fault("unknown method " + std::to_string(method));
    }
    if (method != METHOD_STORED && retry && packed.size() > bytes.size()) method = METHOD_STORED;
    const std::vector<uint8_t>& data = method == METHOD_STORED ? bytes : packed;

    const std::string stored = checksums_ ? NoteWithChecksum(note, ArchiveCrc32(bytes)) : note;
    const int64_t entrySize = static_cast<int64_t>(kEntryOverhead + name.size() + stored.size()) +
                              static_cast<int64_t>(data.size());
    EntryHeader h;
    h.entrySize = static_cast<int32_t>(std::min<int64_t>(entrySize, kMaxArchiveSize));
    h.origSize = static_cast<uint32_t>(bytes.size());
    h.storedSize = static_cast<uint32_t>(data.size());
    h.method = method;
    // The header, then name and note, each ending in a NUL.
    std::vector<uint8_t> head(kEntryHeaderSize + name.size() + 1 + stored.size() + 1, 0);
    archive_format::Encode(h, head.data());
    std::memcpy(head.data() + kEntryHeaderSize, name.data(), name.size());
    std::memcpy(head.data() + kEntryHeaderSize + name.size() + 1, stored.data(), stored.size());

    if (existing >= 0) {
        const ArchiveEntry& old = directory_->entries[static_cast<size_t>(existing)];
        if (EndOfEntries() - EntrySize(old) + entrySize > kMaxArchiveSize)
            return Fault(name + ": archive would be too large");
        head.insert(head.end(), data.begin(), data.end());
        return Rewrite(existing, &head);
    }

    const int64_t offset = EndOfEntries();
    if (offset + entrySize > kMaxArchiveSize) return Fault(name + ": archive would be too large");
    ArchiveEntry entry{
        name,          stored, h.storedSize, h.origSize, static_cast<int32_t>(offset),
        ArchiveDate{}, method};
    directory_->entries.push_back(std::move(entry));
    // Bytes after the last entry (a change killed half-way) are overwritten or cut off.
    const bool written =
        WriteAll(head.data(), head.size(), offset) &&
        WriteAll(data.data(), data.size(), offset + static_cast<int64_t>(head.size())) &&
        (FileSize() == offset + entrySize || ::ftruncate(fd_, offset + entrySize) == 0) &&
        WriteHeader();
    if (!written) {
        const std::string reason = std::strerror(errno);
        // Leave the archive as it was before this call.
        directory_->entries.pop_back();
        if (::ftruncate(fd_, offset) == 0) (void)WriteHeader();
        return Fault(name + ": cannot write: " + reason);
    }
    return {};
}

Result<void> ArchiveWriter::Remove(const std::string& name) {
    if (!IsOpen()) return Fault("not open");
    if (readOnly_) return Fault("read-only, cannot remove " + name);
    const int index = Find(name);
    if (index < 0) return Fault("no entry " + name);
    return RemoveAt(index);
}

Result<void> ArchiveWriter::RemoveAt(int index) {
    if (!IsOpen()) return Fault("not open");
    if (readOnly_) return Fault("read-only, cannot remove entries");
    if (!directory_->At(index)) return Fault("no entry at index " + std::to_string(index));
    return Rewrite(index, nullptr);
}

// Writes the archive anew without the entry at `index`, or with `replacement` (a whole encoded
// entry) in its place, and puts the new file in the old one's place once it is complete and on
// disk: an interruption at any point leaves the old archive whole. Entries keep their order;
// bytes after the last entry are not copied.
Result<void> ArchiveWriter::Rewrite(int index, const std::vector<uint8_t>* replacement) {
    const ArchiveEntry* entry = directory_->At(index);
    const int64_t offset = entry->offset;
    const int64_t fileSize = FileSize();
    uint8_t bytes[kEntryHeaderSize];
    if (fileSize < 0 || !ReadAll(bytes, sizeof bytes, offset))
        return Fault(entry->name + ": cannot read its header");
    const int64_t entrySize = archive_format::DecodeEntryHeader(bytes).entrySize;
    if (entrySize != EntrySize(*entry) || offset + entrySize > fileSize)
        return Fault(entry->name + ": header no longer matches the directory");

    if (progress_ && !replacement) {
        char report[96];
        std::snprintf(report, sizeof report, "Offset: 0x%08x\nFilesize: %i\nfh.Entrysize: %i\n",
                      static_cast<unsigned>(offset), static_cast<int>(fileSize),
                      static_cast<int>(entrySize));
        progress_(report);
    }

    const std::string name = entry->name;
    const int64_t end = EndOfEntries();
    ArchiveHeader header = header_;
    header.entries = directory_->Count() - (replacement ? 0 : 1);
    uint8_t headerBytes[kArchiveHeaderSize];
    archive_format::Encode(header, headerBytes);

    const std::string target = FileBehind(path_);
    TempFile temp;
    if (FaultAt("create") || !CreateTemp(target, 0600, &temp))
        return Fault(name + ": cannot create a temporary archive beside " + path_);
    struct stat st {};
    bool ok = ::fstat(fd_, &st) == 0 && ::fchmod(temp.fd, st.st_mode & 07777) == 0;
    ok = ok && !FaultAt("copy") && WriteFully(temp.fd, headerBytes, sizeof headerBytes) &&
         CopyRange(fd_, kArchiveHeaderSize, offset, temp.fd) &&
         (!replacement || WriteFully(temp.fd, replacement->data(), replacement->size())) &&
         CopyRange(fd_, offset + entrySize, end, temp.fd);
    ok = ok && !FaultAt("sync") && ::fsync(temp.fd) == 0;
    // Locked before it gets the archive's name: a writer waiting for the old file finds the
    // new one taken until this object lets it go.
    if (ok) ::flock(temp.fd, LOCK_EX | LOCK_NB);
    ok = ok && !FaultAt("rename") && NameTemp(&temp, target) &&
         ::rename(temp.name.c_str(), target.c_str()) == 0;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        DropTemp(&temp);
        return Fault(name +
                     (replacement ? ": cannot write the archive with the new entry ("
                                  : ": cannot write the archive without it (") +
                     reason + ")");
    }
    SyncDirectoryOf(target);
    // The new file is the archive now; closing the old one lets waiting writers find it.
    ::close(fd_);
    fd_ = temp.fd;
    if (auto loaded = LoadDirectory(); !loaded) {
        Close();
        return loaded;
    }
    return {};
}

Result<void> ArchiveWriter::Extract(const std::string& name, const std::string& directory) {
    if (!IsSafeEntryName(name)) return Fault("refusing to extract \"" + name + "\"");
    if (Find(name) < 0) return Fault("no entry " + name);
    const auto data = Read(name);
    if (!data) return data.failure();
    // Written to a new file of our own and renamed over the name: a link planted at the name
    // is replaced, never followed.
    const std::string target = directory + name;
    std::string temp = directory + ".kistel.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fault(name + ": cannot create a file in " + directory + ": " + std::strerror(errno));
    bool ok = ::fchmod(fd, 0644) == 0 && WriteFully(fd, data->data(), data->size());
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fault(name + ": cannot write " + target + ": " + reason);
    }
    return {};
}

Result<void> ArchiveWriter::WriteHeader() {
    if (!IsOpen()) return Fault("not open");
    if (readOnly_) return Fault("read-only");
    header_.entries = directory_->Count();
    uint8_t bytes[kArchiveHeaderSize];
    archive_format::Encode(header_, bytes);
    if (!WriteAll(bytes, sizeof bytes, 0)) return Fault("cannot write the header");
    return {};
}
