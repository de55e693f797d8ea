// Eating: the fruit reaction, the hunger intention (row 5 of the decision
// maker) and the eating behaviours. The fruit here is a small stand-in of our
// own (a task with an ObjectWork, a MoveWork, a kind-131 shape and a registry
// entry of the fruit category); what the fruit itself does with the chewing
// messages belongs to the items and is tested there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct EatDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};
float EatJitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }

// A loose fruit of our own: shape 2 carries the fruit's kind byte 131.
struct EatFruit {
    ObjectWork object{};
    MoveWork move{};
    Task task{};
    CollisionShape shapes[3]{};
    CollisionRecord record{};
    explicit EatFruit(int32_t kind) {
        std::memset(static_cast<void*>(&move), 0, sizeof move);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        object.ang.x = kind;
        shapes[2].kind = 131;
        record.shapes = shapes;
        record.shapeCount = 3;
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        object.collision = &record;
        task.objectWork = &object;
        task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
        ALW_Register(kAlwFruit, &task, kind, nullptr);
    }
    ALW_Entry* entry() { return ALW_EntryOf(&task); }
};

// Effect table 6 (the garden's creature effects 0x6000 to 0x60FF), every row
// playable.
SeEntry gEatRows[256];
const SeTable gEatTable{256, gEatRows};

constexpr int32_t kEatRefusal = 24634;
constexpr int32_t kEatFruitLost = 24631;
constexpr int32_t kEatTakenAway = 24642;
constexpr int32_t kEatPickUp = 4097;

class EatTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ResetGardenStandIns();
        ALW_ClearAll();
        crt::srand(1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        InitSound();
        for (SeEntry& e : gEatRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable6_ = SoundEffectTables[6];
        savedTable1_ = SoundEffectTables[1];
        SoundEffectTables[6] = &gEatTable;
        SoundEffectTables[1] = &gEatTable;  // 4097 = 0x1001
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        SoundListeners[0] = VxVector{0, 0, 0};
        savedPlayerTask_ = PlayerTasks[0];
        savedPlayerObject_ = PlayerObjectWorks[0];
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        c = MakeCreature();
        c->data.kind = 5;
        ALW_Register(kAlwPomu, &c->task, 0, nullptr);
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        SoundEffectTables[6] = savedTable6_;
        SoundEffectTables[1] = savedTable1_;
        PlayerTasks[0] = savedPlayerTask_;
        PlayerObjectWorks[0] = savedPlayerObject_;
        c->work.object.collision = nullptr;
        ALW_ClearAll();
        hooks.Restore();
    }
    // The creature's shape touches the fruit's kind-131 shape.
    void Touch(EatFruit& f) {
        record.flags = kCollisionTouched;
        record.hits[0] = {1, 2, 0, &f.task};
        c->work.object.collision = &record;
    }
    // The fruit is the nearest thing of sight list 2.
    void See(EatFruit& f) {
        PomuSightList& list = c->work.perception.lists[2];
        list.count = 1;
        list.nearest = 0;
        list.entries[0].entry = f.entry();
    }
    // How many channels sound the effect.
    static int Sounding(int32_t effect) {
        int n = 0;
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.effect == effect) ++n;
        return n;
    }
    int32_t Eat() { return AL_BehaviorEatFruit(&c->task); }
    void SetEnded(bool on) { c->work.motion.flags = on ? kMotionCtlEnded : 0; }

    sampletest::ObjectKernelHooks hooks;
    std::unique_ptr<Creature> c;
    CollisionRecord record{};
    const SeTable* savedTable6_ = nullptr;
    const SeTable* savedTable1_ = nullptr;
    Task* savedPlayerTask_ = nullptr;
    ObjectWork* savedPlayerObject_ = nullptr;
};

