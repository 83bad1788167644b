// The program's icon for desktop menus: the chrome K of the title lettering on a dark tile.
#pragma once

#include "canvas.h"

// 256x256, deterministic like every picture of the generator.
Canvas AppIcon();
