#include "models.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace {

const Rgb kGlass = Hex(0x1C2A3C);
const Rgb kTyre = Hex(0x151515);
const Rgb kRim = Hex(0x9A9A9A);
const Rgb kHeadlamp = Hex(0xFFF6C8);
const Rgb kTailLamp = Hex(0xE01010);

// A wheel on an axle along z, its outer face towards `outward` (±1): tyre, a rim of light and
// dark wedges (spokes) and a dark hub.
void AddWheel(Mesh& m, const Vec3& centre, float radius, float halfWidth, float outward) {
    const int sides = 14;
    Vec3 inner = centre - Vec3{0, 0, halfWidth * outward};
    Vec3 outer = centre + Vec3{0, 0, halfWidth * outward};
    m.AddCylinder(inner, outer, radius, sides, kTyre, kTyre);
    // The rim sits a little inside the tyre's outer face.
    Vec3 face = outer + Vec3{0, 0, 0.005f * outward};
    const float rim = radius * 0.64f, hub = radius * 0.2f;
    for (int i = 0; i < sides; ++i) {
        float a0 = 6.2831853f * i / sides, a1 = 6.2831853f * (i + 1) / sides;
        Vec3 p0 = face + Vec3{std::cos(a0) * rim, std::sin(a0) * rim, 0};
        Vec3 p1 = face + Vec3{std::cos(a1) * rim, std::sin(a1) * rim, 0};
        Vec3 h0 = face + Vec3{std::cos(a0) * hub, std::sin(a0) * hub, 0};
        Vec3 h1 = face + Vec3{std::cos(a1) * hub, std::sin(a1) * hub, 0};
        m.AddPolygon({h0, p0, p1, h1}, i % 2 ? kRim : kRim * 0.62f);
        m.AddTri(face, h0, h1, Hex(0x303034));
    }
}

void AddWheels(Mesh& m, float wheelbaseHalf, float trackHalf, float radius) {
    for (int i = 0; i < 4; ++i) {
        float x = (i & 1) ? wheelbaseHalf : -wheelbaseHalf;
        float side = (i & 2) ? 1.0f : -1.0f;
        AddWheel(m, {x, radius, trackHalf * side}, radius, 0.11f, side);
    }
}

// The body side's fill between a wheel arch (a half circle about the axle) and the box
// around it, on the plane z, so the arch reads round.
void AddArchFill(Mesh& m, float axleX, float axleY, float radius, float top, float z,
                 const Rgb& paint) {
    const int steps = 6;
    for (int half = 0; half < 2; ++half) {
        // Left half: angles from 180° to 90°, fanned from the box's top-left corner.
        float cornerX = half == 0 ? axleX - radius : axleX + radius;
        Vec3 corner{cornerX, top, z};
        for (int i = 0; i < steps; ++i) {
            float a0 = 3.14159265f * (half == 0 ? 1.0f - 0.5f * i / steps : 0.5f * i / steps);
            float a1 =
                3.14159265f * (half == 0 ? 1.0f - 0.5f * (i + 1) / steps : 0.5f * (i + 1) / steps);
            Vec3 p0{axleX + std::cos(a0) * radius, std::min(top, axleY + std::sin(a0) * radius), z};
            Vec3 p1{axleX + std::cos(a1) * radius, std::min(top, axleY + std::sin(a1) * radius), z};
            m.AddTri(corner, p0, p1, paint);
        }
    }
}

