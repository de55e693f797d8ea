// Stage 18's turtles, frame by frame with a stand-in player 0: the swimmer
// on a generated closed loop of 141 points (a regular 140-gon, the last point
// repeating the first) is back at its start after length / speed frames,
// keeps bit 0 of its Z angle while it banks, doubles its speed under a rider
// and halves it with player 0 within 75; degenerate loops (fewer than 2
// points, all points in one place, an empty first segment) run 1,000 steps
// and stay where they are; the loop walk steps over empty segments and wraps
// backwards. The ferry: its saved byte puts it at the shore or the far place;
// an empty group 255 sends it to the shore on its first frame; the boarding
// jump, the pad's jump bit, the crossing that moves the rider by the places'
// offset at step 90 and gives clock and pause back at 180, and leaving it by
// more than 12 resetting the boarding. By pixels: the turtle drawn with its
// tree only while player 0 is within 500, a plain box without the tree.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/kernel/fade.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/stg18/stg18_data.h"
#include "src/stg18/turtle.h"
#include "tests/support/debug_lines.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage18_turtle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLoopPoints = 141;
constexpr float kLoopRadius = 120.0f;
constexpr VxVector kLoopCentre = {1000.0f, 0.0f, 1000.0f};

// The generated loop: 140 corners of a circle, the 141st repeating the first.
std::vector<VxVector> CircleLoop() {
    std::vector<VxVector> points(kLoopPoints);
    for (int i = 0; i < kLoopPoints; ++i) {
        const double a = 2.0 * kPi * double(i % (kLoopPoints - 1)) / double(kLoopPoints - 1);
        points[i] = {kLoopCentre.x + kLoopRadius * float(std::cos(a)), kLoopCentre.y,
                     kLoopCentre.z + kLoopRadius * float(std::sin(a))};
    }
    return points;
}

// The 140-gon's perimeter, computed apart from the loop walk.
double CirclePerimeter() { return double(kLoopPoints - 1) * 2.0 * kLoopRadius * std::sin(kPi / (kLoopPoints - 1)); }

float Distance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Stg18TurtleTest : public stagetest::StageSceneryRig<Stg18DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg18DataOverride) o = nullptr;
        ClearEnemyGroupCounts();
        HudClockFlag = 1;
        PauseLocked = 0;
        FadeColour = 0;
        ControlRecords[0].pressed = 0;
        points_ = CircleLoop();
        UseLoop(points_);
    }
    void TearDown() override {
        KameLoopOverride = nullptr;
        ClearEnemyGroupCounts();
        HudClockFlag = 1;
        PauseLocked = 0;
        FadeColour = 0;
        ControlRecords[0].pressed = 0;
        for (auto& o : Stg18DataOverride) o = nullptr;
        StageSceneryRig::TearDown();
    }
    // The points as the loop (count: the header's count, the points' number
    // by default).
    void UseLoop(const std::vector<VxVector>& points, int count = kPointsCount) {
        loop_.pause = 0;
        loop_.count = count == kPointsCount ? int32_t(points.size()) : count;
        loop_.points = points.empty() ? nullptr : points.data();
        KameLoopOverride = &loop_;
    }
    // A turtle placed and loaded (bit 0 of the Z angle: the ferry).
    Task* Turtle(bool ferry, float speed = 0.0f, float height = 0.0f, int saved = -1) {
        Task* t = Place(&ObjectKame, {0.0f, 0.0f, 0.0f}, {0, 0, ferry ? 1 : 0}, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {speed, height, 0.0f};
        if (saved >= 0) t->setEntry->savedByte = uint8_t(saved);
        Step();  // the load
        return t;
    }
    // The distance along the loop of a segment and fraction.
    double ArcOf(const KameWork* w) const {
        double arc = 0.0;
        for (int i = 0; i < w->loopSegment; ++i) arc += Distance(points_[i], points_[i + 1]);
        return arc + double(w->loopFraction) * Distance(points_[w->loopSegment], points_[w->loopSegment + 1]);
    }
    // The ferry waiting at the shore with player 0 on it, ready to cross.
    Task* ReadyFerry() {
        EnemyGroupCounts[kKameFerryGroup] = 1;
        Task* t = Turtle(true, 0.0f, 0.0f, kKameWaitShore);
        if (t == nullptr) return nullptr;
        SetPlayer(5, 0, {kKameShoreX + 3.0f, kKameShoreY + 21.0f, kKameShoreZ - 4.0f});
        Step();
        KameWorkOf(t)->boardState = 3;
        return t;
    }

    static constexpr int kPointsCount = INT32_MIN;
    std::vector<VxVector> points_;
    KameLoop loop_;
};

