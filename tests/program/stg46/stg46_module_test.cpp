// Stage 46's module over the sample tree in two-player play: the later
// modules' step order with the music after the lights, the 100-row list
// with its rings, swarms and light, the 12 stage motions and the object
// hooks given back by the free, the underwater fog per viewport (viewports
// 2 and 3 change nothing), the waterfall's volume and its silence beyond
// 250, the swarms' sizes (Z angle 0 none, 100 cut to 64), a still swarm's
// bob between a third and the whole of its height, and the butterflies as
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg46/stg46.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage18.h"
#include "tools/fixture/sample_stage46.h"

namespace {

constexpr int16_t kStg46SequencePlay = 16;

class Stg46ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(46, &Stg46Mode, true);
    }
    // The start's poses played out in the play sequence (the time stop
    // holds the objects and the mode's exec until they end).
    static void PlayPastThePoses() {
        SequenceState = kStg46SequencePlay;
        for (int i = 0; i < 400 && stagetest::FindTask(0, "PoseEffect2PStartMan") != nullptr; ++i)
            stagetest::StageFrames(1);
        ASSERT_EQ(stagetest::FindTask(0, "PoseEffect2PStartMan"), nullptr);
        stagetest::StageFrames(2);
    }
    // The placed swarms (both rows), west to east.
    static std::vector<Task*> Swarms() {
        std::vector<Task*> out;
        for (int level = 0; level < 8; ++level)
            for (const char* name : {"BUTTERFLY", "BUTTERFLY_F"})
                for (Task* t : stagetest::Tasks(level, name))
                    if (t->exec == &ObjectButterflyExec) out.push_back(t);
        std::sort(out.begin(), out.end(), [](Task* a, Task* b) { return a->objectWork->pos.x < b->objectWork->pos.x; });
        return out;
    }
};

