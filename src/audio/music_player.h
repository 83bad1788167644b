// MusicPlayer: what the show asks of the music, whoever plays it. Music (music.h) renders the
// module with libopenmpt into the desktop's sound output; WebMusic (web_music.h) hands it to the
// browser's player. Both report the order and row being heard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/position_ring.h"
#include "audio/sound_choice.h"
#include "base/result.h"

class MusicPlayer {
  public:
    using Position = MusicPosition;

    virtual ~MusicPlayer() = default;

    // Starts the sound output at mixRate (the choice names it where there is a choice); with
    // noSound nothing is opened and the start succeeds. A failure says why.
    virtual Result<void> Init(int mixRate, const SoundChoice& choice, bool noSound) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Loads a module (replacing one already loaded). A failure when the data is not a module
    // that can be played; otherwise what was wrong with it and mended while loading, one line
    // each (empty when nothing was).
    virtual Result<std::vector<std::string>> LoadSong(std::vector<uint8_t> moduleData) = 0;
    virtual bool HasSong() const = 0;
    // The loaded song's number of orders (0 without a song).
    virtual int OrderCount() const = 0;
    // How long the song plays before it ends or jumps back, in seconds; negative when unknown.
    virtual double DurationSeconds() const = 0;
    virtual void FreeSong() = 0;

    virtual void SetMasterVolume(int volume) = 0;  // 0..256, 64 = the module's own level
    virtual void PlaySong() = 0;                   // from order 0, row 0
    virtual void SetOrder(int order) = 0;          // jump to row 0 of that order
    virtual void StopSong() = 0;                   // silence; the position stays
    // Moves the playing song to `seconds` from its start; false where the player cannot.
    virtual bool SeekSeconds(double seconds) {
        (void)seconds;
        return false;
    }
    // Holds the song (silence, the position kept) or lets it play on.
    virtual void SetPaused(bool paused) { (void)paused; }
    void StopAllSongs() { StopSong(); }

    // The order and row heard now; unknown without a song, before PlaySong and while the
    // output has not yet played the song's first frame.
    virtual std::optional<Position> GetPosition() const = 0;
    // Shorthands that read an unknown position as 0, 0.
    int GetOrder() const { return GetPosition().value_or(Position{}).order; }
    int GetRow() const { return GetPosition().value_or(Position{}).row; }
};
