// Objects that wait for a slot of the eight-slot pedestal: the warp hole's
// opening, its carry from end A to end B and its cool-down, a hole whose saved
// byte is set; a door unloaded while opening; the scaffold's capped delay and
// its fade-in seen in the pixels; the floating item box and the growing spring.
#include "src/object/o_pedestal_gimmicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/task.h"
#include "src/object/ef_warphole.h"
#include "src/object/o_itembox.h"
#include "src/object/o_peddai.h"
#include "src/object/o_spring.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "tests/support/placed_object_scene.h"

namespace {

constexpr uint32_t kPdgSlot = 3;

class PedestalGimmicksTest : public placedtest::PlacedObjectScene {
protected:
    PedestalGimmicksTest() : PlacedObjectScene(0, "TestPlayer") {}
    void SetUpWorld() override {
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
        std::memset(static_cast<void*>(&slot_), 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDownWorld() override {
        PedestalActivationMask = 0;
        for (Task*& t : PedestalTable) t = nullptr;
    }
    // A placement of the row on the test slot, loaded.
    Task* LoadPlaced(TaskCallback load, VxVector pos, VxAngle3 ang, VxVector scale) {
        Task* t = Place(load, "Pedestal gimmick", pos, ang);
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        slot_.task = t;
        t->exec(t);
        return t;
    }
    static void Step(Task* t, int frames = 1) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    }
    static void SwitchOn() { PedestalActivationMask |= 1u << kPdgSlot; }
    static ObjectWork* P0() { return PlayerObjectWorks[0]; }
    // The request the warp hole last made of player 0 (code, argument), and
    // the request cleared as the player's own exec would take it.
    static int RequestedAction() { return (P0()->flags & kPlayerFlagActionRequest) ? P0()->nextAction : -1; }
    static void TakeRequest() {
        P0()->flags = static_cast<uint16_t>(P0()->flags & ~kPlayerFlagActionRequest);
        P0()->nextAction = 0;
    }
    static int Brightness(uint32_t pixel) {
        return std::max({int(pixel & 0xFF), int(pixel >> 8 & 0xFF), int(pixel >> 16 & 0xFF)});
    }

    SetObjectSlot slot_{};
};

// ---------------------------------------------------------------- warp hole

TEST_F(PedestalGimmicksTest, WarpHoleOpensOverEightyFramesOnceItsSlotIsOn) {
    const VxVector a{200.0f, 0.0f, 0.0f}, b{200.0f, 0.0f, 100.0f};
    Task* t = LoadPlaced(PedestalWarpHole, a, {static_cast<int32_t>(kPdgSlot | 0x10), 0, 0}, b);
    PdWarpHoleWork* w = PdWarpHoleWorkOf(t);
    ASSERT_NE(w, nullptr);
    Step(t, 5);
    EXPECT_EQ(t->objectWork->action, kPdWarpWaiting);
    EXPECT_EQ(w->holeA, nullptr);
    PedestalActivationMask |= 1u << 4;  // another slot: nothing
    Step(t);
    EXPECT_EQ(t->objectWork->action, kPdWarpWaiting);
    SwitchOn();
    Step(t);
    EXPECT_EQ(t->objectWork->action, kPdWarpOpening);
    EXPECT_EQ(slot_.savedByte, 1);
    // 0.0125 a frame: half open after 40 frames, open once past 1 (the 81st addition).
    Step(t, 40);
    EXPECT_NEAR(w->open, 0.5f, 1e-4f);
    EXPECT_NEAR(w->size, 5.0f, 1e-3f);
    ASSERT_NE(w->holeA, nullptr);
    ASSERT_NE(w->holeB, nullptr);
    EXPECT_NEAR(WarpHoleGlow(w->holeA), 0.5f, 1e-4f);
    EXPECT_NEAR(WarpHoleSizesOf(w->holeA)->radius, 20.0f, 1e-2f);
    EXPECT_NEAR(WarpHoleSizesOf(w->holeB)->pointSize, 0.2f, 1e-4f);
    // The holes stand at the two ends; end B's glow turns the other way.
    EXPECT_FLOAT_EQ(w->holeA->objectWork->pos.x, a.x);
    EXPECT_FLOAT_EQ(w->holeB->objectWork->pos.z, b.z);
    EXPECT_EQ(w->holeB->objectWork->nextAction, 1);
    Step(t, 39);
    EXPECT_EQ(t->objectWork->action, kPdWarpOpening);
    Step(t, 2);
    EXPECT_EQ(t->objectWork->action, kPdWarpOpen);
    EXPECT_FLOAT_EQ(w->open, 1.0f);
    EXPECT_FLOAT_EQ(w->size, 10.0f);
}

TEST_F(PedestalGimmicksTest, WarpHoleWithItsSavedByteSetStartsOpen) {
    slot_.savedByte = 1;
    Task* t = LoadPlaced(PedestalWarpHole, {200, 0, 0}, {static_cast<int32_t>(kPdgSlot), 0, 0}, {200, 0, 100});
    PdWarpHoleWork* w = PdWarpHoleWorkOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(t->objectWork->action, kPdWarpOpen);
    EXPECT_FLOAT_EQ(w->open, 1.0f);
    EXPECT_FLOAT_EQ(w->size, 10.0f);
    Step(t);  // the slot is off: it stays open and keeps its holes
    EXPECT_EQ(t->objectWork->action, kPdWarpOpen);
    EXPECT_NE(w->holeA, nullptr);
    EXPECT_NE(w->holeB, nullptr);
}

TEST_F(PedestalGimmicksTest, WarpHoleCarriesAPlayerFromEndAToEndBThenWaitsSixtyFrames) {
    slot_.savedByte = 1;
    const VxVector a{200.0f, 0.0f, 0.0f}, b{200.0f, 0.0f, 100.0f};
    Task* t = LoadPlaced(PedestalWarpHole, a, {static_cast<int32_t>(kPdgSlot), 0, 0}, b);
    PdWarpHoleWork* w = PdWarpHoleWorkOf(t);
    ASSERT_NE(w, nullptr);
    // Onto end A, 5 from its centre: pulled in with action 9, argument 15.
    P0()->pos = {a.x + 5.0f, a.y, a.z};
    Step(t);
    EXPECT_EQ(RequestedAction(), 9);
    EXPECT_EQ(PlayerWorks[0]->actionArgument, 15);
    EXPECT_EQ(w->carriedA, 0);
    EXPECT_EQ(w->carriedB, -1);
    TakeRequest();
    // The offset shrinks by 4 % a frame: 5 x 0.96^k, below 10 the scale follows it.
    EXPECT_NEAR(P0()->pos.x - a.x, 5.0f * 0.96f, 1e-3f);
    EXPECT_NEAR(P0()->scale.x, 0.48f, 1e-3f);
    int pulled = 1;
    while (t->objectWork->nextAction == 0 && pulled < 200) {
        Step(t);
        ++pulled;
    }
    // 5 x 0.96^k < 0.5 first at k = 57: the 57th shrink ends the pull.
    int expected = 1;
    for (double off = 5.0 * 0.96; off >= 0.5; off *= 0.96) ++expected;
    EXPECT_EQ(pulled, expected);
    // Coming out at end B: the scale grows by 1/120 a frame to 1, then action 15.
    const float start = P0()->scale.x;
    EXPECT_LT(start, 0.06f);
    Step(t);
    EXPECT_FLOAT_EQ(P0()->pos.x, b.x);
    EXPECT_FLOAT_EQ(P0()->pos.z, b.z);
    EXPECT_NEAR(P0()->scale.x, start + 1.0f / 120.0f, 1e-4f);
    int out = 1;
    while (w->carriedA >= 0 && out < 400) {
        Step(t);
        ++out;
    }
    EXPECT_EQ(w->carriedA, -1);
    EXPECT_NEAR(out, static_cast<int>(std::ceil((1.0f - start) * 120.0f)) + 1, 1);
    EXPECT_EQ(RequestedAction(), 15);
    EXPECT_EQ(PlayerWorks[0]->actionArgument, 0);
    EXPECT_FLOAT_EQ(P0()->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(P0()->pos.z, b.z);
    TakeRequest();
    // Standing at end B nothing happens; away from both ends for 59 frames is
    // not enough to be taken at end A again, 60 is.
    Step(t, 10);
    EXPECT_EQ(RequestedAction(), -1);
    for (int away : {59, 60}) {
        P0()->pos = {0.0f, 0.0f, 0.0f};
        Step(t, away - 1);
        P0()->pos = {a.x, a.y, a.z + 3.0f};
        Step(t);
        if (away == 59) {
            EXPECT_EQ(RequestedAction(), -1) << "taken on the 59th frame after leaving";
            EXPECT_EQ(w->carriedA, -1);
        } else {
            EXPECT_EQ(RequestedAction(), 9) << "not taken on the 60th frame after leaving";
            EXPECT_EQ(w->carriedA, 0);
        }
    }
}

TEST_F(PedestalGimmicksTest, WarpHoleLetsGoOfAPlayerWhoseActionBecomes15) {
    slot_.savedByte = 1;
    const VxVector a{200.0f, 0.0f, 0.0f};
    Task* t = LoadPlaced(PedestalWarpHole, a, {static_cast<int32_t>(kPdgSlot), 0, 0}, {200, 0, 100});
    PdWarpHoleWork* w = PdWarpHoleWorkOf(t);
    P0()->pos = {a.x + 8.0f, a.y, a.z};
    Step(t, 20);
    ASSERT_EQ(w->carriedA, 0);
    EXPECT_LT(P0()->scale.x, 1.0f);
    TakeRequest();
    P0()->action = 15;
    Step(t);
    EXPECT_EQ(w->carriedA, -1);
    EXPECT_FLOAT_EQ(P0()->scale.x, 1.0f);
    EXPECT_EQ(RequestedAction(), 15);
}

// ---------------------------------------------------------------- doors

TEST_F(PedestalGimmicksTest, DoorUnloadedWhileOpeningNeverComesBack) {
    Task* t = LoadPlaced(PedestalDoor, {0, 0, -100}, {static_cast<int32_t>(kPdgSlot), 0, 0}, {0, 0, 0});
    ASSERT_NE(PdDoorWorkOf(t), nullptr);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->shapeCount, 5);
    Step(t, 3);
    EXPECT_EQ(t->objectWork->nextAction, kPdDoorShut);
    SwitchOn();
    Step(t, 13);  // switched on, then 12 frames of 1/12: the panel 1 higher
    EXPECT_EQ(t->objectWork->nextAction, kPdDoorOpening);
    EXPECT_NEAR(PdDoorWorkOf(t)->open, 1.0f, 1e-4f);
    EXPECT_NEAR(t->objectWork->collision->shapes[0].centre.y, 28.5f, 1e-3f);
    EXPECT_EQ(slot_.savedByte, 1);
    // Unloaded mid-opening, then placed again: gone for good at once.
    FreeTask(t);
    SweepDeferredFree(1);
    slot_.flags = kSetSlotActive | kSetSlotLoaded;
    Task* again = Place(PedestalDoor, "Pedestal gimmick", {0, 0, -100}, {static_cast<int32_t>(kPdgSlot), 0, 0});
    again->setEntry = &slot_;
    again->exec(again);
    EXPECT_EQ(again->exec, &FreeTask);
    EXPECT_EQ(again->display, nullptr);
    EXPECT_EQ(PdDoorWorkOf(again), nullptr);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

TEST_F(PedestalGimmicksTest, DoorEndsPastItsOpeningDistance) {
    // Scale y 1: the opening ends past (1 + 1) x 55 = 110, after 1,320 frames of 1/12.
    Task* t = LoadPlaced(PedestalDoor, {0, 0, -100}, {static_cast<int32_t>(kPdgSlot | 0x100), 0, 0}, {0, 1, 0});
    SwitchOn();
    Step(t);
    Step(t, 1300);
    EXPECT_EQ(t->objectWork->nextAction, kPdDoorOpening);
    // Sideways: the panel slides along x.
    EXPECT_NEAR(t->objectWork->collision->shapes[0].centre.x, 1300.0f / 12.0f, 0.05f);
    for (int i = 0; i < 30 && t->exec != &FreeTask; ++i) Step(t);
    EXPECT_EQ(t->objectWork->nextAction, kPdDoorDone);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

// ---------------------------------------------------------------- scaffold

TEST_F(PedestalGimmicksTest, ScaffoldThreeHundredAwayShowsAfter160FramesAndFadesInOver80) {
    // The pedestal of the slot stands 300 from the scaffold and is put to use
    // after the scaffold loaded: the delay 0.8 x 300 = 240 is held to 160.
    P0()->pos = {0.0f, 0.0f, 200.0f};  // away from the scaffold
    Task* t = LoadPlaced(PedestalScaffold, {0, 0, 0}, {static_cast<int32_t>(kPdgSlot), 0, 0}, {0, 0, 0});
    ASSERT_NE(PdScaffoldWorkOf(t), nullptr);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldHidden);
    Step(t, 3);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldHidden);
    Task* pedestal = Place(EmptyFunction, "Pedestal", {0, 0, 300});
    pedestal->objectWork->nextAction = 1;
    PedestalTable[kPdgSlot] = pedestal;
    Step(t);  // the switch is seen
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldSparkling);
    EXPECT_EQ(t->objectWork->spare, 160);
    auto probe = [&] {
        const std::vector<uint8_t> frame = ShootSmall(t);
        int px, py;
        Project(0.0f, 0.35f, &px, &py);
        return Brightness(Pixel(frame, px, py));
    };
    EXPECT_EQ(probe(), 0) << "nothing is drawn before it shows";
    Step(t, 160);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldSparkling);
    EXPECT_EQ(probe(), 0);
    Step(t);  // the delay was 0: it shows, fading in
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldFading);
    Step(t, 10);
    EXPECT_NEAR(PdScaffoldWorkOf(t)->fade, 0.125f, 1e-4f);
    const int eighth = probe();
    Step(t, 30);
    EXPECT_NEAR(PdScaffoldWorkOf(t)->fade, 0.5f, 1e-4f);
    const int half = probe();
    Step(t, 40);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldFading);
    Step(t);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldSolid);
    const int full = probe();
    // Drawn translucent while fading (its faces over each other), solid after.
    EXPECT_GT(full, 150);
    EXPECT_GT(eighth, 0);
    EXPECT_LT(eighth, full / 2);
    EXPECT_GT(half, eighth);
    EXPECT_GT(full, half);
    // Solid while a player is near (radius 30 + 5), not otherwise.
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    P0()->pos = {0.0f, 0.0f, 20.0f};
    Step(t);
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
}

