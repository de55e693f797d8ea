// The creature's behaviour queue: frame limits, the queue's length, the
// default behaviour, scripted mode, resuming the previous behaviour, the face
// reset on a new behaviour, the effects reset, the emotion request and the two
// small behaviours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "tests/support/low_object.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// Probe behaviours: each notes its number and the frame, and returns the
// result the test set for it.
int g_frame = 0;
std::vector<std::pair<int, int>> g_calls;  // (probe, frame)
int32_t g_results[20] = {};

template <int N>
int32_t Probe(Task*) {
    g_calls.emplace_back(N, g_frame);
    return g_results[N];
}
constexpr PomuBehaviorFn kProbes[16] = {Probe<0>,  Probe<1>,  Probe<2>,  Probe<3>, Probe<4>,  Probe<5>,
                                        Probe<6>,  Probe<7>,  Probe<8>,  Probe<9>, Probe<10>, Probe<11>,
                                        Probe<12>, Probe<13>, Probe<14>, Probe<15>};

// A behaviour that scribbles on the counters and finishes.
int32_t Scribble(Task* task) {
    PomuBehavior& b = PomuWorkOf(task)->behavior;
    b.mode = 5;
    b.subMode = 6;
    b.timer = 9;
    b.timer2 = 11;
    b.clock = 1;
    b.scratch = 4;
    return kBehaviorDone;
}

class BehaviorQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_frame = 0;
        g_calls.clear();
        for (int32_t& r : g_results) r = kBehaviorContinue;
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        c = MakeCreature();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++g_frame;
            AL_RunBehavior(&c->task);
        }
    }
    // The first frame the probe ran on (0 never).
    static int FirstFrame(int probe) {
        for (auto& [p, f] : g_calls) {
            if (p == probe) return f;
        }
        return 0;
    }
    static int LastFrame(int probe) {
        int last = 0;
        for (auto& [p, f] : g_calls) {
            if (p == probe) last = f;
        }
        return last;
    }
    std::unique_ptr<Creature> c;
};

TEST_F(BehaviorQueueTest, InitStartsTheDefaultWithClearedCountdowns) {
    for (uint32_t& t : c->queue().intentionTimers) t = 77;
    c->queue().timer = 12;
    AL_InitBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
    EXPECT_EQ(c->queue().count, 1);
    EXPECT_EQ(c->queue().index, 0);
    EXPECT_EQ(c->queue().limits[0], -1);
    EXPECT_EQ(c->queue().clock, 3600);
    EXPECT_EQ(c->queue().timer, 0);
    for (uint32_t t : c->queue().intentionTimers) EXPECT_EQ(t, 0u);
}

TEST_F(BehaviorQueueTest, LimitEndsTheBehaviourOnItsLastFrame) {
    AL_SetBehavior(&c->task, kProbes[0], 300);
    AL_AddBehavior(&c->task, kProbes[1]);
    Frames(301);
    EXPECT_EQ(FirstFrame(0), 1);
    EXPECT_EQ(LastFrame(0), 300);
    EXPECT_EQ(FirstFrame(1), 301);
    EXPECT_EQ(c->current(), kProbes[1]);
}

TEST_F(BehaviorQueueTest, LimitExpiringOnAskForDecisionGoesToTheNext) {
    AL_SetBehavior(&c->task, kProbes[0], 3);
    AL_AddBehavior(&c->task, kProbes[1]);
    g_results[0] = kBehaviorDecide;
    Frames(1);
    // Before the limit runs out a request for a decision is answered: the
    // creature (all drives low) wanders (which, on its own first frame, sets
    // off toward its destination).
    EXPECT_EQ(c->current(), AL_BehaviorWander);

    AL_SetBehavior(&c->task, kProbes[0], 3);
    AL_AddBehavior(&c->task, kProbes[1]);
    g_results[0] = kBehaviorContinue;
    Frames(2);
    g_results[0] = kBehaviorDecide;
    Frames(1);  // the third frame: the limit ends it whatever it asked
    EXPECT_EQ(c->current(), kProbes[1]);
    EXPECT_EQ(c->queue().index, 1);
}

