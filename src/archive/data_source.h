// DataSource: where the show's data files come from. Each name is looked up in a read-only
// archive first and, failing that, in a directory of loose files on disk. The program opens one
// and hands it to whatever loads data; nothing about it is process-wide.
//
// Damaged archive entries are reported (see SetWarning) and then looked for on disk; loose files
// are read only when they are regular files of at most kMaxDataFileBytes, so a FIFO, device or
// directory of a data file's name can neither hang nor feed the show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/result.h"
#include "image/surface.h"

// The most a data file on disk may hold.
constexpr size_t kMaxDataFileBytes = size_t{256} << 20;

class DataSource {
  public:
    // No archive; loose files from baseDir ("data/" with its trailing slash: names are appended
    // without a separator).
    explicit DataSource(std::string baseDir = "data/") : baseDir_(std::move(baseDir)) {}
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    // Opens the archive at archivePath read-only (a missing archive counts as an empty one, and
    // none is ever created) and takes baseDir as the loose-file directory. Fails, with the
    // source unchanged, when the archive cannot be used or baseDir is longer than 4095
    // characters (the most a path may hold). The archive must be a regular file: a directory,
    // FIFO or device of that name is refused without being read.
    Result<void> Open(const std::string& archivePath, const std::string& baseDir);

    // The whole file. The failure says why: the archive entry's damage, why the disk file was
    // refused (not a regular file, too large, unreadable), or where the file was looked for
    // when it is in neither place ("not in ARCHIVE, nor at PATH").
    Result<std::vector<uint8_t>> Load(const std::string& name);

    // Where Load finds a name, for messages: "ARCHIVE (entry NAME)" for a sound archive entry,
    // else the loose file's path. An entry that Load found damaged counts as absent.
    std::string Origin(const std::string& name) const;

    // Receives the line Load reports when it falls back to the disk copy ("FileLoad() - NAME
    // not found in archive, loading from DIR"); the show hands it to its log. Unset: no report.
    using Report = std::function<void(const char* line)>;
    void SetReport(Report report) { report_ = std::move(report); }
    // Receives one line when an archive entry is damaged (naming the archive, the entry and the
    // damage) before Load tries the disk copy; the show prints it as a warning.
    using Warning = std::function<void(const std::string& line)>;
    void SetWarning(Warning warning) { warning_ = std::move(warning); }

    const KistelArchive& Archive() const { return archive_; }
    const std::string& BaseDir() const { return baseDir_; }

  private:
    std::string NotInArchiveLine(const std::string& name) const;

    KistelArchive archive_;
    std::string baseDir_;
    std::set<std::string> damaged_;  // entries Load could not decode
    Report report_;
    Warning warning_;
};

// Loads the named TGA picture from the source; the failure says why it could not be obtained or,
// for a file that is there, the rule it breaks.
Result<std::unique_ptr<Surface>> LoadTarga(DataSource& source, const std::string& name);

// The message for a picture of a size its user cannot take: "NAME is WxH, needs NEEDS".
std::string PictureSizeError(const std::string& name, const Surface& picture,
                             const std::string& needs);

// "cannot load NAME: REASON" ("cannot load NAME" without a reason).
std::string CannotLoad(const std::string& name, const std::string& reason);
