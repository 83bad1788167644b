// Blobs: one ball flying through a 24x24x24 scalar field leaves a fading trail; every frame
// the field's iso-surface at level 100 is polygonised with marching cubes, sorted back to
// front, projected with a simple perspective and filled with an environment texture whose
// coordinates come from the surface normals.
//
// A CBlobs object owns its working state (about 2 MB: the field, edge vertices, triangles and
// drawing order), allocated once when it is created; nothing is allocated per frame. The field
// persists across Draw calls (that is the trail), everything else is rebuilt from scratch each
// frame. Releasing the object releases the state.
#pragma once

#include <cstdint>
#include <memory>

#include "image/surface.h"

// Affine texture-mapped triangle, 16.16 fixed point. Screen points (x, y) in a frame of
// 320x200 pixels (rows 320 apart), texture coordinates (u, v) in texels of a 256x256 texture
// that wraps. Rows outside 0..199 and columns outside 0..319 are not drawn. Triangles with a
// coordinate beyond +-8191 cannot be stepped in 16.16 and are skipped.
void DrawTexturedTriangle(int xa, int ya, int xb, int yb, int xc, int yc, int ua, int va, int ub,
                          int vb, int uc, int vc, const uint32_t* texture, uint32_t* frame);

// The constants and pure steps of the blobs, for CBlobs, tests and benchmarks.
namespace blobs {

inline constexpr int kGridSize = 24;
inline constexpr int kPoints = kGridSize * kGridSize * kGridSize;
inline constexpr float kGridStart = -115.0f;
inline constexpr float kGridSpacing = 10.434783f;
inline constexpr float kIsoLevel = 100.0f;
inline constexpr float kBallStrength = 1500.0f;
inline constexpr float kDecay = 0.8f;
inline constexpr float kPerspective = 500.0f;
inline constexpr float kTextureScale = 128.0f;
inline constexpr int kMaxTriangles = 20000;
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
// Screen coordinates are clamped to this range so the triangle filler's 16.16 arithmetic
// cannot overflow at extreme zoom.
inline constexpr int kMaxScreenCoordinate = 8191;

struct EdgeVertex {
    float x, y, z;     // where the iso-surface crosses the edge
    float nx, ny, nz;  // unit normal there
    float px, py;      // perspective projection before zoom and centring
};

// Edge-vertex indices (grid point index * 3 + axis, axis 0 x, 1 y, 2 z) in table order.
struct Triangle {
    int a, b, c;
};

// Grid point index of (i, j, k): k varies fastest.
constexpr int PointIndex(int i, int j, int k) {
    return (i * kGridSize + j) * kGridSize + k;
}
// Coordinate of grid line n on any axis (single-precision accumulation from -115).
float GridCoordinate(int n);

// The exponent-halving square root approximation used by the field.
float ApproxSqrt(float r2);

// Back-face test on screen points: true when the triangle is drawn.
bool FacesViewer(int xa, int ya, int xb, int yb, int xc, int yc);
// Sorts order[lo..hi] by depth[order[n]], largest first.
void DepthSort(int* order, const float* depth, int lo, int hi);

struct WorkingState;  // a CBlobs object's arrays, defined with the code

}  // namespace blobs

class CBlobs {
  public:
    // Allocates the working state with the field, the inside flags and the normal accumulators
    // cleared.
    CBlobs();
    ~CBlobs();
    CBlobs(const CBlobs&) = delete;
    CBlobs& operator=(const CBlobs&) = delete;

    // Draws one frame of the blob over the frame (replacing pixels where triangles land).
    // t: seconds since the part started. The frame must be 320x200 and the texture 256x256;
    // otherwise, or when a lock fails, nothing happens.
    void Draw(Surface& frame, Surface& texture, float t);

    // The stages of Draw and views of their state, for tests and benchmarks.
    // Stage 2: value, normal accumulator x 0.8, inside flags cleared.
    void DecayField();
    // Stage 3+4: adds a ball at (x, y, z) to every grid point and sets the inside flags.
    void AddBall(float x, float y, float z, float strength);
    // Stages 5-8: edge vertices with their projections, triangles, depth sort. Points on the
    // grid's outer faces count as outside for the surface, so a lump reaching past the grid is
    // closed with a cap there instead of left open.
    void Polygonise();
    // The same in plain loops over the whole grid; Polygonise skips empty rows and sorts with
    // the depths at hand, with the same results.
    void PolygoniseReference();
    // Stage 9 on locked pixels of a 320x200 frame and a 256x256 texture.
    void DrawTriangles(uint32_t* frame, const uint32_t* texture, float t) const;

    float FieldValue(int i, int j, int k) const;
    int Inside(int i, int j, int k) const;
    // Sets one grid point's value (and its inside flag from the iso-level).
    void SetFieldValue(int i, int j, int k, float value);
    bool EdgeValid(int pointIndex, int axis) const;
    const blobs::EdgeVertex& GetEdgeVertex(int pointIndex, int axis) const;
    int TriangleCount() const;
    const blobs::Triangle& GetTriangle(int n) const;
    float TriangleDepth(int n) const;  // za + zb + zc
    const int* DrawingOrder() const;

  private:
    std::unique_ptr<blobs::WorkingState> state_;
};
