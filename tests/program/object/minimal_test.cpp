// Freed animals, their counter, the icon rows and the drives: the stage kind
// table and the animal files (stage 3's five kinds, row 0 past stage 45,
// malformed files kept in bounds), a released animal's rise, its 60-frame wait
// and its sound, the touch reach of each character kind, the counter's target
// and its extra life, uncounted animals, the rows' eleventh icon and their
// slide, and a drive's hop, settling, single touch and trails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/auradrive.h"
#include "src/object/minimal.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_minimals.h"
#include "tests/support/plain_sound_table.h"

namespace {

// Effect tables 0x1000-0x101F and 0x8000-0x801F: every row exists.

class MinimalTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        sound_.Start({1, 8});
        CurrentStage = 3;
        TwoPlayerMode = 0;
        WorldFreeze = 0;
        KeepCountersOnRestart = 0;
        KeptMinimalCount = 0;
        ResetStageCounters();
        for (ExtraIconRow& row : ExtraIconRows) row = ExtraIconRow{};
        for (StageHook& h : StageHooks) h = nullptr;
        CollisionResetAll();
        crt::srand(7);
        ASSERT_NE(StartScene(landtest::GroundScene()), nullptr);  // the floor at y = 0
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {90.0f, 0.0f, 90.0f};
    }
    void TearDown() override {
        UnloadStageMinimals();
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        SweepDeferredFree(1);
        sound_.Stop();
        for (StageHook& h : StageHooks) h = nullptr;
        TwoPlayerMode = 0;
        CurrentStage = 0;
        KeepCountersOnRestart = 0;
        KeptMinimalCount = 0;
        LandTestBase::TearDown();
    }
    void WriteKinds(const std::vector<int>& kinds) {
        for (int kind : kinds)
            tree_.WriteData(std::string("MINIMAL_") + fixture::MinimalKindName(kind) + ".PRS",
                            fixture::MinimalFile(kind));
    }
    static int Playing(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    static void Quiet() {
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
    }
    // A placed animal at the point: parameters as angle X (0x100: standing).
    Task* Place(VxVector at, int32_t parameters = 0x100, uint16_t flags = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Minimal, "MINIMAL");
        t->objectWork->pos = at;
        t->objectWork->ang.x = parameters;
        t->objectWork->flags = flags;
        ExecTaskLevel(2);  // the load function
        return t;
    }
    // A standing animal under player 1, caught on its first exec.
    void CatchOne(bool counted) {
        Task* t = Place(PlayerObjectWorks[0]->pos, 0x100, counted ? 0 : kMinimalUncounted);
        ExecTaskLevel(2);
        ASSERT_EQ(t->objectWork->action, kMinimalCollected);
        ExecTaskLevel(2);  // freed
        SweepDeferredFree(0);
    }
    // Runs the counter until it has shown its number and hidden it again.
    static void RunCounter(int frames) {
        for (int i = 0; i < frames; ++i) MinimalCounterExecutor(MinimalCounterTask);
    }

    soundtest::PlainSoundTables sound_;
};

TEST_F(MinimalTest, StageTableGivesFiveKindsAndRowZeroPastStage45) {
    struct Case {
        int32_t stage, slot, kind;
    } const cases[] = {{3, 0, 3},   {3, 1, 4},  {3, 2, 10}, {3, 3, 14}, {3, 4, 15}, {5, 2, 17}, {13, 0, 14},
                       {44, 4, 20}, {45, 1, 0}, {46, 0, 0}, {46, 4, 0}, {59, 3, 0}, {-1, 2, 0}};
    for (const Case& c : cases) EXPECT_EQ(MinimalKindOf(c.stage, c.slot), c.kind) << c.stage << " " << c.slot;
    const char* const stage3[5] = {"USA", "CHIT", "OUM", "ARA", "HAN"};
    for (int slot = 0; slot < 5; ++slot) EXPECT_STREQ(MinimalKindNames[MinimalKindOf(3, slot)], stage3[slot]);
    for (int kind = 0; kind < kMinimalKinds; ++kind)
        EXPECT_EQ(MinimalKindFlies(kind), kind == 9 || kind == 10 || kind == 11) << kind;
}

