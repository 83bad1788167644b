#include "effects/blobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "effects/marching_cubes_table.h"
#include "png_out.h"

using namespace blobs;

namespace {

// Corner positions in the table's numbering (x = I offset, y = J offset, z = K offset).
constexpr int kCorner[8][3] = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0},
                               {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}};

int RowLength(int cubeCase) {
    int n = 0;
    while (n < 16 && MarchingCubesTriangles[cubeCase][n] >= 0) ++n;
    return n;
}

std::vector<uint32_t> Texture() {
    std::vector<uint32_t> t(256 * 256);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) t[v * 256 + u] = static_cast<uint32_t>(v) << 8 | u;
    return t;
}

constexpr uint32_t kUntouched = 0xDEAD00;

}  // namespace

// ---- The triangle table ----------------------------------------------------------------

TEST(MarchingCubesTable, KnownRowsAndTotal) {
    int triangles = 0;
    for (int c = 0; c < 256; ++c) {
        const int n = RowLength(c);
        ASSERT_EQ(n % 3, 0) << c;
        ASSERT_LE(n, 15) << c;
        for (int k = n; k < 16; ++k) ASSERT_EQ(MarchingCubesTriangles[c][k], -1) << c;
        for (int k = 0; k < n; ++k) ASSERT_LT(MarchingCubesTriangles[c][k], 12) << c;
        triangles += n / 3;
    }
    EXPECT_EQ(triangles, 820);
    EXPECT_EQ(RowLength(0), 0);
    EXPECT_EQ(RowLength(255), 0);
    const std::vector<int> row1(MarchingCubesTriangles[1], MarchingCubesTriangles[1] + 3);
    EXPECT_EQ(row1, (std::vector<int>{0, 8, 3}));
    const std::vector<int> row3(MarchingCubesTriangles[3], MarchingCubesTriangles[3] + 6);
    EXPECT_EQ(row3, (std::vector<int>{1, 8, 3, 9, 8, 1}));
}

// Every edge a row uses joins an inside and an outside corner, and every such edge is used.
TEST(MarchingCubesTable, EdgesSeparateInsideFromOutside) {
    for (int c = 0; c < 256; ++c) {
        std::set<int> used(MarchingCubesTriangles[c], MarchingCubesTriangles[c] + RowLength(c));
        std::set<int> crossing;
        for (int e = 0; e < 12; ++e) {
            const int a = MarchingCubesEdgeCorners[e][0], b = MarchingCubesEdgeCorners[e][1];
            if (((c >> a) & 1) != ((c >> b) & 1)) crossing.insert(e);
        }
        EXPECT_EQ(used, crossing) << "case " << c;
        // The complementary case cuts the same edges.
        EXPECT_EQ(crossing.empty(), RowLength(255 - c) == 0) << "case " << c;
    }
}

// Inside one cube the triangles form closed patches: every triangle side that does not lie
// on a cube face is shared by exactly two triangles, run in opposite directions; sides on a
// face belong to one triangle only.
TEST(MarchingCubesTable, PatchesAreClosedAndConsistentlyWound) {
    auto onFace = [](int e, int f) {
        std::set<int> corners = {MarchingCubesEdgeCorners[e][0], MarchingCubesEdgeCorners[e][1],
                                 MarchingCubesEdgeCorners[f][0], MarchingCubesEdgeCorners[f][1]};
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                if (std::all_of(corners.begin(), corners.end(),
                                [&](int k) { return kCorner[k][axis] == side; }))
                    return true;
            }
        }
        return false;
    };
    for (int c = 0; c < 256; ++c) {
        std::map<std::pair<int, int>, int> sides;
        const int8_t* row = MarchingCubesTriangles[c];
        for (int n = 0; n < RowLength(c); n += 3) {
            ASSERT_TRUE(row[n] != row[n + 1] && row[n + 1] != row[n + 2] && row[n] != row[n + 2]);
            ++sides[{row[n], row[n + 1]}];
            ++sides[{row[n + 1], row[n + 2]}];
            ++sides[{row[n + 2], row[n]}];
        }
        for (const auto& [side, count] : sides) {
            EXPECT_EQ(count, 1) << "case " << c;
            const bool reversed = sides.count({side.second, side.first}) != 0;
            EXPECT_EQ(reversed, !onFace(side.first, side.second))
                << "case " << c << " side " << side.first << "-" << side.second;
        }
    }
}

