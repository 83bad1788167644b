/*
 * Draws the intro's zooming bands: the logo and caption are loaded at construction, IsReady
 * reports whether both are usable, and Draw maps the music position to a zoom progress. IntroZoom
 * turns that progress into a centred rectangle and brightness; DrawBand passes it to
 * BlitScaledAdd, which locks dst then the image, runs StretchAddPixelsFast and unlocks in the same
 * order.
 */
#include "effects/intro.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "archive/data_source.h"
#include "effects/compositing.h"
#include "image/targa.h"

void BlitScaledAdd(Surface& dst, Surface& image, int left, int top, unsigned width, unsigned height,
                   int brightness) {
    if (brightness <= 0 || width == 0 || height == 0) return;
    // Only the widths the zoom steps through are drawn.
    if (image.Width() != 128 && image.Width() != 256 && image.Width() != 512) return;
    // Nothing is locked for a rectangle wholly outside dst.
    if (int64_t{left} + width <= 0 || int64_t{top} + height <= 0 || left >= dst.Width() ||
        top >= dst.Height())
        return;
    uint32_t* out = dst.Lock();
    if (!out) return;
    const uint32_t* src = image.Lock();
    // A failed image lock undoes the frame lock, so nothing stays locked.
    if (!src) {
        dst.Unlock();
        return;
    }
    StretchAddPixelsFast(out, dst.Width(), dst.Height(), src, image.Width(), image.Height(), left,
                         top, width, height, brightness);
    dst.Unlock();
    image.Unlock();
}

IntroBand IntroZoom(float a) {
    IntroBand band{};
    // Held at the full band from a = 1 on (also keeps huge values away from the int casts).
    const double p = a > 1.0f ? 1.0 : a > 0.0f ? static_cast<double>(a) : 0.0;
    // Example: a = 0.5 gives width 240, height 30, brightness int(191.25) = 191, left 40, top 85;
    // from about a = 2/3 the band reaches 320 x 40.
    band.width = std::min(static_cast<int>(static_cast<float>(p * 320.0f) * 1.5), 320);
    band.height = std::min(static_cast<int>(static_cast<float>(p * 40.0f) * 1.5), 40);
    band.brightness = a >= 1.0f ? 255 : std::clamp(static_cast<int>(p * 382.5), 0, 255);
    band.left = 160 - band.width / 2;
    band.top = 100 - band.height / 2;
    return band;
}

namespace {

std::unique_ptr<Surface> PictureOrNone(DataSource& data, const char* name) {
    auto picture = LoadTarga(data, name);
    return picture ? std::move(*picture) : nullptr;
}

}  // namespace

// A picture that fails to load leaves its member null; IsReady reports it and drawing skips it.
CIntro::CIntro(DataSource& data)
    : logo_(PictureOrNone(data, "introqvx.tga")), caption_(PictureOrNone(data, "introprs.tga")) {}

Result<void> CIntro::IsReady() const {
    const struct {
        const char* name;
        const Surface* image;
    } pictures[] = {{"introqvx.tga", logo_.get()}, {"introprs.tga", caption_.get()}};
    for (const auto& p : pictures) {
        if (!p.image) return Fail("cannot load " + std::string(p.name));
        if (p.image->Width() != 128 && p.image->Width() != 256 && p.image->Width() != 512)
            return Fail(PictureSizeError(p.name, *p.image, "a width of 128, 256 or 512"));
    }
    return {};
}

void CIntro::Release() {
    logo_.reset();
    caption_.reset();
}

namespace {

void DrawBand(Surface& frame, Surface* image, const IntroBand& band) {
    // A band of zero size is skipped here, before any locking.
    if (!image || band.width == 0 || band.height == 0) return;
    BlitScaledAdd(frame, *image, band.left, band.top, static_cast<unsigned>(band.width),
                  static_cast<unsigned>(band.height), band.brightness);
}

}  // namespace

void CIntro::Draw(Surface& frame, int order, float fraction) {
    if (order == 0 || order == 1) {
        // a = order + fraction runs 0..2 over orders 0 and 1; the logo reaches full size during
        // order 0 and holds.
        DrawBand(frame, logo_.get(), IntroZoom(static_cast<float>(order) + fraction));
    } else if (order == 2 || order == 3) {
        // a runs 0..2 over orders 2 and 3, restarting the zoom for the caption.
        const float a = static_cast<float>(order) + fraction - 2.0f;
        DrawBand(frame, caption_.get(), IntroZoom(a));
        // The logo fades out over the same span as the caption comes in.
        const float fade = a > 0.0f ? a : 0.0f;
        // Example: a = 0.5 gives 255 - 127 = 128; from a = 1 the brightness is 0 and BlitScaledAdd
        // draws nothing.
        const int e = a >= 1.0f ? 0 : std::clamp(255 - static_cast<int>(fade * 255.0f), 0, 255);
        DrawBand(frame, logo_.get(), IntroBand{0, 80, 320, 40, e});
    }
}
