// Stage 38's own work: the areas of the camera's position, the lower view
// edge under the water (a camera at 621 whose view dips under 620 keeps the
// under-water fog; one beyond z 360 never takes it), the fog switch with the
// motes shown only under water (by the fogged pixels), the beam fences
// (fence 1 takes the pad for 120 frames, fence 2 does not), the hums and the
// area message, and the object list's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/o_switch.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/water_debris.h"
#include "src/stg38/stg38.h"
#include "support/game_dir.h"
#include "tests/support/level_tasks.h"
#include "tests/support/model_scene.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/playersub.h"
#include "src/stagecommon/stage_skeleton.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"

namespace {

using stagetest::CountTasks;

constexpr double kPi = 3.14159265358979323846;

// ---- Areas ----

TEST(Stg38AreaTest, TheCameraPositionGivesItsArea) {
    struct Case {
        VxVector at;
        uint32_t area;
    } const cases[] = {
        {{0, 700, -1100.5f}, 0x1000}, {{0, 100, -1100}, 0x8},     {{0, 199, -701}, 0x8},   {{0, 200, -701}, 0x800},
        {{0, 100, -700}, 0x4},        {{0, 199, -351}, 0x4},      {{0, 100, -350}, 0x2},   {{0, 300, -451}, 0x800},
        {{0, 399, -450}, 0x2},        {{0, 400, -450}, 0x200000}, {{0, 559, 0}, 0x200000}, {{0, 560, 0}, 0x400000},
        {{0, 900, 500}, 0x400000},
    };
    for (const Case& c : cases) EXPECT_EQ(Stage38AreaAt(c.at), c.area) << c.at.x << " " << c.at.y << " " << c.at.z;
    CameraState* saved = CameraStates[0];
    const uint32_t savedMask = LandVisibilityMask[0];
    CameraState camera{};
    CameraStates[0] = &camera;
    camera.eye = {0, 100, -350};
    Stage38BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x2u);
    camera.eye = {0, 300, -451};
    Stage38BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x800u);
    EXPECT_EQ(Stage38PreviousMask, 0x2u);
    CameraStates[0] = saved;
    LandVisibilityMask[0] = savedMask;
}

// ---- The view's lower edge ----

// The lower edge one unit in front of the eye lies e = 240 / (320 /
// tan(0.6108118)) below the view's axis; turned by the X angle a (the
// camera's rotation about x) its height is p.y - e cos a + sin a.
double EdgeHeight(float y, int32_t angle) {
    const double e = 240.0 / (320.0 / std::tan(0.6108118));
    const double a = double(angle) / 65536.0 * 2.0 * kPi;
    return double(y) - e * std::cos(a) + std::sin(a);
}

TEST(Stg38ViewTest, TheLowerEdgeDipsOnlyWithinThreeAboveTheLevel) {
    CameraState* saved = CameraStates[0];
    CameraState camera{};
    CameraStates[0] = &camera;
    struct Case {
        float y;
        int32_t angle;
    } const cases[] = {
        {621.0f, 0},       {621.0f, -0x2000}, {621.0f, 0x2000}, {620.3f, 0},       {622.9f, -0x3000},
        {623.5f, -0x3000}, {619.5f, 0},       {620.0f, 0},      {621.0f, -0x1000},
    };
    for (const Case& c : cases) {
        camera.eye = {10, c.y, -200};
        camera.angleX = c.angle;
        const bool within = c.y >= 620.0f && c.y <= 623.0f;
        const bool dips = within && EdgeHeight(c.y, c.angle) < 620.0;
        EXPECT_EQ(ViewDipsBelow(620.0f), dips ? 1 : 0) << c.y << " " << c.angle;
    }
    // The cases that matter: a camera at 621 looking level does not dip, one
    // looking down by 45 degrees does; beyond 3 above never.
    camera.eye = {0, 621, 0};
    camera.angleX = -0x2000;
    EXPECT_EQ(ViewDipsBelow(620.0f), 1);
    camera.eye.y = 623.5f;
    EXPECT_EQ(ViewDipsBelow(620.0f), 0);
    CameraStates[0] = saved;
}

