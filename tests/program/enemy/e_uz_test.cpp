// E UZ, the walking and flying gun robot: types, start states and rows from
// the placement, the crouched wait and the bursts, the shield's throw-back and
// its fault (only an existing player 0 or 1 is thrown), defeats and scores,
// bullets instead of captures while the nearest player is held, footsteps,
// the unarmed robot that stays gone after a restart, the ambush, the flyers,
// and the drawn body with its eye point.
#include "src/enemy/e_uz.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "platform/low_memory.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "tests/support/gun_robot_draw_scene.h"
#include "tests/support/gun_robot_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using guntest::Answer;
using guntest::Call;

class EUzTest : public guntest::GunRobotScene {
protected:
    Task* Uz(float type, int32_t angX, int32_t angZ, VxVector at, float scaleY = 3.5f, float scaleZ = 20.0f,
             int32_t angY = 0) {
        Task* t = Place(&EnemyUzExec, {angX, angY, angZ}, at, {type, scaleY, scaleZ});
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
    static EnemyWork* E(Task* t) { return GetEnemyWork(t); }
    static ObjectWork* O(Task* t) { return t->objectWork; }
    std::vector<Call> Sounds(int32_t id) const {
        std::vector<Call> out;
        for (const Call& c : dosktest::Log())
            if ((c.what == "sound" || c.what == "soundAt") && c.n == id) out.push_back(c);
        return out;
    }
};

TEST_F(EUzTest, TheXScaleChoosesTypeStartStateRowShapeWeaponAndModel) {
    struct Case {
        float scaleX;
        int type, state, row;
        float shapeY;
        int pause;
        int model;
    };
    // x angle 3 (shots or length), z angle 30 (the pause), y scale 3.5, z scale 20.
    const Case cases[] = {
        {-1.0f, 0, 1, 1, 10, 60, 0}, {0.0f, 0, 1, 1, 10, 60, 0},     {1.0f, 1, 3, 8, 25, 60, 0},
        {2.0f, 2, 1, 1, 10, 30, 2},  {3.0f, 3, 3, 8, 25, 30, 2},     {4.0f, 4, 1, 1, 10, 60, 0},
        {5.0f, 5, 2, 15, 22, 30, 1}, {6.0f, 6, 6, 8, 25, 60, 0},     {7.0f, 7, 6, 8, 25, 30, 0},
        {8.0f, 8, 6, 8, 25, 60, 0},  {9.9f, 9, 9, 3, 25, 0x7FFF, 0}, {10.0f, 0, 1, 1, 10, 60, 0},
        {12.5f, 0, 1, 1, 10, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        Fresh();
        PlacePlayer(0, {300, 0, 0});
        Task* t = Uz(c.scaleX, 3, 30, {0, 0, 0});
        EXPECT_EQ(O(t)->nextAction, c.type);
        EXPECT_EQ(O(t)->action, c.state);
        EXPECT_EQ(E(t)->motion.current, c.row);
        EXPECT_EQ(O(t)->collision->shapes[0].centre.y, c.shapeY);
        EXPECT_EQ(uint16_t(E(t)->timer), c.pause);
        EXPECT_EQ(O(t)->kind, c.type == 5 ? 8 : 0) << "the shield is up";
        EXPECT_EQ(E(t)->motion.object, UzModelTree(c.model));
        EXPECT_EQ(E(t)->subKind, c.type == 9 ? 0 : 3);
        EXPECT_EQ(E(t)->float0, c.type == 9 ? 0.0f : 3.5f);
        EXPECT_EQ(O(t)->scale.y, 2.0f);
        EXPECT_EQ(O(t)->ang.x, 0);
        EXPECT_EQ(O(t)->ang.z, 0);
        EXPECT_EQ(E(t)->nearRange2, 80.0f * 80.0f);
        EXPECT_EQ(E(t)->sightRange2, 6400.0f);
        EXPECT_EQ(E(t)->turnStep, 2048);
        EXPECT_EQ(t->display, &DisplayEnemyUz);
        EXPECT_EQ(t->destructor, &EnemyTaskSoundDestructor);
        const bool flyer = c.type == 1 || c.type == 3;
        const std::vector<Call> holds = Calls("hold");
        ASSERT_EQ(holds.size(), flyer ? 1u : 0u);
        if (flyer) {
            EXPECT_EQ(holds[0].n, 0x401C);
            EXPECT_EQ(holds[0].m, -15);
            EXPECT_EQ(E(t)->groundOffset, -12.0f);
        }
    }
}

TEST_F(EUzTest, ACrouchedGunnerRisesWhenAPlayerComesAndFiresItsBurstsButNeverWithZeroShots) {
    for (int32_t shots : {0, 3}) {
        SCOPED_TRACE(shots);
        Fresh();
        PlacePlayer(0, {150, 0, 0});
        Task* t = Uz(0, shots, 0, {0, 0, 0});
        Steps(t, 20);
        EXPECT_EQ(O(t)->action, kUzWaiting);
        players_[0].pos.x = 40;  // into the watched area (radius 80 round home)
        Step(t);
        EXPECT_EQ(O(t)->action, kUzGround);
        EXPECT_EQ(O(t)->spare, 0) << "pause 60 - 60";
        const std::vector<Call> alerts = Sounds(0x400C);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].m, 110);
        Steps(t, 400);
        const std::vector<Call> shotsFired = Calls("bullet");
        if (shots == 0) {
            EXPECT_TRUE(shotsFired.empty());
            continue;
        }
        ASSERT_GE(shotsFired.size(), 3u);
        EXPECT_NEAR(shotsFired[0].a.x, 20.0f, 1e-4f);
        EXPECT_NEAR(shotsFired[0].a.y, 26.5f, 1e-4f);
        EXPECT_NEAR(shotsFired[0].a.z, 4.7f, 1e-4f);
        for (const Call& s : shotsFired) {
            EXPECT_NEAR(std::sqrt(s.b.x * s.b.x + s.b.y * s.b.y + s.b.z * s.b.z), 3.5, 1e-3);
            EXPECT_EQ(s.n, 1);
        }
        // The crouched shape's centre rose from 10 toward 25.
        EXPECT_EQ(O(t)->collision->shapes[0].centre.y, 25.0f);
    }
}

