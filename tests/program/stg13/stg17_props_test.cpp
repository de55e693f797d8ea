// Stage 17's road props, driven frame by frame on their own: the table props'
// model choice, a break's score and papers, a swung sign, a pole's broken
// child across a reload and a sand barrier's burst into sand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/low_memory.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/stagecommon/flying_papers.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_props.h"
#include "tests/support/player_slots.h"

namespace {

// A counted table of prop rows as the data holds it.
template <int N>
struct PropRows {
    uint32_t count;
    RoadPropLooks rows[N];
};

class Stg17PropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        PlayerObjectWorks[0] = &player_;  // at the origin: keeps the props near it loaded
        LandInitBuffers();
        for (const void*& o : Stg17DataOverride) o = nullptr;
        Stg17ForgetPropsData();
        ResetStageCounters();
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        slots_.Restore();
        for (const void*& o : Stg17DataOverride) o = nullptr;
        Stg17ForgetPropsData();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    Task* Place(TaskCallback load, float scaleX, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "PROP");
        EXPECT_NE(t, nullptr);
        t->objectWork->scale.x = scaleX;
        if (slot != nullptr) {
            slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            slot->task = t;
            t->setEntry = slot;
        }
        load(t);
        return t;
    }
    ObjectWork player_{};
    sampletest::PlayerSlotsAside slots_;
    size_t baseHeld_ = 0;
};

