// Stage 3's small objects: the flock (members from the x angle's low byte,
// targets and starts drawn in the loader's order, no member above speed 3,
// stillness in a time stop, the stored angle capped), the dragonfly (path
// step 0 at radius 0, the quarter turn, the run out, the half turn and the
// loop starting over), the fence's box stretched by scale + 1 (nominal at
// scale 0) and met by a player, the updrafts (push 0.4 for 9 frames, one
// rumble each time the countdown had run out, none while rising faster than
// 1.0, "WIND" open below), "TESTWOOD" kept to 2050, and the signs' draw
// scaled by the placement (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg03/dragonfly.h"
#include "src/stg03/flock.h"
#include "src/stg03/jungle_props.h"
#include "src/stg03/stg03_data.h"
#include "src/stagecommon/updrafts.h"
#include "tests/support/effect_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

class JungleSmallRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg03DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        for (int p = 0; p < 2; ++p) {
            velocity_[p] = PlayerVelocityWork{};
            savedVelocity_[p] = PlayerVelocityWorks[p];
            PlayerVelocityWorks[p] = &velocity_[p];
        }
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) PlayerVelocityWorks[p] = savedVelocity_[p];
        for (auto& o : Stg03DataOverride) o = nullptr;
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    Task* Load(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    PlayerVelocity& Vel(int p) { return *PlayerVelocityOf(&velocity_[p]); }
    void Frame() {
        ++StageFrameCounter;
        Step();
    }
    PlayerVelocityWork velocity_[2]{};
    PlayerVelocityWork* savedVelocity_[2] = {};
    uint32_t savedFrame_ = 0;
};

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// ---- The flock ----

