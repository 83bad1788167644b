/*
 * Creates the effect objects, pictures and clips picked by a bitmask of resource bits, and
 * releases them again by the same bits. Every failure throws DynamicError with a message naming
 * the file or effect and, when there is one, the reason; failures include a set-up that returns an
 * error, a file that does not load, and a picture or clip of the wrong size. Loading goes effect
 * objects first, then pictures, then clips, with a log line before the last two steps. The clip
 * table pairs each clip's bit with its member, so loading and releasing walk the same list.
 */
#include "show/part_objects.h"

#include <string>

#include "archive/data_source.h"
#include "image/scale_table.h"
#include "show/dynamic_error.h"
#include "show/log.h"

namespace {

// Each clip is checked against this size when it loads.
constexpr int kClipWidth = 160;
constexpr int kClipHeight = 100;

// The clips, in the order they load: the bit of the parts that use each, and its file.
struct ClipFile {
    uint64_t bit;
    // A pointer to the Clips member that holds this clip, used as p.clip.*member.
    std::unique_ptr<CAnim> PartObjects::Clips::*member;
    const char* name;
};
constexpr ClipFile kClipFiles[] = {
    {kUsesBurnClip, &PartObjects::Clips::burn, "burn.anm"},
    {kUsesCarflipClip, &PartObjects::Clips::carflip, "carflip.anm"},
    {kUsesSaabClip, &PartObjects::Clips::saab, "saab.anm"},
    {kUsesBluecrshClip, &PartObjects::Clips::bluecrsh, "bluecrsh.anm"},
    {kUsesMig1Clip, &PartObjects::Clips::mig1, "mig1.anm"},
    {kUsesMig2Clip, &PartObjects::Clips::mig2, "mig2.anm"},
    {kUsesZumpClip, &PartObjects::Clips::zump, "zump.anm"},
    {kUsesBoatflipClip, &PartObjects::Clips::boatflip, "boatflip.anm"},
    {kUsesBoatflip2Clip, &PartObjects::Clips::boatflip2, "boatflip2.anm"},
    {kUsesRavv2Clip, &PartObjects::Clips::ravv2, "ravv2.anm"},
    {kUsesV850Clip, &PartObjects::Clips::v850, "v850.anm"},
    {kUsesNascarClip, &PartObjects::Clips::nascar, "nascar.anm"},
};

std::string WithReason(std::string message, const std::string& reason) {
    // An empty reason leaves the message alone. Otherwise "error initializing greets" with the
    // reason "file not found" becomes "error initializing greets: file not found".
    if (!reason.empty()) message += ": " + reason;
    return message;
}

// An effect object's set-up that failed ends loading, naming the effect and why.
void Require(const Result<void>& setUp, const char* failure) {
    if (!setUp) throw DynamicError(WithReason(failure, setUp.error()));
}

std::unique_ptr<CTexWob> Wobbler(DataSource& data, const char* texture, const char* bump,
                                 const char* mapA, const char* mapB, const char* light,
                                 const char* failure) {
    auto wob = std::make_unique<CTexWob>();
    // The object is returned only after Init succeeded; on failure Require throws and the
    // unique_ptr frees it.
    Require(wob->Init(data, texture, bump, mapA, mapB, light), failure);
    return wob;
}

// A picture the parts draw, of the size they draw it at (at least that size with `atLeast`).
std::unique_ptr<Surface> Image(DataSource& data, const char* name, int width, int height,
                               bool atLeast = false) {
    auto loaded = LoadTarga(data, name);
    if (!loaded)
        throw DynamicError(WithReason(std::string("error loading ") + name, loaded.error()));
    std::unique_ptr<Surface> image = std::move(*loaded);
    // With atLeast a larger picture passes, such as snurr2 at 256x256 when 128x256 is asked for.
    // Without it the size must match exactly.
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
std::unique_ptr<CAnim> Clip(DataSource& data, const char* name) {
    auto anim = std::make_unique<CAnim>();
    // The clip's own error text follows "error loading ".
    if (const Result<void> loaded = anim->Load(data, name); !loaded)
        throw DynamicError("error loading " + loaded.error());
    if (anim->Width() != kClipWidth || anim->Height() != kClipHeight) {
        throw DynamicError(std::string(name) + " is " + std::to_string(anim->Width()) + "x" +
                           std::to_string(anim->Height()) + ", needs " +
                           std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight));
    }
    return anim;
}

}  // namespace

