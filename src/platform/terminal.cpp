#include "platform/terminal.h"

#include <unistd.h>

// True only for a non-null stream whose descriptor isatty accepts.
bool IsTerminal(std::FILE* stream) {
    return stream != nullptr && isatty(fileno(stream)) == 1;
}
