// The objects the parts draw with: effect objects, images and clips, created while loading
// and each released after the last part that uses it.
#pragma once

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
    // Drawn from by the greetings layout while loading, then by the Carflip tints.
    // The run's random generator, owned by the Player: a looping show draws on from where the
    // previous run left it.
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

// Builds the process-wide tables and creates every object the parts use (throws DynamicError
// naming what failed) with the files from `data`, logging its two steps. Each part releases
// what it no longer needs.
void LoadPartObjects(DataSource& data, PartObjects& parts, Log& log);