TEST_F(EUzTest, TheShieldThrowsBackOnlyAnExistingPlayerZeroOrOneAndOtherwiseTheRobotDies) {
    struct Case {
        const char* what;
        int32_t wasHit, hitPlayer;
        bool player1, charging, holding;
        int32_t spin;
        int thrownPlayer;  // -1: no knock-back
        int points;        // 0: survives
    };
    const Case cases[] = {
        {"player 0", 1, 0, false, false, false, 0, 0, 0},
        {"player 1", 1, 1, true, false, false, 0, 1, 0},
        {"player 1 without records", 1, 1, false, false, false, 0, -1, 200},
        {"a number beyond the players", 1, 5, true, false, false, 0, -1, 200},
        {"a blast, no touch", 0, -1, false, false, false, 0, -1, 200},
        {"holding an object, untouched", 0, -1, false, false, true, 0, -1, 0},
        {"while its laser charges", 1, 0, false, true, false, 0, -1, 200},
        {"while its laser charges, by a spin", 1, 0, false, true, false, 1, -1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        PlacePlayer(0, {300, 0, 0});
        if (c.player1) PlacePlayer(1, {300, 0, 20});
        Task* t = Uz(5, 40, 200, {0, 0, 0}, 3.5f, 20.0f, 0x1234);
        ASSERT_EQ(O(t)->ang.y, 0x1200);
        Task* held = nullptr;
        if (c.holding) {
            held = CreateTask(3, &EmptyFunction, "held");
            E(t)->heldObject = held;
        }
        Steps(t, 5);
        if (c.charging) {
            O(t)->flags |= 0x800;  // a child laser charging
            Step(t);
            EXPECT_EQ(O(t)->kind, 0) << "the shield is down";
            O(t)->flags |= 0x800;
        }
        Answer().wasHit = c.wasHit;
        Answer().hitPlayer = c.hitPlayer;
        Answer().spin = c.spin;
        O(t)->flags |= 0x4;
        Step(t);
        Answer() = guntest::Answers{};
        const std::vector<Call> scores = Calls("score");
        const std::vector<Call> knocks = Calls("knock");
        if (c.points != 0) {
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].n, c.points);
            EXPECT_TRUE(knocks.empty());
            EXPECT_TRUE(Calls("vibrate").empty());
            EXPECT_EQ(O(t)->action, kUzDefeated);
            SetObjectSlot* slot = t->setEntry;
            Step(t);
            EXPECT_EQ(slot->flags & 0x8001, 0);
            EXPECT_EQ(slot->flags & kUzSlotRemoved, 0) << "only type 9 stays gone after a restart";
        } else {
            EXPECT_TRUE(scores.empty());
            EXPECT_EQ(O(t)->action, kUzRecovering);
            EXPECT_EQ(O(t)->flags & 0x4, 0);
            EXPECT_EQ(E(t)->flags & kEnemyHitByPlayer, 0);
            EXPECT_EQ(E(t)->motion.requested, 14) << "the throw";
            if (c.thrownPlayer >= 0) {
                ASSERT_EQ(knocks.size(), 1u);
                EXPECT_EQ(knocks[0].n, c.thrownPlayer);
                EXPECT_EQ(knocks[0].a.x, -2.5f);
                EXPECT_EQ(knocks[0].a.y, 1.0f);
                EXPECT_EQ(knocks[0].a.z, 0.0f);
                EXPECT_EQ(knocks[0].b.x, 0.0f);
                EXPECT_EQ(knocks[0].b.y, float(0xD200)) << "y angle + 0xC000";
                EXPECT_EQ(knocks[0].b.z, 0.0f);
                const std::vector<Call> shield = Sounds(0x401F);
                ASSERT_EQ(shield.size(), 1u);
                EXPECT_EQ(shield[0].m, 10);
                const std::vector<Call> pads = Calls("vibrate");
                ASSERT_EQ(pads.size(), 1u);
                EXPECT_EQ(pads[0].n, c.thrownPlayer);
                EXPECT_EQ(pads[0].m, 703) << "value 7, strength 3";
            } else {
                EXPECT_TRUE(knocks.empty());
            }
            // A 7-frame pause, then back to the fight.
            Steps(t, 6);
            EXPECT_EQ(O(t)->action, kUzRecovering);
            Step(t);
            EXPECT_EQ(O(t)->action, kUzGround);
        }
        if (held != nullptr && GetEnemyWork(t) != nullptr) E(t)->heldObject = nullptr;
    }
}

