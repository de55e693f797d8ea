// The toy skills: the selector picks among the learned skills only (and
// nothing from nothing), the skill behaviours' motions, faces, props and
// lengths, the book the reading creature holds (its states, and the
// creature's member cleared when the book ends), and the bubbles blown from
// the face. Expected values come from the rules worked out here with the game
// generator written out, never from the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_toy/al_book.h"
#include "src/pomu/al_toy/al_bubble.h"
#include "src/pomu/al_toy/al_toy_skill.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct ToySkillDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};
int32_t ToySkillTrunc(float v) { return int32_t(v); }

constexpr int32_t kToySkillTestProps = int32_t(ToySkillProp::Count);

class ToySkillTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        c = MakeCreature();
        c->data.kind = 5;
        for (MotionTableEntry& e : motions_) e = MotionTableEntry{{}, 0, 0, -1, -1, 0.0f, 10.0f, 1.0f};
        InitMotionControl(&c->work.motion, motions_);
        for (int n = 0; n < kShapeNodeCount; ++n) {
            std::memset(static_cast<void*>(&nodes_[n]), 0, sizeof nodes_[n]);
            c->work.shape.nodes[n] = &nodes_[n];
        }
        for (int i = 0; i < kToySkillTestProps; ++i) {
            std::memset(static_cast<void*>(&props_[i]), 0, sizeof props_[i]);
            AL_ToySkillPropOverride[i] = &props_[i];
        }
        shapes_[1].classMask = 0x07;
        record_.shapes = shapes_;
        record_.shapeCount = 3;
        c->work.object.collision = &record_;
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
    }
    void TearDown() override {
        FreeTaskWhenChildless(&c->task);
        FreeAllTasks();
        SweepDeferredFree(1);
        for (VxObject*& o : AL_ToySkillPropOverride) o = nullptr;
        c->work.object.collision = nullptr;
        hooks_.Restore();
    }
    // The entry the creature's motion last blended to.
    int32_t Motion() const { return c->work.motion.next; }
    void EndMotion() { c->work.motion.flags |= kMotionCtlHeld; }
    VxObject* Prop(ToySkillProp p) { return &props_[int32_t(p)]; }
    int32_t ChildCount() const {
        int32_t n = 0;
        Task* first = c->task.child;
        if (first == nullptr) return 0;
        Task* t = first;
        do {
            ++n;
            t = t->next;
        } while (t != nullptr && t != first);
        return n;
    }

    sampletest::ObjectKernelHooks hooks_;
    std::unique_ptr<Creature> c;
    MotionTableEntry motions_[400];
    AL_ShapeNode nodes_[kShapeNodeCount];
    VxObject props_[kToySkillTestProps];
    CollisionShape shapes_[3]{};
    CollisionRecord record_{};
};

// ---- The selector ----

