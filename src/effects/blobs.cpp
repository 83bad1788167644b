#include "effects/blobs.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "effects/marching_cubes_table.h"

namespace blobs {

constexpr int kEdges = kPoints * 3;

// One CBlobs object's working state, allocated once with the object.
struct WorkingState {
    // The field. inside: value >= 100 after this frame's ball step.
    float value[kPoints];
    uint8_t inside[kPoints];
    float accumX[kPoints];
    float accumY[kPoints];
    float accumZ[kPoints];

    // Edge vertices: one per grid point and axis towards an existing neighbour. The record is
    // only written where the iso-surface crosses the edge.
    uint8_t edgeValid[kEdges];
    EdgeVertex edgeVertex[kEdges];

    Triangle triangles[kMaxTriangles];
    float depth[kMaxTriangles];
    int order[kMaxTriangles];
    // The depths in drawing order while sorting.
    float sortKey[kMaxTriangles];
    int triangleCount;
};

namespace {

// Index steps to the neighbour along x (i), y (j) and z (k).
constexpr int kAxisStride[3] = {kGridSize * kGridSize, kGridSize, 1};

struct GridCoordinates {
    float value[kGridSize];
    GridCoordinates() {
        float c = kGridStart;
        for (float& v : value) {
            v = c;
            c += kGridSpacing;
        }
    }
};
const GridCoordinates g_coord;

// Cube edge -> grid point offset from the cube's lowest corner and the axis of the edge.
struct CubeEdge {
    int di, dj, dk, axis;
};
constexpr CubeEdge kCubeEdges[12] = {
    {0, 0, 1, 0}, {1, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 2}, {0, 1, 1, 0}, {1, 1, 0, 2},
    {0, 1, 0, 0}, {0, 1, 0, 2}, {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 0, 1},
};
// Edge-vertex index offset of each cube edge from the cube's lowest corner.
constexpr int CubeEdgeOffset(const CubeEdge& e) {
    return ((e.di * kGridSize + e.dj) * kGridSize + e.dk) * 3 + e.axis;
}
constexpr int kCubeEdgeOffset[12] = {
    CubeEdgeOffset(kCubeEdges[0]), CubeEdgeOffset(kCubeEdges[1]),  CubeEdgeOffset(kCubeEdges[2]),
    CubeEdgeOffset(kCubeEdges[3]), CubeEdgeOffset(kCubeEdges[4]),  CubeEdgeOffset(kCubeEdges[5]),
    CubeEdgeOffset(kCubeEdges[6]), CubeEdgeOffset(kCubeEdges[7]),  CubeEdgeOffset(kCubeEdges[8]),
    CubeEdgeOffset(kCubeEdges[9]), CubeEdgeOffset(kCubeEdges[10]), CubeEdgeOffset(kCubeEdges[11]),
};
// Point offset of each cube corner, in the order of the case number's bits.
constexpr int kCornerOffset[8] = {
    PointIndex(0, 0, 1), PointIndex(1, 0, 1), PointIndex(1, 0, 0), PointIndex(0, 0, 0),
    PointIndex(0, 1, 1), PointIndex(1, 1, 1), PointIndex(1, 1, 0), PointIndex(0, 1, 0),
};

// Grid points on the outer faces of the grid. The ball's trail can reach past the grid's
// front face (the ball comes within 50 units of it and the surface reaches some 70 units
// out); marching cubes would leave the surface open where it leaves the grid, and the
// viewer would see through the lump into its back. For the surface, face points therefore
// count as just outside, which closes it with a cap on the face; the field itself, which
// carries the trail into the next frames, keeps its values.
struct GridFaces {
    uint8_t face[kPoints];
    GridFaces() {
        for (int i = 0; i < kGridSize; ++i)
            for (int j = 0; j < kGridSize; ++j)
                for (int k = 0; k < kGridSize; ++k) {
                    auto edge = [](int n) { return n == 0 || n == kGridSize - 1; };
                    face[PointIndex(i, j, k)] = edge(i) || edge(j) || edge(k);
                }
    }
};
const GridFaces g_faces;
constexpr float kJustOutside = 99.9999f;

// A point's value as the surface sees it.
inline float SurfaceValue(const WorkingState& s, int p) {
    return g_faces.face[p] && s.value[p] >= kJustOutside ? kJustOutside : s.value[p];
}

void CloseGridFaces(WorkingState& s) {
    for (int p = 0; p < kPoints; ++p)
        if (g_faces.face[p]) s.inside[p] = 0;
}

void BuildEdgeVertex(WorkingState& s, int p, int axis, int q, int i, int j, int k) {
    const float vp = SurfaceValue(s, p);
    const float vq = SurfaceValue(s, q);
    const int e = p * 3 + axis;
    if ((vp < kIsoLevel && vq < kIsoLevel) || (vp > kIsoLevel && vq > kIsoLevel)) {
        s.edgeValid[e] = 0;
        return;
    }
    // Fraction of the way from p to q where the field crosses the iso-level. Both ends exactly
    // on the level would divide zero by zero: the vertex then sits on p.
    const float dp = vp - kIsoLevel;
    const float span = (vq - kIsoLevel) - dp;
    const float f = span != 0.0f ? std::fabs(dp / span) : 0.0f;

    EdgeVertex& v = s.edgeVertex[e];
    float nx = (1.0f - f) * s.accumX[p] + f * s.accumX[q];
    float ny = (1.0f - f) * s.accumY[p] + f * s.accumY[q];
    float nz = (1.0f - f) * s.accumZ[p] + f * s.accumZ[q];
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.0f) {
        nx /= length;
        ny /= length;
        nz /= length;
    } else {
        // No direction to go by: face the viewer, which samples the texture's centre.
        nx = 0.0f;
        ny = 0.0f;
        nz = -1.0f;
    }
    v.nx = nx;
    v.ny = ny;
    v.nz = nz;
    float position[3] = {g_coord.value[i], g_coord.value[j], g_coord.value[k]};
    position[axis] += f * kGridSpacing;
    v.x = position[0];
    v.y = position[1];
    v.z = position[2];
    // Projection: the viewer sits 500 units in front of the grid's centre plane.
    const float scale = kPerspective / (v.z + kPerspective);
    v.px = v.x * scale;
    v.py = v.y * scale;
    s.edgeValid[e] = 1;
}

void BuildEdgeVerticesReference(WorkingState& s) {
    for (int i = 0; i < kGridSize; ++i) {
        for (int j = 0; j < kGridSize; ++j) {
            for (int k = 0; k < kGridSize; ++k) {
                const int p = PointIndex(i, j, k);
                if (i + 1 < kGridSize) BuildEdgeVertex(s, p, 0, p + kAxisStride[0], i, j, k);
                if (j + 1 < kGridSize) BuildEdgeVertex(s, p, 1, p + kAxisStride[1], i, j, k);
                if (k + 1 < kGridSize) BuildEdgeVertex(s, p, 2, p + kAxisStride[2], i, j, k);
            }
        }
    }
}

void BuildTrianglesReference(WorkingState& s) {
    s.triangleCount = 0;
    for (int i = 0; i < kGridSize - 1; ++i) {
        for (int j = 0; j < kGridSize - 1; ++j) {
            for (int k = 0; k < kGridSize - 1; ++k) {
                const int p = PointIndex(i, j, k);
                int cubeCase = 0;
                for (int c = 0; c < 8; ++c) cubeCase |= s.inside[p + kCornerOffset[c]] << c;
                const int8_t* row = MarchingCubesTriangles[cubeCase];
                for (int n = 0; row[n] >= 0; n += 3) {
                    if (s.triangleCount >= kMaxTriangles) continue;  // full: dropped
                    const int e = p * 3;
                    Triangle& t = s.triangles[s.triangleCount];
                    t.a = e + kCubeEdgeOffset[row[n]];
                    t.b = e + kCubeEdgeOffset[row[n + 1]];
                    t.c = e + kCubeEdgeOffset[row[n + 2]];
                    s.depth[s.triangleCount] =
                        s.edgeVertex[t.a].z + s.edgeVertex[t.b].z + s.edgeVertex[t.c].z;
                    s.order[s.triangleCount] = s.triangleCount;
                    ++s.triangleCount;
                }
            }
        }
    }
}

// True when all 24 values of the grid row (i, j, 0..23) are below the iso-level. A value that
// is not a number is not below it.
bool RowBelow(const WorkingState& s, int i, int j) {
    const float* v = s.value + PointIndex(i, j, 0);
    const __m128 level = _mm_set1_ps(kIsoLevel);
    __m128 below = _mm_cmplt_ps(_mm_loadu_ps(v), level);
    for (int k = 4; k < kGridSize; k += 4)
        below = _mm_and_ps(below, _mm_cmplt_ps(_mm_loadu_ps(v + k), level));
    return _mm_movemask_ps(below) == 0xF;
}

// True when no point of the grid row (i, j, 0..23) is inside.
bool RowEmpty(const WorkingState& s, int i, int j) {
    const uint8_t* in = s.inside + PointIndex(i, j, 0);
    const __m128i any = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 16)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

static_assert(kGridSize == 24, "the row tests read 24 values");

// As the reference, but a row of points whose edges all end below the iso-level on both
// sides (most of the grid) only has its 72 edge flags cleared.
void BuildEdgeVertices(WorkingState& s) {
    bool below[kGridSize][kGridSize];
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) below[i][j] = RowBelow(s, i, j);
    for (int i = 0; i < kGridSize; ++i) {
        for (int j = 0; j < kGridSize; ++j) {
            const int p0 = PointIndex(i, j, 0);
            if (below[i][j] && (i + 1 == kGridSize || below[i + 1][j]) &&
                (j + 1 == kGridSize || below[i][j + 1])) {
                // Flags of edges that leave the grid are never set, so clearing them is harmless.
                std::memset(s.edgeValid + p0 * 3, 0, kGridSize * 3);
                continue;
            }
            for (int k = 0; k < kGridSize; ++k) {
                const int p = p0 + k;
                if (i + 1 < kGridSize) BuildEdgeVertex(s, p, 0, p + kAxisStride[0], i, j, k);
                if (j + 1 < kGridSize) BuildEdgeVertex(s, p, 1, p + kAxisStride[1], i, j, k);
                if (k + 1 < kGridSize) BuildEdgeVertex(s, p, 2, p + kAxisStride[2], i, j, k);
            }
        }
    }
}