TEST_F(EUzTest, DefeatsScore100AndDoubleBySpinAndLeaveTheirPiecesAndATypeNineMarksItsSlot) {
    struct Case {
        float type;
        int32_t spin;
        int points;
        int pieces;
    };
    const Case cases[] = {{0, 0, 100, 4}, {0, 1, 200, 4}, {3, 0, 100, 4}, {9, 1, 200, 4}, {5, 0, 200, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " spin " << c.spin);
        Fresh();
        PlacePlayer(0, {300, 0, 0});
        // Type 5 is hit from afar (no touch): its shield does not hold against a blast.
        Task* t = Uz(c.type, 3, 100, {0, 0, 0});
        Steps(t, 2);
        Answer().spin = c.spin;
        O(t)->flags |= 0x4;
        Step(t);
        const std::vector<Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        const std::vector<Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, c.pieces);
        EXPECT_NE(O(t)->collision->shapes[0].flags & kShapeDisabled, 0);
        SetObjectSlot* slot = t->setEntry;
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0);
        EXPECT_EQ((slot->flags & kUzSlotRemoved) != 0, c.type == 9);
    }
}

TEST_F(EUzTest, ACaptureRobotFiresBulletsInsteadWhileTheNearestPlayerIsHeld) {
    PlacePlayer(0, {40, 0, 0});
    Task* t = Uz(4, 2, 60, {0, 0, 0});
    Steps(t, 300);
    const size_t captures = Calls("capture").size();
    EXPECT_GE(captures, 2u);
    EXPECT_TRUE(Calls("bullet").empty());
    players_[0].action = 38;
    Steps(t, 300);
    EXPECT_EQ(Calls("capture").size(), captures);
    EXPECT_GE(Calls("bullet").size(), 4u) << "bursts of two";
    for (const Call& c : Calls("capture")) EXPECT_EQ(c.n, 1) << "the robot's child";
}

