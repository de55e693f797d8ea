// The first final boss's states, headless over records of our own: the
// attack codes' states and the rows of each health, the turn rates of codes
// 0 and 1, health 6 alternating a 900-frame turn and the breath, the side
// classification's cases, the player's distance factor and its ease, the
// snap at a player near the breath point, and the wait after a rebuff with
// the state each state comes back as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/program/boss/last1/last1_body_scene.h"

namespace last1_states_test {

using last1_body_scene::Last1BodyScene;

class Last1StatesTest : public Last1BodyScene {
protected:
    // Player 0 at `offset` angle units from the head, `r` from the centre.
    void PlayerOffHead(int32_t offset, float r = 250.0f) { Player()->pos = AtAngle(BL1BossHeadAngle() + offset, r); }
    // Steps until the turn's blend is over (at least one step), the player
    // kept left of the head.
    void PastTheBlend() {
        int i = 0;
        do {
            PlayerOffHead(0x800);
            Step();
        } while (++i < 200 && (W()->motion->flags & kMotionCtlBlending) != 0);
        ASSERT_EQ(W()->motion->flags & kMotionCtlBlending, 0);
    }
};

TEST_F(Last1StatesTest, AttackCodesGiveTheirStates) {
    const struct {
        int32_t code;
        uint8_t state;
    } cases[] = {{0, 2}, {1, 2}, {2, 8}, {3, 7}, {4, 7}, {5, 7}, {6, 9}, {7, 9}, {8, 0xFF}, {-1, 0xFF}};
    for (const auto& c : cases) EXPECT_EQ(BL1AttackState(c.code), c.state) << "code " << c.code;
}

TEST_F(Last1StatesTest, EachHealthRunsItsRowAndWraps) {
    const struct {
        float health;
        std::vector<int> codes;  // the first attack, then four next ones
    } cases[] = {
        {6.0f, {0, 2, 0, 2, 0}}, {5.0f, {1, 3, 2, 1, 3}}, {4.0f, {1, 4, 2, 1, 4}},
        {3.0f, {1, 5, 6, 1, 5}}, {2.0f, {1, 5, 6, 1, 5}}, {1.0f, {7, 5, 7, 5, 7}},
    };
    Task* boss = MakeBoss(false);
    ASSERT_NE(boss, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        W()->health = c.health;
        std::vector<int> got;
        BL1FirstAttack(boss);
        got.push_back(X()->attackCode);
        for (int i = 0; i < 4; ++i) {
            BL1NextAttack(boss);
            got.push_back(X()->attackCode);
        }
        EXPECT_EQ(got, c.codes);
    }
}

TEST_F(Last1StatesTest, CodesZeroAndOneTurnAt56And72UnitsAFrame) {
    Task* boss = MakeBoss(false);
    ASSERT_NE(boss, nullptr);
    // 2 x trunc(f / 64 x 1820): f = 1.0 gives 2 x 28, f = 1.3 gives 2 x 36.
    const struct {
        int8_t code;
        int32_t rate;
        float speed;
    } cases[] = {{0, 56, 1.0f}, {1, 72, 1.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        X()->attackCode = c.code;
        BL1SetState(boss, kBL1StateTurnRequest);
        EXPECT_EQ(State(), kBL1StateTurn);
        EXPECT_EQ(Timer(), 900);
        EXPECT_EQ(BL1TurnOf(boss)->turnRate, c.rate);
        EXPECT_FLOAT_EQ(X()->speedFactor, c.speed);
        PastTheBlend();
        // The player well to the left front of the head: the yaw steps by the
        // rate every frame.
        PlayerOffHead(0x1800);
        X()->side = kBL1SideLeftFront;
        const int32_t before = O()->ang.y;
        Step();
        const int32_t d = int16_t(uint16_t(O()->ang.y - before));
        EXPECT_EQ(std::abs(d), c.rate);
    }
}

TEST_F(Last1StatesTest, HealthSixAlternatesA900FrameTurnAndTheBreath) {
    ASSERT_NE(MakeBoss(), nullptr);
    ASSERT_EQ(State(), kBL1StateTurn);
    ASSERT_EQ(Timer(), 900);
    std::vector<uint8_t> states = {State()};
    std::vector<int> turnLengths;
    int inTurn = 0;
    for (int i = 0; i < 6000 && states.size() < 5; ++i) {
        // Kept left of the head, out of the breath's end test.
        if (State() == kBL1StateTurn || O()->nextAction == 0) PlayerOffHead(0x800);
        Step();
        if (states.back() == kBL1StateTurn) ++inTurn;
        if (State() != states.back()) {
            if (states.back() == kBL1StateTurn) turnLengths.push_back(inTurn);
            inTurn = 0;
            states.push_back(State());
            if (State() == kBL1StateTurn) {
                EXPECT_EQ(Timer(), 900);
            }
        }
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{4, 8, 4, 8, 4}));
    EXPECT_EQ(turnLengths, (std::vector<int>{900, 900}));
}

// The head at arena angle 0, body point 1 at 0x8000 (behind), body point 0
// where the case puts it; player 0 at `player` angle units.
TEST_F(Last1StatesTest, ClassifySideCases) {
    Task* boss = MakeBoss(false);
    ASSERT_NE(boss, nullptr);
    const struct {
        int32_t wide;
        int8_t old;
        int32_t player;
        int32_t point0;
        int8_t side;
        int32_t result;
    } cases[] = {
        {1, 2, 0x4F00, 0, 0, 2},       // wide: left front up to 0x5000
        {1, 0, 0x5100, 0, 1, 2},       // wide: beyond it, behind (point 1 to the right)
        {1, 0, -0x4F00, 0, 2, 2},      // wide: right front
        {1, 0, -0x5100, 0, 3, 2},      // wide: behind, point 1 to the left
        {0, 0, 0x1000, 0, 0, 0},       // the same front side
        {0, 2, 0x1000, 0, 0, 0},       // front to front within 0x1800 of the head
        {0, 2, 0x2000, 0, 0, 2},       // front to front beyond it: a blend
        {0, 0, 0x4400, 0x0A00, 1, 1},  // front to behind, 0x3A00 from point 0: at once
        {0, 0, 0x4400, 0x2000, 0, 0},  // front to behind, 0x2400 from point 0: stays
        {0, 1, 0x6000, 0, 1, 0},       // the same behind side, within 0x3800 of point 1
        {0, 1, 0x4400, 0, 0, 1},       // the same behind side beyond it: left front
        {0, 3, -0x4400, 0, 2, 1},      // and from side 3: right front
        {0, 1, -0x7000, 0, 3, 0},      // behind to behind within 0x1800 of point 1
        {0, 1, -0x6000, 0, 3, 2},      // behind to behind beyond it
        {0, 1, 0x1000, 0, 0, 1},       // behind to front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wide " << c.wide << " old " << int(c.old) << " player " << c.player);
        BL1NodePoints[kBL1HeadPoint] = AtAngle(0, 300.0f, 0.0f);
        BL1NodePoints[1] = AtAngle(0x8000, 120.0f, 0.0f);
        BL1NodePoints[0] = AtAngle(c.point0, 240.0f, 0.0f);
        Player()->pos = AtAngle(c.player, 250.0f);
        X()->side = c.old;
        int8_t side = -1;
        EXPECT_EQ(BL1ClassifySide(boss, &side, c.wide), c.result);
        EXPECT_EQ(side, c.side);
    }
}

TEST_F(Last1StatesTest, DistanceFactorAndItsEase) {
    const struct {
        float d, factor;
    } cases[] = {{150.0f, 0.0f},   {199.0f, 0.0f}, {250.0f, 0.25f}, {300.0f, 0.5f},
                 {399.0f, 0.995f}, {401.0f, 1.0f}, {500.0f, 1.0f}};
    for (const auto& c : cases) {
        Player()->pos = AtAngle(0x1234, c.d);
        EXPECT_NEAR(BL1PlayerDistanceFactor(), c.factor, 1e-4f) << c.d;
    }
    Task* boss = MakeBoss(false);
    ASSERT_NE(boss, nullptr);
    Player()->pos = AtAngle(0x1234, 350.0f);  // 0.75
    X()->distanceFactor = 0.0f;
    BL1EaseDistanceFactor(boss);
    EXPECT_NEAR(X()->distanceFactor, 0.02f, 1e-6f);
    BL1EaseDistanceFactor(boss);
    EXPECT_NEAR(X()->distanceFactor, 0.04f, 1e-6f);
    X()->distanceFactor = 0.9f;
    BL1EaseDistanceFactor(boss);
    EXPECT_NEAR(X()->distanceFactor, 0.88f, 1e-6f);
    X()->distanceFactor = 0.74f;  // nearer than 0.02: the target
    BL1EaseDistanceFactor(boss);
    EXPECT_NEAR(X()->distanceFactor, 0.75f, 1e-6f);
    X()->distanceFactor = 0.1f;
    O()->flags = uint16_t(O()->flags | kBL1FlagHoldFactor);
    BL1EaseDistanceFactor(boss);
    EXPECT_FLOAT_EQ(X()->distanceFactor, 0.1f);
}

TEST_F(Last1StatesTest, APlayerNearerThan35ToTheBreathPointGetsTheSnap) {
    for (float gap : {36.0f, 34.0f}) {
        SCOPED_TRACE(gap);
        ASSERT_NE(MakeBoss(), nullptr);
        PastTheBlend();
        PlayerOffHead(0x800);
        const VxVector p = Player()->pos;
        BL1NodePoints[7] = {p.x, p.y + gap, p.z};
        Step();
        EXPECT_EQ(State(), gap < 35.0f ? kBL1StateSnap : kBL1StateTurn);
        BL1NodePoints[7] = {0.0f, 0.0f, 0.0f};
        FreeTask(Boss());
        SweepDeferredFree(1);
    }
}

TEST_F(Last1StatesTest, ARebuffWaits120FramesThenTheStateComesBack) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    PastTheBlend();
    // The turn: back as request 3, its timer kept.
    BL1RebuffFlag = 1;
    Step();
    ASSERT_EQ(State(), kBL1StateWait);
    EXPECT_EQ(X()->returnState, kBL1StateTurnResume);
    const uint16_t kept = Timer();
    EXPECT_LT(kept, 900);
    for (int i = 0; i < 120; ++i) {
        Step();
        ASSERT_EQ(State(), kBL1StateWait) << i;
    }
    Step();
    EXPECT_EQ(State(), kBL1StateTurn);
    EXPECT_EQ(Timer(), kept);
    EXPECT_EQ(BL1RebuffFlag, 0);
    // The snap: the same.
    BL1SetState(boss, kBL1StateSnap);
    Step();
    ASSERT_EQ(State(), kBL1StateSnap);
    const uint16_t snapTimer = Timer();
    BL1RebuffFlag = 1;
    Step();
    ASSERT_EQ(State(), kBL1StateWait);
    EXPECT_EQ(X()->returnState, kBL1StateTurnResume);
    for (int i = 0; i < 121; ++i) Step();
    EXPECT_EQ(State(), kBL1StateTurn);
    EXPECT_EQ(Timer(), snapTimer);
    // The energy volley: back at its first step.
    X()->attackCode = 3;
    BL1SetState(boss, kBL1StateEnergy);
    Step();
    ASSERT_EQ(State(), kBL1StateEnergy);
    ASSERT_EQ(O()->nextAction, 1);
    BL1RebuffFlag = 1;
    Step();
    ASSERT_EQ(State(), kBL1StateWait);
    EXPECT_EQ(X()->returnState, kBL1StateEnergy);
    for (int i = 0; i < 120; ++i) Step();
    ASSERT_EQ(State(), kBL1StateWait);
    Step();
    EXPECT_EQ(State(), kBL1StateEnergy);
    EXPECT_EQ(O()->nextAction, 0);
}

}  // namespace last1_states_test
