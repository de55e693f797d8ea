// The walker's frame and action machine on generated land with its generated
// files and scripted pads: standing, walking and running by the walkers'
// physics words, the jump, the landings, the hover's slowed descent, the wall
// crash with its stars, the destruction and the revive, and a pending request
// winning over the current action's transition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "support/land_scene.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

using namespace landtest;

VxTexTableEntry g_walkerActionTextureTable[kVxTextureTableSize];
VxTexInfo g_walkerActionTexturePool[kVxTextureTableSize];

// The walkers' physics words as their physics block gives them (the action
// machine's value n is word n + 1): jump speed, brake speed, run speed, dash
// speed, gravity, body radius.
constexpr float kJumpSpeed = 2.6f, kBrakeSpeed = 0.46f, kRunSpeed = 1.39f, kDashSpeed = 3.0f, kGravity = 0.2f;

// A floor at y = 0 over x -200..1200, z -100..100, and at x = 1200 a wall
// that stops runners (0x400000) facing the run.
constexpr float kWalkerActionWallX = 1200.0f;
fixture::LandTableSpec WalkerActionRunScene() { return RunToWallScene(kWalkerActionWallX, 760); }

class WalkerActionTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles(tree_.Root() + "/resource/gd_PC", &error)) << error;
        vxInitTextureTable(g_walkerActionTextureTable);
        vxInitTextureInfoPool(g_walkerActionTexturePool);
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        TimeStopOwner = 0;
        ClearPads();
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        InitSound();
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        PlayerControlEnabled[0] = 0;
        ClearPads();
        StopAllSoundEffects();
        ExitSound();
        LandTestBase::TearDown();
    }
    static void ClearPads() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(StickPushed, 0, sizeof StickPushed);
    }
    // The pads of one step: the stick, the jump held and pressed.
    static void Pad(int32_t angle, float magnitude, bool jumpHeld, bool jumpPressed) {
        AnalogInput[0] = {angle, magnitude};
        ControlRecords[0].held = jumpHeld ? input_bits::kA : 0;
        ControlRecords[0].pressed = jumpPressed ? input_bits::kA : 0;
        ActionButtons[0].aHeld = jumpHeld ? 1 : 0;
        ActionButtons[0].aPressed = jumpPressed ? 1 : 0;
    }
    bool Load(bool onFloor = true) {
        if (onFloor && StartScene(WalkerActionRunScene()) == nullptr) return false;
        task_ = LoadWalkerGrimbolt(0);
        if (task_ == nullptr) return false;
        o_ = task_->objectWork;
        w_ = WalkerOf(task_);
        p_ = &w_->player;
        v_ = PlayerVelocityOf(task_->velocityWork);
        o_->pos = {0.0f, 0.0f, 0.0f};
        o_->ang = {0, 0, 0};  // facing +x
        o_->flags = kPlayerFlagOnGround;
        return true;
    }
    void Step() {
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    void Decide() { WalkerRunActions(o_, task_->velocityWork, w_); }
    static int CountTasks(int level, const char* name) {
        int n = 0;
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) return 0;
        Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
        return n;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    WalkerWork* w_ = nullptr;
    PlayerWork* p_ = nullptr;
    PlayerVelocity* v_ = nullptr;
};

TEST_F(WalkerActionTest, TheWalkersPhysicsWordsAreTheOnesTheseTestsUse) {
    ASSERT_TRUE(Load(false));
    const PlayerPhysicsParams& P = p_->physics;
    EXPECT_FLOAT_EQ(P.jumpSpeed, kJumpSpeed);
    EXPECT_FLOAT_EQ(P.walkSpeed, kBrakeSpeed);
    EXPECT_FLOAT_EQ(P.jogSpeed, kRunSpeed);
    EXPECT_FLOAT_EQ(P.topSpeedBand, kDashSpeed);
    EXPECT_FLOAT_EQ(P.gravity, kGravity);
}

