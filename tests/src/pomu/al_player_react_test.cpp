// The reactions to the player and the ball: the call and its range, the
// rolling ball and the chase's ends, the startle field's 500 frames, petting
// and the doze, the hit and the thrown fall with their effects on the record,
// and the headgear dropped only into a free hat entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_mood.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_player_react.h"
#include "src/pomu/al_reactions.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct ReactDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

class PlayerReactTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        playerTask.objectWork = &playerObject;
        playerRecord = {};  // class 0: a player
        playerObject.collision = &playerRecord;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        c = MakeCreature();
        c->work.object.pos = {0.0f, 0.0f, 0.0f};
        c->work.object.flags = kObjectOnGround;
        ALW_Register(kAlwPomu, &c->task, 0, nullptr);
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        std::memset(static_cast<void*>(&ballObject), 0, sizeof ballObject);
        std::memset(static_cast<void*>(&ballTask), 0, sizeof ballTask);
        ballTask.objectWork = &ballObject;
        garden = AL_GetCurrentGarden();
        for (GardenItemEntry& e : garden->hats) AL_ClearItemEntry(&e);
    }
    void TearDown() override {
        c->work.object.collision = nullptr;
        ALO_BallTask = nullptr;
        ALO_BallRollingFast = ALO_BallInWater = 0;
        ALW_Unregister(&c->task);
        ALW_ClearAll();
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        for (GardenItemEntry& e : garden->hats) AL_ClearItemEntry(&e);
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    // A partner whose shape 0 has the kind touches the creature's shape 1.
    void Touch(Task* partner, CollisionRecord* partnerRec, int kind) {
        partnerShape = {};
        partnerShape.kind = uint8_t(kind);
        partnerRec->shapes = &partnerShape;
        partnerRec->shapeCount = 1;
        partner->objectWork->collision = partnerRec;
        record = {};
        record.flags = kCollisionTouched;
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        record.hits[0] = {1, 0, 0, partner};
        c->work.object.collision = &record;
    }
    void TouchOther(int kind) {
        otherObject = {};
        other = {};
        other.objectWork = &otherObject;
        otherRecord = {};
        otherRecord.collisionClass = 4;
        Touch(&other, &otherRecord, kind);
    }
    void Untouch() { c->work.object.collision = nullptr; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) AL_RunBehavior(&c->task);
    }
    void RollBall(float x) {
        ballObject.pos = {x, 0.0f, 0.0f};
        ALO_BallTask = &ballTask;
        ALO_BallRollingFast = 1;
    }

    sampletest::ObjectKernelHooks hooks;
    ObjectWork playerObject{};
    Task playerTask{};
    CollisionRecord playerRecord{};
    ObjectWork ballObject{};
    Task ballTask{};
    ObjectWork otherObject{};
    Task other{};
    CollisionRecord otherRecord{};
    CollisionShape partnerShape{};
    CollisionRecord record{};
    GardenRecord* garden = nullptr;
    std::unique_ptr<Creature> c;
};

// The call: heard from below 100 units, answered above liking 50. Heard but
// not answered it still takes the frame: the rolling ball beside the creature
// is not chased then.
TEST_F(PlayerReactTest, TheCallIsHeardBelow100AndAnsweredAboveLiking50) {
    struct Case {
        uint8_t action;
        float distance;
        int8_t liking;
        int32_t fired;
        PomuBehaviorFn expected;
    };
    const Case cases[] = {
        {42, 99.9f, 100, 1, AL_BehaviorHearCall},  {42, 100.0f, 100, 1, AL_BehaviorChaseBall},
        {42, 30.0f, 50, 1, AL_BehaviorStand},      {42, 30.0f, 51, 1, AL_BehaviorHearCall},
        {41, 30.0f, 100, 1, AL_BehaviorChaseBall},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.action) << " " << k.distance << " " << int(k.liking));
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        c->drive(316) = 10000;
        RollBall(5.0f);
        c->data.relations[0].liking = k.liking;
        playerObject.action = k.action;
        playerObject.pos = {0.0f, 0.0f, k.distance};
        EXPECT_EQ(AL_CheckReactions(&c->task), k.fired);
        EXPECT_EQ(c->current(), k.expected);
        // The ball's check took 2,000 of the play drive only when it ran.
        EXPECT_EQ(c->drive(316), k.expected == AL_BehaviorChaseBall ? 8000 : 10000);
    }
}

