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

Result Snapshot() {
    Result r;
    for (int p = 0; p < kPoints; ++p) {
        for (int axis = 0; axis < 3; ++axis) {
            const bool valid = EdgeValid(p, axis);
            r.valid.push_back(valid);
            if (!valid) continue;
            const EdgeVertex& v = GetEdgeVertex(p, axis);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
            r.vertexBytes.insert(r.vertexBytes.end(), bytes, bytes + sizeof v);
        }
    }
    for (int n = 0; n < TriangleCount(); ++n) {
        const Triangle& t = GetTriangle(n);
        r.triangles.insert(r.triangles.end(), {t.a, t.b, t.c});
        const float d = TriangleDepth(n);
        uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        r.depthBits.push_back(bits);
        r.order.push_back(DrawingOrder()[n]);
    }
    return r;
}

// Runs both versions on the current field; each starts from the same leftovers of the last
// frame (the reference run leaves what the fast run then overwrites).
void ExpectSameResult(const char* what) {
    PolygoniseReference();
    const Result reference = Snapshot();
    Polygonise();
    const Result fast = Snapshot();
    EXPECT_TRUE(fast == reference) << what;
    EXPECT_EQ(fast.triangles.size(), reference.triangles.size()) << what;
}

}  // namespace

TEST(BlobsFast, PolygoniseMatchesPlainLoopsAlongTheBallsPath) {
    InitBlobs();
    ExpectSameResult("empty field");
    // The ball's path as the show flies it, with the trail building up.
    for (int frame = 0; frame < 40; ++frame) {
        const double time = frame * 0.37;
        DecayField();
        AddBall(static_cast<float>(std::cos(time * 1.24 + 4.0) * 60.0),
                static_cast<float>(std::sin(2.0 - time * 0.41) * 50.0),
                static_cast<float>(std::cos(1.0 - time * 1.2) * 50.0), kBallStrength);
        ExpectSameResult("ball path");
    }
    // Balls at the grid's faces and corners, where rows at the edge of the grid matter.
    for (const float c : {-115.0f, 125.0f}) {
        InitBlobs();
        AddBall(c, c, c, kBallStrength * 3.0f);
        ExpectSameResult("corner ball");
        AddBall(-c, 0.0f, c, kBallStrength * 3.0f);
        ExpectSameResult("face ball");
    }
    // Values left above the level while the inside flags are cleared.
    DecayField();
    ExpectSameResult("flags cleared");
}

TEST(BlobsFast, PolygoniseMatchesPlainLoopsOnOddFields) {
    std::mt19937 random(21);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {kIsoLevel, nan, 1e30f, -1e30f, kIsoLevel - 1e-5f, 0.0f};
    for (int round = 0; round < 6; ++round) {
        InitBlobs();
        // A few scattered points of every kind in an otherwise empty field.
        for (int n = 0; n < 60; ++n) {
            const int i = random() % kGridSize, j = random() % kGridSize, k = random() % kGridSize;
            const float value = n % 3 == 0 ? specials[random() % std::size(specials)]
                                           : static_cast<float>(random() % 300);
            SetFieldValue(i, j, k, value);
        }
        ExpectSameResult("scattered points");
    }
    // A dense random field: many triangles and many equal depths for the sort.
    InitBlobs();
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j)
            for (int k = 0; k < kGridSize; ++k)
                SetFieldValue(i, j, k, static_cast<float>(random() % 200));
    ExpectSameResult("dense field");
}
