// Enemy lasers over generated land: the charge that flags the firing enemy
// every frame, the extend that reaches the full length, touches that count
// only after the 20th frame while walls and floors end the flight at once,
// the burst that shows nothing, cannot hurt and frees the task 20 + 21
// frames later, re-aiming a charging laser only, a shot without speed, the
// texture holder, the time stop, and the glow and beam on the screen. Also
// the robots' destructor that stops the sounds of the ObjectWork and of the
// task.
#include "src/enemy/enemy_laser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "support/land_scene.h"
#include "tests/support/screen_scene.h"
#include "tests/support/shot_scene.h"

namespace {

using namespace landtest;

struct LaserSound {
    VxVector position;
    int32_t effect;
    uint32_t owner;
    int32_t priority, volume;
};

std::vector<LaserSound> g_laserSounds;
std::vector<std::string> g_laserLoads;
std::vector<uint32_t> g_laserStops;
int g_laserReleases = 0;

// A floor at 0 (x 200..400, z -100..100), a ceiling at 100 over the same
// square, and a wall at x = -150 facing +x.
fixture::LandTableSpec LaserLand() { return shottest::ShotLand(true); }

// Independently: trunc(radians x 65536 / 2 pi).
int32_t LaserAngleUnits(double radians) { return int32_t(radians * kRadiansToAngle); }

// The charge in single precision: the glow starts at 0.02 and grows by 0.02
// a frame until it reaches 1.0; the frame that finds it there starts the
// extend. Returns the frames spent charging (the extend's frame included).
int LaserChargeFrames() {
    float s = 0.02f;
    int frames = 1;
    while (!(s >= 1.0f)) {
        s = s + 0.02f;
        ++frames;
    }
    return frames;
}

// The extend in single precision: the half length grows by speed / 2 a frame
// until it reaches length / 2; the frame that finds it there starts the
// flight. Returns the frames of the extend (that frame included).
int LaserExtendFrames(float length, float speed) {
    const float target = length * 0.5f;
    float half = 0.0f;
    int frames = 1;
    while (!(half >= target)) {
        half = half + speed * 0.5f;
        ++frames;
    }
    return frames;
}

// The fade in single precision: 5.0 grows by 1.0 to 25.0, then the fade
// amount falls by 0.05 from 0.0 until it is below -1.0.
int LaserFadeFrames() {
    float burst = 5.0f, amount = 0.0f;
    int frames = 0;
    for (;;) {
        ++frames;
        if (burst < 25.0f) {
            burst = burst + 1.0f;
        } else {
            amount = amount - 0.05f;
            if (amount < -1.0f) return frames;
        }
    }
}

class LaserTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ASSERT_NE(StartScene(LaserLand()), nullptr);
        CollisionResetAll();
        TimeStopMask = 0;
        crt::srand(0xDEAD0CABu);
        g_laserSounds.clear();
        g_laserLoads.clear();
        g_laserStops.clear();
        g_laserReleases = 0;
        EnemyCalls.playSoundAt = [](const VxVector* p, int32_t effect, uint32_t owner, int32_t priority,
                                    int32_t volume) -> uint8_t {
            g_laserSounds.push_back({*p, effect, owner, priority, volume});
            return 0;
        };
        EnemyCalls.stopOwnerSounds = [](uint32_t owner) { g_laserStops.push_back(owner); };
        EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
            g_laserLoads.emplace_back(name);
            return 1;
        };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t {
            ++g_laserReleases;
            return 1;
        };
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraObjectWork = nullptr;
        TimeStopMask = 0;
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }
    static Task* LastLevel3() {
        Task* head = TaskLevelHeads[3];
        return head != nullptr ? head->prev : nullptr;
    }
    static int Level3Count() {
        int n = 0;
        if (Task* head = TaskLevelHeads[3]; head != nullptr) {
            const Task* t = head;
            do {
                ++n;
                t = t->next;
            } while (t != head);
        }
        return n;
    }
    static std::vector<int32_t> Effects() {
        std::vector<int32_t> out;
        for (const LaserSound& s : g_laserSounds) out.push_back(s.effect);
        return out;
    }
    Task* Enemy() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "laser enemy");
        if (t != nullptr) t->objectWork->pos = {0, 50, 0};
        return t;
    }

    ObjectWork camera_{};
};

