// The duel's control task: a whole headless duel with the two treasure
// hunters on a flat arena floor (the intro, the arena box, the updraft
// cycle, the title and the gauge), and the pieces on bare player records:
// the updraft's push, the restart, the camera point, the predicates and a
// few rows of the state table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/boss/common/boss_common.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stg33/control_velisse.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/land_scene.h"
#include "support/player_slots.h"
#include "tools/fixture/sample_brakkon.h"
#include "tools/fixture/sample_duel.h"

namespace {

using namespace landtest;

constexpr float kFloor = -340.0f;

// The arena floor: a level square at y -340, wider than the arena box.
fixture::LandTableSpec ArenaFloor() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-220, 220, -220, 220, kFloor)};
    t.entries = {Entry({0, kFloor, 0}, 320, kLandSolid, 0)};
    t.visibleCount = 0;
    return t;
}

bool InsideArena(const VxVector& p) {
    return std::fabs(p.x) <= 145.0f && std::fabs(p.z) <= 145.0f && p.y >= -340.0f && p.y <= 144.0f;
}

class DuelTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 33;
        TwoPlayerMode = 0;
        DemoMode = 0;
        SequenceState = 0;
        RetryCount = 0;
        StageFrameCounter = 0;
        FreezeByte = 0;
        PauseLocked = 0;
        CurrentDeathZoneList = nullptr;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        ClearInput();
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        CurrentStage = 0;
        SequenceState = 0;
        RetryCount = 0;
        StageFrameCounter = 0;
        PauseLocked = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        ClearInput();
        LandTestBase::TearDown();
    }
    static void ClearInput() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }

    // The arena floor and the duel's data in one data module, the digger
    // family's files, and the land manager on the floor.
    void StartArena() {
        const std::string data = tree_.Root() + "/resource/gd_PC";
        std::filesystem::create_directories(data);
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBrakkon(data, &error)) << error;
        fixture::PeDataModuleBuilder b;
        const fixture::LandTableOffsets o = fixture::WriteLandTable(b, ArenaFloor());
        b.Export("objLandTableTest", o.table);
        ASSERT_TRUE(fixture::AddDuelData(b, data, &error)) << error;
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTableTest"));
        ASSERT_NE(table, nullptr);
        InitLandPolygonCache();
        ASSERT_EQ(StartLandManager(table), 1);
        LandViewerReach = 2000.0f;
        UpdateLandPolygonCache();
    }

    // One logic step as the frame runs it: the input update (both players'
    // input disabled: empty), level 0 (the duel control), the collision pass
    // and the other levels, then the stage frame counter.
    void Step(DuelControl* seen = nullptr) {
        ClearInput();
        LandCollectNear(0.0f, kFloor, 0.0f, 400.0f);
        ExecTaskLevel(0);
        if (seen != nullptr) *seen = *DuelControlOf(control_);
        for (int p = 0; p < 2; ++p)
            if (PlayerObjectWorks[p] != nullptr) afterClamp_[p] = PlayerObjectWorks[p]->pos;
        for (int level = 1; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        ++StageFrameCounter;
        SweepDeferredFree(0);
    }

    Task* control_ = nullptr;
    VxVector afterClamp_[2]{};
};

// ---------------------------------------------------------------------------
// The whole duel

