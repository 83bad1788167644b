// The show's lettering styles, shared by the title pictures, greetings and credits.
#pragma once

#include "text.h"

// "KABLOTZ": chrome with a dark horizon line across the letters, navy outline, cold glow.
TextStyle ChromeTitleStyle(int size);
// The chrome title at the largest size (up to `maxSize`) whose ink fits `maxWidth`.
TextStyle ChromeTitleFitting(int maxSize, int maxWidth);
// Bright caption on black for additive use: white-hot core fading to a colour, wide glow.
TextStyle NeonStyle(Face face, int size, const Rgb& colour);