// Winding: with the edge midpoints of a unit cube, (b - a) x (c - a) of every triangle points
// towards the inside corners (along the gradient of the trilinear inside/outside field).
TEST(MarchingCubesTable, EveryTriangleFacesTheInside) {
    auto midpoint = [](int e, int axis) {
        return (kCorner[MarchingCubesEdgeCorners[e][0]][axis] +
                kCorner[MarchingCubesEdgeCorners[e][1]][axis]) /
               2.0;
    };
    for (int c = 1; c < 255; ++c) {
        const int8_t* row = MarchingCubesTriangles[c];
        for (int n = 0; n < RowLength(c); n += 3) {
            double p[3][3];
            for (int v = 0; v < 3; ++v)
                for (int axis = 0; axis < 3; ++axis) p[v][axis] = midpoint(row[n + v], axis);
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                      u[0] * w[1] - u[1] * w[0]};
            double centre[3];
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] = (p[0][axis] + p[1][axis] + p[2][axis]) / 3.0;
            double gradient[3] = {0, 0, 0};
            for (int k = 0; k < 8; ++k) {
                if (!((c >> k) & 1)) continue;
                double weight[3], sign[3];
                for (int axis = 0; axis < 3; ++axis) {
                    weight[axis] = kCorner[k][axis] ? centre[axis] : 1.0 - centre[axis];
                    sign[axis] = kCorner[k][axis] ? 1.0 : -1.0;
                }
                gradient[0] += sign[0] * weight[1] * weight[2];
                gradient[1] += weight[0] * sign[1] * weight[2];
                gradient[2] += weight[0] * weight[1] * sign[2];
            }
            const double dot =
                normal[0] * gradient[0] + normal[1] * gradient[1] + normal[2] * gradient[2];
            EXPECT_GT(dot, 0.0) << "case " << c << " triangle " << n / 3;
        }
    }
}

// ---- Field and edge vertices -----------------------------------------------------------

TEST(Blobs, ApproximateSquareRoot) {
    const std::pair<float, float> cases[] = {{1.0f, 1.0f},  {4.0f, 2.0f},  {0.5f, 0.75f},
                                             {0.25f, 0.5f}, {16.0f, 4.0f}, {2.0f, 1.5f}};
    for (const auto& [r2, root] : cases) EXPECT_EQ(ApproxSqrt(r2), root) << r2;
    for (float r2 = 0.01f; r2 < 1e6f; r2 *= 1.37f)
        EXPECT_NEAR(ApproxSqrt(r2), std::sqrt(r2), 0.07f * std::sqrt(r2)) << r2;
}

TEST(Blobs, GridRunsFromMinus115InEqualSteps) {
    EXPECT_EQ(GridCoordinate(0), -115.0f);
    float c = -115.0f;
    for (int n = 1; n < kGridSize; ++n) {
        c += 10.434783f;
        EXPECT_EQ(GridCoordinate(n), c);
    }
    EXPECT_NEAR(GridCoordinate(23), 125.0f, 0.001f);
}

TEST(Blobs, FieldGainAtSquaredDistanceHalfAndOne) {
    struct Case {
        float dx, dy;
        float gain;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1500.0f / 1.75f}, {1.0f, 0.0f, 750.0f}, {0.0f, 0.0f, 1500.0f}};
    for (const Case& c : cases) {
        CBlobs b;
        const int i = 7, j = 12, k = 3;
        b.AddBall(GridCoordinate(i) + c.dx, GridCoordinate(j) + c.dy, GridCoordinate(k), 1500.0f);
        EXPECT_FLOAT_EQ(b.FieldValue(i, j, k), c.gain);
        EXPECT_EQ(b.Inside(i, j, k), 1);
        // The decay keeps 0.8 of it and clears the flag until the next ball step.
        b.DecayField();
        EXPECT_FLOAT_EQ(b.FieldValue(i, j, k), c.gain * 0.8f);
        EXPECT_EQ(b.Inside(i, j, k), 0);
    }
}