// Dents everything within `depth` metres behind the crushed nose: each corner is pushed by
// an amount that depends only on where it is, so triangles sharing a corner stay joined, and
// faces there darken like buckled metal.
void Crumple(Mesh& m, float nose, float depth, float amount) {
    auto weight = [&](float x) { return Clamp01((x - (nose - depth)) / depth); };
    for (Vec3& v : m.vertices) {
        const float k = weight(v.x) * amount;
        if (k <= 0) continue;
        const int ix = static_cast<int>(std::lround(v.x * 200)),
                  iy = static_cast<int>(std::lround(v.y * 200)),
                  iz = static_cast<int>(std::lround(v.z * 200));
        v.x -= 0.12f * k * HashUnit(ix * 7919 + iz, iy, 881);
        v.y += 0.22f * k * (HashUnit(ix * 7919 + iz, iy, 882) - 0.4f);
        v.z += 0.16f * k * (HashUnit(ix * 7919 + iz, iy, 883) - 0.5f);
    }
    for (Mesh::Tri& t : m.tris) {
        const float x = (m.vertices[t.a].x + m.vertices[t.b].x + m.vertices[t.c].x) / 3;
        const float k = weight(x) * amount;
        if (k > 0 && !t.glow) t.colour = t.colour * (1 - 0.45f * k * HashUnit(t.a, t.b, 884));
    }
}

}  // namespace