// The bat against the digger for 6,000 steps with player 0 idle: the wait
// ends on the step the sequence is in play (16), the intro after its 480
// frames, the ready state past its limit of 60; after the clamp of every step
// both fighters are in the box; the updraft blows on cycle frames 1200 to
// 4200 and the cycle starts again after 5400; the digger's 8-letter title and
// the gauge show together.
TEST_F(DuelTest, AHeadlessDuelPassesTheIntroKeepsTheBoxAndBlowsTheUpdraftOnTime) {
    StartArena();
    ASSERT_NE(LoadVelisse(0), nullptr);
    ASSERT_NE(LoadBrakkon(1), nullptr);
    ASSERT_EQ(PlayerWorks[1]->characterId, 4);
    SetPlayerPosition(0, 0.0f, kFloor + 5.0f, -60.0f);
    SetPlayerPosition(1, 0.0f, kFloor + 5.0f, 60.0f);
    control_ = CreateControlVelisse();
    ASSERT_NE(control_, nullptr);
    DuelControl* c = DuelControlOf(control_);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, kDuelWait);
    EXPECT_FLOAT_EQ(PlayerWorks[1]->health, 3.0f);

    constexpr int kInPlay = 10;           // the step on which the sequence reaches 16
    const int introEnds = kInPlay + 481;  // intro frames 1..480 run, 481 > 480
    const int readyEnds = introEnds + 61;
    int updraftFirst = -1, updraftLast = -1, updraftSteps = 0;
    bool titleWithGauge = false;
    float apartAtApproach = 0.0f, nearestAfter = 1e9f;
    const auto apart = [] {
        const VxVector& a = PlayerObjectWorks[0]->pos;
        const VxVector& b = PlayerObjectWorks[1]->pos;
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    };
    for (int step = 0; step < 6000; ++step) {
        if (step == kInPlay) SequenceState = 16;
        DuelControl seen{};
        Step(&seen);
        if (step == 0) {
            EXPECT_FLOAT_EQ(PlayerWorks[1]->health, 4.0f) << "the first step resets the duel";
        }
        // Right after the control's step (its clamps): both in the box.
        for (int p = 0; p < 2; ++p) {
            const VxVector& q = afterClamp_[p];
            ASSERT_TRUE(InsideArena(q)) << "step " << step << " player " << p << " at " << q.x << ", " << q.y << ", "
                                        << q.z;
        }
        if (step < kInPlay) {
            ASSERT_EQ(seen.state, kDuelWait) << step;
        }
        if (step == kInPlay) {
            ASSERT_EQ(seen.state, kDuelIntro);
            ASSERT_NE(BossTitleTask, nullptr);
            ASSERT_NE(BossTitleRecord(), nullptr);
            EXPECT_EQ(BossTitleRecord()->count, 8);
            EXPECT_FLOAT_EQ(BossTitleRecord()->scale, 2.0f);
            EXPECT_EQ(BossTitleRecord()->colour, 0x00FFFFFFu);
            titleWithGauge = control_->child != nullptr && control_->child->exec == &BossPowerGuageExec;
        }
        if (step > kInPlay && step < introEnds) {
            ASSERT_EQ(seen.state, kDuelIntro) << step;
        }
        if (step == introEnds) {
            ASSERT_EQ(seen.state, kDuelReady) << step;
        }
        if (step > introEnds && step < readyEnds) {
            ASSERT_EQ(seen.state, kDuelReady) << step;
        }
        if (step == readyEnds) {
            EXPECT_EQ(seen.state, kDuelApproach) << step;
            apartAtApproach = apart();
        }
        if (step > readyEnds && step <= readyEnds + 250) nearestAfter = std::fmin(nearestAfter, apart());
        if (seen.updraft != 0) {
            if (updraftFirst < 0) updraftFirst = step;
            updraftLast = step;
            ++updraftSteps;
        }
        if (step == 5402) {
            EXPECT_EQ(c->cycleFrames, 1) << "cycle frame 5401 starts the cycle again";
        }
    }
    EXPECT_TRUE(titleWithGauge);
    // The approach steers the rival at the idle player through player 1's
    // control input, which the rival reads in the same step: it comes nearer.
    EXPECT_GT(apartAtApproach, 100.0f);
    EXPECT_LT(nearestAfter, apartAtApproach - 60.0f);
    // Cycle frame c is seen on step c + 1 (step 0 resets the cycle to 0).
    EXPECT_EQ(updraftFirst, 1201);
    EXPECT_EQ(updraftLast, 4201);
    EXPECT_EQ(updraftSteps, 3001);
}

// The box after the clamp of each step, with the fighters thrown out of it
// between steps.
TEST_F(DuelTest, TheClampPutsBothFightersBackInTheBox) {
    StartArena();
    ASSERT_NE(LoadBrakkon(0), nullptr);
    ASSERT_NE(LoadVelisse(1), nullptr);
    control_ = CreateControlVelisse();
    ASSERT_NE(control_, nullptr);
    const VxVector outside[] = {{200.0f, -300.0f, 0.0f},
                                {-170.0f, -330.0f, 20.0f},
                                {0.0f, -400.0f, 160.0f},
                                {10.0f, 300.0f, -150.0f},
                                {-150.0f, -350.0f, -150.0f}};
    for (const VxVector& at : outside) {
        SetPlayerPosition(0, at.x, at.y, at.z);
        SetPlayerPosition(1, -at.x, at.y, -at.z);
        ClearInput();
        ExecTaskLevel(0);
        for (int p = 0; p < 2; ++p) {
            const VxVector& q = PlayerObjectWorks[p]->pos;
            EXPECT_TRUE(InsideArena(q)) << p << " at " << q.x << ", " << q.y << ", " << q.z;
        }
        // The nearest point inside: each coordinate to its bound.
        EXPECT_FLOAT_EQ(PlayerObjectWorks[0]->pos.x, std::fmin(std::fmax(at.x, -145.0f), 145.0f));
        EXPECT_FLOAT_EQ(PlayerObjectWorks[0]->pos.y, std::fmin(std::fmax(at.y, -340.0f), 144.0f));
        EXPECT_FLOAT_EQ(PlayerObjectWorks[1]->pos.z, std::fmin(std::fmax(-at.z, -145.0f), 145.0f));
        ++StageFrameCounter;
    }
}

