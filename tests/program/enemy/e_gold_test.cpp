// E GOLD, the fleeting golden robot: its sight, its appearance, its visible
// time and vanishing for good, and its score when destroyed in time.
#include "src/enemy/e_gold.h"

#include <gtest/gtest.h>

#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "tests/support/dosk_scene.h"

namespace {

using dosktest::Call;
using dosktest::DoskScene;

class EGoldTest : public DoskScene {
protected:
    // Visible for `lowByte` x 10 frames, bob height 3, facing +x.
    Task* Gold(int32_t lowByte, VxVector at = {0, 20, 0}) {
        Task* t = Place(&EGold, {lowByte, 0, 0x0400}, at, {0, 3.0f, 0});
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
    // Runs until the action changes (at most `limit` steps); the steps taken.
    int RunWhile(Task* t, uint8_t action, int limit = 500) {
        int n = 0;
        while (t->objectWork->action == action && t->exec != &FreeTask && n < limit) {
            Step(t);
            ++n;
        }
        return n;
    }
    static bool ShapeLive(Task* t) {
        const CollisionRecord* r = t->objectWork->collision;
        return r != nullptr && (r->shapes[0].flags & kShapeDisabled) == 0;
    }
};

TEST_F(EGoldTest, WithNoRangeExtensionItSeesAPlayer59BehindButNot100) {
    struct Case {
        float x;
        bool seen;
    };
    for (const Case& c : {Case{-59.0f, true}, Case{-100.0f, false}, Case{100.0f, false}}) {
        SCOPED_TRACE(c.x);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {c.x, 20, 0});
        Task* t = Gold(5);
        EXPECT_EQ(t->objectWork->action, kGoldHidden);
        EXPECT_EQ(t->display, &DisplayEGold);
        EXPECT_FALSE(ShapeLive(t));
        Steps(t, 5);
        EXPECT_EQ(t->objectWork->action != kGoldHidden, c.seen);
        EXPECT_EQ(Calls("soundAt").size(), c.seen ? 1u : 0u);
    }
}

TEST_F(EGoldTest, ItShowsItselfStaysFiftyFramesVanishesAndNeverReturns) {
    PlacePlayer(0, {30, 20, 0});
    Task* t = Gold(5);
    SetObjectSlot* slot = t->setEntry;
    Step(t);
    ASSERT_EQ(t->objectWork->action, kGoldAppearing);
    const std::vector<Call> appear = Calls("soundAt");
    ASSERT_EQ(appear.size(), 1u);
    EXPECT_EQ(appear[0].n, 0x400F);
    EXPECT_EQ(appear[0].m, 127);
    const int appearing = RunWhile(t, kGoldAppearing);
    EXPECT_GE(appearing, 29);
    EXPECT_LE(appearing, 33);
    ASSERT_EQ(t->objectWork->action, kGoldVisible);
    EXPECT_TRUE(ShapeLive(t));
    dosktest::Log().clear();
    const int visible = RunWhile(t, kGoldVisible);
    EXPECT_EQ(visible, 51) << "the timer word exceeds 50 in the 51st step";
    // While visible the hum plays at offset 10 for 5 frames (and on the
    // first vanishing step, whose alpha 0 gives 10 too); a glow shows while
    // the player is in sight.
    int hums = 0;
    for (const Call& c : Calls("soundOnceAt")) hums += c.n == 0x400D && c.m == 10 * 1000 + 5 ? 1 : 0;
    EXPECT_EQ(hums, visible);
    EXPECT_GE(Calls("light").size(), 40u);
    ASSERT_EQ(t->objectWork->action, kGoldVanishing);
    const int vanishing = RunWhile(t, kGoldVanishing);
    // 10 steps of 0.1 for the colour, 20 of 0.05 for the alpha, one to finish.
    EXPECT_GE(vanishing, 29);
    EXPECT_LE(vanishing, 33);
    EXPECT_EQ(t->objectWork->action, kGoldGone);
    EXPECT_EQ(t->display, &EmptyFunction);
    EXPECT_FALSE(ShapeLive(t));
    Steps(t, 2);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot->flags & 0x8001, 0) << "never to return";
    EXPECT_TRUE(Calls("score").empty());
}

TEST_F(EGoldTest, HitWhileVisibleItScores1000Or2000ButVanishingItCannotBeHit) {
    struct Case {
        const char* what;
        int32_t spin;
        int visibleSteps;  // steps taken while visible before the hit (-1: hit while vanishing)
        int points;
    };
    const Case cases[] = {
        {"an attack", 0, 10, 1000},
        {"a spin attack", 1, 10, 2000},
        {"while vanishing", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {30, 20, 0});
        Task* t = Gold(5);
        Step(t);
        RunWhile(t, kGoldAppearing);
        if (c.visibleSteps >= 0) Steps(t, c.visibleSteps);
        else RunWhile(t, kGoldVisible);
        const uint8_t before = t->objectWork->action;
        dosktest::SpinAnswer() = c.spin;
        t->objectWork->flags |= 0x4;
        Step(t);
        const std::vector<Call> scores = Calls("score");
        if (c.points == 0) {
            EXPECT_EQ(before, kGoldVanishing);
            EXPECT_TRUE(scores.empty());
            EXPECT_EQ(t->objectWork->action, kGoldVanishing);
            continue;
        }
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        EXPECT_EQ(Calls("debris").size(), 1u);
        EXPECT_EQ(t->objectWork->action, kGoldGone);
    }
}

TEST_F(EGoldTest, AVisibleTimeOfZeroVanishesRightAfterAppearing) {
    PlacePlayer(0, {30, 20, 0});
    Task* t = Gold(0);
    Step(t);
    RunWhile(t, kGoldAppearing);
    ASSERT_EQ(t->objectWork->action, kGoldVisible);
    Step(t);
    EXPECT_EQ(t->objectWork->action, kGoldVanishing);
}

// Its object-list row carries its own range of 0: far from every player it
// stays (hidden) rather than unloading; a row of its own range 100 unloads it.
TEST_F(EGoldTest, ARowOfItsOwnRangeZeroNeverUnloadsIt) {
    struct Case {
        float range;
        bool stays;
    };
    for (const Case& c : {Case{0.0f, true}, Case{100.0f * 100.0f, false}}) {
        SCOPED_TRACE(c.range);
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectListRow row = {2, 2, 0x0005, c.range, &EGold, "E GOLD"};
        ObjectList list = {1, &row};
        SetFileEntry entry = {};
        ObjectList* saved = SetObjectList;
        SetObjectList = &list;
        PlacePlayer(0, {1000, 0, 0});
        Task* t = Place(&EGold, {5, 0, 0}, {0, 20, 0}, {0, 3.0f, 0});
        t->setEntry->entry = &entry;
        Steps(t, 2);  // the loader, then one exec with its range test
        EXPECT_EQ(t->exec != &FreeTask, c.stays);
        SetObjectList = saved;
    }
}

}  // namespace