Mesh CrushedCarModel(const CarLook& look, float crush) {
    Mesh m;
    const float h = look.length * 0.5f, w = look.width * 0.5f;
    const float nose = h - crush;
    const float wheelbase = h * 0.62f, radius = 0.33f, arch = radius + 0.08f;
    const float sill = 0.26f, belt = 0.72f;
    // Upper body from the top of the arches to the bonnet and boot lines, with tumblehome.
    m.AddExtrusion({{-h + 0.02f, belt},
                    {nose + 0.02f, belt},
                    {nose - 0.22f, 0.86f + crush * 0.3f},
                    {-h + 0.12f, 0.93f},
                    {-h - 0.02f, 0.86f}},
                   -w, w, look.body, 0.06f);
    // Lower body in three pieces between the arches: nose, doors, tail.
    const float frontArch = std::min(wheelbase + arch, nose - 0.05f);
    m.AddExtrusion({{frontArch, sill + 0.06f},
                    {nose - 0.06f, sill + 0.06f},
                    {nose + 0.05f, 0.45f},
                    {nose + 0.02f, belt},
                    {frontArch, belt}},
                   -w, w, look.body);
    m.AddExtrusion({{-wheelbase + arch, sill},
                    {std::min(wheelbase - arch, frontArch), sill},
                    {std::min(wheelbase - arch, frontArch), belt},
                    {-wheelbase + arch, belt}},
                   -w + 0.02f, w - 0.02f, look.body);
    m.AddExtrusion({{-h + 0.02f, sill + 0.08f},
                    {-wheelbase - arch, sill + 0.08f},
                    {-wheelbase - arch, belt},
                    {-h + 0.02f, belt},
                    {-h - 0.06f, 0.5f}},
                   -w, w, look.body);
    // Arch edges, and dark wheel wells behind the wheels.
    for (float axle : {wheelbase, -wheelbase}) {
        if (axle > 0 && crush > 0.5f) continue;
        for (float side : {-1.0f, 1.0f}) {
            AddArchFill(m, axle, radius, arch, belt, side * w, look.body);
            m.AddPolygon({{axle - arch, sill, side * (w - 0.32f)},
                          {axle + arch, sill, side * (w - 0.32f)},
                          {axle + arch, belt, side * (w - 0.32f)},
                          {axle - arch, belt, side * (w - 0.32f)}},
                         Hex(0x0C0C0E));
        }
    }
    // Bumpers and the sill trim, dark plastic.
    const Rgb trim = Hex(0x26282C);
    m.AddBox({nose - 0.02f, sill + 0.06f, -w + 0.04f}, {nose + 0.09f, 0.44f, w - 0.04f}, trim);
    m.AddBox({-h - 0.1f, sill + 0.1f, -w + 0.04f}, {-h + 0.05f, 0.46f, w - 0.04f}, trim);
    m.AddBox({-wheelbase + arch, sill - 0.02f, -w - 0.01f},
             {std::min(wheelbase - arch, frontArch), sill + 0.1f, w + 0.01f}, trim);
    // Glasshouse and roof: windscreen and rear screen raked, dark glass, body-coloured pillars.
    const float roofBack = look.estate ? -h + 0.14f : -h * 0.58f;
    const float glassBack = look.estate ? -h + 0.06f : -h * 0.74f;
    const float screen = h * 0.42f - crush * 0.5f;
    // A hard hit crazes the glass white.
    const Rgb glass = crush > 0.4f ? Hex(0x9AA4B0) : kGlass;
    m.AddExtrusion({{glassBack, 0.9f}, {screen, 0.9f}, {h * 0.1f, 1.36f}, {roofBack, 1.38f}},
                   -w + 0.09f, w - 0.09f, glass, 0.12f);
    m.AddExtrusion({{roofBack + 0.02f, 1.36f},
                    {h * 0.12f, 1.35f},
                    {h * 0.08f, 1.43f},
                    {roofBack + 0.06f, 1.44f}},
                   -w + 0.2f, w - 0.2f, look.body);
    // B pillars between the side windows.
    for (float side : {-1.0f, 1.0f}) {
        float z = side * (w - 0.09f - 0.06f) + side * 0.012f;
        float bx = look.estate ? -h * 0.12f : -h * 0.1f;
        m.AddPolygon({{bx - 0.07f, 0.92f, z},
                      {bx + 0.07f, 0.92f, z},
                      {bx + 0.05f, 1.36f, z - side * 0.1f},
                      {bx - 0.05f, 1.36f, z - side * 0.1f}},
                     look.body * 0.8f);
    }
    if (look.stripes) {
        m.AddBox({-h + 0.2f, 0.93f, -0.3f}, {nose - 0.35f, 0.95f, -0.12f}, look.stripe);
        m.AddBox({-h + 0.2f, 0.93f, 0.12f}, {nose - 0.35f, 0.95f, 0.3f}, look.stripe);
        m.AddBox({-wheelbase + arch, 0.45f, -w - 0.012f},
                 {std::min(wheelbase - arch, frontArch), 0.62f, w + 0.012f}, look.stripe);
    }
    if (look.spoiler) {
        m.AddBox({-h - 0.05f, 1.02f, -w + 0.05f}, {-h + 0.3f, 1.06f, w - 0.05f}, look.stripe);
        m.AddBox({-h + 0.05f, 0.9f, -w + 0.1f}, {-h + 0.15f, 1.02f, -w + 0.2f}, kTyre);
        m.AddBox({-h + 0.05f, 0.9f, w - 0.2f}, {-h + 0.15f, 1.02f, w - 0.1f}, kTyre);
    }
    if (look.roofLamps)
        for (int i = 0; i < 4; ++i) {
            float z = -0.55f + 0.37f * i;
            m.AddBox({h * 0.05f, 1.44f, z - 0.1f}, {h * 0.05f + 0.12f, 1.58f, z + 0.1f}, kHeadlamp);
        }
    // Lamps and grille: headlamps glow at the nose (until it is crushed), tail lamps wrap
    // round the back corners.
    if (crush < 0.3f) {
        for (float side : {-1.0f, 1.0f}) {
            float zi = side * (w - 0.44f), zo = side * (w - 0.08f);
            m.AddPolygon({{nose + 0.03f, 0.52f, std::min(zi, zo)},
                          {nose + 0.03f, 0.52f, std::max(zi, zo)},
                          {nose + 0.0f, 0.68f, std::max(zi, zo)},
                          {nose + 0.0f, 0.68f, std::min(zi, zo)}},
                         kHeadlamp, true);
        }
        m.AddPolygon({{nose + 0.035f, 0.5f, -w + 0.48f},
                      {nose + 0.035f, 0.5f, w - 0.48f},
                      {nose + 0.005f, 0.66f, w - 0.48f},
                      {nose + 0.005f, 0.66f, -w + 0.48f}},
                     Hex(0x141418));
    }
    for (float side : {-1.0f, 1.0f}) {
        float zi = side * (w - 0.42f), zo = side * (w - 0.06f);
        m.AddPolygon({{-h - 0.03f, 0.6f, std::min(zi, zo)},
                      {-h - 0.03f, 0.6f, std::max(zi, zo)},
                      {-h - 0.01f, 0.8f, std::max(zi, zo)},
                      {-h - 0.01f, 0.8f, std::min(zi, zo)}},
                     kTailLamp, true);
        m.AddPolygon({{-h + 0.02f, 0.6f, side * (w + 0.005f)},
                      {-h + 0.22f, 0.6f, side * (w + 0.005f)},
                      {-h + 0.22f, 0.8f, side * (w + 0.005f)},
                      {-h + 0.02f, 0.8f, side * (w + 0.005f)}},
                     kTailLamp, true);
    }
    // The estate's tall tail lamps run up the rear pillars to the roof, and roof rails run
    // along its length.
    if (look.estate)
        for (float side : {-1.0f, 1.0f}) {
            m.AddBox({-h + 0.25f, 1.44f, side * (w - 0.24f) - 0.04f},
                     {h * 0.08f, 1.53f, side * (w - 0.24f) + 0.04f}, trim);
            m.AddPolygon({{-h - 0.01f, 0.8f, side * (w - 0.04f)},
                          {-h - 0.01f, 0.8f, side * (w - 0.26f)},
                          {-h + 0.03f, 1.34f, side * (w - 0.3f)},
                          {-h + 0.03f, 1.34f, side * (w - 0.1f)}},
                         kTailLamp, true);
            m.AddPolygon({{-h + 0.02f, 0.8f, side * (w + 0.005f)},
                          {-h + 0.14f, 0.8f, side * (w + 0.005f)},
                          {-h + 0.16f, 1.34f, side * (w - 0.08f)},
                          {-h + 0.04f, 1.34f, side * (w - 0.08f)}},
                         kTailLamp, true);
        }
    AddWheels(m, wheelbase, w - 0.17f, radius);
    if (crush > 0) Crumple(m, nose, 1.1f, std::min(1.0f, crush / 0.8f));
    return m;
}