TEST_F(JungleSmallRig, FlockMembersAreTheXAnglesLowBytePlusOne) {
    const struct {
        int32_t angleX;
        int32_t members;
    } cases[] = {{0x0000, 1}, {0x0300, 1}, {0x0004, 5}, {0x1207, 8}, {0x00FF, 256}};
    for (const auto& c : cases) {
        Task* t = Load(&LoadWanderingFlock, {0, 0, 0}, {50, 20, 50}, {c.angleX, 0, 0});
        ASSERT_NE(t, nullptr);
        ASSERT_NE(FlockWorkOf(t), nullptr);
        EXPECT_EQ(FlockWorkOf(t)->count, c.members) << c.angleX;
        EXPECT_EQ(t->exec, &FlockExec);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The loader's draws, worked from the same 15-bit sequence: the target (z,
// y, the quarter; a seed whose quarter is a whole turn, so the target is
// (0, y sy, z sz)), wing speed and countdown, then the offset, velocity,
// flap and more wing speed.
TEST_F(JungleSmallRig, FlockLoaderDrawsInTheTargetPickersOrder) {
    const VxVector s = {100.0f, 50.0f, 80.0f};
    uint32_t seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        crt::rand();
        crt::rand();
        if ((int32_t(float(crt::rand()) / 32768.0f * 16.0f) & 3) == 0) break;
    }
    crt::srand(seed);
    float r[13];
    for (float& x : r) x = float(crt::rand()) / 32768.0f;
    crt::srand(seed);
    Task* t = Load(&LoadWanderingFlock, {0, 0, 0}, s);
    ASSERT_NE(t, nullptr);
    const FlockMember& f = FlockWorkOf(t)->members[0];
    EXPECT_NEAR(f.target.x, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(f.target.y, (r[1] - 0.5f) * 2.0f * s.y);
    EXPECT_FLOAT_EQ(f.target.z, (r[0] - 0.5f) * 1.9f * s.z);
    EXPECT_EQ(f.retarget, 120 + int32_t(r[4] * 1000.0f));
    EXPECT_FLOAT_EQ(f.offset.x, (r[5] - 0.5f) * 2.5f * s.x);
    EXPECT_FLOAT_EQ(f.offset.y, (r[6] - 0.5f) * 2.5f * s.y);
    EXPECT_FLOAT_EQ(f.offset.z, (r[7] - 0.5f) * 2.5f * s.z);
    EXPECT_FLOAT_EQ(f.velocity.x, (r[8] - 0.5f) * 0.2f);
    EXPECT_FLOAT_EQ(f.velocity.z, (r[10] - 0.5f) * 0.2f);
    EXPECT_EQ(f.flap, 20 + int32_t(50.0f * r[11]));
    EXPECT_FLOAT_EQ(f.wingSpeed, 0.5f + 0.01f * r[3] + 0.1f * r[12]);
    FreeTask(t);
    SweepDeferredFree(1);
}

// Members driven hard (wing speed 5 a frame) reach the cap and never pass
// it; targets stay in the box (±0.95 scale across, ±scale up and down).
TEST_F(JungleSmallRig, NoFlockMemberFliesFasterThan3) {
    const VxVector s = {300.0f, 100.0f, 300.0f};
    Task* t = Load(&LoadWanderingFlock, {0, 0, 0}, s, {31, 0, 0});
    ASSERT_NE(t, nullptr);
    FlockWork* w = FlockWorkOf(t);
    ASSERT_EQ(w->count, 32);
    float fastest = 0.0f;
    for (int frame = 0; frame < 900; ++frame) {
        if (frame % 50 == 0)
            for (int i = 0; i < w->count; ++i) w->members[i].wingSpeed = 5.0f;
        Frame();
        ASSERT_TRUE(TaskAlive(t));
        for (int i = 0; i < w->count; ++i) {
            const FlockMember& f = w->members[i];
            const float v = Length(f.velocity);
            ASSERT_LE(v, 3.0f + 1e-4f) << frame << " " << i;
            fastest = std::max(fastest, v);
            ASSERT_LE(std::fabs(f.target.y), s.y + 1e-3f);
            ASSERT_LE(std::fabs(f.target.x), 0.95f * s.x + 1e-2f);
            ASSERT_LE(std::fabs(f.target.z), 0.95f * s.z + 1e-2f);
        }
    }
    EXPECT_GT(fastest, 2.99f);
    // The exec keeps the x angle's low byte, at most 20.
    EXPECT_EQ(t->objectWork->ang.x, 20);
    FreeTask(t);
    SweepDeferredFree(1);
}

// In a time stop the members hold still; after it they fly on.
TEST_F(JungleSmallRig, FlockHoldsStillInATimeStop) {
    Task* t = Load(&LoadWanderingFlock, {0, 0, 0}, {100, 40, 100}, {3, 0, 0});
    ASSERT_NE(t, nullptr);
    FlockWork* w = FlockWorkOf(t);
    const VxVector before = w->members[2].offset;
    TimeStopMask = 1;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(w->members[2].offset.x, before.x);
    EXPECT_EQ(w->members[2].offset.y, before.y);
    TimeStopMask = 0;
    Frame();
    EXPECT_NE(w->members[2].offset.x, before.x);
    FreeTask(t);
    SweepDeferredFree(1);
}

// "MODMOD": range only, nothing drawn but its matrix, bit 0 of the z angle.
TEST_F(JungleSmallRig, PlaceholderKeepsBit0OfItsZAngle) {
    const struct {
        int32_t angleZ;
        uint16_t spare;
    } cases[] = {{0, 0}, {1, 1}, {0x1235, 1}, {0x1234, 0}};
    for (const auto& c : cases) {
        Task* t = Load(&ObjectModMod, {0, 0, 0}, {0, 0, 0}, {0, 0, c.angleZ});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->spare, c.spare);
        EXPECT_EQ(t->display, &ObjectMatrixOnlyDisplay);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// ---- The dragonfly ----

TEST(DragonflyPath, StepIsTheSpeedOverTheCircleInAngleUnits) {
    const struct {
        float radius, speed;
        int32_t step;
    } cases[] = {
        // 2 / 62.8 x 360 x 182.04445 = 2087.0 (truncated).
        {10.0f, 2.0f, 2087},
        // 1 / 628 x 65536.0 = 104.36.
        {100.0f, 1.0f, 104},
        {0.0f, 2.0f, 0},
        {0.0f, 0.0f, 0},
        {-10.0f, 2.0f, -2087},
    };
    for (const auto& c : cases) EXPECT_EQ(DragonflyPathStep(c.radius, c.speed), c.step) << c.radius;
}

// The loop of radius 10, reach 6, speed 2 (step 2087): eight frames of
// quarter turn (8 x 2087 = 16696 > 0x4000), reach 2, 4, 6, then the half
// turn from 0x4000 by 2087 a frame until the next step would pass 0x8000:
// path angle and reach back to 0 on the circle of radius 10, and the
// quarter turn again.
TEST_F(JungleSmallRig, DragonflyStartsItsLoopAgainAfterItsHalfTurn) {
    const VxVector centre = {100.0f, 20.0f, -50.0f};
    Task* t = Load(&LoadDragonfly, centre, {10.0f, 6.0f, 2.0f});
    ASSERT_NE(t, nullptr);
    const DragonflyWork* w = DragonflyWorkOf(t);
    ASSERT_NE(w, nullptr);
    SetPlayer(0, 0, centre);
    auto angle = [&] { return t->objectWork->spare; };
    for (int i = 1; i <= 7; ++i) {
        Frame();
        EXPECT_EQ(angle(), 2087 * i);
        EXPECT_EQ(w->reach, 0.0f);
    }
    Frame();
    EXPECT_EQ(angle(), 0x4000);
    EXPECT_EQ(w->reach, 2.0f);
    Frame();
    EXPECT_EQ(w->reach, 4.0f);
    Frame();
    EXPECT_EQ(w->reach, 6.0f);
    EXPECT_EQ(angle(), 0x4000);
    // 0x4000 + 7 x 2087 = 30993; + 2087 = 33080 > 0x8000.
    for (int i = 1; i <= 7; ++i) {
        Frame();
        EXPECT_EQ(angle(), 0x4000 + 2087 * i) << i;
        EXPECT_EQ(w->reach, 6.0f);
    }
    Frame();
    EXPECT_EQ(angle(), 0);
    EXPECT_EQ(w->reach, 0.0f);
    const VxVector p = t->objectWork->pos;
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.z - centre.z), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p.y, centre.y);
    Frame();
    EXPECT_EQ(angle(), 2087);
    EXPECT_EQ(w->reach, 0.0f);
    FreeTask(t);
    SweepDeferredFree(1);
}

// Radius 0: no division, the dragonfly hangs at its centre turning nowhere.
TEST_F(JungleSmallRig, DragonflyOfRadiusZeroStandsStill) {
    Task* t = Load(&LoadDragonfly, {5, 6, 7}, {0.0f, 6.0f, 2.0f});
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(t->objectWork->spare, 0);
    EXPECT_EQ(DragonflyWorkOf(t)->reach, 0.0f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 5.0f);
    EXPECT_FLOAT_EQ(t->objectWork->pos.z, 7.0f);
    // Its record goes with it and the slot is cleared.
    t->destructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    FreeTask(t);
    SweepDeferredFree(1);
}

// ---- The fence ----

TEST_F(JungleSmallRig, FenceBoxIsStretchedByScalePlusOne) {
    const struct {
        VxVector scale;
        float a, b, c, centreY;
    } cases[] = {
        {{0, 0, 0}, 25.0f, 6.0f, 1.5f, 5.0f},
        {{1, 2, 3}, 50.0f, 18.0f, 6.0f, 15.0f},
        {{-0.5f, 0, 1}, 12.5f, 6.0f, 3.0f, 5.0f},
    };
    for (const auto& c : cases) {
        Task* t = Load(&LoadJungleFence, {0, 0, 0}, c.scale, {0, 0x1000, 0x200});
        ASSERT_NE(t, nullptr);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 1);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, kShapeBox);
        EXPECT_EQ(s.classMask, 0x77);
        EXPECT_EQ(s.flags & 0x8000u, 0x8000u);
        EXPECT_FLOAT_EQ(s.a, c.a);
        EXPECT_FLOAT_EQ(s.b, c.b);
        EXPECT_FLOAT_EQ(s.c, c.c);
        EXPECT_FLOAT_EQ(s.centre.y, c.centreY);
        EXPECT_EQ(s.angleY, 0x1000);
        EXPECT_EQ(s.angleZ, 0x200);
        EXPECT_GT(r->radius, 0.0f);
        EXPECT_EQ(t->exec, &RangeCheckAndCollide);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // The shared shape is left as it was.
    EXPECT_EQ(kJungleFenceShape.a, 25.0f);
}