TEST_F(ToySkillTest, TheSelectorPicksUniformlyAmongTheLearnedSkillsAndNothingFromNothing) {
    const PomuBehaviorFn all[] = {AL_SkillMotion330, AL_SkillHeldProp,  AL_SkillReadBook,  AL_SkillMotion328,
                                  AL_SkillMotion334, AL_SkillMotion331, AL_SkillMotion332, AL_SkillBlowBubbles};
    struct Row {
        const char* what;
        uint16_t bits;
        std::vector<PomuBehaviorFn> known;  // in bit order
    } rows[] = {
        {"nothing learned", 0, {}},
        {"only the bits without a skill", uint16_t((1 << 3) | (1 << 8) | (1 << 10) | (1 << 11)), {}},
        {"bits above the table", uint16_t(0xF000), {}},
        {"one skill", uint16_t(1 << 2), {AL_SkillReadBook}},
        {"another", uint16_t(1 << 9), {AL_SkillBlowBubbles}},
        {"two and an empty bit", uint16_t((1 << 0) | (1 << 3) | (1 << 9)), {AL_SkillMotion330, AL_SkillBlowBubbles}},
        {"every bit", uint16_t(0xFFFF), {all, all + 8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        c->data.toyKnowledge = row.bits;
        std::vector<int> seen(row.known.size(), 0);
        for (uint32_t n = 1; n <= 64; ++n) {
            const uint32_t seed = n * 0x9E3779B9u;
            AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
            crt::srand(seed);
            ToySkillDraws draws{seed};
            const int32_t result = AL_PlayToySkill(&c->task);
            if (row.known.empty()) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(c->current(), AL_BehaviorStand);  // nothing changed
                EXPECT_EQ(crt::RandState(), seed);          // not even a draw
                continue;
            }
            ASSERT_EQ(result, 1);
            const int32_t pick = ToySkillTrunc(draws.next() * (float(row.known.size()) - 0.0001f));
            ASSERT_LT(size_t(pick), row.known.size());
            EXPECT_EQ(c->current(), row.known[size_t(pick)]) << "seed " << seed;
            EXPECT_EQ(c->queue().count, 1);
            EXPECT_EQ(c->queue().limits[0], -1);
            ++seen[size_t(pick)];
        }
        // Over 64 picks each learned skill came up.
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_GT(seen[i], 0) << "skill " << i;
    }
}

// ---- The skills ----

TEST_F(ToySkillTest, TheTimedSkillsHoldTheirPropOnHandTwoForTheirDrawnLength) {
    struct Row {
        const char* what;
        PomuBehaviorFn skill;
        int32_t motion;
        ToySkillProp prop;
        float span;  // 600 to 800 frames: 201; 600 to 900: 301
    } rows[] = {
        {"330", AL_SkillMotion330, 330, ToySkillProp::A, 201.0f},
        {"334", AL_SkillMotion334, 334, ToySkillProp::C, 201.0f},
        {"331", AL_SkillMotion331, 331, ToySkillProp::D, 201.0f},
        {"332", AL_SkillMotion332, 332, ToySkillProp::E, 301.0f},
    };
    for (const Row& row : rows) {
        for (uint32_t seed : {5u, 77u, 1234u}) {
            SCOPED_TRACE(std::string(row.what) + " seed " + std::to_string(seed));
            AL_SetBehavior(&c->task, row.skill, -1);
            crt::srand(seed);
            ToySkillDraws draws{seed};
            const int32_t length = 600 + ToySkillTrunc(draws.next() * row.span);
            ASSERT_EQ(row.skill(&c->task), kBehaviorContinue);
            EXPECT_EQ(Motion(), row.motion);
            EXPECT_EQ(c->work.face.eye, kToySkillEye);
            EXPECT_EQ(c->work.face.eyeTimer, -1);
            EXPECT_EQ(nodes_[11].override_.tree, Prop(row.prop));
            EXPECT_EQ(nodes_[11].override_.active, 1);
            EXPECT_EQ(nodes_[4].override_.tree, nullptr);
            // The later calls count the length down: `length` of them go on,
            // the one that finds it at 0 ends the skill.
            int32_t calls = 0;
            while (row.skill(&c->task) == kBehaviorContinue && calls < 2000) ++calls;
            EXPECT_EQ(calls, length);
        }
    }
}

TEST_F(ToySkillTest, Skill328HoldsPropBOnHandOneAndAtEachMotionEndEndsOneTimeInFive) {
    int ended = 0, again = 0, other = 0;
    for (uint32_t n = 1; n <= 40; ++n) {
        const uint32_t seed = n * 0x9E3779B9u;
        SCOPED_TRACE("seed " + std::to_string(seed));
        AL_SetBehavior(&c->task, AL_SkillMotion328, -1);
        crt::srand(seed);
        ToySkillDraws draws{seed};
        ASSERT_EQ(AL_SkillMotion328(&c->task), kBehaviorContinue);
        EXPECT_EQ(Motion(), 328);
        EXPECT_EQ(c->work.face.eye, kToySkillEye);
        EXPECT_EQ(nodes_[4].override_.tree, Prop(ToySkillProp::B));
        EXPECT_EQ(nodes_[11].override_.tree, nullptr);
        // While the motion runs nothing is drawn.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(AL_SkillMotion328(&c->task), kBehaviorContinue);
        EXPECT_EQ(crt::RandState(), seed);
        EndMotion();
        const float u = draws.next();
        const int32_t result = AL_SkillMotion328(&c->task);
        if (u < 0.2f) {
            EXPECT_EQ(result, kBehaviorDone);
            ++ended;
        } else {
            EXPECT_EQ(result, kBehaviorContinue);
            const int32_t next = draws.next() < 0.6f ? 328 : 329;
            EXPECT_EQ(Motion(), next);
            ++(next == 328 ? again : other);
        }
    }
    EXPECT_GT(ended, 0);
    EXPECT_GT(again, 0);
    EXPECT_GT(other, 0);
}

TEST_F(ToySkillTest, TheHeldPropSkillHoldsThePropWithTheToyListAndTakesItAwayWhenItEnds) {
    int ended = 0, shown = 0;
    for (uint32_t n = 1; n <= 30; ++n) {
        const uint32_t seed = n * 0x9E3779B9u;
        SCOPED_TRACE("seed " + std::to_string(seed));
        AL_SetBehavior(&c->task, AL_SkillHeldProp, -1);
        c->work.face.eye = 0;
        crt::srand(seed);
        ToySkillDraws draws{seed};
        const bool eye = draws.next() < 0.5f;
        const int32_t wait = 300 + ToySkillTrunc(draws.next() * 101.0f);
        ASSERT_EQ(AL_SkillHeldProp(&c->task), kBehaviorContinue);
        EXPECT_EQ(Motion(), 335);
        EXPECT_EQ(c->work.face.eye, eye ? kToySkillEye : 0);
        const AL_HeldProp& slot = c->work.shape.heldProps[0];
        EXPECT_EQ(slot.tree, Prop(ToySkillProp::Held));
        EXPECT_EQ(slot.texlist, GardenTexlist(10));  // "AL_TOY"
        EXPECT_EQ(slot.scale, 1.0f);
        EXPECT_EQ(slot.value, 0.0f);
        for (int32_t i = 0; i < wait; ++i) ASSERT_EQ(AL_SkillHeldProp(&c->task), kBehaviorContinue) << i;
        EXPECT_EQ(crt::RandState(), draws.x);  // nothing drawn while it counts
        const bool end = draws.next() < 0.2f;
        const int32_t result = AL_SkillHeldProp(&c->task);
        if (end) {
            EXPECT_EQ(result, kBehaviorDone);
            EXPECT_EQ(slot.tree, nullptr);
            ++ended;
            continue;
        }
        ++shown;
        EXPECT_EQ(result, kBehaviorContinue);
        draws.next();  // the eye's chance
        EXPECT_EQ(Motion(), 336);
        EXPECT_EQ(slot.tree, Prop(ToySkillProp::Held));
        EXPECT_EQ(AL_SkillHeldProp(&c->task), kBehaviorContinue);  // the show runs
        EXPECT_EQ(Motion(), 336);
        EndMotion();
        draws.next();  // the eye's chance
        const int32_t second = 380 + ToySkillTrunc(draws.next() * 181.0f);
        EXPECT_EQ(AL_SkillHeldProp(&c->task), kBehaviorContinue);
        EXPECT_EQ(Motion(), 335);
        EXPECT_EQ(c->queue().timer, second);
    }
    EXPECT_GT(ended, 0);
    EXPECT_GT(shown, 0);
}

TEST_F(ToySkillTest, ReadingOpensABookAndEndsByClosingItOrTurnsAPage) {
    int closed = 0, turned = 0;
    for (uint32_t n = 1; n <= 30; ++n) {
        const uint32_t seed = n * 0x9E3779B9u;
        SCOPED_TRACE("seed " + std::to_string(seed));
        AL_SetBehavior(&c->task, AL_SkillReadBook, -1);
        ExecChildTasks(&c->task);  // a book of the previous round ends
        ASSERT_EQ(c->task.child, nullptr);
        EXPECT_EQ(shapes_[1].classMask, 0x07);
        c->work.object.pos = {3.0f, 1.0f, -2.0f};
        c->work.object.ang.y = 0x2000;
        crt::srand(seed);
        ToySkillDraws draws{seed};
        draws.next();  // the eye's chance
        const int32_t wait = 300 + ToySkillTrunc(draws.next() * 101.0f);
        ASSERT_EQ(AL_SkillReadBook(&c->task), kBehaviorContinue);
        EXPECT_EQ(shapes_[1].classMask, 0x77);
        EXPECT_EQ(Motion(), 337);
        Task* book = c->work.effectTask;
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->exec, BookExecutor);
        EXPECT_EQ(book->parent, &c->task);
        EXPECT_EQ(book->objectWork->action, kBookOpening);
        EXPECT_EQ(book->objectWork->pos.x, 3.0f);
        EXPECT_EQ(book->objectWork->pos.z, -2.0f);
        EXPECT_EQ(book->objectWork->ang.y, 0x2000);
        for (int32_t i = 0; i < wait; ++i) ASSERT_EQ(AL_SkillReadBook(&c->task), kBehaviorContinue) << i;
        const bool close = draws.next() < 0.3f;
        const int32_t result = AL_SkillReadBook(&c->task);
        if (close) {
            EXPECT_EQ(result, kBehaviorDone);
            EXPECT_EQ(book->objectWork->action, kBookClosing);
            ++closed;
            continue;
        }
        ++turned;
        EXPECT_EQ(result, kBehaviorContinue);
        EXPECT_EQ(book->objectWork->action, kBookTurning);
        EXPECT_EQ(Motion(), 339);
        EndMotion();
        const int32_t next = 120 + ToySkillTrunc(draws.next() * 181.0f);
        EXPECT_EQ(AL_SkillReadBook(&c->task), kBehaviorContinue);
        EXPECT_EQ(Motion(), 338);
        EXPECT_EQ(c->queue().timer, next);
    }
    EXPECT_GT(closed, 0);
    EXPECT_GT(turned, 0);
}

