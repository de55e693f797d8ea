// Stage 22's grind rail: the rail built from the two-point template, scaled to
// 20 (k + 1) and turned by the placement's y angle; under a turned gravity it
// lies 2 above the floor against the gravity and its points take the gravity
// angles, while with gravity pointing up it is built as for normal gravity;
// k = -1 makes no path; the rail hands itself to a path child; a turned
// gravity frees the rail, its child going first, a rider let go, the rail
// freed once and the slot cleared.
#include <gtest/gtest.h>

#include <cmath>

#include "src/kernel/memory.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_path.h"
#include "src/stg22/gravity_switch.h"
#include "src/stg22/rails_pistons.h"
#include "src/stg22/stg22_kinds_data.h"
#include "tests/support/scenery_scene.h"

namespace {

bool RailNear(const VxVector& a, const VxVector& b, float tol = 1e-3f) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

class Stg22RailsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg22KindOverride) o = nullptr;
        ResetGravity();
    }
    void TearDown() override {
        FreeEverything();
        ResetGravity();
        SceneryScene::TearDown();
    }
    static void Turn(const VxVector& g) { SetGravityDirection(g); }
    Task* Rail(VxVector at, float k, int32_t angleY = 0) {
        Task* t = Place(&LoadGrindRail, at, {0, angleY, 0});
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e12f;
        t->objectWork->scale = {k, 0.0f, 0.0f};
        t->exec(t);
        return t;
    }
    static const PathPoint* Points(const PathRecord* rail) { return static_cast<const PathPoint*>(rail->points.get()); }
};

// Normal gravity: the template's points (-10, 2, 0) and (10, 2, 0) scaled
// along x by s = k + 1, turned about y, at the position; lengths and the
// total s x 20. A quarter turn about y takes local x to world -z.
TEST_F(Stg22RailsTest, TheRailIsTheTemplateScaledAndTurned) {
    struct Case {
        float s;
        int32_t angleY;
        VxVector first, second;
    };
    const VxVector p = {100.0f, -50.0f, 30.0f};
    for (const Case& c : {Case{1.0f, 0, {90.0f, -48.0f, 30.0f}, {110.0f, -48.0f, 30.0f}},
                          Case{2.0f, 0x4000, {100.0f, -48.0f, 50.0f}, {100.0f, -48.0f, 10.0f}},
                          Case{3.5f, 0x8000, {135.0f, -48.0f, 30.0f}, {65.0f, -48.0f, 30.0f}}}) {
        SCOPED_TRACE(c.s);
        PathRecord* rail = BuildGrindRailPath(p, c.angleY, c.s);
        ASSERT_NE(rail, nullptr);
        EXPECT_EQ(rail->kind, 1);
        EXPECT_EQ(rail->count, 2);
        EXPECT_FLOAT_EQ(rail->totalLength, 20.0f * c.s);
        EXPECT_EQ(rail->control.get(), nullptr);
        EXPECT_TRUE(RailNear(Points(rail)[0].position, c.first));
        EXPECT_TRUE(RailNear(Points(rail)[1].position, c.second));
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(Points(rail)[i].length, 20.0f * c.s);
            EXPECT_EQ(Points(rail)[i].angleX, 0);
            EXPECT_EQ(Points(rail)[i].angleY, 0);
        }
        FreeGrindRailPath(rail);
    }
}

