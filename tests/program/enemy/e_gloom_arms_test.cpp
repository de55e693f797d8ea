// E GLOOM's arms, laser pair and blobs: the arms' length by the player's
// distance, their unfolding in turn and folding from the tip, the steering's
// window and limits (and its pitch straight above a joint), the segment
// shapes, the volley at the shooting motion's near-end event, the turret's
// aim; the blobs' points and bounce, their burst with a defeated parent,
// their rectangle, landing, fuse, flashes and burst; and on the screen the
// arms unfolding and folding and a blob's flash.
#include "src/enemy/e_gloom_arms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_gloom.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_laser.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using dosktest::Call;
using dosktest::Note;

void GloomArmsInstallRecorders() {
    GloomCalls.soundTimedAt = [](uint32_t, const VxVector*, int32_t, int32_t, int32_t, int32_t) -> uint8_t {
        return 0;
    };
    GloomCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t volume) -> uint8_t {
        Note("soundAt", *p, {}, 0, id, volume);
        return 0;
    };
    GloomCalls.soundOnceAt = [](const VxVector* p, int32_t id, uint32_t owner, int32_t volume,
                                int32_t frames) -> uint8_t {
        Note("soundOnceAt", *p, {}, 0, id, volume * 1000 + frames);
        dosktest::Log().back().m = volume * 1000 + frames;
        dosktest::Log().back().b.x = float(owner & 0xFFFF);
        return 0;
    };
    GloomCalls.vibrate = [](int32_t, int32_t, int32_t, int32_t) {};
    GloomCalls.vibrateDecay = [](int32_t, int32_t, int32_t, int32_t) {};
    GloomCalls.knockBack = [](const VxVector*, const VxAngle3*, int32_t, int16_t) {};
    GloomCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    GloomCalls.spinAttack = [](Task*) -> int32_t { return 0; };
    GloomCalls.createLaserShot = [](Task*, const VxVector* p, float length, const VxVector* v) -> Task* {
        Note("laser", *p, *v, length);
        return nullptr;
    };
    GloomCalls.createExplosion = [](const VxVector* p, int32_t kind) { Note("explosion", *p, {}, 0, kind); };
    GloomCalls.spawnDebris = [](const ObjectWork*, VxChunkModel* const*, VxTexlist*) {};
    GloomCalls.createBall = [](int32_t, VxObject*, VxTexlist*, const VxVector*, const VxVector*) -> Task* {
        return nullptr;
    };
    GloomCalls.bouncePlayer = [](int32_t player) { Note("bounce", {}, {}, 0, player); };
    GloomCalls.addScore = [](int32_t points) { Note("addScore", {}, {}, 0, points); };
    GloomCalls.blobHitPlayer = [](Task*) -> int32_t { return dosktest::SpringAnswer(); };
    GloomCalls.shapeTouchPlayer = [](Task*, int32_t) -> int32_t { return -1; };
    GloomCalls.debugLine = [](const char* text) {
        Note("say");
        dosktest::Log().back().what = std::string("say ") + text;
    };
}

float GloomArmsClampLength(float d) { return std::fmin(6.0f, std::fmax(1.0f, d * 0.06f)); }

class GloomArmsTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        DoskScene::SetUp();
        GloomArmsInstallRecorders();
        TimeStopMask = 0;
    }
    void TearDown() override {
        DoskScene::TearDown();
        ResetGloomCalls();
        TimeStopMask = 0;
    }
    Task* Gloom(float scaleX, VxVector at, int32_t angX, int32_t angZ, float scaleY, float scaleZ) {
        Task* t = Place(&EnemyGloomExec, {angX, 0, angZ}, at, {scaleX, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        if (t != nullptr) Step(t);
        return t;
    }
    void Frame() {
        ExecTaskLevel(2);
        ++GlobalFrameCounter;
        ++StageFrameCounter;
        ++dosktest::Frame();
    }
    static std::vector<Task*> Blobs(const Task* parent) {
        std::vector<Task*> out;
        Task* c = parent->child;
        if (c == nullptr) return out;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != parent->child);
        return out;
    }
};

// ---- Arms ----