TEST(Blobs, EdgeVertexPlacement) {
    struct Case {
        float vp, vq;
        float f;
    };
    // 150/50 halfway; 100/50 on the first point; both exactly 100 (zero over zero) on the
    // first point too; 50/250 a quarter of the way.
    const Case cases[] = {{150, 50, 0.5f}, {100, 50, 0.0f}, {100, 100, 0.0f}, {50, 250, 0.25f}};
    for (const Case& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            CBlobs b;  // normal accumulators all zero: the normals have no length
            const int i = 10, j = 11, k = 12;
            const int q[3] = {i + (axis == 0), j + (axis == 1), k + (axis == 2)};
            b.SetFieldValue(i, j, k, c.vp);
            b.SetFieldValue(q[0], q[1], q[2], c.vq);
            b.Polygonise();
            const int p = PointIndex(i, j, k);
            ASSERT_TRUE(b.EdgeValid(p, axis));
            const EdgeVertex& v = b.GetEdgeVertex(p, axis);
            const float expected[3] = {GridCoordinate(i), GridCoordinate(j), GridCoordinate(k)};
            const float position[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                const float want = expected[a] + (a == axis ? c.f * kGridSpacing : 0.0f);
                EXPECT_NEAR(position[a], want, 1e-4f) << c.vp << "/" << c.vq << " axis " << axis;
            }
            // A zero-length normal becomes a fixed unit normal facing the viewer.
            EXPECT_EQ(v.nx, 0.0f);
            EXPECT_EQ(v.ny, 0.0f);
            EXPECT_EQ(v.nz, -1.0f);
            const float s = 500.0f / (v.z + 500.0f);
            EXPECT_FLOAT_EQ(v.px, v.x * s);
            EXPECT_FLOAT_EQ(v.py, v.y * s);
            // Both ends on one side: no vertex.
            EXPECT_FALSE(b.EdgeValid(PointIndex(0, 0, 0), axis));
        }
    }
}

TEST(Blobs, NormalsAreUnitAndBlendedByPosition) {
    CBlobs b;
    b.AddBall(0.0f, 0.0f, 0.0f, 1500.0f);
    b.Polygonise();
    ASSERT_GT(b.TriangleCount(), 0);
    for (int n = 0; n < b.TriangleCount(); ++n) {
        const Triangle& t = b.GetTriangle(n);
        for (int e : {t.a, t.b, t.c}) {
            ASSERT_TRUE(b.EdgeValid(e / 3, e % 3));  // every used vertex was built this frame
            const EdgeVertex& v = b.GetEdgeVertex(e / 3, e % 3);
            EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f);
            // One ball at the origin: normals point away from it.
            EXPECT_GT(v.nx * v.x + v.ny * v.y + v.nz * v.z, 0.0f);
        }
    }
}

TEST(Blobs, NothingAtTheLevelMeansNoTriangles) {
    CBlobs b;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j)
            for (int k = 0; k < kGridSize; ++k) b.SetFieldValue(i, j, k, 99.99f);
    b.Polygonise();
    EXPECT_EQ(b.TriangleCount(), 0);
    std::vector<uint32_t> frame(320 * 200, kUntouched);
    const auto texture = Texture();
    b.DrawTriangles(frame.data(), texture.data(), 3.0f);
    EXPECT_TRUE(
        std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == kUntouched; }));
}

TEST(Blobs, TriangleListStopsAt20000) {
    // A checkerboard of inside points gives four triangles in each of the 12167 cubes.
    CBlobs b;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j)
            for (int k = 0; k < kGridSize; ++k)
                b.SetFieldValue(i, j, k, (i + j + k) % 2 ? 150.0f : 50.0f);
    b.Polygonise();
    EXPECT_EQ(b.TriangleCount(), kMaxTriangles);
    std::vector<int> order(b.DrawingOrder(), b.DrawingOrder() + kMaxTriangles);
    std::sort(order.begin(), order.end());
    for (int n = 0; n < kMaxTriangles; ++n) ASSERT_EQ(order[n], n);
    for (int n = 1; n < kMaxTriangles; ++n)
        ASSERT_GE(b.TriangleDepth(b.DrawingOrder()[n - 1]), b.TriangleDepth(b.DrawingOrder()[n]));
}

