// Stage 5's module: the init and free over a generated tree (their steps in
// order, the land's draw distance, the smoke tasks, the rescue task kept
// alive, what the free puts back), the refusal without the land table, and
// the rescue of fallen players.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/ef_ground.h"
#include "src/object/o_gemstone.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stg05/stg05.h"
#include "src/kernel/task.h"
#include "support/play_session.h"
#include "support/sdl_test_input.h"
#include "tests/support/land_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_module_test.h"
#include "tests/support/rumble_pad.h"
#include "tools/fixture/mode_files.h"
#include "tools/fixture/sample_stage5.h"
#include "tests/support/low_object.h"

namespace {

using stagetest::CountTasks;

// The step names of the init and the free, in their order.
const std::vector<std::string> kInitSteps = {
    "Land",  "Texture lists", "Placement",  "Cameras",     "Particles",     "Lights",
    "Music", "Paths",         "Background", "Death zones", "Stage motions", "Object hooks",
    "Fog",   "Object lights", "Messages",   "Smoke",       "Stage hooks",   "Sound bank"};
const std::vector<std::string> kFreeSteps = {"Hint-box texts", "Messages",  "Fog",  "Object hooks", "Particles",
                                             "Texture lists",  "Placement", "Land", "Players",      "Stage motions"};

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;

// The captured lines that begin with `prefix`, without it and the newline.
std::vector<std::string> LinesAfter(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : DebugLines) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = line.substr(prefix.size());
        if (!rest.empty() && rest.back() == '\n') rest.pop_back();
        out.push_back(rest);
    }
    return out;
}

void OtherModuleHook() {}

class Stg05Test : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        CurrentStage = 5;
        TwoPlayerMode = 0;
        StageEnded = 0;
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        for (auto& kind : GroundEffectTasks) kind[0] = kind[1] = nullptr;
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        TwoPlayerMode = 0;
        StageModuleTest::TearDown();
    }
    // The sample tree's stage 5 (data module and files).
    void WriteStage(bool withLand = true) {
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage5(b, tree_.Root() + "/resource/gd_PC"));
        if (!withLand) {
            // The same module with the land table's name taken out.
            fixture::PeDataModuleBuilder other;
            other.Export("sample_tree_version", other.AddWords({1}));
            tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", other.Build());
        } else {
            tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        }
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(Stg05Test, InitAndFreeRunTheirStepsInOrderAndPutBackWhatTheyFilled) {
    WriteStage();
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0005"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->drawDistance, fixture::kStage5TableDrawDistance);
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();

    // Another module's routine in the item-panel slot before the init, and
    // motion slot 86 empty.
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherModuleHook);
    CommonObjectHooks[kHookItemPanel] = other;
    CommonObjectHookDefaults[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&OtherModuleHook);
    const CharacterMotionEntry motionBefore = CharacterMotionTable[kStg05MotionNumber];
    ASSERT_EQ(motionBefore.motion, nullptr);

    Stg05Select();
    ASSERT_EQ(CurrentMode, &Stg05Mode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "STG05   ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    CurrentMode->init();
    EXPECT_EQ(LinesAfter("stg05 init: "), kInitSteps);
    EXPECT_TRUE(LinesAfter("stg05 free: ").empty());

    EXPECT_EQ(table->drawDistance, 3000.0f);
    EXPECT_EQ(CurrentLandTable, table);
    EXPECT_EQ(LandPointLightMode, 1);
    EXPECT_EQ(CountTasks(1, "SmokeExec"), 1);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(Stg05ObjectList()->count, 88u);
    // The stage's extra motion from the stage data, 62 nodes.
    const void* motion = FindStageData(StageModuleDataName(StageModuleData::ExtraMotion, 5));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].motion, motion);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].nodeCount, 62);
    // Empty hook slots take the defaults; the other module's stays.
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], CommonObjectHookDefaults[kHookRingLoss]);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], other);
    // The hunt's rows and the piece paths are published.
    EXPECT_EQ(HuntHintRows, kStg05PieceHintTable);
    ASSERT_NE(HuntPiecePaths, nullptr);
    EXPECT_EQ(HuntPiecePaths->count, fixture::kStage5PiecePaths);

    // 600 frames: the rescue task exists from the first on; freed, the next
    // frame makes a new one.
    for (int frame = 0; frame < 600; ++frame) {
        ExecAllTaskLevels();
        CurrentMode->exec();
        SweepDeferredFree(0);
        if (frame == 0) {
            ASSERT_NE(ObjSetManTask, nullptr);
            EXPECT_STREQ(ObjSetManTask->name, "ObjSetManExec");
            EXPECT_EQ(CountTasks(2, "ObjSetManExec"), 1);
        }
        if (frame == 300) {
            FreeTask(ObjSetManTask);
            EXPECT_EQ(ObjSetManTask, nullptr);
        }
        if (frame == 301) {
            EXPECT_NE(ObjSetManTask, nullptr);
            EXPECT_EQ(CountTasks(2, "ObjSetManExec"), 1);
        }
    }
    EXPECT_EQ(table->drawDistance, 3000.0f);

    CurrentMode->free();
    EXPECT_EQ(LinesAfter("stg05 free: "), kFreeSteps);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].motion, motionBefore.motion);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].nodeCount, motionBefore.nodeCount);
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], other);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(HuntPiecePaths, nullptr);
    CommonObjectHookDefaults[kHookRingLoss] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(ObjSetManTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held);
}

