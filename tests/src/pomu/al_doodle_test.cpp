// Doodles: the decision to draw and the picture it picks, the drawing
// behaviour's steps, and the doodle's strokes while the drawer's field
// touches it through the collision pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_doodle.h"
#include "src/pomu/al_field.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "support/land_scene.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using namespace landtest;
using pomutest::Creature;
using pomutest::MakeCreature;

class DoodleTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        CollisionResetAll();
        DoodleCount = 0;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    }
    void TearDown() override {
        for (auto& c : creatures_) FreeTaskWhenChildless(&c->task);
        FreeAllTasks();
        CollisionResetAll();
        DoodleCount = 0;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        LandTestBase::TearDown();
        GameHooks = savedHooks_;
    }
    Creature& NewCreature(uint8_t kind = kPomuKindChild) {
        creatures_.push_back(MakeCreature());
        Creature& c = *creatures_.back();
        c.data.kind = kind;
        AL_SetBehavior(&c.task, AL_BehaviorIdle, -1);
        return c;
    }
    // The decision over seeds 1 to 60: the doodle words it set when it
    // started, and how often it did not.
    struct Tries {
        std::multiset<int32_t> words;
        int refused = 0;
    };
    Tries TryOverSeeds(Creature& c) {
        Tries out;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            AL_SetBehavior(&c.task, AL_BehaviorIdle, -1);
            *AL_DoodleWord(&c.task) = -1;
            crt::srand(seed * 7919u);
            if (AL_TryDrawDoodle(&c.task) == 1) {
                EXPECT_EQ(c.current(), AL_DoodleBehavior);
                out.words.insert(*AL_DoodleWord(&c.task));
            } else {
                EXPECT_EQ(c.current(), AL_BehaviorIdle);
                EXPECT_EQ(*AL_DoodleWord(&c.task), -1);
                ++out.refused;
            }
        }
        return out;
    }
    std::vector<std::unique_ptr<Creature>> creatures_;
    KernelHooks savedHooks_{};
};

TEST_F(DoodleTest, EachLessonBitGivesItsPatternHalfTheTime) {
    struct Case {
        int bit;
        uint8_t kind;
        int32_t pattern;
    } cases[] = {
        {0, 2, 9},  {1, 6, 11},  {1, 9, 11},  {1, 21, 11}, {1, 7, 12}, {1, 22, 12}, {1, 2, 10},
        {1, 8, 10}, {1, 24, 10}, {1, 23, 10}, {2, 2, 13},  {3, 2, 15}, {4, 2, 14},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << k.bit << " kind " << int(k.kind));
        Creature& c = NewCreature(k.kind);
        c.data.lessons = 1u << k.bit;
        const Tries t = TryOverSeeds(c);
        // A lesson bit alone: started on the 0.5 draw's lower half, never else.
        EXPECT_GT(t.refused, 10);
        ASSERT_GT(t.words.size(), 10u);
        EXPECT_EQ(t.words.count(k.pattern), t.words.size());
    }
}

TEST_F(DoodleTest, SeveralLessonsPickAmongTheirPatterns) {
    Creature& c = NewCreature(7);
    c.data.lessons = 0x1Fu | 0xE0u;  // bits above 4 are other lessons
    const Tries t = TryOverSeeds(c);
    const std::set<int32_t> seen(t.words.begin(), t.words.end());
    EXPECT_EQ(seen, (std::set<int32_t>{9, 12, 13, 15, 14}));
}

