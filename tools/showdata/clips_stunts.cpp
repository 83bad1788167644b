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
    cam.target = Lerp(Vec3{1.0f, 0.8f, 4.0f}, p + Vec3{0, 0.8f, 0}, 0.4f);
    cam.fovDegrees = 40;
    Environment env = SunnyDay();
    env.sunDirection = Normalize({0.6f, 0.5f, 0.4f});
    env.ground = [](float gx, float gz) {
        float d = std::sqrt(gx * gx + (gz - 14.0f) * (gz - 14.0f));
        bool road = (gz < 14.0f && gx < 0 && std::fabs(gz + 2.0f) < 4.5f) ||
                    (gx >= 0 && std::fabs(d - 16.0f) < 4.5f);
        return road ? GravelGround(gx, gz) : GrassGround(gx, gz) * 0.8f;
    };
    r.Begin(cam, env);
    const float trees[][2] = {{-14, 8},  {-6, 12}, {6, 20},   {12, 10}, {-26, -14}, {-34, -2},
                              {30, -12}, {24, 22}, {-10, 26}, {30, 4},  {36, -4},   {-26, 14}};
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
    // A silver estate car clips a kicker with its right wheels and comes down the road on two
    // wheels, leaning hard over, then drops back onto four with a bounce just before it
    // passes the camera standing low at the roadside beyond the cones.
    const float s = t * kClipSeconds;
    const float speed = 12.0f;
    const float x = -24.0f + speed * s;
    // Lean: up over 0.4 s from the kicker at x = -14, held, then dropped at x = 16.
    float up = Phase(x, -14.0f, -10.0f), down = Phase(x, 14.0f, 17.0f);
    float lean = -0.62f * up * (1 - down);
    float bounce = down > 0 && down < 1 ? 0.06f * std::sin(down * kPi * 3) : 0;
    CarLook look;
    look.body = Hex(0xA8B0BC);
    look.estate = true;
    look.length = 4.7f;
    look.stripes = false;

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    // Down the road ahead of the car, off to its near side: the lean reads as a tilted
    // silhouette coming at the lens.
    cam.eye = Vec3{20.0f, 1.1f, -7.0f};
    cam.target = Vec3{std::min(x, 14.0f), 1.0f, 0};
    cam.fovDegrees = 40 + 14 * Phase(x, -10.0f, 16.0f);
    Environment env = SunnyDay();
    env.sunDirection = Normalize({0.6f, 0.6f, -0.5f});
    env.ground = [](float gx, float gz) { return RoadOnGrass(gx, gz, 4.0f); };
    r.Begin(cam, env);
    r.Draw(RampModel(2.5f, 1.0f, 0.6f, Hex(0x404448)), PoseAt({-16.5f, 0, 0.9f}, 0));
    Mesh cone;
    cone.AddCylinder({0, 0, 0}, {0, 0.08f, 0}, 0.25f, 6, Hex(0x202020), Hex(0x202020));
    for (int i = 0; i < 6; ++i) {
        float a0 = 2 * kPi * i / 6, a1 = 2 * kPi * (i + 1) / 6;
        cone.AddTri({std::cos(a0) * 0.18f, 0.08f, std::sin(a0) * 0.18f},
                    {std::cos(a1) * 0.18f, 0.08f, std::sin(a1) * 0.18f}, {0, 0.75f, 0},
                    Hex(0xFF6010));
    }
    for (int i = 0; i < 10; ++i) r.Draw(cone, PoseAt({-20.0f + 5.0f * i, 0, -2.9f}, 0));
    // The car tips about its near wheels (-z, towards the camera), showing its roof.
    Pose car;
    car.rotation = Orientation(0, 0, lean);
    Vec3 pivotLocal{0, 0, -0.88f};
    car.position = Vec3{x, bounce, -0.88f} - car.rotation * pivotLocal;
    DrawGrounded(r, CarModel(look), car, 2.5f, 1.05f);
    std::vector<Sprite> fx;
    AddTrail(
        fx,
        [&](float time) {
            return Vec3{-24.0f + speed * time - 1.5f, 0.05f, -0.9f};
        },
        (-12.0f + 24.0f) / speed, std::min(s, (15.0f + 24.0f) / speed), 0.05f, 1.0f, 0.35f,
        Hex(0xD0D0D0), 0.6f, 51);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas StockCarOval(float t) {
    // Four stock cars in team colours run nose to tail round the banked turn of an oval
    // under a dusk sky; the camera on the infield pans with the pack as it sweeps by.
    const float s = t * kClipSeconds;
    const float radius = 60.0f, omega = 0.5f;
    Renderer r(kClipWidth, kClipHeight);
    const float lead = -0.95f + omega * s;  // angle round the oval of the leading car
    auto carAt = [&](float angle, float lane) {
        float rr = radius + lane;
        return Vec3{rr * std::cos(angle), 0, rr * std::sin(angle)};
    };
    Camera cam;
    // Standing well back on the infield with a long lens keeps the pan slow enough for the
    // show's blending of neighbouring frames.
    cam.eye = Vec3{radius * 0.55f, 2.0f, 0};
    cam.target = carAt(lead - 0.1f, 0) + Vec3{0, 0.6f, 0};
    cam.fovDegrees = 30;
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
        float angle = lead - 0.085f * k;
        float lane = (k % 2 ? 4.5f : 0.0f) + 2.0f * std::sin(s * 0.8f + k);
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
        DrawGrounded(r, CarModel(look),
                     PoseAbout(p + Vec3{0, 0.7f, 0}, Orientation(yaw, 0, -0.18f), 0.7f), 2.5f,
                     1.05f);
        AddTrail(
            fx, [&](float time) { return carAt(lead - 0.085f * k + omega * (time - s), lane); },
            s - 0.6f, s, 0.05f, 0.6f, 0.4f, Hex(0x606060), 0.35f, 61 + k);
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
    float follow = std::clamp(x, -22.0f, 42.0f);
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