// ---- The book ----

TEST_F(ToySkillTest, TheBookOpensTurnsAPageFromFifteenToTwentyThreeAndClosesThenEnds) {
    Task* book = ALO_CreateBook(&c->task);
    ASSERT_NE(book, nullptr);
    ObjectWork* o = book->objectWork;
    // Worked out in single precision: the size grows by 0.1 until above 1.
    int32_t openFrames = 0;
    for (float s = 0.0f; !(s > 1.0f); s += 0.1f) ++openFrames;
    for (int32_t i = 0; i < openFrames - 1; ++i) {
        BookExecutor(book);
        ASSERT_EQ(o->action, kBookOpening) << i;
    }
    BookExecutor(book);
    EXPECT_EQ(o->action, kBookOpen);
    EXPECT_EQ(o->scale.y, 1.0f);
    BookExecutor(book);
    EXPECT_EQ(o->scale.x, 15.0f);
    // A page turn: + 0.15 a frame until above 23.
    o->action = kBookTurning;
    int32_t turnFrames = 0;
    for (float f = 15.0f; !(f > 23.0f); f += 0.15f) ++turnFrames;
    for (int32_t i = 0; i < turnFrames - 1; ++i) {
        BookExecutor(book);
        ASSERT_EQ(o->action, kBookTurning) << i;
    }
    BookExecutor(book);
    EXPECT_EQ(o->action, kBookOpen);
    EXPECT_EQ(o->scale.x, 23.0f);
    // A state of no meaning changes nothing.
    o->action = 3;
    BookExecutor(book);
    EXPECT_EQ(o->scale.x, 23.0f);
    EXPECT_EQ(o->scale.y, 1.0f);
    // Closing: - 0.1 a frame until below 0, then the book ends.
    o->action = kBookClosing;
    int32_t closeFrames = 0;
    for (float s = 1.0f; !(s < 0.0f); s -= 0.1f) ++closeFrames;
    for (int32_t i = 0; i < closeFrames - 1; ++i) {
        ExecChildTasks(&c->task);
        ASSERT_EQ(book->exec, BookExecutor) << i;
    }
    ExecChildTasks(&c->task);
    EXPECT_EQ(book->exec, FreeTask);
    EXPECT_EQ(o->scale.y, 0.0f);
    EXPECT_EQ(c->work.effectTask, book);  // still named until it is freed
    ExecChildTasks(&c->task);
    EXPECT_EQ(c->task.child, nullptr);
    // The ended book is no longer the creature's: a later book (or the next
    // behaviour) finds the member empty and writes into no freed task.
    EXPECT_EQ(c->work.effectTask, nullptr);
    Task* next = ALO_CreateBook(&c->task);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(c->work.effectTask, next);
    EXPECT_EQ(ChildCount(), 1);
}

