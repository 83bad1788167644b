#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "effects/blobs.h"

namespace {

using namespace blobs;

// Everything Polygonise leaves behind, floats compared bit for bit (NaN included).
struct Result {
    std::vector<uint8_t> valid;
    std::vector<uint8_t> vertexBytes;  // of the valid edges only
    std::vector<int> triangles;
    std::vector<uint32_t> depthBits;
    std::vector<int> order;
    bool operator==(const Result&) const = default;
};

Result Snapshot(const CBlobs& b) {
    Result r;
    for (int p = 0; p < kPoints; ++p) {
        for (int axis = 0; axis < 3; ++axis) {
            const bool valid = b.EdgeValid(p, axis);
            r.valid.push_back(valid);
            if (!valid) continue;
            const EdgeVertex& v = b.GetEdgeVertex(p, axis);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
            r.vertexBytes.insert(r.vertexBytes.end(), bytes, bytes + sizeof v);
        }
    }
    for (int n = 0; n < b.TriangleCount(); ++n) {
        const Triangle& t = b.GetTriangle(n);
        r.triangles.insert(r.triangles.end(), {t.a, t.b, t.c});
        const float d = b.TriangleDepth(n);
        uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        r.depthBits.push_back(bits);
        r.order.push_back(b.DrawingOrder()[n]);
    }
    return r;
}

// Runs both versions on the current field; each starts from the same leftovers of the last
// frame (the reference run leaves what the fast run then overwrites).
void ExpectSameResult(CBlobs& b, const char* what) {
    b.PolygoniseReference();
    const Result reference = Snapshot(b);
    b.Polygonise();
    const Result fast = Snapshot(b);
    EXPECT_TRUE(fast == reference) << what;
    EXPECT_EQ(fast.triangles.size(), reference.triangles.size()) << what;
}

}  // namespace

TEST(BlobsFast, PolygoniseMatchesPlainLoopsAlongTheBallsPath) {
    CBlobs b;
    ExpectSameResult(b, "empty field");
    // The ball's path as the show flies it, with the trail building up.
    for (int frame = 0; frame < 40; ++frame) {
        const double time = frame * 0.37;
        b.DecayField();
        b.AddBall(static_cast<float>(std::cos(time * 1.24 + 4.0) * 60.0),
                  static_cast<float>(std::sin(2.0 - time * 0.41) * 50.0),
                  static_cast<float>(std::cos(1.0 - time * 1.2) * 50.0), kBallStrength);
        ExpectSameResult(b, "ball path");
    }
    // Balls at the grid's faces and corners, where rows at the edge of the grid matter.
    for (const float c : {-115.0f, 125.0f}) {
        CBlobs corner;
        corner.AddBall(c, c, c, kBallStrength * 3.0f);
        ExpectSameResult(corner, "corner ball");
        corner.AddBall(-c, 0.0f, c, kBallStrength * 3.0f);
        ExpectSameResult(corner, "face ball");
        // Values left above the level while the inside flags are cleared.
        corner.DecayField();
        ExpectSameResult(corner, "flags cleared");
    }
}

TEST(BlobsFast, PolygoniseMatchesPlainLoopsOnOddFields) {
    std::mt19937 random(21);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {kIsoLevel, nan, 1e30f, -1e30f, kIsoLevel - 1e-5f, 0.0f};
    for (int round = 0; round < 6; ++round) {
        CBlobs b;
        // A few scattered points of every kind in an otherwise empty field.
        for (int n = 0; n < 60; ++n) {
            const int i = random() % kGridSize, j = random() % kGridSize, k = random() % kGridSize;
            const float value = n % 3 == 0 ? specials[random() % std::size(specials)]
                                           : static_cast<float>(random() % 300);
            b.SetFieldValue(i, j, k, value);
        }
        ExpectSameResult(b, "scattered points");
    }
    // A dense random field: many triangles and many equal depths for the sort.
    CBlobs dense;
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j)
            for (int k = 0; k < kGridSize; ++k)
                dense.SetFieldValue(i, j, k, static_cast<float>(random() % 200));
    ExpectSameResult(dense, "dense field");
}
