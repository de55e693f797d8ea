// Enemy bullets over generated land: firing with and without a parent, the
// flight angles (a shot without speed included), passing walls without the
// land check and bursting on them with it, the touch that spends a bullet
// only after its 20th frame, the 40 frames a spent bullet lingers, a child
// bullet leaving with its parent, the trail pieces, the texture holder, the
// time stop, and the bullet and its trail on the screen.
#include "src/enemy/enemy_bullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/score.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"
#include "tests/support/screen_scene.h"
#include "tests/support/shot_scene.h"

namespace {

using namespace landtest;

struct Burst {
    int32_t count;
    VxVector position, direction;
};
struct Puff {
    VxVector position, velocity;
    float size;
};
struct Sound {
    VxVector position;
    int32_t effect;
    uint32_t owner;
    int32_t priority, volume;
};

std::vector<Burst> g_bursts;
std::vector<Puff> g_puffs;
std::vector<Sound> g_sounds;
std::vector<std::string> g_loads;
int g_releases = 0;

// A floor at 0 (x 200..400, z -100..100) and a wall at x = -150 facing +x.
fixture::LandTableSpec BulletLand() { return shottest::ShotLand(); }

class EnemyBulletTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ASSERT_NE(StartScene(BulletLand()), nullptr);
        CollisionResetAll();
        FrozenPlayersMask = 0;
        StageLogicFrames = 0;
        crt::srand(0xDEAD0CABu);
        g_bursts.clear();
        g_puffs.clear();
        g_sounds.clear();
        g_loads.clear();
        g_releases = 0;
        EnemyBulletCalls.sparks = [](int32_t n, const VxVector* p, const VxVector* d) -> int32_t {
            g_bursts.push_back({n, *p, d != nullptr ? *d : VxVector{}});
            return 0;
        };
        EnemyBulletCalls.smokePuff = [](const VxVector* p, const VxVector* v, float size) {
            g_puffs.push_back({*p, *v, size});
        };
        EnemyCalls.playSoundAt = [](const VxVector* p, int32_t effect, uint32_t owner, int32_t priority,
                                    int32_t volume) -> uint8_t {
            g_sounds.push_back({*p, effect, owner, priority, volume});
            return 0;
        };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
            g_loads.emplace_back(name);
            return 1;
        };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t {
            ++g_releases;
            return 1;
        };
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraObjectWork = nullptr;
        FrozenPlayersMask = 0;
        ResetEnemyCalls();
        ResetEnemyBulletCalls();
        LandTestBase::TearDown();
    }
    // The newest level-3 task.
    static Task* LastLevel3() {
        Task* head = TaskLevelHeads[3];
        return head != nullptr ? head->prev : nullptr;
    }
    static int Children(const Task* t) {
        int n = 0;
        if (t->child == nullptr) return 0;
        const Task* c = t->child;
        do {
            ++n;
            c = c->next;
        } while (c != t->child);
        return n;
    }

    ObjectWork camera_{};
};

// Independently: trunc(radians x 65536 / 2 pi).
int32_t AngleUnits(double radians) { return int32_t(radians * kRadiansToAngle); }