TEST_F(PedestalGimmicksTest, ScaffoldLoadedWithItsSlotOnIsThereAtOnce) {
    SwitchOn();
    Task* t = LoadPlaced(PedestalScaffold, {0, 0, 0}, {static_cast<int32_t>(kPdgSlot), 0, 0}, {0, 0, 0});
    ASSERT_NE(PdScaffoldWorkOf(t), nullptr);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldFading);
    EXPECT_FLOAT_EQ(PdScaffoldWorkOf(t)->fade, 1.0f);
    Step(t);
    EXPECT_EQ(t->objectWork->nextAction, kPdScaffoldSolid);
}

// ---------------------------------------------------------------- item box, springs

Task* PdgOnlyChild(Task* t) {
    if (t->child == nullptr) return nullptr;
    EXPECT_TRUE(t->child->next == t->child || t->child->next == nullptr) << "one child";
    return t->child;
}

TEST_F(PedestalGimmicksTest, ItemBoxBringsAFloatingBoxOnceItsSlotIsOn) {
    const VxVector at{10.0f, 20.0f, -30.0f};
    Task* t = LoadPlaced(PedestalItemBox, at, {static_cast<int32_t>(kPdgSlot), 0x1234, 0}, {1, 2, 3});
    Step(t, 3);
    EXPECT_EQ(t->child, nullptr);
    SwitchOn();
    Step(t, 2);
    Task* box = PdgOnlyChild(t);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->exec, &ItemBoxAir);
    EXPECT_EQ(box->objectWork->nextAction, 1);
    EXPECT_FLOAT_EQ(box->objectWork->pos.y, at.y);
    EXPECT_EQ(box->objectWork->ang.y, 0x1234);
    EXPECT_FLOAT_EQ(box->objectWork->scale.z, 3.0f);
    EXPECT_EQ(slot_.savedByte, 1);
    Step(t, 5);
    EXPECT_EQ(PdgOnlyChild(t), box);  // one box only
}

