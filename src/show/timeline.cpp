// The script, part by part. A part's frame reads the music row and order, draws with a few
// effect calls and presents; its leave step holds the releases and timer resets that follow its
// last frame. t is the part timer and e the effect timer, in seconds; o and r the music order
// and row. Frames made unseen (Stage::Silent: on the way to a start time) keep every state that
// carries to the next frame (timers, remembered order and row, random draws, the clips' decoded
// frames, the blob's field) and leave out the drawing that carries nothing: it is drawn again
// in full for the first frame shown.
#include "show/timeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "anim/anim_draw.h"
#include "anim/ycrcb.h"
#include "effects/compositing.h"
#include "show/stage.h"

namespace {

constexpr double kOrder = static_cast<double>(ORDER_SECONDS);

// The quadrants of the 4xVideo part; right and bottom are exclusive, so column 159 and row 99
// stay black between the clips.
constexpr Area kQuadrant[4] = {
    {0, 0, 159, 99}, {160, 0, 320, 99}, {0, 100, 159, 200}, {160, 100, 320, 200}};

// 1: the group logo and caption zoom over the polar disc.
void QuorvexPresentsFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    s.ReadMusic();
    if (s.order != s.lastOrder) {
        s.partTimer.Set(0.0);
        s.lastOrder = s.order;
    }
    if (s.Silent()) return;
    s.frame.Clear();
    p.polarDisc->Draw(s.frame, *p.image.snurr2, static_cast<float>(s.EffectTime() * 33.0));
    p.intro->Draw(s.frame, s.order, static_cast<float>(s.PartTime() / kOrder));
    s.Present(s.frame);
}

void QuorvexPresentsLeave(Stage& s, const TimelinePart& part) {
    if (s.Skipping()) s.lastOrder = part.endOrder - 1;  // the last order a frame saw
    s.partTimer.Set(0.0);
    s.effectTimer.Set(0.0);
}

// 2: the crash clip, one tile in order 4, then 2x2, 3x3 and 4x4, each order from the start.
void SaabcrashTiledFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    s.ReadMusic();
    const int o = s.order;
    if (o - s.lastOrder == 1) {
        s.lastOrder = o;
        s.partTimer.Set(0.0);
    }
    DrawAnimTiled(s.frame, *p.clip.saab, o, s.row, 0, 0, 1,
                  static_cast<float>(s.PartTime() / kOrder), 4, false, o - 3, o - 3);
    s.Present(s.frame);
}

void SaabcrashTiledLeave(Stage& s, const TimelinePart& part) {
    if (s.Skipping()) s.lastOrder = part.endOrder - 1;
    s.partTimer.Set(0.0);
}

// 3: the title picture under a moving light, the logo added on top.
void KablotzTitleFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    if (s.Silent()) return;
    p.image.vindrelle->CopyTo(s.frame);
    p.wobtex6->Draw(s.work, static_cast<float>(s.PartTime()));
    Modulate(s.work, s.frame);
    AddSurface(s.work, *p.image.kbzlogo, 0);
    s.Present(s.work);
}

// 4: the blue crash, tinted on odd row groups, through a cloud tunnel.
void BluecrashFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    s.ReadMusic();
    const double t = s.PartTime();
    const float progress = HoldProgress(t / kOrder, 2.0f, 1.99f);
    const uint32_t a = static_cast<uint32_t>((std::sin(t) + 1.0) * 2000.0);
    const uint32_t b = static_cast<uint32_t>((std::cos(t * 1.4517) + 1.0) * 2000.0);
    const uint32_t tint = ((a << 6 | b) << 20) | FRAME_INVERT_LUMA | FRAME_TINT;
    DrawAnim(s.frame, *p.clip.bluecrsh, s.order, s.row, 0, tint, 8, progress, 4, false);
    if (s.Silent()) return;
    const double e = s.EffectTime();
    p.tunnel->Draw(s.frame, *p.image.clouds, static_cast<float>(e), static_cast<float>(e * 0.8));
    s.Present(s.frame);
}