// ---- Sorting and drawing ----------------------------------------------------------------

TEST(Blobs, DepthSortFarthestFirst) {
    std::mt19937 random(5);
    std::vector<std::vector<float>> cases = {
        {}, {1.0f}, {1.0f, 2.0f}, {3.0f, 3.0f, 3.0f, 3.0f}, {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5}};
    std::vector<float> ascending(20000), equal(20000, 7.0f), noisy(20000);
    std::iota(ascending.begin(), ascending.end(), 0.0f);
    for (float& d : noisy) d = static_cast<float>(random() % 300) - 150.0f;
    cases.push_back(ascending);
    cases.push_back(equal);
    cases.push_back(noisy);
    for (const auto& depth : cases) {
        std::vector<int> order(depth.size());
        std::iota(order.begin(), order.end(), 0);
        DepthSort(order.data(), depth.data(), 0, static_cast<int>(order.size()) - 1);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t n = 0; n < sorted.size(); ++n) ASSERT_EQ(sorted[n], static_cast<int>(n));
        for (size_t n = 1; n < order.size(); ++n)
            ASSERT_GE(depth[order[n - 1]], depth[order[n]]) << depth.size();
    }
}

TEST(Blobs, BackFaceTest) {
    EXPECT_TRUE(FacesViewer(0, 0, 1, 0, 0, 1));     // cross product 1
    EXPECT_FALSE(FacesViewer(0, 0, 0, 1, 1, 0));    // b and c exchanged: -1
    EXPECT_FALSE(FacesViewer(0, 0, 5, 5, 10, 10));  // on one line
    EXPECT_FALSE(FacesViewer(3, 3, 3, 3, 3, 3));
    EXPECT_TRUE(FacesViewer(-8191, -8191, 8191, -8191, -8191, 8191));
}

TEST(Blobs, OnePixelSpanUsesTheLeftEdgesTexel) {
    const auto texture = Texture();
    std::vector<uint32_t> frame(320 * 200, kUntouched);
    DrawTexturedTriangle(40, 30, 40, 30, 40, 30, 9, 8, 7, 6, 5, 4, texture.data(), frame.data());
    int written = 0;
    for (uint32_t p : frame) written += p != kUntouched;
    EXPECT_EQ(written, 1);
    EXPECT_EQ(frame[30 * 320 + 40], texture[6 * 256 + 7]);
    // u = 256 (a normal pointing straight right) wraps to column 0.
    DrawTexturedTriangle(50, 60, 50, 60, 50, 60, 256, 3, 256, 3, 256, 3, texture.data(),
                         frame.data());
    EXPECT_EQ(frame[60 * 320 + 50], texture[3 * 256 + 0]);
}

TEST(Blobs, TriangleFillsItsInteriorWithAffineTexels) {
    const auto texture = Texture();
    std::vector<uint32_t> frame(320 * 200, kUntouched);
    // Texture coordinates equal to screen coordinates: every texel matches its pixel.
    DrawTexturedTriangle(10, 10, 110, 10, 10, 110, 10, 10, 110, 10, 10, 110, texture.data(),
                         frame.data());
    for (int y = 10; y <= 110; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = frame[y * 320 + x];
            if (x < 10 || x + y > 120 + 1) {
                ASSERT_EQ(p, kUntouched) << x << "," << y;
            } else if (x + y < 118) {
                ASSERT_NE(p, kUntouched) << x << "," << y;
                ASSERT_NEAR(static_cast<int>(p & 0xFF), x, 1) << x << "," << y;
                ASSERT_NEAR(static_cast<int>(p >> 8), y, 1) << x << "," << y;
            }
        }
    }
}

