// Stage 27's drum, red lamps, spark and fog colour zone, placed by the test
// (no stage): the zone's ramp (angle x 0 gives N = 1, a full raise of 1.0
// from the first frame inside; N = 4 ramps by quarters), its boundary
// (outside), its heading and that only screen 0's camera counts; the drum's
// turn a frame (0.004 degrees truncates to nothing, a negative speed turns
// the other way) and its collision shape; by pixels: the spark's frame for a
// table of speeds (speed 0 or below stays at frame 0), and a red lamp's glass
// (not drawn once the lamp lies more than 80 behind the eye; dark in the
// middle of its period, lit at its start and end).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/main_gc.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg27/fog_colour_zone.h"
#include "src/stg27/props27.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_props_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

// A player near the props, so that their range checks keep them.
class Stg27PropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LightBombLevel = 0.0f;
        viewer_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "viewer");
        ASSERT_NE(viewer_, nullptr);
        viewer_->objectWork->pos = {0.0f, 0.0f, 0.0f};
        PlayerTasks[0] = viewer_;
        PlayerObjectWorks[0] = viewer_->objectWork;
        LandViewCameras[0].pos = {5000.0f, 5000.0f, 5000.0f};
        LandViewCameras[1].pos = {5000.0f, 5000.0f, 5000.0f};
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        LightBombLevel = 0.0f;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    static Task* Place(TaskCallback load, VxVector at, VxAngle3 ang, VxVector params) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "prop");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = params;
        t->exec(t);
        return t;
    }
    Task* viewer_ = nullptr;
};

// ---- FOGCOL

TEST_F(Stg27PropsTest, TheZonesRampLengthIsTheLowTwelveBitsOfAngleXAndAtLeastOne) {
    struct Case {
        int32_t angleX, n;
    } const cases[] = {{0, 1}, {1, 1}, {4, 4}, {30, 30}, {0x0FFF, 4095}, {0x1000, 1}, {0x7005, 5}, {-1, 4095}};
    for (const Case& c : cases) {
        EXPECT_EQ(FogColourRampLength(c.angleX), c.n) << c.angleX;
        Task* zone = Place(&LoadObjectFogColour, {0, 0, 0}, {c.angleX, 0, 0}, {10, 10, 10});
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->exec, &ObjectFogColourExec);
        EXPECT_EQ(FogColourRampOf(zone), c.n) << c.angleX;
        FreeTask(zone);
    }
}

TEST_F(Stg27PropsTest, AngleXZeroRaisesTheLevelByOneFromTheFirstFrameInsideAndFourRampsByQuarters) {
    Task* one = Place(&LoadObjectFogColour, {100, 20, -50}, {0, 0, 0}, {40, 30, 20});
    ASSERT_NE(one, nullptr);
    LandViewCameras[0].pos = {110.0f, 25.0f, -45.0f};
    for (int frame = 0; frame < 3; ++frame) {
        LightBombLevel = 0.0f;
        one->exec(one);
        EXPECT_FLOAT_EQ(LightBombLevel, 1.0f) << frame;
    }
    FreeTask(one);
    Task* four = Place(&LoadObjectFogColour, {100, 20, -50}, {4, 0, 0}, {40, 30, 20});
    ASSERT_NE(four, nullptr);
    const float ramp[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
    for (float want : ramp) {
        LightBombLevel = 0.0f;
        four->exec(four);
        EXPECT_FLOAT_EQ(LightBombLevel, want);
    }
    // Out of the zone the counter drops to 0 at once and the ramp starts again.
    LandViewCameras[0].pos = {300.0f, 25.0f, -45.0f};
    LightBombLevel = 0.0f;
    four->exec(four);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.0f);
    EXPECT_EQ(FogColourCounterOf(four), 0);
    LandViewCameras[0].pos = {110.0f, 25.0f, -45.0f};
    four->exec(four);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.25f);
}

TEST_F(Stg27PropsTest, TheZonesBoundaryIsOutsideOnEveryAxis) {
    Task* zone = Place(&LoadObjectFogColour, {0, 0, 0}, {0, 0, 0}, {40, 30, 20});
    ASSERT_NE(zone, nullptr);
    struct Case {
        VxVector eye;
        bool inside;
    } const cases[] = {
        {{39.9f, 0, 0}, true},  {{40.0f, 0, 0}, false},  {{-40.0f, 0, 0}, false},
        {{0, 29.9f, 0}, true},  {{0, -30.0f, 0}, false}, {{0, 0, 19.9f}, true},
        {{0, 0, 20.0f}, false}, {{0, 0, -20.0f}, false}, {{39.0f, -29.0f, 19.0f}, true},
    };
    for (const Case& c : cases) {
        LandViewCameras[0].pos = c.eye;
        LightBombLevel = 0.0f;
        zone->exec(zone);
        EXPECT_FLOAT_EQ(LightBombLevel, c.inside ? 1.0f : 0.0f) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    }
}