// As the reference, skipping rows of cubes whose corners are all outside (case 0, no
// triangles).
void BuildTriangles(WorkingState& s) {
    s.triangleCount = 0;
    for (int i = 0; i < kGridSize - 1; ++i) {
        for (int j = 0; j < kGridSize - 1; ++j) {
            if (RowEmpty(s, i, j) && RowEmpty(s, i + 1, j) && RowEmpty(s, i, j + 1) &&
                RowEmpty(s, i + 1, j + 1))
                continue;
            for (int k = 0; k < kGridSize - 1; ++k) {
                const int p = PointIndex(i, j, k);
                int cubeCase = 0;
                for (int c = 0; c < 8; ++c) cubeCase |= s.inside[p + kCornerOffset[c]] << c;
                const int8_t* row = MarchingCubesTriangles[cubeCase];
                for (int n = 0; row[n] >= 0; n += 3) {
                    if (s.triangleCount >= kMaxTriangles) continue;  // full: dropped
                    const int e = p * 3;
                    Triangle& t = s.triangles[s.triangleCount];
                    t.a = e + kCubeEdgeOffset[row[n]];
                    t.b = e + kCubeEdgeOffset[row[n + 1]];
                    t.c = e + kCubeEdgeOffset[row[n + 2]];
                    s.depth[s.triangleCount] =
                        s.edgeVertex[t.a].z + s.edgeVertex[t.b].z + s.edgeVertex[t.c].z;
                    s.order[s.triangleCount] = s.triangleCount;
                    ++s.triangleCount;
                }
            }
        }
    }
}

