// Camera areas and the cameras steered by hand: entering and leaving sphere,
// box and gate areas, overlapping areas, the run-time collision volumes, bad
// records, and the orbit steering and point walking of the manual cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "support/camera_scene.h"
#include "tools/fixture/mode_files.h"

namespace {

using cameratest::CameraTestBase;
using cameratest::Dist;
using fixture::CameraSetRecord;

class CameraAreaTest : public CameraTestBase {
protected:
    // The records in host order at the start of a segment, as the loader
    // leaves them.
    static void PutAreas(int segment, const std::vector<CameraSetRecord>& records) {
        int32_t count = 0;
        CameraAreaEntry* areas = CameraAreaSegment(segment, &count);
        ASSERT_LE(static_cast<int32_t>(records.size()), count);
        for (size_t i = 0; i < records.size(); ++i) std::memcpy(&areas[i], records[i].data(), sizeof(CameraAreaEntry));
    }
};

TEST_F(CameraAreaTest, ASphereOrBoxSetsItsModeOnEntryAndGivesItBackOnExit) {
    const float centre[3] = {100, 0, 0};
    const float half[3] = {20, 20, 20};
    const int32_t turned[3] = {0, 0x2000, 0};
    struct Case {
        const char* what;
        CameraSetRecord area;
        int32_t shape;
        VxVector inside, outside;
    };
    const Case cases[] = {
        {"sphere",
         fixture::CameraSphereArea(kCameraModeFix2, kCameraAdjustThree1, 2, centre, 30),
         1,
         {120, 0, 10},
         {135, 0, 0}},
        // A box turned an eighth about y: its corner reaches about 28 along x.
        {"box",
         fixture::CameraBoxArea(kCameraModeFix2, kCameraAdjustThree1, 2, centre, half, turned),
         3,
         {126, 0, 0},
         {100, 0, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutAreas(0, {c.area});
        PlacePlayer(0, {0, 0, 0});
        StartCamera(1);
        Step(3);
        EXPECT_EQ(CameraGetTopLayer(0), 0);
        Object(0).pos = c.inside;
        Step();
        ASSERT_EQ(CameraGetTopLayer(0), 2);
        EXPECT_EQ(CameraGetLayerMode(0, 2), kCameraModeFix2);
        EXPECT_EQ(CameraBlocks[0].modes[2].parameter, c.shape);
        EXPECT_EQ(CameraBlocks[0].adjusts[2].number, kCameraAdjustThree1);
        Step(5);
        EXPECT_EQ(CameraGetTopLayer(0), 2);  // kept while inside
        Object(0).pos = c.outside;
        Step();
        EXPECT_EQ(CameraGetTopLayer(0), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(CameraAreaTest, AGatesModeStaysAfterThePlayerHasPassed) {
    const float centre[3] = {0, 0, 100};
    PutAreas(1, {fixture::CameraGateArea(kCameraModeFix2, 0, 3, centre, 30, 30)});
    PlacePlayer(0, {0, 0, 90});
    StartCamera(1);
    Step(2);
    EXPECT_EQ(CameraGetTopLayer(0), 0);
    for (int i = 0; i < 5; ++i) {
        Object(0).pos.z += 4.0f;  // 90 to 110, through the plane z = 100
        Step();
    }
    EXPECT_EQ(CameraGetTopLayer(0), 3);
    EXPECT_EQ(CameraBlocks[0].modes[3].parameter, 2);
    Object(0).pos.z += 100.0f;
    Step(3);
    EXPECT_EQ(CameraGetTopLayer(0), 3);
    // Beside the gate, outside its half width, nothing happens.
    TearDown();
    SetUp();
    PutAreas(1, {fixture::CameraGateArea(kCameraModeFix2, 0, 3, centre, 30, 30)});
    PlacePlayer(0, {35, 0, 95});
    StartCamera(1);
    Step();
    Object(0).pos.z = 105;
    Step();
    EXPECT_EQ(CameraGetTopLayer(0), 0);
}

TEST_F(CameraAreaTest, OfTwoOverlappingAreasOnOneLayerTheLaterWins) {
    const float centre[3] = {0, 0, 0};
    PutAreas(0, {fixture::CameraSphereArea(kCameraModeFix2, 0, 4, centre, 50),
                 fixture::CameraSphereArea(kCameraModeFix, 0, 4, centre, 40)});
    PlacePlayer(0, {10, 0, 0});
    StartCamera(1);
    Step();
    EXPECT_EQ(CameraGetTopLayer(0), 4);
    EXPECT_EQ(CameraGetLayerMode(0, 4), kCameraModeFix);
    int32_t count = 0;
    EXPECT_EQ(CameraBlocks[0].modes[4].area, &CameraAreaSegment(0, &count)[1]);
}

TEST_F(CameraAreaTest, RunTimeCollisionVolumesFillTheCommonSegmentAndAreRemoved) {
    fixture::CameraAreaSpec spec;
    spec.shape = 1;
    spec.half[0] = 5;
    spec.half[2] = 25;
    const CameraSetRecord record = fixture::CameraAreaRecord(spec);
    for (int i = 0; i < 431; ++i) {
        CameraAreaEntry* area = CameraAddCollisionArea(&record[3]);
        ASSERT_NE(area, nullptr) << i;
        EXPECT_EQ(area->kind, kCameraModeCollision);
        EXPECT_EQ(area->layer, 1);
        EXPECT_EQ(area->halfDepth, 25.0f);
    }
    EXPECT_EQ(CameraAddCollisionArea(&record[3]), nullptr);
    EXPECT_EQ(CameraFindFreeArea(), nullptr);
    // A stage's own volume of the same kind on another layer stays.
    int32_t count = 0;
    CameraAreaEntry* own = &CameraAreaSegment(1, &count)[0];
    own->kind = kCameraModeCollision;
    own->layer = 2;
    CameraRemoveRuntimeAreas();
    CameraAreaEntry* common = CameraAreaSegment(0, &count);
    for (int i = 0; i < count; ++i) ASSERT_EQ(common[i].kind, 0) << i;
    EXPECT_EQ(own->kind, kCameraModeCollision);
    EXPECT_EQ(CameraFindFreeArea(), &common[0]);
}

// Records naming rows outside the tables: the loader's check turns them into
// unused slots, and without it the layer and mode calls refuse them, so no
// pass reads outside the tables (the sanitizer build watches this).
TEST_F(CameraAreaTest, BadRecordsSetNothing) {
    const float centre[3] = {0, 0, 0};
    std::vector<CameraSetRecord> bad = {
        fixture::CameraSphereArea(28, 0, 2, centre, 50),  fixture::CameraSphereArea(-3, 0, 2, centre, 50),
        fixture::CameraSphereArea(24, 14, 2, centre, 50), fixture::CameraSphereArea(24, -1, 2, centre, 50),
        fixture::CameraSphereArea(24, 0, 16, centre, 50), fixture::CameraSphereArea(24, 0, -1, centre, 50),
    };
    CameraSetRecord badShape = fixture::CameraSphereArea(24, 0, 2, centre, 50);
    badShape[3] = 7;
    bad.push_back(badShape);
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        PutAreas(0, bad);
        if (checked) EXPECT_EQ(CameraCheckAreaRecords(), static_cast<int32_t>(bad.size()));
        PlacePlayer(0, {0, 0, 0});
        StartCamera(1);
        Step(3);
        // Unchecked, only the record whose mode and layer are sound but whose
        // adjust is not takes its layer, without an adjust.
        const int32_t top = CameraGetTopLayer(0);
        EXPECT_EQ(top, checked ? 0 : 2);
        EXPECT_EQ(CameraGetLayerMode(0, top), checked ? kCameraModeCarmel : kCameraModeFix2);
        EXPECT_EQ(CameraBlocks[0].adjusts[top].number, kCameraAdjustNone);
        if (checked) {
            int32_t count = 0;
            const CameraAreaEntry* areas = CameraAreaSegment(0, &count);
            for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(areas[i].kind, 0) << i;
        }
    }
}

class ManualCameraTest : public CameraTestBase {
protected:
    void StartSnapshot() {
        PlacePlayer(0, {50, 0, 50});
        StartCamera(1);
        Step(3);
        CameraPushMode(0, kCameraModeSnapshot);
        Step();
    }
};

TEST_F(ManualCameraTest, TheStickTurnsOnlyOutsideItsDeadZone) {
    struct Case {
        int16_t stickX;
        int32_t turn;
    };
    // 19 x 256 = 4864 lies within 4999; 20 x 256 = 5120 turns by 5120 / 64.
    const Case cases[] = {{19, 0}, {-19, 0}, {20, 80}, {-20, -80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stickX);
        StartSnapshot();
        const int32_t yaw = State().angleY;
        PadStates[0].held = 0x8;
        PadStates[0].stickX = c.stickX;
        Step();
        EXPECT_EQ(static_cast<int16_t>(State().angleY - yaw), c.turn);
        TearDown();
        SetUp();
    }
}

TEST_F(ManualCameraTest, SnapshotWalksItsPointAwayFromTheEyeAndKeepsItsDistance) {
    StartSnapshot();
    EXPECT_NEAR(State().target.x, 50.0f, 1e-4f);
    EXPECT_NEAR(State().target.z, 50.0f, 1e-4f);
    PadStates[0].held = 0x10;
    for (int frame = 0; frame < 5; ++frame) {
        const VxVector eye = State().eye, target = State().target;
        float hx = target.x - eye.x, hz = target.z - eye.z;
        const float h = std::sqrt(hx * hx + hz * hz);
        Step();
        EXPECT_NEAR(State().target.x - target.x, hx / h, 1e-3f) << frame;
        EXPECT_NEAR(State().target.z - target.z, hz / h, 1e-3f) << frame;
        EXPECT_EQ(State().target.y, target.y);
    }
    // The steering button and the distance buttons pull the eye in, no closer
    // than 5.0.
    PadStates[0].held = 0x8 | 0x10000;
    Step(100);
    EXPECT_NEAR(State().distance, 5.0f, 1e-4f);
    EXPECT_NEAR(Dist(State().eye, State().target), 5.0f, 1e-3f);
}

}  // namespace
