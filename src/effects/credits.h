// CCredits: the credits page, three headings with the people's name images under them,
// stacked down the left side of the frame. Owns the seven credits images.
#pragma once

#include <array>
#include <memory>

#include "base/result.h"
#include "image/surface.h"

class DataSource;

class CCredits {
  public:
    static constexpr int kSlots = 7;

    CCredits();
    CCredits(const CCredits&) = delete;
    CCredits& operator=(const CCredits&) = delete;

    // Loads the seven images in slot order from `data`; on the first failure releases all and
    // names the picture that is missing or larger than the frame.
    Result<void> Init(DataSource& data);
    // Clears the frame to black and draws the page. t is not used: the page never changes.
    void Draw(Surface& frame, float t);
    void Release();

    // Copies the whole image onto the frame with its top-left corner at (x, y), clipped to
    // the frame.
    static void PutImage(Surface& frame, const Surface& image, int x, int y);

    const Surface* Image(int slot) const { return images_[slot].get(); }

    // Where each of the eight copies of the page goes: the slot and the top-left corner.
    struct Placement {
        int slot;
        int x;
        int y;
    };
    static const std::array<Placement, 8> kPage;

  private:
    std::array<std::unique_ptr<Surface>, kSlots> images_;
};