// Scale X picks the model row, clamped to the table and written back.
TEST_F(Stg17PropsTest, ScaleXPicksTheRowClampedToTheTable) {
    struct Case {
        float scale;
        float row;
    } const cases[] = {{30.0f, 20.0f}, {-3.0f, 0.0f}, {7.9f, 7.0f}, {20.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SetObjectSlot slot{};
        Task* t = Place(&ObjectRObj17, c.scale, &slot);
        EXPECT_EQ(t->objectWork->scale.x, c.row);
        EXPECT_EQ(ModelObjectEntryOf(t), &RobjTable17()->rows[int(c.row)]);
        FreeTask(t);
    }
}

// A paired-break prop (row 12) with the paper flag: its part marks it hit;
// the break scores 20 once although the hit bit stays, throws exactly eight
// papers, all gone within 102 frames, and the prop without remains ends for
// good from the eighth frame after the hit.
TEST_F(Stg17PropsTest, ABreakScoresOnceAndThrowsEightPapers) {
    // Data records refer to each other through 32-bit references: below 4 GiB.
    auto* record = LowNew<RoadPropBreak>();
    auto* table = LowNew<PropRows<13>>();
    table->count = 13;
    table->rows[12].flags = kRoadPropPapers;
    table->rows[12].breakRecord = record;
    table->rows[12].breakCount = 1;
    Stg17DataOverride[int(Stg17Data::RobjModels)] = table;
    Stg17TakePropsData();
    SetObjectSlot slot{};
    Task* prop = Place(&ObjectRObj17, 12.0f, &slot);
    ASSERT_EQ(prop->exec, &ModelObjectExec);
    prop->exec(prop);  // makes its breakable part
    EXPECT_NE(prop->child, nullptr);
    EXPECT_EQ(LiveCounters.score, 0);
    prop->objectWork->nextAction |= kPropHit;  // as the part does when hit
    for (int frame = 0; frame < 4; ++frame) prop->exec(prop);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(FlyingPaperCount(), 8);
    EXPECT_NE(prop->objectWork->nextAction & kPropBroken, 0);
    // Frames 4 to 7 after the hit it stays; the eighth ends it.
    for (int frame = 4; frame < 8; ++frame) {
        prop->exec(prop);
        EXPECT_NE(prop->exec, &FreeTask) << frame;
    }
    prop->exec(prop);
    EXPECT_EQ(prop->exec, &FreeTask);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(LiveCounters.score, 20);
    Task* effect = FlyingPaperTask();
    ASSERT_NE(effect, nullptr);
    int frames = 0;
    while (FlyingPaperCount() > 0 && frames < 200) {
        FlyingPaperExec(effect);
        ++frames;
    }
    EXPECT_LE(frames, 102);
    EXPECT_EQ(FlyingPaperCount(), 0);
    Stg17ForgetPropsData();
    LowDelete(table);
    LowDelete(record);
}

// A swung sign: its angle stays within 0..1 while it swings, and it smokes
// (its count rises) until the count reaches 60, then keeps it.
TEST_F(Stg17PropsTest, ASwungSignStaysWithinItsSwingAndCountsToSixty) {
    SetObjectSlot slot{};
    Task* sign = Place(&ObjectRObj17, 5.0f, &slot);
    sign->objectWork->nextAction = 1;  // hit
    float lowest = 1.0f, highest = 0.0f;
    for (int frame = 0; frame < 400; ++frame) {
        sign->exec(sign);
        const float a = RoadPropSwingAngle(sign);
        lowest = std::fmin(lowest, a);
        highest = std::fmax(highest, a);
        if (frame == 58) EXPECT_EQ(sign->objectWork->nextAction, 60);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 1.0f);
    EXPECT_EQ(highest, 1.0f);  // it reached the end of its swing
    EXPECT_EQ(sign->objectWork->nextAction, 60);
    // Its state is kept in the placement slot.
    FreeTask(sign);
    EXPECT_EQ(slot.savedByte, 60);
}

// A pole's child that broke reloads broken with the pole: the pole remembers
// it in its slot's saved byte, one bit per child index.
TEST_F(Stg17PropsTest, APolesBrokenChildReloadsBroken) {
    auto* child =
        LowNew<PoleChildDescriptor>(PoleChildDescriptor{{6.8f, 59.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kPoleChildLoadProp});
    auto* poles = LowNew<PropRows<3>>();
    poles->count = 3;
    poles->rows[2].breakRecord = child;
    poles->rows[2].breakCount = 1;
    Stg17DataOverride[int(Stg17Data::PoleModels)] = poles;
    Stg17TakePropsData();
    SetObjectSlot slot{};
    Task* pole = Place(&ObjectPoleObj17, 2.0f, &slot);
    pole->exec(pole);
    ASSERT_NE(pole->child, nullptr);
    Task* c = pole->child;
    c->exec(c);  // its load
    EXPECT_FLOAT_EQ(c->objectWork->pos.x, 6.8f);
    EXPECT_FLOAT_EQ(c->objectWork->pos.y, 59.0f);
    EXPECT_EQ(c->objectWork->nextAction, 0);
    c->objectWork->nextAction |= kPropHit;
    c->exec(c);
    EXPECT_EQ(pole->objectWork->nextAction & 1, 1);
    FreeTask(pole);
    SweepDeferredFree(1);
    EXPECT_EQ(slot.savedByte & 1, 1);
    Task* again = Place(&ObjectPoleObj17, 2.0f, &slot);
    again->exec(again);
    ASSERT_NE(again->child, nullptr);
    again->child->exec(again->child);  // its load
    EXPECT_EQ(again->child->objectWork->nextAction, kPropBroken | kPropHit);
    const int32_t score = LiveCounters.score;
    again->child->exec(again->child);
    EXPECT_EQ(LiveCounters.score, score);  // a reloaded broken child scores nothing
    FreeAllTasks();
    Stg17ForgetPropsData();
    LowDelete(poles);
    LowDelete(child);
}

// A barrier burst leaves sand: from its third frame the pile grows by 0.3 a
// frame to exactly 7, then it is gone 30 frames after settling; the sand has
// no placement slot.
TEST_F(Stg17PropsTest, ABurstBarrierLeavesSandThatGrowsThenGoes) {
    SetObjectSlot slot{};
    Task* barrier = Place(&ObjectBuffer17, 0.0f, &slot);
    ASSERT_EQ(barrier->exec, &Buffer17Exec);
    barrier->objectWork->pos = {10.0f, 0.0f, 20.0f};
    barrier->objectWork->flags |= 0x4;
    barrier->exec(barrier);
    EXPECT_EQ(barrier->exec, &FreeTask);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(LiveCounters.score, 20);
    Task* sand = nullptr;
    for (Task* t = TaskLevelHeads[2]; t != nullptr; t = t->next) {
        if (t->exec == &ObjectSand17) sand = t;
        if (t->next == TaskLevelHeads[2]) break;
    }
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand->setEntry, nullptr);
    EXPECT_FLOAT_EQ(sand->objectWork->pos.z, 20.0f);
    sand->exec(sand);  // the set-up
    // The sizes expected, summed as the pile does in single precision.
    float expected = 0.0f;
    int frames = 0;
    while (sand->objectWork->action == 0 && frames < 100) {
        sand->exec(sand);
        ++frames;
        if (frames >= 3) expected += 0.3f;
        if (expected >= 7.0f) expected = 7.0f;
        EXPECT_FLOAT_EQ(SandPileSize(sand), expected) << frames;
    }
    EXPECT_EQ(SandPileSize(sand), 7.0f);
    EXPECT_EQ(frames, 2 + 24);  // 0.3 x 24 passes 7 in single precision
    int settled = 0;
    while (sand->exec != &FreeTask && settled < 100) {
        sand->exec(sand);
        ++settled;
    }
    EXPECT_EQ(settled, 31);  // the counter passes 30
}

}  // namespace
