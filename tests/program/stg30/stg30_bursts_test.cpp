// Stage 30's burst debris, one burst at a time with a stand-in player 0: a
// large block waits for its delay after activation (a NaN delay never runs
// out); a fragment out of view for more than 10 passes goes, one seen in
// between starts counting again; walls bounce a burst back at seven tenths
// unless their attribute has 0x1000 or their normal is not beyond 0.9 along
// the axis; without player 0 the burst takes its own point as its floor and
// goes on its first frame. By pixels: the last 29 life frames blink (drawn
// only on frames whose counter has bit 1 clear), and the shade is the body
// seen from straight above in black in a 32 x 32 target, thrown down as a
// projected light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_angle.h"
#include "port/vx_pointlight.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/stg30/bursts.h"
#include "src/stg30/space_data.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stand_in_player.h"

namespace {

class Stg30BurstsTest : public stagetest::StageDrawScene<Stg30SpaceOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CollisionResetAll();
        CurrentStage = 30;
        FreezeByte = 0;
        StageFrameCounter = 1;
        BurstCount = 0;
        crt::srand(11);
        player_.Make(0, kFar);
        if (HasFatalFailure()) return;
        VxMeshModel& m = node_.quad.model;
        m.center[0] = m.center[1] = m.center[2] = 0.0f;
        m.r = 100.0f;
        Stg30SpaceOverride[int(SpaceData::Burst0)] = &node_.node;
        Stg30SpaceOverride[int(SpaceData::Burst1)] = &node_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        StageFrameCounter = 0;
        CurrentStage = 0;
        StageDrawScene::TearDown();
    }
    // A burst set up at `at` with the parameters and life, not run yet.
    Task* Burst(VxVector at, VxVector scale, uint16_t life = 0, VxAngle3 angles = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBurst, "ObjectBurst");
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang = angles;
        t->objectWork->spare = life;
        EXPECT_TRUE(SetupObjectBurst(t));
        return t;
    }
    // One exec of the burst (and the collision pass).
    void Exec(Task* t) {
        t->exec(t);
        CollisionPass();
    }
    bool Freed(Task* t) const { return t->exec == &FreeTask; }

    // Far from every burst, in the tunnel's part of the stage (z above 7500).
    static constexpr VxVector kFar = {0.0f, 0.0f, 20000.0f};
    objecttest::StandInPlayer player_;
    stagetest::ColourQuadNode node_{-1.0f, 1.0f, -1.0f, 1.0f, 255, 0, 0};
};

// Activation: the first frame a player is within scale y + 10. Then the delay
// counts scale z frames; the burst first moves on the frame after.
TEST_F(Stg30BurstsTest, ABlockMovesOnlyAfterItsDelayFromActivation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float reach, delay, playerOff;
        int firstMove;  // the exec that first moves it; 0: none in 400
    } cases[] = {
        {0.0f, 80.0f, 0.0f, 81}, {0.0f, 0.0f, 0.0f, 1},     {0.0f, 80.9f, 0.0f, 81},
        {0.0f, nan, 0.0f, 0},    {100.0f, 5.0f, 109.0f, 6}, {100.0f, 5.0f, 111.0f, 0},
    };
    for (const Case& c : cases) {
        const VxVector at = {0.0f, 50.0f, 10000.0f};
        Task* b = Burst(at, {0.0f, c.reach, c.delay});
        player_.task->objectWork->pos = {at.x + c.playerOff, at.y, at.z};
        int moved = 0;
        for (int k = 1; k <= 400 && moved == 0; ++k) {
            Exec(b);
            const VxVector& p = b->objectWork->pos;
            if (p.x != at.x || p.y != at.y || p.z != at.z) moved = k;
        }
        EXPECT_EQ(moved, c.firstMove) << c.reach << " " << c.delay << " " << c.playerOff;
        FreeTask(b);
        SweepDeferredFree(1);
        player_.task->objectWork->pos = kFar;
    }
}

// A fragment out of view (deeper than 800) on more than 10 display passes is
// freed by its next exec, its life notwithstanding; a pass in view resets the
// count.
TEST_F(Stg30BurstsTest, AFragmentUnseenOnElevenPassesGoes) {
    Task* f = Burst({0.0f, 0.0f, -900.0f}, {1.0f, 0.0f, 0.0f}, 300);
    f->objectWork->action = 1;
    auto unseen = [&](int passes) {
        for (int k = 0; k < passes; ++k) {
            f->objectWork->pos.z = -900.0f;
            Draw(f->display, f);
            Exec(f);
        }
    };
    unseen(10);
    EXPECT_FALSE(Freed(f)) << "ten passes keep it";
    f->objectWork->pos.z = 0.0f;
    Draw(f->display, f);
    unseen(10);
    EXPECT_FALSE(Freed(f)) << "a pass in view started the count again";
    unseen(1);
    EXPECT_TRUE(Freed(f));
    EXPECT_GT(f->objectWork->spare, 250) << "freed with its life left";
}

