// Stage 22's module: the gravity angles the exec derives, the ground marker's
// direction index and measurement, the kill plates, the voice hints, the
// animation tables, the marker's fading, and the tasks whose work slots hold
// plain values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg22/stg22.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"

namespace {

using landtest::Entry;
using landtest::FlatQuad;

class Stg22Test : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        StageLogicFrames = 0;
        LiveCounters = {};
        StageResultBytes[0] = 0;
        Stage22PlayMode = 1;
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        CurrentDeathZoneTask = nullptr;
        Stage22Manager = nullptr;
        Stage22BgTask = nullptr;
        LandTestBase::TearDown();
    }
    // A stand-in player 0: a task with an ObjectWork at p.
    ObjectWork* MakePlayer(const VxVector& p) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player0");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = p;
        // One sphere at the position: the collision centre is the position.
        static const CollisionShape kBody = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &kBody, 1, 0);
        PlayerTasks[0] = t;
        PlayerObjectWorks[0] = t->objectWork;
        return t->objectWork;
    }
};

// ---- Gravity ----

TEST_F(Stg22Test, DirectionIndexOfTheSixAxesAndASlantedVector) {
    struct Case {
        VxVector g;
        int32_t index;
    };
    const Case cases[] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 0}, {{0, 1, 0}, 3},      {{0, -1, 0}, 2},
                          {{0, 0, 1}, 5}, {{0, 0, -1}, 4}, {{0.6f, 0.8f, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g.x << "," << c.g.y << "," << c.g.z);
        EXPECT_EQ(GravityDirectionIndexOf(c.g), c.index);
    }
}

TEST_F(Stg22Test, ExecDerivesAnglesThatSetGravityAnglesMapsBack) {
    const VxVector directions[] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}};
    const int32_t codes[] = {5, 4, 0, 1, 2, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        Gravity.direction = directions[i];
        Stage22Exec();
        EXPECT_EQ(Gravity.axisCode, codes[i]);
        const int32_t ax = Gravity.angleX, az = Gravity.angleZ;
        SetGravityAngles(ax, az);
        EXPECT_NEAR(Gravity.direction.x, directions[i].x, 0.001f);
        EXPECT_NEAR(Gravity.direction.y, directions[i].y, 0.001f);
        EXPECT_NEAR(Gravity.direction.z, directions[i].z, 0.001f);
    }
    ResetGravity();
    Stage22Exec();
    EXPECT_EQ(Gravity.axisCode, 3);
    EXPECT_EQ(Gravity.angleX, 0);
    EXPECT_EQ(Gravity.angleZ, 0);
}

TEST_F(Stg22Test, ExecMakesOneStageManagerAndAgainAfterItIsFreed) {
    Stage22Exec();
    ASSERT_NE(Stage22Manager, nullptr);
    Task* first = Stage22Manager;
    Stage22Exec();
    EXPECT_EQ(Stage22Manager, first);
    FreeTask(first);
    EXPECT_EQ(Stage22Manager, nullptr);
    Stage22Exec();
    EXPECT_NE(Stage22Manager, nullptr);
}

TEST_F(Stg22Test, GravityRoomBounds) {
    EXPECT_EQ(IsInStage22GravityRoom({-9230, -910, -2904}), 1);
    EXPECT_EQ(IsInStage22GravityRoom({-10410, -910, -2904}), 0);
    EXPECT_EQ(IsInStage22GravityRoom({-9230, -475, -2904}), 0);
    EXPECT_EQ(IsInStage22GravityRoom({-9230, -910, -2291}), 0);
}

// ---- Kill plates ----

// Plate 0 lies flat at (-3830, -14, -1700) with scale x 460 and z 450, so a
// point (x, y, z) of its frame is (-3830 + 460 x, -14 + y, -1700 + 450 z).
VxVector Plate0(float x, float y, float z) { return {-3830.0f + 460.0f * x, -14.0f + y, -1700.0f + 450.0f * z}; }
// Plate 5 is turned 180 degrees about x at (-9230, -360, -2904), scale 1400
// and 1260: (x, y, z) of its frame is (-9230 + 1400 x, -360 - y, -2904 - 1260 z).
VxVector Plate5(float x, float y, float z) { return {-9230.0f + 1400.0f * x, -360.0f - y, -2904.0f - 1260.0f * z}; }

