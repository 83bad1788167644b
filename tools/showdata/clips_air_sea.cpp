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

Canvas JetFlyPastBlurred(float t) {
    // The show blends neighbouring frames; over the close pass the jet turns and crosses
    // the picture by more than its own length per frame, so those frames get a shutter of
    // one frame interval, with more samples where it is closest and fastest.
    const float s = t * kClipSeconds;
    const int samples = s > 1.6f && s < 2.6f ? 5 : s > 1.2f && s < 3.0f ? 3 : 1;
    return MotionBlurred(JetFlyPast, t, 1.0f / 48, samples);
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

// Height of the ramp's deck at x (it starts at x = -10 and ends in its lip at x = 0.4).
float RampHeight(float x) {
    return 2.8f * std::pow(Smoothstep(-10.0f, 0.4f, x), 1.5f);
}

// The speedboat's run: it skims towards the ramp, climbs it, leaves it nose high and
// flips over backwards, landing upside down. Returns the pose and whether it is airborne.
struct BoatState {
    Vec3 centre;
    float pitch = 0, roll = 0;
    bool inAir = false;
    float landed = -1;  // seconds since landing, or negative
};

BoatState BoatRun(float s) {
    const float speed = 16.0f, lip = 0.0f, takeOff = 1.4f, air = 1.5f;
    // Centre height on the ramp (the hull's bottom is 0.55 below the centre), the leap's
    // upward speed chosen so that it comes down to the water after `air` seconds.
    const float launchY = RampHeight(lip) + 0.55f, landY = 0.6f;
    const float climb = (landY - launchY + 4.9f * air * air) / air;
    const float launchPitch = std::atan((RampHeight(lip) - RampHeight(lip - 0.5f)) / 0.5f);
    BoatState b;
    if (s < takeOff) {
        float x = lip - speed * (takeOff - s);
        float slope = (RampHeight(x + 0.25f) - RampHeight(x - 0.25f)) / 0.5f;
        b.centre = {x, std::max(0.6f, RampHeight(x) + 0.55f), 0};
        b.pitch = std::atan(slope) + 0.03f * std::sin(s * 9) * (1 - Smoothstep(-10, -8, x));
    } else if (s < takeOff + air) {
        float a = s - takeOff;
        b.centre = {lip + speed * a, launchY + climb * a - 4.9f * a * a, 0};
        // The nose keeps rising past vertical: a full backward loop, then a bit more.
        const float u = a / air;  // turning slowly at first, never whipping round
        b.pitch = launchPitch + (2 * kPi - launchPitch + 0.6f) * 0.5f * (u + u * u);
        b.roll = 0.5f * a;
        b.inAir = true;
    } else {
        // It hits the water nose high, slews on and rolls over, upside down and half sunk.
        float a = s - takeOff - air;
        float settle = 1 - std::exp(-a * 1.6f);
        b.centre = {lip + speed * air + 6.0f * (1 - std::exp(-a * 2)), landY - 0.2f * settle, 0};
        b.pitch = 2 * kPi + 0.6f - 0.4f * settle;
        b.roll = 0.75f + 2.4f * settle;
        b.landed = a;
    }
    return b;
}

// The floating stunt ramp the boat runs up: a curved deck of planks rising to a lip at x = 0.4
// with a red and white edge, dark sides and orange floats at the waterline.

Mesh StuntRampModel() {
    Mesh m;
    const float half = 2.2f;
    const int planks = 26;
    const Rgb woodA = Hex(0xB08050), woodB = Hex(0x946838), side = Hex(0x4A3420);
    for (int i = 0; i < planks; ++i) {
        float x0 = -10.0f + 10.4f * i / planks, x1 = -10.0f + 10.4f * (i + 1) / planks;
        float y0 = RampHeight(x0), y1 = RampHeight(x1);
        // Planks with a dark gap at their leading edge, and a wet, darker foot.
        Rgb wood = (i % 2 ? woodA : woodB) * (i < 3 ? 0.7f : 1.0f);
        if (i == planks - 1) wood = Hex(0xF0F0F0);
        float gap = (x1 - x0) * 0.12f;
        m.AddPolygon({{x0, y0, -half}, {x0 + gap, y0, -half}, {x0 + gap, y0, half}, {x0, y0, half}},
                     Hex(0x2A1C10));
        m.AddPolygon({{x0 + gap, RampHeight(x0 + gap), -half},
                      {x1, y1, -half},
                      {x1, y1, half},
                      {x0 + gap, RampHeight(x0 + gap), half}},
                     wood);
        // Red and white blocks along both edges; sides down to the floats.
        for (float z : {-half, half}) {
            float zi = z - (z > 0 ? 0.35f : -0.35f);
            m.AddPolygon({{x0, y0 + 0.01f, z},
                          {x1, y1 + 0.01f, z},
                          {x1, y1 + 0.01f, zi},
                          {x0, y0 + 0.01f, zi}},
                         (i / 2) % 2 ? Hex(0xD02020) : Hex(0xF0F0F0));
            m.AddPolygon({{x0, 0.3f, z}, {x1, 0.3f, z}, {x1, y1, z}, {x0, y0, z}}, side);
        }
    }
    // The lip's face, and the floats.
    m.AddPolygon({{0.4f, RampHeight(0.4f), -half},
                  {0.4f, RampHeight(0.4f), half},
                  {0.4f, 0.3f, half},
                  {0.4f, 0.3f, -half}},
                 side * 0.8f);
    for (float z : {-1.5f, 1.5f})
        m.AddCylinder({-10.0f, 0.25f, z}, {0.6f, 0.25f, z}, 0.5f, 10, Hex(0xE87018), Hex(0xC05010));
    return m;
}

// Foam where the ramp's floats meet the sea, stirred by the swell.
void AddRampFoam(std::vector<Sprite>& fx, float s) {
    for (int i = 0; i < 18; ++i) {
        float x = -10.0f + 11.0f * i / 17;
        for (float z : {-2.1f, 2.1f}) {
            float bob = 0.08f * Noise1(s * 2 + i * 0.7f + z, 97);
            fx.push_back({{x, 0.25f + bob, z},
                          0.45f + 0.15f * Noise1(i + z, 98),
                          Hex(0xF2F8FA),
                          0.45f,
                          false});
        }
    }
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
    // A red and white speedboat races over a rolling sea, runs up a floating stunt ramp,
    // takes off nose high and loops over backwards, hits the water and rolls over in a
    // burst of spray. Side view from a chase boat, which closes in at the end.
    const float s = t * kClipSeconds;
    BoatState b = BoatRun(s);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float follow = std::clamp(b.centre.x, -16.0f, 30.0f);
    // After the landing the chase boat closes in, so the frame the part holds at the end
    // shows the upturned hull in its spray up close.
    const float closeIn = Phase(s, 2.9f, 3.84f);
    cam.eye =
        Vec3{follow - 6.0f + 2.0f * closeIn, 3.0f - 1.4f * closeIn, -22.0f + 11.0f * closeIn} +
        Shake(s, 0.15f, 95);
    cam.target = Vec3{follow + 2.0f - 1.5f * closeIn, 2.5f + 0.3f * b.centre.y - 1.6f * closeIn, 0};
    cam.fovDegrees = 58 - 14 * closeIn;
    Environment env = SunnyDay();
    env.ground = [s](float gx, float gz) { return SeaGround(gx, gz, s); };
    env.groundHeight = 0.2f;
    r.Begin(cam, env);
    r.Draw(StuntRampModel(), PoseAt({0, 0, 0}, 0));
    r.Draw(SpeedboatModel(Hex(0xF4F4F4), Hex(0xD02020)),
           PoseAbout(b.centre, Orientation(0, b.pitch, b.roll), 0.6f));
    std::vector<Sprite> fx;
    AddRampFoam(fx, s);
    AddSpray(fx, b, s);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas BoatFlipBlurred(float t) {
    // The boat loops in a second and a half and rolls over as it lands; the show plays the
    // pass over two orders, so those frames get a shutter of one frame's length.
    const float s = t * kClipSeconds;
    const bool fast = s > 1.35f && s < 3.6f;
    return MotionBlurred(BoatFlip, t, 1.0f / 64, fast ? 3 : 1);
}

Canvas BoatFlipCloseBlurred(float t) {
    // The replay's boat turns faster as it goes over; its second half gets a shutter of
    // one frame's length too.
    return MotionBlurred(BoatFlipClose, t, 1.0f / 64, t > 0.45f ? 3 : 1);
}

Canvas BoatFlipClose(float t) {
    // The same flip again as a slow-motion replay from low beside the ramp: the camera rides
    // along with the boat as it leaves the lip, rears up and goes over backwards above the
    // lens, spray hanging in the air. The show stretches this pass over three orders (under
    // six frames a second), so it covers just under a second of the leap, from the lip to
    // the boat hanging upside down, and keeps the boat steady in the picture: neighbouring
    // frames differ by a few pixels and blend into motion.
    const float s = 1.42f + t * 0.9f;
    BoatState b = BoatRun(s);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    cam.eye = Vec3{b.centre.x + 6.5f - 2.0f * t, 1.2f, -11.5f + 1.5f * t};
    cam.target = b.centre + Vec3{0.3f, 0.2f, 0};
    cam.fovDegrees = 54;
    cam.roll = 0.06f * std::sin(t * 2.5f);
    Environment env = SunnyDay();
    env.sunDirection = Normalize({-0.2f, 0.5f, -0.8f});  // backlit spray
    env.ground = [s](float gx, float gz) { return SeaGround(gx, gz, s); };
    env.groundHeight = 0.2f;
    r.Begin(cam, env);
    r.Draw(StuntRampModel(), PoseAt({0, 0, 0}, 0));
    r.Draw(SpeedboatModel(Hex(0xF0F0E8), Hex(0x2040C0)),
           PoseAbout(b.centre, Orientation(0, b.pitch, b.roll), 0.6f));
    std::vector<Sprite> fx;
    AddRampFoam(fx, s);
    AddSpray(fx, b, s);
    r.DrawSprites(fx);
    return Frame(r);
}
