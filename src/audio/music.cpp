#include "audio/music.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <thread>

#include "audio/xm_layout.h"

namespace {

constexpr char kNoMixRate[] = "no mix rate";
constexpr char kNotAModule[] = "not a module that can be played";

// libopenmpt's messages while it loads a module, split into lines (the show keeps stderr for
// its own messages and decides what to say about these).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Puts the module at `frame` frames of the mix rate from its start: libopenmpt seeks to the
// row the time falls in, the frames from there are mixed and dropped. No allocation: the
// dropped frames go through a buffer on the stack.
void SeekModule(openmpt::module& module, int rate, uint64_t frame) {
    const double target = static_cast<double>(frame) / rate;
    const double reached = module.set_position_seconds(target);
    if (!(reached < target)) return;
    auto rest = static_cast<uint64_t>(std::llround((target - reached) * rate));
    int16_t scratch[2 * 512];
    while (rest > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(rest, 512));
        const size_t got = module.read_interleaved_stereo(rate, chunk, scratch);
        if (got == 0) break;
        rest -= got;
    }
}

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

Result<void> Music::Init(int mixRate, const SoundChoice& choice, bool noSound) {
    Close();
    if (mixRate <= 0) return Fail(kNoMixRate);
    mixRate_ = mixRate;
    interpolation_ = choice.interpolation;
    if (noSound) {
        mode_ = Mode::kNoSound;
        return {};
    }
    Result<void> opened =
        device_.Open(choice.driver, choice.device, mixRate,
                     [this](int16_t* out, size_t frames) { MixForDevice(out, frames); });
    if (!opened) return opened;
    mode_ = Mode::kDevice;
    return {};
}

Result<void> Music::InitOffline(int mixRate) {
    Close();
    if (mixRate <= 0) return Fail(kNoMixRate);
    mixRate_ = mixRate;
    interpolation_ = 0;
    mode_ = Mode::kOffline;
    return {};
}

void Music::Close() {
    FreeSong();
    device_.Close();
    mode_ = Mode::kClosed;
    mixed_ = 0;
    playStart_.store(0);
    playAck_.store(0);
    ring_.Clear();
    wantPlaying_.store(false);
    pendingOrder_.store(0);
    pendingSeek_.store(0);
    paused_.store(false);
    playSerial_.store(0);
    songPlayed_ = false;
}

Result<std::vector<std::string>> Music::LoadSong(std::vector<uint8_t> moduleData) {
    FreeSong();
    if (mode_ == Mode::kClosed) return Fail("the sound system is not started");
    if (moduleData.empty()) return Fail(kNotAModule);
    auto song = std::make_unique<Song>();
    std::vector<std::string> problems;
    std::ostringstream log;
    try {
        song->module = std::make_unique<openmpt::module>(moduleData.data(), moduleData.size(), log);
        problems = Lines(log.str());
        const std::string layout = XmLayoutProblem(moduleData.data(), moduleData.size());
        if (!layout.empty()) problems.push_back(layout);
        // At the end, stop rendering (instead of fading out) so that the mixer can wrap to
        // order 0 at once.
        song->module->ctl_set_text("play.at_end", "stop");
        song->module->set_repeat_count(0);
        song->module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH,
                                       interpolation_);
    } catch (const std::exception& e) {
        return Fail(std::string(kNotAModule) + " (" + e.what() + ")");
    } catch (...) {
        const std::vector<std::string> said = Lines(log.str());
        return Fail(said.empty() ? std::string(kNotAModule)
                                 : std::string(kNotAModule) + " (" + said.back() + ")");
    }
    // Play commands posted before this song do not apply to it.
    song->appliedSerial = playSerial_.load();
    wantPlaying_.store(false);
    pendingOrder_.store(0);
    pendingSeek_.store(0);
    songPlayed_ = false;
    moduleData_ = std::move(moduleData);
    song_ = std::move(song);
    liveSong_.store(song_.get());
    return problems;
}

int Music::OrderCount() const {
    return song_ ? song_->module->get_num_orders() : 0;
}

double Music::DurationSeconds() const {
    return song_ ? song_->module->get_duration_seconds() : -1.0;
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

bool Music::SeekSeconds(double seconds) {
    if (!song_ || !(seconds >= 0.0) || mixRate_ <= 0) return false;
    const double frames = std::floor(seconds * mixRate_ + 0.5);
    if (frames >= static_cast<double>(UINT32_MAX - 1)) return false;
    // Tagged with the PlaySong it belongs to, as a jump is.
    pendingSeek_.store(uint64_t{playSerial_.load()} << 32 | (static_cast<uint64_t>(frames) + 1));
    if (mode_ == Mode::kOffline) ApplyCommands(song_.get());
    return true;
}

void Music::SetPaused(bool paused) {
    paused_.store(paused);
}

void Music::StopSong() {
    wantPlaying_.store(false);
    if (mode_ == Mode::kOffline && song_) ApplyCommands(song_.get());
}

// Runs on the mixing thread with the song it is about to mix.
void Music::ApplyCommands(Song* song) {
    openmpt::module& module = *song->module;
    const uint64_t jump = pendingOrder_.exchange(0);  // before the serial: see SetOrder
    const uint64_t seek = pendingSeek_.exchange(0);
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
    if (seek != 0 && static_cast<uint32_t>(seek >> 32) == serial) {
        SeekModule(module, mixRate_, (seek & 0xFFFFFFFF) - 1);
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
    if (!song || !song->playing || paused_.load(std::memory_order_relaxed)) {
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
            ring_.Publish(mixed_, order, row);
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

void Music::MixForDevice(int16_t* out, size_t frames) {
    mixerBusy_.store(true);
    Song* song = liveSong_.load();
    const uint64_t start = mixed_;
    try {
        if (song) ApplyCommands(song);
        Mix(song, out, frames);
    } catch (...) {
        // libopenmpt reports trouble by exception; the show goes on in silence.
        std::fill(out, out + frames * 2, int16_t{0});
        mixed_ = start + frames;
    }
    mixerBusy_.store(false);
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

    const std::optional<int64_t> heard = device_.HeardFrame();
    if (!heard || *heard < static_cast<int64_t>(playStart)) return {};
    return {true, *heard - static_cast<int64_t>(playStart), playStart};
}

int64_t Music::HeardFrame() const {
    Heard heard = HeardNow();
    return heard.valid ? heard.sinceStart : -1;
}

std::optional<Music::Position> Music::GetPosition() const {
    if (!song_) return std::nullopt;
    if (mode_ == Mode::kOffline) {
        // The module has mixed one frame ahead (the carry), so its position is that of the
        // first frame not yet handed out. A fresh module stands at 0, 0.
        const openmpt::module& module = *song_->module;
        return Position{module.get_current_order(), module.get_current_row()};
    }
    Heard heard = HeardNow();
    if (!heard.valid) return std::nullopt;
    const uint64_t at = heard.playStart + static_cast<uint64_t>(heard.sinceStart);
    return ring_.Lookup(at, heard.playStart);
}
