// Air bubbles over generated land: a floor at y = 0 (x, z -100..100) with a
// ceiling at y = 30 over its half x < 0. The source's big bubble every 601
// frames, the breath a touch gives (that player only) and the burst in four,
// the ripple at the ceiling or at the water hook's surface, the stream's
// releases by rate and pool, and the places it releases nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/object/o_air_bubbles.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "support/land_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stand_in_player.h"

namespace {

using landtest::Entry;
using landtest::FlatQuad;

float AmbienceSurfaceAt20(const VxVector*) { return 20.0f; }

int32_t AmbienceChildren(const Task* task) {
    int32_t n = 0;
    if (task == nullptr || task->child == nullptr) return 0;
    const Task* c = task->child;
    do {
        ++n;
        c = c->next;
    } while (c != nullptr && c != task->child);
    return n;
}

class AmbienceBubblesTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-100, 100, -100, 100, 0), FlatQuad(-100, 0, -100, 100, 30)};
        t.entries = {Entry({0, 0, 0}, 150, kLandDrawn, -2), Entry({0, 0, 0}, 150, kLandSolid, 0),
                     Entry({-50, 30, 0}, 120, kLandSolid, 1)};
        t.visibleCount = 1;
        ASSERT_NE(StartScene(t), nullptr);
        CollisionResetAll();
        WaterHeightHook = nullptr;
        crt::srand(2468);
        near_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &near_;
    }
    void TearDown() override {
        WaterHeightHook = nullptr;
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerTasks[p] = nullptr;
        }
        LandTestBase::TearDown();
    }
    Task* NewObject(TaskCallback load, const char* name, VxVector at, VxVector scale) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, load, name);
        EXPECT_NE(task, nullptr);
        if (task != nullptr) {
            task->objectWork->pos = at;
            task->objectWork->scale = scale;
        }
        return task;
    }

    ObjectWork near_{};
};