TEST_F(ToySkillTest, ASecondReadingFreesTheFirstBook) {
    c->data.toyKnowledge = 1 << 2;
    ASSERT_EQ(AL_PlayToySkill(&c->task), 1);
    ASSERT_EQ(AL_SkillReadBook(&c->task), kBehaviorContinue);
    Task* first = c->work.effectTask;
    ASSERT_NE(first, nullptr);
    // The second reading: the queue ends the first book as the behaviour
    // starts, the first call opens the second.
    ASSERT_EQ(AL_PlayToySkill(&c->task), 1);
    EXPECT_EQ(first->exec, FreeTask);
    ASSERT_EQ(AL_SkillReadBook(&c->task), kBehaviorContinue);
    Task* second = c->work.effectTask;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ExecChildTasks(&c->task);
    EXPECT_EQ(ChildCount(), 1);
    EXPECT_EQ(c->task.child, second);
    EXPECT_EQ(c->work.effectTask, second);
    // Made straight after one another, the first book ends on its next exec
    // and its end leaves the member naming the second.
    Task* third = ALO_CreateBook(&c->task);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->exec, FreeTask);
    EXPECT_EQ(c->work.effectTask, third);
    ExecChildTasks(&c->task);
    EXPECT_EQ(ChildCount(), 1);
    EXPECT_EQ(c->task.child, third);
    EXPECT_EQ(c->work.effectTask, third);
    EXPECT_EQ(ALO_CreateBook(nullptr), nullptr);
}