TEST_F(MinimalTest, StageThreeFillsItsFiveSlotsFromTheirFiles) {
    WriteKinds({3, 4, 10, 14, 15});
    LoadStageMinimals();
    EXPECT_EQ(StageMinimalsLoaded, 1);
    const int32_t kinds[5] = {3, 4, 10, 14, 15};
    const float speeds[5] = {0.42f, 0.45f, 0.45f, 0.45f, 0.45f};
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        const MinimalSlot& s = MinimalSlots[slot];
        EXPECT_EQ(s.kind, kinds[slot]);
        EXPECT_EQ(s.speed, speeds[slot]);
        ASSERT_NE(s.model, nullptr);
        ASSERT_NE(s.motion, nullptr);
        EXPECT_EQ(s.motion->frameCount, fixture::kMinimalMotionFrames);
        ASSERT_NE(s.texlist, nullptr);
        EXPECT_EQ(s.texlist->count, 2u);
    }
    // The counter of the one-player game.
    ASSERT_NE(MinimalCounterTask, nullptr);
    EXPECT_EQ(MinimalCounterOf(MinimalCounterTask)->target, 20);
    UnloadStageMinimals();
    EXPECT_EQ(StageMinimalsLoaded, 0);
    for (const MinimalSlot& s : MinimalSlots) EXPECT_EQ(s.model, nullptr);
}

TEST_F(MinimalTest, LaterStagesUseRowZeroAndStagesAbove60LoadNoSlots) {
    WriteKinds({0});
    CurrentStage = 46;
    LoadStageMinimals();
    for (const MinimalSlot& s : MinimalSlots) {
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(s.speed, 0.75f);
        EXPECT_NE(s.model, nullptr);
    }
    UnloadStageMinimals();
    CurrentStage = 61;
    LoadStageMinimals();
    for (const MinimalSlot& s : MinimalSlots) EXPECT_EQ(s.model, nullptr);
    EXPECT_NE(MinimalCounterTask, nullptr);
}

TEST_F(MinimalTest, TheSampleTreesFilesFillStages0_3And5) {
    std::string error;
    ASSERT_TRUE(fixture::WriteSampleMinimals(tree_.Root() + "/resource/gd_PC", &error)) << error;
    for (const int16_t stage : {0, 3, 5}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        LoadStageMinimals();
        for (int slot = 0; slot < kMinimalSlots; ++slot) {
            const MinimalSlot& s = MinimalSlots[slot];
            EXPECT_EQ(s.kind, MinimalKindOf(stage, slot));
            ASSERT_NE(s.model, nullptr) << slot;
            ASSERT_NE(s.motion, nullptr) << slot;
            EXPECT_EQ(s.motion->frameCount, fixture::kMinimalMotionFrames);
        }
        UnloadStageMinimals();
    }
}

TEST_F(MinimalTest, NoCounterInTwoPlayerPlayOrOnStage31) {
    for (const auto& [two, stage] : {std::pair<int, int>{1, 3}, std::pair<int, int>{0, 31}}) {
        TwoPlayerMode = static_cast<uint8_t>(two);
        CurrentStage = static_cast<int16_t>(stage);
        LoadStageMinimals();
        EXPECT_EQ(MinimalCounterTask, nullptr) << two << " " << stage;
        UnloadStageMinimals();
    }
}

