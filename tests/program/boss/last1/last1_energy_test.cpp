// The first final boss's energy balls: the manager reports the kind's charge
// of 88 frames (the charge motion's 88 x 0.0125 = 1.1), its mode, eight
// shots; a released ball leaves the mouth pushed by the kind's speed and
// damped by 0.9 (approaching 9 x the speed: 4.0, 4.5, 5.0), starts its orbit
// beyond 55 from the breath point with the tangential step at radius 200,
// circles toward the player's distance from the centre by at most the turn a
// frame, and fades past the player or near its aim; a high ball (47.0)
// passes over a player in actions 61-64 and 66-68; a contact within 39.0
// (high) or 35.1 (low) throws the player, marks the hurt and the rebuff,
// which stops the manager; the boss waits 120 frames after it; drawn, a ball
// near the camera is lightened, and one beyond 130 horizontally is drawn
// with the constant colour cleared (an earlier colour does not leak).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_energy.h"
#include "src/boss/last1/last1_states.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "support/player_slots.h"
#include "tests/program/boss/last1/last1_body_scene.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"

namespace last1_energy_test {

constexpr double kEnergyPi = 3.14159265358979323846;

double EnergyArenaAngle(const VxVector& p) { return std::atan2(double(p.x), double(p.z - kBL1ArenaCentre.z)); }

class Last1EnergyTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, false);
        WorldFreeze = 0;
        BL1RebuffFlag = 0;
        for (VxVector& p : BL1NodePoints) p = {0.0f, 0.0f, 0.0f};
        // The head point behind, the breath point in front at the centre:
        // balls leave along +z.
        BL1NodePoints[5] = {0.0f, 40.0f, -100.0f};
        BL1NodePoints[7] = {0.0f, 40.0f, 0.0f};
        mouth_ = {0.0f, 40.0f, -20.0f};
        player_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        work_ = PlayerWork{};
        player_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        player_->objectWork->action = 1;
        player_->objectWork->pos = {0.0f, 10.0f, -300.0f};
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = player_->velocityWork;
        boss_ = CreateTask(2, EmptyFunction, "boss");
        ASSERT_NE(boss_, nullptr);
        held_ = GameBlocksHeld();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        aside_.Restore();
        BL1RebuffFlag = 0;
    }
    Task* Manager(uint8_t kind, int8_t heightChoice = -1, float timer = 0.0f, uint8_t shots = 8,
                  int32_t* charge = nullptr) {
        const BL1EnergyParams p = {shots, heightChoice, kind, &mouth_, &BL1NodePoints[1], 2.0f, timer, 8.0f, 17.0f};
        return CreateBL1EnergyManager(boss_, &p, charge);
    }
    static void Step() {
        for (int level = 1; level <= 5; ++level) ExecTaskLevel(level);
        SweepDeferredFree(0);
    }
    static ObjectWork* O(Task* t) { return t->objectWork; }

    sampletest::PlayerSlotsAside aside_;
    Task* player_ = nullptr;
    Task* boss_ = nullptr;
    PlayerWork work_{};
    VxVector mouth_{};
    size_t held_ = 0;
};

TEST_F(Last1EnergyTest, TheManagerReportsTheChargeItsModeAndEightShots) {
    struct Case {
        uint8_t kind;
        int8_t heightChoice;
        float timer;
        uint8_t mode;
    };
    const Case cases[] = {{0, -1, 0.0f, 2}, {1, -1, 0.0f, 2}, {2, -1, 0.0f, 2}, {0, 0, 0.0f, 1}, {2, -1, 3.0f, 0}};
    for (const Case& c : cases) {
        int32_t charge = 0;
        Task* m = Manager(c.kind, c.heightChoice, c.timer, 8, &charge);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(charge, 88);
        EXPECT_FLOAT_EQ(float(charge) * 0.0125f, 1.1f);
        EXPECT_EQ(BL1EnergyManagerOf(m)->mode, c.mode);
        EXPECT_EQ(O(m)->action, kBL1EnergyWait);
        EXPECT_EQ(O(m)->kind, 99);
        EXPECT_EQ(BL1EnergyShotsLeft(m), 8);
        FreeTask(m);
    }
    EXPECT_EQ(BL1EnergyShotsLeft(nullptr), -1);
    Task* unlimited = Manager(0, -1, 0.0f, 0);
    EXPECT_EQ(BL1EnergyShotsLeft(unlimited), 0xff);
    // Eight loads use the shots; then the boss's manager goes to its end state.
    Task* m = Manager(1);
    for (int i = 0; i < 8; ++i) BL1EnergyLoad(m);
    EXPECT_EQ(BL1EnergyShotsLeft(m), 0);
    EXPECT_EQ(BL1EnergyLiveBalls(m), 8);
    Step();
    EXPECT_EQ(O(m)->action, kBL1EnergyEnd);
    EXPECT_EQ(O(m)->spare, 180);
    FreeTask(m);
    FreeTask(unlimited);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
}

