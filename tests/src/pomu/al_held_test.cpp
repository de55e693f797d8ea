// The idle pose and the creature in the player's arms: the idle pose's
// motions, sound and length; the pick-up with its remembered angle; the
// chooser by liking and by drive 310; the escalation of a creature carried
// long; the three kinds of release; and the thrown stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, a draw is
// ((x >> 16) & 0x7FFF) / 32,768.
struct HeldDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

// The first seed whose first draw lies in [lo, hi).
uint32_t HeldSeedFirstIn(float lo, float hi) {
    for (uint32_t k = 1; k < 100000; ++k) {
        const uint32_t seed = k * 2654435761u;
        HeldDraws d{seed};
        const float u = d.next();
        if (u >= lo && u < hi) return seed;
    }
    return 0;
}

class HeldTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        PlayerInputEnabled = 1;
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerWork), 0, sizeof playerWork);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        std::memset(static_cast<void*>(&playerVelocity), 0, sizeof playerVelocity);
        playerTask.objectWork = &playerObject;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        PlayerWorks[0] = &playerWork;
        PlayerVelocityWorks[0] = &playerVelocity;
        playerWork.characterId = 0;
        c = MakeCreature();
        c->move.gravity = -0.055f;
        for (MotionTableEntry& e : table) e = MotionTableEntry{};
        InitMotionControl(&c->work.motion, table);
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerInputEnabled = 1;
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    // The player carries the creature.
    void Carry() {
        c->work.object.flags |= 0x8000;
        playerObject.flags |= kPlayerFlagCarrying;
        playerWork.carriedObject = &c->task;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) AL_RunBehavior(&c->task);
    }
    sampletest::ObjectKernelHooks hooks;
    ObjectWork playerObject;
    PlayerWork playerWork;
    Task playerTask;
    PlayerVelocityWork playerVelocity;
    MotionTableEntry table[300];
    std::unique_ptr<Creature> c;
};

// The idle pose by the entry it starts from and its first draw: the motion it
// blends to, over how many frames (0: the entry's own blend length) and
// whether sound 24604 plays; then the frame it asks for a decision on.
TEST_F(HeldTest, IdlePicksItsPoseAndAsksForADecisionAfter61To181Frames) {
    struct Case {
        int32_t entry;
        float lo, hi;  // range of the first draw
        int32_t motion;
        bool sound;
    };
    const Case cases[] = {
        {2, 0.0f, 0.1f, 62, false},  {1, 0.9f, 1.0f, 62, false}, {3, 0.3f, 0.4f, 62, false},
        {0, 0.0f, 0.15f, 3, true},   {0, 0.15f, 0.5f, 0, false}, {0, 0.5f, 0.6f, 238, false},
        {0, 0.6f, 0.7f, 239, false}, {0, 0.7f, 1.0f, 1, false},  {5, 0.0f, 0.1f, 3, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << k.entry << " draw " << k.lo);
        ResetSoundCallRecord();
        SetMotionControl(&c->work.motion, k.entry);
        const uint32_t seed = HeldSeedFirstIn(k.lo, k.hi);
        ASSERT_NE(seed, 0u);
        HeldDraws d{seed};
        float timerDraw = d.next();
        if (!(k.entry >= 1 && k.entry <= 3)) timerDraw = d.next();  // the pose's draw came first
        const int expectedFrame = 60 + int(timerDraw * 121.0f) + 1;
        ASSERT_GE(expectedFrame, 61);
        ASSERT_LE(expectedFrame, 181);

        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        crt::srand(seed);
        int decided = 0;
        for (int frame = 1; frame <= 200 && decided == 0; ++frame) {
            const int32_t result = AL_BehaviorIdle(&c->task);
            if (frame == 1) {
                EXPECT_EQ(c->work.motion.next, k.motion);
                EXPECT_EQ(c->work.motion.flags & kMotionCtlBlending, kMotionCtlBlending);
                if (k.motion == 62) {
                    EXPECT_FLOAT_EQ(c->work.motion.blendStep, 1.0f / 35.0f);
                }
                // The call and the emotion's sound (the samples are heard in
                // the program tests).
                EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), k.sound ? 2 : 0);
            }
            if (result == kBehaviorDecide) {
                decided = frame;
            } else {
                EXPECT_EQ(result, kBehaviorContinue);
            }
        }
        EXPECT_EQ(decided, expectedFrame);
    }
}

