// The guard robots' machine-gun pieces: the turret's aim and return, the gun
// cursor's placement in both modes, the line of fire, the impact marks, the
// tracers with their spins and the sweep of the hits, the smoke ring, and a
// tracer and the cursor on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr double kGunPi = 3.14159265358979323846;

// An angle in units from radians, as an independent reference.
double GunUnits(double radians) { return radians * 65536.0 / (2.0 * kGunPi); }

class GroboGunTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        crt::srand(5);
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot_, nullptr);
        robot_->objectWork->pos = {0.0f, 30.0f, 0.0f};
        node_ = VxObject{};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedPlayer_;
    }
    GroboCursorParams Params(float range, int32_t step) {
        GroboCursorParams p{};
        p.range = range;
        p.turnStep = step;
        const int32_t limits[6] = {0, 0x1400, 0x1800, 0, -0x1400, -0xC00};
        for (int i = 0; i < 6; ++i) p.limits[i] = limits[i];
        p.firingPoint = &firingPoint_;
        return p;
    }
    static int Children(Task* t) {
        int n = 0;
        if (t->child == nullptr) return 0;
        Task* c = t->child;
        do {
            ++n;
            c = c->next;
        } while (c != t->child);
        return n;
    }

    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    Task* robot_ = nullptr;
    VxObject node_{};
    VxVector firingPoint_ = {0.0f, 30.0f, 0.0f};
};

struct AimCase {
    const char* what;
    VxVector target;
    int32_t robotYaw;
    float range;
    int frames;
    int32_t yaw;    // expected after the frames (INT32_MIN: the independent atan2)
    int32_t pitch;  // likewise
};

TEST_F(GroboGunTest, AimTurnsAtMostTheSpeedAFrameWithinTheLimits) {
    VxVector muzzle = {0.0f, 20.0f, 0.0f};
    // Target 40 ahead and 40 to the side: yaw 45 degrees, pitch atan2(20, |d|).
    const double nearD = std::sqrt(40.0 * 40.0 + 20.0 * 20.0 + 40.0 * 40.0);
    const int32_t nearPitch = int32_t(GunUnits(std::atan2(20.0, nearD)));
    const AimCase cases[] = {
        {"far to the side: yaw stops at its maximum", {400.0f, 20.0f, 1.0f}, 0, 150.0f, 40, 5120, 0},
        {"the other side: yaw stops at its minimum", {-400.0f, 20.0f, 1.0f}, 0, 150.0f, 40, -5120, 0},
        {"near: yaw to 45 degrees, pitch up to the angle", {40.0f, 0.0f, 40.0f}, 0, 150.0f, 60, 5120, nearPitch},
        {"near, the robot turned toward it", {40.0f, 0.0f, 40.0f}, 0x2000, 150.0f, 60, 0, nearPitch},
        {"beyond range: no pitch", {0.0f, 0.0f, 400.0f}, 0, 150.0f, 30, 0, 0},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.what);
        GroboGun* gun = CreateGroboGun(&node_, &muzzle);
        ASSERT_NE(gun, nullptr);
        SetGroboGunLimits(&kGroboGunLimitsA, gun);
        robot_->objectWork->ang.y = c.robotYaw;
        int32_t lastYaw = 0, lastPitch = 0;
        for (int f = 0; f < c.frames; ++f) {
            AimGroboGun(&c.target, gun, robot_, c.range);
            EXPECT_LE(std::abs(gun->current.y - lastYaw), 256);
            EXPECT_LE(std::abs(gun->current.z - lastPitch), 256);
            EXPECT_GE(gun->current.y, -5120);
            EXPECT_LE(gun->current.y, 5120);
            EXPECT_LE(gun->current.z, 6144);
            EXPECT_EQ(node_.ang[1], gun->current.y);
            EXPECT_EQ(node_.ang[2], gun->current.z);
            lastYaw = gun->current.y;
            lastPitch = gun->current.z;
        }
        EXPECT_NEAR(gun->current.y, c.yaw, 1);
        EXPECT_NEAR(gun->current.z, c.pitch, 1);
        FreeGroboGun(gun);
    }
}

