// Jet and speedboat clips. `s` is the time in seconds within one pass of 3.84 s.
#include <algorithm>
#include <vector>

#include "clip_helpers.h"
#include "noise.h"

namespace {

const Rgb kJetCamo = Hex(0x5A6A58);
const Rgb kJetBelly = Hex(0xA8B4BC);

// Afterburner flame and heat behind a jet's exhaust.
void AddAfterburner(std::vector<Sprite>& fx, const Pose& jet, float s) {
    for (int i = 0; i < 5; ++i) {
        float flicker = 0.85f + 0.15f * Noise1(s * 20 + i, 81);
        Vec3 p = jet.rotation * Vec3{-6.8f - 0.7f * i, 0, 0} + jet.position;
        fx.push_back({p, (0.9f - 0.13f * i) * flicker, i < 2 ? Hex(0xFFE0A0) : Hex(0xFF7020),
                      0.9f - 0.15f * i, true});
    }
}

// White puffs scattered over a volume (clouds to fly through), fixed in the world.
void AddCloudBank(std::vector<Sprite>& fx, const Vec3& centre, const Vec3& size, int count,
                  uint32_t seed) {
    Random rng(seed);
    for (int i = 0; i < count; ++i) {
        Vec3 p = centre + Vec3{rng.Range(-1, 1) * size.x, rng.Range(-1, 1) * size.y,
                               rng.Range(-1, 1) * size.z};
        float radius = rng.Range(12, 30);
        float shade = rng.Range(0.85f, 1.0f);
        fx.push_back({p, radius, Hex(0xF4F6FA) * shade, 0.55f, false});
    }
}

}  // namespace

Canvas JetFlyPast(float t) {
    // A twin-finned jet fighter screams low over the desert from left to right; the camera
    // on the ground swings round to follow it as it passes and climbs away, burner lit.
    const float s = t * kClipSeconds;
    const float speed = 95.0f;
    Vec3 jetPos{-190.0f + speed * s,
                24.0f + 0.8f * std::max(0.0f, s - 2.0f) * std::max(0.0f, s - 2.0f) * 6, 22.0f};
    float climb = 0.25f * Phase(s, 2.0f, 3.5f);
    float bank = 0.35f * std::sin(s * 1.1f);
    Pose jet = PoseAt(jetPos, 0, climb, bank);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    cam.eye = Vec3{0, 1.8f, -10};
    // The operator lags a little behind the jet.
    cam.target = jetPos + Vec3{-3.0f, 0, 0};
    cam.fovDegrees = 38;
    cam.roll = -0.04f * std::sin(s * 2);
    Environment env = SunnyDay();
    env.sky = Gradient{{0.0f, Hex(0xF0E8D8)}, {0.2f, Hex(0x9CC0E8)}, {1.0f, Hex(0x2050A8)}};
    env.fogColour = Hex(0xF0E8D8);
    env.fogStart = 100;
    env.fogEnd = 1200;
    env.sunDirection = Normalize({0.3f, 0.6f, -0.7f});
    env.ground = [](float gx, float gz) { return SandGround(gx, gz); };
    r.Begin(cam, env);
    r.Draw(JetModel(kJetCamo, kJetBelly), jet);
    std::vector<Sprite> fx;
    AddAfterburner(fx, jet, s);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas JetThroughClouds(float t) {
    // Flying alongside a jet as it rolls into a steep banking turn through a towering cloud
    // bank; puffs stream past the camera, the sea glitters far below.
    const float s = t * kClipSeconds;
    const float speed = 110.0f;
    // From 0.9 s the heading swings round at 0.28 rad/s (towards +z); the path is the sum of
    // short straight steps along the heading.
    float heading = 0.28f * std::max(0.0f, s - 0.9f);
    Vec3 pos{0, 900, 0};
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        float ts = s * i / steps;
        float h = 0.28f * std::max(0.0f, ts - 0.9f);
        pos = pos + Vec3{std::cos(h), 0, std::sin(h)} * (speed * s / steps);
    }
    // Banked into the turn: the top of the jet leans towards the inside (+z side).
    float bank = 1.1f * Phase(s, 0.2f, 1.4f) + 0.1f * std::sin(s * 3);
    Pose jet = PoseAt(pos, YawFor(std::cos(heading), std::sin(heading)), 0.05f, bank);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    // Chase camera behind, above and to the outside of the turn, in the jet's heading frame.
    Vec3 fwd{std::cos(heading), 0, std::sin(heading)},
        side{-std::sin(heading), 0, std::cos(heading)};
    cam.eye = pos - fwd * 26.0f - side * 9.0f + Vec3{0, 5.0f, 0};
    cam.target = pos + fwd * 8.0f;
    cam.roll = bank * 0.4f;
    cam.fovDegrees = 60;
    Environment env = HighAltitude();
    env.ground = [s](float gx, float gz) { return SeaGround(gx * 0.05f, gz * 0.05f, s); };
    r.Begin(cam, env);
    r.Draw(JetModel(Hex(0x60646C), Hex(0xB0B8C0)), jet);
    std::vector<Sprite> fx;
    AddAfterburner(fx, jet, s);
    // Cloud banks placed along the turn so the jet crosses them.
    for (int i = 0; i < 6; ++i) {
        float ts = 0.2f + i * 0.7f;
        float h = 0.28f * std::max(0.0f, ts - 0.9f);
        Vec3 along{0, 900, 0};
        for (int k = 0; k < 16; ++k) {
            float tk = ts * k / 16;
            float hk = 0.28f * std::max(0.0f, tk - 0.9f);
            along = along + Vec3{std::cos(hk), 0, std::sin(hk)} * (speed * ts / 16);
        }
        Vec3 off{-std::sin(h), 0, std::cos(h)};
        AddCloudBank(fx, along + off * ((i % 2 ? 1 : -1) * 40.0f) + Vec3{0, -10, 0}, {40, 25, 40},
                     14, 90 + i);
    }
    r.DrawSprites(fx);
    return Frame(r);
}