// The filler writes only inside a 320x200 frame: a frame with guard rows after it and a
// triangle reaching far below and to the right leave the guard and the far columns alone.
TEST(Blobs, TriangleNeverLeavesTheFrame) {
    const auto texture = Texture();
    const int triangles[][6] = {
        {300, 10, 1000, 15, 310, 20},      {-50, 150, 400, 180, 100, 400},
        {-500, -500, 900, 100, 160, 3000}, {0, 199, 319, 199, 160, 250},
        {-8191, -8191, 8191, 0, 0, 8191},  {319, 0, 330, 199, 400, 100},
        {-8191, 100, 8191, 101, 0, 8191},  {8191, -8191, -8191, 8191, 8191, 8191},
    };
    for (const auto& t : triangles) {
        std::vector<uint32_t> frame(320 * 220, kUntouched);
        DrawTexturedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], 0, 0, 255, 0, 0, 255,
                             texture.data(), frame.data());
        for (size_t n = 320 * 200; n < frame.size(); ++n) ASSERT_EQ(frame[n], kUntouched);
    }
    std::vector<uint32_t> frame(320 * 200, kUntouched);
    DrawTexturedTriangle(300, 10, 1000, 15, 310, 20, 0, 0, 0, 0, 0, 0, texture.data(),
                         frame.data());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(frame[y * 320 + x], kUntouched) << x << "," << y;
    EXPECT_NE(frame[15 * 320 + 319], kUntouched);

    // Beyond what 16.16 can step: refused rather than overflowed.
    std::vector<uint32_t> untouched(320 * 200, kUntouched);
    DrawTexturedTriangle(-20000, 0, 300, 100, 100, 150, 0, 0, 0, 0, 0, 0, texture.data(),
                         untouched.data());
    DrawTexturedTriangle(0, 0, 300, 100, 100, 150, 0, 0, 0, 0, 40000, 0, texture.data(),
                         untouched.data());
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(),
                            [](uint32_t p) { return p == kUntouched; }));
}

// Clipping keeps the stepping: a triangle hanging over the top or left edge shows exactly
// the pixels of the same triangle moved fully into view.
TEST(Blobs, ClippedTriangleMatchesTheVisibleOne) {
    const auto texture = Texture();
    const int base[6] = {30, 20, 150, 60, 70, 180};
    const int shifts[][2] = {{0, -100}, {-90, 0}, {-120, -150}, {0, -20}};
    std::vector<uint32_t> whole(320 * 200, kUntouched);
    DrawTexturedTriangle(base[0], base[1], base[2], base[3], base[4], base[5], 3, 250, 200, 17, 90,
                         120, texture.data(), whole.data());
    for (const auto& s : shifts) {
        std::vector<uint32_t> clipped(320 * 200, kUntouched);
        DrawTexturedTriangle(base[0] + s[0], base[1] + s[1], base[2] + s[0], base[3] + s[1],
                             base[4] + s[0], base[5] + s[1], 3, 250, 200, 17, 90, 120,
                             texture.data(), clipped.data());
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int wx = x - s[0], wy = y - s[1];
                const uint32_t expected = wx < 320 && wy < 200 ? whole[wy * 320 + wx] : kUntouched;
                ASSERT_EQ(clipped[y * 320 + x], expected)
                    << s[0] << "," << s[1] << " " << x << "," << y;
            }
        }
    }
}

// The trail can reach past the grid's outer faces (the ball passes 50 units from the front
// face); there the surface is closed with a cap on the face, not left open for the viewer to
// look into. Closed: every edge of the mesh is shared by exactly two triangles. Both
// polygonisers, and with the field's own values left as they were.
TEST(Blobs, SurfaceLeavingTheGridStaysClosed) {
    for (void (CBlobs::*polygonise)() : {&CBlobs::Polygonise, &CBlobs::PolygoniseReference}) {
        CBlobs b;
        b.AddBall(0.0f, 0.0f, -60.0f, 7500.0f);  // a trail's worth of strength near the front
        ASSERT_GE(b.FieldValue(12, 12, 0), 100.0f);
        (b.*polygonise)();
        EXPECT_GE(b.FieldValue(12, 12, 0), 100.0f);
        ASSERT_GT(b.TriangleCount(), 0);
        std::map<std::pair<int, int>, int> uses;
        for (int n = 0; n < b.TriangleCount(); ++n) {
            const Triangle& t = b.GetTriangle(n);
            for (auto [a, b] : {std::pair{t.a, t.b}, {t.b, t.c}, {t.c, t.a}})
                ++uses[{std::min(a, b), std::max(a, b)}];
        }
        int open = 0;
        for (const auto& [edge, count] : uses) open += count != 2;
        EXPECT_EQ(open, 0);
    }
}

