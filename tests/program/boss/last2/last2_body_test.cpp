// The second final boss's body and fight plan, headless over records of our
// own: the plan rows by health (6: 5; 5: 8, 6, 2; 4: 9, 7, 2; 3: 10, 7, 2;
// 2: 11, 2; 1: 12); a strike costs one health and gives the hit state, one
// during the hit nothing; the sixth gives the defeat and one stage clear
// after the death motion; at health 1 the volley repeats and the weak point
// moves every 600 frames; a body hurt stands the plan still for 180 frames;
// the body's push by the touched shape (the push without a direction for a
// player at the shape's centre); a change of the active player without a
// hit restarts the row; the boss refused without its motions; the
// destructor clearing the slots it frees.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/boss/last2/last2_attack.h"
#include "src/player/stage_clear.h"
#include "tests/program/boss/last2/last2_body_scene.h"

namespace last2_body_test {

using last2_body_scene::Last2BodyScene;

class Last2BodyTest : public Last2BodyScene {
protected:
    // The boss past its appearance, in the choice of its first attack.
    Task* Fighting() {
        Task* t = MakeBoss();
        if (t == nullptr) return nullptr;
        O()->action = kBL2StateChoose;
        O()->nextAction = 0;
        return t;
    }
    // A strike as the weak point reports it.
    void Strike() {
        ASSERT_NE(X()->weakPoint, nullptr);
        X()->weakPoint->objectWork->flags |= kWeakPointFlagStruck;
    }
};

TEST_F(Last2BodyTest, ThePlanRowsFollowTheHealth) {
    ASSERT_NE(Fighting(), nullptr);
    struct Case {
        float health;
        std::vector<int> entries;  // from a fresh row, one call each
    } const cases[] = {
        {6.0f, {5, 5, 5}},      {5.0f, {8, 6, 2, 8, 6}}, {4.0f, {9, 7, 2, 9}}, {3.0f, {10, 7, 2, 10}},
        {2.0f, {11, 2, 11, 2}}, {1.0f, {12, 12, 12}},    {5.5f, {8, 6, 2, 8}},  // the whole part of the health picks
                                                                                // the row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.health);
        W()->health = k.health;
        X()->planIndex = -1;
        for (int e : k.entries) EXPECT_EQ(NextLastBoss2Attack(LastBoss2Task), e);
    }
}

TEST_F(Last2BodyTest, AStrikeCostsOneHealthOnceAndGivesTheHitState) {
    ASSERT_NE(Fighting(), nullptr);
    O()->action = kBL2StateBombs1;
    Strike();
    LastBoss2TakeHits(LastBoss2Task);
    EXPECT_FLOAT_EQ(W()->health, 5.0f);
    EXPECT_EQ(State(), kBL2StateHit);
    EXPECT_NE(O()->flags & kBL2FlagNoHits, 0);
    EXPECT_EQ(IsLastBoss2Finished(), 1);
    // Struck again during the hit: nothing.
    LastBoss2TakeHits(LastBoss2Task);
    EXPECT_FLOAT_EQ(W()->health, 5.0f);
    EXPECT_EQ(State(), kBL2StateHit);
    // The guard refuses every other state while the hit is taken.
    SetLastBoss2State(LastBoss2Task, kBL2StateChoose);
    EXPECT_EQ(State(), kBL2StateHit);
    EXPECT_EQ(PauseLastBoss2Attacks(), 0xFF);
}

TEST_F(Last2BodyTest, TheHitEndsInTheHandOverAndTheSixthStrikeInOneStageClear) {
    ASSERT_NE(Fighting(), nullptr);
    Step();
    // The hit: the blend into the hit motion, the hold of the end, then the
    // hand-over with the boss hit reported.
    Strike();
    LastBoss2TakeHits(LastBoss2Task);
    ASSERT_EQ(State(), kBL2StateHit);
    int frames = 0;
    while (State() == kBL2StateHit && frames < 2000) {
        Step();
        ++frames;
    }
    EXPECT_EQ(State(), kBL2StateIdle);
    EXPECT_EQ(manager_.state, kPlayersManagerHandOut);
    EXPECT_EQ(O()->flags & kBL2FlagNoHits, 0);
    EXPECT_FALSE(IsWeakPointStruck(X()->weakPoint));
    // 90 blend frames, then 64 frames of the hit motion at 0.25 a frame.
    EXPECT_GT(frames, 90 + 200);
    // Back in play with the other player: the plan starts again.
    manager_.state = kPlayersManagerPlay;
    manager_.active = 1;
    Step();
    EXPECT_EQ(State(), kBL2StateChoose);

    // The sixth strike: the defeat, and one stage clear when the death
    // motion ends.
    W()->health = 1.0f;
    Strike();
    LastBoss2TakeHits(LastBoss2Task);
    EXPECT_EQ(State(), kBL2StateDefeat);
    EXPECT_LE(W()->health, 0.0f);
    int clears = 0;
    for (int i = 0; i < 1200; ++i) {
        Step();
        if (StageTransitionActive != 0) {
            ++clears;
            StageTransitionActive = 0;
        }
    }
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(State(), kBL2StateDefeat);
    EXPECT_LE(W()->health, 0.0f);
    SetLastBoss2State(LastBoss2Task, kBL2StateChoose);
    EXPECT_EQ(State(), kBL2StateDefeat);
}

TEST_F(Last2BodyTest, AtHealthOneTheVolleyRepeatsAndTheWeakPointMovesEvery600Frames) {
    ASSERT_NE(Fighting(), nullptr);
    W()->health = 1.0f;
    // The player far off, its guard up and already hurt: no bomb or beam
    // stands the plan still.
    Player()->pos = {0.0f, 0.0f, 800.0f};
    Player()->flags |= 0x4;
    Strength(0, 0, 3);
    // The choice: 60 frames, then entry 12.
    for (int i = 0; i < 62 && State() == kBL2StateChoose; ++i) Step();
    ASSERT_EQ(State(), kBL2StateCombinedEndless);
    for (int i = 0; i < 62 && O()->nextAction != 4; ++i) Step();
    ASSERT_EQ(O()->nextAction, 4);
    ASSERT_NE(X()->bombs, nullptr);
    EXPECT_NE(X()->bombs->objectWork->flags & kBL2VolleyRepeat, 0);
    // The weak point re-arms (an open one closes first) every 600 frames.
    Task* weak = X()->weakPoint;
    ASSERT_NE(weak, nullptr);
    std::vector<int> arms;
    uint16_t last = X()->repeatTimer;
    for (int i = 1; i <= 1800; ++i) {
        Step();
        if (X()->repeatTimer > last) arms.push_back(i);
        last = X()->repeatTimer;
    }
    ASSERT_EQ(arms.size(), 3u);
    EXPECT_EQ(arms[1] - arms[0], 600);
    EXPECT_EQ(arms[2] - arms[1], 600);
    EXPECT_EQ(State(), kBL2StateCombinedEndless);
}

TEST_F(Last2BodyTest, TheBodysPushByTheTouchedShapeAndThePause) {
    ASSERT_NE(Fighting(), nullptr);
    // Shape 25 rides node point 19 with no offset (radius 52).
    BL2NodePoints[19] = {100.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        VxVector at;
        int defence;  // the player's; the body's attack is 1
        VxVector velocity;
        bool paused;
    } const cases[] = {
        {"unguarded beside", {110.0f, 0.0f, 0.0f}, 0, {5.0f, 0.0f, 0.0f}, true},
        {"guarded beside", {100.0f, 0.0f, -20.0f}, 1, {0.0f, 0.0f, -10.0f}, false},
        {"guarded at the centre", {100.0f, 0.0f, 0.0f}, 1, {0.0f, 1.0f, 10.0f}, false},
        {"unguarded at the centre", {100.0f, 0.0f, 0.0f}, 0, {0.0f, 1.0f, 5.0f}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ResumeLastBoss2Attacks();
        LastBoss2MoveShapes(LastBoss2Task);
        Player()->pos = k.at;
        Strength(0, 0, k.defence);
        NaNVelocity(Velocity());
        Touch(LastBoss2Task, 25);
        LastBoss2TakeHits(LastBoss2Task);
        const VxVector v = Velocity();
        EXPECT_NEAR(v.x, k.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, k.velocity.y, 1e-4f);
        EXPECT_NEAR(v.z, k.velocity.z, 1e-4f);
        EXPECT_EQ(IsLastBoss2Paused(), k.paused ? 1 : 0);
    }
    // Paused: the plan stands still for 180 frames (the choice's timer
    // does not run), then goes on.
    ASSERT_EQ(IsLastBoss2Paused(), 1);
    Player()->pos = {0.0f, 0.0f, 2000.0f};
    O()->nextAction = 1;
    O()->spare = 60;
    for (int i = 1; i < 180; ++i) {
        Step();
        ASSERT_EQ(IsLastBoss2Paused(), 1) << "frame " << i;
    }
    EXPECT_EQ(O()->spare, 60);
    Step();
    EXPECT_EQ(IsLastBoss2Paused(), 0);
    Step();
    EXPECT_EQ(O()->spare, 59);
}

TEST_F(Last2BodyTest, AHandOverWithoutAHitRestartsTheRow) {
    ASSERT_NE(Fighting(), nullptr);
    W()->health = 5.0f;
    X()->planIndex = 1;  // the volley of 40 was last
    Step();
    manager_.state = kPlayersManagerHandOut;
    manager_.active = 1;
    Step();
    EXPECT_EQ(X()->planIndex, 1);
    manager_.state = kPlayersManagerPlay;
    Step();
    EXPECT_EQ(State(), kBL2StateChoose);
    EXPECT_EQ(X()->planIndex, -1);
    EXPECT_EQ(NextLastBoss2Attack(LastBoss2Task), kBL2StateCannonFixed);
}

TEST_F(Last2BodyTest, NoBossWithoutMotionsAndTheDestructorClearsItsSlots) {
    Last2DataOverride[int(Last2Data::BodyMotions)] = nullptr;
    EXPECT_EQ(CreateLastBoss2(), nullptr);
    EXPECT_EQ(IsLastBoss2Finished(), 0xFF);
    EXPECT_EQ(IsLastBoss2Paused(), 0xFF);
    Last2DataOverride[int(Last2Data::BodyMotions)] = motions_.data();
    Task* t = MakeBoss();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(W()->health, 6.0f);
    EXPECT_EQ(O()->collision->shapeCount, kBL2BodyShapeCount);
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(LastBoss2Task, nullptr);
}

}  // namespace last2_body_test