// ---- The updrafts ----

TEST_F(JungleSmallRig, UpdraftZonesCoverTheirBoxes) {
    Task* open = Load(&LoadUpdraftZone, {0, 100, 0}, {10, 30, 50}, {0, 0x4000, 0});
    Task* box = Load(&LoadUpdraftZone2, {0, 100, 0}, {10, 30, 50});
    ASSERT_NE(open, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(open->objectWork->nextAction, 0);
    EXPECT_EQ(box->objectWork->nextAction, 1);
    const struct {
        const Task* zone;
        VxVector at;
        bool in;
    } cases[] = {
        // "WIND", turned a quarter: its x half size 10 lies along world z.
        {open, {40, 100, 0}, true},
        {open, {0, 100, 40}, false},
        {open, {0, 100, 9}, true},
        {open, {0, -100000, 0}, true},
        {open, {0, 119.9f, 0}, true},
        {open, {0, 120, 0}, false},
        // "WIND2", the whole box.
        {box, {9, 100, 49}, true},
        {box, {11, 100, 0}, false},
        {box, {0, 100, 51}, false},
        {box, {0, 129, 0}, true},
        {box, {0, 131, 0}, false},
        {box, {0, 71, 0}, true},
        {box, {0, 69, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInUpdraft(c.zone, c.at), c.in) << c.at.x << " " << c.at.y << " " << c.at.z;
    FreeTask(open);
    FreeTask(box);
    SweepDeferredFree(1);
}

// Frame by frame: whether the player stands in the zone and how fast he
// rises, whether he is pushed (0.4 up, action 8 asked) and whether he feels a
// rumble (38, 1 frame, strength 2).
TEST_F(JungleSmallRig, UpdraftPushesForNineFramesWithOneRumbleEachTime) {
    Task* zone = Load(&LoadUpdraftZone, {0, 0, 0}, {20, 0, 20});
    ASSERT_NE(zone, nullptr);
    struct Step {
        bool in;
        float rise;
        bool pushed;
        bool rumble;
    };
    std::vector<Step> steps;
    // Standing in it for 12 frames: pushed each frame, one rumble.
    for (int i = 0; i < 12; ++i) steps.push_back({true, 0.0f, true, i == 0});
    // Out: the countdown runs 8 more frames, then nothing.
    for (int i = 0; i < 8; ++i) steps.push_back({false, 0.0f, true, false});
    for (int i = 0; i < 3; ++i) steps.push_back({false, 0.0f, false, false});
    // One frame in (a new rumble), out: 9 pushes in all.
    steps.push_back({true, 1.0f, true, true});
    for (int i = 0; i < 8; ++i) steps.push_back({false, 0.0f, true, false});
    steps.push_back({false, 0.0f, false, false});
    // Rising faster than 1.0 in the zone: nothing.
    for (int i = 0; i < 4; ++i) steps.push_back({true, 1.5f, false, false});
    // Caught at rest, then rising on through it: the countdown runs out
    // unrenewed, without another rumble.
    steps.push_back({true, 0.0f, true, true});
    for (int i = 0; i < 8; ++i) steps.push_back({true, 2.0f, true, false});
    for (int i = 0; i < 3; ++i) steps.push_back({true, 2.0f, false, false});
    size_t rumbles = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SetPlayer(0, 0, s.in ? VxVector{5, -40, 5} : VxVector{100, 0, 0});
        Vel(0).velocity = {0.0f, s.rise, 0.0f};
        Vel(0).push = {0, 0, 0};
        PlayerObjectWorks[0]->nextAction = 0;
        Frame();
        ASSERT_TRUE(TaskAlive(zone));
        EXPECT_EQ(Vel(0).push.y, s.pushed ? 0.4f : 0.0f) << i;
        EXPECT_EQ(Vel(0).push.x, 0.0f) << i;
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, s.pushed ? 8 : 0) << i;
        if (s.rumble) {
            ASSERT_EQ(VibrateCallRecord().size(), rumbles + 1) << i;
            EXPECT_EQ(VibrateCallRecord().back(), (VibrateCall{0, 38, 1, 2})) << i;
            ++rumbles;
        }
        EXPECT_EQ(VibrateCallRecord().size(), rumbles) << i;
    }
    EXPECT_EQ(rumbles, 3u);
    FreeTask(zone);
    SweepDeferredFree(1);
}

// Player 1's countdown is his own (the character byte), his rumble his.
TEST_F(JungleSmallRig, UpdraftCountsEachPlayerApart) {
    MakePlayer(1);
    Task* zone = Load(&LoadUpdraftZone2, {0, 0, 0}, {20, 20, 20});
    ASSERT_NE(zone, nullptr);
    SetPlayer(0, 0, {0, 5000, 0}, 0);
    SetPlayer(0, 0, {0, 0, 0}, 1);
    Frame();
    EXPECT_EQ(UpdraftCountdown(zone, 0), 0);
    EXPECT_EQ(UpdraftCountdown(zone, 1), 8);
    EXPECT_EQ(zone->objectWork->character, 8);
    ASSERT_EQ(VibrateCallRecord().size(), 1u);
    EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{1, 38, 1, 2}));
    EXPECT_EQ(Vel(1).push.y, 0.4f);
    EXPECT_EQ(Vel(0).push.y, 0.0f);
    FreeTask(zone);
    SweepDeferredFree(1);
}

