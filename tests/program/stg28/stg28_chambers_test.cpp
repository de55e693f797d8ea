// Stage 28's copies of the chamber objects: its sandglasses in a registry of
// their own (stage 25's doors do not follow them, nor its doors stage 25's),
// its doors opening over 12 frames, the stage data under stage 28's names,
// and its warp volume: any touch starts the warp, the hum within 120 of
// player 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "src/stagecommon/chamber_warp_pad.h"
#include "src/stagecommon/screen_point.h"
#include "src/stagecommon/warp_sequence.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

constexpr uint32_t kChamberGlassWorks = kTaskWorkVelocity | kTaskWorkObject;
constexpr uint32_t kChamberDoorWorks = kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux;

class Stg28ChamberTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : ChamberObjDataOverride[kChamberStage28]) o = nullptr;
        savedTwo_ = TwoPlayerMode;
        savedLights_ = StageLightIndexes;
        TwoPlayerMode = 0;
        Idle();
        sound_.Start({0, 1}, 64);
        player_->objectWork->pos = {0.0f, 300.0f, 0.0f};  // within the slots' range
    }
    void TearDown() override {
        FreeEverything();
        EXPECT_EQ(Stage28Sandglasses.slots, nullptr) << "the registry goes with its last sandglass";
        EXPECT_EQ(Stage25Sandglasses.slots, nullptr);
        sound_.Stop();
        TwoPlayerMode = savedTwo_;
        StageLightIndexes = savedLights_;
        Idle();
        for (auto& o : ChamberObjDataOverride[kChamberStage28]) o = nullptr;
        SceneryScene::TearDown();
    }
    static void Idle() {
        HudVisible = 1;
        PauseLocked = 0;
        FadeColour = 0;
    }
    // A sandglass of the rules' stage with its key, running from now on.
    Task* RunningGlass(const SandglassStageRules* rules, uint8_t key, VxVector at) {
        Task* g = Place(&ObjectSandglass28, at, {0, 0, key}, kChamberGlassWorks);
        LoadSandglass(g, rules);
        EXPECT_NE(GetSandglassWork(g), nullptr);
        if (GetSandglassWork(g) == nullptr) return g;
        g->objectWork->scale.x = 600.0f;
        GetSandglassWork(g)->requestedState = kSandglassRun;
        return g;
    }
    uint8_t savedTwo_ = 0;
    StageLightState savedLights_{};
    soundtest::PlainSoundTables sound_;
};

// A stage 28 door of key 5 opens (over 12 frames, 1365 a frame) while a
// stage 28 sandglass of key 5 runs; the same door beside a running
// sandglass of key 5 under other rules (their own registry) stays shut.
TEST_F(Stg28ChamberTest, DoorsFollowTheSandglassesOfTheirOwnRegistry) {
    SandglassStageRules otherRules = kStage28SandglassRules;
    SandglassRegistry otherRegistry = {nullptr, 0};
    otherRules.registry = &otherRegistry;
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own registry" : "another registry");
        Task* glass = RunningGlass(own ? &kStage28SandglassRules : &otherRules, 5, {200.0f, 0.0f, 0.0f});
        ASSERT_EQ(glass->exec, &ObjectSandglassExec);
        EXPECT_EQ(FindSandglassForKey(5, Stage28Sandglasses) != nullptr, own);
        EXPECT_EQ(FindSandglassForKey(5, Stage25Sandglasses), nullptr);
        Task* door = Place(&ObjectTimedDoor28, {0.0f, 0.0f, 0.0f}, {0, 0, 5}, kChamberDoorWorks);
        door->exec(door);
        ASSERT_EQ(door->exec, &chamber::ObjectDoorExec);
        float last = 0.0f;
        for (int f = 0; f < 14; ++f) {
            Step();
            last = chamber::DoorOffset(door);
        }
        if (own) {
            EXPECT_NEAR(last, 48.0f, 0.25f) << "open after 12 run frames (settling by 0.2)";
            EXPECT_EQ(door->objectWork->action, chamber::kDoorOpen);
        } else {
            EXPECT_EQ(last, 0.0f);
        }
        FreeEverything();
        MakePlayer();
        player_->objectWork->pos = {0.0f, 300.0f, 0.0f};  // within the slots' range
        EXPECT_EQ(otherRegistry.slots, nullptr);
    }
}

