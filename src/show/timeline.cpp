// The script, part by part. A part reads the music row and order, draws with a few effect calls
// and presents; after its loop come the releases and timer resets listed with it. t is the part
// timer and e the effect timer, in seconds; o and r the music order and row.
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

// The loop that every part but the credits runs: the part's log line, then one frame at a time
// while the music is below the part's end order, then the part's frame rate. With restartTimer
// the part timer starts from 0 after the log line.
template <typename DrawFrame>
void RunPart(Stage& s, const TimelinePart& part, DrawFrame drawFrame, bool restartTimer = false) {
    s.BeginPart(part.log);
    if (restartTimer) s.partTimer.Set(0.0);
    while (s.PartRunning(part.endOrder)) drawFrame();
    s.EndPart();
}

// 1: the group logo and caption zoom over the polar disc.
void QuorvexPresents(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        if (s.order != s.lastOrder) {
            s.partTimer.Set(0.0);
            s.lastOrder = s.order;
        }
        s.frame.Clear();
        p.polarDisc->Draw(s.frame, *p.image.snurr2, static_cast<float>(s.EffectTime() * 33.0));
        p.intro->Draw(s.frame, s.order, static_cast<float>(s.PartTime() / kOrder));
        s.Present(s.frame);
    });
    if (s.Skipping()) s.lastOrder = part.endOrder - 1;  // the last order a frame saw
    p.intro.reset();
    p.polarDisc.reset();
    p.image.snurr2.reset();
    s.partTimer.Set(0.0);
    s.effectTimer.Set(0.0);
}

// 2: the crash clip, one tile in order 4, then 2x2, 3x3 and 4x4, each order from the start.
void SaabcrashTiled(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        const int o = s.order;
        if (o - s.lastOrder == 1) {
            s.lastOrder = o;
            s.partTimer.Set(0.0);
        }
        DrawAnimTiled(s.frame, *p.clip.saab, o, s.row, 0, 0, 1,
                      static_cast<float>(s.PartTime() / kOrder), 4, false, o - 3, o - 3);
        s.Present(s.frame);
    });
    if (s.Skipping()) s.lastOrder = part.endOrder - 1;
    p.clip.saab.reset();
    s.partTimer.Set(0.0);
}

// 3: the title picture under a moving light, the logo added on top.
void KablotzTitle(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        p.image.vindrelle->CopyTo(s.frame);
        p.wobtex6->Draw(s.work, static_cast<float>(s.PartTime()));
        Modulate(s.work, s.frame);
        AddSurface(s.work, *p.image.kbzlogo, 0);
        s.Present(s.work);
    });
    p.image.vindrelle.reset();
    p.image.kbzlogo.reset();
    s.partTimer.Set(0.0);
}

// 4: the blue crash, tinted on odd row groups, through a cloud tunnel.
void Bluecrash(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        const double t = s.PartTime();
        const float progress = HoldProgress(t / kOrder, 2.0f, 1.99f);
        const uint32_t a = static_cast<uint32_t>((std::sin(t) + 1.0) * 2000.0);
        const uint32_t b = static_cast<uint32_t>((std::cos(t * 1.4517) + 1.0) * 2000.0);
        const uint32_t tint = ((a << 6 | b) << 20) | FRAME_INVERT_LUMA | FRAME_TINT;
        DrawAnim(s.frame, *p.clip.bluecrsh, s.order, s.row, 0, tint, 8, progress, 4, false);
        const double e = s.EffectTime();
        p.tunnel->Draw(s.frame, *p.image.clouds, static_cast<float>(e),
                       static_cast<float>(e * 0.8));
        s.Present(s.frame);
    });
    p.image.clouds.reset();
    s.partTimer.Set(0.0);
}

// 5 and 6: a jet, clouds added at half strength.
void Jet(Stage& s, const TimelinePart& part, std::unique_ptr<CAnim>& clip, uint32_t oddFlags) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        const float progress = HoldProgress(s.PartTime() / kOrder, 2.0f, 1.99f);
        DrawAnim(s.frame, *clip, s.order, s.row, 0, oddFlags, 8, progress, 4, false);
        p.clouds->Draw(s.work, static_cast<float>(s.PartTime()));
        AddSurface(s.frame, s.work, 1);
        s.Present(s.frame);
    });
    clip.reset();
    s.partTimer.Set(0.0);
}

void Mig1(Stage& s, const TimelinePart& part) {
    Jet(s, part, s.parts.clip.mig1, FRAME_INVERT_LUMA);
}

void Mig2(Stage& s, const TimelinePart& part) {
    Jet(s, part, s.parts.clip.mig2, 0xCB200000u | FRAME_NEGATIVE | FRAME_TINT);
    s.parts.clouds.reset();
}

// 7: the speedboat, slowly, flashing every row.
void Boatflip2(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        DrawAnim(s.frame, *p.clip.boatflip2, s.order, s.row, 0, 0, 1,
                 static_cast<float>(s.PartTime() * 0.33 / kOrder), 4, false);
        s.Present(s.frame);
    });
    p.clip.boatflip2.reset();
    s.frame.Clear();
    s.effectTimer.Set(0.0);
}

