// Moods: the fear row with the player in and out of sight, the three mood
// rows' scores by personality, the laze variants, and every mood behaviour
// ending by itself.
#include <gtest/gtest.h>

#include <memory>

#include "platform/crt.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_move.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

struct MoodLcg {
    uint32_t x;
    float Next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFFu) / 32768.0f;
    }
};

class MoodTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        savedPlayer = PlayerTasks[0];
        savedPlayerWork = PlayerWorks[0];
        PlayerWorks[0] = nullptr;  // the current character: relationship record 0
    }
    void TearDown() override {
        PlayerTasks[0] = savedPlayer;
        PlayerWorks[0] = savedPlayerWork;
    }
    // The player stands at the position and the creature's sight list 0 has
    // him (or not).
    void PlayerInSight(bool seen, VxVector at = {}) {
        playerObject.pos = at;
        player.objectWork = &playerObject;
        PlayerTasks[0] = seen ? &player : nullptr;
        c->work.perception.lists[0].nearest = seen ? 0 : -1;
        c->work.perception.lists[0].count = seen ? 1 : 0;
    }

    std::unique_ptr<Creature> c;
    Task player{};
    ObjectWork playerObject{};
    Task* savedPlayer = nullptr;
    PlayerWork* savedPlayerWork = nullptr;
};

TEST_F(MoodTest, MoodRowsScoreByPersonality) {
    // Row 17: 1 - (P332 + 100) x 0.0015, no draw. P332 100 scores 0.7, -100
    // 1.0. Rows 18 and 19 jitter: 0.4 s + 0.6 s u.
    struct Case {
        int8_t p332;
        float score;
    };
    const Case cases[] = {{100, 0.7f}, {-100, 1.0f}, {0, 0.85f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.p332));
        c->mood(302) = 91;
        c->personality(332) = k.p332;
        for (float start : {k.score - 0.001f, k.score}) {
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            float best = start;
            AL_IntentMood302(&c->task, &best);
            const bool wins = start < k.score;  // strictly higher only
            EXPECT_FLOAT_EQ(best, wins ? k.score : start);
            EXPECT_EQ(c->current(), wins ? AL_BehaviorMood302 : AL_BehaviorIdle);
        }
    }
    c->mood(302) = 90;  // not above 90
    c->personality(332) = -100;
    float best = 0.2f;
    AL_IntentMood302(&c->task, &best);
    EXPECT_FLOAT_EQ(best, 0.2f);

    // Row 18 (M305 above 150), s = 1 - (100 - P332) x 0.0025; row 19 (M300
    // above 100), s = 1 - (100 - P341) x 0.002.
    struct JCase {
        void (*row)(Task*, float*);
        int mood;
        uint8_t level;
        int personality;
        int8_t p;
        float s;
        PomuBehaviorFn behavior;
    };
    const JCase jcases[] = {
        {AL_IntentMood305, 305, 151, 332, 100, 1.0f, AL_BehaviorMood305},
        {AL_IntentMood305, 305, 151, 332, -100, 0.5f, AL_BehaviorMood305},
        {AL_IntentMood305, 305, 150, 332, 100, 0.0f, nullptr},
        {AL_IntentMood300, 300, 101, 341, 0, 0.8f, AL_BehaviorMood300},
        {AL_IntentMood300, 300, 101, 341, -100, 0.6f, AL_BehaviorMood300},
        {AL_IntentMood300, 300, 100, 341, 100, 0.0f, nullptr},
    };
    for (const JCase& k : jcases) {
        SCOPED_TRACE(testing::Message() << k.mood << " " << int(k.p));
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->mood(k.mood) = k.level;
        c->personality(k.personality) = k.p;
        crt::srand(4);
        MoodLcg g{4};
        float b = 0.2f;
        k.row(&c->task, &b);
        if (k.behavior == nullptr) {
            EXPECT_FLOAT_EQ(b, 0.2f);
            continue;
        }
        const float u = g.Next();
        const float score = 0.4f * k.s + u * 0.6f * k.s;
        EXPECT_FLOAT_EQ(b, score > 0.2f ? score : 0.2f);
        EXPECT_EQ(c->current(), score > 0.2f ? k.behavior : AL_BehaviorIdle);
    }
}

