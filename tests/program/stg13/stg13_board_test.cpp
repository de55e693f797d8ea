// Stage 13's board stretch and the crash pieces: the trigger spheres request
// the board actions once (and re-arm only in two-player play), the board takes
// its player and its shadow record at load and gives the record back, the
// look follows the rider's character kind in two-player play only, and a
// crash piece lives its life plus a 15-frame fade (or, with no life, until
// 20 frames out of view) and, landing after its fifth frame, keeps at most 22
// frames of life.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/topdown_target.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stagecommon/board.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg13/board.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"
#include "tests/support/player_slots.h"

namespace {

// ---- Triggers and the board

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        savedTwoPlayer_ = TwoPlayerMode;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        slots_.Restore();
        TwoPlayerMode = savedTwoPlayer_;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    void AddPlayer(int p, VxVector at) {
        players_[p].pos = at;
        PlayerObjectWorks[p] = &players_[p];
        PlayerWorks[p] = &works_[p];
    }
    // The request the trigger left for player p (0: none), then cleared.
    int TakeRequest(int p) {
        ObjectWork& o = players_[p];
        const int code = (o.flags & kPlayerFlagActionRequest) != 0 ? o.nextAction : 0;
        o.flags = uint16_t(o.flags & ~kPlayerFlagActionRequest);
        o.nextAction = 0;
        return code;
    }
    // A trigger at (100, 0, 0) of radius 40 (scale X 30).
    Task* Trigger(bool start) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBoardCol, "BOARDCOL");
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = VxVector{100, 0, 0};
        t->objectWork->scale.x = 30.0f;
        t->objectWork->ang.x = start ? 0x7301 : 0x7300;  // only bit 0 counts
        return t;
    }

    ObjectWork players_[2]{};
    PlayerWork works_[2]{};
    sampletest::PlayerSlotsAside slots_;
    uint8_t savedTwoPlayer_ = 0;
    size_t baseHeld_ = 0;
};

TEST_F(BoardTest, AStartTriggerAsksForTheRideOnceInOnePlayerPlay) {
    AddPlayer(0, VxVector{100.0f - 40.0f, 0, 0});  // exactly on the radius: outside
    Task* t = Trigger(true);
    t->exec(t);
    EXPECT_EQ(t->exec, &ObjectBoardColExec);
    EXPECT_EQ(TakeRequest(0), 0);
    players_[0].pos.x = 100.0f - 39.9f;
    t->exec(t);
    EXPECT_EQ(TakeRequest(0), 34);
    EXPECT_EQ(t->objectWork->action, 1);
    // Standing in it, riding or not, never asks again.
    for (uint8_t action : {0, 79, 10}) {
        players_[0].action = action;
        for (int k = 0; k < 5; ++k) {
            t->exec(t);
            EXPECT_EQ(TakeRequest(0), 0) << int(action);
        }
    }
}

TEST_F(BoardTest, TriggersReArmInTwoPlayerPlayByTheRidersActions) {
    TwoPlayerMode = 1;
    AddPlayer(0, VxVector{100, 0, 10});
    AddPlayer(1, VxVector{500, 0, 0});  // far outside
    struct Case {
        bool start;
        uint8_t rideAction;  // an action in which the trigger re-arms
        uint8_t stayAction;  // one in which it stays fired
        int request;
    } const cases[] = {
        {true, 76, 75, 34},  {true, 82, 83, 34},  {true, 79, 0, 34},
        {false, 75, 76, 15}, {false, 83, 82, 15}, {false, 0, 79, 15},
    };
    for (const Case& c : cases) {
        Task* t = Trigger(c.start);
        players_[0].action = c.stayAction;
        t->exec(t);
        EXPECT_EQ(TakeRequest(0), c.request) << c.start << " " << int(c.stayAction);
        for (int k = 0; k < 3; ++k) {
            t->exec(t);
            EXPECT_EQ(TakeRequest(0), 0) << c.start << " " << int(c.stayAction);
        }
        EXPECT_EQ(TakeRequest(1), 0);
        // In the re-arming action the bit clears, and the next frame asks again.
        players_[0].action = c.rideAction;
        t->exec(t);
        EXPECT_EQ(TakeRequest(0), 0);
        EXPECT_EQ(t->objectWork->action & 1, 0) << c.start << " " << int(c.rideAction);
        t->exec(t);
        EXPECT_EQ(TakeRequest(0), c.request) << c.start << " " << int(c.rideAction);
        FreeTask(t);
    }
    // The same riding action in one-player play leaves the trigger fired.
    TwoPlayerMode = 0;
    Task* t = Trigger(true);
    players_[0].action = 0;
    t->exec(t);
    EXPECT_EQ(TakeRequest(0), 34);
    players_[0].action = 79;
    t->exec(t);
    t->exec(t);
    EXPECT_EQ(TakeRequest(0), 0);
    EXPECT_EQ(t->objectWork->action & 1, 1);
}