// 5 and 6: a jet, clouds added at half strength.
template <std::unique_ptr<CAnim> PartObjects::Clips::*Clip, uint32_t OddFlags>
void JetFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    s.ReadMusic();
    const float progress = HoldProgress(s.PartTime() / kOrder, 2.0f, 1.99f);
    DrawAnim(s.frame, *(p.clip.*Clip), s.order, s.row, 0, OddFlags, 8, progress, 4, false);
    if (s.Silent()) return;
    p.clouds->Draw(s.work, static_cast<float>(s.PartTime()));
    AddSurface(s.frame, s.work, 1);
    s.Present(s.frame);
}

// 7: the speedboat, slowly, flashing every row.
void Boatflip2Frame(Stage& s, const TimelinePart&) {
    s.ReadMusic();
    DrawAnim(s.frame, *s.parts.clip.boatflip2, s.order, s.row, 0, 0, 1,
             static_cast<float>(s.PartTime() * 0.33 / kOrder), 4, false);
    s.Present(s.frame);
}

void Boatflip2Leave(Stage& s, const TimelinePart&) {
    s.frame.Clear();
    s.effectTimer.Set(0.0);
}

// 8: the warped tunnel with the blob flying through it.
void TunnelAndBlobsFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    const double e = s.EffectTime();
    // Drawn unseen too: the frame shown keeps something of what the frames before left in it.
    p.tunnel->DrawWarped(s.frame, *p.image.wobtex3, static_cast<float>(std::sin(e)),
                         static_cast<float>(e), static_cast<float>(e));
    p.blobs->Draw(s.frame, *p.image.mctex2, static_cast<float>(e));
    s.Present(s.frame);
}

void TunnelAndBlobsLeave(Stage& s, const TimelinePart&) {
    s.partTimer.Set(0.0);
    s.lastOrder = s.GetMusicOrder();
    s.lastRow = -1;
}

// 9: the flipping car, forwards then backwards, a new random tint every odd row group.
void CarflipEnter(Stage& s, const TimelinePart&) {
    s.tint[0] = 0;
    s.tint[1] = 0;
}

void CarflipFrame(Stage& s, const TimelinePart&) {
    s.ReadMusic();
    const int o = s.order;
    const int r = s.row;
    if (o - s.lastOrder == 2) {
        s.lastOrder = o;
        s.partTimer.Set(0.0);
    }
    if (r / 8 != s.lastRow / 8) {
        s.tint[0] = static_cast<uint32_t>(s.parts.random->Next() % 64);
        s.tint[1] = static_cast<uint32_t>(s.parts.random->Next() % 64);
        s.lastRow = r;
    }
    const uint32_t flags = ((s.tint[0] << 6 | s.tint[1]) << 20) | FRAME_NEGATIVE | FRAME_TINT;
    DrawAnim(s.frame, *s.parts.clip.carflip, o, r, 0, flags, 8,
             HoldProgress(s.PartTime() / kOrder * 0.5, 1.0f, 0.99f), 4, o > 21);
    s.Present(s.frame);
}

void CarflipLeave(Stage& s, const TimelinePart& part) {
    if (s.Skipping()) {
        // What the frames leave: the order of the last two-order step, and two draws for
        // every change of row group (none for the first group, as -1 / 8 is 0).
        const int startOrder = s.lastOrder;
        while (s.lastOrder + 2 < part.endOrder) s.lastOrder += 2;
        for (int k = 0; k < 8 * (part.endOrder - startOrder) - 1; ++k) {
            s.parts.random->Next();
            s.parts.random->Next();
        }
        s.lastRow = 56;
    }
    s.partTimer.Set(0.0);
}