TEST_F(EnemyBulletTest, AFreeBulletIsALevel3TaskAimedAlongItsVelocityWithItsMuzzleEffects) {
    const VxVector at = {10, 50, 20}, v = {3, -4, 0};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "EnemyBulletExecutor");
    ObjectWork* o = t->objectWork;
    ASSERT_NE(o, nullptr);
    EnemyWork* e = GetEnemyWork(t);
    ASSERT_NE(e, nullptr);
    // Speed 5: pitch asin(4/5), heading atan2(3, 0) = a quarter turn.
    EXPECT_NEAR(o->ang.x, AngleUnits(std::asin(0.8)), 1);
    EXPECT_NEAR(o->ang.y, 16384, 1);
    EXPECT_EQ(o->pos.x, 10.0f);
    EXPECT_EQ(e->home.y, 50.0f);
    EXPECT_EQ(e->velocity.y, -4.0f);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->scale.y, 1.0f);
    EXPECT_EQ(e->wallRadius, 3.0f);
    EXPECT_EQ(e->groundOffset, -3.0f);
    ASSERT_NE(o->collision, nullptr);
    EXPECT_EQ(o->collision->collisionClass, 3);
    EXPECT_EQ(o->collision->flags & 0x40, 0);
    EXPECT_FLOAT_EQ(o->collision->radius, 7.0f);
    EXPECT_EQ(o->collision->shapes[0].a, 2.0f);
    // Smoke at a fifth of the velocity, 8 sparks at a tenth, the shot's sound.
    ASSERT_EQ(g_puffs.size(), 1u);
    EXPECT_FLOAT_EQ(g_puffs[0].velocity.x, 0.6f);
    EXPECT_FLOAT_EQ(g_puffs[0].velocity.y, -0.8f);
    EXPECT_EQ(g_puffs[0].size, 2.0f);
    ASSERT_EQ(g_bursts.size(), 1u);
    EXPECT_EQ(g_bursts[0].count, 8);
    EXPECT_FLOAT_EQ(g_bursts[0].direction.x, 0.3f);
    ASSERT_EQ(g_sounds.size(), 1u);
    EXPECT_EQ(g_sounds[0].effect, 0x4000);
    EXPECT_EQ(g_sounds[0].owner, 0u);
    EXPECT_EQ(g_sounds[0].volume, 127);
    EXPECT_EQ(g_sounds[0].position.z, 20.0f);
}

TEST_F(EnemyBulletTest, AShotWithoutSpeedGetsAnglesZeroNotNaN) {
    const VxVector at = {0, 50, 0};
    for (const VxVector v : {VxVector{0, 0, 0}, VxVector{0, -0.0f, 0}, VxVector{1e-30f, 0, 0}}) {
        FireEnemyBullet(nullptr, &v, 0, &at);
        Task* t = LastLevel3();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.y, 0);
        // It still flies (standing) and rolls.
        t->exec(t);
        EXPECT_EQ(t->objectWork->ang.z, 0x1400);
        EXPECT_EQ(t->objectWork->pos.y, 50.0f);
    }
}

TEST_F(EnemyBulletTest, WithoutTheLandCheckABulletPassesTheWall) {
    const VxVector at = {-100, 50, 0}, v = {-2, 0, 0};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    ASSERT_NE(t, nullptr);
    g_bursts.clear();
    for (int i = 0; i < 60; ++i) t->exec(t);
    EXPECT_EQ(t->objectWork->action, kBulletFlying);
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, -220.0f);
    EXPECT_TRUE(g_bursts.empty());
}

TEST_F(EnemyBulletTest, WithTheLandCheckTheFirstWallOrFloorContactGives16SparksAndSpendsIt) {
    const struct {
        const char* what;
        VxVector at, v;
        int contactMove;
    } cases[] = {
        // After k moves 50 - 2k from the wall; inside the wall radius 3 first at k = 24.
        {"wall", {-100, 50, 0}, {-2, 0, 0}, 24},
        // Feet 3 below the centre: 20.5 - k - 3 below the floor at 0 first at k = 18.
        {"floor", {300, 20.5f, 0}, {0, -1, 0}, 18},
    };
    for (const auto& c : cases) {
        FireEnemyBullet(nullptr, &c.v, 1, &c.at);
        Task* t = LastLevel3();
        ASSERT_NE(t, nullptr);
        g_bursts.clear();
        int spentAt = 0;
        for (int k = 1; k <= 40 && spentAt == 0; ++k) {
            t->exec(t);
            if (t->objectWork->action == kBulletSpent) spentAt = k;
        }
        EXPECT_EQ(spentAt, c.contactMove) << c.what;
        ASSERT_EQ(g_bursts.size(), 1u) << c.what;
        EXPECT_EQ(g_bursts[0].count, 16);
        EXPECT_EQ(t->objectWork->scale.x, 5.0f);
        EXPECT_EQ(t->objectWork->scale.y, 0.0f);
        EXPECT_NE(t->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
        EXPECT_EQ(t->display3, nullptr);  // spent: not drawn
        // Spent, it stays where it stopped.
        const VxVector stopped = t->objectWork->pos;
        t->exec(t);
        EXPECT_EQ(t->objectWork->pos.x, stopped.x);
        EXPECT_EQ(t->objectWork->pos.y, stopped.y);
        EXPECT_EQ(g_bursts.size(), 1u);
        FreeTask(t);
    }
}

TEST_F(EnemyBulletTest, ATouchSpendsOnlyAfterThe20thFrameAndTheBulletFreesItself40StepsLater) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.5f};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    ASSERT_NE(t, nullptr);
    ObjectWork* o = t->objectWork;
    int exec = 0;
    // Touched every frame: frames 0 to 20 keep flying.
    for (; exec < 21; ++exec) {
        o->flags |= 0x0004;
        t->exec(t);
        ASSERT_EQ(o->action, kBulletFlying) << exec;
    }
    o->flags |= 0x0008;
    t->exec(t);
    ASSERT_EQ(o->action, kBulletSpent);
    // 20 steps of growth (5 to 25) and 20 of fading, then the exec is FreeTask.
    int steps = 0;
    while (t->exec != &FreeTask && steps < 100) {
        t->exec(t);
        ++steps;
        if (steps == 20) {
            EXPECT_EQ(o->scale.x, 25.0f);
        }
        if (steps == 39) {
            EXPECT_EQ(o->action, kBulletSpent);
        }
    }
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(o->action, kBulletFinished);
    EXPECT_LT(o->scale.y, -1.0f);
    // It turned 256 a step while spent.
    EXPECT_EQ(o->ang.y & 0xFFFF, (40 * 256) & 0xFFFF);
}