TEST_F(Last1EnergyTest, ALeavingBallApproachesNineTimesTheKindsSpeed) {
    const float speeds[3] = {4.0f, 4.5f, 5.0f};
    for (uint8_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(int(kind));
        Task* m = Manager(kind);
        BL1EnergyLoad(m);
        Task* ball = m->child;
        ASSERT_NE(ball, nullptr);
        Step();  // held: at the mouth + (0, 10, 0)
        EXPECT_FLOAT_EQ(O(ball)->pos.z, -20.0f);
        EXPECT_FLOAT_EQ(O(ball)->pos.y, 50.0f);
        BL1EnergyFire(m);
        Step();  // released
        EXPECT_EQ(O(ball)->action, kBL1BallLeaving);
        double v = 0.0, z = -20.0;
        for (int frame = 1; frame <= 80; ++frame) {
            // The breath point kept 10 ahead of the ball (the head point 100
            // behind it): the ball goes on leaving along +z.
            BL1NodePoints[7] = {0.0f, 40.0f, O(ball)->pos.z + 10.0f};
            BL1NodePoints[5] = {0.0f, 40.0f, O(ball)->pos.z - 90.0f};
            Step();
            const double u = v + speeds[kind];
            z += u;
            v = 0.9 * u;
            ASSERT_NEAR(O(ball)->pos.z, z, 1e-3 * std::fabs(z) + 1e-3) << frame;
        }
        const float vz = GetMoveWork(ball)->velocity.z;
        EXPECT_NEAR(vz, 9.0f * speeds[kind], 0.001f * 9.0f * speeds[kind]);
        EXPECT_FLOAT_EQ(O(ball)->pos.x, 0.0f);
        // It has reached its cruise height and stays there.
        const float cruise = BL1EnergyBallOf(ball)->aim.y;
        EXPECT_TRUE(cruise == kBL1BallLowHeight || cruise == kBL1BallHighHeight);
        EXPECT_FLOAT_EQ(O(ball)->pos.y, cruise);
        FreeTask(m);
        BL1NodePoints[5] = {0.0f, 40.0f, -100.0f};
        BL1NodePoints[7] = {0.0f, 40.0f, 0.0f};
    }
    // With the breath point standing, the ball starts its orbit on the first
    // frame it is beyond 55 from it: the same motion, 55 ahead of (0, 40, 0).
    Task* m = Manager(0);
    BL1EnergyLoad(m);
    Task* ball = m->child;
    BL1EnergyFire(m);
    Step();
    double v = 0.0, z = -20.0;
    int expected = 0;
    while (std::fabs(z) <= 55.0) {
        const double u = v + 4.0;
        z += u;
        v = 0.9 * u;
        ++expected;
    }
    int frames = 0;
    while (O(ball)->action == kBL1BallLeaving && frames < 50) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(O(ball)->action, kBL1BallOrbiting);
    FreeTask(m);
}

