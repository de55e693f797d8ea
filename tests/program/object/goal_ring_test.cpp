// The goal ring: the touch in each mission (stage clear with the goal talk
// request, or the goal signal), taken once and also while frozen; the type-0
// ring's rise and removal 60 frames after the touch; the extra-life box and the
// mission goal of angle X 4; and the shrinking ring seen in the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/o_goal.h"
#include "src/stagecommon/object_list.h"
#include "src/object/talk_request.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/player/stage_clear.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "port/render/render_device.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/object/ef_tint.h"
#include "tests/support/flat_quad.h"
#include "tests/support/model_scene.h"
#include "support/resource_tree.h"
#include "port/vx_motion.h"
#include "src/object/common_textures.h"
#include "src/object/ef_water.h"
#include "tools/fixture/motion_writer.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

class GoalRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        MissionNumber = 0;
        TwoPlayerMode = 0;
        ResetStageClearState();
        ResultPoseActive = 0;  // a clear of an earlier test may have started the pose
        StageEnded = 0;
        PlayInterruptCode = 0;
        ParticleFreeze = 0;
        MessengerTalkRequests[0] = MessengerTalkRequests[1] = 0;
        ResetGravity();
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(5);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        CurrentStage = 0;
        MissionNumber = 0;
        StageEnded = 0;
        ResultPoseActive = 0;
        PlayInterruptCode = 0;
        ParticleFreeze = 0;
    }
    Task* PlacedGoal(VxVector at, int32_t angleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction("GOALRING"), "GOALRING");
        t->objectWork->pos = at;
        t->objectWork->ang.x = angleX;
        t->setEntry = &slot_;
        return t;
    }
    void Step(bool playerTouches) {
        ExecTaskLevel(2);
        if (playerTouches) CollisionRegister(player_);
        CollisionPass();
        ++GlobalFrameCounter;
    }
    Task* player_ = nullptr;
    SetObjectSlot slot_{};
};

TEST_F(GoalRingTest, InMissionZeroTheTouchClearsTheStageOnceRisesTwelveAndGoesSixtyFramesLater) {
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    ASSERT_NE(FindObjectLoadFunction("GOALRING"), &PlaceholderObjectExec);
    Step(false);  // the load
    ASSERT_EQ(goal->exec, &GoalRingExec);
    ASSERT_NE(goal->objectWork->collision, nullptr);
    EXPECT_EQ(goal->objectWork->collision->shapes[0].a, 25.0f);
    Step(true);  // registered and touched in the pass
    EXPECT_EQ(StageEnded, 0);
    Step(true);  // the touch is taken
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 2);
    EXPECT_EQ(goal->objectWork->nextAction, 1);
    const float y0 = goal->objectWork->pos.y;
    // A second touch does nothing: the clear is not raised again.
    StageEnded = 0;
    MessengerTalkRequests[0] = 0;
    for (int f = 1; f <= 59; ++f) {
        Step(true);
        ASSERT_EQ(goal->exec, &GoalRingExec) << f;
    }
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 0);
    Step(true);  // the 60th frame after the touch
    EXPECT_NEAR(goal->objectWork->pos.y - y0, 12.0f, 1e-3f);
    EXPECT_EQ(goal->exec, &FreeTask);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(StageEnded, 0);
}

TEST_F(GoalRingTest, ATouchWhileFrozenStillEndsTheStageButTheRingHoldsStill) {
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    Step(false);
    ParticleFreeze = 1;
    const int32_t spin = goal->objectWork->ang.y;
    Step(true);
    Step(true);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(goal->objectWork->ang.y, spin);
    for (int f = 0; f < 80; ++f) Step(true);
    EXPECT_EQ(goal->objectWork->pos.y, 5.0f);
    EXPECT_EQ(goal->exec, &GoalRingExec);
}

TEST_F(GoalRingTest, InMissionOneTheTouchSignalsTheGoalInsteadOfTheClear) {
    MissionNumber = 1;
    PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(PlayInterruptCode, 7);
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 0);
}

