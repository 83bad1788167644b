// The script: nineteen parts played back to back, each ending when the music reaches its end
// order. A part reads the music row and order, draws with a few effect calls and presents;
// after its loop come the releases and timer resets listed with it.
#include "driver/timeline.h"

#include <cmath>

#include "anim/anim_draw.h"
#include "anim/ycrcb.h"
#include "archive/targa.h"
#include "driver/dynamic_error.h"
#include "driver/log.h"
#include "driver/part_objects.h"
#include "driver/show.h"
#include "effects/blobs.h"
#include "effects/compositing.h"
#include "effects/polar.h"
#include "effects/rand15.h"
#include "effects/scale_table.h"

namespace {

constexpr double kOrder = static_cast<double>(ORDER_SECONDS);

template <typename T>
std::unique_ptr<T> SetUp(bool (T::*init)(), const char* failure) {
    auto object = std::make_unique<T>();
    if (!((*object).*init)()) throw DynamicError(failure);
    return object;
}

std::unique_ptr<CTexWob> Wobbler(const char* texture, const char* bump, const char* mapA,
                                 const char* mapB, const char* light, const char* failure) {
    auto wob = std::make_unique<CTexWob>();
    if (!wob->Init(texture, bump, mapA, mapB, light)) throw DynamicError(failure);
    return wob;
}

std::unique_ptr<Surface> Image(const char* name) {
    auto image = LoadTarga(name);
    if (!image) throw DynamicError(std::string("error loading ") + name);
    return image;
}

std::unique_ptr<CAnim> Clip(const char* name) {
    auto anim = std::make_unique<CAnim>();
    if (!anim->Load(name)) throw DynamicError(std::string("error loading ") + name);
    return anim;
}

// The quadrants of the 4xVideo part; right and bottom are exclusive, so column 159 and row 99
// stay black between the clips.
constexpr Area kQuadrant[4] = {
    {0, 0, 159, 99}, {160, 0, 320, 99}, {0, 100, 159, 200}, {160, 100, 320, 200}};

}  // namespace

float HoldProgress(double p, float cap, float held) {
    // Compared as the float the clip is given: a double just below the cap can round up to it,
    // and a clip at progress 2.0 (or 1.0) would wrap to its first frame.
    const float progress = static_cast<float>(p);
    return progress >= cap ? held : progress;
}

void Show::LoadParts() {
    auto& p = *(parts_ = std::make_unique<PartObjects>());
    InitScaleTable();
    InitPolarTables();
    InitBlobs();
    p.greets = SetUp(&CGreets::Init, "error initializing greets");
    p.tunnel = std::make_unique<CTunnel>();
    if (!p.tunnel->Init(320, 200)) throw DynamicError("error initializing tunnel");
    p.wobtex3 = Wobbler("wobtex3.tga", "wobtex3b.tga", "wob1.tga", "wob3.tga", "woblight3.tga",
                        "error initializing texwob");
    p.wobtex8 = Wobbler("wobtex8.tga", "wobtex8b.tga", "wob1.tga", "wob3.tga", "woblight3.tga",
                        "error initializing texwob4");
    p.wobtex6 = Wobbler("wobtex6.tga", nullptr, "wob1.tga", "wob3.tga", nullptr,
                        "error initializing texwob2");
    p.clouds = Wobbler("clouds.tga", nullptr, "wob3.tga", "wob3.tga", nullptr,
                       "error initializing texwob3");
    p.intro = std::make_unique<CIntro>();
    if (!p.intro->IsReady()) throw DynamicError("error initializing intro");
    p.credits = SetUp(&CCredits::Init, "error initializing credits");

    LogLine("Loading targa images");
    p.image.mctex2 = Image("mctex2.tga");
    p.image.snurr2 = Image("snurr2.tga");
    p.image.kbzlogo = Image("kbzlogo.tga");
    p.image.wobtex3 = Image("wobtex3.tga");
    p.image.clouds = Image("clouds.tga");
    p.image.vindrelle = Image("vindrelle.tga");

    LogLine("Loading animations");
    p.clip.burn = Clip("burn.anm");
    p.clip.carflip = Clip("carflip.anm");
    p.clip.saab = Clip("saab.anm");
    p.clip.bluecrsh = Clip("bluecrsh.anm");
    p.clip.mig1 = Clip("mig1.anm");
    p.clip.mig2 = Clip("mig2.anm");
    p.clip.zump = Clip("zump.anm");
    p.clip.boatflip = Clip("boatflip.anm");
    p.clip.boatflip2 = Clip("boatflip2.anm");
    p.clip.ravv2 = Clip("ravv2.anm");
    p.clip.v850 = Clip("v850.anm");
    p.clip.nascar = Clip("nascar.anm");
}

