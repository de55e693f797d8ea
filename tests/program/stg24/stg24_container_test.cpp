// The sliding container EECONT of stages 22 and 24, driven frame by frame:
// the travel s grows by the speed each frame and wraps past 2L + G to 0 (a
// negative speed from below 0 to 2L + G); the visibility is s / L, 1, then
// 1 - (s - L - G) / L (a table); with L = 0 it stays whole; the collision
// child stands at the run's place x = L + G / 2 - s turned by the heading,
// also while the container is faded out; the destructor frees the run record
// and clears its slot. Drawn (pixels): the opaque model at its place while
// whole, the faded model tinted by its visibility, both without fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/sliding_container.h"
#include "src/stagecommon/stage_helpers.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_object_probes.h"

namespace {

// The visibility of the run, worked out from the placement's L and G.
double ExpectedVisibility(double s, double l, double g) {
    if (s < l) return s / l;
    if (s <= l + g) return 1.0;
    return 1.0 - (s - (l + g)) / l;
}

class Stg24ContainerTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : SlidingContainerOverride) o = nullptr;
        SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        for (auto& o : SlidingContainerOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Loaded(VxVector at, int32_t yaw, VxVector run) {
        Task* t = Place(&LoadObjectSlidingContainer, at, {0, yaw, 0});
        t->objectWork->scale = run;
        Step();
        return t;
    }
};

// L = 100, G = 50, v = 10: s runs 10, 20, ... 250, wraps to 0 past 250; the
// visibility follows the table of s.
TEST_F(Stg24ContainerTest, TheVisibilityFollowsTheRun) {
    Task* t = Loaded({0.0f, 0.0f, 0.0f}, 0, {100.0f, 50.0f, 10.0f});
    ASSERT_EQ(t->exec, &SlidingContainerExec);
    ASSERT_NE(SlidingContainerRunOf(t), nullptr);
    EXPECT_EQ(SlidingContainerRunOf(t)->travel, 0.0f);
    double s = 0.0;
    for (int f = 1; f <= 60; ++f) {
        Step();
        s += 10.0;
        if (s > 250.0) s = 0.0;
        ASSERT_NEAR(SlidingContainerRunOf(t)->travel, s, 1e-3) << f;
        ASSERT_NEAR(SlidingContainerVisibility(t), ExpectedVisibility(s, 100.0, 50.0), 1e-5) << f;
    }
    struct Row {
        float s, c;
    } const rows[] = {{0, 0}, {50, 0.5f}, {99, 0.99f}, {100, 1}, {150, 1}, {175, 0.75f}, {250, 0}};
    for (const Row& r : rows) EXPECT_NEAR(SlidingContainerVisibilityAt(r.s, 100.0f, 50.0f), r.c, 1e-6f) << r.s;
}

// A negative speed runs the other way: from 0 below 0 to 2L + G, then down.
TEST_F(Stg24ContainerTest, ANegativeSpeedWrapsToTheFarEnd) {
    Task* t = Loaded({0.0f, 0.0f, 0.0f}, 0, {100.0f, 50.0f, -30.0f});
    const float want[] = {250, 220, 190, 160, 130, 100, 70, 40, 10, 250, 220};
    for (float w : want) {
        Step();
        EXPECT_FLOAT_EQ(SlidingContainerRunOf(t)->travel, w);
    }
}

// With L = 0 the container is whole all along its run and jumps from one
// end of G to the other.
TEST_F(Stg24ContainerTest, WithoutAFadeItStaysWhole) {
    Task* t = Loaded({0.0f, 0.0f, 0.0f}, 0, {0.0f, 100.0f, 30.0f});
    for (int f = 0; f < 12; ++f) {
        Step();
        EXPECT_EQ(SlidingContainerVisibility(t), 1.0f) << f;
    }
}

// The child (the drum's cylinder: form 2, 50 by 85, turned a quarter about z,
// class mask 0x77) takes the heading and stands at L + G / 2 - s along the
// run, turned by the heading, in every frame: also at s near 0 and near
// 2L + G, where the container is faded out.
TEST_F(Stg24ContainerTest, TheChildFollowsTheRunAlsoFadedOut) {
    const VxVector at = {40.0f, 25.0f, -70.0f};
    for (int32_t yaw : {0, 0x4000, 0x2345}) {
        SCOPED_TRACE(yaw);
        Task* t = Loaded(at, yaw, {60.0f, 30.0f, 7.0f});
        ASSERT_NE(t->child, nullptr);
        const ObjectWork* c = t->child->objectWork;
        EXPECT_EQ(c->ang.x, 0);
        EXPECT_EQ(c->ang.y, yaw);
        EXPECT_EQ(c->ang.z, 0);
        ASSERT_NE(c->collision, nullptr);
        const CollisionShape& shape = c->collision->shapes[0];
        EXPECT_EQ(shape.form, kShapeTiltedCylinder);
        EXPECT_EQ(shape.a, 50.0f);
        EXPECT_EQ(shape.b, 85.0f);
        EXPECT_EQ(shape.angleZ, 0x4000);
        EXPECT_EQ(shape.classMask, 0x77);
        double s = 0.0;
        int faded = 0;
        for (int f = 1; f <= 40; ++f) {
            Step();
            s += 7.0;
            if (s > 150.0) s = 0.0;
            const VxVector want = stagetest::Turned(at, yaw, float(60.0 + 15.0 - s), 0.0f, 0.0f);
            ASSERT_NEAR(c->pos.x, want.x, 2e-3f) << f;
            ASSERT_NEAR(c->pos.y, want.y, 2e-3f) << f;
            ASSERT_NEAR(c->pos.z, want.z, 2e-3f) << f;
            if (SlidingContainerVisibility(t) < 0.2f) ++faded;
        }
        EXPECT_GT(faded, 0);
        ResetWorld();
    }
}