TEST_F(BoardTest, EachPlayerFiresItsOwnBit) {
    TwoPlayerMode = 1;
    AddPlayer(0, VxVector{500, 0, 0});
    AddPlayer(1, VxVector{110, 0, 0});
    Task* t = Trigger(true);
    t->exec(t);
    EXPECT_EQ(TakeRequest(0), 0);
    EXPECT_EQ(TakeRequest(1), 34);
    EXPECT_EQ(t->objectWork->action, 2);
    players_[0].pos = VxVector{90, 0, 0};
    t->exec(t);
    EXPECT_EQ(TakeRequest(0), 34);
    EXPECT_EQ(TakeRequest(1), 0);
    EXPECT_EQ(t->objectWork->action, 3);
}

TEST_F(BoardTest, TheBoardTakesItsPlayerAndShadowAndGivesTheShadowBack) {
    AddPlayer(0, VxVector{0, 0, 0});
    for (int32_t angleX : {0x0000, 0x0001, 0x1233, 0x4442}) {
        Task* b = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &ObjectBoard, "BOARD");
        ASSERT_NE(b, nullptr);
        b->objectWork->ang.x = angleX;
        b->exec(b);
        EXPECT_EQ(b->objectWork->nextAction, angleX & 1) << angleX;
        EXPECT_EQ(b->exec, &BoardFollowExec);
        EXPECT_EQ(b->display, &ObjectBoardDisplay);
        EXPECT_EQ(b->preDisplay, &ObjectBoardPreDisplay);
        EXPECT_EQ(b->destructor, &ObjectBoardDestroy);
        const TopDownProjectionTarget* target = BoardShadowTarget(b);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->size, 64u);
        // A board whose player is missing lies still.
        const VxVector at = b->objectWork->pos;
        for (int k = 0; k < 3; ++k) b->exec(b);
        EXPECT_EQ(b->objectWork->action, 0);
        EXPECT_EQ(b->objectWork->pos.y, at.y);
        FreeTask(b);
    }
    // TearDown finds no block left: the destructor gave the shadow record back.
}

TEST(BoardLooks, TheLookFollowsTheRidersKindOnlyInTwoPlayerPlay) {
    struct Case {
        bool twoPlayer;
        int32_t kind;
        BoardLookKind look;
    } const cases[] = {
        {false, 1, BoardLookKind::Default}, {false, 8, BoardLookKind::Default}, {false, 0, BoardLookKind::Default},
        {true, 1, BoardLookKind::Kind1},    {true, 8, BoardLookKind::Kind8},    {true, 12, BoardLookKind::Kind12},
        {true, 0, BoardLookKind::Other},    {true, 2, BoardLookKind::Other},    {true, 13, BoardLookKind::Other},
        {true, -1, BoardLookKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoardLookKindFor(c.twoPlayer, c.kind), c.look) << c.twoPlayer << " " << c.kind;
}

// ---- Crash pieces over a floor at y 0 (x and z -100..100) with an upright
// wall in the plane x = -90 facing +x

class CrashPieceTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {landtest::FlatQuad(-100, 100, -100, 100, 0), landtest::WallX(-90.0f)};
        t.entries = {landtest::Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0),
                     landtest::Entry({-90, 50, 0}, 150, kLandSolid, 1)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        crt::srand(4711);
        vxIdentityMatrix(vxCurrentMatrix());  // the eye at the origin, looking down -z
    }
    // A piece at `at` (the node at the car's origin, no centre offset).
    Task* Piece(VxVector at, int32_t life, VxVector velocity = {0, 0, 0}) {
        const CrashPart part{&node_, nullptr};
        const VxVector offset{0, 0, 0};
        const VxAngle3 angles{0, 0, 0};
        Task* t = CreateCrashPiece(0, &part, &offset, &at, &angles, &velocity, life);
        EXPECT_NE(t, nullptr);
        return t;
    }
    VxObject node_{};
};