TEST_F(Last1EnergyTest, AnOrbitBeginsBeyond55AndFollowsThePlayersDistanceByTheTurnAFrame) {
    const uint8_t kind = 2;
    const double turn = 1.75;
    // The aim behind the boss: no fade on the way.
    BL1NodePoints[1] = {0.0f, 40.0f, -300.0f};
    Task* m = Manager(kind);
    BL1EnergyLoad(m);
    Task* ball = m->child;
    BL1EnergyFire(m);
    // The player far round the ring, 300 from the centre.
    O(player_)->pos = {-212.13f, 10.0f, -212.13f};
    int leaving = 0;
    while (O(ball)->action != kBL1BallOrbiting && leaving < 40) {
        Step();
        ++leaving;
    }
    ASSERT_EQ(O(ball)->action, kBL1BallOrbiting);
    // The first frame past 55 from the breath point (0, 40, 0).
    EXPECT_GT(std::hypot(O(ball)->pos.x, O(ball)->pos.z), 55.0f);
    // The step: Q = the position scaled to 200 about the centre; the tangent
    // at the arena angle of Q + 90 degrees; the angle from Q to Q + turn x
    // (sin t, 0, cos t).
    const VxVector p = O(ball)->pos;
    const double len = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    const double qx = p.x * 200.0 / len, qz = p.z * 200.0 / len;  // the centre's x and z are 0
    const double t = std::atan2(qx, qz) + kEnergyPi / 2.0;
    const double rx = qx + turn * std::sin(t), rz = qz + turn * std::cos(t);
    const double step = (std::atan2(rx, rz) - std::atan2(qx, qz)) * 65536.0 / (2.0 * kEnergyPi);
    EXPECT_NEAR(BL1EnergyBallOf(ball)->angularStep, step, 1.5);
    EXPECT_GT(BL1EnergyBallOf(ball)->angularStep, 0) << "the left side turns the arena angle up";
    // Each frame: the angle moves by trunc(step x factor / turn), the factor
    // from turn toward twice the turn; the radius grows by the turn toward
    // the player's distance.
    double factor = turn;
    const int32_t s = BL1EnergyBallOf(ball)->angularStep;
    for (int frame = 0; frame < 6; ++frame) {
        const double a0 = EnergyArenaAngle(O(ball)->pos);
        const double r0 = std::hypot(O(ball)->pos.x, O(ball)->pos.z);
        const double y0 = O(ball)->pos.y;
        const double vy = GetMoveWork(ball)->velocity.y;
        const double cruise = BL1EnergyBallOf(ball)->aim.y;
        Step();
        ASSERT_EQ(O(ball)->action, kBL1BallOrbiting);
        const double turned = std::trunc(double(s) * factor / turn);
        double da = (EnergyArenaAngle(O(ball)->pos) - a0) * 65536.0 / (2.0 * kEnergyPi);
        EXPECT_NEAR(da, turned, 2.0) << frame;
        EXPECT_NEAR(std::hypot(O(ball)->pos.x, O(ball)->pos.z), r0 + turn, 0.01) << frame;
        // The height speed once (no integration step while orbiting), stopped
        // at the cruise height.
        const double y1 = vy < 0.0 ? std::fmax(y0 + vy, cruise) : vy > 0.0 ? std::fmin(y0 + vy, cruise) : y0;
        EXPECT_FLOAT_EQ(O(ball)->pos.y, float(y1));
        factor = factor * 0.5 + turn;
    }
    FreeTask(m);
}

