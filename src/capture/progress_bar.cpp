/*
 * Shows the capture's progress as one redrawn line on a terminal, or otherwise as a single summary
 * line at the end. Update records the latest count and time on every call and restarts the rate's
 * starting point while nothing is done. It redraws only when the throttle allows. Finish either
 * prints the summary from those records or ends the drawn line. Format is the pure text layout
 * that Update draws.
 */
#include "capture/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/terminal.h"

ProgressBar::ProgressBar(int showFps, std::FILE* out, const Clock* clock, Output output)
    : showFps_(showFps > 0 ? showFps : 1),
      out_(out),
      clock_(clock ? clock : &steady_),
      terminal_(output == Output::kTerminal || (output == Output::kAuto && IsTerminal(out))) {}

std::string ProgressBar::Format(const std::string& part, double fraction, double framesPerSecond,
                                double realTime, double secondsLeft) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    std::string left = "--:--";
    // A negative value means the rate is unknown, and 60000 s or more is shown as unknown too.
    // Rounding: 89.6 s becomes 90 and shows as "1:30".
    if (secondsLeft >= 0 && secondsLeft < 60000) {
        int seconds = static_cast<int>(secondsLeft + 0.5);
        char text[16];
        std::snprintf(text, sizeof(text), "%d:%02d", seconds / 60, seconds % 60);
        left = text;
    }
    // Under 80 columns, so the line never wraps on a terminal and \r redraws it.
    constexpr int kBarWidth = 16;
    // The value is truncated, so the bar shows all 16 '#' only at 100%; a fraction of 0.99 gives
    // 15.
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(kBarWidth + 2, '.');
    bar.front() = '[';
    bar.back() = ']';
    std::fill(bar.begin() + 1, bar.begin() + 1 + filled, '#');
    char line[160];
    // %-12.12s pads or cuts the part name to exactly 12 columns. The min calls keep the numbers
    // within their field widths.
    std::snprintf(line, sizeof(line), "%-12.12s %s %5.1f%% %6.1f fps %5.2fx real time  %s left",
                  part.c_str(), bar.c_str(), fraction * 100.0, std::min(framesPerSecond, 9999.9),
                  std::min(realTime, 99.99), left.c_str());
    return line;
}

void ProgressBar::Update(const std::string& part, int64_t done, int64_t total) {
    const double now = clock_->Now();
    if (start_ < 0 || done == 0) {
        // The rate counts the frames done since the clock started; while none is done (a
        // range's lead-in: the loading and the frames before it) it starts again.
        start_ = now;
        startDone_ = done;
    }
    done_ = done;
    lastNow_ = now;
    if (!terminal_) return;
    const bool last = done >= total;
    // A redraw is skipped within 0.1 s of the previous one unless nothing was drawn yet, the part
    // changed or the last frame was reached.
    if (drawn_ && part == lastPart_ && !last && now - lastDraw_ < 0.1) return;
    lastDraw_ = now;
    lastPart_ = part;
    const double elapsed = now - start_;
    // Example: 300 frames 2 s after the start give 150 fps. At a showFps of 60 that is 2.5x real
    // time, and with 900 frames left, 6 s remain.
    const double fps = elapsed > 0 ? (done - startDone_) / elapsed : 0.0;
    const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
    const double left = fps > 0 ? (total - done) / fps : -1.0;
    std::string line = Format(part, fraction, fps, fps / showFps_, left);
    // Pad over the rest of a longer previous line.
    const size_t length = line.size();
    if (length < lastLength_) line.append(lastLength_ - length, ' ');
    lastLength_ = length;
    std::fprintf(out_, "\r%s", line.c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::Finish() {
    // Summary mode prints once and then resets start_, so a second Finish prints nothing.
    if (!terminal_ && start_ >= 0) {
        const double elapsed = lastNow_ - start_;
        const double fps = elapsed > 0 ? (done_ - startDone_) / elapsed : 0.0;
        std::fprintf(out_, "capture: %lld frames in %.1f s, %.1f frames/s, %.2fx real time\n",
                     static_cast<long long>(done_), elapsed, fps, fps / showFps_);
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