namespace {

// The speedboat's run: it skims towards a swell, climbs its face, leaves it nose high and
// flips over backwards, landing upside down. Returns the pose and whether it is airborne.
struct BoatState {
    Vec3 centre;
    float pitch = 0, roll = 0;
    bool inAir = false;
    float landed = -1;  // seconds since landing, or negative
};

BoatState BoatRun(float s) {
    const float speed = 16.0f, lip = 0.0f, takeOff = 1.4f, air = 1.5f;
    BoatState b;
    if (s < takeOff) {
        float x = lip - speed * (takeOff - s);
        float rise = Smoothstep(-7.0f, 0.0f, x);  // climbing the wave's face
        b.centre = {x, 0.6f + 2.2f * rise, 0};
        b.pitch = 0.45f * rise + 0.04f * std::sin(s * 9);
    } else if (s < takeOff + air) {
        float a = s - takeOff;
        b.centre = {lip + speed * a, 2.8f + 7.0f * a - 4.9f * a * a + 0.2f, 0};
        // Nose keeps rising past vertical: a full backward loop, then a bit more.
        b.pitch = 0.45f + (2 * kPi - 0.45f + 0.6f) * (a / air) * (a / air);
        b.roll = 0.5f * a;
        b.inAir = true;
    } else {
        float a = s - takeOff - air;
        b.centre = {lip + speed * air + 6.0f * (1 - std::exp(-a * 2)), 0.4f, 0};
        b.pitch = 0.6f + 2 * kPi;
        b.roll = 0.75f + 2.4f;  // upside down, half sunk
        b.landed = a;
    }
    return b;
}

// A long swell rising across the boat's path just before x = 0.
Mesh WaveModel() {
    // A smooth face built from strips, coloured like the sea and foaming at the crest.
    Mesh m;
    const int strips = 10;
    auto height = [](float x) { return 2.8f * std::pow(Smoothstep(-10.0f, 0.4f, x), 1.5f); };
    for (int i = 0; i < strips; ++i) {
        float x0 = -10.0f + 10.4f * i / strips, x1 = -10.0f + 10.4f * (i + 1) / strips;
        float k = static_cast<float>(i) / strips;
        Rgb c = Mix(Hex(0x2A7090), Hex(0x5AA8C0), k * k);
        if (i == strips - 1) c = Hex(0xDCEEF4);
        m.AddPolygon({{x0, height(x0), -30},
                      {x1, height(x1), -30},
                      {x1, height(x1), 30},
                      {x0, height(x0), 30}},
                     c);
    }
    // The back of the wave drops steeply to the sea.
    m.AddPolygon(
        {{0.4f, height(0.4f), -30}, {0.4f, height(0.4f), 30}, {7.0f, 0.0f, 30}, {7.0f, 0.0f, -30}},
        Hex(0x2A7090));
    return m;
}

void AddSpray(std::vector<Sprite>& fx, const BoatState& b, float s) {
    if (!b.inAir && b.landed < 0) {
        // Rooster tail behind the stern and bow spray.
        for (int i = 0; i < 14; ++i) {
            float k = i / 14.0f;
            Vec3 p = b.centre + Vec3{-3.5f - 5.0f * k,
                                     0.3f + 2.2f * std::sin(k * kPi) + 0.3f * Noise1(s * 8 + i, 91),
                                     0.3f * Noise1(i + s * 4, 92)};
            fx.push_back({p, 0.5f + 0.9f * k, Hex(0xF0F8FF), 0.65f * (1 - k * 0.6f), false});
        }
    }
    Burst splash{.origin = {BoatRun(2.9f).centre.x, 0.5f, 0},
                 .drift = {3, 0, 0},
                 .speed = 9,
                 .count = 60,
                 .size = 0.45f,
                 .colour = Hex(0xF4FAFF),
                 .life = 1.6f,
                 .seed = 93};
    if (b.landed >= 0) AddBurst(fx, splash, b.landed);
    Burst takeoffSpray{.origin = {0.0f, 2.8f, 0},
                       .drift = {8, 2, 0},
                       .speed = 4,
                       .count = 40,
                       .size = 0.3f,
                       .colour = Hex(0xF0F8FF),
                       .life = 1.2f,
                       .seed = 94};
    AddBurst(fx, takeoffSpray, s - 1.4f);
}

}  // namespace

