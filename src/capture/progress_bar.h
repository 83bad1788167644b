// ProgressBar: the offline capture's progress on a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/timer.h"

// On a terminal, one line on stderr redrawn in place: part name, percent done, frames per
// second, how many times faster than real time that is (the show running at showFps) and the
// time left, the rate measured from the last update with nothing done yet. Redraws at most ten
// times a second, and whenever the part changes. Elsewhere (a log file, a pipe) only one summary
// line, at Finish.
class ProgressBar {
  public:
    enum class Output { kAuto, kTerminal, kSummary };  // kAuto: kTerminal when out is a tty
    explicit ProgressBar(int showFps, std::FILE* out = stderr, const Clock* clock = nullptr,
                         Output output = Output::kAuto);
    void Update(const std::string& part, int64_t done, int64_t total);
    void Finish();  // ends the line
    // realTime: framesPerSecond over the show's frame rate.
    static std::string Format(const std::string& part, double fraction, double framesPerSecond,
                              double realTime, double secondsLeft);

  private:
    int showFps_;
    std::FILE* out_;
    SteadyClock steady_;
    const Clock* clock_;
    double start_ = -1.0;
    double lastDraw_ = -1.0;
    std::string lastPart_;
    size_t lastLength_ = 0;
    bool drawn_ = false;
    bool terminal_;
    int64_t done_ = 0;
    int64_t startDone_ = 0;
    double lastNow_ = 0.0;
};
