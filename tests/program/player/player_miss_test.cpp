// Death zones and misses: the watcher's reach below a zone surface and its
// flag rules, the miss wait's end in one-player and versus play, the life a
// one-player miss costs at its retry, the frame of immunity after a versus
// return, a computer opponent's fall, and the usage-metrics event of a catch.
// Zones are flat quads written into a data module as land models.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <vector>

#include "platform/metrics.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "support/land_scene.h"

namespace {

using landtest::FlatQuad;

class PlayerMissTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        PlayInterruptCode = 0;
        PauseLocked = 0;
        StageClockStopped = 0;
        MetricsEnabled = 0;
        PlayerCharacter[0] = 0;
        PlayerCharacter[1] = 0;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        ResetStageCounters();
        // Zone model 0: a surface at y = 30 over x, z -100..100.
        fixture::LandTableSpec spec;
        spec.models = {FlatQuad(-100, 100, -100, 100, 30)};
        spec.entries = {landtest::Entry({0, 30, 0}, 150, kLandSolid, 0)};
        spec.visibleCount = 0;
        LandTable* table = LoadTable(spec);
        ASSERT_NE(table, nullptr);
        zoneModel_ = table->entries[0].object;
        ASSERT_NE(zoneModel_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        TwoPlayerMode = 0;
        StageEnded = 0;
        PlayInterruptCode = 0;
        PauseLocked = 0;
        StageClockStopped = 0;
        MetricsEnabled = 0;
        MetricsAgent::CleanInstance();
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    void Zones(uint32_t flags) {
        zones_[0] = {flags, zoneModel_};
        zones_[1] = {0, nullptr};
        ASSERT_EQ(KillPlayerFallingDownStage(zones_), 1);
    }
    static int MissChildren(int player) {
        Task* watcher = CurrentDeathZoneTask;
        if (watcher == nullptr || watcher->child == nullptr) return 0;
        int n = 0;
        Task* t = watcher->child;
        do {
            if (t->userWork != nullptr && reinterpret_cast<PlayerMissWork*>(t->userWork)->player == player) ++n;
            t = t->next;
        } while (t != nullptr && t != watcher->child);
        return n;
    }
    void Player(int p, float x, float y, float z) {
        if (PlayerTasks[p] == nullptr) {
            ASSERT_NE(LoadVantu(p), nullptr);
        }
        PlayerObjectWorks[p]->pos = {x, y, z};
    }

    VxObject* zoneModel_ = nullptr;
    DeathZoneEntry zones_[2]{};
};

TEST_F(PlayerMissTest, PlainZoneCatchesWithinThirtyBelowItsSurface) {
    struct Case {
        float y;
        int caught;
    };
    for (const Case c : {Case{0.0f, 1}, Case{-0.01f, 0}, Case{29.0f, 1}, Case{40.0f, 0}}) {
        FreeAllTasks();
        Player(0, 10.0f, c.y, 10.0f);
        PlayerWorks[0]->status = 0;
        Zones(0xFF);
        ExecTaskLevel(0);
        EXPECT_EQ(MissChildren(0), c.caught) << c.y;
    }
}

TEST_F(PlayerMissTest, FlagBitsWidenTheCatch) {
    struct Case {
        uint32_t flags;
        float y;
        int caught;
    };
    const Case cases[] = {
        {0xFF | kDeathZoneAnyAbove, -500.0f, 1},   // any polygon above, however far
        {0xFF | kDeathZoneAnyAbove, 500.0f, 0},    // but not one below
        {0xFF | kDeathZoneAnyPolygon, 500.0f, 1},  // bit 26: below as well
        {0xFF, 500.0f, 0},
        {0x02, 0.0f, 0},  // the hero's bit is missing
        {0xFF | kDeathZoneMarker, 0.0f, 0},
    };
    for (const Case& c : cases) {
        FreeAllTasks();
        Player(0, 0.0f, c.y, 0.0f);
        PlayerWorks[0]->status = 0;
        Zones(c.flags);
        ExecTaskLevel(0);
        EXPECT_EQ(MissChildren(0), c.caught) << std::hex << c.flags << " " << c.y;
    }
}

TEST_F(PlayerMissTest, OnePlayerMissAsksForTheRetryOnTheHundredAndTwentySecondRun) {
    Player(0, 0.0f, 500.0f, 0.0f);
    StartPlayerMissed(0);
    EXPECT_EQ(PauseLocked, 1);
    EXPECT_EQ(StageClockStopped, 1);
    for (int run = 1; run <= 121; ++run) {
        ExecTaskLevel(0);
        ASSERT_EQ(PlayInterruptCode, 0) << run;
    }
    ExecTaskLevel(0);
    EXPECT_EQ(PlayInterruptCode, 2);
    EXPECT_NE(PlayerWorks[0]->status & kPlayerStatusMissed, 0);
}

// A one-player miss played to its end, then the game sequence from play: the
// retry it asks for costs player 0 one life (the HUD shows it) and gives the
// player back its control; a reload at the restart point costs none.
TEST_F(PlayerMissTest, OnePlayerMissCostsALifeAtTheRetry) {
    struct Case {
        const char* what;
        bool miss;  // else a reload is asked for
        int32_t livesBefore, livesAfter;
        int16_t retryState;  // the state the fade-out leads to
        int16_t retries;     // counted retries
    };
    const Case cases[] = {
        {"miss with three lives", true, 3, 2, 9, 1},
        {"miss with the last life", true, 1, 0, 9, 1},
        {"reload", false, 3, 3, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        Player(0, 0.0f, 500.0f, 0.0f);
        PlayerWorks[0]->status = 0;
        PlayerObjectWorks[0]->flags = 0;
        LiveCounters.lives[0] = HudCounters.lives[0] = c.livesBefore;
        RetryCount = 0;
        PlayInterruptCode = 0;
        if (c.miss) {
            StartPlayerMissed(0);
            for (int run = 0; run < 122; ++run) ExecTaskLevel(0);
            ASSERT_EQ(PlayInterruptCode, 2);
        } else {
            PlayInterruptCode = 4;
        }
        SequenceState = 16;
        std::vector<int16_t> seen = {16};
        for (int step = 0; step < 300 && SequenceState != 5; ++step) {
            ASSERT_EQ(GameSequenceStep(), 0);
            if (seen.back() != SequenceState) seen.push_back(SequenceState);
        }
        EXPECT_EQ(seen, (std::vector<int16_t>{16, c.retryState, 5}));
        EXPECT_EQ(RetryCount, c.retries);
        EXPECT_EQ(LiveCounters.lives[0], c.livesAfter);
        EXPECT_EQ(HudCounters.lives[0], c.livesAfter);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_EQ(PlayerObjectWorks[0]->flags & kPlayerFlagNoControl, 0);
    }
    SequenceState = 0;
    RetryCount = 0;
}

// The last life lost at a retry: the next miss ends the session (game over)
// instead of asking for another retry.
TEST_F(PlayerMissTest, MissAfterTheLastLifeWasTakenEndsTheSession) {
    Player(0, 0.0f, 500.0f, 0.0f);
    LiveCounters.lives[0] = HudCounters.lives[0] = 1;
    NextStage = 20;
    for (int miss = 0; miss < 2; ++miss) {
        SCOPED_TRACE(miss);
        PlayerWorks[0]->status = 0;
        StartPlayerMissed(0);
        for (int run = 0; run < 122; ++run) ExecTaskLevel(0);
        ASSERT_EQ(PlayInterruptCode, 2);
        SequenceState = 16;
        ASSERT_EQ(GameSequenceStep(), 0);
        if (miss == 0) {
            EXPECT_EQ(SequenceState, 9);
            for (int step = 0; step < 300 && SequenceState != 5; ++step) ASSERT_EQ(GameSequenceStep(), 0);
            ASSERT_EQ(SequenceState, 5);
            EXPECT_EQ(LiveCounters.lives[0], 0);
            ASSERT_NE(PlayerWorks[0], nullptr);
        } else {
            EXPECT_EQ(SequenceState, 14);
            EXPECT_EQ(NextStage, 0);
        }
    }
    SequenceState = 0;
    RetryCount = 0;
}

TEST_F(PlayerMissTest, MissDuringThePoseEndsWithoutConsequence) {
    Player(0, 0.0f, 500.0f, 0.0f);
    StartPlayerMissed(0);
    PlayerObjectWorks[0]->action = 54;
    for (int run = 0; run < 130; ++run) ExecTaskLevel(0);
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(PlayerMissTest, ComputerOpponentsFallClearsTheStageForTheOther) {
    Player(0, 0.0f, 500.0f, 0.0f);
    Player(1, 0.0f, 500.0f, 0.0f);
    PlayerObjectWorks[1]->kind = 3;
    StartPlayerMissed(1);
    for (int run = 0; run < 122; ++run) ExecTaskLevel(0);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(PlayerMissTest, KillPlayerSparesTheSecondWhenTheFirstIsDown) {
    Player(0, 0.0f, 500.0f, 0.0f);
    Player(1, 0.0f, 500.0f, 0.0f);
    PlayerWorks[0]->status = kPlayerStatusMissed;
    KillPlayer(1);
    EXPECT_FLOAT_EQ(PlayerWorks[1]->health, 0.01f);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
    KillPlayer(1);  // health left: nothing
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
}

TEST_F(PlayerMissTest, VersusMissReturnsBothPlayersWithAFrameOfImmunity) {
    TwoPlayerMode = 1;
    Player(0, 0.0f, 0.0f, 0.0f);
    Player(1, 5.0f, 0.0f, 5.0f);
    LiveCounters.rings[0] = 30;
    LiveCounters.rings[1] = 12;
    Zones(0xFF);
    ExecTaskLevel(0);  // both caught in this frame
    ASSERT_EQ(MissChildren(0), 1);
    ASSERT_EQ(MissChildren(1), 1);
    EXPECT_EQ(PauseLocked, 0);  // versus: the pause stays open
    for (int run = 2; run <= 122; ++run) ExecTaskLevel(0);
    EXPECT_EQ(MissChildren(0) + MissChildren(1), 0);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(LiveCounters.rings[p], 0) << p;
        EXPECT_EQ(SpecialReady[p][0] + SpecialReady[p][1] + SpecialReady[p][2], 1) << p;
        EXPECT_EQ(SpecialReady[p][0], 1) << p;  // the players stand close together: level 1
        EXPECT_EQ(SpecialCooldown[p], 60);
        EXPECT_EQ(PlayerWorks[p]->status & kPlayerStatusMissed, 0);
        EXPECT_EQ(PlayerObjectWorks[p]->nextAction, kPlayerActionRestartRequest);
    }
    EXPECT_EQ(PlayInterruptCode, 0);
    // Both still stand in the zone (their start is the origin here): spared
    // in their first frame back, caught again in the next.
    for (int p = 0; p < 2; ++p) PlayerObjectWorks[p]->pos = {0.0f, 0.0f, 0.0f};
    ExecTaskLevel(0);
    EXPECT_EQ(MissChildren(0) + MissChildren(1), 0);
    ExecTaskLevel(0);
    EXPECT_EQ(MissChildren(0), 1);
    EXPECT_EQ(MissChildren(1), 1);
}

TEST_F(PlayerMissTest, CatchSendsOneMetricsEventWhenAllowed) {
    ASSERT_TRUE(MetricsAgent::GetInstance()->Initialize("1.0", 10, "key"));
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    // A locale with a decimal comma, when the system has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    Player(0, 1.5f, 2.25f, -3.0f);
    Zones(0xFF);
    MetricsEnabled = 1;
    ExecTaskLevel(0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    const auto& events = MetricsAgent::GetInstance()->LoggedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("\"Player died\""), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("Player location=1.50, 2.25, -3.00"), std::string::npos) << events[0];

    FreeAllTasks();
    MetricsEnabled = 0;
    Player(0, 1.5f, 2.25f, -3.0f);
    Zones(0xFF);
    ExecTaskLevel(0);
    EXPECT_EQ(MissChildren(0), 1);
    EXPECT_EQ(MetricsAgent::GetInstance()->LoggedEvents().size(), 1u);
}

TEST(MissPositionText, HundredthsWithAPoint) {
    char text[64];
    FormatMissPosition(text, sizeof text, 1.005f, -0.001f, 12345.678f);
    // 1.005f is a little below 1.005; -0.001 rounds to -0.00 as "%.2f" gives.
    EXPECT_STREQ(text, "1.00, -0.00, 12345.68");
    char small[8];
    FormatMissPosition(small, sizeof small, 100.0f, 2.0f, 3.0f);
    EXPECT_EQ(std::strlen(small), 7u);
}

}  // namespace
