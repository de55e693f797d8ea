// Stage 3's floating lights: the cloud's start (a count rounded down to tens,
// the points in the ball round the player-camera midpoint, refusals without
// the player or memory), the shared centre and ball routines, the sway's
// three sines, the exec (the points kept in their world places, the drift
// and sway of each group, a point leaving the ball mirrored back in, a jump
// of the centre and a set action leaving the pattern, a time stop, the task
// gone with its player) and, drawn off-screen, the motes as additive sprites
// only in their player's viewport and never where objects are hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg03/light_motes.h"
#include "tests/support/ball_cloud_scene.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"

namespace {

constexpr double kLmTwoPi = 6.283185307179586;

Task gLmCameraTask{};
CameraState gLmCameras[2]{};
ObjectWork gLmPlayers[2]{};

double LmSin(uint64_t product) { return std::sin(double(product % 65536u) * kLmTwoPi / 65536.0); }
double LmSway(uint32_t a) { return 0.15 * LmSin(368ull * a) + 0.1 * LmSin(176ull * a) + 0.25 * LmSin(21ull * a); }
double LmLength(const VxVector& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

// Group g's shift at frame f while time runs, for a centre that stood still:
// the sway (0, |S(u)|, 0) turned about Z by 112 u, then about X by 224 u,
// u = f + 160 g; then d = (s.x, 0.05 + |0.3 s.y| + 0.03 g, s.z).
VxVector LmGroupShift(uint32_t f, int g) {
    const uint64_t u = uint64_t(f) + 160u * uint64_t(g);
    const double s = std::fabs(LmSway(uint32_t(u)));
    const double a = double((112u * u) % 65536u) * kLmTwoPi / 65536.0;
    const double b = double((224u * u) % 65536u) * kLmTwoPi / 65536.0;
    const double x = -s * std::sin(a), y0 = s * std::cos(a);
    const double y = y0 * std::cos(b), z = y0 * std::sin(b);
    return {float(x), float(0.05 + std::fabs(0.3 * y) + 0.03 * g), float(z)};
}

class LightMotesTest : public ::testing::Test {
protected:
    void SetUp() override { world_.SetUp(); }
    void TearDown() override { world_.TearDown(); }
    cloudtest::PlayerCloudWorld world_{gLmPlayers, gLmCameras, gLmCameraTask, LightMoteTexlist};
};

// ---- The start and the shared routines

TEST_F(LightMotesTest, TheCountIsRoundedDownToTensAndThePointsFillTheBall) {
    gLmPlayers[0].pos = {10.0f, 20.0f, 30.0f};
    world_.Cameras({30.0f, 60.0f, -10.0f});
    struct Case {
        int32_t requested, perGroup;
    };
    for (const Case c : {Case{25, 2}, Case{1800, 180}, Case{1000, 100}, Case{9, 0}, Case{-5, 0}}) {
        Task* slot = nullptr;
        Task* t = StartFloatingLights(0, c.requested, &slot);
        ASSERT_NE(t, nullptr) << c.requested;
        EXPECT_EQ(slot, t);
        EXPECT_STREQ(t->name, "HosiExec");
        EXPECT_EQ(t->display3, &LightMoteDisplay);
        const LightMoteWork* w = LightMoteWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->perGroup, c.perGroup) << c.requested;
        EXPECT_EQ(w->ownerSlot, &slot);
        // The centre is the midpoint of the player and its camera.
        EXPECT_EQ(t->objectWork->pos.x, 20.0f);
        EXPECT_EQ(t->objectWork->pos.y, 40.0f);
        EXPECT_EQ(t->objectWork->pos.z, 10.0f);
        EXPECT_EQ(t->objectWork->spare, 0);
        double longest = 0.0, shortest = 1000.0;
        for (int i = 0; i < w->perGroup * 10; ++i) {
            longest = std::max(longest, LmLength(w->points[i]));
            shortest = std::min(shortest, LmLength(w->points[i]));
        }
        EXPECT_LE(longest, 250.0);
        if (c.perGroup >= 100) {
            EXPECT_GT(longest, 240.0) << "spread to the rim";
            EXPECT_LT(shortest, 80.0) << "and inward";
        }
        FreeTask(t);
        EXPECT_EQ(slot, nullptr) << "the destructor clears the slot";
        SweepDeferredFree(1);
    }
}

TEST_F(LightMotesTest, NoCloudWithoutItsPlayerOrMemory) {
    Task* slot = nullptr;
    EXPECT_EQ(StartFloatingLights(1, 20, &slot), nullptr) << "player 1 is absent";
    EXPECT_EQ(StartFloatingLights(9, 20, &slot), nullptr) << "no such player";
    EXPECT_EQ(slot, nullptr);
    // The task, its ObjectWork, the record, the points: each failing in turn.
    for (int32_t allowed = 0; allowed < 4; ++allowed) {
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(StartFloatingLights(0, 20, &slot), nullptr) << allowed;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(slot, nullptr) << allowed;
        SweepDeferredFree(1);
    }
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
    EXPECT_NE(StartFloatingLights(0, 20, nullptr), nullptr) << "no slot is fine";
}

TEST_F(LightMotesTest, TheMidpointIsEachPlayersOwn) {
    VxVector out{};
    gLmPlayers[0].pos = {2.0f, 4.0f, 6.0f};
    gLmPlayers[1].pos = {-10.0f, 0.0f, 100.0f};
    PlayerObjectWorks[1] = &gLmPlayers[1];
    // Without cameras: the player's position.
    EXPECT_EQ(PlayerCameraMidpoint(&out, 1), &out);
    EXPECT_EQ(out.x, -10.0f);
    EXPECT_EQ(out.z, 100.0f);
    const VxVector eye1{10.0f, 20.0f, 0.0f};
    world_.Cameras({0.0f, 0.0f, 0.0f}, &eye1);
    PlayerCameraMidpoint(&out, 1);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 10.0f);
    EXPECT_EQ(out.z, 50.0f);
    PlayerCameraMidpoint(&out, 0);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
    PlayerObjectWorks[1] = nullptr;
    PlayerCameraMidpoint(&out, 1);
    EXPECT_EQ(out.x, 0.0f) << "no player: the origin";
    EXPECT_EQ(out.y, 0.0f);
}

