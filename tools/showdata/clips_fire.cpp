// The fire clip.
#include <vector>

#include "clip_helpers.h"
#include "noise.h"

Canvas Fire(float t) {
    // A wrecked car burns at night: tongues of flame lick up from the crushed body, sparks
    // rise and thick smoke rolls away into the dark. The camera circles slowly.
    const float s = t * kClipSeconds;
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float orbit = -0.5f + 0.35f * t;
    cam.eye = Vec3{9.0f * std::sin(orbit), 1.6f, -9.0f * std::cos(orbit)};
    cam.target = Vec3{0, 1.3f, 0};
    cam.fovDegrees = 56;
    Environment env = NightFire();
    env.sunLight = Hex(0x803818);
    env.sunDirection = Normalize(cam.eye - Vec3{0, -3, 0});  // the fire lights what faces it
    env.ground = [s](float gx, float gz) {
        // Tarmac lit by the flames, brightest near the wreck and flickering.
        float d2 = gx * gx + gz * gz;
        float flicker = 0.85f + 0.15f * Noise1(s * 6, 101);
        return AsphaltGround(gx, gz) * (0.15f + 1.4f * flicker / (1 + d2 * 0.08f)) +
               Hex(0x401000) * (flicker / (1 + d2 * 0.2f));
    };
    r.Begin(cam, env);
    CarLook wreck;
    wreck.body = Hex(0x1A1614);
    DrawGrounded(r, CrushedCarModel(wreck, 0.8f), PoseAt({0, 0, 0}, 0.4f, 0, 0.06f), 2.5f, 1.1f,
                 0.7f);
    std::vector<Sprite> fx;
    // Smoke: dark puffs rising and drifting with the wind, born continuously.
    for (int i = 0; i < 40; ++i) {
        float period = 2.4f;
        float age = std::fmod(s + i * period / 40, period);
        float k = age / period;
        Vec3 base{Noise1(i * 1.3f, 102) * 1.5f, 1.8f, Noise1(i * 1.7f, 103) * 0.8f};
        Vec3 p = base + Vec3{k * 3.0f, k * 6.0f, k * 1.0f};
        fx.push_back(
            {p, 0.6f + 1.8f * k, Mix(Hex(0x6A3A20), Hex(0x2A2220), k), 0.7f * (1 - k), false});
    }
    // Flames: short-lived glowing puffs, white-yellow at the root, red at the tips.
    for (int i = 0; i < 170; ++i) {
        float period = 0.6f + 0.4f * HashUnit(i, 0, 104);
        float age = std::fmod(s * 1.0f + HashUnit(i, 1, 104) * period, period);
        float k = age / period;
        float rootX = (HashUnit(i, 2, 104) - 0.5f) * 3.6f,
              rootZ = (HashUnit(i, 3, 104) - 0.5f) * 1.5f;
        Vec3 p{rootX * (1 - 0.4f * k) + 0.6f * k * k, 0.9f + 2.6f * k + 0.3f * HashUnit(i, 4, 104),
               rootZ * (1 - 0.5f * k)};
        p.x += 0.25f * Noise1(s * 5 + i, 105);
        Rgb c = k < 0.3f ? Mix(Hex(0xFFF0B0), Hex(0xFFA020), k / 0.3f)
                         : Mix(Hex(0xFFA020), Hex(0xA01808), (k - 0.3f) / 0.7f);
        fx.push_back({p, 0.7f * (1 - 0.5f * k), c, 0.5f * (1 - k), true});
    }
    // Sparks.
    for (int i = 0; i < 24; ++i) {
        float period = 1.4f;
        float age = std::fmod(s + HashUnit(i, 5, 106) * period, period);
        float k = age / period;
        Vec3 p{(HashUnit(i, 6, 106) - 0.5f) * 3 + k * 1.5f, 1.2f + 5.0f * k,
               (HashUnit(i, 7, 106) - 0.5f) * 2};
        fx.push_back({p, 0.06f, Hex(0xFFD080), 1 - k, true});
    }
    r.DrawSprites(fx);
    return Frame(r);
}