TEST_F(AmbienceBubblesTest, TheSearchFindsTheCeilingAboveAndTheFloorBelow) {
    struct Case {
        float x;
        int32_t flags;
        float ceiling, floor;
    } const cases[] = {{-50.0f, kBubbleCeilingFound | kBubbleFloorFound, 30.0f, 0.0f},
                       {50.0f, kBubbleFloorFound, kBubbleNoCeiling, 0.0f},
                       {300.0f, 0, kBubbleNoCeiling, kBubbleNoFloor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        float up = 0.0f, down = 0.0f;
        EXPECT_EQ(FindCeilingAndFloor(&up, &down, c.x, 10.0f, 0.0f), c.flags);
        EXPECT_NEAR(up, c.ceiling, 1e-3f);
        EXPECT_NEAR(down, c.floor, 1e-3f);
    }
    // The water hook stands in for a missing ceiling, not for a found one.
    WaterHeightHook = &AmbienceSurfaceAt20;
    float up = 0.0f;
    EXPECT_EQ(FindCeilingAndFloor(&up, nullptr, 50.0f, 10.0f, 0.0f), kBubbleCeilingFound | kBubbleFloorFound);
    EXPECT_FLOAT_EQ(up, 20.0f);
    EXPECT_EQ(FindCeilingAndFloor(&up, nullptr, -50.0f, 10.0f, 0.0f), kBubbleCeilingFound | kBubbleFloorFound);
    EXPECT_NEAR(up, 30.0f, 1e-3f);
}

// Under the ceiling: a big bubble on the first frame after the load, then one
// every 601 frames; each rises to the ceiling and leaves a ripple there.
TEST_F(AmbienceBubblesTest, ASourceUnderACeilingMakesABubbleAtOnceThenEvery601Frames) {
    Task* source = NewObject(&ObjectBubble, "BUBBLE", {-50.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(source, nullptr);
    ExecTaskLevel(2);  // the load finds the ceiling
    ASSERT_EQ(source->exec, &BubbleSourceExec);
    std::vector<int> made;
    int32_t before = 0;
    for (int frame = 1; frame <= 1300; ++frame) {
        ExecTaskLevel(2);
        const int32_t now = AmbienceChildren(source);
        if (now > before) made.push_back(frame);
        before = now;
    }
    EXPECT_EQ(made, (std::vector<int>{1, 602, 1203}));
    const std::vector<Task*> ripples = stagetest::Tasks(3, "bbl_ripple_exec");
    ASSERT_EQ(ripples.size(), 2u);  // the first two reached the ceiling
    for (Task* r : ripples) EXPECT_NEAR(BubbleRippleOf(r)->position.y, 30.0f, 1e-3f);
}

// Without a ceiling or a surface the source keeps looking and makes nothing;
// once the water hook gives a surface it starts, and the bubble leaves its
// ripple on that surface.
TEST_F(AmbienceBubblesTest, ASourceWaitsForASurfaceAndItsBubbleRipplesOnTheHooksSurface) {
    Task* source = NewObject(&ObjectBubble, "BUBBLE", {50.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(source, nullptr);
    for (int frame = 0; frame < 700; ++frame) ExecTaskLevel(2);
    EXPECT_EQ(source->exec, &ObjectBubble);
    EXPECT_EQ(AmbienceChildren(source), 0);
    WaterHeightHook = &AmbienceSurfaceAt20;
    ExecTaskLevel(2);
    EXPECT_EQ(source->exec, &BubbleSourceExec);
    ExecTaskLevel(2);
    ASSERT_EQ(AmbienceChildren(source), 1);
    int frames = 0;
    while (stagetest::Tasks(3, "bbl_ripple_exec").empty() && frames < 400) {
        ExecTaskLevel(2);
        ++frames;
    }
    const std::vector<Task*> ripples = stagetest::Tasks(3, "bbl_ripple_exec");
    ASSERT_EQ(ripples.size(), 1u);
    EXPECT_FLOAT_EQ(BubbleRippleOf(ripples[0])->position.y, 20.0f);
    EXPECT_EQ(AmbienceChildren(source), 0) << "the bubble ended at the surface";
    // It rose about (20 - 1 - 0.6 r) / c frames at 0.08 .. 0.1 a frame.
    EXPECT_GT(frames, 130);
    EXPECT_LT(frames, 240);
}

// Either player may take the breath; only the toucher's counter is reset,
// its action request is breathing, and the bubble bursts into four.
TEST_F(AmbienceBubblesTest, ATouchGivesThatPlayerAloneABreathAndBurstsTheBubbleInFour) {
    for (int toucher = 0; toucher < 2; ++toucher) {
        SCOPED_TRACE(toucher);
        objecttest::StandInPlayer players[2];
        players[toucher].Make(toucher, {-50.0f, 4.0f, 0.0f});
        players[1 - toucher].Make(1 - toucher, {-90.0f, 0.0f, 90.0f});
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = players[p].task;
            players[p].work.underwaterCounter = 500;
        }
        Task* source = NewObject(&ObjectBubble, "BUBBLE", {-50.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(source, nullptr);
        int frames = 0;
        while (stagetest::Tasks(3, "bubble_crush_exec").empty() && frames < 200) {
            ExecTaskLevel(2);
            for (auto& p : players) CollisionRegister(p.task);
            CollisionPass();
            ++frames;
        }
        const std::vector<Task*> bursts = stagetest::Tasks(3, "bubble_crush_exec");
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(players[toucher].work.underwaterCounter, 0);
        EXPECT_EQ(players[1 - toucher].work.underwaterCounter, 500);
        const ObjectWork* took = players[toucher].task->objectWork;
        EXPECT_EQ(took->nextAction, 25);
        EXPECT_NE(took->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(players[1 - toucher].task->objectWork->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(AmbienceChildren(source), 0) << "the touched bubble is gone";
        const BurstRecord* burst = BubbleBurstOf(bursts[0]);
        ASSERT_NE(burst, nullptr);
        for (const BurstBubble& b : burst->bubbles) {
            EXPECT_TRUE(b.alive);
            EXPECT_GE(b.size, 0.2f);
            EXPECT_LE(b.size, 1.5f);
            EXPECT_GE(b.velocity.y, 0.0f);  // the upper half
        }
        FreeTask(source);
        for (Task* b : bursts) FreeTask(b);
        for (auto& p : players) FreeTask(p.task);
        for (int p = 0; p < 2; ++p) PlayerTasks[p] = nullptr;
        PlayerObjectWorks[0] = &near_;
        PlayerObjectWorks[1] = nullptr;
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
        CollisionResetAll();
    }
}

// The burst fades over 30 frames, its bubbles rising 0.15 a frame faster.
TEST_F(AmbienceBubblesTest, ABurstFadesInThirtyFramesAndItsBubblesStopAtTheCeiling) {
    const VxVector at{0.0f, 10.0f, 0.0f};
    Task* burst = CreateBubbleBurst(&at, 1000.0f);
    ASSERT_NE(burst, nullptr);
    for (int frame = 1; frame < 30; ++frame) {
        ExecTaskLevel(3);
        ASSERT_EQ(stagetest::Tasks(3, "bubble_crush_exec").size(), 1u) << frame;
    }
    ExecTaskLevel(3);
    EXPECT_TRUE(stagetest::Tasks(3, "bubble_crush_exec").empty());
    // Under a ceiling just above, every bubble passes it at once: the burst ends.
    Task* low = CreateBubbleBurst(&at, 10.05f);
    ASSERT_NE(low, nullptr);
    ExecTaskLevel(3);
    EXPECT_TRUE(stagetest::Tasks(3, "bubble_crush_exec").empty());
}

// A ripple starts another at its 15th frame with its own fading alpha; the
// chain ends once the alpha would fall below -0.9.
TEST_F(AmbienceBubblesTest, ARippleStartsTheNextAtItsFifteenthFrame) {
    const VxVector at{1.0f, 30.0f, 2.0f};
    Task* first = CreateBubbleRipple(&at, 0.05f, 0.5f, 1.2f);
    ASSERT_NE(first, nullptr);
    for (int frame = 1; frame < 15; ++frame) ExecTaskLevel(3);
    EXPECT_EQ(stagetest::Tasks(3, "bbl_ripple_exec").size(), 1u);
    ExecTaskLevel(3);
    const std::vector<Task*> two = stagetest::Tasks(3, "bbl_ripple_exec");
    ASSERT_EQ(two.size(), 2u);
    const RippleRecord* next = BubbleRippleOf(two[0] == first ? two[1] : two[0]);
    EXPECT_NEAR(next->alpha, 0.5f - 15.0f * 1.5f / 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(next->scale, 1.2f);
    EXPECT_FLOAT_EQ(next->position.y, 30.0f);
    EXPECT_NEAR(BubbleRippleOf(first)->shown, 1.2f + 15.0f * 0.05f, 1e-4f);
    for (int frame = 0; frame < 400; ++frame) ExecTaskLevel(3);
    EXPECT_TRUE(stagetest::Tasks(3, "bbl_ripple_exec").empty());
}

// ---- The stream

TEST_F(AmbienceBubblesTest, AStreamWithPoolScale099ShowsNone) {
    struct Case {
        float pool;
        int16_t count;  // -1: no pool
    } const cases[] = {{0.99f, -1}, {0.0f, -1}, {-5.0f, -1}, {1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool);
        Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {-50.0f, 5.0f, 0.0f}, {0.0f, 3.0f, c.pool});
        ASSERT_NE(stream, nullptr);
        ExecTaskLevel(2);
        EXPECT_EQ(BubbleStreamOf(stream)->activeCount, c.count);
        for (int frame = 0; frame < 20; ++frame) ExecTaskLevel(2);
        if (c.count < 0) {
            EXPECT_EQ(BubbleStreamOf(stream)->active, nullptr);
            EXPECT_EQ(BubbleStreamOf(stream)->activeCount, -1);
        } else {
            EXPECT_EQ(BubbleStreamOf(stream)->activeCount, 1);
        }
        FreeTask(stream);
    }
}

// Rate 2.5: two bubbles a frame and a third on about half the frames; the
// first reach the ceiling 30 above the floor after 37 frames at the earliest.
TEST_F(AmbienceBubblesTest, ARateOfTwoAndAHalfReleasesTwoAFrameAndAThirdHalfTheTime) {
    int threes = 0, frames = 0;
    for (int run = 0; run < 10; ++run) {
        Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {-50.0f, 5.0f, 0.0f}, {4.0f, 2.5f, 1000.0f});
        ASSERT_NE(stream, nullptr);
        ExecTaskLevel(2);
        int16_t before = BubbleStreamOf(stream)->activeCount;
        ASSERT_EQ(before, 0);
        for (int frame = 0; frame < 30; ++frame) {
            ExecTaskLevel(2);
            const int16_t now = BubbleStreamOf(stream)->activeCount;
            const int released = now - before;
            EXPECT_TRUE(released == 2 || released == 3) << released;
            threes += released == 3 ? 1 : 0;
            ++frames;
            before = now;
        }
        for (const StreamBubble* e = BubbleStreamOf(stream)->active; e != nullptr; e = e->next) {
            EXPECT_NEAR(e->baseX, -50.0f, 4.0f);
            EXPECT_NEAR(e->baseZ, 0.0f, 4.0f);
            EXPECT_NEAR(e->ceiling, 30.0f, 1e-3f);
            EXPECT_GE(e->size, 0.2f);
            EXPECT_LE(e->size, 0.6f);
        }
        FreeTask(stream);
    }
    EXPECT_GT(threes, frames / 2 - 40);
    EXPECT_LT(threes, frames / 2 + 40);
}

// A small pool: releases stop when no entry is free; a huge pool is held to
// 1,024 entries and a huge rate ends with the free list.
TEST_F(AmbienceBubblesTest, ReleasesLastWhileEntriesRemainAndThePoolIsHeldTo1024) {
    struct Case {
        float rate, pool;
        int16_t capacity;
    } const cases[] = {{2.5f, 7.0f, 7}, {1e9f, 1e9f, 1024}, {3.0e7f, 5000.0f, 1024}, {1e30f, 1e30f, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool);
        Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {-50.0f, 5.0f, 0.0f}, {0.0f, c.rate, c.pool});
        ASSERT_NE(stream, nullptr);
        ExecTaskLevel(2);
        for (int frame = 0; frame < 5; ++frame) {
            ExecTaskLevel(2);
            EXPECT_LE(BubbleStreamOf(stream)->activeCount, c.capacity);
        }
        EXPECT_EQ(BubbleStreamOf(stream)->activeCount, c.capacity);
        EXPECT_EQ(BubbleStreamOf(stream)->freeList, nullptr);
        FreeTask(stream);
    }
}

// No floor below, or no ceiling above: nothing is released.
TEST_F(AmbienceBubblesTest, WithoutAFloorOrACeilingAStreamReleasesNothing) {
    struct Case {
        float x;
        bool hook;
    } const cases[] = {{300.0f, true}, {300.0f, false}, {50.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        WaterHeightHook = c.hook ? &AmbienceSurfaceAt20 : nullptr;
        Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {c.x, 5.0f, 0.0f}, {2.0f, 3.0f, 100.0f});
        ASSERT_NE(stream, nullptr);
        for (int frame = 0; frame < 20; ++frame) ExecTaskLevel(2);
        EXPECT_EQ(BubbleStreamOf(stream)->activeCount, 0);
        FreeTask(stream);
    }
    // The hook's surface serves as the ceiling where the land has none.
    WaterHeightHook = &AmbienceSurfaceAt20;
    Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {50.0f, 5.0f, 0.0f}, {2.0f, 3.0f, 100.0f});
    ASSERT_NE(stream, nullptr);
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    EXPECT_EQ(BubbleStreamOf(stream)->activeCount, 3);
    EXPECT_FLOAT_EQ(BubbleStreamOf(stream)->active->ceiling, 20.0f);
}

// A player at the stream's foot bursts each bubble as it appears.
TEST_F(AmbienceBubblesTest, APlayerInTheStreamBurstsItsBubbles) {
    ASSERT_NE(PlayerPositionHistory, nullptr);
    VxVector& at = PlayerPositionHistory[PlayerHistoryIndex[0]];
    at = {-50.0f, 0.5f, 0.0f};
    Task* stream = NewObject(&ObjectBubbles, "BUBBLES", {-50.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 100.0f});
    ASSERT_NE(stream, nullptr);
    for (int frame = 0; frame < 10; ++frame) ExecTaskLevel(2);
    EXPECT_EQ(BubbleStreamOf(stream)->activeCount, 0);
    at = {-50.0f, 0.5f, 60.0f};
    for (int frame = 0; frame < 10; ++frame) ExecTaskLevel(2);
    EXPECT_EQ(BubbleStreamOf(stream)->activeCount, 10);
    at = {0.0f, 0.0f, 0.0f};
}

}  // namespace
