// The golem arenas' stage modules: the radius limiter that keeps player 0 on
// the ring, the mode task handed to it by the first exec, the music held back
// while a mini event is pending, slot 199 of the character motion table
// written only when empty and cleared only while it holds the arena's motion,
// hooks another module replaced left alone by the free, the two object lists
// and the pillar's glow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/sound/adx.h"
#include "src/boss/golem/boss_golem.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player_miss.h"
#include "src/kernel/mode.h"
#include "src/stagecommon/object_list.h"
#include "src/object/round_shade.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/frontend/story.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_boss_golem.h"

namespace {

void OtherDamageHook() {}
void OtherRoundShade(Task*) {}
void ReplacedModeExec(Task*) {}

class BossGolemTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        RoundShadeHook = nullptr;
        CharacterMotionTable[kGolemMotionSlot] = {};
        player_ = {};
        PlayerObjectWorks[0] = &player_;
        CurrentStage = 64;
        StoryNumber = 0;
        MiniEventPending = 0;
        TwoPlayerMode = 0;
        RingRadiusLimit = kGolemRingRadius;
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        RoundShadeHook = nullptr;
        CharacterMotionTable[kGolemMotionSlot] = {};
        PlayerObjectWorks[0] = nullptr;
        StageModeTask = nullptr;
        StoryNumber = 0;
        MiniEventPending = 0;
        LandTestBase::TearDown();
    }
    // A data module with the arena's slot motion (62 nodes without tracks,
    // two frames) and nothing else of the arena.
    void WriteModule() {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        const uint32_t nodes = b.Add(std::vector<uint8_t>(62 * 8, 0));
        const uint32_t motion = b.AddWords({0, 2, 0});
        b.SetPointer(motion, nodes);
        b.Export(GolemArenaDataName(GolemArenaData::SlotMotion), motion);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // Both arenas of the sample tree.
    void WriteArenas() {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleBossGolem(b, tree_.Root() + "/resource/gd_PC", &error)) << error;
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    VxMotion* ArenaMotion() {
        return static_cast<VxMotion*>(QTX_GetDataDllSymbol(GolemArenaDataName(GolemArenaData::SlotMotion)));
    }
    ObjectWork player_{};
};

// ---- The radius limiter

TEST_F(BossGolemTest, TheLimiterHoldsPlayerZeroOnTheRingAndWidensOnlyInThePit) {
    struct Step {
        float x, y, z;           // where player 0 stands before the step
        float limit;             // the limit after it
        float outX, outY, outZ;  // where he stands after it
    };
    // The expected positions are the inputs scaled onto the circle by hand:
    // 300 -> 233.333 on the x axis; (300, 400) at distance 500 -> x 0.4666666.
    const Step steps[] = {
        // On the ring, inside: untouched.
        {100.0f, 150.0f, 0.0f, 233.333f, 100.0f, 150.0f, 0.0f},
        // On the ring, outside: pushed back onto 233.333, height kept.
        {300.0f, 150.0f, 0.0f, 233.333f, 233.333f, 150.0f, 0.0f},
        {300.0f, 130.0f, 400.0f, 233.333f, 139.9998f, 130.0f, 186.6664f},
        // Dropped below 120: the pit's 300 holds, 280 stays where it is.
        {0.0f, 100.0f, 280.0f, 300.0f, 0.0f, 100.0f, 280.0f},
        {0.0f, 50.0f, -350.0f, 300.0f, 0.0f, 50.0f, -300.0f},
        // Back up to 120 but still outside 233.333: the limit stays 300.
        {0.0f, 120.0f, 280.0f, 300.0f, 0.0f, 120.0f, 280.0f},
        {-310.0f, 140.0f, 0.0f, 300.0f, -300.0f, 140.0f, 0.0f},
        // Inside 233.333 above 120: narrowed again.
        {0.0f, 140.0f, 200.0f, 233.333f, 0.0f, 140.0f, 200.0f},
        {0.0f, 140.0f, 260.0f, 233.333f, 0.0f, 140.0f, 233.333f},
        // Exactly at height 120 on the ring: not yet the pit.
        {0.0f, 120.0f, 250.0f, 233.333f, 0.0f, 120.0f, 233.333f},
        // Inside 233.333 but below 120: the pit's limit.
        {0.0f, 119.9f, 100.0f, 300.0f, 0.0f, 119.9f, 100.0f},
        // Below 120 the limit never narrows, however close to the centre.
        {0.0f, 0.0f, 0.0f, 300.0f, 0.0f, 0.0f, 0.0f},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const Step& s = steps[i];
        player_.pos = {s.x, s.y, s.z};
        EXPECT_EQ(GolemRingExec(), 0);
        EXPECT_FLOAT_EQ(RingRadiusLimit, s.limit) << "step " << i;
        EXPECT_NEAR(player_.pos.x, s.outX, 2e-3f) << "step " << i;
        EXPECT_EQ(player_.pos.y, s.outY) << "step " << i;
        EXPECT_NEAR(player_.pos.z, s.outZ, 2e-3f) << "step " << i;
    }
}