TEST_F(EUzTest, FootstepsSoundOnceAtEachCrossingAndNeverWhileBlending) {
    PlacePlayer(0, {300, 0, 0});
    Task* t = Uz(9, 0, 0, {0, 0, 0});  // unarmed: its rows are left as requested
    Steps(t, 20);
    dosktest::Log().clear();
    const int start = dosktest::Frame();
    E(t)->motion.requested = 7;
    // Expected, from the rows: 8 blend updates of 0.125; the stepping row
    // (8 frames) from 0 by 0.16, steps at 2.0 and 6.0, then the turning step
    // row (4 frames, looping) from 0 by 0.08, steps at 1.0 and 3.0.
    std::vector<int> expected;
    int frame = start;
    float b = 0.0f;
    while (b < 1.0f) {
        b += 0.125f;
        ++frame;
    }
    float f = 0.0f;
    for (;;) {
        const float before = f;
        f += 0.16f;
        if (f >= 7.0f) break;  // the row moves on in this update
        if ((before < 2.0f && f >= 2.0f) || (before < 6.0f && f >= 6.0f)) expected.push_back(frame);
        ++frame;
    }
    ++frame;
    float g = 0.0f;
    while (frame < start + 200) {
        const float before = g;
        g += 0.08f;
        if (g >= 4.0f) g -= 4.0f;
        if ((before < 1.0f && g >= 1.0f) || (before < 3.0f && g >= 3.0f)) expected.push_back(frame);
        ++frame;
    }
    Steps(t, 200);
    std::vector<int> got;
    for (const Call& c : Sounds(0x400B)) {
        EXPECT_EQ(c.m, -10);
        got.push_back(c.frame);
    }
    EXPECT_EQ(got, expected);
    ASSERT_GE(got.size(), 4u);
    EXPECT_GE(got[0], start + 8) << "nothing while blending";
}

TEST_F(EUzTest, ALaserRobotFiresOnceWhileItsLaserChargesAndAgainAfterThePause) {
    PlacePlayer(0, {40, 0, 0});
    Task* t = Uz(2, 30, 100, {0, 0, 0});  // length 30, pause 100
    int n = 0;
    while (Calls("laser").empty() && n < 300) {
        Step(t);
        ++n;
    }
    std::vector<Call> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0].f, 30.0f);
    EXPECT_EQ(lasers[0].n, 1) << "the robot's child";
    EXPECT_NEAR(lasers[0].a.x, 20.4f, 1e-4f);
    EXPECT_NEAR(lasers[0].a.y, 22.4f, 1e-4f);
    EXPECT_NEAR(lasers[0].a.z, 4.8f, 1e-4f);
    EXPECT_GT(O(t)->spare, 100);
    // The charge: the laser sets flag 0x800 every frame; the robot only clears it.
    for (int i = 0; i < 40; ++i) {
        O(t)->flags |= 0x800;
        Step(t);
        EXPECT_EQ(O(t)->flags & 0x800, 0);
    }
    EXPECT_EQ(Calls("laser").size(), 1u);
    Step(t);
    EXPECT_EQ(O(t)->spare, 0) << "the laser row over: the pause starts again";
    Steps(t, 100);
    EXPECT_EQ(Calls("laser").size(), 1u);
    Steps(t, 30);
    EXPECT_EQ(Calls("laser").size(), 2u);
}

TEST_F(EUzTest, TheShieldBearerLowersItsShieldToFireAndIsOpenWhileItsLaserChargesAndAsItRises) {
    PlacePlayer(0, {40, 0, 0});
    Task* t = Uz(5, 30, 60, {0, 0, 0});
    ASSERT_EQ(O(t)->kind, kUzShieldKind);
    bool lowered = false;
    int n = 0;
    while (Calls("laser").empty() && n < 300) {
        Step(t);
        lowered = lowered || E(t)->motion.current == 11;
        EXPECT_EQ(O(t)->kind, kUzShieldKind) << "up until it has fired";
        ++n;
    }
    ASSERT_EQ(Calls("laser").size(), 1u);
    EXPECT_TRUE(lowered) << "fired at the end of the lowering row";
    EXPECT_EQ(Calls("laser")[0].f, 30.0f);
    // While the laser charges (flag 0x800 every frame) the shield is down.
    for (int i = 0; i < 10; ++i) {
        O(t)->flags |= 0x800;
        Step(t);
        EXPECT_EQ(O(t)->kind, 0);
        EXPECT_NE(E(t)->flags & 0x800, 0);
    }
    // The charge over: the shield rises again (row 13), open while that row plays.
    int open = 0;
    for (int i = 0; i < 40; ++i) {
        const int8_t row = E(t)->motion.current;
        Step(t);
        if (O(t)->kind == 0) {
            ++open;
            EXPECT_EQ(row, 13);
        }
    }
    EXPECT_GE(open, 1);
    EXPECT_EQ(O(t)->kind, kUzShieldKind);
    EXPECT_EQ(E(t)->flags & 0x800, 0);
}