TEST_F(GloomArmsTest, TheArmsReachSixHundredthsOfThePlayersDistanceWithinOneToSix) {
    struct Case {
        bool player;
        float d;
    };
    const Case cases[] = {{true, 0.0f},  {true, 10.0f},  {true, 16.0f},  {true, 20.0f}, {true, 50.0f},
                          {true, 99.0f}, {true, 100.0f}, {true, 150.0f}, {false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        ObjectWork o{};
        o.pos = {10, 20, 30};
        PlayerObjectWorks[0] = nullptr;
        if (c.player) PlacePlayer(0, {10 + c.d * 0.6f, 20 + c.d * 0.8f, 30});
        GloomWork w{};
        ResetGloomArms(&o, &w);
        const float expected = c.player ? GloomArmsClampLength(c.d) : 6.0f;
        EXPECT_NEAR(w.targetLength[0], expected, 1e-4f);
        EXPECT_EQ(w.targetLength[0], w.targetLength[1]);
    }
}

TEST_F(GloomArmsTest, SegmentsUnfoldOneAfterTheOtherAndFoldFromTheTip) {
    GloomWork w{};
    const float length = 3.0f;
    w.targetLength[0] = w.targetLength[1] = length;
    // Unfolding: segment 0 to full size (1.0) by 0.1 a frame, then each
    // segment in turn to the length by a fifth of it a frame.
    int frames = 0;
    while (w.extension[0][kGloomArmNodes - 1] < length && frames < 200) {
        ExtendGloomArms(&w);
        ++frames;
        const float* e = w.extension[0];
        int partial = 0;
        for (int i = 1; i < kGloomArmNodes; ++i) {
            if (e[i] > 0.0f) {
                EXPECT_EQ(e[0], 1.0f) << i;
                for (int j = 1; j < i; ++j) EXPECT_EQ(e[j], length) << "segment " << j << " before " << i;
            }
            if (e[i] > 0.0f && e[i] < length) ++partial;
        }
        EXPECT_LE(partial, 1);
        EXPECT_EQ(std::memcmp(w.extension[0], w.extension[1], sizeof w.extension[0]), 0);
    }
    // Segment 1 starts in the frame segment 0 comes to full size, each later
    // one in the frame its predecessor reaches the length (five steps of 0.6
    // each, the first shared): 10 + 7 x 4.
    EXPECT_EQ(frames, 10 + 7 * 4);
    // Folding: from the tip, each by 0.4 x the length a frame, the next only
    // once the outer one is in.
    frames = 0;
    while (w.extension[0][0] > 0.0f && frames < 200) {
        RetractGloomArms(&w);
        ++frames;
        const float* e = w.extension[0];
        for (int i = 0; i < kGloomArmNodes; ++i) {
            const float full = i == 0 ? 1.0f : length;
            if (e[i] < full) {
                for (int j = i + 1; j < kGloomArmNodes; ++j) EXPECT_EQ(e[j], 0.0f) << j << " beyond " << i;
            }
        }
    }
    // Steps of 1.2 from 3.0: the tip takes three, each later one two more
    // (the first shared with the segment before it), and segment 0 (1.0)
    // goes in the frame segment 1 does: 3 + 6 x 2.
    EXPECT_EQ(frames, 3 + 6 * 2);
}

TEST_F(GloomArmsTest, TheArmsSteerOnlyBelowTimer45FoldFrom71AndKeepTheirBendsWithinLimits) {
    // A grounded player near the guard, stepping from side to side: the
    // draw of every frame reports the joints the next frame steers by.
    PlacePlayer(0, {300, 0, 0});
    Task* t = Gloom(0.0f, {0, 0, 0}, 0x0010, 0, 2.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    GloomWork* w = GetGloomWork(t);
    vxResetMatrixStack();
    vxIdentityMatrix(nullptr);
    players_[0].pos = {50, 30, 0};
    players_[0].flags = 1;
    while (t->objectWork->action != kGloomArms) Frame();
    ASSERT_EQ(t->objectWork->spare, 0);
    GloomWork before = *w;
    int firstFold = -1, lastSteer = -1, frames = 0;
    bool shapesOn = true;
    while (t->objectWork->action == kGloomArms && frames++ < 300) {
        players_[0].pos.z = (frames & 1) != 0 ? 25.0f : -25.0f;
        Frame();
        t->display(t);
        const int timer = t->objectWork->spare;
        if (std::memcmp(before.bend, w->bend, sizeof w->bend) != 0) lastSteer = timer;
        if (firstFold < 0 && w->extension[0][kGloomArmNodes - 1] < before.extension[0][kGloomArmNodes - 1])
            firstFold = timer;
        for (int arm = 0; arm < 2; ++arm) {
            for (int k = 1; k < kGloomArmNodes; ++k) EXPECT_LE(std::abs(w->bend[arm][k].z), 0x1800);
            EXPECT_LE(std::abs(w->bend[arm][1].y), 0x2000);
        }
        if (t->objectWork->action == kGloomArms) {
            for (int s = 2; s < kGloomShapeCount; ++s)
                shapesOn = shapesOn && (t->objectWork->collision->shapes[s].flags & 0x10) == 0;
        }
        before = *w;
    }
    EXPECT_EQ(lastSteer, 44);
    EXPECT_EQ(firstFold, 71);
    EXPECT_TRUE(shapesOn);
    // Folded: all 16 arm shapes off.
    EXPECT_EQ(t->objectWork->action, kGloomWander);
    for (int s = 2; s < kGloomShapeCount; ++s) EXPECT_NE(t->objectWork->collision->shapes[s].flags & 0x10, 0u) << s;
}

TEST_F(GloomArmsTest, TheBendsTurnAtMost0x800AFrameUpToTheirLimits) {
    // Joint 1 at the origin, the target up and to the side: q = 0.9 asks
    // for a pitch beyond 0x2000, the heading for a swing beyond 0x1800.
    ObjectWork o{};
    PlacePlayer(0, {10, 9, 0});
    GloomWork w{};
    for (int i = 0; i < 3; ++i) w.extension[0][i] = w.extension[1][i] = 1.0f;
    for (int arm = 0; arm < 2; ++arm) w.joint[arm][2] = {0, 0, 5};
    const int32_t pitches[] = {0x800, 0x1000, 0x1800, 0x2000, 0x2000};
    for (const int32_t p : pitches) {
        SteerGloomArms(&o, &w);
        EXPECT_EQ(w.bend[0][1].y, p);
        EXPECT_EQ(w.bend[1][1].y, p) << "both arms raise alike";
    }
    EXPECT_EQ(w.bend[0][1].z, -0x1800) << "arm A turns toward a - b";
    EXPECT_EQ(w.bend[1][1].z, 0x1800) << "arm B toward b - a";
}

TEST_F(GloomArmsTest, ThePitchIsZeroStraightAboveOrBelowAJointAndBeyondItsReach) {
    const double k = double(kRadiansToAngle2PlacesF);
    struct Case {
        float dy, h;
        int32_t pitch;
    };
    const Case cases[] = {
        {5.0f, 0.0f, 0},
        {0.0f, 0.0f, 0},
        {-5.0f, 0.0f, 0},
        {10.0f, 5.0f, 0},
        {-10.0f, 5.0f, 0},
        {5.0f, 10.0f, int32_t(std::asin(0.5) * k)},
        {-5.0f, 10.0f, -int32_t(std::asin(0.5) * k)},
        {NAN, 10.0f, 0},
        {0.0f, 10.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        EXPECT_EQ(GloomArmPitch(c.dy, c.h), c.pitch);
    }
    // Steering with the target straight above joint 1 leaves node 1's pitch.
    ObjectWork o{};
    PlacePlayer(0, {0, 80, 0});
    GloomWork w{};
    for (int i = 0; i < 3; ++i) w.extension[0][i] = w.extension[1][i] = 1.0f;
    SteerGloomArms(&o, &w);
    EXPECT_EQ(w.bend[0][1].y, 0);
    EXPECT_EQ(w.bend[1][1].y, 0);
}

TEST_F(GloomArmsTest, ASegmentsShapeLiesBetweenItsJointsTwiceItsExtensionLong) {
    PlacePlayer(0, {300, 0, 0});
    Task* t = Gloom(0.0f, {0, 0, 0}, 0, 10, 1.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    GloomWork* w = GetGloomWork(t);
    const double k = double(kRadiansToAngle2PlacesF);
    for (int arm = 0; arm < 2; ++arm) {
        for (int j = 0; j <= kGloomArmNodes; ++j) w->joint[arm][j] = {float(j * 4), float(j * 3 * (arm + 1)), 0.0f};
        for (int s = 0; s < kGloomArmNodes; ++s) w->extension[arm][s] = 0.5f + float(s);
    }
    w->joint[1][5] = w->joint[1][4];  // a segment without length
    UpdateGloomArmCollision(t->objectWork, w);
    const CollisionShape* shapes = t->objectWork->collision->shapes;
    for (int arm = 0; arm < 2; ++arm) {
        for (int s = 0; s < kGloomArmNodes; ++s) {
            SCOPED_TRACE(arm * 10 + s);
            const CollisionShape& c = shapes[2 + arm * 8 + s];
            const VxVector& a = w->joint[arm][s];
            const VxVector& b = w->joint[arm][s + 1];
            EXPECT_FLOAT_EQ(c.centre.x, (a.x + b.x) / 2);
            EXPECT_FLOAT_EQ(c.centre.y, (a.y + b.y) / 2);
            EXPECT_FLOAT_EQ(c.centre.z, (a.z + b.z) / 2);
            EXPECT_EQ(c.b, 2.0f * w->extension[arm][s]);
            EXPECT_EQ(c.form, kShapeCapsule);
            EXPECT_EQ(c.a, 3.0f);
            EXPECT_EQ(c.flags & 0x10, 0u);
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (length == 0.0) {
                EXPECT_EQ(c.angleY, 0x4000);
            } else {
                EXPECT_NEAR(c.angleY, 0x4000 - std::asin(dy / length) * k, 1.0);
                EXPECT_NEAR(c.angleZ, std::atan2(dx, dz) * k, 1.0);
            }
        }
    }
    DisableGloomArmCollision(t->objectWork);
    for (int s = 2; s < kGloomShapeCount; ++s) EXPECT_NE(shapes[s].flags & 0x10, 0u);
    EXPECT_EQ(shapes[0].flags & 0x10, 0u) << "the head stays";
}

TEST_F(GloomArmsTest, TheVolleyIsTwoLaserShotsFromTheMusclesAtTheShootingMotionsNearEnd) {
    // Standing guards (motion 3 at a grounded player, 2 at an airborne one)
    // and the hovering guard (motion 7).
    struct Case {
        float variant;
        bool grounded;
        int row;
        float speed;
    };
    const Case cases[] = {{0.0f, true, 3, 2.0f}, {0.0f, false, 2, 2.0f}, {0.0f, true, 3, 0.0f}, {5.0f, false, 7, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 10 + int(c.speed));
        dosktest::Log().clear();
        PlacePlayer(0, {300, 0, 0});
        Task* t = Gloom(c.variant, {0, 0, 0}, 0x00F0, 0, c.speed, 40.0f);
        ASSERT_NE(t, nullptr);
        GloomWork* w = GetGloomWork(t);
        players_[0].pos = {50, 0, 0};
        players_[0].flags = c.grounded ? 1 : 0;
        const uint8_t attack = c.variant == 5.0f ? kGloomHoverArms : kGloomArms;
        while (t->objectWork->action != attack) Frame();
        const int start = dosktest::Frame() - 1;
        EXPECT_EQ(GetEnemyWork(t)->motion.current, c.row);
        w->muzzleA = {1, 2, 3};
        w->muzzleB = {4, 5, 6};
        for (int i = 0; i < 60; ++i) Frame();
        const std::vector<Call> lasers = Calls("laser");
        ASSERT_EQ(lasers.size(), 2u);
        // The row plays 4 frames at 0.08 a frame; its near-end event comes
        // with the 37th step (2.96 + 0.08 reaches 3) and the volley follows
        // in the next frame's step.
        float frame = 0.0f;
        int steps = 0;
        while (frame + 0.08f < 3.0f) {
            frame += 0.08f;
            ++steps;
        }
        ++steps;
        EXPECT_EQ(lasers[0].frame, start + steps);
        EXPECT_EQ(lasers[1].frame, lasers[0].frame);
        EXPECT_EQ(lasers[0].a.x, 1.0f);
        EXPECT_EQ(lasers[1].a.x, 4.0f);
        EXPECT_EQ(lasers[0].f, -16.0f) << "the signed low byte";
        const VxVector& v = lasers[0].b;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-4f);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        // Level with the player: the downward aim keeps its pitch at -0x1000
        // (a turn of 1/16), the free one at 0.
        if (c.row != 7) {
            const double pitch = c.row == 3 ? 2.0 * 3.14159265358979 / 16.0 : 0.0;
            EXPECT_NEAR(std::fabs(v.y), c.speed * std::sin(pitch), 1e-3);
        }
        EXPECT_EQ(Calls("say E GLOOM: lasers\n").size(), 1u);
        FreeTask(t);
    }
}

TEST_F(GloomArmsTest, ALaserOfSpeedZeroFliesWithAnglesZero) {
    ResetGloomCalls();
    GloomCalls.debugLine = [](const char*) {};
    PlacePlayer(0, {300, 0, 0});
    Task* t = Gloom(0.0f, {0, 0, 0}, 0x0020, 0, 0.0f, 40.0f);
    ASSERT_NE(t, nullptr);
    FireGloomLasers(t, GetEnemyWork(t), t->objectWork);
    const std::vector<Task*> lasers = Blobs(t);
    ASSERT_EQ(lasers.size(), 2u);
    for (Task* laser : lasers) {
        EXPECT_EQ(laser->objectWork->ang.x, 0);
        EXPECT_EQ(laser->objectWork->ang.y, 0);
    }
}

TEST_F(GloomArmsTest, ATurretsYawFollowsItsSpinFrameMirroredOnTheCeiling) {
    PlacePlayer(0, {0, 300, 60});
    const double k = double(kRadiansToAngle2PlacesF);
    for (int variant = 1; variant <= 4; ++variant) {
        for (const float frame : {0.0f, 1.5f, 4.0f, 15.75f}) {
            SCOPED_TRACE(variant * 100 + int(frame * 4));
            ObjectWork o{};
            EnemyWork e{};
            o.nextAction = uint8_t(variant);
            o.action = kGloomTurret;
            o.ang.y = 0x1200;
            e.motion.frame = frame;
            int32_t yaw = -1, pitch = -1;
            AimGloomLaserTurret(&e, &o, &yaw, &pitch);
            const int32_t spin = int32_t(frame * 4096.0f);
            const int32_t expected = variant == 2 || variant == 4 ? 0x1200 + 0x8000 - spin : 0x1200 + spin;
            EXPECT_EQ(yaw, expected & 0xFFFF);
            if (variant <= 2) {
                // The player far above: asin(300 / 306) is beyond the limit.
                const double up = std::asin(300.0 / std::sqrt(300.0 * 300.0 + 60.0 * 60.0)) * k;
                ASSERT_GT(up, 0x2000);
                EXPECT_EQ(pitch, 0x2000);
            } else {
                EXPECT_EQ(pitch, 0);
            }
        }
    }
}

// ---- Blobs ----

class GloomBlobTest : public GloomArmsTest {
protected:
    // A spitter at (100, 50, 100), home 50, raised 10, its rectangle x 110
    // +- 40 (hX 5, lX 20), z 94 +- 20 (hZ -3, lZ 10); the player far enough
    // for it to stay hidden.
    Task* Spitter() {
        PlacePlayer(0, {300, 50, 100});
        const int32_t angX = (5 << 8) | 20, angZ = (0xFD << 8) | 10;
        return Gloom(6.0f, {100, 50, 100}, angX, angZ, 10.0f, 40.0f);
    }
};

TEST_F(GloomBlobTest, ASpawnedBlobDrawsItsVelocityThenItsHeadingFromTheGameRandom) {
    Task* spitter = Spitter();
    ASSERT_NE(spitter, nullptr);
    crt::srand(0xDEAD0CAB);
    float r[4];
    for (float& v : r) v = float(crt::rand()) / 32768.0f;
    crt::srand(0xDEAD0CAB);
    Task* blob = SpawnGloomBlob(spitter);
    ASSERT_NE(blob, nullptr);
    const GloomBlobWork* b = GetGloomBlobWork(blob);
    const int32_t yaw = int32_t(r[3] * 65536.0f);
    EXPECT_EQ(blob->objectWork->ang.y, yaw);
    EXPECT_EQ(b->heading, yaw);
    EXPECT_EQ(b->velocity.y, 0.5f + r[1]);
    // x and z (0.5 + r0, 0.5 + r2) turned by the yaw: the length kept.
    EXPECT_NEAR(std::hypot(b->velocity.x, b->velocity.z), std::hypot(0.5f + r[0], 0.5f + r[2]), 1e-5f);
    EXPECT_EQ(blob->objectWork->pos.x, spitter->objectWork->pos.x);
    EXPECT_EQ(blob->objectWork->pos.y, spitter->objectWork->pos.y);
    EXPECT_EQ(blob->display, &DisplayGloomBlob);
    EXPECT_EQ(blob->objectWork->collision->radius, 6.0f);
    EXPECT_EQ(blob->objectWork->collision->shapes[0].a, 5.0f);
    EXPECT_EQ(blob->objectWork->collision->shapes[0].flags, 0x908400u);
    // A variant-9 spitter's blobs take the second display (the second blob set).
    Task* second = Gloom(9.0f, {100, 50, 100}, 0x0010, 0x0010, 10.0f, 40.0f);
    ASSERT_NE(second, nullptr);
    Task* blob2 = SpawnGloomBlob(second);
    ASSERT_NE(blob2, nullptr);
    EXPECT_EQ(blob2->display, &DisplayGloomBlob2);
    EXPECT_EQ(GetGloomBlobWork(blob2)->drawNode.model.get(), GloomBlobModel(1)->model.get());
    EXPECT_NE(GloomBlobModel(1)->model.get(), GloomBlobModel(0)->model.get());
}

TEST_F(GloomBlobTest, ABlobHitByAPlayerGivesTenPointsAndBouncesHim) {
    struct Case {
        int32_t answer;
        bool crawling;
        bool records;  // player 1 has records
        bool scores;
    };
    const Case cases[] = {{0, false, false, true},
                          {1, true, true, true},
                          {1, false, false, false},
                          {2, false, true, false},
                          {-1, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer * 10 + c.records);
        dosktest::Log().clear();
        Task* spitter = Spitter();
        ASSERT_NE(spitter, nullptr);
        if (c.records) PlacePlayer(1, {300, 50, 60});
        Task* blob = SpawnGloomBlob(spitter);
        ASSERT_NE(blob, nullptr);
        if (c.crawling) {
            while (blob->exec == &GloomBlobFall) Frame();
        }
        Frame();
        dosktest::SpringAnswer() = c.answer;
        blob->objectWork->flags |= 0x0004;
        const VxVector at = blob->objectWork->pos;
        Frame();
        EXPECT_EQ(blob->exec, &FreeTask);
        const std::vector<Call> bursts = Calls("explosion");
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(bursts[0].n, c.crawling ? 8 : 9);
        EXPECT_EQ(bursts[0].a.x, at.x);
        const std::vector<Call> pops = Calls("soundAt");
        ASSERT_EQ(pops.size(), 1u);
        EXPECT_EQ(pops[0].n, 0x8015);
        EXPECT_EQ(pops[0].m, 80);
        if (c.scores) {
            ASSERT_EQ(Calls("addScore").size(), 1u);
            EXPECT_EQ(Calls("addScore")[0].n, 10);
            ASSERT_EQ(Calls("bounce").size(), 1u);
            EXPECT_EQ(Calls("bounce")[0].n, c.answer);
            EXPECT_EQ(Calls("say E GLOOM: blob popped\n").size(), 1u);
        } else {
            EXPECT_TRUE(Calls("addScore").empty());
            EXPECT_TRUE(Calls("bounce").empty());
        }
        dosktest::SpringAnswer() = -1;
        PlayerObjectWorks[1] = nullptr;
        FreeTask(spitter);
        SweepDeferredFree(1);
    }
}

TEST_F(GloomBlobTest, ADefeatedParentsBlobsBurstAtOnceWithoutPoints) {
    Task* spitter = Spitter();
    ASSERT_NE(spitter, nullptr);
    for (int i = 0; i < 5; ++i) SpawnGloomBlob(spitter);
    for (int i = 0; i < 3; ++i) Frame();
    dosktest::Log().clear();
    spitter->objectWork->flags |= 0x0004;  // a hit defeats the spitter
    Frame();
    EXPECT_EQ(spitter->objectWork->action, kGloomDefeated);
    EXPECT_EQ(Calls("explosion").size(), 5u);
    EXPECT_TRUE(Calls("addScore").empty());
    const std::vector<Call> pops = Calls("soundOnceAt");
    ASSERT_EQ(pops.size(), 5u);
    for (const Call& p : pops) {
        EXPECT_EQ(p.n, 0x8015);
        EXPECT_EQ(p.m, 80 * 1000 + 120);
        EXPECT_EQ(p.b.x, float(EnemySoundOwner(spitter->objectWork) & 0xFFFF)) << "owned by the parent";
    }
    for (Task* b : Blobs(spitter)) EXPECT_EQ(b->exec, &FreeTask);
}

TEST_F(GloomBlobTest, BlobsStayInTheRectangleLandAtHomePlusSixAndCrawl) {
    crt::srand(0xDEAD0CAB);
    Task* spitter = Spitter();
    ASSERT_NE(spitter, nullptr);
    std::vector<Task*> blobs;
    for (int i = 0; i < 24; ++i) blobs.push_back(SpawnGloomBlob(spitter));
    for (Task* b : blobs) ASSERT_NE(b, nullptr);
    // The player stands in a corner: the crawlers head for it.
    players_[0].pos = {200, 50, 200};
    std::vector<bool> landed(blobs.size(), false);
    for (int f = 0; f < 200; ++f) {
        Frame();
        for (size_t i = 0; i < blobs.size(); ++i) {
            const VxVector& p = blobs[i]->objectWork->pos;
            EXPECT_GE(p.x, 70.0f);
            EXPECT_LE(p.x, 150.0f);
            EXPECT_GE(p.z, 74.0f);
            EXPECT_LE(p.z, 114.0f);
            if (!landed[i] && blobs[i]->exec == &GloomBlobCrawl) {
                landed[i] = true;
                EXPECT_EQ(p.y, 56.0f) << "home y + 6";
                const GloomBlobWork* w = GetGloomBlobWork(blobs[i]);
                EXPECT_EQ(w->velocity.y, 0.0f);
                EXPECT_LE(std::hypot(w->velocity.x, w->velocity.z), 0.35f + 1e-5f);
            }
            if (landed[i]) EXPECT_EQ(p.y, 56.0f);
        }
    }
    for (size_t i = 0; i < blobs.size(); ++i) EXPECT_TRUE(landed[i]) << i;
    // Crawling after the player (turning at most 768 a frame in the last 10
    // of every 40 frames, moving 0.35 a frame in the other 30), they gather
    // in the rectangle's corner.
    for (int f = 0; f < 800; ++f) Frame();
    int cornered = 0;
    for (Task* b : blobs) cornered += b->objectWork->pos.x == 150.0f && b->objectWork->pos.z == 114.0f ? 1 : 0;
    EXPECT_EQ(cornered, int(blobs.size()));
}

TEST_F(GloomBlobTest, ANearPlayerLightsTheFuseWhichFlashesAndBurstsInARadius15Sphere) {
    Task* spitter = Spitter();
    ASSERT_NE(spitter, nullptr);
    Task* blob = SpawnGloomBlob(spitter);
    ASSERT_NE(blob, nullptr);
    players_[0].pos = {110, 50, 94};
    // The rectangle is 80 x 40: the blob may land up to 45 away; move the
    // player onto it once it has landed.
    while (blob->exec == &GloomBlobFall) Frame();
    players_[0].pos = {blob->objectWork->pos.x, 50, blob->objectWork->pos.z};
    int guard = 0;
    while (blob->exec != &GloomBlobFuse && guard++ < 100) Frame();
    ASSERT_EQ(blob->exec, &GloomBlobFuse);
    EXPECT_EQ(blob->objectWork->spare, 120);
    EXPECT_EQ(blob->objectWork->collision->shapes[0].classMask & 0x30, 0x30);
    std::vector<int> flashes;
    while (blob->exec == &GloomBlobFuse) {
        Frame();
        if (blob->objectWork->character == 1) flashes.push_back(blob->objectWork->spare);
    }
    EXPECT_EQ(flashes, (std::vector<int>{62, 30, 14, 6, 2, 0}));
    const std::vector<Call> bursts = Calls("explosion");
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].n, 6);
    bool sound = false;
    for (const Call& c : Calls("soundAt")) sound = sound || (c.n == 0x4019 && c.m == 80);
    EXPECT_TRUE(sound);
    EXPECT_EQ(blob->display, nullptr);
    const CollisionRecord* record = blob->objectWork->collision;
    EXPECT_EQ(record->radius, 15.0f);
    EXPECT_EQ(record->shapes[0].a, 15.0f);
    EXPECT_NE(record->shapes[0].strength & 0x40, 0);
    EXPECT_EQ(record->shapes[0].classMask & 0x02, 0);
    int kept = 0;
    while (blob->exec == &GloomBlobFade && kept < 100) {
        Frame();
        if (blob->exec == &GloomBlobFade) ++kept;
    }
    EXPECT_EQ(kept, 10) << "the burst sphere stays 10 frames";
    EXPECT_EQ(blob->exec, &FreeTask);
}

// ---- On the screen ----

class GloomArmsDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        ClearEnemyGroupCounts();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        GloomArmsInstallRecorders();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        savedLight_ = StageLights[9];
        StageLights[9] = kNeutralStageLight;
        skin_ = new screentest::SolidTexlist(0xFFFFFFFFu, 0);
        savedList_ = GloomTexHolder.list;
        GloomTexHolder.list = skin_->list();
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        GloomTexHolder.list = savedList_;
        delete skin_;
        StageLights[9] = savedLight_;
        ResetGloomCalls();
        ResetEnemyCalls();
        ScreenScene::TearDown();
    }
    // A standing guard 150 ahead, facing +x (its arms reach to the right).
    Task* Guard() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGloomExec, "gloom");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {-40.0f, -20.0f, -150.0f};
        t->objectWork->scale = {0.0f, 1.0f, 40.0f};
        t->exec(t);
        return t;
    }
    static bool Orange(uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 180 && g > 80 && g < 160 && b < 100;
    }
    // The leftmost and rightmost columns showing the arms' orange; -1 when
    // none does.
    void ArmColumns(Task* t, int* left, int* right) {
        ClearFrame();
        t->display(t);
        const std::vector<uint8_t> f = Frame();
        *left = *right = -1;
        for (int x = 0; x < 640; ++x) {
            for (int y = 0; y < 480; ++y) {
                if (!Orange(Pixel(f, x, y))) continue;
                if (*left < 0) *left = x;
                *right = x;
                break;
            }
        }
    }
    screentest::SolidTexlist* skin_ = nullptr;
    VxTexlist* savedList_ = nullptr;
    StageLight savedLight_{};
};

