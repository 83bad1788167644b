/*
 * Lists the show's pictures and clips in a fixed order, each name paired with the function that
 * paints it. That order carries through rendering, the contact sheet and the written files. Every
 * picture listed here keeps the default archived flag.
 */
#include "content.h"

#include <cstdio>

std::vector<PictureSpec> ShowPictures() {
    std::vector<PictureSpec> p = {
        {"loading.tga", LoadingPicture},      {"kbzlogo.tga", TitleLogo},
        {"vindrelle.tga", VindrellePicture},  {"introqvx.tga", IntroGroupName},
        {"introprs.tga", IntroPresents},      {"snurr2.tga", PolarFlowerSource},
        {"clouds.tga", CloudsTexture},        {"wobtex3.tga", StoneTilesTexture},
        {"wobtex3b.tga", StoneTilesBump},     {"wobtex6.tga", CausticLightMask},
        {"wobtex8.tga", BronzePlatesTexture}, {"wobtex8b.tga", BronzePlatesBump},
        {"mctex2.tga", ChromeEnvironment},    {"wob1.tga", SlowWobbleMap},
        {"wob3.tga", FastWobbleMap},          {"woblight3.tga", SpotLightMap},
    };
    // Adds greet01.tga to greet24.tga; each lambda captures its own copy of i, so greet01 paints
    // GreetingPicture(0).
    for (int i = 0; i < 24; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02d.tga", i + 1);
        p.push_back({name, [i] { return GreetingPicture(i); }});
    }
    // One painter serves all the headings and one serves all the names, told apart by the word
    // they letter.
    p.push_back({"cred-code.tga", [] { return CreditHeading("code"); }});
    p.push_back({"cred-gfx.tga", [] { return CreditHeading("graphics"); }});
    p.push_back({"cred-music.tga", [] { return CreditHeading("music"); }});
    p.push_back({"cred-krel.tga", [] { return CreditName("krel"); }});
    p.push_back({"cred-pixtrel.tga", [] { return CreditName("pixtrel"); }});
    p.push_back({"cred-morvane.tga", [] { return CreditName("morvane"); }});
    p.push_back({"cred-quillo.tga", [] { return CreditName("quillo"); }});
    p.push_back({"config-logo.tga", ConfigLogo});
    p.push_back({"config-about.tga", ConfigAbout});
    return p;
}

std::vector<ClipSpec> ShowClips() {
    // The middle field is the frame count: burn.anm's painter is called 48 times, with t = 0,
    // 1/48, ..., 47/48.
    return {
        {"burn.anm", 48, Fire},
        {"carflip.anm", 64, CarFlip},
        {"saab.anm", 48, SaabBarrierCrashBlurred},
        {"bluecrsh.anm", 48, BlueCarCrashBlurred},
        {"mig1.anm", 48, JetFlyPastBlurred},
        {"mig2.anm", 48, JetThroughClouds},
        {"zump.anm", 64, BikeJumpBlurred},
        {"boatflip.anm", 64, BoatFlipBlurred},
        {"boatflip2.anm", 64, BoatFlipCloseBlurred},
        {"ravv2.anm", 64, RallySlide},
        {"v850.anm", 64, EstateOnTwoWheels},
        {"nascar.anm", 64, StockCarOval},
    };
}