Canvas BoatFlip(float t) {
    // A red and white speedboat races over a rolling sea, climbs a big swell, takes off nose
    // high and flips over backwards, crashing down upside down in a burst of spray. Side
    // view from a chase boat.
    const float s = t * kClipSeconds;
    BoatState b = BoatRun(s);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float follow = std::clamp(b.centre.x, -16.0f, 30.0f);
    cam.eye = Vec3{follow - 6.0f, 3.0f, -22.0f} + Shake(s, 0.15f, 95);
    cam.target = Vec3{follow + 2.0f, 2.5f + 0.3f * b.centre.y, 0};
    cam.fovDegrees = 58;
    Environment env = SunnyDay();
    env.ground = [s](float gx, float gz) { return SeaGround(gx, gz, s); };
    env.groundHeight = 0.2f;
    r.Begin(cam, env);
    r.Draw(WaveModel(), PoseAt({0, 0, 0}, 0));
    r.Draw(SpeedboatModel(Hex(0xF4F4F4), Hex(0xD02020)),
           PoseAbout(b.centre, Orientation(0, b.pitch, b.roll), 0.6f));
    std::vector<Sprite> fx;
    AddSpray(fx, b, s);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas BoatFlipClose(float t) {
    // The same flip again as a slow-motion replay from close in front of the bow: the boat
    // hangs in the air above the camera, rolling over, spray drifting past.
    // The show plays this pass over about three orders, so it covers only the flight.
    const float s = 1.3f + t * 1.7f;
    BoatState b = BoatRun(s);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    cam.eye = Vec3{19.0f - 3.0f * t, 1.4f, -14.0f};
    cam.target = Lerp(b.centre, Vec3{10.0f, 3.0f, 0}, 0.3f);
    cam.fovDegrees = 56;
    Environment env = SunnyDay();
    env.sunDirection = Normalize({-0.2f, 0.5f, -0.8f});  // backlit spray
    env.ground = [s](float gx, float gz) { return SeaGround(gx, gz, s); };
    env.groundHeight = 0.2f;
    r.Begin(cam, env);
    // The wave has passed under the boat by now; only the sea and the spray remain.
    r.Draw(SpeedboatModel(Hex(0xF0F0E8), Hex(0x2040C0)),
           PoseAbout(b.centre, Orientation(0, b.pitch, b.roll), 0.6f));
    std::vector<Sprite> fx;
    AddSpray(fx, b, s);
    r.DrawSprites(fx);
    return Frame(r);
}
