#include "effects/intro.h"

#include <algorithm>
#include <cstdint>

#include "archive/data_source.h"
#include "image/pixel.h"
#include "image/scale_table.h"
#include "image/targa.h"

void BlitScaledAdd(Surface& dst, Surface& image, int left, int top, unsigned width, unsigned height,
                   int brightness) {
    if (brightness <= 0 || width == 0 || height == 0) return;
    if (brightness > 255) brightness = 255;
    int rowShift;
    switch (image.Width()) {
        case 128:
            rowShift = 7;
            break;
        case 256:
            rowShift = 8;
            break;
        case 512:
            rowShift = 9;
            break;
        default:
            return;
    }
    // 16.16 steps through the source; 64 bits so that tall images cannot overflow.
    const uint64_t xStep = (static_cast<uint64_t>(image.Width()) << 16) / width;
    const uint64_t yStep = (static_cast<uint64_t>(image.Height()) << 16) / height;

    // The part of the rectangle inside dst.
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{left} + width, dst.Width());
    const int64_t y1 = std::min<int64_t>(int64_t{top} + height, dst.Height());
    if (x1 <= x0 || y1 <= y0) return;

    uint32_t* out = dst.Lock();
    if (!out) return;
    const uint32_t* src = image.Lock();
    if (!src) {
        dst.Unlock();
        return;
    }
    const uint8_t* scale = ScaleTable + brightness * 256;
    const int dstWidth = dst.Width();
    const uint64_t xStart = static_cast<uint64_t>(x0 - left) * xStep;
    uint64_t y = static_cast<uint64_t>(y0 - top) * yStep;
    for (int64_t dy = y0; dy < y1; ++dy, y += yStep) {
        const uint32_t* srow = src + ((y >> 16) << rowShift);
        uint32_t* d = out + dy * dstWidth + x0;
        uint64_t x = xStart;
        for (int64_t dx = x0; dx < x1; ++dx, x += xStep) {
            const uint32_t p = srow[x >> 16];
            const uint32_t scaled = uint32_t{scale[(p >> 16) & 0xFF]} << 16 |
                                    uint32_t{scale[(p >> 8) & 0xFF]} << 8 | scale[p & 0xFF];
            *d = AddSaturate(*d, scaled);
            ++d;
        }
    }
    dst.Unlock();
    image.Unlock();
}

IntroBand IntroZoom(float a) {
    IntroBand band{};
    // Held at the full band from a = 1 on (also keeps huge values away from the int casts).
    const double p = a > 1.0f ? 1.0 : a > 0.0f ? static_cast<double>(a) : 0.0;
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

CIntro::CIntro(DataSource& data)
    : logo_(PictureOrNone(data, "introqvx.tga")), caption_(PictureOrNone(data, "introprs.tga")) {
    const struct {
        const char* name;
        const Surface* image;
    } pictures[] = {{"introqvx.tga", logo_.get()}, {"introprs.tga", caption_.get()}};
    for (const auto& p : pictures) {
        if (!p.image) {
            problem_ = "cannot load " + std::string(p.name);
        } else if (p.image->Width() != 128 && p.image->Width() != 256 && p.image->Width() != 512) {
            problem_ = PictureSizeError(p.name, *p.image, "a width of 128, 256 or 512");
        }
        if (!problem_.empty()) break;
    }
}

CIntro::~CIntro() {
    Release();
}

void CIntro::Release() {
    logo_.reset();
    caption_.reset();
}

namespace {

void DrawBand(Surface& frame, Surface* image, const IntroBand& band) {
    if (!image || band.width == 0 || band.height == 0) return;
    BlitScaledAdd(frame, *image, band.left, band.top, static_cast<unsigned>(band.width),
                  static_cast<unsigned>(band.height), band.brightness);
}

}  // namespace

void CIntro::Draw(Surface& frame, int order, float fraction) {
    if (order == 0 || order == 1) {
        DrawBand(frame, logo_.get(), IntroZoom(static_cast<float>(order) + fraction));
    } else if (order == 2 || order == 3) {
        const float a = static_cast<float>(order) + fraction - 2.0f;
        DrawBand(frame, caption_.get(), IntroZoom(a));
        // The logo fades out over the same span as the caption comes in.
        const float fade = a > 0.0f ? a : 0.0f;
        const int e = a >= 1.0f ? 0 : std::clamp(255 - static_cast<int>(fade * 255.0f), 0, 255);
        DrawBand(frame, logo_.get(), IntroBand{0, 80, 320, 40, e});
    }
}