// The answered call ends in the run toward the player, which finishes within
// 8 units of him.
TEST_F(PlayerReactTest, AnAnsweredCallRunsToThePlayerAndStopsWithin8) {
    c->data.relations[0].liking = 100;
    playerObject.action = 42;
    playerObject.pos = {0.0f, 0.0f, -60.0f};  // behind the creature: it has to turn
    crt::srand(5);
    Frames(1);
    ASSERT_EQ(c->current(), AL_BehaviorHearCall);
    playerObject.action = 0;
    int frames = 1;
    while (c->current() == AL_BehaviorHearCall && frames < 400) {
        Frames(1);
        ++frames;
    }
    // At most 59 + 79 frames of waiting, 43 of turning by 768 and 39 more.
    EXPECT_EQ(c->current(), AL_BehaviorRunToPlayer);
    EXPECT_LE(frames, 230);

    const struct {
        float distance;
        bool done;
    } runs[] = {{7.9f, true}, {8.1f, false}};
    for (const auto& k : runs) {
        SCOPED_TRACE(k.distance);
        AL_SetBehavior(&c->task, AL_BehaviorRunToPlayer, -1);
        playerObject.pos = {0.0f, 0.0f, k.distance};
        crt::srand(5);
        EXPECT_EQ(AL_BehaviorRunToPlayer(&c->task), k.done ? kBehaviorDone : kBehaviorContinue);
    }
}

// The rolling ball: fast, within 50 and with a play drive above 4,000; the
// chase takes 2,000 of the drive, and a creature already chasing is left.
TEST_F(PlayerReactTest, TheRollingBallCheck) {
    struct Case {
        uint8_t fast;
        uint16_t play;
        float distance;
        bool fires;
        uint16_t playAfter;
    };
    const Case cases[] = {
        {1, 4001, 49.9f, true, 2001},    {1, 4000, 10.0f, false, 4000}, {0, 10000, 10.0f, false, 10000},
        {1, 10000, 50.0f, false, 10000}, {1, 10000, 0.0f, true, 8000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.fast) << " " << k.play << " " << k.distance);
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        RollBall(k.distance);
        ALO_BallRollingFast = k.fast;
        c->drive(316) = k.play;
        EXPECT_EQ(AL_CheckRollingBall(&c->task), k.fires ? 1 : 0);
        EXPECT_EQ(c->drive(316), k.playAfter);
        EXPECT_EQ(c->current(), k.fires ? AL_BehaviorChaseBall : AL_BehaviorStand);
    }
    c->drive(316) = 10000;
    EXPECT_EQ(AL_CheckRollingBall(&c->task), 0);  // chasing already
    EXPECT_EQ(c->drive(316), 10000);
    ALO_BallTask = nullptr;  // no ball running: nothing to chase, whatever the flag says
    AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
    EXPECT_EQ(AL_CheckRollingBall(&c->task), 0);
}

// A chase that nothing stops ends on its 3,001st frame; its stop drops the
// creature's own link.
TEST_F(PlayerReactTest, AChaseEndsAfter3000Frames) {
    // A seed whose draws after the two of the first frame never trip the
    // creature on the 30 hundredth frames (each trips below 0.15).
    uint32_t seed = 0;
    for (uint32_t s = 1; s < 100000 && seed == 0; ++s) {
        ReactDraws d{s};
        d.next();
        d.next();
        bool trips = false;
        for (int i = 0; i < 30 && !trips; ++i) trips = d.next() < 0.15f;
        if (!trips) seed = s;
    }
    ASSERT_NE(seed, 0u);
    Task partner{};
    ObjectWork partnerObject{};
    partner.objectWork = &partnerObject;
    ALW_Register(kAlwPomu, &partner, 0, nullptr);
    ASSERT_EQ(ALW_LinkBoth(&c->task, &partner), 1);

    RollBall(2000.0f);  // far away: the creature never reaches it
    c->drive(316) = 10000;
    AL_SetBehavior(&c->task, AL_BehaviorChaseBall, -1);
    crt::srand(seed);
    for (int frame = 1; frame <= 3000; ++frame) {
        ASSERT_EQ(AL_BehaviorChaseBall(&c->task), kBehaviorContinue) << frame;
        ASSERT_EQ(c->current(), AL_BehaviorChaseBall) << frame;
    }
    EXPECT_NE(ALW_EntryOf(&c->task)->partner, nullptr);
    EXPECT_EQ(AL_BehaviorChaseBall(&c->task), kBehaviorDone);
    const ALW_Entry* e = ALW_EntryOf(&c->task);
    EXPECT_EQ(e->partner, nullptr);
    EXPECT_EQ(e->linkId, -1);
    EXPECT_EQ(e->linkState, 0);
    ALW_Unregister(&partner);
}