struct ReturnCase {
    const char* what;
    VxAngle3 rest;
    VxAngle3 start;
    bool returnsOne;
};

TEST_F(GroboGunTest, ReturnReachesTheRestAnglesAndAnswersOneOnlyAtZero) {
    const ReturnCase cases[] = {
        {"zero rest", {0, 0, 0}, {0, 3000, -2000}, true},
        {"a rest yaw", {0, 300, 0}, {0, 3000, -2000}, false},
        {"a rest pitch", {0, 0, -100}, {0, 0, 0}, false},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.what);
        node_.ang[0] = c.rest.x;
        node_.ang[1] = c.rest.y;
        node_.ang[2] = c.rest.z;
        GroboGun* gun = CreateGroboGun(&node_, &firingPoint_);
        ASSERT_NE(gun, nullptr);
        SetGroboGunLimits(&kGroboGunLimitsA, gun);
        SetGroboGunAngles(&c.start, gun);
        bool sawOne = false;
        for (int f = 0; f < 60; ++f) sawOne = ReturnGroboGun(gun) == 1 || sawOne;
        EXPECT_EQ(gun->current.y, c.rest.y);
        EXPECT_EQ(gun->current.z, c.rest.z);
        EXPECT_EQ(node_.ang[1], c.rest.y);
        EXPECT_EQ(sawOne, c.returnsOne);
        FreeGroboGun(gun);
    }
    EXPECT_EQ(CreateGroboGun(nullptr, &firingPoint_), nullptr);
}

TEST_F(GroboGunTest, AModeZeroCursorAtZeroOffsetsStandsRangeAheadAtHeightOne) {
    const int32_t yaws[] = {0, 0x4000, 0x2000, -0x3000};
    for (int32_t yaw : yaws) {
        robot_->objectWork->ang.y = yaw;
        robot_->objectWork->pos = {10.0f, 30.0f, -5.0f};
        const GroboCursorParams p = Params(40.0f, 32);
        Task* cursor = CreateGroboCursor(&p, robot_);
        ASSERT_NE(cursor, nullptr);
        // A child starts with its parent's angles: the offsets are put to 0.
        cursor->objectWork->ang = {0, 0, 0};
        ExecAllTaskLevels();
        const double a = yaw * 2.0 * kGunPi / 65536.0;
        EXPECT_NEAR(cursor->objectWork->pos.x, 10.0 + 40.0 * std::sin(a), 1e-3);
        EXPECT_NEAR(cursor->objectWork->pos.z, -5.0 + 40.0 * std::cos(a), 1e-3);
        EXPECT_FLOAT_EQ(cursor->objectWork->pos.y, 1.0f);
        FreeTask(cursor);
    }
}

