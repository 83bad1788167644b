/*
 * Keeps an 80x25 screen of character/attribute byte pairs that Line fills row by row under a
 * banner row, scrolling every row but the banner once the last row is used, and hands each line
 * first to the observers and the print writer. When the terminal mirror is on, each change redraws
 * the whole screen on stderr as ANSI text. Turning the mirror off, which the destructor also does,
 * leaves the alternate screen and prints the logged rows as plain text. Init must run before Line
 * writes to the screen, since screenOn_ starts false.
 */
#include "show/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/terminal.h"

namespace {

constexpr char kBanner[] = "Quorvex Demo System";
constexpr int kBannerColumn = 12;

// ANSI colour of a PC text attribute nibble (0..15).
int AnsiColour(int nibble, bool background) {
    // PC attributes order the colour bits blue, green, red from bit 0, while ANSI orders them red,
    // green, blue, so the table swaps them. Bit 3 picks the bright ranges: nibble 0x7 gives 37 as
    // a foreground, and 0xA gives 92.
    static const int pc2ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int base = pc2ansi[nibble & 7];
    if (background) return (nibble & 8 ? 100 : 40) + base;
    return (nibble & 8 ? 90 : 30) + base;
}

}  // namespace

Log::~Log() {
    SetTerminalMirror(false);
}

void Log::DrawTerminal() const {
    std::string out = "\x1b[H";
    for (int r = 0; r < kLogRows; ++r) {
        // -1 matches no attribute byte, so each row starts with a colour sequence. The low nibble
        // is the foreground and the high nibble the background, so 0x70 gives 30;47.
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
            // Zero and other non-printable bytes show as spaces.
            out += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : ' ';
        }
        out += "\x1b[0m\r\n";
    }
    // The last row's carriage return and line feed are left out, so the cursor stays on that row
    // instead of scrolling the drawn screen up.
    std::fwrite(out.data(), 1, out.size() - 2, stderr);
    std::fflush(stderr);
}

void Log::Init(bool screenOn, bool printOn) {
    screenOn_ = screenOn;
    printOn_ = printOn;
    if (!screenOn) return;
    row_ = 1;
    std::memset(screen_, 0, sizeof screen_);
    // The whole banner row takes the banner attribute, so the empty cells around the text draw as
    // one bar.
    for (int c = 0; c < kLogColumns; ++c) Cell(0, c)[1] = kLogBannerAttribute;
    for (int i = 0; kBanner[i] != '\0'; ++i) {
        Cell(0, kBannerColumn + i)[0] = static_cast<uint8_t>(kBanner[i]);
        Cell(0, kBannerColumn + i)[1] = kLogBannerAttribute;
    }
    if (terminal_) DrawTerminal();
}

void Log::Line(const char* text) {
    if (!text) text = "";
    // Observers and the print writer get the line even when the screen sink is off.
    for (auto& [id, observer] : observers_) observer(text);
    if (printOn_ && printWriter_) printWriter_(text);
    if (!screenOn_) return;
    // Row 25 does not exist, so reaching it means the last line went to row 24 and the rows scroll
    // first. memmove is used because source and target overlap.
    if (row_ == kLogRows) {
        // Rows 2..24 move up to 1..23; the banner row stays.
        std::memmove(Cell(1, 0), Cell(2, 0), (kLogRows - 2) * kLogColumns * 2);
        std::memset(Cell(kLogRows - 1, 0), 0, kLogColumns * 2);
        row_ = kLogRows - 1;
    }
    // A long line runs on into the following rows' cells, never past the last cell.
    uint8_t* cell = Cell(row_, 0);
    uint8_t* const end = screen_ + sizeof screen_;
    for (const char* p = text; *p && cell < end; ++p, cell += 2) {
        cell[0] = static_cast<uint8_t>(*p);
        cell[1] = kLogTextAttribute;
    }
    ++row_;
    if (terminal_) DrawTerminal();
}

void Log::Linef(const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the result at 127 characters and always ends the buffer with a terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Line(line);
}

int Log::AddObserver(LogObserver observer) {
    // Ids start at 1 and only grow, so the map calls observers in the order they were added and
    // hands out no removed id again.
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void Log::RemoveObserver(int id) {
    // An unknown id erases nothing.
    observers_.erase(id);
}

void Log::SetTerminalMirror(bool on) {
    if (on == terminal_) return;
    // When stderr is not a terminal, terminal_ stays false, and a later call with true checks
    // again.
    terminal_ = on && IsTerminal(stderr);
    if (terminal_) {
        std::fputs("\x1b[?1049h\x1b[2J", stderr);  // alternate screen
        DrawTerminal();
    } else if (!on) {
        std::fputs("\x1b[?1049l", stderr);
        // The alternate screen is gone: its lines stay readable on the normal screen.
        for (int row = 1; row < row_; ++row) {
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
