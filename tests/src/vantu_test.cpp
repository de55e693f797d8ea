// The hero family: the loaders (variant, costume, upgrades, what a release
// leaves behind), a run, jump and wall crash against a reference stepper of
// the common physics, and the exec's and action machine's rules (freeze,
// collision strength, landing skid, second gravity, requests, the action
// button).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/game_flow.h"
#include "src/land_ground.h"
#include "src/memory.h"
#include "src/player_actions.h"
#include "src/player_input.h"
#include "src/player_move.h"
#include "src/player_physics.h"
#include "src/player_powerup.h"
#include "src/player_service.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// A level floor at y = 0 over x -300..1500 and, at x = -150, a wall facing +x
// that stops runners (0x400000).
fixture::LandTableSpec RunScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 1500, -100, 100, 0), WallX(-150)};
    t.entries = {
        Entry({600, 0, 0}, 1000, kLandSolid, 0),
        Entry({-150, 50, 0}, 150, kLandSolid | 0x400000, 1),
    };
    t.visibleCount = 0;
    return t;
}

// Effect tables 2 and 3 (the hero's jump, landing and crash sounds), so that
// the channels show which effect was played.
const SeEntry kRows[16] = {};
const SeTable kTable{16, kRows};

class VantuTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        SequenceState = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        FrozenPlayersMask = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        SoundReady = 1;
        SoundEffectTables[2] = SoundEffectTables[3] = &kTable;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseVantuStageTexlist();
        SoundEffectTables[2] = SoundEffectTables[3] = nullptr;
        SoundReady = 0;
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        CurrentStage = 0;
        SequenceState = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        FrozenPlayersMask = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(CostumeBytes, 0, sizeof CostumeBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        LandTestBase::TearDown();
    }
    // One logic step of the task, with the input bytes derived first.
    static void Step(Task* task) {
        const VxVector& p = task->objectWork->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        SoundListeners[0] = p;
        UpdateActionButtonBytes();
        task->exec(task);
    }
    static VantuWork* Vantu(Task* task) { return reinterpret_cast<VantuWork*>(task->userWork); }
    static bool PlayedEffect(int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
        return false;
    }
};

// The reference: a bare record stepped by the common ground and air models
// with the standard integration, the jump rules added by hand: up speed 1.66
// on the press, 0.8 x 0.076 more on each held step, at most 60 of them.
struct Reference {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocityWork{};
    VxVector pos{};
    int held = 0;
    Reference() {
        work.physics = PlayerPhysicsTable[0];
        work.grip = 1.0f;
        work.slopeFactor = 1.0f;
        work.surfaceUp = {0.0f, 1.0f, 0.0f};
        object.flags = kPlayerFlagOnGround;
    }
    PlayerVelocity* V() { return PlayerVelocityOf(&velocityWork); }
    void Ground() {
        CalcPlayerGroundAccel(&object, &velocityWork, &work);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
    }
    void Air(bool jumpPressed, bool jumpHeld) {
        if (jumpPressed) {
            work.localSpeed.y = 1.66f;
            held = 0;
        } else if (jumpHeld && held++ < 60) {
            work.localSpeed.y += 0.8f * 0.076f;
        }
        object.flags = 0;
        CalcPlayerAirAccel(&work, &object, &velocityWork);
        IntegratePlayerSpeed(&object, &work, &velocityWork);
        UpdatePlayerSpeedFromVelocity(&object, &velocityWork, &work);
    }
};

// Straight input: the stick forward from the first step, the jump pressed on
// step 40 and held for 70 steps (the lift stops after 60), then a run into
// the wall. Until the wall each step's position lies within 0.001 of the
// reference's; the actions run 0, 1, 6, 1, 16; the crash plays motion 24, the
// crash sound 12300 and turns the forward speed into -0.3 times itself.
TEST_F(VantuTest, RunJumpAndCrashFollowTheReferenceStepper) {
    ASSERT_NE(StartScene(RunScene()), nullptr);
    Task* task = LoadVantu(0);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    o->pos = {1200.0f, 0.0f, 0.0f};
    o->ang = {0, 0x8000, 0};
    PlayerVelocityOf(task->velocityWork)->target.y = 0x8000;
    for (int i = 0; i < 5; ++i) Step(task);  // the first step falls, the next lands
    ASSERT_NE(o->flags & kPlayerFlagOnGround, 0);
    ASSERT_EQ(o->action, 0);

    Reference ref;
    ref.object.ang = o->ang;
    ref.pos = o->pos;
    AnalogInput[0] = {0x8000, 1.0f};
    // The stick's direction in the hero's frame: straight ahead.
    std::vector<int> actions = {o->action};
    float lastForward = 0.0f;
    bool crashed = false;
    float highest = 0.0f;
    for (int step = 1; step < 1200 && !crashed; ++step) {
        const bool press = step == 40;
        const bool hold = step >= 40 && step < 110;
        ControlRecords[0].pressed = press ? input_bits::kA : 0;
        ControlRecords[0].held = hold ? input_bits::kA : 0;
        const bool wasInAir = (ref.object.flags & kPlayerFlagOnGround) == 0;
        Step(task);
        if (actions.back() != o->action) actions.push_back(o->action);
        if (o->action == 16) {
            crashed = true;
            break;
        }
        const bool onGround = (o->flags & kPlayerFlagOnGround) != 0;
        if (press || wasInAir) ref.Air(press, hold);
        else ref.Ground();
        ref.pos.x += ref.V()->velocity.x;
        ref.pos.y += ref.V()->velocity.y;
        ref.pos.z += ref.V()->velocity.z;
        if ((ref.object.flags & kPlayerFlagOnGround) != 0) {
            ref.pos.y = 0.0f;  // the floor holds a runner
        } else if (onGround) {
            // Landed: the floor takes the height and the up speed.
            ref.pos.y = 0.0f;
            ref.work.localSpeed.y = 0.0f;
            ref.V()->velocity.y = 0.0f;
            ref.object.flags = kPlayerFlagOnGround;
        }
        ASSERT_NEAR(o->pos.x, ref.pos.x, 0.001f) << "step " << step;
        ASSERT_NEAR(o->pos.y, ref.pos.y, 0.001f) << "step " << step;
        ASSERT_NEAR(o->pos.z, ref.pos.z, 0.001f) << "step " << step;
        highest = std::fmax(highest, o->pos.y);
        lastForward = ref.work.localSpeed.x;
    }
    ASSERT_TRUE(crashed);
    EXPECT_EQ(actions, (std::vector<int>{0, 1, 6, 1, 16}));
    // Without the held lift the jump would peak near 14.26; with it, far higher.
    EXPECT_GT(highest, 40.0f);
    EXPECT_EQ(w->motion.requested, 24);
    EXPECT_TRUE(PlayedEffect(12300));
    // The crash step's own acceleration is the reference's next ground step.
    ref.Ground();
    EXPECT_NEAR(w->localSpeed.x, -0.3f * ref.work.localSpeed.x, 0.001f) << lastForward;
    EXPECT_LT(w->localSpeed.x, -0.3f * 3.7f);
}

}  // namespace
