// LogCapture: every line a log says while the object lives, for tests of what the show logs.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "show/log.h"

namespace fixtures {

// Captures every line of `log` while alive.
class LogCapture {
  public:
    explicit LogCapture(Log& log)
        : log_(log),
          id_(log.AddObserver([this](const std::string& line) { lines_.push_back(line); })) {}
    ~LogCapture() { log_.RemoveObserver(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& line) const { return Find(line) >= 0; }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }
    // Index of the first line equal to `line` at or after `from`, or -1.
    int Find(const std::string& line, int from = 0) const {
        for (size_t i = static_cast<size_t>(std::max(from, 0)); i < lines_.size(); ++i)
            if (lines_[i] == line) return static_cast<int>(i);
        return -1;
    }

  private:
    Log& log_;
    std::vector<std::string> lines_;
    int id_;
};

}  // namespace fixtures
