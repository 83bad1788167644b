/*
 * Thin C++ wrappers over JavaScript bridges to the page's Module.kablotzAudio player. Every bridge
 * except KablotzAudioReady uses that object directly, so WebSoundReady is the check that it is
 * there.
 */
#include "platform/web/web_sound.h"

#include <emscripten.h>

#include <string>

#include "platform/platform.h"

EM_JS(int, KablotzAudioReady, (), { return Module.kablotzAudio ? 1 : 0; });
// slice copies the bytes out of the wasm heap into a buffer of their own before the player
// receives them.
EM_JS(void, KablotzAudioLoad, (const uint8_t* data, int size),
      { Module.kablotzAudio.load(HEAPU8.slice(data, data + size).buffer); });
EM_JS(void, KablotzAudioCommand, (int command, int value),
      { Module.kablotzAudio.command(command, value); });
EM_JS(void, KablotzAudioSeek, (double seconds), { Module.kablotzAudio.seek(seconds); });
EM_JS(int, KablotzAudioHeard, (), { return Module.kablotzAudio.heard(); });
EM_JS(int, KablotzAudioWaiting, (), { return Module.kablotzAudio.waiting() ? 1 : 0; });

bool WebSoundReady() {
    return KablotzAudioReady() != 0;
}

void WebSoundLoad(const uint8_t* data, int size) {
    KablotzAudioLoad(data, size);
}

void WebSoundSend(WebSoundCommand command, int value) {
    // The command's enum value is the number the page's player receives.
    KablotzAudioCommand(static_cast<int>(command), value);
}

void WebSoundSeek(double seconds) {
    KablotzAudioSeek(seconds);
}

int WebSoundHeard() {
    return KablotzAudioHeard();
}

bool WebSoundWaiting() {
    return KablotzAudioWaiting() != 0;
}

std::string AudioDriverDisplayName(const std::string& driver) {
    return driver.empty() ? "Web Audio" : driver;
}
