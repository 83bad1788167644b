// The show's own module through the show's real sound path (SDL's dummy device in tests):
// rows go at 64 per 3.84 s of sound heard, and after the last order the song is at order 0.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "audio/music.h"
#include "audio/sound_choice.h"
#include "music/soundtrack.h"

namespace {

std::vector<uint8_t> ShowModule() {
    std::ifstream in(KABLOTZ_CONTENT_DIR "/score.txt", std::ios::binary);
    const std::string score((std::istreambuf_iterator<char>(in)), {});
    Result<std::vector<uint8_t>> built = BuildSoundtrack(score);
    return built ? std::move(*built) : std::vector<uint8_t>{};
}

template <typename F>
bool WaitUntil(F condition, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(ShowModuleOnTheDevice, SixtyFourRowsPerOrderAndOrderZeroAfterTheLast) {
    const std::vector<uint8_t> module = ShowModule();
    ASSERT_FALSE(module.empty());
    Music music;
    SoundChoice choice;
    choice.driver = "dummy";
    ASSERT_TRUE(music.Init(44100, choice, false));
    ASSERT_TRUE(music.LoadSong(module));
    music.SetMasterVolume(64);
    music.PlaySong();

    // Two row changes at least half a second of sound apart: rows per heard second.
    auto absoluteRow = [&] {
        const Music::Position p = music.GetPosition().value_or(Music::Position{});
        return p.order * 64 + p.row;
    };
    ASSERT_TRUE(WaitUntil([&] { return absoluteRow() >= 2; }, 10.0));
    const int r0 = absoluteRow();
    ASSERT_TRUE(WaitUntil([&] { return absoluteRow() > r0; }, 10.0));
    const int row0 = absoluteRow();
    const int64_t heard0 = music.HeardFrame();
    ASSERT_TRUE(WaitUntil([&] { return music.HeardFrame() - heard0 > 22050; }, 10.0));
    const int r1 = absoluteRow();
    ASSERT_TRUE(WaitUntil([&] { return absoluteRow() > r1; }, 10.0));
    const int row1 = absoluteRow();
    const int64_t heard1 = music.HeardFrame();
    const double rowsPerSecond = (row1 - row0) / ((heard1 - heard0) / 44100.0);
    EXPECT_NEAR(rowsPerSecond, 64 / 3.84, 64 / 3.84 * 0.03);

    // The last order (43, silence) runs out into order 0.
    music.SetOrder(43);
    ASSERT_TRUE(WaitUntil([&] { return music.GetOrder() == 43; }, 10.0));
    EXPECT_TRUE(WaitUntil([&] { return music.GetOrder() == 0; }, 20.0));
    music.Close();
}