// Walls: the x- result bounces a burst whose position passed it (surface x
// beyond the position, normal x above 0.9, attribute without 0x1000) back
// to the surface at 0.7 x |vx|; x+ likewise towards -x; z the same way.
TEST_F(Stg30BurstsTest, OnlyFirmSteepWallsBounce) {
    struct Case {
        int dir;  // kLandMinusX ...
        float surfaceOff, normal;
        uint32_t attributes;
        bool bounces;
    } cases[] = {
        {kLandMinusX, 5.0f, 1.0f, 0, true},        {kLandMinusX, 5.0f, 0.95f, 0, true},
        {kLandMinusX, 5.0f, 0.9f, 0, false},       {kLandMinusX, 5.0f, 1.0f, 0x1000, false},
        {kLandMinusX, -5.0f, 1.0f, 0, false},      {kLandPlusX, -5.0f, -1.0f, 0, true},
        {kLandPlusX, -5.0f, -0.9f, 0, false},      {kLandPlusX, -5.0f, -1.0f, 0x1001, false},
        {kLandMinusZ, 5.0f, 1.0f, 0x0800, true},   {kLandPlusZ, -5.0f, -1.0f, 0, true},
        {kLandPlusZ, -5.0f, -1.0f, 0x1000, false},
    };
    for (const Case& c : cases) {
        const VxVector at = {100.0f, 1000.0f, 10000.0f};
        Task* b = Burst(at, {1.0f, 0.0f, 0.0f});
        b->objectWork->action = 1;
        BurstWork* w = GetBurstWork(b);
        ASSERT_NE(w, nullptr);
        const bool onX = c.dir == kLandMinusX || c.dir == kLandPlusX;
        // A floor far below, already found; the one wall.
        w->surroundings = {};
        w->surroundings.hits[kLandMinusY].found = 1;
        LandSurfaceHit& wall = w->surroundings.hits[c.dir];
        wall.found = 1;
        wall.attributes = c.attributes;
        wall.value = (onX ? at.x : at.z) + c.surfaceOff;
        (onX ? wall.normal.x : wall.normal.z) = c.normal;
        const float v0 = c.dir == kLandMinusX || c.dir == kLandMinusZ ? -2.0f : 2.0f;
        w->velocity = onX ? VxVector{v0, 0.0f, 0.0f} : VxVector{0.0f, 0.0f, v0};
        Exec(b);
        // Damped (kind 1: 0.996) before it moves.
        const float v = v0 * 0.996f;
        const float pos = onX ? b->objectWork->pos.x : b->objectWork->pos.z;
        const float vel = onX ? w->velocity.x : w->velocity.z;
        const float start = onX ? at.x : at.z;
        if (c.bounces) {
            EXPECT_FLOAT_EQ(pos, start + c.surfaceOff) << c.dir << " " << c.normal << " " << c.attributes;
            EXPECT_FLOAT_EQ(vel, -v * 0.7f) << c.dir;
        } else {
            EXPECT_FLOAT_EQ(pos, start + v) << c.dir << " " << c.normal << " " << c.attributes;
            EXPECT_FLOAT_EQ(vel, v) << c.dir;
        }
        FreeTask(b);
        SweepDeferredFree(1);
    }
}

// Without player 0 the set-up's floor frame is the burst's own point with up
// (0, 1, 0), and the exec frees the burst on its first frame.
TEST_F(Stg30BurstsTest, WithoutPlayerZeroTheBurstTakesItsOwnPointAndGoes) {
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    const VxVector at = {30.0f, 40.0f, 9000.0f};
    Task* b = Burst(at, {0.0f, 0.0f, 0.0f}, 0, {0x1000, 0x2000, 0x3000});
    const BurstWork* w = GetBurstWork(b);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->floor.origin.x, at.x);
    EXPECT_EQ(w->floor.origin.y, at.y);
    EXPECT_EQ(w->floor.origin.z, at.z);
    EXPECT_EQ(w->floor.pitch, 0);
    EXPECT_EQ(w->floor.yaw, 0);
    EXPECT_EQ(BurstCount, 1);
    b->objectWork->action = 1;
    Exec(b);
    EXPECT_TRUE(Freed(b));
    EXPECT_EQ(b->objectWork->pos.y, at.y) << "it did not move";
    SweepDeferredFree(1);
    ExecTaskLevel(2);
    SweepDeferredFree(1);
    EXPECT_EQ(BurstCount, 0);
    // Player 0 back but below z 7500: the same.
    player_.Make(0, {0.0f, 0.0f, 7499.0f});
    Task* c = Burst(at, {0.0f, 0.0f, 0.0f});
    c->objectWork->action = 1;
    Exec(c);
    EXPECT_TRUE(Freed(c));
}

