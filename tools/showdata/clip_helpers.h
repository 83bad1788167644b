// Small helpers shared by the clip scripts.
#pragma once

#include <algorithm>
#include <cmath>

#include "content.h"
#include "models.h"
#include "scenery.h"

constexpr float kPi = 3.14159265f;
// One pass of every clip lasts one music order.
constexpr float kClipSeconds = 3.84f;

// Yaw that points a model's nose (+x) along the direction (dx, dz).
inline float YawFor(float dx, float dz) {
    return std::atan2(-dz, dx);
}

// A pose turning the model about a point `pivotHeight` above its origin (its middle) rather
// than about the point it stands on.
inline Pose PoseAbout(const Vec3& centre, const Mat3& rotation, float pivotHeight) {
    Pose p;
    p.rotation = rotation;
    p.position = centre - rotation * Vec3{0, pivotHeight, 0};
    return p;
}

inline Pose PoseAt(const Vec3& position, float yaw, float pitch = 0, float roll = 0) {
    Pose p;
    p.position = position;
    p.rotation = Orientation(yaw, pitch, roll);
    return p;
}

// 0 before `from`, 1 after `to`, eased in between.
inline float Phase(float s, float from, float to) {
    return EaseInOut((s - from) / (to - from));
}

// A vehicle with its soft contact shadow: an ellipse of the given half length and width
// under the model, fading as the model rises off the ground.
inline void DrawGrounded(Renderer& r, const Mesh& model, const Pose& pose, float halfLength,
                         float halfWidth, float strength = 0.6f) {
    const Vec3 nose = pose.rotation * Vec3{1, 0, 0};
    const float yaw = std::atan2(-nose.z, nose.x);
    const float height = std::max(0.0f, pose.position.y);
    r.DrawShadow(pose.position, yaw, halfLength * (1 + 0.15f * height),
                 halfWidth * (1 + 0.15f * height), strength / (1 + 0.5f * height * height));
    r.Draw(model, pose);
}

// Motion blur: the frame at t averaged with `samples` - 1 more taken across the following
// `shutter` of the pass (a shutter of one frame interval makes the show's blending of
// neighbouring frames read as continuous motion instead of two pictures).
inline Canvas MotionBlurred(Canvas (*frame)(float), float t, float shutter, int samples) {
    Canvas first = frame(t);
    if (samples < 2) return first;
    Canvas sum(first.Width(), first.Height());
    const float k = 1.0f / static_cast<float>(samples);
    sum.AddCanvas(first, 0, 0, k);
    for (int i = 1; i < samples; ++i)
        sum.AddCanvas(frame(t + shutter * static_cast<float>(i) * k), 0, 0, k);
    return sum;
}

inline Canvas Frame(Renderer& r) {
    return r.Finish();
}
