// Music playback (stand-in until the module player lands).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/settings.h"

class Music {
  public:
    bool Init(int mixRate, const SoundChoice& choice, bool noSound);
    bool InitOffline(int mixRate);
    void Close();
    bool LoadSong(std::vector<uint8_t> moduleData);
    void SetMasterVolume(int volume);
    void PlaySong();
    int GetOrder() const;
    int GetRow() const;
    void SetOrder(int order);
    void StopSong();
    void StopAllSongs();
    void FreeSong();
    bool HasSong() const;
    size_t Render(int16_t* interleavedStereo, size_t frames);
    static std::vector<std::string> OutputDrivers();

  private:
    std::vector<uint8_t> data_;
    bool song_ = false;
};