TEST_F(LaserTest, ChargeFlagsTheParentEveryFrameThenExtendsWith4002AndAShotStartsExtending) {
    const int chargeFrames = LaserChargeFrames();
    ASSERT_GE(chargeFrames, 49);  // "about 50"
    ASSERT_LE(chargeFrames, 51);
    struct Case {
        const char* what;
        bool shot, withParent;
        std::vector<int32_t> creationSounds;
        int flaggedFrames;
    };
    const Case cases[] = {
        {"a robot's laser", false, true, {0x4001}, chargeFrames},
        {"an ownerless laser", false, false, {0x4001}, 0},
        {"a robot's laser shot", true, true, {0x4002}, 0},
        {"an ownerless laser shot", true, false, {0x4002}, 0},
    };
    const VxVector at = {10, 50, 20}, v = {0, 0, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_laserSounds.clear();
        Task* parent = c.withParent ? Enemy() : nullptr;
        Task* t = c.shot ? CreateEnemyLaserShot(parent, &at, 40.0f, &v) : CreateEnemyLaser(parent, &at, 40.0f, &v);
        ASSERT_NE(t, nullptr);
        if (c.withParent) {
            EXPECT_EQ(t->parent, parent);
            EXPECT_EQ(t->name, nullptr);
        } else {
            EXPECT_STREQ(t->name, "EnemyLaserExecutor");
            EXPECT_EQ(t, LastLevel3());
        }
        ObjectWork* o = t->objectWork;
        EXPECT_EQ(Effects(), c.creationSounds);
        EXPECT_EQ(g_laserSounds[0].owner, 0u);
        EXPECT_EQ(g_laserSounds[0].priority, 0);
        EXPECT_EQ(g_laserSounds[0].volume, 0);
        EXPECT_EQ(g_laserSounds[0].position.z, 20.0f);
        EXPECT_EQ(o->action, c.shot ? kLaserExtend : kLaserCharge);
        EXPECT_EQ(o->scale.x, c.shot ? 1.0f : 0.02f);
        g_laserSounds.clear();
        int flagged = 0;
        int frame = 0;
        for (; frame < 80 && o->action == kLaserCharge; ++frame) {
            if (parent != nullptr) parent->objectWork->flags = 0;
            t->exec(t);
            if (parent != nullptr && (parent->objectWork->flags & kLaserParentCharging) != 0) ++flagged;
        }
        EXPECT_EQ(flagged, c.flaggedFrames);
        if (!c.shot) {
            EXPECT_EQ(frame, chargeFrames);
            EXPECT_EQ(o->action, kLaserExtend);
            EXPECT_EQ(o->scale.x, 1.0f);
            EXPECT_EQ(Effects(), std::vector<int32_t>{0x4002});
            EXPECT_EQ(o->pos.z, 20.0f);  // the charge stays at the muzzle
        }
        // Extending, the parent is no longer flagged.
        if (parent != nullptr) {
            parent->objectWork->flags = 0;
            t->exec(t);
            EXPECT_EQ(parent->objectWork->flags & kLaserParentCharging, 0);
        }
    }
}

TEST_F(LaserTest, ABeamOfLengthLAtSpeedSIsFullAfterAboutLOverSFramesWithItsRearAtTheMuzzle) {
    struct Case {
        float length, speed;
    };
    const Case cases[] = {{40.0f, 2.0f}, {40.0f, 3.0f}, {100.0f, 4.0f}, {10.0f, 0.7f}, {1.0f, 5.0f}};
    const VxVector at = {0, 50, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "L " << c.length << " s " << c.speed);
        // Diagonal in x and y, so that the speed is the length of the velocity.
        const float k = c.speed / std::sqrt(2.0f);
        const VxVector v = {k, k, 0.0f};
        Task* t = CreateEnemyLaserShot(nullptr, &at, c.length, &v);
        ASSERT_NE(t, nullptr);
        ObjectWork* o = t->objectWork;
        const int expected = LaserExtendFrames(c.length, std::sqrt(k * k + k * k));
        EXPECT_NEAR(float(expected), std::ceil(c.length / c.speed) + 1.0f, 1.0f);
        int frames = 0;
        while (o->action == kLaserExtend && frames < 1000) {
            t->exec(t);
            ++frames;
            EXPECT_FLOAT_EQ(o->collision->shapes[0].b, o->scale.z);
            // While it grows, the rear stays at the muzzle: centre - half
            // length along the flight. (The last step may overshoot the target
            // by a rounding; the frame that finds it there cuts the half length
            // back and leaves the centre.)
            if (o->action == kLaserExtend) {
                const float rearX = o->pos.x - o->scale.z * (k / c.speed);
                EXPECT_NEAR(rearX, 0.0f, 1e-3f) << frames;
            }
        }
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(o->action, kLaserFly);
        EXPECT_EQ(o->scale.z, c.length * 0.5f);
        // Flying: the whole beam at full speed.
        const float x = o->pos.x;
        t->exec(t);
        EXPECT_FLOAT_EQ(o->pos.x, x + k);
        EXPECT_EQ(o->scale.z, c.length * 0.5f);
        FreeTask(t);
    }
}