Mesh CarModel(const CarLook& look) {
    return CrushedCarModel(look, 0);
}

Mesh JetModel(const Rgb& camo, const Rgb& belly) {
    Mesh m;
    const Rgb dark = Hex(0x2A2A2E);
    // Fuselage: an octagonal tube, a pointed nose and a dark exhaust.
    m.AddCylinder({-6.0f, 0, 0}, {3.5f, 0, 0}, 0.85f, 8, camo, dark);
    for (int i = 0; i < 8; ++i) {
        float a0 = 6.2831853f * i / 8, a1 = 6.2831853f * (i + 1) / 8;
        Vec3 p0{3.5f, std::sin(a0) * 0.85f, std::cos(a0) * 0.85f};
        Vec3 p1{3.5f, std::sin(a1) * 0.85f, std::cos(a1) * 0.85f};
        m.AddTri(p0, p1, {7.2f, -0.1f, 0}, i < 4 ? camo : belly);
    }
    m.AddCylinder({-6.6f, 0, 0}, {-5.9f, 0, 0}, 0.6f, 8, dark, Hex(0xFF9030));
    // Bubble canopy of tinted glass on a dark frame, a spine behind it to the fins.
    m.AddExtrusion({{0.6f, 0.62f}, {3.7f, 0.62f}, {2.4f, 1.3f}, {1.0f, 1.32f}}, -0.44f, 0.44f,
                   Hex(0x7AA8D0), 0.18f);
    m.AddBox({1.7f, 0.62f, -0.46f}, {1.8f, 1.3f, 0.46f}, dark);
    m.AddExtrusion({{-5.2f, 0.7f}, {0.7f, 0.7f}, {0.5f, 1.05f}, {-4.0f, 0.95f}}, -0.3f, 0.3f, camo,
                   0.1f);
    // Intakes either side of the cockpit: square mouths with dark throats.
    for (float side : {-1.0f, 1.0f}) {
        m.AddBox({-3.2f, -0.45f, side * 0.75f - 0.3f}, {1.4f, 0.35f, side * 0.75f + 0.3f}, camo);
        m.AddPolygon({{1.42f, -0.4f, side * 0.75f - 0.26f},
                      {1.42f, -0.4f, side * 0.75f + 0.26f},
                      {1.42f, 0.3f, side * 0.75f + 0.26f},
                      {1.42f, 0.3f, side * 0.75f - 0.26f}},
                     Hex(0x0A0A0C), true);
    }
    // Delta wings, as thin double-sided plates.
    for (int side = -1; side <= 1; side += 2) {
        float s = static_cast<float>(side);
        Vec3 root0{1.5f, -0.1f, 0.7f * s}, root1{-5.2f, -0.1f, 0.7f * s},
            tip{-4.6f, -0.2f, 6.2f * s};
        m.AddTri(root0, root1, tip, camo);
        m.AddTri(root0 + Vec3{0, -0.12f, 0}, root1 + Vec3{0, -0.12f, 0}, tip + Vec3{0, -0.05f, 0},
                 belly);
        // Tailplanes.
        m.AddTri({-4.4f, 0.0f, 0.6f * s}, {-6.3f, 0.0f, 0.6f * s}, {-6.1f, 0.0f, 2.8f * s}, camo);
        // Twin fins, leaning out.
        m.AddTri({-3.6f, 0.6f, 0.45f * s}, {-6.3f, 0.6f, 0.45f * s}, {-6.2f, 3.0f, 1.0f * s}, camo);
        // Navigation lamps at the wingtips: red to port, green to starboard.
        m.AddTri(tip, tip + Vec3{0.4f, 0, -0.2f * s}, tip + Vec3{0.1f, 0.05f, -0.3f * s},
                 side < 0 ? Hex(0xFF2020) : Hex(0x20FF40), true);
    }
    return m;
}