TEST_F(GoalRingTest, AngleXFourIsAnExtraLifeBoxInMissionOneAndTheSmallMissionGoalInMissionTwo) {
    MissionNumber = 1;
    Task* box = PlacedGoal({3, 4, 5}, 4);
    Step(false);
    ASSERT_NE(box->child, nullptr);
    EXPECT_EQ(box->objectWork->collision, nullptr);  // no touch of its own
    EXPECT_EQ(box->child->objectWork->scale.x, 2.0f);
    EXPECT_EQ(box->child->objectWork->nextAction, 1);
    box->objectWork->pos = {7, 8, 9};
    Step(true);
    EXPECT_EQ(box->child->objectWork->pos.x, 7.0f);
    EXPECT_EQ(box->child->objectWork->pos.z, 9.0f);
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(StageEnded, 0);
    FreeTask(box);

    // Mission 2: the mission goal's trigger is 8 where the ring's is 25: 18 away
    // the ring is touched, the mission goal is not.
    MissionNumber = 2;
    Task* missionGoal = PlacedGoal({18, 0, 0}, 4);
    Step(false);
    ASSERT_NE(missionGoal->objectWork->collision, nullptr);
    EXPECT_EQ(missionGoal->objectWork->collision->shapes[0].a, 8.0f);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(missionGoal->objectWork->nextAction, 0);
    FreeTask(missionGoal);
    Task* ring = PlacedGoal({18, 0, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(ring->objectWork->nextAction, 1);
    EXPECT_EQ(PlayInterruptCode, 7);  // mission 2, type 0: the goal signal
    // Touching the mission goal itself clears the stage.
    FreeTask(ring);
    PlayInterruptCode = 0;
    Task* near = PlacedGoal({2, 0, 0}, 4);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(near->objectWork->nextAction, 1);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(GoalRingTest, WithATreasureHunterInMissionOneTheGoalWaitsAndStaysStill) {
    MissionNumber = 1;
    PlayerWorks[0]->characterId = 4;
    PlayerObjectWorks[0]->spare = 119;
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 5; ++f) Step(true);
    EXPECT_EQ(goal->exec, FindObjectLoadFunction("GOALRING"));  // still waiting
    EXPECT_EQ(goal->objectWork->collision, nullptr);
    PlayerObjectWorks[0]->spare = 120;
    Step(true);
    ASSERT_EQ(goal->exec, &GoalRingExec);
    EXPECT_EQ(GoalType(goal->objectWork), 2);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(PlayInterruptCode, 7);
    // A still ring neither rises nor goes.
    for (int f = 0; f < 80; ++f) Step(true);
    EXPECT_EQ(goal->objectWork->pos.y, 5.0f);
    EXPECT_EQ(goal->exec, &GoalRingExec);
    // In another mission a hunter's type-0 goal never sets up.
    FreeTask(goal);
    MissionNumber = 0;
    Task* none = PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(none->exec, FindObjectLoadFunction("GOALRING"));
    EXPECT_EQ(StageEnded, 0);
}

// Pixels: the ring model (a flat quad of half width 0.4 here) shrinks sideways
// by 1 - frames / 60 after the touch: 0.4, 0.3, 0.2 and 0 at 0, 15, 30 and 60 frames.
// The mission goal's drops: while the glow node's frame is known and the goal
// untouched, a downward move of the node's point (0.7, 0.55, 1.5) starts six
// frames of drops, taken only in frames whose number modulo 6 is below 3: two
// drops each, at (+-0.7, 0.55, 1.5) of the frame, thrown along
// (+-0.2, 0.07, 0.02) with 0.8 and 0.5 of the node's height change added.
TEST_F(GoalRingTest, TheMissionGoalDropsWaterForSixFramesAfterItsNodeMovesDown) {
    MissionNumber = 2;
    Task* goal = PlacedGoal({10, 0, 20}, 4);
    Step(false);
    ASSERT_EQ(goal->exec, &GoalRingExec);
    auto* record = reinterpret_cast<GoalRecord*>(goal->userWork);
    ASSERT_NE(record, nullptr);
    auto drops = [] {
        std::vector<ParticleNode*> out;
        for (ParticleNode* p = WaterEmitter(kEmitWaterDrop)->particles; p; p = p->next) out.push_back(p);
        return out;
    };
    ClearAllParticles();
    // The node's frame: a translation to (10, h, 20), axes unturned.
    auto place = [&](float h) {
        std::memset(&record->nodeMatrix, 0, sizeof record->nodeMatrix);
        record->nodeMatrix.m[0][0] = record->nodeMatrix.m[1][1] = record->nodeMatrix.m[2][2] = 1.0f;
        record->nodeMatrix.m[0][3] = 10.0f;
        record->nodeMatrix.m[1][3] = h;
        record->nodeMatrix.m[2][3] = 20.0f;
        record->nodeMatrixValid = 1;
    };
    GlobalFrameCounter = 600;
    // Frame 600: first height 5 (above the stored 0): no drops.
    place(4.45f);
    Step(false);
    EXPECT_EQ(drops().size(), 0u);
    // Frame 601: down by 1: two drops.
    place(3.45f);
    Step(false);
    auto first = drops();
    ASSERT_EQ(first.size(), 2u);
    std::vector<VxVector> at, vel;
    for (ParticleNode* p : first) {
        at.push_back(p->position);
        vel.push_back(p->velocity);
        EXPECT_FLOAT_EQ(p->size, 0.1f);
    }
    // Order in the list aside: one from each side.
    const int right = at[0].x > at[1].x ? 0 : 1, left = 1 - right;
    EXPECT_NEAR(at[right].x, 10.7f, 1e-4f);
    EXPECT_NEAR(at[left].x, 9.3f, 1e-4f);
    for (const VxVector& a : at) {
        EXPECT_NEAR(a.y, 4.0f, 1e-4f);
        EXPECT_NEAR(a.z, 21.5f, 1e-4f);
    }
    EXPECT_NEAR(vel[right].x, 0.2f, 1e-5f);
    EXPECT_NEAR(vel[right].y, 0.07f - 0.8f, 1e-5f);
    EXPECT_NEAR(vel[left].x, -0.2f, 1e-5f);
    EXPECT_NEAR(vel[left].y, 0.07f - 0.5f, 1e-5f);
    EXPECT_NEAR(vel[left].z, 0.02f, 1e-5f);
    // Held still from here: drops in frames 602, 606, 607, 608 and 612 (the
    // countdown of 6 runs out), none in the others.
    std::vector<size_t> counts;
    for (uint32_t f = 602; f <= 614; ++f) {
        Step(false);
        counts.push_back(drops().size());
    }
    const std::vector<size_t> expected = {4, 4, 4, 4, 6, 8, 10, 10, 10, 10, 12, 12, 12};
    EXPECT_EQ(counts, expected);
    // A touched goal drops nothing.
    ClearAllParticles();
    goal->objectWork->nextAction = 1;
    place(1.0f);
    for (int f = 0; f < 6; ++f) Step(false);
    EXPECT_EQ(drops().size(), 0u);
}

class GoalRingDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        GoalRingModel = nullptr;
        GoalSignModels[0] = GoalSignModels[1] = nullptr;
        for (int i = 0; i < 2; ++i) {
            MissionGoalModels[i] = nullptr;
            MissionGoalMotions[i] = nullptr;
            MissionGoalGlowNodes[i] = nullptr;
        }
        CurrentStage = 0;
        MissionNumber = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    bool LitAt(const std::vector<uint8_t>& frame, float x) {
        int px, py;
        Project(x, 0.0f, &px, &py);
        return (Pixel(frame, px, py) & 0x00FFFFFFu) != 0;
    }
    // A goal set up by its load (never range-checked) at the origin.
    Task* LoadedGoal(int32_t angleX) {
        CollisionResetAll();
        Task* goal = CreateTaskWithWorks(kTaskWorkObject, 2, &GoalRing, "GOALRING");
        goal->objectWork->action = 1;
        goal->objectWork->ang.x = angleX;
        GoalRing(goal);
        EXPECT_EQ(goal->exec, &GoalRingExec);
        return goal;
    }
};

TEST_F(GoalRingDrawTest, TheTouchedRingNarrowsAndIsGoneAtSixtyFrames) {
    modeltest::ColourQuad quad(255, 255, 255);
    GoalRingModel = &quad.model;
    Task* goal = CreateTaskWithWorks(kTaskWorkObject, 2, &GoalRingExec, "GOALRING");
    ObjectWork* w = goal->objectWork;
    struct Case {
        uint8_t touched;
        uint16_t frames;
        bool centre, inner;  // lit at x 0 and x 0.25
    };
    const Case cases[] = {{0, 0, true, true}, {1, 15, true, true}, {1, 30, true, false}, {1, 60, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        w->nextAction = c.touched;
        w->spare = c.frames;
        ClearFrame();
        DisplayGoalRing(goal);
        const auto frame = Frame();
        EXPECT_EQ(LitAt(frame, 0.0f), c.centre);
        EXPECT_EQ(LitAt(frame, 0.25f), c.inner);
        EXPECT_FALSE(LitAt(frame, 0.6f));
    }
}

// The sign lamp lights one of the two signs: 1 the first, 2 the second, 0 none.
TEST_F(GoalRingDrawTest, TheLampLightsItsSignOnly) {
    modeltest::ColourQuad ring(255, 255, 255);
    auto sign1 = modeltest::FlatQuad::Facing(0.6f, 1.4f, 0.6f, 1.4f, 0.0f, 255, 0, 0);
    auto sign2 = modeltest::FlatQuad::Facing(0.6f, 1.4f, 0.6f, 1.4f, 0.0f, 0, 0, 255);
    GoalRingModel = &ring.model;
    GoalSignModels[0] = &sign1.model;
    GoalSignModels[1] = &sign2.model;
    Task* goal = CreateTaskWithWorks(kTaskWorkObject, 2, &GoalRingExec, "GOALRING");
    const struct {
        uint8_t lamp;
        uint32_t want;
    } cases[] = {{1, 0xFFFF0000u}, {2, 0xFF0000FFu}, {0, 0xFF000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.lamp));
        goal->objectWork->character = c.lamp;
        ClearFrame();
        DisplayGoalRing(goal);
        const auto frame = Frame();
        int px, py;
        Project(1.0f, 1.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, c.want, 8)) << std::hex << Pixel(frame, px, py);
        EXPECT_TRUE(LitAt(frame, 0.0f));  // the ring itself in every case
    }
}