// 600 steps: standing, then the stick forward: walking and running, a running
// jump and its landing while running on, and the crash into the wall at the
// end of the floor with its six stars; then the stick released and the walker
// stands again.
TEST_F(WalkerActionTest, StandsWalksRunsJumpsAndCrashesIntoTheWall) {
    ASSERT_TRUE(Load());
    constexpr int kWalkFrom = 40, kJumpAt = 200;
    std::set<int16_t> runMotions;
    bool jumped = false, landedRunning = false, crashed = false;
    float apex = 0.0f;
    int crashStep = -1;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const bool stick = step >= kWalkFrom && !crashed;
        Pad(0, stick ? 1.0f : 0.0f, step >= kJumpAt && step < kJumpAt + 10, step == kJumpAt);
        const float x0 = o_->pos.x;
        const VxVector speedBefore = p_->localSpeed;
        const uint8_t actionBefore = o_->action;
        Step();
        if (step < kWalkFrom) {
            ASSERT_EQ(o_->action, 0);
            ASSERT_NEAR(o_->pos.x, 0.0f, 1e-4f);
        }
        if (step == kJumpAt) {
            ASSERT_EQ(actionBefore, 1);
            EXPECT_EQ(o_->action, 6);
            // Faster than the run speed: the running jump.
            EXPECT_GT(speedBefore.x, kRunSpeed);
            EXPECT_EQ(p_->motion.requested, 121);
            jumped = true;
        }
        if (jumped) apex = std::fmax(apex, o_->pos.y);
        if (jumped && !landedRunning && actionBefore == 6 && o_->action == 1) landedRunning = true;
        if (o_->action == 1 && p_->motion.requested != 27) {
            // The motion by the forward speed: above the dash speed 10, above
            // the run speed 8, else 6.
            const float f = p_->localSpeed.x;
            const int16_t expected = f > kDashSpeed ? 10 : f > kRunSpeed ? 8 : 6;
            ASSERT_EQ(p_->motion.requested, expected) << "forward " << f;
            runMotions.insert(expected);
            ASSERT_GT(o_->pos.x, x0 - 1e-4f);
        }
        if (!crashed && o_->action == 16) {
            crashed = true;
            crashStep = step;
            EXPECT_EQ(actionBefore, 1);
            EXPECT_EQ(p_->motion.requested, 24);
            // The speeds the move had are turned back: the forward speed was at
            // least the wall-stop speed 2 and is now as much backwards.
            EXPECT_GE(speedBefore.x, 2.0f - 0.1f);
            EXPECT_NEAR(p_->localSpeed.x, -speedBefore.x, 0.1f);
            EXPECT_LT(p_->localSpeed.x, 0.0f);
            EXPECT_EQ(CountTasks(3, "CrashStar"), 6);
            EXPECT_LT(o_->pos.x, kWalkerActionWallX);
        }
    }
    EXPECT_TRUE(jumped);
    EXPECT_GT(apex, 10.0f);
    EXPECT_TRUE(landedRunning);
    EXPECT_TRUE(runMotions.count(6) == 1 && runMotions.count(8) == 1);
    ASSERT_TRUE(crashed);
    EXPECT_GT(crashStep, kJumpAt);
    EXPECT_EQ(o_->action, 0);  // the bump played out and the walker stands
}

// The motion of a walking walker by its forward speed, the boundaries on the
// physics words themselves.
TEST_F(WalkerActionTest, RunMotionByForwardSpeed) {
    ASSERT_TRUE(Load(false));
    const struct {
        float speed;
        int16_t motion;
    } cases[] = {{0.5f, 6}, {kRunSpeed, 6}, {kRunSpeed + 0.01f, 8}, {kDashSpeed, 8}, {kDashSpeed + 0.01f, 10}};
    for (const auto& c : cases) {
        p_->localSpeed = {c.speed, 0.0f, 0.0f};
        WalkerSetRunMotion(w_);
        EXPECT_EQ(p_->motion.requested, c.motion) << c.speed;
        EXPECT_FLOAT_EQ(p_->motionSpeed, c.speed);
    }
}

TEST_F(WalkerActionTest, AJumpLeavesWithTheJumpSpeed) {
    ASSERT_TRUE(Load());
    struct Case {
        float forward;
        int16_t motion;
    };
    const Case cases[] = {{0.0f, 65}, {kRunSpeed, 65}, {kRunSpeed + 0.1f, 121}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forward);
        o_->action = 0;
        o_->flags = kPlayerFlagOnGround | kPlayerFlagHeld | 0x2500;
        p_->requestCount = 0;
        p_->localSpeed = {c.forward, 0.0f, 0.0f};
        Pad(0, c.forward > 0.0f ? 1.0f : 0.0f, true, true);
        Decide();
        EXPECT_EQ(o_->action, 6);
        EXPECT_FLOAT_EQ(p_->localSpeed.y, kJumpSpeed);
        EXPECT_EQ(p_->motion.requested, c.motion);
        EXPECT_EQ(o_->flags & 0x2502, 0);  // held, ball, attack and auto-steer bits dropped
    }
}