TEST_F(Stg05Test, TwoPlayerPlayMakesTwoSmokeTasks) {
    WriteStage();
    struct Case {
        uint8_t twoPlayer;
        int smoke;
    } const cases[] = {{0, 1}, {1, 2}};
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        Stg05Select();
        CurrentMode->init();
        EXPECT_EQ(CountTasks(1, "SmokeExec"), c.smoke) << int(c.twoPlayer);
        CurrentMode->free();
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(CountTasks(1, "SmokeExec"), 0);
    }
}

// The music: faded in and requested; while a mini event is pending (the
// digger's story on stage 5) the name is only stored and nothing plays yet.
TEST_F(Stg05Test, WithAMiniEventPendingTheMusicIsOnlyStored) {
    WriteStage();
    struct Case {
        uint8_t pending;
        int plays;
    } const cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        ObjectWork player{};
        player.character = 4;
        player.pos = {0.0f, 0.0f, 5000.0f};  // away from every placement
        PlayerObjectWorks[0] = &player;
        StoryNumber = 1;
        MiniEventPending = c.pending;
        ResetSoundCallRecord();
        Stg05Select();
        CurrentMode->init();
        EXPECT_EQ(SoundCallCount("FadeInBgm"), 1) << int(c.pending);
        EXPECT_EQ(SoundCallCount("RequestBgm"), 1) << int(c.pending);
        EXPECT_EQ(SoundCallCount("PlayBgm"), c.plays) << int(c.pending);
        CurrentMode->free();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
    }
    StoryNumber = 0;
    MiniEventPending = 0;
}

// A motion slot another module filled before the init keeps its motion
// through the init and the free.
TEST_F(Stg05Test, AnOccupiedMotionSlotIsLeftAsItIs) {
    WriteStage();
    lowtest::LowObject<VxMotion> ownRecord;  // below 4 GiB: motion tables may refer in 32 bits
    VxMotion& own = *ownRecord;
    CharacterMotionTable[kStg05MotionNumber].motion = &own;
    CharacterMotionTable[kStg05MotionNumber].nodeCount = 7;
    Stg05Select();
    CurrentMode->init();
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].motion, &own);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].nodeCount, 7);
    CurrentMode->free();
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].motion, &own);
    EXPECT_EQ(CharacterMotionTable[kStg05MotionNumber].nodeCount, 7);
    CharacterMotionTable[kStg05MotionNumber].motion = nullptr;
    CharacterMotionTable[kStg05MotionNumber].nodeCount = 0;
}

