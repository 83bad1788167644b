// Template body of AddTrail (scenery.h).
#pragma once

#include "noise.h"

template <typename Path>
void AddTrail(std::vector<Sprite>& out, Path where, float start, float now, float spacing,
              float life, float size, const Rgb& colour, float opacity, uint32_t seed) {
    // Puffs are counted from start. With start 0, now 1 and spacing 0.25, n = 4 and puffs are born
    // at 0, 0.25, 0.5, 0.75 and 1.0. Only those younger than life are kept.
    int n = static_cast<int>((now - start) / spacing);
    for (int i = 0; i <= n; ++i) {
        float born = start + i * spacing;
        float age = now - born;
        if (age < 0 || age > life) continue;
        float k = age / life;
        Vec3 p = where(born);
        p.x += Noise1(i * 0.7f, seed) * size * 0.5f;
        p.y += age * 0.6f + size * 0.4f;
        p.z += Noise1(i * 0.7f, seed + 3) * size * 0.5f;
        Sprite s;
        s.position = p;
        s.radius = size * (0.6f + 1.8f * k);
        s.colour = colour;
        // Opacity falls with the square of the remaining life, so at half life a puff shows a
        // quarter of `opacity`.
        s.opacity = opacity * (1 - k) * (1 - k);
        out.push_back(s);
    }
}