TEST_F(Stg22Test, OnlyPointsStrictlyInsideAPlateBoxAreHeld) {
    const VxVector normal = {0, -1, 0}, turned = {0, 0, -1};
    struct Case {
        const char* what;
        int row;
        VxVector point;
        VxVector gravity;
        bool held;
    };
    const Case cases[] = {
        {"inside", 0, Plate0(0.1f, -15, -0.2f), normal, true},
        {"inside, near the bottom", 0, Plate0(-0.45f, -29.5f, 0.45f), normal, true},
        {"on the surface y = 0", 0, Plate0(0, 0, 0), normal, false},
        {"above the surface", 0, Plate0(0, 1, 0), normal, false},
        {"on the edge x = +0.5", 0, Plate0(0.5f, -10, 0), normal, false},
        {"on the edge x = -0.5", 0, Plate0(-0.5f, -10, 0), normal, false},
        {"below the box", 0, Plate0(0, -30.5f, 0), normal, false},
        {"plate 5 under normal gravity", 5, Plate5(0, -15, 0), normal, false},
        {"plate 5 under turned gravity", 5, Plate5(0, -15, 0), turned, true},
        {"plate 5, turned, on its surface", 5, Plate5(0, 0, 0), turned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Stage22PlateHolds(c.row, c.point, c.gravity), c.held);
    }
}

TEST_F(Stg22Test, TheScanFindsTheFirstPlateThatHoldsThePoint) {
    // Inside plate 5 and, 5 below plate 30's surface, inside plate 30 too.
    const VxVector p = Plate5(0, -15, 0);
    EXPECT_EQ(Stage22FindKillPlate(p, {0, 0, -1}), 5);
    EXPECT_EQ(Stage22FindKillPlate(p, {0, -1, 0}), 30);
    EXPECT_EQ(Stage22FindKillPlate({0, 0, 0}, {0, -1, 0}), -1);
}

TEST_F(Stg22Test, APlateStartsOneMissAndNoneWhileOneRunsOrWithoutControl) {
    ASSERT_EQ(KillPlayerFallingDownStage(nullptr), 1);
    ObjectWork* o = MakePlayer(Plate0(0, -15, 0));
    ASSERT_NE(o, nullptr);

    o->flags |= kPlayerFlagNoControl;
    EXPECT_EQ(Stage22KillPlateScan(), -1);
    EXPECT_EQ(CurrentDeathZoneTask->child, nullptr);

    o->flags &= uint16_t(~kPlayerFlagNoControl);
    EXPECT_EQ(Stage22KillPlateScan(), 0);
    EXPECT_NE(CurrentDeathZoneTask->child, nullptr) << "the miss hangs under the death-zone task";
    Task* miss = CurrentDeathZoneTask->child;
    EXPECT_EQ(Stage22KillPlateScan(), -1) << "a miss is under way";
    EXPECT_EQ(CurrentDeathZoneTask->child, miss);
    EXPECT_EQ(miss->next, miss) << "one miss task only";
}

// ---- Voice hints ----

int32_t ManagerVoiceAt(Task* manager, int m, int s, int f) {
    LiveCounters.minutes = uint8_t(m);
    LiveCounters.seconds = uint8_t(s);
    LiveCounters.frames = uint8_t(f);
    SetLastVoiceRequested(-1);
    stg22::ObjSetManExec(manager);
    return LastVoiceRequested();
}