// ---- The fog switch ----

class Stg38FogTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
        savedControl_ = FogControl;
        savedDebris_ = Stage38DebrisTask;
        *Stage38UnderFog() = Record(0x2040A0u);
        *Stage38AboveFog() = Record(0xC08020u);
        Stage38FogState = 0;
        debris_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "debris");
        ASSERT_NE(debris_, nullptr);
        debris_->objectWork->action = 7;
        Stage38DebrisTask = debris_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stage38DebrisTask = savedDebris_;
        FogControl = savedControl_;
        CameraStates[0] = savedCamera_;
        vxFogSettings.enable = 0;
        vxApplyFog();
        ModelScene::TearDown();
    }
    static FogData Record(uint32_t colour) {
        FogData d{};
        d.colour = colour;
        d.farDistance = 2.0f;  // full fog well before the quad 5 in front
        return d;
    }
    // One switch at a camera place and a white quad drawn 5 in front with the
    // fog the manager's record gives: the pixel at the centre.
    uint32_t SwitchAndDraw(VxVector eye, int32_t angleX = 0) {
        camera_.eye = eye;
        camera_.angleX = angleX;
        Stage38FogSwitch(nullptr);
        ClearFrame();
        vxFogSettings.lock = 0;
        if (FogControl.a != nullptr) ApplyFogData(FogControl.a);
        vxResetChunkDrawState();
        vxDrawChunkModel(&white_.model);
        const std::vector<uint8_t> frame = Frame();
        return Pixel(frame, 320, 240) & 0xFFFFFFu;
    }
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    FogControlRecord savedControl_{};
    Task* savedDebris_ = nullptr;
    Task* debris_ = nullptr;
    modeltest::ColourQuad white_{255, 255, 255, 2.0f, 2.0f};
};

// Under water the quad takes the under-water fog's colour and the motes are
// shown; a camera at 621 looking down keeps it (its view still dips); looking
// level at 621 it rises into the above-water fog and the motes hide; a
// camera beyond z 360 never goes under, whatever its height.
TEST_F(Stg38FogTest, TheFogFollowsTheWaterSurfaceAndTheMotesShowOnlyUnder) {
    const uint32_t under = 0x2040A0u, above = 0xC08020u;
    const uint32_t first = SwitchAndDraw({0, 500, 0});
    EXPECT_EQ(Stage38FogState, 1);
    EXPECT_EQ(FogControl.a, Stage38UnderFog());
    EXPECT_EQ(FogControl.b, nullptr);
    EXPECT_EQ(debris_->objectWork->action, 0);
    EXPECT_TRUE(modeltest::Near(first, under, 6)) << std::hex << first;
    const uint32_t dipping = SwitchAndDraw({0, 621, 0}, -0x2000);
    EXPECT_EQ(Stage38FogState, 1);
    EXPECT_TRUE(modeltest::Near(dipping, under, 6)) << std::hex << dipping;
    const uint32_t level = SwitchAndDraw({0, 621, 0}, 0);
    EXPECT_EQ(Stage38FogState, 2);
    EXPECT_EQ(FogControl.a, Stage38AboveFog());
    EXPECT_EQ(debris_->objectWork->action, 1);
    EXPECT_TRUE(modeltest::Near(level, above, 6)) << std::hex << level;
    // From above, the dipping view takes the under-water fog again.
    SwitchAndDraw({0, 621, 0}, -0x2000);
    EXPECT_EQ(Stage38FogState, 1);
    // Beyond z 360: above again, then never under, even deep.
    SwitchAndDraw({0, 900, 400});
    EXPECT_EQ(Stage38FogState, 2);
    for (float y : {600.0f, 100.0f, -500.0f}) {
        const uint32_t px = SwitchAndDraw({0, y, 400}, -0x2000);
        EXPECT_EQ(Stage38FogState, 2) << y;
        EXPECT_TRUE(modeltest::Near(px, above, 6)) << y << " " << std::hex << px;
    }
    EXPECT_EQ(debris_->objectWork->action, 1);
}