// The chase's other ends, each on its first frame: a drive period costs 100
// play and adds 300 tiredness; play must stay above 999 and tiredness at most
// 7,000; a ball in water, carried by the player, or ended stops it too.
TEST_F(PlayerReactTest, TheChaseStopsOnDrivesWaterCarryOrNoBall) {
    struct Case {
        uint16_t play, tired;
        uint8_t water;
        uint16_t ballFlags;
        bool ball;
        bool done;
    };
    const Case cases[] = {
        {1100, 0, 0, 0, true, false},    {1099, 0, 0, 0, true, true},  {10000, 6700, 0, 0, true, false},
        {10000, 6701, 0, 0, true, true}, {10000, 0, 1, 0, true, true}, {10000, 0, 0, 0x8000, true, true},
        {10000, 0, 0, 0, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.play << " " << k.tired << " " << int(k.water) << " " << k.ballFlags << " "
                                        << k.ball);
        // The drive clock word (298) at 0: this frame is a drive period.
        c->data.emotion.head[6] = c->data.emotion.head[7] = 0;
        c->drive(316) = k.play;
        c->drive(320) = k.tired;
        RollBall(30.0f);
        ALO_BallInWater = k.water;
        ballObject.flags = k.ballFlags;
        if (!k.ball) ALO_BallTask = nullptr;
        AL_SetBehavior(&c->task, AL_BehaviorChaseBall, -1);
        crt::srand(3);
        EXPECT_EQ(AL_BehaviorChaseBall(&c->task), k.done ? kBehaviorDone : kBehaviorContinue);
    }
}

// The startle field starts a reaction of exactly 500 frames; the field still
// touching does not restart it.
TEST_F(PlayerReactTest, AStartleLastsExactly500Frames) {
    TouchOther(kReactStartleKind);
    c->move.velocity = {1.0f, 0.0f, 1.0f};
    Frames(1);
    ASSERT_EQ(c->current(), AL_BehaviorStartled);
    EXPECT_FLOAT_EQ(c->move.velocity.x, 0.9f);  // slowed on the ground every frame
    Frames(498);
    EXPECT_EQ(c->current(), AL_BehaviorStartled);
    Frames(1);
    EXPECT_NE(c->current(), AL_BehaviorStartled);
}

// Petting: on the ground, the hand on shape 1, not while sulking after a
// broken sleep or lazing in a mood, nor while held.
TEST_F(PlayerReactTest, ThePettingCheck) {
    struct Case {
        PomuBehaviorFn current;
        uint16_t objectFlags;
        bool fires;
    };
    const Case cases[] = {
        {AL_BehaviorStand, kObjectOnGround, true},           {AL_BehaviorStand, 0, false},
        {AL_BehaviorSleepSulk, kObjectOnGround, false},      {AL_BehaviorLaze1, kObjectOnGround, false},
        {AL_BehaviorStand, kObjectOnGround | 0x8000, false},  // carried: the held check reports
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.objectFlags << " " << k.fires);
        TouchOther(kReactHandKind);
        AL_SetBehavior(&c->task, k.current, -1);
        c->work.object.flags = k.objectFlags;
        AL_CheckReactions(&c->task);
        EXPECT_EQ(c->current() == AL_BehaviorPetted, k.fires);
        Untouch();
    }
}

// Petted with the sleep depth above 500 it dozes off, at 500 it purrs.
TEST_F(PlayerReactTest, PettedWithDepthAbove500Dozes) {
    const struct {
        uint16_t depth;
        PomuBehaviorFn expected;
    } cases[] = {{501, AL_BehaviorDoze}, {500, AL_BehaviorPetted}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.depth);
        c->drive(310) = k.depth;
        c->mood(306) = 50;
        TouchOther(kReactHandKind);
        AL_SetBehavior(&c->task, AL_BehaviorPetted, -1);
        EXPECT_EQ(AL_BehaviorPetted(&c->task), kBehaviorContinue);
        EXPECT_EQ(AL_BehaviorPetted(&c->task), kBehaviorContinue);  // no motion to wait for
        EXPECT_EQ(c->current(), k.expected);
        Untouch();
    }
}