TEST_F(LightMotesTest, ABallPointIsTheFirstCubePointInside) {
    // The generator's own sequence (x = x * 214013 + 2531011, (x >> 16) &
    // 0x7FFF), read three at a time as cube points until one lies inside.
    for (const float radius : {250.0f, 1.0f}) {
        const uint32_t seed = 0xDEAD0CABu;
        uint32_t x = seed;
        auto next = [&x] {
            x = x * 214013u + 2531011u;
            return double((x >> 16) & 0x7FFF) / 32768.0;
        };
        double px = 0, py = 0, pz = 0;
        int draws = 0;
        do {
            px = (next() * 2.0 - 1.0) * radius;
            py = (next() * 2.0 - 1.0) * radius;
            pz = (next() * 2.0 - 1.0) * radius;
            draws += 3;
        } while (px * px + py * py + pz * pz > double(radius) * radius);
        crt::srand(seed);
        VxVector out{};
        EXPECT_EQ(RandomPointInBall(&out, radius), &out);
        EXPECT_NEAR(out.x, px, 1e-3 * radius);
        EXPECT_NEAR(out.y, py, 1e-3 * radius);
        EXPECT_NEAR(out.z, pz, 1e-3 * radius);
        EXPECT_EQ(crt::RandState(), x) << "exactly " << draws << " draws";
    }
}

TEST_F(LightMotesTest, TheSwayIsThreeSines) {
    for (const uint32_t a : {0u, 1u, 45u, 178u, 1000u, 65535u, 123457u})
        EXPECT_NEAR(SumOfThreeSines(a), LmSway(a), 1e-5) << a;
}

// ---- The exec

// A cloud of 20 points (two a group) round the origin with every point at a
// known place.
Task* LmSmallCloud() {
    Task* t = StartFloatingLights(0, 20, nullptr);
    if (t == nullptr) return nullptr;
    LightMoteWork* w = LightMoteWorkOf(t);
    for (int i = 0; i < 20; ++i) w->points[i] = {float(i), -float(i), 2.0f * float(i)};
    return t;
}