// A bat rival: the bat's 5-letter title with the gauge.
TEST_F(DuelTest, ABatRivalShowsItsFiveLetterTitleBesideTheGauge) {
    StartArena();
    ASSERT_NE(LoadBrakkon(0), nullptr);
    ASSERT_NE(LoadVelisse(1), nullptr);
    control_ = CreateControlVelisse();
    ASSERT_NE(control_, nullptr);
    EXPECT_EQ(control_->destructor, &ControlVelisseDestructorVelisse);
    Step();
    SequenceState = 16;
    Step();
    ASSERT_NE(BossTitleRecord(), nullptr);
    EXPECT_EQ(BossTitleRecord()->count, 5);
    ASSERT_NE(control_->child, nullptr);
    EXPECT_EQ(control_->child->exec, &BossPowerGuageExec);
    // The title's letters are the bat's archive's textures.
    ASSERT_NE(BossTitleRecord()->texlist, nullptr);
    EXPECT_EQ(BossTitleRecord()->texlist->count, 5u);
}

// ---------------------------------------------------------------------------
// Bare records

// Both fighters as bare records in the player tables (no tasks).
class DuelRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, true);
        ResetFighters();
        task_ = CreateTask(0, &ControlVelisse, "ControlVelisse");
        ASSERT_NE(task_, nullptr);
        task_->userWork = reinterpret_cast<TaskUserWork*>(CallocTagged(1, sizeof(DuelControl), "duel test", 1));
        c_ = DuelControlOf(task_);
        ASSERT_NE(c_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        SequenceState = 0;
        StageFrameCounter = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }
    // Both fighters standing on the floor 80 apart, facing each other, and
    // the shared input and special bytes cleared.
    void ResetFighters() {
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            works_[p] = BrakkonWork{};
            velocities_[p] = PlayerVelocityWork{};
            works_[p].player.playerNumber = int8_t(p);
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p].player;
            PlayerVelocityWorks[p] = &velocities_[p];
        }
        works_[0].player.characterId = 5;
        works_[1].player.characterId = 4;
        // Both stand on the floor, apart, facing each other.
        objects_[0].pos = {0.0f, -340.0f, -40.0f};
        objects_[1].pos = {0.0f, -340.0f, 40.0f};
        objects_[0].flags = 1;
        objects_[1].flags = 1;
        objects_[0].ang.y = DuelSteerAngle(objects_[0].pos, objects_[1].pos);
        objects_[1].ang.y = DuelSteerAngle(objects_[1].pos, objects_[0].pos);
        SequenceState = 16;
        StageFrameCounter = 1;
        FreezeByte = 0;
        RetryCount = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }
    DuelPair Pair() { return {&objects_[0], &works_[0].player, &objects_[1], &works_[1].player}; }
    void Run() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        ControlVelisse(task_);
        ++StageFrameCounter;
    }

    sampletest::PlayerSlotsAside aside_;
    ObjectWork objects_[2]{};
    BrakkonWork works_[2]{};
    PlayerVelocityWork velocities_[2]{};
    Task* task_ = nullptr;
    DuelControl* c_ = nullptr;
};

// The push of the updraft by height: (170 - (y + 340)) x 0.03, at most 0.8;
// none at y -170 or higher. Player 1 is pushed too.
TEST_F(DuelRecordsTest, TheUpdraftPushesOnlyFightersBelowMinusOneSeventy) {
    struct Case {
        float y;
        float push;  // 0: no push
    } const cases[] = {{-170.0f, 0.0f},  {-100.0f, 0.0f}, {-171.0f, 0.03f}, {-180.0f, 0.3f},
                       {-196.0f, 0.78f}, {-197.0f, 0.8f}, {-340.0f, 0.8f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            objects_[p].pos = {0.0f, k.y, 0.0f};
            velocities_[p] = PlayerVelocityWork{};
        }
        c_->cycleFrames = 1200;
        c_->updraft = 1;  // not the first frame: no voices
        UpdateArenaUpdraft(c_, 0, 1);
        ASSERT_EQ(c_->updraft, 1);
        for (int p = 0; p < 2; ++p) {
            const PlayerVelocity* v = PlayerVelocityOf(&velocities_[p]);
            EXPECT_NEAR(v->push.y, k.push, 1e-5f) << p;
            EXPECT_EQ(v->push.x, 0.0f);
            EXPECT_EQ(objects_[p].nextAction == 8, k.push > 0.0f) << p;
        }
    }
}

// The cycle's edges: 1199 and 4201 no updraft, 1200 and 4200 an updraft;
// 5401 starts the cycle again (0).
TEST_F(DuelRecordsTest, TheUpdraftBlowsFromCycleFrame1200To4200) {
    struct Case {
        int32_t cycle;
        uint8_t updraft;
        int32_t after;
    } const cases[] = {{1199, 0, 1199}, {1200, 1, 1200}, {4200, 1, 4200},
                       {4201, 0, 4201}, {5400, 0, 5400}, {5401, 0, 0}};
    for (const Case& k : cases) {
        c_->cycleFrames = k.cycle;
        c_->updraft = 0;
        UpdateArenaUpdraft(c_, 0, 1);
        EXPECT_EQ(c_->updraft, k.updraft) << k.cycle;
        EXPECT_EQ(c_->cycleFrames, k.after) << k.cycle;
    }
    // Each updraft frame adds one rising sprite under the manager.
    ASSERT_NE(UpdraftSpriteManager, nullptr);
    int sprites = 0;
    for (Task* t = UpdraftSpriteManager->child; t != nullptr;
         t = t->next == UpdraftSpriteManager->child ? nullptr : t->next)
        ++sprites;
    EXPECT_EQ(sprites, 2);
}

