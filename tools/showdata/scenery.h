// Scenery shared by the clips: ground surfaces, skies and light, particles and camera
// helpers.
#pragma once

#include <vector>

#include "render3d.h"

// Ground colour functions (world x, z in metres).
Rgb AsphaltGround(float x, float z);
Rgb GrassGround(float x, float z);
Rgb GravelGround(float x, float z);
Rgb SandGround(float x, float z);
// Sea at time t (seconds): rolling swell with foam streaks.
Rgb SeaGround(float x, float z, float t);

// Lighting set-ups.
Environment SunnyDay();
Environment Overcast();
Environment Dusk();
Environment HighAltitude();
Environment NightFire();

// A road along x between z = -halfWidth and +halfWidth, dashed centre line, on grass.
Rgb RoadOnGrass(float x, float z, float halfWidth);

// A burst of `count` particles thrown from `origin` at time 0 with speeds up to `speed`,
// falling under gravity; returns their sprites at `age` seconds (none before 0).
struct Burst {
    Vec3 origin;
    Vec3 drift;  // added to every particle's velocity
    float speed = 5;
    float gravity = 9.8f;
    int count = 20;
    float size = 0.2f;
    Rgb colour;
    float life = 2;  // seconds until a particle has faded away
    bool additive = false;
    bool grows = false;  // smoke: particles swell and thin out
    uint32_t seed = 1;
};
void AddBurst(std::vector<Sprite>& out, const Burst& b, float age);

// A trail of smoke or dust left by a moving point: puffs laid at `spacing` seconds along
// the path `where(time)` up to `now`, each swelling and fading over `life` seconds.
template <typename Path>
void AddTrail(std::vector<Sprite>& out, Path where, float start, float now, float spacing,
              float life, float size, const Rgb& colour, float opacity, uint32_t seed);

// Camera helpers.
Vec3 Shake(float t, float amount, uint32_t seed);
float EaseInOut(float t);

#include "scenery_trail.h"
