// The shaft's water debris with stand-in players: the mote counts of the
// streams and upstreams from their scales (held to 1..4,096 in double
// precision), the stream's push falling to 0 at 1.5 lengths, the upstream's
// column and cone (the object's height in the cone's ratio, a divisor at 0
// outside) with its entry vibration, the debris children freed with their
// parents and their slots cleared, the drifting cloud that stays within 100
// of the view and freezes hidden, and, by pixels, the cloud's and a
// stream's motes as additive squares of their half sizes in 0xff809050.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/water_debris.h"
#include "tests/support/effect_scene.h"
#include "tests/support/moving_players.h"
#include "tests/support/player_slots.h"

namespace {

class Stg38StreamsTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        SetAllocationFailureAfter(-1);
        held_ = GameBlocksHeld();
        slots_.Take(true, false);
        savedFrame_ = GlobalFrameCounter;
        savedStageFrame_ = StageFrameCounter;
        savedCamera_ = CameraStates[0];
        GlobalFrameCounter = 0;
        StageFrameCounter = 0;
        CameraStates[0] = nullptr;
        WaterMoteTexlist = nullptr;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeEverything();
        WaterMoteTexlist = nullptr;
        GlobalFrameCounter = savedFrame_;
        StageFrameCounter = savedStageFrame_;
        CameraStates[0] = savedCamera_;
        slots_.Restore();
        EXPECT_EQ(GameBlocksHeld(), held_);
        EffectDrawScene::TearDown();
    }

    Task* MakePlayer(VxVector pos, uint8_t action = 0) { return players_.Make(0, pos, action); }
    static PlayerVelocity* Velocity() { return PlayerVelocityOf(PlayerVelocityWorks[0]); }
    static void FreeEverything() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
    }
    // A current kept loaded (its reach is tested, not its range), loaded once.
    Task* MakeCurrent(TaskCallback load, VxVector at, VxVector scale, VxAngle3 ang) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "current");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang = ang;
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotKeepLoaded;
        t->setEntry = &slot_;
        t->exec(t);
        return t;
    }
    Task* MakeStream(VxVector at, int32_t direction, float radius, float length) {
        return MakeCurrent(&ObjectStream, at, {radius, length, 0}, {0, direction, 0});
    }
    Task* MakeUpstream(VxVector at, float base, float height, float top) {
        return MakeCurrent(&ObjectUpstream, at, {base, height, top}, {0, 0, 0});
    }
    void CameraAt(VxVector eye) {
        camera_ = CameraState{};
        camera_.eye = eye;
        CameraStates[0] = &camera_;
    }
    static int Vibrations(int32_t strength) {
        int n = 0;
        for (const VibrateCall& c : VibrateCallRecord())
            if (c.player == 0 && c.strength == strength) ++n;
        return n;
    }

    size_t held_ = 0;
    sampletest::PlayerSlotsAside slots_;
    stagetest::MovingPlayers players_;
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    uint32_t savedFrame_ = 0, savedStageFrame_ = 0;
    SetObjectSlot slot_{};
};

// ---- Mote counts ----

// A stream of radius 40 and length 200 holds 200 / 10 x 4^2 x 0.9 = 288
// motes, one of 5 by 5 one; an upstream's count comes from its top radius:
// 100 / 10 x 2^2 x 0.5 = 20. Broken and huge scales are held to 1..4,096.
TEST_F(Stg38StreamsTest, MoteCountsComeFromTheScalesHeldToOneToFourThousand) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool up;
        float radius, length;
        int32_t motes;
    } const cases[] = {
        {false, 40, 200, 288}, {false, 5, 5, 1},       {false, 1e6f, 1e6f, 4096}, {false, nan, 200, 1},
        {false, -40, -200, 1}, {false, inf, 10, 4096}, {true, 20, 100, 20},       {true, 1e5f, 1e5f, 4096},
        {true, 0, 100, 1},     {true, 60, 300, 540},
    };
    MakePlayer({1000, 1000, 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.up ? "up " : "stream ") << c.radius << " " << c.length);
        Task* t = c.up ? MakeUpstream({0, 0, 0}, 50, c.length, c.radius) : MakeStream({0, 0, 0}, 0, c.radius, c.length);
        ASSERT_NE(t, nullptr);
        Task* debris = CurrentDebrisOf(t);
        ASSERT_NE(debris, nullptr);
        EXPECT_EQ(debris->parent, t);
        ASSERT_NE(MoteCloudOf(debris), nullptr);
        EXPECT_EQ(MoteCloudOf(debris)->count, c.motes);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Without player 0 no debris is made, and nothing is pushed.