// Touching the ground from a jump: the stick turned back at any forward
// speed above 0 brakes; the stick ahead walks on; no stick and no speed
// stops with the soft landing, or the hard one from 3.0 on.
TEST_F(WalkerActionTest, LandingByStickAndSpeed) {
    ASSERT_TRUE(Load());
    struct Case {
        const char* what;
        int32_t stick;
        float magnitude;
        VxVector speed;
        uint8_t action;
        int16_t motion;
    };
    const Case cases[] = {
        {"stick reversed, slow", 0x8000, 1.0f, {0.05f, 0, 0}, 12, 18},
        {"stick reversed, fast", 0x8000, 1.0f, {2.0f, 0, 0}, 12, 18},
        {"stick ahead", 0, 1.0f, {1.0f, 0, 0}, 1, 6},
        {"no stick, still", 0, 0.0f, {0, 0, 0}, 0, 16},
        {"no stick, falling fast", 0, 0.0f, {0, -3.5f, 0}, 0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o_->action = 6;
        o_->flags = kPlayerFlagOnGround;
        o_->nextAction = 0;
        p_->localSpeed = c.speed;
        p_->motion.requested = 67;
        Pad(c.stick, c.magnitude, false, false);
        Decide();
        EXPECT_EQ(o_->action, c.action);
        EXPECT_EQ(p_->motion.requested, c.motion);
    }
}

// With the jet engine, jump pressed again in the air hovers; while jump is
// held the walker never sinks faster than 0.35 a step, and it lands again.
// Without the engine the second press does nothing.
TEST_F(WalkerActionTest, TheJetEngineHoverSinksAtMost035AStep) {
    ASSERT_TRUE(Load());
    p_->upgrades |= kPlayerUpgradeScientistWalkerJetEngine;
    int hoverSteps = 0;
    float steepest = 0.0f;
    bool landed = false;
    for (int step = 0; step < 400 && !landed; ++step) {
        SCOPED_TRACE(step);
        const bool press = step == 0 || step == 12;
        Pad(0, 0.0f, true, press);
        const float y0 = o_->pos.y;
        const uint8_t before = o_->action;
        Step();
        if (step == 12) {
            ASSERT_EQ(o_->action, 60);
            EXPECT_EQ(p_->motion.requested, 127);
        }
        // (The step that meets the floor is snapped onto it: not a descent.)
        if (before == 60 && o_->action == 60 && (o_->flags & kPlayerFlagsGrounded) == 0) {
            ++hoverSteps;
            const float dy = o_->pos.y - y0;
            ASSERT_GE(dy, -0.35f - 1e-4f);
            steepest = std::fmin(steepest, dy);
        }
        if (step > 12 && before == 60 && o_->action != 60) landed = true;
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(hoverSteps, 20);
    EXPECT_LT(steepest, -0.3f);  // the floor of the descent was reached
    // Without the engine: the second press leaves the jump as it is.
    FreeAllTasks();
    SweepDeferredFree(1);
    ASSERT_TRUE(Load(false));
    o_->flags = kPlayerFlagOnGround;
    Pad(0, 0.0f, true, true);
    Step();
    ASSERT_EQ(o_->action, 6);
    for (int step = 0; step < 5; ++step) Step();
    EXPECT_EQ(o_->action, 6);
}

// Request 37 destroys the walker with the scientist's voice; while destroyed
// nothing but request 36 is read; 36 stands it up with its gauge refilled.
TEST_F(WalkerActionTest, DestroyedByRequest37AndRevivedBy36) {
    ASSERT_TRUE(Load());
    Step();
    p_->health = 0.0f;
    o_->flags = uint16_t(o_->flags | kPlayerFlagActionRequest);
    o_->nextAction = 37;
    Step();
    EXPECT_EQ(o_->action, 57);
    EXPECT_EQ(p_->motion.requested == 59 || p_->motion.requested == 60, true);
    EXPECT_EQ(LastVoiceRequested(), 0x68C);
    // Another request is not read while destroyed.
    o_->flags = uint16_t(o_->flags | kPlayerFlagActionRequest);
    o_->nextAction = 24;
    Step();
    EXPECT_EQ(o_->action, 57);
    o_->flags = uint16_t(o_->flags | kPlayerFlagActionRequest);
    o_->nextAction = 36;
    Step();
    EXPECT_EQ(o_->action, 0);
    EXPECT_FLOAT_EQ(p_->health, 10.0f);
}

// A pending request is taken before the transition of the current action:
// a walker about to start walking is launched instead.
TEST_F(WalkerActionTest, APendingRequestWinsOverTheTransition) {
    ASSERT_TRUE(Load());
    o_->action = 0;
    o_->flags = uint16_t(kPlayerFlagOnGround | kPlayerFlagActionRequest);
    o_->nextAction = 4;
    Pad(0, 1.0f, false, true);
    Decide();
    EXPECT_EQ(o_->action, 7);
    EXPECT_EQ(p_->motion.requested, 13);
}

}  // namespace
