#include "platform/audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The audio buffer: the power of two nearest to 23 ms (1024 frames at 44.1 kHz), small enough
// that the heard position is fresh, large enough not to underrun on a busy machine.
int BufferFramesFor(int rate) {
    int frames = 256;
    while (frames < 4096 && frames < rate / 48) frames *= 2;
    return frames;
}

// How long the first frame of a callback's buffer waits before it is heard, by driver.
//  - dummy, disk: they consume a buffer the moment the callback returns.
//  - pulseaudio: SDL asks the server for a target length of one buffer and calls back as soon
//    as a whole buffer fits, so the stream is nearly drained then and what waits is the
//    server's own queue, which it sizes from that target: three quarters of a buffer,
//    measured with tests/sync/sound_sync.sh (PulseAudio 16, buffers of 256 to 2048 frames).
//  - the others (ALSA): one more buffer queued in the driver (the second period), plus the
//    hardware's own delay, estimated at 10 ms.
int QueueFramesFor(const char* driver, int bufferFrames, int rate) {
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        return 0;
    }
    if (driver && std::strcmp(driver, "pulseaudio") == 0) return bufferFrames * 3 / 4;
    return bufferFrames + rate / 100;
}

// Holds stderr in a temporary file while it lives: the libraries behind SDL's back-ends (ALSA
// above all) print their complaints there, several lines per device tried. Take gives back
// what was printed, folded into one line.
class StderrCatcher {
  public:
    StderrCatcher() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        if (file_ == nullptr) return;
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) Restore();
    }
    ~StderrCatcher() {
        Restore();
        if (file_ != nullptr) std::fclose(file_);
    }
    StderrCatcher(const StderrCatcher&) = delete;
    StderrCatcher& operator=(const StderrCatcher&) = delete;

    // What was printed so far on one line: the first line, and how many followed it.
    std::string Take() {
        Restore();
        if (file_ == nullptr) return {};
        std::rewind(file_);
        std::string text(64 * 1024, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), file_));
        std::string first;
        int lines = 0;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start && lines++ == 0) first = text.substr(start, end - start);
            start = end + 1;
        }
        if (lines > 1) first += " (and " + std::to_string(lines - 1) + " more lines)";
        return first;
    }

  private:
    void Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace

std::string AudioDriverDisplayName(const std::string& driver) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"pulseaudio", "PulseAudio"},
        {"pipewire", "PipeWire"},
        {"alsa", "ALSA"},
        {"jack", "JACK"},
        {"dsp", "OSS"},
        {"sndio", "sndio"},
        {"nas", "NAS"},
        {"esd", "EsounD"},
        {"arts", "aRts"},
        {"dummy", "Silent output"},
        {"disk", "Disk file"},
    };
    for (const auto& [name, shown] : kNames) {
        if (driver == name) return shown;
    }
    return driver;
}

bool IsStandInAudioDriver(const std::string& driver) {
    return driver == "disk" || driver == "dummy";
}

Result<void> AudioDevice::Open(const std::string& driver, const std::string& device, int rate,
                               Source source) {
    Close();
    if (rate <= 0 || !source) return Fail("no rate or no source");
    StderrCatcher chatter;
    auto fail = [&](const char* what) {
        std::string why = std::string(what) + ": " + SDL_GetError();
        const std::string printed = chatter.Take();
        if (!printed.empty()) why += " (" + printed + ")";
        return Fail(std::move(why));
    };
    if (SDL_AudioInit(driver.empty() ? nullptr : driver.c_str()) != 0) {
        return fail("the output does not start");
    }

    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kablotz");
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(BufferFramesFor(rate));
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = 0;
    if (!device.empty()) id = SDL_OpenAudioDevice(device.c_str(), 0, &want, &have, 0);
    if (id == 0) id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        Failure failure = fail("the device does not open");
        SDL_AudioQuit();
        return failure;
    }
    device_ = id;
    rate_ = rate;
    source_ = std::move(source);
    bufferFrames_ = have.samples;
    latencyFrames_ = QueueFramesFor(SDL_GetCurrentAudioDriver(), bufferFrames_, rate);
    counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    // Two device buffers ready: the callback always finds a whole buffer even when the mixing
    // thread wakes a few milliseconds late.
    fifoTarget_ = std::min(kFifoFrames, 2 * static_cast<size_t>(bufferFrames_) + kSliceFrames);
    fifo_ = std::make_unique<int16_t[]>(kFifoFrames * 2);
    mixerRun_.store(true);
    mixerThread_ = std::thread(&AudioDevice::MixerLoop, this);
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

void AudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for the callback to finish
        SDL_AudioQuit();
        mixerRun_.store(false);
        mixerThread_.join();
        fifo_.reset();
        source_ = nullptr;
    }
    device_ = 0;
    bufferFrames_ = 0;
    latencyFrames_ = 0;
    mixed_ = 0;
    fifoWritten_.store(0);
    fifoRead_.store(0);
    stampSequence_.store(0);
    stampFrame_.store(0);
    stampCounter_.store(0);
    underruns_.store(0);
}

