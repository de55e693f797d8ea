// Skills and tricks: the uniform pick among the known tricks (and nothing
// from nothing), the toy knowledge query, the tricks' lengths by their draws,
// the trick field, and the skills' end rule.
#include <gtest/gtest.h>

#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, a draw is
// ((x >> 16) & 0x7FFF) / 32,768.
struct SkillDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

class SkillTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        table_.assign(600, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.end = 1000.0f;
            e.speed = 1.0f;
        }
        c = MakeCreature();
        InitMotionControl(&c->work.motion, table_.data());
        ALW_ClearAll();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    }
    void TearDown() override {
        if (c->task.child != nullptr) FreeTaskWhenChildless(&c->task);
        ALW_ClearAll();
        GameHooks = savedHooks_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Installs the behaviour and runs it until it finishes; the frame it did
    // (0: not within `limit`). `ends` says on which frames the motion reports
    // its end.
    template <class Ends>
    int RunToEnd(PomuBehaviorFn behavior, int limit, Ends ends) {
        AL_SetBehavior(&c->task, behavior, -1);
        for (int frame = 1; frame <= limit; ++frame) {
            c->work.motion.flags = ends(frame) ? kMotionCtlEnded : 0;
            if (behavior(&c->task) == kBehaviorDone) return frame;
        }
        return 0;
    }
    std::vector<MotionTableEntry> table_;
    std::unique_ptr<Creature> c;
    KernelHooks savedHooks_{};
};

TEST_F(SkillTest, AKnownTrickIsPickedUniformlyFromTheKnownSlotsWithATrick) {
    struct Case {
        uint32_t bits;
        std::vector<PomuBehaviorFn> tricks;  // the known slots with a trick, in order
    };
    const Case cases[] = {
        {(1u << 0) | (1u << 20), {AL_BehaviorTrick0, AL_BehaviorTrick20}},
        {1u << 12, {AL_BehaviorTrick12}},
        // Bits 2, 10 and 15 name empty slots; bit 21 is past the table.
        {(1u << 2) | (1u << 3) | (1u << 10) | (1u << 15) | (1u << 19) | (1u << 21),
         {AL_BehaviorTrick3, AL_BehaviorTrick19}},
        {(1u << 5) | (1u << 7) | (1u << 8), {AL_BehaviorTrick5, AL_BehaviorTrick7, AL_BehaviorTrick8}},
    };
    for (const Case& k : cases) {
        for (uint32_t seed : {1u, 77u, 4242u, 90001u}) {
            SCOPED_TRACE(testing::Message() << "bits " << k.bits << " seed " << seed);
            c->data.knowledge = int32_t(k.bits);
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            crt::srand(seed);
            ASSERT_EQ(AL_PickKnownTrick(&c->task), 1);
            SkillDraws d{seed};
            const float n = float(k.tricks.size());
            const int index = int(d.next() * (n - 0.0001f));
            EXPECT_EQ(c->current(), k.tricks[size_t(index)]);
            EXPECT_EQ(c->queue().limits[0], -1);
        }
    }
}

TEST_F(SkillTest, BitsZeroAndTwentyEachTakeHalfThePicks) {
    c->data.knowledge = int32_t((1u << 0) | (1u << 20));
    crt::srand(12345);
    int first = 0;
    constexpr int kPicks = 4000;
    for (int i = 0; i < kPicks; ++i) {
        ASSERT_EQ(AL_PickKnownTrick(&c->task), 1);
        first += c->current() == AL_BehaviorTrick0;
    }
    EXPECT_NEAR(double(first) / kPicks, 0.5, 0.03);
}