// DepthSort with the depths carried along in key (key[n] == depth[order[n]] throughout):
// the same comparisons and swaps, without the indirect load in the inner loops.
void DepthSortKeyed(int* order, float* key, int lo, int hi) {
    while (lo < hi) {
        const float pivot = key[(lo + hi) / 2];
        int i = lo;
        int j = hi;
        while (i <= j) {
            while (key[i] > pivot) ++i;
            while (key[j] < pivot) --j;
            if (i <= j) {
                std::swap(order[i], order[j]);
                std::swap(key[i], key[j]);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            if (lo < j) DepthSortKeyed(order, key, lo, j);
            lo = i;
        } else {
            if (i < hi) DepthSortKeyed(order, key, i, hi);
            hi = j;
        }
    }
}

int ScreenCoordinate(float centre, float zoom, float projected) {
    const float s = centre + zoom * projected;
    const float limit = static_cast<float>(kMaxScreenCoordinate);
    return static_cast<int>(std::clamp(s, -limit, limit));
}

}  // namespace

float GridCoordinate(int n) {
    return g_coord.value[n];
}

float ApproxSqrt(float r2) {
    // Halving the exponent of the float halves its logarithm: sqrt to within a few percent.
    const int32_t n = std::bit_cast<int32_t>(r2);
    return std::bit_cast<float>(((n - 0x3F800000) >> 1) + 0x3F800000);
}

