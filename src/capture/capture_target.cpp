#include "capture/capture_target.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kStagingTag[] = ".partial-";
constexpr size_t kUniqueLetters = 6;  // MakeUniqueDirectory's suffix

// ".NAME.partial-", the start of a staging directory's name.
std::string StagingName(const fs::path& target) {
    std::string name(1, '.');
    name.append(target.filename().string()).append(kStagingTag);
    return name;
}

// The same beside the target.
std::string StagingPrefix(const fs::path& target) {
    return (target.parent_path() / StagingName(target)).string();
}

}  // namespace

Result<void> CaptureTarget::Open(const std::string& path, Names ours) {
    Abandon();
    fs::path target = fs::path(path).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "out/" is "out"
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path real = fs::canonical(target, ec);
        if (ec) {
            return Fail(path + " is a link to " + fs::read_symlink(target, ec).string() +
                        ", which does not exist");
        }
        target = real;
    }
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return Fail("give the capture target by its name, not as " + path);
    }
    path_ = target.string();
    ours_ = std::move(ours);
    if (Result<void> locked = lock_.Acquire(path_); !locked) return locked;
    RemoveStaleStaging();
    Result<std::string> staging = MakeUniqueDirectory(StagingPrefix(target));
    if (!staging) {
        lock_.Release();
        return staging.failure();
    }
    staging_ = std::move(*staging);
    return {};
}

Result<void> CaptureTarget::CommitFile(const std::string& name) {
    std::error_code ec;
    fs::rename(Staged(name), path_, ec);
    if (ec) {
        return Fail("cannot put the capture in place of " + path_ + ": " + ec.message());
    }
    Abandon();
    return {};
}

Result<void> CaptureTarget::CommitDirectory() {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path_, ec);
    if (!fs::exists(status)) {
        fs::rename(staging_, path_, ec);
        if (ec) {
            return Fail("cannot put the capture in place as " + path_ + ": " + ec.message());
        }
        staging_.clear();
        Abandon();
        return {};
    }
    if (!fs::is_directory(status)) {
        return Fail(path_ + " is no longer a directory; the capture is not put in its place");
    }
    // The new directory takes the earlier one's permissions.
    fs::permissions(staging_, fs::status(path_, ec).permissions(), ec);
    const Result<bool> exchanged = ExchangePaths(staging_, path_);
    if (!exchanged) return exchanged.failure();
    if (!*exchanged) {
        // A file system without the exchange: the earlier capture aside, then the new one in.
        // In between the target is missing for a moment, but never half written.
        const Result<std::string> madeAside = MakeUniqueDirectory(StagingPrefix(path_));
        if (!madeAside) return madeAside.failure();
        const std::string& aside = *madeAside;
        fs::rename(path_, aside, ec);
        if (ec) {
            Failure failed{"cannot move the earlier capture " + path_ + " aside: " + ec.message()};
            fs::remove(aside, ec);
            return failed;
        }
        fs::rename(staging_, path_, ec);
        if (ec) {
            Failure failed{"cannot put the capture in place as " + path_ + ": " + ec.message()};
            fs::rename(aside, path_, ec);
            return failed;
        }
        staging_ = aside;
    }
    // staging_ now holds the earlier capture.
    RemoveOurs(staging_);
    staging_.clear();
    Abandon();
    return {};
}

void CaptureTarget::Abandon() {
    if (!staging_.empty()) {
        // Made by this object under a unique name: nothing but this capture writes there.
        std::error_code ec;
        fs::remove_all(staging_, ec);
        staging_.clear();
    }
    lock_.Release();
}

void CaptureTarget::RemoveOurs(const std::string& dir) const {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        if (ours_ && ours_(entry.path().filename().string()) &&
            entry.symlink_status(ec).type() == fs::file_type::regular)
            files.push_back(entry.path());
    }
    for (const fs::path& file : files) fs::remove(file, ec);
    fs::remove(dir, ec);  // only when now empty
}

void CaptureTarget::RemoveStaleStaging() const {
    const fs::path target(path_);
    const std::string prefix = StagingName(target);
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<std::string> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + kUniqueLetters &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            entry.symlink_status(ec).type() == fs::file_type::directory)
            stale.push_back(entry.path().string());
    }
    for (const std::string& dir : stale) RemoveOurs(dir);
}
