// The browser's sound: the page's player (chiptune3 in an AudioWorklet) plays the module itself
// and reports the order and row the listener hears: the mixer's position delayed by the audio
// context's base and output latency.
#pragma once

#include <cstdint>

enum class WebSoundCommand { kPlay = 1, kOrder = 2, kStop = 3, kVolume = 4, kFree = 5 };

// Whether the page started its player (it does unless the show runs without sound).
bool WebSoundReady();
// Hands the module to the player.
void WebSoundLoad(const uint8_t* data, int size);
void WebSoundSend(WebSoundCommand command, int value);
// The heard position as order * 256 + row, or -1 before the song is heard.
int WebSoundHeard();
