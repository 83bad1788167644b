// The log: Line writes whole lines to two sinks that Init switches on or off: the print sink
// (one line per call, handed to the writer the program installs; kablotz prints it on stdout)
// and the screen sink, an 80x25 text screen of character/attribute cells whose top row holds
// a banner. The program makes one Log and hands it to everything that logs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

constexpr int kLogColumns = 80;
constexpr int kLogRows = 25;
constexpr uint8_t kLogBannerAttribute = 0x70;  // black on light grey
constexpr uint8_t kLogTextAttribute = 0x02;    // green on black

// Where the print sink's lines go; without a writer the print sink drops them.
using LogWriter = std::function<void(const char* line)>;
// Observers see every line handed to Line, whatever the sinks (tests, capture progress).
using LogObserver = std::function<void(const std::string&)>;

class Log {
  public:
    Log() = default;
    // Leaves the terminal mirror (see SetTerminalMirror) when it is still on.
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Switches the sinks; turning the screen sink on clears the screen under a fresh banner.
    void Init(bool screenOn, bool printOn);
    void Line(const char* text);
    // Formats into a line buffer of 128 bytes (longer results are cut) and logs it.
    void Linef(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool ScreenOn() const { return screenOn_; }
    bool PrintOn() const { return printOn_; }
    // The row the next line goes to (1..24; 25 when the screen is full and the next line
    // scrolls it).
    int ScreenRow() const { return row_; }
    // Cell (column c, row r) is Screen()[(r * 80 + c) * 2] (character) and [+1] (attribute).
    std::span<const uint8_t> Screen() const { return screen_; }

    void SetPrintWriter(LogWriter writer) { printWriter_ = std::move(writer); }
    // Returns the id that RemoveObserver takes.
    int AddObserver(LogObserver observer);
    void RemoveObserver(int id);

    // When set, the screen sink is also drawn on the terminal (alternate screen, ANSI colours,
    // on stderr) when stderr is one. Turning it off leaves the alternate screen and prints the
    // screen's lines as plain text, so they stay readable after the run.
    void SetTerminalMirror(bool on);

  private:
    uint8_t* Cell(int row, int column) { return screen_ + (row * kLogColumns + column) * 2; }
    const uint8_t* Cell(int row, int column) const {
        return screen_ + (row * kLogColumns + column) * 2;
    }
    void DrawTerminal() const;

    uint8_t screen_[kLogRows * kLogColumns * 2] = {};
    bool screenOn_ = false;
    bool printOn_ = false;
    int row_ = 1;
    bool terminal_ = false;
    std::map<int, LogObserver> observers_;
    int nextObserver_ = 1;
    LogWriter printWriter_;
};
