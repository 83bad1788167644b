// AudioDevice: 16-bit stereo playback through SDL audio.
//
// A mixing thread of ours pulls sound from the source in slices of kSliceFrames into a
// lock-free FIFO a little ahead of the device; SDL's audio callback only copies from that FIFO,
// so it never waits on anyone and allocates nothing. Every callback stamps the frame count it
// has taken with the performance counter; HeardFrame turns the latest stamp into the frame
// leaving the speaker now.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/platform.h"

class AudioDevice final : public SoundOutput {
  public:
    static constexpr size_t kSliceFrames = 64;    // 1.5 ms at 44.1 kHz
    static constexpr size_t kFifoFrames = 16384;  // a whole number of slices

    AudioDevice() = default;
    ~AudioDevice() override { Close(); }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Starts SDL audio with the driver (empty: SDL's default, which SDL_AUDIODRIVER may name)
    // and the device (empty or not found: the driver's default) at `rate`, and starts playing
    // what the source gives. A failure saying why on one line when the driver or device cannot
    // be opened; nothing is left open then. What the back-end's own libraries print on stderr
    // meanwhile is kept off the terminal and folded into that line.
    Result<void> Open(const std::string& driver, const std::string& device, int rate,
                      Source source) override;
    // Stops the callback, then the mixing thread.
    void Close() override;
    bool IsOpen() const { return device_ != 0; }

    // The frame being heard now, counted from the first frame the source gave; nothing before
    // the first callback. May be negative while the first frames are still in the device.
    std::optional<int64_t> HeardFrame() const override;

    // The buffer SDL gave us, in frames.
    int BufferFrames() const { return bufferFrames_; }
    // How far the heard frame trails the frames the callback has taken.
    int LatencyFrames() const { return latencyFrames_; }
    // Callbacks that found the FIFO short of frames.
    uint64_t Underruns() const { return underruns_.load(); }

  private:
    static void Callback(void* userdata, uint8_t* stream, int length);
    void MixerLoop();

    uint32_t device_ = 0;
    int rate_ = 0;
    int bufferFrames_ = 0;
    int latencyFrames_ = 0;
    double counterFrequency_ = 1.0;
    Source source_;

    std::thread mixerThread_;
    std::atomic<bool> mixerRun_{false};
    std::unique_ptr<int16_t[]> fifo_;
    size_t fifoTarget_ = 0;                 // frames the mixer keeps ready
    uint64_t mixed_ = 0;                    // frames the source gave (mixing thread)
    std::atomic<uint64_t> fifoWritten_{0};  // = mixed_, published after the frames are in
    std::atomic<uint64_t> fifoRead_{0};     // frames the callback has taken
    // The callback's stamp, a sequence lock: odd while being written.
    std::atomic<uint32_t> stampSequence_{0};
    std::atomic<uint64_t> stampFrame_{0};    // fifoRead_ at the latest callback
    std::atomic<uint64_t> stampCounter_{0};  // performance counter at that callback
    std::atomic<uint64_t> underruns_{0};
};

// A back-end and what it offers: its playback devices, and whether it has any at all (a
// back-end that cannot list its devices but starts is taken to have its default one).
struct AudioOutput {
    std::string driver;
    std::vector<std::string> devices;
    std::string defaultDevice;  // the device SDL plays on when none is named, where it says
    bool hasDevice = false;
};
// Every back-end of AudioDrivers with its devices, those with a playback device first (in
// AudioDrivers' order), then those without. Only when nobody holds the audio subsystem.
std::vector<AudioOutput> AudioOutputs();
// The stand-ins that AudioDrivers leaves out unless SDL chose them: "dummy" discards the sound,
// "disk" writes it to a file.
bool IsStandInAudioDriver(const std::string& driver);

// SDL's audio back-ends that start on this machine: SDL's own choice first (it honours
// SDL_AUDIODRIVER), then the others in SDL's order. The file-writing and silent stand-ins
// ("disk", "dummy") are listed only when SDL chose them itself.
std::vector<std::string> AudioDrivers();
// The playback devices a back-end reports; empty when it reports none or does not start.
// Starts and stops that back-end when nobody holds the audio subsystem; while someone does,
// only the running back-end's devices are listed.
std::vector<std::string> AudioDevices(const std::string& driver);
