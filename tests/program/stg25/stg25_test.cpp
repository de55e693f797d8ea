// Stage 25's module and its two-player variant, stage 59: the chamber table
// read from the camera's position, the hall machine's thump, rumble and
// rotating sounds, the sunken areas' water sound and its volume, whole runs
// of both stages over the sample tree that free cleanly and hand the motion
// slots back, stage 59's two footstep children, and both stages started
// without a data module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/object/o_gemstone.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "port/vx_view.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/stg25/stg25_draw.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg25/stg25.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stg25/stg59.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "support/game_dir.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage25.h"

namespace {

using stagetest::CountTasks;
using stagetest::FindTask;

// ---- The chamber table ----

struct ChamberCase {
    float x, y, z;
    uint32_t mask;
};

// Each row of the table at and just past its edges; the first matching row
// wins (z = 1100 takes 0x400000 whatever x).
TEST(Stg25ChamberTest, EachCameraPositionGivesItsChamber) {
    const ChamberCase cases[] = {
        {0, 0, 1100, 0x400000},    {5000, 0, 1100, 0x400000}, {-5000, -90, 1100, 0x400000}, {0, 0, 1099.5f, 0x20},
        {1100, 0, 0, 0x80000000u}, {1099, 0, -1000, 0x8},     {290, 0, -600, 0x8000},       {290, 0, -600.5f, 0x8},
        {290, 0, -290, 0x1000},    {289, 0, -700, 0x10000},   {-410, 0, 600, 0x200000},     {409, 0, 869, 0x200000},
        {409, 0, 870, 0x4},        {410, 0, 700, 0x4},        {290, 0, 290, 0x4000},        {290, 0, 599, 0x4000},
        {-251, 0, 250, 0x2000},    {-411, 0, 600, 0x2},       {-250, 0, 250, 0x20},         {0, -30, 214, 0x1000},
        {0, -31, 214, 0x800},      {0, -30, 215, 0x20},       {-400, -30, -400, 0x1000},    {-401, 0, 0, 0x800},
        {0, 0, -401, 0x800},       {-401, 0, -601, 0x10000},  {0, -31, -700, 0x10000},
    };
    for (const ChamberCase& c : cases)
        EXPECT_EQ(Stage25ChamberMask(c.x, c.y, c.z), c.mask) << c.x << ", " << c.y << ", " << c.z;
}

// "BgClip" writes screen 0's word from camera 0, and screen 1's from camera 1
// only in a two-player game.
TEST(Stg25ChamberTest, TheClipTaskWritesTheSecondScreenOnlyInTwoPlayerGames) {
    CameraState* saved[2] = {CameraStates[0], CameraStates[1]};
    const uint32_t savedMask[2] = {LandVisibilityMask[0], LandVisibilityMask[1]};
    const uint8_t savedTwo = TwoPlayerMode;
    CameraState a{}, b{};
    a.eye = {0, 0, 1200};
    b.eye = {1200, 0, 0};
    CameraStates[0] = &a;
    CameraStates[1] = &b;
    LandVisibilityMask[1] = 0x77;
    TwoPlayerMode = 0;
    BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x400000u);
    EXPECT_EQ(LandVisibilityMask[1], 0x77u);
    TwoPlayerMode = 1;
    BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x400000u);
    EXPECT_EQ(LandVisibilityMask[1], 0x80000000u);
    TwoPlayerMode = savedTwo;
    CameraStates[0] = saved[0];
    CameraStates[1] = saved[1];
    LandVisibilityMask[0] = savedMask[0];
    LandVisibilityMask[1] = savedMask[1];
}

// ---- The machine and the sunken areas ----

class Stg25SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(true, false);
        InitSound();
        SoundEffectTables[0] = Stage25SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        savedFrame_ = StageFrameCounter;
        savedMask_[0] = LandVisibilityMask[0];
        savedMask_[1] = LandVisibilityMask[1];
        savedTwo_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            PlayerObjectWorks[p] = nullptr;
        }
        PlayerObjectWorks[0] = &objects_[0];
        task_ = CreateTask(1, &EmptyFunction, "BgExec");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        StageFrameCounter = savedFrame_;
        LandVisibilityMask[0] = savedMask_[0];
        LandVisibilityMask[1] = savedMask_[1];
        TwoPlayerMode = savedTwo_;
    }
    static std::vector<const SoundChannel*> Channels(int effect, uint32_t owner) {
        std::vector<const SoundChannel*> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) out.push_back(&c);
        return out;
    }
    static int Count(int effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) ++n;
        return n;
    }
    uint32_t Owner() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task_)); }
    // The number of frames of one 60-frame cycle (starting at `base`) on
    // which the thump starts, and those frames.
    std::vector<uint32_t> ThumpFrames(uint32_t base) {
        std::vector<uint32_t> frames;
        for (uint32_t f = base; f < base + 60; ++f) {
            StopAllSoundEffects();
            StageFrameCounter = f;
            Stage25BgExec(task_);
            if (Count(kStage25ThumpEffect) > 0) frames.push_back(f % 60);
        }
        return frames;
    }

    sampletest::PlayerSlotsAside slots_;
    ObjectWork objects_[2]{};
    Task* task_ = nullptr;
    uint32_t savedFrame_ = 0, savedMask_[2] = {};
    uint8_t savedTwo_ = 0;
};

