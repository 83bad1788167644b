#include "effects/greets.h"

#include <algorithm>
#include <cstdio>

#include "archive/data_source.h"
#include "effects/rand15.h"
#include "image/pixel.h"
#include "image/pixel_sse2.h"
#include "image/scale_table.h"
#include "image/targa.h"

CGreets::CGreets() = default;

CGreets::~CGreets() {
    Release();
}

void CGreets::Release() {
    for (auto& image : images_) image.reset();
}

bool CGreets::Init(DataSource& data) {
    Release();
    problem_.clear();
    for (int n = 1; n <= kCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "greet%02i.tga", n);
        auto loaded = LoadTarga(data, name);
        if (!loaded) {
            problem_ = CannotLoad(name, loaded.error());
            Release();
            return false;
        }
        std::unique_ptr<Surface> image = std::move(*loaded);
        // The placement below divides by the room left around the image.
        if (image->Width() >= kFrameWidth || image->Height() >= kFrameHeight) {
            problem_ = PictureSizeError(name, *image, "less than 320x200");
            Release();
            return false;
        }
        const int w = image->Width();
        const int h = image->Height();
        Placement& p = placements_[n - 1];
        p.centreX = Rand15() % (kFrameWidth - w) + w / 2;
        p.centreY = Rand15() % (kFrameHeight - h) + h / 2;
        p.start = static_cast<float>(Rand15()) * (1.0f / 32767.0f) * 8.0f;
        images_[n - 1] = std::move(image);
    }
    return true;
}

void CGreets::Draw(Surface& frame, float t) {
    if (frame.Width() != kFrameWidth || frame.Height() != kFrameHeight) return;
    uint32_t* pixels = frame.Lock();
    if (!pixels) return;
    for (int i = 0; i < kCount; ++i) {
        const Placement& p = placements_[i];
        if (images_[i] && t > p.start && t < p.start + 5.0) {
            DrawGreet(pixels, frame.Width(), frame.Height(), *images_[i], p.centreX, p.centreY,
                      t - p.start);
        }
    }
    frame.Unlock();
}

CGreets::Envelope CGreets::GetEnvelope(float age) {
    // a: age, held just short of the end; d: growth time, held just short of full size.
    const float a = age >= 5.0f ? 4.99f : age;
    const float d = a >= 4.0f ? 3.99f : a;
    Envelope e;
    e.brightness =
        a <= 4.0f ? static_cast<int>(d * 63.75f) : 255 - static_cast<int>((a - 4.0f) * 255.0f);
    e.scale = d * 0.16666667f + 0.33f;
    return e;
}

void CGreets::DrawGreet(uint32_t* frame, int /*width*/, int /*height*/, Surface& image, int centreX,
                        int centreY, float age) {
    if (!(age >= 0.0f)) return;  // not yet up (or not a number): nothing to draw
    const Envelope e = GetEnvelope(age);
    const int w = static_cast<int>(static_cast<float>(image.Width()) * e.scale);
    const int h = static_cast<int>(static_cast<float>(image.Height()) * e.scale);
    StretchAddImageFast(frame, image, centreX - w / 2, centreY - h / 2, static_cast<unsigned>(w),
                        static_cast<unsigned>(h), e.brightness);
}

