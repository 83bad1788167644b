// A rectangle of pixels: left and top inclusive, right and bottom exclusive,
// so a whole 320x200 surface is (0, 0, 320, 200).
#pragma once

struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Area&) const = default;
};
