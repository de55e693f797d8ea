// Camera collision over generated land: the sphere sweep against walls and
// corners, the facing test, the jump limit, the collision volumes of the area
// table, and the follow camera's search for a clear view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/camera_scene.h"
#include "support/land_scene.h"
#include "tools/fixture/mode_files.h"
#include "port/vx_angle.h"

namespace {

using cameratest::CameraPlayers;
using cameratest::Dist;
using landtest::Entry;
using landtest::WallX;

// An upright wall in the plane z = z0 (y 0..100, x -300..100), both faces.
fixture::LandModelSpec WallZ(float z0) {
    fixture::LandModelSpec m;
    m.vertices = {{-300, 0, z0}, {-300, 100, z0}, {100, 0, z0}, {100, 100, z0}};
    fixture::LandMeshSpec s;
    s.kind = 0;
    s.indices = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {-100, 50, z0};
    m.radius = 210;
    return m;
}

// A closed cube of half size h round the origin, every face with both windings.
fixture::LandModelSpec ClosedBox(float h) {
    fixture::LandModelSpec m;
    for (int i = 0; i < 8; ++i) m.vertices.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    fixture::LandMeshSpec s;
    s.kind = 0;
    for (const auto& f : faces) {
        s.indices.insert(s.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        s.indices.insert(s.indices.end(), {f[0], f[2], f[1], f[0], f[3], f[2]});
    }
    m.meshes = {s};
    m.materials = {0};
    m.centre = {0, 0, 0};
    m.radius = 2 * h;
    return m;
}

class CameraCollisionTest : public landtest::LandTestBase, public CameraPlayers {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        cameratest::ResetCameraScene();
        CameraAllocCollisionBuffer();
    }
    void TearDown() override {
        RemovePlayers();
        LandTestBase::TearDown();
        cameratest::ResetCameraScene();
    }
    // The wall of the ground scene (x = -150, facing +x) and a second wall at
    // z = -100.
    bool StartWalls() {
        fixture::LandTableSpec t;
        t.models = {WallX(-150), WallZ(-100)};
        t.entries = {Entry({-150, 50, 0}, 150, kLandSolid, 0), Entry({-100, 50, -100}, 220, kLandSolid, 1)};
        t.visibleCount = 0;
        return StartScene(t) != nullptr;
    }
    static CameraCollisionQuery Sweep(VxVector from, VxVector to) {
        CameraCollisionQuery q{};
        q.from = from;
        q.to = to;
        q.ignoreMask = 0x802002;
        q.radius = 3.0f;
        return q;
    }
};

TEST_F(CameraCollisionTest, TheSweepStopsInFrontOfWallsItFaces) {
    ASSERT_TRUE(StartWalls());
    struct Case {
        const char* what;
        VxVector from, to;
        int steps;
        VxVector result;
    };
    const Case cases[] = {
        // Through the wall at x = -150 from its front: 3.0 in front of it.
        {"through", {-100, 50, 0}, {-200, 50, 0}, 1, {-147, 50, 0}},
        // Ending just behind the plane's reach: pushed out to 3.0 as well.
        {"near", {-100, 50, 0}, {-148, 50, 0}, 1, {-147, 50, 0}},
        // A jump of more than 300 is not swept.
        {"jump", {-100, 50, 0}, {-420, 50, 0}, 0, {-420, 50, 0}},
        // Starting behind the wall: its triangles do not stop the eye.
        {"behind", {-200, 50, 0}, {-100, 50, 0}, 0, {-100, 50, 0}},
        // Clear of both walls.
        {"clear", {-100, 50, 0}, {-120, 50, 20}, 0, {-120, 50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraCollisionQuery q = Sweep(c.from, c.to);
        EXPECT_EQ(CameraSweepSphere(&q), c.steps);
        EXPECT_NEAR(q.result.x, c.result.x, 1e-3f);
        EXPECT_NEAR(q.result.y, c.result.y, 1e-3f);
        EXPECT_NEAR(q.result.z, c.result.z, 1e-3f);
    }
}

TEST_F(CameraCollisionTest, ACornerIsCorrectedAtMostThreeTimes) {
    ASSERT_TRUE(StartWalls());
    CameraCollisionQuery q = Sweep({-100, 50, -50}, {-220, 50, -160});
    const int32_t steps = CameraSweepSphere(&q);
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 3);
    EXPECT_GE(q.result.x, -147.0f - 1e-3f);
    EXPECT_GE(q.result.z, -97.0f - 1e-3f);
}

// The ray test reports the nearest land crossed; the view test from the
// player's head sees through nothing.
TEST_F(CameraCollisionTest, TheRayTestFindsTheNearestCrossing) {
    ASSERT_TRUE(StartWalls());
    CameraCollisionQuery q{};
    q.from = {-100, 50, 50};
    q.to = {-200, 50, -150};
    q.ignoreMask = 0x2002;
    ASSERT_EQ(CameraRayTestLand(&q), 1);
    // The segment meets z = -100 at x = -175, but x = -150 first (z = -50).
    EXPECT_NEAR(q.result.x, -150.0f, 1e-2f);
    EXPECT_NEAR(q.result.z, -50.0f, 1e-2f);
    q.to = {-120, 50, 0};
    EXPECT_EQ(CameraRayTestLand(&q), 0);
}

// The collision volumes of the area table push the eye of a camera whose mode
// asks for collision.
VxVector g_eye, g_target;
void EyeAt(CameraBlock*, CameraLayer*) {
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.eye = g_eye;
    w.target = g_target;
    w.collision = 1;
}

TEST_F(CameraCollisionTest, InACollisionBoxTheEyeLeavesByTheNearestFace) {
    const float centre[3] = {100, 50, 0};
    const float half[3] = {10, 10, 10};
    int32_t count = 0;
    std::memcpy(CameraAreaSegment(0, &count), fixture::CameraBoxArea(17, 0, 0, centre, half).data(),
                sizeof(CameraAreaEntry));
    struct Case {
        VxVector local, out;
    };
    const Case cases[] = {
        {{5, 0, -1}, {10, 0, -1}},  // x nearest
        {{6, 6, 0}, {10, 6, 0}},    // x and y equal: x
        {{2, 7, 0}, {2, 10, 0}},    // y
        {{1, 2, 8}, {1, 2, 10}},    // z
        {{-3, 1, 1}, {-10, 1, 1}},  // the far side
        {{0, 0, 0}, {-10, 0, 0}},   // a coordinate of 0 goes to minus
        {{11, 0, 0}, {11, 0, 0}},   // outside: kept
    };
    StartCamera(1);
    g_target = {100, 50, -100};
    CameraPushUserMode(0, EyeAt);
    Step();  // the first pass runs no collision
    for (const Case& c : cases) {
        g_eye = {centre[0] + c.local.x, centre[1] + c.local.y, centre[2] + c.local.z};
        CameraBlocks[0].state.eye = g_eye;  // no sweep distance
        Step();
        const VxVector& e = State().eye;
        EXPECT_NEAR(e.x - centre[0], c.out.x, 1e-4f) << c.local.x << "," << c.local.y << "," << c.local.z;
        EXPECT_NEAR(e.y - centre[1], c.out.y, 1e-4f);
        EXPECT_NEAR(e.z - centre[2], c.out.z, 1e-4f);
    }
}

TEST_F(CameraCollisionTest, AColliLRVolumeHoldingTheTargetStopsTheSwing) {
    const VxVector p{0, 0, 0};
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
        if (held) {
            const float centre[3] = {0, 10, 0};
            int32_t count = 0;
            std::memcpy(CameraAreaSegment(0, &count), fixture::CameraSphereArea(27, 0, 0, centre, 25).data(),
                        sizeof(CameraAreaEntry));
        }
        PlacePlayer(0, p);
        StartCamera(1);
        Step(8);
        CameraBlocks[0].state.eye = {40, 0, 0};
        CameraBlocks[0].state.angleX = -3640;
        ControlRecords[0].held = 0x20000;
        Step();
        const double turned = std::atan2(State().eye.z, State().eye.x) * kRadiansToAngle;
        EXPECT_NEAR(turned, held ? 0.0 : 546.0, 2.0);
        ControlRecords[0].held = 0;
    }
}

// A character of the digger family shut in a box of land: CARMEL's search
// finds no clear view in any of its 60 directions, keeps cycling, and the eye
// stays where the search began.
TEST_F(CameraCollisionTest, WithEveryTryBlockedTheSearchCyclesAndTheEyeStays) {
    fixture::LandTableSpec t;
    t.models = {ClosedBox(20)};
    // Every candidate, 35 from the player at the centre, lies outside (the
    // corners are 20 x sqrt 3 = 34.6 away).
    t.entries = {Entry({0, 0, 0}, 40, kLandSolid, 0)};
    t.visibleCount = 0;
    ASSERT_NE(StartScene(t), nullptr);
    PlacePlayer(0, {0, 0, 0}, 0, 4);
    StartCamera(1);
    Step(10);
    const VxVector eye = State().eye;
    ASSERT_GT(Dist(eye, Object(0).pos), 20.0f);  // outside the box
    for (int frame = 0; frame < 130; ++frame) {
        Step();
        ASSERT_NEAR(State().eye.x, eye.x, 1e-3f) << frame;
        ASSERT_NEAR(State().eye.y, eye.y, 1e-3f) << frame;
        ASSERT_NEAR(State().eye.z, eye.z, 1e-3f) << frame;
    }
    EXPECT_EQ(CameraGetTopLayer(0), 0);
}

}  // namespace