Mesh SpeedboatModel(const Rgb& hull, const Rgb& stripe) {
    Mesh m;
    // A deep-V planing hull: flat transom at the stern (x = -3), full beam amidships, the
    // sheer rising to a sharp bow at x = 3.5. Points per side: sheer (deck edge), chine and
    // keel; the topsides carry a stripe band below the sheer.
    const Rgb bottom = Hex(0x8A2620);  // antifouling red
    const Rgb deck = Hex(0xE8E0CC);
    struct Station {
        float x, sheerY, beam, chineY, chineBeam, keelY;
    };
    const Station st[] = {
        {-3.0f, 1.0f, 1.1f, 0.36f, 1.02f, 0.05f},
        {0.8f, 1.02f, 1.12f, 0.36f, 1.0f, 0.02f},
        {2.4f, 1.08f, 0.8f, 0.52f, 0.62f, 0.2f},
        {3.5f, 1.14f, 0.0f, 0.9f, 0.0f, 0.86f},
    };
    auto sheer = [&](int i, float side) { return Vec3{st[i].x, st[i].sheerY, st[i].beam * side}; };
    auto chine = [&](int i, float side) {
        return Vec3{st[i].x, st[i].chineY, st[i].chineBeam * side};
    };
    auto band = [&](int i, float side) { return Lerp(sheer(i, side), chine(i, side), 0.38f); };
    auto keel = [&](int i) { return Vec3{st[i].x, st[i].keelY, 0}; };
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i) {
            m.AddPolygon({sheer(i, side), sheer(i + 1, side), band(i + 1, side), band(i, side)},
                         stripe);
            m.AddPolygon({band(i, side), band(i + 1, side), chine(i + 1, side), chine(i, side)},
                         hull);
            m.AddPolygon({chine(i, side), chine(i + 1, side), keel(i + 1), keel(i)}, bottom);
        }
    // Transom and deck.
    m.AddPolygon({sheer(0, -1), sheer(0, 1), chine(0, 1), keel(0), chine(0, -1)}, hull * 0.85f);
    m.AddPolygon({sheer(0, -1), sheer(1, -1), sheer(2, -1), sheer(3, 1), sheer(2, 1), sheer(1, 1),
                  sheer(0, 1)},
                 deck);
    // Foredeck stripe along the centre line.
    m.AddPolygon({{0.9f, 1.035f, -0.12f},
                  {3.3f, 1.125f, -0.03f},
                  {3.3f, 1.125f, 0.03f},
                  {0.9f, 1.035f, 0.12f}},
                 stripe);
    // Cockpit: a dark well with two seats behind a raked, framed windscreen.
    m.AddBox({-2.2f, 0.98f, -0.8f}, {0.3f, 1.04f, 0.8f}, Hex(0x30302E));
    m.AddExtrusion({{0.75f, 1.03f}, {0.35f, 1.52f}, {0.25f, 1.52f}, {0.62f, 1.03f}}, -0.86f, 0.86f,
                   Hex(0x303438), 0.12f);
    m.AddPolygon(
        {{0.7f, 1.06f, -0.8f}, {0.7f, 1.06f, 0.8f}, {0.33f, 1.5f, 0.7f}, {0.33f, 1.5f, -0.7f}},
        Hex(0x8CB8D8), true);
    for (float z : {-0.4f, 0.4f}) {
        m.AddBox({-0.9f, 1.04f, z - 0.28f}, {-0.3f, 1.3f, z + 0.28f}, Hex(0xC02018));
        m.AddBox({-1.0f, 1.04f, z - 0.28f}, {-0.85f, 1.65f, z + 0.28f}, Hex(0xC02018));
    }
    // Outboard engine on the transom: cowling, leg and a lit logo stripe.
    m.AddExtrusion({{-3.7f, 1.05f}, {-3.05f, 1.05f}, {-3.05f, 1.75f}, {-3.55f, 1.8f}}, -0.3f, 0.3f,
                   Hex(0x18181C));
    m.AddBox({-3.5f, 0.15f, -0.08f}, {-3.15f, 1.05f, 0.08f}, Hex(0x2A2A2E));
    m.AddBox({-3.72f, 1.45f, -0.31f}, {-3.08f, 1.55f, 0.31f}, stripe);
    // Driver: red suit, white helmet with a dark visor.
    m.AddBox({-0.75f, 1.3f, -0.62f}, {-0.4f, 1.8f, -0.18f}, Hex(0xE04010));
    m.AddBox({-0.7f, 1.8f, -0.54f}, {-0.38f, 2.08f, -0.26f}, Hex(0xF4F4F4));
    m.AddBox({-0.4f, 1.88f, -0.5f}, {-0.36f, 1.98f, -0.3f}, Hex(0x101018));
    return m;
}

