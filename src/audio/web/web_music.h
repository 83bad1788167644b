// Music in the browser: the page's player plays the module (platform/web/web_sound.h); this
// class forwards the show's commands to it and asks it for the position. Without sound the
// show runs on its music clock as on the desktop, and the module is still loaded and checked.
#pragma once

#include "audio/music_player.h"

class WebMusic final : public MusicPlayer {
  public:
    ~WebMusic() override { Close(); }

    Result<void> Init(int mixRate, const SoundChoice& choice, bool noSound) override;
    void Close() override;
    bool IsOpen() const override { return mode_ != Mode::kClosed; }

    Result<std::vector<std::string>> LoadSong(std::vector<uint8_t> moduleData) override;
    bool HasSong() const override { return orders_ > 0; }
    int OrderCount() const override { return orders_; }
    // The page's player knows it; the desktop build checks every module the show ships.
    double DurationSeconds() const override { return -1.0; }
    void FreeSong() override;

    void SetMasterVolume(int volume) override;
    void PlaySong() override;
    void SetOrder(int order) override;
    void StopSong() override;
    bool SeekSeconds(double seconds) override;
    void SetPaused(bool paused) override;
    std::optional<Position> GetPosition() const override;

    // Whether the song has been started on the page's player but is not heard yet: the show's
    // clock should stand still until it is.
    bool WaitingToBeHeard() const;

  private:
    enum class Mode { kClosed, kNoSound, kPlayer };

    Mode mode_ = Mode::kClosed;
    std::vector<uint8_t> moduleData_;
    int orders_ = 0;
    bool songPlayed_ = false;
    int volume_ = 64;
};
