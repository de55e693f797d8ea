// E 1000, the robot gunner: the placement's variant, volleys and timer limit,
// the volleys of two bullets from the muzzles its draw found, the body pitch,
// the node callback's life, the flyer's patrol and attack, the freeze, the
// defeat's score and ball; and on the screen its body and, while it flies,
// its jet flame.
#include "src/enemy/e_1000.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_light.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/gunner_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using dosktest::Call;
using dosktest::Note;

void GunnersInstallE1000Recorders() {
    E1000Calls.holdSoundOnTask = [](Task*, int32_t effect, int32_t offset) -> uint8_t {
        Note("engine", {}, {}, 0, effect, offset);
        return 0;
    };
    E1000Calls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    E1000Calls.fireBullet = [](Task*, const VxVector* v, uint8_t landCheck, const VxVector* p) {
        Note("bullet", *p, *v, 0, landCheck);
    };
    E1000Calls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        Note("debris", o->pos, {}, 0, n);
    };
    E1000Calls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                               const VxVector* offset) -> Task* {
        Note("ball", *scale, offset != nullptr ? *offset : VxVector{}, 0, player);
        return nullptr;
    };
    E1000Calls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
}

class GunnersE1000Test : public dosktest::GunnerScene {
protected:
    void SetUp() override {
        GunnerScene::SetUp();
        GunnersInstallE1000Recorders();
    }
    void TearDown() override {
        GunnerScene::TearDown();
        ResetE1000Calls();
    }
    // A gunner placed with the set file's values, after its set-up.
    Task* Gunner(float variant, VxVector at, int32_t angX, int32_t angZ, float bulletSpeed, float scaleZ,
                 int32_t angY = 0) {
        Task* t = Place(&EnemyE1000Exec, {angX, angY, angZ}, at, {variant, bulletSpeed, scaleZ});
        EXPECT_NE(t, nullptr);
        if (t != nullptr) Step(t);
        return t;
    }
    // Frames with player 0 kept level with the robot: without land a flyer
    // sinks, and only the horizontal distance counts for its watch.
    void LevelFrames(Task* t, int n) {
        for (int i = 0; i < n && t->exec != &FreeTask; ++i) {
            players_[0].pos.y = t->objectWork->pos.y;
            Frame(t);
        }
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
};

double GunnersRadians(double units) { return units * kAngleToRadians; }

TEST_F(GunnersE1000Test, ThePlacementGivesVariantVolleysAndATimerLimitOfAtLeastSixty) {
    PlacePlayer(0, {1000, 0, 0});
    struct Case {
        float scaleX;
        int32_t angX, angZ;
        int variant, action, row;
        int volleys, limit;
    };
    const Case cases[] = {
        {0.0f, 0x0003, 0, 0, 1, 0, 3, 60},         {0.9f, 0x0003, 30, 0, 1, 0, 3, 60},
        {1.0f, 0x0002, 59, 1, 3, 5, 2, 60},        {1.8f, 0x00FF, 60, 1, 3, 5, -1, 60},
        {2.0f, 0x0080, 61, 0, 1, 0, -128, 61},     {-1.0f, 0x1205, 500, 0, 1, 0, 5, 500},
        {0.0f, 0x0001, 0x8000, 0, 1, 0, 1, 60},    {0.0f, 0x0001, 0xFFFF, 0, 1, 0, 1, 60},
        {0.0f, 0x0001, 0x7FFF, 0, 1, 0, 1, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angZ);
        dosktest::Log().clear();
        Task* t = Gunner(c.scaleX, {0, 0, 0}, c.angX, c.angZ, 2.5f, 40.0f, 0x1234);
        ASSERT_NE(t, nullptr);
        const EnemyWork* e = Enemy(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(t->objectWork->nextAction, c.variant);
        EXPECT_EQ(t->objectWork->action, c.action);
        EXPECT_EQ(e->motion.current, c.row);
        EXPECT_EQ(int8_t(e->subKind), c.volleys);
        EXPECT_EQ(e->timer, c.limit);
        EXPECT_EQ(e->float0, 2.5f);
        EXPECT_EQ(t->objectWork->scale.y, 1.0f) << "the bob height";
        EXPECT_EQ(e->nearRange2, 100.0f * 100.0f);
        EXPECT_EQ(e->groupId, 0x34);
        EXPECT_EQ(t->objectWork->ang.y, 0x1200);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
        EXPECT_EQ(e->flags & (kEnemyDeathBurst | kEnemyDropsAnimal), kEnemyDeathBurst | kEnemyDropsAnimal);
        EXPECT_EQ(t->destructor, &EnemyTaskSoundDestructor);
        ASSERT_NE(GetE1000Work(t), nullptr);
        // Only the flyer holds its engine on the task.
        const std::vector<Call> engine = Calls("engine");
        if (c.variant == 1) {
            ASSERT_EQ(engine.size(), 1u);
            EXPECT_EQ(engine[0].n, 0x401C);
            EXPECT_EQ(engine[0].m, -15);
            EXPECT_EQ(e->groundOffset, -6.4f);
        } else {
            EXPECT_TRUE(engine.empty());
        }
        FreeTask(t);
    }
}

TEST_F(GunnersE1000Test, AStandingGunnerFiresVolleysOfTwoBulletsFromTheMuzzlesItsDrawFound) {
    // Heading 0 faces +x; the player 80 ahead, its centre level with the feet.
    PlacePlayer(0, {80, 0, 0});
    Task* t = Gunner(0.0f, {0, 0, 0}, 0x0002, 60, 3.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    int detected = -1;
    for (int i = 0; i < 400; ++i) {
        Frame(t);
        if (detected < 0 && t->objectWork->action == kE1000Stand) detected = dosktest::Frame() - 1;
    }
    ASSERT_GE(detected, 0);
    const std::vector<Call> shots = Calls("bullet");
    ASSERT_GE(shots.size(), 8u);
    // The muzzles: the gun nodes stand at (+-5.6, 11, 0) in the model, each
    // gun along the model's front with its muzzle 6.1 ahead and 0.05 aside;
    // the model's front is the heading (+x) and its +x the world's -z.
    const VxVector muzzleA = {6.1f, 11.0f, -5.65f}, muzzleB = {6.1f, 11.0f, 5.55f};
    for (size_t i = 0; i < shots.size(); i += 2) {
        SCOPED_TRACE(i);
        ASSERT_LT(i + 1, shots.size());
        EXPECT_EQ(shots[i].frame, shots[i + 1].frame) << "two bullets a volley";
        const Call* pair[2] = {&shots[i], &shots[i + 1]};
        const VxVector* want[2] = {&muzzleA, &muzzleB};
        for (int k = 0; k < 2; ++k) {
            const Call& s = *pair[k];
            EXPECT_NEAR(s.a.x, want[k]->x, 1e-3f);
            EXPECT_NEAR(s.a.y, want[k]->y, 1e-3f);
            EXPECT_NEAR(s.a.z, want[k]->z, 1e-3f);
            EXPECT_EQ(s.n, 1) << "ground checks on";
            // Straight at the player's centre (within the angle steps).
            const double dx = 80.0 - s.a.x, dy = 0.0 - s.a.y, dz = 0.0 - s.a.z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_NEAR(s.b.x, 3.0 * dx / d, 1e-2);
            EXPECT_NEAR(s.b.y, 3.0 * dy / d, 1e-2);
            EXPECT_NEAR(s.b.z, 3.0 * dz / d, 1e-2);
        }
    }
    // The timer starts at the limit - 60 and passes the limit 61 frames on;
    // the fire row (blend 1.0) then needs ten steps of 0.11 to reach 1.1.
    EXPECT_GE(shots[0].frame, detected + 61);
    EXPECT_EQ(shots[0].frame, detected + 61 + 11);
    // Each volley says so once.
    EXPECT_EQ(stagetest::Said("E 1000: volley\n"), int(shots.size() / 2));
    // Two volleys a burst, then the timer starts again.
    EXPECT_GT(shots[2].frame, shots[0].frame);
    EXPECT_GE(shots[4].frame - shots[2].frame, 61);
    EXPECT_LT(shots[2].frame - shots[0].frame, 61);
}

TEST_F(GunnersE1000Test, GunnersWithNoVolleysNeverFireAndAStandingOneStaysStanding) {
    struct Case {
        float variant;
        int32_t angX;
    };
    const Case cases[] = {{0.0f, 0x0000}, {0.0f, 0x00FF}, {0.0f, 0x0080}, {1.0f, 0x0000}, {1.0f, 0x00F0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        dosktest::Log().clear();
        PlacePlayer(0, {50, 0, 0});
        Task* t = Gunner(c.variant, {0, 0, 0}, c.angX, 60, 3.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        LevelFrames(t, 500);
        ASSERT_NE(t->exec, &FreeTask);
        EXPECT_TRUE(Calls("bullet").empty());
        const uint8_t seen = t->objectWork->action;
        EXPECT_EQ(seen, c.variant == 0.0f ? kE1000Stand : kE1000Attack);
        // The player leaves the watched range (but not the unload range).
        players_[0].pos.x = 300;
        LevelFrames(t, 120);
        ASSERT_NE(t->exec, &FreeTask);
        EXPECT_EQ(t->objectWork->action, seen) << "no volleys: it keeps its state";
        EXPECT_TRUE(Calls("bullet").empty());
        FreeTask(t);
    }
    // With a volley the standing gunner goes back to waiting.
    dosktest::Log().clear();
    PlacePlayer(0, {50, 0, 0});
    Task* t = Gunner(0.0f, {0, 0, 0}, 0x0001, 60, 3.0f, 40.0f);
    for (int i = 0; i < 10; ++i) Frame(t);
    ASSERT_EQ(t->objectWork->action, kE1000Stand);
    players_[0].pos = {300, 0, 0};
    Frame(t);
    EXPECT_EQ(t->objectWork->action, kE1000Wait);
    EXPECT_EQ(Enemy(t)->motion.requested, 4) << "lower the guns";
}

TEST_F(GunnersE1000Test, TheBodyPitchTurnsAtMost0x200AFrameWithinPlusMinus0x2800AndTheGunsFollowIt) {
    // A player high above: the pitch climbs by 0x200 a frame and stops at 0x2800.
    PlacePlayer(0, {30, 300, 0});
    Task* t = Gunner(0.0f, {0, 0, 0}, 0x0000, 60, 3.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    E1000Work* w = GetE1000Work(t);
    ASSERT_NE(w, nullptr);
    Frame(t);  // detected: waiting turns into standing
    ASSERT_EQ(t->objectWork->action, kE1000Stand);
    int32_t last = w->pitch;
    for (int i = 1; i <= 30; ++i) {
        Frame(t);
        EXPECT_LE(std::abs(w->pitch - last), 0x200);
        EXPECT_EQ(w->pitch, std::min(i * 0x200, 0x2800)) << i;
        last = w->pitch;
    }
    // The guns are turned up with the pitch: the muzzle 6.1 along the gun,
    // raised by sin(pitch).
    const double rise = 6.1 * std::sin(GunnersRadians(0x2800));
    const double ahead = 6.1 * std::cos(GunnersRadians(0x2800));
    EXPECT_NEAR(w->muzzleA.y, 11.0 + rise, 1e-3);
    EXPECT_NEAR(w->muzzleB.y, 11.0 + rise, 1e-3);
    EXPECT_NEAR(w->muzzleA.x, ahead, 1e-3);
    // Now far below: down to -0x2800, 0x200 a frame.
    players_[0].pos = {30, -300, 0};
    for (int i = 1; i <= 50; ++i) {
        Frame(t);
        EXPECT_LE(std::abs(w->pitch - last), 0x200);
        last = w->pitch;
    }
    EXPECT_EQ(w->pitch, -0x2800);
    EXPECT_NEAR(w->muzzleA.y, 11.0 - rise, 1e-3);
}

TEST_F(GunnersE1000Test, ARowThatGivesAPlainUserWorkStillGetsTheWholeRecord) {
    PlacePlayer(0, {80, 0, 0});
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &EnemyE1000Exec, "E1000");
    ASSERT_NE(t, nullptr);
    std::memset(t->userWork, 0xA5, sizeof(TaskUserWork));
    Step(t);
    E1000Work* w = GetE1000Work(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->wanderCountdown, 0);
    EXPECT_EQ(w->pitch, 0);
    EXPECT_EQ(w->muzzleB.z, 0.0f) << "zeroed to its end";
    w->muzzleB = {1, 2, 3};  // the whole record is writable
    FreeTask(t);
}

TEST_F(GunnersE1000Test, TheNodeCallbackIsInstalledOnlyForTheDraw) {
    PlacePlayer(0, {80, 0, 0});
    Task* t = Gunner(1.0f, {0, 0, 0}, 0x0001, 60, 3.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    vxSetMotionNodeHook(nullptr);
    E1000Work* w = GetE1000Work(t);
    w->muzzleA = {-99, -99, -99};
    t->display(t);
    EXPECT_EQ(vxMotionNodeHook, nullptr);
    EXPECT_NE(w->muzzleA.x, -99.0f) << "the draw wrote the muzzle";
    // Outside a draw the callback changes nothing.
    w->muzzleA = {-99, -99, -99};
    vxPushMatrix();
    E1000NodeCallback(E1000GunNode(0));
    vxPopMatrix();
    EXPECT_EQ(w->muzzleA.x, -99.0f);
}

TEST_F(GunnersE1000Test, TheFlyerPatrolsAttacksWhenItSeesAPlayerAndHoldsStillWhileTimeStands) {
    // No land here: the flyer sinks, and the player keeps level with it so
    // that only the horizontal distance (what the watch measures) matters.
    PlacePlayer(0, {250, 50, 0});
    Task* t = Gunner(1.0f, {0, 50, 0}, 0x0001, 60, 3.0f, 100.0f);
    ASSERT_NE(t, nullptr);
    EnemyWork* e = Enemy(t);
    auto frames = [&](int n) {
        LevelFrames(t, n);
        ASSERT_NE(t->exec, &FreeTask);
    };
    ASSERT_EQ(t->objectWork->action, kE1000Patrol);
    const int16_t scroll = e->work6;
    frames(50);
    EXPECT_EQ(t->objectWork->action, kE1000Patrol);
    EXPECT_EQ(e->work6, int16_t(scroll - 50 * 34)) << "the flame scrolls 34 a frame";
    // It keeps to its leash: never beyond scale z + 60 of home horizontally.
    const float dx = t->objectWork->pos.x, dz = t->objectWork->pos.z;
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 160.0f + 1e-3f);
    // Time stands: neither the position nor the facing move.
    const VxVector at = t->objectWork->pos;
    const int32_t facing = t->objectWork->ang.y;
    TimeStopMask = 2;
    frames(20);
    TimeStopMask = 0;
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.y, at.y);
    EXPECT_EQ(t->objectWork->pos.z, at.z);
    EXPECT_EQ(t->objectWork->ang.y, facing);
    // A player comes near home: attack, and volleys of two while it flies.
    players_[0].pos.x = 40;
    frames(1);
    EXPECT_EQ(t->objectWork->action, kE1000Attack);
    EXPECT_EQ(e->motion.requested, 6);
    frames(200);
    const std::vector<Call> shots = Calls("bullet");
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[0].frame, shots[1].frame);
    // The player goes: back to patrol.
    players_[0].pos.x = 250;
    frames(1);
    EXPECT_EQ(t->objectWork->action, kE1000Patrol);
    EXPECT_EQ(e->motion.requested, 5);
}

TEST_F(GunnersE1000Test, AWanderingFlyerDrawsItsTargetThenItsCountdownFromTheGameRandom) {
    // No player near: on its first patrol frame the countdown (0) runs out and
    // a target is drawn: x, then z within a tenth of the range each way of
    // home, then the countdown 60 + 180 x r frames.
    PlacePlayer(0, {300, 50, 0});
    Task* t = Gunner(1.0f, {100, 50, -20}, 0x0001, 60, 3.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    crt::srand(12345);
    const float r1 = float(crt::rand()) / 32768.0f, r2 = float(crt::rand()) / 32768.0f;
    const float r3 = float(crt::rand()) / 32768.0f;
    const int next = crt::rand();
    crt::srand(12345);
    players_[0].pos.y = t->objectWork->pos.y;
    Frame(t);
    const EnemyWork* e = Enemy(t);
    EXPECT_NEAR(e->target.x, 100.0f + (r1 - 0.5f) * 100.0f * 0.2f, 1e-4f);
    EXPECT_NEAR(e->target.z, -20.0f + (r2 - 0.5f) * 100.0f * 0.2f, 1e-4f);
    EXPECT_EQ(GetE1000Work(t)->wanderCountdown, 60 + int(180.0f * r3));
    EXPECT_EQ(crt::rand(), next) << "three numbers drawn, no more";
}

TEST_F(GunnersE1000Test, ADefeatScores200Or400AfterASpinAttackAndACaughtOneBecomesABall) {
    struct Case {
        int32_t spin;
        bool caught;
        int points;
    };
    const Case cases[] = {{0, false, 200}, {1, false, 400}, {0, true, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        dosktest::Log().clear();
        dosktest::SpinAnswer() = c.spin;
        PlacePlayer(0, {200, 0, 0});
        Task* t = Gunner(0.0f, {10, 0, 20}, 0x0001, 60, 3.0f, 40.0f);
        ASSERT_NE(t, nullptr);
        EnemyWork* e = Enemy(t);
        Frame(t);
        if (c.caught) {
            e->flags |= kEnemyCaught;
            e->catcherPlayer = 0;
        }
        t->objectWork->flags |= 0x4;  // a stronger shape hit it
        SetObjectSlot* slot = t->setEntry;
        Frame(t);
        EXPECT_EQ(t->objectWork->action, kE1000Destroyed);
        const std::vector<Call> score = Calls("score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].n, c.points);
        EXPECT_EQ(stagetest::Said("E 1000: destroyed\n"), 1);
        stagetest::DebugLines.clear();
        const std::vector<Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_GT(debris[0].n, 0);
        const std::vector<Call> balls = Calls("ball");
        if (c.caught) {
            ASSERT_EQ(balls.size(), 1u);
            EXPECT_EQ(balls[0].a.x, 0.17f);
            EXPECT_EQ(balls[0].b.y, -11.0f);
        } else {
            EXPECT_TRUE(balls.empty());
        }
        Frame(t);
        EXPECT_EQ(t->objectWork->action, kE1000Gone);
        Frame(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0) << "never placed again";
        Frame(t);  // frees itself
    }
}

// ---- On the screen ----

class GunnersE1000DrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        ClearEnemyGroupCounts();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        GunnersInstallE1000Recorders();
        // A player at the camera keeps the robots in range.
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        savedLight_ = StageLights[8];
        StageLights[8] = kNeutralStageLight;
        flame_ = new screentest::SolidTexlist(0xFFFFFFFFu, 0);
        savedList_ = E1000TexHolder.list;
        E1000TexHolder.list = flame_->list();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        E1000TexHolder.list = savedList_;
        delete flame_;
        StageLights[8] = savedLight_;
        ResetE1000Calls();
        ResetEnemyCalls();
        EnemyLightLoadTexlist = &vxLoadTexlist;
        PlayerObjectWorks[0] = nullptr;
        ScreenScene::TearDown();
    }
    // A gunner of the variant facing the camera (heading 0x4000 faces -z, so
    // 0xC000 faces +z), 60 ahead, set up and run for the frames.
    Task* Gunner(float variant, int frames) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyE1000Exec, "E1000");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {0.0f, -4.0f, -60.0f};
        t->objectWork->ang = {0x0001, 0xC000, 60};
        t->objectWork->scale = {variant, 2.0f, 40.0f};
        t->exec(t);
        for (int i = 0; i < frames; ++i) t->exec(t);
        return t;
    }
    ObjectWork player_{};
    screentest::SolidTexlist* flame_ = nullptr;
    VxTexlist* savedList_ = nullptr;
    StageLight savedLight_{};
};

TEST_F(GunnersE1000DrawTest, TheBodyShowsInItsColourAndTheFlameOnlyWhileItFlies) {
    // Standing: the body's red at the centre of its block, nothing below its feet.
    Task* standing = Gunner(0.0f, 3);
    ASSERT_NE(standing, nullptr);
    ClearFrame();
    standing->display(standing);
    std::vector<uint8_t> frame = Frame();
    // The body block's front (y -4 to 8 at z -56.5) covers the screen's
    // centre column round its middle.
    uint32_t body = Pixel(frame, 320, 225);
    const int r = int((body >> 16) & 0xFF), g = int((body >> 8) & 0xFF), b = int(body & 0xFF);
    EXPECT_GT(r, g + 80) << std::hex << body;
    EXPECT_GT(r, b + 80) << std::hex << body;
    // Below the feet (row 269 and up), where a flame would hang, only the
    // background.
    auto litBelow = [&](const std::vector<uint8_t>& f) {
        int n = 0;
        for (int y = 275; y < 480; ++y) n += screentest::NearColor(Pixel(f, 320, y), 0xFF000000u, 8) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(litBelow(frame), 0);
    FreeTask(standing);
    // Flying: the flame hangs from the jet behind and below the body; seen
    // from the front it shows below the body's feet.
    Task* flying = Gunner(1.0f, 1);
    ASSERT_NE(flying, nullptr);
    flying->objectWork->pos = {0.0f, -4.0f, -60.0f};
    flying->objectWork->ang.y = 0xC000;
    ClearFrame();
    flying->display(flying);
    frame = Frame();
    // The flame reaches 6 below the feet behind the body: rows 275 to 304.
    EXPECT_GT(litBelow(frame), 10) << "the flame below the body";
    FreeTask(flying);
}

}  // namespace