TEST_F(GroboGunTest, ModeOneFollowsThePlayerAtFullRangeBeyondItAndPitchesWithin) {
    const GroboCursorParams p = Params(40.0f, 0x400);
    Task* cursor = CreateGroboCursor(&p, robot_);
    ASSERT_NE(cursor, nullptr);
    cursor->objectWork->action = kGroboCursorTracking;
    // Beyond range, 10 degrees to the side: the yaw offset reaches it, the
    // pitch stays 0 and the cursor stands at the full range on that line.
    const double side = 10.0 * kGunPi / 180.0;
    player_.pos = {float(200.0 * std::sin(side)), 0.0f, float(200.0 * std::cos(side))};
    for (int f = 0; f < 4; ++f) ExecAllTaskLevels();
    EXPECT_NEAR(cursor->objectWork->ang.y, GunUnits(side), 2.0);
    EXPECT_EQ(cursor->objectWork->ang.z, 0);
    EXPECT_NEAR(cursor->objectWork->pos.x, 40.0 * std::sin(side), 0.05);
    EXPECT_NEAR(cursor->objectWork->pos.z, 40.0 * std::cos(side), 0.05);
    // Far to the side: held at the yaw limit.
    player_.pos = {200.0f, 0.0f, 10.0f};
    for (int f = 0; f < 10; ++f) ExecAllTaskLevels();
    EXPECT_EQ(cursor->objectWork->ang.y, 0x1400);
    // Within range straight ahead (robot 20 up, player 35 ahead): the pitch
    // is atan2(20, 35), below the maximum, and the cursor stands at range x cos.
    robot_->objectWork->pos.y = 20.0f;
    player_.pos = {0.0f, 0.0f, 35.0f};
    for (int f = 0; f < 10; ++f) ExecAllTaskLevels();
    const double pitch = std::atan2(20.0, 35.0);
    EXPECT_NEAR(cursor->objectWork->ang.z, GunUnits(pitch), 1.0);
    EXPECT_NEAR(cursor->objectWork->pos.z, 40.0 * std::cos(pitch), 0.01);
    // Closer still: above the maximum pitch, the cursor stands at the full range.
    player_.pos = {0.0f, 0.0f, 10.0f};
    ExecAllTaskLevels();
    EXPECT_EQ(cursor->objectWork->ang.z, 0x1800);
    EXPECT_NEAR(cursor->objectWork->pos.z, 40.0, 1e-3);
}

struct LineCase {
    const char* what;
    VxVector player;
    bool hurt;
};

TEST_F(GroboGunTest, TheLineOfFireHurtsWithinTenButNeverAboveTheFiringPoint) {
    // Firing point (0, 30, 0), cursor ground point (0, 0, 40): the line's
    // points are (0, 30 - 0.75 z, z).
    const LineCase cases[] = {
        {"on the line", {0.0f, 15.0f, 20.0f}, true},
        {"9.9 to the side", {9.9f, 15.0f, 20.0f}, true},
        {"10.5 to the side", {10.5f, 15.0f, 20.0f}, false},
        {"on the ground near the cursor", {0.0f, 0.0f, 38.0f}, true},
        {"above the firing point, on the line's extension", {0.0f, 31.0f, -1.33f}, false},
        {"above the firing point, right at it", {0.0f, 30.5f, 0.0f}, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        robot_->objectWork->pos = {0.0f, 30.0f, 0.0f};
        const GroboCursorParams p = Params(40.0f, 32);
        Task* cursor = CreateGroboCursor(&p, robot_);
        ASSERT_NE(cursor, nullptr);
        player_.pos = c.player;
        player_.flags = 0;
        ExecAllTaskLevels();
        EXPECT_EQ((player_.flags & kPlayerFlagDamaged) != 0, c.hurt);
    }
}

TEST_F(GroboGunTest, ImpactMarksComeOnTheSixthFrameThenEverySixth) {
    const GroboCursorParams p = Params(40.0f, 32);
    Task* cursor = CreateGroboCursor(&p, robot_);
    ASSERT_NE(cursor, nullptr);
    player_.pos = {0.0f, 500.0f, 0.0f};
    std::vector<int> madeOn;
    Task* newest = nullptr;
    for (int frame = 1; frame <= 20; ++frame) {
        ExecAllTaskLevels();
        // A mark is a child of the cursor; the newest is the last of the ring.
        Task* last = cursor->child != nullptr ? cursor->child->prev : nullptr;
        if (last != nullptr && last != newest) madeOn.push_back(frame);
        newest = last;
    }
    EXPECT_EQ(madeOn, (std::vector<int>{6, 12, 18}));
    // Each mark lives four frames: none is left two frames before the next.
    EXPECT_LE(Children(cursor), 1);
}

TEST_F(GroboGunTest, TracersEveryThirdFrameSpinInThirdsAndTheHitsSweep) {
    GroboCursorParams p = Params(40.0f, 0);  // a still cursor in mode 0: the sweep alone moves it
    Task* cursor = CreateGroboCursor(&p, robot_);
    ASSERT_NE(cursor, nullptr);
    VxVector velocity = {0.0f, 0.0f, 0.0f};
    const GroboGunFireParams fire = {2, &firingPoint_, &cursor->objectWork->pos, &velocity};
    Task* gunFire = CreateGroboGunFire(&fire, cursor);
    ASSERT_NE(gunFire, nullptr);
    player_.pos = {0.0f, 500.0f, 0.0f};
    std::vector<int> tracerFrames;
    std::vector<int32_t> spins;
    std::vector<int32_t> offsets;
    Task* newest = nullptr;
    for (int frame = 1; frame <= 12; ++frame) {
        firingPoint_ = {0.0f, 30.0f, 0.0f};  // as the robot's display sets it each frame
        ExecAllTaskLevels();
        Task* last = gunFire->child != nullptr ? gunFire->child->prev : nullptr;
        if (last != nullptr && last != newest) {
            tracerFrames.push_back(frame);
            spins.push_back(last->objectWork->ang.x);
        }
        newest = last;
        // The yaw offset the next frame places the cursor by.
        offsets.push_back(cursor->objectWork->ang.y);
    }
    EXPECT_EQ(tracerFrames, (std::vector<int>{3, 6, 9, 12}));
    EXPECT_EQ(spins, (std::vector<int32_t>{0, 0x5555, 0xAAAA, 0}));
    // 22.5, 45, then back to 0 degrees, in turn.
    const double sweep[] = {22.5, 45.0, 0.0};
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i] * 360.0 / 65536.0, sweep[i % 3], 1e-9) << "frame " << i + 1;
}