// A sprite rises 3 a step and frees itself on its 60th step (counter 59).
TEST_F(DuelRecordsTest, AnUpdraftSpriteRisesForSixtyStepsThenEnds) {
    c_->cycleFrames = 2000;
    UpdateArenaUpdraft(c_, 0, 1);
    ASSERT_NE(UpdraftSpriteManager, nullptr);
    Task* sprite = UpdraftSpriteManager->child;
    ASSERT_NE(sprite, nullptr);
    const float y0 = sprite->objectWork->pos.y;
    EXPECT_GE(y0, -460.0f);
    EXPECT_LT(y0, -290.0f);
    EXPECT_GE(sprite->objectWork->scale.x, 0.4f);
    EXPECT_LT(sprite->objectWork->scale.x, 0.5f);
    for (int i = 1; i <= 60; ++i) {
        UpdraftSpriteExec(sprite);
        ASSERT_FLOAT_EQ(sprite->objectWork->pos.y, y0 + 3.0f * i);
        ASSERT_EQ(sprite->objectWork->spare, i < 60 ? i : 59);
        ASSERT_EQ(sprite->exec == &FreeTask, i == 60) << i;
    }
}

// A restart (sequence state 7) in the wait or the intro leaves the duel; in
// any later state it resets: health 4.0, the gauge freed, state 0.
TEST_F(DuelRecordsTest, ARestartResetsTheDuelOnlyAfterTheIntro) {
    struct Case {
        int8_t state;
        bool resets;
    } const cases[] = {
        {kDuelWait, false}, {kDuelIntro, false}, {kDuelApproach, true}, {kDuelCombo, true}, {kDuelMissed, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.state));
        works_[1].player.health = 1.0f;
        c_->state = k.state;
        c_->stateFrames = 30;
        c_->stateLimit = 480;
        c_->cycleFrames = 100;
        c_->introShown = 1;
        if (task_->child == nullptr) CreateBossPowerGauge(task_, &works_[1].player.health);
        Task* gauge = task_->child;
        ASSERT_NE(gauge, nullptr);
        SequenceState = 7;
        Run();
        if (k.resets) {
            EXPECT_FLOAT_EQ(works_[1].player.health, 4.0f);
            EXPECT_EQ(c_->state, kDuelWait);
            EXPECT_EQ(c_->stateFrames, 0);
            EXPECT_EQ(c_->stateLimit, 60);
            EXPECT_EQ(c_->cycleFrames, 0);
            EXPECT_EQ(c_->introShown, 0);
            // The old gauge went; a new one follows the restored health.
            ASSERT_NE(task_->child, nullptr);
            EXPECT_NE(task_->child, gauge);
        } else {
            EXPECT_FLOAT_EQ(works_[1].player.health, 1.0f);
            EXPECT_EQ(c_->stateFrames, 31);
            EXPECT_EQ(c_->cycleFrames, 101);
            EXPECT_EQ(task_->child, gauge);
        }
        FreeTask(task_->child);
    }
}

// The camera point with the rival straight above (or below) the player: no
// horizontal direction, so the offset is 0 and the point is finite.
TEST_F(DuelRecordsTest, TheCameraPointIsFiniteWithTheRivalStraightAbove) {
    c_->updraft = 0;
    c_->cameraPoint = {1.0f, 2.0f, 3.0f};
    objects_[0].pos = {10.0f, -340.0f, 20.0f};
    objects_[1].pos = {10.0f, -200.0f, 20.0f};
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_FLOAT_EQ(c_->cameraPoint.x, 10.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.y, -340.0f + 98.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.z, 20.0f);
    objects_[1].pos = {10.0f, -440.0f, 20.0f};
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_FLOAT_EQ(c_->cameraPoint.y, -340.0f - 62.0f);
    EXPECT_TRUE(std::isfinite(c_->cameraPoint.x) && std::isfinite(c_->cameraPoint.z));
}

