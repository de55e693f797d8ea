// The scientist on foot: a straight run, a jump and a crash into a wall that
// stops runners, step by step against a reference stepper written from the
// ground and air models and the speed integration alone; his requests, the
// action button, the struggle, the throws, his attack shapes and what his
// loader does without his files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/player_actions.h"
#include "src/player_input.h"
#include "src/player_move.h"
#include "src/player_physics.h"
#include "src/playerload.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// An upright wall in the plane x = x0 (y 0..100, z -100..100) facing -x.
LandModelSpec WallFacingMinusX(float x0) {
    LandModelSpec m = WallX(x0);
    m.meshes[0].indices = {0, 2, 1, 1, 2, 3};
    return m;
}

// A floor at y = 0 over x -200..700, z -100..100, and at x = 700 a wall that
// stops runners (0x400000) facing the run.
constexpr float kWallX = 700.0f;
fixture::LandTableSpec RunScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-200, kWallX, -100, 100, 0), WallFacingMinusX(kWallX)};
    t.entries = {Entry({250, 0, 0}, 460, kLandDrawn, -2), Entry({250, 0, 0}, 460, kLandSolid, 0),
                 Entry({kWallX, 50, 0}, 150, kLandSolid | 0x400000, 1)};
    t.visibleCount = 1;
    return t;
}

// The scientist's physics words, as his physics block gives them.
struct Words {
    float gravity = 0.08f, jump = 1.66f, walk = 0.46f, freeRun = 3.0f, groundAccel = 0.06f, airAccel = 0.031f;
    float groundDrag = -0.008f, airDrag = -0.028f, verticalDrag = -0.01f, hold = -0.3375f, wallStop = 3.7f;
    float jog = 1.39f, reach = 3.0f;
};

// One step of a straight run with the stick held forward at full magnitude on
// level ground (slope factor 1, grip 1), or of the flight after a jump.
struct Reference {
    Words w;
    float x = 0.0f, y = 0.0f;  // along the run, height
    float vx = 0.0f, vy = 0.0f;
    float wy = 0.0f;  // the world velocity's y of the last step
    bool ground = true;

    void GroundStep() {
        float ax = 0.0f;
        const float f = -w.gravity;
        // Forward drag with the stick: only above the free-run speed (level: x 1.7).
        if (vx > w.freeRun) ax += (vx - w.freeRun) * w.groundDrag * 1.7f;
        // Stick push by band, full magnitude.
        const float p = vx >= w.freeRun ? 0.4f * w.groundAccel : w.groundAccel;
        const float hold = f * w.hold;
        if (vx == 0.0f) {
            ax = p + ax;
        } else {
            const float o = p + ax;
            ax = (hold > 0.0f && p > hold && o > hold) ? hold : o;
        }
        vx += ax;
        // The integration turns f into the world velocity's y; the floor
        // holds the body, and the local up speed is 0 again after the move.
        vy = 0.0f;
        wy = f;
        x += vx;
    }
    void AirStep(bool jump) {
        if (jump) {
            vy = w.jump;
            ground = false;
        }
        float ax = w.airDrag * vx;
        const float ay = -w.gravity + w.verticalDrag * vy;
        ax += wy < 0.0f ? 2.0f * w.airAccel : w.airAccel;
        vx += ax;
        vy += ay;
        wy = vy;
        x += vx;
        y += vy;
        // The floor is looked for this far below the body while falling: half
        // the reach up to the jog speed, the whole reach above it.
        const float below = vy > 0.0f ? 0.0f : (vx > w.jog ? w.reach : 0.5f * w.reach);
        if (y - below <= 0.0f) {
            y = 0.0f;
            vy = 0.0f;
            wy = 0.0f;
            ground = true;
        }
    }
};

// The character sound tables 2 and 3: 16 rows each, in range everywhere.
const SeEntry kCharacterRows[16] = {
    {5, 10, 0, 0, 1, 10000},  {5, 10, 0, 0, 2, 10000},  {5, 10, 0, 0, 3, 10000},  {5, 10, 0, 0, 4, 10000},
    {5, 10, 0, 0, 5, 10000},  {5, 10, 0, 0, 6, 10000},  {5, 10, 0, 0, 7, 10000},  {5, 10, 0, 0, 8, 10000},
    {5, 10, 0, 0, 9, 10000},  {5, 10, 0, 0, 10, 10000}, {5, 10, 0, 0, 11, 10000}, {5, 10, 0, 0, 12, 10000},
    {5, 10, 0, 0, 13, 10000}, {5, 10, 0, 0, 14, 10000}, {5, 10, 0, 0, 15, 10000}, {5, 10, 0, 0, 16, 10000}};
const SeTable kCharacterTable{16, kCharacterRows};

class GrimboltTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        InitSound();
        SoundEffectTables[2] = SoundEffectTables[3] = &kCharacterTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        PlayerControlEnabled[0] = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        StopAllSoundEffects();
        SoundEffectTables[2] = SoundEffectTables[3] = nullptr;
        ExitSound();
        LandTestBase::TearDown();
    }
    bool Load() {
        task_ = LoadGrimbolt(0);
        if (task_ == nullptr) return false;
        o_ = task_->objectWork;
        g_ = reinterpret_cast<GrimboltWork*>(task_->userWork);
        p_ = &g_->player;
        v_ = PlayerVelocityOf(task_->velocityWork);
        return true;
    }
    void Step() {
        LandCollectNear(o_->pos.x, o_->pos.y, o_->pos.z, 200.0f);
        task_->exec(task_);
    }
    // The scientist's own physics words must be the ones the reference uses.
    void ExpectWords() const {
        const Words w;
        const PlayerPhysicsParams& P = p_->physics;
        EXPECT_EQ(P.jumpHoldFrames, 0);
        EXPECT_FLOAT_EQ(P.gravity, w.gravity);
        EXPECT_FLOAT_EQ(P.jumpSpeed, w.jump);
        EXPECT_FLOAT_EQ(P.walkSpeed, w.walk);
        EXPECT_FLOAT_EQ(P.freeRunSpeed, w.freeRun);
        EXPECT_FLOAT_EQ(P.groundAcceleration, w.groundAccel);
        EXPECT_FLOAT_EQ(P.airAcceleration, w.airAccel);
        EXPECT_FLOAT_EQ(P.groundDrag, w.groundDrag);
        EXPECT_FLOAT_EQ(P.airDrag, w.airDrag);
        EXPECT_FLOAT_EQ(P.verticalDrag, w.verticalDrag);
        EXPECT_FLOAT_EQ(P.holdingFriction, w.hold);
        EXPECT_FLOAT_EQ(P.wallStopSpeed, w.wallStop);
        EXPECT_FLOAT_EQ(P.jogSpeed, w.jog);
        EXPECT_FLOAT_EQ(P.groundFollowReach, w.reach);
    }
    bool SoundPlaying(int32_t effect) const {
        for (const SoundChannel& c : SoundChannels)
            if (c.state != 0 && c.effect == effect) return true;
        return false;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    GrimboltWork* g_ = nullptr;
    PlayerWork* p_ = nullptr;
    PlayerVelocity* v_ = nullptr;
};

TEST_F(GrimboltTest, RunsJumpsAndCrashesIntoAWallThatStopsRunners) {
    ASSERT_NE(StartScene(RunScene()), nullptr);
    ASSERT_TRUE(Load());
    ExpectWords();
    const float startX = -150.0f;
    o_->pos = {startX, 0.0f, 0.0f};
    o_->ang = {0, 0, 0};  // facing +x
    o_->flags = kPlayerFlagOnGround;
    AnalogInput[0] = {0, 1.0f};
    constexpr int kJumpStep = 40, kJumpHeld = 30;
    Reference ref;
    std::vector<uint8_t> actions = {o_->action};
    bool crashed = false;
    for (int step = 0; step < 400 && !crashed; ++step) {
        SCOPED_TRACE(step);
        const bool jump = step == kJumpStep;
        ControlRecords[0].held = step >= kJumpStep && step < kJumpStep + kJumpHeld ? input_bits::kA : 0;
        ControlRecords[0].pressed = jump ? input_bits::kA : 0;
        ActionButtons[0].aPressed = jump ? 1 : 0;
        ActionButtons[0].aHeld = ControlRecords[0].held != 0 ? 1 : 0;
        const Reference before = ref;
        if (jump || !ref.ground) ref.AirStep(jump);
        else ref.GroundStep();
        Step();
        if (actions.empty() || actions.back() != o_->action) actions.push_back(o_->action);
        if (o_->action == 16) {
            // Met the wall: the move reported a head-on stop; the speed the
            // integration gave is turned back at -0.3 times its value.
            crashed = true;
            EXPECT_GE(before.vx, ref.w.wallStop);
            const float vxIntegrated = ref.vx;
            EXPECT_NEAR(p_->localSpeed.x, -0.3f * vxIntegrated, 1e-3f);
            EXPECT_EQ(p_->motion.requested, 24);
            EXPECT_TRUE(SoundPlaying(0x300F));
            EXPECT_LT(before.x + startX, kWallX);
            break;
        }
        ASSERT_NEAR(o_->pos.x, startX + ref.x, 1e-3f) << "vx " << ref.vx;
        ASSERT_NEAR(o_->pos.y, ref.y, 1e-3f);
        ASSERT_NEAR(o_->pos.z, 0.0f, 1e-3f);
    }
    EXPECT_TRUE(crashed);
    const std::vector<uint8_t> expected = {0, 1, 6, 1, 16};
    EXPECT_EQ(actions, expected);
}

}  // namespace