// The later modules' order: steps 1 to 7, the music (17) after the lights,
// then 8 to 16, 18 and 19; the free's ten steps.
TEST_F(Stg46ModuleTest, InitAndFreeRunInTheModuleOrderAndGiveBackWhatTheyTook) {
    const uint32_t lockBefore = uint32_t(vxFogSettings.lock);
    ASSERT_TRUE(Start());
    std::vector<std::string> want;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19})
        want.push_back("init " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    // The list: 100 rows, the fourteen rings, the lagoon's own three.
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 100u);
    const TaskCallback ring = SetObjectList->rows[0].load;
    for (int row : kStg46RingRows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(SetObjectList->rows[row].load, ring);
        EXPECT_EQ(SetObjectList->rows[row].flags, 0x10);
    }
    EXPECT_EQ(SetObjectList->rows[82].load, &stg46::ObjectButterfly);
    EXPECT_EQ(SetObjectList->rows[82].rangeSquared, 90000.0f);
    EXPECT_EQ(SetObjectList->rows[99].load, &stg46::ObjectButterfly);
    EXPECT_EQ(SetObjectList->rows[99].rangeSquared, 360000.0f);
    EXPECT_EQ(SetObjectList->rows[98].load, &stg46::ObjectLighting);
    EXPECT_EQ(SetObjectList->rows[37].rangeSquared, 640000.0f);
    EXPECT_EQ(SetObjectList->rows[94].rangeSquared, 16000000.0f);
    for (int row : {58, 59}) {
        EXPECT_EQ(SetObjectList->rows[row].flags, 0x0005) << row;
        EXPECT_EQ(SetObjectList->rows[row].rangeSquared, 6250000.0f) << row;
    }
    // The coast's own objects, not the placeholder.
    for (int row : {62, 66, 68, 69, 71, 78, 81, 87, 97}) {
        SCOPED_TRACE(row);
        EXPECT_NE(SetObjectList->rows[row].load, &PlaceholderObjectExec) << SetObjectList->rows[row].name;
    }
    EXPECT_STREQ(SetObjectList->rows[62].name, "WIND");
    for (int id : kStg46MotionIds) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, kStg46MotionNodes) << id;
    }
    for (int slot : {0, 1, 2, 3, 4, 7, 9}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(stagetest::CountTasks(0, "FogExec"), 1);
    EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
    {
        stagetest::UndrawnFrames undrawn;
        ASSERT_NO_FATAL_FAILURE(PlayPastThePoses());
        stagetest::StageFrames(600);
    }
    Task* bg2 = stagetest::FindTask(2, "Bg2Exec");
    Task* bg3 = stagetest::FindTask(2, "Bg3Exec");
    ASSERT_NE(bg2, nullptr);
    ASSERT_NE(bg3, nullptr);
    EXPECT_EQ(stagetest::CountTasks(2, "Bg2Exec"), 1);
    EXPECT_EQ(bg2->objectWork->pos.x, -438.0f);
    EXPECT_EQ(bg3->objectWork->pos.x, -500.0f);
    EXPECT_EQ(bg3->objectWork->pos.z, 1450.0f);
    // The exec-setup ran once and left the mode task's exec empty.
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &EmptyFunction);
    StageStepLog().clear();
    UnloadStage();
    std::vector<std::string> freed;
    for (int n = 1; n <= 10; ++n) freed.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), freed);
    for (int id : kStg46MotionIds) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    for (int slot : {0, 1, 2, 3, 4, 7, 9}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(uint32_t(vxFogSettings.lock), lockBefore);
    EXPECT_EQ(LandVisibilityMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(LandVisibilityMask[1], 0xFFFFFFFFu);
    EXPECT_EQ(stagetest::CountLiveTasks("BgClip"), 0);
    EXPECT_EQ(stagetest::CountLiveTasks("FogExec"), 0);
    // No block left (the swarms' nodes among them).
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// "BgClip" gives each viewport the coast's area code of its own camera's
// eye. The codes, worked from the coast's area table (the first test that
// holds): z < 460 and x > 610: 0x100000; z < 460: 0x2; x < -250: 0x800;
// x > 750: 0x1000; x < 137 and z < 1100: 0x200000; y < 120: 0x200000;
// not 137 < x < 263, or z >= 1453: 0x400; z < 1200: 0x400000; y < 190:
// 0x400000; else 0x400.
TEST_F(Stg46ModuleTest, BgClipGivesEachViewportTheAreaCodeOfItsOwnCamera) {
    ASSERT_TRUE(Start());
    ASSERT_NE(CameraStates[0], nullptr);
    ASSERT_NE(CameraStates[1], nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    Task* clip = stagetest::FindTask(0, "BgClip");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->exec, nullptr);
    struct Place {
        VxVector eye;
        uint32_t code;
    };
    const Place places[] = {
        {{700.0f, 200.0f, 300.0f}, 0x100000u},  {{0.0f, 200.0f, 300.0f}, 0x2u},
        {{611.0f, 200.0f, 459.0f}, 0x100000u},  {{610.0f, 200.0f, 459.0f}, 0x2u},
        {{-400.0f, 200.0f, 800.0f}, 0x800u},    {{800.0f, 200.0f, 800.0f}, 0x1000u},
        {{0.0f, 200.0f, 900.0f}, 0x200000u},    {{200.0f, 100.0f, 1300.0f}, 0x200000u},
        {{137.0f, 200.0f, 1300.0f}, 0x400u},    {{200.0f, 200.0f, 1500.0f}, 0x400u},
        {{200.0f, 200.0f, 1150.0f}, 0x400000u}, {{200.0f, 150.0f, 1300.0f}, 0x400000u},
        {{200.0f, 250.0f, 1300.0f}, 0x400u},    {{137.0f, 200.0f, 1000.0f}, 0x400u},
    };
    const size_t n = std::size(places);
    // Viewport 0 at each place, viewport 1 at another of a different code.
    for (size_t i = 0; i < n; ++i) {
        const Place& a = places[i];
        const Place* b = nullptr;
        for (size_t k = 1; k < n && b == nullptr; ++k)
            if (places[(i + k) % n].code != a.code) b = &places[(i + k) % n];
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(testing::Message() << "viewport 0 at (" << a.eye.x << ", " << a.eye.y << ", " << a.eye.z
                                        << "), viewport 1 at (" << b->eye.x << ", " << b->eye.y << ", " << b->eye.z
                                        << ")");
        CameraStates[0]->eye = a.eye;
        CameraStates[1]->eye = b->eye;
        LandVisibilityMask[0] = LandVisibilityMask[1] = 0x12345678u;
        clip->exec(clip);
        EXPECT_EQ(LandVisibilityMask[0], a.code);
        EXPECT_EQ(LandVisibilityMask[1], b->code);
        // The same places the other way round.
        CameraStates[0]->eye = b->eye;
        CameraStates[1]->eye = a.eye;
        clip->exec(clip);
        EXPECT_EQ(LandVisibilityMask[0], b->code);
        EXPECT_EQ(LandVisibilityMask[1], a.code);
    }
    UnloadStage();
}

// The hunt takes the fewer of eight rows and the rows the coast's hint
// table holds before its end row: its eight, or five when the end row is
// moved up to row 5.
TEST_F(Stg46ModuleTest, TheHuntTakesAtMostEightHintRowsAndNoMoreThanTheDataHolds) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(HuntHintRowCount, 8);
    UnloadStage();
    // The coast's table in the data module, its end row moved up to row 5.
    int32_t rows = 0;
    auto* table = const_cast<HuntHintRow*>(FindStageHuntHintRows(kStg46FurnishedBy, &rows));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(rows, 8);
    const int8_t kept = table[5].kind;
    table[5].kind = -1;
    const bool started = Start();
    const int32_t count = HuntHintRowCount;
    const HuntHintRow* taken = HuntHintRows;
    if (started) UnloadStage();
    table[5].kind = kept;
    ASSERT_TRUE(started);
    EXPECT_EQ(taken, table);
    EXPECT_EQ(count, 5);
}

// The coast's stream in play; the coast's demo stream in a demo.
TEST_F(Stg46ModuleTest, TheMusicIsTheCoastsStreamOrInADemoItsDemoStream) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(CurrentBgmName(), fixture::kStage18Music);
    UnloadStage();
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageDemo("stg46", 46, 0));
    EXPECT_EQ(DemoMode, 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage18DemoMusic);
    UnloadStage();
}