Mesh ConcreteBlock(const Rgb& paint) {
    Mesh m;
    m.AddExtrusion({{-0.3f, 0}, {0.3f, 0}, {0.12f, 0.9f}, {-0.12f, 0.9f}}, -1.0f, 1.0f, paint);
    // Turned so its length runs along z; x is its thickness.
    return m;
}

Mesh BarrierModel(float length) {
    Mesh m;
    int blocks = static_cast<int>(length / 2.0f);
    for (int i = 0; i < blocks; ++i) {
        Pose p;
        p.position = {0, 0, -length * 0.5f + 1.0f + i * 2.0f};
        m.Append(ConcreteBlock(i % 2 ? Hex(0xE8E8E0) : Hex(0xD02020)), p);
    }
    return m;
}

Mesh RampModel(float length, float width, float height, const Rgb& colour) {
    Mesh m;
    // The running surface in planks of two shades with dark gaps, hazard blocks along both
    // edges and a white lip; the sides show the frame, darker, with a diagonal strut.
    const int planks = std::max(4, static_cast<int>(length / 0.35f));
    const float half = width * 0.5f, edge = std::min(0.25f, width * 0.12f);
    auto y = [&](float x) { return height * x / length; };
    for (int i = 0; i < planks; ++i) {
        float x0 = length * i / planks, x1 = length * (i + 1) / planks;
        float gap = (x1 - x0) * 0.15f;
        Rgb wood = i == planks - 1 ? Hex(0xF0F0EC) : colour * (i % 2 ? 1.0f : 0.84f);
        m.AddPolygon({{x0, y(x0), -half},
                      {x0 + gap, y(x0 + gap), -half},
                      {x0 + gap, y(x0 + gap), half},
                      {x0, y(x0), half}},
                     colour * 0.35f);
        m.AddPolygon({{x0 + gap, y(x0 + gap), -half + edge},
                      {x1, y(x1), -half + edge},
                      {x1, y(x1), half - edge},
                      {x0 + gap, y(x0 + gap), half - edge}},
                     wood);
        for (float side : {-1.0f, 1.0f}) {
            float zo = side * half, zi = side * (half - edge);
            m.AddPolygon({{x0, y(x0) + 0.005f, std::min(zo, zi)},
                          {x1, y(x1) + 0.005f, std::min(zo, zi)},
                          {x1, y(x1) + 0.005f, std::max(zo, zi)},
                          {x0, y(x0) + 0.005f, std::max(zo, zi)}},
                         (i / 2) % 2 ? Hex(0xD02020) : Hex(0xF0F0F0));
        }
    }
    const Rgb frame = colour * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        float z = side * half;
        m.AddTri({0, 0, z}, {length, 0, z}, {length, height, z}, frame);
        m.AddPolygon({{length * 0.35f, 0.01f, z + side * 0.01f},
                      {length * 0.45f, 0.01f, z + side * 0.01f},
                      {length, height * 0.9f, z + side * 0.01f},
                      {length, height * 0.78f, z + side * 0.01f}},
                     colour * 0.3f);
    }
    m.AddPolygon(
        {{length, 0, -half}, {length, 0, half}, {length, height, half}, {length, height, -half}},
        frame * 0.8f);
    return m;
}

