/*
 * The base console's options: only the window mode, kept in fullscreen_ for Open to read.
 */
#include "platform/platform.h"

bool Console::Option(const std::string& option) {
    if (option == "fullscreen output") {
        fullscreen_ = true;
        return true;
    }
    if (option == "windowed output") {
        fullscreen_ = false;
        return true;
    }
    return false;  // anything else selects nothing here
}
