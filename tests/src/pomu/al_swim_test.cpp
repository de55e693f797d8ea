// Water and swimming: the water check's depth and levels, the fall-in sound,
// the style chosen by the swim stat and the knowledge bit, the target with no
// water cell in reach, the drive period of swimming and floating, keeping to
// the surface, and climbing out at a shore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "src/land/c_colli.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, a draw is
// ((x >> 16) & 0x7FFF) / 32,768.
struct SwimDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

// The first seed whose draws after `skip` ones satisfy the test.
template <class Test>
uint32_t SwimSeedWhere(int skip, Test test) {
    for (uint32_t k = 1; k < 200000; ++k) {
        const uint32_t seed = k * 2654435761u;
        SwimDraws d{seed};
        for (int i = 0; i < skip; ++i) d.next();
        const float a = d.next();
        const float b = d.next();
        if (test(a, b)) return seed;
    }
    return 0;
}

// The behaviour status bits: in deep water, under the surface this frame.
constexpr uint16_t kSwimDeep = 0x1;
constexpr uint16_t kSwimDeepAndUnder = 0x5;

void SwimSetDriveClock(Creature& c, uint16_t v) { std::memcpy(c.data.emotion.head + 6, &v, sizeof v); }
uint16_t SwimDriveClock(Creature& c) {
    uint16_t v = 0;
    std::memcpy(&v, c.data.emotion.head + 6, sizeof v);
    return v;
}

class SwimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        for (AL_MapPointList& l : AL_MapPointLists) l.count = 0;
        c = MakeCreature();
        c->move.gravity = -0.055f;
        for (MotionTableEntry& e : table) e = MotionTableEntry{};
        InitMotionControl(&c->work.motion, table);
    }
    void TearDown() override { AL_CurrentArea = AL_NextArea = kAreaNone; }
    // In deep water this frame, well away from its target.
    void Afloat() {
        c->queue().status = kSwimDeepAndUnder;
        c->move.flags = 0;
        c->move.waterHeight = -2.2f;
        c->move.target = {100.0f, 0.0f, 100.0f};
    }
    MotionTableEntry table[300];
    std::unique_ptr<Creature> c;
};

// The check writes the area's level; a creature swims only when more than 2.0
// below it, and the fall-in sound plays once, on the frame it goes under.
TEST_F(SwimTest, WaterCheckSwimsOnlyBelowTwoUnderTheLevelAndPlaysTheFallOnce) {
    struct Case {
        int32_t area;
        float level;
    };
    const Case cases[] = {{1, -2.2f}, {2, -1.5f}, {3, -1.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area);
        ResetSoundCallRecord();
        AL_CurrentArea = AL_NextArea = k.area;
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        c->queue().status = 0;
        c->work.object.pos = {0.0f, k.level - 2.0f, 0.0f};
        EXPECT_EQ(AL_CheckWater(&c->task), 0);
        EXPECT_EQ(c->move.waterHeight, k.level);
        EXPECT_EQ(c->current(), AL_BehaviorStand);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);

        c->work.object.pos.y = k.level - 2.01f;
        c->move.velocity = {0.0f, -0.5f, 0.0f};
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(AL_CheckWater(&c->task), 1);
        EXPECT_EQ(c->current(), AL_BehaviorSwim);
        EXPECT_EQ(c->queue().status & kSwimDeepAndUnder, kSwimDeepAndUnder);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);  // heard by samples in the program tests
        // The sinking speed is cut to a tenth each frame under water.
        EXPECT_NEAR(c->move.velocity.y, -0.5f * 0.1f * 0.1f * 0.1f, 1e-7f);

        c->work.object.pos.y = k.level;
        EXPECT_EQ(AL_CheckWater(&c->task), 0);
        EXPECT_EQ(c->queue().status & kSwimDeepAndUnder, 0);
    }
}

TEST_F(SwimTest, WaterLevelsByArea) {
    const std::pair<int32_t, float> levels[] = {{1, -2.2f},     {2, -1.5f},     {3, -1.0f},     {0, -10000.0f},
                                                {6, -10000.0f}, {7, -10000.0f}, {10, -10000.0f}};
    for (auto [area, level] : levels) {
        SCOPED_TRACE(area);
        EXPECT_EQ(AL_WaterCheckLevel(area), level);
        AL_CurrentArea = AL_NextArea = area;
        c->work.object.pos.y = 0.0f;
        AL_CheckWater(&c->task);
        EXPECT_EQ(c->move.waterHeight, level);
    }
}