TEST_F(DoodleTest, NobodyDrawsWithAHundredDoodlesOrWithoutLessonsAndTheToyBit) {
    struct Case {
        const char* what;
        int32_t alive;
        uint32_t lessons;
        uint16_t toy;
        bool draws;  // on every seed
        int refusedAtMost;
    } cases[] = {
        {"a hundred alive", 100, 0x1F, 0x100, false, 60},
        {"no lessons, no toy bit", 0, 0xE0, 0xFEFF, false, 60},
        {"ninety-nine alive and the toy bit", 99, 0, 0x100, true, 0},
        {"lessons and the toy bit", 99, 0x04, 0x100, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Creature& c = NewCreature();
        c.data.lessons = k.lessons;
        c.data.toyKnowledge = k.toy;
        DoodleCount = k.alive;
        const Tries t = TryOverSeeds(c);
        if (k.draws) EXPECT_EQ(t.refused, 0);
        else EXPECT_EQ(t.refused, 60);
    }
}

TEST_F(DoodleTest, TheToyBitDrawsALikedCharacterOrTheKindsPicture) {
    struct Case {
        uint8_t kind;
        int8_t liking[6];
        std::set<int32_t> results;
    } cases[] = {
        // Characters 1 (50, just reached) and 2; 8 times in 10 one of them,
        // else kind 7's picture 8.
        {7, {49, 50, 100, -100, 0, 0}, {1, 2, 8}},
        {12, {0, 0, 0, 0, 0, 90}, {5, 7}},
        // Nobody liked: the kind's picture only.
        {9, {49, 49, 49, 49, 49, 49}, {7}},
        {22, {0, 0, 0, 0, 0, 0}, {8}},
        {2, {-1, 0, 0, 0, 0, 0}, {6}},
        {24, {0, 0, 0, 0, 0, 0}, {6}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        Creature& c = NewCreature(k.kind);
        c.data.toyKnowledge = 0x100;
        for (int j = 0; j < 6; ++j) c.data.relations[j].liking = k.liking[j];
        const Tries t = TryOverSeeds(c);
        EXPECT_EQ(t.refused, 0);
        const std::set<int32_t> seen(t.words.begin(), t.words.end());
        EXPECT_EQ(seen, k.results);
        // The record's likings are left as they were.
        for (int j = 0; j < 6; ++j) EXPECT_EQ(c.data.relations[j].liking, k.liking[j]);
    }
}

TEST_F(DoodleTest, TheDrawingPutsTheDoodleDownThreeAheadAndEndsAfter1800Frames) {
    Creature& c = NewCreature(2);
    c.data.toyKnowledge = 0x100;
    c.work.object.pos = {10.0f, 0.0f, 5.0f};
    c.work.object.ang.y = 0x4000;  // facing +x
    crt::srand(3);
    ASSERT_EQ(AL_TryDrawDoodle(&c.task), 1);
    ASSERT_EQ(*AL_DoodleWord(&c.task), 6);
    // The first hand's tool, then waiting for the motion's end.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);
    EXPECT_EQ(c.queue().mode, 1);
    c.work.motion.flags = kMotionCtlEnded;
    EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);
    EXPECT_EQ(c.queue().mode, 2);
    // Waiting for the held flag: nothing put down yet.
    c.work.motion.flags = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);
    EXPECT_EQ(DoodleCount, 0);
    EXPECT_EQ(c.work.fieldTask, nullptr);
    c.work.motion.flags = kMotionCtlHeld;
    EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);
    EXPECT_EQ(DoodleCount, 1);
    // The field: a child of the creature, kind 169, radius 2, at (13, 0, 5).
    Task* field = c.work.fieldTask;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parent, &c.task);
    ASSERT_NE(field->objectWork->collision, nullptr);
    EXPECT_EQ(field->objectWork->collision->shapes[0].kind, 169);
    EXPECT_FLOAT_EQ(field->objectWork->collision->shapes[0].a, 2.0f);
    EXPECT_NEAR(field->objectWork->pos.x, 13.0f, 1e-4f);
    EXPECT_NEAR(field->objectWork->pos.z, 5.0f, 1e-4f);
    // The doodle at the same point (no floor: as put down), the creature's
    // facing and its pattern.
    Task* doodle = TaskLevelHeads[2];
    while (doodle != nullptr && doodle->exec != ALO_RakugakiExecutor) doodle = doodle->next;
    ASSERT_NE(doodle, nullptr);
    EXPECT_NEAR(doodle->objectWork->pos.x, 13.0f, 1e-4f);
    EXPECT_NEAR(doodle->objectWork->pos.z, 5.0f, 1e-4f);
    EXPECT_EQ(doodle->objectWork->ang.y, 0x4000);
    EXPECT_STREQ(doodle->name, "ALO_RakugakiExecutor");
    // 1,800 frames: the last one ends it.
    for (int i = 1; i < 1800; ++i) ASSERT_EQ(AL_DoodleBehavior(&c.task), 0) << i;
    EXPECT_EQ(AL_DoodleBehavior(&c.task), 1);
}

TEST_F(DoodleTest, TheDrawingSoundComesOnlyEvery120thFrameAndNotWhileTheAreaChanges) {
    struct Case {
        const char* what;
        int32_t next;  // the area asked for
        bool heard;
    } cases[] = {{"steady", kAreaNeutralGarden, true}, {"an area change pending", kAreaLobby, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Creature& c = NewCreature(2);
        c.data.toyKnowledge = 0x100;
        crt::srand(5);
        ASSERT_EQ(AL_TryDrawDoodle(&c.task), 1);
        c.work.motion.flags = kMotionCtlEnded | kMotionCtlHeld;
        EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);  // the first tool, then the second
        EXPECT_EQ(AL_DoodleBehavior(&c.task), 0);  // put down
        AL_NextArea = k.next;
        ResetSoundCallRecord();
        // Drawing frames 1 to 1,799: a chance of 0.3 on frames 1, 121, ...,
        // 1,681 (the frame counter at 0, 120, ..., 1,680): 15 chances.
        int heard = 0;
        for (int frame = 1; frame < 1800; ++frame) {
            const int before = SoundCallCount("PlaySoundEffectAt");
            ASSERT_EQ(AL_DoodleBehavior(&c.task), 0);
            const int now = SoundCallCount("PlaySoundEffectAt");
            if (now != before) {
                EXPECT_EQ((frame - 1) % 120, 0) << frame;
                ++heard;
            }
        }
        if (k.heard) {
            EXPECT_GT(heard, 0);
            EXPECT_LT(heard, 15);
        } else {
            EXPECT_EQ(heard, 0);
        }
        AL_NextArea = AL_CurrentArea;
    }
}

