// The guard robots' missiles: the ride in the tube, the straight stretch and
// the curve's set-up on its sixth frame, a straight curve for angle 0, a near
// target reached on the first curve frame, the explosions on the ground and
// beyond the arena, the smoke's colours by age and its life, the ribbons on
// the screen, and the work slot the destructor clears.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr double kMissilePi = 3.14159265358979323846;

class GroboMissileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        crt::srand(9);
        robot_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "robot");
        ASSERT_NE(robot_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // A missile in the tube at `tube`, facing `yaw`, launched at `target`.
    Task* Launch(VxVector tube, int32_t yaw, VxVector target, int32_t curve, float speed, float radius = 300.0f) {
        tube_ = tube;
        angles_ = {0, yaw, 0};
        Task* m = CreateGroboMissile(robot_, &tube_, &angles_, radius);
        if (m == nullptr) return nullptr;
        ExecAllTaskLevels();  // a frame in the tube
        LaunchGroboMissile(m, target.x, target.y, target.z, curve, speed);
        return m;
    }
    bool Alive(Task* m) const {
        for (Task* c = robot_->child; c != nullptr;) {
            if (c == m) return true;
            c = c->next;
            if (c == robot_->child) break;
        }
        return false;
    }

    Task* robot_ = nullptr;
    VxVector tube_{};
    VxAngle3 angles_{};
};

TEST_F(GroboMissileTest, ItRidesItsTubeUntilLaunched) {
    tube_ = {5.0f, 20.0f, 7.0f};
    angles_ = {0, 0x1000, 0};
    Task* m = CreateGroboMissile(robot_, &tube_, &angles_, 300.0f);
    ASSERT_NE(m, nullptr);
    tube_ = {6.0f, 21.0f, 8.0f};
    angles_.y = 0x2000;
    ExecAllTaskLevels();
    EXPECT_FLOAT_EQ(m->objectWork->pos.x, 6.0f);
    EXPECT_FLOAT_EQ(m->objectWork->pos.y, 21.0f);
    EXPECT_EQ(m->objectWork->ang.y, 0x2000);
    EXPECT_EQ(m->objectWork->action, kGroboMissileInTube);
    EXPECT_EQ(CreateGroboMissile(nullptr, &tube_, &angles_, 300.0f), nullptr);
}

struct FlightCase {
    const char* what;
    int32_t yaw;
    VxVector target;
    int32_t curve;
    float speed;
};

TEST_F(GroboMissileTest, StraightFiveFramesThenTheCurveIsSetUpOnTheSixth) {
    const FlightCase cases[] = {
        {"ahead, curve 0", 0, {0.0f, 0.0f, 200.0f}, 0, 2.6f},
        {"turned, curved", 0x3000, {-100.0f, 0.0f, 100.0f}, 1500, 2.6f},
        {"fast", 0x8000, {0.0f, 0.0f, -250.0f}, -2048, 5.0f},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(c.what);
        const VxVector start = {0.0f, 40.0f, 0.0f};
        Task* m = Launch(start, c.yaw, c.target, c.curve, c.speed);
        ASSERT_NE(m, nullptr);
        const double a = c.yaw * 2.0 * kMissilePi / 65536.0;
        const double step = 0.8 * c.speed;
        for (int frame = 1; frame <= 6; ++frame) {
            ExecAllTaskLevels();
            EXPECT_NEAR(m->objectWork->pos.x, step * frame * std::sin(a), 1e-3) << "frame " << frame;
            EXPECT_NEAR(m->objectWork->pos.z, step * frame * std::cos(a), 1e-3) << "frame " << frame;
            EXPECT_FLOAT_EQ(m->objectWork->pos.y, 40.0f);
            EXPECT_EQ(m->objectWork->nextAction, frame < 6 ? kGroboMissilePhaseStraight : kGroboMissilePhaseCurve)
                << "frame " << frame;
        }
        FreeTask(m);
    }
}

