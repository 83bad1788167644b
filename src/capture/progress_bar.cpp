#include "capture/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

ProgressBar::ProgressBar(std::FILE* out, const Clock* clock, Output output)
    : out_(out),
      clock_(clock ? clock : &steady_),
      terminal_(output == Output::kTerminal ||
                (output == Output::kAuto && isatty(fileno(out)) == 1)) {}

std::string ProgressBar::Format(const std::string& part, double fraction, double framesPerSecond,
                                double secondsLeft) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    std::string left = "--:--";
    if (secondsLeft >= 0 && secondsLeft < 360000) {
        int seconds = static_cast<int>(secondsLeft + 0.5);
        char text[16];
        std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
        left = text;
    }
    constexpr int kBarWidth = 24;
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(kBarWidth + 2, '.');
    bar.front() = '[';
    bar.back() = ']';
    std::fill(bar.begin() + 1, bar.begin() + 1 + filled, '#');
    char line[160];
    std::snprintf(line, sizeof(line), "%-12.12s %s %5.1f%% %7.1f frames/s  %s left", part.c_str(),
                  bar.c_str(), fraction * 100.0, framesPerSecond, left.c_str());
    return line;
}

void ProgressBar::Update(const std::string& part, int64_t done, int64_t total) {
    const double now = clock_->Now();
    if (start_ < 0) start_ = now;
    done_ = done;
    lastNow_ = now;
    if (!terminal_) return;
    const bool last = done >= total;
    if (drawn_ && part == lastPart_ && !last && now - lastDraw_ < 0.1) return;
    lastDraw_ = now;
    lastPart_ = part;
    const double elapsed = now - start_;
    const double fps = elapsed > 0 ? done / elapsed : 0.0;
    const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
    const double left = fps > 0 ? (total - done) / fps : -1.0;
    std::string line = Format(part, fraction, fps, left);
    // Pad over the rest of a longer previous line.
    const size_t length = line.size();
    if (length < lastLength_) line.append(lastLength_ - length, ' ');
    lastLength_ = length;
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (!terminal_ && start_ >= 0) {
        const double elapsed = lastNow_ - start_;
        std::fprintf(out_, "capture: %lld frames in %.1f s, %.1f frames/s\n",
                     static_cast<long long>(done_), elapsed,
                     elapsed > 0 ? static_cast<double>(done_) / elapsed : 0.0);
        std::fflush(out_);
        start_ = -1.0;
        return;
    }
    if (!drawn_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
    lastLength_ = 0;
}