TEST_F(BehaviorQueueTest, FifteenQueuedAtMost) {
    AL_SetBehavior(&c->task, kProbes[0], -1);
    for (int i = 1; i <= 15; ++i) AL_AddBehavior(&c->task, kProbes[i]);
    EXPECT_EQ(c->queue().count, 15);
    EXPECT_EQ(c->queue().slots[14], kProbes[14]);
    EXPECT_EQ(c->queue().slots[15], nullptr);
    for (int32_t& r : g_results) r = kBehaviorDone;
    Frames(16);
    std::vector<int> order;
    for (auto& [p, f] : g_calls) order.push_back(p);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(FirstFrame(15), 0);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
}

TEST_F(BehaviorQueueTest, ResultsLeadWhereTheyShould) {
    struct Case {
        int32_t result;
        bool queued;  // a second behaviour waits
        PomuBehaviorFn expect;
    };
    const Case cases[] = {
        {kBehaviorContinue, true, kProbes[0]},
        {7, true, kProbes[0]},  // unknown results keep running
        {-1, true, kProbes[0]},
        {kBehaviorDone, true, kProbes[1]},
        {kBehaviorDone, false, AL_BehaviorIdle},
        {kBehaviorGiveUp, true, AL_BehaviorIdle},
        {kBehaviorDecide, true, AL_BehaviorWander},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        AL_SetBehavior(&c->task, kProbes[0], -1);
        if (k.queued) AL_AddBehavior(&c->task, kProbes[1]);
        g_results[0] = k.result;
        Frames(1);
        EXPECT_EQ(c->current(), k.expect);
    }
}

TEST_F(BehaviorQueueTest, DefaultAfterTheLastStartsFresh) {
    AL_SetBehavior(&c->task, Scribble, -1);
    Frames(1);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
    EXPECT_EQ(c->queue().mode, 0);
    EXPECT_EQ(c->queue().subMode, 0);
    EXPECT_EQ(c->queue().timer, 0);
    EXPECT_EQ(c->queue().timer2, 0);
    EXPECT_EQ(c->queue().clock, 3600);
    EXPECT_EQ(c->queue().scratch, 0);
}

TEST_F(BehaviorQueueTest, EmptySlotCountsAsFinished) {
    AL_SetBehavior(&c->task, nullptr, -1);
    AL_AddBehavior(&c->task, kProbes[2]);
    Frames(1);
    EXPECT_EQ(c->current(), kProbes[2]);
}

TEST_F(BehaviorQueueTest, ScriptedModeRepeatsAndHoldsLimitsAndCountdowns) {
    c->work.flags |= kPomuFlagScripted;
    AL_SetBehavior(&c->task, kProbes[0], 2);
    AL_AddBehavior(&c->task, kProbes[1]);
    c->queue().intentionTimers[3] = 5;
    g_results[0] = kBehaviorDecide;
    c->work.object.flags |= 0x0004;  // struck: the hit check takes the bit
    Frames(4);
    EXPECT_EQ(LastFrame(0), 4);  // ran every frame, never the limit, never a decision
    EXPECT_EQ(FirstFrame(1), 0);
    EXPECT_EQ(c->current(), kProbes[0]);
    EXPECT_EQ(c->queue().limits[0], 2);
    EXPECT_EQ(c->queue().intentionTimers[3], 5u);
    EXPECT_EQ(c->work.object.flags & 0x0004, 0);  // the reactions still run
    g_results[0] = kBehaviorDone;
    Frames(1);
    EXPECT_EQ(c->current(), kProbes[1]);
    g_results[1] = kBehaviorGiveUp;
    Frames(1);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
}

TEST_F(BehaviorQueueTest, SwitchedOffQueueDoesNothing) {
    AL_SetBehavior(&c->task, kProbes[0], 1);
    c->queue().intentionTimers[0] = 3;
    c->work.flags &= ~kPomuFlagBehaviorOn;
    Frames(5);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(c->queue().limits[0], 1);
    EXPECT_EQ(c->queue().intentionTimers[0], 3u);
    c->work.flags |= kPomuFlagBehaviorOn;
    Frames(1);
    EXPECT_EQ(FirstFrame(0), 6);
    EXPECT_EQ(c->queue().intentionTimers[0], 2u);
}

