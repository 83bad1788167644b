#include "app/overlay.h"

Overlay::Overlay() : picture_(640, 400) {}

Overlay::~Overlay() = default;

const Surface& Overlay::Draw(const OverlayState& state) {
    (void)state;
    return picture_;
}