TEST_F(GroboGunTest, ATracerRunsFromTheFiringPointToTheGround) {
    VxVector start = {0.0f, 30.0f, 0.0f}, end = {0.0f, 1.0f, 40.0f};
    Task* tracer = CreateGroboBullet(robot_, &start, &end, 0);
    ASSERT_NE(tracer, nullptr);
    int frames = 0;
    while (Children(robot_) > 0 && frames < 40) {
        start = {0.0f, 30.0f, 0.0f};
        end = {0.0f, 1.0f, 40.0f};
        ExecAllTaskLevels();
        ++frames;
    }
    // The barrel offsets: start (2, 29.8, 0), end (4, 0, 40); the head falls
    // 29.8 x 0.07 a frame and passes below the ground at frame count 15 (the
    // 16th frame), and the task goes the frame after.
    int expected = 0;
    while (29.8 - 29.8 * 0.07 * expected >= 0.0) ++expected;
    EXPECT_EQ(frames, expected + 2);
}

TEST_F(GroboGunTest, SmokeRingStepsAndSixPuffsSixtyDegreesApart) {
    EXPECT_EQ(GroboSmokeRingStep(4), 0x4000);
    EXPECT_EQ(GroboSmokeRingStep(6), 0x2AAA);
    EXPECT_EQ(GroboSmokeRingStep(8), 0x2000);
    EXPECT_EQ(GroboSmokeRingStep(16), 0x1000);
    EXPECT_EQ(GroboSmokeRingStep(5), 65536 / 5);
    EXPECT_EQ(GroboSmokeRingStep(0), 0);
    // Six steps of 0x2AAA come to one turn within six units: 60 degrees apart.
    EXPECT_NEAR(GroboSmokeRingStep(6) * 6, 65536, 6);
    EXPECT_NEAR(GroboSmokeRingStep(6) * 360.0 / 65536.0, 60.0, 0.01);
}