// The floor mark: the round ground mark (a square of half width 1 at its own
// scale) 0.8 above the floor height found for the goal, scaled (30, 5, 10) and
// turned with the ring; none on the stages that light the ground instead.
// Seen from above: the view is turned a quarter about X, so that the floor 80
// below the origin lies 85 in front of the camera and world (x, z) shows at
// (x, -z) / 17 of the depth-5 plane.
TEST_F(GoalRingDrawTest, TheFloorMarkLiesUnderTheRingTurnedWithIt) {
    using namespace Ostrel::RenderCore;
    vxClearDisplayListCache();
    VxMeshPassMask = 3;
    RenderTexture texture;
    ASSERT_TRUE(texture.Create(1, 2, 2, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    LockRecord lock;
    ASSERT_TRUE(texture.Lock(0, &lock, kLockNone));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const uint32_t magenta = 0xFFFF00FFu;
            std::memcpy(texture.TexelAddress(lock, x, y), &magenta, 4);
        }
    texture.Unlock();
    VxTexInfo info{};
    // The loaded list and its table entry lie below 4 GiB (32-bit references).
    struct Loaded {
        VxTexTableEntry entry;
        VxTexName names[1];
        VxTexlist list;
    };
    lowtest::LowObject<Loaded> loaded;
    info.desc.texture = &texture;
    loaded->entry.palette = -1;
    loaded->entry.info = &info;
    loaded->names[0].name = "kyotu32_marukage";
    loaded->names[0].entry = &loaded->entry;
    loaded->list = {loaded->names, 1};
    AssignGroundMarkTexture(&loaded->list);

    CurrentStage = 10;
    Task* goal = LoadedGoal(0);
    ASSERT_EQ(goal->sortedDisplay, &DisplayGoalRingExtras);
    goal->objectWork->scale.z = -80.8f;  // the floor: the mark lies at -80
    auto draw = [&](Task* t) {
        ClearFrame();
        vxPushMatrix();
        vxRotateX(vxCurrentMatrix(), 0x4000);
        t->sortedDisplay(t);
        vxPopMatrix();
        return Frame();
    };
    auto covered = [&](const std::vector<uint8_t>& frame, float x, float z) {
        int px, py;
        Project(x / 17.0f, -z / 17.0f, &px, &py);
        return modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, 0xFFFF00FFu, 8);
    };
    struct Point {
        float x, z;
        bool straight, turned;  // covered at angle Y 0 and at a quarter turn
    };
    const Point points[] = {{25, 0, true, false}, {-25, 0, true, false}, {0, 8, true, true},   {0, 16, false, true},
                            {0, 25, false, true}, {8, 0, true, true},    {45, 0, false, false}};
    const auto straight = draw(goal);
    goal->objectWork->ang.y = 0x4000;
    const auto turned = draw(goal);
    for (const Point& p : points) {
        EXPECT_EQ(covered(straight, p.x, p.z), p.straight) << p.x << "," << p.z;
        EXPECT_EQ(covered(turned, p.x, p.z), p.turned) << p.x << "," << p.z << " turned";
    }
    FreeTask(goal);
    // Stage 6 lights the ground through the light pass: no mark.
    CurrentStage = 6;
    Task* lit = LoadedGoal(0);
    ASSERT_EQ(lit->preDisplay, &GoalRingLightPass);
    lit->objectWork->scale.z = -80.8f;
    const auto none = draw(lit);
    for (const Point& p : points) EXPECT_FALSE(covered(none, p.x, p.z)) << p.x << "," << p.z;
    ClearGroundMarkTexture();
    vxSetTexlist(nullptr);
    vxClearDisplayListCache();
}

