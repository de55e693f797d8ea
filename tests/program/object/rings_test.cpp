// Rings: a touched ring's rewards, the scatter of a hit player's rings, the
// pick-up delay and the lifetime of a scattered ring, the death at 0 rings,
// and the one-pass ring drawing with its levels of detail (by pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/o_ring.h"
#include "src/object/objects.h"
#include "src/player/player_actions.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

std::vector<Task*> TasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

bool TaskAlive(Task* task, const char* name) {
    for (Task* t : TasksNamed(name))
        if (t == task) return true;
    return false;
}

class RingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        ParticleFreeze = 0;
        ResetGravity();
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(99);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);  // the common player body
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);  // builds the particle pool (the player's own exec is not run)
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        EXPECT_EQ(RingModelTask, nullptr);
        EXPECT_EQ(RingModelHead, nullptr);
        CurrentStage = 0;
    }
    // One logic step of the objects: their execs, then the collision pass with
    // the player registered when it touches.
    void Step(bool playerTouches) {
        ExecTaskLevel(2);
        if (playerTouches) CollisionRegister(player_);
        CollisionPass();
    }
    Task* PlacedRing(VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, Ring, "RING");
        t->objectWork->pos = at;
        t->objectWork->ang.x = 1;  // hangs in mid-air: no floor query
        return t;
    }
    Task* player_ = nullptr;
};

TEST_F(RingsTest, TouchedRingGivesTenPointsOneRingAndATenthOfHealth) {
    PlayerWorks[0]->characterId = 6;  // health counts for the walkers
    PlayerWorks[0]->health = 5.0f;
    Task* ring = PlacedRing({0, 0, 0});
    Step(true);  // start: registers nothing yet
    EXPECT_EQ(LiveCounters.rings[0], 0);
    Step(true);  // idle: registered, touched in the pass
    EXPECT_EQ(LiveCounters.rings[0], 0);
    Step(true);  // collected
    EXPECT_EQ(LiveCounters.rings[0], 1);
    EXPECT_EQ(LiveCounters.score, 10);
    EXPECT_FLOAT_EQ(PlayerWorks[0]->health, 5.1f);
    // The sparkle: four particles.
    int sparkles = 0;
    for (ParticleEmitter* e = ActiveEmitters; e; e = e->next)
        for (ParticleNode* p = e->particles; p; p = p->next) ++sparkles;
    EXPECT_EQ(sparkles, 4);
    Step(false);  // gone: a ring without a placement frees itself
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(ring, "RING"));
    EXPECT_EQ(LiveCounters.rings[0], 1);
}

TEST_F(RingsTest, MissedPlayerTakesTheRingWithoutRewards) {
    PlayerWorks[0]->status |= kPlayerStatusMissed;
    PlacedRing({0, 0, 0});
    for (int i = 0; i < 4; ++i) Step(true);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_TRUE(TasksNamed("RING").empty());
}

TEST_F(RingsTest, ScatterTakesAllRingsAndThrowsAtMostTwenty) {
    struct Case {
        int rings, flying;
    } const cases[] = {{35, 20}, {20, 20}, {7, 7}, {1, 1}};
    for (const Case& c : cases) {
        FreeObjectTasks();
        AddRings(0, c.rings - LiveCounters.rings[0]);
        ScatterPlayerRings(0);
        EXPECT_EQ(LiveCounters.rings[0], 0) << c.rings;
        EXPECT_EQ(TasksNamed("Tobitiri").size(), static_cast<size_t>(c.flying)) << c.rings;
        EXPECT_EQ(PlayerWorks[0]->status & kPlayerStatusMissed, 0);
    }
}

TEST_F(RingsTest, SevenScatteredRingsSpreadByWholeDegreesFromOneRandomOffset) {
    AddRings(0, 7);
    ScatterPlayerRings(0);
    std::vector<Task*> rings = TasksNamed("Tobitiri");
    ASSERT_EQ(rings.size(), 7u);
    // New tasks are appended in creation order: k x 360 / 7 in whole degrees.
    const int degrees[7] = {0, 51, 102, 154, 205, 257, 308};
    const int32_t first = rings[0]->objectWork->ang.y;
    for (int k = 0; k < 7; ++k) {
        const double want = degrees[k] * kDegreesToAngle;
        EXPECT_NEAR(rings[k]->objectWork->ang.y - first, want, 1.5) << k;
    }
}

void OwnRingLoss(int32_t) {}