// A ring of six: the start angle is the generator's first result over 32768
// times the step 0x2AAA; puff i lies at the centre plus (0, 0, radius) turned
// about y by start + i x 0x2AAA (0x4000 turns +z onto +x), its velocity the
// turned ring velocity times the size.
TEST_F(GroboGunTest, ARingOfSixLaysItsPuffsRoundTheCentreFromTheRandomStart) {
    CreateParticleCoreTask();
    ClearAllParticles();
    const SmokeRingParams params = {6, 10.0f, 3.0f, {0.1f, 0.02f, 0.1f}};
    const VxVector centre = {5.0f, 1.0f, -3.0f};
    const uint32_t seed = 4242;
    crt::srand(seed);
    const uint32_t x = seed * 214013u + 2531011u;
    const int32_t start = int32_t(double((x >> 16) & 0x7FFFu) / 32768.0 * 0x2AAA);
    SpawnSmokeRing(&params, &centre);
    std::vector<const ParticleNode*> puffs;
    for (ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
        for (const ParticleNode* p = e->particles; p != nullptr; p = p->next) puffs.push_back(p);
    ASSERT_EQ(puffs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const double a = double(start + i * 0x2AAA) / kRadiansToAngle;
        const double sn = std::sin(a), cs = std::cos(a);
        const VxVector want = {float(centre.x + 10.0 * sn), centre.y, float(centre.z + 10.0 * cs)};
        const VxVector speed = {float(3.0 * (0.1 * cs + 0.1 * sn)), float(3.0 * 0.02),
                                float(3.0 * (0.1 * cs - 0.1 * sn))};
        int found = 0;
        for (const ParticleNode* p : puffs) {
            if (std::fabs(p->position.x - want.x) > 0.01f || std::fabs(p->position.z - want.z) > 0.01f) continue;
            ++found;
            EXPECT_NEAR(p->position.y, want.y, 1e-4) << i;
            EXPECT_NEAR(p->velocity.x, speed.x, 1e-3) << i;
            EXPECT_NEAR(p->velocity.y, speed.y, 1e-4) << i;
            EXPECT_NEAR(p->velocity.z, speed.z, 1e-3) << i;
            EXPECT_EQ(p->size, 3.0f) << i;
        }
        EXPECT_EQ(found, 1) << "puff " << i << " at " << want.x << ", " << want.z;
    }
    ClearAllParticles();
    FreeParticleCoreTask();
}

TEST_F(GroboGunTest, TheFireKeepsItsSoundRepeatingAtTheHitsAndFlashesWithEffectNine) {
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    const GroboCursorParams p = Params(40.0f, 32);
    Task* cursor = CreateGroboCursor(&p, robot_);
    ASSERT_NE(cursor, nullptr);
    VxVector velocity = {0.0f, 0.0f, 0.0f};
    const GroboGunFireParams fire = {2, &firingPoint_, &cursor->objectWork->pos, &velocity};
    Task* gunFire = CreateGroboGunFire(&fire, cursor);
    ASSERT_NE(gunFire, nullptr);
    player_.pos = {0.0f, 500.0f, 0.0f};
    int flashes = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        firingPoint_ = {0.0f, 30.0f, 0.0f};
        ExecAllTaskLevels();
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == 9) {
                EXPECT_EQ(c.volumeOffset, 50);
                ++flashes;
            }
        StopSoundEffectId(9);
    }
    // Twenty shots, a third of them with a flash and its sound: some, not all.
    EXPECT_GT(flashes, 0);
    EXPECT_LT(flashes, 20);
    int repeating = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == 10 && c.owner == SoundOwnerKey(gunFire)) {
            ++repeating;
            EXPECT_EQ(c.repeatPeriod, 5);
            EXPECT_NE(c.state & kChannelAutoPan, 0);
        }
    EXPECT_GE(repeating, 1);
    StopAllSoundEffects();
    sound.Stop();
}

// ---- On the screen ----

class GroboGunPictureTest : public sampletest::SampleTreeScene {};

