// Stage 32's module over its sample stage: the "stg32" row selects it; the
// init runs the frame's twenty-one steps with the stage's tables and leaves
// the low-gravity debris, motion 86 and the six common hooks; 600 frames run
// and the free gives back every block, slot 86, the hooks and the ground's
// solid bits. The exec switches the two ground layers by player 0's place
// (alone), streaks meteors past camera 0 (at most four alive) and drops
// fireballs near player 0 (at most three alive) and onto the ground entries
// past the visible count; two players turn the layers and both fireball
// spawners off. A tree without the stage's own records still runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/updrafts.h"
#include "src/stagecommon/light_effect.h"
#include "src/stg32/containers32.h"
#include "src/stg32/shutters32.h"
#include "src/stg32/small_kinds32.h"
#include "src/stg32/stg32.h"
#include "src/stg32/stg32_bg.h"
#include "src/stg32/stg32_kinds.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/debug_lines.h"
#include "tests/support/land_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_stage32.h"

namespace {

using stagetest::CountTasks;
using stagetest::DebugLines;
using stagetest::SaidContaining;
using stagetest::Tasks;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

void Nothing(Task*) {}

constexpr uint32_t kUpper = 0x20000000u, kLower = 0x40000000u;

class Stg32StageTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentStage = 32;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageFrameCounter = 0;
        FreezeByte = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        savedDebris_ = CrashDebrisSettings;
        Stage32MeteorFallCount = 0;
        Stage32FireBallCount = 0;
        crt::srand(1234);
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        for (CameraState*& c : CameraStates) c = nullptr;
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        FreezeByte = 0;
        CrashDebrisSettings = savedDebris_;
        Stage32MeteorFallCount = 0;
        Stage32FireBallCount = 0;
        vxUnlockFog();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage32Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage32(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    LandTable* Ground() const { return static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0032")); }
    // A stand-in for player p at a place (made after the init, so that no
    // footprint task follows it).
    void PlacePlayer(int p, const VxVector& at) {
        if (PlayerTasks[p] == nullptr) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &Nothing, "StandInPlayer");
            ASSERT_NE(t, nullptr);
            PlayerTasks[p] = t;
            PlayerObjectWorks[p] = t->objectWork;
        }
        PlayerObjectWorks[p]->pos = at;
    }
    void Frame() {
        ExecStage32();
        ExecAllTaskLevels();
        ++StageFrameCounter;
    }
    // The exec alone (the tasks it makes stay unrun, so they can be counted).
    void ExecOnly(int frames) {
        for (int i = 0; i < frames; ++i) {
            ExecStage32();
            ++StageFrameCounter;
        }
    }
    void Free() {
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        FreeStage32();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // Bit 0 of each layer's entries: all set (1), all clear (0) or mixed (-1).
    int LayerSolid(uint32_t layer) const {
        const LandTable* t = Ground();
        int seen = -2;
        for (int i = 0; i < t->entryCount; ++i) {
            if ((t->entries[i].attributes & layer) == 0) continue;
            const int bit = int(t->entries[i].attributes & 1u);
            seen = seen == -2 ? bit : (seen == bit ? bit : -1);
        }
        return seen;
    }
    CrashDebrisSettingsRecord savedDebris_ = {};
    CameraState camera_{};
};

TEST_F(Stg32StageTest, TheRowSelectsTheModuleAndTheStageRunsAndStandsDown) {
    WriteStage();
    CrashDebrisSettings = {0.5f, 0.5f, 5, 5.0f};
    size_t heldBefore = 0;
    ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg32", Stage32Mode, "STG32   ", &heldBefore));
    EXPECT_EQ(StageStepLog().size(), 21u);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_NE(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    ASSERT_NE(Stage32BgTask, nullptr);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
    for (int slot : {0, 1, 2, 3, 4, 7}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << "hook " << slot;
    EXPECT_NE(HintBoxMessageTable, nullptr);
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f) << "light B where the file has no record";
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    // Low-gravity debris: damping 0.99, gravity 0.03, life 90 + 0-30.
    EXPECT_FLOAT_EQ(CrashDebrisSettings.damping, 0.99f);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.03f);
    EXPECT_EQ(CrashDebrisSettings.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.lifeRange, 30.0f);

    // Player 0 above the upper layer for the run: the lower layer is made
    // not solid; the free gives every entry its bit back.
    camera_.eye = {0.0f, 500.0f, -500.0f};
    CameraStates[0] = &camera_;
    PlacePlayer(0, {-400.0f, fixture::kStage32UpperY + 10.0f, 0.0f});
    for (int f = 0; f < 600; ++f) Frame();
    EXPECT_EQ(LayerSolid(kUpper), 1);
    EXPECT_EQ(LayerSolid(kLower), 0);
    ASSERT_NE(Stage32BgTask, nullptr);

    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    CameraStates[0] = nullptr;
    CurrentMode->free();
    EXPECT_EQ(LayerSolid(kUpper), 1) << "the ground's bits as the init found them";
    EXPECT_EQ(LayerSolid(kLower), 1);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "slot 86 is back";
    for (int slot : {0, 1, 2, 3, 4, 7}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << "hook " << slot;
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_FLOAT_EQ(CrashDebrisSettings.gravity, 0.03f) << "the free leaves the debris settings";
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(Stage32BgTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), heldBefore) << "no block of the stage is left";
    CurrentMode = nullptr;
}

// Player 0 alone: above 200 the upper layer is solid; at or below it the
// lower one, except in the shaft (|x| < 100 and |z| < 100), where neither is.
TEST_F(Stg32StageTest, TheLayerFollowsPlayerZerosPlace) {
    WriteStage();
    InitStage32();
    struct Case {
        VxVector at;
        int upper, lower;
    };
    const Case cases[] = {
        {{0.0f, 250.0f, 0.0f}, 1, 0},     {{500.0f, 200.5f, -500.0f}, 1, 0}, {{0.0f, 150.0f, 0.0f}, 0, 0},
        {{0.0f, 200.0f, 0.0f}, 0, 0},     {{99.0f, 200.0f, -99.0f}, 0, 0},   {{100.0f, 200.0f, 0.0f}, 0, 1},
        {{-100.0f, 150.0f, 50.0f}, 0, 1}, {{50.0f, 100.0f, 100.0f}, 0, 1},   {{400.0f, 20.0f, 400.0f}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        PlacePlayer(0, c.at);
        ExecOnly(1);
        EXPECT_EQ(LayerSolid(kUpper), c.upper);
        EXPECT_EQ(LayerSolid(kLower), c.lower);
    }
    Free();
}

TEST_F(Stg32StageTest, TwoPlayersTurnTheLayersAndTheFireballsOffNotTheStreaks) {
    WriteStage();
    InitStage32();
    camera_.eye = {0.0f, 500.0f, -500.0f};
    CameraStates[0] = &camera_;
    PlacePlayer(0, {0.0f, 150.0f, 0.0f});  // in the shaft: both layers would go
    PlacePlayer(1, {400.0f, 20.0f, 400.0f});
    // The collision pass's lists round the players: the surfaces are there to be found.
    LandUpdateActiveLists();
    UpdateLandPolygonCache();
    ExecOnly(3000);
    EXPECT_EQ(LayerSolid(kUpper), 1) << "as the data has them";
    EXPECT_EQ(LayerSolid(kLower), 1);
    EXPECT_EQ(CountTasks(2, "ObjectFireBall"), 0);
    EXPECT_GT(CountTasks(2, "ObjectMeteoFall_stg32"), 0);
    Free();
}

// The streak's work: 3000-3500 out from camera 0's eye and 2500 above it,
// velocity y -50 and x, z within 40, 100 frames of life.
TEST_F(Stg32StageTest, StreaksRestAtFourAliveAndCarryTheirWork) {
    WriteStage();
    InitStage32();
    camera_.eye = {100.0f, 200.0f, 300.0f};
    CameraStates[0] = &camera_;
    Stage32MeteorFallCount = 4;
    ExecOnly(2000);
    EXPECT_EQ(CountTasks(2, "ObjectMeteoFall_stg32"), 0) << "four alive: none more";
    Stage32MeteorFallCount = 3;
    ExecOnly(400);
    const std::vector<Task*> streaks = Tasks(2, "ObjectMeteoFall_stg32");
    EXPECT_GT(streaks.size(), 10u) << "one frame in ten or so";
    EXPECT_LT(streaks.size(), 100u);
    for (Task* t : streaks) {
        ASSERT_NE(t->objectWork, nullptr);
        const ObjectWork& o = *t->objectWork;
        EXPECT_EQ(t->exec, &ObjectMeteoFall_stg32);
        const float dx = o.pos.x - camera_.eye.x, dz = o.pos.z - camera_.eye.z;
        const float out = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(out, 2999.0f);
        EXPECT_LE(out, 3501.0f);
        EXPECT_NEAR(o.pos.y, camera_.eye.y + 2500.0f, 0.01f);
        EXPECT_FLOAT_EQ(o.scale.y, -50.0f);
        EXPECT_LE(std::fabs(o.scale.x), 40.0f);
        EXPECT_LE(std::fabs(o.scale.z), 40.0f);
        EXPECT_EQ(o.ang.z, 100);
    }
    Free();
}

// A fireball's work: start O 1300 out from the y axis and 1000 above its
// target P, end E on the way 20 short of P; it bursts (next action 1) on the
// ground, whose attribute lacks 0x20. Returns P.
VxVector CheckFireBall(const ObjectWork& w) {
    const VxVector o = w.pos, e = w.scale;
    const float h = std::sqrt(o.x * o.x + o.z * o.z);
    EXPECT_NEAR(h, 1300.0f, 0.05f);
    const VxVector d = {e.x - o.x, e.y - o.y, e.z - o.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const VxVector p = {e.x + 20.0f * d.x / l, e.y + 20.0f * d.y / l, e.z + 20.0f * d.z / l};
    EXPECT_NEAR(o.y - p.y, 1000.0f, 0.1f);
    // P lies in the direction of O from the axis.
    const float hp = std::sqrt(p.x * p.x + p.z * p.z);
    if (hp > 1.0f) {
        EXPECT_NEAR(o.x / h, p.x / hp, 1e-3f);
        EXPECT_NEAR(o.z / h, p.z / hp, 1e-3f);
    }
    EXPECT_EQ(w.nextAction, 1);
    return p;
}

TEST_F(Stg32StageTest, FireballsNearThePlayerRestAtThreeAlive) {
    WriteStage();
    InitStage32();
    // The ground spawner kept out (no entries past the visible count).
    Ground()->visibleCount = Ground()->entryCount;
    PlacePlayer(0, {-450.0f, fixture::kStage32UpperY + 10.0f, 300.0f});
    // The collision pass's lists round the player.
    LandUpdateActiveLists();
    UpdateLandPolygonCache();
    Stage32FireBallCount = 2;
    ExecOnly(600);
    const std::vector<Task*> balls = Tasks(2, "ObjectFireBall");
    EXPECT_GT(balls.size(), 5u);
    for (Task* t : balls) {
        ASSERT_NE(t->objectWork, nullptr);
        EXPECT_EQ(t->exec, &ObjectFireBall);
        const VxVector p = CheckFireBall(*t->objectWork);
        // The target: within the draw's box about the player, moved onto a
        // surface: the floor below (the upper layer) or above.
        EXPECT_LE(std::fabs(p.x + 450.0f), 250.5f);
        EXPECT_LE(std::fabs(p.z - 300.0f), 250.5f);
        EXPECT_NEAR(p.y, fixture::kStage32UpperY, 0.1f);
    }
    // Three alive: none more.
    Stage32FireBallCount = 3;
    ExecOnly(600);
    EXPECT_EQ(Tasks(2, "ObjectFireBall").size(), balls.size());
    Free();
}

// With three fireballs alive only the ground spawner still drops them: each
// on a vertex of a solid ground entry past the visible count (the sample's
// visible count is 0, so every entry; the grids' vertices lie on the layers'
// heights at multiples of the cells).
TEST_F(Stg32StageTest, AtThreeAliveTheGroundSpawnerStillRuns) {
    WriteStage();
    InitStage32();
    PlacePlayer(0, {-450.0f, fixture::kStage32UpperY + 10.0f, 300.0f});
    Stage32FireBallCount = 3;
    ExecOnly(6000);
    const std::vector<Task*> balls = Tasks(2, "ObjectFireBall");
    EXPECT_GT(balls.size(), 3u) << "about 3 in 1000 frames";
    EXPECT_LT(balls.size(), 60u);
    for (Task* t : balls) {
        const VxVector p = CheckFireBall(*t->objectWork);
        // Player 0 stands above the upper layer: only its entries are solid.
        EXPECT_NEAR(p.y, fixture::kStage32UpperY, 0.1f);
        EXPECT_LE(std::fabs(p.x), fixture::kStage32GroundHalf + 0.1f);
        EXPECT_LE(std::fabs(p.z), fixture::kStage32GroundHalf + 0.1f);
    }
    Free();
}

// The ground spawner needs entries past the visible count and a model with
// vertices; without them it rests, said once a stage run.
TEST_F(Stg32StageTest, TheGroundSpawnerRestsWithoutCandidates) {
    struct Case {
        const char* what;
        int visible;  // -2: the data's own
        bool noVertices;
        const char* said;
    };
    const Case cases[] = {
        {"V = N", 5, false, "no entries past its visible count"},
        {"V < 0", -1, false, "no entries past its visible count"},
        {"n = 0", -2, true, "has no vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(WriteStage());
        LandTable* ground = Ground();
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(ground->entryCount, 5);
        if (c.visible != -2) ground->visibleCount = int16_t(c.visible);
        InitStage32();
        if (c.noVertices)
            for (int i = 0; i < ground->entryCount; ++i)
                static_cast<LandCollisionModel*>(ground->entries[i].object->model)->meshSetCount = 0;
        PlacePlayer(0, {-450.0f, fixture::kStage32UpperY + 10.0f, 300.0f});
        Stage32FireBallCount = 3;
        ExecOnly(4000);
        EXPECT_EQ(CountTasks(2, "ObjectFireBall"), 0);
        // Said once however often the spawner rests.
        EXPECT_EQ(SaidContaining(c.said), 1);
        Free();
        DebugLines.clear();
    }
}

TEST_F(Stg32StageTest, WithoutTheStagesOwnRecordsTheStageRunsSayingSoOnce) {
    fixture::Stage32Leave leave;
    leave.stageData = true;
    leave.tables = true;
    WriteStage(leave);
    const size_t heldBefore = GameBlocksHeld();
    for (int round = 0; round < 2; ++round) {
        StageStepLog().clear();
        InitStage32();
        EXPECT_EQ(StageStepLog().size(), 21u);
        EXPECT_NE(LandManagerTask, nullptr);
        for (int f = 0; f < 30; ++f) Frame();
        EXPECT_NE(Stage32BgTask, nullptr);
        Free();
    }
    EXPECT_EQ(GameBlocksHeld(), heldBefore);
    EXPECT_EQ(SaidContaining("korvaleDeathZones0032 is not in the data module: the stage runs without it"), 1);
    EXPECT_EQ(SaidContaining("korvalePaths0032 is not in the data module: the stage runs without its path"), 1);
    EXPECT_EQ(SaidContaining("korvaleSpaceTreeA is not in the data module: that part"), 1);
    EXPECT_EQ(SaidContaining("uvcinfo_stg32 or uvcCount_stg32 is not in the data module"), 1);
    EXPECT_EQ(SaidContaining("motion 86 is not added"), 1);
}

TEST_F(Stg32StageTest, WithoutTheGroundTheLayersAndGroundFireballsRestSaidOnce) {
    fixture::Stage32Leave leave;
    leave.ground = true;
    WriteStage(leave);
    InitStage32();
    EXPECT_EQ(LandManagerTask, nullptr);
    PlacePlayer(0, {0.0f, 150.0f, 0.0f});
    Stage32FireBallCount = 3;
    ExecOnly(3000);
    EXPECT_EQ(CountTasks(2, "ObjectFireBall"), 0);
    Free();
    InitStage32();
    Free();
    EXPECT_EQ(SaidContaining("objLandTable0032 is not in the data module: the ground layers"), 1);
}

TEST_F(Stg32StageTest, TheObjectListAndTheEffectTableKeepTheirRows) {
    const ObjectList* list = Stage32ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 93u);
    struct Case {
        int row;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
        TaskCallback load = nullptr;
    };
    const Case ranged[] = {
        {65, "TANK", 0x02, 0x0001, 500, &stg32::LoadStage32Tank},
        {66, "AIRCONT", 0x06, 0x0001, 1500, &stg32::LoadAirCont},
        {68, "MDCONTBOX", 0x02, 0x0001, 1500, &stg32::LoadMdContBox},
        {70, "BAR", 0x02, 0x0001, 600, &stg32::LoadBar},
        {71, "STAGE", 0x06, 0x0001, 1500, &stg32::LoadStageFloor},
        {72, "BORING", 0x02, 0x0001, 600, &stg32::LoadBoring},
        {73, "BLINE", 0x02, 0x0001, 2000, &stg32::LoadBline},
        {74, "BIGSHUTTER", 0x02, 0x0001, 3000, &stg32::LoadBigShutter},
        {75, "FENCE", 0x02, 0x0001, 500, &stg32::LoadFence},
        {76, "METEOSHUT", 0x06, 0x0001, 1500, &stg32::LoadMeteoShut},
        {77, "DMARK", 0x06, 0x0001, 600, &stg32::LoadDmark},
        {78, "POLE", 0x02, 0x0001, 600, &stg32::LoadPole},
        {79, "IRON3", 0x02, 0x0001, 500, &stg32::LoadIron3},
        {80, "SOLID3", 0x02, 0x0001, 500, &stg32::LoadSolid3},
        {81, "PIC", 0x03, 0, 0, &stg32::LoadPic},
        {82, "O HAZ BOMB", 0x02, 0, 0, &stg32::LoadHazBomb},
        {88, "MDCONTWOOD", 0x02, 0, 0, &stg32::LoadMdContWood},
        {89, "LIGHTEFF", 0x02, 0, 0, &LoadLightEff},
    };
    for (const Case& c : ranged) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list->rows[c.row];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.level, 2);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.range * c.range);
        EXPECT_EQ(r.load, c.load) << "the stage's own kind takes its loader";
    }
    EXPECT_STREQ(list->rows[67].name, "METEO");
    EXPECT_EQ(list->rows[67].load, &LoadMeteo);
    EXPECT_FLOAT_EQ(list->rows[67].rangeSquared, 800.0f * 800.0f);
    EXPECT_STREQ(list->rows[69].name, "METEOBIG");
    EXPECT_EQ(list->rows[69].load, &LoadMeteoBig);
    EXPECT_EQ(list->rows[69].workFlags, 0x03);
    EXPECT_FLOAT_EQ(list->rows[69].rangeSquared, 700.0f * 700.0f);
    EXPECT_EQ(list->rows[0].load, FindObjectLoadFunction("RING"));
    EXPECT_EQ(list->rows[87].load, FindObjectLoadFunction("SG_SEARCHBOX"));
    // The updrafts take the shared updraft zones.
    const Case updrafts[] = {{90, "WIND", 0x02, 0x0001, 1000}, {91, "WIND2", 0x02, 0x0001, 1000}};
    for (const Case& c : updrafts) {
        SCOPED_TRACE(c.row);
        const ObjectListRow& r = list->rows[c.row];
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.workFlags, c.workFlags);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.rangeSquared, c.range * c.range);
    }
    EXPECT_EQ(list->rows[90].load, &LoadUpdraftZone);
    EXPECT_EQ(list->rows[91].load, &LoadUpdraftZone2);

    const SeTable* se = Stage32SeTable();
    ASSERT_EQ(se->count, 12u);
    for (int id = 0; id <= 0x0A; ++id) {
        EXPECT_EQ(se->rows[id].slot, 5);
        EXPECT_EQ(se->rows[id].cue, id);
    }
    EXPECT_EQ(se->rows[0x0B].slot, 6);
    EXPECT_EQ(se->rows[0x0B].cue, 0);
}

}  // namespace
