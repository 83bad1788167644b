/*
 * Builds triangle meshes from boxes, polygons, extrusions and cylinders, then draws them with a
 * software rasterizer that works at twice the requested width and height. Begin must come first in
 * each frame: it fixes the camera basis and focal length, then fills the colour, depth and ground
 * buffers with sky or fogged ground. Draw, DrawShadow and DrawSprites then write into those
 * buffers, with the depth buffer hiding whatever lies behind. Finish filters the buffer down to
 * the requested size.
 */
#include "render3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& a) {
    return std::sqrt(Dot(a, a));
}
// A zero-length vector yields straight up rather than a division by zero; Begin depends on this
// when the camera looks straight up or down.
Vec3 Normalize(const Vec3& a) {
    float l = Length(a);
    return l > 0 ? a * (1.0f / l) : Vec3{0, 1, 0};
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

// Each entry of the product is a row of this matrix dotted with a column of o, and the columns are
// gathered from o's rows.
Mat3 Mat3::operator*(const Mat3& o) const {
    Mat3 m;
    for (int i = 0; i < 3; ++i) {
        Vec3 col0{o.row[0].x, o.row[1].x, o.row[2].x};
        Vec3 col1{o.row[0].y, o.row[1].y, o.row[2].y};
        Vec3 col2{o.row[0].z, o.row[1].z, o.row[2].z};
        m.row[i] = {Dot(row[i], col0), Dot(row[i], col1), Dot(row[i], col2)};
    }
    return m;
}

Mat3 RotateX(float a) {
    float c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.row[1] = {0, c, -s};
    m.row[2] = {0, s, c};
    return m;
}
Mat3 RotateY(float a) {
    float c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.row[0] = {c, 0, s};
    m.row[2] = {-s, 0, c};
    return m;
}
Mat3 RotateZ(float a) {
    float c = std::cos(a), s = std::sin(a);
    Mat3 m;
    m.row[0] = {c, -s, 0};
    m.row[1] = {s, c, 0};
    return m;
}
// Pitch is a rotation about the z axis, not x, and roll is about x.
Mat3 Orientation(float yaw, float pitch, float roll) {
    return RotateY(yaw) * RotateZ(pitch) * RotateX(roll);
}

// Returns the index of the new vertex; Tri refers to vertices by these indices.
int Mesh::AddVertex(const Vec3& v) {
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
}

// Every triangle gets three vertices of its own, so none are shared: a mesh of N triangles holds
// 3N vertices.
void Mesh::AddTri(const Vec3& a, const Vec3& b, const Vec3& c, const Rgb& colour, bool glow) {
    int ia = AddVertex(a), ib = AddVertex(b), ic = AddVertex(c);
    tris.push_back({ia, ib, ic, colour, glow});
}

// Fans out from corner 0: four corners give (0,1,2) and (0,2,3). This is right only for convex
// polygons, and fewer than three corners add nothing.
void Mesh::AddPolygon(const std::vector<Vec3>& corners, const Rgb& colour, bool glow) {
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        AddTri(corners[0], corners[i], corners[i + 1], colour, glow);
}

// Bits 0, 1 and 2 of the index choose hi for x, y and z. For example, p[5] (binary 101) is (hi.x,
// lo.y, hi.z). Draw lights both faces alike, so the winding does not change shading.
void Mesh::AddBox(const Vec3& lo, const Vec3& hi, const Rgb& colour) {
    Vec3 p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    AddPolygon({p[0], p[1], p[3], p[2]}, colour);  // z = lo
    AddPolygon({p[4], p[6], p[7], p[5]}, colour);  // z = hi
    AddPolygon({p[0], p[4], p[5], p[1]}, colour);  // y = lo
    AddPolygon({p[2], p[3], p[7], p[6]}, colour);  // y = hi
    AddPolygon({p[0], p[2], p[6], p[4]}, colour);  // x = lo
    AddPolygon({p[1], p[5], p[7], p[3]}, colour);  // x = hi
}

// The profile lies in x/y and runs from z0 to z1. The inset tapers both ends by height: the lowest
// profile point keeps z0 and z1, while the highest sits at z0 + inset and z1 - inset. With fewer
// than three points nothing is added, and a flat profile gets no taper.
void Mesh::AddExtrusion(const std::vector<std::pair<float, float>>& profile, float z0, float z1,
                        const Rgb& colour, float inset) {
    if (profile.size() < 3) return;
    float yMin = profile[0].second, yMax = profile[0].second;
    for (auto& p : profile) {
        yMin = std::min(yMin, p.second);
        yMax = std::max(yMax, p.second);
    }
    auto near = [&](size_t i) {
        float k = yMax > yMin ? (profile[i].second - yMin) / (yMax - yMin) : 0;
        return Vec3{profile[i].first, profile[i].second, z0 + inset * k};
    };
    auto far = [&](size_t i) {
        float k = yMax > yMin ? (profile[i].second - yMin) / (yMax - yMin) : 0;
        return Vec3{profile[i].first, profile[i].second, z1 - inset * k};
    };
    std::vector<Vec3> a, b;
    for (size_t i = 0; i < profile.size(); ++i) {
        a.push_back(near(i));
        // The far cap takes the points in reverse, which gives it the opposite winding to the near
        // cap.
        b.push_back(far(profile.size() - 1 - i));
    }
    AddPolygon(a, colour);
    AddPolygon(b, colour);
    for (size_t i = 0; i < profile.size(); ++i) {
        // j wraps to 0 on the last side, which closes the band of side quads.
        size_t j = (i + 1) % profile.size();
        AddPolygon({near(i), far(i), far(j), near(j)}, colour);
    }
}

// Points are placed on a ring of sides in the plane at right angles to the axis from a to b. If a
// equals b, Normalize makes the axis point up.
void Mesh::AddCylinder(const Vec3& a, const Vec3& b, float radius, int sides, const Rgb& side,
                       const Rgb& cap) {
    Vec3 axis = Normalize(b - a);
    // A helper nearly parallel to the axis would give a tiny cross product, so x replaces y once
    // |axis.y| reaches 0.9.
    Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 u = Normalize(Cross(axis, helper)), v = Cross(axis, u);
    std::vector<Vec3> ringA, ringB;
    for (int i = 0; i < sides; ++i) {
        float t = 6.2831853f * i / sides;
        Vec3 o = u * (std::cos(t) * radius) + v * (std::sin(t) * radius);
        ringA.push_back(a + o);
        ringB.push_back(b + o);
    }
    for (int i = 0; i < sides; ++i) {
        int j = (i + 1) % sides;
        AddPolygon({ringA[i], ringA[j], ringB[j], ringB[i]}, side);
    }
    AddPolygon(ringA, cap);
    // Ring B is reversed so the far cap winds the opposite way to ring A.
    std::vector<Vec3> rb(ringB.rbegin(), ringB.rend());
    AddPolygon(rb, cap);
}

// The pose is baked into the copied vertices: per-axis scale, then rotation, then translation.
// Each triangle index is shifted by base so it points into the newly appended range.
void Mesh::Append(const Mesh& other, const Pose& pose) {
    int base = static_cast<int>(vertices.size());
    for (const Vec3& v : other.vertices) {
        Vec3 s{v.x * pose.scale.x, v.y * pose.scale.y, v.z * pose.scale.z};
        vertices.push_back(pose.rotation * s + pose.position);
    }
    for (const Tri& t : other.tris)
        tris.push_back({t.a + base, t.b + base, t.c + base, t.colour, t.glow});
}

// All buffers are twice the size on each axis, and depth_ and ground_ hold (2w)(2h) entries;
// Finish averages them back down. Begin must run before any drawing, since only it fills depth_.
Renderer::Renderer(int width, int height)
    : width_(width * 2),
      height_(height * 2),
      colour_(width * 2, height * 2),
      depth_(static_cast<size_t>(width) * height * 4),
      ground_(static_cast<size_t>(width) * height * 4, 0) {}

// View space has x along right_, y along up_, and z as the distance along the view direction.
Vec3 Renderer::ToView(const Vec3& p) const {
    Vec3 d = p - camera_.eye;
    return {Dot(d, right_), Dot(d, up_), Dot(d, forward_)};
}

// Colour is unchanged below fogStart and becomes fogColour entirely beyond fogEnd.
Rgb Renderer::Fog(const Rgb& c, float distance) const {
    float f = Smoothstep(env_.fogStart, env_.fogEnd, distance);
    return Mix(c, env_.fogColour, f);
}

void Renderer::Begin(const Camera& camera, const Environment& env) {
    camera_ = camera;
    env_ = env;
    forward_ = Normalize(camera.target - camera.eye);
    // Right comes from world up crossed with forward, and the roll then turns right and up about
    // forward.
    Vec3 right = Normalize(Cross({0, 1, 0}, forward_));
    Vec3 up = Cross(forward_, right);
    float c = std::cos(camera.roll), s = std::sin(camera.roll);
    right_ = right * c + up * s;
    up_ = up * c - right * s;
    // Focal length is in internal pixels, from the horizontal field of view. For example, a
    // 320-wide buffer at 90 degrees gives 160 / tan 45° = 160.
    focal_ = (width_ * 0.5f) / std::tan(camera.fovDegrees * 0.5f * 3.14159265f / 180.0f);

    const float inf = std::numeric_limits<float>::max();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float vx = (x + 0.5f - width_ * 0.5f) / focal_;
            float vy = (height_ * 0.5f - y - 0.5f) / focal_;
            Vec3 dir = Normalize(forward_ + right_ * vx + up_ * vy);
            Rgb c;
            float depth = inf;
            bool onGround = false;
            // Only rays pointing downward can meet the ground plane. t is the distance along the
            // unit ray, which fog uses, while the stored depth t·(dir·forward) is view z, so it
            // compares directly with triangle depths.
            if (env_.ground && dir.y < -1e-4f) {
                float t = (env_.groundHeight - camera.eye.y) / dir.y;
                if (t > 0) {
                    Vec3 hit = camera.eye + dir * t;
                    c = Fog(env_.ground(hit.x, hit.z), t);
                    depth = t * Dot(dir, forward_);
                    onGround = true;
                }
            }
            if (!onGround) {
                // Every ray below the horizon that misses the ground reads the gradient at 0.
                c = env_.sky.At(Clamp01(dir.y));
                float sun = Dot(dir, env_.sunDirection);
                // The halo falls below a thousandth of the sun's colour under cos 0.75.
                if (sun > 0.75f) c += env_.sunColour * (std::pow(sun, 24.0f) * env_.sunHalo);
                // The disc overwrites the halo wherever the angle's cosine passes sunDisc, and a
                // sunDisc of 0 turns the disc off.
                if (env_.sunDisc > 0 && sun > env_.sunDisc) c = env_.sunColour * 1.2f;
            }
            colour_.At(x, y) = c;
            depth_[static_cast<size_t>(y) * width_ + x] = depth;
            // ground_ flags pixels that still show the ground, which is what DrawShadow looks for.
            ground_[static_cast<size_t>(y) * width_ + x] = onGround ? 1 : 0;
        }
}