// ---- Bubbles ----

TEST_F(ToySkillTest, BlowingBubblesSendsThemFromTheFaceOnEveryTenthFrameAfterSixtyWithChanceTwoInFive) {
    c->work.shape.eyePos[0] = {1.0f, 5.0f, 2.0f};
    c->work.shape.eyePos[1] = {3.0f, 5.0f, 2.0f};
    c->work.shape.eyeAxis[0] = {0.0f, 0.0f, 1.0f};
    c->work.shape.eyeAxis[1] = {0.0f, 0.0f, 1.0f};
    AL_SetBehavior(&c->task, AL_SkillBlowBubbles, -1);
    const uint32_t seed = 99;
    crt::srand(seed);
    ToySkillDraws draws{seed};
    ASSERT_EQ(AL_SkillBlowBubbles(&c->task), kBehaviorContinue);
    EXPECT_EQ(Motion(), 326);
    EXPECT_EQ(c->work.face.eye, kToySkillEye);
    EXPECT_EQ(nodes_[4].override_.tree, Prop(ToySkillProp::BubbleHand1));
    EXPECT_EQ(nodes_[11].override_.tree, Prop(ToySkillProp::BubbleHand2));
    // By hand: P = (2, 5, 2), D = (0, 0, 1); a bubble starts at
    // P + 0.5 D + (0, 0.05, 0) = (2, 5.05, 2.5) with velocity
    // (r2 x 0.1, s + ... : D.y x s + 0.1, D.z x s + r3 x 0.1), s = r1 x 0.1 + 0.2.
    struct Expected {
        VxVector velocity;
        float size;
    };
    std::vector<Expected> expected;
    for (int32_t t = 0; t < 400; ++t) {
        if (t > 60 && (t + 1) % 10 == 0 && draws.next() < 0.4f) {
            const float s = draws.next() * 0.1f + 0.2f;
            const float r2 = draws.next();
            const float r3 = draws.next();
            draws.next();  // the bubble's phase angle
            const float size = draws.next() * 0.6f + 0.7f;
            expected.push_back({{0.0f * s + r2 * 0.1f, 0.0f * s + 0.1f, 1.0f * s + r3 * 0.1f}, size});
        }
        ASSERT_EQ(AL_SkillBlowBubbles(&c->task), kBehaviorContinue);
    }
    ASSERT_GT(expected.size(), 5u);
    ASSERT_EQ(ALO_CountShabons(), int32_t(expected.size()));
    Task* head = TaskLevelHeads[kBubbleLevel];
    Task* t = head;
    for (const Expected& e : expected) {
        ASSERT_NE(t, nullptr);
        const ObjectWork* o = t->objectWork;
        EXPECT_NEAR(o->pos.x, 2.0f, 1e-6f);
        EXPECT_NEAR(o->pos.y, 5.05f, 1e-6f);
        EXPECT_NEAR(o->pos.z, 2.5f, 1e-6f);
        const MoveWork* m = GetMoveWork(t);
        EXPECT_NEAR(m->velocity.x, e.velocity.x, 1e-6f);
        EXPECT_NEAR(m->velocity.y, e.velocity.y, 1e-6f);
        EXPECT_NEAR(m->velocity.z, e.velocity.z, 1e-6f);
        EXPECT_NEAR(o->scale.x, e.size, 1e-6f);
        t = t->next;
    }
    EXPECT_EQ(t, head);
    // At the motion's end: done one time in four, else the motion again from
    // timer 0.
    EndMotion();
    const bool done = draws.next() < 0.25f;
    EXPECT_EQ(AL_SkillBlowBubbles(&c->task), done ? kBehaviorDone : kBehaviorContinue);
    if (!done) {
        EXPECT_EQ(Motion(), 326);
        EXPECT_EQ(c->queue().timer, 0);
    }
}

