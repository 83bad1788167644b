// The show's content: every picture and clip by file name, each made by its own function.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

// Clips are 160 × 100; one pass of a clip lasts one music order (3.84 s) of progress.
constexpr int kClipWidth = 160;
constexpr int kClipHeight = 100;

struct PictureSpec {
    std::string name;              // file name, e.g. "clouds.tga"
    std::function<Canvas()> make;  // paints the picture
    bool archived = true;          // false: only in data/, not packed into the archive
};

struct ClipSpec {
    std::string name;  // e.g. "saab.anm"
    int frames;        // 32..64
    // Frame `f` of `frames`; frames are independent of each other (motion is a function of
    // time), so they can be painted in any order.
    std::function<Canvas(float t)> frame;  // t = f / frames, 0 ≤ t < 1
};

std::vector<PictureSpec> ShowPictures();
std::vector<ClipSpec> ShowClips();

// The pictures, by group (pictures_*.cpp).
Canvas LoadingPicture();
Canvas TitleLogo();
Canvas VindrellePicture();
Canvas IntroGroupName();
Canvas IntroPresents();
Canvas ConfigLogo();
Canvas ConfigAbout();

Canvas PolarFlowerSource();
Canvas CloudsTexture();
Canvas StoneTilesTexture();
Canvas StoneTilesBump();
Canvas CausticLightMask();
Canvas BronzePlatesTexture();
Canvas BronzePlatesBump();
Canvas ChromeEnvironment();
Canvas SlowWobbleMap();
Canvas FastWobbleMap();
Canvas SpotLightMap();

// The 24 invented group names of the greetings, greet01 first.
const std::vector<std::string>& GreetingNames();
Canvas GreetingPicture(int index);  // 0..23
// Credits page lettering.
Canvas CreditHeading(const std::string& word);
Canvas CreditName(const std::string& name);

// The clips (clips_*.cpp); t runs from 0 to 1 over one pass.
Canvas SaabBarrierCrash(float t);
Canvas BlueCarCrash(float t);
// The crashes with motion blur over the second before the hit.
Canvas SaabBarrierCrashBlurred(float t);
Canvas BlueCarCrashBlurred(float t);
Canvas CarFlip(float t);
Canvas JetFlyPast(float t);
// The jet with motion blur while it passes closest and turns fastest across the picture.
Canvas JetFlyPastBlurred(float t);
Canvas JetThroughClouds(float t);
Canvas BoatFlip(float t);
Canvas BoatFlipClose(float t);
// BoatFlip with motion blur over the flight and the landing, where the boat turns fastest.
Canvas BoatFlipBlurred(float t);
Canvas BoatFlipCloseBlurred(float t);
Canvas Fire(float t);
Canvas BikeJump(float t);
// The jump with motion blur over the run-up, the leap and the landing: the camera pans
// with the bike, so the ramps and cars sweep across the picture.
Canvas BikeJumpBlurred(float t);
Canvas RallySlide(float t);
Canvas EstateOnTwoWheels(float t);
Canvas StockCarOval(float t);