void Show::ReleaseParts() {
    parts_.reset();
}

void Show::PlayTimeline() {
    PartObjects& p = *parts_;
    Surface& frame = frameSurface_;
    Surface& work = workSurface_;
    auto t = [this] { return partTimer_.Time(); };
    auto e = [this] { return effectTimer_.Time(); };
    int o = 0;
    int r = 0;
    auto readMusic = [&] {
        r = GetMusicRow();
        o = GetMusicOrder();
    };

    // 1: the group logo and caption zoom over the polar disc.
    BeginPart("Starting Quorvex presents-part");
    while (PartRunning(4)) {
        readMusic();
        if (o != lastOrder_) {
            partTimer_.Set(0.0);
            lastOrder_ = o;
        }
        frame.Clear();
        DrawPolarDisc(frame, *p.image.snurr2, static_cast<float>(e() * 33.0));
        p.intro->Draw(frame, o, static_cast<float>(t() / kOrder));
        Present(frame);
    }
    EndPart();
    p.intro.reset();
    p.image.snurr2.reset();
    partTimer_.Set(0.0);
    effectTimer_.Set(0.0);

    // 2: the crash clip, one tile in order 4, then 2x2, 3x3 and 4x4, each order from the start.
    BeginPart("Starting Saabcrash tiled-part");
    while (PartRunning(8)) {
        readMusic();
        if (o - lastOrder_ == 1) {
            lastOrder_ = o;
            partTimer_.Set(0.0);
        }
        DrawAnimTiled(frame, *p.clip.saab, o, r, 0, 0, 1, static_cast<float>(t() / kOrder), 4,
                      false, o - 3, o - 3);
        Present(frame);
    }
    EndPart();
    p.clip.saab.reset();
    partTimer_.Set(0.0);

    // 3: the title picture under a moving light, the logo added on top.
    BeginPart("Starting Kablotz title-part");
    while (PartRunning(9)) {
        p.image.vindrelle->CopyTo(frame);
        p.wobtex6->Draw(work, static_cast<float>(t()));
        Modulate(work, frame);
        AddSurface(work, *p.image.kbzlogo, 0);
        Present(work);
    }
    EndPart();
    p.image.vindrelle.reset();
    p.image.kbzlogo.reset();
    partTimer_.Set(0.0);

    // 4: the blue crash, tinted on odd row groups, through a cloud tunnel.
    BeginPart("Starting Bluecrash-part");
    while (PartRunning(11)) {
        readMusic();
        const float progress = HoldProgress(t() / kOrder, 2.0f, 1.99f);
        const uint32_t a = static_cast<uint32_t>((std::sin(t()) + 1.0) * 2000.0);
        const uint32_t b = static_cast<uint32_t>((std::cos(t() * 1.4517) + 1.0) * 2000.0);
        const uint32_t tint = ((a << 6 | b) << 20) | FRAME_INVERT_LUMA | FRAME_TINT;
        DrawAnim(frame, *p.clip.bluecrsh, o, r, 0, tint, 8, progress, 4, false);
        p.tunnel->Draw(frame, *p.image.clouds, static_cast<float>(e()),
                       static_cast<float>(e() * 0.8));
        Present(frame);
    }
    EndPart();
    p.image.clouds.reset();
    partTimer_.Set(0.0);

    // 5 and 6: the jets, clouds added at half strength.
    const struct {
        const char* log;
        int endOrder;
        std::unique_ptr<CAnim>& clip;
        uint32_t oddFlags;
    } jets[] = {
        {"Starting Mig1-part", 13, p.clip.mig1, FRAME_INVERT_LUMA},
        {"Starting Mig2-part", 15, p.clip.mig2, 0xCB200000u | FRAME_NEGATIVE | FRAME_TINT},
    };
    for (const auto& jet : jets) {
        BeginPart(jet.log);
        while (PartRunning(jet.endOrder)) {
            readMusic();
            const float progress = HoldProgress(t() / kOrder, 2.0f, 1.99f);
            DrawAnim(frame, *jet.clip, o, r, 0, jet.oddFlags, 8, progress, 4, false);
            p.clouds->Draw(work, static_cast<float>(t()));
            AddSurface(frame, work, 1);
            Present(frame);
        }
        EndPart();
        jet.clip.reset();
        partTimer_.Set(0.0);
    }
    p.clouds.reset();

    // 7: the speedboat, slowly, flashing every row.
    BeginPart("Starting Boatflip2-part");
    while (PartRunning(18)) {
        readMusic();
        DrawAnim(frame, *p.clip.boatflip2, o, r, 0, 0, 1, static_cast<float>(t() * 0.33 / kOrder),
                 4, false);
        Present(frame);
    }
    EndPart();
    p.clip.boatflip2.reset();
    frame.Clear();
    effectTimer_.Set(0.0);

    // 8: the warped tunnel with the blob flying through it.
    BeginPart("Starting Tunnel & Blobs-part");
    while (PartRunning(20)) {
        const double time = e();
        p.tunnel->DrawWarped(frame, *p.image.wobtex3, static_cast<float>(std::sin(time)),
                             static_cast<float>(time), static_cast<float>(time));
        DrawBlobs(frame, *p.image.mctex2, static_cast<float>(e()));
        Present(frame);
    }
    EndPart();
    FreeBlobs();
    p.tunnel.reset();
    p.image.wobtex3.reset();
    p.image.mctex2.reset();
    partTimer_.Set(0.0);
    lastOrder_ = GetMusicOrder();
    lastRow_ = -1;

    // 9: the flipping car, forwards then backwards, a new random tint every odd row group.
    BeginPart("Starting Carflip-part");
    uint32_t c1 = 0;
    uint32_t c2 = 0;
    while (PartRunning(24)) {
        readMusic();
        if (o - lastOrder_ == 2) {
            lastOrder_ = o;
            partTimer_.Set(0.0);
        }
        if (r / 8 != lastRow_ / 8) {
            c1 = static_cast<uint32_t>(Rand15() % 64);
            c2 = static_cast<uint32_t>(Rand15() % 64);
            lastRow_ = r;
        }
        const uint32_t flags = ((c1 << 6 | c2) << 20) | FRAME_NEGATIVE | FRAME_TINT;
        DrawAnim(frame, *p.clip.carflip, o, r, 0, flags, 8,
                 HoldProgress(t() / kOrder * 0.5, 1.0f, 0.99f), 4, o > 21);
        Present(frame);
    }
    EndPart();
    partTimer_.Set(0.0);

    // 10: the rally car, once over two orders.
    BeginPart("Starting Ravvik-part");
    while (PartRunning(26)) {
        readMusic();
        DrawAnim(frame, *p.clip.ravv2, o, r, 0, 0, 8, static_cast<float>(t() / kOrder * 0.5), 4,
                 false);
        Present(frame);
    }
    EndPart();
    partTimer_.Set(0.0);

    // 11: the speedboat again, held on its last frames.
    BeginPart("Starting Boatflip-part");
    while (PartRunning(28)) {
        readMusic();
        DrawAnim(frame, *p.clip.boatflip, o, r, 0, 0, 1,
                 HoldProgress(t() / kOrder * 0.5, 1.0f, 0.99f), 4, false);
        Present(frame);
    }
    EndPart();
    partTimer_.Set(0.0);

    // 12: the greetings over the lit wobbler.
    BeginPart("Starting Greetingspart");
    while (PartRunning(32)) {
        p.wobtex3->DrawLit(frame, static_cast<float>(t()));
        p.greets->Draw(frame, static_cast<float>(t()));
        Present(frame);
    }
    EndPart();
    p.greets.reset();
    effectTimer_.Set(0.0);

    // 13: the wobbler fades to black within 8 rows.
    BeginPart("Starting Greetings fadeout-part");
    while (PartRunning(33)) {
        p.wobtex3->DrawLit(work, static_cast<float>(t()));
        FadeCopy(frame, work, static_cast<float>(1.0 - e() * 8.0 / kOrder));
        Present(frame);
    }
    EndPart();
    p.wobtex3.reset();
    partTimer_.Set(0.0);
    frame.Clear();

    // 14: four clips in the quadrants, moving on and changing flags every 8 rows.
    BeginPart("Starting 4xVideo-part");
    static const uint32_t kFlag[4] = {FRAME_NEGATIVE, FRAME_INVERT_LUMA, FRAME_GREY, 0};
    CAnim* const quad[4] = {p.clip.boatflip.get(), p.clip.carflip.get(), p.clip.bluecrsh.get(),
                            p.clip.ravv2.get()};
    while (PartRunning(37)) {
        readMusic();
        const int g = r / 8;
        const float progress = static_cast<float>(t() / kOrder * 0.5);
        for (int k = 0; k < 4; ++k) {
            const uint32_t even = kFlag[(2 * g + k) % 4];
            const uint32_t odd = k == 0 ? kFlag[g % 4] : even;
            DrawAnim(quarterSurface_, *quad[k], o, r, even, odd, 8, progress, 4, false);
            quarterSurface_.CopyTo(frame, Area{0, 0, 160, 100}, kQuadrant[(g + k) % 4]);
        }
        p.wobtex6->Draw(work, static_cast<float>(t()));
        Modulate(work, frame);
        Present(work);
    }
    EndPart();
    p.clip.boatflip.reset();
    p.clip.carflip.reset();
    p.clip.bluecrsh.reset();
    p.clip.ravv2.reset();
    p.wobtex6.reset();
    partTimer_.Set(0.0);

    // 15-18: four one-order cuts, each clip once.
    const struct {
        const char* log;
        int endOrder;
        std::unique_ptr<CAnim>& clip;
    } cuts[] = {
        {"Starting Zumpler-part", 38, p.clip.zump},
        {"Starting burn-part", 39, p.clip.burn},
        {"Starting Volvo 850-part", 40, p.clip.v850},
        {"Starting Nascar-part", 41, p.clip.nascar},
    };
    for (const auto& cut : cuts) {
        BeginPart(cut.log);
        if (&cut == &cuts[1]) partTimer_.Set(0.0);  // the Zumpler part's reset comes late
        while (PartRunning(cut.endOrder)) {
            readMusic();
            DrawAnim(frame, *cut.clip, o, r, 0, 0, 1, static_cast<float>(t() / kOrder), 4, false);
            Present(frame);
        }
        EndPart();
        cut.clip.reset();
        if (&cut != &cuts[0]) partTimer_.Set(0.0);
    }

    // 19: the credits over the lit wobbler, fading out over their last 1.92 s. Any key but the
    // quit key stops the music and ends the run.
    BeginPart("Starting Credits-part");
    for (;;) {
        if (console_.KeyPressed()) {
            if (console_.ReadKey() == Key::Quit()) throw DynamicError("quit");
            music_.StopSong();
            if (musicTimer_) musicTimer_->Stop();
            break;
        }
        if (GetMusicOrder() == 0) break;
        if (t() >= 2.0 * kOrder) break;
        p.wobtex8->DrawLit(work, static_cast<float>(t()));
        p.credits->Draw(frame, static_cast<float>(t()));
        AddSurface(frame, work, 0);
        const double time = t();
        if (time > 1.5 * kOrder) {
            FadeCopy(work, frame, static_cast<float>(1.0 - (time - 1.5 * kOrder) / (0.5 * kOrder)));
            Present(work);
        } else {
            Present(frame);
        }
    }
    EndPart();
    effectTimer_.Set(0.0);
    p.credits.reset();
    p.wobtex8.reset();
}