// 10: the rally car, once over two orders.
void RavvikFrame(Stage& s, const TimelinePart&) {
    s.ReadMusic();
    DrawAnim(s.frame, *s.parts.clip.ravv2, s.order, s.row, 0, 0, 8,
             static_cast<float>(s.PartTime() / kOrder * 0.5), 4, false);
    s.Present(s.frame);
}

// 11: the speedboat again, held on its last frames.
void BoatflipFrame(Stage& s, const TimelinePart&) {
    s.ReadMusic();
    DrawAnim(s.frame, *s.parts.clip.boatflip, s.order, s.row, 0, 0, 1,
             HoldProgress(s.PartTime() / kOrder * 0.5, 1.0f, 0.99f), 4, false);
    s.Present(s.frame);
}

// Ravvik, Boatflip and the last three cuts end by restarting the part timer.
void RestartPartTimer(Stage& s, const TimelinePart&) {
    s.partTimer.Set(0.0);
}

// 12: the greetings over the lit wobbler.
void GreetingsFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    if (s.Silent()) return;
    p.wobtex3->DrawLit(s.frame, static_cast<float>(s.PartTime()));
    p.greets->Draw(s.frame, static_cast<float>(s.PartTime()));
    s.Present(s.frame);
}

void GreetingsLeave(Stage& s, const TimelinePart&) {
    s.effectTimer.Set(0.0);
}

// 13: the wobbler fades to black within 8 rows.
void GreetingsFadeoutFrame(Stage& s, const TimelinePart&) {
    if (s.Silent()) return;
    s.parts.wobtex3->DrawLit(s.work, static_cast<float>(s.PartTime()));
    FadeCopy(s.frame, s.work, static_cast<float>(1.0 - s.EffectTime() * 8.0 / kOrder));
    s.Present(s.frame);
}

void GreetingsFadeoutLeave(Stage& s, const TimelinePart&) {
    s.partTimer.Set(0.0);
    s.frame.Clear();
}

// 14: four clips in the quadrants, moving on and changing flags every 8 rows.
void FourVideosFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    static const uint32_t kFlag[4] = {FRAME_NEGATIVE, FRAME_INVERT_LUMA, FRAME_GREY, 0};
    CAnim* const quad[4] = {p.clip.boatflip.get(), p.clip.carflip.get(), p.clip.bluecrsh.get(),
                            p.clip.ravv2.get()};
    s.ReadMusic();
    const int g = s.row / 8;
    const float progress = static_cast<float>(s.PartTime() / kOrder * 0.5);
    for (int k = 0; k < 4; ++k) {
        const uint32_t even = kFlag[(2 * g + k) % 4];
        const uint32_t odd = k == 0 ? kFlag[g % 4] : even;
        DrawAnim(s.quarter, *quad[k], s.order, s.row, even, odd, 8, progress, 4, false);
        s.quarter.CopyTo(s.frame, Area{0, 0, 160, 100}, kQuadrant[(g + k) % 4]);
    }
    if (s.Silent()) return;
    p.wobtex6->Draw(s.work, static_cast<float>(s.PartTime()));
    Modulate(s.work, s.frame);
    s.Present(s.work);
}

// 15-18: four one-order cuts, each clip once from its start. The Zumpler cut leaves its timer
// running; the burn cut restarts it after its log line and all but Zumpler at their end.
template <std::unique_ptr<CAnim> PartObjects::Clips::*Clip>
void CutFrame(Stage& s, const TimelinePart&) {
    s.ReadMusic();
    DrawAnim(s.frame, *(s.parts.clip.*Clip), s.order, s.row, 0, 0, 1,
             static_cast<float>(s.PartTime() / kOrder), 4, false);
    s.Present(s.frame);
}