// Purring: mood 306 rises by one a frame after the third while the hand stays;
// once it leaves the mood falls after 15 frames and the petting ends at 9.
TEST_F(PlayerReactTest, PurringRaisesMood306AndItFallsAfterTheHandLeaves) {
    c->drive(310) = 0;
    c->mood(306) = 50;
    TouchOther(kReactHandKind);
    AL_SetBehavior(&c->task, AL_BehaviorPetted, -1);
    // Without motions each motion ends at once: mode 0, mode 1, then mode 2,
    // where the purring's 10 counts run down one a frame.
    crt::srand(1);
    AL_BehaviorPetted(&c->task);
    AL_BehaviorPetted(&c->task);
    for (int i = 0; i < 5; ++i) AL_BehaviorPetted(&c->task);  // five frames of mode 2
    EXPECT_EQ(c->mood(306), 52);                              // the 4th and 5th raised it
    Untouch();
    AL_BehaviorPetted(&c->task);  // 53, then the hand is gone
    EXPECT_EQ(c->mood(306), 53);
    for (int i = 0; i < 15; ++i) AL_BehaviorPetted(&c->task);
    EXPECT_EQ(c->mood(306), 53);
    // From 53 down to 9: 44 more frames, the last one finishes.
    for (int i = 0; i < 43; ++i) ASSERT_EQ(AL_BehaviorPetted(&c->task), kBehaviorContinue) << i;
    EXPECT_EQ(AL_BehaviorPetted(&c->task), kBehaviorDone);
    EXPECT_EQ(c->mood(306), 9);
}

// A player's hit: away from the player at 0.8 and 1.5 up, attitude and liking
// -30, the fear by 50 scaled by the personality, moods 301-305 up by 50 to 149.
TEST_F(PlayerReactTest, AHitThrowsTheCreatureAwayAndFrightensIt) {
    struct Case {
        int8_t personality;  // P332 and P341
        uint8_t fearAfter;   // 0 + trunc((300 - p) 50 / 300) twice
        uint8_t moodBefore;
    };
    const Case cases[] = {{0, 100, 0}, {100, 66, 0}, {-100, 132, 150}};
    for (uint32_t seed : {1u, 77u, 4242u}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << seed << " " << int(k.personality));
            AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
            c->data.attitude = 0;
            c->data.relations[0] = {};
            c->personality(332) = c->personality(341) = k.personality;
            for (int m = 301; m <= 305; ++m) c->mood(m) = k.moodBefore;
            c->work.object.pos = {3.0f, 0.0f, 4.0f};
            playerObject.pos = {0.0f, 0.0f, 0.0f};
            Touch(&playerTask, &playerRecord, 0);
            c->work.object.flags = kObjectOnGround | 0x0004;
            crt::srand(seed);
            Frames(1);
            ASSERT_EQ(c->current(), AL_BehaviorHit);
            EXPECT_EQ(c->work.object.flags & 0x0004, 0);
            EXPECT_FLOAT_EQ(c->move.velocity.x, 0.48f);
            EXPECT_FLOAT_EQ(c->move.velocity.y, 1.5f);
            EXPECT_FLOAT_EQ(c->move.velocity.z, 0.64f);
            EXPECT_EQ(c->data.attitude, -30);
            EXPECT_EQ(c->data.relations[0].liking, -30);
            EXPECT_EQ(c->data.relations[0].fear, k.fearAfter);
            for (int m = 301; m <= 305; ++m) {
                if (k.moodBefore == 0) {
                    EXPECT_GE(c->mood(m), 50) << m;
                    EXPECT_LE(c->mood(m), 149) << m;
                } else {
                    EXPECT_EQ(c->mood(m), 200) << m;  // 150 + at least 50, held at 200
                }
            }
            Untouch();
        }
    }
}

// Struck without a player's hit on shape 1: the bit is taken, nothing starts.
TEST_F(PlayerReactTest, AStrikeWithoutAPlayerHitStartsNothing) {
    TouchOther(0);  // a class-4 partner, not a player
    c->work.object.flags = kObjectOnGround | 0x0004;
    EXPECT_EQ(AL_CheckPlayerHit(&c->task), 0);
    EXPECT_EQ(c->work.object.flags & 0x0004, 0);
    EXPECT_EQ(c->current(), AL_BehaviorStand);
}

// The hit creature drops its hat into the first free one of the 24 hat
// entries; with none free it keeps it.
TEST_F(PlayerReactTest, AHatDropsOnlyIntoAFreeEntry) {
    const struct {
        int freeEntry;  // -1: none free
    } cases[] = {{7}, {0}, {23}, {-1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.freeEntry);
        for (int i = 0; i < kGardenHatEntries; ++i) {
            AL_ClearItemEntry(&garden->hats[i]);
            if (i != k.freeEntry) garden->hats[i].kind = 3;
        }
        c->data.headgear = 5;
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        Touch(&playerTask, &playerRecord, 0);
        c->work.object.flags = kObjectOnGround | 0x0004;
        EXPECT_EQ(AL_CheckPlayerHit(&c->task), 1);
        if (k.freeEntry >= 0) {
            EXPECT_EQ(c->data.headgear, 0);
            EXPECT_EQ(garden->hats[k.freeEntry].kind, 5);
        } else {
            EXPECT_EQ(c->data.headgear, 5);
        }
        for (int i = 0; i < kGardenHatEntries; ++i)
            if (i != k.freeEntry) EXPECT_EQ(garden->hats[i].kind, 3) << i;
        Untouch();
        FreeAllTasks();
    }
}