// In the hall and near its point the thump starts at frames 20 and 50 of
// each cycle and at no other frame.
TEST_F(Stg25SoundTest, TheThumpSoundsAtFramesTwentyAndFiftyNearTheHall) {
    LandVisibilityMask[0] = 0x1000;
    objects_[0].pos = {0, 0, 100};  // 180 from (0, 150, 0)
    EXPECT_EQ(ThumpFrames(0), (std::vector<uint32_t>{20, 50}));
    EXPECT_EQ(ThumpFrames(6000), (std::vector<uint32_t>{20, 50}));
    LandVisibilityMask[0] = 0x20;
    EXPECT_EQ(ThumpFrames(120), (std::vector<uint32_t>{20, 50}));
}

struct ThumpCase {
    const char* what;
    VxVector at;
    uint32_t word;
    bool thump;
};

// Only within 250 units of (0, 150, 0), and only while the player's screen
// shows the hall.
TEST_F(Stg25SoundTest, TheThumpNeedsTheHallOnScreenAndTheMachineNear) {
    const ThumpCase cases[] = {
        {"249 away, hall", {0, 150, 249}, 0x1000, true},
        {"251 away, hall", {0, 150, 251}, 0x1000, false},
        {"249 away diagonally", {143.0f, 150 + 143.0f, 143.0f}, 0x20, true},
        {"near, chamber 0x800", {0, 150, 10}, 0x800, false},
        {"near, chamber 0x8000", {0, 150, 10}, 0x8000, false},
        {"near, no chamber", {0, 150, 10}, 0, false},
    };
    for (const ThumpCase& c : cases) {
        objects_[0].pos = c.at;
        LandVisibilityMask[0] = c.word;
        StopAllSoundEffects();
        StageFrameCounter = 20;
        Stage25BgExec(task_);
        EXPECT_EQ(Count(kStage25ThumpEffect) > 0, c.thump) << c.what;
        // The four rotating sources sound with the hall, each on its own key.
        for (uint32_t k = 1; k <= 4; ++k)
            EXPECT_EQ(Channels(kStage25RotorEffect, Owner() + k).size(), c.thump ? 1u : 0u) << c.what << " " << k;
    }
}

// In a two-player game player 1's screen word decides for player 1.
TEST_F(Stg25SoundTest, TheSecondPlayerHearsByTheSecondScreensWord) {
    TwoPlayerMode = 1;
    objects_[0].pos = {2000, 0, 2000};
    objects_[1].pos = {0, 150, 100};
    PlayerObjectWorks[1] = &objects_[1];
    LandVisibilityMask[0] = 0x1000;
    LandVisibilityMask[1] = 0x800;
    StageFrameCounter = 50;
    Stage25BgExec(task_);
    EXPECT_EQ(Count(kStage25ThumpEffect), 0);
    StopAllSoundEffects();
    LandVisibilityMask[1] = 0x20;
    Stage25BgExec(task_);
    EXPECT_EQ(Count(kStage25ThumpEffect), 1);
}

