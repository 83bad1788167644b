#include "audio/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_choice.h"
#include "platform/sdl/audio_device.h"
#include "xm_builder.h"

namespace {

using WallClock = std::chrono::steady_clock;

double SecondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// Renders `frames` frames offline in uneven pieces, so that piece edges fall everywhere.
void RenderFrames(Music& music, size_t frames, std::vector<int16_t>* keep = nullptr) {
    std::vector<int16_t> buffer(2 * 997);
    while (frames > 0) {
        size_t piece = std::min<size_t>(frames, 997);
        ASSERT_EQ(music.Render(buffer.data(), piece), piece);
        if (keep) keep->insert(keep->end(), buffer.begin(), buffer.begin() + 2 * piece);
        frames -= piece;
    }
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

class MusicDevice : public ::testing::Test {
  protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

}  // namespace

TEST(MusicOffline, PositionAfterRenderingIsExact) {
    // At speed 6 and 250 BPM a tick is rate / 100 frames and a row six ticks.
    struct Case {
        int rate;
        size_t frames;
        int order, row;
    };
    const Case cases[] = {
        {44100, 0, 0, 0},
        {44100, 2645, 0, 0},
        {44100, 2646, 0, 1},
        {44100, 169343, 0, 63},
        {44100, 169344, 1, 0},
        {44100, 2 * 169344 + 2646 * 10, 2, 10},
        {44100, 3 * 169344 - 1, 2, 63},
        {44100, 3 * 169344, 0, 0},
        {44100, 3 * 169344 + 2646, 0, 1},
        {48000, 2879, 0, 0},
        {48000, 2880, 0, 1},
        {8000, 480 * 64, 1, 0},
    };
    const std::vector<uint8_t> song = BuildXm({});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
        Music music;
        ASSERT_TRUE(music.InitOffline(c.rate));
        ASSERT_TRUE(music.LoadSong(song));
        music.SetMasterVolume(64);
        music.PlaySong();
        RenderFrames(music, c.frames);
        EXPECT_EQ(music.GetOrder(), c.order);
        EXPECT_EQ(music.GetRow(), c.row);
    }
}

TEST(MusicOffline, WrapsToOrderZeroWhateverTheRestartPosition) {
    Music music;
    ASSERT_TRUE(music.InitOffline(44100));
    XmLayout layout;
    layout.restart = 1;
    ASSERT_TRUE(music.LoadSong(BuildXm(layout)));
    music.PlaySong();
    for (int pass = 0; pass < 2; ++pass) {
        RenderFrames(music, 3 * 169344 - 2646);
        EXPECT_EQ(music.GetOrder(), 2);
        EXPECT_EQ(music.GetRow(), 63);
        RenderFrames(music, 2646);
        EXPECT_EQ(music.GetOrder(), 0);
        EXPECT_EQ(music.GetRow(), 0);
    }
}

TEST(MusicOffline, SetOrderJumpsAndPlaybackContinuesThere) {
    Music music;
    ASSERT_TRUE(music.InitOffline(44100));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.SetOrder(1);
    music.PlaySong();  // from the start, whatever came before
    EXPECT_EQ(music.GetOrder(), 0);
    RenderFrames(music, 5000);
    EXPECT_EQ(music.GetOrder(), 0);
    music.SetOrder(2);
    EXPECT_EQ(music.GetOrder(), 2);
    EXPECT_EQ(music.GetRow(), 0);
    RenderFrames(music, 2646 * 3);
    EXPECT_EQ(music.GetOrder(), 2);
    EXPECT_EQ(music.GetRow(), 3);
}

// A seek lands where playing from the start gets to, to the row, and the song plays on from
// there as it would have.
TEST(MusicOffline, SeekLandsWherePlayingFromTheStartGets) {
    const std::vector<uint8_t> song = BuildXm({});
    // Frames of 44100 Hz: a row is 2646 frames, an order 169344.
    const size_t targets[] = {0,
                              1,
                              2645,
                              2646,
                              2647,
                              100000,
                              169344,
                              169344 + 2646 * 17 + 5,
                              2 * 169344 + 77,
                              3 * 169344 - 1};
    for (const size_t target : targets) {
        SCOPED_TRACE(testing::Message() << "to frame " << target);
        Music played, sought;
        for (Music* music : {&played, &sought}) {
            ASSERT_TRUE(music->InitOffline(44100));
            ASSERT_TRUE(music->LoadSong(song));
            music->PlaySong();
        }
        RenderFrames(played, target);
        RenderFrames(sought, 5000);  // somewhere else first
        ASSERT_TRUE(sought.SeekSeconds(static_cast<double>(target) / 44100.0));
        EXPECT_EQ(sought.GetPosition(), played.GetPosition());
        for (int k = 0; k < 4; ++k) {
            RenderFrames(played, 1999);
            RenderFrames(sought, 1999);
            EXPECT_EQ(sought.GetPosition(), played.GetPosition()) << "after " << k + 1;
        }
    }
    Music none;
    ASSERT_TRUE(none.InitOffline(44100));
    EXPECT_FALSE(none.SeekSeconds(1.0));  // no song
    ASSERT_TRUE(none.LoadSong(song));
    EXPECT_FALSE(none.SeekSeconds(-1.0));
}

// Paused, the song gives silence and keeps its place; played on, it gives what it would have
// given without the pause.
TEST(MusicOffline, PauseHoldsThePlaceAndPlaysOnWhereItWas) {
    const std::vector<uint8_t> song = BuildXm({});
    Music straight, paused;
    for (Music* music : {&straight, &paused}) {
        ASSERT_TRUE(music->InitOffline(44100));
        ASSERT_TRUE(music->LoadSong(song));
        music->PlaySong();
        RenderFrames(*music, 30000);
    }
    paused.SetPaused(true);
    const auto held = paused.GetPosition();
    std::vector<int16_t> silence;
    RenderFrames(paused, 20000, &silence);
    EXPECT_EQ(Peak(silence), 0);
    EXPECT_EQ(paused.GetPosition(), held);
    paused.SetPaused(false);
    std::vector<int16_t> a, b;
    RenderFrames(straight, 40000, &a);
    RenderFrames(paused, 40000, &b);
    EXPECT_GT(Peak(a), 0);
    // libopenmpt dithers its 16-bit output from a generator of each module's own: the two
    // differ in the lowest bits only.
    ASSERT_EQ(a.size(), b.size());
    int most = 0;
    for (size_t k = 0; k < a.size(); ++k) most = std::max(most, std::abs(a[k] - b[k]));
    EXPECT_LE(most, 2);
    EXPECT_EQ(paused.GetPosition(), straight.GetPosition());
}

TEST(MusicOffline, SilentUntilPlayedAndAfterStop) {
    Music music;
    ASSERT_TRUE(music.InitOffline(44100));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    std::vector<int16_t> samples;
    RenderFrames(music, 4000, &samples);
    EXPECT_EQ(Peak(samples), 0);
    EXPECT_EQ(music.GetOrder(), 0);
    EXPECT_EQ(music.GetRow(), 0);

    music.PlaySong();
    samples.clear();
    RenderFrames(music, 2646 * 5, &samples);
    EXPECT_GT(Peak(samples), 1000);

    music.StopSong();
    samples.clear();
    RenderFrames(music, 4000, &samples);
    EXPECT_EQ(Peak(samples), 0);
    EXPECT_EQ(music.GetRow(), 5);

    music.PlaySong();  // from the start again
    EXPECT_EQ(music.GetOrder(), 0);
    EXPECT_EQ(music.GetRow(), 0);
}

TEST(MusicOffline, MasterVolumeScalesLinearlyWith64AsUnity) {
    const std::vector<uint8_t> song = BuildXm({});
    auto peakAt = [&](int volume) {
        Music music;
        EXPECT_TRUE(music.InitOffline(44100));
        EXPECT_TRUE(music.LoadSong(song));
        music.SetMasterVolume(volume);
        music.PlaySong();
        std::vector<int16_t> samples;
        RenderFrames(music, 2646 * 4, &samples);
        return Peak(samples);
    };
    const int unity = peakAt(64);
    ASSERT_GT(unity, 1000);
    EXPECT_NEAR(peakAt(32) * 2.0 / unity, 1.0, 0.02);
    EXPECT_NEAR(peakAt(128) * 0.5 / unity, 1.0, 0.02);
    EXPECT_EQ(peakAt(0), 0);
}

// A capture made twice is the same file: nothing random goes into the offline samples (the
// player's dither would).
TEST(MusicOffline, RendersTheSameSamplesEveryTime) {
    const std::vector<uint8_t> song = BuildXm({});
    auto render = [&] {
        Music music;
        EXPECT_TRUE(music.InitOffline(44100));
        EXPECT_TRUE(music.LoadSong(song));
        music.PlaySong();
        std::vector<int16_t> samples;
        RenderFrames(music, 2646 * 8, &samples);
        return samples;
    };
    const std::vector<int16_t> first = render();
    ASSERT_GT(Peak(first), 1000);
    EXPECT_TRUE(first == render());
}

TEST(MusicOffline, RefusesWhatIsNotAModuleQuietly) {
    Music music;
    testing::internal::CaptureStderr();
    const std::string text = "This is a plain text file, certainly not a tracker module.\n";
    const auto closed = music.LoadSong(BuildXm({}));
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "the sound system is not started");
    ASSERT_TRUE(music.InitOffline(44100));
    std::vector<uint8_t> cut = BuildXm({});
    cut.resize(60);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"nothing", {}},
        {"a header cut short", cut},
    };
    for (const auto& c : refused) {
        const auto loaded = music.LoadSong(c.bytes);
        ASSERT_FALSE(loaded) << c.what;
        // The player's own complaint, where it made one, follows in brackets.
        EXPECT_EQ(loaded.error().rfind("not a module that can be played", 0), 0u) << c.what;
        EXPECT_FALSE(music.HasSong()) << c.what;
    }
    // A file cut in its sample data still loads; what is wrong with it comes with the song.
    std::vector<uint8_t> mended = BuildXm({});
    mended.resize(mended.size() - 10);
    const auto shortened = music.LoadSong(mended);
    ASSERT_TRUE(shortened) << shortened.error();
    ASSERT_FALSE(shortened->empty());
    EXPECT_EQ(shortened->back().rfind("cut short: it ends at byte ", 0), 0u) << shortened->back();
    const auto whole = music.LoadSong(BuildXm({}));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->empty());  // nothing to mend
    EXPECT_TRUE(music.HasSong());
    music.FreeSong();
    EXPECT_FALSE(music.HasSong());
    int16_t frame[2] = {1, 1};
    EXPECT_EQ(music.Render(frame, 1), 1u);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MusicDevice, RowsAdvanceAt64PerOrderOf384Seconds) {
    Music music;
    ASSERT_TRUE(music.Init(44100, SoundChoice{}, false));
    EXPECT_EQ(music.BufferFrames(), 1024);
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.SetMasterVolume(64);
    EXPECT_EQ(music.GetOrder(), 0);
    music.PlaySong();
    auto start = WallClock::now();
    auto absoluteRow = [&] {
        Music::Position p = music.GetPosition().value_or(Music::Position{});
        return p.order * 64 + p.row;
    };
    // Time two row changes about a second apart, by the wall clock and by the frames the
    // device has played (the dummy device's pace drifts a few percent from real time).
    double t0 = 0, t1 = 0;
    int64_t h0 = 0, h1 = 0;
    int r0 = -1, r1 = -1;
    int last = absoluteRow();
    while (SecondsSince(start) < 3.0 && r1 < 0) {
        int now = absoluteRow();
        double t = SecondsSince(start);
        int64_t heard = music.HeardFrame();
        ASSERT_GE(now, last);  // never backwards
        if (now != last) {
            if (r0 < 0 && t > 0.2) {
                r0 = now;
                t0 = t;
                h0 = heard;
            } else if (r0 >= 0 && t > t0 + 1.0) {
                r1 = now;
                t1 = t;
                h1 = heard;
            }
            last = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_GE(r1, 0);
    const double rowsPerSecond = 64 / 3.84;
    EXPECT_NEAR((r1 - r0) / ((h1 - h0) / 44100.0), rowsPerSecond, rowsPerSecond * 0.02);
    // The dummy device sleeps a buffer's time after each callback, and oversleeps on a busy
    // or loaded machine: real time is only roughly its time (a wrong tempo is far outside).
    EXPECT_NEAR((r1 - r0) / (t1 - t0), rowsPerSecond, rowsPerSecond * 0.35);
    music.StopAllSongs();
    music.FreeSong();
    EXPECT_FALSE(music.HasSong());
    EXPECT_EQ(music.GetOrder(), 0);
    music.Close();
    EXPECT_FALSE(music.IsOpen());
}

// Polls until the condition holds or the time is up (the audio thread's pace on a busy machine
// is anyone's guess); returns the condition.
static bool WaitUntil(const std::function<bool()>& condition, double seconds = 5.0) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(MusicDevice, SetOrderJumpsAndTheLastOrderWrapsToZero) {
    // Speed 1: a row every 10 ms, an order every 0.64 s.
    XmLayout layout;
    layout.speed = 1;
    layout.orders = 4;
    Music music;
    SoundChoice choice;
    choice.interpolation = 4;
    ASSERT_TRUE(music.Init(44100, choice, false));
    ASSERT_TRUE(music.LoadSong(BuildXm(layout)));
    music.PlaySong();
    EXPECT_TRUE(WaitUntil([&] { return music.GetRow() > 0; }));
    EXPECT_EQ(music.GetOrder(), 0);

    music.SetOrder(3);
    auto start = WallClock::now();
    // Where order 3 and the wrapped order 0 began, in frames heard, judged from the first
    // sighting of each and the row seen then (a row is 441 frames at speed 1).
    int64_t jumpFrame = -1, wrapFrame = -1;
    while (SecondsSince(start) < 10.0 && wrapFrame < 0) {
        const int64_t heard = music.HeardFrame();
        const Music::Position p = music.GetPosition().value_or(Music::Position{});
        if (p.order == 3 && jumpFrame < 0) jumpFrame = heard - p.row * 441;
        if (p.order == 0 && jumpFrame >= 0) wrapFrame = heard - p.row * 441;
        ASSERT_TRUE(p.order == 0 || p.order == 3) << p.order;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(jumpFrame, 0);
    ASSERT_GE(wrapFrame, 0);
    EXPECT_NEAR(wrapFrame - jumpFrame, 64 * 441, 3 * 441);
    music.Close();
}

// From the main thread while the device's thread mixes: a seek is heard, a pause holds the
// heard position.
TEST_F(MusicDevice, SeekAndPauseWhilePlaying) {
    Music music;
    ASSERT_TRUE(music.Init(44100, SoundChoice{}, false));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.PlaySong();
    ASSERT_TRUE(WaitUntil([&] { return music.GetPosition().has_value(); }));
    ASSERT_TRUE(music.SeekSeconds(2 * 3.84 + 1.0));
    ASSERT_TRUE(WaitUntil([&] { return music.GetOrder() == 2; }));
    EXPECT_GE(music.GetRow(), 16);
    music.SetPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the queued sound plays out
    const auto held = music.GetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(music.GetPosition(), held);
    music.SetPaused(false);
    ASSERT_TRUE(WaitUntil([&] { return music.GetPosition() != held; }));
}

TEST_F(MusicDevice, ReloadStartsAgainFromOrderZero) {
    Music music;
    ASSERT_TRUE(music.Init(22050, SoundChoice{}, false));
    EXPECT_EQ(music.BufferFrames(), 512);
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.PlaySong();
    music.SetOrder(2);
    EXPECT_TRUE(WaitUntil([&] { return music.GetOrder() == 2; }));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));  // the next run of a looping show
    EXPECT_EQ(music.GetOrder(), 0);
    music.PlaySong();
    EXPECT_EQ(music.GetOrder(), 0);
    EXPECT_TRUE(WaitUntil([&] { return music.GetRow() > 0; }));
    EXPECT_EQ(music.GetOrder(), 0);
}

TEST_F(MusicDevice, TheSongReachesTheDevice) {
    // SDL's disk driver writes what it is given to a file.
    const std::string file = testing::TempDir() + "music_disk_" + std::to_string(getpid()) + ".raw";
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    Music music;
    SoundChoice choice;
    choice.driver = "disk";
    ASSERT_TRUE(music.Init(44100, choice, false));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.SetMasterVolume(64);
    music.PlaySong();
    // Four rows heard: 0.24 s of the song has been through the device.
    EXPECT_TRUE(WaitUntil([&] { return music.GetRow() >= 4; }));
    EXPECT_EQ(music.GetOrder(), 0);
    music.Close();
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<int16_t> samples;
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        int16_t block[1024];
        size_t n;
        while ((n = std::fread(block, sizeof(int16_t), 1024, in)) > 0) {
            samples.insert(samples.end(), block, block + n);
        }
        std::fclose(in);
    }
    std::remove(file.c_str());
    EXPECT_GE(samples.size(), 2u * 4410);  // at least 0.1 s arrived
    EXPECT_GT(Peak(samples), 1000);
}

