// The hero family's rail, board and carry routines: the grind's lean (which
// changes sides only once its frame is back at exactly 0), crouch and
// balance; the trick jump off a ramp with its grade, ramp bonus, voice and
// camera motion from the stage data; the board's spray and requests; the
// set-down of a carried object. The hero's physics row: walk speed (word 9)
// 0.46, jog speed (word 10) 1.39, jump speed (word 6) 1.66.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/file_ctl.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/kernel/screen_viewport.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_rail_cameras.h"

namespace {

constexpr int16_t kLeanMotionSlot = 290;  // a free slot of the motion table
constexpr uint32_t kLeanFrames = 9;       // lean frames 0-8

// A straight fixture rail along +x: three points 100 apart, level.
const PathPoint kRailPoints[3] = {
    {0, 0, 100.0f, {0.0f, 0.0f, 0.0f}}, {0, 0, 100.0f, {100.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {200.0f, 0.0f, 0.0f}}};
const PathRecord kRail{1, 3, 200.0f, kRailPoints, nullptr};

int VantuRailCountTasksNamed(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

class VantuRailTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
        CurrentStage = 10;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        saved_ = CharacterMotionTable[kLeanMotionSlot];
        motion_.frameCount = kLeanFrames;
        CharacterMotionTable[kLeanMotionSlot].motion = &motion_;
        for (PlayerMotionRow& row : rows_) row = {kLeanMotionSlot, 0, 13, 0, 1.0f, 0.0f};
        work().physics = PlayerPhysicsTable[0];
        work().kind = kVantuKindHero;
        work().motion.rows = rows_;
        work().motion.state = 13;
        work().path = const_cast<PathRecord*>(&kRail);
        object_.pos = {50.0f, 0.0f, 0.0f};
        object_.action = 71;
        PlayerVelocityOf(&velocity_)->velocity = {1.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        CharacterMotionTable[kLeanMotionSlot] = saved_;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
    }
    PlayerWork& work() { return vantu_.player; }
    // The stick pushed a quarter turn to the body's left (sin = +1) or right.
    void Lean(int side) {
        AnalogInput[0].angle = object_.ang.y + (side > 0 ? 0x4000 : -0x4000);
        AnalogInput[0].magnitude = 1.0f;
    }
    void Grind() { UpdateVantuGrind(&object_, &velocity_, &work(), &vantu_); }

    CharacterMotionEntry saved_{};
    VxMotion motion_{};
    PlayerMotionRow rows_[128]{};
    VantuWork vantu_{};
    ObjectWork object_{};
    PlayerVelocityWork velocity_{};
};

// Leaning to the other side first brings the lean frame back to 0 (steps of
// a fifth of the gap, at least 0.2); the partner motion is asked for on the
// step that starts at exactly 0, never before.
TEST_F(VantuRailTest, TheLeanChangesSidesOnlyAtFrameExactlyZero) {
    struct Case {
        int16_t motion;  // current lean motion
        int side;        // stick side
        int16_t partner;
    };
    const Case cases[] = {{104, +1, 105}, {105, -1, 104}, {110, +1, 111}, {109, -1, 108}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        work().motion.current = work().motion.requested = c.motion;
        work().motion.frame = 3.0f;
        work().localSpeed.x = 0.3f;  // below the walk speed: the stick alone leans
        ActionButtons[0].actionHeld = (c.motion == 110) ? 1 : 0;
        vantu_.actionTimer = 0;
        Lean(c.side);
        float expected = 3.0f;
        int steps = 0;
        while (expected != 0.0f) {
            ASSERT_LT(++steps, 40);
            Grind();
            EXPECT_EQ(work().motion.requested, c.motion) << "step " << steps << " frame " << expected;
            const float gap = expected;
            expected = gap <= std::max(0.2f, 0.2f * gap) ? 0.0f : gap - std::max(0.2f, 0.2f * gap);
            EXPECT_FLOAT_EQ(work().motion.frame, expected) << steps;
        }
        EXPECT_EQ(work().motion.frame, 0.0f);
        EXPECT_GT(steps, 5);  // 3.0 takes several steps down to 0
        Grind();
        EXPECT_EQ(work().motion.requested, c.partner);
    }
}

// A frame just above 0 still keeps the side; the stick on the motion's own
// side leans toward frame (n - 1) x |lean|.
TEST_F(VantuRailTest, ANearlyZeroFrameKeepsTheSideAndTheOwnSideLeansOut) {
    work().motion.current = work().motion.requested = 104;
    work().motion.frame = 0.0001f;
    work().localSpeed.x = 0.3f;
    Lean(+1);
    Grind();
    EXPECT_EQ(work().motion.requested, 104);
    EXPECT_EQ(work().motion.frame, 0.0f);
    // Own side: 104 leans to the negative side; the target is 8 x 1.
    Lean(-1);
    Grind();
    EXPECT_EQ(work().motion.requested, 104);
    EXPECT_FLOAT_EQ(work().motion.frame, 1.6f);  // step 0.2 x 8
    Grind();
    EXPECT_FLOAT_EQ(work().motion.frame, 1.6f + 0.2f * 6.4f);
}

// The crouch follows the action button and keeps the lean frame; leaving the
// crouch does too. Outside state 13 the frame is left to the controller.
TEST_F(VantuRailTest, TheCrouchFollowsTheButtonAndKeepsTheFrame) {
    struct Case {
        int16_t current;
        uint8_t held;
        int16_t requested;
    };
    const Case cases[] = {{104, 1, 106}, {105, 1, 107}, {108, 1, 110}, {109, 1, 111},
                          {106, 0, 104}, {111, 0, 109}, {106, 1, 106}, {104, 0, 104}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current * 10 + c.held);
        work().motion.current = work().motion.requested = c.current;
        work().motion.state = 3;
        work().motion.frame = 2.5f;
        work().motion.blendStartFrame = -1.0f;
        work().localSpeed.x = 2.0f;
        ActionButtons[0].actionHeld = c.held;
        Grind();
        EXPECT_EQ(work().motion.requested, c.requested);
        EXPECT_EQ(work().motion.frame, 2.5f);
        EXPECT_EQ(work().motion.blendStartFrame, c.requested != c.current ? 2.5f : -1.0f);
    }
}

// Balance (n = 9): a crouched lean past 0.8 n or a slow upright lean past 0.9 n tips
// over (112 from the negative side, 113 from the positive) and counts; off
// balance a small sideways pull brings it back at half the motion.
TEST_F(VantuRailTest, LeaningTooFarCostsTheBalance) {
    work().motion.state = 3;  // the frame stays where the case puts it
    struct Case {
        int16_t current;
        float frame;
        float v;
        uint8_t held;
        int16_t requested;
        int16_t timer;  // the charge timer after one step from 5
    };
    const Case cases[] = {
        {106, 7.3f, 5.0f, 1, 112, 6}, {111, 7.3f, 5.0f, 1, 113, 6},  {106, 7.1f, 5.0f, 1, 106, 0},
        {104, 8.2f, 0.5f, 0, 112, 6}, {105, 8.2f, -0.9f, 0, 113, 6}, {104, 8.2f, 1.0f, 0, 104, 0},
        {104, 8.0f, 0.5f, 0, 104, 0}, {112, 3.0f, 0.3f, 0, 104, 0},  {113, 3.0f, 0.3f, 1, 107, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current * 100 + int(c.frame * 10));
        work().motion.current = work().motion.requested = c.current;
        work().motion.frame = c.frame;
        work().localSpeed.x = c.v;
        ActionButtons[0].actionHeld = c.held;
        vantu_.chargeTimer = 5;
        Grind();
        EXPECT_EQ(work().motion.requested, c.requested);
        EXPECT_EQ(vantu_.chargeTimer, c.timer);
        if (c.current >= 112) {
            EXPECT_EQ(work().motion.blendStartFrame, 4.5f);  // half of 9 frames
        }
    }
}

// The body lies along the rail and faces along it, turned half round when
// running the other way; the frames on the rail count.
TEST_F(VantuRailTest, TheBodyFacesAlongTheRail) {
    work().motion.current = work().motion.requested = 104;
    work().localSpeed.x = 2.0f;
    object_.ang.y = 0x1000;
    Grind();
    EXPECT_EQ(object_.ang.y, 0);
    EXPECT_EQ(PlayerVelocityOf(&velocity_)->target.y, 0);
    EXPECT_FLOAT_EQ(work().pathDistance, 50.0f);
    object_.ang.y = 0x7000;
    Grind();
    EXPECT_EQ(object_.ang.y, 0x8000);
    EXPECT_EQ(vantu_.actionTimer, 2);
    vantu_.actionTimer = 0x7FFF;
    Grind();
    EXPECT_EQ(vantu_.actionTimer, 0x7FFF);
}

// Hanging below a level path: the body is turned over about z (the path's up
// reversed), faces along the path, and gravity (word 30 = 0.08, x 1.4) pulls
// straight down the body; above 15.64 the drag (word 21 = -0.008) slows it.
TEST_F(VantuRailTest, HangingFacesAlongThePathAndDragsAboveItsThreshold) {
    object_.action = 72;
    object_.ang = {0x300, 0x7000, 0x100};
    for (float v : {16.0f, 15.0f, -16.0f}) {
        SCOPED_TRACE(v);
        work().localSpeed.x = v;
        UpdateVantuHang(&object_, &velocity_, &work(), &vantu_);
        EXPECT_EQ(object_.ang.x, 0);
        EXPECT_EQ(object_.ang.z & 0xFFFF, 0x8000);
        EXPECT_EQ(object_.ang.y & 0xFFFF, 0x8000);  // more than a quarter turn from +x
        EXPECT_EQ(PlayerVelocityOf(&velocity_)->target.y & 0xFFFF, 0x8000);
        const float drag = (v > 15.64f || v < -15.64f) ? v * -0.008f : 0.0f;
        EXPECT_NEAR(work().acceleration.x, drag, 1e-6f);
        EXPECT_NEAR(std::fabs(work().acceleration.y), 0.08f * 1.4f, 1e-6f);
        EXPECT_NEAR(work().acceleration.z, 0.0f, 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// The trick jump off a ramp

class VantuTrickTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ResetGravity();
        CurrentStage = 60;
        std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
        vxSetBackBufferSize(640.0f, 480.0f);
        ResetScreenViewport();
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        SetLastVoiceRequested(-1);
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &vantu_.player;
        work().physics = PlayerPhysicsTable[0];
        object_.pos = {10.0f, 20.0f, 30.0f};
        object_.action = 71;
        object_.ang = {0x100, 0x2000, 0x200};
        object_.collision = &record_;
        record_.lastPartner = &rampRecord_;
        rampRecord_.owner = &ramp_;
        ramp_.objectWork = &rampObject_;
        ramp_.userWork = &rampUser_;
        rampObject_.kind = 20;
        rampObject_.spare = 30;
        ActionButtons[0].aPressed = 1;
        StartCamera(1);
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ReleaseDataModule();
        std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        CurrentStage = 0;
    }
    PlayerWork& work() { return vantu_.player; }
    // A data module holding the listed rail cameras, or the sample tree's
    // three (an empty list).
    void WriteCameras(testtree::ResourceTree& tree, std::initializer_list<int> which) {
        fixture::PeDataModuleBuilder module;
        module.Export("sample_tree_version", module.AddWords({1}));
        if (which.size() == 0) fixture::WriteSampleRailCameras(module);
        for (int n : which)
            module.Export("korvaleRailTrickCamera" + std::to_string(n),
                          fixture::AddModuleMotion(module, fixture::RailTrickCameraMotion(n)));
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    VantuWork vantu_{};
    ObjectWork object_{};
    CollisionRecord record_{};
    CollisionRecord rampRecord_{};
    Task ramp_{};
    ObjectWork rampObject_{};
    TaskUserWork rampUser_{};
};

TEST_F(VantuTrickTest, TheJumpIsGradedBySpeedWithTheRampBonusVoiceAndCamera) {
    testtree::ResourceTree tree;
    WriteCameras(tree, {});
    for (int n = 0; n < 3; ++n) {
        const auto* motion = static_cast<const VxMotion*>(FindStageTable(StageTable::RailTrickCameras, n));
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->frameCount, fixture::kRailTrickCameraFrames[n]);
    }
    struct Case {
        int8_t kind;
        float v;
        float scaleY, scaleZ;
        float speed;  // after the grade and the bonus
        int16_t motion;
        float up;
        int8_t step;
        int32_t voice;
        bool camera;
    };
    const Case cases[] = {
        {kVantuKindHero, 9.2f, 0.0f, 2.25f, 11.96f + 5.0f, 114, 5.0f, 0, 1545, true},
        {kVantuKindRival, -9.3f, 0.0f, 2.75f, -11.96f - 5.0f, 114, 5.0f, 0, 1544, true},
        {kVantuKindHero, -6.44f, 1.1f, 0.0f, -9.2f + 0.2f * 10.0f, 115, 4.0f, 1, 1543, true},
        {kVantuKindSprinter, 6.5f, 0.0f, 3.3f, 9.2f, 115, 4.0f, 1, 2674, true},
        {kVantuKindRival, 3.68f, 2.25f, 2.25f, 3.68f, 116, 3.0f, 2, 1540, false},
        {kVantuKindHero, 3.67f, 2.25f, 2.25f, 3.67f, 15, 1.66f, 3, -1, false},
        {kVantuKindDouble, 7.0f, 0.0f, 0.0f, 9.2f, 115, 4.0f, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " v " << c.v);
        CameraEndMotion(0);
        StartCamera(1);
        SetLastVoiceRequested(-1);
        object_.action = 71;
        object_.flags = kPlayerFlagsActionClear;
        work().kind = c.kind;
        work().localSpeed = {c.v, 0.0f, 0.0f};
        work().jumpHold = 9;
        rampObject_.scale = {1.0f, c.scaleY, c.scaleZ};
        ASSERT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 1);
        EXPECT_EQ(object_.action, 73);
        EXPECT_NEAR(work().localSpeed.x, c.speed, 1e-4f);
        EXPECT_EQ(work().motion.requested, c.motion);
        EXPECT_EQ(work().motion.next, 15);
        EXPECT_FLOAT_EQ(work().localSpeed.y, c.up);
        EXPECT_EQ(vantu_.trickStep, c.step);
        EXPECT_EQ(LastVoiceRequested(), c.voice);
        EXPECT_EQ(object_.flags, 0);
        EXPECT_EQ(object_.ang.x, 0);
        EXPECT_EQ(object_.ang.z, 0);
        EXPECT_EQ(work().jumpHold, 0);
        EXPECT_EQ(work().noControlTimer, 30);
        EXPECT_EQ(CameraMotionFrame(0) >= 0.0f, c.camera);
    }
}

TEST_F(VantuTrickTest, NoJumpWithoutARampTheButtonOrTheSpeed) {
    work().kind = kVantuKindHero;
    struct Case {
        uint8_t rampKind;
        uint8_t pressed;
        float v;
        uint16_t flags;
    };
    const Case cases[] = {
        {19, 1, 9.0f, 0}, {20, 0, 9.0f, 0}, {20, 1, 0.46f, 0}, {20, 1, -0.46f, 0}, {20, 1, 9.0f, 0x4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.rampKind) << " " << int(c.pressed) << " " << c.v);
        rampObject_.kind = c.rampKind;
        ActionButtons[0].aPressed = c.pressed;
        object_.flags = c.flags;
        object_.action = 71;
        work().localSpeed = {c.v, 0.0f, 0.0f};
        EXPECT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 0);
        EXPECT_EQ(object_.action, 71);
        EXPECT_EQ(work().localSpeed.x, c.v);
    }
    record_.lastPartner = nullptr;
    rampObject_.kind = 20;
    ActionButtons[0].aPressed = 1;
    object_.flags = 0;
    work().localSpeed = {9.0f, 0.0f, 0.0f};
    EXPECT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 0);
}

