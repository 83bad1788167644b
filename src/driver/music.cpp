#include "driver/music.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <ostream>
#include <thread>

namespace {

// The audio buffer: the power of two nearest to 23 ms (1024 frames at 44.1 kHz), small enough
// that the heard position is fresh, large enough not to underrun on a busy machine.
int BufferFramesFor(int mixRate) {
    int frames = 256;
    while (frames < 4096 && frames < mixRate / 48) frames *= 2;
    return frames;
}

// What a real output holds beyond our own buffer: SDL keeps one more buffer queued in the
// driver (ALSA's second period, PulseAudio's target length), plus the server's and the
// hardware's own delay, estimated at 10 ms. The dummy and disk drivers consume a buffer the
// moment the callback returns.
int QueueFramesFor(const char* driver, int bufferFrames, int mixRate) {
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        return 0;
    }
    return bufferFrames + mixRate / 100;
}

constexpr uint64_t kFrameMask = (uint64_t{1} << 40) - 1;

uint64_t PackPosition(uint64_t frame, int order, int row) {
    return (frame & kFrameMask) << 24 | (static_cast<uint64_t>(order) & 0xFFF) << 12 |
           (static_cast<uint64_t>(row) & 0xFFF);
}
uint64_t PackedFrame(uint64_t slot) {
    return slot >> 24;
}
int PackedOrder(uint64_t slot) {
    return static_cast<int>(slot >> 12 & 0xFFF);
}
int PackedRow(uint64_t slot) {
    return static_cast<int>(slot & 0xFFF);
}

// Where libopenmpt's warnings go: nowhere (the show keeps stderr for its own messages).
class NullBuffer final : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

}  // namespace

struct Music::Song {
    std::unique_ptr<openmpt::module> module;
    // Mixer state: written only by whoever mixes (the callback, or Render's caller).
    bool playing = false;
    uint32_t appliedSerial = 0;
    int appliedVolume = -1;
    bool muted = false;
    int16_t carry[2] = {0, 0};  // one frame mixed ahead: the module's row is that of the next
    bool carryValid = false;    // frame to hand out, not of the last one
    int lastOrder = -1;
    int lastRow = -1;
};

Music::Music() = default;

Music::~Music() {
    Close();
}

bool Music::Init(int mixRate, const SoundChoice& choice, bool noSound) {
    Close();
    if (mixRate <= 0) return false;
    mixRate_ = mixRate;
    interpolation_ = choice.interpolation;
    if (noSound) {
        mode_ = Mode::kNoSound;
        return true;
    }
    if (SDL_AudioInit(choice.driver.empty() ? nullptr : choice.driver.c_str()) != 0) return false;

    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kablotz");
    SDL_AudioSpec want{};
    want.freq = mixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(BufferFramesFor(mixRate));
    want.callback = &Music::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = 0;
    if (!choice.device.empty()) {
        device = SDL_OpenAudioDevice(choice.device.c_str(), 0, &want, &have, 0);
    }
    if (device == 0) device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_AudioQuit();
        return false;
    }
    device_ = device;
    bufferFrames_ = have.samples;
    latencyFrames_ = QueueFramesFor(SDL_GetCurrentAudioDriver(), bufferFrames_, mixRate);
    counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    // Two device buffers ready: the callback always finds a whole buffer even when the mixing
    // thread wakes a few milliseconds late.
    fifoTarget_ = std::min(kFifoFrames, 2 * static_cast<size_t>(bufferFrames_) + kSliceFrames);
    fifo_ = std::make_unique<int16_t[]>(kFifoFrames * 2);
    mode_ = Mode::kDevice;
    mixerRun_.store(true);
    mixerThread_ = std::thread(&Music::MixerLoop, this);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool Music::InitOffline(int mixRate) {
    Close();
    if (mixRate <= 0) return false;
    mixRate_ = mixRate;
    interpolation_ = 0;
    mode_ = Mode::kOffline;
    return true;
}

void Music::Close() {
    FreeSong();
    if (mode_ == Mode::kDevice) {
        SDL_CloseAudioDevice(device_);  // waits for the callback to finish
        SDL_AudioQuit();
        mixerRun_.store(false);
        mixerThread_.join();
        fifo_.reset();
    }
    mode_ = Mode::kClosed;
    device_ = 0;
    bufferFrames_ = 0;
    latencyFrames_ = 0;
    mixed_ = 0;
    playStart_.store(0);
    playAck_.store(0);
    ringCount_.store(0);
    fifoWritten_.store(0);
    fifoRead_.store(0);
    stampSequence_.store(0);
    stampFrame_.store(0);
    stampCounter_.store(0);
    underruns_.store(0);
    wantPlaying_.store(false);
    pendingOrder_.store(0);
    playSerial_.store(0);
    songPlayed_ = false;
}