TEST_F(CrashPieceTest, APieceInViewEndsAfterItsLifePlusFifteenFrames) {
    for (int32_t life : {1, 3, 40, 300}) {
        // Far above the floor, in view at depth 50: it never comes down to it.
        Task* t = Piece(VxVector{0, 20000.0f, -50.0f}, life);
        for (int k = 1; k < life + 15; ++k) {
            t->exec(t);
            t->display(t);
            ASSERT_EQ(t->exec, &ObjectCrashObjExec) << life << " " << k;
        }
        EXPECT_EQ(CrashPieceFade(t), 15) << life;
        EXPECT_NEAR(CrashPieceAlpha(t), 1.0f - 0.8f, 1e-6);
        t->exec(t);
        EXPECT_EQ(t->exec, &FreeTask) << life;
        FreeTask(t);
    }
}

TEST_F(CrashPieceTest, TheFadeDimsByFourFifthsOverFifteenFrames) {
    Task* t = Piece(VxVector{0, 20000.0f, -50.0f}, 2);
    EXPECT_EQ(CrashPieceAlpha(t), 1.0f);
    t->exec(t);
    EXPECT_EQ(CrashPieceAlpha(t), 1.0f);
    EXPECT_EQ(CrashPieceFade(t), 0);
    for (int f = 1; f <= 14; ++f) {
        t->exec(t);
        EXPECT_EQ(CrashPieceFade(t), f);
        const float a = 1.0f - (float(f) / 15.0f) * 0.8f;
        EXPECT_NEAR(CrashPieceAlpha(t), a, 1e-6) << f;
        const uint32_t g = uint32_t(a * 255.0f);
        EXPECT_EQ(CrashPieceFadeColour(t), (g << 24) | ((128u + g / 2u) << 16) | (g << 8) | g) << f;
    }
    FreeTask(t);
}

TEST_F(CrashPieceTest, WithNoLifeAPieceEndsOnlyAfterTwentyFramesOutOfView) {
    Task* t = Piece(VxVector{0, 20000.0f, -50.0f}, 0);
    // In view it never fades.
    for (int k = 0; k < 400; ++k) {
        t->exec(t);
        t->display(t);
    }
    EXPECT_EQ(t->exec, &ObjectCrashObjExec);
    EXPECT_EQ(CrashPieceFade(t), 0);
    EXPECT_EQ(CrashPieceAlpha(t), 1.0f);
    // Behind the eye (depth below -30): 19 frames unseen keep it, the 20th ends it.
    t->objectWork->pos.z = 200.0f;
    for (int k = 0; k < 19; ++k) {
        t->display(t);
        t->exec(t);
        ASSERT_EQ(t->exec, &ObjectCrashObjExec) << k;
    }
    // One frame seen again starts the count anew.
    t->objectWork->pos.z = -50.0f;
    t->display(t);
    t->exec(t);
    t->objectWork->pos.z = 200.0f;
    for (int k = 0; k < 19; ++k) {
        t->display(t);
        t->exec(t);
        ASSERT_EQ(t->exec, &ObjectCrashObjExec) << k;
    }
    // Farther than 600 is out of view too.
    t->objectWork->pos.z = -650.0f;
    t->display(t);
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    FreeTask(t);
}

TEST_F(CrashPieceTest, ALandingAfterTheFifthFrameCutsTheLifeTo22) {
    // Life 33: the first exec probes (32 left), finds the floor, and the piece
    // rests on it from then on, touching it every frame.
    Task* t = Piece(VxVector{0, 0.05f, -50.0f}, 33);
    for (int k = 1; k <= 6; ++k) {
        t->exec(t);
        EXPECT_EQ(CrashPieceLife(t), 33 - k) << k;  // frame counter 0..5: no cut
        EXPECT_GE(t->objectWork->pos.y, 0.0f) << k;
        EXPECT_LT(t->objectWork->pos.y, 0.06f) << k;
    }
    t->exec(t);
    EXPECT_EQ(CrashPieceLife(t), 22);
    for (int k = 1; k <= 5; ++k) {
        t->exec(t);
        EXPECT_EQ(CrashPieceLife(t), 22 - k);
    }
    FreeTask(t);
}