TEST_F(HeldTest, IdleSlowsTheCreatureOnlyOnTheGround) {
    for (const bool ground : {true, false}) {
        SCOPED_TRACE(ground);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->move.flags = ground ? kMoveOnGround : 0;
        c->move.velocity = {1.0f, 0.5f, -2.0f};
        AL_BehaviorIdle(&c->task);
        const float k = ground ? 0.8f : 1.0f;
        EXPECT_FLOAT_EQ(c->move.velocity.x, 1.0f * k);
        EXPECT_FLOAT_EQ(c->move.velocity.y, 0.5f * k);
        EXPECT_FLOAT_EQ(c->move.velocity.z, -2.0f * k);
    }
}

// The pick-up: the remembered angle is the player's plus the creature's less
// 4,000, the goal a quarter turn either way by which side the player is on.
TEST_F(HeldTest, PickUpRemembersTheAngleAndStartsTheChooser) {
    struct Case {
        int32_t playerAngle, creatureAngle;
        VxVector playerAt;
        int32_t goal;
    };
    const Case cases[] = {
        // The player straight ahead along +z: the way to it is angle 0.
        {0x1000, 0x2000, {0.0f, 0.0f, 10.0f}, 0xC000},
        {0x1000, 0x8000, {0.0f, 0.0f, 10.0f}, 0x4000},
        // The player along +x: the way to it is 0x4000; facing 0x0001 is
        // 0x3FFF away (below a quarter turn), facing 0xC000 half a turn.
        {0x0000, 0x0001, {10.0f, 0.0f, 0.0f}, 0xC000},
        {0x0000, 0xC000, {10.0f, 0.0f, 0.0f}, 0x4000},
    };
    AL_CurrentArea = AL_NextArea = 10;  // no balloon outside the gardens
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.creatureAngle);
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        playerObject.ang.y = k.playerAngle;
        playerObject.pos = k.playerAt;
        c->work.object.ang.y = k.creatureAngle;
        c->move.velocity = {1.0f, 2.0f, 3.0f};
        c->move.acceleration = {1.0f, 2.0f, 3.0f};
        EXPECT_EQ(AL_CheckHeld(&c->task), 0);  // not carried yet
        Carry();
        EXPECT_EQ(AL_CheckHeld(&c->task), 1);
        EXPECT_EQ(c->current(), AL_BehaviorHeldStart);
        EXPECT_EQ(uint16_t(c->move.rememberedAngle), uint16_t(k.playerAngle + k.creatureAngle - 4000));
        EXPECT_EQ(c->move.angleGoal, k.goal);
        EXPECT_EQ(c->move.velocity.y, 0.0f);
        EXPECT_EQ(c->move.acceleration.z, 0.0f);
        EXPECT_EQ(AL_CheckHeld(&c->task), 0);  // already held
        c->work.object.flags &= ~0x8000;
    }
}

TEST_F(HeldTest, InAGardenThePickUpOpensTheBalloon) {
    Carry();
    EXPECT_EQ(AL_CheckHeld(&c->task), 1);
    ASSERT_NE(AL_ParamBalloonOf(AL_ParamBalloonTask), nullptr);
    EXPECT_EQ(AL_ParamBalloonOf(AL_ParamBalloonTask)->creature, &c->task);
}