TEST_F(BossGolemTest, TheLimiterWithoutAPlayerDoesNothing) {
    PlayerObjectWorks[0] = nullptr;
    RingRadiusLimit = kGolemPitRadius;
    EXPECT_EQ(GolemRingExec(), 0);
    EXPECT_EQ(RingRadiusLimit, kGolemPitRadius);
}

// ---- The first exec

TEST_F(BossGolemTest, TheFirstExecHandsTheModeTaskToTheLimiter) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        Task* modeTask = CreateTask(2, &ReplacedModeExec, "ModeTask");
        ASSERT_NE(modeTask, nullptr);
        StageModeTask = modeTask;
        if (variant == 0) BossGolemSelect();
        else BossGolemeSelect();
        ASSERT_EQ(CurrentMode, variant == 0 ? &BossGolemMode : &BossGolemeMode);
        EXPECT_EQ(std::string(CurrentMode->name, 8), variant == 0 ? "GOLEM   " : "GOLEME  ");
        EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
        CurrentMode->init();
        // A pit limit left from before is reset by the set-up.
        RingRadiusLimit = kGolemPitRadius;
        player_.pos = {0.0f, 200.0f, 280.0f};
        EXPECT_EQ(CurrentMode->exec(), 0);
        EXPECT_EQ(RingRadiusLimit, kGolemRingRadius);
        ASSERT_NE(modeTask->exec, &ReplacedModeExec);
        // The set-up itself does not move the player; the mode task does.
        EXPECT_EQ(player_.pos.z, 280.0f);
        modeTask->exec(modeTask);
        EXPECT_NEAR(player_.pos.z, 233.333f, 1e-3f);
        // Called again without a mode task to take over, the exec limits.
        StageModeTask = nullptr;
        player_.pos = {260.0f, 200.0f, 0.0f};
        CurrentMode->exec();
        EXPECT_NEAR(player_.pos.x, 233.333f, 1e-3f);
        CurrentMode->free();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(BossGolemTest, TheModeRowsSelectTheArenas) {
    struct Case {
        const char* row;
        ModeDescriptor* mode;
    };
    for (const Case& c : {Case{"boss_golem", &BossGolemMode}, Case{"boss_golemE", &BossGolemeMode}}) {
        const ModeTableRow* found = nullptr;
        for (const ModeTableRow& row : ModeTable)
            if (std::strcmp(row.name, c.row) == 0) found = &row;
        ASSERT_NE(found, nullptr) << c.row;
        CurrentMode = nullptr;
        found->prolog();
        EXPECT_EQ(CurrentMode, c.mode) << c.row;
        EXPECT_EQ(CurrentMode->init, c.mode == &BossGolemMode ? &BossGolemInit : &BossGolemeInit);
        EXPECT_EQ(CurrentMode->free, c.mode == &BossGolemMode ? &BossGolemFree : &BossGolemeFree);
        EXPECT_EQ(CurrentMode->exec, c.mode == &BossGolemMode ? &BossGolemExecSetup : &BossGolemeExecSetup);
    }
    CurrentMode = nullptr;
}

// ---- Music