// The rotating sources stand on a circle of radius 35.5 x sqrt 2 at height
// 160, a quarter turn apart, one turn in 1,024 frames.
TEST_F(Stg25SoundTest, TheFourSourcesCircleTheHall) {
    LandVisibilityMask[0] = 0x1000;
    objects_[0].pos = {0, 150, 0};
    for (uint32_t frame : {0u, 256u, 300u}) {
        StopAllSoundEffects();
        StageFrameCounter = frame;
        Stage25BgExec(task_);
        const double theta = 2.0 * 3.14159265358979 * double(frame % 1024) / 1024.0;
        const double r = 35.5 * std::sqrt(2.0);
        // Source 1 at angle theta + 45 degrees from +z towards +x.
        const auto first = Channels(kStage25RotorEffect, Owner() + 1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_NEAR(first[0]->position.y, 160.0, 1e-3);
        EXPECT_NEAR(first[0]->position.x, r * std::sin(theta + 3.14159265358979 / 4), 0.05) << frame;
        EXPECT_NEAR(first[0]->position.z, r * std::cos(theta + 3.14159265358979 / 4), 0.05) << frame;
        const auto second = Channels(kStage25RotorEffect, Owner() + 2);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NEAR(second[0]->position.x, -first[0]->position.x, 1e-3);
        EXPECT_NEAR(second[0]->position.z, -first[0]->position.z, 1e-3);
    }
}

struct SunkenCase {
    const char* what;
    VxVector at;
    bool sound;
    int volume;
};

// The water sounds strictly inside the four areas between heights -30.1 and
// 44.9 (excluded), at -20 - (y + 30.1) x 16 / 15 (truncated).
TEST_F(Stg25SoundTest, TheSunkenAreasSoundQuieterHigherUp) {
    const SunkenCase cases[] = {
        {"west pit, bottom", {-400, -30.1f, 800}, true, -20},
        {"west pit, top excluded", {-400, 44.9f, 800}, false, 0},
        {"west pit, just below the top", {-400, 44.8f, 800}, true, -99},
        {"west pit, below the bottom", {-400, -30.2f, 800}, false, 0},
        {"west pit, y 0", {-400, 0, 800}, true, -52},
        {"east pit", {400, 14.9f, 1000}, true, -68},
        {"north-east channel", {1400, 0, 500}, true, -52},
        {"south-east channel", {1400, 0, -500}, true, -52},
        {"on the west pit's edge", {-590, 0, 800}, false, 0},
        {"on the channel's edge", {1360, 0, 500}, false, 0},
        {"between the channels", {1400, 0, 0}, false, 0},
    };
    for (const SunkenCase& c : cases) {
        objects_[0].pos = c.at;
        LandVisibilityMask[0] = 0x2;
        StopAllSoundEffects();
        Stage25BgExec(task_);
        const auto water = Channels(kStage25WaterEffect, Owner());
        ASSERT_EQ(water.size(), c.sound ? 1u : 0u) << c.what;
        // The volumes worked by hand in single precision (-30.1 + 30.1 is 0;
        // 14.9 + 30.1 is 45, which gives 48 exactly).
        if (c.sound) EXPECT_EQ(water[0]->volumeOffset, c.volume) << c.what;
    }
}

// ---- Whole stages over the sample tree ----

int CountChildren(const Task* task) {
    if (task == nullptr || task->child == nullptr) return 0;
    int n = 0;
    const Task* c = task->child;
    do {
        ++n;
        c = c->next;
    } while (c != nullptr && c != task->child && n < 100);
    return n;
}

constexpr int kMotionCount = 13;
constexpr int kMotionIds[kMotionCount] = {86, 117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187};

class Stg25RunTest : public sampletest::SampleTreeScene {
protected:
    // A stage played as the session plays "mode:stgNN": loaded by name, set
    // up, `frames` logic steps headless, then unloaded. Checks what every run
    // must leave behind.
    void Run(const char* mode, int16_t stage, bool twoPlayer, int frames) {
        SetNamedStageMode(mode, stage);
        CurrentStage = stage;
        DemoMode = 0;
        TwoPlayerMode = twoPlayer ? 1 : 0;
        PlayerCharacter[0] = 4;
        PlayerCharacter[1] = 5;
        ResetCharacterTables();
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        ASSERT_NE(CurrentMode, nullptr);
        // The slots as the stage finds them (the characters' own motions may
        // hold some); a motion another module holds in a free one stays.
        CharacterMotionEntry before[kMotionCount];
        for (int i = 0; i < kMotionCount; ++i) before[i] = CharacterMotionTable[kMotionIds[i]];
        static uint8_t foreign[64];
        int foreignId = -1;
        for (int i = 0; i < kMotionCount && foreignId < 0; ++i)
            if (before[i].motion == nullptr) foreignId = kMotionIds[i];
        ASSERT_GE(foreignId, 0);
        CharacterMotionTable[foreignId].motion = reinterpret_cast<VxMotion*>(foreign);
        CharacterMotionTable[foreignId].nodeCount = 7;
        EXPECT_EQ(std::memcmp(CurrentMode->name, "STG25   ", 8), 0);
        InitStageMode();
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(CountTasks(0, "BgClip"), 1);
        EXPECT_EQ(CountTasks(0, "FogExec"), 1);
        EXPECT_EQ(CountTasks(1, "BgExec"), 1);
        EXPECT_NE(ManagePathTask, nullptr);  // over an empty path list
        for (int i = 0; i < kMotionCount; ++i) {
            const int id = kMotionIds[i];
            if (id == foreignId || before[i].motion != nullptr) {
                EXPECT_EQ(CharacterMotionTable[id].motion,
                          id == foreignId ? reinterpret_cast<VxMotion*>(foreign) : before[i].motion)
                    << id;
                continue;
            }
            EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
            EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
        }
        footsteps_ = CountChildren(FindTask(1, "BgExec"));
        // The fog file in the stage's own record; fog stays off until a
        // display under water applies it.
        const FogData& fog = twoPlayer ? Stage59FogRecord : Stage25FogRecord;
        EXPECT_EQ(fog.farDistance, fixture::kStage25FogFar);
        EXPECT_EQ(fog.colour & 0xFFFFFFu, fixture::kStage25FogColour);
        EXPECT_EQ(vxFogSettings.enable, 0);
        // Stage 25 copies light 0's override record (from the light file)
        // onto light 1's; stage 59 keeps light 1's own (its built-in light B).
        EXPECT_EQ(std::memcmp(&StageLightOverrides[0], &StageLightOverrides[1], sizeof(StageLightOverride)) == 0,
                  !twoPlayer);
        // The treasure hunt: the stage's hint keys, its 16 routes from the
        // stage data (41 to 241 points), and in a one-player game its piece
        // look (spin 0xC0, bob 3.0 at 0x180 a frame; else the common 0x300
        // without bob).
        EXPECT_EQ(HuntHintRows, twoPlayer ? Stage59HintTable : Stage25HintTable);
        EXPECT_EQ(HuntHintRowCount, 16);
        ASSERT_NE(HuntPiecePaths, nullptr);
        ASSERT_EQ(HuntPiecePaths->count, 16);
        EXPECT_EQ(HuntPiecePaths->paths[0].count, 41);
        EXPECT_EQ(HuntPiecePaths->paths[15].count, 241);
        EXPECT_EQ(HuntPieceLooks.spinStep, twoPlayer ? 0x300 : 0xC0);
        EXPECT_EQ(HuntPieceLooks.bobHeight, twoPlayer ? 0.0f : 3.0f);
        EXPECT_EQ(HuntPieceLooks.bobStep, twoPlayer ? 0 : 0x180);
        const void* initBlocks[] = {StageFrameNow.setData, SetObjectTask, LandManagerTask, StageFrameNow.backgroundTask,
                                    ObjLightManagerTask};
        StartStageMode();
        // In play, as after the session's fade-in: a two-player start's pose
        // (which holds the rest of the stage still) runs its course there.
        SequenceState = 16;
        stagetest::StageFrames(frames);
        // The mode's exec started the fog manager on its first frame.
        EXPECT_NE(FogTask, nullptr);
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        SequenceState = 0;
        FreeAllTasks();
        for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
        for (const void* b : initBlocks) {
            if (b == nullptr) continue;
            EXPECT_FALSE(IsLiveGameBlock(static_cast<const uint8_t*>(b) - 4));
        }
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), 0u);
        // The slots the stage filled are empty again; the foreign one kept.
        for (int i = 0; i < kMotionCount; ++i) {
            const int id = kMotionIds[i];
            if (id == foreignId || before[i].motion != nullptr) continue;
            EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
            EXPECT_EQ(CharacterMotionTable[id].nodeCount, 0) << id;
        }
        EXPECT_EQ(HuntPiecePaths, nullptr);
        EXPECT_EQ(HuntPieceLooks.spinStep, 0x300);
        EXPECT_EQ(HuntPieceLooks.bobStep, 0);
        EXPECT_EQ(CharacterMotionTable[foreignId].motion, reinterpret_cast<VxMotion*>(foreign));
        EXPECT_EQ(CharacterMotionTable[foreignId].nodeCount, 7);
        CharacterMotionTable[foreignId] = {};
        TwoPlayerMode = 0;
    }
    int footsteps_ = 0;
};