// The blink: with 1 to 29 frames of life left the burst is drawn only on
// frames whose counter has bit 1 clear; more life, or none, always drawn.
TEST_F(Stg30BurstsTest, TheLastTwentyNineLifeFramesBlink) {
    struct Case {
        uint16_t life;
        uint32_t frame;
        bool drawn;
    } cases[] = {
        {29, 1, true}, {29, 2, false}, {29, 3, false}, {29, 4, true}, {1, 6, false},
        {1, 8, true},  {30, 2, true},  {30, 3, true},  {0, 2, true},  {300, 7, true},
    };
    for (const Case& c : cases) {
        Task* b = Burst({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, c.life);
        StageFrameCounter = c.frame;
        const auto frame = Draw(b->display, b);
        const uint32_t centre = At(frame, 0.0f, 0.0f);
        EXPECT_EQ(modeltest::Near(centre, 0xFF0000u, 24), c.drawn) << c.life << " " << c.frame << std::hex << centre;
        if (!c.drawn) {
            EXPECT_EQ(centre, 0u) << c.life << " " << c.frame;
        }
        EXPECT_EQ(At(frame, 0.0f, 1.5f), 0u);
        FreeTask(b);
        SweepDeferredFree(1);
    }
}

// The shade: the body seen from straight above, black, in the burst's 32 x 32
// target (x and z within max(radius / 20, 1) of the burst), then a projected
// light (flags 2) at the burst with range radius + 10. The body here is the
// quad turned level, covering one quarter of the square round the burst.
TEST_F(Stg30BurstsTest, TheShadeIsTheBodyFromAboveInBlack) {
    // Radius 40: half width 2; the quad over x 0.2 .. 1.8, y 0.2 .. 1.8, laid
    // flat by a quarter turn about X.
    modeltest::ColourMeshQuad level(0.2f, 1.8f, 0.2f, 1.8f, 255, 255, 255);
    level.model.center[0] = level.model.center[1] = level.model.center[2] = 0.0f;
    level.model.r = 40.0f;
    node_.node.model = &level.model;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* b = Burst(at, {0.0f, 0.0f, 0.0f}, 0, {0x4000, 0, 0});
    BurstWork* w = GetBurstWork(b);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->shade.texture, nullptr);
    EXPECT_EQ(w->shade.size, 32u);
    ResetPointLights();
    b->preDisplay(b);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].flags, 2u);
    EXPECT_FLOAT_EQ(PointLights[0].range, 50.0f);
    EXPECT_EQ(PointLights[0].position.z, at.z);
    EXPECT_EQ(PointLights[0].matrix, &w->shade.projection);
    auto* target = w->shade.texture;
    ASSERT_EQ(target->width, 32);
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    int quarter[2][2] = {}, other = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint32_t v = 0;
            std::memcpy(&v, target->TexelAddress(r, x, y), 4);
            if (v == 0) continue;
            // Black (the tint's alpha 0xFF x 0xFF / 256 = 0xFE).
            if ((v & 0x00FFFFFFu) == 0 && (v >> 24) >= 0xF0u) ++quarter[y / 16][x / 16];
            else ++other;
        }
    target->Unlock();
    EXPECT_EQ(other, 0) << "black or clear only";
    int covered = 0, full = 0;
    for (auto& row : quarter)
        for (int n : row) {
            covered += n > 0 ? 1 : 0;
            full = n > full ? n : full;
        }
    EXPECT_EQ(covered, 1) << "one quarter only";
    // 0.2 .. 1.8 of 2: about 0.8 x 0.8 of the quarter's 256 texels.
    EXPECT_GT(full, 110);
    EXPECT_LT(full, 220);
    // A blinking frame draws no shade, nor does a fragment out of view.
    b->objectWork->spare = 10;
    StageFrameCounter = 2;
    ResetPointLights();
    b->preDisplay(b);
    EXPECT_EQ(PointLightCount, 0);
    Task* f = Burst({0.0f, 0.0f, -900.0f}, {1.0f, 0.0f, 0.0f}, 300);
    StageFrameCounter = 1;
    ResetPointLights();
    f->preDisplay(f);
    EXPECT_EQ(PointLightCount, 0);
    EXPECT_EQ(TaskSpareWord32(f, 1), 0u) << "the shade pass does not count";
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(BurstCount, 0);
}

}  // namespace
