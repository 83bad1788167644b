// A small software 3D renderer for the clips: flat-shaded low-poly meshes with a z-buffer
// and light baked darker close to the ground, a sky gradient with a sun, an endless textured
// ground plane with soft contact shadows, distance fog and soft billboard sprites (smoke,
// fire, spray, clouds). Pictures are rendered at twice the size and tent-filtered down, which
// smooths the polygon edges.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "canvas.h"
#include "palette.h"

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float k) const { return {x * k, y * k, z * k}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
};
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& a);
Vec3 Normalize(const Vec3& a);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

// Rotation matrix (rows), applied as M × v.
struct Mat3 {
    Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 operator*(const Vec3& v) const { return {Dot(row[0], v), Dot(row[1], v), Dot(row[2], v)}; }
    Mat3 operator*(const Mat3& o) const;
};
// Angles in radians. Models face +x with +y up: yaw turns about y, pitch lifts the nose
// (about z), roll banks about the model's length (x).
Mat3 RotateX(float a);
Mat3 RotateY(float a);
Mat3 RotateZ(float a);
Mat3 Orientation(float yaw, float pitch, float roll);

struct Pose {
    Vec3 position;
    Mat3 rotation;
    Vec3 scale{1, 1, 1};
};

// Triangles with one colour each; `glow` triangles ignore the light (lamps, flames).
struct Mesh {
    struct Tri {
        int a, b, c;
        Rgb colour;
        bool glow = false;
    };
    std::vector<Vec3> vertices;
    std::vector<Tri> tris;

    int AddVertex(const Vec3& v);
    void AddTri(const Vec3& a, const Vec3& b, const Vec3& c, const Rgb& colour, bool glow = false);
    // A convex planar polygon, fanned from its first corner.
    void AddPolygon(const std::vector<Vec3>& corners, const Rgb& colour, bool glow = false);
    // An axis-aligned box between two corners.
    void AddBox(const Vec3& lo, const Vec3& hi, const Rgb& colour);
    // A convex side profile (x, y points, counter-clockwise) extruded across z from z0 to z1;
    // `inset` narrows the top of the profile by that much on each side (a tumblehome).
    void AddExtrusion(const std::vector<std::pair<float, float>>& profile, float z0, float z1,
                      const Rgb& colour, float inset = 0);
    // A closed cylinder with `sides` faces around the axis from a to b.
    void AddCylinder(const Vec3& a, const Vec3& b, float radius, int sides, const Rgb& side,
                     const Rgb& cap);
    // Adds another mesh moved by a pose.
    void Append(const Mesh& other, const Pose& pose);
};

struct Camera {
    Vec3 eye{0, 2, -10};
    Vec3 target{0, 1, 0};
    float fovDegrees = 55;  // horizontal
    float roll = 0;         // radians, banks the picture
};

struct Environment {
    // Sky colour by the view ray's elevation: 0 at the horizon, 1 straight up.
    Gradient sky{{0.0f, Hex(0xC8D8F0)}, {1.0f, Hex(0x3060B0)}};
    Vec3 sunDirection = Normalize({-0.4f, 0.6f, 0.5f});  // towards the sun
    Rgb sunColour = Hex(0xFFF4D8);
    Rgb sunLight = Hex(0xF0E8D8);  // direct light on meshes
    Rgb ambient = Hex(0x506070);   // light from everywhere
    float sunDisc = 0.9995f;       // cosine of the sun's radius on the sky (0: no disc)
    float sunHalo = 0.35f;         // strength of the glow around it
    // Ground colour at world (x, z); empty for no ground (sky all round).
    std::function<Rgb(float x, float z)> ground;
    float groundHeight = 0;
    Rgb fogColour = Hex(0xC8D8F0);
    float fogStart = 40, fogEnd = 400;  // distances of no fog and full fog
};

struct Sprite {
    Vec3 position;
    float radius = 1;  // world units
    Rgb colour;
    float opacity = 1;
    bool additive = false;  // light (fire, sparks) instead of matter (smoke, spray)
};

class Renderer {
  public:
    // Output size; the internal picture is twice as wide and high.
    Renderer(int width, int height);

    // Clears to sky and ground for this camera.
    void Begin(const Camera& camera, const Environment& environment);
    void Draw(const Mesh& mesh, const Pose& pose);
    // A soft contact shadow on the ground: an ellipse about `centre` (x, z) turned by `yaw`,
    // darkening the ground by up to `strength` (0..1). Call before drawing what casts it.
    void DrawShadow(const Vec3& centre, float yaw, float halfLength, float halfWidth,
                    float strength);
    // Sprites are sorted far to near (ties keep their order) and tested against the depth
    // of the meshes and ground; they do not hide each other.
    void DrawSprites(std::vector<Sprite> sprites);
    Canvas Finish() const;

    // Screen position (internal pixels) of a world point; false behind the camera.
    bool Project(const Vec3& p, float* sx, float* sy, float* depth) const;

  private:
    Vec3 ToView(const Vec3& p) const;
    void FillTriangle(const Vec3 v[3], const Rgb& colour, bool occlude);
    Rgb Fog(const Rgb& c, float distance) const;

    int width_, height_;  // internal size
    Canvas colour_;
    std::vector<float> depth_;
    std::vector<uint8_t> ground_;  // 1 where the pixel still shows the ground plane
    Camera camera_;
    Environment env_;
    Vec3 right_, up_, forward_;
    float focal_ = 1;
};