// The show's own path, drawn at 10 frames a second: around 3.7 s the lump comes closest and
// reaches through the front face. Nothing inside its outline may be left undrawn.
TEST(Blobs, NoHoleWhereTheLumpComesClosest) {
    Surface frame(320, 200), texture(256, 256);
    std::fill(texture.Pixels(), texture.Pixels() + 65536, 0x808080u);
    CBlobs b;
    for (int f = 0; f <= 39; ++f) {
        std::fill(frame.Pixels(), frame.Pixels() + 64000, kUntouched);
        b.Draw(frame, texture, static_cast<float>(f) * 0.1f);
        if (f < 35) continue;
        int holes = 0;
        for (int y = 0; y < 200; ++y) {
            int first = 320, last = -1;
            for (int x = 0; x < 320; ++x)
                if (frame.At(x, y) != kUntouched) first = std::min(first, x), last = x;
            for (int x = first; x < last; ++x) holes += frame.At(x, y) == kUntouched;
        }
        EXPECT_LE(holes, 4) << "t " << f * 0.1f;  // a pixel's crack between triangles at most
    }
}

// ---- The whole frame --------------------------------------------------------------------

TEST(Blobs, FirstFrameIsSmallAroundTheCentre) {
    Surface frame(320, 200), texture(256, 256);
    std::fill(frame.Pixels(), frame.Pixels() + 64000, kUntouched);
    for (int n = 0; n < 65536; ++n) texture.Pixels()[n] = 0x010101u * (n & 0x7F) + 0x800000;
    CBlobs b;
    b.Draw(frame, texture, 0.0f);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (frame.At(x, y) == kUntouched) continue;
            ++drawn;
            // zoom 0.1: the grid's +-125 units project to at most about 17 pixels
            EXPECT_LE(std::abs(x - 160), 20) << x << "," << y;
            EXPECT_LE(std::abs(y - 100), 20) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(b.TriangleCount(), 0);
    EXPECT_EQ(frame.LockCount(), 0);
    EXPECT_EQ(texture.LockCount(), 0);
}

// The table's winding and the back-face test together keep the side of the surface that faces
// the viewer (normals towards -z) and drop the far side.
TEST(Blobs, KeptTrianglesFaceTheViewer) {
    CBlobs blob;
    blob.AddBall(10.0f, -20.0f, 5.0f, 1500.0f);
    blob.AddBall(10.0f, -20.0f, 5.0f, 1500.0f);
    blob.Polygonise();
    ASSERT_GT(blob.TriangleCount(), 100);
    const float zoom = 2.0f;
    float keptZ = 0, droppedZ = 0;
    int kept = 0, dropped = 0;
    for (int n = 0; n < blob.TriangleCount(); ++n) {
        const Triangle& t = blob.GetTriangle(n);
        const EdgeVertex& a = blob.GetEdgeVertex(t.a / 3, t.a % 3);
        const EdgeVertex& b = blob.GetEdgeVertex(t.b / 3, t.b % 3);
        const EdgeVertex& c = blob.GetEdgeVertex(t.c / 3, t.c % 3);
        auto sx = [&](const EdgeVertex& v) { return static_cast<int>(160 + zoom * v.px); };
        auto sy = [&](const EdgeVertex& v) { return static_cast<int>(100 + zoom * v.py); };
        const float nz = a.nz + b.nz + c.nz;
        if (FacesViewer(sx(a), sy(a), sx(b), sy(b), sx(c), sy(c))) {
            keptZ += nz, ++kept;
        } else {
            droppedZ += nz, ++dropped;
        }
    }
    ASSERT_GT(kept, 0);
    ASSERT_GT(dropped, 0);
    EXPECT_LT(keptZ / kept, -1.0f);  // three unit normals mostly towards the viewer
    EXPECT_GT(droppedZ / dropped, 0.5f);
}

