// The scientist on foot: a straight run, a jump and a crash into a wall that
// stops runners, step by step against a reference stepper written from the
// ground and air models and the speed integration alone; his requests, the
// action button, the struggle, the throws, his attack shapes and what his
// loader does without his files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// A floor at y = 0 over x -200..700, z -100..100, and at x = 700 a wall that
// stops runners (0x400000) facing the run.
constexpr float kGrimboltWallX = 700.0f;
fixture::LandTableSpec GrimboltRunScene() { return RunToWallScene(kGrimboltWallX, 460); }

// The scientist's physics words, as his physics block gives them.
struct Words {
    float gravity = 0.08f, jump = 1.66f, walk = 0.46f, freeRun = 3.0f, groundAccel = 0.06f, airAccel = 0.031f;
    float groundDrag = -0.008f, airDrag = -0.028f, verticalDrag = -0.01f, hold = -0.3375f, wallStop = 3.7f;
    float jog = 1.39f, reach = 3.0f;
};

// One step of a straight run with the stick held forward at full magnitude on
// level ground (slope factor 1, grip 1), or of the flight after a jump.
struct GrimboltReference {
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
const SeEntry kGrimboltCharacterRows[16] = {
    {5, 10, 0, 0, 1, 10000},  {5, 10, 0, 0, 2, 10000},  {5, 10, 0, 0, 3, 10000},  {5, 10, 0, 0, 4, 10000},
    {5, 10, 0, 0, 5, 10000},  {5, 10, 0, 0, 6, 10000},  {5, 10, 0, 0, 7, 10000},  {5, 10, 0, 0, 8, 10000},
    {5, 10, 0, 0, 9, 10000},  {5, 10, 0, 0, 10, 10000}, {5, 10, 0, 0, 11, 10000}, {5, 10, 0, 0, 12, 10000},
    {5, 10, 0, 0, 13, 10000}, {5, 10, 0, 0, 14, 10000}, {5, 10, 0, 0, 15, 10000}, {5, 10, 0, 0, 16, 10000}};
const SeTable kGrimboltCharacterTable{16, kGrimboltCharacterRows};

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
        SoundEffectTables[2] = SoundEffectTables[3] = &kGrimboltCharacterTable;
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

    void Decide() { RunGrimboltActions(o_, task_->velocityWork, p_, g_); }
    // Standing on the ground with an empty request queue.
    void Stand() {
        o_->action = 0;
        o_->flags = kPlayerFlagOnGround;
        o_->nextAction = 0;
        p_->requestCount = 0;
        p_->offeredAction = 0;
        p_->localSpeed = {0.0f, 0.0f, 0.0f};
        p_->motion.requested = 0;
    }
    // An object of the kind byte carried by the scientist.
    Task* Carry(uint8_t kind) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, EmptyFunction, "Carried");
        if (task == nullptr) return nullptr;
        CollisionShape shape{};
        shape.form = kShapeSphere;
        shape.a = 1.0f;
        CollisionInit(task, &shape, 1, 4);
        task->objectWork->kind = kind;
        task->objectWork->flags = 0x8000;
        p_->carriedObject = task;
        o_->flags = uint16_t(o_->flags | kPlayerFlagCarrying);
        return task;
    }
    // Level-3 steps until a channel plays the effect (0 when none within 100).
    int StepsUntilSound(int32_t effect) {
        for (int step = 1; step <= 100; ++step) {
            ExecTaskLevel(3);
            if (SoundPlaying(effect)) return step;
        }
        return 0;
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    GrimboltWork* g_ = nullptr;
    PlayerWork* p_ = nullptr;
    PlayerVelocity* v_ = nullptr;
};