// 19: the credits over the lit wobbler, fading out over their last 1.92 s, two orders in all.
// Any key but the quit key stops the music and ends the run; so does the song's wrap to order 0.
bool CreditsRunning(Stage& s, const TimelinePart&) {
    if (s.KeyPressed()) {
        if (!s.QuitRequested()) s.StopMusic();
        return false;
    }
    // Only a heard order 0 is the wrap; a position not yet known does not end the part.
    if (s.MusicOrder() == std::optional<int>(0)) return false;
    return s.PartTime() < 2.0 * kOrder;
}

void CreditsFrame(Stage& s, const TimelinePart&) {
    PartObjects& p = s.parts;
    if (s.Silent()) return;
    p.wobtex8->DrawLit(s.work, static_cast<float>(s.PartTime()));
    p.credits->Draw(s.frame, static_cast<float>(s.PartTime()));
    AddSurface(s.frame, s.work, 0);
    const double t = s.PartTime();
    if (t > 1.5 * kOrder) {
        FadeCopy(s.work, s.frame, static_cast<float>(1.0 - (t - 1.5 * kOrder) / (0.5 * kOrder)));
        s.Present(s.work);
    } else {
        s.Present(s.frame);
    }
}

void CreditsLeave(Stage& s, const TimelinePart&) {
    s.effectTimer.Set(0.0);
}

void StartPartTimer(Stage& s, const TimelinePart&) {
    s.partTimer.Set(0.0);
}

using Clips = PartObjects::Clips;

// clang-format off
constexpr TimelinePart kParts[] = {
    // name, log line, end order, what it uses, enter, running, frame, leave
    {"Quorvex presents", "Starting Quorvex presents-part", 4,
     kUsesPolarDisc | kUsesSnurr2Image | kUsesIntro,
     nullptr, nullptr, QuorvexPresentsFrame, QuorvexPresentsLeave},
    {"Saabcrash tiled", "Starting Saabcrash tiled-part", 8,
     kUsesSaabClip,
     nullptr, nullptr, SaabcrashTiledFrame, SaabcrashTiledLeave},
    {"Kablotz title", "Starting Kablotz title-part", 9,
     kUsesVindrelleImage | kUsesWobtex6 | kUsesKbzlogoImage,
     nullptr, nullptr, KablotzTitleFrame, RestartPartTimer},
    {"Bluecrash", "Starting Bluecrash-part", 11,
     kUsesBluecrshClip | kUsesTunnel | kUsesCloudsImage,
     nullptr, nullptr, BluecrashFrame, RestartPartTimer},
    {"Mig1", "Starting Mig1-part", 13,
     kUsesMig1Clip | kUsesClouds,
     nullptr, nullptr, JetFrame<&Clips::mig1, FRAME_INVERT_LUMA>, RestartPartTimer},
    {"Mig2", "Starting Mig2-part", 15,
     kUsesMig2Clip | kUsesClouds,
     nullptr, nullptr, JetFrame<&Clips::mig2, 0xCB200000u | FRAME_NEGATIVE | FRAME_TINT>,
     RestartPartTimer},
    {"Boatflip2", "Starting Boatflip2-part", 18,
     kUsesBoatflip2Clip,
     nullptr, nullptr, Boatflip2Frame, Boatflip2Leave},
    {"Tunnel & Blobs", "Starting Tunnel & Blobs-part", 20,
     kUsesTunnel | kUsesWobtex3Image | kUsesBlobs | kUsesMctex2Image,
     nullptr, nullptr, TunnelAndBlobsFrame, TunnelAndBlobsLeave},
    {"Carflip", "Starting Carflip-part", 24,
     kUsesCarflipClip,
     CarflipEnter, nullptr, CarflipFrame, CarflipLeave},
    {"Ravvik", "Starting Ravvik-part", 26,
     kUsesRavv2Clip,
     nullptr, nullptr, RavvikFrame, RestartPartTimer},
    {"Boatflip", "Starting Boatflip-part", 28,
     kUsesBoatflipClip,
     nullptr, nullptr, BoatflipFrame, RestartPartTimer},
    {"Greetings", "Starting Greetingspart", 32,
     kUsesWobtex3 | kUsesGreets,
     nullptr, nullptr, GreetingsFrame, GreetingsLeave},
    {"Greetings fadeout", "Starting Greetings fadeout-part", 33,
     kUsesWobtex3,
     nullptr, nullptr, GreetingsFadeoutFrame, GreetingsFadeoutLeave},
    {"4xVideo", "Starting 4xVideo-part", 37,
     kUsesBoatflipClip | kUsesCarflipClip | kUsesBluecrshClip | kUsesRavv2Clip | kUsesWobtex6,
     nullptr, nullptr, FourVideosFrame, RestartPartTimer},
    {"Zumpler", "Starting Zumpler-part", 38,
     kUsesZumpClip,
     nullptr, nullptr, CutFrame<&Clips::zump>, nullptr},
    {"burn", "Starting burn-part", 39,
     kUsesBurnClip,
     StartPartTimer, nullptr, CutFrame<&Clips::burn>, RestartPartTimer},
    {"Volvo 850", "Starting Volvo 850-part", 40,
     kUsesV850Clip,
     nullptr, nullptr, CutFrame<&Clips::v850>, RestartPartTimer},
    {"Nascar", "Starting Nascar-part", 41,
     kUsesNascarClip,
     nullptr, nullptr, CutFrame<&Clips::nascar>, RestartPartTimer},
    {"Credits", "Starting Credits-part", 43,
     kUsesWobtex8 | kUsesCredits,
     nullptr, CreditsRunning, CreditsFrame, CreditsLeave},
};
// clang-format on

}  // namespace