TEST_F(MinimalTest, MalformedFilesLeaveTheSlotEmptyOrCapTheTextures) {
    const size_t size = fixture::MinimalFileImage(3).size();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;  // empty: no file
        bool loaded;
        uint32_t textures;
    } const cases[] = {
        {"archive offset past the data", fixture::MinimalFile(3, {2, 24, true, uint32_t(size), {}}), false, 0},
        {"archive offset wrapping", fixture::MinimalFile(3, {2, 24, true, 0xFFFFFFF0u, {}}), false, 0},
        {"motion offset past the data", fixture::MinimalFile(3, {2, 24, true, {}, 0x7FFFFFF0u}), false, 0},
        {"archive offset inside the header's model", fixture::MinimalFile(3, {2, 24, true, 8u, {}}), false, 0},
        {"twenty textures", fixture::MinimalFile(3, {20, 24, true, {}, {}}), true, 16},
        {"shorter than its header", PrsCompress(std::vector<uint8_t>(20, 0)), false, 0},
        {"missing", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("MINIMAL_T") + std::to_string(&c - cases) + ".PRS";
        if (!c.file.empty()) tree_.WriteData(name, c.file);
        EXPECT_EQ(LoadMinimalSlot(0, 3, name.c_str()), c.loaded);
        const MinimalSlot& s = MinimalSlots[0];
        EXPECT_EQ(s.model != nullptr, c.loaded);
        if (c.loaded) {
            ASSERT_NE(s.texlist, nullptr);
            EXPECT_EQ(s.texlist->count, c.textures);
            ASSERT_NE(s.motion, nullptr);
            EXPECT_EQ(s.motion->frameCount, fixture::kMinimalMotionFrames);
        }
        FreeMinimalSlot(0);
    }
}

TEST_F(MinimalTest, ASpawnedAnimalRisesAtItsSpeedAndWaits60FramesBeforeItCanBeTaken) {
    Quiet();
    SpawnMinimal(0, 0.0f, 10.0f, 0.0f);
    Task* t = LastSpawnedMinimal;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Playing(kMinimalSpawnSound), 1);
    MinimalWork* w = MinimalWorkOf(t);
    EXPECT_EQ(w->behaviour, kMinimalLaunched);
    EXPECT_EQ(w->speedY, 2.5f);
    EXPECT_EQ(w->countdown, 60);
    EXPECT_EQ(w->slot, 4);  // any selector but 1 and 2
    EXPECT_EQ(w->kind, 15);
    // Each frame the speed drops by 0.1 before the step: 2.4, then 2.3.
    ExecTaskLevel(3);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 12.4f);
    ExecTaskLevel(3);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 14.7f);
    // The player stands on the animal every frame: nothing until the 60th.
    for (int frame = 3; frame <= 60; ++frame) {
        PlayerObjectWorks[0]->pos = t->objectWork->pos;
        ExecTaskLevel(3);
        SCOPED_TRACE(frame);
        ASSERT_EQ(t->objectWork->action == kMinimalCollected, frame == 60);
        ASSERT_EQ(ExtraIconRows[0].count, frame == 60 ? 1 : 0);
    }
    EXPECT_EQ(ExtraIconRows[0].icons[0].kind, 15u);
    EXPECT_EQ(MinimalCounterTask, nullptr);  // never made in this test: nothing to count
}

TEST_F(MinimalTest, SelectorsChooseTheirSlots) {
    struct Case {
        int32_t selector;
        std::vector<int32_t> slots;
    } const cases[] = {{1, {2, 3}}, {2, {0, 1}}, {0, {4}}, {3, {4}}, {-1, {4}}};
    for (const Case& c : cases) {
        std::vector<int32_t> seen;
        for (int i = 0; i < 200; ++i) {
            const int32_t slot = MinimalSlotOfSelector(c.selector);
            if (std::find(seen.begin(), seen.end(), slot) == seen.end()) seen.push_back(slot);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.slots) << c.selector;
    }
}