// The light pass (stages 6 and 57): the ring seen from above within 2.5 of its
// centre is given as a light on the ground. A ring covering only the +x, -z
// quarter lights a grey floor 1 below under that quarter only; other stages
// have no light pass.
TEST_F(GoalRingDrawTest, OnStageSixTheRingLightsTheGroundBelowIt) {
    auto ring = modeltest::FlatQuad::Level(0.5f, 2.0f, -2.0f, -0.5f, 0.0f, 255, 255, 255);
    GoalRingModel = &ring.model;
    CurrentStage = 6;
    Task* goal = LoadedGoal(0);
    ASSERT_EQ(goal->preDisplay, &GoalRingLightPass);
    auto floor = modeltest::FlatQuad::Facing(-3.0f, 3.0f, -3.0f, 3.0f, 0.0f, 128, 128, 128);
    VxMatrix floorWorld{};  // the floor's point (x, y) lies at world (x, -1, y)
    floorWorld.m[0][0] = 1.0f;
    floorWorld.m[1][3] = -1.0f;
    floorWorld.m[2][1] = 1.0f;
    // The floor alone first (as the frame's land before the pass): the target's
    // positions-only drawing takes the colour then in force.
    ResetPointLights();
    ClearFrame();
    vxDrawChunkModel(&floor.model);
    const auto plainFrame = Frame();
    {
        int px, py;
        Project(1.2f, -1.2f, &px, &py);
        EXPECT_NEAR(static_cast<int>(Pixel(plainFrame, px, py) & 0xFF), 0x80, 4);
    }
    goal->preDisplay(goal);
    ASSERT_EQ(PointLightCount, 1);
    {
        // The target holds the ring: texels other than the cleared corner's.
        auto* target = reinterpret_cast<GoalRecord*>(goal->userWork)->target.texture;
        ASSERT_NE(target, nullptr);
        Ostrel::RenderCore::LockRecord r;
        ASSERT_TRUE(target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
        uint32_t corner = 0;
        std::memcpy(&corner, target->TexelAddress(r, 0, 0), 4);
        int n = 0;
        for (int y = 0; y < target->height; ++y)
            for (int x = 0; x < target->width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, target->TexelAddress(r, x, y), 4);
                if (v != corner) ++n;
            }
        target->Unlock();
        EXPECT_GT(n, 0);
    }
    EXPECT_EQ(PointLights[0].flags, 2u);
    EXPECT_EQ(PointLights[0].range, 90.0f);
    const VxVector centre{0.0f, -1.0f, 0.0f};
    EnableNearPointLights(&centre, 5.0f);
    SetPointLightMatrix(&floorWorld);
    ClearFrame();
    vxDrawChunkModel(&floor.model);
    DisablePointLights();
    const auto frame = Frame();
    auto grey = [&](float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return static_cast<int>(Pixel(frame, px, py) & 0xFF);
    };
    EXPECT_GT(grey(1.2f, -1.2f), 0x80 + 0x30);
    for (const auto& [x, y] :
         std::vector<std::pair<float, float>>{{-1.2f, -1.2f}, {1.2f, 1.2f}, {-1.2f, 1.2f}, {0.2f, -1.2f}})
        EXPECT_NEAR(grey(x, y), 0x80, 4) << x << "," << y;
    ResetPointLights();
    FreeTask(goal);
    CurrentStage = 10;
    Task* plain = LoadedGoal(0);
    EXPECT_EQ(plain->preDisplay, nullptr);
}