// ---- Static props ----

// Its row spawns it within 2000; it stays to 2050.
TEST_F(JungleSmallRig, TestWoodStaysLoadedTo2050) {
    EXPECT_STREQ(kStg03Rows[kStg03RowTestWood].name, "TESTWOOD");
    EXPECT_EQ(kStg03Rows[kStg03RowTestWood].flags, 0x0001);
    EXPECT_EQ(kStg03Rows[kStg03RowTestWood].rangeSquared, 4000000.0f);
    const struct {
        float distance;
        bool alive;
    } cases[] = {{1999.0f, true}, {2049.0f, true}, {2051.0f, false}};
    for (const auto& c : cases) {
        SetPlayer(0, 0, {0, 0, c.distance});
        Task* t = Load(&LoadStaticProp, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, c.alive ? &StaticPropExec : &FreeTask) << c.distance;
        Frame();
        Frame();
        EXPECT_EQ(TaskAlive(t), c.alive) << c.distance;
        if (TaskAlive(t)) FreeTask(t);
        SweepDeferredFree(1);
    }
}

// ---- Pictures ----

class JungleSmallDrawTest : public jungletest::JungleDrawScene {
protected:
    Task* Kept(TaskCallback load, VxVector scale) {
        Task* t = KeptTask(load, "small");
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
};

// The sign (a red square of half size 0.2) drawn at scale + 1: at scale 0 it
// ends before x 0.3, at scale (1, 1, 1) it reaches 0.4; "YAJI2" takes its own
// model (green).
TEST_F(JungleSmallDrawTest, SignsAreDrawnScaledByThePlacement) {
    modeltest::ColourMeshQuad red(-0.2f, 0.2f, -0.2f, 0.2f, 255, 0, 0), green(-0.2f, 0.2f, -0.2f, 0.2f, 0, 255, 0);
    lowtest::LowObject<VxObject> a, b;
    a->model = &red.model;
    b->model = &green.model;
    for (VxObject* n : {a.get(), b.get()}) n->scl[0] = n->scl[1] = n->scl[2] = 1.0f;
    red.model.r = 1.0f;
    Stg03DataOverride[int(Stg03Data::SignModel)] = a.get();
    Stg03DataOverride[int(Stg03Data::Sign2Model)] = b.get();
    const struct {
        TaskCallback load;
        VxVector scale;
        uint32_t centre, at03;
    } cases[] = {
        {&LoadJungleSign, {0, 0, 0}, 0xFF0000u, 0u},
        {&LoadJungleSign, {1, 1, 1}, 0xFF0000u, 0xFF0000u},
        {&LoadJungleSign2, {1, 1, 1}, 0x00FF00u, 0x00FF00u},
    };
    for (const auto& c : cases) {
        Task* t = Kept(c.load, c.scale);
        ASSERT_NE(t, nullptr);
        auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.centre, 8)) << std::hex << At(frame, 0.0f, 0.0f);
        if (c.at03 == 0u) {
            EXPECT_EQ(At(frame, 0.3f, 0.0f), 0u);
        } else {
            EXPECT_TRUE(modeltest::Near(At(frame, 0.3f, 0.0f), c.at03, 8)) << std::hex << At(frame, 0.3f, 0.0f);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // The model's bounding radius is restored after the draw.
    EXPECT_EQ(red.model.r, 1.0f);
}

// The flock's members draw their bodies (a plain box without the model,
// said once), and a missing fence model draws a plain box too.
TEST_F(JungleSmallDrawTest, MissingModelsDrawPlainBoxes) {
    for (TaskCallback load : {&LoadJungleFence, &LoadJungleSign}) {
        Task* t = Kept(load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        t->objectWork->pos = {0.0f, -5.0f, -30.0f};
        auto frame = Draw(t);
        EXPECT_NE(At(frame, 0.0f, 0.0f), 0u);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // Frame 64: member 0's bob (sin(64 x 256 + 0x4000)) is 0.
    const uint32_t savedFrame = StageFrameCounter;
    StageFrameCounter = 64;
    Task* f = Kept(&LoadWanderingFlock, {0, 0, 0});
    ASSERT_NE(f, nullptr);
    FlockWork* w = FlockWorkOf(f);
    ASSERT_NE(w, nullptr);
    w->members[0].offset = {0, 0, 0};
    auto frame = Draw(f);
    EXPECT_NE(At(frame, 0.0f, 0.0f), 0u);
    StageFrameCounter = savedFrame;
    FreeTask(f);
    SweepDeferredFree(1);
}

}  // namespace