void LoadPartObjects(DataSource& data, PartObjects& p, Log& log, uint64_t which) {
    // Both tables are built before any object is created, whatever bits are set.
    InitScaleTable();
    InitPolarTables();
    auto wanted = [which](uint64_t bit) { return (which & bit) != 0; };
    if (wanted(kUsesBlobs)) p.blobs = std::make_unique<CBlobs>();
    // The greetings are created whatever `which` holds, so p.random must already point to a
    // generator. ReleasePartObjects drops them only when kUsesGreets is given.
    p.greets = std::make_unique<CGreets>();
    Require(p.greets->Init(data, *p.random), "error initializing greets");
    if (wanted(kUsesTunnel)) {
        p.tunnel = std::make_unique<CTunnel>();
        // Init is only tested for failure, so this message carries no reason.
        if (!p.tunnel->Init(320, 200)) throw DynamicError("error initializing tunnel");
    }
    if (wanted(kUsesWobtex3))
        p.wobtex3 = Wobbler(data, "wobtex3.tga", "wobtex3b.tga", "wob1.tga", "wob3.tga",
                            "woblight3.tga", "error initializing texwob");
    if (wanted(kUsesWobtex8))
        p.wobtex8 = Wobbler(data, "wobtex8.tga", "wobtex8b.tga", "wob1.tga", "wob3.tga",
                            "woblight3.tga", "error initializing texwob4");
    if (wanted(kUsesWobtex6))
        p.wobtex6 = Wobbler(data, "wobtex6.tga", nullptr, "wob1.tga", "wob3.tga", nullptr,
                            "error initializing texwob2");
    if (wanted(kUsesClouds))
        p.clouds = Wobbler(data, "clouds.tga", nullptr, "wob3.tga", "wob3.tga", nullptr,
                           "error initializing texwob3");
    if (wanted(kUsesPolarDisc)) p.polarDisc = std::make_unique<CPolarDisc>();
    if (wanted(kUsesIntro)) {
        p.intro = std::make_unique<CIntro>(data);
        Require(p.intro->IsReady(), "error initializing intro");
    }
    if (wanted(kUsesCredits)) {
        p.credits = std::make_unique<CCredits>();
        Require(p.credits->Init(data), "error initializing credits");
    }

    log.Line("Loading targa images");
    // Loads a picture only when its bit is set. A failure throws before the assignment, leaving
    // the objects already loaded in p.
    auto image = [&](uint64_t bit, std::unique_ptr<Surface>& into, const char* name, int width,
                     int height, bool atLeast = false) {
        if (wanted(bit)) into = Image(data, name, width, height, atLeast);
    };
    image(kUsesMctex2Image, p.image.mctex2, "mctex2.tga", 256, 256);  // the blob's texture
    // Radii by angles of the polar disc.
    image(kUsesSnurr2Image, p.image.snurr2, "snurr2.tga", 128, 256, true);
    // Added over the whole title frame.
    image(kUsesKbzlogoImage, p.image.kbzlogo, "kbzlogo.tga", 320, 200);
    image(kUsesWobtex3Image, p.image.wobtex3, "wobtex3.tga", 256, 256);  // the tunnels' textures
    image(kUsesCloudsImage, p.image.clouds, "clouds.tga", 256, 256);
    image(kUsesVindrelleImage, p.image.vindrelle, "vindrelle.tga", 320, 200);

    log.Line("Loading animations");
    // Clips load in the table's order, and the first one that fails stops the rest.
    for (const ClipFile& c : kClipFiles)
        if (wanted(c.bit)) p.clip.*c.member = Clip(data, c.name);
}

void ReleasePartObjects(PartObjects& p, uint64_t which) {
    // The generic lambda takes any of the unique_ptr members. A bit not in `which` leaves its
    // object alone, and resetting an empty pointer does nothing.
    auto release = [which](uint64_t bit, auto& object) {
        if (which & bit) object.reset();
    };
    release(kUsesBlobs, p.blobs);
    release(kUsesGreets, p.greets);
    release(kUsesTunnel, p.tunnel);
    release(kUsesWobtex3, p.wobtex3);
    release(kUsesWobtex8, p.wobtex8);
    release(kUsesWobtex6, p.wobtex6);
    release(kUsesClouds, p.clouds);
    release(kUsesIntro, p.intro);
    release(kUsesPolarDisc, p.polarDisc);
    release(kUsesCredits, p.credits);
    release(kUsesMctex2Image, p.image.mctex2);
    release(kUsesSnurr2Image, p.image.snurr2);
    release(kUsesKbzlogoImage, p.image.kbzlogo);
    release(kUsesWobtex3Image, p.image.wobtex3);
    release(kUsesCloudsImage, p.image.clouds);
    release(kUsesVindrelleImage, p.image.vindrelle);
    // This is the table loading uses, so each clip bit releases the clip it loaded.
    for (const ClipFile& c : kClipFiles) release(c.bit, p.clip.*c.member);
}
