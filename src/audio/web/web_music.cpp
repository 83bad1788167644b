/*
 * Implements MusicPlayer for the browser by forwarding commands to the page's player through the
 * WebSound calls, in one of three modes that Init sets: closed, no sound, or player. LoadSong
 * accepts only an XM module and reads its order count from the header. Most commands are sent only
 * in player mode with a song loaded; volume and pause need only player mode. songPlayed_ records
 * that PlaySong ran, and GetPosition and WaitingToBeHeard need it before they report anything.
 */
#include "audio/web/web_music.h"

#include <cstring>

#include "platform/web/web_sound.h"

namespace {

// An XM module's order count, or 0 when the data is not an XM module.
int XmOrderCount(const std::vector<uint8_t>& data) {
    // sizeof counts the terminating zero, hence the minus one for the 17 characters compared.
    static constexpr char kId[] = "Extended Module: ";
    constexpr size_t kIdSize = sizeof kId - 1;
    constexpr size_t kHeaderStart = 60;  // the header's size field, then the song's length
    // At least 80 bytes are needed so that the header size at 60..63 and the order count at 64..65
    // can be read.
    if (data.size() < kHeaderStart + 20 || std::memcmp(data.data(), kId, kIdSize) != 0) return 0;
    // The top byte is widened first, so shifting it by 24 stays within uint32_t.
    const uint32_t headerSize =
        data[60] | data[61] << 8 | data[62] << 16 | static_cast<uint32_t>(data[63]) << 24;
    const int orders = data[64] | data[65] << 8;
    // The header size counts from byte 60, and the declared header must lie inside the data.
    if (headerSize < 20 || orders < 1 || orders > 256) return 0;
    if (kHeaderStart + headerSize > data.size()) return 0;
    return orders;
}

}  // namespace

Result<void> WebMusic::Init(int /*mixRate*/, const SoundChoice& /*choice*/, bool noSound) {
    // Close frees any loaded song through the previous mode, so Init can be called again.
    Close();
    if (noSound) {
        mode_ = Mode::kNoSound;
        return {};
    }
    if (!WebSoundReady()) return Fail("the browser plays the music through Web Audio");
    mode_ = Mode::kPlayer;
    // A show before this one may have ended while paused.
    WebSoundSend(WebSoundCommand::kPause, 0);
    return {};
}

void WebMusic::Close() {
    FreeSong();
    mode_ = Mode::kClosed;
}

Result<std::vector<std::string>> WebMusic::LoadSong(std::vector<uint8_t> moduleData) {
    if (mode_ == Mode::kClosed) return Fail("the sound system is not started");
    const int orders = XmOrderCount(moduleData);
    if (orders == 0) return Fail("not a module that can be played");
    // FreeSong runs only after the check, so a refused module leaves the loaded one in place.
    FreeSong();
    moduleData_ = std::move(moduleData);
    orders_ = orders;
    songPlayed_ = false;
    if (mode_ == Mode::kPlayer)
        WebSoundLoad(moduleData_.data(), static_cast<int>(moduleData_.size()));
    return std::vector<std::string>{};
}

void WebMusic::FreeSong() {
    // kFree is sent only for a loaded song in player mode; the fields are cleared in every mode.
    if (orders_ > 0 && mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kFree, 0);
    orders_ = 0;
    moduleData_.clear();
    songPlayed_ = false;
}

void WebMusic::SetMasterVolume(int volume) {
    // Clamped to 0..256, so 300 becomes 256 and -5 becomes 0; volume_ is stored even without a
    // player.
    volume_ = volume < 0 ? 0 : volume > 256 ? 256 : volume;
    if (mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kVolume, volume_);
}

void WebMusic::PlaySong() {
    if (orders_ == 0) return;
    // Set in no-sound mode too, so GetPosition then starts reporting order 0, row 0.
    songPlayed_ = true;
    if (mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kPlay, 0);
}

void WebMusic::SetOrder(int order) {
    if (orders_ > 0 && mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kOrder, order);
}

void WebMusic::StopSong() {
    if (orders_ > 0 && mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kStop, 0);
}

bool WebMusic::SeekSeconds(double seconds) {
    // !(seconds >= 0.0) also refuses NaN, which fails every comparison. Without a player the seek
    // reports success and does nothing.
    if (orders_ == 0 || !(seconds >= 0.0)) return false;
    if (mode_ == Mode::kPlayer) WebSoundSeek(seconds);
    return true;
}

void WebMusic::SetPaused(bool paused) {
    if (mode_ == Mode::kPlayer) WebSoundSend(WebSoundCommand::kPause, paused ? 1 : 0);
}

std::optional<MusicPlayer::Position> WebMusic::GetPosition() const {
    if (orders_ == 0 || !songPlayed_) return std::nullopt;
    if (mode_ != Mode::kPlayer) return Position{};
    // Order and row arrive packed in one int, the order above bit 8 and the row in the low 8 bits:
    // 0x0312 is order 3, row 18. A negative value means nothing is heard yet.
    const int heard = WebSoundHeard();
    if (heard < 0) return std::nullopt;
    return Position{heard >> 8, heard & 255};
}

bool WebMusic::WaitingToBeHeard() const {
    // False in no-sound mode, so only the page's player can hold the show's clock.
    return orders_ > 0 && songPlayed_ && mode_ == Mode::kPlayer && WebSoundWaiting();
}