TEST_F(Last1EnergyTest, AnOrbitingBallFadesPastThePlayerOrNearItsAimAndThenEnds) {
    struct Case {
        const char* name;
        VxVector player;
        VxVector aim;
    };
    // The ball orbits from arena angle ~0 toward larger angles (left side).
    const Case cases[] = {
        // The player just behind the ball's course start: the ball is past
        // it from the first frames on (angle gap from body point 0 larger).
        {"past the player", {-8.0f, 10.0f, 150.0f}, {0.0f, 0.0f, -300.0f}},
        // The aim a few degrees ahead on the course.
        {"near its aim", {0.0f, 10.0f, -300.0f}, {40.0f, 0.0f, 200.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BL1NodePoints[0] = {0.0f, 40.0f, 60.0f};
        BL1NodePoints[1] = c.aim;
        O(player_)->pos = c.player;
        Task* m = Manager(0);
        BL1EnergyLoad(m);
        Task* ball = m->child;
        BL1EnergyFire(m);
        int frames = 0;
        while (O(ball)->action != kBL1BallFading && frames < 200) {
            Step();
            ++frames;
        }
        ASSERT_EQ(O(ball)->action, kBL1BallFading);
        EXPECT_EQ(BL1EnergyBallOf(ball)->fade, 0.0f);
        // From 0.0 by -0.1 a frame to -1.0.
        float f = 0.0f;
        int fading = 0;
        while (f > -1.0f) {
            f -= 0.1f;
            ++fading;
        }
        for (int i = 1; i < fading; ++i) Step();
        EXPECT_EQ(BL1EnergyLiveBalls(m), 1);
        Step();
        EXPECT_EQ(BL1EnergyLiveBalls(m), 0);
        FreeTask(m);
    }
}

TEST_F(Last1EnergyTest, AContactThrowsThePlayerAndAHighBallPassesOverAHop) {
    struct Case {
        int height;  // 0 low, 1 high
        uint8_t action;
        float distance;
        bool contact;
    };
    const Case cases[] = {
        {1, 1, 38.9f, true},   {1, 1, 39.1f, false},  {0, 1, 35.0f, true},  {0, 1, 35.2f, false},
        {1, 61, 10.0f, false}, {1, 64, 10.0f, false}, {1, 65, 10.0f, true}, {1, 66, 10.0f, false},
        {1, 68, 10.0f, false}, {1, 69, 10.0f, true},  {0, 62, 10.0f, true}, {0, 67, 10.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << int(c.action) << " " << c.distance);
        BL1RebuffFlag = 0;
        Task* m = Manager(0);
        Task* ball = CreateBL1EnergyBall(m, c.height);
        ASSERT_NE(ball, nullptr);
        // A held ball stands at the mouth + (0, 10, 0) = (0, 50, -20).
        GetMoveWork(ball)->velocity = {3.0f, 0.0f, 4.0f};
        O(player_)->action = c.action;
        O(player_)->flags = 0;
        O(player_)->pos = {c.distance, 50.0f, -20.0f};
        PlayerVelocityOf(player_->velocityWork)->velocity = {0.0f, 0.0f, 0.0f};
        Step();
        EXPECT_EQ(BL1RebuffFlag, c.contact ? 1 : 0);
        EXPECT_EQ((O(player_)->flags & 0x4) != 0, c.contact);
        const VxVector v = PlayerVelocityOf(player_->velocityWork)->velocity;
        if (c.contact) {
            EXPECT_NEAR(v.x, 2.4f, 1e-5f);
            EXPECT_NEAR(v.y, 1.0f, 1e-5f);
            EXPECT_NEAR(v.z, 3.2f, 1e-5f);
        } else {
            EXPECT_EQ(v.x, 0.0f);
        }
        FreeTask(m);
    }
}

TEST_F(Last1EnergyTest, TheRebuffStopsTheManager) {
    Task* m = Manager(0);
    O(m)->action = kBL1EnergySpawn;
    BL1RebuffFlag = 1;
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(O(m)->action, kBL1EnergySpawn);
    EXPECT_EQ(BL1EnergyLiveBalls(m), 0);
    BL1RebuffFlag = 0;
    Step();
    EXPECT_EQ(O(m)->action, kBL1EnergyWait);
    EXPECT_EQ(BL1EnergyLiveBalls(m), 1);
    EXPECT_EQ(BL1EnergyShotsLeft(m), 7);
    FreeTask(m);
}

TEST_F(Last1EnergyTest, ABallHumsWhereItIsAndFadesItsHumWithIt) {
    soundtest::PlainSoundTables sounds;
    sounds.Start({0});
    Task* m = Manager(0);
    Task* ball = CreateBL1EnergyBall(m, 0);
    ASSERT_NE(ball, nullptr);
    auto hum = [&]() -> const SoundChannel* {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == SoundOwnerKey(ball) && c.effect == kBL1BallEffect)
                return &c;
        return nullptr;
    };
    Step();
    const SoundChannel* c = hum();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->volumeOffset, 60);
    EXPECT_EQ(c->priority, 1);
    EXPECT_LE(c->life, 10);
    EXPECT_FLOAT_EQ(c->position.y, O(ball)->pos.y);
    // Fading from -0.65 (the next frame -0.75): 60 + 120 x -0.75 = -30.
    O(ball)->action = kBL1BallFading;
    BL1EnergyBallOf(ball)->fade = -0.65f;
    Step();
    c = hum();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->volumeOffset, -30);
    FreeTask(m);
    sounds.Stop();
}

// ---- With the boss

class Last1EnergyBossTest : public last1_body_scene::Last1BodyScene {};

TEST_F(Last1EnergyBossTest, ABallsContactPutsTheBossIn120FramesOfWaiting) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    Player()->pos = AtAngle(0x1000, 300.0f);
    X()->attackCode = 3;
    BL1SetState(boss, kBL1StateEnergy);
    for (int i = 0; i < 200 && BL1EnergyLiveBalls(X()->attackObject) == 0; ++i) Step();
    Task* manager = X()->attackObject;
    ASSERT_NE(manager, nullptr);
    ASSERT_GT(BL1EnergyLiveBalls(manager), 0);
    Task* ball = manager->child;
    // The player steps into the loaded ball.
    Player()->pos = ball->objectWork->pos;
    Player()->action = 1;
    Step();
    EXPECT_EQ(BL1RebuffFlag, 1);
    ASSERT_TRUE(RunUntilState(kBL1StateWait, 200));
    int waited = 0;
    Player()->pos = AtAngle(0x1000, 300.0f);
    while (State() == kBL1StateWait && waited < 200) {
        Step();
        ++waited;
    }
    EXPECT_GE(waited, 120);
    EXPECT_LE(waited, 122);
    EXPECT_EQ(State(), kBL1StateEnergy);
    // The manager's end forgets it in the boss.
    ASSERT_EQ(X()->attackObject, manager);
    FreeTask(manager);
    EXPECT_EQ(X()->attackObject, nullptr);
}