// Without the land table the mode is refused, said in the debug output, and
// the sequence goes back to the title as for a missing mode file.
TEST_F(Stg05Test, WithoutTheLandTableTheModeIsRefused) {
    WriteStage(false);
    tree_.WriteData("stg05D.REL", fixture::ModeDataFile(0x100));
    SetCurrentMode(nullptr);
    EXPECT_FALSE(LoadStageMode());
    EXPECT_FALSE(StageModeLoaded());
    EXPECT_NE(CurrentMode, &Stg05Mode);
    bool said = false;
    for (const std::string& line : DebugLines) said |= line.find("objLandTable0005") != std::string::npos;
    EXPECT_TRUE(said);
    SequenceState = 3;  // load and start
    EXPECT_EQ(GameSequenceStep(), -2);
    EXPECT_EQ(SequenceState, 0);
    EXPECT_EQ(StageModeTask, nullptr);
    // With the table the same load succeeds.
    ReleaseDataModule();
    WriteStage();
    EXPECT_TRUE(LoadStageMode());
    EXPECT_EQ(CurrentMode, &Stg05Mode);
    UnloadStageMode();
}

// ---- The rescue

class Stg05RescueTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        StageEnded = 0;
        DemoMode = 0;
        for (int p = 0; p < 2; ++p) {
            object_[p] = ObjectWork{};
            work_[p] = PlayerWork{};
            velocity_[p] = PlayerVelocityWork{};
        }
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, ObjSetManExec, "ObjSetManExec");
        ASSERT_NE(task_, nullptr);
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        StageEnded = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void Place(int p, float y) {
        PlayerObjectWorks[p] = &object_[p];
        PlayerWorks[p] = &work_[p];
        PlayerVelocityWorks[p] = &velocity_[p];
        object_[p].pos = {0.0f, y, 0.0f};
    }
    PlayerVelocity& Velocity(int p) { return *PlayerVelocityOf(&velocity_[p]); }
    // One frame of the rescue with the player's vertical speed `vy`; true when
    // the frame pushed player p (a fresh action-8 request with its push).
    bool Frame(int p, float vy) {
        Velocity(p).velocity.y = vy;
        Velocity(p).push = {0.0f, 0.0f, 0.0f};
        object_[p].flags = 0;
        object_[p].nextAction = 0;
        ObjSetManExec(task_);
        return (object_[p].flags & kPlayerFlagActionRequest) != 0 && object_[p].nextAction == 8;
    }
    ObjectWork object_[2];
    PlayerWork work_[2];
    PlayerVelocityWork velocity_[2];
    Task* task_ = nullptr;
};

// Caught below -1482: stopped, shaken once, pushed up by 25 / max(y + 1600, 1).
TEST_F(Stg05RescueTest, APlayerBelowTheStageIsStoppedShakenAndPushedUp) {
    struct Case {
        float y;
        bool caught;
        float push;
    } const cases[] = {
        {-1481.0f, false, 0.0f},          {-1482.0f, false, 0.0f},  // y + 1500 = 18 is not below 18
        {-1490.0f, true, 25.0f / 110.0f},                           // t = -1490 + 1600
        {-1599.5f, true, 25.0f / 1.0f},                             // t = 0.5, raised to 1
        {-1700.0f, true, 25.0f},                                    // t below 1
    };
    for (const Case& c : cases) {
        SetUp();
        Place(0, c.y);
        Velocity(0).velocity = {3.0f, 4.0f, 5.0f};
        Velocity(0).push = {};
        ObjSetManExec(task_);
        EXPECT_EQ(SoundCallCount("VibrateDecay"), c.caught ? 1 : 0) << c.y;
        if (c.caught) {
            EXPECT_EQ(Velocity(0).velocity.x, 0.0f) << c.y;
            EXPECT_EQ(Velocity(0).velocity.y, 0.0f) << c.y;
            EXPECT_EQ(Velocity(0).velocity.z, 0.0f) << c.y;
            EXPECT_EQ(object_[0].nextAction, 8) << c.y;
            EXPECT_FLOAT_EQ(Velocity(0).push.y, c.push) << c.y;
            EXPECT_EQ(Velocity(0).push.x, 0.0f);
        } else {
            EXPECT_EQ(Velocity(0).velocity.y, 4.0f) << c.y;
            EXPECT_EQ(object_[0].nextAction, 0) << c.y;
        }
        TearDown();
    }
}