TEST_F(Stg22Test, TimedVoicesPlayAtTheirClockTimes) {
    Task* manager = CreateTaskWithWorks(kTaskWorkObject, 2, &stg22::ObjSetManExec, "ObjSetManExec");
    ASSERT_NE(manager, nullptr);
    struct Case {
        int m, s, f;
        int32_t voice;
    };
    const Case cases[] = {
        {0, 0, 5, 1735}, {0, 0, 4, -1},   {0, 0, 6, -1}, {2, 0, 0, 1736}, {2, 0, 1, -1},   {2, 1, 0, -1},
        {3, 0, 0, -1},   {4, 0, 0, 1737}, {5, 0, 0, -1}, {6, 0, 0, 1737}, {8, 0, 0, 1737}, {8, 0, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << ":" << c.s << ":" << c.f);
        EXPECT_EQ(ManagerVoiceAt(manager, c.m, c.s, c.f), c.voice);
    }
    // The stage's result set: only the start voice keeps playing.
    StageResultBytes[0] = 1;
    EXPECT_EQ(ManagerVoiceAt(manager, 2, 0, 0), -1);
    EXPECT_EQ(ManagerVoiceAt(manager, 4, 0, 0), -1);
    EXPECT_EQ(ManagerVoiceAt(manager, 0, 0, 5), 1735);
    // Outside one-player play nothing.
    StageResultBytes[0] = 0;
    Stage22PlayMode = 0;
    EXPECT_EQ(ManagerVoiceAt(manager, 0, 0, 5), -1);
}

TEST_F(Stg22Test, PointVoicesPlayOnceAndTheSecondEndsTheEvenMinuteVoice) {
    Task* manager = CreateTaskWithWorks(kTaskWorkObject, 2, &stg22::ObjSetManExec, "ObjSetManExec");
    ASSERT_NE(manager, nullptr);
    ObjectWork* o = MakePlayer({0, 0, 0});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ManagerVoiceAt(manager, 1, 1, 1), -1);
    // 89 from the first point: inside 90.
    o->pos = {kStage22HintPoints[0].x + 89.0f, kStage22HintPoints[0].y, kStage22HintPoints[0].z};
    EXPECT_EQ(ManagerVoiceAt(manager, 1, 1, 2), 1738);
    EXPECT_EQ(ManagerVoiceAt(manager, 1, 1, 3), -1) << "once";
    o->pos = {kStage22HintPoints[1].x, kStage22HintPoints[1].y + 91.0f, kStage22HintPoints[1].z};
    EXPECT_EQ(ManagerVoiceAt(manager, 1, 1, 4), -1) << "91 away is outside";
    EXPECT_EQ(ManagerVoiceAt(manager, 4, 0, 0), 1737);
    o->pos = kStage22HintPoints[1];
    EXPECT_EQ(ManagerVoiceAt(manager, 4, 0, 1), 1739);
    EXPECT_EQ(ManagerVoiceAt(manager, 6, 0, 0), -1) << "the second point ends the periodic voice";
}

// ---- Animation tables ----

TEST_F(Stg22Test, AnimatedLandTexturesOverEighteenFrames) {
    const int32_t want[18] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1};
    for (uint32_t f = 0; f < 18; ++f) EXPECT_EQ(Stage22AnimatedLandTexture(f), want[f]) << f;
    EXPECT_EQ(Stage22AnimatedLandTexture(18), 0);
}

TEST_F(Stg22Test, SurfaceFramesAndGroundOffsets) {
    EXPECT_EQ(Stage22SurfaceFrame(0), 0);
    EXPECT_EQ(Stage22SurfaceFrame(3), 1);
    EXPECT_EQ(Stage22SurfaceFrame(25), 12);
    EXPECT_EQ(Stage22SurfaceFrame(26), 0);
    struct Case {
        uint32_t counter;
        int32_t u, v;
    };
    const Case cases[] = {{0, 0, 0}, {52, 0, 0}, {53, 128, 0}, {106, 0, 128}, {159, 128, 128}, {212, 0, 0}};
    for (const Case& c : cases) {
        int32_t u = -1, v = -1;
        Stage22GroundUVOffset(c.counter, &u, &v);
        EXPECT_EQ(u, c.u) << c.counter;
        EXPECT_EQ(v, c.v) << c.counter;
    }
}

TEST_F(Stg22Test, ChaseLightsPassFromNodeToNode) {
    // Frame 0: node 3 lit from 0, node 0 fading from 1.
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(3, 3), 0.6f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(3, 0), 0.7f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(5, 3), 1.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(12, 3), 1.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(12, 0), 0.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(12, 1), 0.0f);
    // Frame 38: node 2 takes over from node 3.
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(38, 2), 0.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(38, 3), 1.0f);
    EXPECT_FLOAT_EQ(Stage22ChaseLightFactor(150, 0), 1.0f);
}