TEST_F(SwimTest, ACarriedCreatureIsNeverInDeepWater) {
    c->queue().status = kSwimDeepAndUnder;
    c->work.object.flags |= 0x8000;
    c->work.object.pos.y = -50.0f;
    AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
    EXPECT_EQ(AL_CheckWater(&c->task), 0);
    EXPECT_EQ(c->queue().status & kSwimDeep, 0);
    EXPECT_EQ(c->current(), AL_BehaviorStand);
}

// The style by the swim stat (three times outside areas 6, 10 and 11), the
// fancy stroke only with knowledge bit 2, floating by a fifth chance. With no
// grid the target search draws its 200 numbers first.
TEST_F(SwimTest, TheStyleFollowsTheSwimStatAndTheKnowledgeBit) {
    struct Case {
        int32_t area;
        uint16_t points;
        int32_t knowledge;
        // the two draws after the target search
        bool (*draws)(float, float);
        PomuBehaviorFn expected;
    };
    const auto noFloat = [](float a, float) { return a >= 0.2f; };
    const auto fancyNoFloat = [](float a, float b) { return a < 0.5f && a >= 0.2f && b >= 0.2f; };
    const auto floats = [](float a, float) { return a < 0.2f; };
    const Case cases[] = {
        {kAreaNeutralGarden, 100, 0, +noFloat, AL_BehaviorSwimSlow},  // 300 counted: slow
        {kAreaKindergarten, 100, 0, +noFloat, AL_BehaviorSwimPoor},   // 100 counted: poor
        {kAreaNeutralGarden, 99, 0, +noFloat, AL_BehaviorSwimPoor},   // 297
        {10, 299, 0, +noFloat, AL_BehaviorSwimPoor},
        {11, 300, 0, +noFloat, AL_BehaviorSwimSlow},
        {kAreaNeutralGarden, 666, 0, +noFloat, AL_BehaviorSwimSlow},  // 1,998
        {kAreaNeutralGarden, 667, 0, +noFloat, AL_BehaviorSwimFast},  // 2,001
        {kAreaNeutralGarden, 667, 4, +fancyNoFloat, AL_BehaviorSwimFancy},
        {kAreaNeutralGarden, 667, 0, +fancyNoFloat, AL_BehaviorSwimFast},
        {kAreaNeutralGarden, 667, 3, +fancyNoFloat, AL_BehaviorSwimFast},
        {kAreaNeutralGarden, 667, 0, +floats, AL_BehaviorSwimFloat},
        {kAreaKindergarten, 100, 0, +floats, AL_BehaviorSwimPoor},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "area " << k.area << " points " << k.points << " bits " << k.knowledge);
        AL_CurrentArea = AL_NextArea = k.area;
        c->data.statPoints[0] = k.points;
        c->data.knowledge = k.knowledge;
        c->drive(328) = 5000;
        Afloat();
        c->work.object.pos = {50.0f, -5.0f, 50.0f};  // far from the origin it will head for
        const uint32_t seed = SwimSeedWhere(200, k.draws);
        ASSERT_NE(seed, 0u);
        AL_SetBehavior(&c->task, AL_BehaviorSwim, -1);
        crt::srand(seed);
        EXPECT_EQ(AL_BehaviorSwim(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->current(), k.expected);
    }
}

TEST_F(SwimTest, WithNoWaterCellInReachTheTargetIsTheOriginAtItsHeight) {
    for (const VxVector at : {VxVector{30.0f, -4.5f, -20.0f}, VxVector{-5.0f, -3.0f, 12.0f}}) {
        c->work.object.pos = at;
        c->drive(328) = 5000;
        crt::srand(77);
        AL_ChooseSwimTarget(&c->task);
        EXPECT_EQ(c->move.target.x, 0.0f);
        EXPECT_EQ(c->move.target.y, at.y);
        EXPECT_EQ(c->move.target.z, 0.0f);
        const int32_t heading = int32_t(std::atan2(-at.x, -at.z) * kRadiansToAngleF);
        EXPECT_NEAR(c->move.targetYaw, heading, 1);
    }
}

