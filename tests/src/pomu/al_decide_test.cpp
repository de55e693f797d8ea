// The decision maker: the scoring functions, wandering below the threshold, the
// skill draw, the order of the rows as the tie-break, the rows a child never
// reaches, the rest threshold, the fields a creature touches, a full garden
// and the decision's line in the debug output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_courtship.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_seed_plant.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct Draws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

float Jitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }

// Row 2 (drowsiness), which re-arms its countdown with one draw at every
// evaluation, and row 5 (hunger) of a creature with hunger 0 and its countdown
// out: a first draw, and below 0.6 the jitter of its score 0.
void SkipHungerRow(Draws& d) {
    d.next();
    if (d.next() < 0.6f) d.next();
}

// Seeds spread over the generator's words (small seeds all draw small first).
uint32_t Seed(uint32_t k) { return k * 2654435761u; }

class DecideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        ALW_ClearAll();
        crt::srand(1);
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    }
    void TearDown() override {
        c->work.object.collision = nullptr;
        ALW_ClearAll();
    }
    // Decides with the generator at `seed`.
    void Decide(uint32_t seed = 1) {
        crt::srand(seed);
        AL_DecideBehavior(&c->task);
    }
    // Makes a partner whose shape 0 has the kind touch the creature's shape 1.
    void Touch(int kind) {
        partnerShape = {};
        partnerShape.kind = uint8_t(kind);
        partnerRecord = {};
        partnerRecord.shapes = &partnerShape;
        partnerRecord.shapeCount = 1;
        partnerObject = {};
        partnerObject.collision = &partnerRecord;
        partner = {};
        partner.objectWork = &partnerObject;
        record = {};
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        record.hits[0] = {1, 0, 0, &partner};
        c->work.object.collision = &record;
    }
    void SetMoving() { c->move.velocity = {0.03f, 0.0f, 0.03f}; }  // 0.042 across the ground

    std::unique_ptr<Creature> c;
    CollisionShape partnerShape{};
    CollisionRecord partnerRecord{}, record{};
    ObjectWork partnerObject{};
    Task partner{};
};

TEST(DecideScores, ScoreFunctions) {
    struct Case {
        int32_t v, t;
        float score;
    };
    const Case drives[] = {
        {9500, 9000, 0.5f}, {9000, 9000, 0.0f}, {10000, 2000, 1.0f}, {3000, 2000, 0.125f}, {1999, 2000, 0.0f},
    };
    for (const Case& k : drives) {
        SCOPED_TRACE(k.v);
        EXPECT_FLOAT_EQ(AL_ScoreAbove(k.v, k.t), k.score);
    }
    const Case moods[] = {{150, 100, 0.5f}, {100, 100, 0.0f}, {200, 90, 1.0f}, {50, 100, 0.0f}, {101, 100, 0.01f}};
    for (const Case& k : moods) {
        SCOPED_TRACE(k.v);
        EXPECT_FLOAT_EQ(AL_ScoreAbove200(k.v, k.t), k.score);
    }
    for (uint32_t seed : {0u, 7u, 12345u}) {
        crt::srand(seed);
        Draws d{seed};
        EXPECT_FLOAT_EQ(AL_JitterScore(0.8f), Jitter(0.8f, d.next()));
    }
}

TEST_F(DecideTest, LowDrivesWander) {
    for (uint8_t kind : {uint8_t(kPomuKindChild), uint8_t(5), uint8_t(20)}) {
        SCOPED_TRACE(int(kind));
        c->data.kind = kind;
        c->data.lowestLife = 500;
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        Decide();
        EXPECT_EQ(c->current(), AL_BehaviorWander);
        EXPECT_EQ(AL_LastDecisionRow, 0);
    }
}