void SetsOwnExecToFree(Task* task) { task->exec = &FreeTask; }

TEST_F(EnemyBulletTest, AChildBulletGoesInTheFrameItsParentsExecBecomesFreeTask) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "enemy");
    ASSERT_NE(parent, nullptr);
    const VxVector at = {0, 50, 0}, v = {1, 0, 0};
    FireEnemyBullet(parent, &v, 0, &at);
    ASSERT_EQ(Children(parent), 1);
    Task* bullet = parent->child;
    EXPECT_EQ(bullet->name, nullptr);
    EXPECT_EQ(LastLevel3(), nullptr);
    ExecTaskLevel(2);
    EXPECT_EQ(bullet->exec, &EnemyBulletExecutor);
    EXPECT_NE(bullet->display3, nullptr);
    parent->exec = &SetsOwnExecToFree;
    ExecTaskLevel(2);  // the parent turns to FreeTask, then its bullet runs
    EXPECT_EQ(bullet->exec, &FreeTask);
    EXPECT_EQ(bullet->display3, nullptr);
    EXPECT_NE(bullet->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
}

TEST_F(EnemyBulletTest, TrailPiecesComeOnEvenFramesFadeByTheSpeedAndLive10Steps) {
    const VxVector at = {0, 50, 0};
    const VxVector slow = {0, 0, 1.0f};  // fade 0.3 - 1.0 = -0.7
    FireEnemyBullet(nullptr, &slow, 0, &at);
    Task* t = LastLevel3();
    ASSERT_NE(t, nullptr);
    StageLogicFrames = 1;
    t->exec(t);
    EXPECT_EQ(Children(t), 0);
    StageLogicFrames = 2;
    t->exec(t);
    ASSERT_EQ(Children(t), 1);
    Task* piece = t->child;
    EXPECT_FLOAT_EQ(piece->objectWork->scale.x, 0.3f * 1.0f - 1.0f);
    EXPECT_EQ(piece->objectWork->pos.z, t->objectWork->pos.z);
    EXPECT_EQ(piece->display3, &DisplayEnemyBulletTrail);
    // Ten steps fade it by 0.04 each; the eleventh makes it go.
    float fade = piece->objectWork->scale.x;
    for (int i = 0; i < 10; ++i) {
        piece->exec(piece);
        fade -= 0.04f;
        ASSERT_EQ(piece->exec, &EnemyBulletTrailExec) << i;
    }
    EXPECT_FLOAT_EQ(piece->objectWork->scale.x, fade);
    piece->exec(piece);
    EXPECT_EQ(piece->exec, &FreeTask);

    // From 5/3 units a frame on, every piece starts at -0.5.
    const VxVector fast = {0, 0, 4.0f};
    FireEnemyBullet(nullptr, &fast, 0, &at);
    Task* f = LastLevel3();
    StageLogicFrames = 4;
    f->exec(f);
    ASSERT_EQ(Children(f), 1);
    EXPECT_EQ(f->child->objectWork->scale.x, -0.5f);
}

