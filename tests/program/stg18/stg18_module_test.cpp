// Stage 18's module over the sample tree: the init's and the free's steps
// with the stage's values (98 rows in the order and with the values of the
// list, the 10 motions of 62 nodes, the hooks 0-4, 7 and 9 filled and cleared
// only while unchanged, the hint count 8 and then -1, the fog off, the
// debris made once), "Bg2Exec" at its place on the first step of 600 headless
// steps above and below the water; the water by pixels (a camera exactly at
// the water level is under it; the sheets' frames 15-28 above and 0-14 below,
// each sheet only with its mask bits; the falls drawn over the sheets), the
// debris hidden in area 0x2 and in the basin box; and the ambient sound (the
// ordered sound calls: effect 10 only on frames divisible by 90 in the cove's
// box, effect 9 every frame elsewhere above the water, nothing under it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg18/debris.h"
#include "src/stg18/stg18.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage18.h"

namespace {

const char* const kStg18InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kStg18FreeSteps[11] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

// A hook of the test's own in a slot the stage would fill.
void Stg18TestHook() {}

class Stg18ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        for (auto& o : Stg18DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg18DataOverride) o = nullptr;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(18, &Stg18Mode);
    }
    // Viewport 0's camera at `eye`, level, and the mask of its area.
    static void PutCamera(const VxVector& eye) {
        CameraState* camera = CameraStates[0];
        ASSERT_NE(camera, nullptr);
        camera->eye = eye;
        camera->angleX = 0;
        Stage18BgClip(nullptr);
    }
    // The channel of `owner` sounding `effect`, or null.
    static const SoundChannel* ChannelOf(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if (c.owner == owner && c.effect == effect && c.state != 0) return &c;
        return nullptr;
    }
    // The "BgClip" task left without its step, so that a test's mask holds.
    static void HoldMask(uint32_t mask) {
        if (Task* clip = stagetest::FindTask(0, "BgClip")) clip->exec = &EmptyFunction;
        LandVisibilityMask[0] = mask;
    }
};

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
// The sheets' frames: above the water orange (red over blue), below blue.
bool Orange(uint32_t c) { return Red(c) > Blue(c) + 60; }
bool Bluish(uint32_t c) { return Blue(c) > Red(c) + 60; }

