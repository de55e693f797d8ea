// Quorravel's fight, scripted headless: it starts 50 above its set entry and
// takes five cockpit hits; at health 1 it never loads missiles and fires
// three energy volleys instead; its voice task moves to step 1 as soon as the
// health is 1 and asks for voices 2098, 2092, 2099 and 2100 in that order;
// missiles 8 to 11 ride the tube points of missiles 0 to 3; the destructor
// clears its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_parts_b.h"
#include "src/boss/sentinark/grobo_quorravel.h"
#include "src/sound/sound.h"
#include "tests/support/grobo_robot_scene.h"
#include "tests/support/level_tasks.h"

namespace {

using grobotest::RobotScene;

class GroboQuorravelTest : public RobotScene {
protected:
    Task* MakeAfterIntro() {
        const VxVector entry{170.0f, 0.0f, 0.0f};
        EXPECT_EQ(CreateBossQuorravel(&entry), 1);
        Task* t = BossQuorravelTask;
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return nullptr;
        EXPECT_EQ(t->objectWork->pos.y, 50.0f);
        for (int i = 0; i < 450; ++i) Step();
        EXPECT_EQ(t->objectWork->action, kQuorravelChoose);
        return t;
    }
    Task* Pit(Task* robot) { return QuorravelWorkOf(robot)->pit; }
    void SetHealth(Task* robot, float h) { reinterpret_cast<BossWork*>(robot->userWork)->health = h; }
    uint8_t ShotsLeft(Task* robot) { return GroboShotsLeft(reinterpret_cast<BossWork*>(robot->userWork)); }
    // Waits until the robot can be hit again (at most `limit` steps).
    void WaitHittable(Task* robot, int limit) {
        for (int i = 0; i < limit && (robot->objectWork->flags & 0x4) != 0; ++i) Step();
    }
};

TEST_F(GroboQuorravelTest, ItTakesFiveCockpitHits) {
    Task* robot = MakeAfterIntro();
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(Health(robot), 5.0f);
    for (int hit = 1; hit <= 5; ++hit) {
        WaitHittable(robot, 2000);
        ASSERT_EQ(robot->objectWork->flags & 0x4, 0) << hit;
        if (robot->objectWork->action == kQuorravelHurt) ASSERT_GE(StepUntil(robot, kQuorravelChoose, 4000), 0);
        Step();
        StrikeCockpit(Pit(robot));
        Step();
        EXPECT_EQ(Health(robot), 5.0f - float(hit)) << hit;
        EXPECT_EQ(robot->objectWork->action, hit < 5 ? kQuorravelHurt : kQuorravelDefeat) << hit;
    }
    // The defeat clears the stage once.
    int frames = 0;
    while (StageEnded == 0 && frames < 600) {
        Step();
        ++frames;
    }
    EXPECT_EQ(StageEnded, 1);
    EXPECT_LE(frames, 241);
}

TEST_F(GroboQuorravelTest, AtHealthOneItNeverLoadsMissilesAndFiresThreeVolleys) {
    Task* robot = MakeAfterIntro();
    ASSERT_NE(robot, nullptr);
    SetHealth(robot, 1.0f);
    std::vector<int> states = {robot->objectWork->action};
    int mostShots = 0;
    for (int i = 0; i < 6000; ++i) {
        Step();
        for (Task* m : QuorravelWorkOf(robot)->missiles) ASSERT_EQ(m, nullptr) << i;
        if (robot->objectWork->action != states.back()) states.push_back(robot->objectWork->action);
        if (robot->objectWork->action == kQuorravelEnergyGun && ShotsLeft(robot) > mostShots)
            mostShots = ShotsLeft(robot);
    }
    // Choose, the three volleys, then the strafing runs; never the salvo.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[0], kQuorravelChoose);
    EXPECT_EQ(states[1], kQuorravelEnergyGun);
    EXPECT_EQ(mostShots, 3);
    for (int s : states) EXPECT_NE(s, kQuorravelVolley);
}

TEST_F(GroboQuorravelTest, TheVoiceTaskFollowsTheHealth) {
    Task* robot = MakeAfterIntro();
    ASSERT_NE(robot, nullptr);
    Task* voice = stagetest::FindTask(3, "GroboAdxExec");
    ASSERT_NE(voice, nullptr);
    std::vector<int> asked;
    auto watch = [&] {
        if (LastVoiceRequested() >= 0 && (asked.empty() || asked.back() != LastVoiceRequested()))
            asked.push_back(LastVoiceRequested());
    };
    SetLastVoiceRequested(-1);
    // The first voice has been asked for during the introduction.
    EXPECT_GE(GroboAdxStep(voice), 0);
    SetHealth(robot, 1.0f);
    Step();
    watch();
    EXPECT_GE(GroboAdxStep(voice), 1);
    for (int i = 0; i < 200; ++i) {
        Step();
        watch();
    }
    SetHealth(robot, 0.0f);
    for (int i = 0; i < 200; ++i) {
        Step();
        watch();
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 2100);
    EXPECT_NE(std::find(asked.begin(), asked.end(), 2099), asked.end());
}

TEST_F(GroboQuorravelTest, TheFirstVoicesAreAskedForInOrder) {
    SetLastVoiceRequested(-1);
    const VxVector entry{170.0f, 0.0f, 0.0f};
    ASSERT_EQ(CreateBossQuorravel(&entry), 1);
    std::vector<int> asked;
    for (int i = 0; i < 450; ++i) {
        Step();
        if (LastVoiceRequested() >= 0 && (asked.empty() || asked.back() != LastVoiceRequested()))
            asked.push_back(LastVoiceRequested());
    }
    ASSERT_FALSE(asked.empty());
    SetHealth(BossQuorravelTask, 1.0f);
    for (int i = 0; i < 100; ++i) {
        Step();
        if (asked.back() != LastVoiceRequested()) asked.push_back(LastVoiceRequested());
    }
    SetHealth(BossQuorravelTask, 0.0f);
    for (int i = 0; i < 100; ++i) {
        Step();
        if (asked.back() != LastVoiceRequested()) asked.push_back(LastVoiceRequested());
    }
    const std::vector<int> expected = {2098, 2092, 2099, 2100};
    EXPECT_EQ(asked, expected);
}

TEST_F(GroboQuorravelTest, MissilesEightToElevenRideTheTubesOfMissilesZeroToThree) {
    Task* robot = MakeAfterIntro();
    ASSERT_NE(robot, nullptr);
    ASSERT_GE(StepUntil(robot, kQuorravelVolley, 8000), 0);
    QuorravelWork* w = QuorravelWorkOf(robot);
    for (int i = 0; i < 12; ++i) ASSERT_NE(w->missiles[i], nullptr) << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(GroboMissileOf(w->missiles[i])->tubePosition, GroboMissileOf(w->missiles[i - 8])->tubePosition) << i;
    for (int i = 1; i < 8; ++i)
        EXPECT_NE(GroboMissileOf(w->missiles[i])->tubePosition, GroboMissileOf(w->missiles[0])->tubePosition) << i;
    FreeTask(robot);
    EXPECT_EQ(BossQuorravelTask, nullptr);
}

}  // namespace