// A turned gravity g moves the rail by -2 (g.x, g.y + 1, g.z) before the
// placement: 2 above the floor against g in place of 2 above it along y; the
// points' x angles gain the gravity's x angle, their y angles its z angle.
// Gravity pointing up builds the rail as for normal gravity.
TEST_F(Stg22RailsTest, ATurnedGravityFitsTheRailAgainstIt) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    struct Case {
        VxVector g;
        VxVector first;
        bool angled;
    };
    for (const Case& c :
         {Case{{1.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}, true}, Case{{-1.0f, 0.0f, 0.0f}, {-8.0f, 0.0f, 0.0f}, true},
          Case{{0.0f, 0.0f, 1.0f}, {-10.0f, 0.0f, -2.0f}, true}, Case{{0.0f, 0.0f, -1.0f}, {-10.0f, 0.0f, 2.0f}, true},
          Case{{0.0f, 1.0f, 0.0f}, {-10.0f, 2.0f, 0.0f}, false},
          Case{{0.0f, -1.0f, 0.0f}, {-10.0f, 2.0f, 0.0f}, true}}) {
        SCOPED_TRACE(testing::Message() << c.g.x << "," << c.g.y << "," << c.g.z);
        Turn(c.g);
        PathRecord* rail = BuildGrindRailPath(p, 0, 1.0f);
        ASSERT_NE(rail, nullptr);
        EXPECT_TRUE(RailNear(Points(rail)[0].position, c.first));
        const VxVector second = {c.first.x + 20.0f, c.first.y, c.first.z};
        EXPECT_TRUE(RailNear(Points(rail)[1].position, second));
        // Two above the floor against the gravity: the point 2 along -g from
        // the rail's line lies on the plane through the placement.
        if (c.angled) {
            const VxVector mid = {c.first.x + 10.0f, c.first.y, c.first.z};
            const float against = -(mid.x * c.g.x + mid.y * c.g.y + mid.z * c.g.z);
            EXPECT_NEAR(against, 2.0f, 1e-4f);
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Points(rail)[i].angleX, c.angled ? int16_t(Gravity.angleX) : 0);
            EXPECT_EQ(Points(rail)[i].angleY, c.angled ? int16_t(Gravity.angleZ) : 0);
        }
        FreeGrindRailPath(rail);
    }
}

// A scale below 0.0001 (k = -1, also k = 0 and 0.00005) builds no path and
// no child (the model is still drawn); k = 0.5 is a rail 30 long on a path
// child of the rail kind whose work rides it; the gravity key is kept.
TEST_F(Stg22RailsTest, ScaleMinusOneMakesNoPath) {
    for (const float k : {-1.0f, 0.0f, 0.00005f}) {
        SCOPED_TRACE(k);
        Task* none = Rail({0.0f, 0.0f, 0.0f}, k);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->exec, &GrindRailExec);
        EXPECT_EQ(none->display, &GrindRailDisplay);
        EXPECT_EQ(GrindRailOf(none), nullptr);
        EXPECT_EQ(none->child, nullptr);
    }
    Task* t = Rail({0.0f, 0.0f, 0.0f}, 0.5f);
    ASSERT_NE(t, nullptr);
    const PathRecord* rail = GrindRailOf(t);
    ASSERT_NE(rail, nullptr);
    EXPECT_FLOAT_EQ(rail->totalLength, 30.0f);
    Task* child = GrindRailChildOf(t);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->exec, &RailPathInit);
    ASSERT_NE(PathWorkOf(child), nullptr);
    EXPECT_EQ(PathWorkOf(child)->path, rail);
    EXPECT_EQ(uint32_t(t->spare[1]), GrindRailGravityKey());
}

// A gravity turn: the exec becomes FreeTask on the next frame; freeing
// ends the path child first and lets a rider go, frees the rail once and
// clears the slot (the scene checks that every block came back).
TEST_F(Stg22RailsTest, ATurnedGravityFreesTheRailOnce) {
    Task* t = Rail({0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(t, nullptr);
    const PathRecord* rail = GrindRailOf(t);
    ASSERT_NE(rail, nullptr);
    ASSERT_NE(GrindRailChildOf(t), nullptr);
    t->exec(t);
    EXPECT_EQ(t->exec, &GrindRailExec);
    PlayerWorks[0]->path = const_cast<PathRecord*>(rail);
    Turn({1.0f, 0.0f, 0.0f});
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    t->destructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(t->child, nullptr);
    EXPECT_EQ(PlayerWorks[0]->path, nullptr);
    // The destructor again (as FreeTask calls it) frees nothing twice.
    t->exec(t);
    SweepDeferredFree(1);
    // A new load under the new gravity builds the fitted rail.
    Task* again = Rail({0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(GrindRailOf(again), nullptr);
    EXPECT_TRUE(
        RailNear(static_cast<const PathPoint*>(GrindRailOf(again)->points.get())[0].position, {-22.0f, 0.0f, 0.0f}));
    again->exec(again);
    EXPECT_EQ(again->exec, &GrindRailExec);
}

}  // namespace
