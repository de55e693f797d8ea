// The hero's truck demo through the front end ("demo:stg13:1:c0:own") over the
// sample tree, as a user starting the program with it would see: the truck
// wakes when the hero passes its placement beside the start, chases him
// along its route over the crest, stays behind him, and crashes at its route's
// end; the truck's state changes are said in the debug output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/frontend/advertise.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/stg13.h"
#include "src/stg13/truck.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_truck.h"

namespace {

std::vector<std::string> gLines;
void Capture(const char* text, void*) { gLines.emplace_back(text); }

int Count(const char* what) {
    int n = 0;
    for (const std::string& l : gLines)
        if (l.find(what) != std::string::npos) ++n;
    return n;
}

TEST(Stg13TruckDemoTest, TheTruckChasesTheHeroOverTheCrestAndCrashesAtItsRoutesEnd) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    ASSERT_EQ(LoadDataModule(), 1);
    gLines.clear();
    win::SetDebugOutputSink(&Capture, nullptr);
    ASSERT_TRUE(stagetest::EnterFrontEndWithScript("demo:stg13:1:c0:own"));

    bool played = false, left = false, woke = false, crashed = false, leapt = false, behind = true;
    float wokeX = 0.0f, crashX = 0.0f, heroMaxX = -1e9f;
    int frames = 0;
    for (int frame = 0; frame < 4000 && !left && frames < fixture::kStage13TruckDemoFrames; ++frame) {
        stagetest::MainFrame();
        const bool inPlay = GameMainState == MainStatePlay && CurrentMode == &Stg13Mode && StageFrameNow.built;
        if (inPlay && !played) played = true;
        if (played && !inPlay) left = true;
        if (!inPlay) continue;
        ++frames;
        const ObjectWork* hero = PlayerObjectWorks[0];
        if (hero != nullptr) heroMaxX = std::fmax(heroMaxX, hero->pos.x);
        const Task* truck = CurrentTruck;
        if (truck == nullptr || truck->objectWork == nullptr || TruckWorkOf(truck) == nullptr) continue;
        const ObjectWork* t = truck->objectWork;
        if (!woke) {
            woke = true;
            wokeX = t->pos.x;
        }
        leapt = leapt || TruckWorkOf(truck)->height > 1.0f;
        if (t->action == kTruckCrashed && !crashed) {
            crashed = true;
            crashX = t->pos.x;
        }
        if (!crashed && hero != nullptr && t->pos.x > hero->pos.x + 50.0f) behind = false;
    }
    EXPECT_TRUE(played);
    EXPECT_TRUE(woke);
    // On segment 1: route point 1 less half the axles' spread (29.7 and 171.72 behind it).
    const float step = (fixture::kStage13TruckRouteEnd - fixture::kStage13TruckRouteStart) /
                       float(fixture::kStage13TruckRoutePoints - 1);
    EXPECT_NEAR(wokeX, fixture::kStage13TruckRouteStart + step - (29.7f + 171.72f) / 2.0f, 0.5f);
    EXPECT_TRUE(leapt) << "over the crest";
    EXPECT_TRUE(behind) << "the truck stays behind the hero";
    EXPECT_TRUE(crashed);
    // Past the route's end: its reference point, 100.71 ahead of its middle, beyond the last point.
    EXPECT_GE(crashX + (29.7f + 171.72f) / 2.0f, fixture::kStage13TruckRouteEnd - 0.5f);
    EXPECT_LE(heroMaxX, 2610.0f) << "the hero stays on the road";
    EXPECT_GT(heroMaxX, crashX);
    EXPECT_EQ(Count("stage 13 truck: awake"), 1);
    EXPECT_EQ(Count("stage 13 truck: crashed"), 1);

    win::SetDebugOutputSink(nullptr, nullptr);
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    FreePlayerCommon();
    ClearFrontEndScript();
    ReleaseDataModule();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
