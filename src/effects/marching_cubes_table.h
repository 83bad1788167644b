// The marching-cubes triangle table: for each of the 256 inside/outside patterns of a cube's
// eight corners, up to five triangles given as triples of cube edge numbers, -1 terminated.
//
// Corner c of the cube with lowest grid point (I, J, K) is bit c of the case number:
//   0 (I, J, K+1)    1 (I+1, J, K+1)    2 (I+1, J, K)    3 (I, J, K)
//   4 (I, J+1, K+1)  5 (I+1, J+1, K+1)  6 (I+1, J+1, K)  7 (I, J+1, K)
// Edge e joins two corners:
//   0: 0-1   1: 1-2   2: 2-3   3: 3-0   4: 4-5   5: 5-6   6: 6-7   7: 7-4
//   8: 0-4   9: 1-5  10: 2-6  11: 3-7
// Every triangle is wound the same way relative to the inside corners, which the blob's
// back-face test relies on. 820 triangles in all; rows 0 and 255 are empty.
#pragma once

#include <cstdint>

extern const int8_t MarchingCubesTriangles[256][16];

// The two corners each cube edge joins, in the numbering above.
inline constexpr int8_t MarchingCubesEdgeCorners[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
