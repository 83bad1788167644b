/*
 * Ground colour functions turn a world (x, z) point into a colour by scaling or mixing base
 * colours with hashed grain cells and TileNoise layers at several scales, and RoadOnGrass chooses
 * among them by distance from the z = 0 line. The lighting presets each start from a default
 * Environment and change only sky, fog, sun and light fields. AddBurst builds a fresh Random from
 * the burst's seed on every call and computes each particle's position directly from its age.
 * AddTrail works the same way from a path and a birth time, and Shake and EaseInOut are stateless
 * functions of time for the camera.
 */
#include "scenery.h"

#include <cmath>

#include "noise.h"

// Grain changes per 1/8 m cell (floor of x * 8). Patch varies over many metres (scale 0.08) and
// wear over roughly a metre. Each adds a small term to a 0.9 base brightness.
Rgb AsphaltGround(float x, float z) {
    float grain =
        HashUnit(static_cast<int>(std::floor(x * 8)), static_cast<int>(std::floor(z * 8)), 11);
    float patch = TileNoise(x * 0.08f, z * 0.08f, 4096, 12);
    float wear = TileNoise(x * 0.7f, z * 0.7f, 4096, 13);
    // Fine grain kept faint: it flickers from frame to frame as the camera moves.
    return Hex(0x3A3C40) * (0.9f + 0.06f * grain + 0.12f * patch + 0.06f * wear);
}

Rgb GrassGround(float x, float z) {
    float n = TileNoise(x * 0.05f, z * 0.05f, 4096, 21);
    float grain =
        HashUnit(static_cast<int>(std::floor(x * 4)), static_cast<int>(std::floor(z * 4)), 22);
    // Mowing stripes every 6 m give the eye a sense of speed.
    float stripe = std::fmod(std::fabs(x), 12.0f) < 6.0f ? 1.0f : 0.88f;
    float tufts = TileNoise(x * 0.6f, z * 0.6f, 4096, 23);
    // The large-scale noise picks the green between the two shades, and grain, tufts and the
    // stripe then scale its brightness.
    return Mix(Hex(0x3C6A28), Hex(0x6A8A34), 0.5f + 0.5f * n) *
           ((0.93f + 0.05f * grain + 0.08f * tufts) * stripe);
}

Rgb GravelGround(float x, float z) {
    float n = TileNoise(x * 0.1f, z * 0.1f, 4096, 31);
    float grain =
        HashUnit(static_cast<int>(std::floor(x * 6)), static_cast<int>(std::floor(z * 6)), 32);
    float ruts = TileNoise(x * 0.8f, z * 0.8f, 4096, 33);
    return Mix(Hex(0x8A7050), Hex(0xB89A70), 0.5f + 0.5f * n) *
           (0.92f + 0.08f * grain + 0.1f * ruts);
}

Rgb SandGround(float x, float z) {
    float dunes = TileNoise(x * 0.03f, z * 0.06f, 4096, 41);
    // Ripples run across x, and their phase is shifted by the dune noise so the ripple lines bend
    // with the dunes. They add at most ±0.05 to the brightness.
    float ripple = std::sin(x * 1.3f + dunes * 6.0f) * 0.05f;
    return Hex(0xD8B070) * (0.88f + 0.12f * dunes + ripple);
}

Rgb SeaGround(float x, float z, float t) {
    // Crests sit where 0.35x + 1.6t is constant, so they travel towards -x at 1.6 / 0.35 ≈ 4.6
    // m/s. The noise term bends them.
    float swell = std::sin(x * 0.35f + t * 1.6f + TileNoise(x * 0.05f, z * 0.05f, 4096, 51) * 3.0f);
    float chop = TileNoise(x * 0.6f + t * 0.8f, z * 0.6f, 4096, 52);
    // Foam appears only where chop and swell are high together, and it is mixed in at most 0.8, so
    // the sea never turns pure white.
    float foam = Smoothstep(0.55f, 0.9f, chop * 0.6f + swell * 0.5f);
    Rgb water = Mix(Hex(0x0E3A5A), Hex(0x2A7090), 0.5f + 0.3f * swell + 0.2f * chop);
    return Mix(water, Hex(0xE8F0F4), foam * 0.8f);
}

// Bands by |z|, for halfWidth 4: grass beyond 4.4, gravel verge from 4 to 4.4, and a white line
// from 3.7 to 3.85. Inside that lies asphalt with a yellow centre line within 0.08 of z = 0.
Rgb RoadOnGrass(float x, float z, float halfWidth) {
    float az = std::fabs(z);
    if (az > halfWidth + 0.4f) return GrassGround(x, z);
    if (az > halfWidth) return Hex(0xB0A890);  // gravel verge
    Rgb c = AsphaltGround(x, z);
    if (az > halfWidth - 0.3f && az < halfWidth - 0.15f) return Hex(0xE8E8E0);
    // Dashes are 3 m on and 3 m off, mirrored at x = 0, so the dash around the origin runs 6 m
    // (-3..3).
    if (az < 0.08f && std::fmod(std::fabs(x), 6.0f) < 3.0f) return Hex(0xE8D040);
    return c;
}