TEST_F(Stg38StreamsTest, WithoutPlayerZeroThereIsNoDebris) {
    Task* s = MakeStream({0, 0, 0}, 0, 40, 200);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CurrentDebrisOf(s), nullptr);
    s->exec(s);
    Task* u = MakeUpstream({0, 0, 0}, 40, 200, 40);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(CurrentDebrisOf(u), nullptr);
    u->exec(u);
    EXPECT_EQ(water_debris::StartMizugomi(nullptr), nullptr);
}

// ---- The stream's push ----

// A stream along -z (Y angle 0), radius 40, length 200. At frame 0 the pulse
// is 1 ((cos 0 + 1) x 0.125 + 0.75), at frame 32 (half a turn) 0.75; the
// falloff (1.5 - h / 200) x 0.3 is 0.45 at the object and 0 at h = 300.
TEST_F(Stg38StreamsTest, ThePushFallsFromPointFourFiveAtTheObjectToZeroAtOneAndAHalfLengths) {
    EXPECT_NEAR(StreamStrengthAt(0, 0, 200), 0.45f, 1e-6f);
    EXPECT_NEAR(StreamStrengthAt(32, 0, 200), 0.3375f, 1e-6f);
    EXPECT_NEAR(StreamStrengthAt(0, 300, 200), 0.0f, 1e-6f);
    EXPECT_NEAR(StreamStrengthAt(32, 300, 200), 0.0f, 1e-6f);
    // A player 100 down the stream at frame 16 (a quarter turn: pulse 0.875):
    // s = 0.875 x (1.5 - 0.5) x 0.3 = 0.2625 along -z, and the lift 0.067.
    GlobalFrameCounter = 16;
    MakePlayer({0, 0, -100});
    Task* s = MakeStream({0, 0, 0}, 0, 40, 200);
    ASSERT_NE(s, nullptr);
    Velocity()->push = {0, 0, 0};
    s->exec(s);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 8);
    EXPECT_NEAR(Velocity()->push.z, -0.2625f, 1e-5f);
    EXPECT_NEAR(Velocity()->push.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Velocity()->push.y, 0.067f, 1e-6f);
    // The stream adds every frame.
    s->exec(s);
    EXPECT_NEAR(Velocity()->push.z, -0.525f, 1e-5f);
    // Outside (beside the axis by more than the radius, or behind the origin)
    // nothing is added.
    const struct {
        VxVector at;
        bool inside;
    } cases[] = {{{0, 0, -199}, true},   {{0, 0, 1}, false},    {{41, 0, -100}, false},
                 {{0, 41, -100}, false}, {{0, 0, -201}, false}, {{30, 20, -100}, true}};
    for (const auto& c : cases) {
        PlayerObjectWorks[0]->pos = c.at;
        EXPECT_EQ(InsideStream(s), c.inside ? 1 : 0) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
}

// ---- The upstream ----