TEST_F(RingsTest, StagesInstallTheScatterAsTheRingLossHookAndAHitThrowsTheRings) {
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    FillCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], reinterpret_cast<CommonObjectHook>(&ScatterPlayerRings));
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], reinterpret_cast<CommonObjectHook>(&SpawnTwinkle));
    // The damage code of a hit without a barrier goes through the hook.
    AddRings(0, 7);
    PlayerObjectWorks[0]->action = 1;
    PlayerObjectWorks[0]->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(PlayerObjectWorks[0], PlayerWorks[0]), 1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(TasksNamed("Tobitiri").size(), 7u);
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    // A stage's own hook stays through the release.
    CommonObjectHooks[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&OwnRingLoss);
    FillCommonObjectHooks();
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], reinterpret_cast<CommonObjectHook>(&OwnRingLoss));
    CommonObjectHooks[kHookRingLoss] = nullptr;
}

TEST_F(RingsTest, PlayerWithoutRingsDiesUnlessAWalker) {
    for (int8_t id = 0; id < 8; ++id) {
        PlayerWorks[0]->characterId = id;
        PlayerWorks[0]->status = 0;
        PlayerWorks[0]->health = 0.0f;
        ScatterPlayerRings(0);
        const bool killed = (PlayerWorks[0]->status & kPlayerStatusMissed) != 0;
        EXPECT_EQ(killed, id != 6 && id != 7) << int(id);
        EXPECT_TRUE(TasksNamed("Tobitiri").empty());
    }
}

// The player sits on the scattered ring every frame; the ring registers its
// collision only once its pick-up delay reaches 47.
TEST_F(RingsTest, ScatteredRingIsCollectableFromItsFortySeventhFlightFrame) {
    Task* ring = CreateTobitiri(&PlayerObjectWorks[0]->pos, 0);
    ASSERT_NE(ring, nullptr);
    Step(false);  // first frame: set-up
    int collectedOn = -1;
    for (int flight = 1; flight <= 60 && collectedOn < 0; ++flight) {
        ExecTaskLevel(2);
        if (LiveCounters.rings[0] == 1) {
            collectedOn = flight;
            break;
        }
        PlayerObjectWorks[0]->pos = ring->objectWork->pos;  // touching
        CollisionRegister(player_);
        CollisionPass();
    }
    // Touched on flight frames 1 to 46: nothing; on 47 (its first
    // registration) the touch counts, seen by the next exec.
    EXPECT_EQ(collectedOn, 48);
    EXPECT_EQ(LiveCounters.score, 0);  // no points for a scattered ring
}

TEST_F(RingsTest, UntouchedScatteredRingBlinksAfter241FramesAndGoes180Later) {
    Task* ring = CreateTobitiri(&PlayerObjectWorks[0]->pos, 0);
    ASSERT_NE(ring, nullptr);
    auto follow = [&] {
        // A viewer 100 units aside keeps the falling ring in range without touching it.
        PlayerObjectWorks[0]->pos = {ring->objectWork->pos.x + 100.0f, ring->objectWork->pos.y,
                                     ring->objectWork->pos.z};
    };
    Step(false);  // set-up
    for (int i = 1; i <= 240; ++i) {
        follow();
        Step(false);
        ASSERT_EQ(ring->objectWork->action, kTobitiriFlying) << i;
    }
    follow();
    Step(false);  // flight frame 241
    ASSERT_EQ(ring->objectWork->action, kTobitiriResting);
    RingModel* model = RingModelOf(ring);
    ASSERT_NE(model, nullptr);
    std::string blink;
    for (int i = 1; i <= 179; ++i) {
        Step(false);
        if (i <= 8) blink += (model->object.flags & kRingModelHidden) ? '-' : '#';
        ASSERT_EQ(ring->objectWork->action, kTobitiriResting) << i;
    }
    EXPECT_EQ(blink, "--##--##");  // two frames on, two off (age bit 1)
    Step(false);                   // rest frame 180
    EXPECT_EQ(ring->objectWork->action, kTobitiriExpired);
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(ring, "Tobitiri"));
}

TEST_F(RingsTest, ShieldMagnetPullsNearRingsAndKeepsPullingThemOnceStarted) {
    PlayerWorks[0]->status = kPlayerStatusTBarrier;
    Task* ring = PlacedRing({30, 0, 0});
    Step(false);  // start
    ObjectWork* o = ring->objectWork;
    const float before = o->pos.x;
    Step(false);  // within 50: pulled toward the player, floor mark dropped
    EXPECT_LT(o->pos.x, before);
    EXPECT_EQ(o->spare, 1);
    EXPECT_EQ(o->scale.y, -1000000.0f);
    // Once pulled it follows beyond 50.
    PlayerObjectWorks[0]->pos = {-200, 0, 0};
    const float far = o->pos.x;
    Step(false);
    EXPECT_LT(o->pos.x, far);
    EXPECT_EQ(o->spare, 2);
    // Without the shield, a ring not yet pulled stays where it is.
    PlayerWorks[0]->status = 0;
    Task* still = PlacedRing({0, 0, 40});
    Step(false);
    Step(false);
    EXPECT_EQ(still->objectWork->pos.z, 40.0f);
    EXPECT_EQ(still->objectWork->spare, 0);
}