TEST_F(LaserTest, TouchesCountOnlyAfterFrame20FromCreationButWallFloorAndCeilingEndTheFlightAtOnce) {
    // Touched every frame by the collision pass (each of its flags in turn).
    struct Touch {
        const char* what;
        uint16_t objectFlags, recordFlags;
    };
    const Touch touches[] = {
        {"object 0x1", 0x1, 0}, {"object 0x4", 0x4, 0}, {"object 0x8", 0x8, 0}, {"record 0x1", 0, 0x1}};
    const VxVector at = {0, 50, 0}, v = {0, 0, 2};
    for (const Touch& c : touches) {
        SCOPED_TRACE(c.what);
        Task* t = CreateEnemyLaserShot(nullptr, &at, 4.0f, &v);
        ObjectWork* o = t->objectWork;
        int impactExec = 0;
        for (int exec = 1; exec <= 40 && impactExec == 0; ++exec) {
            const uint16_t lived = o->spare;
            o->flags |= c.objectFlags;
            o->collision->flags |= c.recordFlags;
            t->exec(t);
            if (o->action == kLaserFade) {
                impactExec = exec;
                EXPECT_EQ(lived, 21);  // the first frame past 20
            }
        }
        // Created with counter 0, the 22nd exec sees 21.
        EXPECT_EQ(impactExec, 22);
        FreeTask(t);
    }
    // The land ends the flight whatever the frame counter says.
    struct Land {
        const char* what;
        VxVector at, v;
        float limit;  // the coordinate that must not be passed by more than the probe radius
    };
    const Land lands[] = {
        {"wall", {-120, 50, 0}, {-2, 0, 0}, -150.0f},
        {"floor", {300, 30, 0}, {0, -2, 0}, 0.0f},
        {"ceiling", {300, 70, 0}, {0, 2, 0}, 100.0f},
    };
    for (const Land& c : lands) {
        SCOPED_TRACE(c.what);
        Task* t = CreateEnemyLaserShot(nullptr, &c.at, 2.0f, &c.v);
        ObjectWork* o = t->objectWork;
        int impactExec = 0;
        for (int exec = 1; exec <= 40 && impactExec == 0; ++exec) {
            t->exec(t);
            if (o->action == kLaserFade) impactExec = exec;
        }
        ASSERT_GT(impactExec, 0);
        EXPECT_LE(impactExec, 20);  // before touches would count
        // It stopped within reach of the surface: 15 units from the start
        // at 2 a frame, with 3 units of probe radius.
        const float travelled = std::fabs((c.at.x - o->pos.x) + (c.at.y - o->pos.y));
        const float toSurface = std::fabs((c.at.x - c.limit) * (c.v.x != 0) + (c.at.y - c.limit) * (c.v.y != 0));
        EXPECT_GE(travelled, toSurface - 3.0f - 2.0f);
        EXPECT_LE(travelled, toSurface + 3.0f);
        FreeTask(t);
    }
}