// The destructor frees the run record and clears the slot.
TEST_F(Stg24ContainerTest, TheDestructorClearsItsSlot) {
    const size_t held = GameBlocksHeld();
    Task* t = Loaded({0.0f, 0.0f, 0.0f}, 0, {10.0f, 10.0f, 1.0f});
    ASSERT_NE(t->velocityWork, nullptr);
    SlidingContainerDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    FreeTask(t);
    SweepDeferredFree(1);
    SweepDeferredFree(1);
    EXPECT_LE(GameBlocksHeld(), held);
}

// ---- Drawn ----

class Stg24ContainerDrawTest : public stagetest::PlacedDrawScene<SlidingContainerOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;  // no spin about x
        SlidingContainerOverride[int(SlidingContainerItem::Opaque)] = &opaque_.node;
        SlidingContainerOverride[int(SlidingContainerItem::Faded)] = &faded_.node;
        // The faded model is translucent: drawn by the sort queue.
        VxMeshModel& m = faded_.quad.model;
        m.translucent = m.opaque;
        m.translucentCount = m.opaqueCount;
        m.opaque = nullptr;
        m.opaqueCount = 0;
    }
    void TearDown() override {
        vxFogSettings.mode = 0;
        vxFogSettings.enable = 0;
        vxSetFog(0, 0.0f, 0.0f, 0);
        GlobalFrameCounter = savedFrame_;
        PlacedDrawScene::TearDown();
    }
    // Run the container to travel s and give it visibility c.
    Task* At_(VxVector at, float s, float c) {
        Task* t = Placed(&LoadObjectSlidingContainer, at);
        t->objectWork->scale = {20.0f, 10.0f, 0.0f};
        t->exec(t);
        SlidingContainerRunOf(t)->travel = s;
        t->spare[1] = WordOfFloat(c);
        return t;
    }
    stagetest::ColourQuadNode opaque_{-3.0f, 3.0f, -3.0f, 3.0f, 255, 255, 255};
    stagetest::ColourQuadNode faded_{-3.0f, 3.0f, -3.0f, 3.0f, 255, 64, 64};
    uint32_t savedFrame_ = 0;
};

// Whole: the opaque model at L + G / 2 - s (here 25 - s) along the run; the
// faded model drawn in place of it below a visibility of 0.99, dimmed to its
// visibility over the black background; none of it fogged though fog is on
// (green, full from a depth of 1).
TEST_F(Stg24ContainerDrawTest, DrawnAtItsPlaceFadedAndWithoutFog) {
    const VxVector at = {0.0f, 0.0f, -45.0f};
    vxFogSettings.lock = 0;
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.5f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFF00FF00u;
    vxFogSettings.enable = 1;
    vxApplyFog();
    {
        Task* t = At_(at, 25.0f, 1.0f);
        const auto frame = Drawn(t);
        EXPECT_TRUE(modeltest::Near(At(frame, at), 0xFFFFFFu, 8)) << std::hex << At(frame, at);
        ASSERT_EQ(vxFogSettings.enable, 1);
    }
    {
        Task* t = At_(at, 15.0f, 1.0f);
        const auto frame = Drawn(t);
        EXPECT_TRUE(modeltest::Near(At(frame, {at.x + 10.0f, at.y, at.z}), 0xFFFFFFu, 8));
        EXPECT_EQ(At(frame, at), 0u);
    }
    for (float c : {0.0f, 0.5f, 0.98f}) {
        SCOPED_TRACE(c);
        Task* t = At_(at, 25.0f, c);
        vxClearDisplayListCache();
        ClearFrame();
        vxSetBlendFactors(4, 5, 1);
        t->display(t);
        DrawSortQueue();
        const auto frame = Frame();
        const uint32_t seen = At(frame, at);
        const int r = int(seen >> 16 & 0xFF), g = int(seen >> 8 & 0xFF);
        EXPECT_NEAR(r, 255.0 * c, 10.0) << std::hex << seen;
        EXPECT_NEAR(g, 64.0 * c, 10.0) << std::hex << seen;
    }
    // The test's fog shows: the same model drawn plainly under it is green.
    vxClearDisplayListCache();
    ClearFrame();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        epDrawModel(static_cast<VxMeshModel*>(opaque_.node.model.get()));
        vxPopMatrix();
    }
    const auto fogged = Frame();
    EXPECT_TRUE(modeltest::Near(At(fogged, at), 0x00FF00u, 10)) << std::hex << At(fogged, at);
}

}  // namespace
