#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {
bool g_desktopReports = true;

bool HaveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

void Error::SetDesktopReports(bool on) {
    g_desktopReports = on;
}

void Error::Report() const {
    ShowErrorBox(message_);
}

void ShowErrorBox(const std::string& message) {
    std::fprintf(stderr, "kablotz: %s\n", message.c_str());
    std::fflush(stderr);
    if (g_desktopReports && HaveDisplay()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message.c_str(), nullptr);
    }
}