TEST_F(DecideTest, SkillWinsWhenTheDrawBeatsItsBar) {
    int wins = 0, losses = 0;
    for (int32_t d326 : {0, 5000, 9999, 10000}) {
        for (uint32_t k = 1; k <= 40; ++k) {
            const uint32_t seed = Seed(k);
            SCOPED_TRACE(testing::Message() << "D326 " << d326 << " seed " << seed);
            c->data.condition[2] = int8_t(0x80);
            c->drive(326) = uint16_t(d326);
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            Decide(seed);
            Draws d{seed};
            const bool win = d.next() * 30000.0f > float(d326 + 20000);
            EXPECT_EQ(c->current(), win ? AL_BehaviorSkill2 : AL_BehaviorWander);
            EXPECT_EQ(AL_LastDecisionRow, win ? 1 : 0);
            if (d326 == 10000) {
                EXPECT_FALSE(win);
            }
            (win ? wins : losses) += 1;
        }
    }
    EXPECT_GT(wins, 0);  // the seeds show both outcomes
    EXPECT_GT(losses, 0);
}

TEST_F(DecideTest, LaterSkillReplacesAnEarlierOne) {
    c->data.condition[1] = int8_t(0x81);
    c->data.condition[4] = int8_t(0xC0);
    c->data.condition[3] = 0x7F;  // bit 7 clear: not known
    int both = 0, firstOnly = 0;
    for (uint32_t k = 1; k <= 40; ++k) {
        const uint32_t seed = Seed(k);
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        Decide(seed);
        Draws d{seed};
        const bool first = d.next() * 30000.0f > 20000.0f;
        const bool second = d.next() * 30000.0f > 20000.0f;
        EXPECT_EQ(c->current(), second ? AL_BehaviorSkill4 : first ? AL_BehaviorSkill1 : AL_BehaviorWander);
        both += first && second;
        firstOnly += first && !second;
    }
    EXPECT_GT(both, 0);
    EXPECT_GT(firstOnly, 0);
}

TEST_F(DecideTest, EqualScoresKeepTheEarlierRow) {
    // Courtship (row 25) and the end of life (row 26) both score 1.0.
    c->data.kind = 5;
    c->drive(314) = 10000;
    c->data.lowestLife = 0;
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorSettle);  // sits down first
    EXPECT_EQ(c->queue().slots[1], AL_BehaviorCourt);
    EXPECT_EQ(AL_LastDecisionRow, 25);

    // A child's mood row 17 at 1.0 before evolving (row 20, also 1.0).
    c = MakeCreature();
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    c->mood(302) = 100;
    c->personality(332) = -100;
    c->data.evolution = 1.2f;
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorMood302);
    EXPECT_EQ(AL_LastDecisionRow, 17);
}

TEST_F(DecideTest, LaterRowMustBeatTheBest) {
    // Row 17 scores 0.7 (P332 100); row 19 scores 0.4 + 0.6 u (P341 100).
    c->mood(302) = 100;
    c->personality(332) = 100;
    c->mood(300) = 101;
    c->personality(341) = 100;
    int later = 0;
    for (uint32_t k = 1; k <= 30; ++k) {
        const uint32_t seed = Seed(k);
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        Decide(seed);
        Draws d{seed};
        SkipHungerRow(d);
        const bool beats = Jitter(1.0f, d.next()) > 1.0f - 200.0f * 0.005f * 0.3f;
        EXPECT_EQ(c->current(), beats ? AL_BehaviorMood300 : AL_BehaviorMood302);
        later += beats;
    }
    EXPECT_GT(later, 0);
}

TEST_F(DecideTest, ChildNeverRunsTheLastRows) {
    struct Case {
        uint8_t kind;
        bool moving;
        PomuBehaviorFn expect;
        int row;
    };
    const Case cases[] = {
        {kPomuKindChild, false, AL_BehaviorWander, 0},
        {5, false, AL_BehaviorLifeEnd, 26},
        {5, true, AL_BehaviorWander, 0},  // an adult dies only while resting
        {19, false, AL_BehaviorLifeEnd, 26},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->data.kind = k.kind;
        c->data.lowestLife = 0;
        if (k.moving) SetMoving();
        Decide();
        EXPECT_EQ(c->current(), k.expect);
        EXPECT_EQ(AL_LastDecisionRow, k.row);
    }
}