TEST_F(GrimboltTest, RunsJumpsAndCrashesIntoAWallThatStopsRunners) {
    ASSERT_NE(StartScene(GrimboltRunScene()), nullptr);
    ASSERT_TRUE(Load());
    ExpectWords();
    const float startX = -150.0f;
    o_->pos = {startX, 0.0f, 0.0f};
    o_->ang = {0, 0, 0};  // facing +x
    o_->flags = kPlayerFlagOnGround;
    AnalogInput[0] = {0, 1.0f};
    constexpr int kJumpStep = 40, kJumpHeld = 30;
    GrimboltReference ref;
    std::vector<uint8_t> actions = {o_->action};
    PlayerZeroTrace = {};
    float apex = 0.0f;
    bool crashed = false;
    for (int step = 0; step < 400 && !crashed; ++step) {
        SCOPED_TRACE(step);
        const bool jump = step == kJumpStep;
        ControlRecords[0].held = step >= kJumpStep && step < kJumpStep + kJumpHeld ? input_bits::kA : 0;
        ControlRecords[0].pressed = jump ? input_bits::kA : 0;
        ActionButtons[0].aPressed = jump ? 1 : 0;
        ActionButtons[0].aHeld = ControlRecords[0].held != 0 ? 1 : 0;
        const GrimboltReference before = ref;
        if (jump || !ref.ground) ref.AirStep(jump);
        else ref.GroundStep();
        apex = std::fmax(apex, ref.y);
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
            EXPECT_LT(before.x + startX, kGrimboltWallX);
            break;
        }
        ASSERT_NEAR(o_->pos.x, startX + ref.x, 1e-3f) << "vx " << ref.vx;
        ASSERT_NEAR(o_->pos.y, ref.y, 1e-3f);
        ASSERT_NEAR(o_->pos.z, 0.0f, 1e-3f);
    }
    EXPECT_TRUE(crashed);
    // The run's trace for the exit report: the last place and the apex.
    EXPECT_EQ(PlayerZeroTrace.valid, 1);
    EXPECT_FLOAT_EQ(PlayerZeroTrace.last.x, o_->pos.x);
    EXPECT_NEAR(PlayerZeroTrace.highest, apex, 1e-3f);
    EXPECT_GT(apex, 10.0f);
    const std::vector<uint8_t> expected = {0, 1, 6, 1, 16};
    EXPECT_EQ(actions, expected);
}

// Held by request 22 the scientist struggles: each mash step takes 20 off 180,
// so the ninth frees him and the eighth does not.
TEST_F(GrimboltTest, HeldByAnObjectHeIsFreeOnTheNinthMashStep) {
    ASSERT_TRUE(Load());
    Stand();
    o_->flags = uint16_t(o_->flags | kPlayerFlagActionRequest);
    o_->nextAction = 22;
    Decide();
    EXPECT_EQ(o_->action, 38);
    EXPECT_EQ(p_->motion.requested, 55);
    EXPECT_EQ(g_->struggleCounter, 180);
    o_->flags = uint16_t(o_->flags & ~kPlayerFlagActionRequest);
    o_->nextAction = 0;
    // A step without mashing changes nothing.
    Decide();
    EXPECT_EQ(g_->struggleCounter, 180);
    for (int mash = 1; mash <= 9; ++mash) {
        SCOPED_TRACE(mash);
        ControlRecords[0].pressed = mash % 2 != 0 ? 0x2u : 0x10000u;  // mash bits of the pressed word
        Decide();
        ControlRecords[0].pressed = 0;
        EXPECT_EQ(g_->struggleCounter, 180 - 20 * mash);
        EXPECT_EQ(o_->action, mash < 9 ? 38 : 0);
    }
}

// The action button takes the offered request when it is queued, else the
// first; the attack queued first is not taken on stage 90. Below word 9 the
// attack is motion 162, from it 163.
TEST_F(GrimboltTest, ActionButtonTakesTheQueuedRequest) {
    ASSERT_TRUE(Load());
    struct Case {
        int16_t stage;
        int8_t offered;
        float speed;
        uint8_t action;
        int16_t motion;
    };
    const Case cases[] = {
        {10, 0, 0.0f, 60, 162}, {10, 0, 0.3f, 60, 162}, {10, 0, 0.46f, 60, 163},
        {90, 0, 0.0f, 0, -1},   {90, 42, 0.0f, 42, 72}, {10, 42, 0.0f, 42, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " offered " << int(c.offered) << " speed "
                                        << c.speed);
        CurrentStage = c.stage;
        Stand();
        p_->offeredAction = c.offered;
        p_->localSpeed.x = c.speed;
        ActionButtons[0].actionPressed = 1;
        Decide();
        ActionButtons[0].actionPressed = 0;
        EXPECT_EQ(o_->action, c.action);
        if (c.motion >= 0) EXPECT_EQ(p_->motion.requested, c.motion);
        // The queue the stand built: the attack, then 42.
        ASSERT_GE(p_->requestCount, 2);
        EXPECT_EQ(p_->requests[0], 60);
        EXPECT_EQ(p_->requests[1], 42);
    }
}