// Each viewport's camera against its area's water (west of the basin: 245;
// the basin's north: 180): the fog record (far 600) applied and unheld
// when the water reaches the eye or the view crosses it, else held off;
// viewports 2 and 3 leave the fog as it is.
TEST_F(Stg46ModuleTest, TheUnderwaterFogIsAppliedPerViewport) {
    ASSERT_TRUE(Start());
    ASSERT_NE(CameraStates[0], nullptr);
    ASSERT_NE(CameraStates[1], nullptr);
    struct Case {
        int viewport;
        VxVector eye;
        bool fogged;
    };
    const Case cases[] = {
        {0, {-400.0f, 200.0f, 800.0f}, true},  {1, {-400.0f, 300.0f, 800.0f}, false},
        {0, {-400.0f, 300.0f, 800.0f}, false}, {1, {-400.0f, 240.0f, 800.0f}, true},
        {0, {-400.0f, 245.0f, 800.0f}, true},  {1, {-400.0f, 245.3f, 800.0f}, true},
        {0, {-400.0f, 248.0f, 800.0f}, false}, {1, {0.0f, 170.0f, 1500.0f}, true},
        {0, {0.0f, 200.0f, 1500.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.viewport << " eye y " << c.eye.y << " z " << c.eye.z);
        // The other viewport's camera far above any water.
        CameraStates[c.viewport]->eye = c.eye;
        CameraStates[c.viewport]->angleX = 0;
        CameraStates[1 - c.viewport]->eye = {-400.0f, 900.0f, 800.0f};
        vxUnlockFog();
        vxFogSettings.enable = 0;
        vxFogSettings.end = 12345.0f;
        CurrentViewportIndex = c.viewport;
        stg46::FogDisplay(nullptr);
        if (c.fogged) {
            EXPECT_EQ(vxFogSettings.lock, 0);
            EXPECT_EQ(vxFogSettings.enable, 1);
            EXPECT_EQ(vxFogSettings.end, 600.0f);
        } else {
            EXPECT_EQ(vxFogSettings.lock, 1);
            EXPECT_EQ(vxFogSettings.enable, 0);
        }
    }
    // Viewports 2 and 3: under the water or not, nothing changes.
    for (int v : {2, 3}) {
        CameraStates[0]->eye = CameraStates[1]->eye = {-400.0f, 100.0f, 800.0f};
        vxUnlockFog();
        vxFogSettings.enable = 0;
        vxFogSettings.end = 12345.0f;
        CurrentViewportIndex = v;
        stg46::FogDisplay(nullptr);
        EXPECT_EQ(vxFogSettings.lock, 0) << v;
        EXPECT_EQ(vxFogSettings.enable, 0) << v;
        EXPECT_EQ(vxFogSettings.end, 12345.0f) << v;
    }
    CurrentViewportIndex = 0;
    UnloadStage();
}

// trunc((150 - d) x 0.7 - 75) with d the distance less 100, silent beyond
// 250 (values worked by hand).
TEST_F(Stg46ModuleTest, TheFallsVolumeFallsWithDistanceAndEndsAt250) {
    struct Case {
        float distance;
        bool heard;
        int32_t volume;
    };
    const Case cases[] = {
        {33.0f, true, 76},   {105.0f, true, 26}, {175.0f, true, -22}, {249.0f, true, -74},
        {250.0f, true, -75}, {250.5f, false, 0}, {400.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        int32_t v = 9999;
        EXPECT_EQ(stg46::FallVolume(c.distance, &v), c.heard);
        if (c.heard) {
            EXPECT_EQ(v, c.volume);
        }
    }
}

// The fall task plays its effect while a camera is within 250 of the
// segment below it (and its mask shows the fall), not otherwise.
TEST_F(Stg46ModuleTest, TheFallIsSilentWhileBothCamerasAreBeyond250) {
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        ASSERT_NO_FATAL_FAILURE(PlayPastThePoses());
    }
    Task* fall = stagetest::FindTask(2, "Bg3Exec");
    ASSERT_NE(fall, nullptr);
    const VxVector top = fall->objectWork->pos;
    struct Case {
        uint32_t mask;
        float near0, near1;  // the cameras' distances straight out from the segment
        bool heard;
    };
    const Case cases[] = {
        {0x800u, 240.0f, 600.0f, true},  {0x400u, 600.0f, 249.0f, true}, {0x800u, 251.0f, 600.0f, false},
        {0x800u, 600.0f, 300.0f, false}, {0x1000u, 10.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << std::dec << " " << c.near0 << " " << c.near1);
        LandVisibilityMask[0] = LandVisibilityMask[1] = c.mask;
        // Level with the middle of the segment, out along x.
        CameraStates[0]->eye = {top.x + c.near0, top.y - 25.0f, top.z};
        CameraStates[1]->eye = {top.x, top.y - 25.0f, top.z + c.near1};
        ResetSoundCallRecord();
        CurrentViewportIndex = 0;
        stg46::Bg3Exec(fall);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectTimed"), c.heard ? 1 : 0);
    }
    UnloadStage();
}

// The sample's swarms: Z angle 0 none, 3 three, 100 cut to 64; a swarm
// whose X angle is 0 only bobs, between 0.334 s and s above its place.
TEST_F(Stg46ModuleTest, SwarmSizesAndAStillSwarmsBob) {
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        ASSERT_NO_FATAL_FAILURE(PlayPastThePoses());
    }
    const std::vector<Task*> swarms = Swarms();
    ASSERT_EQ(swarms.size(), 3u);
    EXPECT_EQ(stg46::SwarmCount(swarms[0]), 0);
    EXPECT_EQ(stg46::SwarmCount(swarms[1]), 3);
    EXPECT_EQ(stg46::SwarmCount(swarms[2]), 64);
    EXPECT_EQ(stg46::SwarmHead(swarms[0]), nullptr);
    Task* still = swarms[1];
    const VxVector at = still->objectWork->pos;
    const float s = still->objectWork->scale.x;
    ASSERT_EQ(s, 20.0f);
    for (ButterflyEntry* e = stg46::SwarmHead(still); e != nullptr; e = e->next) {
        EXPECT_GE(e->size, 2.0f);
        EXPECT_LT(e->size, 2.5f);
        EXPECT_GE(std::abs(e->heightRate), 32);
        EXPECT_LE(std::abs(e->heightRate), 47);
        for (int32_t rate : {e->pitchRate, e->yawRate}) {
            EXPECT_GE(std::abs(rate), 48);
            EXPECT_LE(std::abs(rate), 95);
            EXPECT_EQ(rate < 0, (std::abs(rate) & 1) != 0);
        }
        float low = 1e9f, high = -1e9f;
        const uint32_t saved = StageFrameCounter;
        for (uint32_t t = 0; t < 4096; ++t) {
            StageFrameCounter = t;
            MoveButterfly(e);
            EXPECT_EQ(e->position.x, at.x);
            EXPECT_EQ(e->position.z, at.z);
            low = std::min(low, e->position.y - at.y);
            high = std::max(high, e->position.y - at.y);
        }
        StageFrameCounter = saved;
        EXPECT_NEAR(low, 0.334f * s, 0.05f);
        EXPECT_NEAR(high, s, 0.05f);
    }
    UnloadStage();
}