TEST_F(LightMotesTest, EachGroupDriftsAndSwaysWhileThePointsKeepTheirWorldPlaces) {
    Task* t = LmSmallCloud();
    ASSERT_NE(t, nullptr);
    LightMoteWork* w = LightMoteWorkOf(t);
    for (const uint32_t frame : {0u, 77u, 5000u}) {
        StageFrameCounter = frame;
        std::vector<VxVector> before(w->points, w->points + 20);
        // The centre moves 3 toward +x: the points take 3 toward -x.
        const float from = t->objectWork->pos.x;
        gLmPlayers[0].pos.x = from + 3.0f;
        t->exec(t);
        EXPECT_EQ(t->objectWork->pos.x, from + 3.0f);
        for (int i = 0; i < 20; ++i) {
            const VxVector d = LmGroupShift(frame, i / 2);
            EXPECT_NEAR(w->points[i].x, before[i].x - 3.0f + d.x, 2e-4) << frame << " " << i;
            EXPECT_NEAR(w->points[i].y, before[i].y + d.y, 2e-4) << frame << " " << i;
            EXPECT_NEAR(w->points[i].z, before[i].z + d.z, 2e-4) << frame << " " << i;
        }
    }
}

TEST_F(LightMotesTest, APointLeavingTheBallIsMirroredBackIn) {
    Task* t = LmSmallCloud();
    ASSERT_NE(t, nullptr);
    LightMoteWork* w = LightMoteWorkOf(t);
    // Time stopped: no drift, no sway: the shift is the centre's step back.
    TimeStopMask = 1;
    w->points[0] = {249.0f, 0.0f, 0.0f};   // leaves: 251 from the centre
    w->points[1] = {-249.0f, 0.0f, 0.0f};  // moves inward
    w->points[2] = {248.0f, 0.0f, 0.0f};   // ends exactly on the rim: stays
    gLmPlayers[0].pos.x = -2.0f;
    t->exec(t);
    EXPECT_EQ(w->points[0].x, 2.0f - 249.0f) << "d - p";
    EXPECT_EQ(w->points[1].x, -247.0f);
    EXPECT_EQ(w->points[2].x, 250.0f);
    EXPECT_EQ(w->points[3].y, -3.0f) << "no drift while time stands";
}

TEST_F(LightMotesTest, AWalkOfManyFramesKeepsEveryPointInTheBall) {
    world_.Cameras({0.0f, 30.0f, 40.0f});
    Task* t = StartFloatingLights(0, 1800, nullptr);
    ASSERT_NE(t, nullptr);
    const LightMoteWork* w = LightMoteWorkOf(t);
    double worst = 0.0;
    for (uint32_t f = 0; f < 600; ++f) {
        StageFrameCounter = f;
        gLmPlayers[0].pos.x += 4.0f;
        gLmPlayers[0].pos.z -= 1.5f;
        gLmCameras[0].eye.x += 4.0f;
        gLmCameras[0].eye.z -= 1.5f;
        t->exec(t);
        for (int i = 0; i < 1800; ++i) worst = std::max(worst, LmLength(w->points[i]));
    }
    // A mirrored point may overshoot the rim by at most its shift squared
    // over the diameter: here well below a hundredth.
    EXPECT_LE(worst, 250.01);
    EXPECT_GT(worst, 249.0);
}

TEST_F(LightMotesTest, AJumpOrASetActionLeavesThePattern) {
    Task* t = LmSmallCloud();
    ASSERT_NE(t, nullptr);
    LightMoteWork* w = LightMoteWorkOf(t);
    const std::vector<VxVector> before(w->points, w->points + 20);
    auto same = [&] {
        for (int i = 0; i < 20; ++i)
            if (w->points[i].x != before[i].x || w->points[i].y != before[i].y || w->points[i].z != before[i].z)
                return false;
        return true;
    };
    gLmPlayers[0].pos = {100.5f, 0.0f, 0.0f};
    t->exec(t);
    EXPECT_TRUE(same()) << "a jump over 100";
    EXPECT_EQ(t->objectWork->pos.x, 100.5f) << "the centre is taken";
    t->objectWork->action = 1;
    gLmPlayers[0].pos.x += 1.0f;
    t->exec(t);
    EXPECT_TRUE(same()) << "a set action";
    EXPECT_EQ(t->objectWork->pos.x, 101.5f);
    t->objectWork->action = 0;
    gLmPlayers[0].pos.x += 1.0f;
    t->exec(t);
    EXPECT_FALSE(same()) << "moving again";
    EXPECT_NEAR(w->points[5].x, before[5].x - 1.0f + LmGroupShift(0, 2).x, 2e-4);
}

