#include "show/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures.h"
#include "log_capture.h"

namespace {
std::string RowText(int row, int length) {
    std::string s;
    for (int c = 0; c < length; ++c) s += static_cast<char>(LogScreen[(row * 80 + c) * 2]);
    return s;
}
uint8_t Attr(int row, int column) {
    return LogScreen[(row * 80 + column) * 2 + 1];
}
}  // namespace

TEST(LogScreen, InitWritesBannerRowAndClearsTheRest) {
    std::memset(LogScreen, 0x55, sizeof LogScreen);
    LogInit(true, false);
    EXPECT_EQ(LogScreenRow(), 1);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(Attr(0, c), 0x70) << c;
    EXPECT_EQ(LogScreen[0], 0);  // banner cells outside the text hold character 0
    EXPECT_EQ(RowText(0, 31).substr(12), "Quorvex Demo System");
    for (int i = 80 * 2; i < 80 * 25 * 2; ++i) ASSERT_EQ(LogScreen[i], 0) << i;
    LogInit(false, false);
}

TEST(LogScreen, LinesGoDownThenScrollUnderTheBanner) {
    LogInit(true, false);
    for (int i = 1; i <= 24; ++i) LogLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(LogScreenRow(), 25);
    EXPECT_EQ(RowText(1, 6), "line 1");
    EXPECT_EQ(RowText(24, 7), "line 24");
    EXPECT_EQ(Attr(24, 0), 0x02);

    LogLine("line 25");  // the 25th line scrolls rows 2..24 up to 1..23
    EXPECT_EQ(LogScreenRow(), 25);
    EXPECT_EQ(RowText(1, 6), "line 2");
    EXPECT_EQ(RowText(23, 7), "line 24");
    EXPECT_EQ(RowText(24, 7), "line 25");
    EXPECT_EQ(RowText(0, 31).substr(12), "Quorvex Demo System");  // banner stays
    LogInit(false, false);
}

TEST(LogScreen, EmptyLineAdvancesAndLongLineRunsOnButStopsAtTheEnd) {
    LogInit(true, false);
    LogLine("");
    EXPECT_EQ(LogScreenRow(), 2);
    EXPECT_EQ(LogScreen[(1 * 80) * 2 + 1], 0);  // nothing written

    const std::string longLine(100, 'x');
    LogLine(longLine.c_str());
    EXPECT_EQ(RowText(2, 80), std::string(80, 'x'));
    EXPECT_EQ(RowText(3, 20), std::string(20, 'x'));
    EXPECT_EQ(LogScreen[(3 * 80 + 20) * 2], 0);

    // A huge line written on the last row never writes past the 25 rows.
    for (int i = 0; i < 30; ++i) LogLine("filler");
    const std::string huge(5000, 'y');
    LogLine(huge.c_str());
    EXPECT_EQ(RowText(24, 80), std::string(80, 'y'));
    LogInit(false, false);
}

TEST(Log, WithoutSinksNothingIsWrittenButObserversSeeLines) {
    LogInit(false, false);
    uint8_t before[sizeof LogScreen];
    std::memcpy(before, LogScreen, sizeof LogScreen);
    fixtures::LogCapture capture;
    std::string printed;
    LogSetPrintWriter([&](const char* line) { printed += line; });
    LogLine("quiet");
    LogSetPrintWriter({});
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::memcmp(before, LogScreen, sizeof LogScreen), 0);
    EXPECT_TRUE(capture.Contains("quiet"));
}

TEST(Log, PrintSinkWritesOneLinePerCall) {
    LogInit(false, true);
    std::string printed;
    LogSetPrintWriter([&](const char* line) { printed += std::string(line) + "\n"; });
    LogLinef("Loading time: %0.1f seconds", 0.25);
    LogLine("Playing music");
    EXPECT_EQ(printed, "Loading time: 0.2 seconds\nPlaying music\n");
    LogSetPrintWriter({});
    LogInit(false, false);
}

// With the mirror on a terminal, the log is drawn on the alternate screen; turning it off leaves
// that screen first and then prints the lines, so they are still there after the run.
TEST(Log, TheTerminalMirrorLeavesItsLinesOnTheNormalScreen) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(terminal, STDERR_FILENO);

    LogInit(true, false);
    LogSetTerminalMirror(true);
    LogLine("Part done - Framerate: 60.0");
    LogSetTerminalMirror(false);
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);

    std::string written;
    char buffer[65536];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) written.append(buffer, n);
    ::close(terminal);
    ::close(master);
    LogInit(false, false);

    const size_t left = written.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << written;
    EXPECT_NE(written.find("Part done - Framerate: 60.0", left), std::string::npos);
}
