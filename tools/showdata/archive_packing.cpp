#include "archive_packing.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "archive/archive.h"
#include "archive/krel_codec.h"
#include "lib/archive_writer.h"

namespace {

// The note every entry carries.
constexpr const char* kNote = "made by showdata";

// The size zlib's compress() at its default level gives, the archive's zlib method.
size_t ZlibSize(const std::vector<uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK)
        return SIZE_MAX;
    return size;
}

// The archive header records the day the archive was created (offsets 12 and 16). A fixed
// day, the first of January 2000, keeps the file the same whenever it is made.
Result<void> FixCreationDate(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    const uint8_t date[8] = {0xD0, 0x07, 0, 1, 0xD0, 0x07, 0, 1};  // year 2000, month 0, day 1
    bool ok = f && std::fseek(f, 12, SEEK_SET) == 0 &&
              std::fwrite(date, 1, sizeof date, f) == sizeof date;
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) return Fail("cannot date " + path);
    return {};
}

// Writes every archived file into a new archive at `temp`.
Result<void> BuildArchive(const std::string& temp, const std::vector<DataFile>& files) {
    ArchiveWriter archive;
    if (auto opened = archive.Open(temp); !opened) return Fail(opened.error());
    for (const DataFile& f : files) {
        if (!f.archived) continue;
        size_t zlib = ZlibSize(f.bytes);
        size_t krel = KrelCompress(f.bytes.data(), f.bytes.size()).size();
        (void)archive.SetMethod(krel < zlib ? METHOD_KREL : METHOD_ZLIB);  // both are methods
        if (auto added = archive.AddMemory(f.name, f.bytes, kNote, true); !added)
            return Fail(added.error());
    }
    archive.Close();
    return {};
}

}  // namespace

Result<void> PackArchive(const std::string& path, const std::vector<DataFile>& files) {
    // Build under a temporary name so a failed run never leaves half an archive in place, and
    // remove the temporary whenever the run fails.
    const std::string temp = path + ".new";
    std::error_code ec;
    if (std::filesystem::is_directory(temp, ec))
        return Fail("cannot build " + path + ": " + temp + " is a directory");
    std::filesystem::remove(temp, ec);
    Result<void> built = BuildArchive(temp, files);
    if (built) built = FixCreationDate(temp);
    if (!built) {
        std::filesystem::remove(temp, ec);
        return built;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        Failure failed{"cannot replace " + path + ": " + ec.message()};
        std::filesystem::remove(temp, ec);
        return failed;
    }
    return {};
}

Result<std::vector<std::string>> UpdateArchive(const std::string& path,
                                               const std::vector<DataFile>& files) {
    std::error_code ec;
    std::vector<DataFile> merged;
    std::vector<std::string> kept;
    if (std::filesystem::exists(path, ec)) {
        KistelArchive old;
        if (auto opened = old.OpenReadOnly(path); !opened)
            return Fail("cannot update " + path + ": " + opened.error());
        for (const ArchiveEntry& entry : old.GetDirectory()->entries) {
            const auto fresh = std::find_if(files.begin(), files.end(), [&](const DataFile& f) {
                return f.archived && f.name == entry.name;
            });
            if (fresh != files.end()) {
                merged.push_back(*fresh);
                continue;
            }
            auto bytes = old.Read(entry.name);
            if (!bytes) return Fail("cannot update " + path + ": " + bytes.error());
            merged.push_back({entry.name, std::move(*bytes), true});
            kept.push_back(entry.name);
        }
    }
    for (const DataFile& f : files) {
        const bool there = std::any_of(merged.begin(), merged.end(),
                                       [&](const DataFile& m) { return m.name == f.name; });
        if (!there) merged.push_back(f);
    }
    if (Result<void> packed = PackArchive(path, merged); !packed) return packed.failure();
    return kept;
}