void DepthSort(int* order, const float* depth, int lo, int hi) {
    while (lo < hi) {
        const float pivot = depth[order[(lo + hi) / 2]];
        int i = lo;
        int j = hi;
        while (i <= j) {
            while (depth[order[i]] > pivot) ++i;
            while (depth[order[j]] < pivot) --j;
            if (i <= j) {
                std::swap(order[i], order[j]);
                ++i;
                --j;
            }
        }
        // The two ranges are disjoint, so sorting them in either order gives the same array;
        // recursing into the smaller one keeps the stack shallow.
        if (j - lo < hi - i) {
            if (lo < j) DepthSort(order, depth, lo, j);
            lo = i;
        } else {
            if (i < hi) DepthSort(order, depth, i, hi);
            hi = j;
        }
    }
}

bool FacesViewer(int xa, int ya, int xb, int yb, int xc, int yc) {
    const int64_t cross = int64_t{yc - ya} * (xb - xa) - int64_t{yb - ya} * (xc - xa);
    return cross > 0;
}

}  // namespace blobs

// Value-initialised: the field, flags and accumulators start at zero.
CBlobs::CBlobs() : state_(std::make_unique<blobs::WorkingState>()) {}

CBlobs::~CBlobs() = default;

void CBlobs::Draw(Surface& frame, Surface& texture, float t) {
    using namespace blobs;
    if (frame.Width() != kFrameWidth || frame.Height() != kFrameHeight || texture.Width() != 256 ||
        texture.Height() != 256 || !std::isfinite(t)) {
        return;  // a time that is not a number would poison the field for good
    }
    uint32_t* pixels = frame.Lock();
    if (!pixels) return;
    const uint32_t* texels = texture.Lock();
    if (!texels) {
        frame.Unlock();
        return;
    }

    DecayField();
    // The ball's path: three unrelated periods so it never quite repeats.
    const double time = t;
    const float x = static_cast<float>(std::cos(time * 1.24 + 4.0) * 60.0);
    const float y = static_cast<float>(std::sin(2.0 - time * 0.41) * 50.0);
    const float z = static_cast<float>(std::cos(1.0 - time * 1.2) * 50.0);
    AddBall(x, y, z, kBallStrength);
    Polygonise();
    DrawTriangles(pixels, texels, t);

    frame.Unlock();
    texture.Unlock();
}

void CBlobs::DecayField() {
    using namespace blobs;
    blobs::WorkingState& s = *state_;
    for (int p = 0; p < kPoints; ++p) {
        s.value[p] *= kDecay;
        s.inside[p] = 0;
        s.accumX[p] *= kDecay;
        s.accumY[p] *= kDecay;
        s.accumZ[p] *= kDecay;
    }
}