TEST_F(LightMotesTest, TheTaskGoesWithItsPlayer) {
    Task* slot = nullptr;
    Task* t = StartFloatingLights(0, 20, &slot);
    ASSERT_NE(t, nullptr);
    PlayerObjectWorks[0] = nullptr;
    t->exec(t);
    SweepDeferredFree(1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---- Drawing

constexpr int32_t kLmTexBase = 96000;

class LightMotesDrawTest : public cloudtest::CloudDrawScene {
protected:
    LightMotesDrawTest()
        : CloudDrawScene(gLmPlayers, gLmCameras, gLmCameraTask, LightMoteTexlist, "lm_motes", "lm_white", 0xFFFFFFFFu,
                         kLmTexBase) {}
    // A cloud of 20 for the player at the origin: only the last group's first
    // point in view (5 in front of the camera), the others behind the eye.
    Task* OneMoteInView(int player) {
        Task* t = StartFloatingLights(player, 20, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        LightMoteWork* w = LightMoteWorkOf(t);
        for (int i = 0; i < 20; ++i) w->points[i] = {0.0f, 0.0f, 50.0f};
        w->points[18] = {0.0f, 0.0f, 0.0f};
        return t;
    }
    uint32_t CentreOn(Task* t, int viewport) { return CloudDrawScene::CentreOn(t, viewport, &Task::display3); }
};

// The grey plus the white texture times 0xD0FF5000 weighted by its alpha
// (0xD0), clamped.
uint32_t LmAddedToGrey() {
    uint32_t want = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t add = ((kLightMoteColour >> s) & 0xFF) * 0xD0u / 255u;
        want |= std::min(0x40u + add, 255u) << s;
    }
    return want;
}

TEST_F(LightMotesDrawTest, EachPlayersMotesShowOnlyInItsViewportAndAreAdded) {
    PlayerObjectWorks[1] = &gLmPlayers[1];
    Task* first = OneMoteInView(0);
    Task* second = OneMoteInView(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    vxFogSettings.enable = 1;
    const uint32_t want = LmAddedToGrey();
    struct Case {
        Task* task;
        int viewport;
        bool shown;
    };
    for (const Case c : {Case{first, 0, true}, Case{first, 1, false}, Case{second, 1, true}, Case{second, 0, false}}) {
        const uint32_t got = CentreOn(c.task, c.viewport);
        EXPECT_TRUE(modeltest::Near(got, c.shown ? want : 0xFF404040u, 6))
            << std::hex << got << " viewport " << c.viewport << " shown " << c.shown;
        EXPECT_EQ(vxFogSettings.enable, 1) << "fog back on";
        if (vxRenderState != nullptr) {
            EXPECT_EQ(vxRenderState->materialB >> 26, 0x94000000u >> 26) << "the plain blend codes after";
        }
    }
}

TEST_F(LightMotesDrawTest, NothingWhereObjectsAreHiddenOrWhileTheActionIsSet) {
    PlayerObjectWorks[1] = &gLmPlayers[1];
    Task* first = OneMoteInView(0);
    Task* second = OneMoteInView(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint32_t grey = 0xFF404040u;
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
        EXPECT_EQ(modeltest::Near(got, grey, 2), !c.shown) << std::hex << got << " hide " << int(c.hide);
    }
    HideObjectsMode = 0;
    first->objectWork->action = 1;
    EXPECT_TRUE(modeltest::Near(CentreOn(first, 0), grey, 2)) << "a set action draws nothing";
    first->objectWork->action = 0;
    LightMoteTexlist = nullptr;
    EXPECT_TRUE(modeltest::Near(CentreOn(first, 0), grey, 2)) << "no texture: nothing";
}

}  // namespace
