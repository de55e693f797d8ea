// Attention and mischief: when the greeting, the shy greeting, coming close
// and the sulk compete and what they install; the sulk kept behind the
// running behaviour; the mischief cases and their scores; and the behaviours
// ending by themselves.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_attention.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

struct AttentionDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};
float AttentionJitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }

// A behaviour that keeps asking for a decision, and one that finishes.
int32_t AttentionAskAgain(Task*) { return kBehaviorDecide; }
int32_t AttentionFinishNow(Task*) { return kBehaviorDone; }

constexpr uint8_t kAttentionVariant1 = 6;
constexpr uint8_t kAttentionVariant2 = 7;

class AttentionTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        playerTask.objectWork = &playerObject;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        c = MakeCreature();
        c->data.kind = kAttentionVariant1;
        SeePlayer(true);
        AL_SetBehavior(&c->task, AttentionAskAgain, -1);
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    void SeePlayer(bool seen) { c->work.perception.lists[0].nearest = seen ? 0 : -1; }
    void Relation(int8_t liking, uint16_t meetings, uint16_t absence) {
        c->data.relations[0] = {liking, 0, absence, meetings};
    }
    sampletest::ObjectKernelHooks hooks;
    ObjectWork playerObject{};
    Task playerTask{};
    std::unique_ptr<Creature> c;
};

// The greeting competes with L >= 0 while fewer than two meetings or an
// absence above 300; the shy greeting with L < -20 and an absence above 300;
// coming close with L > 60 and an absence above 100; each scores a jittered
// 0.99 x the drive's share above its threshold.
TEST_F(AttentionTest, WhichAttentionCaseCompetes) {
    struct Case {
        int8_t liking;
        uint16_t meetings, absence;
        PomuBehaviorFn first, second;
        int32_t threshold;
    };
    const Case cases[] = {
        {0, 2, 300, AttentionAskAgain, nullptr, 0},
        {0, 2, 301, AL_BehaviorGreet, AL_BehaviorMeetPlayer, 1000},
        {0, 1, 0, AL_BehaviorGreet, AL_BehaviorMeetPlayer, 1000},
        {-21, 5, 301, AL_BehaviorShyGreet, AL_BehaviorMeetPlayer, 1000},
        {-20, 5, 301, AttentionAskAgain, nullptr, 0},
        {-21, 5, 300, AttentionAskAgain, nullptr, 0},
        {61, 5, 101, AL_BehaviorComeClose, nullptr, 5000},
        {60, 5, 101, AttentionAskAgain, nullptr, 0},
        {61, 5, 100, AttentionAskAgain, nullptr, 0},
    };
    for (uint16_t drive : {uint16_t(10000), uint16_t(9000)}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << int(k.liking) << " " << k.meetings << " " << k.absence << " " << drive);
            AL_SetBehavior(&c->task, AttentionAskAgain, -1);
            Relation(k.liking, k.meetings, k.absence);
            c->drive(318) = drive;
            const uint32_t seed = 31;
            crt::srand(seed);
            float best = kDecideThreshold;
            AL_IntentPlayerAttention(&c->task, &best);
            EXPECT_EQ(c->current(), k.first);
            if (k.first == AttentionAskAgain) {
                EXPECT_EQ(best, kDecideThreshold);
                continue;
            }
            const float share = float(drive - k.threshold) / float(10000 - k.threshold);
            EXPECT_FLOAT_EQ(best, AttentionJitter(0.99f * share, AttentionDraws{seed}.next()));
            EXPECT_EQ(c->queue().slots[1], k.second);
        }
    }
}

// With L 0 and two meetings the greeting waits for an absence above 300, and
// its countdown out; a child never greets; nor is anyone greeted unseen.
TEST_F(AttentionTest, TheGreetingNeedsAbsence301TheCountdownAndAnAdultWhoSeesThePlayer) {
    struct Case {
        uint16_t absence;
        uint32_t countdown;
        uint8_t kind;
        bool seen;
        bool greets;
    };
    const Case cases[] = {
        {300, 0, kAttentionVariant1, true, false},  {301, 0, kAttentionVariant1, true, true},
        {301, 5, kAttentionVariant1, true, false},  {301, 0, kPomuKindChild, true, false},
        {301, 0, kAttentionVariant1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.absence << " " << k.countdown << " " << int(k.kind) << " " << k.seen);
        AL_SetBehavior(&c->task, AttentionAskAgain, -1);
        Relation(0, 2, k.absence);
        c->drive(318) = 10000;
        c->data.kind = k.kind;
        c->queue().intentionTimers[kAttentionGreetCountdown] = k.countdown;
        SeePlayer(k.seen);
        float best = kDecideThreshold;
        crt::srand(4);
        AL_IntentPlayerAttention(&c->task, &best);
        EXPECT_EQ(c->current() == AL_BehaviorGreet, k.greets);
        EXPECT_EQ(best > kDecideThreshold, k.greets);
    }
}