TEST_F(ToySkillTest, ABubbleLivesEighteenHundredAndOneFrames) {
    const VxVector at{0.0f, 2.0f, 0.0f};
    Task* bubble = ALO_CreateShabon(&at, nullptr);
    ASSERT_NE(bubble, nullptr);
    for (int32_t frame = 1; frame <= 1801; ++frame) {
        ExecTaskLevel(kBubbleLevel);
        ASSERT_EQ(bubble->exec, ALO_ShabonExecutor) << frame;
    }
    EXPECT_EQ(ALO_ShabonAge(bubble), 1801);
    EXPECT_EQ(ALO_CountShabons(), 1);
    // Its age before the 1,802nd frame exceeds 1,800: it ends on the next.
    ExecTaskLevel(kBubbleLevel);
    EXPECT_EQ(bubble->exec, FreeTask);
    EXPECT_EQ(ALO_CountShabons(), 0);
    ExecTaskLevel(kBubbleLevel);
    EXPECT_EQ(TaskLevelHeads[kBubbleLevel], nullptr);
}

TEST_F(ToySkillTest, ABubbleSlowsOnlyAboveSpeedFiveHundredthsAndRisesWithAWobble) {
    struct Row {
        const char* what;
        VxVector velocity;
        int32_t slowings;  // by hand: factors 0.9 until the speed is at most 0.05
    } rows[] = {
        {"blown straight up", {0.0f, 0.2f, 0.0f}, 14},  // 0.2 x 0.9^13 = 0.0508, x 0.9^14 = 0.0458
        {"slow", {0.0f, 0.04f, 0.0f}, 0},
        {"just above", {0.06f, 0.0f, 0.0f}, 2},  // 0.054, then 0.0486
        {"at rest", {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t seed = 4321;
        crt::srand(seed);
        ToySkillDraws draws{seed};
        const int32_t phase = ToySkillTrunc(draws.next() * 360.0f * kDegreesToAngleF);
        const VxVector at{1.0f, 10.0f, -1.0f};
        Task* bubble = ALO_CreateShabon(&at, &row.velocity);
        ASSERT_NE(bubble, nullptr);
        ObjectWork* o = bubble->objectWork;
        EXPECT_EQ(o->ang.x, phase);
        // The first frame: the speed slowed (or not), then the wobble and
        // the rise, then the move.
        const float k = row.slowings > 0 ? 0.9f : 1.0f;
        ALO_ShabonExecutor(bubble);
        const double wobble = std::sin(double(phase) * kAngleToRadians) * 0.02 + 0.01;
        EXPECT_NEAR(o->pos.y, 10.0 + wobble + row.velocity.y * k, 1e-4);
        EXPECT_NEAR(o->pos.x, 1.0 + row.velocity.x * k, 1e-6);
        EXPECT_EQ(o->ang.x, phase + 256);
        EXPECT_NEAR(o->scale.y, 0.15f, 1e-6f);
        for (int i = 0; i < 40; ++i) ALO_ShabonExecutor(bubble);
        const MoveWork* m = GetMoveWork(bubble);
        const double expectSpeed =
            std::sqrt(double(row.velocity.x) * row.velocity.x + double(row.velocity.y) * row.velocity.y) *
            std::pow(0.9, row.slowings);
        const double speed = std::sqrt(double(m->velocity.x) * m->velocity.x + double(m->velocity.y) * m->velocity.y +
                                       double(m->velocity.z) * m->velocity.z);
        EXPECT_NEAR(speed, expectSpeed, 1e-6);
        FreeTask(bubble);
    }
}

TEST_F(ToySkillTest, ABubblesPhaseGrowsByFifteenHundredthsAndWrapsToZeroAboveOne) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* bubble = ALO_CreateShabon(&at, nullptr);
    ASSERT_NE(bubble, nullptr);
    const ObjectWork* o = bubble->objectWork;
    EXPECT_EQ(o->scale.y, 0.0f);
    EXPECT_GE(o->scale.x, 0.7f);  // the size: 0.7 + 0.6 u
    EXPECT_LT(o->scale.x, 1.3f);
    // By hand: 0.15 a frame; 0.9 after six, 1.05 passes 1 on the seventh.
    ALO_ShabonExecutor(bubble);
    EXPECT_NEAR(o->scale.y, 0.15f, 1e-6f);
    for (int i = 0; i < 5; ++i) ALO_ShabonExecutor(bubble);
    EXPECT_NEAR(o->scale.y, 0.9f, 1e-5f);
    ALO_ShabonExecutor(bubble);
    EXPECT_EQ(o->scale.y, 0.0f);
    ALO_ShabonExecutor(bubble);
    EXPECT_NEAR(o->scale.y, 0.15f, 1e-6f);
}

}  // namespace