TEST_F(LaserTest, AfterAnImpactNothingIsDrawnOrHurtsAndTheTaskIsFreed20Plus21FramesLater) {
    const int fadeFrames = LaserFadeFrames();
    ASSERT_EQ(fadeFrames, 40);  // 20 of growth, 20 of fading
    const VxVector at = {0, 50, 0}, v = {0, 0, 2};
    Task* t = CreateEnemyLaserShot(nullptr, &at, 4.0f, &v);
    ObjectWork* o = t->objectWork;
    for (int i = 0; i < 25; ++i) t->exec(t);
    ASSERT_EQ(o->action, kLaserFly);
    EXPECT_EQ(t->display3, &DisplayEnemyLaser);
    EXPECT_EQ(o->collision->shapes[0].flags & kShapeDisabled, 0u);
    o->flags |= 0x4;
    ExecTaskLevel(3);
    ASSERT_EQ(o->action, kLaserFade);
    EXPECT_EQ(o->scale.x, 5.0f);
    EXPECT_EQ(o->scale.y, 0.0f);
    EXPECT_EQ(o->spare, 1);  // reset at the impact, then counted
    EXPECT_EQ(t->display3, nullptr);
    EXPECT_NE(o->collision->shapes[0].flags & kShapeDisabled, 0u);
    // The frames until the task is gone, through the task passes.
    int frames = 0;
    const int32_t yaw = o->ang.y;
    while (Level3Count() > 0 && frames < 100) {
        ++frames;
        if (t->exec != &FreeTask) {
            ExecTaskLevel(3);
            EXPECT_EQ(t->display3, nullptr);
            if (frames == fadeFrames) {
                EXPECT_EQ(o->action, kLaserDone);
                EXPECT_EQ(o->spare, 1);
                EXPECT_EQ((o->ang.y - yaw) & 0xFFFF, (fadeFrames * 0x100) & 0xFFFF);
            }
        } else {
            ExecTaskLevel(3);
        }
        SweepDeferredFree(1);
    }
    EXPECT_EQ(frames, 20 + 21);
}

TEST_F(LaserTest, AimingChangesOnlyTheFirstChargingLaserOfTheParent) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 2}, newAt = {5, 60, 7}, newV = {3, 0, 0};
    struct Case {
        const char* what;
        bool position, velocity, extendingFirst;
        bool moved, turned;
    };
    const Case cases[] = {
        {"position and velocity", true, true, false, true, true},
        {"position only", true, false, false, true, false},
        {"velocity only", false, true, false, false, true},
        {"neither", false, false, false, false, false},
        {"an extending laser is skipped", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* parent = Enemy();
        Task* extending = nullptr;
        if (c.extendingFirst) extending = CreateEnemyLaserShot(parent, &at, 40.0f, &v);
        Task* charging = CreateEnemyLaser(parent, &at, 40.0f, &v);
        Task* second = CreateEnemyLaser(parent, &at, 40.0f, &v);
        ASSERT_NE(charging, nullptr);
        AimEnemyLaser(parent, c.position ? &newAt : nullptr, c.velocity ? &newV : nullptr);
        ObjectWork* o = charging->objectWork;
        EXPECT_EQ(o->pos.x, c.moved ? 5.0f : 0.0f);
        EXPECT_EQ(o->pos.y, c.moved ? 60.0f : 50.0f);
        EXPECT_EQ(GetEnemyWork(charging)->velocity.x, c.turned ? 3.0f : 0.0f);
        EXPECT_EQ(o->ang.y, c.turned ? 16384 : 0);
        // The second charging laser is left alone, and so is the extending one.
        EXPECT_EQ(second->objectWork->pos.x, 0.0f);
        EXPECT_EQ(GetEnemyWork(second)->velocity.z, 2.0f);
        if (extending != nullptr) {
            EXPECT_EQ(extending->objectWork->pos.x, 0.0f);
            EXPECT_EQ(GetEnemyWork(extending)->velocity.z, 2.0f);
        }
    }
    // Once extending, a laser's course is fixed.
    FreeAllTasks();
    SweepDeferredFree(1);
    Task* parent = Enemy();
    Task* shot = CreateEnemyLaserShot(parent, &at, 40.0f, &v);
    AimEnemyLaser(parent, &newAt, &newV);
    EXPECT_EQ(shot->objectWork->pos.x, 0.0f);
    EXPECT_EQ(GetEnemyWork(shot)->velocity.x, 0.0f);
    // A parent without children, and none at all.
    Task* lonely = Enemy();
    AimEnemyLaser(lonely, &newAt, &newV);
    AimEnemyLaser(nullptr, &newAt, &newV);
    EXPECT_EQ(lonely->child, nullptr);
}

