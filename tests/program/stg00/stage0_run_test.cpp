// Playing a stage mode by its name from the scripted front end ("mode:NAME"),
// and the stage session loading it in place of the mode of the stage number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "port/vx_math.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stg00/stg00.h"
#include "src/kernel/task.h"
#include "support/play_session.h"
#include "support/resource_tree.h"
#include "tools/fixture/mode_files.h"

namespace {

TEST(FrontEndModeScript, ParsesTheModeNameTheStageItPlaysAsAndTheFrames) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        int32_t stage, after;
    };
    const Case cases[] = {
        {"mode:stg00", true, "stg00", 0, 60},
        {"mode:stg00:7", true, "stg00", 0, 7},
        {"mode:stg39:0", true, "stg39", 39, 0},
        {"mode:boss_brute", true, "boss_brute", 60, 60},   // a boss mode plays as its boss stage
        {"mode:boss_brutes", true, "boss_brutes", 0, 60},  // not "stgNN" nor a boss: stage 0
        {"mode:stg5", true, "stg5", 0, 60},
        {"mode:abcdefghijklmno", true, "abcdefghijklmno", 0, 60},  // 15 characters
        {"mode:abcdefghijklmnop", false, "", 0, 0},                // 16
        {"mode", false, "", 0, 0},
        {"mode:", false, "", 0, 0},
        {"mode::5", false, "", 0, 0},
        {"mode:stg00:x", false, "", 0, 0},
        {"mode:stg00:1:2", false, "", 0, 0},
        {"mode:../stg00", false, "", 0, 0},
        {"mode:stg 00", false, "", 0, 0},
        {"demo:stg00", true, "stg00", 0, 60},  // the same fields, in demo playback
        {"demo:stg12:3", true, "stg12", 12, 3},
        {"demo:", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        FrontEndScript s;
        s.kind = FrontEndScript::Title;
        s.value = -5;
        const bool ok = ParseFrontEndScript(c.text, &s);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(s.kind, c.text[0] == 'd' ? FrontEndScript::Demo : FrontEndScript::Mode) << c.text;
            EXPECT_STREQ(s.modeName, c.name) << c.text;
            EXPECT_EQ(s.value, c.stage) << c.text;
            EXPECT_EQ(s.afterFrames, c.after) << c.text;
        } else {
            EXPECT_EQ(s.kind, FrontEndScript::Title) << c.text;  // untouched
            EXPECT_EQ(s.value, -5) << c.text;
        }
    }
}

class NamedStageModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        for (Task*& t : PlayerTasks) t = nullptr;
        PlayerCharacter[0] = PlayerCharacter[1] = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        tree_.WriteData("stg00D.REL", fixture::ModeDataFile(0x100));
        tree_.WriteData("stg19D.REL", fixture::ModeDataFile(0x100));
    }
    void TearDown() override {
        UnloadStageMode();
        testplay::ResetPlaySession();
    }
    testtree::ResourceTree tree_;
};

// The name stands in for the mode of its own stage number only; every other
// stage, and stage 0 without a name, keeps the stage-number rules (stages
// below 2 are the garden).
TEST_F(NamedStageModeTest, LoadsTheNamedModeForItsStageOnly) {
    struct Case {
        const char* what;
        const char* name;  // null: none set
        int16_t namedStage, stage;
        int16_t stageAfter;
        bool loadsStage0;
    };
    const Case cases[] = {
        {"named stage 0", "stg00", 0, 0, 0, true},
        {"another stage loads by number", "stg00", 0, 19, 19, false},
        {"name for another stage", "stg00", 19, 0, 90, false},
        {"no name", nullptr, 0, 0, 90, false},
        {"name too long is none", "abcdefghijklmnop", 0, 0, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetNamedStageMode(c.name, c.namedStage);
        CurrentStage = c.stage;
        const bool loaded = LoadStageMode();
        EXPECT_EQ(CurrentStage, c.stageAfter);
        if (c.loadsStage0) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(StageModeLoaded());
            EXPECT_EQ(CurrentMode, &Stg00Mode);
        } else {
            EXPECT_NE(CurrentMode, &Stg00Mode);
        }
        UnloadStageMode();
        if (CurrentModeRow != nullptr) FreeCurrentMode();
    }
    SetNamedStageMode("stg00", 0);
    EXPECT_STREQ(NamedStageMode(), "stg00");
    ResetStageSession();
    EXPECT_STREQ(NamedStageMode(), "");
}

}  // namespace