TEST_F(Stg27PropsTest, TheZoneIsTurnedByItsHeadingAndOnlyScreenZerosCameraCounts) {
    // Long along its own x (100), thin along its own z (10), turned a quarter
    // turn: it then reaches 100 along the world's z and 10 along its x.
    viewer_->objectWork->pos = {500.0f, 0.0f, 500.0f};
    Task* zone = Place(&LoadObjectFogColour, {500, 0, 500}, {0, 0x4000, 0}, {100, 50, 10});
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->exec, &ObjectFogColourExec);
    LandViewCameras[0].pos = {500.0f, 0.0f, 580.0f};
    LightBombLevel = 0.0f;
    zone->exec(zone);
    EXPECT_FLOAT_EQ(LightBombLevel, 1.0f) << "80 along the world's z";
    LandViewCameras[0].pos = {580.0f, 0.0f, 500.0f};
    LightBombLevel = 0.0f;
    zone->exec(zone);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.0f) << "80 along the world's x";
    // Screen 1's camera inside, screen 0's outside: nothing.
    LandViewCameras[1].pos = {500.0f, 0.0f, 500.0f};
    for (int frame = 0; frame < 3; ++frame) {
        LightBombLevel = 0.0f;
        zone->exec(zone);
        EXPECT_FLOAT_EQ(LightBombLevel, 0.0f);
    }
}

TEST_F(Stg27PropsTest, AZoneWithNoViewerInRangeIsFreed) {
    Task* zone = Place(&LoadObjectFogColour, {0, 0, 0}, {0, 0, 0}, {40, 30, 20});
    ASSERT_NE(zone, nullptr);
    viewer_->objectWork->pos = {411.0f, 0.0f, 0.0f};
    LandViewCameras[0].pos = {0.0f, 0.0f, 0.0f};
    LightBombLevel = 0.0f;
    zone->exec(zone);
    EXPECT_EQ(zone->exec, &FreeTask);
    EXPECT_FLOAT_EQ(LightBombLevel, 0.0f) << "a freed zone raises nothing";
}

// ---- CONT

TEST_F(Stg27PropsTest, TheDrumTurnsByTheTruncatedDegreesAndNotAtAllAt0004) {
    struct Case {
        float degrees;
        int32_t step;
    } const cases[] = {{0.004f, 0},   {-0.004f, 0}, {0.0f, 0},     {0.006f, 1},   {1.0f, 182},
                       {-1.0f, -182}, {1.5f, 273},  {10.0f, 1820}, {-2.5f, -455}, {360.0f, 65535}};
    for (const Case& c : cases) {
        // The degrees in angle units (65,536 a turn, the factor to three
        // places), the whole part towards zero.
        EXPECT_EQ(ContTurnStep(c.degrees), c.step) << c.degrees;
        Task* drum = Place(&LoadObjectCont, {0, 0, 0}, {0, 0x2000, 0}, {c.degrees, 0, 0});
        ASSERT_NE(drum, nullptr);
        ASSERT_EQ(drum->exec, &ObjectContExec);
        for (int frame = 0; frame < 10; ++frame) drum->exec(drum);
        EXPECT_EQ(drum->objectWork->spare, uint16_t(10 * c.step)) << c.degrees;
        FreeTask(drum);
    }
}

TEST_F(Stg27PropsTest, TheDrumsCollisionIsOneLyingCylinderOfClass4) {
    Task* drum = Place(&LoadObjectCont, {0, 0, 0}, {0, 0, 0}, {1, 0, 0});
    ASSERT_NE(drum, nullptr);
    const CollisionRecord* r = drum->objectWork->collision;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionClass, 4);
    ASSERT_EQ(r->shapeCount, 1);
    const CollisionShape& s = r->shapes[0];
    EXPECT_EQ(s.form, kShapeTiltedCylinder);
    EXPECT_FLOAT_EQ(s.a, 50.0f);
    EXPECT_FLOAT_EQ(s.b, 85.0f);
    EXPECT_EQ(s.classMask, 0x77);
    EXPECT_EQ(s.angleX, 0);
    EXPECT_EQ(s.angleY, 0);
    EXPECT_EQ(s.angleZ, 0x4000);
    EXPECT_FLOAT_EQ(s.centre.x, 0.0f);
    EXPECT_FLOAT_EQ(s.centre.y, 0.0f);
    EXPECT_FLOAT_EQ(s.centre.z, 0.0f);
}

// ---- Pictures: the spark and the red lamp

class Stg27PropsDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        viewer_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "viewer");
        ASSERT_NE(viewer_, nullptr);
        PlayerTasks[0] = viewer_;
        PlayerObjectWorks[0] = viewer_->objectWork;
        saved_ = GlobalFrameCounter;
        // The glass's tint works on copies of its colours in the sort
        // queue's scratch, as in a stage.
        AllocSortQueue(16);
    }
    void TearDown() override {
        for (const void*& o : Stg27PropDataOverride) o = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        GlobalFrameCounter = saved_;
        FreeSortQueue();
        EffectDrawScene::TearDown();
    }
    static Task* Place(TaskCallback load, VxVector at, VxAngle3 ang, VxVector params) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "prop");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = params;
        t->exec(t);
        return t;
    }
    // The middle pixel (RGB) of a frame drawn by the task's display.
    uint32_t Middle(Task* t) {
        ClearFrame();
        t->display(t);
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(Frame(), px, py) & 0x00FFFFFFu;
    }
    Task* viewer_ = nullptr;
    uint32_t saved_ = 0;
};