// The refusal test of the first eating step: by the fruit's kind and the
// creature's taste trait or adult variant.
TEST_F(EatTest, RefusalsByKindAndTaste) {
    struct Case {
        int32_t fruit;
        int8_t taste;
        uint8_t creatureKind;
        bool refused;
    };
    const Case cases[] = {
        {7, 2, 5, true},   {7, 4, 5, true},  {7, 0, 5, false}, {8, 0, 5, true},  {8, 5, 5, true},    {8, 1, 5, false},
        {9, 1, 5, true},   {9, 3, 5, true},  {9, 2, 5, false}, {5, 0, 7, true},  {5, 0, 6, false},   {6, 0, 6, true},
        {6, 0, 22, false}, {6, 0, 21, true}, {0, 2, 7, false}, {1, 5, 6, false}, {23, 4, 10, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.fruit << " taste " << int(k.taste) << " creature "
                                        << int(k.creatureKind));
        StopAllSoundEffects();
        ALW_ClearLink(&c->task);
        EatFruit f(k.fruit);
        AL_HoldObject(&c->task, &f.task);
        c->data.kind = k.creatureKind;
        c->data.emotion.traits[0] = k.taste;
        c->data.attitude = 10;
        AL_SetBehavior(&c->task, AL_BehaviorEatFruit, -1);
        EXPECT_EQ(Eat(), kBehaviorContinue);  // mode 0
        SetEnded(true);
        EXPECT_EQ(Eat(), kBehaviorContinue);
        EXPECT_EQ(c->queue().mode == 9, k.refused);
        EXPECT_EQ(Sounding(kEatRefusal), k.refused ? 1 : 0);
        EXPECT_EQ(c->data.attitude, k.refused ? 9 : 10);
        SetEnded(false);
        ALW_Unregister(&f.task);
    }
}

// The bite: hunger and drive 320 fall by 2,400 (not below 0) only when the
// drive period's clock word is still 0, which the bite then sets.
TEST_F(EatTest, HungerFallsAtMostOncePerPeriod) {
    struct Case {
        uint16_t hunger, drive320, clock;
        uint16_t hungerAfter, driveAfter, clockAfter;
    };
    const Case cases[] = {
        {9000, 3000, 0, 6600, 600, 1},
        {9000, 3000, 1, 9000, 3000, 1},  // the period already had its bite
        {6000, 1000, 0, 3600, 0, 1},
        {9000, 3000, 7, 9000, 3000, 7},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hunger);
        EatFruit f(2);
        AL_HoldObject(&c->task, &f.task);
        AL_SetBehavior(&c->task, AL_BehaviorEatFruit, -1);
        c->queue().mode = 6;
        c->queue().timer2 = 1;
        c->drive(312) = k.hunger;
        c->drive(320) = k.drive320;
        std::memcpy(c->data.emotion.head + 6, &k.clock, 2);
        EXPECT_EQ(Eat(), kBehaviorContinue);
        EXPECT_EQ(f.entry()->message, 2);  // the chewing message to the fruit
        EXPECT_TRUE(c->queue().mode == 5 || c->queue().mode == 7);
        EXPECT_EQ(c->drive(312), k.hungerAfter);
        EXPECT_EQ(c->drive(320), k.driveAfter);
        uint16_t clock;
        std::memcpy(&clock, c->data.emotion.head + 6, 2);
        EXPECT_EQ(clock, k.clockAfter);
        // Chewing on through the period takes nothing more.
        c->queue().mode = 6;
        c->queue().timer2 = 1;
        Eat();
        EXPECT_EQ(c->drive(312), k.hungerAfter);
        ALW_Unregister(&f.task);
    }
}

// A creature whose hunger reaches 0 while chewing throws the rest away at
// (0.2 sin a, 0.7, 0.2 cos a), a = y angle + 29,127, once its throwing motion
// has passed frame 4.
TEST_F(EatTest, HungerZeroThrowsTheRestAway) {
    struct Case {
        int32_t yaw;
        float degrees;  // the throw's heading: yaw + 29,127 in degrees
    };
    const Case cases[] = {{0, 29127.0f * 360.0f / 65536.0f},
                          {16384, (16384.0f + 29127.0f) * 360.0f / 65536.0f},
                          {-8192, (29127.0f - 8192.0f) * 360.0f / 65536.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yaw);
        c->work.motion = MotionControl{};
        EatFruit f(3);
        AL_HoldObject(&c->task, &f.task);
        AL_SetBehavior(&c->task, AL_BehaviorEatFruit, -1);
        c->work.object.ang.y = k.yaw;
        c->queue().mode = 6;
        c->queue().timer2 = 1;
        c->drive(312) = 2400;
        std::memset(c->data.emotion.head + 6, 0, 2);
        Eat();
        EXPECT_EQ(c->drive(312), 0);
        EXPECT_EQ(c->queue().mode, 9);
        Eat();
        EXPECT_EQ(c->queue().mode, 10);
        // Before frame 4 of motion 186 nothing is thrown.
        c->work.motion.index = 186;
        c->work.motion.frame = 4.0f;
        EXPECT_EQ(Eat(), kBehaviorContinue);
        EXPECT_EQ(c->queue().mode, 10);
        c->work.motion.frame = 4.5f;
        EXPECT_EQ(Eat(), kBehaviorContinue);
        EXPECT_EQ(c->queue().mode, 13);
        const double a = double(k.degrees) * M_PI / 180.0;
        EXPECT_NEAR(f.move.velocity.x, 0.2 * std::sin(a), 1e-3);
        EXPECT_FLOAT_EQ(f.move.velocity.y, 0.7f);
        EXPECT_NEAR(f.move.velocity.z, 0.2 * std::cos(a), 1e-3);
        EXPECT_EQ(f.entry()->partner, nullptr);  // let go
        EXPECT_EQ(ALW_EntryOf(&c->task)->partner, nullptr);
        // It finishes when the motion holds its end.
        EXPECT_EQ(Eat(), kBehaviorContinue);
        c->work.motion.flags = kMotionCtlHeld;
        EXPECT_EQ(Eat(), kBehaviorDone);
        ALW_Unregister(&f.task);
    }
}