TEST_F(DecideTest, CourtshipOnlyForOrdinaryAdultsAndNotInAFullGarden) {
    struct Case {
        uint8_t kind;
        int others;  // other creatures of the current area in the garden save
        PomuBehaviorFn expect;
        uint16_t driveAfter;
    };
    const Case cases[] = {
        {5, 7, AL_BehaviorSettle, 10000},  // sits down, then courts
        {5, 8, AL_BehaviorWander, 0},      // a full garden spends the drive
        {20, 0, AL_BehaviorWander, 10000},
        {25, 0, AL_BehaviorWander, 10000},
        {kPomuKindChild, 0, AL_BehaviorWander, 10000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        ALW_ClearAll();
        std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        for (int i = 0; i < k.others; ++i) {
            AL_GetCurrentGarden()->slots[i].data.kind = 5;
            AL_GetCurrentGarden()->slots[i].data.garden = uint8_t(kAreaNeutralGarden);
        }
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->data.kind = k.kind;
        c->data.lowestLife = 100;
        c->drive(314) = 10000;
        Decide();
        EXPECT_EQ(c->current(), k.expect);
        if (k.expect == AL_BehaviorSettle) {
            EXPECT_EQ(c->queue().slots[1], AL_BehaviorCourt);
        }
        EXPECT_EQ(c->drive(314), k.driveAfter);
        ALW_ClearAll();
        std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
}

TEST_F(DecideTest, EvolveWhenRestingWithFullProgress) {
    struct Case {
        float evolution;
        bool moving;
        PomuBehaviorFn expect;
        float after;
    };
    const Case cases[] = {
        {1.2f, false, AL_BehaviorEvolve, 1.0f},
        {1.2f, true, AL_BehaviorWander, 1.0f},  // capped all the same
        {0.99f, false, AL_BehaviorWander, 0.99f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.evolution);
        c = MakeCreature();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->data.evolution = k.evolution;
        if (k.moving) SetMoving();
        Decide();
        EXPECT_EQ(c->current(), k.expect);
        EXPECT_FLOAT_EQ(c->data.evolution, k.after);
    }
}

TEST_F(DecideTest, RestThresholdFollowsPersonality) {
    struct Case {
        int8_t p330, p341;
        uint16_t d320;
        bool rests;
    };
    const Case cases[] = {
        {100, -100, 6000, false}, {100, -100, 10000, true},  // t 6,000
        {0, 0, 4000, false},      {0, 0, 10000, true},       // t 4,000
        {50, 0, 4500, false},     {50, 0, 10000, true},      // t 4,500
        {-100, 100, 2001, false}, {-100, 100, 10000, true},  // t 2,000; a hair above scores next to nothing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.p330) << " " << int(k.p341) << " " << k.d320);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->personality(330) = k.p330;
        c->personality(341) = k.p341;
        c->drive(320) = k.d320;
        Decide();
        EXPECT_EQ(c->current(), k.rests ? AL_BehaviorSettle : AL_BehaviorWander);
        EXPECT_EQ(c->queue().slots[1], k.rests ? AL_BehaviorRest : nullptr);
    }
}

TEST_F(DecideTest, SwimWhenTheDriveIsNearlyFull) {
    c->drive(328) = 9000;
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorWander);
    c->drive(328) = 10000;
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorGoSwim);
    EXPECT_EQ(AL_LastDecisionRow, 6);
}

TEST_F(DecideTest, TouchedFieldsWinOverPlayingAlone) {
    struct Case {
        int field;
        uint16_t d316;
        PomuBehaviorFn expect;
        int row;
    };
    // Without a TV or a radio the set's row still takes the decision (best
    // 0.99) and the queue stays; playing alone with nothing known changes
    // nothing, so the creature wanders.
    const Case cases[] = {
        {165, 7000, AL_BehaviorFaceMoveTarget, 7}, {166, 6999, AL_BehaviorFaceMoveTarget, 8},  // raised to 9,999
        {167, 9000, AL_BehaviorFaceMoveTarget, 9}, {201, 9000, AL_BehaviorIdle, 11},
        {202, 9000, AL_BehaviorIdle, 12},          {99, 9000, AL_BehaviorWander, 0},  // a field of no interest
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(316) = k.d316;
        Touch(k.field);
        Decide();
        EXPECT_EQ(c->current(), k.expect);
        EXPECT_EQ(AL_LastDecisionRow, k.row);
    }
}

