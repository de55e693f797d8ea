// Stage 58's laser gate: the sway's angle wrapping in 32 bits; the posts and
// the beam centre placed from the placement; the stage-wide counter giving
// consecutive gates opposite flicker phases; a player touching the beam is
// hurt, flashed once and smoked after; and, by pixels, the beam swaying to
// and fro, stretched by the width factor, drawn through the fog and on
// alternate frames for two gates loaded in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_flash.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/stg11/laser_gate.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

// The sway's angle: frame x int(scale z x 182.044), kept to its low 32 bits,
// then its low 16 count.
int32_t ExpectedSwayAngle(float scaleZ, uint32_t frame) {
    const int64_t step = int64_t(std::trunc(double(scaleZ * kDegreesToAngle3PlacesF)));
    const uint64_t product = (uint64_t(frame) * uint64_t(step)) & 0xFFFFFFFFull;
    return int32_t(product & 0xFFFFu);
}

TEST(Stg58LaserSwayTest, TheSwayAngleWrapsIn32Bits) {
    struct Case {
        float scaleZ;
        uint32_t frame;
    } const cases[] = {{1.0f, 1},           {1.0f, 100},         {2.5f, 12345}, {90.0f, 1},
                       {7.3f, 0x01000001u}, {3.0f, 0xFFFFFFFFu}, {0.0f, 999}};
    for (const Case& c : cases) EXPECT_EQ(LaserSwayAngle(c.scaleZ, c.frame), ExpectedSwayAngle(c.scaleZ, c.frame));
    // 90 degrees a frame: 16,383 units (90 x 182.044 truncated).
    EXPECT_EQ(LaserSwayAngle(90.0f, 1), 16383);
    EXPECT_EQ(LaserSwayAngle(90.0f, 4), (4 * 16383) & 0xFFFF);
}

