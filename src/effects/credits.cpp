#include "effects/credits.h"

#include "archive/data_source.h"
#include "image/targa.h"

namespace {
// Slot order: headings and the names that follow them.
const char* const kFiles[CCredits::kSlots] = {
    "cred-code.tga",     // 0 heading: code
    "cred-krel.tga",     // 1 the coder, also listed under graphics
    "cred-gfx.tga",      // 2 heading: graphics
    "cred-pixtrel.tga",  // 3
    "cred-morvane.tga",  // 4
    "cred-music.tga",    // 5 heading: music
    "cred-quillo.tga",   // 6
};
}  // namespace

// Rows 25 pixels apart from y 3; headings at x 1, names indented to x 8.
const std::array<CCredits::Placement, 8> CCredits::kPage = {{
    {0, 1, 3},
    {1, 8, 28},
    {2, 1, 53},
    {4, 8, 78},
    {3, 8, 103},
    {1, 8, 128},
    {5, 1, 153},
    {6, 8, 178},
}};

CCredits::CCredits() = default;

void CCredits::Release() {
    for (auto& image : images_) image.reset();
}

Result<void> CCredits::Init(DataSource& data) {
    Release();
    for (int slot = 0; slot < kSlots; ++slot) {
        auto picture = LoadTarga(data, kFiles[slot]);
        Result<void> loaded;
        if (picture) images_[slot] = std::move(*picture);
        if (!picture) {
            loaded = Fail(CannotLoad(kFiles[slot], picture.error()));
        } else if (images_[slot]->Width() > 320 || images_[slot]->Height() > 200) {
            loaded = Fail(PictureSizeError(kFiles[slot], *images_[slot], "at most 320x200"));
        }
        if (!loaded) {
            Release();
            return loaded;
        }
    }
    return {};
}

void CCredits::Draw(Surface& frame, float /*t*/) {
    frame.Clear();
    for (const Placement& p : kPage) {
        if (images_[p.slot]) PutImage(frame, *images_[p.slot], p.x, p.y);
    }
}

void CCredits::PutImage(Surface& frame, const Surface& image, int x, int y) {
    const Area source = image.GetArea();
    const Area destination{source.left + x, source.top + y, source.right + x, source.bottom + y};
    // Same size on both sides, so the copy replaces pixels one for one; the surface copy clips
    // to the frame.
    image.CopyTo(frame, source, destination);
}
