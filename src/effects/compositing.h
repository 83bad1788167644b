// Whole-surface compositing (stand-in until the effects land).
#pragma once

#include "platform/surface.h"

void FadeCopy(Surface& dst, Surface& src, float level);
