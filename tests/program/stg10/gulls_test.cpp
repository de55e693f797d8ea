// Stage 10's gull flocks: the load (one gull for x angle 0, the x angle's low
// byte plus one in general, each gull's target, start, velocity, re-target
// time and wing power drawn in order; out of range nothing), the target picker
// (inside the box, turned by quarter turns), the steering (the turn held to
// 9102 and the bank against it, the climb halved, the dive x 0.7, the level
// hover), a flap of 6 to 17 frames when a gull loses speed, gaining 0.007
// wing power a frame, the glide otherwise, the attitude's steps; 20,000 seeded
// frames of a flock (never above 2.5, targets in the box, re-targets within
// 1,120 frames); the stored angle's cap; the cry (effect 12 at a point of the
// box turned by the flock's yaw, at chance 0.03); and, drawn off-screen, the
// sample gull with its wings at the flap frame, turned by its yaw, a gull
// more than 25 behind the camera plane left out, and the plain box in its
// place without the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/sound/sound.h"
#include "src/stg10/gulls.h"
#include "src/stg10/stg10_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage10_sky.h"

namespace {

// The generator's next numbers as the game reads them (crt::rand / 32768),
// the generator left at `seed`.
std::vector<float> GullDraws(uint32_t seed, int count) {
    crt::srand(seed);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(float(crt::rand()) / 32768.0f);
    crt::srand(seed);
    return out;
}

// The first seed from `from` whose next two numbers pass the test.
template <class Pass>
uint32_t GullSeed(uint32_t from, Pass pass) {
    for (uint32_t s = from;; ++s) {
        const std::vector<float> u = GullDraws(s, 4);
        if (pass(u)) return s;
    }
}

double GullSpeed(const VxVector& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

class GullFlockTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg10DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg10DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    Task* Flock(VxVector scale, int32_t angleX = 0, VxVector at = {0.0f, 50.0f, 0.0f}, int32_t yaw = 0) {
        Task* t = Place(&ObjectGullFlock, at, {angleX, yaw, 0});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
};

// ---- The load

TEST_F(GullFlockTest, TheFlockHasTheXAnglesLowBytePlusOneGulls) {
    struct Case {
        int32_t angleX, gulls;
    };
    for (const Case c : {Case{0x0000, 1}, Case{0x0300, 1}, Case{0x0004, 5}, Case{0x1207, 8}, Case{0x00FF, 256}}) {
        const size_t before = GameBlocksHeld();
        Task* t = Flock({100.0f, 50.0f, 100.0f}, c.angleX);
        ASSERT_NE(t, nullptr);
        const GullFlock* w = GullFlockOf(t);
        ASSERT_NE(w, nullptr) << c.angleX;
        EXPECT_EQ(w->count, c.gulls) << c.angleX;
        EXPECT_EQ(t->exec, &GullFlockExec);
        EXPECT_EQ(t->display, &GullFlockDisplay);
        EXPECT_EQ(t->destructor, &GullFlockDestructor);
        EXPECT_EQ(t->objectWork->collision, nullptr) << "scenery: no collision";
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before) << "the gulls and the record freed";
    }
    // Out of range (player 0 at the origin, the slot's range 410): the task goes.
    Task* far = Flock({100.0f, 50.0f, 100.0f}, 3, {0.0f, 0.0f, 500.0f});
    EXPECT_EQ(far->exec, &FreeTask);
    EXPECT_EQ(GullFlockOf(far), nullptr);
    // Without memory for the gulls the task frees itself and what it had.
    const size_t before = GameBlocksHeld();
    Task* t = Place(&ObjectGullFlock, {0.0f, 0.0f, 0.0f});
    SetAllocationFailureAfter(1);
    t->exec(t);
    SetAllocationFailureAfter(-1);
    EXPECT_FALSE(TaskAlive(t));
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// The load's draws for each gull: the target (y, z, the quarter turn), its
// wing power and re-target time, then the start (x, y, z within 1.25 x the
// box), the velocity (0.2 an axis), 20 more frames and up to 0.1 wing power.
TEST_F(GullFlockTest, EachGullIsSetUpInTheTargetPickersOrder) {
    const VxVector s{120.0f, 40.0f, 120.0f};
    const uint32_t seed = 777u;
    const std::vector<float> u = GullDraws(seed, 2 * 12);
    Task* t = Flock(s, 1);
    ASSERT_NE(t, nullptr);
    const GullFlock* w = GullFlockOf(t);
    for (int i = 0; i < 2; ++i) {
        const Gull& g = w->gulls[i];
        const float* r = &u[size_t(i) * 12];
        const float y = (r[0] - 0.5f) * 2.0f * s.y, across = (r[1] - 0.5f) * 2.0f * 0.95f * s.z;
        // (0, y, across) turned by k quarter turns: x' = z sin a, z' = z cos a.
        const int k = int32_t(r[2] * 16.0f) & 3;
        const float sinA[4] = {0, 1, 0, -1}, cosA[4] = {1, 0, -1, 0};
        EXPECT_NEAR(g.target.x, across * sinA[k], 1e-3) << i;
        EXPECT_NEAR(g.target.y, y, 1e-3) << i;
        EXPECT_NEAR(g.target.z, across * cosA[k], 1e-3) << i;
        EXPECT_EQ(g.retarget, 120 + int32_t(r[4] * 1000.0f) + 20) << i;
        EXPECT_NEAR(g.wingPower, 0.003f + r[3] * 0.003f + r[11] * 0.1f, 1e-6) << i;
        EXPECT_NEAR(g.position.x, (r[5] - 0.5f) * 2.5f * s.x, 1e-3) << i;
        EXPECT_NEAR(g.position.y, (r[6] - 0.5f) * 2.5f * s.y, 1e-3) << i;
        EXPECT_NEAR(g.position.z, (r[7] - 0.5f) * 2.5f * s.z, 1e-3) << i;
        EXPECT_NEAR(g.velocity.x, (r[8] - 0.5f) * 0.4f, 1e-6) << i;
        EXPECT_NEAR(g.velocity.y, (r[9] - 0.5f) * 0.4f, 1e-6) << i;
        EXPECT_NEAR(g.velocity.z, (r[10] - 0.5f) * 0.4f, 1e-6) << i;
        EXPECT_EQ(g.flap, 0);
        EXPECT_EQ(g.flapFrame, 0.0f);
    }
}

// ---- Steering

TEST_F(GullFlockTest, TheSteeringTurnsAtMost9102AndBanksAgainstTheTurn) {
    const double fifty = 9102.0 * kAngleToRadians;
    struct Case {
        VxVector target;
        int32_t roll;
        VxVector push;  // the push added to the velocity, per unit of wing power
    };
    const Case cases[] = {
        // Straight ahead (+z): no turn.
        {{0.0f, 0.0f, 500.0f}, 0, {0.0f, 0.0f, 1.0f}},
        // Due right (+x, heading a quarter turn): held to 9102, banked -9102.
        {{500.0f, 0.0f, 0.0f}, -9102, {float(std::sin(fifty)), 0.0f, float(std::cos(fifty))}},
        // Due left: the other way.
        {{-500.0f, 0.0f, 0.0f}, 9102, {float(-std::sin(fifty)), 0.0f, float(std::cos(fifty))}},
        // Ahead and up 45 degrees: the climb halved.
        {{0.0f, 300.0f, 300.0f}, 0, {0.0f, float(0.5 * std::sqrt(0.5)), float(std::sqrt(0.5))}},
        // Ahead and down: the dive x 0.7.
        {{0.0f, -300.0f, 300.0f}, 0, {0.0f, float(-0.7 * std::sqrt(0.5)), float(std::sqrt(0.5))}},
    };
    for (const Case& c : cases) {
        Gull g{};
        g.velocity = {0.0f, 0.0f, 1.0f};
        g.target = c.target;
        g.wingPower = 0.2f;
        const int32_t roll = SteerGull(&g);
        EXPECT_NEAR(roll, c.roll, 2) << c.target.x << " " << c.target.y;
        EXPECT_NEAR(g.velocity.x, 0.2f * c.push.x, 1e-3) << c.target.x;
        EXPECT_NEAR(g.velocity.y, 0.2f * c.push.y, 1e-3) << c.target.y;
        EXPECT_NEAR(g.velocity.z, 1.0f + 0.2f * c.push.z, 1e-3) << c.target.x;
    }
    // Hovering (no horizontal speed): the push stays level and the bank
    // dies away by 0.97.
    Gull g{};
    g.velocity = {0.0f, 0.5f, 0.0f};
    g.target = {0.0f, 400.0f, 300.0f};
    g.wingPower = 0.1f;
    g.roll = 1000;
    EXPECT_EQ(SteerGull(&g), 970);
    EXPECT_NEAR(g.velocity.y, 0.5f, 1e-6) << "nothing upward";
    EXPECT_NEAR(g.velocity.z, 0.1f, 1e-6);
}

// ---- Flapping and gliding

// A gull moving away from its target (closing by less than 0.2) flaps with
// chance 0.1 for 6 + trunc(12 u) frames (6 to 17), each later frame adding
// 0.007 to its wing power before the 0.965 decay.
TEST_F(GullFlockTest, AGullThatLosesSpeedFlaps6To17Frames) {
    const uint32_t seeds[] = {
        GullSeed(1, [](const std::vector<float>& u) { return u[0] < 0.1f && int32_t(u[1] * 12.0f) == 0; }),
        GullSeed(1, [](const std::vector<float>& u) { return u[0] < 0.1f && int32_t(u[1] * 12.0f) == 11; }),
        GullSeed(1, [](const std::vector<float>& u) { return u[0] < 0.1f && int32_t(u[1] * 12.0f) == 5; }),
    };
    const int32_t lengths[] = {6, 17, 11};
    Task* flock = Flock({100.0f, 50.0f, 100.0f});
    ASSERT_NE(flock, nullptr);
    for (int k = 0; k < 3; ++k) {
        Gull g{};
        g.target = {0.0f, 0.0f, 5000.0f};
        g.velocity = {0.0f, 0.0f, -1.0f};
        g.wingPower = 0.05f;
        g.retarget = 1000;
        crt::srand(seeds[k]);
        StepGull(flock, &g);
        EXPECT_EQ(g.flap, lengths[k]) << seeds[k];
        int gained = 0;
        for (int f = 0; f < 30; ++f) {
            const float before = g.wingPower;
            const int32_t flap = g.flap;
            StepGull(flock, &g);
            if (flap > 0) {
                EXPECT_NEAR(g.wingPower, (before + 0.007f) * 0.965f, 1e-6) << f;
                EXPECT_EQ(g.flap, flap - 1);
                ++gained;
            }
            if (g.flap == 0 && flap > 0) break;
        }
        EXPECT_EQ(gained, lengths[k]);
    }
}

// Closing fast (by 0.2 or more) it glides: no number is drawn, the velocity is
// damped by 0.993, sinks by 0.001 and takes the steering's push.
TEST_F(GullFlockTest, AGullClosingFastGlides) {
    Task* flock = Flock({100.0f, 50.0f, 100.0f});
    ASSERT_NE(flock, nullptr);
    Gull g{};
    g.target = {0.0f, 0.0f, 5000.0f};
    g.velocity = {0.0f, 0.0f, 1.0f};
    g.wingPower = 0.05f;
    g.retarget = 1000;
    const uint32_t state = crt::RandState();
    StepGull(flock, &g);
    EXPECT_EQ(crt::RandState(), state);
    EXPECT_EQ(g.flap, 0);
    EXPECT_NEAR(g.velocity.z, 0.993f + 0.05f, 1e-6);
    EXPECT_NEAR(g.velocity.y, -0.001f, 1e-7);
    EXPECT_NEAR(g.position.z, 0.993f + 0.05f, 1e-6) << "moved by the new velocity";
    EXPECT_NEAR(g.wingPower, 0.05f * 0.965f, 1e-7);
}

// The attitude follows the velocity, each angle at most 1456 a frame, the
// pitch held to 60 degrees.
TEST_F(GullFlockTest, TheAttitudeStepsTowardTheFlight) {
    Task* flock = Flock({100.0f, 50.0f, 100.0f});
    ASSERT_NE(flock, nullptr);
    Gull g{};
    g.target = {5000.0f, 0.0f, 0.0f};
    g.velocity = {1.5f, 0.0f, 0.0f};
    g.wingPower = 0.0f;
    g.retarget = 1000;
    g.yaw = 0;
    g.pitch = 10000;
    StepGull(flock, &g);
    EXPECT_EQ(g.yaw, 1456) << "toward a quarter turn";
    EXPECT_EQ(g.pitch, 10000 - 1456) << "toward level";
    g.velocity = {0.0f, 2.0f, 0.05f};
    g.target = {0.0f, 5000.0f, 0.0f};
    g.pitch = 10000;
    StepGull(flock, &g);
    EXPECT_EQ(g.pitch, 10922) << "held to 60 degrees";
}

// ---- A long flight

// 20,000 frames of a flock of 12 in a box of half sizes (300, 150, 300): no
// gull is faster than 2.5 after a frame, every target lies inside the box,
// and after its first target a gull re-targets within 1,120 frames every time.
TEST_F(GullFlockTest, OverManyFramesTheGullsKeepToTheirBox) {
    const VxVector s{300.0f, 150.0f, 300.0f};
    crt::srand(0xDEAD0CABu);
    Task* t = Flock(s, 11);
    ASSERT_NE(t, nullptr);
    const GullFlock* w = GullFlockOf(t);
    ASSERT_EQ(w->count, 12);
    std::vector<VxVector> targets(12);
    std::vector<int> changed(12, -1), longest(12, 0), retargets(12, 0);
    for (int i = 0; i < 12; ++i) targets[i] = w->gulls[i].target;
    double fastest = 0.0;
    for (int f = 1; f <= 20000; ++f) {
        t->exec(t);
        ASSERT_EQ(GullFlockOf(t), w);
        for (int i = 0; i < 12; ++i) {
            const Gull& g = w->gulls[i];
            fastest = std::max(fastest, GullSpeed(g.velocity));
            EXPECT_LE(std::fabs(g.target.x), s.x) << f;
            EXPECT_LE(std::fabs(g.target.y), s.y) << f;
            EXPECT_LE(std::fabs(g.target.z), s.z) << f;
            const VxVector& old = targets[i];
            if (g.target.x != old.x || g.target.y != old.y || g.target.z != old.z) {
                if (changed[i] >= 0) longest[i] = std::max(longest[i], f - changed[i]);
                changed[i] = f;
                targets[i] = g.target;
                ++retargets[i];
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_LE(fastest, 2.5 + 1e-4);
    EXPECT_GT(fastest, 1.0) << "they do fly";
    for (int i = 0; i < 12; ++i) {
        EXPECT_LE(longest[i], 1120) << i;
        EXPECT_GT(retargets[i], 17) << i;
        EXPECT_LE(20000 - changed[i], 1120) << i;
    }
}

// ---- The exec

TEST_F(GullFlockTest, TheStoredAngleIsCutToItsLowByteAndAtMost20) {
    Task* t = Flock({100.0f, 50.0f, 100.0f}, 0x0034);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(GullFlockOf(t)->count, 0x35);
    t->exec(t);
    EXPECT_EQ(t->objectWork->ang.x, 20);
    EXPECT_EQ(GullFlockOf(t)->count, 0x35) << "the count stays";
    Task* small = Flock({100.0f, 50.0f, 100.0f}, 0x0105);
    small->exec(small);
    EXPECT_EQ(small->objectWork->ang.x, 5);
}

class GullCryTest : public GullFlockTest {
protected:
    void SetUp() override {
        GullFlockTest::SetUp();
        if (HasFatalFailure()) return;
        sound_.Start({0});
        SoundListeners[0] = {0.0f, 50.0f, 0.0f};
    }
    void TearDown() override {
        sound_.Stop();
        GullFlockTest::TearDown();
    }
    static int CriesPlaying() {
        int n = 0;
        for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == 12 ? 1 : 0;
        return n;
    }
    soundtest::PlainSoundTables sound_;
};

// With the frame's first number below 0.03 the flock cries: effect 12 at the
// point of its box the next three numbers give (u(+-1) x the half sizes),
// turned by the flock's yaw (a quarter turn: x' = z, z' = -x).
TEST_F(GullCryTest, TheFlockCriesAtAPointOfItsBoxTurnedByItsYaw) {
    const VxVector s{100.0f, 30.0f, 60.0f};
    const VxVector origin{10.0f, 50.0f, -20.0f};
    Task* t = Flock(s, 0, origin, 0x4000);
    ASSERT_NE(t, nullptr);
    const uint32_t seed = GullSeed(100, [](const std::vector<float>& u) { return u[0] < 0.03f; });
    const std::vector<float> u = GullDraws(seed, 4);
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);
    const float x = (u[1] - 0.5f) * 2.0f * s.x, y = (u[2] - 0.5f) * 2.0f * s.y, z = (u[3] - 0.5f) * 2.0f * s.z;
    const SoundChannel* cry = nullptr;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == 12) cry = &c;
    ASSERT_NE(cry, nullptr);
    EXPECT_NEAR(cry->position.x, origin.x + z, 1e-3);
    EXPECT_NEAR(cry->position.y, origin.y + y, 1e-3);
    EXPECT_NEAR(cry->position.z, origin.z - x, 1e-3);
    EXPECT_EQ(cry->owner, SoundOwnerKey(t->objectWork));
    // A first number of 0.03 or more: no cry.
    StopAllSoundEffects();
    crt::srand(GullSeed(100, [](const std::vector<float>& u) { return u[0] >= 0.03f; }));
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    EXPECT_EQ(CriesPlaying(), 0);
}

TEST_F(GullCryTest, TheFlockCriesAboutThreeFramesInAHundred) {
    crt::srand(31337u);
    Task* t = Flock({100.0f, 30.0f, 100.0f}, 2);
    ASSERT_NE(t, nullptr);
    ResetSoundCallRecord();
    constexpr int kFrames = 20000;
    for (int f = 0; f < kFrames; ++f) t->exec(t);
    const double rate = double(SoundCallCount("PlaySoundEffectAt")) / kFrames;
    EXPECT_NEAR(rate, 0.03, 0.005);
}

// ---- Drawing

class GullDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (auto& o : Stg10DataOverride) o = nullptr;
        tree_ = std::make_unique<testtree::ResourceTree>();
    }
    void TearDown() override {
        if (task_ != nullptr) task_->velocityWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        tree_.reset();
        ModelScene::TearDown();
    }
    void LoadModule(bool withSky) {
        fixture::PeDataModuleBuilder b;
        if (withSky) fixture::AddStage10SkyData(b, {"g0"});
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // A flock task at the origin drawing the one gull of the test.
    void MakeFlock() {
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "KAMOME");
        ASSERT_NE(task_, nullptr);
        flock_ = GullFlock{&gull_, 1};
        task_->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&flock_);
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        vxResetVertexStream();
        GullFlockDisplay(task_);
        return Frame();
    }
    // Whether a pixel within `reach` of where (x, y) at depth 50 lands shows
    // the colour.
    bool Shows(const std::vector<uint8_t>& frame, float x, float y, uint32_t argb, int reach = 3) const {
        int px = 0, py = 0;
        Project(x * 0.1f, y * 0.1f, &px, &py);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (modeltest::Near(Pixel(frame, px + dx, py + dy) & 0xFFFFFFu, argb & 0xFFFFFFu, 10)) return true;
        return false;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    Task* task_ = nullptr;
    Gull gull_{};
    GullFlock flock_{};
};

// The sample gull 50 in front of the camera, its body's middle on the view's
// centre: the body there; a wing's middle up (35 degrees) at frame 0 and
// down (25 degrees) at frame 5 of the wing beat; a quarter turn of its yaw
// lays the body across the view.
TEST_F(GullDrawTest, TheSampleGullFlapsByItsFlapFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadModule(true));
    ASSERT_NO_FATAL_FAILURE(MakeFlock());
    const float h = fixture::kStage10GullBodyHalfHeight;
    gull_.position = {0.0f, -h, -45.0f};
    // Where the middle of the right wing lies at an angle (degrees): its
    // hinge at the body's side, half the span out along the turned wing.
    auto wingMiddle = [&](float degrees, float* x, float* y) {
        const double a = double(degrees) * 3.14159265358979 / 180.0, half = fixture::kStage10GullWingSpan / 2.0;
        *x = float(fixture::kStage10GullBodyHalfWidth + half * std::cos(a));
        *y = float(half * std::sin(a));
    };
    float upX = 0, upY = 0, downX = 0, downY = 0;
    wingMiddle(fixture::kStage10GullWingUp, &upX, &upY);
    wingMiddle(fixture::kStage10GullWingDown, &downX, &downY);
    const uint32_t body = fixture::kStage10GullBodyColour, wing = fixture::kStage10GullWingColour;
    gull_.flapFrame = 0.0f;
    std::vector<uint8_t> frame = Draw();
    EXPECT_TRUE(Shows(frame, 0.0f, 0.0f, body, 0));
    EXPECT_TRUE(Shows(frame, upX, upY, wing)) << "right wing up";
    EXPECT_TRUE(Shows(frame, -upX, upY, wing)) << "left wing up";
    EXPECT_FALSE(Shows(frame, downX, downY, wing));
    gull_.flapFrame = 5.0f;
    frame = Draw();
    EXPECT_TRUE(Shows(frame, downX, downY, wing)) << "right wing down";
    EXPECT_TRUE(Shows(frame, -downX, downY, wing)) << "left wing down";
    EXPECT_FALSE(Shows(frame, upX, upY, wing));
    // Turned a quarter: the body's length lies across the view.
    const float side = fixture::kStage10GullBodyHalfLength * 0.7f;
    EXPECT_FALSE(Shows(frame, side, 0.0f, body, 0));
    gull_.yaw = 0x4000;
    frame = Draw();
    EXPECT_TRUE(Shows(frame, side, 0.0f, body, 0));
    EXPECT_TRUE(Shows(frame, -side, 0.0f, body, 0));
}