TEST_F(DecideTest, ShowFieldIsWatchedSevenTimesInTen) {
    Touch(168);
    c->drive(316) = 2001;  // too little to play alone
    int watched = 0;
    for (uint32_t k = 1; k <= 20; ++k) {
        const uint32_t seed = Seed(k);
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        Decide(seed);
        Draws d{seed};
        SkipHungerRow(d);
        const bool watches = d.next() < 0.7f;
        EXPECT_EQ(c->current(), watches ? AL_BehaviorWatchShow : AL_BehaviorWander);
        watched += watches;
    }
    EXPECT_GT(watched, 0);  // the seeds show both outcomes
    EXPECT_LT(watched, 20);
    c->drive(316) = 2000;
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    Decide(1);
    EXPECT_EQ(c->current(), AL_BehaviorWander);
}

TEST_F(DecideTest, ClimbTreeTargetsTheTree) {
    c->data.kind = 5;
    c->data.lowestLife = 100;
    Touch(174);
    ALW_ClearAll();
    ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
    ASSERT_GE(ALW_Register(kAlwTreeStore, &partner, 0, nullptr), 0);
    c->drive(328) = 0;  // 0.891 jittered: at least 0.356
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorGoWaterTree);
    EXPECT_EQ(AL_LastDecisionRow, 22);
    ASSERT_NE(ALW_EntryOf(&c->task), nullptr);
    EXPECT_EQ(ALW_EntryOf(&c->task)->target, ALW_EntryOf(&partner));
    c->drive(328) = 5000;
    Decide();
    EXPECT_EQ(c->current(), AL_BehaviorWander);
    ALW_Unregister(&c->task);
    ALW_Unregister(&partner);
}

TEST_F(DecideTest, ToyInSightCompetesWithPlayingAlone) {
    AL_InitPerception(&c->task);
    ObjectWork toyObject{};
    Task toy{};
    toy.objectWork = &toyObject;
    ASSERT_GE(ALW_Register(kAlwToy, &toy, 4, nullptr), 0);
    c->drive(316) = 10000;
    struct Case {
        VxVector at;
        uint32_t countdown;
        bool toyRow;  // row 13 competes
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 10.0f}, 0, true},
        {{0.0f, 0.0f, 10.0f}, 5, false},   // the toy countdown runs
        {{0.0f, 0.0f, -10.0f}, 0, false},  // behind the creature
    };
    int toyWins = 0;
    for (const Case& k : cases) {
        toyObject.pos = k.at;
        for (uint32_t n = 1; n <= 10; ++n) {
            const uint32_t seed = Seed(n);
            SCOPED_TRACE(testing::Message() << k.at.z << " " << k.countdown << " " << seed);
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            c->queue().intentionTimers[8] = k.countdown;
            Decide(seed);
            // The toy row scores at least 0.4 x 0.99: a ball (kind 4) ends at
            // once and spends 5,000 of the drive; playing alone, knowing
            // nothing, then changes nothing.
            EXPECT_EQ(c->current(), k.toyRow ? AL_BehaviorPlayDone : AL_BehaviorWander);
            EXPECT_EQ(c->drive(316), k.toyRow ? 5000 : 10000);
            c->drive(316) = 10000;
            toyWins += k.toyRow;
        }
    }
    EXPECT_GT(toyWins, 0);
    ALW_Unregister(&toy);
}

void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

TEST_F(DecideTest, EachDecisionIsLogged) {
    std::string out;
    win::SetDebugOutputSink(Capture, &out);
    c->work.object.character = 3;
    c->drive(328) = 10000;
    Decide();
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_NE(out.find("garden: creature 3 decides at frame"), std::string::npos) << out;
    EXPECT_NE(out.find(": row 6\n"), std::string::npos) << out;
}

}  // namespace