TEST_F(BehaviorQueueTest, CountdownsStopAtZero) {
    AL_SetBehavior(&c->task, kProbes[0], -1);
    c->queue().intentionTimers[0] = 2;
    c->queue().intentionTimers[15] = 1;
    Frames(3);
    EXPECT_EQ(c->queue().intentionTimers[0], 0u);
    EXPECT_EQ(c->queue().intentionTimers[15], 0u);
    EXPECT_EQ(c->queue().intentionTimers[7], 0u);
}

TEST_F(BehaviorQueueTest, TwoResumesComeBack) {
    AL_SetBehavior(&c->task, kProbes[0], -1);
    AL_SetBehavior(&c->task, kProbes[1], -1);
    c->queue().mode = 3;
    c->queue().scratch = 2;
    AL_ResumePreviousBehavior(&c->task);
    EXPECT_EQ(c->current(), kProbes[0]);
    EXPECT_EQ(c->queue().previous, kProbes[1]);
    EXPECT_EQ(c->queue().mode, 0);
    EXPECT_EQ(c->queue().scratch, 0);
    EXPECT_EQ(c->queue().clock, 3600);
    AL_ResumePreviousBehavior(&c->task);
    EXPECT_EQ(c->current(), kProbes[1]);
    EXPECT_EQ(c->queue().previous, kProbes[0]);
}

TEST_F(BehaviorQueueTest, ReinstallingTheCurrentKeepsTheFace) {
    c->data.restEye = 6;
    c->data.restMouth = 9;
    // A mouth model whose two texture chunks show the mouth set.
    struct MouthModel {
        VxChunkModel model;
        int16_t slots[4];
    };
    lowtest::LowVector<uint16_t> words = lowtest::ToLow(std::vector<uint16_t>{8, 0, 8, 0, 255, 0});
    lowtest::LowObject<MouthModel> mouth;
    std::memset(mouth.get(), 0, sizeof(MouthModel));
    mouth->model.plist = reinterpret_cast<int16_t*>(words.data());
    c->work.face.mouthModel = &mouth->model;
    AL_SetBehavior(&c->task, kProbes[0], -1);
    AL_FaceSetEye(50, 3, &c->task);
    AL_FaceSetMouth(&c->task, 40, 1);
    c->queue().mode = 4;
    c->work.spinAngle = 1234;
    AL_SetBehavior(&c->task, kProbes[0], -1);
    EXPECT_EQ(c->work.face.eye, 3);
    EXPECT_EQ(c->work.face.eyeTimer, 50);
    EXPECT_EQ(c->work.face.mouthTimer, 40);
    EXPECT_EQ(words[1], 2);  // mouth 1's pair
    EXPECT_EQ(words[3], 1);
    EXPECT_EQ(c->queue().mode, 0);  // everything else is reset
    EXPECT_EQ(c->work.spinAngle, 0);
    AL_SetBehavior(&c->task, kProbes[1], -1);
    EXPECT_EQ(c->work.face.eye, 6);  // the resting eye and mouth, with no timer
    EXPECT_EQ(c->work.face.eyeTimer, -1);
    EXPECT_EQ(c->work.face.mouthTimer, -1);
    EXPECT_EQ(words[1], 13);  // mouth 9's pair
    EXPECT_EQ(words[3], 12);
}