// Stage 25: 600 frames, then a clean free: the motion slots back as they were.
TEST_F(Stg25RunTest, StageTwentyFiveRunsAndFreesCleanly) {
    Run("stg25", 25, false, 600);
    EXPECT_EQ(footsteps_, 1);
}

// Stage 59, two players: two footstep children on "BgExec"; 600 frames and a
// clean free.
TEST_F(Stg25RunTest, StageFiftyNineRunsWithTwoFootstepChildrenAndFreesCleanly) {
    Run("stg59", 59, true, 600);
    EXPECT_EQ(footsteps_, 2);
}

// A digger who has fallen into the stage's death zone (10 below the zone's
// surface, which lies within 30 above him) misses once: the watcher starts
// one miss wait, the wait asks the game to take the life on its 122nd step,
// and the digger, now down, is not caught again however long he stays there.
TEST_F(Stg25RunTest, ADiggerInTheDeathZoneMissesOnce) {
    SetNamedStageMode("stg25", 25);
    CurrentStage = 25;
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 4;
    ResetCharacterTables();
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    InitStageMode();
    StartStageMode();
    stagetest::StageFrames(30);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(CurrentDeathZoneTask, nullptr);
    PlayInterruptCode = 0;
    int waits = 0, interruptAt = -1;
    bool waiting = false;
    const stagetest::UndrawnFrames undrawn;
    for (int step = 0; step < 400; ++step) {
        PlayerObjectWorks[0]->pos = {0.0f, fixture::kStage25ZoneHeight - 10.0f, 0.0f};
        stagetest::StageFrame();
        const Task* child = CurrentDeathZoneTask->child;
        const bool now = child != nullptr && child->exec == &GamePlayerMissed;
        if (now && !waiting) ++waits;
        waiting = now;
        if (PlayInterruptCode == 2 && interruptAt < 0) interruptAt = step;
    }
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(interruptAt, 121);
    PlayInterruptCode = 0;
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// Without a data module each stage starts with the land off and frees again.
TEST_F(Stg25RunTest, WithoutADataModuleEachStageRunsWithTheLandOff) {
    ReleaseDataModule();
    for (ModeDescriptor* mode : {&Stg25Mode, &Stg59Mode}) {
        CurrentStage = mode == &Stg25Mode ? 25 : 59;
        mode->init();
        EXPECT_EQ(LandManagerTask, nullptr);
        EXPECT_NE(SetObjectTask, nullptr);
        for (int step = 0; step < 30; ++step) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            SweepDeferredFree(0);
        }
        mode->free();
        EXPECT_EQ(SetObjectTask, nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
    }
}

// The object lists: row 67 is the chest of stage 25's data; stage 59 keeps
// the rows but for MOUTH, DOOR LIGHT and row 94.
TEST(Stg25ObjectListTest, TheListsKeepTheirRows) {
    const ObjectList* a = Stage25ObjectList();
    const ObjectList* b = Stage59ObjectList();
    ASSERT_EQ(a->count, 96u);
    ASSERT_EQ(b->count, 96u);
    EXPECT_EQ(a->rows[67].load, &LoadObjectTreasureStage25);
    EXPECT_EQ(b->rows[67].load, &LoadObjectTreasureStage25);
    struct Row {
        int index;
        uint8_t work;
        uint16_t flags;
        float range;
    };
    const Row rows25[] = {{57, 0x07, 0x01, 1000}, {58, 0x07, 0x01, 1000}, {63, 0x02, 0x01, 500}, {71, 0x02, 0x01, 250},
                          {73, 0x02, 0x01, 600},  {79, 0x03, 0, 0},       {81, 0x02, 0x01, 500}, {84, 0x0A, 0, 0},
                          {85, 0x02, 0x31, 300},  {86, 0x02, 0x11, 300},  {90, 0x02, 0x01, 400}, {91, 0x02, 0x01, 300},
                          {94, 0x02, 0x04, 1000}, {95, 0x06, 0, 0},       {8, 0x0E, 0, 0},       {15, 0x02, 0x84, 0},
                          {93, 0x02, 0x10, 0},    {25, 0x03, 0, 0}};
    for (const Row& r : rows25) {
        EXPECT_EQ(a->rows[r.index].workFlags, r.work) << r.index;
        EXPECT_EQ(a->rows[r.index].flags, r.flags) << r.index;
        EXPECT_EQ(a->rows[r.index].rangeSquared, r.range * r.range) << r.index;
        EXPECT_EQ(a->rows[r.index].level, 2) << r.index;
    }
    EXPECT_EQ(b->rows[63].flags, 0);
    EXPECT_EQ(b->rows[63].rangeSquared, 0.0f);
    EXPECT_EQ(b->rows[81].flags, 0);
    EXPECT_EQ(b->rows[81].rangeSquared, 0.0f);
    EXPECT_EQ(b->rows[94].flags, 0x10);
    EXPECT_EQ(b->rows[94].load, a->rows[0].load);
    EXPECT_EQ(b->rows[57].flags, 0x01);
}

}  // namespace
