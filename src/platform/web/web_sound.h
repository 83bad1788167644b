// The browser's sound: the page's player (libopenmpt in an AudioWorklet) plays the module itself
// and reports the order and row the listener hears while the frame being made is on screen,
// from the rows' sample frames and the audio output's timestamps.
#pragma once

#include <cstdint>

// kPause's value: 1 holds the song (silence, its position kept), 0 lets it play on.
enum class WebSoundCommand { kPlay = 1, kOrder = 2, kStop = 3, kVolume = 4, kFree = 5, kPause = 6 };

// Whether the page started its player (it does unless the show runs without sound).
bool WebSoundReady();
// Hands the module to the player.
void WebSoundLoad(const uint8_t* data, int size);
void WebSoundSend(WebSoundCommand command, int value);
// Moves the song to `seconds` from its start, to the sample.
void WebSoundSeek(double seconds);
// The heard position as order * 256 + row, or -1 before the song is heard.
int WebSoundHeard();
// Whether a started song is not heard yet and the show should wait for it: the page may hold
// the song until its Play click, and gives up waiting when the sound does not come.
bool WebSoundWaiting();