TEST_F(DoodleTest, StrokesComeOnFrames0And580And1160WhileTheDrawersFieldTouches) {
    // touch(frame): whether the field lies on the doodle in that frame of the
    // doodle's life; strokes: the doodle's frames on which it gains one.
    struct Case {
        const char* what;
        int touchFrom, touchTo;  // frames [from, to)
        std::vector<int> strokes;
    } cases[] = {
        {"always", 0, 100000, {0, 580, 1160}},
        {"never: stays invisible", 0, 0, {}},
        {"the drawer taken away after the first stroke", 0, 100, {0}},
        {"from frame 500: the third look at 1,740", 500, 100000, {580, 1160, 1740}},
        {"only after the 1,800 colliding frames", 1790, 100000, {}},
    };
    const VxVector at = {0.0f, 0.0f, 0.0f};
    const VxVector away = {500.0f, 0.0f, 500.0f};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FreeAllTasks();
        CollisionResetAll();
        Task* field = AL_CreateField(kFieldDoodle, &at, 2.0f, 0);
        Task* doodle = ALO_CreateRakugaki(&at, 3, 0);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(doodle, nullptr);
        std::vector<int> gained;
        int strokes = 0;
        // The doodle's first exec enters it in the pass; its frame 0 is the next.
        for (int exec = 0; exec < 2400; ++exec) {
            // This exec's pass is what the doodle's frame `exec` looks at.
            const int frame = exec - 1;
            const bool touch = exec >= k.touchFrom && exec < k.touchTo;
            field->objectWork->pos = touch ? at : away;
            ExecTaskLevel(2);
            CollisionPass();
            if (doodle->objectWork->nextAction != strokes) {
                strokes = doodle->objectWork->nextAction;
                gained.push_back(frame);
            }
        }
        EXPECT_EQ(gained, k.strokes);
        // Out of the collision by now (three strokes or 1,800 frames): no hits.
        EXPECT_EQ(CollisionGetHitCount(doodle), 0);
    }
}

TEST_F(DoodleTest, TheDoodleCollidesUntilItsThirdStroke) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    AL_CreateField(kFieldDoodle, &at, 2.0f, 0);
    Task* doodle = ALO_CreateRakugaki(&at, 0, 0);
    ASSERT_NE(doodle, nullptr);
    int lastHit = -1;
    for (int exec = 0; exec < 1400; ++exec) {
        ExecTaskLevel(2);
        CollisionPass();
        if (CollisionGetHitCount(doodle) > 0) lastHit = exec - 1;
    }
    // The third stroke on frame 1,160 takes it out of that frame's pass.
    EXPECT_EQ(lastHit, 1159);
}

TEST_F(DoodleTest, FreeingADoodleLowersTheCountAndLetsCreaturesDrawAgain) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    std::vector<Task*> doodles;
    for (int i = 0; i < 100; ++i) doodles.push_back(ALO_CreateRakugaki(&at, i % 16, 0));
    EXPECT_EQ(DoodleCount, 100);
    Creature& c = NewCreature();
    c.data.toyKnowledge = 0x100;
    EXPECT_EQ(AL_TryDrawDoodle(&c.task), 0);
    FreeTask(doodles[40]);
    EXPECT_EQ(DoodleCount, 99);
    EXPECT_EQ(AL_TryDrawDoodle(&c.task), 1);
    FreeObjectTasks();
    EXPECT_EQ(DoodleCount, 0);
}

TEST_F(DoodleTest, OnASlopeTheDoodleLiesAlongTheGround) {
    // A ramp rising 1 in 5 along +x: the ground is turned about z by
    // atan(0.2) = 11.31 degrees, 2,059 units.
    fixture::LandTableSpec t;
    LandModelSpec m;
    m.vertices = {{200, 0, -50}, {200, 0, 50}, {300, 20, -50}, {300, 20, 50}};
    LandMeshSpec s;
    s.kind = 1;
    s.indices = {0, 1, 2, 3};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {250, 10, 0};
    m.radius = 80;
    t.models = {m};
    t.entries = {Entry({250, 10, 0}, 80, kLandDrawn, -2), Entry({250, 10, 0}, 80, kLandSolid, 0)};
    t.visibleCount = 1;
    ASSERT_NE(StartScene(t), nullptr);
    // Put down 5 under the ground: the floor is looked for from 10 above.
    const VxVector at = {250.0f, 5.0f, 0.0f};
    Task* doodle = ALO_CreateRakugaki(&at, 1, 0x2000);
    ASSERT_NE(doodle, nullptr);
    const ObjectWork* o = doodle->objectWork;
    EXPECT_NEAR(o->pos.y, 10.0f, 0.01f);
    EXPECT_NEAR(std::abs(o->ang.z), 2059, 20);
    EXPECT_NEAR(o->ang.x, 0, 20);
    EXPECT_EQ(o->ang.y, 0x2000);
}

}  // namespace