class Stg58LaserTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg11DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        for (auto& o : Stg11DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Gate(VxVector at, VxAngle3 ang, VxVector scale) {
        Task* t = Place(&ObjectLazer58, at, ang);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1440000.0f;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    uint32_t savedFrame_ = 0;
};

// The posts stand at +-10 (scale x + 1) on the gate's x axis, turned by the
// Y angle; the beam centre is (0, 0, sway) through the gate's turns, the
// sway sin(frame x int(scale z x 182.044)) x scale y.
TEST_F(Stg58LaserTest, ThePostsAndTheBeamCentreFollowThePlacement) {
    StageFrameCounter = 1;
    Task* t = Gate({100.0f, 5.0f, -50.0f}, {0, 0x4000, 0}, {1.0f, 6.0f, 90.0f});
    ASSERT_EQ(t->exec, &LaserGateExec);
    ASSERT_EQ(t->display3, &LaserGateBeamDisplay);
    const LaserWork* w = LaserWorkOf(t);
    ASSERT_NE(w, nullptr);
    const float sway = float(std::sin(16383.0 * 2.0 * 3.14159265358979 / 65536.0)) * 6.0f;
    EXPECT_NEAR(LaserSwayOffset(t), sway, 1e-3);
    EXPECT_FLOAT_EQ(w->postLocal[0].x, 20.0f);
    EXPECT_FLOAT_EQ(w->postLocal[1].x, -20.0f);
    // A quarter turn about Y takes +x to -z.
    EXPECT_NEAR(w->postWorld[0].x, 100.0f, 1e-3);
    EXPECT_NEAR(w->postWorld[0].z, -70.0f, 1e-3);
    EXPECT_NEAR(w->postWorld[1].z, -30.0f, 1e-3);
    // ... and +z to +x: the beam centre swings along x.
    EXPECT_NEAR(w->beamCentre.x, 100.0f + sway, 1e-3);
    EXPECT_NEAR(w->beamCentre.y, 5.0f, 1e-3);
    EXPECT_NEAR(w->beamCentre.z, -50.0f, 1e-3);
    // A gate of amplitude 0 never sways.
    Task* still = Gate({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 45.0f});
    for (uint32_t f = 0; f < 50; ++f) {
        StageFrameCounter = f;
        still->exec(still);
        ASSERT_EQ(LaserSwayOffset(still), 0.0f) << f;
        ASSERT_EQ(LaserWorkOf(still)->beamCentre.z, 0.0f) << f;
    }
}

// Each load takes its phase from the stage-wide counter, (counter + 1) & 1,
// and counts it up; so consecutive gates take opposite phases.
TEST_F(Stg58LaserTest, ConsecutiveGatesTakeOppositePhases) {
    const uint32_t before = LaserGateCount;
    Task* a = Gate({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
    Task* b = Gate({10.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
    Task* c = Gate({20.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(LaserGateCount, before + 3);
    EXPECT_EQ(a->objectWork->action, (before + 1) & 1);
    EXPECT_EQ(b->objectWork->action, (before + 2) & 1);
    EXPECT_EQ(c->objectWork->action, (before + 3) & 1);
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_NE(LaserBeamLit(a->objectWork->action, f), LaserBeamLit(b->objectWork->action, f)) << f;
        EXPECT_EQ(LaserBeamLit(a->objectWork->action, f), ((a->objectWork->action + f) & 1) == 1) << f;
    }
}

// A player standing in the beam is hurt by it (the beam's strength byte
// 0xE6); the gate flashes once at the player (size 8, 2 sparks a frame,
// depth offset 12) and keeps its cooldown at 37 while the player stays; once
// the player leaves it counts down, smoking while above 5 (32 frames), and
// a new touch flashes again only after it has run out.
TEST_F(Stg58LaserTest, APlayerInTheBeamIsHurtAndFlashedOnce) {
    Task* gate = Gate({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 0.0f, 0.0f});
    SetPlayer(0, 0, {500.0f, 0.0f, 0.0f});
    gate->setEntry->unloadRangeSquared = 1.0e9f;
    Step();
    ASSERT_NE(gate->child, nullptr);
    // A player's body takes damage (its shape is vulnerable, as the
    // characters' bodies are).
    ASSERT_NE(player_->objectWork->collision, nullptr);
    player_->objectWork->collision->shapes[0].flags |= kShapeVulnerable;
    const int32_t flashes = FlashCallCount;
    SetPlayer(0, 0, {3.0f, 0.0f, 1.0f});
    Step();  // the pass finds the touch (and pushes the body out of the beam)
    EXPECT_TRUE(CollisionIsDamaged(player_) != 0);
    EXPECT_EQ(FlashCallCount, flashes);
    const VxVector touched = player_->objectWork->pos;
    Step();  // the gate reads it: the flash where the player stands
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_FLOAT_EQ(LastFlashCall.position.x, touched.x);
    EXPECT_FLOAT_EQ(LastFlashCall.position.z, touched.z);
    EXPECT_FLOAT_EQ(touched.x, 3.0f);
    EXPECT_EQ(LastFlashCall.size, 8.0f);
    EXPECT_EQ(LastFlashCall.kind, 2);
    EXPECT_EQ(LastFlashCall.depthOffset, 12.0f);
    EXPECT_EQ(gate->objectWork->character, 37);
    for (int f = 0; f < 10; ++f) Step();
    EXPECT_EQ(FlashCallCount, flashes + 1);
    EXPECT_EQ(gate->objectWork->character, 37);
    EXPECT_FLOAT_EQ(LaserWorkOf(gate)->touch.x, touched.x);
    // Away: the cooldown runs out in 37 frames.
    SetPlayer(0, 0, {500.0f, 0.0f, 0.0f});
    Step();  // the pass no longer finds it
    Step();
    EXPECT_EQ(gate->objectWork->character, 36);
    // Back before it has run out: no new flash.
    SetPlayer(0, 0, {-3.0f, 0.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(FlashCallCount, flashes + 1);
    SetPlayer(0, 0, {500.0f, 0.0f, 0.0f});
    for (int f = 0; f < 40; ++f) Step();
    EXPECT_EQ(gate->objectWork->character, 0);
    SetPlayer(0, 0, {-3.0f, 0.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(FlashCallCount, flashes + 2);
    EXPECT_FLOAT_EQ(LastFlashCall.position.x, -3.0f);
}

// The destructor frees the record and clears its slot.
TEST_F(Stg58LaserTest, TheDestructorFreesTheRecord) {
    Task* gate = Gate({0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.0f, 1.0f, 10.0f});
    ASSERT_NE(gate->velocityWork, nullptr);
    gate->destructor(gate);
    EXPECT_EQ(gate->velocityWork, nullptr);
    EXPECT_EQ(gate->spare[1], 0u);
}

// ---- Pictures

class Stg58LaserDrawTest : public stagetest::StageDrawScene<Stg11DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFog_ = vxFogSettings;
        savedFrame_ = StageFrameCounter;
        savedLight_ = StageLights[2];
        StageLights[2] = StageLight{{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        // The beam: a thin band along x lying in the gate's x-z plane, so
        // that the gate's quarter turn about X shows it face on.
        for (int v = 0; v < 4; ++v) {
            beam_.positions[v * 3 + 2] = beam_.positions[v * 3 + 1];
            beam_.positions[v * 3 + 1] = 0.0f;
        }
        beamNode_->model = &beam_.model;
        beamNode_->scl[0] = beamNode_->scl[1] = beamNode_->scl[2] = 1.0f;
        Stg11DataOverride[int(Stg11Data::LaserBeam)] = beamNode_.get();
    }
    void TearDown() override {
        StageLights[2] = savedLight_;
        vxFogSettings = savedFog_;
        vxApplyFog();
        StageFrameCounter = savedFrame_;
        StageDrawScene::TearDown();
    }
    // A gate at the origin, its work made by its loader (its placement kept
    // loaded: no viewer here).
    Task* Gate(VxAngle3 ang, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "laser gate");
        t->setEntry = &keep_;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        ObjectLazer58(t);
        return t;
    }
    std::vector<uint8_t> DrawBeam(Task* t, uint32_t frame) {
        StageFrameCounter = frame;
        LaserGeometry(t);
        vxClearDisplayListCache();
        ClearFrame();
        LaserGateBeamDisplay(t);
        return Frame();
    }
    modeltest::ColourMeshQuad beam_{-1.0f, 1.0f, -0.1f, 0.1f, 0, 255, 0};
    lowtest::LowObject<VxObject> beamNode_;
    SetObjectSlot keep_{.flags = kSetSlotKeepLoaded};
    VxFogSettings savedFog_{};
    uint32_t savedFrame_ = 0;
    StageLight savedLight_{};
};

// Turned a quarter about X, the sway runs up and down the screen: at 90
// degrees a frame and amplitude 0.5 the beam lies 0.5 to one side on frame 1
// and 0.5 to the other on frame 3, never in the middle then.
TEST_F(Stg58LaserDrawTest, TheBeamSwaysToAndFro) {
    Task* t = Gate({0x4000, 0, 0}, {0.0f, 0.5f, 90.0f});
    ASSERT_EQ(t->display3, &LaserGateBeamDisplay);
    t->objectWork->action = 0;  // lit on odd frames
    const auto one = DrawBeam(t, 1);
    const auto three = DrawBeam(t, 3);
    const bool upFirst = At(one, 0.0f, 0.5f) != 0u;
    EXPECT_NE(At(one, 0.0f, upFirst ? 0.5f : -0.5f), 0u);
    EXPECT_EQ(At(one, 0.0f, upFirst ? -0.5f : 0.5f), 0u);
    EXPECT_EQ(At(one, 0.0f, 0.0f), 0u);
    EXPECT_NE(At(three, 0.0f, upFirst ? -0.5f : 0.5f), 0u);
    EXPECT_EQ(At(three, 0.0f, upFirst ? 0.5f : -0.5f), 0u);
    EXPECT_EQ(At(three, 0.0f, 0.0f), 0u);
}

// The beam is stretched along x by scale x + 1 and is never fogged: under a
// full red fog it keeps its green; the fog is as it was afterwards.
TEST_F(Stg58LaserDrawTest, TheBeamIsStretchedAndDrawnThroughTheFog) {
    Task* t = Gate({0x4000, 0, 0}, {1.0f, 0.0f, 0.0f});
    t->objectWork->action = 0;
    vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};
    vxApplyFog();
    const auto frame = DrawBeam(t, 1);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.6f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 1.6f, 0.0f);
    EXPECT_EQ(At(frame, 2.4f, 0.0f), 0u);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.color, 0xFF0000FFu);
}

// Two gates loaded one after the other draw their beams on alternate
// frames.
TEST_F(Stg58LaserDrawTest, TwoGatesLoadedInTurnDrawOnAlternateFrames) {
    Task* a = Gate({0x4000, 0, 0}, {0.0f, 0.0f, 0.0f});
    Task* b = Gate({0x4000, 0, 0}, {0.0f, 0.0f, 0.0f});
    for (uint32_t f = 10; f < 16; ++f) {
        SCOPED_TRACE(f);
        const bool aLit = At(DrawBeam(a, f), 0.0f, 0.0f) != 0u;
        const bool bLit = At(DrawBeam(b, f), 0.0f, 0.0f) != 0u;
        EXPECT_NE(aLit, bLit);
        if (f > 10) {
            EXPECT_NE(aLit, At(DrawBeam(a, f - 1), 0.0f, 0.0f) != 0u);
        }
    }
    a->destructor(a);
    b->destructor(b);
}

}  // namespace