TEST_F(PedestalGimmicksTest, ItemBoxWithItsSavedByteSetBringsItAtOnce) {
    slot_.savedByte = 1;
    Task* t = LoadPlaced(PedestalItemBox, {0, 0, -50}, {static_cast<int32_t>(kPdgSlot), 0, 0}, {0, 0, 0});
    Step(t);
    Task* box = PdgOnlyChild(t);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->exec, &ItemBoxAir);
}

TEST_F(PedestalGimmicksTest, SpringsComeAtAFortiethOfTheirSizeOnTheSlotOfTheirScaleZ) {
    struct Case {
        TaskCallback load;
        TaskCallback child;
    };
    for (const Case& c : {Case{PedestalSpring, SpringA}, Case{PedestalSpringB, SpringB}}) {
        PedestalActivationMask = 0;
        slot_.savedByte = 0;
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        // Scale z 11.7: slot 11 & 7 = 3; angle x names another slot.
        Task* t = LoadPlaced(c.load, {0, 0, -50}, {5, 0, 0}, {0, 0, 11.7f});
        PedestalActivationMask = 1u << 5;
        Step(t, 2);
        EXPECT_EQ(t->child, nullptr);
        SwitchOn();
        Step(t, 2);
        Task* spring = PdgOnlyChild(t);
        ASSERT_NE(spring, nullptr);
        EXPECT_EQ(spring->exec, c.child);
        EXPECT_EQ(spring->objectWork->spare, 40);
        EXPECT_EQ(slot_.savedByte, 1);
        // Something sets the action byte: the pedestal spring ends for good.
        t->objectWork->action = 1;
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
