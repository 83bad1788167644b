#include <gtest/gtest.h>

#include <csignal>

#include "archive/file_load.h"
#include "platform/error.h"
#include "platform/timer.h"
#include "show/log.h"

namespace {

// Every test starts from the process's starting state: the shared data source, the default
// clock and the log are put back after each test, whatever it changed.
class ProcessStateReset final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        ResetDataSource();
        SetDefaultClock(nullptr);
        LogReset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    Error::SetDesktopReports(false);  // no test may stop on a message box
    std::signal(SIGPIPE, SIG_IGN);    // as kablotz does: a reader that quits gives EPIPE
    return RUN_ALL_TESTS();
}