// A cone of base radius 100 narrowing to 50 over 200, placed at height 100:
// K = 100 x 200 / 50 = 400; with the object's height in the ratio its radius
// at height y is 100 x (500 - y) / 500: 80 at its base, 40 at 300. Placed at
// -400 the divisor Y + K is 0: nobody is inside, even on the axis; the same
// place with equal radii is a column.
TEST_F(Stg38StreamsTest, TheConeKeepsTheAbsoluteHeightRatioAndAZeroDivisorIsOutside) {
    struct Case {
        float y;
        float top;
        VxVector at;
        bool inside;
    } const cases[] = {
        {100, 50, {79.9f, 100, 0}, true},  {100, 50, {0, 100, 80.1f}, false}, {100, 50, {39.9f, 300, 0}, true},
        {100, 50, {40.1f, 300, 0}, false}, {100, 50, {0, 97.99f, 0}, false},  {100, 50, {0, 302, 0}, true},
        {-400, 50, {0, -350, 0}, false},   {-400, 100, {0, -350, 0}, true},   {-400, 100, {99.9f, -300, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.top << " " << c.at.x << " " << c.at.y << " " << c.at.z);
        MakePlayer(c.at);
        Task* u = MakeUpstream({0, c.y, 0}, 100, 200, c.top);
        ASSERT_NE(u, nullptr);
        Velocity()->push = {0, 0, 0};
        PlayerObjectWorks[0]->nextAction = 0;
        u->exec(u);
        EXPECT_EQ(u->objectWork->ang.z, c.inside ? 1 : 0);
        EXPECT_EQ(Velocity()->push.y > 0.0f, c.inside);
        FreeEverything();
    }
}

// Entering vibrates player 0 once with strength 6; staying does not; leaving
// and coming back does. A column lifts straight up by
// ((cos 0 + 1) x 0.25 + 0.5) x (1.5 - 50 / 200) x 0.175 = 0.21875 at frame 0.
TEST_F(Stg38StreamsTest, EnteringAnUpstreamVibratesOnceWithStrengthSix) {
    MakePlayer({0, 50, 0});
    Task* u = MakeUpstream({0, 0, 0}, 40, 200, 40);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(Vibrations(kUpstreamVibrateStrength), 0);
    Velocity()->push = {0, 0, 0};
    u->exec(u);
    EXPECT_EQ(Vibrations(kUpstreamVibrateStrength), 1);
    EXPECT_NEAR(Velocity()->push.y, 0.21875f, 1e-5f);
    EXPECT_NEAR(Velocity()->push.x, 0.0f, 1e-6f);
    for (int i = 0; i < 10; ++i) u->exec(u);
    EXPECT_EQ(Vibrations(kUpstreamVibrateStrength), 1);
    PlayerObjectWorks[0]->pos = {60, 50, 0};
    u->exec(u);
    EXPECT_EQ(u->objectWork->ang.z, 0);
    PlayerObjectWorks[0]->pos = {0, 50, 0};
    u->exec(u);
    EXPECT_EQ(Vibrations(kUpstreamVibrateStrength), 2);
}

// ---- The debris ----

// A stream's motes travel 1 to 2 a frame downstream and come back to the
// start plane past the length; an upstream's rise 0.6 to 1.2 and restart at
// 0 past the height. Freeing the parent frees the child with all it holds
// and clears the parent's slot.
TEST_F(Stg38StreamsTest, DebrisStaysInItsCurrentAndGoesWithItsParent) {
    crt::srand(38);
    const size_t before = GameBlocksHeld();
    MakePlayer({1000, 1000, 1000});
    const size_t withPlayer = GameBlocksHeld();
    (void)before;
    Task* s = MakeStream({0, 0, 0}, 0, 40, 200);
    Task* u = MakeUpstream({0, 0, 0}, 40, 100, 40);
    Task* sd = CurrentDebrisOf(s);
    Task* ud = CurrentDebrisOf(u);
    ASSERT_NE(sd, nullptr);
    ASSERT_NE(ud, nullptr);
    MoteCloud* sw = MoteCloudOf(sd);
    MoteCloud* uw = MoteCloudOf(ud);
    ASSERT_NE(sw->along, nullptr);
    EXPECT_EQ(uw->along, nullptr);
    EXPECT_FLOAT_EQ(sw->halfSize, 0.15f);
    bool back = false, restarted = false;
    for (int step = 0; step < 600; ++step) {
        std::vector<float> was(size_t(uw->count));
        for (int i = 0; i < uw->count; ++i) was[size_t(i)] = uw->motes[i].y;
        sd->exec(sd);
        ud->exec(ud);
        for (int i = 0; i < sw->count; ++i) {
            // Along -z the place is the along-value.
            ASSERT_NEAR(sw->motes[i].z, sw->along[i], 0.05f) << step;
            ASSERT_LE(sw->along[i], 0.0f);
            ASSERT_GE(sw->along[i], -(200.0f + 25.0f + 2.0f));
            ASSERT_LE(std::hypot(sw->motes[i].x, sw->motes[i].y), 32.0f + 1e-3f);
            if (sw->along[i] == 0.0f) back = true;
        }
        for (int i = 0; i < uw->count; ++i) {
            const float y = uw->motes[i].y;
            ASSERT_LE(std::hypot(uw->motes[i].x, uw->motes[i].z), 32.0f + 1e-3f);
            if (y == 0.0f) {
                ASSERT_GT(was[size_t(i)] + 1.2f + 1e-4f, 100.0f) << step;
                restarted = true;
            } else {
                ASSERT_GE(y - was[size_t(i)], 0.6f - 1e-4f);
                ASSERT_LE(y - was[size_t(i)], 1.2f + 1e-4f);
            }
        }
    }
    EXPECT_TRUE(back);
    EXPECT_TRUE(restarted);
    // Paused, nothing moves.
    PauseOwner = 1;
    const VxVector first = sw->motes[0];
    sd->exec(sd);
    PauseOwner = 0;
    EXPECT_EQ(sw->motes[0].z, first.z);
    FreeTask(s);
    FreeTask(u);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), withPlayer) << "the debris went with its parents";
}

// The debris's destructor clears the slot it was given while the slot still
// holds it (the work slot too), and leaves another task's slot alone.
TEST_F(Stg38StreamsTest, TheDebrisDestructorClearsItsOwnerSlot) {
    MakePlayer({0, 0, 0});
    Task* slot = nullptr;
    Task* cloud = water_debris::StartMizugomi(&slot);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(slot, cloud);
    FreeTask(cloud);
    SweepDeferredFree(1);
    EXPECT_EQ(slot, nullptr);
    Task* other = reinterpret_cast<Task*>(&slot_);
    Task* again = water_debris::StartMizugomi(&slot);
    ASSERT_NE(again, nullptr);
    slot = other;
    FreeTask(again);
    SweepDeferredFree(1);
    EXPECT_EQ(slot, other);
}

