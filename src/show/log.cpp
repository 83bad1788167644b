#include "show/log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

uint8_t LogScreen[kLogRows * kLogColumns * 2];

namespace {
bool g_screenOn = false;
bool g_printOn = false;
int g_row = 1;
bool g_terminal = false;
std::map<int, LogObserver> g_observers;
LogWriter g_printWriter;
int g_nextObserver = 1;

constexpr char kBanner[] = "Quorvex Demo System";
constexpr int kBannerColumn = 12;

uint8_t* Cell(int row, int column) {
    return LogScreen + (row * kLogColumns + column) * 2;
}

// ANSI colour of a PC text attribute nibble (0..15).
int AnsiColour(int nibble, bool background) {
    static const int pc2ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int base = pc2ansi[nibble & 7];
    if (background) return (nibble & 8 ? 100 : 40) + base;
    return (nibble & 8 ? 90 : 30) + base;
}

void DrawTerminal() {
    std::string out = "\x1b[H";
    for (int r = 0; r < kLogRows; ++r) {
        int lastAttr = -1;
        for (int c = 0; c < kLogColumns; ++c) {
            const uint8_t ch = Cell(r, c)[0];
            const uint8_t attr = Cell(r, c)[1];
            if (attr != lastAttr) {
                char seq[32];
                std::snprintf(seq, sizeof seq, "\x1b[%d;%dm", AnsiColour(attr & 15, false),
                              AnsiColour(attr >> 4, true));
                out += seq;
                lastAttr = attr;
            }
            out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : ' ';
        }
        out += "\x1b[0m\r\n";
    }
    std::fwrite(out.data(), 1, out.size() - 2, stderr);
    std::fflush(stderr);
}
}  // namespace

void LogInit(bool screenOn, bool printOn) {
    g_screenOn = screenOn;
    g_printOn = printOn;
    if (!screenOn) return;
    g_row = 1;
    std::memset(LogScreen, 0, sizeof LogScreen);
    for (int c = 0; c < kLogColumns; ++c) Cell(0, c)[1] = kLogBannerAttribute;
    for (int i = 0; kBanner[i] != '\0'; ++i) {
        Cell(0, kBannerColumn + i)[0] = static_cast<uint8_t>(kBanner[i]);
        Cell(0, kBannerColumn + i)[1] = kLogBannerAttribute;
    }
    if (g_terminal) DrawTerminal();
}

void LogLine(const char* text) {
    if (!text) text = "";
    for (auto& [id, observer] : g_observers) observer(text);
    if (g_printOn && g_printWriter) g_printWriter(text);
    if (!g_screenOn) return;
    if (g_row == kLogRows) {
        // Rows 2..24 move up to 1..23; the banner row stays.
        std::memmove(Cell(1, 0), Cell(2, 0), (kLogRows - 2) * kLogColumns * 2);
        std::memset(Cell(kLogRows - 1, 0), 0, kLogColumns * 2);
        g_row = kLogRows - 1;
    }
    // A long line runs on into the following rows' cells, never past the last cell.
    uint8_t* cell = Cell(g_row, 0);
    uint8_t* const end = LogScreen + sizeof LogScreen;
    for (const char* p = text; *p && cell < end; ++p, cell += 2) {
        cell[0] = static_cast<uint8_t>(*p);
        cell[1] = kLogTextAttribute;
    }
    ++g_row;
    if (g_terminal) DrawTerminal();
}

void LogLinef(const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    LogLine(line);
}

bool LogScreenOn() {
    return g_screenOn;
}
bool LogPrintOn() {
    return g_printOn;
}
int LogScreenRow() {
    return g_row;
}

int AddLogObserver(LogObserver observer) {
    const int id = g_nextObserver++;
    g_observers.emplace(id, std::move(observer));
    return id;
}

void RemoveLogObserver(int id) {
    g_observers.erase(id);
}

void LogSetTerminalMirror(bool on) {
    if (on == g_terminal) return;
    g_terminal = on && isatty(STDERR_FILENO);
    if (g_terminal) {
        std::fputs("\x1b[?1049h\x1b[2J", stderr);  // alternate screen
        DrawTerminal();
    } else if (!on) {
        std::fputs("\x1b[?1049l", stderr);
        // The alternate screen is gone: its lines stay readable on the normal screen.
        for (int row = 1; row < g_row; ++row) {
            const uint8_t* cell = Cell(row, 0);
            int length = kLogColumns;
            while (length > 0 && (cell[(length - 1) * 2] == 0 || cell[(length - 1) * 2] == ' '))
                --length;
            for (int c = 0; c < length; ++c)
                std::fputc(cell[c * 2] != 0 ? cell[c * 2] : ' ', stderr);
            std::fputc('\n', stderr);
        }
    }
    std::fflush(stderr);
}

void LogSetPrintWriter(LogWriter writer) {
    g_printWriter = std::move(writer);
}

void LogReset() {
    LogSetTerminalMirror(false);
    g_screenOn = false;
    g_printOn = false;
    g_row = 1;
    g_observers.clear();
    g_printWriter = nullptr;
}
