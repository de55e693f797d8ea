// The stage frame the later stage modules are built on, over the sample
// tree's stage 13: the init's and the free's steps in their order, and the
// rules each step keeps (hooks and motion slots that other code filled, the
// particle core, the fog without its file, the music by demo and player
// count, the two-player set files and draw distance).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/stg13.h"
#include "src/kernel/task.h"
#include "tests/support/land_scene.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/sample_stage13_board.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_fixtures.h"
#include "tools/fixture/sample_stage13_truck.h"
#include "tools/fixture/sample_stage13_street.h"
#include "tools/fixture/sample_stage13_poster.h"
#include "tools/fixture/sample_stage13_traffic.h"
#include "tools/fixture/sample_stage13_hammer.h"
#include "tools/fixture/sample_stage13_bar.h"
#include "tools/fixture/sample_stage13_module.h"
#include "tools/fixture/sample_stage13_fixtures.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using stagetest::CountTasks;

using stagetest::CaptureDebugLine;
using stagetest::DebugLines;

void OtherModuleHook() {}
void RingDefault() {}
void PanelDefault() {}

class StageSkeletonTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        CurrentStage = 13;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        savedDefaults_[0] = CommonObjectHookDefaults[kHookRingLoss];
        savedDefaults_[1] = CommonObjectHookDefaults[kHookItemPanel];
        CommonObjectHookDefaults[kHookRingLoss] = reinterpret_cast<CommonObjectHook>(&RingDefault);
        CommonObjectHookDefaults[kHookItemPanel] = reinterpret_cast<CommonObjectHook>(&PanelDefault);
        ResetCharacterTables();
    }
    void TearDown() override {
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        CommonObjectHookDefaults[kHookRingLoss] = savedDefaults_[0];
        CommonObjectHookDefaults[kHookItemPanel] = savedDefaults_[1];
        TwoPlayerMode = 0;
        DemoMode = 0;
        ResetCharacterTables();
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage() {
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage13(b, Data()));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Init() { ASSERT_TRUE(RunStageInit(Stg13Frame())); }
    void Free() {
        RunStageFree();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    CommonObjectHook savedDefaults_[2] = {};
};

// The steps by number with the names the frame gives them: 21 at init, 11 at
// free, each said in the debug output with the stage's prefix.
TEST_F(StageSkeletonTest, InitAndFreeRunTheirStepsInOrder) {
    WriteStage();
    Init();
    std::vector<std::string> want;
    for (int n = 1; n <= 21; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    // The named steps where the frame's order puts them.
    EXPECT_STREQ(StageInitStepName(2), "Land");
    EXPECT_STREQ(StageInitStepName(5), "Texture lists");
    EXPECT_STREQ(StageInitStepName(6), "Objects");
    EXPECT_STREQ(StageInitStepName(14), "Stage motions");
    EXPECT_STREQ(StageInitStepName(16), "Fog");
    EXPECT_STREQ(StageInitStepName(20), "Sound bank");
    EXPECT_STREQ(StageFreeStepName(2), "Messages");
    EXPECT_STREQ(StageFreeStepName(8), "Placement");
    EXPECT_STREQ(StageFreeStepName(11), "Own clean-up");
    std::vector<std::string> said;
    for (const std::string& line : DebugLines)
        if (line.rfind("stg13 init: ", 0) == 0) said.push_back(line);
    ASSERT_EQ(said.size(), 21u);
    EXPECT_EQ(said[1], "stg13 init: 2 Land\n");
    EXPECT_EQ(said[19], "stg13 init: 20 Sound bank\n");
    // The land's draw distance is the stage's, not the table's.
    auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0013"));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->drawDistance, 3000.0f);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);

    StageStepLog().clear();
    RunStageFree();
    want.clear();
    for (int n = 1; n <= 11; ++n) want.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(SetObjectTask, nullptr);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    // A second free does nothing.
    StageStepLog().clear();
    RunStageFree();
    EXPECT_TRUE(StageStepLog().empty());
    FreeAllTasks();
    SweepDeferredFree(1);
}

// Slots 0 (ring scatter) and 2 (item panel): empty, each takes the default and
// the free clears it; filled by other code, it keeps that code through both.
TEST_F(StageSkeletonTest, HookSlotsFilledByOtherCodeSurviveInitAndFree) {
    WriteStage();
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherModuleHook);
    struct Case {
        int slot;
        CommonObjectHook defaultHook;
    } const cases[] = {{kHookRingLoss, reinterpret_cast<CommonObjectHook>(&RingDefault)},
                       {kHookItemPanel, reinterpret_cast<CommonObjectHook>(&PanelDefault)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        for (bool filled : {false, true}) {
            for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
            if (filled) CommonObjectHooks[c.slot] = other;
            Init();
            EXPECT_EQ(CommonObjectHooks[c.slot], filled ? other : c.defaultHook) << filled;
            Free();
            EXPECT_EQ(CommonObjectHooks[c.slot], filled ? other : nullptr) << filled;
        }
    }
}

// The list's records: ids below 0 and above 299 skipped, a filled slot kept,
// the end marker -1 ending the list (a record behind it is never read); the
// release empties only the slots that still hold the record's motion.
TEST_F(StageSkeletonTest, StageMotionsFillEmptySlotsAndReleaseOnlyTheirOwn) {
    // The motions lie below 4 GiB (the lists and the table refer to them in 32 bits).
    struct Motions {
        VxMotion ours[6];
        VxMotion theirs;
        VxMotion later;
    };
    lowtest::LowObject<Motions> motions;
    VxMotion(&ours)[6] = motions->ours;
    VxMotion& theirs = motions->theirs;
    VxMotion& later = motions->later;
    const StageMotionList list[] = {
        {5, 20, &ours[0]}, {-2, 21, &ours[1]}, {300, 22, &ours[2]}, {7, 23, &ours[3]},
        {9, 24, &ours[4]}, {-1, 0, nullptr},   {11, 25, &ours[5]},
    };
    CharacterMotionTable[7] = {7, 3, &theirs};
    InstallStageMotions(list);
    EXPECT_EQ(CharacterMotionTable[5].motion, &ours[0]);
    EXPECT_EQ(CharacterMotionTable[5].nodeCount, 20);
    EXPECT_EQ(CharacterMotionTable[7].motion, &theirs);
    EXPECT_EQ(CharacterMotionTable[7].nodeCount, 3);
    EXPECT_EQ(CharacterMotionTable[9].motion, &ours[4]);
    EXPECT_EQ(CharacterMotionTable[11].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[299].motion, nullptr);
    for (int i = 0; i < kCharacterMotionCount; ++i) {
        if (i != 5 && i != 7 && i != 9) {
            EXPECT_EQ(CharacterMotionTable[i].motion, nullptr) << i;
        }
    }
    EXPECT_EQ(CountStageMotions(list, 300), 5);
    EXPECT_EQ(CountStageMotions(list, 4), -1);

    // Slot 9 changed hands after the install.
    CharacterMotionTable[9] = {9, 8, &later};
    ReleaseStageMotions(list);
    EXPECT_EQ(CharacterMotionTable[5].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[5].nodeCount, 0);
    EXPECT_EQ(CharacterMotionTable[7].motion, &theirs);
    EXPECT_EQ(CharacterMotionTable[7].nodeCount, 3);
    EXPECT_EQ(CharacterMotionTable[9].motion, &later);
    EXPECT_EQ(CharacterMotionTable[9].nodeCount, 8);
    InstallStageMotions(nullptr);
    ReleaseStageMotions(nullptr);
}

// The stage's list from the data module ("header_stg13": motion 86 of 62
// nodes) goes in at init and out at free; a slot filled before keeps its own.
TEST_F(StageSkeletonTest, TheStageMotionListGoesInAtInitAndOutAtFree) {
    WriteStage();
    const auto* list = static_cast<const StageMotionList*>(QTX_GetDataDllSymbol("header_stg13"));
    ASSERT_NE(list, nullptr);
    for (bool filled : {false, true}) {
        SCOPED_TRACE(filled);
        VxMotion theirs{};
        if (filled) CharacterMotionTable[86] = {86, 5, &theirs};
        Init();
        if (filled) {
            EXPECT_EQ(CharacterMotionTable[86].motion, &theirs);
            EXPECT_EQ(CharacterMotionTable[86].nodeCount, 5);
        } else {
            EXPECT_EQ(CharacterMotionTable[86].motion, list[0].motion);
            EXPECT_NE(CharacterMotionTable[86].motion, nullptr);
            EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
        }
        Free();
        EXPECT_EQ(CharacterMotionTable[86].motion, filled ? &theirs : nullptr);
        ResetCharacterTables();
    }
}

// A particle core that already runs is not made again; the free frees it all
// the same.
TEST_F(StageSkeletonTest, AnExistingParticleCoreIsKeptAndFreed) {
    WriteStage();
    CreateParticleCoreTask();
    Task* before = ParticleCoreTaskPtr;
    ASSERT_NE(before, nullptr);
    Init();
    EXPECT_EQ(ParticleCoreTaskPtr, before);
    EXPECT_EQ(CountTasks(1, "ParticleCoreTask"), 1);
    RunStageFree();
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(CountTasks(1, "ParticleCoreTask"), 0);
    FreeAllTasks();
    SweepDeferredFree(1);
}

// Without the fog file the fog data is zeroed with its far distance 100,000;
// with it, the file's colour and distance.
TEST_F(StageSkeletonTest, AMissingFogFileGivesZeroedFogFarAway) {
    WriteStage();
    Init();
    EXPECT_EQ(StageFrameNow.fog.colour & 0xFFFFFFu, fixture::kStage13FogColour);
    EXPECT_EQ(StageFrameNow.fog.farDistance, fixture::kStage13FogFar);
    Free();
    std::filesystem::remove(Data() + "/stg13_fog.bin");
    Init();
    EXPECT_EQ(StageFrameNow.fog.colour, 0u);
    EXPECT_EQ(StageFrameNow.fog.flags, 0u);
    EXPECT_EQ(StageFrameNow.fog.nearDistance, 0.0f);
    EXPECT_EQ(StageFrameNow.fog.farDistance, 100000.0f);
    Free();
}

// The music: a demo (one or two players) requests the demo track and makes no
// "BgmStart"; one player requests the stage's track; two players without a
// demo request nothing and make the "BgmStart" task.
TEST_F(StageSkeletonTest, TheMusicFollowsTheDemoAndThePlayerCount) {
    WriteStage();
    struct Case {
        uint8_t demo, twoPlayer;
        const char* track;  // null: no request
        int musicTasks;
    } const cases[] = {{1, 0, fixture::kStage13DemoMusic, 0},
                       {1, 1, fixture::kStage13DemoMusic, 0},
                       {0, 0, fixture::kStage13Music, 0},
                       {0, 1, nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.demo) + " " + std::to_string(c.twoPlayer));
        DemoMode = c.demo;
        TwoPlayerMode = c.twoPlayer;
        SetBgm("");
        ResetSoundCallRecord();
        Init();
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.track != nullptr ? 1 : 0);
        if (c.track != nullptr) {
            EXPECT_EQ(CurrentBgmName(), c.track);
        }
        EXPECT_EQ(CountTasks(0, "BgmStart"), c.musicTasks);
        Free();
    }
}