TEST_F(EUzTest, AFlyersWanderCountdownIsDrawnAfterItsWanderPointAndATouchDrawsAnewAtOnce) {
    PlacePlayer(0, {300, 100, 0});
    Task* t = Uz(1, 2, 60, {0, 100, 0});
    auto draws = [](int n) {
        std::vector<int> r;
        for (int i = 0; i < n; ++i) r.push_back(crt::rand());
        return r;
    };
    crt::srand(0xDEAD0CABu);
    const std::vector<int> r = draws(6);
    crt::srand(0xDEAD0CABu);
    Step(t);
    // The wander point (two draws within a tenth of the near range 80 each
    // way), then the countdown: 60 + 180 x rand / 32768.
    EXPECT_NEAR(E(t)->target.x, (float(r[0]) / 32768.0f - 0.5f) * 80.0f * 0.2f, 1e-4f);
    EXPECT_NEAR(E(t)->target.z, (float(r[1]) / 32768.0f - 0.5f) * 80.0f * 0.2f, 1e-4f);
    EXPECT_EQ(E(t)->work0, 60 + 180 * r[2] / 32768);
    Step(t);
    EXPECT_EQ(E(t)->work0, 60 + 180 * r[2] / 32768 - 1) << "counting down";
    Answer().otherTouch = 1;
    Step(t);
    EXPECT_EQ(E(t)->work0, 60 + 180 * r[5] / 32768) << "touched: a new point at once";
}