// The camera point's other rules: far apart, 20 towards the rival and 5
// down from the player; near and level, 18 above the rival; in the updraft
// it stays while the player is within 20 of the arena's axis, else it eases
// towards the point 30 out and 15 down from the player.
TEST_F(DuelRecordsTest, TheCameraPointFollowsTheFightersAndEasesInTheUpdraft) {
    objects_[0].pos = {0.0f, -340.0f, -100.0f};
    objects_[1].pos = {0.0f, -340.0f, 100.0f};
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_FLOAT_EQ(c_->cameraPoint.x, 0.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.y, -345.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.z, -80.0f);
    objects_[1].pos = {30.0f, -330.0f, -60.0f};
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_FLOAT_EQ(c_->cameraPoint.x, 30.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.y, -312.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.z, -60.0f);

    c_->updraft = 1;
    c_->cameraPoint = {5.0f, 6.0f, 7.0f};
    objects_[0].pos = {12.0f, -300.0f, -16.0f};  // 20 from the axis
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_FLOAT_EQ(c_->cameraPoint.x, 5.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.y, 6.0f);
    EXPECT_FLOAT_EQ(c_->cameraPoint.z, 7.0f);
    objects_[0].pos = {0.0f, -300.0f, 40.0f};
    // P = (0, -315, 70), |P| > 100: 0.1 P + 0.9 old.
    UpdateDuelCameraPoint(c_, &objects_[0], &objects_[1]);
    EXPECT_NEAR(c_->cameraPoint.x, 0.9f * 5.0f, 1e-4f);
    EXPECT_NEAR(c_->cameraPoint.y, 0.1f * -315.0f + 0.9f * 6.0f, 1e-3f);
    EXPECT_NEAR(c_->cameraPoint.z, 0.1f * 70.0f + 0.9f * 7.0f, 1e-4f);
}

// Rows of the table: at health 4 a hit (3) stays in the approach; below 3
// the approach turns into the hurt state; back at 3 the hurt state returns.
TEST_F(DuelRecordsTest, HealthBelowThreeTurnsTheApproachIntoTheHurtState) {
    objects_[1].pos = {0.0f, -340.0f, 100.0f};  // 140 apart: not close
    c_->state = kDuelApproach;
    works_[1].player.health = 4.0f;
    Run();
    EXPECT_EQ(c_->state, kDuelApproach);
    works_[1].player.health = 3.0f;
    Run();
    EXPECT_EQ(c_->state, kDuelApproach);
    works_[1].player.health = 2.0f;
    Run();
    EXPECT_EQ(c_->state, kDuelHurt);
    works_[1].player.health = 3.0f;
    Run();
    EXPECT_EQ(c_->state, kDuelApproach);
}

// A long wait in the approach outside the updraft: at health 2 it always ends
// in a jump (k + 3 >= 3); at full health k of 0-2 circles.
TEST_F(DuelRecordsTest, ALongApproachAtHealthTwoEndsInAJump) {
    objects_[1].pos = {0.0f, -340.0f, 100.0f};
    works_[1].player.health = 2.0f;
    for (int i = 0; i < 20; ++i) {
        c_->state = kDuelApproachAgain;  // the approach without the health test
        c_->stateFrames = 301;
        Run();
        ASSERT_EQ(c_->state, kDuelJump) << i;
        EXPECT_EQ(ActionButtons[1].aPressed, 1);
        EXPECT_EQ(ActionButtons[1].aHeld, 1);
    }
    works_[1].player.health = 4.0f;
    for (int i = 0; i < 20; ++i) {
        c_->state = kDuelApproach;
        c_->stateFrames = 301;
        Run();
        ASSERT_EQ(c_->state, kDuelCircle) << i;
        EXPECT_GE(c_->stateLimit, 120);
        EXPECT_LT(c_->stateLimit, 480);
    }
}

// An attacking player close by: within 20 the rival jumps, farther it
// answers with an attack (the combo).
TEST_F(DuelRecordsTest, AnAttackingPlayerIsAnsweredByAJumpOrACombo) {
    works_[1].player.health = 4.0f;
    objects_[0].action = 72;
    objects_[1].pos = {0.0f, -340.0f, -25.0f};  // 15 from the player, facing it
    c_->state = kDuelApproach;
    Run();
    EXPECT_EQ(c_->state, kDuelJump);
    EXPECT_EQ(ActionButtons[1].aPressed, 1);
    objects_[1].pos = {0.0f, -340.0f, 0.0f};  // 40 from the player
    c_->state = kDuelApproach;
    Run();
    EXPECT_EQ(c_->state, kDuelCombo);
    EXPECT_EQ(ActionButtons[1].actionPressed, 1);
    EXPECT_EQ(ActionButtons[1].actionHeld, 1);
}

// Steering: 0x4000 - atan2(dx, dz); facing within 0x3400 of it.
TEST_F(DuelRecordsTest, TheSteeringAngleAndFacing) {
    struct Case {
        VxVector to;
        int32_t angle;
    } const cases[] = {{{0, 0, 10}, 0x4000}, {{10, 0, 0}, 0}, {{0, 0, -10}, -0x4000}, {{-10, 0, 0}, -0x8000}};
    for (const Case& k : cases) EXPECT_EQ(DuelSteerAngle({0, 0, 0}, k.to), k.angle) << k.to.x << "," << k.to.z;
    ObjectWork looker{}, target{};
    target.pos = {0.0f, 0.0f, 10.0f};
    looker.ang.y = 0x4000 + 0x33FF;
    EXPECT_TRUE(DuelIsFacing(&target, &looker));
    looker.ang.y = 0x4000 - 0x3400;
    EXPECT_FALSE(DuelIsFacing(&target, &looker));
}