// The attack: a still scientist gets action 60, motion 162, the attack shape 3
// on the hand's node slot 0, voice 1730 at once and sound 0x2008 18 steps
// later; moving at word 9 the other hand strikes: motion 163, shape 4 on
// node slot 2.
TEST_F(GrimboltTest, AttackPutsItsShapeOnTheHandAndSoundsLate) {
    ASSERT_NE(StartScene(GrimboltRunScene()), nullptr);
    struct Case {
        bool moving;
        int16_t motion;
        int shape, slot;
    };
    const Case cases[] = {{false, 162, 3, 0}, {true, 163, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        ASSERT_TRUE(Load());
        o_->pos = {0.0f, 0.0f, 0.0f};
        Stand();
        if (c.moving) p_->localSpeed.x = p_->physics.walkSpeed;
        p_->draw.nodes[c.slot] = {1.0f, 2.0f, 3.0f};
        ActionButtons[0].actionPressed = 1;
        Step();
        ActionButtons[0].actionPressed = 0;
        EXPECT_EQ(o_->action, 60);
        EXPECT_EQ(p_->motion.requested, c.motion);
        EXPECT_EQ(LastVoiceRequested(), 1730);
        const CollisionShape* shapes = o_->collision->shapes;
        EXPECT_EQ(shapes[c.shape].flags & kShapeDisabled, 0u);
        EXPECT_NE(shapes[7 - c.shape].flags & kShapeDisabled, 0u);
        EXPECT_FLOAT_EQ(shapes[c.shape].centre.x, 1.0f);
        EXPECT_FLOAT_EQ(shapes[c.shape].centre.y, 2.0f);
        EXPECT_FLOAT_EQ(shapes[c.shape].centre.z, 3.0f);
        EXPECT_FALSE(SoundPlaying(0x2008));
        EXPECT_EQ(StepsUntilSound(0x2008), 18);
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        SetLastVoiceRequested(-1);
    }
}

// Body shapes 0-2 carry attack and defence level 3 while invincible, 1 with
// the attack flag 0x100, else 0; the attack shapes stay off outside action 60.
TEST_F(GrimboltTest, BodyShapesCarryTheLevel) {
    ASSERT_NE(StartScene(GrimboltRunScene()), nullptr);
    ASSERT_TRUE(Load());
    struct Case {
        uint16_t status, flags;
        uint8_t bits;  // attack bits 0-1 and defence bits 2-3
    };
    const Case cases[] = {{0x8000, 0, 0xF}, {0x8000, 0x100, 0xF}, {0, 0x100, 0x5}, {0, 0, 0x0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " " << c.flags);
        o_->action = 5;  // no part of the state machine, no physics step
        o_->flags = uint16_t(kPlayerFlagOnGround | c.flags);
        p_->status = c.status;
        Step();
        const CollisionShape* shapes = o_->collision->shapes;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shapes[i].strength & 0xF, c.bits) << i;
        EXPECT_NE(shapes[3].flags & kShapeDisabled, 0u);
        EXPECT_NE(shapes[4].flags & kShapeDisabled, 0u);
        EXPECT_FLOAT_EQ(shapes[0].a, 2.7f);
    }
}

// An aimed throw (motions 49 and 51) without a near object releases nothing;
// the straight throw (motion 50) releases at (2, 0.8, 0) in the body frame;
// an aimed throw with an object near goes at it with speed 3.
TEST_F(GrimboltTest, ThrowsReleaseTowardTheNearestTargetOrStraight) {
    ASSERT_TRUE(Load());
    Task* carried = Carry(10);
    ASSERT_NE(carried, nullptr);
    o_->pos = {0.0f, 0.0f, 0.0f};
    o_->ang = {0, 0x4000, 0};  // heading 0: the body's forward is world +z
    o_->action = 20;
    PlayerNearOtherCount[0] = 0;
    PlayerNearOther[0][0] = {nullptr, 0.0f};
    p_->motion.requested = 49;
    p_->motion.frame = 3.0f;
    EXPECT_EQ(UpdateGrimboltThrow(o_, p_), 0);
    EXPECT_EQ(p_->carriedObject, carried);
    EXPECT_NE(o_->flags & kPlayerFlagCarrying, 0);

    p_->motion.requested = 50;
    EXPECT_EQ(UpdateGrimboltThrow(o_, p_), 1);
    EXPECT_EQ(p_->carriedObject, nullptr);
    EXPECT_EQ(o_->flags & kPlayerFlagCarrying, 0);
    EXPECT_EQ(carried->objectWork->flags & 0x8000, 0);
    const VxVector& thrown = PlayerVelocityOf(carried->velocityWork)->velocity;
    EXPECT_NEAR(thrown.x, 0.0f, 1e-4f);
    EXPECT_NEAR(thrown.y, 0.8f, 1e-4f);
    EXPECT_NEAR(thrown.z, 2.0f, 1e-4f);

    // Aimed: a class-2 target 30 ahead (+z) and 40 up: (30, 40) scaled to 3.
    Task* target = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Target");
    ASSERT_NE(target, nullptr);
    CollisionShape shape{};
    shape.form = kShapeSphere;
    shape.a = 1.0f;
    CollisionInit(target, &shape, 1, 2);
    target->objectWork->pos = {0.0f, 40.0f, 30.0f};
    Task* second = Carry(10);
    ASSERT_NE(second, nullptr);
    PlayerNearOther[0][0] = {target->objectWork, 2500.0f};
    PlayerNearOther[0][1] = {nullptr, 0.0f};
    PlayerNearOtherCount[0] = 1;
    p_->motion.requested = 51;
    p_->motion.frame = 2.0f;
    EXPECT_EQ(UpdateGrimboltThrow(o_, p_), 1);
    EXPECT_EQ(p_->carriedObject, nullptr);
    const VxVector& aimed = PlayerVelocityOf(second->velocityWork)->velocity;
    EXPECT_NEAR(aimed.x, 0.0f, 1e-4f);
    EXPECT_NEAR(aimed.y, 2.4f, 1e-4f);
    EXPECT_NEAR(aimed.z, 1.8f, 1e-4f);
    PlayerNearOtherCount[0] = 0;
    PlayerNearOther[0][0] = {nullptr, 0.0f};
}

