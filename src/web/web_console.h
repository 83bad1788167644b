// The console in the browser: the picture goes to the page's <canvas> after every frame; the
// program makes one frame per animation frame of the browser, so the page stays live. Keys
// come from the page's key queue.
#pragma once

#include <string>

#include "platform/console.h"

class WebConsole final : public Console {
  public:
    void Open(const std::string& title, int width, int height, const Format& format,
              int pages) override;
    void Close() override;
    void Update() override;
    bool KeyPressed() override;
    Key ReadKey() override;
};
