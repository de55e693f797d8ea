// Ring lines and circles: the ring layouts of both rules, the ring count's
// clamp, one child ring per ring still to collect, the collected rings kept in
// the placement's saved byte across unloading, and a group whose rings are all
// collected never coming back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/o_degring_linear.h"
#include "src/object/o_ring.h"
#include "src/stagecommon/object_list.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/task.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class RingLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        ResetGravity();
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(7);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, -100, 0};  // near, touching nothing
        CreateParticleCoreTask();
        ExecTaskLevel(1);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        CurrentStage = 0;
    }
    // The placement slot a test's group points at: the fixture's, so that it
    // outlives the tasks the tear-down frees.
    SetObjectSlot slot_{};
    // A group at the origin with angles 0 and the three parameters.
    Task* Group(TaskCallback load, float p1, float p2, float p3, SetObjectSlot* slot = nullptr) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "RING_LINEAR");
        t->objectWork->scale = {p1, p2, p3};
        t->setEntry = slot;
        ExecTaskLevel(2);  // the load
        return t;
    }
    // One frame: the group, the children, then the collision pass with the
    // player registered.
    void Step() {
        ExecTaskLevel(2);
        ExecTaskLevel(1);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(1);
    }
    static int Children(RingGroup* g) {
        int n = 0;
        for (const RingLineEntry& e : g->entries) n += e.task != nullptr;
        return n;
    }
    // Stands the player on ring i for the frames it takes to collect it.
    void Collect(RingGroup* g, int i) {
        PlayerObjectWorks[0]->pos = g->positions[i];
        for (int f = 0; f < 3; ++f) Step();
        PlayerObjectWorks[0]->pos = {0, -100, 0};
        Step();
    }
    Task* player_ = nullptr;
};

TEST_F(RingLinesTest, LineRisesAlongAQuarterSineAndCircleSpacesItsRings) {
    struct Case {
        bool circle;
        float p1, p2, p3;
        int count;
        double first, step;  // degrees: the sine's (line) or the circle's angle
        double length;       // line spacing or circle radius
    } const cases[] = {
        {false, 0.0f, 20.0f, 5.0f, 5, 0.0, 18.0, 10.0},  // 0, 6.2, 11.8, 16.2, 19.0 high
        {false, 30.0f, 0.0f, 3.0f, 3, 0.0, 30.0, 40.0},  // flat
        {true, 10.0f, 0.0f, 8.0f, 8, 0.0, 45.0, 20.0},   // a full turn
        {true, 0.0f, -0.5f, 4.0f, 4, 0.0, 45.0, 10.0},   // half a turn
    };
    for (const Case& c : cases) {
        Task* t = Group(c.circle ? RingCircle : RingLinear, c.p1, c.p2, c.p3);
        RingGroup* g = RingGroupOf(t);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(RingGroupCount(t), c.count);
        for (int i = 0; i < c.count; ++i) {
            const double a = (c.first + c.step * i) * kPi / 180.0;
            const VxVector& p = g->positions[i];
            EXPECT_NEAR(p.x, 0.0, 1e-3);
            if (c.circle) {
                EXPECT_NEAR(p.y, c.length * std::sin(a), 0.01) << i;
                EXPECT_NEAR(p.z, c.length * std::cos(a), 0.01) << i;
            } else {
                EXPECT_NEAR(p.y, c.p2 * std::sin(a), 0.01) << i;
                EXPECT_NEAR(p.z, -c.length * i, 1e-3) << i;
            }
        }
        FreeTask(t);
    }
    // The line's heights as the rule's example gives them.
    Task* t = Group(RingLinear, 0.0f, 20.0f, 5.0f);
    const float heights[5] = {0.0f, 6.2f, 11.8f, 16.2f, 19.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(RingGroupOf(t)->positions[i].y, heights[i], 0.05f);
}

TEST_F(RingLinesTest, RingCountIsClampedToOneThroughEight) {
    struct Case {
        float p3;
        int count;
    } const cases[] = {{0.0f, 1}, {-3.0f, 1}, {0.9f, 1}, {3.7f, 3}, {8.0f, 8}, {12.0f, 8}};
    for (const Case& c : cases) {
        Task* t = Group(RingLinear, 0.0f, 0.0f, c.p3);
        EXPECT_EQ(RingGroupCount(t), c.count) << c.p3;
        FreeTask(t);
    }
}

TEST_F(RingLinesTest, CollectedRingsStayGoneAcrossUnloadingAndTheOthersComeBack) {
    SetObjectSlot& slot = slot_;
    slot.flags = kSetSlotActive | kSetSlotLoaded;
    slot.savedByte = 0x20;  // ring 2 was collected before
    slot.unloadRangeSquared = 1.0e9f;
    Task* t = Group(RingLinear, 20.0f, 0.0f, 5.0f, &slot);
    slot.task = t;
    RingGroup* g = RingGroupOf(t);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->entries[2].flags & kRingLineCollected, kRingLineCollected);
    Step();
    EXPECT_EQ(Children(g), 4);  // every ring but the one taken before
    EXPECT_EQ(g->entries[2].task, nullptr);
    const int before = LiveCounters.rings[0];
    Collect(g, 0);
    Collect(g, 4);
    EXPECT_EQ(LiveCounters.rings[0], before + 2);
    EXPECT_EQ(g->entries[0].flags & kRingLineCollected, kRingLineCollected);
    EXPECT_EQ(g->entries[4].flags & kRingLineCollected, kRingLineCollected);
    EXPECT_EQ(Children(g), 2);
    // Unloaded: the children go with the group and the slot keeps rings 0, 2, 4.
    std::vector<Task*> children;
    for (const RingLineEntry& e : g->entries)
        if (e.task) children.push_back(e.task);
    FreeTask(t);
    EXPECT_EQ(slot.savedByte, 0x80 | 0x20 | 0x08);
    for (Task* c : children) EXPECT_EQ(c->exec, &FreeTask);
    ExecTaskLevel(1);
    SweepDeferredFree(1);
    // Back again: only rings 1 and 3 return.
    slot.flags = kSetSlotActive | kSetSlotLoaded;
    Task* again = Group(RingLinear, 20.0f, 0.0f, 5.0f, &slot);
    Step();
    RingGroup* g2 = RingGroupOf(again);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(Children(g2), 2);
    EXPECT_NE(g2->entries[1].task, nullptr);
    EXPECT_NE(g2->entries[3].task, nullptr);
}

TEST_F(RingLinesTest, GroupWithEveryRingCollectedNeverComesBack) {
    SetObjectSlot& slot = slot_;
    slot.flags = kSetSlotActive | kSetSlotLoaded;
    slot.unloadRangeSquared = 1.0e9f;
    Task* t = Group(RingCircle, 10.0f, 0.0f, 2.0f, &slot);
    slot.task = t;
    RingGroup* g = RingGroupOf(t);
    ASSERT_NE(g, nullptr);
    Step();
    ASSERT_EQ(Children(g), 2);
    Collect(g, 0);
    Collect(g, 1);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(t->exec, &FreeTask);
}

TEST_F(RingLinesTest, ObjectListsNameTheGroupsUnderBothSpellings) {
    EXPECT_EQ(FindObjectLoadFunction("RING_LINEAR"), &RingLinear);
    EXPECT_EQ(FindObjectLoadFunction("RINGLINE"), &RingLinear);
    EXPECT_EQ(FindObjectLoadFunction("RING_CIRCLE"), &RingCircle);
    EXPECT_EQ(FindObjectLoadFunction("RINGCIRC"), &RingCircle);
}

}  // namespace
