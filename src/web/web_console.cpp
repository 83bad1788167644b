/*
 * Connects the console to the page through the EM_JS calls above. Open makes a picture surface and
 * a canvas of the same size, and each Update sends that surface's pixels to the canvas. KeyPressed
 * asks the page's key queue with take set to 0, while ReadKey asks with take set to 1 and unpacks
 * the answer.
 */
#include "web/web_console.h"

#include <emscripten.h>

EM_JS(void, KablotzCanvasOpen, (const char* title, int width, int height),
      { Module.kablotzPage.open(UTF8ToString(title), width, height); });
EM_JS(void, KablotzCanvasClose, (), { Module.kablotzPage.close(); });
// Shows 0x00RRGGBB pixels on the page's canvas.
EM_JS(void, KablotzCanvasPresent, (const uint32_t* pixels, int width, int height), {
    Module.kablotzPage.present(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height), width,
                               height);
});
// The next key as code | alt << 8 | shift << 9 | control << 10, or -1 when none is waiting.
EM_JS(int, KablotzNextKey, (int take), { return Module.kablotzPage.nextKey(take); });

void WebConsole::Open(const std::string& title, int width, int height, const Format& format,
                      int /*pages*/) {
    format_ = format;
    picture_ = Surface(width, height, format);
    KablotzCanvasOpen(title.c_str(), width, height);
}

void WebConsole::Close() {
    KablotzCanvasClose();
}

void WebConsole::Update() {
    KablotzCanvasPresent(picture_.Pixels(), picture_.Width(), picture_.Height());
    NotifyPresent();
}

bool WebConsole::KeyPressed() {
    return KablotzNextKey(0) >= 0;
}

Key WebConsole::ReadKey() {
    const int k = KablotzNextKey(1);
    if (k < 0) return Key{};
    // Unpacks the page's value: for 0x641 the code is 0x41, alt is clear, and shift and control
    // are set. With no key waiting, an empty Key comes back.
    return Key{k & 255, (k & 256) != 0, (k & 512) != 0, (k & 1024) != 0};
}