TEST_F(EnemyBulletTest, AFlyingBulletKeepsAtMostSixTrailPieces) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 1.0f};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    int most = 0;
    for (uint32_t frame = 0; frame < 60; ++frame) {
        StageLogicFrames = frame;
        ExecTaskLevel(3);
        SweepDeferredFree(1);
        most = std::max(most, Children(t));
    }
    EXPECT_GE(most, 5);
    EXPECT_LE(most, 6);
}

TEST_F(EnemyBulletTest, ManyBulletsLoadTheArchiveOnceAndTheHolderReleasesIt) {
    const VxVector at = {0, 50, 0}, v = {1, 0, 0};
    for (int i = 0; i < 100; ++i) FireEnemyBullet(nullptr, &v, 0, &at);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0], "E_BULTEX");
    Task* holder = EnemyBulletTexHolder.task;
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->name, "ManTex");
    FreeTask(holder);
    EXPECT_EQ(g_releases, 1);
    EXPECT_EQ(EnemyBulletTexHolder.task, nullptr);
    FireEnemyBullet(nullptr, &v, 0, &at);
    EXPECT_EQ(g_loads.size(), 2u);
}

TEST_F(EnemyBulletTest, FrozenABulletNeitherMovesRollsAgesNorTrailsButStaysRegistered) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 1.0f};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    ObjectWork* o = t->objectWork;
    FrozenPlayersMask = 1;
    for (uint32_t frame = 0; frame < 10; ++frame) {
        StageLogicFrames = frame;
        CollisionResetAll();
        t->exec(t);
        CollisionPass();
        EXPECT_EQ(CollisionGetPrevClassCount(1), 1) << frame;
    }
    EXPECT_EQ(o->pos.z, 0.0f);
    EXPECT_EQ(o->ang.z, 0);
    EXPECT_EQ(o->spare, 0);
    EXPECT_EQ(Children(t), 0);
    FrozenPlayersMask = 0;
    t->exec(t);
    EXPECT_EQ(o->pos.z, 1.0f);
    // A trail piece stops ageing and fading too.
    StageLogicFrames = 10;
    t->exec(t);
    ASSERT_EQ(Children(t), 1);
    ObjectWork* piece = t->child->objectWork;
    const float fade = piece->scale.x;
    FrozenPlayersMask = 1;
    for (int i = 0; i < 12; ++i) t->child->exec(t->child);
    EXPECT_EQ(piece->spare, 0);
    EXPECT_EQ(piece->scale.x, fade);
    EXPECT_EQ(t->child->exec, &EnemyBulletTrailExec);
}

TEST_F(EnemyBulletTest, WithNoViewerInRangeABulletEnds) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 1.0f};
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = LastLevel3();
    t->exec(t);
    EXPECT_EQ(t->exec, &EnemyBulletExecutor);
    camera_.pos = {0, 50, 500};  // beyond 410
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
}

// ---- On the screen

class EnemyBulletDrawTest : public shottest::ShotDrawScene {
protected:
    EnemyBulletDrawTest() : ShotDrawScene(&EnemyBulletTexHolder) {}
    void SetUp() override {
        ShotDrawScene::SetUp();
        FrozenPlayersMask = 0;
        EnemyBulletCalls.sparks = [](int32_t, const VxVector*, const VxVector*) -> int32_t { return 0; };
        EnemyBulletCalls.smokePuff = [](const VxVector*, const VxVector*, float) {};
    }
    void TearDown() override {
        ResetEnemyBulletCalls();
        ShotDrawScene::TearDown();
    }
};