TEST_F(MinimalTest, AReleasedAnimalTurnsToFollowAndLandsOnTheFloor) {
    SpawnMinimalUncounted(0, 0.0f, 10.0f, 0.0f);
    Task* t = LastSpawnedMinimal;
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->objectWork->flags & kMinimalUncounted, 0);
    // Up by 2.4, 2.3, ... 0.1, 0: the speed turns negative on the 26th frame.
    for (int i = 0; i < 25; ++i) ExecTaskLevel(3);
    EXPECT_EQ(MinimalWorkOf(t)->behaviour, kMinimalLaunched);
    EXPECT_NEAR(t->objectWork->pos.y, 10.0f + 0.1f * 24 * 25 / 2, 1e-3f);
    ExecTaskLevel(3);
    EXPECT_EQ(MinimalWorkOf(t)->behaviour, kMinimalFollow);
    for (int i = 0; i < 100; ++i) ExecTaskLevel(3);
    EXPECT_EQ(t->objectWork->pos.y, 0.0f);  // on the floor at y = 0
    EXPECT_EQ(MinimalWorkOf(t)->speedY, 0.0f);
    // It walks 0.2 a frame toward the player at (90, 90).
    const VxVector before = t->objectWork->pos;
    ExecTaskLevel(3);
    const float dx = t->objectWork->pos.x - before.x, dz = t->objectWork->pos.z - before.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.2f, 1e-4f);
    EXPECT_NEAR(dx, dz, 1e-4f);
    EXPECT_GT(dx, 0.0f);
}

TEST_F(MinimalTest, FlyingKindsMoveStraightTowardThePlayer) {
    SpawnMinimalUncounted(0, 0.0f, 10.0f, 0.0f);
    Task* t = LastSpawnedMinimal;
    ASSERT_NE(t, nullptr);
    MinimalWorkOf(t)->kind = 10;  // a flying kind in the same slot
    for (int i = 0; i < 26; ++i) ExecTaskLevel(3);
    ASSERT_EQ(MinimalWorkOf(t)->behaviour, kMinimalFollow);
    // Toward the player's point moved 5 along the gravity direction (down).
    const VxVector goal = {90.0f, -5.0f, 90.0f};
    const VxVector before = t->objectWork->pos;
    ExecTaskLevel(3);
    const VxVector step = {t->objectWork->pos.x - before.x, t->objectWork->pos.y - before.y,
                           t->objectWork->pos.z - before.z};
    const VxVector to = {goal.x - before.x, goal.y - before.y, goal.z - before.z};
    const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    EXPECT_NEAR(step.x, to.x / d * 0.2f, 1e-4f);
    EXPECT_NEAR(step.y, to.y / d * 0.2f, 1e-4f);
    EXPECT_NEAR(step.z, to.z / d * 0.2f, 1e-4f);
}

TEST_F(MinimalTest, TouchReachFollowsTheCharacterKind) {
    struct Case {
        int8_t kind;
        float dx, dy;
        bool caught;
    } const cases[] = {
        {6, 10.9f, 0.0f, true},  {6, 11.1f, 0.0f, false}, {6, 0.0f, 14.9f, true}, {6, 0.0f, 15.0f, false},
        {6, 0.0f, -4.9f, true},  {6, 0.0f, -5.0f, false}, {7, 11.9f, 0.0f, true}, {7, 12.1f, 0.0f, false},
        {7, 0.0f, 17.9f, true},  {7, 0.0f, 18.0f, false}, {0, 6.9f, 0.0f, true},  {0, 7.1f, 0.0f, false},
        {0, 0.0f, 9.9f, true},   {0, 0.0f, 10.0f, false}, {3, 4.9f, 4.9f, true},  {3, 7.0f, 0.0f, false},
        {4, 0.0f, -5.0f, false}, {4, 0.0f, -4.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.dx << " " << c.dy);
        PlayerWorks[0]->characterId = c.kind;
        SetObjectSlot slot{};
        slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotState;
        Task* t = Place({20.0f, 0.0f, 20.0f});
        t->setEntry = &slot;
        PlayerObjectWorks[0]->pos = {20.0f + c.dx, c.dy, 20.0f};
        ExecTaskLevel(2);
        EXPECT_EQ(t->objectWork->action == kMinimalCollected, c.caught);
        // A caught placement is protected from the stage-start reset and removed.
        EXPECT_EQ(slot.flags,
                  c.caught ? kSetSlotProtected | kSetSlotState : kSetSlotActive | kSetSlotLoaded | kSetSlotState);
        t->setEntry = nullptr;
        FreeTask(t);
    }
}