TEST_F(SkillTest, NothingKnownPicksNothingAndDrawsNothing) {
    // Bit 2 is the fancy swim stroke, 10 and 15-17 empty slots, 21 and above
    // past the table.
    for (uint32_t bits : {0u, 1u << 2, (1u << 10) | (1u << 15) | (1u << 16) | (1u << 17), 0xFFE00000u}) {
        SCOPED_TRACE(bits);
        c->data.knowledge = int32_t(bits);
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        crt::srand(99);
        EXPECT_EQ(AL_PickKnownTrick(&c->task), 0);
        EXPECT_EQ(c->current(), AL_BehaviorStand);
        SkillDraws d{99};
        EXPECT_EQ(crt::Rand01(), d.next());  // the generator was not touched
    }
    crt::srand(99);
    EXPECT_EQ(AL_PickSetBit(0, 8), -1);
    EXPECT_EQ(AL_PickSetBit(0xF0u, 4), -1);  // only bits beyond the width
    EXPECT_EQ(AL_PickSetBit(0xFFu, 0), -1);
    SkillDraws d{99};
    EXPECT_EQ(crt::Rand01(), d.next());
}

TEST_F(SkillTest, PickSetBitTakesTheBitAtTheDrawnIndex) {
    struct Case {
        uint32_t bits;
        int32_t width;
        std::vector<int32_t> set;
    };
    const Case cases[] = {{0x80u, 8, {7}}, {0x25u, 8, {0, 2, 5}}, {0x1Fu | 0xE0u, 5, {0, 1, 2, 3, 4}}};
    for (const Case& k : cases) {
        for (uint32_t seed : {3u, 31u, 311u, 3111u, 31111u}) {
            SCOPED_TRACE(testing::Message() << k.bits << " seed " << seed);
            crt::srand(seed);
            SkillDraws d{seed};
            const int index = int(d.next() * (float(k.set.size()) - 0.0001f));
            EXPECT_EQ(AL_PickSetBit(k.bits, k.width), k.set[size_t(index)]);
        }
    }
}

TEST_F(SkillTest, KnowsToyReadsItsBit) {
    struct Case {
        uint16_t bits;
        int32_t n;
        int32_t knows;
    };
    const Case cases[] = {{0x0001, 0, 1},  {0x0001, 1, 0}, {0x8000, 15, 1}, {0xFFFF, 16, 0},
                          {0xFFFF, -1, 0}, {0x0200, 9, 1}, {0xFDFF, 9, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bits << " bit " << k.n);
        c->data.toyKnowledge = k.bits;
        EXPECT_EQ(AL_KnowsToy(&c->task, k.n), k.knows);
    }
    EXPECT_EQ(AL_KnowsToy(nullptr, 0), 0);
}

TEST_F(SkillTest, TricksLastTheirDrawnFramesOrMotionEnds) {
    struct Case {
        PomuBehaviorFn trick;
        int32_t motion;
        int32_t n, m;
        bool countsEnds;  // n to m motion ends (the motion ends every 7th frame), else frames
    };
    const Case cases[] = {
        {AL_BehaviorTrick0, 113, 120, 180, true},   {AL_BehaviorTrick1, 321, 500, 800, false},
        {AL_BehaviorTrick3, 309, 4, 7, true},       {AL_BehaviorTrick4, 280, 2, 4, true},
        {AL_BehaviorTrick6, 301, 120, 240, false},  {AL_BehaviorTrick13, 306, 4, 7, true},
        {AL_BehaviorTrick14, 575, 400, 600, false}, {AL_BehaviorTrick20, 391, 300, 500, false},
    };
    for (const Case& k : cases) {
        for (uint32_t seed : {5u, 555u, 55555u}) {
            SCOPED_TRACE(testing::Message() << "motion " << k.motion << " seed " << seed);
            crt::srand(seed);
            SkillDraws d{seed};
            const int32_t span = k.n + int32_t(d.next() * float(k.m - k.n + 1));
            // The motion's ends fall on frames 7, 14, ... after the first.
            const int expected = k.countsEnds ? 1 + 7 * span : span;
            EXPECT_EQ(RunToEnd(k.trick, 2000, [&](int f) { return f > 1 && (f - 1) % 7 == 0; }), expected);
            EXPECT_EQ(c->work.motion.next, k.motion);
        }
    }
}

