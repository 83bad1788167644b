/*
 * Turns the viewer's keys into player commands and times the overlay for the live show.
 * CommandOfKey is a plain lookup; HandleKey runs the command on the Player or the console and
 * opens a two-second overlay window, and UpdateOverlay, called after each step, gives the console
 * the picture drawOverlay makes while that window, a pause or the key list lasts. shown_ records
 * whether the console holds an overlay, so it is taken away only once.
 */
#include "app/player_controls.h"

#include "show/player.h"

namespace {

// Keys without a character on the keypad: 128 + the low seven bits of their USB usage number,
// as the desktop's console reports them.
constexpr int kKeypadMinus = 128 + 0x56;
// With the usages 0x56 and 0x57, keypad minus is code 214 and keypad plus 215.
constexpr int kKeypadPlus = 128 + 0x57;

}  // namespace

PlayerCommand CommandOfKey(const Key& key) {
    // Keys held with Ctrl or Alt go to the show untouched, whatever their code.
    if (key.control || key.alt) return PlayerCommand::kNone;
    switch (key.code) {
        case ' ':
            return PlayerCommand::kPause;
        case Key::kLeft:
            return PlayerCommand::kSeekBack;
        case Key::kRight:
            return PlayerCommand::kSeekForward;
        case Key::kPageUp:
        case '[':
            return PlayerCommand::kPreviousPart;
        case Key::kPageDown:
        case ']':
            return PlayerCommand::kNextPart;
        case Key::kHome:
            return PlayerCommand::kRestart;
        case ',':
            return PlayerCommand::kFrameBack;
        case '.':
            return PlayerCommand::kFrameForward;
        case 'm':
        case 'M':
            return PlayerCommand::kMute;
        case '+':
        // '=' shares its key with '+' on many layouts, so volume up works without Shift.
        case '=':
        case kKeypadPlus:
            return PlayerCommand::kVolumeUp;
        case '-':
        case kKeypadMinus:
            return PlayerCommand::kVolumeDown;
        case 'h':
        case 'H':
        case '?':
            return PlayerCommand::kHelp;
        case '/':  // ? is Shift and / on many keyboards
            return key.shift ? PlayerCommand::kHelp : PlayerCommand::kNone;
        case Key::kF11:
            return PlayerCommand::kFullscreen;
        case Key::kF12:
            return PlayerCommand::kScreenshot;
        default:
            return PlayerCommand::kNone;
    }
}

PlayerControls::PlayerControls(Player& player, Console& console)
    : player_(player), console_(console) {}

PlayerControls::~PlayerControls() {
    // Takes back an overlay the console still shows, so none stays on screen once these controls
    // are gone.
    if (shown_) console_.SetOverlay(nullptr);
}

bool PlayerControls::HandleKey(const Key& key, double now) {
    const PlayerCommand command = CommandOfKey(key);
    switch (command) {
        case PlayerCommand::kNone:
            return false;
        case PlayerCommand::kPause:
            player_.TogglePause();
            break;
        case PlayerCommand::kSeekBack:
            player_.SeekBy(-kSeekStepSeconds);
            break;
        case PlayerCommand::kSeekForward:
            player_.SeekBy(kSeekStepSeconds);
            break;
        case PlayerCommand::kPreviousPart:
            player_.PreviousPart();
            break;
        case PlayerCommand::kNextPart:
            player_.NextPart();
            break;
        case PlayerCommand::kRestart:
            player_.Restart();
            break;
        case PlayerCommand::kFrameBack:
            player_.StepFrame(-1);
            break;
        case PlayerCommand::kFrameForward:
            player_.StepFrame(1);
            break;
        case PlayerCommand::kMute:
            player_.SetMuted(!player_.Muted());
            // onVolume gets the player's values after the change, not the requested ones.
            if (onVolume) onVolume(player_.Volume(), player_.Muted());
            break;
        case PlayerCommand::kVolumeUp:
        case PlayerCommand::kVolumeDown: {
            const int step =
                command == PlayerCommand::kVolumeUp ? kVolumeStepPercent : -kVolumeStepPercent;
            // A volume step unmutes first, so pressing - while muted both unmutes and lowers the
            // volume.
            player_.SetMuted(false);
            player_.SetVolume(player_.Volume() + step);
            if (onVolume) onVolume(player_.Volume(), player_.Muted());
            break;
        }
        case PlayerCommand::kHelp:
            help_ = !help_;
            break;
        case PlayerCommand::kFullscreen:
            console_.ToggleFullscreen();
            break;
        case PlayerCommand::kScreenshot:
            if (saveScreenshot) saveScreenshot();
            break;
    }
    // The overlay stays out of the screenshot: it is taken from the frame alone.
    if (command != PlayerCommand::kScreenshot && command != PlayerCommand::kFullscreen)
        shownUntil_ = now + kOverlaySeconds;
    return true;
}

void PlayerControls::UpdateOverlay(double now) {
    const PlayerStatus status = player_.Status();
    // Due only with a drawOverlay hook and a running player, and then while paused, while the key
    // list is on, or before shownUntil_; its start value of -1 keeps the timed window shut until
    // the first control key.
    const bool due =
        drawOverlay && player_.Running() && (status.paused || help_ || now < shownUntil_);
    if (!due) {
        // The console is told to drop the overlay only when one was given, not on every frame.
        if (shown_) console_.SetOverlay(nullptr);
        shown_ = false;
        return;
    }
    OverlayState state;
    state.part = status.part;
    state.seconds = status.seconds;
    state.duration = status.duration;
    state.chapters = Player::Chapters();
    state.paused = status.paused;
    state.muted = status.muted;
    state.volumePercent = status.volumePercent;
    state.help = help_;
    // Given on every frame while due; with Overlay::Draw behind the hook, the picture is repainted
    // only when what it shows changed.
    console_.SetOverlay(drawOverlay(state));
    shown_ = true;
}
