/*
 * Checks the run log's 80x25 text screen, print sink, observers and terminal mirror. Each cell of
 * Screen() is a character byte then an attribute byte, so cell (row, column) starts at byte (row *
 * 80 + column) * 2, and row 0 holds the banner. Init's first flag turns the screen sink on and its
 * second the print sink, while observers see every line either way.
 */
#include "show/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "log_capture.h"

namespace {
// Reads only the character byte of each of the first `length` cells of a row; cells never written
// read as character 0.
std::string RowText(const Log& log, int row, int length) {
    std::string s;
    for (int c = 0; c < length; ++c) s += static_cast<char>(log.Screen()[(row * 80 + c) * 2]);
    return s;
}
// The attribute byte of one cell, 0x70 on the banner row and 0x02 on log lines in these tests.
uint8_t Attr(const Log& log, int row, int column) {
    return log.Screen()[(row * 80 + column) * 2 + 1];
}
}  // namespace

TEST(LogScreen, InitWritesBannerRowAndClearsTheRest) {
    Log log;
    log.Init(true, false);
    for (int i = 0; i < 40; ++i) log.Line("an earlier run's line, to be cleared");
    log.Init(true, false);
    EXPECT_EQ(log.ScreenRow(), 1);
    ASSERT_EQ(log.Screen().size(), 80u * 25 * 2);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(Attr(log, 0, c), 0x70) << c;
    EXPECT_EQ(log.Screen()[0], 0);  // banner cells outside the text hold character 0
    // The banner text starts at column 12: "Quorvex Demo System" is 19 characters, so the first 31
    // columns end on its last letter.
    EXPECT_EQ(RowText(log, 0, 31).substr(12), "Quorvex Demo System");
    for (size_t i = 80 * 2; i < log.Screen().size(); ++i) ASSERT_EQ(log.Screen()[i], 0) << i;
}

TEST(LogScreen, LinesGoDownThenScrollUnderTheBanner) {
    Log log;
    log.Init(true, false);
    for (int i = 1; i <= 24; ++i) log.Line(("line " + std::to_string(i)).c_str());
    // Twenty-four lines fill rows 1 to 24, and ScreenRow then reads 25, one past the last row.
    EXPECT_EQ(log.ScreenRow(), 25);
    EXPECT_EQ(RowText(log, 1, 6), "line 1");
    EXPECT_EQ(RowText(log, 24, 7), "line 24");
    EXPECT_EQ(Attr(log, 24, 0), 0x02);

    log.Line("line 25");  // the 25th line scrolls rows 2..24 up to 1..23
    EXPECT_EQ(log.ScreenRow(), 25);
    EXPECT_EQ(RowText(log, 1, 6), "line 2");
    EXPECT_EQ(RowText(log, 23, 7), "line 24");
    EXPECT_EQ(RowText(log, 24, 7), "line 25");
    EXPECT_EQ(RowText(log, 0, 31).substr(12), "Quorvex Demo System");  // banner stays
}

TEST(LogScreen, EmptyLineAdvancesAndLongLineRunsOnButStopsAtTheEnd) {
    Log log;
    log.Init(true, false);
    log.Line("");
    EXPECT_EQ(log.ScreenRow(), 2);
    // The empty line only moves the row on: row 1's first attribute byte is still 0, so no cell
    // was written.
    EXPECT_EQ(log.Screen()[(1 * 80) * 2 + 1], 0);  // nothing written

    const std::string longLine(100, 'x');
    log.Line(longLine.c_str());
    // A 100-character line fills all 80 columns of row 2 and runs its last 20 onto row 3.
    EXPECT_EQ(RowText(log, 2, 80), std::string(80, 'x'));
    EXPECT_EQ(RowText(log, 3, 20), std::string(20, 'x'));
    EXPECT_EQ(log.Screen()[(3 * 80 + 20) * 2], 0);

    // A huge line written on the last row never writes past the 25 rows.
    for (int i = 0; i < 30; ++i) log.Line("filler");
    const std::string huge(5000, 'y');
    // After thirty fillers the screen is full, so this line starts on row 24, and only that row is
    // checked.
    log.Line(huge.c_str());
    EXPECT_EQ(RowText(log, 24, 80), std::string(80, 'y'));
}