bool Music::LoadSong(std::vector<uint8_t> moduleData) {
    FreeSong();
    if (mode_ == Mode::kClosed || moduleData.empty()) return false;
    auto song = std::make_unique<Song>();
    try {
        NullBuffer nullBuffer;
        std::ostream quiet(&nullBuffer);
        song->module =
            std::make_unique<openmpt::module>(moduleData.data(), moduleData.size(), quiet);
        // At the end, stop rendering (instead of fading out) so that the mixer can wrap to
        // order 0 at once.
        song->module->ctl_set_text("play.at_end", "stop");
        song->module->set_repeat_count(0);
        song->module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                                       interpolation_);
    } catch (...) {
        return false;
    }
    // Play commands posted before this song do not apply to it.
    song->appliedSerial = playSerial_.load();
    wantPlaying_.store(false);
    pendingOrder_.store(0);
    songPlayed_ = false;
    moduleData_ = std::move(moduleData);
    song_ = std::move(song);
    liveSong_.store(song_.get());
    return true;
}

void Music::Unpublish() {
    liveSong_.store(nullptr);
    // The mixer marks itself busy before it loads liveSong_, so once it is not busy it cannot
    // hold the old pointer any more. This waits at most one slice.
    while (mixerBusy_.load()) std::this_thread::yield();
}

void Music::FreeSong() {
    if (!song_) return;
    wantPlaying_.store(false);
    Unpublish();
    song_.reset();
    moduleData_.clear();
    moduleData_.shrink_to_fit();
}

void Music::SetMasterVolume(int volume) {
    volume_.store(std::clamp(volume, 0, 256));
    if (mode_ == Mode::kOffline && song_) ApplyCommands(song_.get());
}

void Music::PlaySong() {
    wantPlaying_.store(true);
    playSerial_.fetch_add(1);
    songPlayed_ = song_ != nullptr;
    if (mode_ == Mode::kOffline && song_) ApplyCommands(song_.get());
}

void Music::SetOrder(int order) {
    if (order < 0) return;
    // Tagged with the PlaySong it belongs to, so that a jump posted just before a PlaySong
    // cannot land after it, nor one posted just after it before it.
    pendingOrder_.store(uint64_t{playSerial_.load()} << 32 | static_cast<uint32_t>(order + 1));
    if (mode_ == Mode::kOffline && song_) ApplyCommands(song_.get());
}

void Music::StopSong() {
    wantPlaying_.store(false);
    if (mode_ == Mode::kOffline && song_) ApplyCommands(song_.get());
}

// Runs on the mixing thread with the song it is about to mix.
void Music::ApplyCommands(Song* song) {
    openmpt::module& module = *song->module;
    const uint64_t jump = pendingOrder_.exchange(0);  // before the serial: see SetOrder
    const uint32_t serial = playSerial_.load();
    if (serial != song->appliedSerial) {
        song->appliedSerial = serial;
        module.set_position_order_row(0, 0);
        song->carryValid = false;
        song->playing = true;
        song->lastOrder = -1;
        playStart_.store(mixed_);
        playAck_.store(serial);
    }
    if (!wantPlaying_.load()) song->playing = false;
    if (jump != 0 && static_cast<uint32_t>(jump >> 32) == serial) {
        module.set_position_order_row(static_cast<int32_t>(jump & 0xFFFFFFFF) - 1, 0);
        song->carryValid = false;
        song->lastOrder = -1;
    }
    int volume = volume_.load();
    if (volume != song->appliedVolume) {
        song->appliedVolume = volume;
        song->muted = volume == 0;
        if (volume > 0) {
            double millibel = 2000.0 * std::log10(volume / 64.0);
            module.set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL,
                                    static_cast<int>(std::lround(millibel)));
        }
    }
}

namespace {

// Reads exactly `frames` frames, starting again at order 0 whenever the song ends. A module
// that renders nothing even from its start gives silence.
void ReadWrapped(openmpt::module& module, int rate, int16_t* out, size_t frames) {
    bool wrappedEmpty = false;
    while (frames > 0) {
        size_t got = module.read_interleaved_stereo(rate, frames, out);
        out += got * 2;
        frames -= got;
        if (frames == 0) break;
        if (got == 0) {
            if (wrappedEmpty) {
                std::fill(out, out + frames * 2, int16_t{0});
                return;
            }
            wrappedEmpty = true;
        } else {
            wrappedEmpty = false;
        }
        module.set_position_order_row(0, 0);
    }
}

}  // namespace

void Music::Mix(Song* song, int16_t* out, size_t frames) {
    if (!song || !song->playing) {
        std::fill(out, out + frames * 2, int16_t{0});
        mixed_ += frames;
        return;
    }
    openmpt::module& module = *song->module;
    while (frames > 0) {
        size_t slice = std::min(frames, kSliceFrames);
        if (!song->carryValid) {
            ReadWrapped(module, mixRate_, song->carry, 1);
            song->carryValid = true;
        }
        int order = module.get_current_order();
        int row = module.get_current_row();
        if (order != song->lastOrder || row != song->lastRow) {
            song->lastOrder = order;
            song->lastRow = row;
            Publish(mixed_, order, row);
        }
        out[0] = song->carry[0];
        out[1] = song->carry[1];
        ReadWrapped(module, mixRate_, out + 2, slice - 1);
        ReadWrapped(module, mixRate_, song->carry, 1);
        if (song->muted) std::fill(out, out + slice * 2, int16_t{0});
        out += slice * 2;
        frames -= slice;
        mixed_ += slice;
    }
}