TEST_F(EnemyBulletDrawTest, AFlyingBulletGlowsAtItsPointAndASpentOneShowsNothing) {
    const VxVector at = {0, 0, -30}, v = {0, 0, -1e-3f};
    StageLogicFrames = 1;  // odd frames: no trail pieces to light the point
    FireEnemyBullet(nullptr, &v, 0, &at);
    Task* t = TaskLevelHeads[3]->prev;
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto frame = Frame();
    EXPECT_FALSE(Dark(frame, 320, 240)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(Dark(frame, 100, 100));
    EXPECT_TRUE(Dark(frame, 320, 120));  // a small shot: 1.2 units at 30 is well under 120 pixels
    // Touched after its 20th frame: spent, nothing drawn.
    for (int i = 0; i < 21; ++i) t->exec(t);
    t->objectWork->flags |= 0x1;
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBulletSpent);
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto gone = Frame();
    EXPECT_TRUE(Dark(gone, 320, 240)) << std::hex << Pixel(gone, 320, 240);
}

TEST_F(EnemyBulletDrawTest, ATrailPieceShowsByItsFadeValueAndNotAtMinusOne) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "bullet");
    ASSERT_NE(parent, nullptr);
    parent->objectWork->pos = {0, 0, -30};
    StageLogicFrames = 0;
    const VxVector pos = {0, 0, -30}, v = {0, 0, 1};
    const VxAngle3 ang = {0, 0, 0};
    SpawnEnemyBulletTrail(parent, &pos, &ang, &v);
    ASSERT_NE(parent->child, nullptr);
    ObjectWork* piece = parent->child->objectWork;
    const int depth = vxMatrixStackDepth();
    auto brightness = [&](float fade) {
        piece->scale.x = fade;
        ClearFrame();
        Display3TaskList(TaskLevelHeads[3]);
        const auto f = Frame();
        const uint32_t p = Pixel(f, 320, 240);
        return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    };
    const int half = brightness(-0.5f);
    const int faint = brightness(-0.8f);
    const int none = brightness(-1.0f);
    EXPECT_GT(half, faint + 60) << half << " " << faint;
    EXPECT_GT(faint, 30);
    EXPECT_LT(none, 20);
    // The trail's draw leaves the matrix stack where it found it.
    EXPECT_EQ(vxMatrixStackDepth(), depth);
    // With the stack full the piece's push is skipped: nothing is drawn and
    // nothing is popped below where it was.
    int pushed = 0;
    while (vxPushMatrix() != 0) ++pushed;
    const int full = vxMatrixStackDepth();
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    EXPECT_EQ(vxMatrixStackDepth(), full);
    vxPopMatrices(pushed);
    const auto f = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 320, 240), 0xFF000000u, 8)) << std::hex << Pixel(f, 320, 240);
}

TEST_F(EnemyBulletDrawTest, AFlyingBulletLeavesAGlowingTrailBehindIt) {
    // From x = -30 at 2 units a frame, through the task passes for 21 frames:
    // the bullet ends at x = 12; pieces of the last ten frames lie every 4
    // units behind it, the newest (frame 18) at x = 8; nothing is 30 behind.
    const VxVector at = {-30, 0, -40}, v = {2, 0, 0};
    FireEnemyBullet(nullptr, &v, 0, &at);
    for (uint32_t frame = 0; frame <= 20; ++frame) {
        StageLogicFrames = frame;
        ExecTaskLevel(3);
        SweepDeferredFree(1);
    }
    Task* t = TaskLevelHeads[3]->prev;
    ASSERT_FLOAT_EQ(t->objectWork->pos.x, 12.0f);
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto f = Frame();
    const float k = 320.0f / (40.0f * 0.57735027f);  // pixels a unit at depth 40
    auto column = [&](float x) { return 320 + int(x * k); };
    EXPECT_FALSE(Dark(f, column(12), 240)) << std::hex << Pixel(f, column(12), 240);
    EXPECT_FALSE(Dark(f, column(8), 240)) << std::hex << Pixel(f, column(8), 240);
    EXPECT_TRUE(Dark(f, column(-18), 240)) << std::hex << Pixel(f, column(-18), 240);
    EXPECT_TRUE(Dark(f, column(8), 200));  // a thin trail
}

}  // namespace
