// The first final boss's fight, scripted headless by positions and forced
// hurt flags on the weak point: five strikes give the damage state (health 5
// down to 1) with the weak point immune through it and armed again after, the
// sixth the death and one stage clear once the death motion has run; a strike
// during the roe rain ends its manager and blocker and enables spheres 3 and 4
// again.
#include <gtest/gtest.h>

#include <vector>

#include "src/boss/last1/last1_roe.h"
#include "tests/program/boss/last1/last1_body_scene.h"

namespace last1_fight_test {

using last1_body_scene::Last1BodyScene;

class Last1FightTest : public Last1BodyScene {
protected:
    Task* Weak() { return X()->weakPoint; }
    void Strike() { Weak()->objectWork->flags = uint16_t(Weak()->objectWork->flags | 0x4u); }
    // Player 0 kept well left of the head, 250 out.
    void Keep() { Player()->pos = AtAngle(BL1BossHeadAngle() + 0x800, 250.0f); }
    // Whether `t` is still one of the boss's children.
    bool HasChild(const Task* t) {
        Task* head = Boss()->child;
        if (head == nullptr) return false;
        Task* c = head;
        do {
            if (c == t && c->exec != &FreeTask) return true;
            c = c->next;
        } while (c != nullptr && c != head);
        return false;
    }
    uint32_t SphereFlags(int i) { return O()->collision->shapes[i].flags; }
    // Steps in the roe rain until its manager throws (step 4).
    void ToTheThrow(int8_t code) {
        X()->attackCode = code;
        BL1SetState(Boss(), kBL1StateRoe);
        for (int i = 0; i < 1000 && !(State() == kBL1StateRoe && O()->nextAction == 4); ++i) {
            Keep();
            Step();
        }
        ASSERT_EQ(State(), kBL1StateRoe);
        ASSERT_EQ(O()->nextAction, 4);
        ASSERT_NE(X()->attackObject, nullptr);
    }
};

TEST_F(Last1FightTest, SixStrikesFiveDamagesThenTheDeathAndOneStageClear) {
    ASSERT_NE(MakeBoss(), nullptr);
    ASSERT_NE(Weak(), nullptr);
    for (int strike = 1; strike <= 5; ++strike) {
        SCOPED_TRACE(strike);
        for (int i = 0; i < 30; ++i) {
            Keep();
            Step();
        }
        Strike();
        Step();
        ASSERT_EQ(State(), kBL1StateDamage);
        EXPECT_NE(O()->flags & kBL1FlagHurt, 0);
        Keep();
        Step();
        EXPECT_FLOAT_EQ(W()->health, float(6 - strike));
        // Immune: struck again all through the damage state, no more health
        // goes.
        int frames = 0;
        while (State() == kBL1StateDamage && frames < 2000) {
            Strike();
            Keep();
            Step();
            ++frames;
        }
        ASSERT_NE(State(), kBL1StateDamage);
        EXPECT_FLOAT_EQ(W()->health, float(6 - strike));
        EXPECT_EQ(O()->flags & kBL1FlagHurt, 0);
        // Armed again.
        EXPECT_EQ(Weak()->objectWork->action, 0);
        EXPECT_EQ(Weak()->objectWork->flags & 0x4u, 0);
    }
    for (int i = 0; i < 30; ++i) {
        Keep();
        Step();
    }
    Strike();
    Step();
    ASSERT_EQ(State(), kBL1StateDead);
    Keep();
    Step();
    EXPECT_FLOAT_EQ(W()->health, 0.0f);
    // The stage is cleared once, when the death motion has run its 159 frames.
    int clears = 0;
    float frameAtClear = -1.0f;
    for (int i = 0; i < 3000; ++i) {
        const uint8_t before = StageEnded;
        const float frame = W()->motion->index == kBL1MotionDead ? W()->motion->frame : -1.0f;
        Keep();
        Step();
        if (before == 0 && StageEnded != 0) {
            ++clears;
            frameAtClear = frame;
        }
        if (O()->nextAction == 3 && i > 100 + 600) break;
    }
    EXPECT_EQ(O()->nextAction, 3);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(clears, 1);
    EXPECT_GT(frameAtClear, 158.0f);
    EXPECT_EQ(State(), kBL1StateDead);
}

TEST_F(Last1FightTest, AStrikeInTheRoeRainEndsItsManagerAndBlocker) {
    ASSERT_NE(MakeBoss(), nullptr);
    W()->health = 3.0f;
    ToTheThrow(7);
    Task* manager = X()->attackObject;
    ASSERT_NE(X()->blocker, nullptr);
    EXPECT_NE(SphereFlags(3) & kShapeDisabled, 0u);
    EXPECT_NE(SphereFlags(4) & kShapeDisabled, 0u);
    Task* blocker = X()->blocker;
    EXPECT_TRUE(HasChild(blocker));
    Strike();
    Step();
    ASSERT_EQ(State(), kBL1StateDamage);
    // The manager told to end, no longer the boss's: its 80 eggs pop two a
    // frame, then it reports finished.
    EXPECT_EQ(X()->attackObject, nullptr);
    int popFrames = 0;
    while (popFrames < 60 && BL1RoeFinished(manager) == 0) {
        Step();
        ++popFrames;
    }
    EXPECT_EQ(BL1RoeFinished(manager), 1);
    EXPECT_LE(popFrames, 41);
    EXPECT_EQ(X()->blocker, nullptr);
    EXPECT_FALSE(HasChild(blocker));
    EXPECT_EQ(SphereFlags(3) & kShapeDisabled, 0u);
    EXPECT_EQ(SphereFlags(4) & kShapeDisabled, 0u);
}

TEST_F(Last1FightTest, TheRoeRainEndsWithTheThrowAndTheNextAttackFollows) {
    ASSERT_NE(MakeBoss(), nullptr);
    W()->health = 3.0f;
    X()->attackIndex = 1;  // code 6: its next is code 1, the turn
    ToTheThrow(6);
    EXPECT_EQ(X()->blocker, nullptr);
    // The throw (a turn every 61 frames until half the eggs are gone, then
    // the rest sink), the stand's 180, then the turn.
    std::vector<uint8_t> states = {State()};
    for (int i = 0; i < 6000 && states.size() < 2; ++i) {
        Keep();
        Step();
        if (State() != states.back()) states.push_back(State());
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{kBL1StateRoe, kBL1StateTurn}));
    EXPECT_EQ(X()->attackCode, 1);
    EXPECT_EQ(Timer(), 900);
}

}  // namespace last1_fight_test
