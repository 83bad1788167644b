// Driving clips: a rally slide, an estate car on two wheels, stock cars on an oval and a
// motorbike jump. `s` is the time in seconds within one pass of 3.84 s.
#include <algorithm>
#include <vector>

#include "clip_helpers.h"
#include "noise.h"

Canvas RallySlide(float t) {
    // A white rally car with red and blue stripes and a lamp pod drifts sideways through a
    // gravel hairpin in the forest, throwing up a long dust cloud; the camera stands well
    // back on the outside of the bend and pans gently with it (the show stretches this pass
    // over two orders, so the car must not jump across the picture from frame to frame).
    // Three seconds of the slide, a little slowed, from the car entering the picture to
    // its exit: the show spreads the pass over two orders.
    const float s = 0.45f + t * 3.0f;
    const float radius = 16.0f;
    const Vec3 bend{0, 0, 14.0f};  // centre of the hairpin
    // The car enters along a straight from the left, then sweeps half way round.
    auto where = [&](float time) {
        float entry = 1.0f;
        if (time < entry) return Vec3{-15.0f * (entry - time), 0, bend.z - radius};
        float a = (time - entry) * 0.95f;  // radians round the bend
        return Vec3{bend.x + radius * std::sin(a), 0, bend.z - radius * std::cos(a)};
    };
    auto heading = [&](float time) {
        if (time < 1.0f) return 0.0f;
        float a = (time - 1.0f) * 0.95f;
        return -a;  // turning left, towards +z
    };
    Vec3 p = where(s);
    // The drift angle builds as the car turns in and eases on the exit.
    float drift = 0.6f * Phase(s, 0.7f, 1.4f) * (1 - 0.5f * Phase(s, 2.9f, 3.45f));
    float yaw = heading(s) + drift;
    float lean = -0.06f * drift;

    CarLook look;
    look.body = Hex(0xF4F4F0);
    look.stripes = true;
    look.stripe = Hex(0x2050D0);
    look.roofLamps = true;
    look.length = 4.1f;

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    cam.eye = Vec3{-5.0f, 2.2f, -18.0f};
    // The camera keeps the car in the middle of the picture and closes in as it goes away
    // round the bend.
    cam.target = Lerp(Vec3{1.0f, 0.8f, 4.0f}, p + Vec3{0, 0.8f, 0}, 0.7f);
    cam.fovDegrees = 40 - 20 * Phase(s, 1.2f, 3.4f);
    Environment env = SunnyDay();
    env.sunDirection = Normalize({0.6f, 0.5f, 0.4f});
    env.ground = [](float gx, float gz) {
        float d = std::sqrt(gx * gx + (gz - 14.0f) * (gz - 14.0f));
        bool road = (gz < 14.0f && gx < 0 && std::fabs(gz + 2.0f) < 4.5f) ||
                    (gx >= 0 && std::fabs(d - 16.0f) < 4.5f);
        return road ? GravelGround(gx, gz) : GrassGround(gx, gz) * 0.8f;
    };
    r.Begin(cam, env);
    // Trees round the clearing, none between the camera and the car's line.
    const float trees[][2] = {{-14, 8},  {-22, 22}, {2, 40},  {20, 38}, {-26, -14}, {-34, -2},
                              {30, -12}, {32, 26},  {-8, 36}, {34, 10}, {36, -4},   {-26, 14}};
    for (int i = 0; i < 12; ++i)
        r.Draw(PineTreeModel(7.0f + (i % 4) * 1.5f),
               PoseAt({trees[i][0], 0, trees[i][1]}, i * 0.7f));
    DrawGrounded(r, CarModel(look),
                 PoseAbout(p + Vec3{0, 0.7f, 0}, Orientation(yaw, 0, lean), 0.7f), 2.5f, 1.05f);

    std::vector<Sprite> fx;
    // Dust from the rear wheels.
    AddTrail(
        fx,
        [&](float time) {
            return where(time) + Vec3{0, 0.1f, 0};
        },
        0.6f, s, 0.06f, 1.8f, 1.1f, Hex(0xC0A880), 0.7f, 41);
    // Stones flicked off the outside of the slide.
    AddBurst(fx,
             {.origin = p + Vec3{0, 0.3f, 0},
              .drift = {0, 0, -3},
              .speed = 4,
              .count = 16,
              .size = 0.07f,
              .colour = Hex(0x806040),
              .life = 0.7f,
              .seed = 42},
             std::fmod(s, 0.7f));
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas EstateOnTwoWheels(float t) {
    // A yellow Swedish estate (long flat roof, upright tailgate, tall tail lamps up the rear
    // pillars) clips a kicker with its right wheels and runs on two wheels past a line of
    // cones, then tips past the balance point, rolls over once and a half and slides on its
    // roof in sparks, glass and smoke. The camera stands at the roadside and pans with it,
    // so the estate is seen in profile.
    const float s = t * kClipSeconds;
    const float speed = 12.0f;
    // Along the road until the roll starts at x = 0; the slide on the roof then slows it.
    const float rollStart = 0.0f, rollEnd = 10.0f;
    const float free = -24.0f + speed * s;
    float x = free;
    if (free > rollEnd) {
        const float a = (free - rollEnd) / speed, braking = 9.0f;
        const float b = std::min(a, speed / braking);
        x = rollEnd + speed * b - 0.5f * braking * b * b;
    }
    // Lean: up over 0.4 s from the kicker at x = -14, held, then the roll: one and a half
    // turns over the roll's ten metres, ending on the roof.
    const float up = Phase(x, -14.0f, -10.0f);
    const float roll = Clamp01((x - rollStart) / (rollEnd - rollStart));
    const float lean = -0.35f * up - (3 * kPi - 0.35f) * roll * (2 - roll) * 0.5f * (1 + roll);
    // The body lifts as it rolls (it is wider than it is tall) and bounces on each quarter.
    const float lift = roll > 0 && roll < 1 ? 0.5f * std::fabs(std::sin(lean)) : 0;
    CarLook look;
    look.body = Hex(0xE8C020);
    look.estate = true;
    look.length = 4.7f;
    look.width = 1.76f;

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    const float follow = std::clamp(x, -16.0f, 16.0f);
    cam.eye = Vec3{follow - 4.0f, 1.2f, -8.0f};
    cam.target = Vec3{follow + 0.5f, 0.9f, 0};
    cam.fovDegrees = 44;
    if (roll > 0) cam.eye = cam.eye + Shake(s, 0.12f * (1 - roll * 0.5f), 52);
    Environment env = SunnyDay();
    env.sunDirection = Normalize({-0.3f, 0.6f, -0.6f});
    env.ground = [](float gx, float gz) { return RoadOnGrass(gx, gz, 4.0f); };
    r.Begin(cam, env);
    r.Draw(RampModel(2.5f, 1.0f, 0.6f, Hex(0x404448)), PoseAt({-16.5f, 0, -0.9f}, 0));
    Mesh cone;
    cone.AddCylinder({0, 0, 0}, {0, 0.08f, 0}, 0.25f, 6, Hex(0x202020), Hex(0x202020));
    for (int i = 0; i < 6; ++i) {
        float a0 = 2 * kPi * i / 6, a1 = 2 * kPi * (i + 1) / 6;
        cone.AddTri({std::cos(a0) * 0.18f, 0.08f, std::sin(a0) * 0.18f},
                    {std::cos(a1) * 0.18f, 0.08f, std::sin(a1) * 0.18f}, {0, 0.75f, 0},
                    Hex(0xFF6010));
    }
    // Cones along the far side of the road; those the rolling car reaches are bowled away.
    for (int i = 0; i < 10; ++i) {
        const float cx = -20.0f + 4.0f * i;
        const float knocked = Clamp01((x - cx + 1.0f) / 1.5f) * (cx > rollStart ? 1.0f : 0.0f);
        Pose p =
            PoseAt({cx + 3.0f * knocked, 0, 2.2f + 2.5f * knocked}, 0.0f, 0.0f, 1.5f * knocked);
        r.Draw(cone, p);
    }
    // On two wheels the car tips about its far wheels (+z), its roof towards the camera; in
    // the roll it turns about its middle.
    Pose car;
    if (roll <= 0) {
        car.rotation = Orientation(0, 0, lean);
        Vec3 pivotLocal{0, 0, 0.88f};
        car.position = Vec3{x, 0, 0.88f} - car.rotation * pivotLocal;
    } else {
        car = PoseAbout({x, 0.72f + lift, 0}, Orientation(0.25f * roll, 0, lean), 0.72f);
    }
    const float age = x - rollStart;  // metres since the roll began
    DrawGrounded(r, CrushedCarModel(look, roll > 0.3f ? 0.5f : 0.0f), car, 2.5f, 1.05f);
    std::vector<Sprite> fx;
    AddTrail(
        fx,
        [&](float time) {
            return Vec3{-24.0f + speed * time - 1.5f, 0.05f, 0.9f};
        },
        (-12.0f + 24.0f) / speed, std::min(s, (rollStart + 24.0f) / speed), 0.05f, 1.0f, 0.35f,
        Hex(0xD0D0D0), 0.6f, 51);
    if (age > 0) {
        const float since = (free - rollStart) / speed;  // seconds since the roll began
        // Glass and trim burst out on the first impact; sparks under the roof as it slides.
        AddBurst(fx,
                 {.origin = {rollStart + 2.0f, 0.6f, 0},
                  .drift = {6, 0, 0},
                  .speed = 6,
                  .count = 40,
                  .size = 0.07f,
                  .colour = Hex(0xD8F0FF),
                  .life = 1.4f,
                  .seed = 53},
                 since - 0.15f);
        AddBurst(fx,
                 {.origin = {rollStart + 2.0f, 0.5f, 0},
                  .drift = {5, 2, 0},
                  .speed = 4,
                  .count = 16,
                  .size = 0.16f,
                  .colour = Hex(0x303030),
                  .life = 2.0f,
                  .seed = 54},
                 since - 0.15f);
        if (free > rollEnd)
            AddBurst(fx,
                     {.origin = {x, 0.15f, 0},
                      .drift = {-5, 0, 0},
                      .speed = 6,
                      .count = 30,
                      .size = 0.07f,
                      .colour = Hex(0xFFB040),
                      .life = 0.5f,
                      .additive = true,
                      .seed = 55},
                     std::fmod(since, 0.5f));
        AddTrail(
            fx,
            [&](float) {
                return Vec3{x, 0.3f, 0};
            },
            (rollStart + 24.0f) / speed, s, 0.08f, 1.5f, 0.9f, Hex(0x8A8680), 0.6f, 56);
    }
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas StockCarOval(float t) {
    // Four stock cars in team colours run nose to tail round the banked turn of an oval
    // under a dusk sky. On the middle beat the leader snaps sideways and spins, and the
    // others pile into it one after another: crumpled noses, sparks, flying debris and tyre
    // smoke. The camera on the infield pans with the pack and settles on the wreck.
    const float s = t * kClipSeconds;
    const float radius = 60.0f, omega = 0.5f;
    Renderer r(kClipWidth, kClipHeight);
    // Where car k would be running free, and where the pile-up holds it: each car closes
    // on its stop and halts there with a jolt (the angle eases into the stop in the last
    // `brake` radians).
    const float spin = 1.92f;  // the leader loses it on the order's middle beat
    const float crashAngle = -0.95f + omega * spin + 0.02f;
    const float brake = 0.025f;
    auto angleOf = [&](int k, float time) {
        const float free = -0.95f + omega * time - 0.085f * static_cast<float>(k);
        const float stop = crashAngle - 0.038f * static_cast<float>(k);
        if (free < stop - brake) return free;
        return stop - brake * std::exp(-(free - (stop - brake)) / brake);
    };
    // The time car k reaches the start of its stop: its impact.
    auto impactOf = [&](int k) {
        return (crashAngle - 0.038f * static_cast<float>(k) - brake + 0.95f +
                0.085f * static_cast<float>(k)) /
               omega;
    };
    float packAngle = 0;
    for (int k = 0; k < 4; ++k) packAngle += angleOf(k, s) * 0.25f;
    const float lead = packAngle + 0.13f;  // the camera's aim, as ahead of the pack as before
    auto carAt = [&](float angle, float lane) {
        float rr = radius + lane;
        return Vec3{rr * std::cos(angle), 0, rr * std::sin(angle)};
    };
    Camera cam;
    // Standing well back on the infield with a long lens keeps the pan slow enough for the
    // show's blending of neighbouring frames.
    cam.eye = Vec3{radius * 0.72f, 2.2f, 0};
    cam.target = carAt(lead - 0.1f, 0) + Vec3{0, 0.6f, 0};
    cam.fovDegrees = 36;
    Environment env = Dusk();
    env.sunDirection = Normalize({-0.6f, 0.12f, 0.8f});
    env.fogStart = 60;
    env.fogEnd = 400;
    env.ground = [](float gx, float gz) {
        float d = std::sqrt(gx * gx + gz * gz);
        if (d > 52.0f && d < 70.0f) {
            Rgb c = AsphaltGround(gx, gz);
            if (std::fabs(d - 53.0f) < 0.3f) return Hex(0xE0E0E0);
            if (std::fabs(d - 69.0f) < 0.4f) return Hex(0xE0C020);
            return c;
        }
        return d >= 70.0f ? Hex(0x505058) : GrassGround(gx, gz);
    };
    r.Begin(cam, env);
    // Outer wall and a grandstand behind it.
    for (int i = 0; i < 48; ++i) {
        float a = 2 * kPi * i / 48, a1 = 2 * kPi * (i + 1) / 48;
        Vec3 p0{71 * std::cos(a), 0, 71 * std::sin(a)}, p1{71 * std::cos(a1), 0, 71 * std::sin(a1)};
        Mesh wall;
        wall.AddPolygon({p0, p1, p1 + Vec3{0, 1.2f, 0}, p0 + Vec3{0, 1.2f, 0}},
                        i % 2 ? Hex(0xF0F0F0) : Hex(0x2050D0));
        r.Draw(wall, Pose{});
        // One long grandstand behind the wall: concrete steps rising away from the track,
        // each with a row of spectators (shirts in muted team colours, heads above them),
        // under a roof on pillars.
        Mesh stand;
        const Rgb concrete = Hex(0x8C8C94);
        const int seats = 7;
        for (int tier = 0; tier < 4; ++tier) {
            float k0 = 1.1f + 0.045f * tier, k1 = k0 + 0.045f;
            float h0 = 1.2f + 1.3f * tier, h1 = h0 + 1.3f;
            stand.AddPolygon({p0 * k0 + Vec3{0, h0, 0}, p1 * k0 + Vec3{0, h0, 0},
                              p1 * k1 + Vec3{0, h0, 0}, p0 * k1 + Vec3{0, h0, 0}},
                             concrete);
            stand.AddPolygon({p0 * k1 + Vec3{0, h0, 0}, p1 * k1 + Vec3{0, h0, 0},
                              p1 * k1 + Vec3{0, h1, 0}, p0 * k1 + Vec3{0, h1, 0}},
                             concrete * 0.8f);
            for (int c = 0; c < seats; ++c) {
                float u0 = (c + 0.1f) / seats, u1 = (c + 0.9f) / seats;
                float um0 = (c + 0.3f) / seats, um1 = (c + 0.7f) / seats;
                auto at = [&](float u, float k, float h) {
                    return Lerp(p0, p1, u) * k + Vec3{0, h, 0};
                };
                float kc = k0 + 0.02f;
                uint32_t id = static_cast<uint32_t>(i * 64 + tier * seats + c);
                Rgb shirt = Mix(Hex(0x6A6A74), Hue(HashUnit(static_cast<int>(id), 0, 77)), 0.4f) *
                            (0.75f + 0.4f * HashUnit(static_cast<int>(id), 1, 78));
                Rgb head =
                    HashUnit(static_cast<int>(id), 2, 79) < 0.5f ? Hex(0xC89070) : Hex(0x4A3020);
                stand.AddPolygon({at(u0, kc, h0), at(u1, kc, h0), at(u1, kc, h0 + 0.75f),
                                  at(u0, kc, h0 + 0.75f)},
                                 shirt);
                stand.AddPolygon({at(um0, kc, h0 + 0.75f), at(um1, kc, h0 + 0.75f),
                                  at(um1, kc, h0 + 1.05f), at(um0, kc, h0 + 1.05f)},
                                 head);
            }
        }
        stand.AddPolygon({p0 * 1.3f + Vec3{0, 7.4f, 0}, p1 * 1.3f + Vec3{0, 7.4f, 0},
                          p1 * 1.1f + Vec3{0, 7.9f, 0}, p0 * 1.1f + Vec3{0, 7.9f, 0}},
                         Hex(0xD8D8E0));
        if (i % 4 == 0)
            stand.AddBox(p0 * 1.1f + Vec3{-0.15f, 1.2f, -0.15f},
                         p0 * 1.1f + Vec3{0.15f, 7.7f, 0.15f}, Hex(0x505058));
        r.Draw(stand, Pose{});
    }
    const Rgb colours[4] = {Hex(0xE02020), Hex(0x20A040), Hex(0xF0D020), Hex(0x8020D0)};
    std::vector<Sprite> fx;
    for (int k = 0; k < 4; ++k) {
        const float hit = impactOf(k), age = s - hit;
        float angle = angleOf(k, s);
        // Lanes drift until the crash; then the wreck slews towards the outer wall.
        float lane = (k % 2 ? 4.5f : 0.0f) + 2.0f * std::sin(std::min(s, hit) * 0.8f + k);
        lane += 2.5f * Phase(age, 0.0f, 0.8f) * (k % 2 ? 1.0f : 0.6f);
        Vec3 p = carAt(angle, lane);
        CarLook look;
        look.body = colours[k];
        look.stripes = true;
        look.stripe = k == 2 ? Hex(0x202020) : Hex(0xF0F0F0);
        look.spoiler = true;
        look.length = 4.8f;
        look.width = 1.9f;
        // Heading: the tangent of the circle; banked into the turn.
        float yaw = YawFor(-std::sin(angle), std::cos(angle));
        // The leader spins right round; the others are knocked sideways.
        const float turn = k == 0 ? 3.6f : (k % 2 ? -1.1f : 0.9f);
        yaw += turn * Phase(age, 0.0f, k == 0 ? 1.4f : 0.7f);
        const float jolt = age > 0 && age < 0.4f ? 0.18f * std::sin(age / 0.4f * kPi) : 0;
        const float crush = age > 0 ? 0.7f : 0;
        DrawGrounded(r, CrushedCarModel(look, crush),
                     PoseAbout(p + Vec3{0, 0.7f + jolt, 0}, Orientation(yaw, jolt, -0.18f), 0.7f),
                     2.5f, 1.05f);
        AddTrail(
            fx, [&](float time) { return carAt(angleOf(k, time), lane); }, s - 0.6f, s, 0.05f, 0.6f,
            0.4f, Hex(0x606060), 0.35f, 61 + k);
        // The hit: sparks, glass and body parts, then a pall of tyre smoke.
        const Vec3 front = p + Vec3{0, 0.6f, 0};
        AddBurst(fx,
                 {.origin = front,
                  .speed = 7,
                  .count = 30,
                  .size = 0.09f,
                  .colour = Hex(0xFFC050),
                  .life = 0.7f,
                  .additive = true,
                  .seed = 65u + static_cast<uint32_t>(k)},
                 age);
        AddBurst(fx,
                 {.origin = front,
                  .drift = {0, 2.5f, 0},
                  .speed = 5,
                  .count = 18,
                  .size = 0.18f,
                  .colour = colours[k] * 0.7f,
                  .life = 1.8f,
                  .seed = 70u + static_cast<uint32_t>(k)},
                 age);
        AddBurst(fx,
                 {.origin = p + Vec3{0, 0.4f, 0},
                  .speed = 2.5f,
                  .gravity = 0,
                  .count = 10,
                  .size = 1.2f,
                  .colour = Hex(0xB0B0B0),
                  .life = 2.0f,
                  .grows = true,
                  .seed = 75u + static_cast<uint32_t>(k)},
                 age);
    }
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas BikeJump(float t) {
    // A motorbike rider races up a steep ramp and jumps over a row of five parked cars,
    // nose high, and lands on the far ramp in a cloud of dust. Side view, panning.
    const float s = t * kClipSeconds;
    const float speed = 20.0f, rampLength = 5.0f, rampHeight = 2.0f;
    const float lip = 0.0f;  // x of the take-off lip
    // Seconds into the clip: the top of the leap comes half way through the pass, on the
    // order's middle beat.
    const float takeOff = 1.25f;
    const float vy = 6.5f, g = 9.8f;
    const float landingStart = 26.0f;  // the landing ramp falls from 2 m to the ground
    // Down the landing ramp the rider brakes hard and stops in the picture, which the
    // part shows last.
    const float rolloutX = landingStart + 7, braking = 25.0f;
    const float rolloutTime = takeOff + rolloutX / speed;
    float x, y, pitch;
    if (s < takeOff) {
        x = lip - speed * (takeOff - s);
        float on = std::clamp((x - (lip - rampLength)) / rampLength, 0.0f, 1.0f);
        y = rampHeight * on;
        pitch = on > 0 ? std::atan2(rampHeight, rampLength) : 0;
    } else {
        float a = s - takeOff;
        x = lip + speed * a;
        y = rampHeight + vy * a - 0.5f * g * a * a;
        pitch = std::atan2(vy - g * a, speed) * 1.3f;
        if (s > rolloutTime) {
            float b = std::min(s - rolloutTime, speed / braking);
            x = rolloutX + speed * b - 0.5f * braking * b * b;
        }
    }
    float groundHere = 0;
    if (x > landingStart && x < landingStart + 7)
        groundHere = rampHeight * (1 - (x - landingStart) / 7);
    if (x > landingStart - 1 && y < groundHere) {
        y = groundHere;
        pitch = -std::atan2(rampHeight, 7.0f);
    }
    if (x >= landingStart + 7) {
        y = 0;
        pitch = 0;
    }
    y = std::max(y, 0.0f);

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float follow = std::clamp(x, -30.0f, 42.0f);  // from the first frame on
    cam.eye = Vec3{follow - 2.5f, 1.6f, -9.5f};
    cam.target = Vec3{follow + 1.0f, 1.6f + 0.4f * y, 0};
    cam.fovDegrees = 56;
    Environment env = SunnyDay();
    env.sky = Gradient{{0.0f, Hex(0xF0E0C0)}, {0.3f, Hex(0x90B8E0)}, {1.0f, Hex(0x3060B0)}};
    env.fogColour = Hex(0xF0E0C0);
    env.ground = [](float gx, float gz) { return SandGround(gx, gz); };
    r.Begin(cam, env);
    r.Draw(RampModel(rampLength, 2.6f, rampHeight, Hex(0xC04020)),
           PoseAt({lip - rampLength, 0, 0}, 0));
    r.Draw(RampModel(7.0f, 3.0f, rampHeight, Hex(0xC04020)), PoseAt({landingStart + 7, 0, 0}, kPi));
    const Rgb carColours[5] = {Hex(0x2050B0), Hex(0xD0D0C8), Hex(0x208040), Hex(0xA02020),
                               Hex(0x404040)};
    for (int i = 0; i < 5; ++i) {
        CarLook look;
        look.body = carColours[i];
        DrawGrounded(r, CarModel(look),
                     PoseAt({4.5f + 4.3f * i, 0, 0.2f}, kPi / 2 + 0.08f * (i % 3 - 1)), 2.5f,
                     1.05f);
    }
    DrawGrounded(r, MotorbikeModel(Hex(0xF0C020)), PoseAt({x, y, 0}, 0, pitch), 1.1f, 0.45f);
    std::vector<Sprite> fx;
    float landed = s - (takeOff + 1.45f);
    AddBurst(fx,
             {.origin = {landingStart + 3, 1.2f, 0},
              .drift = {6, 0, 0},
              .speed = 3,
              .gravity = 0,
              .count = 16,
              .size = 0.7f,
              .colour = Hex(0xD8C090),
              .life = 2.0f,
              .grows = true,
              .seed = 71},
             landed);
    AddTrail(
        fx,
        [&](float time) {
            return Vec3{lip - speed * (takeOff - time), 0, 0};
        },
        0, std::min(s, takeOff - 0.25f), 0.06f, 1.5f, 0.5f, Hex(0xD8C090), 0.5f, 72);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas BikeJumpBlurred(float t) {
    // Until the bike has stopped, a shutter of one frame interval (64 frames a pass).
    const float s = t * kClipSeconds;
    return MotionBlurred(BikeJump, t, 1.0f / 64, s < 3.2f ? 3 : 1);
}