// A flat collided floor at y = 0 over x and z -300..300 (one entry of 6 x 6
// quads), the land manager started round it with everything in reach. The
// land records point at each other by 32-bit references: they live below
// 4 GiB.
struct UzFloorLand {
    std::vector<VxVector, LowAllocator<VxVector>> vertices;
    std::vector<uint16_t, LowAllocator<uint16_t>> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    LandEntry entry = {};
    LandTable table = {};
    UzFloorLand() {
        const int n = 6;
        const float cell = 100.0f, x0 = -300.0f;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) vertices.push_back({x0 + cell * float(i), 0.0f, x0 + cell * float(j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint16_t a = uint16_t(j * (n + 1) + i);
                indices.insert(indices.end(), {a, uint16_t(a + n + 1), uint16_t(a + 1), uint16_t(a + n + 2)});
            }
        set.kindMaterial = 1u << 14;
        set.primitiveCount = uint16_t(n * n);
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 450.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        entry = {0, 0, 0, model.radius, &node, 0, 0, kLandSolid};
        table.entryCount = 1;
        table.drawDistance = 1000;
        table.entries = &entry;
    }
};

class EUzFloorTest : public EUzTest {
protected:
    void TearDown() override {
        EUzTest::TearDown();
        StopFloor();
    }
    // After a fresh start (which frees every task, the land manager's too).
    void StartFloor() {
        StopFloor();
        land_ = LowNew<UzFloorLand>();
        InitPlayerCommon();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&land_->table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
    }
    void StopFloor() {
        if (land_ == nullptr) return;
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        FreePlayerCommon();
        LowDelete(land_);
        land_ = nullptr;
    }
    UzFloorLand* land_ = nullptr;
};

TEST_F(EUzFloorTest, AnAmbushDropsLandsInARingOfDustAndFightsAsItsGroundType) {
    struct Case {
        float type;
        int after;
    };
    for (const Case c : {Case{6, 0}, Case{7, 2}, Case{8, 4}}) {
        SCOPED_TRACE(c.type);
        Fresh();
        StartFloor();
        PlacePlayer(0, {200, 0, 0});
        Task* t = Uz(c.type, 3, 100, {0, 40, 0});
        Steps(t, 5);
        ASSERT_EQ(O(t)->action, kUzHidden);
        players_[0].pos.x = 30;
        int n = 0;
        while (O(t)->action != kUzGround && n < 300) {
            ASSERT_NE(t->exec, &FreeTask) << "fell through the floor";
            Step(t);
            ++n;
        }
        ASSERT_EQ(O(t)->action, kUzGround);
        EXPECT_EQ(O(t)->nextAction, c.after);
        EXPECT_EQ(O(t)->spare, 40) << "the pause - 60";
        // On the floor: the probe point (5 above the position) stands the
        // ground offset (6) above it, pushed up by 0.3 of the overlap a frame.
        EXPECT_NEAR(O(t)->pos.y, 1.0f, 0.05f);
        const std::vector<Call> rings = Calls("smoke");
        ASSERT_EQ(rings.size(), 1u) << "one landing";
        EXPECT_EQ(rings[0].b.x, 8.0f);
        EXPECT_EQ(rings[0].b.y, 4.0f);
        EXPECT_EQ(rings[0].n, 8);
        const std::vector<Call> thuds = Sounds(0x400B);
        ASSERT_EQ(thuds.size(), 1u);
        EXPECT_EQ(thuds[0].m, 100);
        EXPECT_EQ(thuds[0].frame, rings[0].frame);
    }
}

class EUzRestartTest : public EUzTest {
protected:
    void SetUp() override {
        EUzTest::SetUp();
        savedInUse_ = SetObjectSlotsInUse;
        savedSlot_ = SetObjectSlots[0];
        SetObjectSlotsInUse = 1;
        SetObjectSlots[0] = {};
        SetObjectSlots[0].flags = kSetSlotActive;
        SetObjectSlots[0].unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        EUzTest::TearDown();
        SetObjectSlots[0] = savedSlot_;
        SetObjectSlotsInUse = savedInUse_;
    }
    // The placement manager's spawn, on slot 0.
    Task* Spawn(float type) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyUzExec, "placed");
        EXPECT_NE(t, nullptr);
        t->objectWork->scale = {type, 2.0f, 20.0f};
        t->objectWork->ang.z = 100;
        SetObjectSlots[0].flags |= kSetSlotLoaded;
        SetObjectSlots[0].task = t;
        t->setEntry = &SetObjectSlots[0];
        Step(t);
        return t;
    }
    int16_t savedInUse_ = 0;
    SetObjectSlot savedSlot_{};
};

TEST_F(EUzRestartTest, ADestroyedTypeNineStaysGoneAfterARestartOthersComeBack) {
    for (float type : {9.0f, 0.0f}) {
        SCOPED_TRACE(type);
        Fresh();
        PlacePlayer(0, {300, 0, 0});
        SetObjectSlots[0].flags = kSetSlotActive;
        Task* t = Spawn(type);
        O(t)->flags |= 0x4;
        Step(t);  // destroyed
        Step(t);  // removed
        t->exec(t);
        SweepDeferredFree(1);
        EXPECT_EQ(SetObjectSlots[0].flags & (kSetSlotActive | kSetSlotLoaded), 0);
        ResetSetObjectSlotsKeep();  // the restart that keeps flag 0x20
        ASSERT_NE(SetObjectSlots[0].flags & kSetSlotActive, 0);
        Task* again = Spawn(type);
        if (type == 9.0f) {
            EXPECT_EQ(O(again)->action, kUzLeaving);
            EXPECT_EQ(again->display, nullptr) << "never drawn";
            Step(again);
            EXPECT_EQ(again->exec, &FreeTask);
            EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotActive, 0) << "not placed again";
            EXPECT_NE(SetObjectSlots[0].flags & kUzSlotRemoved, 0);
            again->exec(again);
            SweepDeferredFree(1);
            // The full restart clears the mark: it comes back.
            ResetSetObjectSlotsAll();
            Task* back = Spawn(type);
            EXPECT_EQ(O(back)->action, kUzUnarmed);
            EXPECT_EQ(back->display, &DisplayEnemyUz);
        } else {
            EXPECT_EQ(O(again)->action, kUzWaiting);
            EXPECT_EQ(again->display, &DisplayEnemyUz);
        }
    }
}

