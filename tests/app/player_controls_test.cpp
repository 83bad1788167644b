// The viewer's keys: which key does what, and that the control keys act on the player and the
// console, never reach the show, and bring up the overlay.
#include "app/player_controls.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "app/run.h"
#include "archive/data_source.h"
#include "headless_show.h"
#include "show/display.h"
#include "show/player.h"

namespace {

Key Plain(int code) {
    return Key{code};
}
Key Shifted(int code) {
    return Key{code, false, true, false};
}

// A console that records what the controls ask of it.
class RecordingConsole final : public Console {
  public:
    void Open(const std::string&, int width, int height, const Format& format, int) override {
        format_ = format;
        picture_ = Surface(width, height);
    }
    void Update() override { NotifyPresent(); }
    bool KeyPressed() override { return !keys.empty(); }
    Key ReadKey() override {
        const Key key = keys.front();
        keys.pop_front();
        return key;
    }
    void ToggleFullscreen() override { ++fullscreenToggles; }
    void SetOverlay(const Surface* picture) override { overlay = picture; }

    std::deque<Key> keys;
    int fullscreenToggles = 0;
    const Surface* overlay = nullptr;
};

}  // namespace

TEST(PlayerControls, KeysAndTheirCommands) {
    using C = PlayerCommand;
    const struct {
        Key key;
        PlayerCommand command;
    } cases[] = {
        {Plain(' '), C::kPause},
        {Plain(Key::kLeft), C::kSeekBack},
        {Plain(Key::kRight), C::kSeekForward},
        {Plain(Key::kPageUp), C::kPreviousPart},
        {Plain('['), C::kPreviousPart},
        {Plain(Key::kPageDown), C::kNextPart},
        {Plain(']'), C::kNextPart},
        {Plain(Key::kHome), C::kRestart},
        {Plain(','), C::kFrameBack},
        {Plain('.'), C::kFrameForward},
        {Plain('m'), C::kMute},
        {Shifted('m'), C::kMute},
        {Plain('+'), C::kVolumeUp},
        {Shifted('='), C::kVolumeUp},  // + on a US keyboard
        {Plain('='), C::kVolumeUp},
        {Plain(128 + 0x57), C::kVolumeUp},  // keypad +
        {Plain('-'), C::kVolumeDown},
        {Plain(128 + 0x56), C::kVolumeDown},  // keypad -
        {Plain('h'), C::kHelp},
        {Plain('?'), C::kHelp},
        {Shifted('/'), C::kHelp},
        {Plain('/'), C::kNone},
        {Plain(Key::kF11), C::kFullscreen},
        {Plain(Key::kF12), C::kScreenshot},
        // The show's own keys and the rest.
        {Plain(Key::kEscape), C::kNone},
        {Plain('x'), C::kNone},
        {Plain(13), C::kNone},
        {Plain(Key::kEnd), C::kNone},
        {Plain(Key::kUp), C::kNone},
        // Held with Ctrl or Alt a key is the desktop's or the browser's.
        {Key{' ', false, false, true}, C::kNone},
        {Key{'m', true, false, false}, C::kNone},
        {Key{Key::kRight, false, false, true}, C::kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandOfKey(c.key), c.command)
            << "code " << c.key.code << (c.key.shift ? " shift" : "")
            << (c.key.control ? " ctrl" : "") << (c.key.alt ? " alt" : "");
    }
}

// With Debug on, a control key does its work and does not skip the part; any other key still
// does. The overlay comes with a control key, stays while paused and goes 2 s after the last.
TEST(PlayerControls, ControlKeysActAndNeverReachTheShow) {
    fixtures::HeadlessShow show(10);
    show.settings.fullscreen = false;
    show.settings.debug = true;
    RecordingConsole console;
    console.SetPresentObserver([&](const Surface&) { show.clock.Advance(0.1); });
    DataSource data;
    ASSERT_FALSE(StartDemo(show.settings, show.options, show.sound, show.music, show.runLog, data)
                     .has_value());
    Display display(console, show.runLog);
    Player player(show.settings, display, show.music, show.runLog, data);
    PlayerControls controls(player, console);
    int screenshots = 0;
    int volumeSaid = -1;
    controls.saveScreenshot = [&] { ++screenshots; };
    controls.onVolume = [&](int percent, bool) { volumeSaid = percent; };
    Overlay overlay;
    controls.drawOverlay = [&](const OverlayState& state) { return &overlay.Draw(state); };
    auto step = [&](int frames = 1) {
        for (int k = 0; k < frames; ++k)
            ASSERT_TRUE(StepDemo(player, console, show.clock.Now(), &controls));
    };
    auto press = [&](Key key, int frames = 1) {
        console.keys.push_back(key);
        step(frames);
    };
    while (!player.Playing()) step();
    EXPECT_EQ(console.overlay, nullptr);

    // Pause: held, the overlay shown for as long as it lasts, the part not skipped.
    const int part = player.CurrentPart();
    press(Plain(' '));
    EXPECT_TRUE(player.Paused());
    EXPECT_NE(console.overlay, nullptr);
    step(50);
    EXPECT_NE(console.overlay, nullptr);
    EXPECT_EQ(player.CurrentPart(), part);
    press(Plain(' '));
    EXPECT_FALSE(player.Paused());
    step(15);
    EXPECT_NE(console.overlay, nullptr);
    step(10);
    EXPECT_EQ(console.overlay, nullptr);

    // Volume and mute; the host hears of each change.
    const double playing = player.MusicSeconds();
    press(Plain('-'));
    EXPECT_EQ(player.Volume(), 90);
    EXPECT_EQ(volumeSaid, 90);
    press(Plain('m'));
    EXPECT_TRUE(player.Muted());
    press(Plain('+'));
    press(Plain('+'));
    EXPECT_FALSE(player.Muted());
    EXPECT_EQ(player.Volume(), 100);
    EXPECT_EQ(volumeSaid, 100);

    // Full screen and screenshot go to the console and the host.
    press(Plain(Key::kF11));
    press(Plain(Key::kF12));
    EXPECT_EQ(console.fullscreenToggles, 1);
    EXPECT_EQ(screenshots, 1);
    // Six frames played on: no key skipped to a part's end.
    EXPECT_NEAR(player.MusicSeconds(), playing + 0.6, 1e-6);

    // Right seeks 5 s on; any other key skips the part (Debug).
    const double before = player.MusicSeconds();
    press(Plain(Key::kRight));
    EXPECT_NEAR(player.MusicSeconds(), before + 5.0 + 0.1, 0.11);
    const int seekPart = player.CurrentPart();
    press(Plain('x'), 2);
    EXPECT_EQ(player.CurrentPart(), seekPart + 1);

    // Escape quits, paused or not.
    press(Plain(' '));
    console.keys.push_back(Plain(Key::kEscape));
    EXPECT_FALSE(StepDemo(player, console, show.clock.Now(), &controls));
    EXPECT_EQ(FinishDemo(player, console, show.music, show.runLog), 0);
}