TEST_F(SkillTest, TrickTwelveLeavesItsFieldForSixtyFrames) {
    c->work.object.pos = {3.0f, 1.0f, -2.0f};
    AL_SetBehavior(&c->task, AL_BehaviorTrick12, -1);
    ASSERT_EQ(AL_BehaviorTrick12(&c->task), kBehaviorContinue);
    Task* field = c->work.fieldTask;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parent, &c->task);
    ASSERT_NE(field->objectWork->collision, nullptr);
    EXPECT_EQ(field->objectWork->collision->shapes[0].kind, 151);
    EXPECT_EQ(field->objectWork->collision->shapes[0].a, 5.0f);
    EXPECT_EQ(field->objectWork->spare, 60);
    EXPECT_FLOAT_EQ(field->objectWork->pos.x, 3.0f);
    int frames = 1;
    while (AL_BehaviorTrick12(&c->task) == kBehaviorContinue && frames < 100) ++frames;
    EXPECT_EQ(frames + 1, 60);
    FreeTask(field);
}

TEST_F(SkillTest, TricksHeldUntilTheEndFlag) {
    for (PomuBehaviorFn trick : {AL_BehaviorTrick18, AL_BehaviorTrick19}) {
        AL_SetBehavior(&c->task, trick, -1);
        int frame = 1;
        for (; frame <= 50; ++frame) {
            c->work.motion.flags = frame == 30 ? kMotionCtlHeld : (frame == 10 ? kMotionCtlEnded : 0);
            if (trick(&c->task) == kBehaviorDone) break;
        }
        EXPECT_EQ(frame, 30);  // a plain end does not end it
    }
}

TEST_F(SkillTest, TrickElevenSitsDownThenPoses) {
    c->work.motion.index = 0;  // standing
    AL_SetBehavior(&c->task, AL_BehaviorTrick11, -1);
    EXPECT_EQ(AL_BehaviorTrick11(&c->task), kBehaviorContinue);
    ASSERT_EQ(c->queue().count, 2);
    EXPECT_EQ(c->queue().slots[0], AL_BehaviorSettle);
    EXPECT_EQ(c->queue().slots[1], AL_BehaviorTrick11Pose);
}

TEST_F(SkillTest, SkillZeroEndsByItsTriesAtMostOnTheTwelfthEnd) {
    // The motion ends every frame after the first: each end is a try that
    // finishes with probability 0.1, and the twelfth (after eleven restarts)
    // finishes in any case.
    for (uint32_t k = 1; k <= 30; ++k) {
        const uint32_t seed = k * 2654435761u;
        SCOPED_TRACE(seed);
        c->work.motion.index = 0;
        crt::srand(seed);
        SkillDraws d{seed};
        const float pair = d.next();
        d.next();  // eye
        d.next();  // mouth
        int expected = 0;
        for (int tries = 0; tries < 12; ++tries) {
            if (d.next() < 0.1f || tries == 11) {
                expected = 2 + tries;
                break;
            }
        }
        EXPECT_EQ(RunToEnd(AL_BehaviorSkill0, 100, [](int f) { return f > 1; }), expected);
        EXPECT_EQ(c->work.motion.next, pair < 0.5f ? 246 : 247);
    }
}

TEST_F(SkillTest, SkillsPoseByPosture) {
    struct Case {
        PomuBehaviorFn skill;
        int32_t posture;
        int32_t motion;
    };
    const Case cases[] = {{AL_BehaviorSkill1, 0, 243}, {AL_BehaviorSkill1, 2, 242}, {AL_BehaviorSkill3, 47, 0},
                          {AL_BehaviorSkill3, 1, 81},  {AL_BehaviorSkill5, 0, 163}, {AL_BehaviorSkill5, 3, 94}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.motion);
        SetMotionControl(&c->work.motion, k.posture);
        AL_SetBehavior(&c->task, k.skill, -1);
        k.skill(&c->task);
        EXPECT_EQ(c->work.motion.next, k.motion);
    }
}

}  // namespace
