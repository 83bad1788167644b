// Module playback: libopenmpt renders the song, SDL2 audio plays it.
//
// Two ways to run:
//   - Init opens an SDL audio device. A mixing thread of ours renders the song with libopenmpt
//     in slices of kSliceFrames into a lock-free FIFO a little ahead of the device; SDL's audio
//     callback only copies from that FIFO, so it never waits on anyone and allocates nothing
//     (libopenmpt itself allocates at jumps and at the song's loop point). The main thread posts
//     commands (play, jump, stop, volume) through atomics; the mixing thread applies them. The
//     module is handed to the mixing thread with an atomic pointer.
//   - InitOffline opens nothing; the caller pulls samples with Render (capture, lock-step with
//     the pictures) and everything runs on the caller's thread.
//
// Position: GetOrder/GetRow report the order and row of the sound being heard now. The mixer
// records (frame number, order, row) in a lock-free ring whenever the row changes; a query
// estimates which frame is leaving the speaker (frames the device took, minus what the device
// still holds, moved on by the time since the latest callback) and looks it up. Offline, the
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
#include <string>
#include <thread>
#include <vector>

#include "driver/settings.h"

class Music {
  public:
    struct Position {
        int order = 0;
        int row = 0;
    };

    Music();
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // Starts the sound system: the SDL audio driver choice.driver (empty: SDL's default, which
    // SDL_AUDIODRIVER may name) and the device choice.device (empty or not found: the driver's
    // default), 16-bit stereo at mixRate. With noSound no device is opened and Init succeeds.
    // False when the driver or device cannot be opened; nothing is left open then.
    bool Init(int mixRate, const SoundChoice& choice, bool noSound);
    // No device at all; the caller pulls samples with Render.
    bool InitOffline(int mixRate);
    void Close();
    bool IsOpen() const { return mode_ != Mode::kClosed; }
    bool IsOffline() const { return mode_ == Mode::kOffline; }
    int MixRate() const { return mixRate_; }

    // Loads a module from memory; the buffer is kept until FreeSong. False (and nothing loaded)
    // when the sound system is closed or the data is not a module libopenmpt can play.
    // Replaces a song that is already loaded.
    bool LoadSong(std::vector<uint8_t> moduleData);
    bool HasSong() const { return song_ != nullptr; }

    void SetMasterVolume(int volume);  // 0..256, 64 = the module's own level (see above)
    void PlaySong();                   // from order 0, row 0
    void SetOrder(int order);          // jump to row 0 of that order; playback continues there
    void StopSong();                   // silence; the position stays where it was heard
    void StopAllSongs() { StopSong(); }
    void FreeSong();

    // The order and row heard now (see above); 0, 0 before PlaySong and without a song or
    // device. GetPosition gives both from one lookup, so they cannot straddle a row change.
    Position GetPosition() const;
    int GetOrder() const { return GetPosition().order; }
    int GetRow() const { return GetPosition().row; }

    // Offline only: mixes `frames` stereo frames into interleavedStereo and advances the
    // position. Silence while stopped or without a song. Returns the frames written (0 when not
    // offline).
    size_t Render(int16_t* interleavedStereo, size_t frames);

    // Device mode: the frame being heard now, counted from the latest PlaySong (the estimate
    // behind GetPosition); -1 before the song is heard or in the other modes.
    int64_t HeardFrame() const;

    // How far the reported position trails the mixer, in frames (device mode; 0 otherwise).
    int LatencyFrames() const { return latencyFrames_; }
    // The audio buffer SDL gave us, in frames (device mode; 0 otherwise).
    int BufferFrames() const { return bufferFrames_; }
    // Callbacks that found the FIFO short of frames (device mode).
    uint64_t Underruns() const { return underruns_.load(); }

    // The SDL audio back-ends compiled into this SDL library.
    static std::vector<std::string> OutputDrivers();
    // The playback devices of one back-end (empty name: SDL's default back-end). Starts and
    // stops that back-end, so call it while the sound system is closed.
    static std::vector<std::string> OutputDevices(const std::string& driver);

  private:
    enum class Mode { kClosed, kNoSound, kOffline, kDevice };
    struct Song;  // the module and the mixer's state for it

    // One slot of the position ring: frame number (40 bits), order (12), row (12).
    static constexpr int kRingSize = 1024;
    static constexpr size_t kSliceFrames = 64;    // 1.5 ms at 44.1 kHz: the position's resolution
    static constexpr size_t kFifoFrames = 16384;  // a whole number of slices

    static void AudioCallback(void* userdata, uint8_t* stream, int length);
    void MixerLoop();
    void Mix(Song* song, int16_t* out, size_t frames);  // the one mixing path
    void ApplyCommands(Song* song);
    void Publish(uint64_t frame, int order, int row);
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
    uint32_t device_ = 0;
    int bufferFrames_ = 0;
    int latencyFrames_ = 0;
    double counterFrequency_ = 1.0;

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

    // The mixer (the mixing thread, or Render's caller offline).
    uint64_t mixed_ = 0;                  // frames mixed so far
    std::atomic<uint64_t> playStart_{0};  // mixed_ when the latest PlaySong took effect
    std::atomic<uint32_t> playAck_{0};    // that PlaySong's serial; written after playStart_
    std::atomic<uint64_t> ring_[kRingSize] = {};
    std::atomic<uint64_t> ringCount_{0};

    // Device mode: the mixing thread, the FIFO between it and the callback, and the callback's
    // stamp (a sequence lock: odd while being written).
    std::thread mixerThread_;
    std::atomic<bool> mixerRun_{false};
    std::unique_ptr<int16_t[]> fifo_;
    size_t fifoTarget_ = 0;                 // frames the mixer keeps ready
    std::atomic<uint64_t> fifoWritten_{0};  // = mixed_, published after the frames are in
    std::atomic<uint64_t> fifoRead_{0};     // frames the callback has taken
    std::atomic<uint32_t> stampSequence_{0};
    std::atomic<uint64_t> stampFrame_{0};    // fifoRead_ at the latest callback
    std::atomic<uint64_t> stampCounter_{0};  // performance counter at that callback
    std::atomic<uint64_t> underruns_{0};
};
