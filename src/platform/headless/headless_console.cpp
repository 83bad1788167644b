/*
 * Keeps the picture in memory and counts updates; each Update runs onUpdate with the new count,
 * then the present observer. Queued keys become readable once that count reaches their due update.
 */
#include "platform/headless/headless_console.h"

void HeadlessConsole::Open(const std::string& title, int width, int height, const Format& format,
                           int /*pages*/) {
    title_ = title;
    format_ = format;
    picture_ = Surface(width, height);
    open_ = true;
}

void HeadlessConsole::Update() {
    ++updates_;
    if (onUpdate) onUpdate(updates_);
    NotifyPresent();
}

bool HeadlessConsole::KeyPressed() {
    // Only the front key is checked, so a later key that is already due still waits behind it and
    // keys come out in queued order.
    return !keys_.empty() && keys_.front().atUpdate <= updates_;
}

Key HeadlessConsole::ReadKey() {
    if (!KeyPressed()) return Key{};
    const Key key = keys_.front().key;
    keys_.pop_front();
    return key;
}

void HeadlessConsole::PushKey(const Key& key, int afterUpdates) {
    keys_.push_back(PendingKey{key, updates_ + afterUpdates});
}