// Stage 28's chamber data is found under its own names; a door without its
// models draws the plain shape (said once), the look-up of a kind beyond
// the five or a variant beyond the four finds nothing.
TEST_F(Stg28ChamberTest, StageDataUnderStage28sNames) {
    EXPECT_STREQ(ChamberObjFinds(kChamberStage28).Name(ChamberObjData::DoorModels), "korvaleStg28ObjDoorModels");
    EXPECT_STREQ(ChamberObjFinds(kChamberStage28).Name(ChamberObjData::SandglassFrame),
                 "korvaleStg28ObjSandglassFrame");
    const chamber::TimedDoorStage& stage = chamber::Stage28DoorStage();
    EXPECT_EQ(stage.models(5, 0), nullptr);
    EXPECT_EQ(stage.models(0, 4), nullptr);
    EXPECT_EQ(stage.models(-1, 0), nullptr);
    static chamber::TimedDoorModelRow rows[5 * 4] = {};
    ChamberObjDataOverride[kChamberStage28][int(ChamberObjData::DoorModels)] = rows;
    EXPECT_EQ(stage.models(4, 3), &rows[4 * 4 + 3]) << "kind x 4 + variant of 20 rows";
}

// The warp volume: any player's touch starts the warp while it is idle (no
// action asked); player 0 lands at the destination on the way; it hums
// (effect 0x000B at its place) while player 0 is within 120.
TEST_F(Stg28ChamberTest, TheWarpVolumeStartsOnAnyTouchAndHumsNearby) {
    const VxVector to = {30.0f, 5.0f, 45.0f};
    Task* volume = Place(&LoadObjectWarpVolume, {0.0f, 0.0f, 0.0f}, {0, 0, 0x1000});
    volume->objectWork->scale = to;
    Step();
    ASSERT_EQ(volume->exec, &chamber::ObjectWarpVolumeExec);
    EXPECT_EQ(volume->objectWork->spare, 0x1000);
    const auto hums = [&] {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == chamber::kWarpVolumeHumEffect &&
                c.owner == SoundOwnerKey(volume))
                return true;
        return false;
    };
    SetPlayer(0, 0, {0.0f, 125.0f, 0.0f});
    Step();
    EXPECT_FALSE(hums()) << "beyond 120";
    EXPECT_EQ(WarpCounter(volume), 0);
    SetPlayer(0, 0, {0.0f, 115.0f, 0.0f});
    Step();
    EXPECT_TRUE(hums()) << "within 120";
    EXPECT_EQ(WarpCounter(volume), 0);
    SetPlayer(0, 0, {0.0f, -10.0f, 0.0f});  // in the box, action 0
    for (int f = 0; f < 3 && WarpCounter(volume) == 0; ++f) Step();
    EXPECT_NE(WarpCounter(volume), 0);
    for (int f = 0; f <= kWarpControlBackFrame && WarpCounter(volume) != 0; ++f) Step();
    EXPECT_EQ(WarpCounter(volume), 0);
    EXPECT_EQ(player_->objectWork->pos.x, to.x);
    EXPECT_EQ(player_->objectWork->pos.z, to.z);
    EXPECT_EQ(HudVisible, 1);
}

// The fortress's screen test: in front of the eye and within 320 by 240 of
// the centre (with a quarter-turn field of view a point 100 ahead shows
// within 100 across and 75 up); and the ground distance.
TEST(Stg28ScreenPoint, PointsOnScreenAndGroundDistances) {
    EXPECT_FLOAT_EQ(fortress::HorizontalDistance({0.0f, 100.0f, 0.0f}, {3.0f, -50.0f, 4.0f}), 5.0f);
    EXPECT_EQ(fortress::IsPointOnScreen(nullptr), 0);
    const int32_t savedFov = CameraBlocks[0].fieldOfView;
    CameraBlocks[0].fieldOfView = 0x4000;
    ASSERT_NE(vxPushMatrix(), 0);
    vxIdentityMatrix(vxCurrentMatrix());
    const struct {
        VxVector at;
        int32_t shows;
    } cases[] = {
        {{0.0f, 0.0f, -100.0f}, 1},  {{99.0f, 0.0f, -100.0f}, 1},  {{-101.0f, 0.0f, -100.0f}, 0},
        {{0.0f, 74.0f, -100.0f}, 1}, {{0.0f, -76.0f, -100.0f}, 0}, {{0.0f, 0.0f, 100.0f}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fortress::IsPointOnScreen(&c.at), c.shows) << c.at.x << ", " << c.at.y << ", " << c.at.z;
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -300.0f);  // the current matrix moves the point
    const VxVector behind = {0.0f, 0.0f, 100.0f};
    EXPECT_EQ(fortress::IsPointOnScreen(&behind), 1);
    vxPopMatrix();
    CameraBlocks[0].fieldOfView = savedFov;
}

}  // namespace