// The state starts at 0: the first frame always picks a fog, above water too.
// Without the motes' task only the fog changes.
TEST_F(Stg38FogTest, TheFirstFramePicksAFogAndNoMotesTaskIsFine) {
    Stage38DebrisTask = nullptr;
    const uint32_t px = SwitchAndDraw({0, 700, 0});
    EXPECT_EQ(Stage38FogState, 2);
    EXPECT_TRUE(modeltest::Near(px, 0xC08020u, 6)) << std::hex << px;
    EXPECT_EQ(debris_->objectWork->action, 7);
}

// ---- Fences, hums and the message ----

class Stg38ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        slots_.Take(true, false);
        InitSound();
        SoundEffectTables[0] = Stg38SeTable();
        SoundListeners[0] = VxVector{0, 0, 0};
        savedFrame_ = StageFrameCounter;
        savedMask_ = LandVisibilityMask[0];
        savedMode_ = StageModeTask;
        savedLock_ = ControlLock[0];
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
        StageModeTask = nullptr;
        WorldFreeze = 0;
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        Stage38MessageShown[0] = Stage38MessageShown[1] = 0;
        Stage38PreviousMask = 0;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        StageFrameCounter = savedFrame_;
        LandVisibilityMask[0] = savedMask_;
        StageModeTask = savedMode_;
        ControlLock[0] = savedLock_;
        CameraStates[0] = savedCamera_;
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
    static std::vector<const SoundChannel*> Channels(int effect, uint32_t owner) {
        std::vector<const SoundChannel*> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) out.push_back(&c);
        return out;
    }
    static uint32_t Owner(const Task* t) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t)); }

    size_t held_ = 0;
    sampletest::PlayerSlotsAside slots_;
    uint32_t savedFrame_ = 0, savedMask_ = 0;
    Task* savedMode_ = nullptr;
    uint8_t savedLock_ = 1;
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
};

// Fence 1 opens when switch 1 comes on: the pad idle for exactly 120 frames
// while its shot runs, then given back; fence 2 (switch 3) never takes it.
// Each blocks only while closed.
TEST_F(Stg38ModuleTest, FenceOneTakesThePadForOneHundredTwentyFramesFenceTwoNot) {
    camera_.eye = {1, 2, 3};
    camera_.target = {4, 5, 6};
    Task* f1 = CreateBeamFence1();
    Task* f2 = CreateBeamFence2();
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    EXPECT_STREQ(f1->name, "BgBeamFence1OpenExec");
    EXPECT_STREQ(f2->name, "BgBeamFence2OpenExec");
    ControlLock[0] = 1;
    for (int i = 0; i < 5; ++i) {
        f1->exec(f1);
        f2->exec(f2);
    }
    EXPECT_EQ(f1->objectWork->nextAction, 0);
    EXPECT_EQ(ControlLock[0], 1);
    // Switch 3 opens fence 2: the pad stays the player's all along.
    SwitchChannelStates[3] = 1;
    for (int i = 0; i < 200; ++i) {
        f2->exec(f2);
        ASSERT_EQ(ControlLock[0], 1) << i;
    }
    EXPECT_EQ(f2->objectWork->nextAction, 2);
    // Switch 1 opens fence 1: the frame it opens and 119 more idle, the 120th
    // after gives the pad back with the saved camera points.
    SwitchChannelStates[1] = 1;
    f1->exec(f1);
    EXPECT_EQ(f1->objectWork->nextAction, 1);
    EXPECT_EQ(ControlLock[0], 0);
    EXPECT_EQ(CameraEasySetBuffer[0].eye.x, 50.0f);
    EXPECT_EQ(CameraEasySetBuffer[0].target.z, -255.0f);
    int idle = 1;
    for (int i = 0; i < 200 && ControlLock[0] == 0; ++i) {
        f1->exec(f1);
        if (ControlLock[0] == 0) ++idle;
    }
    EXPECT_EQ(idle, 120);
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(CameraEasySetBuffer[0].eye.x, 1.0f);
    EXPECT_EQ(CameraEasySetBuffer[0].target.z, 6.0f);
    f1->exec(f1);
    EXPECT_EQ(f1->objectWork->nextAction, 3);
}

