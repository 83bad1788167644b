/*
 * A Timer's reading is base_ plus, while it runs, the clock time since startedAt_; Stop folds that
 * elapsed time into base_.
 */
#include "platform/timer.h"

#include <chrono>

double SteadyClock::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Timer::Timer(const Clock& clock) : clock_(&clock) {}

void Timer::Start() {
    if (running_) return;
    startedAt_ = clock_->Now();
    running_ = true;
}

void Timer::Stop() {
    if (!running_) return;
    base_ = Time();
    running_ = false;
}

void Timer::Set(double seconds) {
    base_ = seconds;
    // Resetting the reference point lets a running timer count on from the new value: Set(3) at
    // clock 12, read at clock 15, gives 6.
    if (running_) startedAt_ = clock_->Now();
}

double Timer::Time() const {
    return running_ ? base_ + (clock_->Now() - startedAt_) : base_;
}
