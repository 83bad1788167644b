// The log: one function, LogLine, writing whole lines to two sinks that LogInit switches on
// or off once: the print sink (one line per call, handed to the writer the program installs;
// kablotz prints it on stdout) and the screen sink, LogScreen, an 80x25 text screen of
// character/attribute cells whose top row holds a banner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int kLogColumns = 80;
constexpr int kLogRows = 25;
constexpr uint8_t kLogBannerAttribute = 0x70;  // black on light grey
constexpr uint8_t kLogTextAttribute = 0x02;    // green on black

// Cell (column c, row r) is LogScreen[(r * 80 + c) * 2] (character) and [+1] (attribute).
extern uint8_t LogScreen[kLogRows * kLogColumns * 2];

void LogInit(bool screenOn, bool printOn);
void LogLine(const char* text);
// Formats into a line buffer of 128 bytes (longer results are cut) and logs it.
void LogLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool LogScreenOn();
bool LogPrintOn();
int LogScreenRow();

// Where the print sink's lines go; without a writer the print sink drops them.
using LogWriter = std::function<void(const char* line)>;
void LogSetPrintWriter(LogWriter writer);

// Observers see every line handed to LogLine, whatever the sinks (tests, capture progress).
using LogObserver = std::function<void(const std::string&)>;
int AddLogObserver(LogObserver observer);
void RemoveLogObserver(int id);

// When set, the screen sink is also drawn on the terminal (alternate screen, ANSI colours,
// on stderr). Turning it off leaves the alternate screen and prints the screen's lines as
// plain text, so they stay readable after the run.
void LogSetTerminalMirror(bool on);

// Back to the process's starting state: both sinks off, no writer, no observers, no mirror.
void LogReset();