// Without the stage data's camera (or on a ramp whose byte 3 is set) the trick
// runs without a camera motion; a ramp whose work byte 1 is set gives no
// trick step (255) and so no bonus.
TEST_F(VantuTrickTest, MissingCamerasAndPlainRamps) {
    testtree::ResourceTree tree;
    WriteCameras(tree, {2});  // only the robot double's
    work().kind = kVantuKindHero;
    work().localSpeed = {7.0f, 0.0f, 0.0f};
    rampObject_.scale = {1.0f, 1.2f, 1.0f};
    ASSERT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 1);
    EXPECT_LT(CameraMotionFrame(0), 0.0f);
    EXPECT_NEAR(work().localSpeed.x, 9.2f + 4.0f, 1e-4f);
    work().kind = kVantuKindDouble;
    work().localSpeed = {7.0f, 0.0f, 0.0f};
    rampObject_.character = 1;
    ASSERT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 1);
    EXPECT_LT(CameraMotionFrame(0), 0.0f);
    rampObject_.character = 0;
    work().localSpeed = {7.0f, 0.0f, 0.0f};
    ASSERT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 1);
    EXPECT_GE(CameraMotionFrame(0), 0.0f);
    rampUser_.data[1] = 1;
    work().kind = kVantuKindHero;
    work().localSpeed = {7.0f, 0.0f, 0.0f};
    ASSERT_EQ(CheckVantuGrindTrick(&vantu_, &work(), &object_), 1);
    EXPECT_EQ(vantu_.trickStep, -1);
    EXPECT_FLOAT_EQ(work().localSpeed.x, 9.2f);
    EXPECT_EQ(work().motion.requested, 115);
}