TEST_F(CrashPieceTest, ALandingWithAtMost22LeftKeepsTheLife) {
    // Dropped at rest, a piece has fallen 0.05 n (n + 1) after n frames; it
    // knows the floor from the probe on the frame that leaves 32 of its life.
    struct Case {
        int32_t life;
        float height;
        int32_t lifeAt30;
    } const cases[] = {
        {45, 30.0f, 45 - 30},  // probe on frame 13, lands on frame 24 or 25 with 21 or 20 left: kept
        {40, 5.0f, 22 - 20},   // probe on frame 8, lands on frame 10 with 30 left: cut to 22
    };
    for (const Case& c : cases) {
        Task* t = Piece(VxVector{0, c.height, -50.0f}, c.life);
        for (int k = 1; k <= 30; ++k) {
            t->exec(t);
            ASSERT_GE(t->objectWork->pos.y, 0.0f) << c.life << " " << k;  // never below the floor
        }
        EXPECT_EQ(CrashPieceLife(t), c.lifeAt30) << c.life;
        FreeTask(t);
    }
}

TEST_F(CrashPieceTest, APieceFallsUnderGravityAndBouncesHalfBackOffTheFloor) {
    // Probed on frame 1 (life 33) from 15 above its place ten frames ahead.
    Task* t = Piece(VxVector{0, 2.0f, -50.0f}, 33, VxVector{0, -0.5f, 0});
    // Each frame: vy - 0.1, the move, then (in the air) the velocity x 0.995.
    const float v1 = -0.5f - 0.1f, v2 = v1 * 0.995f - 0.1f, v3 = v2 * 0.995f - 0.1f;
    t->exec(t);
    EXPECT_NEAR(t->objectWork->pos.y, 2.0f + v1, 1e-4);
    t->exec(t);
    EXPECT_NEAR(t->objectWork->pos.y, 2.0f + v1 + v2, 1e-4);
    ASSERT_LT(2.0f + v1 + v2 + v3, 0.0f);
    t->exec(t);  // below the floor: lifted onto it, going up at half the speed
    EXPECT_NEAR(t->objectWork->pos.y, 0.0f, 1e-4);
    const auto* w = reinterpret_cast<const CrashPieceWork*>(t->velocityWork);
    EXPECT_NEAR(w->velocity.y, -v3 * 0.5f, 1e-4);
    EXPECT_EQ(CrashPieceLife(t), 30);  // frame 3: no cut
    FreeTask(t);
}

TEST_F(CrashPieceTest, AWallStopsAPieceAndSendsItBackAtSevenTenths) {
    // Life 33: probed on frame 1 from 20 short of the wall (ten frames ahead).
    Task* t = Piece(VxVector{-60.0f, 40.0f, -50.0f}, 33, VxVector{-2.0f, 0, 0});
    const auto* w = reinterpret_cast<const CrashPieceWork*>(t->velocityWork);
    bool hit = false;
    for (int k = 1; k <= 25 && !hit; ++k) {
        const float before = w->velocity.x;
        t->exec(t);
        ASSERT_GE(t->objectWork->pos.x, -90.0f) << k;
        if (w->velocity.x > 0.0f) {
            hit = true;
            EXPECT_FLOAT_EQ(t->objectWork->pos.x, -90.0f);
            // Back at 0.7 of the speed, then the frame's decay in the air.
            EXPECT_NEAR(w->velocity.x, 0.7f * std::fabs(before) * 0.995f, 1e-5);
            EXPECT_GT(t->objectWork->pos.y, 0.0f);  // still in the air
        }
    }
    EXPECT_TRUE(hit);
    FreeTask(t);
}

TEST_F(CrashPieceTest, APieceWithoutItsRecordEndsOnItsFirstExec) {
    Task* t = Piece(VxVector{0, 10.0f, -50.0f}, 10);
    FreeTaskWorkSlot(t, &t->velocityWork);
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
    t->display(t);  // draws nothing, reads nothing
    FreeTask(t);
}

}  // namespace