TEST_F(RingsTest, HiddenRingIsTakenOnlyWithTheSunglassesBit) {
    Task* ring = CreateTaskWithWorks(kTaskWorkObject, 2, SGRing, "SG_RING");
    ObjectWork* po = PlayerObjectWorks[0];
    VxVector centre{};
    CollisionShapeCenter(po, &po->collision->shapes[0], &centre);
    ring->objectWork->pos = centre;
    ring->objectWork->ang.x = 1;
    HiddenObjectMask = 0;
    for (int i = 0; i < 3; ++i) Step(false);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    HiddenObjectMask = 1;
    Step(false);
    EXPECT_EQ(LiveCounters.rings[0], 1);
    EXPECT_EQ(LiveCounters.score, 10);
    HiddenObjectMask = 0;
}

TEST(RingGravityAxis, DominantAxisOfTheGravityDirection) {
    struct Case {
        VxVector g;
        int32_t axis;
    } const cases[] = {
        {{0, -1, 0}, 2}, {{0, 1, 0}, 3}, {{-1, 0, 0}, 0},       {{1, 0, 0}, 1},
        {{0, 0, -1}, 4}, {{0, 0, 1}, 5}, {{0.5f, -0.5f, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GetGravityAxis(&c.g), c.axis) << c.g.x << "," << c.g.y << "," << c.g.z;
}

// ---- Drawing ----

// The model and its lists lie below 4 GiB (32-bit references).
struct FlatSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    FlatSquare(float half, uint32_t rgba) {
        using fixture::ChunkVertex;
        const std::vector<ChunkVertex> v = {{{-half, half, 0}, {0, 0, 1}},
                                            {{-half, -half, 0}, {0, 0, 1}},
                                            {{half, half, 0}, {0, 0, 1}},
                                            {{half, -half, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

class RingDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
    }
    void TearDown() override {
        RingLodModels[0] = RingLodModels[1] = RingLodModels[2] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    // Where a world point lands with the scene's camera at (0, 0, 5).
    static void ProjectWorld(float x, float y, float z, int* px, int* py) {
        const float depth = 5.0f - z;
        Project(x * 5.0f / depth, y * 5.0f / depth, px, py);
    }
};

TEST_F(RingDrawTest, OnePassDrawsEveryRingWithItsLevelOfDetail) {
    // Near, middle and far models in three colours (red-high vertex colours).
    FlatSquare nearModel(1.0f, 0x00FF00FFu), middleModel(4.0f, 0xFF0000FFu), farModel(8.0f, 0x0000FFFFu);
    struct Placed {
        VxVector at;  // depth = 5 - z
        uint32_t want;
    } const rings[] = {
        {{-3.0f, 0.0f, -15.0f}, 0xFF00FF00u},     // depth 20: near
        {{15.0f, 0.0f, -95.0f}, 0xFFFF0000u},     // depth 100: middle
        {{-40.0f, 20.0f, -195.0f}, 0xFF0000FFu},  // depth 200: far
    };
    for (const Placed& r : rings) {
        RingModel* m = AllocRingModel();
        ASSERT_NE(m, nullptr);
        m->object.model = m;  // alive
        m->object.pos[0] = r.at.x;
        m->object.pos[1] = r.at.y;
        m->object.pos[2] = r.at.z;
    }
    ASSERT_NE(RingModelTask, nullptr);
    // The test's models in place of the data's (taken when the task started).
    RingLodModels[0] = &nearModel.model;
    RingLodModels[1] = &middleModel.model;
    RingLodModels[2] = &farModel.model;
    // A hidden record is skipped.
    RingModel* hidden = AllocRingModel();
    hidden->object.model = hidden;
    hidden->object.flags |= kRingModelHidden;
    hidden->object.pos[2] = -5.0f;
    RingModelTask->display(RingModelTask);
    const auto frame = Frame();
    for (const Placed& r : rings) {
        int px, py;
        ProjectWorld(r.at.x, r.at.y, r.at.z, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), r.want, 4))
            << r.at.z << " " << std::hex << Pixel(frame, px, py);
    }
    int cx, cy;
    ProjectWorld(0.0f, 0.0f, -5.0f, &cx, &cy);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, cx, cy), 0xFF000000u)) << std::hex << Pixel(frame, cx, cy);
    // A record whose ring died is dropped by the next exec; the last one takes the task with it.
    for (RingModel* m = RingModelHead; m; m = reinterpret_cast<RingModel*>(m->object.sibling.get()))
        m->object.model = nullptr;
    RingModelsDirty = 1;
    RingModelExec(RingModelTask);
    EXPECT_EQ(RingModelHead, nullptr);
}

}  // namespace