TEST_F(GroboMissileTest, CurveAngleZeroKeepsTheMiddlePointsOnTheLine) {
    Task* m = Launch({0.0f, 40.0f, 0.0f}, 0x1000, {-120.0f, 5.0f, 160.0f}, 0, 2.6f);
    ASSERT_NE(m, nullptr);
    for (int frame = 0; frame < 6; ++frame) ExecAllTaskLevels();
    const GroboMissileWork* w = GroboMissileOf(m);
    ASSERT_NE(w, nullptr);
    const VxVector p0 = w->points[0], p3 = {-120.0f, 5.0f, 160.0f};
    const VxVector line = VecSub(p3, p0);
    for (int i = 1; i <= 2; ++i) {
        const VxVector r = VecSub(w->points[i], p0);
        const VxVector c = {r.y * line.z - r.z * line.y, r.z * line.x - r.x * line.z, r.x * line.y - r.y * line.x};
        EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) / vxVectorLength(&line), 0.0, 1e-3) << "P" << i;
    }
    // P1 halfway, P2 three quarters of the way.
    EXPECT_NEAR(w->points[1].x, p0.x + line.x * 0.5f, 1e-3);
    EXPECT_NEAR(w->points[2].z, p0.z + line.z * 0.75f, 1e-3);
    // The flight keeps to the line, flown on the curve toward the target.
    for (int frame = 0; frame < 10; ++frame) {
        ExecAllTaskLevels();
        const VxVector r = VecSub(m->objectWork->pos, p0);
        const VxVector c = {r.y * line.z - r.z * line.y, r.z * line.x - r.x * line.z, r.x * line.y - r.y * line.x};
        EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) / vxVectorLength(&line), 0.0, 1e-2);
    }
}

TEST_F(GroboMissileTest, ANearTargetIsReachedOnTheFirstCurveFrameThenFlightGoesStraightOn) {
    // After six straight frames at 0.8 x 10 the missile is 48 ahead; the
    // target 5 beyond is nearer than one frame's speed (10).
    Task* m = Launch({0.0f, 40.0f, 0.0f}, 0, {0.0f, 40.0f, 53.0f}, 0, 10.0f);
    ASSERT_NE(m, nullptr);
    for (int frame = 0; frame < 6; ++frame) ExecAllTaskLevels();
    EXPECT_NEAR(m->objectWork->pos.z, 48.0f, 1e-3);
    ExecAllTaskLevels();
    EXPECT_NEAR(m->objectWork->pos.z, 53.0f, 1e-3);
    EXPECT_NEAR(m->objectWork->pos.x, 0.0f, 1e-3);
    // Straight on by the last displacement (5 a frame).
    ExecAllTaskLevels();
    EXPECT_NEAR(m->objectWork->pos.z, 58.0f, 1e-3);
    ExecAllTaskLevels();
    EXPECT_NEAR(m->objectWork->pos.z, 63.0f, 1e-3);
    EXPECT_FLOAT_EQ(m->objectWork->pos.y, 40.0f);
}

TEST_F(GroboMissileTest, ItExplodesOnTheGroundOrFortyBeyondTheArena) {
    // Level flight outward at height 20 in an arena of radius 100: it goes
    // once it is more than 140 from the centre.
    {
        Task* m = Launch({0.0f, 20.0f, 0.0f}, 0, {0.0f, 20.0f, 1000.0f}, 0, 5.0f, 100.0f);
        ASSERT_NE(m, nullptr);
        float last = 0.0f;
        int frames = 0;
        while (Alive(m) && frames < 200) {
            if (m->exec != &FreeTask) last = m->objectWork->pos.z;
            ExecAllTaskLevels();
            ++frames;
        }
        EXPECT_FALSE(Alive(m));
        EXPECT_LE(last, 140.0f);
        EXPECT_GT(last + 5.0f, 140.0f);
    }
    // Down to a target below the ground: it goes when its height reaches 0.
    {
        Task* m = Launch({0.0f, 20.0f, 0.0f}, 0, {0.0f, -30.0f, 60.0f}, 0, 2.0f, 300.0f);
        ASSERT_NE(m, nullptr);
        float lowest = 20.0f;
        int frames = 0;
        while (Alive(m) && frames < 200) {
            if (m->exec != &FreeTask) {
                EXPECT_GT(m->objectWork->pos.y, 0.0f);
                lowest = std::fmin(lowest, m->objectWork->pos.y);
            }
            ExecAllTaskLevels();
            ++frames;
        }
        EXPECT_FALSE(Alive(m));
        EXPECT_LT(frames, 200);
        EXPECT_LT(lowest, 3.0f);
    }
}

