// Linked into the test binaries of the platform layer and above: no test may stop on a message
// box. Set before main, as the binary starts.
#include "platform/platform.h"

namespace {

const bool kNoMessageBoxes = [] {
    Error::SetDesktopReports(false);
    return true;
}();

}  // namespace