void CGreets::StretchAddImage(uint32_t* frame, Surface& image, int left, int top, unsigned width,
                              unsigned height, int brightness) {
    if (brightness <= 0 || width == 0 || height == 0) return;
    if (brightness > 255) brightness = 255;
    const unsigned imageWidth = static_cast<unsigned>(image.Width());
    const unsigned imageHeight = static_cast<unsigned>(image.Height());
    // 16.16 source steps per destination pixel.
    const unsigned xStep = (imageWidth * 65536u) / width;
    const unsigned yStep = (imageHeight * 65536u) / height;
    const uint32_t* src = image.Lock();
    if (!src) return;

    // Only the part of the destination rectangle inside the frame is visited; the source
    // accumulators start where they would have been at the first visible pixel.
    const long long firstRow = top < 0 ? -static_cast<long long>(top) : 0;
    const long long firstCol = left < 0 ? -static_cast<long long>(left) : 0;
    const long long endRow =
        std::min<long long>(height, static_cast<long long>(kFrameHeight) - top);
    const long long endCol = std::min<long long>(width, static_cast<long long>(kFrameWidth) - left);
    if (firstRow < endRow && firstCol < endCol) {
        unsigned y = static_cast<unsigned>(firstRow) * yStep;
        const unsigned x0 = static_cast<unsigned>(firstCol) * xStep;
        for (long long row = firstRow; row < endRow; ++row, y += yStep) {
            const unsigned sy = y >> 16;
            if (sy >= imageHeight) break;
            const uint32_t* srcRow = src + static_cast<size_t>(sy) * imageWidth;
            uint32_t* dst = frame + (top + row) * kFrameWidth + left;
            unsigned x = x0;
            for (long long col = firstCol; col < endCol; ++col, x += xStep) {
                const unsigned sx = x >> 16;
                if (sx >= imageWidth) break;
                dst[col] = AddSaturate(dst[col], ScalePixel(srcRow[sx], brightness));
            }
        }
    }
    image.Unlock();
}

void CGreets::StretchAddImageFast(uint32_t* frame, Surface& image, int left, int top,
                                  unsigned width, unsigned height, int brightness) {
    if (brightness <= 0 || width == 0 || height == 0) return;
    if (brightness > 255) brightness = 255;
    const unsigned imageWidth = static_cast<unsigned>(image.Width());
    const unsigned imageHeight = static_cast<unsigned>(image.Height());
    const unsigned xStep = (imageWidth * 65536u) / width;
    const unsigned yStep = (imageHeight * 65536u) / height;
    const uint32_t* src = image.Lock();
    if (!src) return;

    const long long firstRow = top < 0 ? -static_cast<long long>(top) : 0;
    const long long firstCol = left < 0 ? -static_cast<long long>(left) : 0;
    const long long endRow =
        std::min<long long>(height, static_cast<long long>(kFrameHeight) - top);
    const long long endCol = std::min<long long>(width, static_cast<long long>(kFrameWidth) - left);
    const __m128i factor = _mm_set1_epi32(brightness);
    if (firstRow < endRow && firstCol < endCol) {
        unsigned y = static_cast<unsigned>(firstRow) * yStep;
        const unsigned x0 = static_cast<unsigned>(firstCol) * xStep;
        for (long long row = firstRow; row < endRow; ++row, y += yStep) {
            const unsigned sy = y >> 16;
            if (sy >= imageHeight) break;
            const uint32_t* srcRow = src + static_cast<size_t>(sy) * imageWidth;
            uint32_t* dst = frame + (top + row) * kFrameWidth + left;
            unsigned x = x0;
            long long col = firstCol;
            // Four columns at a time while all four are inside the image; the plain loop below
            // finishes the row and stops at the image's edge as before.
            for (; col + 4 <= endCol; col += 4, x += 4 * xStep) {
                const unsigned s0 = x >> 16;
                const unsigned s1 = (x + xStep) >> 16;
                const unsigned s2 = (x + 2 * xStep) >> 16;
                const unsigned s3 = (x + 3 * xStep) >> 16;
                if (s0 >= imageWidth || s1 >= imageWidth || s2 >= imageWidth || s3 >= imageWidth)
                    break;
                const __m128i p =
                    _mm_setr_epi32(static_cast<int>(srcRow[s0]), static_cast<int>(srcRow[s1]),
                                   static_cast<int>(srcRow[s2]), static_cast<int>(srcRow[s3]));
                Store4(dst + col, AddSaturate4(Load4(dst + col), ScalePixel4(p, factor)));
            }
            for (; col < endCol; ++col, x += xStep) {
                const unsigned sx = x >> 16;
                if (sx >= imageWidth) break;
                dst[col] = AddSaturate(dst[col], ScalePixel(srcRow[sx], brightness));
            }
        }
    }
    image.Unlock();
}