TEST_F(GroboGunPictureTest, TheTracerDrawsBetweenItsHeadAndTail) {
    ObjectFreezeFlag = 0;
    Task* robot = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
    ASSERT_NE(robot, nullptr);
    VxVector start = {0.0f, 30.0f, 0.0f}, end = {0.0f, 1.0f, 40.0f};
    Task* tracer = CreateGroboBullet(robot, &start, &end, 0);
    ASSERT_NE(tracer, nullptr);
    for (int f = 0; f < 5; ++f) {
        start = {0.0f, 30.0f, 0.0f};
        end = {0.0f, 1.0f, 40.0f};
        ExecAllTaskLevels();
    }
    // After the fifth frame the frame count is 5 and the head is at 4 steps:
    // start (2, 29.8, 0) + (end - start) x 0.07 x 4, end (4, 0, 40).
    const VxVector s = {2.0f, 29.8f, 0.0f}, e = {4.0f, 0.0f, 40.0f};
    const VxVector head = {s.x + (e.x - s.x) * 0.28f, s.y + (e.y - s.y) * 0.28f, s.z + (e.z - s.z) * 0.28f};
    const VxVector tail = {head.x + (e.x - s.x) * 0.4f, head.y + (e.y - s.y) * 0.4f, head.z + (e.z - s.z) * 0.4f};
    const VxVector mid = {(head.x + tail.x) / 2, (head.y + tail.y) / 2, (head.z + tail.z) / 2};
    const VxVector eye = {120.0f, mid.y, mid.z}, look = {-1.0f, 0.0f, 0.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_NE(PixelOfWorldPoint(frame, eye, look, mid) & 0xFFFFFF, 0u) << "the streak's middle";
    const VxVector beforeHead = {head.x, head.y + 3.0f, head.z - 3.0f};
    const VxVector pastTail = {tail.x, tail.y - 3.0f, tail.z + 3.0f};
    EXPECT_EQ(PixelOfWorldPoint(frame, eye, look, beforeHead) & 0xFFFFFF, 0u) << "before the head";
    EXPECT_EQ(PixelOfWorldPoint(frame, eye, look, pastTail) & 0xFFFFFF, 0u) << "past the tail";
    FreeAllTasks();
}

// The dominant channel of a pixel: 0 red, 1 green, 2 blue, -1 dark.
int GunDominant(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    if (r + g + b < 40) return -1;
    if (b > r && b > g) return 2;
    if (r > 2 * g) return 0;
    return 1;  // green with red: the yellow look
}

TEST_F(GroboGunPictureTest, AnImpactMarkShowsItsThreeLooksByAgeAndGoesAfterFourFrames) {
    ObjectFreezeFlag = 0;
    Task* cursor = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "cursor");
    ASSERT_NE(cursor, nullptr);
    const VxVector at = {0.0f, 1.0f, 0.0f};
    Task* mark = CreateGroboImpact(cursor, &at);
    ASSERT_NE(mark, nullptr);
    // From above and in front; the mark is at least 1.7 and at most 3.4 in
    // half width (1.7 x its size of 1 to 2).
    const VxVector eye = {0.0f, 30.0f, -30.0f}, look = {0.0f, -1.0f, 1.0f};
    const VxVector centre = {0.0f, 1.0f, 0.0f}, inside = {1.5f, 1.0f, 0.0f}, outside = {4.5f, 1.0f, 0.0f};
    // Ages 0 and 1 the first look (yellow), 2 the second (red), 3 the third (blue).
    const int looks[] = {1, 1, 0, 2};
    for (int age = 0; age < 4; ++age) {
        const std::vector<uint8_t> f = ShootFromTestCamera(eye, look);
        EXPECT_EQ(GunDominant(PixelOfWorldPoint(f, eye, look, centre)), looks[age]) << "age " << age;
        EXPECT_EQ(GunDominant(PixelOfWorldPoint(f, eye, look, inside)), looks[age]) << "age " << age;
        EXPECT_EQ(GunDominant(PixelOfWorldPoint(f, eye, look, outside)), -1) << "age " << age;
        ExecAllTaskLevels();
    }
    ExecAllTaskLevels();
    EXPECT_EQ(cursor->child, nullptr);
    const std::vector<uint8_t> gone = ShootFromTestCamera(eye, look);
    EXPECT_EQ(GunDominant(PixelOfWorldPoint(gone, eye, look, centre)), -1);
    FreeAllTasks();
}

}  // namespace
