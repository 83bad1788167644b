// FfmpegProcess: one run of the ffmpeg program, owned like a file. Start spawns it (found on
// PATH) with the given arguments and, when asked, a pipe to its standard input; Finish closes
// that pipe and waits for its exit status. Destroying a process that was not finished closes
// the pipe and waits too, so no child is ever left behind. The child starts with SIGPIPE at its
// default action whatever this process chose.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class FfmpegProcess {
  public:
    FfmpegProcess() = default;
    ~FfmpegProcess();
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // True when an executable "ffmpeg" is on PATH.
    static bool OnPath();

    // withInput: frames are written to its standard input; otherwise it reads /dev/null.
    bool Start(const std::vector<std::string>& args, bool withInput, std::string* error);
    bool Running() const { return pid_ > 0; }

    // Writes all of data to its standard input; on failure (ffmpeg quit: EPIPE) the process is
    // finished and the error says why.
    bool Write(const void* data, size_t size, std::string* error);

    // Closes its input and waits; false (with the exit status in the error, naming `what`)
    // unless it exited with status 0. True when it was not running.
    bool Finish(const std::string& what, std::string* error);

  private:
    pid_t pid_ = 0;
    int input_ = -1;
};