TEST_F(MinimalTest, ACirclingAnimalIsTakenAtItsPointOnTheCircle) {
    // Heading a quarter turn and radius 30: the animal walks at (+30, 0, 0).
    for (const auto& [x, caught] : {std::pair<float, bool>{30.0f, true}, std::pair<float, bool>{0.0f, false}}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Minimal, "MINIMAL");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->ang.y = 0x4000;
        t->objectWork->scale.x = 30.0f;
        ExecTaskLevel(2);
        EXPECT_EQ(MinimalWorkOf(t)->behaviour, kMinimalCircle);
        PlayerObjectWorks[0]->pos = {x, 0.0f, 0.0f};
        ExecTaskLevel(2);
        EXPECT_EQ(t->objectWork->action == kMinimalCollected, caught) << x;
        FreeTask(t);
    }
}

TEST_F(MinimalTest, PlacementParametersChooseBehaviourAndSlot) {
    struct Case {
        int32_t parameters, behaviour, slot;
    } const cases[] = {{0x000, kMinimalCircle, 4}, {0x110, kMinimalStand, 2},  {0x111, kMinimalStand, 3},
                       {0x220, kMinimalCaged, 0},  {0x021, kMinimalCircle, 1}, {0x300, kMinimalCircle, 4}};
    for (const Case& c : cases) {
        Task* t = Place({0.0f, 0.0f, 0.0f}, c.parameters);
        EXPECT_EQ(MinimalWorkOf(t)->behaviour, c.behaviour) << std::hex << c.parameters;
        EXPECT_EQ(MinimalWorkOf(t)->slot, c.slot) << std::hex << c.parameters;
        FreeTask(t);
    }
}

TEST_F(MinimalTest, TheTwentiethAnimalOfTheHeroTurnsTheCounterRedAndGivesOneLife) {
    LoadStageMinimals();
    Task* counter = MinimalCounterTask;
    ASSERT_NE(counter, nullptr);
    const int32_t lives = LiveCounters.lives[0];
    for (int i = 1; i <= 19; ++i) CatchOne(true);
    EXPECT_EQ(MinimalCounterOf(counter)->count, 19);
    EXPECT_EQ(counter->objectWork->action, kCounterPop);
    RunCounter(1);
    EXPECT_EQ(MinimalCounterColour(counter), 0xFFFFFFFFu);  // white, opaque
    CatchOne(true);
    EXPECT_EQ(MinimalCounterOf(counter)->count, 20);
    EXPECT_EQ(counter->objectWork->action, kCounterTarget);
    // 1.5 down to 1 by 0.035: the life comes on the shrink's last frame.
    RunCounter(1);
    EXPECT_EQ(MinimalCounterColour(counter), 0xFFFF0000u);  // red, opaque
    int frames = 0;
    while (counter->objectWork->action == kCounterTargetShrink && frames < 100) {
        EXPECT_EQ(LiveCounters.lives[0], lives);
        RunCounter(1);
        ++frames;
    }
    EXPECT_EQ(frames, 15);  // 1.5 - 15 x 0.035 falls below 1 on the 15th
    EXPECT_EQ(LiveCounters.lives[0], lives + 1);
    EXPECT_EQ(counter->objectWork->action, kCounterSpin);
    // The 21st leaves 20 and gives nothing more.
    CatchOne(true);
    EXPECT_EQ(MinimalCounterOf(counter)->count, 20);
    RunCounter(400);
    EXPECT_EQ(LiveCounters.lives[0], lives + 1);
    EXPECT_EQ(counter->objectWork->action, kCounterHidden);
}

