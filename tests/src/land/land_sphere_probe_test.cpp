// The moving-sphere probe over dynamic land, the tilt angles of a normal and
// the point-in-quad test.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_angle.h"
#include "src/land/land_ground.h"
#include "support/dynamic_land.h"

namespace {

using dynland::Floor;
using dynland::WallFacingMinusX;

void ExpectVector(const VxVector& got, const VxVector& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

LandSphereProbe Probe(VxVector start, VxVector end, float radius = 6.0f, uint32_t ignored = 0) {
    LandSphereProbe p = {};
    p.start = start;
    p.end = end;
    p.radius = radius;
    p.ignoredAttributes = ignored;
    p.corrected = {-1, -1, -1};
    p.normal = {-1, -1, -1};
    return p;
}

// A floor at y = 0 over x, z -50..50 and a wall in the plane x = 30 facing -x.
class LandSphereProbeTest : public ::testing::Test {
protected:
    void Build(uint32_t wallAttributes = kLandSolid) {
        ASSERT_TRUE(scene_.Add({Floor(-50, 50, -50, 50, 0)}));
        ASSERT_TRUE(scene_.Add({WallFacingMinusX(30, 0, 100, -50, 50)}, wallAttributes));
        scene_.Update();
    }
    dynland::Scene scene_;
};

TEST_F(LandSphereProbeTest, SphereRestingOnTheFloorSlidesAlongIt) {
    Build();
    // Resting 6 above the floor and moving 5 along x while gravity pulls it
    // 0.4 down: it stays 6 above and keeps the horizontal move.
    LandSphereProbe p = Probe({0, 6, 0}, {5, 5.6f, -2});
    EXPECT_EQ(ProbeLandSphere(&p), 1);
    ExpectVector(p.corrected, {5, 6, -2}, 1e-3f);
    ExpectVector(p.normal, {0, 1, 0}, 1e-5f);
}

TEST_F(LandSphereProbeTest, SphereDrivenIntoTheWallStopsInFrontOfIt) {
    Build();
    // High above the floor, moving from 10 in front of the wall to 2 in front:
    // set back to the radius in front of the wall, nothing along it to keep.
    LandSphereProbe p = Probe({20, 50, 0}, {28, 50, 0});
    EXPECT_EQ(ProbeLandSphere(&p), 1);
    ExpectVector(p.corrected, {24, 50, 0}, 1e-3f);
    ExpectVector(p.normal, {-1, 0, 0}, 1e-5f);
    // Touching both, the wall the sphere ends deeper behind wins.
    LandSphereProbe both = Probe({20, 6, 0}, {28, 5.6f, 3});
    EXPECT_EQ(ProbeLandSphere(&both), 1);
    ExpectVector(both.normal, {-1, 0, 0}, 1e-5f);
    ExpectVector(both.corrected, {24, 5.6f, 3}, 1e-3f);
}

TEST_F(LandSphereProbeTest, NothingMetKeepsTheEndAndPointsUp) {
    Build();
    struct Case {
        const char* what;
        VxVector start, end;
        float radius;
    };
    const Case cases[] = {
        {"above the floor", {0, 20, 0}, {3, 19, 0}, 6.0f},
        {"beside the land", {500, 6, 0}, {505, 5.6f, 0}, 6.0f},
        {"no radius", {0, 6, 0}, {5, 5.6f, 0}, 0.0f},
        {"negative radius", {0, 6, 0}, {5, 5.6f, 0}, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandSphereProbe p = Probe(c.start, c.end, c.radius);
        EXPECT_EQ(ProbeLandSphere(&p), 0);
        ExpectVector(p.corrected, c.end, 0.0f);
        ExpectVector(p.normal, {0, 1, 0}, 0.0f);
    }
}

TEST_F(LandSphereProbeTest, IgnoredAndWaterEntriesTakeNoPart) {
    Build(kLandSolid | 0x40);
    LandSphereProbe ignored = Probe({20, 6, 0}, {28, 5.6f, 0}, 6.0f, 0x40);
    EXPECT_EQ(ProbeLandSphere(&ignored), 1);
    // Only the floor is met.
    ExpectVector(ignored.normal, {0, 1, 0}, 1e-5f);
    ExpectVector(ignored.corrected, {28, 6, 0}, 1e-3f);
    LandSphereProbe met = Probe({20, 6, 0}, {28, 5.6f, 0}, 6.0f, 0x80);
    EXPECT_EQ(ProbeLandSphere(&met), 1);
    ExpectVector(met.normal, {-1, 0, 0}, 1e-5f);
}

TEST(LandSphereProbeWaterTest, WaterIsNoGround) {
    dynland::Scene scene;
    ASSERT_TRUE(scene.Add({Floor(-50, 50, -50, 50, 0)}, kLandWater));
    scene.Update();
    LandSphereProbe p = Probe({0, 6, 0}, {5, 5.6f, 0});
    EXPECT_EQ(ProbeLandSphere(&p), 0);
}

TEST(NormalToAnglesTest, TiltsOfWorkedNormals) {
    const float s30 = 0.5f, c30 = 0.8660254f;
    struct Case {
        const char* what;
        VxVector normal;
        int32_t x, z;
    };
    // 30 degrees = 5461.33 units, truncated.
    const Case cases[] = {
        {"up", {0, 1, 0}, 0, 0},
        {"up, any length", {0, 7, 0}, 0, 0},
        {"nose 30 degrees toward +z", {0, c30, s30}, 5461, 0},
        {"30 degrees toward -x", {-s30, c30, 0}, 0, 5461},
        {"30 degrees toward +x, length 2", {2 * s30, 2 * c30, 0}, 0, -5461},
        {"zero", {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x = 99, z = 99;
        NormalToAngles(&c.normal, &x, &z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(z, c.z);
    }
}

TEST(NormalToAnglesTest, AnglesTurnUpOntoTheNormal) {
    VxVector n = {0.3f, 0.8f, -0.4f};
    const float length = std::sqrt(0.09f + 0.64f + 0.16f);
    n = {n.x / length, n.y / length, n.z / length};
    int32_t x = 0, z = 0;
    NormalToAngles(&n, &x, &z);
    // Up turned about x by angle x, then about z by angle z (an object's
    // angles with no yaw).
    const float ax = float(x) * kAngleToRadiansF, az = float(z) * kAngleToRadiansF;
    const VxVector afterX = {0, std::cos(ax), std::sin(ax)};
    const VxVector up = {-afterX.y * std::sin(az), afterX.y * std::cos(az), afterX.z};
    ExpectVector(up, n, 1e-3f);
}

TEST(PointInQuadTest, UprightQuadInThePlaneZ0) {
    // From height -20 to 100, x -10..10: the bounding sphere round the centre
    // (0, 40, 0) has radius sqrt(10^2 + 60^2) = 60.83.
    const VxVector quad[4] = {{-10, -20, 0}, {10, -20, 0}, {10, 100, 0}, {-10, 100, 0}};
    struct Case {
        const char* what;
        VxVector point;
        int inside;
    };
    const Case cases[] = {
        {"centre", {0, 40, 0}, 1},
        {"near a corner", {9.9f, -19.9f, 0}, 1},
        {"on the edge", {10, 0, 0}, 1},
        {"beside", {11, 0, 0}, 0},
        {"above", {0, 101, 0}, 0},
        {"off the plane, within the sphere", {0, 40, 30}, 1},
        {"off the plane, outside the sphere", {0, 0, 50}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PointInQuad(nullptr, quad, &c.point), c.inside);
    }
    // The caller's sphere is the first test: a small one refuses a point the
    // quad holds.
    const LandQuadBounds small = {{0, 90, 0}, 5};
    const VxVector low = {0, 0, 0};
    EXPECT_EQ(PointInQuad(&small, quad, &low), 0);
    const LandQuadBounds wide = {{0, 40, 0}, 61};
    EXPECT_EQ(PointInQuad(&wide, quad, &low), 1);
}

TEST(PointInQuadTest, FlatAndSidewaysQuadsAndOrder) {
    // A floor quad (normal along y), listed the other way round.
    const VxVector floor[4] = {{0, 0, 0}, {0, 0, 10}, {20, 0, 10}, {20, 0, 0}};
    const VxVector in = {5, 0, 5}, out = {25, 0, 5};
    EXPECT_EQ(PointInQuad(nullptr, floor, &in), 1);
    EXPECT_EQ(PointInQuad(nullptr, floor, &out), 0);
    // A quad in the plane x = 3 (normal along x), slanted.
    const VxVector side[4] = {{3, 0, 0}, {3, 0, 10}, {3, 10, 15}, {3, 10, 5}};
    const VxVector onSlant = {3, 5, 7.5f}, offSlant = {3, 5, 1};
    EXPECT_EQ(PointInQuad(nullptr, side, &onSlant), 1);
    EXPECT_EQ(PointInQuad(nullptr, side, &offSlant), 0);
    // Every corner at one point: no quad.
    const VxVector point[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const VxVector same = {1, 1, 1};
    EXPECT_EQ(PointInQuad(nullptr, point, &same), 0);
}

}  // namespace
