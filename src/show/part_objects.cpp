#include "show/part_objects.h"

#include <string>

#include "archive/file_load.h"
#include "effects/blobs.h"
#include "effects/polar.h"
#include "image/scale_table.h"
#include "show/dynamic_error.h"
#include "show/log.h"

namespace {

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

}  // namespace

void LoadPartObjects(PartObjects& p) {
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