// While chewing: the fruit's finished message, a fruit taken away by force,
// and a fruit still held.
TEST_F(EatTest, ChewingEndsByTheFruitsMessages) {
    struct Case {
        int32_t message;  // the creature's message word
        bool unlink;      // the fruit is gone from the hands
        int32_t result;
        int soundTaken;
        int16_t attitude;
        uint8_t moods;
    };
    const Case cases[] = {
        {0, false, kBehaviorContinue, 0, 10, 0},
        {4, false, kBehaviorDone, 1, 10, 0},  // finished: the link is cleared, so nothing is held
        {6, true, kBehaviorDone, 0, 9, 200},  // taken away by force
        {0, true, kBehaviorDone, 0, 10, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.message << " " << k.unlink);
        StopAllSoundEffects();
        EatFruit f(2);
        AL_HoldObject(&c->task, &f.task);
        AL_SetBehavior(&c->task, AL_BehaviorEatFruit, -1);
        c->queue().mode = 6;
        c->queue().timer2 = 50;
        c->data.attitude = 10;
        c->mood(301) = c->mood(302) = 0;
        if (k.unlink) ALW_ClearLink(&f.task);
        ALW_EntryOf(&c->task)->message = uint16_t(k.message);
        EXPECT_EQ(Eat(), k.result);
        EXPECT_EQ(Sounding(kEatTakenAway), k.soundTaken);
        EXPECT_EQ(c->data.attitude, k.attitude);
        EXPECT_EQ(c->mood(301), k.moods);
        EXPECT_EQ(c->mood(302), k.moods);
        ALW_Unregister(&f.task);
    }
}

// The fruit check: a touching kind-131 shape whose fruit no creature holds
// turns the creature to it; not while it already turns to or eats a fruit.
TEST_F(EatTest, FruitTouchStartsTheTurn) {
    struct Case {
        bool touch, flagged;
        PomuBehaviorFn current;
        int32_t result;
    };
    const Case cases[] = {
        {true, false, AL_BehaviorIdle, 1},        {true, true, AL_BehaviorIdle, 0},
        {false, false, AL_BehaviorIdle, 0},       {true, false, AL_BehaviorEatFruit, 0},
        {true, false, AL_BehaviorTurnToFruit, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.touch << k.flagged);
        EatFruit f(1);
        f.object.pos = {3.0f, 0.5f, -2.0f};
        c->move.target = {};
        if (k.touch) Touch(f);
        else c->work.object.collision = nullptr;
        if (k.flagged) f.entry()->linkState |= 0x2;
        AL_SetBehavior(&c->task, k.current, -1);
        EXPECT_EQ(AL_CheckFruitTouch(&c->task), k.result);
        EXPECT_EQ(c->current(), k.result == 1 ? AL_BehaviorTurnToFruit : k.current);
        if (k.result == 1) {
            EXPECT_FLOAT_EQ(c->move.target.x, 3.0f);
            EXPECT_FLOAT_EQ(c->move.target.z, -2.0f);
        }
        c->work.object.collision = nullptr;
        ALW_Unregister(&f.task);
    }
}

