// Module playback: libopenmpt renders the song, the platform's AudioDevice plays it.
//
// Two ways to run:
//   - Init opens an AudioDevice, whose mixing thread asks us for the song in slices (libopenmpt
//     allocates only at jumps and at the song's loop point). The main thread posts commands
//     (play, jump, stop, volume) through atomics; the mixing thread applies them. The module is
//     handed to the mixing thread with an atomic pointer.
//   - InitOffline opens nothing; the caller pulls samples with Render (capture, lock-step with
//     the pictures) and everything runs on the caller's thread.
//
// Position: GetOrder/GetRow report the order and row of the sound being heard now. The mixer
// records (frame number, order, row) in a PositionRing whenever the row changes; a query asks
// the device which frame is leaving the speaker and looks it up. Offline, the
// position is that of the first frame Render has not yet delivered.
//
// At the song's end playback wraps to order 0, row 0 (endless repeat), whatever the module's
// restart position says.
//
// Master volume: 0..256, linear amplitude volume / 64, so 64 is the module's own mix level,
// 0 is silence and 256 is +12 dB (libopenmpt clips at full scale).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "audio/position_ring.h"
#include "audio/sound_choice.h"
#include "base/result.h"
#include "platform/sdl/audio_device.h"

class Music final : public MusicPlayer {
  public:
    Music();
    ~Music() override;
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // Starts the sound system: the SDL audio driver choice.driver (empty: SDL's default, which
    // SDL_AUDIODRIVER may name) and the device choice.device (empty or not found: the driver's
    // default), 16-bit stereo at mixRate. With noSound no device is opened and Init succeeds.
    // A failure when the driver or device cannot be opened, saying why on one line; nothing is
    // left open then.
    Result<void> Init(int mixRate, const SoundChoice& choice, bool noSound) override;
    // No device at all; the caller pulls samples with Render. Fails only without a mix rate.
    Result<void> InitOffline(int mixRate);
    void Close() override;
    bool IsOpen() const override { return mode_ != Mode::kClosed; }
    bool IsOffline() const { return mode_ == Mode::kOffline; }
    int MixRate() const { return mixRate_; }

    // Loads a module from memory; the buffer is kept until FreeSong. Replaces a song that is
    // already loaded. A failure (and nothing loaded) when the sound system is closed or the data
    // is not a module libopenmpt can play: "not a module that can be played", with the player's
    // last complaint in brackets when it made one.
    // A loaded song comes with what is wrong with it, one line each: the player's own messages
    // while it mended the file, and (an XM file) a file cut short, which the player loads
    // without a word and plays in silence. Empty when nothing was found.
    Result<std::vector<std::string>> LoadSong(std::vector<uint8_t> moduleData) override;
    bool HasSong() const override { return song_ != nullptr; }
    // The loaded song's number of orders (0 without a song).
    int OrderCount() const override;
    // How long the loaded song plays before it ends or jumps back to an order it has played,
    // in seconds; a negative value when that is not known (no song, or not measured).
    double DurationSeconds() const override;

    void SetMasterVolume(int volume) override;  // 0..256, 64 = the module's own level (see above)
    void PlaySong() override;                   // from order 0, row 0
    void SetOrder(int order) override;  // jump to row 0 of that order; playback continues there
    void StopSong() override;           // silence; the position stays where it was heard
    // Moves the playing song to `seconds` from order 0 (to the sample: libopenmpt finds the row,
    // the rest is mixed and dropped). Applied by the mixer before its next slice, like a jump;
    // false without a song or for a negative time.
    bool SeekSeconds(double seconds) override;
    // Paused: the mixer hands out silence and the song stays where it is; the position heard
    // stays at the last row played.
    void SetPaused(bool paused) override;
    void FreeSong() override;

    // The order and row heard now (see above), both from one lookup so that they cannot
    // straddle a row change. Unknown (nullopt) without a song, before PlaySong, and while the
    // device has not yet played the first frame of the song: order 0 means the song's start or
    // its wrap, never "not yet heard". Offline the position is always known.
    std::optional<Position> GetPosition() const override;

    // Offline only: mixes `frames` stereo frames into interleavedStereo and advances the
    // position. Silence while stopped or without a song. Returns the frames written (0 when not
    // offline).
    size_t Render(int16_t* interleavedStereo, size_t frames);

    // Device mode: the frame being heard now, counted from the latest PlaySong (the estimate
    // behind GetPosition); -1 before the song is heard or in the other modes.
    int64_t HeardFrame() const;

    // How far the reported position trails the mixer, in frames (device mode; 0 otherwise).
    int LatencyFrames() const { return device_.LatencyFrames(); }
    // The audio buffer the device uses, in frames (device mode; 0 otherwise).
    int BufferFrames() const { return device_.BufferFrames(); }
    // Device callbacks that found no sound ready.
    uint64_t Underruns() const { return device_.Underruns(); }

  private:
    enum class Mode { kClosed, kNoSound, kOffline, kDevice };
    struct Song;  // the module and the mixer's state for it

    static constexpr size_t kSliceFrames = AudioDevice::kSliceFrames;  // the position's resolution

    void MixForDevice(int16_t* out, size_t frames);     // on the device's mixing thread
    void Mix(Song* song, int16_t* out, size_t frames);  // the one mixing path
    void ApplyCommands(Song* song);
    void Unpublish();
    struct Heard {
        bool valid = false;
        int64_t sinceStart = 0;  // frames since playStart
        uint64_t playStart = 0;
    };
    Heard HeardNow() const;

    Mode mode_ = Mode::kClosed;
    int mixRate_ = 0;
    int interpolation_ = 0;
    AudioDevice device_;

    std::vector<uint8_t> moduleData_;
    std::unique_ptr<Song> song_;            // owned by the main thread
    std::atomic<Song*> liveSong_{nullptr};  // what the mixer may use
    std::atomic<bool> mixerBusy_{false};    // the mixer is using liveSong_
    bool songPlayed_ = false;               // PlaySong since LoadSong

    // Commands from the main thread, applied by the mixer.
    std::atomic<bool> wantPlaying_{false};
    std::atomic<uint32_t> playSerial_{0};
    std::atomic<uint64_t> pendingOrder_{0};  // play serial << 32 | order + 1; 0 = none
    std::atomic<int> volume_{64};
    // A seek: play serial << 32 | (the target in frames of the mix rate) + 1; 0 = none.
    std::atomic<uint64_t> pendingSeek_{0};
    std::atomic<bool> paused_{false};

    // The mixer (the device's mixing thread, or Render's caller offline).
    uint64_t mixed_ = 0;                  // frames mixed so far
    std::atomic<uint64_t> playStart_{0};  // mixed_ when the latest PlaySong took effect
    std::atomic<uint32_t> playAck_{0};    // that PlaySong's serial; written after playStart_
    PositionRing ring_;
};
