// The console without a display (tests and the offline modes): the picture stays in memory,
// keys come from a queue that tests fill.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/platform.h"

class HeadlessConsole final : public Console {
  public:
    void Open(const std::string& title, int width, int height, const Format& format,
              int pages) override;
    void Update() override;
    bool KeyPressed() override;
    Key ReadKey() override;

    // Tests queue keys; a key may be queued to appear only after a number of updates.
    void PushKey(const Key& key, int afterUpdates = 0);
    int UpdateCount() const { return updates_; }
    const std::string& Title() const { return title_; }
    bool IsOpen() const { return open_; }
    // Called before each Update's observer: lets tests act at a given frame.
    std::function<void(int update)> onUpdate;

  private:
    struct PendingKey {
        Key key;
        int atUpdate;
    };
    std::deque<PendingKey> keys_;
    int updates_ = 0;
    std::string title_;
    bool open_ = false;
};