TEST_F(MoodTest, FearCowersAloneAndFleesTheFearedPlayer) {
    struct Case {
        bool seen;
        uint8_t m303;
        uint8_t fear;
        int8_t p332;
        float score;  // < 0: jittered 0.99 x (M303 - 100) / 100
        bool flees;
    };
    const Case cases[] = {
        // Out of sight: 1 - (P332 + 100) x 0.0015 whatever the mood's size.
        {false, 101, 0, 0, 0.85f, false},
        {false, 200, 0, 0, 0.85f, false},
        {false, 150, 200, 100, 0.7f, false},
        // In sight: fear above 75 flees, else the row stops with nothing.
        {true, 200, 76, 0, -1.0f, true},
        {true, 150, 200, 0, -1.0f, true},
        {true, 200, 75, -100, 0.0f, false},
        // Not frightened enough.
        {false, 100, 200, -100, 0.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.seen << " " << int(k.m303) << " " << int(k.fear));
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        PlayerInSight(k.seen, {0.0f, 0.0f, 10.0f});
        c->mood(303) = k.m303;
        c->data.relations[0].fear = k.fear;
        c->personality(332) = k.p332;
        crt::srand(8);
        MoodLcg g{8};
        float score = k.score;
        if (score < 0.0f) {
            const float s = 0.99f * float(k.m303 - 100) / 100.0f;
            score = 0.4f * s + g.Next() * 0.6f * s;
        }
        float best = 0.2f;
        AL_IntentFear(&c->task, &best);
        const bool wins = score > 0.2f;
        EXPECT_FLOAT_EQ(best, wins ? score : 0.2f);
        EXPECT_EQ(c->current(), wins ? AL_BehaviorCower : AL_BehaviorIdle);
        EXPECT_EQ(c->queue().count, wins && k.flees ? 2 : 1);
        if (wins && k.flees) {
            EXPECT_EQ(c->queue().slots[1], AL_BehaviorFleePlayer);
        }
    }
}

TEST_F(MoodTest, FleeRunsAwayFromThePlayer) {
    PlayerInSight(true, {0.0f, 0.0f, 10.0f});
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    crt::srand(2);
    AL_SetBehavior(&c->task, AL_BehaviorFleePlayer, -1);
    ASSERT_EQ(AL_BehaviorFleePlayer(&c->task), kBehaviorContinue);
    // The target lies 40 straight away from the player: toward -z.
    const VxVector& t = GetMoveWork(&c->task)->target;
    EXPECT_NEAR(t.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.z, -40.0f, 1e-4f);
    // Standing still it never arrives: it gives up after 1,000 frames (or
    // trips on the way, which ends the flight too).
    int frames = 1;
    int32_t r = kBehaviorContinue;
    while (r == kBehaviorContinue && c->current() == AL_BehaviorFleePlayer && frames < 2000) {
        r = AL_BehaviorFleePlayer(&c->task);
        ++frames;
    }
    EXPECT_TRUE(c->current() == AL_BehaviorTrip || (r == kBehaviorDone && frames == 1000)) << frames;
    // Within reach of its target it is done.
    AL_SetBehavior(&c->task, AL_BehaviorFleePlayer, -1);
    AL_BehaviorFleePlayer(&c->task);
    c->work.object.pos = GetMoveWork(&c->task)->target;
    c->work.object.pos.x += 5.9f;
    EXPECT_EQ(AL_BehaviorFleePlayer(&c->task), kBehaviorDone);
}

TEST_F(MoodTest, MoodBehavioursEndByThemselves) {
    const PomuBehaviorFn behaviors[] = {AL_BehaviorCower, AL_BehaviorLaze0,   AL_BehaviorLaze1,
                                        AL_BehaviorLaze2, AL_BehaviorMood305, AL_BehaviorMood300};
    for (PomuBehaviorFn fn : behaviors) {
        for (uint32_t seed : {1u, 99u, 31337u}) {
            SCOPED_TRACE(seed);
            c = MakeCreature();
            AL_SetBehavior(&c->task, fn, -1);
            crt::srand(seed);
            int frames = 0;
            while (fn(&c->task) == kBehaviorContinue && frames < 5000) ++frames;
            EXPECT_GT(frames, 0);
            EXPECT_LT(frames, 1500);
        }
    }
}

TEST_F(MoodTest, Mood302BecomesOneOfTheLazes) {
    int seen[3] = {};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        AL_SetBehavior(&c->task, AL_BehaviorMood302, -1);
        crt::srand(seed * 2654435761u);
        MoodLcg g{seed * 2654435761u};
        const int expect = int(g.Next() * 3.0f);
        EXPECT_EQ(AL_BehaviorMood302(&c->task), kBehaviorContinue);
        const PomuBehaviorFn lazes[3] = {AL_BehaviorLaze0, AL_BehaviorLaze1, AL_BehaviorLaze2};
        EXPECT_EQ(c->current(), lazes[expect]);
        EXPECT_TRUE(AL_IsLazeBehavior(c->current()));
        seen[expect] += 1;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_FALSE(AL_IsLazeBehavior(AL_BehaviorMood302));
    EXPECT_FALSE(AL_IsLazeBehavior(AL_BehaviorIdle));
}

}  // namespace
