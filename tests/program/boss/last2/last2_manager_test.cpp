// The players' manager with both super forms: hits 1 to 3 bring the
// incoming player 50 rings, later ones 40, the outgoing 0; the active
// player loses a ring every 61 frames and the other is set to the grant less
// it (50 and 50 become 49 and 1); at 0 the active character is lost and the
// manager stands in state 4; from frame 18,000 both counts are 0; crossing
// z -50 (hero) or +50 (rival) hands over without a grant, except while the
// weak point is struck or a struck pose runs; a hand-over stays 121 frames
// out and 181 settling, then the other player alone has the controller; the
// timed messages from 1,800 to 17,400, a step waiting while the last message
// still shows; the lines the manager speaks. Expected values are the
// fight's rules counted by hand.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/hud_state.h"
#include "src/kernel/message_window.h"
#include "src/object/o_msger.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "tests/program/boss/last2/last2_super_scene.h"

namespace last2_manager_test {

using last2_super_scene::Last2SuperScene;

class Last2ManagerTest : public Last2SuperScene {
protected:
    static int32_t Rings(int p) { return LiveCounters.rings[p]; }
    static void SetRings(int p, int32_t n) { AddRings(p, n - LiveCounters.rings[p]); }
    // Steps until the manager is back in play (at most `limit` frames);
    // the states passed through, each once, and the frames that ended in
    // each; the outgoing character's action on the first frame in state 2.
    struct Passage {
        std::vector<int> states;
        int frames[5] = {};
        int outgoingAction = -1;
    };
    Passage RunHandOver(int limit = 2000) {
        Passage p;
        p.states.push_back(M().state);
        for (int i = 0; i < limit; ++i) {
            Step();
            ++p.frames[M().state];
            if (M().state != p.states.back()) {
                p.states.push_back(M().state);
                if (M().state == kPlayersManagerHandIn) p.outgoingAction = O(1 - M().active)->action;
            }
            if (M().state == kPlayersManagerPlay) break;
        }
        return p;
    }
    static int Messengers(Task* manager) {
        int n = 0;
        Task* first = manager->child;
        for (Task* t = first; t != nullptr;) {
            if (t->exec == &MsgerDmyTaskExec) ++n;
            t = t->next;
            if (t == first) break;
        }
        return n;
    }
    static Task* ManagerTask() {
        for (Task* t = TaskLevelHeads[0]; t != nullptr;) {
            if (t->exec == &LastBoss2GamePlayersManagerExecutor) return t;
            t = t->next;
            if (t == TaskLevelHeads[0]) break;
        }
        return nullptr;
    }
};

TEST_F(Last2ManagerTest, HitsOneToThreeGrantFiftyLaterOnesForty) {
    const int32_t grants[6] = {50, 50, 50, 40, 40, 40};
    for (int hit = 0; hit < 6; ++hit) {
        SCOPED_TRACE(hit + 1);
        const int outgoing = M().active, incoming = 1 - outgoing;
        ReportPlayersManagerBossHit();
        StartPlayerHandOver();
        EXPECT_EQ(M().hits, hit + 1);
        EXPECT_EQ(M().ringGrant, grants[hit]);
        EXPECT_EQ(Rings(incoming), grants[hit]);
        EXPECT_EQ(Rings(outgoing), 0);
        EXPECT_EQ(M().bossHit, 0);
        EXPECT_EQ(W(outgoing)->motion.requested, outgoing == 0 ? kSuperMotionHeroStruck : kSuperMotionRivalStruck);
        const Passage p = RunHandOver();
        ASSERT_EQ(M().state, kPlayersManagerPlay);
        EXPECT_EQ(M().active, incoming);
        // No drain ran while handing over.
        EXPECT_EQ(Rings(incoming), grants[hit]);
    }
}

TEST_F(Last2ManagerTest, ARingDrainsEverySixtyOneFrames) {
    ASSERT_EQ(Rings(0), 50);
    ASSERT_EQ(Rings(1), 50);
    Steps(60);
    EXPECT_EQ(Rings(0), 50);
    EXPECT_EQ(Rings(1), 50);
    Step();
    // The active hero 49, the rival the grant less that.
    EXPECT_EQ(Rings(0), 49);
    EXPECT_EQ(Rings(1), 1);
    Steps(60);
    EXPECT_EQ(Rings(0), 49);
    Step();
    EXPECT_EQ(Rings(0), 48);
    EXPECT_EQ(Rings(1), 2);
    EXPECT_EQ(M().state, kPlayersManagerPlay);
    // The HUD shows the active player's rings.
    EXPECT_EQ(HudRingPlayer, 0);
    M().active = 1;
    Step();
    EXPECT_EQ(HudRingPlayer, 1);
}

TEST_F(Last2ManagerTest, AtZeroRingsTheActiveCharacterIsLost) {
    struct Case {
        int active;
        uint32_t frame;  // the stage frame of the drain
        int32_t rings;   // the active player's rings before it
    } const cases[] = {
        {0, 600, 1}, {1, 600, 1}, {0, 18000, 30},  // at 5 minutes both counts go at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame + 10 * c.active);
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetStageCounters();
        EnablePlayerControl(c.active);
        DisablePlayerControl(1 - c.active);
        LoadSuperVantu();
        LoadSuperKazrel();
        ASSERT_NE(PlayersManager, nullptr);
        O(0)->pos = {0.0f, 0.0f, 200.0f};
        O(1)->pos = {0.0f, 0.0f, -200.0f};
        M().active = int8_t(c.active);
        SetRings(c.active, c.rings);
        M().drainCounter = 60;
        StageFrameCounter = c.frame;
        Step();
        EXPECT_EQ(Rings(c.active), 0);
        if (c.frame >= 18000) {
            EXPECT_EQ(Rings(1 - c.active), 0);
            EXPECT_EQ(M().ringGrant, 0);
        }
        EXPECT_EQ(M().state, kPlayersManagerLost);
        EXPECT_EQ(PlayerControlEnabled[0], 0);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        Step();
        EXPECT_EQ(O(c.active)->action, kSuperActionLost);
        EXPECT_EQ(O(1 - c.active)->action, kSuperActionHover);
        // The drain stops; the lost character's pose comes 40 frames on.
        Steps(70);
        EXPECT_EQ(M().state, kPlayersManagerLost);
        EXPECT_EQ(Rings(c.active), 0);
        EXPECT_EQ(W(c.active)->motion.requested, kSuperMotionLost);
    }
}

TEST_F(Last2ManagerTest, CrossingIntoTheOtherHalfHandsOverWithoutAGrant) {
    struct Case {
        int active;
        float z;
        bool struck;         // the weak point carries its struck flag
        int16_t heroMotion;  // player 0's requested motion
        bool handsOver;
    } const cases[] = {
        {0, -50.5f, false, 0, true},  {0, -50.0f, false, 0, false}, {0, -49.5f, false, 0, false},
        {0, 60.0f, false, 0, false},  {1, 50.5f, false, 0, true},   {1, 50.0f, false, 0, false},
        {1, -60.0f, false, 0, false}, {0, -80.0f, true, 0, false},  {0, -80.0f, false, 109, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z + 1000.0f * float(c.active) + (c.struck ? 1e4f : 0.0f) + float(c.heroMotion) * 1e5f);
        M().state = kPlayersManagerPlay;
        M().active = int8_t(c.active);
        M().drainCounter = 0;
        SetRings(0, 30);
        SetRings(1, 20);
        Task* weak = c.struck ? MakeWeakPoint({0.0f, 0.0f, 0.0f}, true) : nullptr;
        O(c.active)->pos = {0.0f, 0.0f, c.z};
        O(1 - c.active)->pos = {0.0f, 0.0f, c.active == 0 ? -200.0f : 200.0f};
        W(0)->motion.requested = c.heroMotion;
        Step();
        EXPECT_EQ(M().state, c.handsOver ? kPlayersManagerHandOut : kPlayersManagerPlay);
        EXPECT_EQ(Rings(0), 30);
        EXPECT_EQ(Rings(1), 20);
        if (weak != nullptr) {
            FreeTask(weak);
            FreeTask(LastBoss2Task);
            LastBoss2Task = nullptr;
        }
    }
}

TEST_F(Last2ManagerTest, AHandOverTakes121FramesOutAnd181Settling) {
    StartPlayerHandOver();
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(DisplaySwitches[1], 0);
    EXPECT_EQ(PauseForbidden, 1);
    const Passage p = RunHandOver();
    const std::vector<int> states = {1, 2, 3, 0};
    EXPECT_EQ(p.states, states);
    // Out: the timer must pass 120 (the fade to black is done well before).
    EXPECT_EQ(p.frames[kPlayersManagerHandOut], 121);
    EXPECT_EQ(p.frames[kPlayersManagerPlay], 1);
    // Settling: the timer must pass 180.
    EXPECT_EQ(p.frames[kPlayersManagerSettle], 181);
    EXPECT_GT(p.frames[kPlayersManagerHandIn], 0);
    EXPECT_EQ(M().active, 1);
    EXPECT_EQ(M().handOvers[0], 1);
    EXPECT_EQ(M().handOvers[1], 0);
    // The rival alone has the controller; the score HUD is back, pausing too.
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(PlayerControlEnabled[1], 1);
    EXPECT_EQ(DisplaySwitches[1], 1);
    EXPECT_EQ(PauseForbidden, 0);
    // The outgoing hero's pose; no grant without a hit.
    EXPECT_EQ(p.outgoingAction, kSuperActionHandOverPose);
    EXPECT_EQ(Rings(0), 50);
    EXPECT_EQ(Rings(1), 50);
}

// The manager's lines: at 15 and 4 rings of the active player (0x869,
// 0x86A for the hero, 0x867, 0x868 for the rival); handing out, the first
// time 0x86B / 0x86E, after a hit 0x86D / 0x870, else 0x86C / 0x86F; coming
// in, the hero 0x871 while handed out at most once, else 0x872, the rival
// 0x873 the first time, else 0x874.
TEST_F(Last2ManagerTest, TheManagerSpeaksItsLines) {
    struct DrainCase {
        int active;
        int32_t rings;  // before the drain
        int32_t voice;  // -1: none
    } const drains[] = {{0, 16, 0x869}, {0, 5, 0x86A}, {1, 16, 0x867}, {1, 5, 0x868}, {0, 30, -1}, {1, 14, -1}};
    for (const DrainCase& c : drains) {
        SCOPED_TRACE(c.rings + 100 * c.active);
        M().active = int8_t(c.active);
        SetRings(c.active, c.rings);
        M().drainCounter = 60;
        SetLastVoiceRequested(-1);
        Step();
        EXPECT_EQ(Rings(c.active), c.rings - 1);
        EXPECT_EQ(LastVoiceRequested(), c.voice);
    }
    M().active = 0;
    SetRings(0, 50);
    SetRings(1, 50);
    struct HandOverCase {
        bool bossHit;
        int32_t outVoice, inVoice;
    } const handOvers[] = {{false, 0x86B, 0x873}, {true, 0x86E, 0x871},  {true, 0x86D, 0x874},
                           {false, 0x86F, 0x872}, {false, 0x86C, 0x874}, {true, 0x870, 0x872}};
    for (const HandOverCase& c : handOvers) {
        SCOPED_TRACE(M().handOvers[0] * 10 + M().handOvers[1]);
        M().drainCounter = 0;
        if (c.bossHit) ReportPlayersManagerBossHit();
        SetLastVoiceRequested(-1);
        StartPlayerHandOver();
        EXPECT_EQ(LastVoiceRequested(), c.outVoice);
        SetLastVoiceRequested(-1);
        RunHandOver();
        ASSERT_EQ(M().state, kPlayersManagerPlay);
        EXPECT_EQ(LastVoiceRequested(), c.inVoice);
    }
}

TEST_F(Last2ManagerTest, TimedMessagesFollowTheClock) {
    struct MessageRow {
        uint32_t frame;
        int32_t hero, rival;
    } const steps[10] = {{1800, 4, 5},    {3600, 14, 15},  {5400, 6, 7},    {7200, 8, 9},    {9000, 10, 11},
                         {10800, 12, 13}, {12600, 16, 17}, {14400, 18, 19}, {16200, 20, 21}, {17400, 22, 23}};
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(PlayersManagerMessageFrame(k), steps[k].frame) << k;
        EXPECT_EQ(PlayersManagerMessageNumber(k, 0), steps[k].hero) << k;
        EXPECT_EQ(PlayersManagerMessageNumber(k, 1), steps[k].rival) << k;
    }
    EXPECT_EQ(PlayersManagerMessageNumber(10, 0), -1);
    Task* manager = ManagerTask();
    ASSERT_NE(manager, nullptr);
    // The windows open: a message shows for its 600 frames.
    StartMessageSystem();
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        // 4 frames early: nothing new.
        StageFrameCounter = steps[k].frame - 4;
        M().drainCounter = 0;
        Step();
        EXPECT_EQ(M().messageStep, k);
        // At its frame: shown, unless the last one still shows (then that
        // one goes and this one comes 4 frames later).
        StageFrameCounter = steps[k].frame;
        Step();
        if (k > 0) {
            EXPECT_EQ(M().messageStep, k);
            EXPECT_EQ(Messengers(manager), 0);
            StageFrameCounter = steps[k].frame + 4;
            Step();
        }
        EXPECT_EQ(M().messageStep, k + 1);
        EXPECT_EQ(Messengers(manager), 1);
    }
    // None after the last.
    StageFrameCounter = 17996;
    for (int i = 0; i < 8; ++i) {
        M().drainCounter = 0;
        Step();
    }
    EXPECT_EQ(M().messageStep, 10);
    FreeAllTasks();
    StopMessageSystem();
}

}  // namespace last2_manager_test