// The hit's spin: 1,024 a frame in the air, back to 0 on landing; then
// motion 159 and 180 to 300 frames on the ground before it finishes.
TEST_F(PlayerReactTest, TheHitSpinsInTheAirAndRestsAfterLanding) {
    // A seed whose first draw picks the spin (below 0.5).
    uint32_t seed = 1;
    while (ReactDraws{seed}.next() >= 0.5f) ++seed;
    c->move.velocity = {0.0f, 1.5f, 0.8f};
    AL_SetBehavior(&c->task, AL_BehaviorHit, -1);
    crt::srand(seed);
    c->move.flags = 0;
    AL_BehaviorHit(&c->task);
    EXPECT_EQ(c->work.object.ang.y, 0);  // travelling along +z
    for (int i = 0; i < 3; ++i) AL_BehaviorHit(&c->task);
    EXPECT_EQ(c->work.spinAngle, 3 * 1024);
    c->move.flags = kMoveOnGround;
    int frames = 0;
    int32_t result = kBehaviorContinue;
    while (result == kBehaviorContinue && frames < 1000) {
        result = AL_BehaviorHit(&c->task);
        ++frames;
        if (frames == 1) EXPECT_EQ(c->work.spinAngle, 0);
    }
    EXPECT_EQ(result, kBehaviorDone);
    // Two landing frames, then 180 to 300 frames counted down.
    EXPECT_GE(frames, 2 + 180);
    EXPECT_LE(frames, 2 + 300);
}

// Thrown: attitude -5, the fear by 10 scaled, moods up; a wall hit drops the
// hat; after landing it rests 180 to 300 frames.
TEST_F(PlayerReactTest, ThrownFrightensDropsTheHatOnAWallAndRestsAfterLanding) {
    c->personality(332) = c->personality(341) = 0;
    c->data.headgear = 2;
    c->move.velocity = {0.5f, 0.5f, 0.0f};
    c->move.flags = 0;
    AL_SetBehavior(&c->task, AL_BehaviorThrown, -1);
    crt::srand(9);
    EXPECT_EQ(AL_BehaviorThrown(&c->task), kBehaviorContinue);
    EXPECT_NEAR(c->work.object.ang.y, 16384, 1);  // travelling along +x
    EXPECT_EQ(c->data.attitude, -5);
    EXPECT_EQ(c->data.relations[0].fear, 20);  // 10 + 10 with personality 0
    for (int m = 301; m <= 305; ++m) EXPECT_GE(c->mood(m), 50) << m;
    AL_BehaviorThrown(&c->task);
    EXPECT_EQ(c->data.headgear, 2);  // no wall yet
    c->move.flags = kMoveTouchWall;
    AL_BehaviorThrown(&c->task);
    EXPECT_EQ(c->data.headgear, 0);
    EXPECT_EQ(garden->hats[0].kind, 2);
    c->move.flags = kMoveOnGround;
    int frames = 0;
    int32_t result = kBehaviorContinue;
    while (result == kBehaviorContinue && frames < 1000) {
        result = AL_BehaviorThrown(&c->task);
        ++frames;
    }
    EXPECT_EQ(result, kBehaviorDone);
    EXPECT_GE(frames, 1 + 180);
    EXPECT_LE(frames, 1 + 300);
}

// Knocked over by an item: it lies in the air until it lands, then rests 180
// to 300 frames.
TEST_F(PlayerReactTest, KnockedOverRestsAfterLanding) {
    c->move.flags = 0;
    AL_SetBehavior(&c->task, AL_BehaviorKnockedOver, -1);
    crt::srand(2);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(AL_BehaviorKnockedOver(&c->task), kBehaviorContinue);
    c->move.flags = kMoveOnGround;
    int frames = 0;
    int32_t result = kBehaviorContinue;
    while (result == kBehaviorContinue && frames < 1000) {
        result = AL_BehaviorKnockedOver(&c->task);
        ++frames;
    }
    EXPECT_EQ(result, kBehaviorDone);
    EXPECT_GE(frames, 1 + 180);
    EXPECT_LE(frames, 1 + 300);
}

}  // namespace