TEST_F(BossGolemTest, WithAMiniEventPendingTheMusicIsOnlyStored) {
    SoundOffFlag = 0;
    BgmEnabled = 1;
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        CreateAdxTask();
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        GetAdxTaskWork()->startDelay = 0;
        SetBgm("");
        // Stage 19 has a mini event for the hero (character 0).
        StoryNumber = pending ? 1 : 0;
        MiniEventPending = pending ? 1 : 0;
        CurrentStage = 19;
        player_.character = 0;
        ASSERT_EQ(IsMiniEventPending(), pending ? 1 : 0);
        BossGolemInit();
        EXPECT_EQ(CurrentBgmName(), "boss_02b.adx");
        // PlayBgm arms the start delay; stored only, nothing starts.
        ASSERT_NE(GetAdxTaskWork(), nullptr);
        EXPECT_EQ(GetAdxTaskWork()->startDelay, pending ? 0 : kBgmStartDelay);
        BossGolemFree();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// ---- Slot 199

TEST_F(BossGolemTest, SlotMotionIsWrittenOnlyWhenEmptyAndClearedOnlyWhileItHoldsTheArenasMotion) {
    WriteModule();
    VxMotion* arena = ArenaMotion();
    ASSERT_NE(arena, nullptr);
    static uint32_t otherWords[4] = {};
    VxMotion* other = reinterpret_cast<VxMotion*>(otherWords);

    // Empty: the arena's motion with 62 nodes; the free empties it.
    BossGolemInit();
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, arena);
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].nodeCount, 62);
    BossGolemFree();
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].nodeCount, 0);

    // Held by another motion before the init: left as it is by both.
    CharacterMotionTable[kGolemMotionSlot] = {};
    CharacterMotionTable[kGolemMotionSlot].motion = other;
    CharacterMotionTable[kGolemMotionSlot].nodeCount = 30;
    BossGolemeInit();
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, other);
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].nodeCount, 30);
    BossGolemeFree();
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, other);
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].nodeCount, 30);

    // Replaced while the stage ran: the free leaves the newcomer.
    CharacterMotionTable[kGolemMotionSlot] = {};
    BossGolemInit();
    ASSERT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, arena);
    CharacterMotionTable[kGolemMotionSlot].motion = other;
    BossGolemFree();
    EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, other);
    FreeAllTasks();
    SweepDeferredFree(1);
}

// ---- Hooks

TEST_F(BossGolemTest, HooksReplacedByAnotherModuleSurviveTheFree) {
    const auto otherDamage = reinterpret_cast<CommonObjectHook>(&OtherDamageHook);
    struct Case {
        int variant;
        bool replaceDamage;
        bool replaceShade;
    };
    for (const Case& c : {Case{0, false, false}, Case{0, true, false}, Case{1, false, false}, Case{1, true, true},
                          Case{1, false, true}}) {
        SCOPED_TRACE(c.variant * 100 + c.replaceDamage * 10 + c.replaceShade);
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        RoundShadeHook = nullptr;
        if (c.variant == 0) BossGolemInit();
        else BossGolemeInit();
        // The damage hook takes the ring scatter in both; the round shade
        // only on the scientist side.
        EXPECT_EQ(CommonObjectHooks[kHookRingLoss], CommonObjectHookDefaults[kHookRingLoss]);
        EXPECT_NE(CommonObjectHooks[kHookRingLoss], nullptr);
        EXPECT_EQ(RoundShadeHook, c.variant == 1 ? &DefaultRoundShadeHook : nullptr);
        if (c.replaceDamage) CommonObjectHooks[kHookRingLoss] = otherDamage;
        if (c.replaceShade) RoundShadeHook = &OtherRoundShade;
        if (c.variant == 0) BossGolemFree();
        else BossGolemeFree();
        EXPECT_EQ(CommonObjectHooks[kHookRingLoss], c.replaceDamage ? otherDamage : nullptr);
        EXPECT_EQ(RoundShadeHook, c.replaceShade ? &OtherRoundShade : nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // Filled before the init: neither init nor free touches them.
    CommonObjectHooks[kHookRingLoss] = otherDamage;
    RoundShadeHook = &OtherRoundShade;
    BossGolemeInit();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], otherDamage);
    EXPECT_EQ(RoundShadeHook, &OtherRoundShade);
    BossGolemeFree();
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], otherDamage);
    EXPECT_EQ(RoundShadeHook, &OtherRoundShade);
}

// ---- Tasks the init makes and the free ends

