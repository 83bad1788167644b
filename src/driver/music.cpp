#include "driver/music.h"

#include <cstring>

bool Music::Init(int, const SoundChoice&, bool) {
    return true;
}
bool Music::InitOffline(int) {
    return true;
}
void Music::Close() {}
bool Music::LoadSong(std::vector<uint8_t> moduleData) {
    data_ = std::move(moduleData);
    song_ = true;
    return true;
}
void Music::SetMasterVolume(int) {}
void Music::PlaySong() {}
int Music::GetOrder() const {
    return 0;
}
int Music::GetRow() const {
    return 0;
}
void Music::SetOrder(int) {}
void Music::StopSong() {}
void Music::StopAllSongs() {}
void Music::FreeSong() {
    data_.clear();
    song_ = false;
}
bool Music::HasSong() const {
    return song_;
}
size_t Music::Render(int16_t* out, size_t frames) {
    std::memset(out, 0, frames * 4);
    return frames;
}
std::vector<std::string> Music::OutputDrivers() {
    return {};
}
