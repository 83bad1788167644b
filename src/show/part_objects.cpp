#include "show/part_objects.h"

#include <string>

#include "archive/file_load.h"
#include "image/scale_table.h"
#include "show/dynamic_error.h"
#include "show/log.h"

namespace {

constexpr int kClipWidth = 160;
constexpr int kClipHeight = 100;

std::string WithReason(std::string message, const std::string& reason) {
    if (!reason.empty()) message += ": " + reason;
    return message;
}

// An effect object's set-up that failed ends loading, naming the effect and why.
void Require(const Result<void>& setUp, const char* failure) {
    if (!setUp) throw DynamicError(WithReason(failure, setUp.error()));
}

std::unique_ptr<CTexWob> Wobbler(const char* texture, const char* bump, const char* mapA,
                                 const char* mapB, const char* light, const char* failure) {
    auto wob = std::make_unique<CTexWob>();
    Require(wob->Init(texture, bump, mapA, mapB, light), failure);
    return wob;
}

// A picture the parts draw, of the size they draw it at (at least that size with `atLeast`).
std::unique_ptr<Surface> Image(const char* name, int width, int height, bool atLeast = false) {
    auto image = LoadTarga(name);
    if (!image)
        throw DynamicError(WithReason(std::string("error loading ") + name, FileLoadError()));
    const bool fits = atLeast ? image->Width() >= width && image->Height() >= height
                              : image->Width() == width && image->Height() == height;
    if (!fits) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        throw DynamicError(PictureSizeError(name, *image, atLeast ? "at least " + size : size));
    }
    return image;
}

// A clip the parts play: 160x100, drawn at that size into the quarter surface or doubled into
// the frame; DrawFrame draws nothing onto a surface of any other size.
std::unique_ptr<CAnim> Clip(const char* name) {
    auto anim = std::make_unique<CAnim>();
    if (const Result<void> loaded = anim->Load(name); !loaded)
        throw DynamicError("error loading " + loaded.error());
    if (anim->Width() != kClipWidth || anim->Height() != kClipHeight) {
        throw DynamicError(std::string(name) + " is " + std::to_string(anim->Width()) + "x" +
                           std::to_string(anim->Height()) + ", needs " +
                           std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight));
    }
    return anim;
}

}  // namespace

void LoadPartObjects(PartObjects& p, Log& log) {
    InitScaleTable();
    InitPolarTables();
    p.blobs = std::make_unique<CBlobs>();
    p.greets = std::make_unique<CGreets>();
    Require(p.greets->Init(*p.random), "error initializing greets");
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
    p.polarDisc = std::make_unique<CPolarDisc>();
    p.intro = std::make_unique<CIntro>();
    Require(p.intro->IsReady(), "error initializing intro");
    p.credits = std::make_unique<CCredits>();
    Require(p.credits->Init(), "error initializing credits");

    log.Line("Loading targa images");
    p.image.mctex2 = Image("mctex2.tga", 256, 256);        // the blob's texture
    p.image.snurr2 = Image("snurr2.tga", 128, 256, true);  // radii by angles of the polar disc
    p.image.kbzlogo = Image("kbzlogo.tga", 320, 200);      // added over the whole title frame
    p.image.wobtex3 = Image("wobtex3.tga", 256, 256);      // the tunnels' textures
    p.image.clouds = Image("clouds.tga", 256, 256);
    p.image.vindrelle = Image("vindrelle.tga", 320, 200);

    log.Line("Loading animations");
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