void AudioDevice::MixerLoop() {
    while (mixerRun_.load()) {
        const uint64_t ready = mixed_ - fifoRead_.load(std::memory_order_acquire);
        if (ready + kSliceFrames > fifoTarget_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Slices never straddle the FIFO's end: its size is a whole number of slices.
        source_(fifo_.get() + (mixed_ % kFifoFrames) * 2, kSliceFrames);
        mixed_ += kSliceFrames;
        fifoWritten_.store(mixed_, std::memory_order_release);
    }
}

void AudioDevice::Callback(void* userdata, uint8_t* stream, int length) {
    auto* self = static_cast<AudioDevice*>(userdata);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t frames = static_cast<size_t>(length) / (2 * sizeof(int16_t));
    const uint64_t read = self->fifoRead_.load(std::memory_order_relaxed);
    const uint64_t written = self->fifoWritten_.load(std::memory_order_acquire);

    const uint32_t sequence = self->stampSequence_.load(std::memory_order_relaxed);
    self->stampSequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    self->stampFrame_.store(read, std::memory_order_relaxed);
    self->stampCounter_.store(SDL_GetPerformanceCounter(), std::memory_order_relaxed);
    self->stampSequence_.store(sequence + 2, std::memory_order_release);

    const size_t take = static_cast<size_t>(std::min<uint64_t>(frames, written - read));
    const int16_t* fifo = self->fifo_.get();
    for (size_t done = 0; done < take;) {
        const size_t at = (read + done) % kFifoFrames;
        const size_t run = std::min(take - done, kFifoFrames - at);
        std::memcpy(out + done * 2, fifo + at * 2, run * 2 * sizeof(int16_t));
        done += run;
    }
    if (take < frames) {
        std::memset(out + take * 2, 0, (frames - take) * 2 * sizeof(int16_t));
        self->underruns_.fetch_add(1, std::memory_order_relaxed);
    }
    self->fifoRead_.store(read + take, std::memory_order_release);
}

std::optional<int64_t> AudioDevice::HeardFrame() const {
    if (device_ == 0) return std::nullopt;
    uint64_t frame, counter;
    uint32_t before;
    do {
        before = stampSequence_.load(std::memory_order_acquire);
        frame = stampFrame_.load(std::memory_order_relaxed);
        counter = stampCounter_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
    } while ((before & 1) != 0 || before != stampSequence_.load(std::memory_order_relaxed));
    if (before == 0) return std::nullopt;  // no callback yet

    // The frame leaving the speaker: the first of the latest callback's buffer, minus what
    // the device still holds, moved on by the time since that callback (at most one buffer).
    double elapsed =
        static_cast<double>(SDL_GetPerformanceCounter() - counter) / counterFrequency_ * rate_;
    elapsed = std::clamp(elapsed, 0.0, static_cast<double>(bufferFrames_));
    return static_cast<int64_t>(frame) - latencyFrames_ + static_cast<int64_t>(elapsed);
}

std::vector<std::string> AudioDrivers() {
    StderrCatcher quiet;  // probing is not worth a complaint
    std::vector<std::string> drivers;
    // Someone already has the audio subsystem: only its back-end can be offered.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        if (const char* current = SDL_GetCurrentAudioDriver()) drivers.emplace_back(current);
        return drivers;
    }
    if (SDL_AudioInit(nullptr) == 0) {
        if (const char* current = SDL_GetCurrentAudioDriver()) drivers.emplace_back(current);
        SDL_AudioQuit();
    }
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (name == nullptr || IsStandInAudioDriver(name)) continue;
        if (std::find(drivers.begin(), drivers.end(), name) != drivers.end()) continue;
        if (SDL_AudioInit(name) == 0) {
            drivers.emplace_back(name);
            SDL_AudioQuit();
        }
    }
    return drivers;
}

std::vector<std::string> AudioDevices(const std::string& driver) {
    StderrCatcher quiet;
    std::vector<std::string> devices;
    const bool ownInit = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    if (ownInit) {
        if (SDL_AudioInit(driver.c_str()) != 0) return devices;
    } else {
        const char* current = SDL_GetCurrentAudioDriver();
        if (current == nullptr || driver != current) return devices;
    }
    // A negative count means the back-end cannot list its devices: nothing to offer.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) devices.emplace_back(name);
    }
    if (ownInit) SDL_AudioQuit();
    return devices;
}

std::vector<AudioOutput> AudioOutputs() {
    std::vector<AudioOutput> outputs;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return outputs;
    for (const std::string& driver : AudioDrivers()) {
        StderrCatcher quiet;
        AudioOutput output{driver, {}, {}, false};
        if (SDL_AudioInit(driver.c_str()) != 0) continue;
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            if (const char* name = SDL_GetAudioDeviceName(i, 0)) output.devices.emplace_back(name);
        }
        // Some back-ends start wherever their library is installed and claim one device
        // without asking anyone (sndio), others cannot list their devices (a negative count):
        // an output has a device when its default device opens.
        if (count != 0) {
            SDL_AudioSpec want{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = [](void*, Uint8* stream, int length) {
                std::memset(stream, 0, static_cast<size_t>(length));
            };
            const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            output.hasDevice = id != 0;
            if (id != 0) SDL_CloseAudioDevice(id);
        }
        char* name = nullptr;
        SDL_AudioSpec spec{};
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr) {
            output.defaultDevice = name;
            SDL_free(name);
        } else if (output.devices.size() == 1) {
            output.defaultDevice = output.devices.front();
        }
        SDL_AudioQuit();
        outputs.push_back(std::move(output));
    }
    std::stable_partition(outputs.begin(), outputs.end(),
                          [](const AudioOutput& o) { return o.hasDevice; });
    return outputs;
}