// The mission goal (type 1 in mission 2): its tree posed by its motion at the
// frame in scale Y, the waiting tree and motion before the touch, the touched
// ones after. The tree: a green quad (root) whose root moves by the motion
// from x 0 at frame 0 to x 2 at frame 10, two glow nodes 2 to its right and
// left, then a red quad 1 above it. The display draws the quads only; the
// sorted display draws them again with a glow billboard (texture "ring01",
// half size 1.5, added) on each glow node, the left one turned by 0xE000 (a
// diamond), and keeps the right glow node's world frame for the drops. Seen
// 15 in front of the camera: world (x, y) at (x, y) / 3 of the depth-5 plane.
VxTexTableEntry gTextureTable[kVxTextureTableSize];
VxTexInfo gTexturePool[kVxTextureTableSize];

TEST_F(GoalRingDrawTest, TheMissionGoalIsItsPosedTreeWithGlowsOnItsGlowNodes) {
    vxInitTextureTable(gTextureTable);
    vxInitTextureInfoPool(gTexturePool);
    vxLoadedTextureCount = 0;
    testtree::ResourceTree tree;
    fixture::PackTexture t;
    t.name = "ring01";
    t.globalIndex = 93200;
    t.words = {0, 0, 0, 4, 4, 64, 0};
    const uint32_t glow = 0xFFC0A020u;
    tree.WriteData("prs/efftex_common.pak",
                   fixture::TexturePack("efftex_common", {t}, {{"ring01.dds", fixture::SolidDds(4, 4, glow)}}));
    ASSERT_EQ(LoadCommonEffectTextures(), 1);

    modeltest::ColourQuad green(0, 255, 0), red(255, 0, 0);
    lowtest::LowVector<VxObject> nodes(4);  // below 4 GiB: the tree links in 32 bits
    for (VxObject& n : nodes) n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
    nodes[0].model = &green.model;
    nodes[0].child = &nodes[1];
    nodes[1].pos[0] = 2.0f;
    nodes[1].sibling = &nodes[2];
    nodes[2].pos[0] = -2.0f;
    nodes[2].sibling = &nodes[3];
    nodes[3].model = &red.model;
    nodes[3].pos[1] = 1.0f;
    fixture::MotionSpec spec;
    spec.frameCount = 10;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack move;
    move.kind = fixture::KeyKind::Vector;
    move.keys = {fixture::VectorKey(0, 0, 0, 0), fixture::VectorKey(10, 2, 0, 0)};
    spec.nodes = {{move}, {fixture::NullTrack()}, {fixture::NullTrack()}, {fixture::NullTrack()}};
    fixture::RelocatedImage motion(fixture::BuildMotionImage(spec, false));
    MissionGoalModels[0] = MissionGoalModels[1] = nodes.data();
    MissionGoalMotions[0] = motion.at<VxMotion>(0);
    MissionGoalMotions[1] = nullptr;  // touched: the tree as it stands
    MissionGoalGlowNodes[0] = &nodes[1];
    MissionGoalGlowNodes[1] = &nodes[2];

    MissionNumber = 2;
    Task* goal = LoadedGoal(4);
    ObjectWork* w = goal->objectWork;
    w->scale.y = 5.0f;        // root at x 1
    w->scale.z = -100000.0f;  // the floor (and its mark) far below
    auto draw = [&](TaskCallback pass) {
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -10.0f);
        pass(goal);
        vxPopMatrix();
        return Frame();
    };
    auto pixel = [&](const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x / 3.0f, y / 3.0f, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    };
    const uint32_t black = 0xFF000000u;
    {
        SCOPED_TRACE("display");
        const auto f = draw(&DisplayGoalRing);
        EXPECT_TRUE(modeltest::Near(pixel(f, 1.0f, -0.2f), 0xFF00FF00u, 8)) << std::hex << pixel(f, 1.0f, -0.2f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 1.0f, 1.0f), 0xFFFF0000u, 8)) << std::hex << pixel(f, 1.0f, 1.0f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 0.0f, -0.2f), black, 8));  // the unposed place
        EXPECT_TRUE(modeltest::Near(pixel(f, 3.0f, 0.0f), black, 8));   // no glow in this pass
        EXPECT_TRUE(modeltest::Near(pixel(f, -1.0f, 0.0f), black, 8));
    }
    {
        SCOPED_TRACE("sorted display");
        const auto f = draw(&DisplayGoalRingExtras);
        EXPECT_TRUE(modeltest::Near(pixel(f, 1.25f, -0.2f), 0xFF00FF00u, 8)) << std::hex << pixel(f, 1.25f, -0.2f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 1.0f, 1.0f), 0xFFFF0000u, 8)) << std::hex << pixel(f, 1.0f, 1.0f);
        // The right glow: an upright square round (3, 0).
        EXPECT_TRUE(modeltest::Near(pixel(f, 3.0f, 0.0f), glow, 8)) << std::hex << pixel(f, 3.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 4.3f, 1.3f), glow, 8)) << std::hex << pixel(f, 4.3f, 1.3f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 3.0f, 1.9f), black, 8));
        // The left glow: a diamond round (-1, 0).
        EXPECT_TRUE(modeltest::Near(pixel(f, -1.0f, 1.9f), glow, 8)) << std::hex << pixel(f, -1.0f, 1.9f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 0.3f, 1.3f), black, 8)) << std::hex << pixel(f, 0.3f, 1.3f);
        // The right glow node's world frame is kept.
        const auto* record = reinterpret_cast<GoalRecord*>(goal->userWork);
        EXPECT_EQ(record->nodeMatrixValid, 1);
        EXPECT_NEAR(record->nodeMatrix.m[0][3], 3.0f, 1e-3f);
        EXPECT_NEAR(record->nodeMatrix.m[1][3], 0.0f, 1e-3f);
        EXPECT_NEAR(record->nodeMatrix.m[2][3], 0.0f, 1e-3f);
        EXPECT_NEAR(record->nodeMatrix.m[0][0], 1.0f, 1e-3f);
    }
    {
        SCOPED_TRACE("touched");
        w->nextAction = 1;
        const auto f = draw(&DisplayGoalRing);
        EXPECT_TRUE(modeltest::Near(pixel(f, 0.0f, -0.2f), 0xFF00FF00u, 8)) << std::hex << pixel(f, 0.0f, -0.2f);
        EXPECT_TRUE(modeltest::Near(pixel(f, 0.0f, 1.0f), 0xFFFF0000u, 8));
        EXPECT_TRUE(modeltest::Near(pixel(f, 1.25f, -0.2f), black, 8));
    }
    ReleaseCommonEffectTextures();
    vxReleaseAllTextures();
}

}  // namespace