// ---- Ground marker ----

TEST_F(Stg22Test, TheMarkerLiesFlatOnAFlatFloor) {
    fixture::LandTableSpec spec;
    spec.models = {FlatQuad(-100, 100, -100, 100, 0)};
    spec.entries = {Entry({0, 0, 0}, 150, kLandSolid, 0)};
    ASSERT_NE(StartScene(spec), nullptr);
    int32_t ax = -1, az = -1;
    float ground = -1.0f;
    ASSERT_TRUE(Stage22MeasureGround({10, 12, -20}, 2, &ax, &az, &ground));
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(az, 0);
    EXPECT_NEAR(ground, 0.0f, 1e-4f);
    // Looking up (direction 3) finds nothing: no ceiling.
    EXPECT_FALSE(Stage22MeasureGround({10, 12, -20}, 3, &ax, &az, &ground));
}

TEST_F(Stg22Test, TheMarkerTiltsWithARampAndFailsOnMarkedGround) {
    fixture::LandTableSpec spec;
    spec.models = {landtest::Ramp30(0), FlatQuad(300, 500, -100, 100, 0, 0)};
    spec.entries = {Entry({50, 28, 0}, 80, kLandSolid, 0), Entry({400, 0, 0}, 150, kLandSolid | 0x800u, 1)};
    ASSERT_NE(StartScene(spec), nullptr);
    int32_t ax = -1, az = -1;
    float ground = 0.0f;
    // Mid-ramp: the x pair differs by 18 tan 30, a tilt of 30 degrees.
    ASSERT_TRUE(Stage22MeasureGround({50, 40, 0}, 2, &ax, &az, &ground));
    EXPECT_EQ(ax, 0);
    EXPECT_NEAR(az, 5461, 2);
    EXPECT_NEAR(ground, 50.0f * landtest::kTan30, 0.01f);
    // Ground with the attribute 0x800 gives no measurement.
    EXPECT_FALSE(Stage22MeasureGround({400, 10, 0}, 2, &ax, &az, &ground));
}

TEST_F(Stg22Test, WithoutGroundTheMarkerFadesByTwoPercentAFrame) {
    ObjectWork* o = MakePlayer({0, 5000, 0});
    ASSERT_NE(o, nullptr);
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &stg22::BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    bg->destructor = ReleaseStage22Bg;
    stg22::BgExec(bg);
    ASSERT_NE(Stage22GroundMarker(bg), nullptr);
    bg->objectWork->scale.x = 1.0f;
    for (int i = 0; i < 35; ++i) stg22::BgExec(bg);
    EXPECT_NEAR(bg->objectWork->scale.x, std::pow(0.98, 35), 1e-4);
    EXPECT_NEAR(bg->objectWork->scale.x, 0.49f, 0.01f);
    EXPECT_EQ(bg->objectWork->spare, 36) << "the frame counter";
    FreeTask(bg);
    EXPECT_EQ(Stage22BgTask, nullptr);
}

// ---- Work slots holding plain values ----

TEST_F(Stg22Test, ClearTaskWorkSlotsLeavesNothingForFreeTaskToFree) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "carrier");
    ASSERT_NE(t, nullptr);
    // A segment index and two floats kept in the slots as plain values.
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(uintptr_t(7));
    float speed = 2.5f, fraction = 0.25f;
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &speed, 4);
    std::memcpy(&b, &fraction, 4);
    t->auxWork = reinterpret_cast<TaskAuxWork*>(uintptr_t(a));
    t->userWork = reinterpret_cast<TaskUserWork*>(uintptr_t(b));
    t->destructor = ClearTaskWorkSlots;
    ClearTaskWorkSlots(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->auxWork, nullptr);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_NE(t->objectWork, nullptr) << "the object work stays the kernel's to free";
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(uintptr_t(7));
    FreeTask(t);  // would free the value 7 without the destructor
    SUCCEED();
}

}  // namespace
