// Ctrl+C and SIGTERM, caught while a StopSignals lives: a long offline job (a capture) checks
// Caught() at its next step, or while it waits for a helper process, and ends cleanly with the
// exit status 128 + the signal. Installed without SA_RESTART, so a wait in a system call returns
// at once. The previous handlers come back when the object goes.
#pragma once

#include <memory>

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal caught since the latest StopSignals was made; 0 when none.
    static int Caught();
    // Whether the signal is Ctrl+C's (else it was a request to terminate).
    static bool IsInterrupt(int signal);

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