// ---- The swimmer ----

TEST_F(Stg18TurtleTest, TheSwimmerIsBackAtItsStartAfterLengthOverSpeedFrames) {
    const float speed = 0.75f, height = -2.0f;
    Task* t = Turtle(false, speed, height);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(KameWorkOf(t), nullptr);
    EXPECT_EQ(t->objectWork->action, kKameSwim);
    const int frames = int(std::lround(CirclePerimeter() / speed));
    const VxVector start = {points_[0].x, points_[0].y + height, points_[0].z};
    float farthest = 0.0f;
    float nearestAtEnd = 1e9f;
    for (int i = 1; i <= frames + 1; ++i) {
        Step();
        const float d = Distance(t->objectWork->pos, start);
        farthest = std::fmax(farthest, d);
        if (i >= frames - 1) nearestAtEnd = std::fmin(nearestAtEnd, d);
    }
    // It went round: across the circle, and back within one frame's move.
    EXPECT_GT(farthest, 2.0f * kLoopRadius - 2.0f);
    EXPECT_LE(nearestAtEnd, speed + 1e-2f);
    EXPECT_NEAR(KameLoopLength(loop_), CirclePerimeter(), 1e-2);
}

TEST_F(Stg18TurtleTest, TheSwimmerKeepsBit0OfItsZAngleWhileItBanks) {
    Task* t = Turtle(false, 1.5f);
    ASSERT_NE(t, nullptr);
    bool oddRoll = false, banked = false;
    for (int i = 0; i < 400; ++i) {
        Step();
        EXPECT_EQ(t->objectWork->ang.z & 1, 0) << "frame " << i;
        if ((KameWorkOf(t)->rollSpeed & 1) != 0) oddRoll = true;
        if (int16_t(t->objectWork->ang.z) != 0) banked = true;
    }
    // The banking turned by odd amounts, so an unkept bit would have changed.
    EXPECT_TRUE(oddRoll);
    EXPECT_TRUE(banked);
}

TEST_F(Stg18TurtleTest, ARiderDoublesTheSpeedAndAPlayerWithin75HalvesIt) {
    struct Case {
        uint8_t action;
        float offset;  // player 0's distance from the turtle (x), kept every frame
        double perFrame;
    };
    const float speed = 0.5f;
    const Case cases[] = {
        {0, 500.0f, speed}, {kKameHoldAction, 500.0f, 2.0 * speed}, {0, 74.0f, 0.5 * speed}, {0, 76.0f, speed}};
    for (const Case& c : cases) {
        ResetWorld();
        Task* t = Turtle(false, speed);
        ASSERT_NE(t, nullptr);
        Step();
        double before = ArcOf(KameWorkOf(t));
        for (int i = 0; i < 10; ++i) {
            const VxVector at = t->objectWork->pos;
            SetPlayer(5, c.action, {at.x + c.offset, at.y, at.z});
            Step();
            const double arc = ArcOf(KameWorkOf(t));
            double moved = before - arc;  // scale x forward goes back along the loop
            if (moved < 0.0) moved += CirclePerimeter();
            EXPECT_NEAR(moved, c.perFrame, 1e-3) << int(c.action) << " at " << c.offset << " frame " << i;
            before = arc;
        }
        if (c.action == kKameHoldAction) {
            // The rider sits on the saddle, 17 behind the shell's middle (placed on
            // last frame's shell).
            EXPECT_NEAR(Distance(players_[0]->objectWork->pos, t->objectWork->pos), 17.0f, 1.1f);
        }
    }
}

