// The desktop port's error reports, shared by the message box of ShowErrorBox and the console's
// own window.
#pragma once

#include <string>

struct SDL_Window;

// The report's line on stderr ("kablotz: message").
void PrintErrorLine(const std::string& message);
// Whether reports go to the desktop: they are on (see Error::SetDesktopReports) and a display
// is there.
bool DesktopReports();
// The desktop's "Error" message box over `parent` (null: none); false when it could not be
// shown (without zenity, SDL's own box cannot show on a plain X server).
bool ShowMessageBox(const std::string& message, SDL_Window* parent);