// ---------------------------------------------------------------------------
// The board

TEST_F(VantuRailTest, TheBoardSprayStopsOnMarkedSurfacesAndAtLowSpeed) {
    object_.action = 76;
    work().motion.state = 3;
    struct Case {
        uint32_t attributes;
        float v;
        float q;
        int puffs;  // trunc(|v| / 2 + 5 q) + trunc(|v| / 2 - 5 q), each only when positive
    };
    const Case cases[] = {
        {0, 3.0f, 0.0f, 2},        {0, 10.0f, 0.3f, 6 + 3},  {0, -10.0f, -0.3f, 3 + 6},
        {0, 10.0f, 1.2f, 11},      {0x2000, 10.0f, 0.0f, 0}, {0x0002, 10.0f, 0.0f, 0},
        {0x0040, 10.0f, 0.0f, 10}, {0, 2.0f, 0.0f, 0},       {0, -2.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.attributes << std::dec << " " << c.v << " " << c.q);
        FreeAllTasks();
        SweepDeferredFree(1);
        work().surfaceAttributes = c.attributes;
        work().localSpeed.x = c.v;
        work().stickAcceleration = c.q;
        UpdateVantuBoard(&velocity_, &object_, &work());
        EXPECT_EQ(VantuRailCountTasksNamed("PowderExecute"), c.puffs);
    }
}

