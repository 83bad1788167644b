/*
 * Puts a capture into the target's place only once it is complete. Open resolves and locks the
 * target, clears staging directories that a killed run left beside it, and makes a fresh one.
 * CommitFile or CommitDirectory then moves the result in. Abandon, which runs after each commit
 * that succeeded and from the destructor, deletes any staging directory still recorded and drops
 * the lock. Anything outside the fresh staging directory is deleted only through RemoveOurs, which
 * removes just the regular files that the caller's `ours` predicate accepts.
 */
#include "capture/capture_target.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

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

bool CaptureTarget::Open(const std::string& path, Names ours, std::string* error) {
    // Abandon runs first, so reopening the same object drops an earlier staging directory and
    // lock.
    Abandon();
    fs::path target = fs::path(path).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();  // "out/" is "out"
    std::error_code ec;
    // A link is resolved so that the lock, the staging directory and the commit all act on what it
    // points to. A dangling link fails here because canonical needs the target to exist.
    if (fs::is_symlink(target, ec)) {
        const fs::path real = fs::canonical(target, ec);
        if (ec) {
            SetError(error, path + " is a link to " + fs::read_symlink(target, ec).string() +
                                ", which does not exist");
            return false;
        }
        target = real;
    }
    const std::string name = target.filename().string();
    // Paths such as "/", "." or ".." give no file name to build a staging name from.
    if (name.empty() || name == "." || name == "..") {
        SetError(error, "give the capture target by its name, not as " + path);
        return false;
    }
    path_ = target.string();
    ours_ = std::move(ours);
    // The lock is taken before the parent's staging directories are swept, so two captures of one
    // target cannot delete each other's live staging directory.
    if (Result<void> locked = lock_.Acquire(path_); !locked) {
        SetError(error, locked.error());
        return false;
    }
    RemoveStaleStaging();
    Result<std::string> staging = MakeUniqueDirectory(StagingPrefix(target));
    if (!staging) {
        SetError(error, staging.error());
        lock_.Release();
        return false;
    }
    staging_ = std::move(*staging);
    return true;
}

bool CaptureTarget::CommitFile(const std::string& name, std::string* error) {
    std::error_code ec;
    // rename replaces an existing file at path_ in one step. On failure the staging directory
    // stays until Abandon or the destructor removes it.
    fs::rename(Staged(name), path_, ec);
    if (ec) {
        SetError(error, "cannot put the capture in place of " + path_ + ": " + ec.message());
        return false;
    }
    // The staged file has been moved out, so Abandon deletes only the staging directory itself and
    // frees the lock.
    Abandon();
    return true;
}

bool CaptureTarget::CommitDirectory(std::string* error) {
    std::error_code ec;
    // symlink_status is used so a link placed at path_ after Open is not followed; a link counts
    // as existing but not as a directory.
    const fs::file_status status = fs::symlink_status(path_, ec);
    if (!fs::exists(status)) {
        // With no earlier target, the staging directory itself is renamed into place. staging_ is
        // then cleared so Abandon does not delete the result.
        fs::rename(staging_, path_, ec);
        if (ec) {
            SetError(error, "cannot put the capture in place as " + path_ + ": " + ec.message());
            return false;
        }
        staging_.clear();
        Abandon();
        return true;
    }
    if (!fs::is_directory(status)) {
        SetError(error, path_ + " is no longer a directory; the capture is not put in its place");
        return false;
    }
    // The new directory takes the earlier one's permissions.
    fs::permissions(staging_, fs::status(path_, ec).permissions(), ec);
    // An error is reported as a failure. A value of false means the file system offers no
    // exchange, and true means the two names have already swapped.
    const Result<bool> exchanged = ExchangePaths(staging_, path_);
    if (!exchanged) {
        SetError(error, exchanged.error());
        return false;
    }
    if (!*exchanged) {
        // A file system without the exchange: the earlier capture aside, then the new one in.
        // In between the target is missing for a moment, but never half written.
        const Result<std::string> madeAside = MakeUniqueDirectory(StagingPrefix(path_));
        if (!madeAside) {
            SetError(error, madeAside.error());
            return false;
        }
        const std::string& aside = *madeAside;
        fs::rename(path_, aside, ec);
        if (ec) {
            SetError(error, "cannot move the earlier capture " + path_ + " aside: " + ec.message());
            // Only the empty aside directory made above is removed; the earlier capture was never
            // moved.
            fs::remove(aside, ec);
            return false;
        }
        fs::rename(staging_, path_, ec);
        if (ec) {
            SetError(error, "cannot put the capture in place as " + path_ + ": " + ec.message());
            // The earlier capture is put back, so a failure here leaves the target as it was.
            fs::rename(aside, path_, ec);
            return false;
        }
        staging_ = aside;
    }
    // staging_ now holds the earlier capture.
    RemoveOurs(staging_);
    staging_.clear();
    Abandon();
    return true;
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
    // Entries are collected first and removed afterwards, so the directory does not change while
    // it is iterated. Without an `ours` predicate nothing is collected, and links or
    // subdirectories are never removed even when their names match.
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
    // A bare name has no parent path, so its siblings are looked for in the current directory.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<std::string> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        // Only the exact prefix followed by six letters matches, and only as a real directory. A
        // name that merely starts with the prefix, or a link, is left alone.
        if (name.size() == prefix.size() + kUniqueLetters &&
            name.compare(0, prefix.size(), prefix) == 0 &&
            entry.symlink_status(ec).type() == fs::file_type::directory)
            stale.push_back(entry.path().string());
    }
    for (const std::string& dir : stale) RemoveOurs(dir);
}
