// The show in the browser (the program; src/platform/web/ is its platform port). The page passes
// its address's options as arguments, read by the same command line as the desktop program's; those
// that mean something here:
//   --bench          the whole show on the virtual clock, printing each part's frames/s and the
//   hash
//   --no-sound       the show on its music clock, without Web Audio
//   --debug          any key skips to the next part
//   --loop           the show starts again at its end
//   --part N         start at part N (1-19) or the part of that name
//   --from TIME      start at a music time (seconds, m:ss) or a part, as --part
//   --frames N       with --bench: stop after N frames of the parts
//   --snapshot DIR   with --bench: each part's picture half an order into it, handed to the page
// The data (Kablotz.ks, data/) is in the virtual file system's root. The show runs one frame per
// animation frame of the browser; the page learns its end from KablotzEnded.
//
// The viewer's keys go through the same PlayerControls as in the desktop window (the page hands
// over only the keys the browser does not keep for itself, and S as the screenshot key); the
// page's control bar calls the kablotz_* functions below, which make the same calls on the
// Player, and reads kablotz_status.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/bench.h"
#include "app/command_line.h"
#include "app/player_controls.h"
#include "app/run.h"
#include "archive/data_source.h"
#include "audio/web/web_music.h"
#include "platform/web/web_console.h"
#include "show/display.h"
#include "show/log.h"
#include "show/player.h"
#include "show/timeline.h"

// The page's clock in milliseconds: performance.now(), run ahead by the page while the show
// prepares out of sight before its Play click.
EM_JS(double, KablotzNow, (), { return Module.kablotzNow ? Module.kablotzNow() : performance.now(); });

// Tells the page the show has ended, with its exit code.
EM_JS(void, KablotzEnded, (int code), {
    if (Module.kablotzEnded) Module.kablotzEnded(code);
});

// The screenshot key: the page saves the picture on its canvas as a PNG download.
EM_JS(void, KablotzScreenshot, (), {
    if (Module.kablotzPage && Module.kablotzPage.screenshot) Module.kablotzPage.screenshot();
});

namespace {

// What lives from the first frame to the last.
struct WebShow {
    CommandLine cl;
    WebConsole console;
    WebMusic music;
    Log log;
    DataSource data;  // after the log: its report writes to the log
    std::unique_ptr<Display> display;
    std::unique_ptr<Player> player;
    std::unique_ptr<PlayerControls> controls;
    double lastFrame = -1.0;  // when the show last made a frame (seconds)
    double held = 0.0;        // how long its clock has stood still
};

// The show on the page, for the control bar's calls; null before it starts and after it ends.
WebShow* g_show = nullptr;

// A player whose controls may be used: the real-time show, still running.
Player* ControlledPlayer() {
    return g_show && g_show->player && g_show->player->Running() ? g_show->player.get() : nullptr;
}

// Text as a JSON string.
void AppendJsonString(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        if (static_cast<unsigned char>(*c) >= 0x20) out += *c;
    }
    out += '"';
}

void Frame(void* arg) {
    WebShow& web = *static_cast<WebShow*>(arg);
    const double now = KablotzNow() / 1000.0;
    // A song is started but not heard yet (the page's player needs a moment, or the page holds
    // the song until its Play click): the show's clock stands still and no frame is made, so the
    // pictures begin with the music.
    if (web.lastFrame >= 0.0 && web.music.WaitingToBeHeard()) {
        web.held += now - web.lastFrame;
        web.lastFrame = now;
        return;
    }
    web.lastFrame = now;
    if (StepDemo(*web.player, web.console, now - web.held, web.controls.get())) return;
    emscripten_cancel_main_loop();
    g_show = nullptr;
    web.controls.reset();
    const int code = FinishDemo(*web.player, web.console, web.music, web.log);
    delete &web;
    KablotzEnded(code);
}

}  // namespace