TEST_F(LaserTest, FlightAnglesFollowTheVelocityAndAShotWithoutSpeedStaysPutUntilRangeOut) {
    const VxVector at = {0, 50, 0};
    const VxVector v = {3, -4, 0};
    Task* t = CreateEnemyLaser(nullptr, &at, 20.0f, &v);
    ObjectWork* o = t->objectWork;
    EXPECT_NEAR(o->ang.x, LaserAngleUnits(std::asin(0.8)), 1);
    EXPECT_NEAR(o->ang.y, 16384, 1);
    EnemyWork* e = GetEnemyWork(t);
    EXPECT_EQ(e->float2, 10.0f);
    EXPECT_EQ(e->home.y, 50.0f);
    EXPECT_EQ(e->wallRadius, 3.0f);
    EXPECT_EQ(e->ceilingClearance, 3.0f);
    EXPECT_EQ(e->groundOffset, -3.0f);
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->collision->collisionClass, 3);
    EXPECT_EQ(o->collision->flags & kCollisionNearList, 0);
    EXPECT_EQ(o->collision->radius, 20.0f);
    const CollisionShape& s = o->collision->shapes[0];
    EXPECT_EQ(s.kind, 12);
    EXPECT_EQ(s.form, 6);
    EXPECT_EQ(s.strength, 0xEE);
    EXPECT_EQ(s.flags, 0x808600u);
    EXPECT_EQ(s.a, 0.25f);
    t->exec(t);
    // The shape lies along the beam.
    EXPECT_EQ(s.angleX, o->ang.x + 0x4000);
    EXPECT_EQ(s.angleY, o->ang.y);
    FreeTask(t);

    for (const VxVector z : {VxVector{0, 0, 0}, VxVector{0, -0.0f, 0}, VxVector{1e-30f, 0, 0}}) {
        Task* still = CreateEnemyLaserShot(nullptr, &at, 20.0f, &z);
        ASSERT_NE(still, nullptr);
        ObjectWork* so = still->objectWork;
        EXPECT_EQ(so->ang.x, 0);
        EXPECT_EQ(so->ang.y, 0);
        for (int i = 0; i < 100; ++i) still->exec(still);
        EXPECT_EQ(so->action, kLaserExtend);
        EXPECT_EQ(so->scale.z, 0.0f);
        EXPECT_EQ(so->pos.y, 50.0f);
        EXPECT_EQ(still->exec, &EnemyLaserExecutor);
        camera_.pos = {0, 50, 500};  // beyond 410
        still->exec(still);
        EXPECT_EQ(still->exec, &FreeTask);
        camera_.pos = {0, 0, 0};
        FreeTask(still);
    }
}

TEST_F(LaserTest, AHundredLasersLoadTheArchiveOnceAndTheHolderReleasesIt) {
    const VxVector at = {0, 50, 0}, v = {1, 0, 0};
    for (int i = 0; i < 100; ++i) ASSERT_NE(CreateEnemyLaser(nullptr, &at, 10.0f, &v), nullptr);
    ASSERT_EQ(g_laserLoads.size(), 1u);
    EXPECT_EQ(g_laserLoads[0], "E_LASTEX");
    Task* holder = EnemyLaserTexHolder.task;
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->name, "ManTex");
    LoadEnemyLaserTextures();
    EXPECT_EQ(g_laserLoads.size(), 1u);
    FreeTask(holder);
    EXPECT_EQ(g_laserReleases, 1);
    EXPECT_EQ(EnemyLaserTexHolder.task, nullptr);
    LoadEnemyLaserTextures();
    EXPECT_EQ(g_laserLoads.size(), 2u);
}

