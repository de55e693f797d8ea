// Stage 48's module over the sample tree in two-player play: the compound's
// 89 rows with ten of them rings, the compound's motions, the land's draw
// distance 10,000, "BgmStart" (made in demos too) asking for the battle
// stream at step 0, frame 12 of the start and stopping the music before
// (the ordered sound calls), the lamps' and the beacon's tasks, the fog off
// and locked off for 600 steps until the free unlocks it, and the clip range
// found put back by the free.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/o_container.h"
#include "src/object/o_generic.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg48/stg48.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"

namespace {

class Stg48ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(48, &Stg48Mode, true);
    }
};

TEST_F(Stg48ModuleTest, InitAndFreeRunWithTheArenasValues) {
    vxSetClipRange(-2.0f, -9000.0f);
    ASSERT_TRUE(Start());
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 89u);
    const ObjectListRow& ring = SetObjectList->rows[0];
    for (int row : kStg48RingRows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(SetObjectList->rows[row].flags, 0x10);
        EXPECT_EQ(SetObjectList->rows[row].load, ring.load);
        EXPECT_EQ(SetObjectList->rows[row].level, 2);
    }
    // Of the compound's enemy rows only 56 and 82 stay; its own rows stay.
    for (int row : {56, 82}) EXPECT_NE(SetObjectList->rows[row].load, ring.load) << row;
    EXPECT_STREQ(SetObjectList->rows[82].name, "E GOLD");
    EXPECT_STREQ(SetObjectList->rows[69].name, "HASHIRA");
    EXPECT_EQ(SetObjectList->rows[69].rangeSquared, 1000000.0f);
    EXPECT_STREQ(SetObjectList->rows[76].name, "OIL");
    // The compound's second containers: the common boxes.
    EXPECT_EQ(SetObjectList->rows[86].load, &ObjectContWood);
    EXPECT_EQ(SetObjectList->rows[87].load, &ObjectContIron);
    EXPECT_EQ(SetObjectList->rows[88].load, &SolidBox);
    // The compound's motions.
    for (int id : {86, 189}) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 33) << id;
    }
    ASSERT_NE(CurrentLandTable, nullptr);
    EXPECT_EQ(CurrentLandTable->drawDistance, 10000.0f);
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 0);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &stg48::ArenaLampDisplay);
    EXPECT_EQ(bg->display3, &stg48::ArenaLampGlowDisplay);
    Task* beacon = stagetest::FindTask(0, "BgExec2");
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->sortedDisplay, &stg48::ArenaBeaconDisplay);
    // The fog off and locked off, for 600 steps.
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(vxFogSettings.lock, 1);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    EXPECT_EQ(vxFogSettings.lock, 1);
    UnloadStage();
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(vxClipNear, 2.0f);
    EXPECT_EQ(vxClipFar, 9000.0f);
    for (int id : {86, 189}) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
}

// "BgmStart" in play while both players hold the start pose: below step 0,
// frame 12 the music is stopped; at it the music fades in and the battle
// stream is asked for; above it, or out of the pose, nothing.
TEST_F(Stg48ModuleTest, TheBattleStreamIsAskedForAtStepZeroFrameTwelve) {
    ASSERT_TRUE(Start());
    Task* music = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    const int16_t savedState = SequenceState;
    SequenceState = 16;
    struct Case {
        int32_t step, frame;
        bool posed;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {-1, 40, true, {"StopBgm"}}, {0, 11, true, {"StopBgm"}}, {0, 12, true, {"FadeInBgm", "RequestBgm"}},
        {0, 13, true, {}},           {1, 0, true, {}},           {0, 12, false, {}},
        {0, 5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << ", " << c.frame << (c.posed ? " posed" : " free"));
        for (int p = 0; p < 2; ++p) PlayerObjectWorks[p]->action = c.posed ? kPlayerActionScriptedPose : 1;
        PoseEffect2PPhase = c.step;
        PoseEffect2PFrame = c.frame;
        ResetSoundCallRecord();
        music->exec(music);
        // The music calls in their order (a request plays the stream itself).
        std::vector<std::string> calls;
        for (const std::string& call : SoundCallSequence())
            if (call == "FadeInBgm" || call == "RequestBgm" || call == "StopBgm") calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
    }
    SequenceState = savedState;
    UnloadStage();
}

// A demo makes "BgmStart" too.
TEST_F(Stg48ModuleTest, ADemoMakesTheMusicStarterToo) {
    DemoMode = 1;
    ASSERT_TRUE(Start());
    EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), 1);
    UnloadStage();
    DemoMode = 0;
}

}  // namespace