// The first frame in the arms: the chooser by drive 310 and the liking of
// player 0's character; the heading follows the remembered angle, which turns
// 2,048 toward its goal.
TEST_F(HeldTest, ChooserPicksTheMoodByLikingAndCuddlesAbove500) {
    struct Case {
        int8_t liking;
        uint16_t drive310;
        PomuBehaviorFn expected;
    };
    const Case cases[] = {
        {51, 0, AL_BehaviorHeldCalm},      {50, 0, AL_BehaviorHeldRestless},   {-50, 0, AL_BehaviorHeldRestless},
        {-51, 0, AL_BehaviorHeldStruggle}, {-51, 501, AL_BehaviorHeldCuddled}, {51, 500, AL_BehaviorHeldCalm},
        {0, 500, AL_BehaviorHeldRestless}, {0, 10000, AL_BehaviorHeldCuddled},
    };
    AL_CurrentArea = AL_NextArea = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.liking) << " " << k.drive310);
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        c->data.relations[0].liking = k.liking;
        c->drive(310) = k.drive310;
        playerObject.ang.y = 0x1000;
        c->work.object.ang.y = 0x2000;
        playerObject.pos = {0.0f, 0.0f, 10.0f};
        Carry();
        ASSERT_EQ(AL_CheckHeld(&c->task), 1);
        Frames(1);
        EXPECT_EQ(c->current(), k.expected);
        EXPECT_EQ(c->work.flags & kPomuFlagCollide, 0u);
        EXPECT_EQ(c->mood(306), 200);
        // Remembered 0x3000 - 4,000 = 8,288: heading 8,288 - 0x1000, and the
        // remembered angle goes the short way toward 0xC000: 8,288 - 2,048.
        EXPECT_EQ(uint16_t(c->work.object.ang.y), 8288 - 0x1000);
        EXPECT_EQ(c->move.rememberedAngle, 8288 - 2048);
        c->work.object.flags &= ~0x8000;
    }
}

TEST_F(HeldTest, ChooserChangesTheAttitudeOnlyWhenMood306IsBelow10) {
    for (const uint8_t mood : {uint8_t(9), uint8_t(10)}) {
        SCOPED_TRACE(int(mood));
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        c->data.attitude = 0;
        c->mood(306) = mood;
        Carry();
        AL_CurrentArea = AL_NextArea = 10;
        ASSERT_EQ(AL_CheckHeld(&c->task), 1);
        AL_BehaviorHeldStart(&c->task);
        EXPECT_EQ(c->data.attitude, mood < 10 ? 1 : 0);
        EXPECT_EQ(c->mood(306), 200);
        c->work.object.flags &= ~0x8000;
    }
}

// Carried long: the first escalation check comes on the 602nd frame of a held
// behaviour (the counter's old value above 600) and moves one step.
TEST_F(HeldTest, EscalationMovesOneStepEvery601Frames) {
    struct Case {
        PomuBehaviorFn start;
        uint16_t drive312;
        int32_t area;
        PomuBehaviorFn after;
    };
    const Case cases[] = {
        {AL_BehaviorHeldStruggle, 10000, kAreaNeutralGarden, AL_BehaviorIdle},
        {AL_BehaviorHeldStruggle, 9999, kAreaNeutralGarden, AL_BehaviorHeldStruggle},
        {AL_BehaviorHeldStruggle, 10000, kAreaDarkGarden, AL_BehaviorIdle},
        {AL_BehaviorHeldStruggle, 10000, 10, AL_BehaviorHeldStruggle},
        {AL_BehaviorHeldRestless, 8001, 10, AL_BehaviorHeldStruggle},
        {AL_BehaviorHeldRestless, 8000, kAreaNeutralGarden, AL_BehaviorHeldRestless},
        {AL_BehaviorHeldRestless, 10000, kAreaNeutralGarden, AL_BehaviorHeldStruggle},
        {AL_BehaviorHeldCalm, 5001, kAreaNeutralGarden, AL_BehaviorHeldRestless},
        {AL_BehaviorHeldCalm, 10000, kAreaNeutralGarden, AL_BehaviorHeldRestless},
        {AL_BehaviorHeldCalm, 5000, kAreaNeutralGarden, AL_BehaviorHeldCalm},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.drive312 << " area " << k.area);
        AL_CurrentArea = AL_NextArea = k.area;
        c->drive(312) = k.drive312;
        Carry();
        AL_SetBehavior(&c->task, k.start, -1);
        Frames(601);
        EXPECT_EQ(c->current(), k.start);
        Frames(1);
        EXPECT_EQ(c->current(), k.after);
        const bool letGo = k.after == AL_BehaviorIdle;
        EXPECT_EQ((c->work.object.flags & 0x8000) == 0, letGo);
        EXPECT_EQ((playerObject.flags & kPlayerFlagCarrying) == 0, letGo);
        c->work.object.flags &= ~0x8000;
        playerObject.flags &= ~kPlayerFlagCarrying;
    }
}