TEST_F(BehaviorQueueTest, NewBehaviourResetsTheEffects) {
    CollisionShape shapes[3] = {};
    shapes[0].flags = 0x10 | 0x1;
    shapes[1].classMask = 0xF0;
    shapes[2].flags = 0x10;
    CollisionRecord record = {};
    record.shapes = shapes;
    record.shapeCount = 3;
    c->work.object.collision = &record;
    Task field = {}, effect = {};
    field.exec = EmptyFunction;
    effect.exec = EmptyFunction;
    c->work.fieldTask = &field;
    c->work.effectTask = &effect;
    c->work.flags &= ~(kPomuFlagMove | kPomuFlagCollide);
    c->work.icon.requestCode = 3;
    c->work.icon.requestCounter = 8;
    c->work.icon.requestDuration = 120;
    AL_SetBehavior(&c->task, kProbes[0], -1);
    EXPECT_EQ(field.exec, FreeTask);
    EXPECT_EQ(effect.exec, FreeTask);
    EXPECT_EQ(c->work.fieldTask, nullptr);
    EXPECT_EQ(c->work.effectTask, nullptr);
    EXPECT_NE(c->work.flags & kPomuFlagMove, 0u);
    EXPECT_NE(c->work.flags & kPomuFlagCollide, 0u);
    EXPECT_EQ(c->work.icon.requestCode, 0);
    EXPECT_EQ(c->work.icon.requestCounter, 0);
    EXPECT_EQ(c->work.icon.requestDuration, 0);
    EXPECT_EQ(shapes[1].classMask, 0x87);  // (0xF0 | 0x07) & 0x8F
    EXPECT_EQ(shapes[0].flags, 0x1u);
    EXPECT_EQ(shapes[2].flags, 0u);
    EXPECT_EQ(c->work.object.flags & 0x240, 0x240);
    c->work.object.collision = nullptr;
}

TEST_F(BehaviorQueueTest, NextWithoutResettingEffects) {
    AL_SetBehavior(&c->task, kProbes[0], -1);
    AL_AddBehavior(&c->task, kProbes[1]);
    c->work.spinAngle = 99;
    c->queue().timer = 5;
    EXPECT_EQ(AL_NextBehavior(&c->task), 1);
    EXPECT_EQ(c->work.spinAngle, 99);
    EXPECT_EQ(c->queue().timer, 0);
    EXPECT_EQ(c->queue().count, 1);
    EXPECT_EQ(c->queue().previous, kProbes[0]);
    EXPECT_EQ(AL_NextBehavior(&c->task), 0);
    EXPECT_EQ(c->queue().index, 2);
}

TEST_F(BehaviorQueueTest, EmotionRequestAndItsSound) {
    struct Case {
        int32_t code;
        int32_t next;  // the requested area
        int32_t storedCode;
        int sounds;
    };
    const Case cases[] = {
        {3, kAreaNeutralGarden, 3, 1},
        {0xF0, kAreaNeutralGarden, -16, 1},  // a signed byte
        {5, kAreaHeroGarden, 5, 0},          // an area change is pending: silent
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        ResetSoundCallRecord();
        AL_NextArea = k.next;
        AL_SetEmotion(&c->task, k.code, 180);
        EXPECT_EQ(c->work.icon.requestCode, k.storedCode);
        EXPECT_EQ(c->work.icon.requestDuration, 180);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), k.sounds);
    }
}

TEST_F(BehaviorQueueTest, StandNeverEnds) {
    AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
    Frames(500);
    EXPECT_EQ(c->current(), AL_BehaviorStand);
    EXPECT_EQ(c->work.flags & kPomuFlagCollide, 0u);
}

TEST_F(BehaviorQueueTest, WaitThenIdleEndsOnTheSixtySecondFrame) {
    AL_SetBehavior(&c->task, AL_BehaviorWaitThenIdle, -1);
    Frames(61);
    EXPECT_EQ(c->current(), AL_BehaviorWaitThenIdle);
    EXPECT_EQ(c->work.flags & kPomuFlagCollide, 0u);
    Frames(1);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
    EXPECT_NE(c->work.flags & kPomuFlagCollide, 0u);
}

TEST_F(BehaviorQueueTest, IdleAsksForADecisionWhenItsTimeIsUp) {
    // The idle pose draws its pose, then its length: 60 + trunc(121 q) frames
    // counted down, the decision on the frame after.
    for (const uint32_t seed : {1u, 99u, 31337u}) {
        SCOPED_TRACE(seed);
        uint32_t x = seed;
        float q = 0.0f;
        for (int i = 0; i < 2; ++i) {
            x = x * 214013u + 2531011u;
            q = float((x >> 16) & 0x7FFF) / 32768.0f;
        }
        const int frames = 60 + int(q * 121.0f) + 1;
        crt::srand(seed);
        AL_InitBehavior(&c->task);
        Frames(frames - 1);
        EXPECT_EQ(c->current(), AL_BehaviorIdle);
        Frames(1);
        EXPECT_EQ(c->current(), AL_BehaviorWander);  // drives low: nothing beats the threshold
    }
}

}  // namespace