// ---- The cloud ----

// 1,270 motes start within 100 of the midpoint of player 0 and the camera
// (the service's point) and stay within it as the view moves and the water
// drifts; hidden (mode byte 1) the centre follows and the motes stay put.
TEST_F(Stg38StreamsTest, TheCloudKeepsItsMotesWithinAHundredOfTheViewAndFreezesHidden) {
    crt::srand(1270);
    MakePlayer({0, 0, 0});
    CameraAt({0, 40, 60});
    Task* slot = nullptr;
    Task* cloud = water_debris::StartMizugomi(&slot);
    ASSERT_NE(cloud, nullptr);
    EXPECT_STREQ(cloud->name, "MizugomiExec");
    MoteCloud* w = MoteCloudOf(cloud);
    ASSERT_EQ(w->count, 1270);
    EXPECT_FLOAT_EQ(w->halfSize, 0.075f);
    VxVector mid{};
    GetPlayerCameraMidpoint(&mid);
    EXPECT_FLOAT_EQ(cloud->objectWork->pos.x, mid.x);
    EXPECT_FLOAT_EQ(cloud->objectWork->pos.y, mid.y);
    EXPECT_FLOAT_EQ(cloud->objectWork->pos.z, mid.z);
    bool moved = false;
    for (int step = 0; step < 300; ++step) {
        StageFrameCounter = uint32_t(step);
        PlayerObjectWorks[0]->pos.x += 1.5f;
        const VxVector m0 = w->motes[0];
        cloud->exec(cloud);
        if (w->motes[0].x != m0.x) moved = true;
        for (int i = 0; i < w->count; ++i) {
            const VxVector& m = w->motes[i];
            ASSERT_LE(m.x * m.x + m.y * m.y + m.z * m.z, 100.0f * 100.0f * (1.0f + 1e-5f)) << step << " " << i;
        }
    }
    EXPECT_TRUE(moved);
    cloud->objectWork->action = 1;
    const std::vector<VxVector> held(w->motes, w->motes + w->count);
    PlayerObjectWorks[0]->pos.x += 10.0f;
    GetPlayerCameraMidpoint(&mid);
    cloud->exec(cloud);
    EXPECT_FLOAT_EQ(cloud->objectWork->pos.x, mid.x);
    for (int i = 0; i < w->count; ++i) ASSERT_EQ(w->motes[i].x, held[size_t(i)].x);
    // Without player 0 the cloud ends and clears its slot.
    PlayerTasks[0] = nullptr;
    cloud->exec(cloud);
    SweepDeferredFree(1);
    EXPECT_EQ(slot, nullptr);
}

// ---- Drawing ----

// One mote of the cloud on the view's axis (the others behind the eye): an
// additive square of the white mote texture in 0xff809050 on the grey, half
// size 0.075 (about 6 pixels at 5 in front); a stream's mote is twice as
// large; hidden, nothing.
TEST_F(Stg38StreamsTest, MotesAreAdditiveSquaresOfTheirHalfSizes) {
    LoadEffectPack("stg38_streams_test", {{"mote", 0xFFFFFFFFu}}, 96100);
    if (HasFatalFailure()) return;
    WaterMoteTexlist = &list_;
    MakePlayer({0, 0, 0});
    CameraAt({0, 0, 0});
    Task* cloud = water_debris::StartMizugomi(nullptr);
    ASSERT_NE(cloud, nullptr);
    MoteCloud* w = MoteCloudOf(cloud);
    for (int i = 0; i < w->count; ++i) w->motes[i] = {0, 0, 50};
    w->motes[0] = {0, 0, 0};
    auto draw = [&](Task* t) {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF202020u, 1.0f, 0);
        vxResetVertexStream();
        t->display3(t);
        return Frame();
    };
    const uint32_t lit = 0xFFA0B070u, grey = 0xFF202020u;
    std::vector<uint8_t> frame = draw(cloud);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), lit, 6)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 3, 240 - 3), lit, 6));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 10, 240), grey, 2)) << std::hex << Pixel(frame, 330, 240);
    EXPECT_EQ(vxFogSettings.enable, 1) << "fog back on after the draw";
    cloud->objectWork->action = 1;
    frame = draw(cloud);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), grey, 2));

    Task* s = MakeStream({0, 0, 0}, 0, 40, 200);
    Task* sd = CurrentDebrisOf(s);
    ASSERT_NE(sd, nullptr);
    MoteCloud* sw = MoteCloudOf(sd);
    for (int i = 0; i < sw->count; ++i) sw->motes[i] = {0, 0, 50};
    sw->motes[0] = {0, 0, 0};
    frame = draw(sd);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 8, 240 - 8), lit, 6)) << std::hex << Pixel(frame, 328, 232);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 20, 240), grey, 2));
}

}  // namespace
