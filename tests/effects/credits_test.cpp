/*
 * Writes the seven credit images as TGA files, loads them through CCredits::Init and checks what
 * Draw paints. The page must be exactly eight copies on black, painted in a fixed order, and the
 * same for every time value. If any one file is missing, Init must fail with an error that starts
 * with "cannot load <name>", every slot must be null, and Draw must only clear the frame. PutImage
 * is checked on its own for clipping.
 */
#include "effects/credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "effects_images.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

struct ImageFile {
    const char* name;
    int width;
    int height;
};
// Slot order. Morvane (slot 4, drawn at y 78) is taller than a 25-pixel row, so the next copy
// (slot 3 at y 103) overlaps it and must win there.
const ImageFile kFiles[CCredits::kSlots] = {
    {"cred-code.tga", 60, 20},     {"cred-krel.tga", 90, 22},     {"cred-gfx.tga", 80, 18},
    {"cred-pixtrel.tga", 120, 24}, {"cred-morvane.tga", 110, 40}, {"cred-music.tga", 70, 19},
    {"cred-quillo.tga", 100, 30},  // reaches past the bottom of the frame
};

// The slot goes in red, x in green and 3y+1 in blue, so every pixel shows its slot and position.
// For example, slot 3 at (0, 0) gives 0x900001.
uint32_t SlotPixel(int slot, int x, int y) {
    return static_cast<uint32_t>(0x30 + slot * 0x20) << 16 | static_cast<uint32_t>(x & 0xFF) << 8 |
           static_cast<uint32_t>((y * 3 + 1) & 0xFF);
}

// Writes every slot's file; a failure test then removes one of them.
void WriteCredits(const ImageDir& dir) {
    for (int slot = 0; slot < CCredits::kSlots; ++slot) {
        const ImageFile& f = kFiles[slot];
        dir.Write(f.name, f.width, f.height,
                  [slot](int x, int y) { return SlotPixel(slot, x, y); });
    }
}

}  // namespace

TEST(Credits, PageIsTheEightImagesOnBlack) {
    ImageDir dir;
    WriteCredits(dir);
    CCredits credits;
    ASSERT_TRUE(credits.Init(dir.Data()));

    // Expected page: copies painted in page order, later ones over earlier ones.
    struct Copy {
        int slot, x, y;
    };
    // Copies sit 25 rows apart starting at y 3, with x alternating between 1 and 8. Slot 1 is used
    // twice, and slot 4 comes before slot 3.
    const Copy page[8] = {{0, 1, 3},   {1, 8, 28},  {2, 1, 53},  {4, 8, 78},
                          {3, 8, 103}, {1, 8, 128}, {5, 1, 153}, {6, 8, 178}};
    Surface expected(kW, kH);
    // Copies are painted in page order so a later copy overwrites an earlier one. Rows past kH are
    // skipped: slot 6 at y 178 keeps 22 of its 30 rows.
    for (const Copy& c : page) {
        for (int y = 0; y < kFiles[c.slot].height; ++y)
            for (int x = 0; x < kFiles[c.slot].width; ++x)
                if (c.y + y < kH) expected.At(c.x + x, c.y + y) = SlotPixel(c.slot, x, y);
    }

    Surface frame(kW, kH);
    // A non-zero fill, so the comparison proves Draw blacks out every pixel that no copy covers.
    std::fill(frame.Pixels(), frame.Pixels() + kW * kH, 0xABCDEFu);  // whatever was there
    credits.Draw(frame, 0.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(frame.At(x, y), expected.At(x, y)) << x << "," << y;
    // (8, 103) is the first pixel of slot 3's copy and lies inside slot 4's copy, which covers
    // rows 78 to 117.
    EXPECT_EQ(frame.At(8, 103), SlotPixel(3, 0, 0));  // the later copy wins in the overlap
    EXPECT_EQ(frame.At(200, 100), 0u);

    // The same page on every call, whatever the time.
    for (float t : {0.5f, 17.0f, -3.0f}) {
        Surface again(kW, kH);
        credits.Draw(again, t);
        // Each time value must reproduce the first frame exactly.
        EXPECT_TRUE(std::equal(again.Pixels(), again.Pixels() + kW * kH, frame.Pixels())) << t;
    }
}

TEST(Credits, FailedLoadLeavesAllSlotsEmpty) {
    // Each file is removed in turn, so a failure in any slot is covered.
    for (const ImageFile& missing : kFiles) {
        ImageDir dir;
        WriteCredits(dir);
        dir.Remove(missing.name);
        CCredits credits;
        const Result<void> init = credits.Init(dir.Data());
        ASSERT_FALSE(init) << missing.name;
        // rfind with start 0 equals 0 only when the error begins with the prefix.
        EXPECT_EQ(init.error().rfind("cannot load " + std::string(missing.name), 0), 0u)
            << init.error();
        for (int slot = 0; slot < CCredits::kSlots; ++slot)
            EXPECT_EQ(credits.Image(slot), nullptr) << missing.name;
        // Drawing without images just clears.
        Surface frame(kW, kH);
        // Filled with a colour first, so the all-zero check shows that Draw cleared the frame.
        frame.Clear(Color{1, 1, 1}, frame.GetArea());
        credits.Draw(frame, 0.0f);
        EXPECT_TRUE(std::all_of(frame.Pixels(), frame.Pixels() + kW * kH,
                                [](uint32_t p) { return p == 0; }));
    }
}

TEST(Credits, PutImageClipsToTheFrame) {
    Surface image(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.At(x, y) = SlotPixel(2, x, y);
    // The places cut the 40x30 image at the bottom-right and at the top-left, put it wholly left
    // (x -40 ends at -1), wholly right (x 320), and leave only one row visible (y 199).
    const int places[][2] = {{300, 190}, {-10, -5}, {-40, 0}, {320, 0}, {100, 199}};
    for (const auto& place : places) {
        Surface frame(kW, kH);
        CCredits::PutImage(frame, image, place[0], place[1]);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int ix = x - place[0], iy = y - place[1];
                const bool inside = ix >= 0 && iy >= 0 && ix < 40 && iy < 30;
                // Pixels outside the placed image must keep the new frame's 0.
                ASSERT_EQ(frame.At(x, y), inside ? image.At(ix, iy) : 0u)
                    << place[0] << "," << place[1];
            }
        }
    }
}