// The twelve frames each a colour of their own.
const uint32_t kSparkColours[12] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu,
                                    0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFF808000u, 0xFF008080u, 0xFF800080u};

TEST_F(Stg27PropsDrawTest, TheSparkShowsTheFrameOfItsSpeedAndFrameZeroAtASpeedOfZeroOrBelow) {
    std::vector<effecttest::SolidTexture> textures;
    for (int i = 0; i < 12; ++i) textures.push_back({"spark27_" + std::to_string(i), kSparkColours[i]});
    ASSERT_NO_FATAL_FAILURE(LoadEffectPack("spark27", textures, 900));
    Stg27PropDataOverride[int(Stg27PropData::SparkTexlist)] = &list_;
    struct Case {
        float speed;
        int steps;
        int frame;
    } const cases[] = {
        {0.0f, 7, 0},  {-1.0f, 5, 0}, {-0.25f, 3, 0}, {1.0f, 5, 5},  {1.0f, 11, 11},
        {1.0f, 12, 0}, {2.5f, 4, 10}, {2.5f, 5, 0},   {0.75f, 4, 3}, {0.3f, 0, 0},
    };
    for (const Case& c : cases) {
        // Half size 0.4 (parameter y -0.6), on the camera's axis 5 ahead.
        Task* spark = Place(&LoadObjectSpark, {0, 0, 0}, {0, 0, 0}, {c.speed, -0.6f, 0});
        ASSERT_NE(spark, nullptr);
        ASSERT_EQ(spark->exec, &ObjectSparkExec);
        for (int i = 0; i < c.steps; ++i) spark->exec(spark);
        const uint32_t want = kSparkColours[c.frame] & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(Middle(spark), want, 3))
            << c.speed << " x " << c.steps << ": " << std::hex << Middle(spark) << " for " << want;
        FreeTask(spark);
    }
}

TEST_F(Stg27PropsDrawTest, ARedLampMoreThan80BehindTheEyeIsNotDrawnAndItsGlassBlinks) {
    // The glass: a red square whose node lies far ahead of the lamp, so that
    // it shows in front of the eye (at z 0) whatever the lamp's own depth.
    modeltest::ColourMeshQuad glassQuad(-0.5f, 0.5f, -0.5f, 0.5f, 255, 40, 40);
    modeltest::ColourMeshQuad bodyQuad(3.0f, 3.01f, 3.0f, 3.01f, 0, 0, 0);  // off the middle
    lowtest::LowObject<VxObject> glass, body;
    body->model = &bodyQuad.model;
    body->scl[0] = body->scl[1] = body->scl[2] = 1.0f;
    glass->model = &glassQuad.model;
    glass->scl[0] = glass->scl[1] = glass->scl[2] = 1.0f;
    Stg27PropDataOverride[int(Stg27PropData::LampABody)] = &*body;
    Stg27PropDataOverride[int(Stg27PropData::LampAGlass)] = &*glass;
    // The eye is at z 5 looking down -z: a lamp at z 5 + d lies d behind it.
    struct Case {
        float behind;
        bool drawn;
    } const cases[] = {{0.0f, true}, {-3.0f, true}, {50.0f, true}, {79.0f, true}, {81.0f, false}, {200.0f, false}};
    GlobalFrameCounter = 60;  // the glass at full white
    for (const Case& c : cases) {
        const float z = 5.0f + c.behind;
        glass->pos[2] = -z;
        Task* lamp = Place(&LoadObjectRedLampA, {0, 0, z}, {0, 0, 0}, {0, 0, 0});
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->exec, CheckRangeOutExec);
        const uint32_t middle = Middle(lamp);
        if (c.drawn) {
            EXPECT_GT(int(middle >> 16 & 0xFF), 200) << c.behind << ": " << std::hex << middle;
            EXPECT_LT(int(middle >> 8 & 0xFF), 80) << c.behind;
        } else {
            EXPECT_EQ(middle, 0u) << c.behind;
        }
        FreeTask(lamp);
    }
    // The glass over its 80-frame period: white at its start, fading to
    // black by frame 8, black until 40, white again from 48.
    glass->pos[2] = -5.0f;
    Task* lamp = Place(&LoadObjectRedLampA, {0, 0, 5}, {0, 0, 0}, {0, 0, 0});
    ASSERT_NE(lamp, nullptr);
    struct Blink {
        uint32_t frame;
        int redLow, redHigh;
    } const blinks[] = {{0, 200, 255}, {80, 200, 255}, {4, 100, 160},  {8, 0, 10},    {20, 0, 10},
                        {40, 0, 10},   {44, 100, 160}, {48, 200, 255}, {79, 200, 255}};
    for (const Blink& b : blinks) {
        GlobalFrameCounter = b.frame;
        const int red = int(Middle(lamp) >> 16 & 0xFF);
        EXPECT_GE(red, b.redLow) << b.frame;
        EXPECT_LE(red, b.redHigh) << b.frame;
    }
}

}  // namespace