// Two players: the "_2p" set files and the draw distance x 0.75.
TEST_F(StageSkeletonTest, TwoPlayersReadTheirSetFilesAndSeeLessFar) {
    WriteStage();
    // The two-player files: three rings only.
    std::vector<fixture::SetEntrySpec> rings;
    for (int i = 0; i < 3; ++i) rings.push_back({0, {0, 0, 0}, {float(100 * i), 10.0f, 0.0f}, {0, 0, 0}});
    tree_.Write("resource/gd_PC/set0013_2p_s.bin", fixture::SetFileBytes(rings));
    tree_.Write("resource/gd_PC/set0013_2p_u.bin", fixture::SetFileBytes({}));
    auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0013"));
    ASSERT_NE(land, nullptr);
    struct Case {
        uint8_t twoPlayer;
        int placements;
        float drawDistance;
    } const cases[] = {{0,
                        fixture::kStage13PlacementCount + fixture::kStage13TruckPlacementCount +
                            fixture::kStage13TrafficPlacementCount + fixture::kStage13StreetPlacementCount +
                            fixture::kStage13HammerPlacementCount + fixture::kStage13ModulePlacementCount +
                            fixture::kStage13PosterPlacementCount + fixture::kStage13FixturesPlacementCount +
                            fixture::kStage13BoardPlacementCount + fixture::kStage13BarPlacementCount,
                        3000.0f},
                       {1, 3, 2250.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.twoPlayer));
        TwoPlayerMode = c.twoPlayer;
        Init();
        EXPECT_EQ(SetObjectSlotsInUse, c.placements);
        EXPECT_EQ(land->drawDistance, c.drawDistance);
        Free();
    }
}