// Returns false for points closer than 0.05 in view z, and points behind the camera are among
// them. Depth is view z.
bool Renderer::Project(const Vec3& p, float* sx, float* sy, float* depth) const {
    Vec3 v = ToView(p);
    if (v.z < 0.05f) return false;
    *sx = width_ * 0.5f + v.x / v.z * focal_;
    *sy = height_ * 0.5f - v.y / v.z * focal_;
    *depth = v.z;
    return true;
}

void Renderer::FillTriangle(const Vec3 v[3], const Rgb& colour, bool occlude) {
    // v are view-space points in front of the near plane.
    float sx[3], sy[3], iz[3], hz[3];
    for (int i = 0; i < 3; ++i) {
        sx[i] = width_ * 0.5f + v[i].x / v[i].z * focal_;
        sy[i] = height_ * 0.5f - v[i].y / v[i].z * focal_;
        iz[i] = 1.0f / v[i].z;
        // Height above the ground, divided by depth for perspective-correct interpolation.
        float h = camera_.eye.y + right_.y * v[i].x + up_.y * v[i].y + forward_.y * v[i].z -
                  env_.groundHeight;
        hz[i] = h * iz[i];
    }
    // Baked light: surfaces close to the ground get less of the sky (up to a third darker
    // at the ground, fading out by a metre up), so bodies sit on the ground.
    occlude = occlude && static_cast<bool>(env_.ground);
    // Twice the signed screen area. Dividing by it makes the weights positive inside for either
    // winding, and degenerate triangles are dropped.
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::fabs(area) < 1e-6f) return;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    float inv = 1.0f / area;
    for (int y = y0; y <= y1; ++y) {
        float py = y + 0.5f;
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f;
            float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) * inv;
            float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) * inv;
            float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // 1/z varies linearly across the screen, so interpolating it and inverting gives the
            // true view depth at the pixel.
            float z = 1.0f / (w0 * iz[0] + w1 * iz[1] + w2 * iz[2]);
            float& d = depth_[static_cast<size_t>(y) * width_ + x];
            // At equal depth the earlier pixel wins.
            if (z >= d) continue;
            d = z;
            // Clearing the ground flag keeps later shadows off pixels this mesh covers.
            ground_[static_cast<size_t>(y) * width_ + x] = 0;
            if (occlude) {
                float h = (w0 * hz[0] + w1 * hz[1] + w2 * hz[2]) * z;
                // At the ground h = 0 gives 0.66, and from one unit up the colour is full. For
                // example, h = 0.5 gives 0.66 + 0.34·0.5 = 0.83.
                colour_.At(x, y) = Fog(colour * (0.66f + 0.34f * Smoothstep(0.0f, 1.0f, h)), z);
            } else {
                colour_.At(x, y) = Fog(colour, z);
            }
        }
    }
}