int main(int argc, char** argv) {
    auto web = std::make_unique<WebShow>();
    web->cl = ParseCommandLine(argc, argv);
    CommandLine& cl = web->cl;
    if (cl.exitCode >= 0) {
        KablotzEnded(cl.exitCode);
        return cl.exitCode;
    }
    // The page's canvas is the window; the data is in the root.
    cl.settings.fullscreen = false;
    cl.options.run = true;
    if (cl.options.dataDir.empty()) cl.options.dataDir = "/";
    if (cl.options.bench) {
        const BenchResult result = RunBench(cl.settings, cl.options, web->music, web->log);
        if (result.exitCode == 0) PrintBench(result, cl.options.fps);
        std::fflush(stdout);
        KablotzEnded(result.exitCode);
        return result.exitCode;
    }
    if (const std::optional<int> failed =
            StartDemo(cl.settings, cl.options, cl.sound, web->music, web->log, web->data)) {
        KablotzEnded(*failed);
        return *failed;
    }
    web->display = std::make_unique<Display>(web->console, web->log);
    web->player = std::make_unique<Player>(cl.settings, *web->display, web->music, web->log,
                                           web->data, cl.options.firstPart, cl.options.frameStep,
                                           cl.options.startSeconds);
    web->player->SetEndSeconds(cl.options.endSeconds);
    web->controls = std::make_unique<PlayerControls>(*web->player, web->console);
    web->controls->saveScreenshot = [] { KablotzScreenshot(); };
    g_show = web.get();
    // From here the browser calls Frame on each of its animation frames; main returns to it.
    emscripten_set_main_loop_arg(Frame, web.release(), 0, true);
    return 0;
}

// The control bar's calls, the same as the keys' (PlayerControls). Each does nothing before the
// parts play and after the show's end.
extern "C" {

EMSCRIPTEN_KEEPALIVE void kablotz_set_paused(int paused) {
    if (Player* player = ControlledPlayer()) player->SetPaused(paused != 0);
}

EMSCRIPTEN_KEEPALIVE void kablotz_seek_to(double seconds) {
    if (Player* player = ControlledPlayer()) player->SeekTo(seconds);
}

EMSCRIPTEN_KEEPALIVE void kablotz_seek_by(double seconds) {
    if (Player* player = ControlledPlayer()) player->SeekBy(seconds);
}

// direction < 0: the previous part (the start of this one after its first second), else the next.
EMSCRIPTEN_KEEPALIVE void kablotz_part(int direction) {
    if (Player* player = ControlledPlayer()) {
        if (direction < 0)
            player->PreviousPart();
        else
            player->NextPart();
    }
}

EMSCRIPTEN_KEEPALIVE void kablotz_set_muted(int muted) {
    if (Player* player = ControlledPlayer()) player->SetMuted(muted != 0);
}

// 0..100 % of the module's own level.
EMSCRIPTEN_KEEPALIVE void kablotz_set_volume(int percent) {
    if (Player* player = ControlledPlayer()) player->SetVolume(percent);
}

// The part of a number (1-19) or a name as --part takes it: its index, or -1.
EMSCRIPTEN_KEEPALIVE int kablotz_find_part(const char* numberOrName) {
    return numberOrName ? FindPart(numberOrName) : -1;
}

// The run as JSON: {"running", "playing" (the parts are on screen: the controls act), "part"
// (its index, -1 before the parts), "seconds" (the music time on screen), "duration" (the
// show's end), "paused", "muted", "volume" (percent)}. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* kablotz_status() {
    static std::string json;
    const Player* player = ControlledPlayer();
    if (!player) return "{\"running\":false,\"playing\":false}";
    const PlayerStatus status = player->Status();
    char text[192];
    std::snprintf(text, sizeof text,
                  "{\"running\":true,\"playing\":%s,\"part\":%d,\"seconds\":%.4f,"
                  "\"duration\":%.4f,\"paused\":%s,\"muted\":%s,\"volume\":%d}",
                  player->Playing() ? "true" : "false", status.part, status.seconds,
                  status.duration, status.paused ? "true" : "false",
                  status.muted ? "true" : "false", status.volumePercent);
    json = text;
    return json.c_str();
}

// The parts as chapters, JSON: {"duration": the show's end in seconds of music, "parts": [{"name",
// "start"}, ...] in order}.
EMSCRIPTEN_KEEPALIVE const char* kablotz_chapters() {
    static std::string json;
    if (!json.empty()) return json.c_str();
    char number[48];
    std::snprintf(number, sizeof number, "%.4f", Player::Duration());
    json = std::string("{\"duration\":") + number + ",\"parts\":[";
    const std::span<const double> starts = Player::Chapters();
    for (size_t p = 0; p < kTimeline.size(); ++p) {
        json += p == 0 ? "{\"name\":" : ",{\"name\":";
        AppendJsonString(json, kTimeline[p].name);
        std::snprintf(number, sizeof number, ",\"start\":%.4f}", starts[p]);
        json += number;
    }
    json += "]}";
    return json.c_str();
}

}  // extern "C"