void Music::Publish(uint64_t frame, int order, int row) {
    uint64_t count = ringCount_.load(std::memory_order_relaxed);
    ring_[count % kRingSize].store(PackPosition(frame, order, row), std::memory_order_relaxed);
    ringCount_.store(count + 1, std::memory_order_release);
}

void Music::MixerLoop() {
    while (mixerRun_.load()) {
        const uint64_t ready = mixed_ - fifoRead_.load(std::memory_order_acquire);
        if (ready + kSliceFrames > fifoTarget_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Slices never straddle the FIFO's end: its size is a whole number of slices.
        int16_t* out = fifo_.get() + (mixed_ % kFifoFrames) * 2;
        mixerBusy_.store(true);
        Song* song = liveSong_.load();
        try {
            if (song) ApplyCommands(song);
            Mix(song, out, kSliceFrames);
        } catch (...) {
            // libopenmpt reports trouble by exception; the show goes on in silence.
            std::fill(out, out + kSliceFrames * 2, int16_t{0});
            mixed_ += kSliceFrames;
        }
        mixerBusy_.store(false);
        fifoWritten_.store(mixed_, std::memory_order_release);
    }
}

void Music::AudioCallback(void* userdata, uint8_t* stream, int length) {
    auto* self = static_cast<Music*>(userdata);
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

size_t Music::Render(int16_t* interleavedStereo, size_t frames) {
    if (mode_ != Mode::kOffline) return 0;
    Song* song = song_.get();
    if (song) ApplyCommands(song);
    Mix(song, interleavedStereo, frames);
    return frames;
}

Music::Heard Music::HeardNow() const {
    if (!song_ || mode_ != Mode::kDevice || !songPlayed_) return {};
    // Nothing of the current PlaySong has been mixed yet: it starts at 0, 0.
    if (playAck_.load(std::memory_order_acquire) != playSerial_.load()) return {};
    const uint64_t playStart = playStart_.load(std::memory_order_relaxed);

    uint64_t frame, counter;
    uint32_t before;
    do {
        before = stampSequence_.load(std::memory_order_acquire);
        frame = stampFrame_.load(std::memory_order_relaxed);
        counter = stampCounter_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
    } while ((before & 1) != 0 || before != stampSequence_.load(std::memory_order_relaxed));
    if (before == 0) return {};  // no callback yet

    // The frame leaving the speaker: the first of the latest callback's buffer, minus what
    // the device still holds, moved on by the time since that callback (at most one buffer).
    double elapsed =
        static_cast<double>(SDL_GetPerformanceCounter() - counter) / counterFrequency_ * mixRate_;
    elapsed = std::clamp(elapsed, 0.0, static_cast<double>(bufferFrames_));
    int64_t heard = static_cast<int64_t>(frame) - latencyFrames_ + static_cast<int64_t>(elapsed);
    if (heard < static_cast<int64_t>(playStart)) return {};
    return {true, heard - static_cast<int64_t>(playStart), playStart};
}

int64_t Music::HeardFrame() const {
    Heard heard = HeardNow();
    return heard.valid ? heard.sinceStart : -1;
}

Music::Position Music::GetPosition() const {
    if (!song_) return {};
    if (mode_ == Mode::kOffline) {
        // The module has mixed one frame ahead (the carry), so its position is that of the
        // first frame not yet handed out. A fresh module stands at 0, 0.
        const openmpt::module& module = *song_->module;
        return {module.get_current_order(), module.get_current_row()};
    }
    Heard heard = HeardNow();
    if (!heard.valid) return {};
    const uint64_t at = (heard.playStart + static_cast<uint64_t>(heard.sinceStart)) & kFrameMask;
    const uint64_t start = heard.playStart & kFrameMask;

    uint64_t count = ringCount_.load(std::memory_order_acquire);
    uint64_t oldest = count > kRingSize - 8 ? count - (kRingSize - 8) : 0;
    for (uint64_t i = count; i > oldest; --i) {
        uint64_t slot = ring_[(i - 1) % kRingSize].load(std::memory_order_relaxed);
        uint64_t frame = PackedFrame(slot);
        if (frame < start) break;  // from an earlier PlaySong
        if (frame <= at) return {PackedOrder(slot), PackedRow(slot)};
    }
    return {};
}

std::vector<std::string> Music::OutputDrivers() {
    std::vector<std::string> drivers;
    int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i) drivers.emplace_back(SDL_GetAudioDriver(i));
    return drivers;
}

std::vector<std::string> Music::OutputDevices(const std::string& driver) {
    std::vector<std::string> devices;
    if (SDL_AudioInit(driver.empty() ? nullptr : driver.c_str()) != 0) return devices;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name) devices.emplace_back(name);
    }
    SDL_AudioQuit();
    return devices;
}