TEST_F(Stg18ModuleTest, InitAndFreeRunTheirStepsWithTheStagesValues) {
    CommonObjectHooks[3] = &Stg18TestHook;
    ASSERT_TRUE(Start());
    stagetest::ExpectStepLinesInOrder("stg18", "init", kStg18InitSteps, 1, 21);
    // The list: 98 rows of level 2; the stage's own rows with the list's
    // work flags, row flags and ranges.
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 98u);
    for (uint32_t i = 0; i < 98; ++i) EXPECT_EQ(SetObjectList->rows[i].level, 2) << i;
    struct Row {
        int index;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Row rows[] = {
        {0, "RING   ", 2, 0x10, 0.0f},        {51, "MODMOD ", 2, 0, 0.0f},
        {53, "EFLENSF0", 0x02, 2, 0.0f},      {56, "E GOLD", 2, 0x0004, 0.0f},
        {61, "KAME", 0x06, 1, 4000000.0f},    {62, "WIND", 0x0A, 0, 0.0f},
        {63, "SIDEWIND", 0x02, 0, 0.0f},      {64, "RING", 2, 0x10, 0.0f},
        {66, "PLANT2", 0x02, 0, 0.0f},        {67, "PLANT3", 0x02, 0, 0.0f},
        {68, "POOL", 0x02, 1, 640000.0f},     {69, "WARP", 0x02, 1, 1000000.0f},
        {70, "CANOE", 0x02, 0, 0.0f},         {71, "PALM", 0x02, 1, 640000.0f},
        {72, "SASA", 0x02, 1, 640000.0f},     {73, "LEAF", 0x02, 1, 360000.0f},
        {74, "FLOWER", 0x02, 1, 360000.0f},   {75, "CHIN", 0x02, 0, 0.0f},
        {76, "CHIN2", 0x02, 0, 0.0f},         {77, "CHIN3", 0x02, 0, 0.0f},
        {78, "TSUBO", 0x02, 1, 360000.0f},    {79, "RING", 2, 0x10, 0.0f},
        {80, "MINITSUBO", 0x03, 0, 0.0f},     {81, "FISH", 0x0A, 0, 0.0f},
        {82, "BUTTERFLY", 0x02, 1, 90000.0f}, {83, "LIGHT SW", 2, 0, 0.0f},
        {84, "RING", 2, 0x10, 0.0f},          {85, "STAKE", 0x02, 0, 0.0f},
        {86, "SHELF", 0x02, 0, 0.0f},         {87, "WPCONT", 0x02, 0, 0.0f},
        {89, "SG_ITEMBOX", 2, 1, 90000.0f},   {94, "GEMSTONE_F", 2, 0x85, 1000000.0f},
        {95, "ITEMBOX2_B", 2, 0x30, 0.0f},    {96, "G LIGHT SW", 2, 0, 0.0f},
        {97, "WARP_N", 0x02, 0, 0.0f},
    };
    for (const Row& r : rows) {
        const ObjectListRow& row = SetObjectList->rows[r.index];
        SCOPED_TRACE(r.index);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.range);
        EXPECT_NE(row.load, nullptr);
    }
    // The two warp rows share their load.
    EXPECT_EQ(SetObjectList->rows[69].load, SetObjectList->rows[97].load);
    // The 10 motions, each of 62 nodes.
    for (int id : {211, 212, 215, 182, 183, 184, 185, 186, 187, 86}) {
        ASSERT_NE(CharacterMotionAt(id), nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    // The hunt's eight rows and the 24 texts of "eh0018".
    ASSERT_NE(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, 8);
    EXPECT_NE(HuntHintText(23), nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    // The view starts with the fog off.
    EXPECT_EQ(vxFogSettings.enable, 0);
    // The stage's tasks: "BgClip" at level 0, "BgExec" at level 1 with the
    // water in its sorted pass, the debris once, no "Bg2Exec" before the
    // first step.
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->sortedDisplay, &Stage18WaterDisplay);
    EXPECT_EQ(Stage18BgTask, bg);
    EXPECT_EQ(stagetest::CountTasks(1, "MizugomiExec"), 1);
    EXPECT_EQ(stg18::Stage18DebrisTask, stagetest::FindTask(1, "MizugomiExec"));
    EXPECT_EQ(stagetest::CountTasks(2, "Bg2Exec"), 0);
    // The hooks: slot 3 kept the test's own, 0-2, 4, 7 and 9 the stage's.
    EXPECT_EQ(CommonObjectHooks[3], &Stg18TestHook);
    for (int slot : {0, 1, 2, 4, 7, 9}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    for (int slot : {5, 6, 8}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    UnloadStage();
    stagetest::ExpectStepLinesInOrder("stg18", "free", kStg18FreeSteps, 1, 11);
    EXPECT_EQ(CommonObjectHooks[3], &Stg18TestHook);
    for (int slot : {0, 1, 2, 4, 7, 9}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, -1);
    for (int id : {211, 212, 215, 182, 183, 184, 185, 186, 187, 86}) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
    EXPECT_EQ(stg18::Stage18DebrisTask, nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0xFFFFFFFFu);
}

// A hook slot that changed while the stage ran is left as it is by the free.
TEST_F(Stg18ModuleTest, TheFreeLeavesAHookThatChangedWhileTheStageRan) {
    ASSERT_TRUE(Start());
    CommonObjectHooks[7] = &Stg18TestHook;
    UnloadStage();
    EXPECT_EQ(CommonObjectHooks[7], &Stg18TestHook);
    EXPECT_EQ(CommonObjectHooks[9], nullptr);
}

// 600 steps with the player above the water and 600 below: "Bg2Exec" made
// on the first step at (-438, 320, 1450), once; the stage runs on.
TEST_F(Stg18ModuleTest, SixHundredStepsAboveAndBelowTheWaterMakeBg2ExecOnce) {
    for (bool below : {false, true}) {
        SCOPED_TRACE(below);
        ASSERT_TRUE(Start());
        if (below) {
            ObjectWork* p = PlayerObjectWorks[0];
            ASSERT_NE(p, nullptr);
            p->pos = {200.0f, fixture::kStage18SeaBedY + 5.0f, 100.0f};
        }
        int made = -1, most = 0;
        {
            stagetest::UndrawnFrames undrawn;
            for (int step = 0; step < 600; ++step) {
                stagetest::StageFrames(1);
                const std::vector<Task*> far = stagetest::Tasks(2, "Bg2Exec");
                most = std::max(most, int(far.size()));
                if (made < 0 && far.size() == 1u) {
                    made = step;
                    ASSERT_NE(far[0]->objectWork, nullptr);
                    EXPECT_EQ(far[0]->objectWork->pos.x, -438.0f);
                    EXPECT_EQ(far[0]->objectWork->pos.y, 320.0f);
                    EXPECT_EQ(far[0]->objectWork->pos.z, 1450.0f);
                    EXPECT_EQ(far[0]->sortedDisplay, &Stage18Bg2Display);
                }
            }
        }
        EXPECT_EQ(made, 0);
        EXPECT_EQ(most, 1);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_EQ(stagetest::CountTasks(1, "MizugomiExec"), 1);
        UnloadStage();
    }
}

// The water level of the view: a camera exactly at the level is under the
// water (the debris shows in the basin at 180); one unit above it (looking
// level, so that the view does not dip below) is above (the debris hides).
// In the sea's area 0x2 the debris hides under the water too, and in the
// basin box when player 0 stands in it.
TEST_F(Stg18ModuleTest, ACameraAtTheWaterLevelIsUnderTheWaterAndTheDebrisHidesWhereItShould) {
    ASSERT_TRUE(Start());
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    struct Case {
        VxVector eye;
        VxVector player;
        bool hidden;
        const char* what;
    };
    const Case cases[] = {
        {{200.0f, 180.0f, 1300.0f}, {500.0f, 185.0f, 1700.0f}, false, "at the basin's level"},
        {{200.0f, 181.0f, 1300.0f}, {500.0f, 185.0f, 1700.0f}, true, "one above the basin's level"},
        {{200.0f, 150.0f, 1300.0f}, {500.0f, 185.0f, 1700.0f}, false, "under the basin"},
        {{200.0f, 150.0f, 1300.0f}, {200.0f, 99.0f, 1000.0f}, true, "the player in the basin box"},
        {{200.0f, 150.0f, 1300.0f}, {200.0f, 100.0f, 1000.0f}, false, "the player above the basin box"},
        {{200.0f, 0.0f, 100.0f}, {200.0f, 10.0f, -500.0f}, true, "at the sea's level, area 0x2"},
        {{200.0f, -30.0f, 100.0f}, {200.0f, 10.0f, -500.0f}, true, "under the sea, area 0x2"},
        {{700.0f, -30.0f, 100.0f}, {200.0f, 10.0f, -500.0f}, false, "under the sea, area 0x100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->pos = c.player;
        PutCamera(c.eye);
        ShootFromTestCamera(c.eye, {0.0f, 0.0f, 1.0f});
        EXPECT_EQ(stg18::DebrisHidden(), c.hidden);
    }
    EXPECT_FALSE(Stage18EyeAboveWater(180.0f, 180.0f));
    EXPECT_TRUE(Stage18EyeAboveWater(181.0f, 180.0f));
    UnloadStage();
}

// The sea's sheet (mask bit 0x2) by pixels: seen from above it shows an
// above-water frame (15 + F mod 14, orange), from below an under-water frame
// (F mod 15, blue); with a mask without 0x2 it is not drawn (the sea bed or
// the clear shows). Frames F and F + 14 show the same above, F and F + 15
// below.
TEST_F(Stg18ModuleTest, TheSheetsShowTheirFramesAboveAndBelowOnlyWithTheirMaskBits) {
    ASSERT_TRUE(Start());
    const VxVector aboveEye{200.0f, 150.0f, -500.0f}, aboveLook{0.0f, -0.5f, 1.0f};
    const VxVector belowEye{200.0f, -30.0f, -250.0f}, belowLook{0.0f, 0.3f, 1.0f};
    const VxVector point{200.0f, 0.0f, -150.0f};
    auto shoot = [&](const VxVector& eye, const VxVector& look, uint32_t mask, uint32_t frame) {
        PutCamera(eye);
        HoldMask(mask);
        GlobalFrameCounter = frame;
        return PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, point);
    };
    const uint32_t saved = GlobalFrameCounter;
    const uint32_t a0 = shoot(aboveEye, aboveLook, 0x2u, 0), a1 = shoot(aboveEye, aboveLook, 0x2u, 1);
    const uint32_t a14 = shoot(aboveEye, aboveLook, 0x2u, 14);
    const uint32_t b0 = shoot(belowEye, belowLook, 0x2u, 0), b1 = shoot(belowEye, belowLook, 0x2u, 1);
    const uint32_t b15 = shoot(belowEye, belowLook, 0x2u, 15);
    const uint32_t aOff = shoot(aboveEye, aboveLook, 0x400u, 0), bOff = shoot(belowEye, belowLook, 0x400u, 0);
    GlobalFrameCounter = saved;
    EXPECT_TRUE(Orange(a0)) << std::hex << a0;
    EXPECT_TRUE(Orange(a1)) << std::hex << a1;
    EXPECT_TRUE(Bluish(b0)) << std::hex << b0;
    EXPECT_TRUE(Bluish(b1)) << std::hex << b1;
    // Each frame's green rises by 4 from the frame before.
    EXPECT_GT(Green(a1), Green(a0));
    EXPECT_GT(Green(b1), Green(b0));
    EXPECT_NEAR(Green(a14), Green(a0), 1) << std::hex << a14;
    EXPECT_NEAR(Green(b15), Green(b0), 1) << std::hex << b15;
    EXPECT_FALSE(Orange(aOff)) << std::hex << aOff;
    EXPECT_FALSE(Bluish(bOff)) << std::hex << bOff;
    UnloadStage();
}

// The sea's fall (with mask bit 0x2) is drawn over the sheet: where it hangs
// in front of the sheet the pixel is the sheet's orange lightened by the
// fall's quarter-alpha white; beside it the sheet alone.
TEST_F(Stg18ModuleTest, TheFallsAreDrawnOverTheSheets) {
    ASSERT_TRUE(Start());
    const VxVector eye{200.0f, 60.0f, -420.0f}, look{0.0f, -0.25f, 1.0f};
    PutCamera(eye);
    HoldMask(0x2u);
    const std::vector<uint8_t> f = ShootFromTestCamera(eye, look, 0xFF000000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG18_FALL_PPM", {&f});
    // A point of the sheet seen through the fall (on the line from the eye
    // through the fall's plane at z = -70, y = 5) and a point of the sheet
    // clear of the fall (x 200 + 120).
    const VxVector through{200.0f, 5.0f, -70.0f}, beside{330.0f, 0.0f, -200.0f};
    const uint32_t t = PixelOfWorldPoint(f, eye, look, through);
    const uint32_t s = PixelOfWorldPoint(f, eye, look, beside);
    EXPECT_TRUE(Orange(s)) << std::hex << s;
    EXPECT_GT(Green(t), Green(s) + 20) << std::hex << t << " " << s;
    EXPECT_GT(Blue(t), Blue(s) + 20) << std::hex << t << " " << s;
    UnloadStage();
}

// The ambient sound above the water, in the ordered sound calls: in the
// cove's box (-90..320, 860..1215) effect 10 comes only on frames divisible
// by 90, about one in four of them; elsewhere effect 9 every frame; under
// the water nothing. Each sounds at -20 (its channel's volume).
TEST_F(Stg18ModuleTest, TheAmbientSoundComesEveryFrameOrEveryNinetiethInTheCove) {
    ASSERT_TRUE(Start());
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    const uint32_t saved = GlobalFrameCounter;
    crt::srand(7);
    // In the cove, the camera above the basin's water.
    p->pos = {100.0f, 185.0f, 1000.0f};
    PutCamera({100.0f, 300.0f, 900.0f});
    StopAllSoundEffects();
    int plays = 0, offFrame = 0;
    for (uint32_t f = 0; f < 90u * 40u; ++f) {
        GlobalFrameCounter = f;
        ResetSoundCallRecord();
        Stage18BgExec(bg);
        const std::vector<std::string>& calls = SoundCallSequence();
        if (calls.empty()) continue;
        if (f % 90u != 0) ++offFrame;
        EXPECT_EQ(calls, (std::vector<std::string>{"PlaySoundEffect"})) << f;
        const SoundChannel* c = ChannelOf(SoundOwnerKey(bg), kStg18SeCove);
        ASSERT_NE(c, nullptr) << f;
        EXPECT_EQ(c->volumeOffset, -20) << f;
        StopAllSoundEffects();
        ++plays;
    }
    EXPECT_EQ(offFrame, 0);
    // 40 frames divisible by 90, each with chance 0.25.
    EXPECT_GE(plays, 3);
    EXPECT_LE(plays, 20);
    // On the shore: effect 9 every frame.
    p->pos = {200.0f, 10.0f, -500.0f};
    PutCamera({200.0f, 100.0f, -700.0f});
    for (uint32_t f = 0; f < 5; ++f) {
        GlobalFrameCounter = f;
        ResetSoundCallRecord();
        Stage18BgExec(bg);
        EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectTimed"})) << f;
        const SoundChannel* c = ChannelOf(SoundOwnerKey(bg), kStg18SeSurf);
        ASSERT_NE(c, nullptr) << f;
        EXPECT_EQ(c->volumeOffset, -20) << f;
    }
    // Under the sea: nothing.
    PutCamera({200.0f, -30.0f, 100.0f});
    ResetSoundCallRecord();
    Stage18BgExec(bg);
    EXPECT_TRUE(SoundCallSequence().empty());
    GlobalFrameCounter = saved;
    UnloadStage();
}

// Without its land table or its land list the stage is refused.
TEST_F(Stg18ModuleTest, RefusedWithoutItsLandTableOrItsLandList) {
    fixture::Stage18Leave leave;
    leave.landTable = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage18, leave, 18, "stg18", "objLandTable0018");
    leave = {};
    leave.landTexlist = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage18, leave, 18, "stg18", "texlist_landtx18");
}

}  // namespace
