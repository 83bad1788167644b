// Car clips: crashes, flips and stunts. Each function is one clip; `t` runs from 0 to 1
// over one pass (3.84 s), so `s` below is the time in seconds.
#include <algorithm>
#include <vector>

#include "clip_helpers.h"

Canvas SaabBarrierCrash(float t) {
    // A dark red saloon runs straight into a concrete barrier across a country road. The
    // front folds and buckles, the tail kicks up, the car slews round as it rebounds, the
    // middle blocks are shoved back and topple, chunks of concrete and glass fly, sparks
    // shower and the wrecked engine smokes; the camera watches from the verge, shaken.
    const float s = t * kClipSeconds;
    // The hit lands half way through the pass: the part plays one pass per order, so it
    // comes on the order's middle beat.
    const float impact = 1.92f, speed = 17.0f;
    CarLook look;
    look.body = Hex(0x8A1020);
    const float age = s - impact;

    // The car: its centre reaches x = -2.5 (nose on the barrier) at the impact.
    float x, crush = 0, pitch = 0, yaw = 0, lift = 0;
    if (age < 0) {
        x = -2.5f + speed * age;
    } else {
        crush = 1.2f * std::min(1.0f, age / 0.12f);
        x = -2.5f + 1.2f * std::min(1.0f, age / 0.12f) - 2.2f * Phase(age, 0.15f, 1.3f);
        // The tail rises and drops back with a small bounce.
        pitch = -0.4f * std::sin(std::min(kPi, age / 0.7f * kPi)) * (age < 0.7f ? 1.0f : 0.0f);
        lift = 0.3f * std::max(0.0f, std::sin(std::min(kPi, age / 0.7f * kPi)));
        yaw = 0.9f * Phase(age, 0.1f, 1.4f);
    }

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    // Standing on the verge short of the barrier: first looking down the road at the car
    // coming, then swinging round with it onto the barrier.
    cam.eye = Vec3{-5.0f, 1.4f, -6.5f};
    cam.target = Vec3{std::max(x, -30.0f) * 0.8f - 0.4f, 0.8f, 0};
    cam.fovDegrees = 56;
    if (age > 0) cam.eye = cam.eye + Shake(s, 0.18f * std::max(0.0f, 1 - age), 7);
    Environment env = SunnyDay();
    env.ground = [](float gx, float gz) { return RoadOnGrass(gx, gz, 3.5f); };
    r.Begin(cam, env);

    // Barrier: ten blocks across the road; those in the car's way are shoved and tipped.
    for (int i = 0; i < 10; ++i) {
        float z = -9.0f + 2.0f * i;
        float hit = std::max(0.0f, 1 - std::fabs(z) / 3.0f);
        float push = age > 0 ? hit * 2.6f * Phase(age, 0.0f, 0.5f) : 0;
        float tip = age > 0 ? hit * 1.5f * Phase(age, 0.05f, 0.6f) : 0;
        Pose p = PoseAt({0.3f + push, 0, z},
                        (z > 0 ? -0.3f : 0.3f) * hit * (push > 0 ? 1.0f : 0.0f), -tip);
        r.Draw(ConcreteBlock(i % 2 ? Hex(0xE8E8E0) : Hex(0xD02020)), p);
    }
    for (float z : {-6.0f, 6.0f}) r.Draw(TyreStackModel(), PoseAt({1.5f, 0, z}, 0));

    // The tail kicks up about the crushed nose resting on the barrier.
    Pose car;
    car.rotation = Orientation(yaw, pitch, 0);
    Vec3 noseLocal{look.length * 0.5f - crush, 0.3f, 0};
    car.position = Vec3{x, lift * 0.3f, 0} + noseLocal - car.rotation * noseLocal;
    DrawGrounded(r, CrushedCarModel(look, crush), car, 2.5f, 1.05f);

    std::vector<Sprite> fx;
    Vec3 nose{-0.4f, 0.8f, 0};
    // The wrecked engine smokes from the hit on, a dark plume drifting up and back.
    if (age > 0)
        AddTrail(
            fx,
            [&](float) {
                return car.position + car.rotation * Vec3{1.6f, 0.9f, 0};
            },
            impact, s, 0.07f, 1.6f, 0.7f, Hex(0x383430), 0.75f, 14);
    // Chunks of concrete, red paint and bumper thrown up and falling back.
    AddBurst(fx,
             {.origin = nose + Vec3{0.4f, -0.2f, 0},
              .drift = {1.0f, 2.0f, 0},
              .speed = 5,
              .count = 36,
              .size = 0.13f,
              .colour = Hex(0x606060),
              .life = 2.2f,
              .seed = 15},
             age);
    AddBurst(fx,
             {.origin = nose + Vec3{0.4f, 0, 0},
              .drift = {0.5f, 3.0f, 0},
              .speed = 4,
              .count = 14,
              .size = 0.16f,
              .colour = Hex(0xB01818),
              .life = 2.2f,
              .seed = 16},
             age);
    AddBurst(fx,
             {.origin = nose,
              .drift = {1.5f, 0, 0},
              .speed = 6,
              .count = 40,
              .size = 0.06f,
              .colour = Hex(0xD0F0FF),
              .life = 1.2f,
              .seed = 11},
             age);
    AddBurst(fx,
             {.origin = nose,
              .speed = 3,
              .gravity = 0.0f,
              .count = 14,
              .size = 0.5f,
              .colour = Hex(0x9A9080),
              .life = 2.5f,
              .grows = true,
              .seed = 12},
             age);
    AddBurst(fx,
             {.origin = nose,
              .drift = {2, 0, 0},
              .speed = 8,
              .count = 48,
              .size = 0.07f,
              .colour = Hex(0xFFC050),
              .life = 0.7f,
              .additive = true,
              .seed = 13},
             age);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas BlueCarCrash(float t) {
    // Chasing a blue coupé down a grey road: a delivery truck pulls out from the right, the
    // coupé slams into its side, bounces off and spins. The chase camera keeps closing in.
    const float s = t * kClipSeconds;
    const float impact = 1.92f, speed = 22.0f;  // on the order's middle beat, as above
    const float age = s - impact;
    CarLook look;
    look.body = Hex(0x1840C0);
    look.stripes = true;
    look.stripe = Hex(0xE0E8FF);

    float x, z = 0, yaw = 0, crush = 0, pitch = 0;
    if (age < 0) {
        x = -4.0f + speed * age;
        z = 0.3f * std::sin(s * 1.7f);
    } else {
        // Bounce back a little and spin a quarter turn clockwise.
        crush = 0.8f * std::min(1.0f, age / 0.1f);
        x = -4.0f + 0.8f * std::min(1.0f, age / 0.1f) - 2.2f * Phase(age, 0.1f, 1.6f);
        z = -1.5f * Phase(age, 0.1f, 1.6f);
        yaw = 1.3f * Phase(age, 0.05f, 1.6f);
        pitch = -0.22f * std::max(0.0f, std::sin(std::min(kPi, age / 0.5f * kPi)));
    }
    // The truck noses out of the side road across the coupé's lane, and is shoved on by
    // the hit.
    float truckZ = age < 0 ? 0.5f + 5.0f * (-age) : 0.5f - 0.8f * Phase(age, 0.0f, 0.6f);

    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float camX = std::min(x, -4.0f) - 9.0f + 4.0f * Phase(s, 0, impact);
    cam.eye = Vec3{camX, 1.9f, -1.4f};
    cam.target = Vec3{camX + 10, 1.0f, 0.4f};
    cam.fovDegrees = 62;
    cam.roll = 0.05f * std::sin(s * 1.3f);
    if (age > 0) cam.eye = cam.eye + Shake(s, 0.25f * std::max(0.0f, 1.2f - age), 21);
    Environment env = Overcast();
    env.ground = [](float gx, float gz) {
        // A crossroads: the side road runs along z at x = 3.
        if (std::fabs(gx - 3.0f) < 4.0f && std::fabs(gz) > 3.8f) return AsphaltGround(gx, gz);
        return RoadOnGrass(gx, gz, 4.0f);
    };
    r.Begin(cam, env);

    DrawGrounded(r, BoxTruckModel(Hex(0xE0E0D8), Hex(0xC83020)),
                 PoseAt({-0.6f, 0, truckZ}, kPi / 2), 4.0f, 1.5f);
    for (int i = 0; i < 6; ++i)
        r.Draw(PineTreeModel(7.0f + (i % 3)),
               PoseAt({-30.0f + 14.0f * i, 0, (i % 2 ? 11.0f : -12.0f)}, 0));

    Pose car = PoseAbout({x, 0.7f, z}, Orientation(yaw, pitch, 0), 0.7f);
    DrawGrounded(r, CrushedCarModel(look, crush), car, 2.5f, 1.05f);
    std::vector<Sprite> fx;
    Vec3 hitPoint{-1.6f, 1.0f, 0};
    AddBurst(fx,
             {.origin = hitPoint,
              .drift = {0, 0, -1},
              .speed = 7,
              .count = 45,
              .size = 0.06f,
              .colour = Hex(0xD8F4FF),
              .life = 1.3f,
              .seed = 21},
             age);
    AddBurst(fx,
             {.origin = hitPoint,
              .speed = 2.5f,
              .gravity = 0,
              .count = 12,
              .size = 0.6f,
              .colour = Hex(0xA8A8A8),
              .life = 2.2f,
              .grows = true,
              .seed = 22},
             age);
    AddBurst(fx,
             {.origin = hitPoint,
              .speed = 6,
              .count = 20,
              .size = 0.05f,
              .colour = Hex(0xFFC060),
              .life = 0.6f,
              .additive = true,
              .seed = 23},
             age);
    r.DrawSprites(fx);
    return Frame(r);
}

Canvas SaabBarrierCrashBlurred(float t) {
    // The car closes on the camera fastest in the second before the hit, which the
    // show plays at one pass per order: those frames get a shutter of one frame's length.
    const float s = t * kClipSeconds;
    return MotionBlurred(SaabBarrierCrash, t, 1.0f / 48, s > 1.0f && s < 1.88f ? 3 : 1);
}

Canvas BlueCarCrashBlurred(float t) {
    const float s = t * kClipSeconds;  // as above, up to the hit
    return MotionBlurred(BlueCarCrash, t, 1.0f / 48, s > 1.3f && s < 1.88f ? 3 : 1);
}

Canvas CarFlip(float t) {
    // A yellow hatchback hits a kicker ramp on the left wheels, launches, rolls over through
    // the air, lands on its roof and slides to a stop in sparks. The show plays it forwards
    // and then backwards at half speed, holding the last frame in between: the roll is a
    // single half turn (a few degrees per frame) and the pass ends with the car at rest.
    const float s = t * kClipSeconds;
    const float speed = 19.0f, rampStart = 0, rampLength = 4.0f;
    // Time at the ramp's lip; the landing then comes at 2.88 s, three quarters into the
    // pass, which the show (half speed) puts on the beat half way through the second order.
    const float takeOff = 1.4f;
    CarLook look;
    look.body = Hex(0xF0C020);
    look.stripes = true;
    look.stripe = Hex(0x202020);
    look.length = 4.0f;

    float x, y = 0, roll = 0, yaw = 0;
    // Airborne from the lip (1.3 m up) until it comes down to the ground.
    const float vy = 6.4f, g = 9.8f, lipY = 1.3f;
    const float airTime = (vy + std::sqrt(vy * vy + 2 * g * lipY)) / g;
    if (s < takeOff) {
        x = rampStart + rampLength - speed * (takeOff - s);
        float onRamp = std::clamp((x - rampStart) / rampLength, 0.0f, 1.0f);
        y = 1.3f * onRamp;
        roll = 0.3f * onRamp;
    } else if (s < takeOff + airTime) {
        float a = s - takeOff;
        x = rampStart + rampLength + speed * a;
        y = 1.3f + vy * a - 0.5f * g * a * a;
        roll = 0.3f + (kPi - 0.3f) * (a / airTime);
        yaw = 0.15f * a;
    } else {
        // On the roof, sliding and slowing.
        float a = s - takeOff - airTime;
        const float braking = 22.0f;
        float slide = speed * a - 0.5f * braking * a * a;
        if (a > speed / braking) slide = speed * speed / (2 * braking);
        x = rampStart + rampLength + speed * airTime + slide;
        y = 0.0f;
        roll = kPi;
        yaw = 0.2f + 0.3f * std::min(a, 1.0f);
    }
    y = std::max(y, 0.0f);
    Renderer r(kClipWidth, kClipHeight);
    Camera cam;
    float follow = std::clamp(x, -30.0f, 40.0f);
    // Once the car has come to rest the camera eases in on it: the part holds that last
    // frame between the forward and the backward pass.
    const float closeIn = Phase(s, 3.0f, 3.84f);
    cam.eye = Vec3{follow - 3.0f + 1.0f * closeIn, 1.8f - 0.4f * closeIn, -10.5f + 3.0f * closeIn};
    cam.target = Vec3{follow + 0.5f, 1.4f + 0.5f * y - 0.5f * closeIn, 0};
    cam.fovDegrees = 60 - 12 * closeIn;
    Environment env = SunnyDay();
    env.ground = [](float gx, float gz) {
        if (std::fabs(gz) < 5.0f) return AsphaltGround(gx, gz) * 1.05f;
        return GrassGround(gx, gz);
    };
    r.Begin(cam, env);
    r.Draw(RampModel(rampLength, 2.4f, 1.3f, Hex(0x8A6A40)), PoseAt({rampStart, 0, -0.6f}, 0));
    for (int i = 0; i < 5; ++i) r.Draw(TyreStackModel(), PoseAt({-20.0f + 14.0f * i, 0, 6.5f}, 0));
    // The car turns about its middle, 0.72 m up; on its roof that middle is as high as on
    // its wheels.
    const float pivot = 0.72f;
    Pose car = PoseAbout({x, y + pivot, 0}, Orientation(yaw, 0, roll), pivot);
    DrawGrounded(r, CarModel(look), car, 2.5f, 1.05f);
    std::vector<Sprite> fx;
    float landed = s - takeOff - airTime;
    if (landed > 0) {
        Vec3 roof{x, 0.2f, 0};
        AddBurst(fx,
                 {.origin = roof,
                  .drift = {-4, 0, 0},
                  .speed = 7,
                  .count = 30,
                  .size = 0.05f,
                  .colour = Hex(0xFFB040),
                  .life = 0.5f,
                  .additive = true,
                  .seed = 31},
                 std::fmod(landed, 0.5f));
        AddBurst(fx,
                 {.origin = {rampStart + rampLength + speed * airTime, 0.3f, 0},
                  .drift = {2, 0, 0},
                  .speed = 3,
                  .gravity = 0,
                  .count = 14,
                  .size = 0.7f,
                  .colour = Hex(0x9A9288),
                  .life = 2.2f,
                  .grows = true,
                  .seed = 32},
                 landed);
        AddBurst(fx,
                 {.origin = {rampStart + rampLength + speed * airTime, 1.0f, 0},
                  .drift = {6, 0, 0},
                  .speed = 7,
                  .count = 30,
                  .size = 0.06f,
                  .colour = Hex(0xD8F0FF),
                  .life = 1.2f,
                  .seed = 33},
                 landed);
    }
    r.DrawSprites(fx);
    return Frame(r);
}
