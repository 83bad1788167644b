/*
 * Runs ffmpeg as a child through posix_spawnp and keeps its process id and, when frames are fed,
 * the nonblocking write end of a pipe to its stdin. Start reaps any earlier run before spawning,
 * Write pushes bytes through the pipe and waits with poll between writes, and Finish closes the
 * pipe and reaps the child with waitpid. With a stop check set, both waits wake every 20 ms to ask
 * it and hand over to Kill.
 */
#include "platform/ffmpeg_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

static_assert(sizeof(pid_t) == sizeof(int), "the header keeps the process id as an int");

namespace {

// How often a wait for ffmpeg asks the stop check.
constexpr int kStopPollMs = 20;

// Turns a waitpid status into words: a normal exit with 1 reads "exit status 1", and a child ended
// by SIGKILL reads "killed by signal 9".
std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

FfmpegProcess::~FfmpegProcess() {
    // The result is dropped because a destructor cannot report it; without a stop check this
    // blocks until ffmpeg exits.
    static_cast<void>(Finish("stopping"));
}

bool FfmpegProcess::WaitWritable() const {
    for (;;) {
        if (Stopping()) return false;
        pollfd out{input_, POLLOUT, 0};
        // With a stop check the poll times out every 20 ms, so the loop asks the check again;
        // without one it blocks until the pipe has room.
        const int ready = poll(&out, 1, stop_ ? kStopPollMs : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;  // the write tells
    }
}

void FfmpegProcess::Kill() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Retries on EINTR until the killed child is reaped.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

bool FfmpegProcess::OnPath() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    const std::string dirs = path;
    size_t begin = 0;
    // An empty PATH entry stands for the current directory, and the <= bound lets a trailing colon
    // yield one last empty entry: "/usr/bin:" checks /usr/bin/ffmpeg, then ./ffmpeg.
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path dir =
            end > begin ? std::filesystem::path(dirs.substr(begin, end - begin)) : ".";
        if (access((dir / "ffmpeg").c_str(), X_OK) == 0) return true;
        begin = end + 1;
    }
    return false;
}

Result<void> FfmpegProcess::Start(const std::vector<std::string>& args, bool withInput) {
    // A process from an earlier Start is closed and reaped first, and its result is ignored.
    static_cast<void>(Finish("restarting"));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Process group 0 makes the child the leader of a new group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    int fds[2] = {-1, -1};
    if (withInput) {
        // Both ends close on exec, so ffmpeg holds only its stdin copy and sees the end of
        // input when we close the write end.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            const std::string reason = strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            return Fail("cannot create a pipe to ffmpeg: " + reason);
        }
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        // Our end does not block, so a write waiting for ffmpeg can ask the stop check; the
        // child's end is a file description of its own and stays blocking.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child holds its own copy of the read end, so the parent's copy is closed whether or not
    // the spawn worked.
    if (withInput) close(fds[0]);
    if (result != 0) {
        if (withInput) close(fds[1]);
        return Fail(std::string("cannot start ffmpeg: ") + strerror(result));
    }
    pid_ = pid;
    input_ = withInput ? fds[1] : -1;
    return {};
}

Result<void> FfmpegProcess::Write(const void* data, size_t size) {
    if (input_ < 0) return Fail("the video encoder is not running");
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (!WaitWritable()) {
            Kill();
            return Fail("interrupted");
        }
        const ssize_t wrote = write(input_, bytes, size);
        if (wrote < 0) {
            // EAGAIN means the pipe filled up again after poll, so the loop goes back to waiting.
            if (errno == EINTR || errno == EAGAIN) continue;
            const std::string reason = strerror(errno);
            const Result<void> finished = Finish("encoding the video");
            return Fail("ffmpeg stopped taking frames (" + reason +
                        "): " + (finished ? std::string() : finished.error()));
        }
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return {};
}

Result<void> FfmpegProcess::Finish(const std::string& what) {
    if (input_ >= 0) {
        // Closing our end gives ffmpeg the end of its input, which it needs in order to finish and
        // exit before the wait below can return.
        close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) return {};
    const pid_t pid = pid_;
    int status = 0;
    for (;;) {
        // With a stop check, WNOHANG keeps the wait from blocking, so the check can be asked
        // between tries.
        const pid_t done = waitpid(pid, &status, stop_ ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            pid_ = 0;
            return Fail(std::string("cannot wait for ffmpeg: ") + strerror(errno));
        }
        if (Stopping()) {
            Kill();
            return Fail("interrupted");
        }
        // done is 0 only under WNOHANG while the child still runs, so the loop sleeps 20 ms before
        // asking again.
        if (done == 0) poll(nullptr, 0, kStopPollMs);
    }
    pid_ = 0;
    // Only exit status 0 succeeds; a nonzero exit or a signal gives a failure that names what.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return Fail("ffmpeg failed while " + what + " (" + DescribeStatus(status) + ")");
}