// The distance predicates and the wall zones.
TEST_F(DuelRecordsTest, ThePredicatesByDistanceAndWall) {
    DuelPair p = Pair();
    works_[1].player.health = 4.0f;
    objects_[1].pos = {0.0f, -340.0f, -15.0f};  // 25 apart
    EXPECT_TRUE(DuelIsClose(p));
    objects_[1].pos = {0.0f, -340.0f, 5.0f};  // 45 apart
    EXPECT_FALSE(DuelIsClose(p));
    works_[1].player.health = 2.0f;
    EXPECT_TRUE(DuelIsClose(p));
    EXPECT_FALSE(DuelIsFar(p));
    objects_[1].pos = {0.0f, -340.0f, 20.5f};
    EXPECT_TRUE(DuelIsFar(p));
    // Actions 6 and 59 count within 20 only; 71-78 at any distance.
    objects_[0].action = 6;
    EXPECT_FALSE(DuelIsPlayerAttacking(p));
    objects_[1].pos = {0.0f, -340.0f, -20.0f};
    EXPECT_TRUE(DuelIsPlayerAttacking(p));
    objects_[0].action = 70;
    EXPECT_FALSE(DuelIsPlayerAttacking(p));
    objects_[0].action = 78;
    objects_[1].pos = {0.0f, -340.0f, 100.0f};
    EXPECT_TRUE(DuelIsPlayerAttacking(p));
    // Right below: on the ground and within 15 horizontally.
    objects_[1].pos = {14.0f, -340.0f, -40.0f};
    EXPECT_TRUE(DuelIsRightBelow(p));
    objects_[1].flags = 0;
    EXPECT_FALSE(DuelIsRightBelow(p));
    // Walls: the same wall zone at the same height is the same wall.
    objects_[0].pos = {130.0f, -340.0f, 0.0f};
    objects_[1].pos = {140.0f, -340.0f, 50.0f};
    EXPECT_FALSE(DuelNotAtSameWall(p));
    objects_[1].pos = {140.0f, -280.0f, 50.0f};  // 60 higher
    EXPECT_TRUE(DuelNotAtSameWall(p));
    objects_[1].pos = {0.0f, -340.0f, 130.0f};  // the +z wall
    EXPECT_TRUE(DuelNotAtSameWall(p));
    objects_[1].pos = {0.0f, -340.0f, 0.0f};  // no wall
    EXPECT_TRUE(DuelNotAtSameWall(p));
}

// The glide's corner: the nearest corner ahead of the player; corner 0 when
// none ahead is nearer.
TEST_F(DuelRecordsTest, TheGlideSteersAtTheNearestCornerAheadOfThePlayer) {
    ObjectWork player{};
    player.pos = {100.0f, -340.0f, 100.0f};
    player.ang.y = DuelSteerAngle(player.pos, {145.0f, 0.0f, 145.0f});  // towards corner 2
    EXPECT_EQ(DuelCornerFor(&player), 2);
    // Facing -x from (100, 90): corners 1 (339 away) and 3 (251) lie ahead,
    // corner 0 (239) and corner 2 behind; none ahead is nearer than corner 0.
    player.pos = {100.0f, -340.0f, 90.0f};
    player.ang.y = -0x8000;
    EXPECT_EQ(DuelCornerFor(&player), 0);
    // From (-100, 90) facing -x corners 1 (239 away) and 3 (71) lie ahead:
    // corner 3, the nearer, beats corner 0 (339).
    player.pos = {-100.0f, -340.0f, 90.0f};
    EXPECT_EQ(DuelCornerFor(&player), 3);
}

// Arming the first special: state 12, player 1's flags (1, 0, 0), the
// countdown 120.
TEST_F(DuelRecordsTest, ArmingTheFirstSpecialSetsLevelOneAndTheCountdown) {
    SpecialReady[1][1] = 1;
    ArmRivalSpecialLevel1(c_, &works_[1].player);
    EXPECT_EQ(c_->state, kDuelSpecial1);
    EXPECT_EQ(SpecialReady[1][0], 1);
    EXPECT_EQ(SpecialReady[1][1], 0);
    EXPECT_EQ(SpecialReady[1][2], 0);
    EXPECT_EQ(SpecialCooldown[1], 120);
}

// A miss of either player stops the table (state 22) but the box and the
// counts go on.
TEST_F(DuelRecordsTest, AMissStopsTheStateMachine) {
    c_->state = kDuelApproach;
    works_[0].player.status = kPlayerStatusMissed;
    objects_[1].pos = {300.0f, -340.0f, 0.0f};
    Run();
    EXPECT_EQ(c_->state, kDuelMissed);
    EXPECT_EQ(AnalogInput[1].magnitude, 0.0f);
    EXPECT_FLOAT_EQ(objects_[1].pos.x, 145.0f);
}

}  // namespace

