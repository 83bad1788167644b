// The Configuration screen in a window of its own (SDL2 + OpenGL + Dear ImGui), shown before
// anything else starts. It writes the choices into DemoSettings and SoundChoice when the user
// presses Run and leaves both untouched on Quit. It logs nothing, and when it returns the
// window, the GL context and SDL's video subsystem are gone again, so the show can open its
// own display. It must run before the sound output is opened (it probes SDL's audio back-ends).
#pragma once

#include <string>
#include <vector>

#include "driver/settings.h"

// 1 = Run, 0 = Quit (also Escape, the close box, or an interrupt signal), -1 = the screen could
// not be shown (no display, no OpenGL); settings and sound are then untouched.
int RunConfigScreen(DemoSettings& settings, SoundChoice& sound, const std::string& dataDir);

// SDL's audio back-ends that start on this machine: SDL's own choice first (it honours
// SDL_AUDIODRIVER), then the others in SDL's order. The file-writing and silent stand-ins are
// listed only when SDL chose them itself.
std::vector<std::string> ListOutputDrivers();
// The playback devices a back-end reports; empty when it reports none or does not start.
std::vector<std::string> ListPlaybackDevices(const std::string& driver);