// Each triangle is shaded flat once, in world space, then clipped to the near plane and filled.
void Renderer::Draw(const Mesh& mesh, const Pose& pose) {
    std::vector<Vec3> world(mesh.vertices.size());
    for (size_t i = 0; i < world.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        world[i] =
            pose.rotation * Vec3{v.x * pose.scale.x, v.y * pose.scale.y, v.z * pose.scale.z} +
            pose.position;
    }
    const float nearZ = 0.05f;
    for (const Mesh::Tri& t : mesh.tris) {
        Vec3 a = world[t.a], b = world[t.b], c = world[t.c];
        Vec3 n = Normalize(Cross(b - a, c - a));
        // Light both faces the same way: the face turned towards the camera is the lit one.
        Vec3 centre = (a + b + c) * (1.0f / 3);
        if (Dot(n, camera_.eye - centre) < 0) n = -n;
        Rgb shade = t.colour;
        // Glow triangles keep their plain colour, and FillTriangle gives them no ground darkening.
        if (!t.glow) {
            float diffuse = std::max(0.0f, Dot(n, env_.sunDirection));
            Vec3 toEye = Normalize(camera_.eye - centre);
            Vec3 half = Normalize(toEye + env_.sunDirection);
            float spec = std::pow(std::max(0.0f, Dot(n, half)), 24.0f) * 0.35f;
            // For example, with n·half = 0.97 the highlight is 0.97^24 ≈ 0.48, times 0.35 ≈ 0.17
            // of sunLight, added on top of the lit colour.
            shade = t.colour * (env_.ambient + env_.sunLight * diffuse) + env_.sunLight * spec;
        }
        // Clip against the near plane in view space.
        Vec3 in[3] = {ToView(a), ToView(b), ToView(c)};
        // Clipping a triangle against one plane leaves at most four corners.
        Vec3 poly[4];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            const Vec3& p = in[i];
            const Vec3& q = in[(i + 1) % 3];
            bool pIn = p.z >= nearZ, qIn = q.z >= nearZ;
            if (pIn) poly[count++] = p;
            // When an edge crosses the plane, the crossing point is added. For example, p.z = -1
            // and q.z = 1 give t = 1.05 / 2 = 0.525.
            if (pIn != qIn) poly[count++] = Lerp(p, q, (nearZ - p.z) / (q.z - p.z));
        }
        // Zero corners (all behind) draw nothing, three draw one triangle and four draw two.
        for (int i = 1; i + 1 < count; ++i) {
            Vec3 tri[3] = {poly[0], poly[i], poly[i + 1]};
            FillTriangle(tri, shade, !t.glow);
        }
    }
}