// One drive period: swimming swim -600, play -100, tiredness +100; floating
// the same with tiredness -100; the poor swimmer loses 6,000 more swim drive.
// The step takes the period once.
TEST_F(SwimTest, ADrivePeriodChangesTheDrivesOnce) {
    struct Case {
        PomuBehaviorFn style;
        uint16_t swim, play, tired;
        uint16_t swimAfter, playAfter, tiredAfter;
    };
    const Case cases[] = {
        {AL_BehaviorSwimSlow, 5000, 5000, 5000, 4400, 4900, 5100},
        {AL_BehaviorSwimFast, 500, 50, 9950, 0, 0, 10000},
        {AL_BehaviorSwimFloat, 5000, 5000, 5000, 4400, 4900, 4900},
        {AL_BehaviorSwimFloat, 5000, 5000, 50, 4400, 4900, 0},
        {AL_BehaviorSwimPoor, 9000, 5000, 5000, 2400, 4900, 5100},
        {AL_BehaviorSwimPoor, 5000, 5000, 5000, 0, 4900, 5100},
    };
    AL_CurrentArea = AL_NextArea = 10;  // the stat counts once
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.swim << " " << k.play << " " << k.tired);
        c->drive(328) = k.swim;
        c->drive(316) = k.play;
        c->drive(320) = k.tired;
        AL_SetBehavior(&c->task, k.style, -1);
        Afloat();
        SwimSetDriveClock(*c, 0);
        crt::srand(3);
        k.style(&c->task);
        EXPECT_EQ(c->drive(328), k.swimAfter);
        EXPECT_EQ(c->drive(316), k.playAfter);
        EXPECT_EQ(c->drive(320), k.tiredAfter);
        EXPECT_EQ(SwimDriveClock(*c), 1);
        k.style(&c->task);
        EXPECT_EQ(c->drive(328), k.swimAfter);
        EXPECT_EQ(c->drive(320), k.tiredAfter);
    }
}

// At or below the float line (2.1 under the level) a swimmer rises 0.1 a
// frame up to the line, its y speed damped by a tenth, and is pushed forward
// by 0.0025 + 0.000001 x the swim stat.
TEST_F(SwimTest, SwimmingKeepsToTheSurfaceAndPushesForward) {
    AL_CurrentArea = AL_NextArea = 10;  // the stat counts once
    c->data.statPoints[0] = 500;
    c->drive(328) = 5000;
    AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
    Afloat();
    SwimSetDriveClock(*c, 1);
    c->work.object.pos = {0.0f, -4.5f, 0.0f};
    c->work.object.ang.y = 0;
    c->move.target = {0.0f, 0.0f, 100.0f};  // straight ahead: no turn
    c->move.velocity = {0.0f, -0.2f, 0.1f};
    AL_BehaviorSwimSlow(&c->task);
    EXPECT_FLOAT_EQ(c->work.object.pos.y, -4.4f);
    EXPECT_FLOAT_EQ(c->move.acceleration.y, 0.055f + 0.02f);
    EXPECT_NEAR(c->move.acceleration.z, 0.0025f + 0.0005f - 0.005f, 1e-7f);
    EXPECT_NEAR(c->move.acceleration.x, 0.0f, 1e-7f);
    // Close below the line it stops at the line.
    c->work.object.pos.y = -4.33f;
    AL_BehaviorSwimSlow(&c->task);
    EXPECT_FLOAT_EQ(c->work.object.pos.y, -2.2f - 2.1f);
}