// The swarm of three as drawn (blended over the black sky): the shot with
// it shows pixels of the sample variants' own colours (where the wings do not
// overlap) that the shot without it does not.
bool Stg46ButterflyColour(uint32_t c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    for (const auto& v : fixture::kStage46ButterflyColours)
        if (std::abs(r - v[0]) <= 12 && std::abs(g - v[1]) <= 12 && std::abs(b - v[2]) <= 12) return true;
    return false;
}

TEST_F(Stg46ModuleTest, TheButterfliesAreDrawn) {
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        ASSERT_NO_FATAL_FAILURE(PlayPastThePoses());
    }
    std::vector<Task*> swarms = Swarms();
    ASSERT_EQ(swarms.size(), 3u);
    const VxVector at = swarms[1]->objectWork->pos;
    // From just above the place, looking up at the swarm against the empty
    // sky (the floor out of the view).
    const VxVector eye{at.x, at.y + 2.0f, at.z - 30.0f}, look{0.0f, 0.5f, 1.0f};
    // The test's camera alone (the stage's cameras set aside), the fade clear.
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    // Every other swarm out of the shot.
    swarms[0]->sortedDisplay = &EmptyFunction;
    swarms[2]->sortedDisplay = &EmptyFunction;
    const std::vector<uint8_t> with = ShootFromTestCamera(eye, look);
    swarms[1]->sortedDisplay = &EmptyFunction;
    const std::vector<uint8_t> without = ShootFromTestCamera(eye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG46_PICTURES", {&with, &without});
    int coloured = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = Pixel(with, x, y), b = Pixel(without, x, y);
            if (a != b && Stg46ButterflyColour(a)) ++coloured;
        }
    EXPECT_GT(coloured, 200);
    UnloadStage();
}

}  // namespace