TEST_F(EUzTest, AnAmbushHidesUntilAPlayerIsNearThenDrops) {
    PlacePlayer(0, {200, 0, 0});
    Task* t = Uz(6, 3, 60, {0, 40, 0});
    Steps(t, 30);
    EXPECT_EQ(O(t)->action, kUzHidden);
    EXPECT_TRUE(Calls("light").empty());
    players_[0].pos.x = 30;
    Step(t);
    EXPECT_EQ(O(t)->action, kUzDropping);
    const float y = O(t)->pos.y;
    Steps(t, 10);
    EXPECT_LT(O(t)->pos.y, y - 9.0f) << "falling at 1 to 3 a frame";
    const std::vector<Call> lights = Calls("light");
    ASSERT_FALSE(lights.empty());
    EXPECT_EQ(lights.back().n, 4) << "the eye's alert light while dropping";
}

TEST_F(EUzTest, AFlyerPatrolsOnJetsAndAttacksOncePlayerIsNearHome) {
    PlacePlayer(0, {200, 100, 0});
    Task* t = Uz(1, 2, 60, {0, 100, 0});
    Steps(t, 10);
    EXPECT_EQ(O(t)->action, kUzPatrol);
    const std::vector<Call> jets = Calls("jet");
    ASSERT_EQ(jets.size(), 30u) << "three a frame";
    for (const Call& j : jets) {
        EXPECT_EQ(j.n, 1);
        EXPECT_EQ(j.f, 0.0f) << "without a parent";
    }
    players_[0].pos = {O(t)->pos.x + 30, O(t)->pos.y, O(t)->pos.z};
    Step(t);
    EXPECT_EQ(O(t)->action, kUzAirAttack);
    EXPECT_EQ(O(t)->spare, 0);
}

// ---- Drawn ----

class EUzDrawTest : public guntest::GunRobotDrawScene {
protected:
    Task* Robot(float type, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyUzExec, "placed");
        EXPECT_NE(t, nullptr);
        t->objectWork->ang = {0, 0xC000, 60};  // facing the camera (+z)
        t->objectWork->pos = at;
        t->objectWork->scale = {type, 2.0f, 20.0f};
        t->exec(t);
        return t;
    }
};

TEST_F(EUzDrawTest, EachModelShowsItsColoursTheEyePointIsTakenAndTheHookRemoved) {
    struct Case {
        float type;
        const char* what;
    };
    for (const Case c : {Case{0, "model A, orange"}, Case{2, "model C, crimson"}, Case{5, "model B, its shield"}}) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = Robot(c.type, {0, -20, -60});
        ASSERT_EQ(t->display, &DisplayEnemyUz);
        GetEnemyWork(t)->work7 = {0, 0, 0};
        ClearFrame();
        t->display(t);
        EXPECT_EQ(vxMotionNodeHook, nullptr) << "the hook is removed after the draw";
        const auto frame = Frame();
        const uint32_t p = Pixel(frame, 320, 240);
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        SCOPED_TRACE(testing::Message() << std::hex << p);
        if (c.type == 0) {
            EXPECT_GT(r, b + 60);
            EXPECT_GT(r, g + 40);
        } else if (c.type == 2) {
            EXPECT_GT(r, g + 60);
            EXPECT_GT(r, b + 60);
        } else {
            EXPECT_GT(r, 150);
            EXPECT_GT(g, 150);
            EXPECT_GT(b, 150);
        }
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, 40, 40), 0xFF000000u, 4));
        // The eye point: 3 ahead of the head's centre (29 up), in the world.
        const VxVector eye = GetEnemyWork(t)->work7;
        EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
        EXPECT_NEAR(eye.y, -20.0f + 29.0f, 1e-3f);
        EXPECT_NEAR(eye.z, -60.0f + 3.0f, 1e-3f);
    }
}

TEST_F(EUzDrawTest, AHiddenAmbushDrawsNothing) {
    Task* t = Robot(6, {0, -20, -60});
    ASSERT_EQ(t->objectWork->action, kUzHidden);
    ClearFrame();
    t->display(t);
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF000000u, 4));
    EXPECT_EQ(vxMotionNodeHook, nullptr);
}

}  // namespace