// The board's lean: toward frame 4 + 12 |q| on the side of the carve, back to
// 0 before the side changes; the crouched ride uses 123/124.
TEST_F(VantuRailTest, TheBoardLeansWithTheCarve) {
    object_.action = 76;
    work().localSpeed.x = 1.0f;  // no spray
    AnalogInput[0].magnitude = 1.0f;
    work().motion.requested = 121;
    work().motion.frame = 0.0f;
    work().stickAcceleration = 0.25f;  // b = 7; steps of 0.5
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_EQ(work().motion.requested, 122);
    EXPECT_FLOAT_EQ(work().motion.frame, 0.5f);
    work().motion.frame = 6.5f;
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_FLOAT_EQ(work().motion.frame, 7.0f);  // a gap of at most 1 closes
    work().stickAcceleration = -0.25f;           // the other side: back to 0 by 2 a step
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_EQ(work().motion.requested, 122);
    EXPECT_FLOAT_EQ(work().motion.frame, 5.0f);
    work().motion.frame = 0.0f;
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_EQ(work().motion.requested, 121);
    EXPECT_FLOAT_EQ(work().motion.frame, 0.5f);
    // The crouched ride.
    object_.action = 77;
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_EQ(work().motion.requested, 123);
    // Without the stick the frame falls by 1.
    AnalogInput[0].magnitude = 0.0f;
    work().motion.frame = 3.0f;
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_FLOAT_EQ(work().motion.frame, 2.0f);
    // Outside state 13 nothing changes.
    AnalogInput[0].magnitude = 1.0f;
    work().motion.state = 3;
    UpdateVantuBoard(&velocity_, &object_, &work());
    EXPECT_FLOAT_EQ(work().motion.frame, 2.0f);
}