Mesh TyreStackModel() {
    Mesh m;
    for (int i = 0; i < 4; ++i)
        m.AddCylinder({0, 0.25f * i, 0}, {0, 0.25f * i + 0.24f, 0}, 0.36f, 8, Hex(0x181818),
                      i % 2 ? Hex(0xE0E0E0) : Hex(0x282828));
    return m;
}

Mesh BoxTruckModel(const Rgb& cab, const Rgb& box) {
    Mesh m;
    m.AddExtrusion({{2.0f, 0.5f}, {3.5f, 0.5f}, {3.5f, 1.6f}, {3.2f, 2.6f}, {2.0f, 2.6f}}, -1.2f,
                   1.2f, cab);
    m.AddBox({3.25f, 1.7f, -1.1f}, {3.45f, 2.4f, 1.1f}, kGlass);
    m.AddBox({-4.0f, 0.6f, -1.25f}, {1.9f, 3.2f, 1.25f}, box);
    m.AddBox({-4.0f, 0.45f, -1.0f}, {3.4f, 0.65f, 1.0f}, Hex(0x303030));
    for (int i = 0; i < 3; ++i) {
        float x = i == 0 ? 2.7f : (i == 1 ? -1.8f : -3.0f);
        AddWheel(m, {x, 0.48f, -1.12f}, 0.48f, 0.15f, -1.0f);
        AddWheel(m, {x, 0.48f, 1.12f}, 0.48f, 0.15f, 1.0f);
    }
    return m;
}

Mesh PineTreeModel(float height) {
    Mesh m;
    m.AddCylinder({0, 0, 0}, {0, height * 0.3f, 0}, height * 0.05f, 5, Hex(0x4A3020),
                  Hex(0x4A3020));
    const Rgb green = Hex(0x1E4A24);
    for (int layer = 0; layer < 3; ++layer) {
        float base = height * (0.25f + 0.22f * layer), top = base + height * 0.45f;
        float r = height * (0.32f - 0.08f * layer);
        for (int i = 0; i < 6; ++i) {
            float a0 = 6.2831853f * i / 6, a1 = 6.2831853f * (i + 1) / 6;
            m.AddTri({std::cos(a0) * r, base, std::sin(a0) * r},
                     {std::cos(a1) * r, base, std::sin(a1) * r}, {0, top, 0},
                     i % 2 ? green : green * 0.8f);
        }
    }
    return m;
}

