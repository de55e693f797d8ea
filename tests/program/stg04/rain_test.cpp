// The forest's rain: the start (3,000 or 300 drops, a count's remainder of
// five dropped, every drop in the ball round the player-camera midpoint,
// refusals without the player or memory), the exec (layer k falls 3.0 +
// 0.5 k a frame while the drops keep their world places, a drop leaving the
// ball put on its far side, a jump of the reference point or a set action
// leaving the drops, a time stop in which they follow but do not fall, many
// frames of walking and falling keeping every drop in the ball, the task
// gone with its player) and, drawn off-screen, the streaks added to the
// picture only in their player's viewport and never where objects are
// hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg03/stg04_rain.h"
#include "tests/support/ball_cloud_scene.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"

namespace {

Task gRnCameraTask{};
CameraState gRnCameras[2]{};
ObjectWork gRnPlayers[2]{};

double RnLength(const VxVector& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

class RainTest : public ::testing::Test {
protected:
    void SetUp() override { world_.SetUp(); }
    void TearDown() override { world_.TearDown(); }
    // Every drop of the rain set to `at`.
    static void AllDropsAt(Task* t, VxVector at) {
        RainWork* w = RainWorkOf(t);
        for (int i = 0; i < w->dropsPerLayer * kRainLayers; ++i) w->drops[i] = at;
    }
    cloudtest::PlayerCloudWorld world_{gRnPlayers, gRnCameras, gRnCameraTask, RainTexlist};
};

// ---- The start

TEST_F(RainTest, TheCountLosesItsRemainderAndTheDropsFillTheBall) {
    gRnPlayers[0].pos = {10.0f, 20.0f, 30.0f};
    world_.Cameras({30.0f, 60.0f, -10.0f});
    struct Case {
        int32_t requested, perLayer;
    };
    for (const Case c : {Case{3000, 600}, Case{3001, 600}, Case{300, 60}, Case{4, 0}, Case{-5, 0}}) {
        Task* slot = nullptr;
        Task* t = CreateRain(0, c.requested, &slot);
        ASSERT_NE(t, nullptr) << c.requested;
        EXPECT_EQ(slot, t);
        EXPECT_STREQ(t->name, "AmeExec");
        EXPECT_EQ(t->exec, &AmeExec);
        EXPECT_EQ(t->display4, &RainDisplay);
        const RainWork* w = RainWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->dropsPerLayer, c.perLayer) << c.requested;
        EXPECT_EQ(w->ownerSlot, &slot);
        // The reference point is the midpoint of the player and its camera;
        // the fourth byte the player.
        EXPECT_EQ(t->objectWork->pos.x, 20.0f);
        EXPECT_EQ(t->objectWork->pos.y, 40.0f);
        EXPECT_EQ(t->objectWork->pos.z, 10.0f);
        EXPECT_EQ(t->objectWork->character, 0);
        double longest = 0.0, shortest = 1000.0;
        for (int i = 0; i < w->dropsPerLayer * kRainLayers; ++i) {
            longest = std::max(longest, RnLength(w->drops[i]));
            shortest = std::min(shortest, RnLength(w->drops[i]));
        }
        EXPECT_LE(longest, 200.0);
        if (c.perLayer >= 600) {
            EXPECT_GT(longest, 195.0) << "spread to the rim";
            EXPECT_LT(shortest, 40.0) << "and inward";
        }
        FreeTask(t);
        EXPECT_EQ(slot, nullptr) << "the destructor clears the slot";
        SweepDeferredFree(1);
    }
}

TEST_F(RainTest, NoRainWithoutItsPlayerOrMemory) {
    Task* slot = nullptr;
    EXPECT_EQ(CreateRain(1, 3000, &slot), nullptr) << "player 1 is absent";
    EXPECT_EQ(CreateRain(7, 3000, &slot), nullptr) << "no such player";
    EXPECT_EQ(slot, nullptr);
    // The task, its ObjectWork, the record, the drops: each failing in turn.
    for (int32_t allowed = 0; allowed < 4; ++allowed) {
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(CreateRain(0, 3000, &slot), nullptr) << allowed;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(slot, nullptr) << allowed;
        SweepDeferredFree(1);
    }
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---- The exec

// A still reference point: layer k's drops fall 3.0 + 0.5 k a frame; with the
// player moving the drops take the step backwards (kept in the world).
TEST_F(RainTest, EachLayerFallsItsOwnSpeedWhileTheDropsKeepTheirWorldPlaces) {
    Task* t = CreateRain(0, 3000, nullptr);
    ASSERT_NE(t, nullptr);
    const RainWork* w = RainWorkOf(t);
    struct Case {
        VxVector move;  // the player's step this frame
        bool stopped;   // a time stop
    };
    for (const Case c : {Case{{0.0f, 0.0f, 0.0f}, false}, Case{{4.0f, 0.0f, -2.0f}, false},
                         Case{{0.0f, 6.0f, 0.0f}, false}, Case{{4.0f, 0.0f, -2.0f}, true}}) {
        AllDropsAt(t, {0.0f, 0.0f, 0.0f});
        TimeStopMask = c.stopped ? 1 : 0;
        gRnPlayers[0].pos.x += c.move.x;
        gRnPlayers[0].pos.y += c.move.y;
        gRnPlayers[0].pos.z += c.move.z;
        t->exec(t);
        for (int k = 0; k < kRainLayers; ++k) {
            SCOPED_TRACE(k);
            const float fall = c.stopped ? 0.0f : 3.0f + 0.5f * float(k);
            for (int i : {0, w->dropsPerLayer - 1}) {
                const VxVector& p = w->drops[k * w->dropsPerLayer + i];
                EXPECT_FLOAT_EQ(p.x, -c.move.x);
                EXPECT_FLOAT_EQ(p.y, -c.move.y - fall);
                EXPECT_FLOAT_EQ(p.z, -c.move.z);
            }
        }
        EXPECT_EQ(t->objectWork->pos.x, gRnPlayers[0].pos.x) << "the reference point follows";
        EXPECT_EQ(t->objectWork->pos.y, gRnPlayers[0].pos.y);
    }
}

// A drop whose step would take it out of the ball is put on its far side:
// (step - its offset).
TEST_F(RainTest, ADropLeavingTheBallComesBackOnItsFarSide) {
    Task* t = CreateRain(0, 5, nullptr);
    ASSERT_NE(t, nullptr);
    RainWork* w = RainWorkOf(t);
    ASSERT_EQ(w->dropsPerLayer, 1);
    struct Case {
        VxVector drop, want;  // layer 0 (step (0, -3, 0))
    };
    for (const Case c : {Case{{0.0f, -196.0f, 0.0f}, {0.0f, -199.0f, 0.0f}},  // 199 <= 200: stays
                         Case{{0.0f, -198.0f, 0.0f}, {0.0f, 195.0f, 0.0f}},   // 201: to the top
                         Case{{120.0f, -160.0f, 0.0f}, {-120.0f, 157.0f, 0.0f}}}) {
        w->drops[0] = c.drop;
        t->exec(t);
        EXPECT_FLOAT_EQ(w->drops[0].x, c.want.x);
        EXPECT_FLOAT_EQ(w->drops[0].y, c.want.y);
        EXPECT_FLOAT_EQ(w->drops[0].z, c.want.z);
    }
}

// A reference point that jumps more than 100 in a frame, or a set action,
// leaves the drops as they were; the point is taken all the same.
TEST_F(RainTest, AJumpOrASetActionLeavesTheDrops) {
    Task* t = CreateRain(0, 3000, nullptr);
    ASSERT_NE(t, nullptr);
    const RainWork* w = RainWorkOf(t);
    const std::vector<VxVector> before(w->drops, w->drops + 3000);
    auto same = [&] {
        for (int i = 0; i < 3000; ++i)
            if (w->drops[i].x != before[i].x || w->drops[i].y != before[i].y || w->drops[i].z != before[i].z)
                return false;
        return true;
    };
    gRnPlayers[0].pos.x += 101.0f;
    t->exec(t);
    EXPECT_TRUE(same()) << "a jump";
    EXPECT_EQ(t->objectWork->pos.x, 101.0f);
    // Up 97 plus the fall of 3.0 is exactly 100: still a step.
    gRnPlayers[0].pos.y += 97.0f;
    t->exec(t);
    EXPECT_FALSE(same()) << "a step of 100";
    const std::vector<VxVector> now(w->drops, w->drops + 3000);
    t->objectWork->action = 1;
    gRnPlayers[0].pos.x += 5.0f;
    t->exec(t);
    for (int i = 0; i < 3000; i += 499) EXPECT_EQ(w->drops[i].y, now[i].y) << "a set action";
    EXPECT_EQ(t->objectWork->pos.x, 106.0f);
}

// Walking and falling for many frames (the player running 8 a frame, turning
// round): every drop stays in the ball, and a good share of them wrap.
TEST_F(RainTest, AWalkOfManyFramesKeepsEveryDropInTheBall) {
    world_.Cameras({0.0f, 40.0f, 80.0f});
    Task* t = CreateRain(0, 3000, nullptr);
    ASSERT_NE(t, nullptr);
    const RainWork* w = RainWorkOf(t);
    int wrapped = 0;
    double longest = 0.0;
    for (int f = 0; f < 600; ++f) {
        const double a = f * 0.01;
        gRnPlayers[0].pos.x += float(8.0 * std::cos(a));
        gRnPlayers[0].pos.z += float(8.0 * std::sin(a));
        const float y0 = w->drops[0].y;
        t->exec(t);
        if (w->drops[0].y > y0) ++wrapped;
        for (int i = 0; i < 3000; ++i) longest = std::max(longest, RnLength(w->drops[i]));
    }
    EXPECT_LE(longest, 200.0 + 1e-3);
    EXPECT_GT(wrapped, 0) << "the first drop came back in at least once";
}

TEST_F(RainTest, TheTaskGoesWithItsPlayer) {
    PlayerObjectWorks[1] = &gRnPlayers[1];
    Task* slot = nullptr;
    Task* t = CreateRain(1, 300, &slot);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->character, 1);
    PlayerObjectWorks[1] = nullptr;
    t->exec(t);
    EXPECT_EQ(slot, nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---- Drawing

constexpr int32_t kRnTexBase = 97000;

class RainDrawTest : public cloudtest::CloudDrawScene {
protected:
    RainDrawTest()
        : CloudDrawScene(gRnPlayers, gRnCameras, gRnCameraTask, RainTexlist, "rn_streak", "rn_grey", 0xFF606060u,
                         kRnTexBase) {}
    // Five drops for the player at the origin: layer 2's drop in view (5 in
    // front of the camera), the others behind the eye.
    Task* OneDropInView(int player) {
        Task* t = CreateRain(player, 5, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        RainWork* w = RainWorkOf(t);
        for (int i = 0; i < 5; ++i) w->drops[i] = {0.0f, 0.0f, 50.0f};
        w->drops[2] = {0.0f, 0.0f, 0.0f};
        return t;
    }
    uint32_t CentreOn(Task* t, int viewport) { return CloudDrawScene::CentreOn(t, viewport, &Task::display4); }
};

// The grey background plus the streak's grey texture (added: 0x40 + 0x60).
constexpr uint32_t kRnAdded = 0xFFA0A0A0u;
constexpr uint32_t kRnGrey = 0xFF404040u;

TEST_F(RainDrawTest, EachPlayersRainShowsOnlyInItsViewportAndIsAdded) {
    PlayerObjectWorks[1] = &gRnPlayers[1];
    Task* first = OneDropInView(0);
    Task* second = OneDropInView(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    vxFogSettings.enable = 0;
    struct Case {
        Task* task;
        int viewport;
        bool shown;
    };
    for (const Case c : {Case{first, 0, true}, Case{first, 1, false}, Case{second, 1, true}, Case{second, 0, false}}) {
        const uint32_t got = CentreOn(c.task, c.viewport);
        EXPECT_TRUE(modeltest::Near(got, c.shown ? kRnAdded : kRnGrey, 6))
            << std::hex << got << " viewport " << c.viewport << " shown " << c.shown;
        if (c.shown) {
            EXPECT_EQ(vxFogSettings.enable, 1) << "fog on again after the streaks";
            if (vxRenderState != nullptr) EXPECT_EQ(vxRenderState->materialB >> 26, 0x94000000u >> 26);
        }
    }
}

// The streak is thin (half width 0.05) and as long as |cos(pitch) x 2.3| +
// 0.05: a camera looking straight up or down leaves a dot.
TEST_F(RainDrawTest, TheStreakIsThinAndShortensWithThePitch) {
    Task* t = OneDropInView(0);
    ASSERT_NE(t, nullptr);
    // Half height 2.35 at depth 5: rows well above and below the centre lit.
    const int32_t rowsAway = 40;
    CurrentViewportIndex = 0;
    device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kRnGrey, 1.0f, 0);
    vxResetVertexStream();
    t->display4(t);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240 - rowsAway), kRnAdded, 6));
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240 + rowsAway), kRnAdded, 6));
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320 + 20, 240), kRnGrey, 2)) << "thin";
    // Looking straight up: 0.05 half height, nothing 40 rows away.
    gRnCameras[0].angleX = 0x4000;
    CameraStates[0] = &gRnCameras[0];
    CameraCurrent = 0;
    device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kRnGrey, 1.0f, 0);
    vxResetVertexStream();
    t->display4(t);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240 - rowsAway), kRnGrey, 2));
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240), kRnAdded, 6));
}

TEST_F(RainDrawTest, NothingWhereObjectsAreHiddenOrWhileTheActionIsSet) {
    PlayerObjectWorks[1] = &gRnPlayers[1];
    Task* first = OneDropInView(0);
    Task* second = OneDropInView(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    struct Case {
        uint8_t hide;
        Task* task;
        int viewport;
        bool shown;
    };
    for (const Case c : {Case{1, first, 0, false}, Case{1, second, 1, true}, Case{2, first, 0, true},
                         Case{2, second, 1, false}, Case{3, first, 0, false}, Case{3, second, 1, false}}) {
        HideObjectsMode = c.hide;
        const uint32_t got = CentreOn(c.task, c.viewport);
        EXPECT_EQ(modeltest::Near(got, kRnGrey, 2), !c.shown) << std::hex << got << " hide " << int(c.hide);
    }
    HideObjectsMode = 0;
    first->objectWork->action = 1;
    EXPECT_TRUE(modeltest::Near(CentreOn(first, 0), kRnGrey, 2)) << "a set action draws nothing";
    first->objectWork->action = 0;
    RainTexlist = nullptr;
    EXPECT_TRUE(modeltest::Near(CentreOn(first, 0), kRnGrey, 2)) << "no texture: nothing";
}

}  // namespace