// Turning to the fruit by 1,536 a frame: a target a quarter turn away is faced
// on frame 11 (16,384 - 10 x 1,536 = 1,024 is still 182 or more). There the
// fruit is taken into the hands; a fruit gone meanwhile is waited for 60
// frames, then given up with sound 24631.
TEST_F(EatTest, TurnToFruitTakesItOrGivesUp) {
    struct Case {
        bool present;
        int endFrame;  // the frame the behaviour changes
    };
    const Case cases[] = {{true, 11}, {false, 70}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.present);
        StopAllSoundEffects();
        EatFruit f(4);
        f.object.pos = {5.0f, 0.0f, 0.0f};
        Touch(f);
        c->work.object.ang.y = 0;
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        ASSERT_EQ(AL_CheckFruitTouch(&c->task), 1);
        if (!k.present) c->work.object.collision = nullptr;
        int frame = 0, changed = 0;
        for (frame = 1; frame <= 200 && changed == 0; ++frame) {
            const int32_t r = AL_BehaviorTurnToFruit(&c->task);
            if (r != kBehaviorContinue || c->current() != AL_BehaviorTurnToFruit) changed = frame;
        }
        EXPECT_EQ(changed, k.endFrame);
        if (k.present) {
            EXPECT_EQ(c->current(), AL_BehaviorEatFruit);
            EXPECT_EQ(ALW_GetPartnerOfCategory(&c->task, kAlwFruit), f.entry());
            EXPECT_NE(f.entry()->linkState & 0x2, 0);
            EXPECT_NE(AL_ParamBalloonTask, nullptr);
            EXPECT_EQ(Sounding(kEatFruitLost), 0);
        } else {
            EXPECT_EQ(Sounding(kEatFruitLost), 1);
        }
        EXPECT_EQ(c->work.object.ang.y, 16384);
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearLink(&c->task);
        ALW_Unregister(&f.task);
    }
}

// The hunger intention with a fruit in sight: a free fruit is fetched, one the
// player carries is begged for, one another creature holds is never taken
// and the intention gives way.
TEST_F(EatTest, HungerFetchesBegsOrGivesWay) {
    Creature other;
    ALW_Register(kAlwPomu, &other.task, 0, nullptr);
    enum Holder { kFree, kCarried, kOther, kSelf };
    struct Case {
        Holder holder;
        uint16_t hunger;
        PomuBehaviorFn installed;  // null: nothing installed
        PomuBehaviorFn queued;
    };
    const Case cases[] = {
        {kFree, 10000, AL_BehaviorFetchFruit, nullptr},
        {kCarried, 10000, AL_BehaviorGoToPlayer, AL_BehaviorWaitForFood},
        {kOther, 10000, nullptr, nullptr},
        {kSelf, 10000, AL_BehaviorFetchFruit, nullptr},
        {kFree, 5000, nullptr, nullptr},  // nothing above 5,000 scores 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.holder) << " " << k.hunger);
        EatFruit f(0);
        if (k.holder == kCarried) f.object.flags |= 0x8000;
        if (k.holder == kOther) ALW_LinkBoth(&other.task, &f.task);
        if (k.holder == kSelf) ALW_LinkBoth(&c->task, &f.task);
        See(f);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(312) = k.hunger;
        c->queue().intentionTimers[14] = 100;  // no hunger show: the fruit branch
        const uint32_t seed = 77;
        crt::srand(seed);
        EatDraws d{seed};
        const float expected = EatJitter(0.99f * float(k.hunger > 5000 ? k.hunger - 5000 : 0) / 5000.0f, d.next());
        float best = kDecideThreshold;
        AL_IntentHunger(&c->task, &best);
        if (k.installed == nullptr) {
            EXPECT_FLOAT_EQ(best, kDecideThreshold);
            EXPECT_EQ(c->current(), AL_BehaviorIdle);
        } else {
            EXPECT_FLOAT_EQ(best, expected);
            EXPECT_EQ(c->current(), k.installed);
            EXPECT_EQ(c->queue().slots[1], k.queued);
        }
        // Fetching checks the holder again: another creature's fruit is left.
        AL_SetBehavior(&c->task, AL_BehaviorFetchFruit, -1);
        const int32_t r = AL_BehaviorFetchFruit(&c->task);
        if (k.holder == kOther) {
            EXPECT_EQ(r, kBehaviorDone);
            EXPECT_EQ(c->current(), AL_BehaviorFetchFruit);
        } else {
            EXPECT_EQ(r, kBehaviorContinue);
            const PomuBehaviorFn plan[5] = {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToTarget,
                                            AL_BehaviorPickUpFruit, AL_BehaviorEatFruit};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(c->queue().slots[i], plan[i]) << i;
            EXPECT_EQ(c->queue().count, 5);
            EXPECT_EQ(ALW_EntryOf(&c->task)->target, f.entry());
        }
        ALW_ClearLink(&other.task);
        ALW_ClearLink(&c->task);
        ALW_Unregister(&f.task);
        c->work.perception.lists[2] = PomuSightList{};
        c->work.perception.lists[2].nearest = -1;
    }
    ALW_Unregister(&other.task);
}