TEST_F(MinimalTest, AnUncountedAnimalAddsAnIconButNoCount) {
    LoadStageMinimals();
    ASSERT_NE(MinimalCounterTask, nullptr);
    CatchOne(true);
    CatchOne(false);
    EXPECT_EQ(MinimalCounterOf(MinimalCounterTask)->count, 1);
    EXPECT_EQ(ExtraIconRows[0].count, 2);
}

TEST_F(MinimalTest, CounterTargetsAndTheKeptCount) {
    const int32_t targets[9] = {20, 20, 0, 0, 10, 10, 15, 15, 0};
    for (int kind = 0; kind < 9; ++kind) EXPECT_EQ(MinimalCounterTarget(kind), targets[kind]) << kind;
    // The count survives a keeping restart only.
    LoadStageMinimals();
    for (int i = 0; i < 3; ++i) CatchOne(true);
    KeepCountersOnRestart = 1;
    FreeTask(MinimalCounterTask);
    EXPECT_EQ(MinimalCounterTask, nullptr);
    EXPECT_EQ(KeptMinimalCount, 3);
    LoadStageMinimals();
    ASSERT_NE(MinimalCounterTask, nullptr);
    EXPECT_EQ(MinimalCounterOf(MinimalCounterTask)->count, 3);
    // A restart makes it afresh: keeping the counters it goes on, else from 0.
    CatchOne(true);
    LoadStageMinimals();
    ASSERT_NE(MinimalCounterTask, nullptr);
    EXPECT_EQ(MinimalCounterOf(MinimalCounterTask)->count, 4);
    KeepCountersOnRestart = 0;
    LoadStageMinimals();
    ASSERT_NE(MinimalCounterTask, nullptr);
    EXPECT_EQ(MinimalCounterOf(MinimalCounterTask)->count, 0);
    // The stage's unloading frees it.
    UnloadStageMinimals();
    EXPECT_EQ(MinimalCounterTask, nullptr);
    EXPECT_EQ(KeptMinimalCount, 0);
}

TEST_F(MinimalTest, CounterStandsRightOfTheLayoutOnWideScreens) {
    struct Case {
        float w, h, x;
    } const cases[] = {{640, 480, 570}, {1680, 1050, 570}, {1280, 720, 560 + 80}, {2560, 1080, 746.6667f}};
    for (const Case& c : cases) EXPECT_NEAR(MinimalCounterX(c.w, c.h), c.x, 1e-3f) << c.w << "x" << c.h;
}

TEST_F(MinimalTest, TheEleventhIconPushesTheOldestOutOfTheRow) {
    Quiet();
    for (uint32_t k = 0; k < 10; ++k) AddExtraIcon(k, 0);
    EXPECT_EQ(Playing(0x800F), 10);
    ExtraIconRow& row = ExtraIconRows[0];
    EXPECT_EQ(row.count, 10);
    EXPECT_EQ(row.shift, 0.0f);
    AddExtraIcon(21, 0);  // a drive's icon
    EXPECT_EQ(Playing(0x8011), 1);
    EXPECT_EQ(row.count, 10);
    EXPECT_EQ(row.icons[0].kind, 1u);
    EXPECT_EQ(row.icons[9].kind, 21u);
    EXPECT_EQ(row.icons[9].timer, 30);
    EXPECT_EQ(row.dropped[9].kind, 0u);
    EXPECT_EQ(row.dropped[9].timer, 60);
    EXPECT_EQ(row.shift, 1.0f);
    AddExtraIcon(5, 0);
    EXPECT_EQ(row.dropped[8].kind, 0u);
    EXPECT_EQ(row.dropped[9].kind, 1u);
    EXPECT_EQ(row.shift, 2.0f);
    // Rows by character kind; a player that does not exist has row 2.
    EXPECT_EQ(ExtraIconRowOf(0), 0);
    PlayerWorks[0]->characterId = 1;
    EXPECT_EQ(ExtraIconRowOf(0), 1);
    PlayerWorks[0]->characterId = 8;
    EXPECT_EQ(ExtraIconRowOf(0), 0);
    EXPECT_EQ(ExtraIconRowOf(1), 2);
}

