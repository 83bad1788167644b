// The error as the show's own window shows it when the desktop has no message box: the picture
// dimmed, and over it a panel with "Error", the message wrapped to the panel's width and a Quit
// button. Drawn into an ARGB layer of the window's size (straight alpha), scaled to it.
#pragma once

#include <string>

#include "image/area.h"
#include "image/surface.h"

class Font;

// Draws the panel over the whole layer (cleared first) with the text in `font` (without a font,
// the panel and the button alone); `hover` lights the button. Returns the button's area in
// the layer's pixels.
Area DrawErrorPanel(Surface& layer, Font* font, const std::string& message, bool hover);
