// Error reports in the browser: a line on the console and, unless reports to the page are off
// (bench), the message on the page itself.
#include <emscripten.h>

#include <cstdio>

#include "platform/platform.h"

namespace {
bool g_pageReports = true;
}  // namespace

EM_JS(void, KablotzShowError, (const char* message), {
    if (Module.kablotzShowError) Module.kablotzShowError(UTF8ToString(message));
});

void Error::SetDesktopReports(bool on) {
    g_pageReports = on;
}

void Error::Report() const {
    ShowErrorBox(message_);
}

void ShowErrorBox(const std::string& message) {
    std::fprintf(stderr, "kablotz: %s\n", message.c_str());
    if (g_pageReports) KablotzShowError(message.c_str());
}