void CBlobs::AddBall(float x, float y, float z, float strength) {
    using namespace blobs;
    blobs::WorkingState& s = *state_;
    int p = 0;
    for (int i = 0; i < kGridSize; ++i) {
        const float dx = g_coord.value[i] - x;
        for (int j = 0; j < kGridSize; ++j) {
            const float dy = g_coord.value[j] - y;
            for (int k = 0; k < kGridSize; ++k, ++p) {
                const float dz = g_coord.value[k] - z;
                const float r2 = dz * dz + dy * dy + dx * dx;
                const float w = 1.0f / (r2 + 1.0f);
                s.accumX[p] += dx * w;
                s.accumY[p] += dy * w;
                s.accumZ[p] += dz * w;
                s.value[p] += strength / (ApproxSqrt(r2) + 1.0f);
                s.inside[p] = s.value[p] >= kIsoLevel;
            }
        }
    }
}

void CBlobs::Polygonise() {
    using namespace blobs;
    blobs::WorkingState& s = *state_;
    CloseGridFaces(s);
    BuildEdgeVertices(s);
    BuildTriangles(s);
    for (int n = 0; n < s.triangleCount; ++n) s.sortKey[n] = s.depth[s.order[n]];
    DepthSortKeyed(s.order, s.sortKey, 0, s.triangleCount - 1);
}

void CBlobs::PolygoniseReference() {
    using namespace blobs;
    blobs::WorkingState& s = *state_;
    CloseGridFaces(s);
    BuildEdgeVerticesReference(s);
    BuildTrianglesReference(s);
    DepthSort(s.order, s.depth, 0, s.triangleCount - 1);
}

void CBlobs::DrawTriangles(uint32_t* frame, const uint32_t* texture, float t) const {
    using namespace blobs;
    const blobs::WorkingState& s = *state_;
    const float zoom = t * 0.25f + 0.1f;
    const float cx = kFrameWidth * 0.5f;
    const float cy = kFrameHeight * 0.5f;
    for (int n = 0; n < s.triangleCount; ++n) {
        const Triangle& tri = s.triangles[s.order[n]];
        const EdgeVertex& a = s.edgeVertex[tri.a];
        const EdgeVertex& b = s.edgeVertex[tri.b];
        const EdgeVertex& c = s.edgeVertex[tri.c];
        const int xa = ScreenCoordinate(cx, zoom, a.px), ya = ScreenCoordinate(cy, zoom, a.py);
        const int xb = ScreenCoordinate(cx, zoom, b.px), yb = ScreenCoordinate(cy, zoom, b.py);
        const int xc = ScreenCoordinate(cx, zoom, c.px), yc = ScreenCoordinate(cy, zoom, c.py);
        if (!FacesViewer(xa, ya, xb, yb, xc, yc)) continue;
        // Environment mapping: the normal's x and y pick the texel, 128 texels per unit.
        auto texel = [](float n) { return static_cast<int>((n + 1.0f) * kTextureScale); };
        DrawTexturedTriangle(xa, ya, xb, yb, xc, yc, texel(a.nx), texel(a.ny), texel(b.nx),
                             texel(b.ny), texel(c.nx), texel(c.ny), texture, frame);
    }
}

float CBlobs::FieldValue(int i, int j, int k) const {
    return state_->value[blobs::PointIndex(i, j, k)];
}
int CBlobs::Inside(int i, int j, int k) const {
    return state_->inside[blobs::PointIndex(i, j, k)];
}
void CBlobs::SetFieldValue(int i, int j, int k, float value) {
    state_->value[blobs::PointIndex(i, j, k)] = value;
    state_->inside[blobs::PointIndex(i, j, k)] = value >= blobs::kIsoLevel;
}
bool CBlobs::EdgeValid(int pointIndex, int axis) const {
    return state_->edgeValid[pointIndex * 3 + axis] != 0;
}
const blobs::EdgeVertex& CBlobs::GetEdgeVertex(int pointIndex, int axis) const {
    return state_->edgeVertex[pointIndex * 3 + axis];
}
int CBlobs::TriangleCount() const {
    return state_->triangleCount;
}
const blobs::Triangle& CBlobs::GetTriangle(int n) const {
    return state_->triangles[n];
}
float CBlobs::TriangleDepth(int n) const {
    return state_->depth[n];
}
const int* CBlobs::DrawingOrder() const {
    return state_->order;
}