TEST_F(BossGolemTest, TheInitMakesItsTasksAndTheFreeEndsTheBackground) {
    auto count = [](int level, const char* name) {
        int n = 0;
        Task* first = TaskLevelHeads[level];
        if (first == nullptr) return 0;
        Task* t = first;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
        } while (t != nullptr && t != first);
        return n;
    };
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 0) BossGolemInit();
        else BossGolemeInit();
        EXPECT_EQ(count(1, "BgExec"), 1);
        EXPECT_EQ(count(1, "ParticleCoreTask"), 1);
        EXPECT_EQ(count(1, "SmokeExec"), 1);
        EXPECT_EQ(count(1, "BrokenDownSmokeExec"), variant == 1 ? 1 : 0);
        EXPECT_EQ(count(0, "ManTex"), 1);
        EXPECT_EQ(GolemArenaVariantNow, variant);
        if (variant == 0) BossGolemFree();
        else BossGolemeFree();
        SweepDeferredFree(1);
        EXPECT_EQ(count(1, "BgExec"), 0);
        EXPECT_EQ(count(1, "ParticleCoreTask"), 0);
        EXPECT_EQ(GolemBgTask, nullptr);
        EXPECT_EQ(GolemArenaVariantNow, -1);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// ---- Land drawing mode

// The arenas' land models are mesh models: each init sets the land's drawing
// mode itself, so a stage drawn as chunk models before does not leave its mode.
TEST_F(BossGolemTest, TheArenasDrawTheirLandAsMeshModelsAfterAChunkModeStage) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        LandPointLightMode = 0;
        if (variant == 0) BossGolemInit();
        else BossGolemeInit();
        EXPECT_EQ(LandPointLightMode, 1);
        if (variant == 0) BossGolemFree();
        else BossGolemeFree();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// ---- Both generated arenas, 600 frames each

TEST_F(BossGolemTest, BothGeneratedArenasRunAndFreeWithoutLeftovers) {
    WriteArenas();
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        FreeAllTasks();
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        Task* modeTask = CreateTask(2, &ReplacedModeExec, "ModeTask");
        ASSERT_NE(modeTask, nullptr);
        StageModeTask = modeTask;
        CurrentStage = variant == 0 ? 64 : 67;
        if (variant == 0) BossGolemSelect();
        else BossGolemeSelect();
        CurrentMode->init();
        const void* land = QTX_GetDataDllSymbol(variant == 0 ? "objLandTableBossGolem" : "objLandTableBossGolemE");
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(CurrentLandTable, land);
        EXPECT_NE(SetObjectTask, nullptr);
        EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, ArenaMotion());
        ASSERT_NE(CurrentDeathZoneList, nullptr);
        EXPECT_EQ(CurrentDeathZoneList[0].flags, 0x0103ffffu);
        EXPECT_EQ(CurrentDeathZoneList[0].model, QTX_GetDataDllSymbol(GolemArenaDataName(GolemArenaData::DeathZone)));
        EXPECT_EQ(CurrentDeathZoneList[1].model, nullptr);
        // The four lights: white, grey, grey, white; direction (0, 0.707,
        // 0.707), ambient 1.0, diffuse 0.5.
        const float grey[4] = {1.0f, 0.7f, 0.7f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(StageLights[i].rgb[0], grey[i]) << i;
            EXPECT_EQ(StageLights[i].rgb[2], grey[i]) << i;
            EXPECT_EQ(StageLights[i].dir[1], 0.707f) << i;
            EXPECT_EQ(StageLights[i].ambient, 1.0f) << i;
            EXPECT_EQ(StageLights[i].diffuse, 0.5f) << i;
        }
        // The mode task's first exec sets the arena up and hands the task to
        // the limiter. Player 0 then walks out across the ring and drops into
        // the pit: held at 233.333 above, at 300 below.
        EXPECT_EQ(CurrentMode->exec(), 0);
        ASSERT_NE(modeTask->exec, &ReplacedModeExec);
        for (int frame = 0; frame < 600; ++frame) {
            const float r = 100.0f + float(frame);
            player_.pos = {0.0f, frame < 300 ? 150.0f : 60.0f, r};
            ExecAllTaskLevels();
            SweepDeferredFree(0);
            const float limit = frame < 300 ? 233.333f : 300.0f;
            ASSERT_NEAR(player_.pos.z, r < limit ? r : limit, 1e-3f) << frame;
        }
        CurrentMode->free();
        EXPECT_EQ(CharacterMotionTable[kGolemMotionSlot].motion, nullptr);
        EXPECT_EQ(SetObjectTask, nullptr);
        EXPECT_EQ(GolemBgTask, nullptr);
        // The land manager goes with the arena: ending it later would read
        // the land table of a data module that may be gone by then.
        EXPECT_EQ(LandManagerTask, nullptr);
        EXPECT_EQ(CurrentLandTable, nullptr);
        StageModeTask = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
}

