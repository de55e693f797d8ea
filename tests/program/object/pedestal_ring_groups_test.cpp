// Triggered ring lines and circles: the wave of a pedestal line (distance
// order, the last at frame 160; all at once in stage 34), a group unloaded
// with rings collected, a switch circle round the nearest player, the ring
// count's limits, a group reloaded after its slot bit was set, and the
// sprites drawn over the live rings.
#include "src/object/o_ring_groups.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/object/ef_particles.h"
#include "src/object/o_peddai.h"
#include "src/object/o_ring.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "tests/support/effect_scene.h"
#include "tests/support/placed_object_scene.h"

namespace {

constexpr int kPrgSlot = 5;

class PedestalRingGroupsTest : public placedtest::PlacedObjectScene {
protected:
    PedestalRingGroupsTest() : PlacedObjectScene(0, "TestPlayer") {}
    void SetUpWorld() override {
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
        ClearSwitchChannelStates();
        savedStage_ = CurrentStage;
        CurrentStage = 10;
        std::memset(static_cast<void*>(&slot_), 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDownWorld() override {
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
        ClearSwitchChannelStates();
        CurrentStage = savedStage_;
    }
    Task* LoadGroup(TaskCallback load, VxVector pos, VxAngle3 ang, VxVector scale) {
        Task* t = Place(load, "Ring group", pos, ang);
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        slot_.task = t;
        t->exec(t);
        return t;
    }
    static int Alive(Task* t) {
        int n = 0;
        for (const RingLineEntry& e : TriggeredRingGroupOf(t)->entries) n += e.task != nullptr;
        return n;
    }
    // Runs the group until every ring not collected has appeared (at most
    // `limit` frames from the first one): the frame (1 = the trigger's) at
    // which each ring appeared, 0 for those that never did.
    static std::array<int, 8> AppearanceFrames(Task* t, int limit) {
        std::array<int, 8> frames{};
        for (int f = 1; f <= limit; ++f) {
            t->exec(t);
            for (int i = 0; i < 8; ++i)
                if (frames[i] == 0 && TriggeredRingGroupOf(t)->entries[i].task) frames[i] = f;
        }
        return frames;
    }
    // A ring taken by a player: its own exec marks its entry collected.
    static void Collect(Task* group, int i) {
        Task* ring = TriggeredRingGroupOf(group)->entries[i].task;
        ASSERT_NE(ring, nullptr);
        ring->objectWork->action = kRingGone;
        ring->exec(ring);
        SweepDeferredFree(1);
    }

    SetObjectSlot slot_{};
    int16_t savedStage_ = 0;
};

// The line along -z from z = -90, rings 30 apart: distances 90 to 300 from
// the origin, thresholds int(min(160, 0.8 d)).
constexpr VxVector kPrgLineAt{0.0f, 0.0f, -90.0f};
constexpr VxVector kPrgLineScale{20.0f, 0.0f, 8.0f};
constexpr std::array<int, 8> kPrgLineFrames{72, 96, 120, 144, 160, 160, 160, 160};

TEST_F(PedestalRingGroupsTest, PedestalLineSpawnsInDistanceOrderTheLastAtFrame160) {
    Task* t = LoadGroup(PedestalRingLine, kPrgLineAt, {0, 0, kPrgSlot | 8}, kPrgLineScale);
    ASSERT_NE(TriggeredRingGroupOf(t), nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(TriggeredRingGroupOf(t)->points[i].z, -90.0f - 30.0f * i, 1e-3f);
    for (int i = 0; i < 5; ++i) t->exec(t);
    EXPECT_EQ(Alive(t), 0) << "waits for its slot";
    PedestalActivationMask = 1u << kPrgSlot;
    const std::array<int, 8> frames = AppearanceFrames(t, 170);
    EXPECT_EQ(frames, kPrgLineFrames);
    EXPECT_EQ(t->objectWork->action, kTrigRingsPlaced);
    // The rings are ring objects at their points, owned by the group.
    Task* ring = TriggeredRingGroupOf(t)->entries[7].task;
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->objectWork->action, kRingLineChild);
    EXPECT_FLOAT_EQ(ring->objectWork->pos.z, -300.0f);
}

TEST_F(PedestalRingGroupsTest, PedestalLineInStage34ShowsAllRingsAtOnce) {
    CurrentStage = 34;
    Task* t = LoadGroup(PedestalRingLine, kPrgLineAt, {0, 0, kPrgSlot}, kPrgLineScale);
    PedestalActivationMask = 1u << kPrgSlot;
    const std::array<int, 8> frames = AppearanceFrames(t, 3);
    for (int f : frames) EXPECT_EQ(f, 1);
}

TEST_F(PedestalRingGroupsTest, GroupUnloadedWithThreeCollectedReturnsWithFive) {
    CurrentStage = 34;
    Task* t = LoadGroup(PedestalRingLine, kPrgLineAt, {0, 0, kPrgSlot}, kPrgLineScale);
    PedestalActivationMask = 1u << kPrgSlot;
    t->exec(t);
    ASSERT_EQ(Alive(t), 8);
    for (int i : {0, 3, 6}) Collect(t, i);
    t->exec(t);
    EXPECT_EQ(Alive(t), 5);
    FreeTask(t);  // unloaded by range
    SweepDeferredFree(1);
    // Bit 7 - i per collected ring i.
    EXPECT_EQ(slot_.savedByte, 0x80 | 0x10 | 0x02);
    slot_.flags = kSetSlotActive | kSetSlotLoaded;
    Task* again = LoadGroup(PedestalRingLine, kPrgLineAt, {0, 0, kPrgSlot}, kPrgLineScale);
    again->exec(again);
    EXPECT_EQ(Alive(again), 5);
    for (int i : {0, 3, 6}) EXPECT_EQ(TriggeredRingGroupOf(again)->entries[i].task, nullptr);
    // Collecting the other five ends the group for good.
    for (int i : {1, 2, 4, 5, 7}) Collect(again, i);
    again->exec(again);
    EXPECT_EQ(again->exec, &FreeTask);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

TEST_F(PedestalRingGroupsTest, SwitchCircleRoundTheNearestPlayerSpawnsAllAtOnce) {
    // Radius 50 round the player at the centre: every threshold 0.2 x 50 = 10.
    const int channel = 7;
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, -100.0f};
    Task* t = LoadGroup(SwitchRingCircle, {0, 0, -100}, {0, 0, channel | 0x10}, {40.0f, 0.0f, 8.0f});
    for (int i = 0; i < 3; ++i) t->exec(t);
    EXPECT_EQ(Alive(t), 0);
    SwitchChannelStates[channel] = kSwitchChannelOn;
    const std::array<int, 8> frames = AppearanceFrames(t, 12);
    for (int f : frames) EXPECT_EQ(f, 10);
}

TEST_F(PedestalRingGroupsTest, RingCountFollowsScaleZBetweenOneAndEight) {
    CurrentStage = 34;
    struct Case {
        float scaleZ;
        int rings;
    };
    for (const Case& c :
         {Case{0.0f, 1}, Case{-3.0f, 1}, Case{1.9f, 1}, Case{5.5f, 5}, Case{8.0f, 8}, Case{9.0f, 8}, Case{1e9f, 8}}) {
        PedestalActivationMask = 0;
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.savedByte = 0;
        Task* t = LoadGroup(PedestalRingCircle, {0, 0, -50}, {0, 0, kPrgSlot}, {0.0f, 0.0f, c.scaleZ});
        PedestalActivationMask = 1u << kPrgSlot;
        // A circle's thresholds are not waived in stage 34: enough frames for radius 10.
        for (int i = 0; i < 60; ++i) t->exec(t);
        EXPECT_EQ(Alive(t), c.rings) << "scale z " << c.scaleZ;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(PedestalRingGroupsTest, ReloadedAfterTheSlotBitIsSetTheWaveStartsAtTheWorldOrigin) {
    // The slot's pedestal stands far away, but with the bit set its point is (0, 0, 0).
    Task* pedestal = Place(EmptyFunction, "Pedestal", {300, 0, 0});
    PedestalTable[kPrgSlot] = pedestal;
    PedestalActivationMask = 1u << kPrgSlot;
    // A circle of radius 10 round (0, 0, -100) in the y-z plane: four rings at
    // (0, 0, -90), (0, 10, -100), (0, 0, -110), (0, -10, -100); thresholds
    // int(0.8 d) = 72, 80, 88, 80.
    Task* t = LoadGroup(PedestalRingCircle, {0, 0, -100}, {0, 0, kPrgSlot}, {0.0f, 0.0f, 4.0f});
    const std::array<int, 8> frames = AppearanceFrames(t, 100);
    const std::array<int, 8> expected{72, 80, 88, 80, 0, 0, 0, 0};
    EXPECT_EQ(frames, expected);
}

// The sprites over the live rings: an effect scene with the sparkle texture
// plain white and a viewer that keeps the group in range.
class PedestalRingSpritesTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedViewer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &viewer_;
        savedStage_ = CurrentStage;
        CurrentStage = 34;
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedViewer_;
        CurrentStage = savedStage_;
        PedestalActivationMask = 0;
        EffectDrawScene::TearDown();
    }
    ObjectWork viewer_{};
    ObjectWork* savedViewer_ = nullptr;
    int16_t savedStage_ = 0;
};

TEST_F(PedestalRingSpritesTest, LiveRingsShowAWhiteSpriteEach) {
    LoadEffectPack("prg_sparkle", {{"kiran01", 0xFFFFFFFFu}}, 9301);
    // One ring 20 in front of the camera at z = 5, raised 2 by the sprite.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, PedestalRingLine, "Ring group");
    t->objectWork->pos = {0.0f, -2.0f, -15.0f};
    t->objectWork->ang = {0, 0, kPrgSlot};
    t->objectWork->scale = {0.0f, 0.0f, 1.0f};
    t->exec(t);
    ASSERT_NE(TriggeredRingGroupOf(t), nullptr);
    auto centre = [&] {
        ClearFrame();
        t->display(t);
        const std::vector<uint8_t> frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    };
    EXPECT_EQ(centre(), 0u) << "no sprite before the rings appear";
    PedestalActivationMask = 1u << kPrgSlot;
    t->exec(t);
    ASSERT_NE(TriggeredRingGroupOf(t)->entries[0].task, nullptr);
    // Half size 3 at depth 20: the centre and a point 2 to the side are lit,
    // one 5 to the side is not (view units at depth 5: 0.5 and 1.25).
    EXPECT_EQ(centre(), 0x00FFFFFFu);
    ClearFrame();
    t->display(t);
    const std::vector<uint8_t> frame = Frame();
    int px, py;
    Project(0.5f, 0.0f, &px, &py);
    EXPECT_NE(Pixel(frame, px, py) & 0x00FFFFFFu, 0u);
    Project(1.25f, 0.0f, &px, &py);
    EXPECT_EQ(Pixel(frame, px, py) & 0x00FFFFFFu, 0u);
}

}  // namespace