// The sulk: a second-variant creature that strongly dislikes the player it
// has not seen for a while and has P332 above 30. It sets M301 to 200 and is
// appended behind the running behaviour, which keeps running while it asks
// for decisions; the sulk starts once it finishes.
TEST_F(AttentionTest, TheSulkGoesBehindTheRunningBehaviour) {
    struct Case {
        uint8_t kind;
        int8_t liking, p332;
        uint16_t absence;
        bool sulks;
    };
    const Case cases[] = {
        {kAttentionVariant2, -61, 31, 101, true},  {kAttentionVariant1, -61, 31, 101, false},
        {kAttentionVariant2, -60, 31, 101, false}, {kAttentionVariant2, -61, 30, 101, false},
        {kAttentionVariant2, -61, 31, 100, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " " << int(k.liking) << " " << int(k.p332));
        AL_SetBehavior(&c->task, AttentionAskAgain, -1);
        c->data.kind = k.kind;
        Relation(k.liking, 5, k.absence);
        c->personality(332) = k.p332;
        c->mood(301) = 0;
        c->drive(318) = 10000;
        crt::srand(8);
        float best = kDecideThreshold;
        AL_IntentPlayerAttention(&c->task, &best);
        EXPECT_EQ(c->current(), AttentionAskAgain);
        EXPECT_EQ(c->queue().slots[1] == AL_BehaviorSulk, k.sulks);
        EXPECT_EQ(c->mood(301), k.sulks ? 200 : 0);
        if (k.sulks) EXPECT_FLOAT_EQ(best, AttentionJitter(0.99f, AttentionDraws{8}.next()));
    }
    // Through the queue: the asking behaviour stays current, then finishes.
    AL_SetBehavior(&c->task, AttentionFinishNow, -1);
    c->data.kind = kAttentionVariant2;
    Relation(-61, 5, 101);
    c->personality(332) = 31;
    float best = kDecideThreshold;
    AL_IntentPlayerAttention(&c->task, &best);
    ASSERT_EQ(c->queue().slots[1], AL_BehaviorSulk);
    AL_RunBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorSulk);
}

// Mischief: only second-variant adults with P331 at most 30 and M301 above 80.
// Seeing a player it dislikes with P332 above 30, seven times in ten a prank
// followed by the sulk (jittered 0.99 x M301's share above 80); otherwise a
// shy greeting at that score while P332 >= -49, else the prank at
// 1 - (100 - P332) x 0.0015, which is also the score with the player unseen
// or liked.
TEST_F(AttentionTest, MischiefCasesAndScores) {
    // Seeds whose first draw is below 0.7, and one whose first is not.
    uint32_t low = 1, high = 1;
    while (AttentionDraws{low}.next() >= 0.7f) ++low;
    while (AttentionDraws{high}.next() < 0.7f) ++high;
    const float share = float(170 - 80) / float(200 - 80);
    struct Case {
        uint8_t kind;
        int8_t p331, p332, liking;
        uint8_t m301;
        bool seen;
        uint32_t seed;
        PomuBehaviorFn first, second;
        float best;  // 0: from the first draw after the seed, jittered
    };
    const Case cases[] = {
        {kAttentionVariant2, 30, 100, 5, 170, false, 1, AL_BehaviorPrank, nullptr, 1.0f},
        {kAttentionVariant2, 30, 0, 5, 170, true, 1, AL_BehaviorPrank, nullptr, 0.85f},
        {kAttentionVariant2, 30, -50, -1, 170, true, 1, AL_BehaviorPrank, nullptr, 0.775f},
        {kAttentionVariant2, 30, 31, -1, 170, true, low, AL_BehaviorPrank, AL_BehaviorSulk, 0.0f},
        {kAttentionVariant2, 30, -49, -1, 170, true, low, AL_BehaviorShyGreet, nullptr, 0.0f},
        {kAttentionVariant2, 30, 80, -1, 170, false, low, AL_BehaviorPrank, nullptr, 0.97f},
        {kAttentionVariant2, 31, 100, 5, 170, false, 1, AttentionAskAgain, nullptr, kDecideThreshold},
        {kAttentionVariant1, 0, 100, 5, 170, false, 1, AttentionAskAgain, nullptr, kDecideThreshold},
        {kAttentionVariant2, 0, 100, 5, 80, false, 1, AttentionAskAgain, nullptr, kDecideThreshold},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " " << int(k.p331) << " " << int(k.p332) << " "
                                        << int(k.liking) << " " << int(k.m301) << " " << k.seen);
        AL_SetBehavior(&c->task, AttentionAskAgain, -1);
        c->data.kind = k.kind;
        c->personality(331) = k.p331;
        c->personality(332) = k.p332;
        c->mood(301) = k.m301;
        Relation(k.liking, 5, 0);
        SeePlayer(k.seen);
        crt::srand(k.seed);
        float best = kDecideThreshold;
        AL_IntentMischief(&c->task, &best);
        EXPECT_EQ(c->current(), k.first);
        EXPECT_EQ(c->queue().slots[1], k.second);
        if (k.best != 0.0f) {
            EXPECT_FLOAT_EQ(best, k.best);
        } else {
            AttentionDraws d{k.seed};
            if (k.p332 > 30) d.next();  // the seven-in-ten draw
            EXPECT_FLOAT_EQ(best, AttentionJitter(0.99f * share, d.next()));
        }
    }
    // P332 above 30 and the draw at 0.7 or more: the shy greeting.
    c->data.kind = kAttentionVariant2;
    c->personality(331) = 30;
    c->personality(332) = 31;
    c->mood(301) = 170;
    Relation(-1, 5, 0);
    SeePlayer(true);
    AL_SetBehavior(&c->task, AttentionAskAgain, -1);
    crt::srand(high);
    float best = kDecideThreshold;
    AL_IntentMischief(&c->task, &best);
    EXPECT_EQ(c->current(), AL_BehaviorShyGreet);
}

