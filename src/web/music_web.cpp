// Music in the browser. The page's player (web/kablotz.js) plays the module in Web Audio in an
// AudioWorklet and reports the order and row the listener hears: the mixer's position delayed
// by the context's base and output latency. This class forwards the show's commands to it and
// asks it for the position. Without sound the show runs on its music clock as natively, and the
// module is still loaded and checked.
#include <emscripten.h>

#include <cstring>

#include "audio/music.h"

struct Music::Song {
    int orders = 0;
};

namespace {

// An XM module's order count, or 0 when the data is not an XM module.
int XmOrderCount(const std::vector<uint8_t>& data) {
    static constexpr char kId[] = "Extended Module: ";
    constexpr size_t kIdSize = sizeof kId - 1;
    constexpr size_t kHeaderStart = 60;  // the header's size field, then the song's length
    if (data.size() < kHeaderStart + 20 || std::memcmp(data.data(), kId, kIdSize) != 0) return 0;
    const uint32_t headerSize =
        data[60] | data[61] << 8 | data[62] << 16 | static_cast<uint32_t>(data[63]) << 24;
    const int orders = data[64] | data[65] << 8;
    if (headerSize < 20 || orders < 1 || orders > 256) return 0;
    if (kHeaderStart + headerSize > data.size()) return 0;
    return orders;
}

}  // namespace

EM_JS(int, KablotzAudioReady, (), { return Module.kablotzAudio ? 1 : 0; });
EM_JS(void, KablotzAudioLoad, (const uint8_t* data, int size),
      { Module.kablotzAudio.load(HEAPU8.slice(data, data + size).buffer); });
EM_JS(void, KablotzAudioCommand, (int command, int value),
      { Module.kablotzAudio.command(command, value); });
// The heard position as order * 256 + row, or -1 before the song is heard.
EM_JS(int, KablotzAudioHeard, (), { return Module.kablotzAudio.heard(); });

namespace {
enum Command { kPlay = 1, kOrder = 2, kStop = 3, kVolume = 4, kFree = 5 };
}  // namespace

Music::Music() = default;

Music::~Music() {
    Close();
}

Result<void> Music::Init(int mixRate, const SoundChoice& /*choice*/, bool noSound) {
    Close();
    mixRate_ = mixRate;
    if (noSound) {
        mode_ = Mode::kNoSound;
        return {};
    }
    if (!KablotzAudioReady()) return device_.Open("", "", mixRate, nullptr);  // says why not
    mode_ = Mode::kDevice;
    return {};
}

Result<void> Music::InitOffline(int mixRate) {
    Close();
    mixRate_ = mixRate;
    mode_ = Mode::kOffline;
    return {};
}

void Music::Close() {
    FreeSong();
    mode_ = Mode::kClosed;
}

Result<std::vector<std::string>> Music::LoadSong(std::vector<uint8_t> moduleData) {
    if (mode_ == Mode::kClosed) return Fail("the sound system is not started");
    const int orders = XmOrderCount(moduleData);
    if (orders == 0) return Fail("not a module that can be played");
    FreeSong();
    moduleData_ = std::move(moduleData);
    song_ = std::make_unique<Song>();
    song_->orders = orders;
    songPlayed_ = false;
    if (mode_ == Mode::kDevice)
        KablotzAudioLoad(moduleData_.data(), static_cast<int>(moduleData_.size()));
    return std::vector<std::string>{};
}

int Music::OrderCount() const {
    return song_ ? song_->orders : 0;
}

double Music::DurationSeconds() const {
    return -1.0;  // the page's player knows it; the native build checks every module it ships
}

void Music::FreeSong() {
    if (song_ && mode_ == Mode::kDevice) KablotzAudioCommand(kFree, 0);
    song_.reset();
    moduleData_.clear();
    songPlayed_ = false;
}

void Music::SetMasterVolume(int volume) {
    volume_ = volume < 0 ? 0 : volume > 256 ? 256 : volume;
    if (mode_ == Mode::kDevice) KablotzAudioCommand(kVolume, volume_);
}

void Music::PlaySong() {
    if (!song_) return;
    songPlayed_ = true;
    if (mode_ == Mode::kDevice) KablotzAudioCommand(kPlay, 0);
}

void Music::SetOrder(int order) {
    if (song_ && mode_ == Mode::kDevice) KablotzAudioCommand(kOrder, order);
}

void Music::StopSong() {
    if (song_ && mode_ == Mode::kDevice) KablotzAudioCommand(kStop, 0);
}

std::optional<Music::Position> Music::GetPosition() const {
    if (!song_ || !songPlayed_) return std::nullopt;
    if (mode_ != Mode::kDevice) return Position{};
    const int heard = KablotzAudioHeard();
    if (heard < 0) return std::nullopt;
    return Position{heard >> 8, heard & 255};
}

size_t Music::Render(int16_t* interleavedStereo, size_t frames) {
    if (mode_ != Mode::kOffline) return 0;
    std::memset(interleavedStereo, 0, frames * 2 * sizeof(int16_t));
    return frames;
}

int64_t Music::HeardFrame() const {
    return -1;
}
