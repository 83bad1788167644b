// The Configuration screen in a window of its own (SDL2 + OpenGL + Dear ImGui), shown before
// anything else starts. It writes the choices into DemoSettings and SoundChoice when the user
// presses Run and leaves both untouched on Quit. It logs nothing, and when it returns the
// window, the GL context and SDL's video subsystem are gone again, so the show can open its
// own display. It must run before the sound output is opened (it probes SDL's audio back-ends).
#pragma once

#include <memory>

#include "audio/sound_choice.h"
#include "base/result.h"
#include "image/surface.h"
#include "show/settings.h"

// The pictures of the screens, read by the caller from the show's data ("config-logo.tga",
// "config-about.tga"); a missing one is drawn as a placeholder.
struct ConfigPictures {
    std::unique_ptr<Surface> logo;
    std::unique_ptr<Surface> about;
};

// How the user left the screen. Quit is also Escape, the close box or an interrupt signal.
enum class ConfigAnswer { Quit, Run };

// Fails, saying why, when the screen cannot be shown (no display, no OpenGL); settings and
// sound are then untouched.
Result<ConfigAnswer> RunConfigScreen(DemoSettings& settings, SoundChoice& sound,
                                     const ConfigPictures& pictures);