// A carried object that is neither held nor the first hit is dropped during
// the scientist's step; in the air he then falls (action 10, motion 15).
TEST_F(GrimboltTest, AnObjectNoLongerHeldIsDroppedAndHeFalls) {
    ASSERT_NE(StartScene(GrimboltRunScene()), nullptr);
    ASSERT_TRUE(Load());
    Task* carried = Carry(11);
    ASSERT_NE(carried, nullptr);
    o_->pos = {0.0f, 200.0f, 0.0f};
    o_->action = 6;
    o_->flags = kPlayerFlagCarrying;
    p_->motion.requested = 65;
    Step();
    EXPECT_EQ(p_->carriedObject, nullptr);
    EXPECT_EQ(o_->flags & kPlayerFlagCarrying, 0);
    EXPECT_EQ(o_->action, 10);
    EXPECT_EQ(p_->motion.requested, 15);
}

// Falling beside a ledge in reach (its top 1 above the reach, level, the
// floor far below, facing the wall) the scientist keeps falling; the same
// record taken for another character grabs it.
TEST_F(GrimboltTest, HeFallsPastALedgeInReach) {
    ASSERT_TRUE(Load());
    struct Case {
        int8_t characterId;
        uint8_t action;
    };
    const Case cases[] = {{3, 10}, {1, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.characterId));
        p_->characterId = c.characterId;
        o_->action = 10;
        o_->flags = 0;
        o_->nextAction = 0;
        o_->pos = {0.0f, 50.0f, 0.0f};
        o_->ang = {0, 0, 0};  // facing +x
        p_->motion.requested = 15;
        p_->wallNormal = {-1.0f, 0.0f, 0.0f};
        v_->velocity = {0.0f, -1.0f, 0.0f};
        p_->probes[0].floorHeight = 0.0f;
        p_->probes[1].floorHeight = o_->pos.y + p_->physics.bodyHeight - 3.0f + 1.0f;
        p_->probes[1].floorAttributes = 0;
        p_->probes[1].floorAngleX = p_->probes[1].floorAngleZ = 0;
        Decide();
        EXPECT_EQ(o_->action, c.action);
    }
    p_->characterId = 3;
}

// Without his files the loader still makes the scientist, with null lists;
// he runs and is released without touching them, and nothing stays behind.
TEST_F(GrimboltTest, MissingFilesLeaveNullLists) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    ASSERT_TRUE(Load());
    EXPECT_EQ(g_->texlist, nullptr);
    EXPECT_EQ(g_->modelList, nullptr);
    EXPECT_EQ(g_->motionList, nullptr);
    EXPECT_EQ(PlayerTasks[0], task_);
    EXPECT_EQ(task_->display, &DrawGrimbolt);
    o_->pos = {0.0f, 0.0f, 0.0f};
    o_->flags = kPlayerFlagOnGround;
    for (int step = 0; step < 3; ++step) Step();
    task_->display(task_);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(PlayerTasks[0], nullptr);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