TEST_F(Stg18TurtleTest, DegenerateLoopsRunAThousandStepsWithoutMoving) {
    const VxVector p = {30.0f, 4.0f, -20.0f};
    struct Case {
        const char* name;
        std::vector<VxVector> points;
        int count;
    };
    const Case cases[] = {
        {"no point", {}, 0},
        {"one point", {p}, 1},
        {"two points", {p, {p.x + 50.0f, p.y, p.z}}, 2},
        {"all in one place", std::vector<VxVector>(kLoopPoints, p), kLoopPoints},
        {"a negative count", {p, p}, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        UseLoop(c.points, c.count);
        Task* t = Turtle(false, 3.0f);
        ASSERT_NE(t, nullptr);
        const VxVector first = t->objectWork->pos;
        for (int i = 0; i < 1000; ++i) Step();
        const VxVector& at = t->objectWork->pos;
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        // A loop of one place holds the turtle there; without points it stays put.
        if (c.count >= 2) EXPECT_LT(Distance(at, p), 1e-4f);
        else EXPECT_LT(Distance(at, first), 1e-4f);
    }
}

TEST_F(Stg18TurtleTest, TheLoopWalkStepsOverEmptySegmentsAndWrapsBackwards) {
    // A square of side 10 whose first segment is empty (points 0 and 1 meet).
    const std::vector<VxVector> sq = {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}};
    KameLoop loop;
    loop.count = int32_t(sq.size());
    loop.points = sq.data();
    EXPECT_FLOAT_EQ(KameLoopLength(loop), 40.0f);
    struct Case {
        int32_t segment;
        float fraction, s;
        VxVector at;
        int32_t wrapped;
    };
    const Case cases[] = {
        {0, 0.0f, 4.0f, {4, 0, 0}, 0},      // the empty segment stepped over
        {0, 0.0f, 0.0f, {0, 0, 0}, 0},      // no move: no 0 / 0
        {1, 0.5f, 10.0f, {10, 0, 5}, 0},    // into the next segment
        {2, 0.0f, -3.0f, {7, 0, 0}, 0},     // back over the start of a segment
        {1, 0.0f, -4.0f, {0, 0, 4}, 1},     // back across the empty first segment: the last one, a wrap
        {3, 0.5f, 1000.0f, {0, 0, 10}, 1},  // five segments at most, then held at the end of the sixth
    };
    for (const Case& c : cases) {
        int32_t segment = c.segment;
        float fraction = c.fraction;
        VxVector at{};
        int32_t ax = 0, ay = 0;
        const int32_t wrapped = KameFollowLoop(loop, &segment, &fraction, c.s, &at, &ax, &ay);
        SCOPED_TRACE(testing::Message() << c.segment << " " << c.fraction << " by " << c.s);
        EXPECT_NEAR(at.x, c.at.x, 1e-4f);
        EXPECT_NEAR(at.y, c.at.y, 1e-4f);
        EXPECT_NEAR(at.z, c.at.z, 1e-4f);
        EXPECT_EQ(wrapped, c.wrapped);
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
        EXPECT_GE(segment, 0);
        EXPECT_LT(segment, loop.count - 1);
    }
    // A paused loop does not move.
    loop.pause = 1;
    int32_t segment = 2;
    float fraction = 0.25f;
    VxVector at = {-1, -1, -1};
    EXPECT_EQ(KameFollowLoop(loop, &segment, &fraction, 5.0f, &at, nullptr, nullptr), 0);
    EXPECT_EQ(segment, 2);
    EXPECT_FLOAT_EQ(fraction, 0.25f);
    EXPECT_FLOAT_EQ(at.x, -1.0f);
}

// ---- The ferry ----