TEST_F(LaserTest, WhenMemoryRunsOutNoHalfMadeLaserStaysAndNothingSounds) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 2};
    LoadEnemyLaserTextures();  // the holder first: its blocks stay for the stage
    int made = 0, refused = 0;
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        for (const bool shot : {false, true}) {
            g_laserSounds.clear();
            const size_t before = GameBlocksHeld();
            SetAllocationFailureAfter(allowed);
            Task* t = shot ? CreateEnemyLaserShot(nullptr, &at, 10.0f, &v) : CreateEnemyLaser(nullptr, &at, 10.0f, &v);
            SetAllocationFailureAfter(-1);
            if (t == nullptr) {
                ++refused;
                EXPECT_TRUE(g_laserSounds.empty());
            } else {
                ++made;
                ASSERT_NE(GetEnemyWork(t), nullptr);
                EXPECT_EQ(g_laserSounds.size(), 1u);
                for (int i = 0; i < 30; ++i) t->exec(t);  // flies, with or without its shape
                FreeTask(t);
            }
            // A refused laser's task (if any) ends on its next exec.
            ExecTaskLevel(3);
            SweepDeferredFree(1);
            EXPECT_EQ(Level3Count(), 0);
            EXPECT_EQ(GameBlocksHeld(), before);
        }
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(LaserTest, FrozenALaserNeitherGrowsMovesSpinsNorCountsButStaysRegisteredAndStillTouches) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 2};
    Task* parent = Enemy();
    Task* t = CreateEnemyLaser(parent, &at, 8.0f, &v);
    ObjectWork* o = t->objectWork;
    TimeStopMask = 2;
    for (int i = 0; i < 10; ++i) {
        CollisionResetAll();
        parent->objectWork->flags = 0;
        t->exec(t);
        CollisionPass();
        EXPECT_EQ(CollisionGetPrevClassCount(1), 1) << i;  // class 3
        EXPECT_NE(parent->objectWork->flags & kLaserParentCharging, 0) << i;
    }
    EXPECT_EQ(o->scale.x, 0.02f);
    EXPECT_EQ(o->spare, 0);
    TimeStopMask = 0;
    while (o->action != kLaserFly) t->exec(t);
    const uint16_t lived = o->spare;
    const VxVector p = o->pos;
    const int32_t spin = o->ang.z;
    TimeStopMask = 1;
    for (int i = 0; i < 5; ++i) t->exec(t);
    EXPECT_EQ(o->pos.z, p.z);
    EXPECT_EQ(o->ang.z, spin);
    EXPECT_EQ(o->spare, lived);
    EXPECT_GT(lived, 20);
    // The touch test goes on while frozen.
    o->flags |= 0x1;
    t->exec(t);
    EXPECT_EQ(o->action, kLaserFade);
    // The fade holds while frozen.
    for (int i = 0; i < 5; ++i) t->exec(t);
    EXPECT_EQ(o->scale.x, 5.0f);
}

TEST_F(LaserTest, TheRobotsDestructorStopsTheSoundsOfTheObjectWorkAndOfTheTask) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(AllocEnemyWork(t), nullptr);
    t->destructor = &EnemyTaskSoundDestructor;
    const uint32_t objectKey = uint32_t(reinterpret_cast<uintptr_t>(t->objectWork));
    const uint32_t taskKey = uint32_t(reinterpret_cast<uintptr_t>(t));
    ASSERT_NE(objectKey, taskKey);
    g_laserStops.clear();
    FreeTask(t);
    ASSERT_EQ(g_laserStops.size(), 2u);
    EXPECT_EQ(g_laserStops[0], objectKey);
    EXPECT_EQ(g_laserStops[1], taskKey);
    // The common destructor stops only the ObjectWork's.
    Task* plain = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "plain");
    ASSERT_NE(AllocEnemyWork(plain), nullptr);
    plain->destructor = &EnemyDestructor;
    const uint32_t plainKey = uint32_t(reinterpret_cast<uintptr_t>(plain->objectWork));
    g_laserStops.clear();
    FreeTask(plain);
    EXPECT_EQ(g_laserStops, std::vector<uint32_t>{plainKey});
    // A task without works: only the task's own sounds.
    Task* bare = CreateTask(2, &EmptyFunction, "bare");
    const uint32_t bareKey = uint32_t(reinterpret_cast<uintptr_t>(bare));
    bare->destructor = &EnemyTaskSoundDestructor;
    g_laserStops.clear();
    FreeTask(bare);
    ASSERT_FALSE(g_laserStops.empty());
    EXPECT_EQ(g_laserStops.back(), bareKey);
}

// ---- On the screen

class LaserDrawTest : public shottest::ShotDrawScene {
protected:
    LaserDrawTest() : ShotDrawScene(&EnemyLaserTexHolder) {}
    void SetUp() override {
        ShotDrawScene::SetUp();
        TimeStopMask = 0;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        Display3TaskList(TaskLevelHeads[3]);
        return Frame();
    }
};