// The visibility map's colour table by player count: the frame asks the stage
// for the two-player table in two-player play. Stage 13's own tables are the
// same for both, so a frame of stage 13's values with two different tables
// shows the choice: the map's two colours give the one-player groups alone,
// the two-player groups in two-player play.
constexpr uint32_t kColourA = 0x102030, kColourB = 0x405060;
const LandVisibilityColour kOnePlayerColours[] = {{kColourA, 0x1}, {kColourB, 0x4}};
const LandVisibilityColour kTwoPlayerColours[] = {{kColourA, 0x2}, {kColourB, 0x8}};
const char* TestVisibilityPicture() { return "vis13.bmp"; }
const LandVisibilityColour* TestVisibilityColours(bool twoPlayers, int32_t* rows) {
    *rows = 2;
    return twoPlayers ? kTwoPlayerColours : kOnePlayerColours;
}

TEST_F(StageSkeletonTest, TwoPlayersReadTheTwoPlayerColourTable) {
    WriteStage();
    fixture::VisibilityBmpSpec bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.palette = {kColourA, kColourB};
    bmp.pixels = {0, 1, 0, 1};
    tree_.Write("resource/gd_PC/vis13.bmp", fixture::WriteVisibilityBmp(bmp));
    StageFrame frame = Stg13Frame();
    frame.visibilityPicture = TestVisibilityPicture;
    frame.visibilityColours = TestVisibilityColours;
    // The centres of the map's two columns.
    const float z = frame.visibilityOrigin.z - 0.5f * frame.visibilityCell.z;
    const float xA = frame.visibilityOrigin.x + 0.5f * frame.visibilityCell.x;
    const float xB = frame.visibilityOrigin.x + 1.5f * frame.visibilityCell.x;
    struct Case {
        uint8_t twoPlayer;
        uint32_t a, b;
    } const cases[] = {{0, 0x1, 0x4}, {1, 0x2, 0x8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.twoPlayer));
        TwoPlayerMode = c.twoPlayer;
        ASSERT_TRUE(RunStageInit(frame));
        EXPECT_TRUE(LandVisibilityMapLoaded());
        EXPECT_EQ(LandVisibilityAt(0xFFFF0000u, xA, z), c.a);
        EXPECT_EQ(LandVisibilityAt(0xFFFF0000u, xB, z), c.b);
        Free();
        EXPECT_FALSE(LandVisibilityMapLoaded());
    }
}

}  // namespace