TEST(Blobs, WrongSizesOrLocksDrawNothing) {
    Surface texture(256, 256);
    std::fill(texture.Pixels(), texture.Pixels() + 65536, 0xFFFFFFu);
    Surface wideFrame(320, 240), frame(320, 200), smallTexture(128, 128), locked(320, 200);
    locked.SetLockable(false);
    CBlobs b;
    const float before = b.FieldValue(5, 5, 5);
    b.Draw(wideFrame, texture, 4.0f);
    b.Draw(frame, smallTexture, 4.0f);
    b.Draw(locked, texture, 4.0f);
    EXPECT_EQ(b.FieldValue(5, 5, 5), before);
    for (const Surface* s : {&wideFrame, &frame, &locked})
        EXPECT_TRUE(std::all_of(s->Pixels(), s->Pixels() + s->Width() * s->Height(),
                                [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(frame.LockCount(), 0);
    EXPECT_EQ(texture.LockCount(), 0);
}

// Late in a long part the zoom is huge: coordinates are clamped and the frame filled safely.
TEST(Blobs, HugeZoomStaysInsideTheFrame) {
    Surface frame(320, 200), texture(256, 256);
    std::fill(texture.Pixels(), texture.Pixels() + 65536, 0x445566u);
    CBlobs b;
    for (float t : {100.0f, 1000.0f, 1e5f, 1e9f}) b.Draw(frame, texture, t);
    EXPECT_GT(b.TriangleCount(), 0);
    const float before = b.FieldValue(12, 12, 12);
    b.Draw(frame, texture, std::nanf(""));
    EXPECT_EQ(b.FieldValue(12, 12, 12), before);
}

// Pictures of the blob over a tunnel-like background with a chrome-like environment map,
// the part played at 60 frames per second.
TEST(Blobs, Pictures) {
    const std::string out = TestPictureDir();
    if (out.empty()) GTEST_SKIP() << "set KABLOTZ_TEST_PICTURES to write pictures";
    Surface texture(256, 256);
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) {
            const float x = (u - 128) / 128.0f, y = (v - 128) / 128.0f;
            const float r = std::min(1.0f, std::sqrt(x * x + y * y));
            // Sky above the horizon, dark ground below, a bright rim and a highlight.
            float sky = y < 0 ? 0.55f - 0.45f * y : 0.25f * (1.0f - y);
            sky += 0.6f * std::pow(r, 6.0f);
            const float spot =
                std::exp(-((x + 0.35f) * (x + 0.35f) + (y + 0.4f) * (y + 0.4f)) * 20);
            const auto level = [](float l) {
                return static_cast<uint32_t>(std::clamp(l, 0.0f, 1.0f) * 255);
            };
            texture.At(u, v) =
                level(sky * 0.85f + spot) << 16 | level(sky * 0.9f + spot) << 8 | level(sky + spot);
        }
    }
    CBlobs b;
    const float stops[] = {0.0f, 2.0f, 6.0f};
    int next = 0;
    for (int frameNumber = 0; next < 3; ++frameNumber) {
        const float t = frameNumber / 60.0f;
        Surface frame(320, 200);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const float dx = x - 160.0f, dy = y - 100.0f;
                const float r = std::sqrt(dx * dx + dy * dy) + 1.0f;
                const float angle = std::atan2(dy, dx);
                const int ring = static_cast<int>(2000.0f / r + t * 40.0f) & 31;
                const int spoke = static_cast<int>(angle * 40.7f) & 31;
                const float shade = std::min(1.0f, r / 160.0f);
                const int level = static_cast<int>((ring ^ spoke) * 4 * shade);
                frame.At(x, y) = static_cast<uint32_t>(level / 2) << 16 |
                                 static_cast<uint32_t>(level) << 8 | static_cast<uint32_t>(level);
            }
        }
        b.Draw(frame, texture, t);
        if (t >= stops[next]) {
            char name[64];
            std::snprintf(name, sizeof name, "blobs-%.0fs.png", stops[next]);
            EXPECT_TRUE(WritePng(out + name, frame));
            ++next;
        }
    }
}
