#include <csignal>

#include "app/demo.h"

int main(int argc, char** argv) {
    // A pipe reader that quits early (ffmpeg during a capture) must give us EPIPE, which the
    // capture reports, not end the show; children get the default action back.
    std::signal(SIGPIPE, SIG_IGN);
    return DemoMain(argc, argv);
}