// Let go: without player input it hops up and stands; a put-down request
// idles; anything else throws.
TEST_F(HeldTest, ReleaseStandsIdlesOrThrows) {
    struct Case {
        uint8_t inputEnabled;
        std::vector<int8_t> requests;
        int8_t count;
        PomuBehaviorFn expected;
    };
    const Case cases[] = {
        {0, {20}, 1, AL_BehaviorStand},      {0, {}, 0, AL_BehaviorStand},       {1, {20}, 1, AL_BehaviorIdle},
        {1, {3, 7, 20}, 3, AL_BehaviorIdle}, {1, {3, 20}, 1, AL_BehaviorThrown},  // the 20 lies past the count
        {1, {}, 0, AL_BehaviorThrown},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.inputEnabled) << " count " << int(k.count));
        AL_CurrentArea = AL_NextArea = 10;
        Carry();
        ASSERT_EQ(AL_CheckHeld(&c->task), 1);
        Frames(3);
        PlayerInputEnabled = k.inputEnabled;
        std::memset(playerWork.requests, 0, sizeof playerWork.requests);
        for (size_t i = 0; i < k.requests.size(); ++i) playerWork.requests[i] = k.requests[i];
        playerWork.requestCount = k.count;
        c->work.object.flags &= ~0x8000;
        c->work.object.pos = {0.0f, 1.0f, 0.0f};
        c->move.velocity = {3.0f, -1.0f, 4.0f};
        c->move.angleGoal = 0x4000;
        AL_HeldStep(&c->task);
        EXPECT_EQ(c->current(), k.expected);
        EXPECT_NE(c->work.flags & kPomuFlagCollide, 0u);
        if (k.expected == AL_BehaviorStand) {
            // 0.2 of the unit horizontal velocity (3, 4) / 5, and 0.87 up.
            EXPECT_FLOAT_EQ(c->work.object.pos.y, 3.0f);
            EXPECT_FLOAT_EQ(c->move.velocity.x, 0.2f * 0.6f);
            EXPECT_FLOAT_EQ(c->move.velocity.y, 0.87f);
            EXPECT_FLOAT_EQ(c->move.velocity.z, 0.2f * 0.8f);
            EXPECT_EQ(c->move.angleGoal, 0x4000);
        } else {
            EXPECT_FLOAT_EQ(c->work.object.pos.y, 1.0f);
            EXPECT_EQ(c->move.angleGoal, 0);
            const float vx = k.expected == AL_BehaviorIdle ? 0.0f : 3.0f;
            EXPECT_FLOAT_EQ(c->move.velocity.x, vx);
        }
        PlayerInputEnabled = 1;
    }
}

TEST_F(HeldTest, ReleaseClosesTheCreaturesBalloon) {
    Carry();
    ASSERT_EQ(AL_CheckHeld(&c->task), 1);
    Task* balloon = AL_ParamBalloonTask;
    ASSERT_NE(balloon, nullptr);
    Frames(2);
    EXPECT_EQ(AL_ParamBalloonTask, balloon);
    c->work.object.flags &= ~0x8000;
    Frames(1);
    EXPECT_EQ(AL_ParamBalloonTask, nullptr);
    EXPECT_EQ(AL_ParamBalloonOf(balloon)->state, kBalloonFadingOut);
}

TEST_F(HeldTest, CuddledEndsWhenDrive310RunsOut) {
    AL_CurrentArea = AL_NextArea = 10;
    c->drive(310) = 501;
    Carry();
    ASSERT_EQ(AL_CheckHeld(&c->task), 1);
    Frames(1);
    ASSERT_EQ(c->current(), AL_BehaviorHeldCuddled);
    // Two a frame from its own first frame on: 499 after the first, 1 after
    // the 250th, 0 on the 251st, when it finishes and the default starts.
    Frames(250);
    EXPECT_EQ(c->drive(310), 1);
    EXPECT_EQ(c->current(), AL_BehaviorHeldCuddled);
    Frames(1);
    EXPECT_EQ(c->drive(310), 0);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
}

}  // namespace