// Order 0 is the song's start and its wrap (the credits end on the wrap), so a position that
// is not known yet must not read as order 0.
TEST_F(MusicDevice, PositionIsUnknownUntilTheSongIsHeard) {
    struct Case {
        const char* what;
        bool noSound;
        bool load;
        bool play;
    };
    const Case cases[] = {
        {"device, no song", false, false, false},
        {"device, song not played", false, true, false},
        {"no sound, song played", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Music music;
        ASSERT_TRUE(music.Init(44100, SoundChoice{}, c.noSound));
        if (c.load) {
            ASSERT_TRUE(music.LoadSong(BuildXm({})));
        }
        if (c.play) music.PlaySong();
        EXPECT_FALSE(music.GetPosition().has_value());
        EXPECT_EQ(music.GetOrder(), 0);  // the shorthand reads unknown as 0
    }

    // Played: unknown until the device has played the first frame, then known for good.
    Music music;
    ASSERT_TRUE(music.Init(44100, SoundChoice{}, false));
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.PlaySong();
    EXPECT_TRUE(WaitUntil([&] { return music.GetPosition().has_value(); }));
    EXPECT_EQ(music.GetPosition()->order, 0);
    EXPECT_GE(music.HeardFrame(), 0);
    music.FreeSong();
    EXPECT_FALSE(music.GetPosition().has_value());

    // Offline the position is that of the next frame rendered: known from the start.
    Music offline;
    ASSERT_TRUE(offline.InitOffline(44100));
    ASSERT_TRUE(offline.LoadSong(BuildXm({})));
    ASSERT_TRUE(offline.GetPosition().has_value());
    EXPECT_EQ(offline.GetPosition()->order, 0);
}

TEST_F(MusicDevice, UnknownDriverFailsCleanly) {
    Music music;
    SoundChoice choice;
    choice.driver = "no-such-driver";
    const Result<void> opened = music.Init(44100, choice, false);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().rfind("the output does not start: ", 0), 0u) << opened.error();
    EXPECT_FALSE(music.IsOpen());
    EXPECT_FALSE(music.LoadSong(BuildXm({})));
    // A device name that does not exist falls back to the driver's default device.
    choice.driver = "dummy";
    choice.device = "no such device";
    EXPECT_TRUE(music.Init(44100, choice, false));
    music.Close();
}

TEST_F(MusicDevice, NoSoundLoadsAndStartsWithoutADevice) {
    Music music;
    ASSERT_TRUE(music.Init(44100, SoundChoice{}, true));
    EXPECT_EQ(music.BufferFrames(), 0);
    ASSERT_TRUE(music.LoadSong(BuildXm({})));
    music.SetMasterVolume(64);
    music.PlaySong();
    EXPECT_EQ(music.GetOrder(), 0);
    EXPECT_EQ(music.GetRow(), 0);
    music.StopAllSongs();
    music.FreeSong();
    music.Close();
}

TEST(MusicDrivers, ListsTheDummyDriver) {
    const std::vector<std::string> drivers = AudioDrivers();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "dummy"), drivers.end());
}
