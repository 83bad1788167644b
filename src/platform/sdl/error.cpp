#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/platform.h"
#include "platform/sdl/error_report.h"
#include "platform/sdl/sdl_console.h"

namespace {
bool g_desktopReports = true;

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

void PrintErrorLine(const std::string& message) {
    std::fprintf(stderr, "kablotz: %s\n", message.c_str());
    std::fflush(stderr);
}

bool DesktopReports() {
    return g_desktopReports && HaveDisplay();
}

bool ShowMessageBox(const std::string& message, SDL_Window* parent) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), parent) == 0;
}

void Error::SetDesktopReports(bool on) {
    g_desktopReports = on;
}

void Error::Report() const {
    ShowErrorBox(message_);
}

void ShowErrorBox(const std::string& message) {
    PrintErrorLine(message);
    if (!DesktopReports() || ShowMessageBox(message, nullptr)) return;
    // No message box on this desktop: a window of the show's own says it.
    try {
        SdlConsole console;
        console.Option("windowed output");
        console.Open("Kablotz", 320, 200, Format{}, 2);
        console.WaitOnError(message);
    } catch (const std::exception&) {
        // No window either: the line on stderr is all there can be.
    }
}