// ---- Object lists

TEST_F(BossGolemTest, TheObjectListsHave46RowsAndDifferOnlyInTheVariantRows) {
    const ObjectList* hero = BossGolemObjectList(kGolemArenaHero);
    const ObjectList* sci = BossGolemObjectList(kGolemArenaScientist);
    ASSERT_EQ(hero->count, 46u);
    ASSERT_EQ(sci->count, 46u);
    struct Row {
        int index;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Row common[] = {
        {0, "SAMPLE S", 3, 0, 0.0f},  {3, "SAMPLESW", 3, 0, 0.0f},    {4, "LIGHT SW", 2, 0, 0.0f},
        {12, "KASOKU", 2, 0, 0.0f},   {13, "SAVEPOINT", 10, 0, 0.0f}, {16, "ITEMBOXAIR", 2, 0x1, 1000000.0f},
        {19, "BIGJUMP", 6, 0, 0.0f},  {22, "BUNCHIN", 6, 0, 0.0f},    {27, "SKULL", 2, 0, 0.0f},
        {29, "GOALRING", 2, 0, 0.0f}, {32, "LEVUPDAI", 2, 0, 0.0f},   {41, "SOAP SW", 2, 0, 0.0f},
        {43, "EFFOBJ0", 2, 0, 0.0f},  {44, "DMYOBJ", 2, 0x2, 0.0f},   {45, "UGOKIDAI", 14, 0x1, 1000000.0f},
    };
    for (const ObjectList* list : {hero, sci}) {
        for (uint32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->rows[i].level, 2) << i;
        for (const Row& r : common) {
            const ObjectListRow& row = list->rows[r.index];
            EXPECT_STREQ(row.name, r.name) << r.index;
            EXPECT_EQ(row.workFlags, r.workFlags) << r.index;
            EXPECT_EQ(row.flags, r.flags) << r.index;
            EXPECT_EQ(row.rangeSquared, r.range) << r.index;
        }
    }
    // Row 28: the pulley, with its own range only on the hero side.
    EXPECT_STREQ(hero->rows[28].name, "UDREEL");
    EXPECT_EQ(hero->rows[28].flags, 0x1);
    EXPECT_EQ(hero->rows[28].rangeSquared, 100000000.0f);
    EXPECT_STREQ(sci->rows[28].name, "UDREEL");
    EXPECT_EQ(sci->rows[28].flags, 0);
    EXPECT_EQ(sci->rows[28].rangeSquared, 0.0f);
    // Rows 33-40: rings with three trailing blanks on the hero side, the ring's
    // load function, flags 0x10; enemies on the scientist side.
    for (int i = 33; i <= 40; ++i) {
        EXPECT_STREQ(hero->rows[i].name, "RING   ") << i;
        EXPECT_EQ(hero->rows[i].flags, 0x10) << i;
        EXPECT_EQ(hero->rows[i].load, FindObjectLoadFunction("RING")) << i;
        EXPECT_NE(hero->rows[i].load, &PlaceholderObjectExec) << i;
        EXPECT_STRNE(sci->rows[i].name, "RING   ") << i;
    }
}

// ---- The pillar's glow

TEST_F(BossGolemTest, ThePillarGlowRisesOverFourFramesAndFadesOverFiftyFive) {
    struct Case {
        uint32_t frame;
        uint32_t colour;
    };
    // alpha = trunc(255 x t x 0.25) for t <= 4, else trunc(255 x (59 - t) / 54).
    const Case cases[] = {
        {0, 0x00FFFFFFu},  {1, 0x3FFFFFFFu},  {2, 0x7FFFFFFFu},  {4, 0xFFFFFFFFu},  {5, 0xFFFFFFFFu},
        {32, 0x7FFFFFFFu}, {58, 0x04FFFFFFu}, {59, 0x00FFFFFFu}, {60, 0x00FFFFFFu}, {122, 0x7FFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(GolemPillarColour(c.frame), c.colour) << c.frame;
}

}  // namespace