TEST_F(VantuRailTest, TheBoardTakesItsRequests) {
    struct Case {
        uint8_t request;
        float v;
        int32_t result;
        uint8_t action;
        int16_t motion;
        uint16_t flags;
    };
    const Case cases[] = {
        {9, 3.0f, 1, 18, 77, 0x1000},    {15, 3.0f, 1, 10, 15, 0x1500}, {17, 1.5f, 0, 76, 121, 0x3500},
        {17, 1.39f, 0, 76, 121, 0x1500}, {33, 3.0f, 1, 53, 77, 0x1000}, {37, 3.0f, 1, 57, 59, 0x1500},
        {5, 3.0f, 0, 76, 121, 0x1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request) * 100 + int(c.v * 10));
        object_.action = 76;
        object_.flags = 0x1500;
        object_.nextAction = c.request;
        work().motion.requested = work().motion.current = 121;
        work().actionArgument = 77;
        work().localSpeed = {c.v, 0.0f, 0.0f};
        SetLastVoiceRequested(-1);
        EXPECT_EQ(CheckVantuBoardRequest(&velocity_, &object_, &work()), c.result);
        EXPECT_EQ(object_.action, c.action);
        EXPECT_EQ(work().motion.requested, c.motion);
        EXPECT_EQ(object_.flags, c.flags);
        if (c.request == 9) {
            EXPECT_EQ(work().localSpeed.x, 0.0f);
        }
        if (c.request == 37) {
            EXPECT_EQ(LastVoiceRequested(), 1567);
        }
    }
    // Request 36: barrier, thunder, missed and invincible bits go.
    object_.flags = 0x103C;
    object_.nextAction = 36;
    work().status = 0xFFFF;
    EXPECT_EQ(CheckVantuBoardRequest(&velocity_, &object_, &work()), 1);
    EXPECT_EQ(work().status, 0x3FFC);
    EXPECT_EQ(object_.flags & kPlayerFlagsStepContacts, 0);
    // Without the request flag nothing is read.
    object_.flags = 0;
    object_.nextAction = 15;
    object_.action = 76;
    EXPECT_EQ(CheckVantuBoardRequest(&velocity_, &object_, &work()), 0);
    EXPECT_EQ(object_.action, 76);
}