void DrawTexturedTriangle(int xa, int ya, int xb, int yb, int xc, int yc, int ua, int va, int ub,
                          int vb, int uc, int vc, const uint32_t* texture, uint32_t* frame) {
    constexpr int kLimit = blobs::kMaxScreenCoordinate;
    for (int c : {xa, ya, xb, yb, xc, yc, ua, va, ub, vb, uc, vc}) {
        if (c < -kLimit || c > kLimit) return;
    }
    struct Vertex {
        int x, y, u, v;
    };
    Vertex p[3] = {{xa, ya, ua, va}, {xb, yb, ub, vb}, {xc, yc, uc, vc}};
    if (p[1].y < p[0].y) std::swap(p[0], p[1]);
    if (p[2].y < p[0].y) std::swap(p[0], p[2]);
    if (p[2].y < p[1].y) std::swap(p[1], p[2]);
    const Vertex& v0 = p[0];
    const Vertex& v1 = p[1];
    const Vertex& v2 = p[2];

    // Long edge: top to bottom.
    int longDx = 0, longDu = 0, longDv = 0;
    if (v2.y != v0.y) {
        longDx = ((v2.x - v0.x) * 65536) / (v2.y - v0.y);
        longDu = ((v2.u - v0.u) * 65536) / (v2.y - v0.y);
        longDv = ((v2.v - v0.v) * 65536) / (v2.y - v0.y);
    }
    int longX = v0.x * 65536, longU = v0.u * 65536, longV = v0.v * 65536;

    // Short edge: top to middle, then middle to bottom.
    int shortDx = 0, shortDu = 0, shortDv = 0;
    int shortX, shortU, shortV;
    if (v1.y != v0.y) {
        shortDx = ((v1.x - v0.x) * 65536) / (v1.y - v0.y);
        shortDu = ((v1.u - v0.u) * 65536) / (v1.y - v0.y);
        shortDv = ((v1.v - v0.v) * 65536) / (v1.y - v0.y);
        shortX = v0.x * 65536;
        shortU = v0.u * 65536;
        shortV = v0.v * 65536;
    } else {
        shortX = v1.x * 65536;
        shortU = v1.u * 65536;
        shortV = v1.v * 65536;
    }

    const int lastRow = std::min(v2.y, blobs::kFrameHeight - 1);
    for (int y = v0.y; y <= lastRow; ++y) {
        if (y == v1.y && v2.y != v1.y) {
            shortDx = ((v2.x - v1.x) * 65536) / (v2.y - v1.y);
            shortDu = ((v2.u - v1.u) * 65536) / (v2.y - v1.y);
            shortDv = ((v2.v - v1.v) * 65536) / (v2.y - v1.y);
            shortU = v1.u * 65536;  // x carries on from where it is
            shortV = v1.v * 65536;
        }
        if (y >= 0) {
            int left, right, u, v, uRight, vRight;
            if (longX < shortX) {
                left = longX >> 16;
                right = shortX >> 16;
                u = longU;
                v = longV;
                uRight = shortU;
                vRight = shortV;
            } else {
                left = shortX >> 16;
                right = longX >> 16;
                u = shortU;
                v = shortV;
                uRight = longU;
                vRight = longV;
            }
            if (right >= 0 && left < blobs::kFrameWidth) {
                const int n = right - left + 1;
                const int du = (uRight - u) / n;
                const int dv = (vRight - v) / n;
                if (right > blobs::kFrameWidth - 1) right = blobs::kFrameWidth - 1;
                if (left < 0) {
                    u += -left * du;
                    v += -left * dv;
                    left = 0;
                }
                uint32_t* dst = frame + y * blobs::kFrameWidth;
                for (int x = left; x <= right; ++x) {
                    dst[x] = texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
                    u += du;
                    v += dv;
                }
            }
        }
        longX += longDx;
        longU += longDu;
        longV += longDv;
        shortX += shortDx;
        shortU += shortDu;
        shortV += shortDv;
    }
}