TEST_F(MinimalTest, RowsSlideInCountDownAndSlideOutAfterTheirHold) {
    Task* extra = CreateTask(1, &Extra_Exec, "Extra_Exec");
    ASSERT_NE(extra, nullptr);
    extra->destructor = &Extra_Destructor;  // as the session's destructor calls it
    AddExtraIcon(3, 0);
    ExtraIconRow& row = ExtraIconRows[0];
    // 0.1 a frame: in on the 10th frame, where the icon's timer starts to fall.
    for (int i = 1; i <= 9; ++i) ExecTaskLevel(1);
    EXPECT_LT(row.slide, 1.0f);
    EXPECT_EQ(row.icons[0].timer, 30);
    ExecTaskLevel(1);
    EXPECT_EQ(row.slide, 1.0f);
    EXPECT_EQ(row.icons[0].timer, 29);
    EXPECT_EQ(extra->display, &DisplayExtraRows);
    for (int i = 0; i < 29; ++i) ExecTaskLevel(1);
    EXPECT_EQ(row.icons[0].timer, 0);
    // Idle: 60 frames of hold, then it accelerates out to below -0.3.
    for (int i = 0; i < 60; ++i) ExecTaskLevel(1);
    EXPECT_EQ(row.slide, 1.0f);
    EXPECT_EQ(row.hold, 0);
    ExecTaskLevel(1);
    EXPECT_FLOAT_EQ(row.slide, 0.999f);
    ExecTaskLevel(1);
    EXPECT_FLOAT_EQ(row.slide, 0.997f);
    for (int i = 0; i < 200; ++i) ExecTaskLevel(1);
    EXPECT_LE(row.slide, -0.3f);
    EXPECT_GT(row.slide, -0.4f);
    ResetExtraDisplay();
    EXPECT_EQ(row.count, 0);
    EXPECT_EQ(row.slide, 0.0f);
    FreeTask(extra);
    EXPECT_EQ(ExtraDisplayTask, nullptr);
}

// ---- Drives

class AuraDriveTest : public MinimalTest {
protected:
    Task* Drive(VxVector at, int seed, int32_t* colour) {
        crt::srand(static_cast<uint32_t>(seed));
        const int r = crt::rand();
        *colour = static_cast<int32_t>(static_cast<float>(r) / 32768.0f * 3.9999f);
        crt::srand(static_cast<uint32_t>(seed));
        SpawnAuraDrive(&at);
        Task* t = LastSpawnedAuraDrive;
        if (t != nullptr) ExecTaskLevel(2);  // the first frame
        return t;
    }
    // One step with the collision pass, player 1 registered when it touches.
    void Step(bool touch) {
        ExecTaskLevel(2);
        if (touch) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
    }
};

TEST_F(AuraDriveTest, ADriveHopsUpAndSettlesWithin7Point5OfItsGround) {
    int32_t colour = 0;
    Task* t = Drive({0.0f, 2.0f, 0.0f}, 11, &colour);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->character, colour);
    EXPECT_EQ(t->objectWork->scale.x, 0.0f);  // the floor below (0, 7, 0)
    EXPECT_EQ(t->objectWork->scale.y, 6.0f);
    EXPECT_EQ(t->objectWork->scale.z, 1.0f);
    ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 8.0f);  // up by 6
    ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 8.0f + (6.0f - 0.05f) * 0.85f);
    float highest = t->objectWork->pos.y;
    for (int i = 0; i < 300; ++i) {
        ExecTaskLevel(2);
        if (t->objectWork->pos.y > highest) highest = t->objectWork->pos.y;
    }
    EXPECT_GT(highest, 20.0f);
    // Below ground + 7.5 no gravity acts: the step that crosses it (at most
    // the falling speed's limit 0.05 x 0.85 / 0.15 = 0.283) and the speed
    // dying away after it (0.85 / 0.15 times that) end it above 5.6.
    EXPECT_LE(t->objectWork->pos.y, 7.5f);
    EXPECT_GT(t->objectWork->pos.y, 7.5f - 0.2834f * (1.0f + 0.85f / 0.15f) - 0.01f);
    EXPECT_LT(std::fabs(t->objectWork->scale.y), 1e-3f);
    EXPECT_EQ(t->objectWork->ang.y, 640 * 302);
    EXPECT_EQ(t->objectWork->ang.z, 704 * 302);
}