// With countdown 14 at 0 and a first draw below 0.6 the intention only shows
// hunger (jittered 0.85 x score above 5,500) or, above 9,900, starving
// (jittered 1.0); a first draw of 0.6 or more falls through to the fruit.
TEST_F(EatTest, HungerShowsOrStarvesWhenItsCountdownIsOut) {
    const uint16_t hungers[] = {9950, 9000, 6000, 5500, 10000};
    int checked = 0;
    for (uint16_t h : hungers) {
        for (uint32_t seed = 1; seed < 40; ++seed) {
            SCOPED_TRACE(testing::Message() << h << " seed " << seed);
            EatDraws d{seed};
            const float u = d.next();
            if (!(u < 0.6f)) continue;
            PomuBehaviorFn want = AL_BehaviorIdle;
            float best = kDecideThreshold;
            const float s1 = EatJitter(0.85f * float(h > 5500 ? h - 5500 : 0) / 4500.0f, d.next());
            if (s1 > best) {
                want = AL_BehaviorShowHunger;
                best = s1;
            }
            if (h > 9900) {
                const float s2 = EatJitter(1.0f, d.next());
                if (s2 > best) {
                    want = AL_BehaviorStarving;
                    best = s2;
                }
            }
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            c->drive(312) = h;
            c->queue().intentionTimers[14] = 0;
            crt::srand(seed);
            float got = kDecideThreshold;
            AL_IntentHunger(&c->task, &got);
            EXPECT_EQ(c->current(), want);
            EXPECT_FLOAT_EQ(got, best);
            if (h > 9900) {
                EXPECT_TRUE(best >= 0.4f && best < 1.0f);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

// The decision maker runs the hunger intention as its fifth row: a hungry
// creature that sees a fruit in front of it fetches it.
TEST_F(EatTest, DecisionRowFiveFetchesASeenFruit) {
    EatFruit f(2);
    f.object.pos = {0.0f, 0.0f, 6.0f};
    c->work.perception.sightRange = 50.0f;
    c->work.perception.halfAngle = 10012;
    c->drive(312) = 10000;
    c->data.lowestLife = 500;  // not at the end of its life
    c->queue().intentionTimers[14] = 500;
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    crt::srand(3);
    AL_DecideBehavior(&c->task);
    EXPECT_EQ(AL_LastDecisionRow, 5);
    EXPECT_EQ(c->current(), AL_BehaviorFetchFruit);
}

// Picking up: the registry target is taken into the hands when no one else
// holds it; otherwise the creature waits until its clock of 1,800 frames runs
// out and gives up.
TEST_F(EatTest, PickUpTakesTheTargetOrGivesUp) {
    Creature other;
    ALW_Register(kAlwPomu, &other.task, 0, nullptr);
    struct Case {
        bool heldElsewhere;
        int endFrame;
        int32_t result;
    };
    const Case cases[] = {{false, 3, kBehaviorDone}, {true, 1800, kBehaviorGiveUp}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.heldElsewhere);
        StopAllSoundEffects();
        EatFruit f(0);
        if (k.heldElsewhere) ALW_LinkBoth(&other.task, &f.task);
        ALW_SetTarget(&c->task, &f.task);
        AL_SetBehavior(&c->task, AL_BehaviorPickUpFruit, -1);
        int end = 0;
        int32_t r = kBehaviorContinue;
        for (int frame = 1; frame <= 2000 && end == 0; ++frame) {
            SetEnded(frame >= 2);  // the motion ends on every frame from the second
            r = AL_BehaviorPickUpFruit(&c->task);
            if (r != kBehaviorContinue) end = frame;
            if (frame == 1) {
                EXPECT_EQ(c->queue().clock, 1799);
            }
        }
        EXPECT_EQ(end, k.endFrame);
        EXPECT_EQ(r, k.result);
        EXPECT_EQ(Sounding(kEatPickUp), 1);
        EXPECT_EQ(ALW_GetPartnerOfCategory(&c->task, kAlwFruit) == f.entry(), !k.heldElsewhere);
        ALW_ClearLink(&other.task);
        ALW_ClearLink(&c->task);
        ALW_Unregister(&f.task);
    }
    ALW_Unregister(&other.task);
}

// Begging: the creature walks toward the player (0.055 along its facing
// while on the ground, turning by at most 288) until it is closer than 10.0 or
// 1,000 frames have passed.
TEST_F(EatTest, GoToPlayerStopsNearOrAfterItsTime) {
    ObjectWork playerObject{};
    Task playerTask{};
    playerTask.objectWork = &playerObject;
    PlayerTasks[0] = &playerTask;
    PlayerObjectWorks[0] = &playerObject;
    struct Case {
        VxVector player;
        int endFrame;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 9.99f}, 1},
        {{0.0f, 0.0f, 10.0f}, 1001},  // squared distance 100 is not below 100
        {{30.0f, 0.0f, 0.0f}, 1001},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.player.z);
        playerObject.pos = k.player;
        c->work.object.pos = {};
        c->work.object.ang.y = 0;
        c->move.acceleration = {};
        AL_SetBehavior(&c->task, AL_BehaviorGoToPlayer, -1);
        int end = 0;
        for (int frame = 1; frame <= 1100 && end == 0; ++frame) {
            if (AL_BehaviorGoToPlayer(&c->task) != kBehaviorContinue) end = frame;
            c->work.object.pos = {};  // the test does not move it
            if (frame == 1 && k.player.x > 0.0f) {
                EXPECT_EQ(c->work.object.ang.y, 288);
                EXPECT_NEAR(c->move.acceleration.x, 0.055 * std::sin(288.0 * 2.0 * M_PI / 65536.0), 1e-4);
                EXPECT_NEAR(c->move.acceleration.z, 0.055 * std::cos(288.0 * 2.0 * M_PI / 65536.0), 1e-4);
            }
        }
        EXPECT_EQ(end, k.endFrame);
    }
}

