// FfmpegProcess: one run of the ffmpeg program, owned like a file. Start spawns it (found on
// PATH) with the given arguments and, when asked, a pipe to its standard input; Finish closes
// that pipe and waits for its exit status. Destroying a process that was not finished closes
// the pipe and waits too, so no child is ever left behind. The child starts with SIGPIPE at its
// default action whatever this process chose, in a process group of its own (Ctrl+C in the
// terminal reaches only us; we stop ffmpeg ourselves).
//
// With a stop check set, a write waiting for ffmpeg and Finish's wait ask it at least every
// 20 ms; once it says stop, ffmpeg is killed and reaped and the call fails with "interrupted".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

class FfmpegProcess {
  public:
    FfmpegProcess() = default;
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // True when an executable "ffmpeg" is on PATH.
    static bool OnPath();

    // withInput: frames are written to its standard input; otherwise it reads /dev/null.
    Result<void> Start(const std::vector<std::string>& args, bool withInput);
    bool Running() const { return pid_ > 0; }

    // Writes all of data to its standard input; on failure (ffmpeg quit: EPIPE) the process is
    // finished and the failure says why.
    Result<void> Write(const void* data, size_t size);

    // Closes its input and waits; fails (with the exit status in the message, naming `what`)
    // unless it exited with status 0. Succeeds when it was not running.
    Result<void> Finish(const std::string& what);

    // Not owned; must outlive the process. nullptr or an empty function: never stop.
    void SetStopCheck(const std::function<bool()>* stop) { stop_ = stop; }

    // Ends ffmpeg at once (SIGKILL) and reaps it; nothing it wrote is to be used.
    void Kill();

  private:
    bool Stopping() const { return stop_ && *stop_ && (*stop_)(); }
    // Waits until the pipe takes more; false once the stop check says stop.
    bool WaitWritable() const;
    int pid_ = 0;  // the child's process id (a pid_t)
    int input_ = -1;
    const std::function<bool()>* stop_ = nullptr;
};