// Coming close to a content creature (M300 above 180) only spends the drive:
// 6,000, never below 0.
TEST_F(AttentionTest, ComingCloseWhenContentSpendsTheDrive) {
    const struct {
        uint16_t before, after;
        uint8_t m300;
        int32_t result;
    } cases[] = {
        {10000, 4000, 181, kBehaviorDone}, {5000, 0, 200, kBehaviorDone}, {10000, 10000, 180, kBehaviorContinue}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.before);
        AL_SetBehavior(&c->task, AL_BehaviorComeClose, -1);
        c->drive(318) = k.before;
        c->mood(300) = k.m300;
        playerObject.pos = {0.0f, 0.0f, 100.0f};
        EXPECT_EQ(AL_BehaviorComeClose(&c->task), k.result);
        EXPECT_EQ(c->drive(318), k.after);
    }
}

// Each behaviour of these rows ends by itself: the walks toward a player who
// stays out of reach after 1,000 frames, the rest within a few hundred.
TEST_F(AttentionTest, TheBehavioursEndByThemselves) {
    const struct {
        PomuBehaviorFn behavior;
        int most;
    } cases[] = {
        {AL_BehaviorGreet, 500},      {AL_BehaviorShyGreet, 300},   {AL_BehaviorComeClose, 1002},
        {AL_BehaviorCuddle, 300},     {AL_BehaviorSulk, 1002},      {AL_BehaviorPrank, 340},
        {AL_BehaviorPrankPose0, 300}, {AL_BehaviorPrankPose1, 300}, {AL_BehaviorPrankPose2, 300},
        {AL_BehaviorPrankPose3, 300}, {AL_BehaviorMeetPlayer, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.most);
        playerObject.pos = {0.0f, 0.0f, 500.0f};
        c->mood(300) = 0;
        c->mood(301) = 100;
        AL_SetBehavior(&c->task, k.behavior, -1);
        crt::srand(12);
        int frames = 0;
        int32_t result = kBehaviorContinue;
        while (result == kBehaviorContinue && frames < 5000) {
            result = k.behavior(&c->task);
            ++frames;
        }
        EXPECT_EQ(result, kBehaviorDone);
        EXPECT_LE(frames, k.most);
        EXPECT_EQ(c->current(), k.behavior);
    }
}

// Within 5 units of the player the walk turns into the cuddle, which spends
// 6,000 of the drive; the sulk there lowers M301 and starts a prank or a pose.
TEST_F(AttentionTest, NearThePlayerTheWalksTurnIntoCuddleOrPrank) {
    playerObject.pos = {0.0f, 0.0f, 4.9f};
    c->drive(318) = 9000;
    AL_SetBehavior(&c->task, AL_BehaviorComeClose, -1);
    EXPECT_EQ(AL_BehaviorComeClose(&c->task), kBehaviorContinue);
    ASSERT_EQ(c->current(), AL_BehaviorCuddle);
    AL_BehaviorCuddle(&c->task);
    EXPECT_EQ(c->drive(318), 3000);

    c->mood(301) = 120;
    AL_SetBehavior(&c->task, AL_BehaviorSulk, -1);
    EXPECT_EQ(AL_BehaviorSulk(&c->task), kBehaviorContinue);
    const PomuBehaviorFn now = c->current();
    EXPECT_TRUE(now == AL_BehaviorPrank || now == AL_BehaviorPrankPose0 || now == AL_BehaviorPrankPose1 ||
                now == AL_BehaviorPrankPose2 || now == AL_BehaviorPrankPose3);
    EXPECT_LT(c->mood(301), 120);
    // A sulk with M301 below 10 finishes at once.
    c->mood(301) = 9;
    AL_SetBehavior(&c->task, AL_BehaviorSulk, -1);
    EXPECT_EQ(AL_BehaviorSulk(&c->task), kBehaviorDone);
}

}  // namespace