// A gull is drawn while it lies at most 25 behind the camera plane (the
// camera stands at z 5 looking toward -z): draw calls at 20 behind, none at 26.
TEST_F(GullDrawTest, AGullFarBehindTheCameraIsNotDrawn) {
    ASSERT_NO_FATAL_FAILURE(LoadModule(true));
    ASSERT_NO_FATAL_FAILURE(MakeFlock());
    struct Case {
        float behind;
        bool drawn;
    };
    for (const Case c :
         {Case{-40.0f, true}, Case{20.0f, true}, Case{24.9f, true}, Case{26.0f, false}, Case{300.0f, false}}) {
        gull_.position = {0.0f, 0.0f, 5.0f + c.behind};
        ClearFrame();
        vxResetVertexStream();
        if (vxStream.count > 0) vxEndPrimitive();
        d3d->ResetCallCounts();
        GullFlockDisplay(task_);
        if (vxStream.count > 0) vxEndPrimitive();
        const D3dCallCounts& n = d3d->CallCounts();
        EXPECT_EQ(n.drawPrimitiveUP + n.drawPrimitive + n.drawIndexedPrimitive > 0, c.drawn) << c.behind;
    }
}

// Without the gull's data a plain box stands in (said once).
TEST_F(GullDrawTest, WithoutTheDataAGullIsAPlainBox) {
    ASSERT_NO_FATAL_FAILURE(LoadModule(false));
    ASSERT_NO_FATAL_FAILURE(MakeFlock());
    gull_.position = {0.0f, -1.0f, -45.0f};
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    stagetest::DebugLines.clear();
    std::vector<uint8_t> frame = Draw();
    frame = Draw();
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_TRUE(Shows(frame, 0.0f, 0.0f, 0xFFF4F4F0u, 0));
    EXPECT_TRUE(Shows(frame, 6.0f, 0.0f, 0xFFF4F4F0u, 0)) << "the box spans 8 either side";
    EXPECT_FALSE(Shows(frame, 10.0f, 0.0f, 0xFFF4F4F0u, 0));
    EXPECT_EQ(stagetest::SaidContaining("stage 10: korvaleStg10Gull is missing"), 1) << "the model's miss said once";
}

}  // namespace