TEST_F(GroboMissileTest, SmokeTakesItsColoursByAgeAndGoesAtTwenty) {
    EXPECT_EQ(GroboSmokeColourIndex(0), 0);
    EXPECT_EQ(GroboSmokeColourIndex(10), 8);
    EXPECT_EQ(GroboSmokeColourIndex(19), 15);
    EXPECT_EQ(kGroboSmokeColours[15] >> 24, 0u);
    EXPECT_EQ(kGroboSmokeColours[16] >> 24, 0u);
    EXPECT_EQ(kGroboSmokeColours[0], 0xFF555555u);
    const VxVector a = {0.0f, 10.0f, 0.0f}, b = {0.0f, 10.0f, 5.0f};
    Task* smoke = CreateGroboMissileSmoke(&a, &b);
    ASSERT_NE(smoke, nullptr);
    EXPECT_FLOAT_EQ(smoke->objectWork->scale.x, 6.0f);
    // Its ring is level 3's alone here.
    auto alive = [&] {
        Task* head = TaskLevelHeads[3];
        for (Task* t = head; t != nullptr;) {
            if (t == smoke) return true;
            t = t->next;
            if (t == head) break;
        }
        return false;
    };
    int frames = 0;
    while (alive() && frames < 40) {
        ExecAllTaskLevels();
        ++frames;
    }
    // Age 20 is reached on the 20th frame, which sets its exec to the free;
    // the 21st frees it.
    EXPECT_EQ(frames, 21);
}

TEST_F(GroboMissileTest, TheDestructorClearsTheWorkSlot) {
    Task* m = Launch({0.0f, 20.0f, 0.0f}, 0, {0.0f, 0.0f, 100.0f}, 0, 2.0f);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->velocityWork, nullptr);
    m->destructor(m);
    EXPECT_EQ(m->velocityWork, nullptr);
    FreeTask(m);  // no second free of the record
    SweepDeferredFree(1);
}

TEST_F(GroboMissileTest, TheLaunchAndTheBlastSoundAtTheMissile) {
    soundtest::PlainSoundTables sound;
    sound.Start({4});
    auto played = [](int32_t effect) -> const SoundChannel* {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return &c;
        return nullptr;
    };
    Task* m = Launch({0.0f, 3.0f, 0.0f}, 0, {0.0f, -20.0f, 40.0f}, 0, 2.0f);
    ASSERT_NE(m, nullptr);
    const SoundChannel* launch = played(0x4000);
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->volumeOffset, 60);
    EXPECT_EQ(played(0x4019), nullptr);
    for (int f = 0; f < 100 && played(0x4019) == nullptr; ++f) ExecAllTaskLevels();
    const SoundChannel* blast = played(0x4019);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->volumeOffset, 60);
    EXPECT_LT(blast->position.y, 3.0f);
    StopAllSoundEffects();
    sound.Stop();
}

// ---- On the screen ----

class GroboSmokePictureTest : public sampletest::SampleTreeScene {};

TEST_F(GroboSmokePictureTest, RibbonsAreGreyWhenNewAndClearAtAgeNineteen) {
    ObjectFreezeFlag = 0;
    const VxVector from = {0.0f, 0.0f, -10.0f}, to = {0.0f, 0.0f, 10.0f};
    Task* smoke = CreateGroboMissileSmoke(&from, &to);
    ASSERT_NE(smoke, nullptr);
    // Seen from above and behind: the flat ribbon lies across x, 0.86 wide,
    // along z.
    const VxVector eye = {0.0f, 14.0f, -12.0f}, look = {0.0f, -1.0f, 1.0f};
    const VxVector onRibbon = {0.0f, 0.0f, 2.0f}, beside = {3.0f, 0.0f, 2.0f};
    const std::vector<uint8_t> young = ShootFromTestCamera(eye, look, 0xFF000000u);
    const uint32_t c = PixelOfWorldPoint(young, eye, look, onRibbon);
    // Grey 0x55 at nearly full alpha over black.
    EXPECT_GT(int(c >> 8 & 0xFF), 0x30);
    EXPECT_NEAR(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), 8);
    EXPECT_NEAR(int(c & 0xFF), int(c >> 8 & 0xFF), 8);
    EXPECT_EQ(PixelOfWorldPoint(young, eye, look, beside) & 0xFFFFFF, 0u);
    for (int f = 0; f < 19; ++f) ExecAllTaskLevels();
    ASSERT_EQ(smoke->objectWork->spare, 19);
    const std::vector<uint8_t> old = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_EQ(PixelOfWorldPoint(old, eye, look, onRibbon) & 0xFFFFFF, 0u);
    FreeAllTasks();
}

}  // namespace