// A swimmer goes on to choose again when it reaches its target or has swum
// 301 frames, wanders once on the ground out of the water, and climbs out
// when it runs into a shore without wanting to swim on.
TEST_F(SwimTest, SwimmingEndsAtTheTargetAfter301FramesOnLandOrAtTheShore) {
    AL_CurrentArea = AL_NextArea = 10;
    c->drive(328) = 500;
    AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
    Afloat();
    for (int frame = 1; frame <= 300; ++frame) AL_SwimStep(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorSwimSlow);
    AL_SwimStep(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorSwim);

    AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
    Afloat();
    c->move.target = {c->work.object.pos.x + 3.0f, 0.0f, c->work.object.pos.z + 5.0f};  // 34 squared
    AL_SwimStep(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorSwim);

    AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
    Afloat();
    c->queue().status = kSwimDeep;  // no longer under the surface
    c->move.flags = kMoveOnGround;
    AL_SwimStep(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorWander);

    // A shore shape (kind 203) touching it while it faces the wall.
    CollisionShape shoreShape{};
    shoreShape.kind = 203;
    CollisionRecord shoreRecord{};
    shoreRecord.shapes = &shoreShape;
    shoreRecord.shapeCount = 1;
    ObjectWork shoreObject{};
    shoreObject.collision = &shoreRecord;
    Task shore{};
    shore.objectWork = &shoreObject;
    CollisionRecord own{};
    own.flags = kCollisionTouched;
    for (CollisionHit& h : own.hits) h = CollisionHit{0xFF, 0xFF, 0, nullptr};
    own.hits[0] = CollisionHit{0, 0, 0, &shore};
    c->work.object.collision = &own;
    for (const uint16_t swimDrive : {uint16_t(500), uint16_t(999)}) {
        AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
        Afloat();
        c->drive(328) = swimDrive;
        c->move.flags = kMoveFacingWall;
        AL_SwimStep(&c->task);
        EXPECT_EQ(c->current(), AL_BehaviorClimbOut);
    }
    // Not facing the wall: no climbing.
    AL_SetBehavior(&c->task, AL_BehaviorSwimSlow, -1);
    Afloat();
    AL_SwimStep(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorSwimSlow);
    c->work.object.collision = nullptr;
}

// Climbing out: it turns from the wall it is against, then once clear for
// three frames climbs 0.08 a frame and wanders when it has risen 2.5.
TEST_F(SwimTest, ClimbingOutRisesUntilItWanders) {
    AL_SetBehavior(&c->task, AL_BehaviorClimbOut, -1);
    c->move.flags = 0;
    c->work.object.pos = {0.0f, -4.0f, 0.0f};
    c->move.velocity = {1.0f, 1.0f, 1.0f};
    AL_BehaviorClimbOut(&c->task);
    EXPECT_EQ(c->move.velocity.x, 0.0f);
    EXPECT_EQ(c->work.motion.next, 155);
    EXPECT_FLOAT_EQ(c->work.object.pos.y, -4.0f + 0.08f);
    EXPECT_FLOAT_EQ(c->move.acceleration.y, 0.055f);
    // Mode 1 against a wall whose normal points along -z (heading 0x8000):
    // it turns toward 0x8000 - 0x8000 = 0 by 2,048 at most.
    c->move.flags = kMoveTouchWall | kMoveFacingWall;
    c->move.facedWall.normal = {0.0f, 0.0f, -1.0f};
    c->work.object.ang.y = 0x3000;
    AL_BehaviorClimbOut(&c->task);
    EXPECT_EQ(c->work.object.ang.y, 0x3000 - 2048);
    EXPECT_EQ(c->move.flags & kMoveFacingWall, 0);
    c->move.flags = 0;
    // Four clear frames (the fourth remembers the height and moves on to
    // mode 2); then it wanders after 31 frames of mode 2, or as soon as it
    // stands 2.5 above the remembered height (here lifted by 2.5 at once,
    // on top of its 0.08 climb).
    for (const bool lifted : {false, true}) {
        SCOPED_TRACE(lifted);
        AL_SetBehavior(&c->task, AL_BehaviorClimbOut, -1);
        c->move.flags = 0;
        AL_BehaviorClimbOut(&c->task);  // mode 0
        for (int i = 0; i < 4; ++i) AL_BehaviorClimbOut(&c->task);
        ASSERT_EQ(c->current(), AL_BehaviorClimbOut);
        if (lifted) c->work.object.pos.y += 2.5f;
        int frames = 0;
        while (c->current() == AL_BehaviorClimbOut && frames < 100) {
            AL_BehaviorClimbOut(&c->task);
            ++frames;
        }
        EXPECT_EQ(c->current(), AL_BehaviorWander);
        EXPECT_EQ(frames, lifted ? 1 : 31);
    }
}

}  // namespace