TEST_F(LaserDrawTest, TheGlowShrinksAsItChargesTheBeamRunsAlongItsFlightAndAfterAnImpactNothingShows) {
    // The camera looks down -z from the origin; 320 / (depth x tan 30) pixels a unit.
    const VxVector at = {0, 0, -60}, v = {1.0f, 0, 0};
    Task* t = CreateEnemyLaser(nullptr, &at, 30.0f, &v);
    ASSERT_NE(t, nullptr);
    const float k = 320.0f / (60.0f * 0.57735027f);
    auto column = [&](float x) { return 320 + int(x * k); };
    // Charging at 0.02: the glow reaches 2 / sqrt(0.02) (about 14) units
    // across the flight, 5 along it.
    auto big = Draw();
    const int up10 = 240 - int(10.0f * k);
    EXPECT_FALSE(Dark(big, 320, 240));
    EXPECT_FALSE(Dark(big, 320, up10)) << std::hex << Pixel(big, 320, up10);
    EXPECT_TRUE(Dark(big, 320, 240 - int(18.0f * k)));
    EXPECT_TRUE(Dark(big, column(8.0f), 240));
    // Fully charged (its last charging frame): twice its size, 2 units.
    while (t->objectWork->action == kLaserCharge && !(t->objectWork->scale.x >= 0.99f)) t->exec(t);
    ASSERT_EQ(t->objectWork->action, kLaserCharge);
    auto small = Draw();
    EXPECT_FALSE(Dark(small, 320, 240));
    EXPECT_TRUE(Dark(small, 320, up10));
    // Flying: a beam 30 long along +x, thin in y.
    while (t->objectWork->action != kLaserFly) t->exec(t);
    for (int i = 0; i < 5; ++i) t->exec(t);
    const float centre = t->objectWork->pos.x;
    ASSERT_NEAR(centre, 20.0f, 0.01f);  // 15 while extending, 5 flying
    auto beam = Draw();
    for (float x : {centre - 12.0f, centre, centre + 12.0f})
        EXPECT_FALSE(Dark(beam, column(x), 240)) << x << " " << std::hex << Pixel(beam, column(x), 240);
    // In the laser's own colour: red above green and blue.
    const uint32_t lit = Pixel(beam, column(centre), 240);
    EXPECT_GT(int((lit >> 16) & 0xFF), int((lit >> 8) & 0xFF) + 40) << std::hex << lit;
    EXPECT_GT(int((lit >> 16) & 0xFF), int(lit & 0xFF) + 40) << std::hex << lit;
    EXPECT_TRUE(Dark(beam, column(centre - 18.0f), 240));
    EXPECT_TRUE(Dark(beam, column(centre + 18.0f), 240));
    EXPECT_TRUE(Dark(beam, column(centre), 240 - int(3.0f * k)));  // 0.6 thick
    // An impact: from then on nothing of it is drawn, burst and fade included.
    while (t->objectWork->spare <= 20) t->exec(t);
    t->objectWork->flags |= 0x1;
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kLaserFade);
    for (int i = 0; i < 30; ++i) {
        auto gone = Draw();
        for (float x : {centre - 12.0f, centre, centre + 12.0f, t->objectWork->pos.x})
            ASSERT_TRUE(Dark(gone, column(x), 240)) << i << " " << std::hex << Pixel(gone, column(x), 240);
        t->exec(t);
    }
}

struct LaserFogSeen {
    uint8_t enable;
    int32_t mode;
};
std::vector<LaserFogSeen> g_laserFogSeen;

TEST_F(LaserDrawTest, TheDrawSwitchesFogOffUnlessLockedAndRestoresIt) {
    const VxVector at = {0, 0, -60}, v = {1.0f, 0, 0};
    ASSERT_NE(CreateEnemyLaser(nullptr, &at, 30.0f, &v), nullptr);
    EnemyCalls.drawModel = [](VxChunkModel*) { g_laserFogSeen.push_back({vxFogSettings.enable, vxFogSettings.mode}); };
    const VxFogSettings saved = vxFogSettings;
    struct Case {
        const char* what;
        int32_t lock;
        uint8_t enableSeen;
        int32_t modeSeen;
    };
    const Case cases[] = {{"free", 0, 0, 0}, {"locked", 1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_laserFogSeen.clear();
        vxFogSettings.enable = 1;
        vxFogSettings.mode = 2;
        vxFogSettings.lock = c.lock;
        Draw();
        ASSERT_EQ(g_laserFogSeen.size(), 1u);
        EXPECT_EQ(g_laserFogSeen[0].enable, c.enableSeen);
        EXPECT_EQ(g_laserFogSeen[0].mode, c.modeSeen);
        EXPECT_EQ(vxFogSettings.enable, 1);
        EXPECT_EQ(vxFogSettings.mode, 2);
    }
    vxFogSettings = saved;
    vxApplyFog();
}

}  // namespace
