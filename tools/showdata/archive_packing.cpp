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
bool FixCreationDate(const std::string& path, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    const uint8_t date[8] = {0xD0, 0x07, 0, 1, 0xD0, 0x07, 0, 1};  // year 2000, month 0, day 1
    bool ok = f && std::fseek(f, 12, SEEK_SET) == 0 &&
              std::fwrite(date, 1, sizeof date, f) == sizeof date;
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok && error) *error = "cannot date " + path;
    return ok;
}

// Writes every archived file into a new archive at `temp`.
bool BuildArchive(const std::string& temp, const std::vector<DataFile>& files, std::string* error) {
    ArchiveWriter archive;
    if (auto opened = archive.Open(temp); !opened) {
        if (error) *error = opened.error();
        return false;
    }
    for (const DataFile& f : files) {
        if (!f.archived) continue;
        size_t zlib = ZlibSize(f.bytes);
        size_t krel = KrelCompress(f.bytes.data(), f.bytes.size()).size();
        (void)archive.SetMethod(krel < zlib ? METHOD_KREL : METHOD_ZLIB);  // both are methods
        if (auto added = archive.AddMemory(f.name, f.bytes, kNote, true); !added) {
            if (error) *error = added.error();
            return false;
        }
    }
    archive.Close();
    return true;
}

}  // namespace

bool PackArchive(const std::string& path, const std::vector<DataFile>& files, std::string* error) {
    // Build under a temporary name so a failed run never leaves half an archive in place, and
    // remove the temporary whenever the run fails.
    const std::string temp = path + ".new";
    std::error_code ec;
    if (std::filesystem::is_directory(temp, ec)) {
        if (error) *error = "cannot build " + path + ": " + temp + " is a directory";
        return false;
    }
    std::filesystem::remove(temp, ec);
    if (!BuildArchive(temp, files, error) || !FixCreationDate(temp, error)) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        if (error) *error = "cannot replace " + path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool UpdateArchive(const std::string& path, const std::vector<DataFile>& files,
                   std::vector<std::string>* kept, std::string* error) {
    std::error_code ec;
    std::vector<DataFile> merged;
    if (std::filesystem::exists(path, ec)) {
        KistelArchive old;
        if (auto opened = old.OpenReadOnly(path); !opened) {
            if (error) *error = "cannot update " + path + ": " + opened.error();
            return false;
        }
        for (const ArchiveEntry& entry : old.GetDirectory()->entries) {
            const auto fresh = std::find_if(files.begin(), files.end(), [&](const DataFile& f) {
                return f.archived && f.name == entry.name;
            });
            if (fresh != files.end()) {
                merged.push_back(*fresh);
                continue;
            }
            auto bytes = old.Read(entry.name);
            if (!bytes) {
                if (error) *error = "cannot update " + path + ": " + bytes.error();
                return false;
            }
            merged.push_back({entry.name, std::move(*bytes), true});
            if (kept) kept->push_back(entry.name);
        }
    }
    for (const DataFile& f : files) {
        const bool there = std::any_of(merged.begin(), merged.end(),
                                       [&](const DataFile& m) { return m.name == f.name; });
        if (!there) merged.push_back(f);
    }
    return PackArchive(path, merged, error);
}