// ---------------------------------------------------------------------------
// Carrying

TEST_F(VantuRailTest, TheSetDownActsUpToFrameTwoAndLetsGoOfTheObject) {
    Task carried{};
    ObjectWork carriedObject{};
    carried.objectWork = &carriedObject;
    for (float frame : {2.0f, 2.5f}) {
        SCOPED_TRACE(frame);
        carriedObject.flags = 0x8200;
        object_.flags = kPlayerFlagCarrying;  // carrying
        work().carriedObject = &carried;
        work().motion.requested = 53;
        work().motion.frame = frame;
        const bool acts = frame <= 2.0f;
        EXPECT_EQ(UpdateVantuThrow(&object_, &velocity_, &work(), &vantu_), acts ? 1 : 0);
        EXPECT_EQ(work().carriedObject, acts ? nullptr : &carried);
        EXPECT_EQ(carriedObject.flags, acts ? 0x0200 : 0x8200);
        EXPECT_EQ(object_.flags, acts ? 0 : 0x0800);
    }
    // With nothing carried the carrying flag is cleared.
    work().carriedObject = nullptr;
    object_.flags = kPlayerFlagCarrying;
    EXPECT_EQ(UpdateVantuThrow(&object_, &velocity_, &work(), &vantu_), 1);
    EXPECT_EQ(object_.flags, 0);
    EXPECT_EQ(UpdateVantuThrow(&object_, &velocity_, &work(), &vantu_), 0);
}

}  // namespace
