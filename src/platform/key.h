// A key press: a character code and three modifier flags. Escape is code 27.
#pragma once

struct Key {
    int code = 0;
    bool alt = false;
    bool shift = false;
    bool control = false;

    bool operator==(const Key&) const = default;

    static constexpr int kEscape = 27;
    static Key Quit() { return Key{kEscape}; }
};