// A fence freed while it holds the pad gives it back.
TEST_F(Stg38ModuleTest, AFenceFreedWhileOpeningGivesThePadBack) {
    Task* f1 = CreateBeamFence1();
    ASSERT_NE(f1, nullptr);
    SwitchChannelStates[1] = 1;
    f1->exec(f1);
    ASSERT_EQ(ControlLock[0], 0);
    FreeTask(f1);
    SweepDeferredFree(1);
    EXPECT_EQ(ControlLock[0], 1);
    EXPECT_EQ(Stage38Fences[0], nullptr);
}

// In areas exactly 0x2, 0x200000 and 0x400000 the hum is loop 19 (owner the
// mode task) at -20; elsewhere loop 21 (owner the mode task + 1) at
// trunc(sin(2 pi T / 480) x 20 + 10).
TEST_F(Stg38ModuleTest, TheQuietAreasHumLowAndTheOthersPulse) {
    Task* mode = CreateTask(2, &EmptyFunction, "mode");
    ASSERT_NE(mode, nullptr);
    StageModeTask = mode;
    for (uint32_t area : {0x2u, 0x200000u, 0x400000u}) {
        StopAllSoundEffects();
        LandVisibilityMask[0] = area;
        Stage38Exec();
        const auto hum = Channels(19, Owner(mode));
        ASSERT_EQ(hum.size(), 1u) << area;
        EXPECT_EQ(hum[0]->volumeOffset, -20);
        EXPECT_TRUE(Channels(21, Owner(mode) + 1).empty());
    }
    for (uint32_t area : {0x4u, 0x800u, 0x1000u, 0x200002u})
        for (uint32_t T : {0u, 60u, 100u, 300u, 400u, 960u + 400u}) {
            StopAllSoundEffects();
            LandVisibilityMask[0] = area;
            StageFrameCounter = T;
            Stage38Exec();
            const double want = std::sin(2.0 * kPi * double(T % 480) / 480.0) * 20.0 + 10.0;
            const auto hum = Channels(21, Owner(mode) + 1);
            ASSERT_EQ(hum.size(), 1u) << area << " " << T;
            EXPECT_EQ(hum[0]->volumeOffset, int(std::trunc(want))) << area << " " << T;
            EXPECT_TRUE(Channels(19, Owner(mode)).empty());
        }
}

// Message 22 shows once, on the frame the camera passes from area 0x2 into
// 0x800; into 0x800 from elsewhere nothing.
TEST_F(Stg38ModuleTest, TheAreaMessageShowsOnceFromTwoToEightHundred) {
    auto frame = [&](VxVector at) {
        camera_.eye = at;
        Stage38BgClip(nullptr);
        const int before = CountTasks(2, "MsgerDmyTaskExec");
        Stage38Exec();
        return CountTasks(2, "MsgerDmyTaskExec") - before;
    };
    const VxVector a2{0, 300, -300}, a800{0, 300, -500}, a200000{0, 450, -300};
    EXPECT_EQ(frame(a200000), 0);
    EXPECT_EQ(frame(a800), 0);  // 0x200000 -> 0x800
    EXPECT_EQ(Stage38MessageShown[1], 0);
    EXPECT_EQ(frame(a2), 0);
    EXPECT_EQ(frame(a800), 1);  // 0x2 -> 0x800
    EXPECT_EQ(Stage38MessageShown[1], 1);
    EXPECT_EQ(frame(a2), 0);
    EXPECT_EQ(frame(a800), 0);
}

// ---- The object list ----