TEST_F(GloomArmsDrawTest, TheArmsUnfoldSegmentBySegmentAndFoldFromTheTip) {
    Task* t = Guard();
    ASSERT_NE(t, nullptr);
    GloomWork* w = GetGloomWork(t);
    t->objectWork->action = kGloomArms;
    w->targetLength[0] = w->targetLength[1] = 1.5f;
    int left = 0, right = 0;
    ArmColumns(t, &left, &right);
    EXPECT_EQ(right, -1) << "folded arms show nothing";
    // Unfolding (length 1.5, steps of 0.3): segment 0 in ten steps, then
    // each later segment four steps after the one before.
    std::vector<int> reach;
    int root = -1, calls = 0;
    for (const int until : {5, 10, 14, 18, 22, 26, 30, 34, 38}) {
        while (calls < until) {
            ExtendGloomArms(w);
            ++calls;
        }
        ArmColumns(t, &left, &right);
        ASSERT_GE(right, 0) << calls;
        if (root < 0) root = left;
        EXPECT_NEAR(left, root, 1) << calls;
        if (!reach.empty()) EXPECT_GT(right, reach.back() + 3) << "a further segment after " << calls;
        reach.push_back(right);
    }
    // Folding (steps of 0.6): the tip in three steps, each segment before it
    // two more; the root segment shows till the end.
    int last = reach.back();
    calls = 0;
    for (const int until : {3, 5, 7, 9, 11, 13, 15}) {
        while (calls < until) {
            RetractGloomArms(w);
            ++calls;
        }
        ArmColumns(t, &left, &right);
        ASSERT_GE(right, 0) << calls;
        EXPECT_NEAR(left, root, 1) << calls;
        EXPECT_LT(right, last - 3) << calls;
        last = right;
    }
    RetractGloomArms(w);
    EXPECT_EQ(w->extension[0][0], 0.0f);
    ArmColumns(t, &left, &right);
    EXPECT_EQ(right, -1) << "all in";
}