namespace {

// More rows of the table, each from a set-up of its own: the state, what is
// changed, and the state after one step (with the jump and attack presses
// the row asks for).
TEST_F(DuelRecordsTest, RowsOfTheStateTable) {
    struct Case {
        const char* name;
        int8_t state;
        int16_t frames;
        void (*arrange)(ObjectWork* player, ObjectWork* rival, PlayerWork* rivalWork, DuelControl* c);
        int8_t after;
        uint8_t jump, attack;
    };
    const auto none = [](ObjectWork*, ObjectWork*, PlayerWork*, DuelControl*) {};
    const auto updraft = [](ObjectWork*, ObjectWork*, PlayerWork*, DuelControl* c) {
        c->cycleFrames = 2000;
        c->updraft = 1;
    };
    const Case cases[] = {
        {"ready past its limit", kDuelReady, 61, none, kDuelApproach, 0, 0},
        {"ready within its limit", kDuelReady, 30, none, kDuelReady, 0, 0},
        {"ready while invulnerable", kDuelReady, 5,
         [](ObjectWork*, ObjectWork* r, PlayerWork*, DuelControl*) { r->spare = 10; }, kDuelApproach, 0, 0},
        {"circle in the updraft", kDuelCircle, 5, updraft, kDuelApproach, 0, 0},
        {"circle, player climbing", kDuelCircle, 5,
         [](ObjectWork* p, ObjectWork*, PlayerWork*, DuelControl*) { p->action = 69; }, kDuelPlayerClimbing, 0, 0},
        {"jump landing on its second frame", kDuelJump, 2, none, kDuelApproach, 0, 0},
        {"jump on its first frame", kDuelJump, 1, none, kDuelJump, 0, 0},
        {"jump at the apex", kDuelJump, 3,
         [](ObjectWork*, ObjectWork* r, PlayerWork*, DuelControl*) {
             r->flags = 0;
             r->pos.y = -340.0f + 31.0f;  // player 0's floor is at -340
         },
         kDuelFirstApex, 0, 0},
        {"glide landing", kDuelGlide, 5, none, kDuelApproach, 0, 0},
        {"recover while punching", kDuelRecover, 5,
         [](ObjectWork*, ObjectWork* r, PlayerWork*, DuelControl*) { r->action = 62; }, kDuelRecover, 0, 0},
        {"recover in the air", kDuelRecover, 5,
         [](ObjectWork*, ObjectWork* r, PlayerWork*, DuelControl*) { r->flags = 0; }, kDuelFirstApex, 0, 0},
        {"motion 23 over", kDuelMotion23, 5, none, kDuelApproach, 0, 0},
        {"approach, motion 23", kDuelApproach, 5,
         [](ObjectWork*, ObjectWork*, PlayerWork* w, DuelControl*) { w->motion.current = 23; }, kDuelMotion23, 0, 0},
        {"special 2 run out", kDuelSpecial2, 5, none, kDuelCircle, 0, 1},
        {"special 2 run out in the updraft", kDuelSpecial2, 5, updraft, kDuelReady, 0, 1},
        {"special 1 run out", kDuelSpecial1, 5, none, kDuelCircle, 0, 1},
        {"rival on a wall, let go", kDuelOnWall, 5, none, kDuelApproach, 0, 0},
        {"rival on a wall, past the limit", kDuelOnWall, 60,
         [](ObjectWork*, ObjectWork* r, PlayerWork*, DuelControl* c) {
             r->action = 69;
             c->stateLimit = 60;
         },
         kDuelLeap, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResetFighters();
        *c_ = DuelControl{};
        works_[1].player.health = 4.0f;
        works_[0].player.probes[0].floorHeight = -340.0f;
        c_->state = k.state;
        c_->stateFrames = k.frames;
        c_->stateLimit = 60;
        k.arrange(&objects_[0], &objects_[1], &works_[1].player, c_);
        Run();
        EXPECT_EQ(c_->state, k.after);
        EXPECT_EQ(ActionButtons[1].aPressed, k.jump);
        EXPECT_EQ(ActionButtons[1].actionPressed, k.attack);
    }
}

}  // namespace

namespace {

// The voices: the rival's intro voice on intro frame 120, both updraft voices
// on the updraft's first frame only, and the taunts with their specials
// (the digger's 2112 and 2113, the bat's 2199).
TEST_F(DuelRecordsTest, TheIntroUpdraftAndTauntVoices) {
    c_->state = kDuelIntro;
    c_->stateLimit = 480;
    c_->stateFrames = 119;
    SetLastVoiceRequested(-1);
    Run();
    EXPECT_EQ(LastVoiceRequested(), -1);
    Run();
    EXPECT_EQ(LastVoiceRequested(), 2107);

    const int before = SoundCallCount("PlayVoice");
    c_->cycleFrames = 1200;
    c_->updraft = 0;
    UpdateArenaUpdraft(c_, 0, 1);
    EXPECT_EQ(SoundCallCount("PlayVoice"), before + 2);
    EXPECT_EQ(LastVoiceRequested(), 2202);
    c_->cycleFrames = 1201;
    UpdateArenaUpdraft(c_, 0, 1);
    EXPECT_EQ(SoundCallCount("PlayVoice"), before + 2);

    ArmRivalSpecialLevel1(c_, &works_[1].player);
    EXPECT_EQ(LastVoiceRequested(), 2112);
    works_[1].player.characterId = 5;
    ArmRivalSpecialLevel1(c_, &works_[1].player);
    EXPECT_EQ(LastVoiceRequested(), 2199);
    works_[1].player.characterId = 4;

    // The hurt state's long wait with the fighters off the walls: level 2.
    std::memset(SpecialReady, 0, sizeof SpecialReady);
    SpecialCooldown[1] = 0;
    objects_[1].pos = {0.0f, -340.0f, 100.0f};
    works_[1].player.health = 2.0f;
    c_->state = kDuelHurt;
    c_->stateFrames = 121;
    Run();
    EXPECT_EQ(c_->state, kDuelSpecial2);
    EXPECT_EQ(SpecialReady[1][0], 0);
    EXPECT_EQ(SpecialReady[1][1], 1);
    EXPECT_EQ(SpecialReady[1][2], 0);
    EXPECT_EQ(LastVoiceRequested(), 2113);
    // The countdown: set to 120, then the shared step counts it (not this task).
    EXPECT_EQ(SpecialCooldown[1], 120);
}

}  // namespace

namespace {

// Frozen play (bit 1 of the freeze byte) runs nothing: no clamp, no counts.
// Without a rival the table does not run but player 0 is still kept in the
// box and nothing fails.
TEST_F(DuelRecordsTest, FrozenPlayRunsNothingAndAMissingRivalOnlyStopsTheTable) {
    works_[1].player.health = 4.0f;
    objects_[1].pos = {0.0f, -340.0f, 100.0f};
    c_->state = kDuelApproach;
    c_->stateFrames = 10;
    c_->cycleFrames = 10;
    objects_[0].pos = {400.0f, -340.0f, 0.0f};
    FreezeByte = 2;
    Run();
    EXPECT_EQ(c_->stateFrames, 10);
    EXPECT_EQ(c_->cycleFrames, 10);
    EXPECT_FLOAT_EQ(objects_[0].pos.x, 400.0f);
    FreezeByte = 1;  // another bit: the duel runs
    Run();
    EXPECT_EQ(c_->stateFrames, 11);
    EXPECT_FLOAT_EQ(objects_[0].pos.x, 145.0f);
    FreezeByte = 0;

    PlayerObjectWorks[1] = nullptr;
    PlayerWorks[1] = nullptr;
    objects_[0].pos = {0.0f, -500.0f, 0.0f};
    Run();
    EXPECT_EQ(c_->state, kDuelApproach);
    EXPECT_EQ(c_->stateFrames, 12);
    EXPECT_FLOAT_EQ(objects_[0].pos.y, -340.0f);
    EXPECT_EQ(AnalogInput[1].magnitude, 0.0f);
}

}  // namespace

namespace {

// The combo's punch frames (state frames mod 128 of 15, 40, 78): with the
// player in the air right above the standing rival the punch becomes the
// rising punch (spin-punch counter 30); at 78 a rival facing the player goes
// back to the approach.
TEST_F(DuelRecordsTest, TheComboPunchesAndRisesUnderAnAirbornePlayer) {
    works_[1].player.health = 4.0f;
    objects_[0].flags = 0;  // in the air
    objects_[0].pos = {5.0f, -300.0f, 35.0f};
    c_->state = kDuelCombo;
    c_->stateFrames = 128 + 15;
    Run();
    EXPECT_EQ(ActionButtons[1].actionPressed, 1);
    EXPECT_EQ(works_[1].spinWindow, 30);
    EXPECT_EQ(c_->state, kDuelCombo);

    works_[1].spinWindow = 0;
    objects_[0].flags = 1;
    objects_[0].pos = {0.0f, -340.0f, -40.0f};
    c_->stateFrames = 78;
    Run();
    EXPECT_EQ(ActionButtons[1].actionPressed, 1);
    EXPECT_EQ(works_[1].spinWindow, 0);
    EXPECT_EQ(c_->state, kDuelApproach);

    // Between punch frames, past 360 frames: the circle.
    c_->state = kDuelCombo;
    c_->stateFrames = 361;
    Run();
    EXPECT_EQ(c_->state, kDuelCircle);
    EXPECT_EQ(ActionButtons[1].actionPressed, 0);
}

}  // namespace