// Showing hunger: after motion 94 (from the sitting motion 1) waits 180
// frames, or motion 163 none, and the motion's end, 61 more frames; then
// countdown 14 gets the hunger rest 1,200 + trunc((u + (10,000 - h) / 10,000)
// x 5,400).
TEST_F(EatTest, ShowHungerWaitsThenSetsTheRest) {
    struct Case {
        int32_t motion;
        uint16_t hunger;
        int endFrame;
    };
    const Case cases[] = {{1, 7000, 242}, {0, 7000, 63}, {5, 10000, 63}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.motion);
        AL_SetBehavior(&c->task, AL_BehaviorShowHunger, -1);
        c->work.motion.index = k.motion;
        SetEnded(true);
        c->drive(312) = k.hunger;
        const uint32_t seed = 12345;
        crt::srand(seed);
        EatDraws d{seed};
        const float u = d.next();
        const uint32_t rest = 1200 + uint32_t((u + float(10000 - k.hunger) / 10000.0f) * 5400.0f);
        int end = 0;
        for (int frame = 1; frame <= 400 && end == 0; ++frame)
            if (AL_BehaviorShowHunger(&c->task) != kBehaviorContinue) end = frame;
        EXPECT_EQ(end, k.endFrame);
        EXPECT_EQ(c->queue().intentionTimers[14], rest);
    }
}

// Starving lasts 240 to 440 frames (the first draw), then sets the hunger
// rest (the tears' particles draw from the same generator meanwhile, so the
// rest is checked against its range: 1,200 + trunc((u + 0.005) x 5,400)).
TEST_F(EatTest, StarvingLastsItsDrawnTime) {
    for (uint32_t seed : {5u, 999u, 31337u}) {
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorStarving, -1);
        c->work.frameCounter = 1;  // never a multiple of 60: no sob draws
        c->drive(312) = 9950;
        crt::srand(seed);
        EatDraws d{seed};
        const int t = 240 + int(d.next() * 201.0f);
        int end = 0;
        for (int frame = 1; frame <= 500 && end == 0; ++frame)
            if (AL_BehaviorStarving(&c->task) != kBehaviorContinue) end = frame;
        EXPECT_EQ(end, t + 1);
        EXPECT_GE(c->queue().intentionTimers[14], 1200u + 27u);
        EXPECT_LE(c->queue().intentionTimers[14], 1200u + 5427u);
    }
}

}  // namespace
