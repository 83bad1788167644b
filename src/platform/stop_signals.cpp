/*
 * Installs one handler for SIGINT and SIGTERM that only records the signal number; Caught reads
 * it, and the destructor puts back the handlers the constructor saved.
 */
#include "platform/stop_signals.h"

#include <signal.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void CatchStop(int signal) {
    g_stopSignal = signal;
}

}  // namespace

struct StopSignals::Saved {
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
};

StopSignals::StopSignals() : saved_(std::make_unique<Saved>()) {
    // Cleared before the handlers are installed, so a signal caught under an earlier StopSignals
    // does not count.
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = CatchStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &saved_->oldInt);
    sigaction(SIGTERM, &action, &saved_->oldTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &saved_->oldInt, nullptr);
    sigaction(SIGTERM, &saved_->oldTerm, nullptr);
}

int StopSignals::Caught() {
    return g_stopSignal;
}

bool StopSignals::IsInterrupt(int signal) {
    return signal == SIGINT;
}