// 8: the warped tunnel with the blob flying through it.
void TunnelAndBlobs(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        const double e = s.EffectTime();
        p.tunnel->DrawWarped(s.frame, *p.image.wobtex3, static_cast<float>(std::sin(e)),
                             static_cast<float>(e), static_cast<float>(e));
        p.blobs->Draw(s.frame, *p.image.mctex2, static_cast<float>(e));
        s.Present(s.frame);
    });
    p.blobs.reset();
    p.tunnel.reset();
    p.image.wobtex3.reset();
    p.image.mctex2.reset();
    s.partTimer.Set(0.0);
    s.lastOrder = s.GetMusicOrder();
    s.lastRow = -1;
}

// 9: the flipping car, forwards then backwards, a new random tint every odd row group.
void Carflip(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    uint32_t c1 = 0;
    uint32_t c2 = 0;
    RunPart(s, part, [&] {
        s.ReadMusic();
        const int o = s.order;
        const int r = s.row;
        if (o - s.lastOrder == 2) {
            s.lastOrder = o;
            s.partTimer.Set(0.0);
        }
        if (r / 8 != s.lastRow / 8) {
            c1 = static_cast<uint32_t>(p.random.Next() % 64);
            c2 = static_cast<uint32_t>(p.random.Next() % 64);
            s.lastRow = r;
        }
        const uint32_t flags = ((c1 << 6 | c2) << 20) | FRAME_NEGATIVE | FRAME_TINT;
        DrawAnim(s.frame, *p.clip.carflip, o, r, 0, flags, 8,
                 HoldProgress(s.PartTime() / kOrder * 0.5, 1.0f, 0.99f), 4, o > 21);
        s.Present(s.frame);
    });
    if (s.Skipping()) {
        // What the frames leave: the order of the last two-order step, and two draws for
        // every change of row group (none for the first group, as -1 / 8 is 0).
        const int startOrder = s.lastOrder;
        while (s.lastOrder + 2 < part.endOrder) s.lastOrder += 2;
        for (int k = 0; k < 8 * (part.endOrder - startOrder) - 1; ++k) {
            p.random.Next();
            p.random.Next();
        }
        s.lastRow = 56;
    }
    s.partTimer.Set(0.0);
}

// 10: the rally car, once over two orders.
void Ravvik(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        DrawAnim(s.frame, *p.clip.ravv2, s.order, s.row, 0, 0, 8,
                 static_cast<float>(s.PartTime() / kOrder * 0.5), 4, false);
        s.Present(s.frame);
    });
    s.partTimer.Set(0.0);
}

// 11: the speedboat again, held on its last frames.
void Boatflip(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        s.ReadMusic();
        DrawAnim(s.frame, *p.clip.boatflip, s.order, s.row, 0, 0, 1,
                 HoldProgress(s.PartTime() / kOrder * 0.5, 1.0f, 0.99f), 4, false);
        s.Present(s.frame);
    });
    s.partTimer.Set(0.0);
}

// 12: the greetings over the lit wobbler.
void Greetings(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        p.wobtex3->DrawLit(s.frame, static_cast<float>(s.PartTime()));
        p.greets->Draw(s.frame, static_cast<float>(s.PartTime()));
        s.Present(s.frame);
    });
    p.greets.reset();
    s.effectTimer.Set(0.0);
}

// 13: the wobbler fades to black within 8 rows.
void GreetingsFadeout(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    RunPart(s, part, [&] {
        p.wobtex3->DrawLit(s.work, static_cast<float>(s.PartTime()));
        FadeCopy(s.frame, s.work, static_cast<float>(1.0 - s.EffectTime() * 8.0 / kOrder));
        s.Present(s.frame);
    });
    p.wobtex3.reset();
    s.partTimer.Set(0.0);
    s.frame.Clear();
}

// 14: four clips in the quadrants, moving on and changing flags every 8 rows.
void FourVideos(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    static const uint32_t kFlag[4] = {FRAME_NEGATIVE, FRAME_INVERT_LUMA, FRAME_GREY, 0};
    CAnim* const quad[4] = {p.clip.boatflip.get(), p.clip.carflip.get(), p.clip.bluecrsh.get(),
                            p.clip.ravv2.get()};
    RunPart(s, part, [&] {
        s.ReadMusic();
        const int g = s.row / 8;
        const float progress = static_cast<float>(s.PartTime() / kOrder * 0.5);
        for (int k = 0; k < 4; ++k) {
            const uint32_t even = kFlag[(2 * g + k) % 4];
            const uint32_t odd = k == 0 ? kFlag[g % 4] : even;
            DrawAnim(s.quarter, *quad[k], s.order, s.row, even, odd, 8, progress, 4, false);
            s.quarter.CopyTo(s.frame, Area{0, 0, 160, 100}, kQuadrant[(g + k) % 4]);
        }
        p.wobtex6->Draw(s.work, static_cast<float>(s.PartTime()));
        Modulate(s.work, s.frame);
        s.Present(s.work);
    });
    p.clip.boatflip.reset();
    p.clip.carflip.reset();
    p.clip.bluecrsh.reset();
    p.clip.ravv2.reset();
    p.wobtex6.reset();
    s.partTimer.Set(0.0);
}