TEST_F(Stg18TurtleTest, TheSavedByteBringsTheFerryBackAtItsPlace) {
    struct Case {
        int saved;
        VxVector at;
        uint8_t state;
    };
    const Case cases[] = {
        {4, {200.0f, -6.0f, -70.0f}, kKameWaitShore}, {5, {200.0f, -6.0f, -70.0f}, kKameWaitShore},
        {8, {200.0f, -6.0f, -70.0f}, kKameWaitShore}, {6, {200.0f, 175.0f, 1535.0f}, kKameWaitFar},
        {7, {200.0f, 175.0f, 1535.0f}, kKameWaitFar}, {0, {0.0f, 0.0f, 0.0f}, kKameHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        ResetWorld();
        EnemyGroupCounts[kKameFerryGroup] = 2;
        // Player 0 near the origin keeps the home turtle in range.
        Task* t = Turtle(true, 0.0f, 0.0f, c.saved);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(KameWorkOf(t), nullptr);
        EXPECT_FLOAT_EQ(t->objectWork->pos.x, c.at.x);
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, c.at.y);
        EXPECT_FLOAT_EQ(t->objectWork->pos.z, c.at.z);
        EXPECT_EQ(t->objectWork->action, c.state);
        EXPECT_EQ(t->objectWork->kind, c.state == kKameHome ? 0 : kKameLandingKind);
        EXPECT_EQ(t->objectWork->ang.z & 1, 1);
    }
}

TEST_F(Stg18TurtleTest, AnEmptyGroup255SendsTheFerryToTheShoreOnItsFirstFrame) {
    for (int guards : {0, 1}) {
        SCOPED_TRACE(guards);
        ResetWorld();
        EnemyGroupCounts[kKameFerryGroup] = uint8_t(guards);
        Task* t = Turtle(true);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->action, kKameHome);
        Step();
        if (guards == 0) {
            EXPECT_EQ(t->objectWork->action, kKameWaitShore);
            EXPECT_EQ(t->setEntry->savedByte, kKameWaitShore);
            EXPECT_FLOAT_EQ(t->objectWork->pos.x, kKameShoreX);
            EXPECT_FLOAT_EQ(t->objectWork->pos.z, kKameShoreZ);
            EXPECT_EQ(t->objectWork->kind, kKameLandingKind);
        } else {
            EXPECT_EQ(t->objectWork->action, kKameHome);
            // The guard gone: the swim-over comes first.
            EnemyGroupCounts[kKameFerryGroup] = 0;
            Step();
            Step();
            EXPECT_EQ(t->objectWork->action, kKameSwimOver);
            EXPECT_EQ(t->setEntry->savedByte, kKameSwimOver);
        }
    }
}

TEST_F(Stg18TurtleTest, BoardingJumpsOntoTheBackAndThePadMakesItReady) {
    EnemyGroupCounts[kKameFerryGroup] = 1;
    Task* t = Turtle(true, 0.0f, 0.0f, kKameWaitShore);
    ASSERT_NE(t, nullptr);
    works_[0].physics.gravity = 0.1f;
    SetPlayer(5, 0, {kKameShoreX + 30.0f, kKameShoreY, kKameShoreZ});
    Step();
    KameWork* w = KameWorkOf(t);
    EXPECT_EQ(w->boardState, 0);
    // On the ground with the ferry under it: the jump.
    players_[0]->objectWork->flags |= kPlayerFlagOnGround;
    works_[0].objectUnder = t;
    Step();
    ASSERT_EQ(w->boardState, 1);
    // Target 2 behind the turtle's middle (Y angle -0x4000: behind is +x), 21 up.
    const VxVector target = {kKameShoreX + 2.0f, kKameShoreY + 21.0f, kKameShoreZ};
    const float g = 0.1f;
    const float rise = std::sqrt(2.0f * (target.y + 2.5f - kKameShoreY) / g), fall = std::sqrt(2.0f * 2.5f / g);
    EXPECT_EQ(w->jumpRiseFrames, int(rise));
    EXPECT_EQ(w->jumpTotalFrames, int(rise + fall));
    int frames = 0;
    while (w->boardState == 1 && frames < 200) {
        Step();
        ++frames;
        EXPECT_EQ(KameFerryModeWords[0], 2);
    }
    EXPECT_EQ(frames, int(rise + fall));
    EXPECT_EQ(w->boardState, 2);
    EXPECT_LT(Distance(players_[0]->objectWork->pos, target), 2.5f);
    EXPECT_EQ(players_[0]->objectWork->nextAction, kKameLandAction);
    // Waiting for the jump bit of pad 0.
    Step();
    EXPECT_EQ(w->boardState, 2);
    ControlRecords[0].pressed = input_bits::kA;
    Step();
    EXPECT_EQ(w->boardState, 3);
}

