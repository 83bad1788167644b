#include "show/player.h"

#include <exception>

#include "audio/music_player.h"
#include "show/display.h"
#include "show/dynamic_error.h"
#include "show/log.h"

Player::Player(const DemoSettings& settings, Display& display, MusicPlayer& music, Log& log,
               DataSource& data, int firstPart, double frameStep, double startSeconds)
    : settings_(settings),
      display_(display),
      music_(music),
      log_(log),
      data_(data),
      firstPart_(firstPart),
      frameStep_(frameStep),
      startSeconds_(startSeconds) {}

Player::~Player() = default;

bool Player::Step(const FrameInput& input) {
    if (done_) return false;
    try {
        if (!displayOpen_) {
            display_.Setup(settings_);
            displayOpen_ = true;
        }
        FrameInput frame = input;
        for (;;) {
            if (!show_) {
                show_ = std::make_unique<Show>(settings_, display_, music_, log_, random_, data_,
                                               firstPart_, frameStep_, startSeconds_);
                show_->onPart = [this](int part) {
                    if (onPart) onPart(part);
                };
            }
            switch (show_->Step(frame)) {
                case StepResult::kFrame:
                    return true;
                case StepResult::kQuit:
                    End("quit");
                    return false;
                case StepResult::kFinished:
                    show_.reset();
                    if (!settings_.loopDemo) {
                        done_ = true;
                        return false;
                    }
                    frame.keys = {};  // the ended run has taken them
                    break;
            }
        }
    } catch (const std::exception& e) {
        // A failure of the show, or of the platform below it (display, memory).
        failure_ = e.what();
        if (failure_.empty()) failure_ = "unknown error";
        End(e.what());
    }
    return false;
}

void Player::Quit() {
    if (!done_) End("quit");
}

void Player::End(const std::string& cause) {
    done_ = true;
    // The quit key ends the run through the failure's lines, without being reported.
    log_.Linef("An exception occurred : %s", cause.c_str());
    if (music_.HasSong()) {
        log_.Line("Stopping music");
        music_.StopAllSongs();
        log_.Line("Freeing module");
        music_.FreeSong();
    }
    show_.reset();
}