// 15-18: four one-order cuts, each clip once from its start.
void Cut(Stage& s, const TimelinePart& part, std::unique_ptr<CAnim>& clip,
         bool restartTimer = false) {
    RunPart(
        s, part,
        [&] {
            s.ReadMusic();
            DrawAnim(s.frame, *clip, s.order, s.row, 0, 0, 1,
                     static_cast<float>(s.PartTime() / kOrder), 4, false);
            s.Present(s.frame);
        },
        restartTimer);
    clip.reset();
}

// The Zumpler cut leaves its timer running; the burn cut resets it after its log line.
void Zumpler(Stage& s, const TimelinePart& part) {
    Cut(s, part, s.parts.clip.zump);
}

void Burn(Stage& s, const TimelinePart& part) {
    Cut(s, part, s.parts.clip.burn, true);
    s.partTimer.Set(0.0);
}

void Volvo850(Stage& s, const TimelinePart& part) {
    Cut(s, part, s.parts.clip.v850);
    s.partTimer.Set(0.0);
}

void Nascar(Stage& s, const TimelinePart& part) {
    Cut(s, part, s.parts.clip.nascar);
    s.partTimer.Set(0.0);
}

// 19: the credits over the lit wobbler, fading out over their last 1.92 s, two orders in all.
// Any key but the quit key stops the music and ends the run; so does the song's wrap to order 0.
void Credits(Stage& s, const TimelinePart& part) {
    PartObjects& p = s.parts;
    s.BeginPart(part.log);
    for (;;) {
        if (s.KeyPressed()) {
            s.StopMusic();
            break;
        }
        // Only a heard order 0 is the wrap; a position not yet known does not end the part.
        if (s.MusicOrder() == std::optional<int>(0)) break;
        if (s.PartTime() >= 2.0 * kOrder) break;
        p.wobtex8->DrawLit(s.work, static_cast<float>(s.PartTime()));
        p.credits->Draw(s.frame, static_cast<float>(s.PartTime()));
        AddSurface(s.frame, s.work, 0);
        const double t = s.PartTime();
        if (t > 1.5 * kOrder) {
            FadeCopy(s.work, s.frame,
                     static_cast<float>(1.0 - (t - 1.5 * kOrder) / (0.5 * kOrder)));
            s.Present(s.work);
        } else {
            s.Present(s.frame);
        }
    }
    s.EndPart();
    s.effectTimer.Set(0.0);
    p.credits.reset();
    p.wobtex8.reset();
}

constexpr TimelinePart kParts[] = {
    {"Starting Quorvex presents-part", 4, QuorvexPresents},
    {"Starting Saabcrash tiled-part", 8, SaabcrashTiled},
    {"Starting Kablotz title-part", 9, KablotzTitle},
    {"Starting Bluecrash-part", 11, Bluecrash},
    {"Starting Mig1-part", 13, Mig1},
    {"Starting Mig2-part", 15, Mig2},
    {"Starting Boatflip2-part", 18, Boatflip2},
    {"Starting Tunnel & Blobs-part", 20, TunnelAndBlobs},
    {"Starting Carflip-part", 24, Carflip},
    {"Starting Ravvik-part", 26, Ravvik},
    {"Starting Boatflip-part", 28, Boatflip},
    {"Starting Greetingspart", 32, Greetings},
    {"Starting Greetings fadeout-part", 33, GreetingsFadeout},
    {"Starting 4xVideo-part", 37, FourVideos},
    {"Starting Zumpler-part", 38, Zumpler},
    {"Starting burn-part", 39, Burn},
    {"Starting Volvo 850-part", 40, Volvo850},
    {"Starting Nascar-part", 41, Nascar},
    {"Starting Credits-part", 43, Credits},
};

}  // namespace

const std::span<const TimelinePart> kTimeline{kParts};

void PlayTimeline(Stage& stage, int firstPart) {
    const size_t first = static_cast<size_t>(firstPart);
    for (size_t k = 0; k < first && k < kTimeline.size(); ++k) {
        stage.BeginSkip(kTimeline[k].endOrder);
        kTimeline[k].play(stage, kTimeline[k]);
    }
    if (first > 0) stage.EndSkip();
    for (size_t k = first; k < kTimeline.size(); ++k) kTimeline[k].play(stage, kTimeline[k]);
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

// "Starting Tunnel & Blobs-part" and "tunnel-blobs" both become "tunnelblobs".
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
    for (size_t k = 0; k < kTimeline.size(); ++k) {
        if (PartKey(kTimeline[k].log) == key) return static_cast<int>(k);
    }
    return -1;
}

std::string PartDisplayName(const TimelinePart& part) {
    std::string name = part.log;
    static const std::string kStarting = "Starting ";
    if (name.rfind(kStarting, 0) == 0) name.erase(0, kStarting.size());
    for (const char* suffix : {"-part", "part"}) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    return name;
}