Environment SunnyDay() {
    Environment e;
    e.sky = Gradient{{0.0f, Hex(0xD8E6F4)}, {0.25f, Hex(0x88B0E0)}, {1.0f, Hex(0x2A5AB0)}};
    e.fogColour = Hex(0xD0E0F0);
    e.sunDirection = Normalize({-0.5f, 0.55f, 0.6f});
    return e;
}

Environment Overcast() {
    Environment e;
    e.sky = Gradient{{0.0f, Hex(0xB8BCC4)}, {1.0f, Hex(0x687080)}};
    e.fogColour = Hex(0xB0B4BC);
    // A sunDisc of 0 turns the disc off, leaving only the weak halo set below.
    e.sunDisc = 0;
    e.sunHalo = 0.1f;
    e.sunLight = Hex(0xA0A0A8);
    e.ambient = Hex(0x707884);
    e.fogStart = 20;
    e.fogEnd = 220;
    return e;
}

Environment Dusk() {
    Environment e;
    e.sky = Gradient{{0.0f, Hex(0xFF9050)},
                     {0.12f, Hex(0xD05070)},
                     {0.4f, Hex(0x503070)},
                     {1.0f, Hex(0x101030)}};
    e.fogColour = Hex(0xC07060);
    // The sun is about 4.5° above the horizon: 0.08 over the vector's length of 1.023 gives a sine
    // of about 0.078.
    e.sunDirection = Normalize({0.2f, 0.08f, 1.0f});
    e.sunColour = Hex(0xFFC080);
    e.sunLight = Hex(0xE0A070);
    e.ambient = Hex(0x403050);
    e.sunHalo = 0.8f;
    // A smaller cosine means a wider disc: acos 0.9990 ≈ 2.6° against ≈ 1.8° for the default
    // 0.9995.
    e.sunDisc = 0.9990f;
    return e;
}

Environment HighAltitude() {
    Environment e;
    e.sky = Gradient{{0.0f, Hex(0xE0ECF8)}, {0.2f, Hex(0x6A9AD8)}, {1.0f, Hex(0x0A2A70)}};
    e.fogColour = Hex(0xE8EEF6);
    // Fog is pushed far out for views across kilometres of ground.
    e.fogStart = 200;
    e.fogEnd = 2500;
    e.sunDirection = Normalize({0.3f, 0.7f, -0.5f});
    e.ambient = Hex(0x607890);
    return e;
}

Environment NightFire() {
    Environment e;
    e.sky = Gradient{{0.0f, Hex(0x2A1410)}, {0.3f, Hex(0x0C0810)}, {1.0f, Hex(0x020206)}};
    e.fogColour = Hex(0x140A08);
    e.fogStart = 10;
    e.fogEnd = 80;
    e.sunDisc = 0;
    e.sunHalo = 0;
    e.sunDirection = Normalize({0.0f, 0.3f, -1.0f});  // the fire lights from in front
    e.sunLight = Hex(0xC05018);
    e.ambient = Hex(0x180C0C);
    return e;
}

void AddBurst(std::vector<Sprite>& out, const Burst& b, float age) {
    if (age < 0) return;
    Random rng(b.seed);
    for (int i = 0; i < b.count; ++i) {
        // The y component is drawn from 0.2..1, so every particle starts upward and v is never
        // zero-length when normalised.
        Vec3 v{rng.Range(-1, 1), rng.Range(0.2f, 1), rng.Range(-1, 1)};
        float speed = b.speed * rng.Range(0.4f, 1.0f);
        float life = b.life * rng.Range(0.6f, 1.0f);
        float size = b.size * rng.Range(0.6f, 1.4f);
        // All four random draws come before this test. The sequence consumed per particle index is
        // therefore the same at every age, and skipping earlier would change which values the
        // later particles get.
        if (age > life) continue;
        Vec3 vel = Normalize(v) * speed + b.drift;
        // Ballistic motion from time 0: with gravity 9.8, a particle has dropped 4.9 m below its
        // straight-line path after 1 s.
        Vec3 p = b.origin + vel * age + Vec3{0, -0.5f * b.gravity * age * age, 0};
        // Particles that reach the ground stay 0.05 above it but keep moving in x and z.
        if (p.y < 0.05f) p.y = 0.05f;
        float k = age / life;
        Sprite s;
        s.position = p;
        // k runs from 0 to 1 over the particle's life. With age 1 and life 2, k = 0.5, so growing
        // smoke has radius 2.5 × size and opacity 0.4.
        s.radius = b.grows ? size * (1 + 3 * k) : size;
        s.colour = b.colour;
        s.opacity = (1 - k) * (b.grows ? 0.8f : 1.0f);
        s.additive = b.additive;
        out.push_back(s);
    }
}

Vec3 Shake(float t, float amount, uint32_t seed) {
    // Noise is sampled at nine times the time rate for a quick wobble, with seeds seed, seed+1 and
    // seed+2 used for the three axes.
    return Vec3{Noise1(t * 9, seed), Noise1(t * 9, seed + 1), Noise1(t * 9, seed + 2)} * amount;
}

float EaseInOut(float t) {
    t = Clamp01(t);
    // This is the smoothstep curve 3t² − 2t³, flat at both ends. For example, t = 0.25 gives 0.156
    // and t = 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}