TEST_F(AuraDriveTest, ATouchGivesTheColoursIconTenPointsAndHealthOnce) {
    PlayerWorks[0]->characterId = 6;  // a walker keeps health
    PlayerWorks[0]->health = 5.0f;
    int32_t colour = 0;
    Task* t = Drive({0.0f, 0.0f, 0.0f}, 5, &colour);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 120; ++i) Step(false);  // settled
    PlayerObjectWorks[0]->pos = t->objectWork->pos;
    const int32_t score = LiveCounters.score;
    Step(true);
    Step(true);
    EXPECT_EQ(t->objectWork->action, kAuraDriveCollected);
    EXPECT_EQ(ExtraIconRows[0].count, 1);
    EXPECT_EQ(ExtraIconRows[0].icons[0].kind, static_cast<uint32_t>(21 + colour));
    EXPECT_EQ(LiveCounters.score, score + 10);
    EXPECT_FLOAT_EQ(PlayerWorks[0]->health, 5.1f);
    // Fading by 0.06 a frame: 17 frames from 1 to below 0, then freed; no
    // second touch meanwhile.
    int frames = 0;
    while (t->exec != &FreeTask && frames < 40) {
        Step(true);
        ++frames;
    }
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(ExtraIconRows[0].count, 1);
    EXPECT_EQ(LiveCounters.score, score + 10);
    EXPECT_FLOAT_EQ(PlayerWorks[0]->health, 5.1f);
}

TEST_F(AuraDriveTest, TrailsComeOnlyFromTheHooks) {
    int32_t colour = 0;
    Task* bare = Drive({0.0f, 0.0f, 0.0f}, 3, &colour);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(AuraDriveWorkOf(bare)->trails[0], nullptr);
    EXPECT_EQ(AuraDriveWorkOf(bare)->trails[1], nullptr);
    InstallTrailHooks();
    Task* trailed = Drive({10.0f, 0.0f, 0.0f}, 3, &colour);
    ASSERT_NE(trailed, nullptr);
    for (Trail* trail : AuraDriveWorkOf(trailed)->trails) {
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->capacity, 8);
    }
    const TrailStyle* style = AuraDriveTrailStyle(2);
    EXPECT_EQ(style->flags, 0u);
    EXPECT_EQ(style->headWidth, 0.8f);
    EXPECT_EQ(style->tailWidth, 0.15f);
    EXPECT_EQ(style->headColour, 0x30FF3333u);
    EXPECT_EQ(style->tailColour, 0x02FF3333u);
    FreeTask(trailed);
    ReleaseTrailHooks();
}

TEST_F(AuraDriveTest, EnemiesDropDrivesAndAnimalsThroughTheirCalls) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    const int32_t drives = GardenDrivesSpawned;
    SpawnGardenDrive(&at);
    EXPECT_EQ(GardenDrivesSpawned, drives + 1);
    ASSERT_NE(LastSpawnedAuraDrive, nullptr);
    EXPECT_STREQ(LastSpawnedAuraDrive->name, "AuraDrive");
    SpawnMinimalAt(1.0f, 2.0f, 3.0f);
    ASSERT_NE(LastSpawnedMinimal, nullptr);
    EXPECT_NE(LastSpawnedMinimal->objectWork->flags & kMinimalUncounted, 0);
    EXPECT_EQ(MinimalWorkOf(LastSpawnedMinimal)->behaviour, kMinimalLaunched);
}

}  // namespace