TEST_F(Stg18TurtleTest, SteppingMoreThan12AwayResetsTheBoarding) {
    struct Case {
        float dx, dz;
        int32_t boardState;
    };
    const Case cases[] = {{11.9f, 0.0f, 3}, {0.0f, -12.1f, 0}, {9.0f, 7.9f, 3}, {9.0f, 8.1f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dz);
        ResetWorld();
        Task* t = ReadyFerry();
        ASSERT_NE(t, nullptr);
        // Height does not count.
        SetPlayer(5, 0, {kKameShoreX + c.dx, kKameShoreY + 40.0f, kKameShoreZ + c.dz});
        Step();
        EXPECT_EQ(KameWorkOf(t)->boardState, c.boardState);
    }
}

TEST_F(Stg18TurtleTest, ACrossingMovesTheRiderByThePlacesAndGivesClockAndPauseBackAt180) {
    Task* t = ReadyFerry();
    ASSERT_NE(t, nullptr);
    const VxVector start = players_[0]->objectWork->pos;
    const VxVector offset = {start.x - kKameShoreX, start.y - kKameShoreY, start.z - kKameShoreZ};
    players_[0]->objectWork->ang.y = 0x1000;
    players_[0]->objectWork->action = kKameCrossAction;
    const uint32_t owner = SoundOwnerKey(t);
    Step();  // the crossing is asked for
    // The dive sound, the turtle's own.
    EXPECT_EQ(Playing(1, owner), 1);
    EXPECT_EQ(Playing(4, owner), 0);
    EXPECT_EQ(HudClockFlag, 0);
    EXPECT_EQ(PauseLocked, 1);
    EXPECT_EQ(t->objectWork->nextAction, kKameCrossOut);
    players_[0]->objectWork->action = 0;
    for (int step = 0; step < 30; ++step) Step();  // t = 0 .. 29
    EXPECT_EQ(Playing(4, owner), 0);
    Step();  // t = 30: the crossing's own sound
    EXPECT_EQ(Playing(4, owner), 1);
    for (int step = 31; step <= 90; ++step) Step();  // t = 31 .. 90
    EXPECT_EQ(t->objectWork->action, kKameCrossOut);
    EXPECT_EQ(t->setEntry->savedByte, kKameCrossOut);
    const VxVector expected = {kKameFarX + offset.x, kKameFarY - 22.5f + offset.y, kKameFarZ + offset.z};
    EXPECT_LT(Distance(players_[0]->objectWork->pos, expected), 1e-3f);
    EXPECT_EQ(players_[0]->objectWork->ang.y, 0x1000 + 0x4000);
    EXPECT_EQ(FadeColour, 0xFF000000u);
    for (int step = 91; step < 180; ++step) {
        Step();
        ASSERT_EQ(HudClockFlag, 0) << step;
        ASSERT_EQ(PauseLocked, 1) << step;
    }
    Step();  // t = 180
    EXPECT_EQ(HudClockFlag, 1);
    EXPECT_EQ(PauseLocked, 0);
    EXPECT_EQ(t->objectWork->nextAction, kKameWaitFar);
    EXPECT_EQ(players_[0]->objectWork->nextAction, kKameLandAction);
    Step();
    EXPECT_EQ(t->objectWork->action, kKameWaitFar);
    EXPECT_EQ(t->setEntry->savedByte, kKameWaitFar);
    // Arrived: ready to cross back at once.
    EXPECT_EQ(KameWorkOf(t)->boardState, 3);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, kKameFarY);
}

// ---- The sample tree's records ----