const std::span<const TimelinePart> kTimeline{kParts};

int PartIndex(const TimelinePart& part) {
    return static_cast<int>(&part - kTimeline.data());
}

uint64_t ReleasedAfter(const TimelinePart& part) {
    uint64_t later = 0;
    for (size_t k = static_cast<size_t>(PartIndex(part)) + 1; k < kTimeline.size(); ++k)
        later |= kTimeline[k].uses;
    return part.uses & ~later;
}

bool PartHasFrame(Stage& stage, const TimelinePart& part) {
    if (stage.Skipping()) return false;
    return part.running ? part.running(stage, part) : stage.PartRunning(part.endOrder);
}

int FirstOrder(int part) {
    return part > 0 ? kTimeline[static_cast<size_t>(part) - 1].endOrder : 0;
}

double ShowSeconds() {
    return kLoadingFadeSeconds + kTimeline.back().endOrder * kOrder;
}

float HoldProgress(double p, float cap, float held) {
    // Compared as the float the clip is given: a double just below the cap can round up to it,
    // and a clip at progress 2.0 (or 1.0) would wrap to its first frame.
    const float progress = static_cast<float>(p);
    return progress >= cap ? held : progress;
}

namespace {

// "Tunnel & Blobs", "tunnel-blobs" and the log's "Starting Tunnel & Blobs-part" all become
// "tunnelblobs".
std::string PartKey(std::string name) {
    static const std::string kStarting = "Starting ";
    if (name.rfind(kStarting, 0) == 0) name.erase(0, kStarting.size());
    std::string key;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key.size() > 4 && key.compare(key.size() - 4, 4, "part") == 0) key.resize(key.size() - 4);
    return key;
}

}  // namespace

int FindPart(const std::string& numberOrName) {
    if (!numberOrName.empty() && std::all_of(numberOrName.begin(), numberOrName.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        if (numberOrName.size() > 3) return -1;
        const int n = std::stoi(numberOrName);
        return n >= 1 && n <= static_cast<int>(kTimeline.size()) ? n - 1 : -1;
    }
    const std::string key = PartKey(numberOrName);
    if (key.empty()) return -1;
    for (const TimelinePart& part : kTimeline) {
        if (PartKey(part.log) == key) return PartIndex(part);
    }
    return -1;
}
