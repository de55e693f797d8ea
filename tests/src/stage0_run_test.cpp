// Playing a stage mode by its name from the scripted front end ("mode:NAME"),
// the stage session loading it in place of the mode of the stage number, and
// the camera stand-in's default view that shows a started stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "port/vx_math.h"
#include "src/advertise.h"
#include "src/camera.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/stg00.h"
#include "src/task.h"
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
        {"mode:boss_brute", true, "boss_brute", 0, 60},  // not "stgNN": plays as stage 0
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
        tree_.WriteData("stg13D.REL", fixture::ModeDataFile(0x100));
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
        {"another stage loads by number", "stg00", 0, 13, 13, false},
        {"name for another stage", "stg00", 13, 0, 90, false},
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

// A started stage is seen from the stand-in's default view: the eye at
// (0, 400, 900) looking at the origin, and the land manager's viewers there,
// facing the origin too.
TEST(DefaultCameraView, StartCameraPutsTheViewOverTheStageInForce) {
    vxResetMatrixStack();
    for (LandViewCamera& v : LandViewCameras) v = {};
    const int32_t applied = DefaultCameraViewApplied;
    CurrentStage = 0;
    StartCamera(1);
    EXPECT_EQ(DefaultCameraViewApplied, applied + 1);

    const float eyeY = 400.0f, eyeZ = 900.0f;
    const float distance = std::sqrt(eyeY * eyeY + eyeZ * eyeZ);
    struct Case {
        const char* what;
        VxVector world, view;  // the point and where the view puts it
    };
    const Case cases[] = {
        {"the eye", {0, eyeY, eyeZ}, {0, 0, 0}},
        {"the origin, straight ahead", {0, 0, 0}, {0, 0, -distance}},
        // A point right of the origin stays right of the view axis.
        {"right of the origin", {100, 0, 0}, {100, 0, -distance}},
        // A point above the origin on the line of sight's normal plane: up.
        {"above on the normal plane", {0, 100 * eyeZ / distance, -100 * eyeY / distance}, {0, 100, -distance}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxVector out{};
        vxTransformPoint(vxCurrentMatrix(), &out, &c.world);
        EXPECT_NEAR(out.x, c.view.x, 0.05f);
        EXPECT_NEAR(out.y, c.view.y, 0.05f);
        EXPECT_NEAR(out.z, c.view.z, 0.05f);
    }

    for (const LandViewCamera& viewer : LandViewCameras) {
        EXPECT_EQ(viewer.pos.x, 0.0f);
        EXPECT_EQ(viewer.pos.y, eyeY);
        EXPECT_EQ(viewer.pos.z, eyeZ);
        // The land manager turns the forward axis (0, 0, -1) by y, then x.
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateY(&m, viewer.ang.y);
        vxRotateX(&m, viewer.ang.x);
        const VxVector ahead{0, 0, -1};
        VxVector dir{};
        vxTransformVector(&ahead, &dir, &m);
        EXPECT_NEAR(dir.x, 0.0f, 1e-3f);
        EXPECT_NEAR(dir.y, -eyeY / distance, 1e-3f);
        EXPECT_NEAR(dir.z, -eyeZ / distance, 1e-3f);
    }
}

}  // namespace