// 84 rows: stage 34's "EFLENSF0" is left out (rows 53 and 54 one earlier),
// the currents load the water debris's objects, the rest as named.
TEST(Stg38RowsTest, TheListHasItsRowsWithTheCurrentsAndNoLensFlare) {
    const ObjectList* list = Stg38ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 84);
    struct Row {
        int index;
        const char* name;
        uint16_t flags;
        float range;
    } const rows[] = {
        {15, "RING   ", 0x10, 0},   {18, "DYNAMITE", 0, 0}, {28, "DMYOBJ", 0, 0},    {37, "BRAKDAI", 1, 1000},
        {52, "EFFOBJ0", 0, 0},      {53, "BUNCHIN", 0, 0},  {54, "IRONBALL2", 0, 0}, {60, "GOAL DOOR", 5, 600},
        {76, "STREAM", 0, 0},       {79, "CLEAR SW", 0, 0}, {81, "UPSTREAM", 0, 0},  {82, "SG_ITEMBOX", 0x31, 300},
        {83, "SG_RING", 0x11, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.range * r.range);
    }
    for (int i = 0; i < list->count; ++i) EXPECT_STRNE(list->rows[i].name, "EFLENSF0") << i;
    EXPECT_EQ(list->rows[76].load, &ObjectStream);
    EXPECT_EQ(list->rows[81].load, &ObjectUpstream);
    EXPECT_EQ(list->rows[79].load, FindObjectLoadFunction("CLEAR SW"));
    EXPECT_EQ(list->rows[79].workFlags, 0x06);
}

// ---- The stage from the sample tree ----

void Stg38OtherHook() {}

std::vector<std::string> Stg38Steps(const char* kind, const std::vector<int>& numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(std::string(kind) + " " + std::to_string(n));
    return out;
}

class Stg38SampleTest : public sampletest::SampleTreeScene {};

// Init in the frame's steps with the music after the lights; 600 frames of
// play with the fences, the poison volumes and the motes; the free in its ten
// steps leaves the hooks, the motion slots 117 to 122, the fog's hold and the
// land as they were and no block held.
TEST_F(Stg38SampleTest, PlayedForSixHundredFramesItsFreeLeavesEverythingAsBefore) {
    StartMessageSystem();
    SetNamedStageMode("stg38", 38);
    CurrentStage = 38;
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 0;
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    ResetCharacterTables();
    // What other code holds: a hook of slot 7.
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg38OtherHook);
    CommonObjectHooks[kHookWaterRipple] = other;
    const uint8_t fogLock = vxFogSettings.lock;
    StageStepLog().clear();
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg38Mode);
    InitStageMode();
    EXPECT_EQ(StageStepLog(), Stg38Steps("init", {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19}));
    EXPECT_EQ(LandReady, 1);
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, kHookWaterSurface})
        EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]) << slot;
    EXPECT_EQ(CommonObjectHooks[kHookWaterRipple], other);
    // Its motions (62 nodes).
    for (int id : {117, 118, 119, 120, 121, 122}) {
        EXPECT_NE(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 62) << id;
    }
    StartStageMode();
    for (int step = 0; step < 600; ++step) stagetest::StageFrame();
    EXPECT_EQ(Stage38SetupRuns, 1);
    EXPECT_EQ(stagetest::CountLiveTasks("PoisonColi"), 2);
    EXPECT_EQ(stagetest::CountLiveTasks("BgBeamFence1OpenExec"), 1);
    EXPECT_EQ(stagetest::CountLiveTasks("BgBeamFence2OpenExec"), 1);
    EXPECT_EQ(stagetest::CountLiveTasks("BgClip"), 1);
    // Under water from the first frame on: the motes shown.
    EXPECT_EQ(Stage38FogState, 1);
    ASSERT_NE(Stage38DebrisTask, nullptr);
    EXPECT_EQ(Stage38DebrisTask->objectWork->action, 0);
    EXPECT_EQ(MoteCloudOf(Stage38DebrisTask)->count, kWaterCloudMotes);

    StageStepLog().clear();
    EndStageSession();
    UnloadStageMode();
    EXPECT_EQ(StageStepLog(), Stg38Steps("free", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Stage38DebrisTask, nullptr);
    ResetStageSession();
    FreeAllTasks();
    for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, kHookWaterSurface})
        EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(CommonObjectHooks[kHookWaterRipple], other);
    for (int id : {117, 118, 119, 120, 121, 122}) {
        EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
        EXPECT_EQ(CharacterMotionTable[id].nodeCount, 0) << id;
    }
    EXPECT_EQ(vxFogSettings.lock, fogLock);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandReady, 0);
    CommonObjectHooks[kHookWaterRipple] = nullptr;
    StopMessageSystem();
}

}  // namespace
