/*
 * Loads the 24 greeting images, gives each a centre and a start time from three Rand15 draws, and
 * each frame adds every greeting then alive onto the frame. Draw locks the frame once; DrawGreet
 * turns the greeting's age into a brightness and size through GetEnvelope; StretchAddImage locks
 * the image and hands both to StretchAddPixelsFast. Init must succeed before Draw shows anything,
 * since missing images are skipped.
 */
#include "effects/greets.h"

#include <algorithm>
#include <cstdio>

#include "archive/data_source.h"
#include "effects/compositing.h"
#include "effects/rand15.h"
#include "image/targa.h"

CGreets::CGreets() = default;

void CGreets::Release() {
    for (auto& image : images_) image.reset();
}

Result<void> CGreets::Init(DataSource& data, Rand15& random) {
    Release();
    for (int n = 1; n <= kCount; ++n) {
        char name[32];
        // n runs 1..24, giving greet01.tga .. greet24.tga; the image and its placement go to index
        // n - 1.
        std::snprintf(name, sizeof name, "greet%02i.tga", n);
        auto loaded = LoadTarga(data, name);
        if (!loaded) {
            Release();
            return Fail(CannotLoad(name, loaded.error()));
        }
        std::unique_ptr<Surface> image = std::move(*loaded);
        // The placement below divides by the room left around the image.
        if (image->Width() >= kFrameWidth || image->Height() >= kFrameHeight) {
            Release();
            return Fail(PictureSizeError(name, *image, "less than 320x200"));
        }
        const int w = image->Width();
        const int h = image->Height();
        Placement& p = placements_[n - 1];
        // Example: w 100 and a draw of 300 give 300 % 220 + 50 = 130.
        p.centreX = random.Next() % (kFrameWidth - w) + w / 2;
        p.centreY = random.Next() % (kFrameHeight - h) + h / 2;
        // The draw is scaled to 0..8 seconds: 32767 gives 8.0, 16384 about 4.0.
        p.start = static_cast<float>(random.Next()) * (1.0f / 32767.0f) * 8.0f;
        images_[n - 1] = std::move(image);
    }
    return {};
}

void CGreets::Draw(Surface& frame, float t) {
    // StretchAddImage writes with a fixed row length of 320, so other frame sizes must not reach
    // it.
    if (frame.Width() != kFrameWidth || frame.Height() != kFrameHeight) return;
    uint32_t* pixels = frame.Lock();
    if (!pixels) return;
    for (int i = 0; i < kCount; ++i) {
        const Placement& p = placements_[i];
        // A greeting is alive for the open interval of 5 seconds after its start.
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
    // Example: age 4.5 keeps d at 3.99, so brightness = 255 - int(0.5 * 255) = 128 and scale =
    // 3.99 / 6 + 0.33 = 0.995.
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
    // Sizes are truncated; the rectangle is centred by subtracting half of the scaled size.
    const int w = static_cast<int>(static_cast<float>(image.Width()) * e.scale);
    const int h = static_cast<int>(static_cast<float>(image.Height()) * e.scale);
    StretchAddImage(frame, image, centreX - w / 2, centreY - h / 2, static_cast<unsigned>(w),
                    static_cast<unsigned>(h), e.brightness);
}

void CGreets::StretchAddImage(uint32_t* frame, Surface& image, int left, int top, unsigned width,
                              unsigned height, int brightness) {
    // Age 0 has brightness 0, so the image is not even locked.
    if (brightness <= 0 || width == 0 || height == 0) return;
    const uint32_t* src = image.Lock();
    if (!src) return;
    StretchAddPixelsFast(frame, kFrameWidth, kFrameHeight, src, image.Width(), image.Height(), left,
                         top, width, height, brightness);
    image.Unlock();
}