// ---- Drawing

class Last1EnergyDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        WorldFreeze = 0;
        // Light 8 (the balls'): white ambient only.
        const StageLight light = {{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        SetStageLightRecord(8, &light);
        SetStageLightRecord(2, &light);
        SetObjectLightIndex(2);
        core_->model = &quad_.model;
        core_->scl[0] = core_->scl[1] = core_->scl[2] = 1.0f;
        shell_->scl[0] = shell_->scl[1] = shell_->scl[2] = 1.0f;
        Last1DataOverride[int(Last1Data::BallCore)] = &*core_;
        Last1DataOverride[int(Last1Data::BallShell)] = &*shell_;
        savedCamera_ = CameraObjectWork;
        CameraObjectWork = &camera_;
        parent_ = CreateTask(2, EmptyFunction, "boss");
        static VxVector mouth = {0.0f, -10.0f, 0.0f};
        const BL1EnergyParams p = {8, -1, 0, &mouth, &mouth, 2.0f, 0.0f, 8.0f, 17.0f};
        manager_ = CreateBL1EnergyManager(parent_, &p, nullptr);
        ASSERT_NE(manager_, nullptr);
        ball_ = CreateBL1EnergyBall(manager_, 1);
        ASSERT_NE(ball_, nullptr);
        ball_->objectWork->pos = {0.0f, 0.0f, 0.0f};
        ball_->objectWork->scale = {1.0f, 0.0f, 0.0f};
        GetMoveWork(ball_)->targetYaw = -0x4000;  // the core's square faces the view
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& o : Last1DataOverride) o = nullptr;
        CameraObjectWork = savedCamera_;
        for (float& c : VxColorOverride) c = 0.0f;
        EffectDrawScene::TearDown();
    }
    // The ball drawn with the camera's record at `camera`, the centre pixel.
    uint32_t Draw(const VxVector& camera) {
        camera_.pos = camera;
        ClearFrame();
        DisplayBL1EnergyBall(ball_);
        return Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }

    modeltest::ColourQuad quad_{40, 90, 60};
    lowtest::LowObject<VxObject> core_;
    lowtest::LowObject<VxObject> shell_;  // no model: only the core shows
    ObjectWork camera_{};
    ObjectWork* savedCamera_ = nullptr;
    Task* parent_ = nullptr;
    Task* manager_ = nullptr;
    Task* ball_ = nullptr;
};

TEST_F(Last1EnergyDrawTest, ABallNearTheCameraIsLightenedAndAFarOneClearsTheConstantColour) {
    // Far (200 to the side): a colour set before does not leak into it.
    SetMaterialColorOffset(0.0f, 1.0f, 0.0f, 0.0f);
    const uint32_t far = Draw({200.0f, 0.0f, 0.0f});
    EXPECT_EQ(VxColorOverride[0], 0.0f);
    EXPECT_EQ(VxColorOverride[1], 0.0f);
    const uint32_t farAgain = Draw({200.0f, 0.0f, 0.0f});
    EXPECT_EQ(far, farAgain);
    EXPECT_GT(G(far), R(far) + 20) << std::hex << far;
    EXPECT_GT(G(far), 30);
    // Above the camera by 80 or more: as far.
    const uint32_t above = Draw({0.0f, -90.0f, 50.0f});
    EXPECT_EQ(above, far);
    // Within 100 horizontally, and within 130: the colour lifted by (1, 1, 1)
    // (the two differ in alpha only, which an opaque model does not show).
    const uint32_t near = Draw({0.0f, 0.0f, 50.0f});
    const uint32_t mid = Draw({115.0f, 0.0f, 0.0f});
    for (auto channel : {&R, &G, &B}) {
        EXPECT_GT(channel(near), 240) << std::hex << near;
        EXPECT_GT(channel(mid), 240) << std::hex << mid;
    }
    // Just beyond 130: as far.
    EXPECT_EQ(Draw({131.0f, 0.0f, 0.0f}), far);
    // Fading: darkened by the fade.
    BL1EnergyBallOf(ball_)->fade = -0.5f;
    const uint32_t fading = Draw({200.0f, 0.0f, 0.0f});
    EXPECT_LT(G(fading), G(far) - 10) << std::hex << fading << " " << far;
}

}  // namespace last1_energy_test
