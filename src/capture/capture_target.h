// CaptureTarget: where a capture is written until it is complete, and how it then takes the
// target's place.
//
// Open locks the target (a second capture to the same path is refused while the first runs),
// clears what a killed capture left beside it, and creates a new staging directory
// ".NAME.partial-XXXXXX" beside the target; the capture writes only there. Then one step puts
// the result in place:
//   - CommitFile (a video): the staged file is renamed over the target;
//   - CommitDirectory (PNG frames): the staging directory and the target directory exchange
//     places, and the earlier capture, now under the staging name, is removed.
// Until then the target is untouched; destroying the object without a commit removes the
// staging directory. Only names the caller calls its own (`ours`) are ever removed from a
// staging or earlier capture directory; a directory holding anything else is left standing.
// A symbolic link as the target is followed: the capture replaces what it points to.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "platform/file_guard.h"

class CaptureTarget {
  public:
    using Names = std::function<bool(const std::string& name)>;

    CaptureTarget() = default;
    ~CaptureTarget() { Abandon(); }
    CaptureTarget(const CaptureTarget&) = delete;
    CaptureTarget& operator=(const CaptureTarget&) = delete;

    // Fails when the target cannot be resolved, another capture holds its lock or the staging
    // directory cannot be made beside it.
    Result<void> Open(const std::string& path, Names ours);

    // The target after following a link, without a trailing slash.
    const std::string& Path() const { return path_; }
    // A file inside the staging directory.
    std::string Staged(const std::string& name) const { return staging_ + "/" + name; }

    Result<void> CommitFile(const std::string& name);
    Result<void> CommitDirectory();

    // Removes the staging directory (also done by the destructor) and releases the lock.
    void Abandon();

  private:
    // Removes the caller's files from dir, then dir itself when that left it empty.
    void RemoveOurs(const std::string& dir) const;
    void RemoveStaleStaging() const;

    std::string path_;
    std::string staging_;
    Names ours_;
    PathLock lock_;
};