// Darkens an elliptical patch of ground under centre, turned by yaw, by up to strength. It only
// touches pixels still flagged as ground.
void Renderer::DrawShadow(const Vec3& centre, float yaw, float halfLength, float halfWidth,
                          float strength) {
    if (strength <= 0 || !env_.ground) return;
    // Screen box of the footprint's corners (with room for the soft edge).
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Ground-plane axes of the footprint, taken from yaw.
    const Vec3 along{c, 0, -s}, across{s, 0, c};
    float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        Vec3 corner = Vec3{centre.x, env_.groundHeight, centre.z} +
                      along * (halfLength * 1.2f * ((i & 1) ? 1.0f : -1.0f)) +
                      across * (halfWidth * 1.2f * ((i & 2) ? 1.0f : -1.0f));
        float sx, sy, depth;
        // If any corner falls behind the near plane, the whole shadow is skipped.
        if (!Project(corner, &sx, &sy, &depth)) return;
        bx0 = std::min(bx0, sx), bx1 = std::max(bx1, sx);
        by0 = std::min(by0, sy), by1 = std::max(by1, sy);
    }
    const int x0 = std::max(0, static_cast<int>(bx0)),
              x1 = std::min(width_ - 1, static_cast<int>(bx1) + 1);
    const int y0 = std::max(0, static_cast<int>(by0)),
              y1 = std::min(height_ - 1, static_cast<int>(by1) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t i = static_cast<size_t>(y) * width_ + x;
            if (!ground_[i]) continue;
            float vx = (x + 0.5f - width_ * 0.5f) / focal_;
            float vy = (height_ * 0.5f - y - 0.5f) / focal_;
            Vec3 dir = Normalize(forward_ + right_ * vx + up_ * vy);
            if (dir.y > -1e-4f) continue;
            // Casts the pixel's ray again to find where it meets the ground.
            float t = (env_.groundHeight - camera_.eye.y) / dir.y;
            Vec3 d = camera_.eye + dir * t - centre;
            // In these units the footprint's edge lies at r = 1.
            float u = Dot(d, along) / halfLength, v = Dot(d, across) / halfWidth;
            float r = std::sqrt(u * u + v * v);
            // Full strength up to r = 0.55, fading to none at 1.15. At r = 0.85 the fade is
            // halfway, giving strength · 0.5.
            float k = strength * (1.0f - Smoothstep(0.55f, 1.15f, r));
            if (k > 0) colour_.At(x, y) = colour_.At(x, y) * (1.0f - k);
        }
}