// The push lasts: falling, it ends in the tenth frame (nine frames pushed);
// rising or still, it ends when the counter passes 120 (frames 1-119 pushed).
TEST_F(Stg05RescueTest, ThePushEndsWhenThePlayerFallsAfterTheTenthFrameOrAfter120) {
    struct Case {
        float vy;
        int pushedFrames;
    } const cases[] = {{-1.0f, 9}, {0.0f, 119}, {2.0f, 119}};
    for (const Case& c : cases) {
        SetUp();
        Place(0, -1490.0f);
        int pushed = 0, lastPushed = 0;
        for (int frame = 1; frame <= 200; ++frame) {
            if (Frame(0, c.vy)) {
                ++pushed;
                lastPushed = frame;
            }
        }
        EXPECT_EQ(pushed, c.pushedFrames) << c.vy;
        EXPECT_EQ(lastPushed, c.pushedFrames) << c.vy;         // one unbroken run from the first frame
        EXPECT_EQ(SoundCallCount("VibrateDecay"), 1) << c.vy;  // spent: not caught again
        TearDown();
    }
}

// Spent, the rescue re-arms only in action 1 or 59 to 77.
TEST_F(Stg05RescueTest, ItReArmsOnlyInAction1Or59To77) {
    struct Case {
        uint8_t action;
        bool rearms;
    } const cases[] = {{0, false}, {1, true},  {2, false}, {8, false}, {58, false},
                       {59, true}, {68, true}, {77, true}, {78, false}};
    for (const Case& c : cases) {
        SetUp();
        Place(0, -1490.0f);
        for (int frame = 0; frame < 10; ++frame) Frame(0, -1.0f);  // caught, then spent by the fall
        ASSERT_FALSE(Frame(0, -1.0f));
        object_[0].action = c.action;
        Frame(0, -1.0f);                      // re-armed (or not) in this frame
        const bool pushed = Frame(0, -1.0f);  // still below: caught again when re-armed
        EXPECT_EQ(pushed, c.rearms) << int(c.action);
        EXPECT_EQ(SoundCallCount("VibrateDecay"), c.rearms ? 2 : 1) << int(c.action);
        TearDown();
    }
}

// Once the stage is cleared neither player is caught; player 1 is caught on
// its own when player 0 is absent.
TEST_F(Stg05RescueTest, NothingOnceTheStageIsClearedAndEachPlayerOnItsOwn) {
    Place(0, -1490.0f);
    Place(1, -1490.0f);
    StageEnded = 1;
    EXPECT_FALSE(Frame(0, 0.0f));
    EXPECT_FALSE(Frame(1, 0.0f));
    EXPECT_EQ(SoundCallCount("VibrateDecay"), 0);
    StageEnded = 0;
    PlayerObjectWorks[0] = nullptr;
    EXPECT_TRUE(Frame(1, 0.0f));
    EXPECT_EQ(SoundCallCount("VibrateDecay"), 1);
}

// The shake reaches the pad: VibrateDecay (player, strength 5, value 38,
// 12 frames), the value on the low motor and the strength on the high one in
// the pads' scale (value 59 and strength 7 full speed, doubled into SDL's range).
class Stg05RescueRumbleTest : public Stg05RescueTest {
protected:
    void SetUp() override {
        Stg05RescueTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        TwoPlayerMode = 0;
        CurrentStage = 5;
        SoundPauseFlag = 0;
    }
    void TearDown() override {
        sdltest::DetachRumblePad(index_);
        Stg05RescueTest::TearDown();
    }
    sdltest::RumbleLog rumble_;
    int index_ = -1;
};

TEST_F(Stg05RescueRumbleTest, TheCatchShakesThePadWithValue38Strength5For12Frames) {
    Place(0, -1490.0f);
    const int before = rumble_.calls;
    Frame(0, 0.0f);
    EXPECT_EQ(rumble_.calls, before + 1);
    EXPECT_EQ(rumble_.low, static_cast<Uint16>(2 * (38 * 32767 / 59)));
    EXPECT_EQ(rumble_.high, static_cast<Uint16>(2 * (5 * 32767 / 7)));
    EXPECT_EQ(VibrationFramesLeft(0), 12);
    // Running, the rescue does not shake again.
    Frame(0, 0.0f);
    EXPECT_EQ(rumble_.calls, before + 1);
}

}  // namespace
