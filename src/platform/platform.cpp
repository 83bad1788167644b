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
    return false;  // "DirectX" and the like select nothing here
}