Mesh MotorbikeModel(const Rgb& tank) {
    Mesh m;
    // Knobbly wheels, forks raked back from the bars, a tank and seat, the engine block and
    // a pipe sweeping up to the tail.
    AddWheel(m, {0.78f, 0.34f, 0}, 0.34f, 0.07f, 1.0f);
    AddWheel(m, {-0.72f, 0.34f, 0}, 0.34f, 0.08f, 1.0f);
    m.AddPolygon(
        {{0.74f, 0.34f, 0.09f}, {0.8f, 0.34f, 0.09f}, {0.52f, 1.05f, 0.09f}, {0.46f, 1.05f, 0.09f}},
        kRim);
    m.AddPolygon({{0.74f, 0.34f, -0.09f},
                  {0.8f, 0.34f, -0.09f},
                  {0.52f, 1.05f, -0.09f},
                  {0.46f, 1.05f, -0.09f}},
                 kRim);
    m.AddBox({0.44f, 1.02f, -0.38f}, {0.52f, 1.07f, 0.38f}, Hex(0x202020));
    m.AddExtrusion({{-0.2f, 0.8f}, {0.5f, 0.8f}, {0.45f, 1.0f}, {-0.1f, 1.02f}}, -0.17f, 0.17f,
                   tank);
    m.AddExtrusion({{-0.9f, 0.84f}, {-0.15f, 0.86f}, {-0.15f, 0.95f}, {-0.85f, 0.96f}}, -0.14f,
                   0.14f, Hex(0x181818));
    m.AddBox({-0.3f, 0.38f, -0.15f}, {0.25f, 0.8f, 0.15f}, Hex(0x3A3A40));
    m.AddExtrusion({{0.3f, 0.55f}, {0.5f, 0.55f}, {0.4f, 0.9f}, {0.3f, 0.9f}}, -0.16f, 0.16f,
                   tank * 0.9f);  // number board
    m.AddCylinder({0.1f, 0.4f, 0.18f}, {-0.8f, 0.85f, 0.18f}, 0.05f, 6, kRim, kRim);
    // Rider standing on the pegs, leaning forward: boots, legs, body, arms to the bars,
    // helmet with a visor.
    const Rgb suit = Hex(0x20304A), boots = Hex(0x101010);
    for (float side : {-1.0f, 1.0f}) {
        float z = side * 0.16f;
        m.AddBox({-0.12f, 0.38f, z - 0.06f}, {0.08f, 0.62f, z + 0.06f}, boots);
        m.AddCylinder({-0.02f, 0.6f, z}, {-0.2f, 1.0f, z}, 0.08f, 6, suit, suit);
        m.AddCylinder({-0.2f, 1.0f, z}, {-0.35f, 1.05f, z}, 0.09f, 6, suit, suit);
        m.AddCylinder({0.05f, 1.45f, z * 1.3f}, {0.45f, 1.07f, side * 0.3f}, 0.06f, 6, suit, suit);
    }
    m.AddExtrusion({{-0.4f, 1.0f}, {-0.2f, 0.98f}, {0.18f, 1.45f}, {-0.05f, 1.55f}}, -0.19f, 0.19f,
                   Hex(0xE0E4EA));                                             // jersey
    m.AddCylinder({0.1f, 1.55f, 0}, {0.38f, 1.68f, 0}, 0.15f, 8, tank, tank);  // helmet
    m.AddBox({0.36f, 1.58f, -0.1f}, {0.42f, 1.66f, 0.1f}, Hex(0x101018));
    return m;
}