TEST_F(GloomArmsDrawTest, ABlinkingBlobShowsItsFlash) {
    PlayerObjectWorks[0] = nullptr;
    Task* spitter = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGloomExec, "spitter");
    ASSERT_NE(spitter, nullptr);
    spitter->objectWork->pos = {0.0f, -10.0f, -60.0f};
    spitter->objectWork->scale = {6.0f, 0.05f, 40.0f};
    spitter->exec(spitter);
    Task* blob = SpawnGloomBlob(spitter);
    ASSERT_NE(blob, nullptr);
    GloomBlobWork* b = GetGloomBlobWork(blob);
    b->drawNode.pos[0] = 0.0f;
    b->drawNode.pos[1] = -4.0f;
    b->drawNode.pos[2] = -40.0f;
    b->drawNode.ang[0] = b->drawNode.ang[1] = 0;
    auto centre = [&]() {
        ClearFrame();
        blob->display(blob);
        return Pixel(Frame(), 320, 240);
    };
    const uint32_t plain = centre();
    const int r = int((plain >> 16) & 0xFF), g = int((plain >> 8) & 0xFF), bl = int(plain & 0xFF);
    EXPECT_GT(g, r + 60) << std::hex << plain;
    EXPECT_GT(g, bl + 60) << std::hex << plain;
    blob->objectWork->character = 1;
    const uint32_t flash = centre();
    const uint32_t expected = 0xFF000000u | (uint32_t(kGloomFlashColour[0]) << 16) |
                              (uint32_t(kGloomFlashColour[1]) << 8) | kGloomFlashColour[2];
    EXPECT_TRUE(screentest::NearColor(flash, expected, 12)) << std::hex << flash;
}

}  // namespace