// Placed points into the local copy of sprites, which lives for the whole call.
void Renderer::DrawSprites(std::vector<Sprite> sprites) {
    struct Placed {
        float sx, sy, depth, r;
        const Sprite* sprite;
    };
    std::vector<Placed> placed;
    for (const Sprite& s : sprites) {
        float sx, sy, depth;
        if (!Project(s.position, &sx, &sy, &depth)) continue;
        // Screen radius in internal pixels is the world radius scaled by focal / depth.
        placed.push_back({sx, sy, depth, s.radius / depth * focal_, &s});
    }
    // Back to front, so nearer sprites cover farther ones; the stable sort keeps input order at
    // equal depth.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
    for (const Placed& p : placed) {
        if (p.r < 0.3f) continue;
        int x0 = std::max(0, static_cast<int>(std::floor(p.sx - p.r)));
        int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(p.sx + p.r)));
        int y0 = std::max(0, static_cast<int>(std::floor(p.sy - p.r)));
        int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(p.sy + p.r)));
        // Additive sprites fade out with fog, while blended ones are mixed toward the fog colour.
        Rgb c = p.sprite->additive ? p.sprite->colour : Fog(p.sprite->colour, p.depth);
        float fade =
            p.sprite->additive ? 1.0f - Smoothstep(env_.fogStart, env_.fogEnd, p.depth) : 1.0f;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Sprites test depth but never write it, so they hide behind meshes and ground but
                // overlap one another only by sort order.
                if (depth_[static_cast<size_t>(y) * width_ + x] < p.depth) continue;
                float dx = (x + 0.5f - p.sx) / p.r, dy = (y + 0.5f - p.sy) / p.r;
                float d2 = dx * dx + dy * dy;
                if (d2 >= 1) continue;
                // The falloff is (1 - d²)², where d is distance from the centre over the radius.
                // At half the radius, d² = 0.25 gives 0.5625 of opacity.
                float a = (1 - d2) * (1 - d2) * p.sprite->opacity;
                if (p.sprite->additive)
                    colour_.Add(x, y, c, a * fade);
                else
                    colour_.Blend(x, y, c, a);
            }
    }
}

Canvas Renderer::Finish() const {
    // Each output pixel from the 4 × 4 internal pixels around its 2 × 2 block, weighted
    // 1 3 3 1 along each axis (a tent filter): polygon edges step less than with the plain
    // 2 × 2 average, at almost no loss of detail in the 160 × 100 picture. Rows are
    // filtered across first, then the filtered rows down.
    static const float kWeight[4] = {1.0f / 8, 3.0f / 8, 3.0f / 8, 1.0f / 8};
    // Output pixel x reads internal pixels 2x-1 to 2x+2, clamped at the edges. For x = 0 that is
    // 0, 0, 1, 2, and the weights sum to 1.
    const int w = width_ / 2, h = height_ / 2;
    Canvas across(w, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (int i = 0; i < 4; ++i)
                sum += colour_.At(std::clamp(2 * x - 1 + i, 0, width_ - 1), y) * kWeight[i];
            across.At(x, y) = sum;
        }
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb sum;
            for (int j = 0; j < 4; ++j)
                sum += across.At(x, std::clamp(2 * y - 1 + j, 0, height_ - 1)) * kWeight[j];
            out.At(x, y) = sum;
        }
    return out;
}