// The records the fixture builder writes pass the stage's checked look-ups:
// the loop of 141 points (its length the ellipse's chords), the tree with
// its five motions, the solid back, the eye table; nothing is said missing.
TEST_F(Stg18TurtleTest, TheSampleTreesRecordsAreFoundAndWork) {
    KameLoopOverride = nullptr;
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage18TurtleData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    const KameLoop loop = KameStageLoop();
    EXPECT_EQ(loop.count, fixture::kStage18LoopPoints);
    double chords = 0.0;
    for (int i = 0; i + 1 < fixture::kStage18LoopPoints; ++i) {
        float a[3], c[3];
        fixture::Stage18LoopPoint(i, a);
        fixture::Stage18LoopPoint(i + 1, c);
        chords += std::sqrt(double(c[0] - a[0]) * (c[0] - a[0]) + double(c[2] - a[2]) * (c[2] - a[2]));
    }
    EXPECT_NEAR(KameLoopLength(loop), chords, 1e-2);
    Task* swimmer = Turtle(false, fixture::kStage18SwimmerSpeed, fixture::kStage18SwimmerHeight);
    ASSERT_NE(KameWorkOf(swimmer), nullptr);
    EXPECT_NE(KameWorkOf(swimmer)->motion, nullptr);
    ASSERT_NE(KameWorkOf(swimmer)->land, nullptr);
    EXPECT_GT(LandModelRadius(&KameWorkOf(swimmer)->land->node), 0.0f);
    for (int i = 0; i < 40; ++i) Step();
    float first[3];
    fixture::Stage18LoopPoint(0, first);
    EXPECT_GT(Distance(swimmer->objectWork->pos, {first[0], first[1], first[2]}), 10.0f);
    // The ferry: home idle, then (no guards) the landing motion at the shore.
    Task* ferry = Turtle(true);
    ASSERT_NE(KameWorkOf(ferry), nullptr);
    EXPECT_NE(KameWorkOf(ferry)->motion, nullptr);
    Step();
    EXPECT_EQ(ferry->objectWork->action, kKameWaitShore);
    EXPECT_NE(KameWorkOf(ferry)->motion, nullptr);
    EXPECT_NE(Stg18Finds().ChunkNode(Stg18Data::FishModel1), nullptr);
    EXPECT_NE(Stg18Finds().ChunkNode(Stg18Data::FishModel3), nullptr);
    win::SetDebugOutputSink(nullptr, nullptr);
    for (const std::string& line : stagetest::DebugLines) EXPECT_EQ(line.find("stage 18"), std::string::npos) << line;
    FreeEverything();
    ReleaseDataModule();
}

// ---- The display ----

class Stg18TurtleDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {
protected:
    void TearDown() override {
        PlayerObjectWorks[0] = savedPlayer_;
        StageDrawScene::TearDown();
    }
    ObjectWork* savedPlayer_ = PlayerObjectWorks[0];
};

TEST_F(Stg18TurtleDrawTest, TheTurtleDrawsOnlyWithin500OfPlayer0AndAPlainBoxWithoutItsTree) {
    stagetest::ColourQuadNode tree(-0.5f, 0.5f, -0.5f, 0.5f, 255, 0, 255);
    Stg18DataOverride[int(Stg18Data::KameTree)] = &tree.node;
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectKame, "kame");
    ASSERT_NE(t, nullptr);
    t->exec(t);  // the load
    ASSERT_NE(KameWorkOf(t), nullptr);
    struct Case {
        float playerX;
        bool drawn;
    };
    for (const Case& c : {Case{0.0f, true}, Case{499.0f, true}, Case{501.0f, false}}) {
        player.pos = {c.playerX, 0.0f, 0.0f};
        const std::vector<uint8_t> frame = Draw(&ObjectKameDisplay, t);
        EXPECT_EQ(At(frame, 0.0f, 0.0f), c.drawn ? 0xFF00FFu : 0x000000u) << c.playerX;
        EXPECT_EQ(At(frame, 1.0f, 1.0f), 0x000000u) << c.playerX;
    }
    // Without the tree: a plain box round the shell, filling the view.
    Stg18DataOverride[int(Stg18Data::KameTree)] = nullptr;
    player.pos = {0.0f, 0.0f, 0.0f};
    t->objectWork->pos = {0.0f, 0.0f, -30.0f};
    ObjectKameExec(t);
    const std::vector<uint8_t> plain = Draw(&ObjectKameDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(plain, 0.0f, 0.0f), kKamePlainColour & 0xFFFFFFu, 40))
        << std::hex << At(plain, 0.0f, 0.0f);
    FreeTask(t);
}

}  // namespace