TEST(Log, WithoutSinksNothingIsWrittenButObserversSeeLines) {
    Log log;
    log.Init(false, false);
    const std::vector<uint8_t> before(log.Screen().begin(), log.Screen().end());
    fixtures::LogCapture capture(log);
    std::string printed;
    log.SetPrintWriter([&](const char* line) { printed += line; });
    log.Line("quiet");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::vector<uint8_t>(log.Screen().begin(), log.Screen().end()), before);
    EXPECT_TRUE(capture.Contains("quiet"));
}

TEST(Log, PrintSinkWritesOneLinePerCall) {
    Log log;
    log.Init(false, true);
    std::string printed;
    log.SetPrintWriter([&](const char* line) { printed += std::string(line) + "\n"; });
    log.Linef("Loading time: %0.1f seconds", 0.25);
    log.Line("Playing music");
    // 0.25 lies exactly between 0.2 and 0.3; the expected text has 0.2, the tie going to the even
    // digit.
    EXPECT_EQ(printed, "Loading time: 0.2 seconds\nPlaying music\n");
}

// Formatted lines are cut to 127 characters; observers and the print sink see the same text.
TEST(Log, FormattedLinesAreCutAt128Bytes) {
    Log log;
    log.Init(false, true);
    std::string printed;
    log.SetPrintWriter([&](const char* line) { printed = line; });
    fixtures::LogCapture capture(log);
    const std::string cause(300, 'c');
    log.Linef("An exception occurred : %s", cause.c_str());
    ASSERT_EQ(capture.Lines().size(), 1u);
    // The prefix is 24 characters, so 127 - 24 = 103 of the 300 'c's are kept, 127 characters in
    // all.
    EXPECT_EQ(capture.Lines()[0], "An exception occurred : " + std::string(127 - 24, 'c'));
    EXPECT_EQ(printed, capture.Lines()[0]);
}

// Two logs are independent: lines, sinks and observers of one never reach the other.
TEST(Log, EachLogKeepsItsOwnLinesAndObservers) {
    Log first;
    Log second;
    first.Init(true, false);
    second.Init(true, false);
    fixtures::LogCapture firstLines(first);
    fixtures::LogCapture secondLines(second);
    first.Line("Playing music");
    EXPECT_EQ(firstLines.Lines(), std::vector<std::string>{"Playing music"});
    EXPECT_TRUE(secondLines.Lines().empty());
    EXPECT_EQ(first.ScreenRow(), 2);
    EXPECT_EQ(second.ScreenRow(), 1);
    // Row 1 of the second log still holds seven zero characters: the first log's line never
    // reached it.
    EXPECT_EQ(RowText(second, 1, 7), std::string(7, '\0'));
}

namespace {

// What `body` writes on stderr while stderr is a terminal.
std::string OnTerminalStderr(const std::function<void()>& body) {
    // A pseudo-terminal pair: what is written to the terminal side is read back from the master
    // side.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0) return {};
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    body();
    // The stdio buffer is flushed before stderr is restored, or text still buffered would go to
    // the real stderr instead.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);

    std::string written;
    char buffer[65536];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // Non-blocking, the reads drain what the terminal produced and stop once nothing is left
    // instead of waiting.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) written.append(buffer, n);
    ::close(terminal);
    ::close(master);
    return written;
}

}  // namespace

// With the mirror on a terminal, the log is drawn on the alternate screen; turning it off (or
// the log's end) leaves that screen first and then prints the lines, so they are still there
// after the run.
TEST(Log, TheTerminalMirrorLeavesItsLinesOnTheNormalScreen) {
    for (const bool turnedOff : {true, false}) {
        SCOPED_TRACE(turnedOff ? "turned off" : "the log ends");
        const std::string written = OnTerminalStderr([&] {
            Log log;
            log.Init(true, false);
            log.SetTerminalMirror(true);
            log.Line("Part done - Framerate: 60.0");
            // Without this call the log is destroyed with the mirror still on, at the end of the
            // lambda.
            if (turnedOff) log.SetTerminalMirror(false);
        });
        ASSERT_NE(written.find("\x1b[?1049h"), std::string::npos) << written;
        // ESC [?1049h enters the alternate screen and ESC [?1049l leaves it; the last leave is
        // searched, and the line must be printed after it.
        const size_t left = written.rfind("\x1b[?1049l");
        ASSERT_NE(left, std::string::npos) << written;
        EXPECT_NE(written.find("Part done - Framerate: 60.0", left), std::string::npos);
    }
}
