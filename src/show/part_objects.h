// The objects the parts draw with: effect objects, images and clips, created while loading
// and each released after the last part that uses it.
#pragma once

#include <cstdint>
#include <memory>

#include "anim/anim.h"
#include "archive/data_source.h"
#include "effects/blobs.h"
#include "effects/credits.h"
#include "effects/greets.h"
#include "effects/intro.h"
#include "effects/polar.h"
#include "effects/rand15.h"
#include "effects/texwob.h"
#include "effects/tunnel.h"
#include "image/surface.h"

class Log;

struct PartObjects {
    // The run's random generator, owned by the Player (a looping show draws on from where the
    // previous run left it): drawn from by the greetings layout while loading, then by the
    // Carflip tints.
    Rand15* random = nullptr;
    std::unique_ptr<CBlobs> blobs;
    std::unique_ptr<CGreets> greets;
    std::unique_ptr<CTunnel> tunnel;
    // The four texture wobblers, named by their first image.
    std::unique_ptr<CTexWob> wobtex3, wobtex8, wobtex6, clouds;
    std::unique_ptr<CIntro> intro;
    std::unique_ptr<CPolarDisc> polarDisc;
    std::unique_ptr<CCredits> credits;

    struct Images {
        std::unique_ptr<Surface> mctex2, snurr2, kbzlogo, wobtex3, clouds, vindrelle;
    } image;

    struct Clips {
        std::unique_ptr<CAnim> burn, carflip, saab, bluecrsh, mig1, mig2, zump, boatflip, boatflip2,
            ravv2, v850, nascar;
    } clip;
};

// What a part uses, one bit each: the timeline lists them with every part, and the show
// releases each after the last part that uses it.
enum PartResource : uint64_t {
    kUsesBlobs = 1ull << 0,
    kUsesGreets = 1ull << 1,
    kUsesTunnel = 1ull << 2,
    kUsesWobtex3 = 1ull << 3,
    kUsesWobtex8 = 1ull << 4,
    kUsesWobtex6 = 1ull << 5,
    kUsesClouds = 1ull << 6,
    kUsesIntro = 1ull << 7,
    kUsesPolarDisc = 1ull << 8,
    kUsesCredits = 1ull << 9,
    kUsesMctex2Image = 1ull << 10,
    kUsesSnurr2Image = 1ull << 11,
    kUsesKbzlogoImage = 1ull << 12,
    kUsesWobtex3Image = 1ull << 13,
    kUsesCloudsImage = 1ull << 14,
    kUsesVindrelleImage = 1ull << 15,
    kUsesBurnClip = 1ull << 16,
    kUsesCarflipClip = 1ull << 17,
    kUsesSaabClip = 1ull << 18,
    kUsesBluecrshClip = 1ull << 19,
    kUsesMig1Clip = 1ull << 20,
    kUsesMig2Clip = 1ull << 21,
    kUsesZumpClip = 1ull << 22,
    kUsesBoatflipClip = 1ull << 23,
    kUsesBoatflip2Clip = 1ull << 24,
    kUsesRavv2Clip = 1ull << 25,
    kUsesV850Clip = 1ull << 26,
    kUsesNascarClip = 1ull << 27,
    kUsesEverything = (1ull << 28) - 1,
};

// Releases the objects of the resource bits in `which`.
void ReleasePartObjects(PartObjects& parts, uint64_t which);

// Builds the process-wide tables and creates the objects of the resource bits in `which`
// (throws DynamicError naming what failed) with the files from `data`, logging its two steps.
// The greetings are always created: their layout draws from the run's random generator, before
// the Carflip tints. Each part releases what it no longer needs.
void LoadPartObjects(DataSource& data, PartObjects& parts, Log& log,
                     uint64_t which = kUsesEverything);
