// The walkers' duel control on bare walker records in the player tables (no
// player tasks): the yard's changer timers, the dome's specials, the refills
// on restart, the yard's box, the dome's ring and floor, the taunt cooldown by
// the ordered sound-call record, the low-health rule of the dome's aim state,
// the held steps, the retry messages and the captions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/player/walker_record.h"
#include "src/sound/sound.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/walker_duel_control.h"
#include "src/stagecommon/walker_duel_stage.h"
#include "src/object/ef_ground.h"
#include "src/kernel/stage_session.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/texture_writer.h"
#include "tests/support/low_object.h"

namespace {

constexpr int8_t kFoxId = 6;
constexpr int8_t kScientistId = 7;

// Random(a, b) as the duel's rule gives it, from the next draw of a generator
// seeded as the test seeds it.
int32_t ExpectedRandom(uint32_t seed, int skip, int32_t a, int32_t b) {
    crt::srand(seed);
    for (int i = 0; i < skip; ++i) crt::rand();
    const float r = static_cast<float>(crt::rand()) / 32768.0f;
    return static_cast<int32_t>(std::trunc(r * static_cast<float>(b - a) + static_cast<float>(a)));
}

class WalkerDuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, true);
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            walkers_[p] = WalkerWork{};
            walkers_[p].player.playerNumber = int8_t(p);
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &walkers_[p].player;
        }
        Kinds(kScientistId, kFoxId);
        walkers_[0].player.health = 10.0f;
        walkers_[1].player.health = 10.0f;
        SequenceState = 16;
        StageFrameCounter = 1;
        ObjectFreezeFlag = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
        RetryCount = 0;
        PauseLocked = 0;
        CurrentStage = 20;
        ClearShared();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        SequenceState = 0;
        StageFrameCounter = 0;
        RetryCount = 0;
        PauseLocked = 0;
        CurrentStage = 0;
        ClearShared();
    }
    static void ClearShared() {
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }
    void Kinds(int8_t hero, int8_t opponent) {
        walkers_[0].player.characterId = hero;
        walkers_[1].player.characterId = opponent;
    }
    // The control of a stage, its intro over: both fighters 200 apart on the
    // stage's floor, the opponent facing away from the hero.
    void Start(const WalkerDuelStage& stage) {
        CurrentStage = stage.arena == WalkerArena::Box ? 20 : 29;
        task_ = CreateWalkerDuelControl(stage, nullptr);
        ASSERT_NE(task_, nullptr);
        w_ = WalkerDuelControlWorkOf(task_);
        ASSERT_NE(w_, nullptr);
        const float floor = stage.reference.y;
        Place(0, {stage.reference.x - 60.0f, floor, stage.reference.z});
        Place(1, {stage.reference.x + 60.0f, floor, stage.reference.z});
        FaceAway();
    }
    void Place(int p, const VxVector& at) { objects_[p].pos = at; }
    void FaceAway() { objects_[1].ang.y = DuelSteerAngle(objects_[0].pos, objects_[1].pos); }
    void SetState(int8_t state, int16_t count, int16_t timer = 1000) {
        w_->state = state;
        w_->count = count;
        w_->timer = timer;
    }
    // One step of the control as the frame runs it: the pads were read (here
    // emptied, the test's own input bytes kept) and the control runs.
    void Run() {
        task_->exec(task_);
        ++StageFrameCounter;
    }
    float Health(int p) const { return walkers_[p].player.health; }

    sampletest::PlayerSlotsAside aside_;
    ObjectWork objects_[2]{};
    WalkerWork walkers_[2]{};
    Task* task_ = nullptr;
    WalkerDuelControlWork* w_ = nullptr;
};

// ---------------------------------------------------------------------------
// The yard's changers

// Each changer sets count 0, its state and a timer Random(a, b) by the
// opponent's id: approach (2) 180-300 for the scientist's walker, 300-720 for
// the fox pilot's; circle (4) 240-480 / 60-240; strafe (6) 180-360 / 60-180.
// Each is reached by one state with exactly one draw: circling past its timer
// (approach), close range past 64 (circle), close range out of reach with a
// lock-on threat (strafe).
TEST_F(WalkerDuelTest, TheYardsChangerTimersGoByTheOpponentsKind) {
    struct Case {
        int8_t opponent;
        int8_t from;
        int16_t count;
        bool threat;
        int8_t state;
        int32_t a, b;
    };
    const Case cases[] = {
        {kScientistId, kYardCircle, 50, false, kYardApproach, 180, 300},
        {kFoxId, kYardCircle, 50, false, kYardApproach, 300, 720},
        {kScientistId, kYardClose, 65, false, kYardCircle, 240, 480},
        {kFoxId, kYardClose, 65, false, kYardCircle, 60, 240},
        {kScientistId, kYardClose, 10, true, kYardStrafe, 180, 360},
        {kFoxId, kYardClose, 10, true, kYardStrafe, 60, 180},
    };
    Start(kWalkerDuelYard);
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.opponent) << " from " << int(c.from));
        Kinds(kScientistId, c.opponent);
        // The user drives the fox pilot's walker here (the scientist's would
        // make 100 close); 120 apart: not close.
        walkers_[0].player.characterId = kFoxId;
        Place(0, {-45.0f, -170.0f, -20.0f});
        Place(1, {75.0f, -170.0f, -20.0f});
        FaceAway();
        walkers_[1].player.health = 10.0f;
        ActionButtons[0].actionHeld = c.threat ? 1 : 0;
        SetState(c.from, c.count, 40);
        for (int draw = 0; draw < 20; ++draw) {
            seed += 0x9E3779B9u;  // seeds spread over the range: first draws all over 0..1
            crt::srand(seed);
            SetState(c.from, c.count, 40);
            Run();
            EXPECT_EQ(w_->state, c.state);
            EXPECT_EQ(w_->count, 1) << "count 0 on entering, then the step's count";
            EXPECT_EQ(w_->timer, ExpectedRandom(seed, 0, c.a, c.b));
            EXPECT_GE(w_->timer, c.a);
            EXPECT_LT(w_->timer, c.b);
        }
    }
}

// ---------------------------------------------------------------------------
// The dome's specials

// From the low-health state: k = 1 arms level 2 ((0, 1, 0), state 10);
// k = 2 away from the centre arms level 3 ((0, 0, 1), state 11); k = 2 near
// the centre arms level 2 and heads for the far side (state 12, timer 240).
// Each sets player 1's special timer to 60 and plays the special voice: 2274
// for the fox pilot's walker, 2083 for the scientist's.
TEST_F(WalkerDuelTest, TheDomesSpecialsSetTheirLevelsTimerAndVoice) {
    struct Case {
        int8_t opponent;
        float heroHealth;
        float fromCentre;
        int8_t state;
        uint8_t flags[3];
        int16_t timer;
        int32_t voice;
    };
    const Case cases[] = {
        {kFoxId, 10.0f, 125.0f, kDomeSpecial2, {0, 1, 0}, -1, 2274},
        {kScientistId, 10.0f, 125.0f, kDomeSpecial2, {0, 1, 0}, -1, 2083},
        {kFoxId, 4.0f, 125.0f, kDomeSpecial3, {0, 0, 1}, -1, 2274},
        {kScientistId, 4.0f, 125.0f, kDomeSpecial3, {0, 0, 1}, -1, 2083},
        {kFoxId, 4.0f, 100.0f, kDomeFarSide, {0, 1, 0}, 240, 2274},
    };
    Start(kWalkerDuelDome);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.opponent) << " hero " << c.heroHealth << " at " << c.fromCentre);
        Kinds(kFoxId, c.opponent);
        const VxVector& ref = kWalkerDuelDome.reference;
        Place(1, {ref.x + c.fromCentre, ref.y, ref.z});
        Place(0, {ref.x - 100.0f, ref.y, ref.z});
        FaceAway();
        walkers_[1].player.health = 5.0f;  // below 6: the low-health state holds
        walkers_[0].player.health = c.heroHealth;
        ClearShared();
        SpecialReady[1][0] = 1;
        SetState(kDomePressOn, 61, 0);
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
        Run();
        EXPECT_EQ(w_->state, c.state);
        EXPECT_EQ(SpecialReady[1][0], c.flags[0]);
        EXPECT_EQ(SpecialReady[1][1], c.flags[1]);
        EXPECT_EQ(SpecialReady[1][2], c.flags[2]);
        EXPECT_EQ(SpecialCooldown[1], 60);
        if (c.timer >= 0) {
            EXPECT_EQ(w_->timer, c.timer);
        }
        EXPECT_EQ(LastVoiceRequested(), c.voice);
        EXPECT_EQ(SoundCallCount("PlayVoice"), 1);
    }
}

// Level 2 waits out the special timer, then presses action and evades; a hit
// taken while the level-2 flag is gone sends it back to aiming.
TEST_F(WalkerDuelTest, TheLevelTwoSpecialFiresWhenItsTimerHasRunOut) {
    Start(kWalkerDuelDome);
    walkers_[1].player.health = 10.0f;
    SpecialReady[1][1] = 1;
    SpecialCooldown[1] = 5;
    SetState(kDomeSpecial2, 0);
    Run();
    EXPECT_EQ(w_->state, kDomeSpecial2);
    EXPECT_EQ(ActionButtons[1].actionPressed, 0);
    SpecialCooldown[1] = 0;
    crt::srand(0x7777777u);
    Run();
    EXPECT_EQ(w_->state, kDomeEvade);
    EXPECT_EQ(ActionButtons[1].actionPressed, 1);
    EXPECT_EQ(ActionButtons[1].actionHeld, 1);
    EXPECT_EQ(w_->timer, ExpectedRandom(0x7777777u, 0, 180, 360));

    SetState(kDomeSpecial2, 0);
    SpecialReady[1][1] = 0;
    SpecialCooldown[1] = 30;
    objects_[1].spare = 4;
    Run();
    EXPECT_EQ(w_->state, kDomeAim);
}

// ---------------------------------------------------------------------------
// Refills

// The yard refills the opponent to 10.0 when player 0 is out, in sequence
// states 9, 12 and 13 and on frame 0; the dome to 12.0 on frame 0 or in
// sequence state 7 outside state 0. A reset frees the gauge, which is made
// again at once showing half the health; the state, count and message flag
// go back to 0. Otherwise nothing is refilled.
TEST_F(WalkerDuelTest, ResetsRefillTheOpponentAndHalveTheGauge) {
    struct Case {
        bool dome;
        bool heroOut;
        int16_t sequence;
        uint32_t frame;
        int8_t state;
        bool reset;
        float health;
    };
    const Case cases[] = {
        {false, true, 16, 5, kYardPause, true, 10.0f},   {false, false, 9, 5, kYardPause, true, 10.0f},
        {false, false, 12, 5, kYardPause, true, 10.0f},  {false, false, 13, 5, kYardPause, true, 10.0f},
        {false, false, 16, 0, kYardPause, true, 10.0f},  {false, false, 7, 5, kYardPause, false, 3.0f},
        {false, false, 16, 5, kYardPause, false, 3.0f},  {true, false, 7, 5, kDomeWaiting, true, 12.0f},
        {true, false, 16, 0, kDomeWaiting, true, 12.0f}, {true, false, 7, 5, kDomeWait, false, 3.0f},
        {true, false, 9, 5, kDomeWaiting, false, 3.0f},  {true, true, 16, 5, kDomeWaiting, false, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.dome ? "dome" : "yard") << " out " << c.heroOut << " sequence "
                                          << c.sequence << " frame " << c.frame);
        FreeAllTasks();
        SweepDeferredFree(1);
        Kinds(kScientistId, kFoxId);
        walkers_[1].player.health = 3.0f;
        Start(c.dome ? kWalkerDuelDome : kWalkerDuelYard);
        ASSERT_NE(task_->child, nullptr) << "the gauge is made with the task";
        Task* gauge = task_->child;
        walkers_[0].player.status = c.heroOut ? kPlayerStatusMissed : 0;
        SequenceState = c.sequence;
        StageFrameCounter = c.frame;
        SetState(c.state, 30, 2000);
        w_->messageFlag = 1;
        task_->exec(task_);
        EXPECT_EQ(Health(1), c.health);
        EXPECT_EQ(w_->gaugeValue, c.health * 0.5f);
        ASSERT_NE(task_->child, nullptr) << "a gauge shows while the opponent has health";
        if (c.reset) {
            EXPECT_NE(task_->child, gauge) << "the gauge was made again";
            EXPECT_EQ(w_->state, 0);
            EXPECT_EQ(w_->count, 0);
            EXPECT_EQ(w_->messageFlag, 0);
        } else {
            EXPECT_EQ(task_->child, gauge);
            EXPECT_EQ(w_->messageFlag, 1);
            EXPECT_EQ(w_->count, 31);
        }
    }
}

// ---------------------------------------------------------------------------
// Arena limits

// The yard's box x -175..205, y -340..-70, z -320..280 holds player 1: a
// coordinate outside is brought to the nearest edge, the others kept; inside
// nothing moves. Player 0 is never moved.
TEST_F(WalkerDuelTest, TheYardsBoxHoldsTheOpponent) {
    struct Case {
        VxVector at, expected;
    };
    const Case cases[] = {
        {{-200.0f, -100.0f, 0.0f}, {-175.0f, -100.0f, 0.0f}}, {{230.0f, -100.0f, 0.0f}, {205.0f, -100.0f, 0.0f}},
        {{0.0f, -400.0f, 0.0f}, {0.0f, -340.0f, 0.0f}},       {{0.0f, -20.0f, 0.0f}, {0.0f, -70.0f, 0.0f}},
        {{0.0f, -100.0f, -330.0f}, {0.0f, -100.0f, -320.0f}}, {{0.0f, -100.0f, 300.0f}, {0.0f, -100.0f, 280.0f}},
        {{300.0f, 0.0f, -500.0f}, {205.0f, -70.0f, -320.0f}}, {{-175.0f, -340.0f, 280.0f}, {-175.0f, -340.0f, 280.0f}},
        {{10.0f, -200.0f, 10.0f}, {10.0f, -200.0f, 10.0f}},
    };
    Start(kWalkerDuelYard);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        Place(0, {500.0f, -600.0f, 500.0f});
        Place(1, c.at);
        SetState(kYardIdle3, 0);
        Run();
        EXPECT_EQ(objects_[1].pos.x, c.expected.x);
        EXPECT_EQ(objects_[1].pos.y, c.expected.y);
        EXPECT_EQ(objects_[1].pos.z, c.expected.z);
        EXPECT_EQ(objects_[0].pos.y, -600.0f) << "the yard does not lift the user's walker";
    }
}

// The dome's ring: with y' = max(y, -50), an opponent 130 or more from the
// reference point (15, -50, -20) is put at radius 130 along its horizontal
// offset at height y', and its stick is turned a quarter turn that step;
// inside it is left alone. Straight above the reference point there is no
// offset: x and z stay.
TEST_F(WalkerDuelTest, TheDomesRingPutsTheOpponentAt130AndTurnsItsStick) {
    struct Case {
        VxVector at, expected;
        bool turned;
    };
    const float d = 130.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{155.0f, -50.0f, -20.0f}, {145.0f, -50.0f, -20.0f}, true},
        {{15.0f, -80.0f, 200.0f}, {15.0f, -50.0f, 110.0f}, true},
        {{115.0f, -60.0f, 80.0f}, {15.0f + d, -50.0f, -20.0f + d}, true},
        {{145.0f, -50.0f, -20.0f}, {145.0f, -50.0f, -20.0f}, true},  // exactly at the edge: again
        {{144.0f, -50.0f, -20.0f}, {144.0f, -50.0f, -20.0f}, false},
        {{65.0f, -50.0f, -20.0f}, {65.0f, -50.0f, -20.0f}, false},
        {{15.0f, 100.0f, -20.0f}, {15.0f, 100.0f, -20.0f}, true},  // no horizontal offset
    };
    Start(kWalkerDuelDome);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        Place(0, {-300.0f, 0.0f, -300.0f});
        Place(1, c.at);
        SetState(kDomeIdle4, 0);  // writes no stick
        AnalogInput[1].angle = 0x1200;
        AnalogInput[1].magnitude = 0.75f;
        Run();
        EXPECT_NEAR(objects_[1].pos.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(objects_[1].pos.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(objects_[1].pos.z, c.expected.z, 1e-3f);
        EXPECT_EQ(AnalogInput[1].angle, c.turned ? 0x5200 : 0x1200);
        EXPECT_EQ(AnalogInput[1].magnitude, 0.75f);
    }
}

// The dome lifts the user's walker below -50 to -50, x and z kept.
TEST_F(WalkerDuelTest, TheDomeLiftsTheHeroToMinusFifty) {
    struct Case {
        float y, expected;
    };
    const Case cases[] = {{-120.0f, -50.0f}, {-50.5f, -50.0f}, {-50.0f, -50.0f}, {-10.0f, -10.0f}};
    Start(kWalkerDuelDome);
    for (const Case& c : cases) {
        Place(0, {40.0f, c.y, -70.0f});
        SetState(kDomeIdle4, 0);
        Run();
        EXPECT_EQ(objects_[0].pos.x, 40.0f);
        EXPECT_EQ(objects_[0].pos.y, c.expected) << c.y;
        EXPECT_EQ(objects_[0].pos.z, -70.0f);
    }
}

// ---------------------------------------------------------------------------
// Taunts

// The fighters 50 apart: the yard's opponent goes round close range and
// circling, entering close range again and again. Each entry is a state
// change; the taunt plays only once 480 steps have passed since the last one
// (180 after the intro voice), by the ordered record of voice calls.
TEST_F(WalkerDuelTest, YardTauntsAreSilentInTheCooldownWhileTheStatesChange) {
    struct Case {
        int8_t opponent;
        int8_t variant;
        int32_t taunt;
    };
    const Case cases[] = {{kFoxId, 0, 2263}, {kFoxId, 62, 2262}, {kScientistId, 0, 2071}, {kScientistId, 61, 2070}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.opponent) << " variant " << int(c.variant));
        FreeAllTasks();
        SweepDeferredFree(1);
        Kinds(c.opponent == kFoxId ? kScientistId : kFoxId, c.opponent);
        walkers_[1].player.costume = c.variant;
        walkers_[1].player.health = 10.0f;
        Start(kWalkerDuelYard);
        Place(0, {0.0f, -170.0f, -20.0f});
        Place(1, {50.0f, -170.0f, -20.0f});
        crt::srand(1234);
        // The intro's voice at count 120.
        SetState(kYardIntro, 119, 360);
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
        Run();
        Run();
        ASSERT_EQ(SoundCallCount("PlayVoice"), 1);
        EXPECT_EQ(LastVoiceRequested(), c.opponent == kFoxId ? 2259 : 2067);
        const int introVoiceStep = 1;
        // Into the fight at once.
        SetState(kYardApproach, 1, 1000);
        std::vector<int> entries, voiced;
        size_t calls = SoundCallSequence().size();
        int lastVoice = introVoiceStep - 300;  // the intro's cooldown is 180, not 480
        int allowedFrom = introVoiceStep + 180;
        for (int step = 2; step < 3000; ++step) {
            const int8_t before = w_->state;
            // Both stay where they are.
            Place(0, {0.0f, -170.0f, -20.0f});
            Place(1, {50.0f, -170.0f, -20.0f});
            SetLastVoiceRequested(-1);
            Run();
            const auto& seq = SoundCallSequence();
            int played = 0;
            for (size_t i = calls; i < seq.size(); ++i) played += seq[i] == "PlayVoice";
            calls = seq.size();
            const bool entered = before != kYardClose && w_->state == kYardClose;
            if (entered) entries.push_back(step);
            if (played > 0) {
                voiced.push_back(step);
                ASSERT_TRUE(entered) << "a taunt only on entering close range, step " << step;
                ASSERT_EQ(played, 1);
                EXPECT_EQ(LastVoiceRequested(), c.taunt);
            }
            if (entered) {
                EXPECT_EQ(played > 0, step >= allowedFrom) << "step " << step << " last taunt " << lastVoice;
                if (played > 0) {
                    lastVoice = step;
                    allowedFrom = step + 480;
                }
            }
        }
        EXPECT_GE(voiced.size(), 2u);
        EXPECT_GT(entries.size(), voiced.size()) << "some entries were silent";
    }
}

// The cooldown's edges: a taunt plays on entering close range 480 steps after
// the last taunt and 180 after the intro voice, not one step sooner; the
// silent entry changes the state all the same.
TEST_F(WalkerDuelTest, TheTauntCooldownEndsAfter480StepsOr180AfterTheIntroVoice) {
    struct Case {
        bool afterIntro;
        int wait;  // steps from the voice's step to the entry
        bool voiced;
    };
    const Case cases[] = {{false, 479, false}, {false, 480, true}, {true, 179, false}, {true, 180, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.afterIntro ? "intro " : "taunt ") << c.wait);
        FreeAllTasks();
        SweepDeferredFree(1);
        Kinds(kFoxId, kScientistId);
        Start(kWalkerDuelYard);
        Place(0, {0.0f, -170.0f, -20.0f});
        Place(1, {50.0f, -170.0f, -20.0f});
        // The voice: the intro's at count 120, or a taunt on entering close range.
        if (c.afterIntro) SetState(kYardIntro, 120, 360);
        else SetState(kYardApproach, 1, 1000);
        ResetSoundCallRecord();
        Run();
        ASSERT_EQ(SoundCallCount("PlayVoice"), 1);
        // Waiting in the state that does nothing.
        SetState(kYardIdle3, 0);
        for (int i = 1; i < c.wait; ++i) Run();
        // The entry, `wait` steps after the voice's step.
        SetState(kYardApproach, 1, 1000);
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
        Run();
        EXPECT_EQ(w_->state, kYardClose);
        EXPECT_EQ(SoundCallCount("PlayVoice"), c.voiced ? 1 : 0);
        EXPECT_EQ(LastVoiceRequested(), c.voiced ? 2071 : -1);
    }
}

// ---------------------------------------------------------------------------
// The dome's aim choice

// In state 2 past 120 steps (no lock-on threat, no hit, out of reach): with
// health 8 or less every choice is the level-2 special, unless the opponent
// is in action 64 (circling, state 5) or 65 or its special timer runs (facing
// fire, state 6). At health 9 the choice is circling or facing fire, never
// the special.
TEST_F(WalkerDuelTest, AtHealthEightOrLessEachAimChoiceIsTheLevelTwoSpecial) {
    struct Case {
        float health;
        uint8_t action;
        uint8_t timer;
        std::vector<int8_t> states;  // the states the choice may give
    };
    const Case cases[] = {
        {8.0f, 0, 0, {kDomeSpecial2}},
        {7.0f, 0, 0, {kDomeSpecial2}},
        {6.0f, 0, 0, {kDomeSpecial2}},
        {8.0f, 64, 0, {kDomeCircle}},
        {7.0f, 65, 0, {kDomeFacingFire}},
        {8.0f, 0, 20, {kDomeFacingFire}},
        {9.0f, 0, 0, {kDomeCircle, kDomeFacingFire}},
        {10.0f, 0, 0, {kDomeCircle, kDomeFacingFire}},
    };
    Start(kWalkerDuelDome);
    Kinds(kFoxId, kScientistId);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "health " << c.health << " action " << int(c.action) << " timer " << int(c.timer));
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            const VxVector& ref = kWalkerDuelDome.reference;
            Place(0, {ref.x - 60.0f, ref.y, ref.z});
            Place(1, {ref.x + 60.0f, ref.y, ref.z});
            FaceAway();
            objects_[1].action = c.action;
            walkers_[1].player.health = c.health;
            ClearShared();
            SpecialCooldown[1] = c.timer;
            crt::srand(seed * 0x9E3779B9u);  // first draws spread over 0..1
            SetState(kDomeAim, 121);
            Run();
            bool allowed = false;
            for (int8_t s : c.states) allowed = allowed || w_->state == s;
            ASSERT_TRUE(allowed) << "seed " << seed << " gave state " << int(w_->state);
        }
    }
}

// ---------------------------------------------------------------------------
// Held steps

// While a mini event holds play, bit 1 of the freeze byte is set or the
// stage has ended, neither stage writes player 1's pad, moves its counters or
// holds the fighters in the arena.
TEST_F(WalkerDuelTest, HeldStepsWriteNothingAndCountNothing) {
    struct Case {
        uint8_t hold, freeze, ended;
    };
    const Case cases[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 3, 0}};
    for (const WalkerDuelStage* stage : {&kWalkerDuelYard, &kWalkerDuelDome}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (stage == &kWalkerDuelDome ? "dome" : "yard") << " hold " << int(c.hold) << " freeze "
                         << int(c.freeze) << " ended " << int(c.ended));
            FreeAllTasks();
            SweepDeferredFree(1);
            Start(*stage);
            Place(1, {400.0f, -500.0f, 400.0f});
            // Circling writes the stick every step.
            SetState(stage == &kWalkerDuelDome ? int8_t(kDomeCircle) : int8_t(kYardCircle), 5, 1000);
            w_->voiceCooldown = 9;
            PlayHoldFlag = c.hold;
            ObjectFreezeFlag = c.freeze;
            StageEnded = c.ended;
            AnalogInput[1] = {0x0123, 0.0f};
            for (int i = 0; i < 5; ++i) Run();
            EXPECT_EQ(AnalogInput[1].angle, 0x0123);
            EXPECT_EQ(AnalogInput[1].magnitude, 0.0f);
            EXPECT_EQ(w_->count, 5);
            EXPECT_EQ(w_->voiceCooldown, 9);
            EXPECT_EQ(objects_[1].pos.x, 400.0f);
            PlayHoldFlag = 0;
            ObjectFreezeFlag = 0;
            StageEnded = 0;
            Run();
            EXPECT_EQ(w_->count, 6);
            EXPECT_EQ(AnalogInput[1].magnitude, 1.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// The intro, retries and captions

// The messenger made at the end of the intro, if any: its message index (the
// scale's x) and its place.
Task* FindMessenger() {
    for (int level = 0; level < kTaskLevelCount - 2; ++level) {
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == "ObjectMessenger") return t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return nullptr;
}

// No messenger on the first attempt; retries 1, 2, 3 and later use indices 0,
// 1 and 2, plus 3 when the user drives the scientist's walker, 300 above the
// stage's reference point. The intro hands control to player 0, lifts the
// pause block and enters the stage's first fight state (yard 7, dome 8) with
// a timer of 240 to 360.
TEST_F(WalkerDuelTest, TheIntroEndsWithTheRetryMessageAndTheFirstFightState) {
    struct Case {
        bool dome;
        int16_t retries;
        int8_t hero;
        int index;  // -1: none
    };
    const Case cases[] = {
        {false, 0, kFoxId, -1},     {false, 1, kFoxId, 0},       {false, 2, kFoxId, 1},
        {false, 3, kFoxId, 2},      {false, 7, kScientistId, 5}, {true, 0, kScientistId, -1},
        {true, 1, kScientistId, 3}, {true, 2, kScientistId, 4},  {true, 4, kFoxId, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.dome ? "dome" : "yard") << " retries " << c.retries);
        FreeAllTasks();
        SweepDeferredFree(1);
        const WalkerDuelStage& stage = c.dome ? kWalkerDuelDome : kWalkerDuelYard;
        Kinds(c.hero, c.hero == kFoxId ? kScientistId : kFoxId);
        Start(stage);
        RetryCount = c.retries;
        SequenceState = 16;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        SetState(0, 0, 0);
        Run();
        EXPECT_EQ(w_->state, 1);
        EXPECT_EQ(w_->timer, c.dome ? 480 : 360);
        EXPECT_EQ(PlayerControlEnabled[0], 0);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        EXPECT_EQ(PauseLocked, 1);
        EXPECT_EQ(w_->cameraPoint.y, stage.reference.y + 14.0f);
        // Count from 1 (the wait's step counted): past the timer.
        while (w_->state == 1) {
            EXPECT_EQ(FindMessenger(), nullptr);
            Run();
        }
        EXPECT_EQ(w_->state, c.dome ? int8_t(kDomeWaiting) : int8_t(kYardPause));
        EXPECT_GE(w_->timer, 240);
        EXPECT_LT(w_->timer, 360);
        EXPECT_EQ(PlayerControlEnabled[0], 1);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        EXPECT_EQ(PauseLocked, 0);
        Task* m = FindMessenger();
        if (c.index < 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->objectWork->scale.x, float(c.index));
        EXPECT_EQ(m->objectWork->pos.x, stage.reference.x);
        EXPECT_EQ(m->objectWork->pos.z, stage.reference.z);
        EXPECT_NEAR(m->objectWork->pos.y, stage.reference.y + 300.0f, 5.0f);
        // One message an attempt.
        SetState(1, 1000, 360);
        Run();
        int messengers = 0;
        for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
            messengers += t->name != nullptr && std::string(t->name) == "ObjectMessenger";
            t = t->next == TaskLevelHeads[2] ? nullptr : t->next;
        }
        EXPECT_EQ(messengers, 1);
    }
}

// The caption lists: the stage's list for the opponent's id (6 the fox
// pilot's walker, 7 the scientist's) is filled from "TITLETEX_FERRIN" or
// "TITLETEX_GRIMBOLT" and shown when the intro begins (6 or 8 letters); any
// other id asks for no list and shows nothing. The list is released with the
// task.
VxTexlist* g_captionList = nullptr;
int g_captionAsked = -1;
VxTexlist* CaptionListFor(int32_t id) {
    g_captionAsked = id;
    return g_captionList;
}

TEST_F(WalkerDuelTest, CaptionsByTheOpponentsKind) {
    struct Case {
        int8_t opponent;
        int16_t letters;  // 0: none
        const char* archive;
    };
    const Case cases[] = {
        {kFoxId, 6, "TITLETEX_FERRIN"}, {kScientistId, 8, "TITLETEX_GRIMBOLT"}, {0, 0, nullptr}, {1, 0, nullptr}};
    lowtest::LowObject<VxTexlist> list;
    g_captionList = list.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opponent));
        FreeAllTasks();
        SweepDeferredFree(1);
        BossTitleTask = nullptr;
        g_captionAsked = -1;
        Kinds(kFoxId, c.opponent);
        task_ = CreateWalkerDuelControl(kWalkerDuelYard, &CaptionListFor);
        ASSERT_NE(task_, nullptr);
        w_ = WalkerDuelControlWorkOf(task_);
        if (c.archive != nullptr) {
            EXPECT_STREQ(WalkerCaptionArchive(c.opponent), c.archive);
            EXPECT_EQ(g_captionAsked, c.opponent);
            EXPECT_EQ(task_->destructor, &ReleaseWalkerCaptionTexture);
        } else {
            EXPECT_EQ(WalkerCaptionArchive(c.opponent), nullptr);
            EXPECT_EQ(g_captionAsked, -1);
            EXPECT_EQ(task_->destructor, nullptr);
        }
        SequenceState = 16;
        Run();
        if (c.letters == 0) {
            EXPECT_EQ(BossTitleTask, nullptr);
            continue;
        }
        ASSERT_NE(BossTitleTask, nullptr);
        ASSERT_NE(BossTitleRecord(), nullptr);
        EXPECT_EQ(BossTitleRecord()->count, c.letters);
        EXPECT_EQ(BossTitleRecord()->texlist.get(), list.get());
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    g_captionList = nullptr;
}

// The caption list, from the data module, is filled from the opponent's
// archive when the control is made (its letters' textures loaded) and emptied
// again when the task is freed; an opponent whose archive the tree lacks loads
// nothing and leaves nothing behind.
VxTexlist* g_walkerModuleCaption[2] = {};
VxTexlist* WalkerModuleCaption(int32_t id) {
    return id == kFoxId || id == kScientistId ? g_walkerModuleCaption[id - kFoxId] : nullptr;
}

TEST_F(WalkerDuelTest, TheCaptionListIsFilledFromItsArchiveAndReleasedWithTheTask) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    vxRenderState = &vxRenderStates[0];
    struct Case {
        int8_t opponent;
        int letters;
        const char* archive;
        const char* prefix;
    } const cases[] = {
        {kFoxId, 6, "TITLETEX_FERRIN", "walker_caption_f"},
        {kScientistId, 8, "TITLETEX_GRIMBOLT", "walker_caption_g"},
    };
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder module;
    std::vector<std::string> names[2];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < cases[k].letters; ++i) names[k].push_back(cases[k].prefix + std::to_string(i));
        module.Export(k == 0 ? "korvaleWalkerTestCaptionF" : "korvaleWalkerTestCaptionG",
                      fixture::AddTexlist(module, names[k]));
    }
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    g_walkerModuleCaption[0] = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("korvaleWalkerTestCaptionF"));
    g_walkerModuleCaption[1] = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("korvaleWalkerTestCaptionG"));
    ASSERT_NE(g_walkerModuleCaption[0], nullptr);
    ASSERT_NE(g_walkerModuleCaption[1], nullptr);
    for (int k = 0; k < 2; ++k) {
        std::vector<fixture::PackTexture> infos;
        std::vector<fixture::PackImage> images;
        for (size_t i = 0; i < names[k].size(); ++i) {
            fixture::PackTexture t;
            t.name = names[k][i];
            t.globalIndex = int32_t(kWalkerCaptionFirstIndex[k] + i);
            t.words = {0, 0, 0, 32, 32, 32, 0};
            infos.push_back(t);
            images.push_back(
                {names[k][i] + ".dds", fixture::DdsArgb8(32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu))});
        }
        tree.Write(std::string("resource/gd_PC/prs/") + cases[k].archive + ".pak",
                   fixture::TexturePack(cases[k].archive, infos, images));
    }
    const int32_t before = vxLoadedTextureCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        Kinds(kFoxId, c.opponent);
        task_ = CreateWalkerDuelControl(kWalkerDuelYard, &WalkerModuleCaption);
        ASSERT_NE(task_, nullptr);
        EXPECT_EQ(vxLoadedTextureCount - before, c.letters) << "the opponent's archive";
        FreeTask(task_);
        task_ = nullptr;
        SweepDeferredFree(1);
        EXPECT_EQ(vxLoadedTextureCount, before) << "released with the task";
    }
    // The scientist's archive gone from the tree: his list stays empty.
    std::filesystem::remove(tree.Root() + "/resource/gd_PC/prs/TITLETEX_GRIMBOLT.pak");
    QTX_FlushPathCache();
    Kinds(kFoxId, kScientistId);
    task_ = CreateWalkerDuelControl(kWalkerDuelDome, &WalkerModuleCaption);
    ASSERT_NE(task_, nullptr);
    EXPECT_EQ(vxLoadedTextureCount, before);
    FreeTask(task_);
    task_ = nullptr;
    SweepDeferredFree(1);
    EXPECT_EQ(vxLoadedTextureCount, before);
    g_walkerModuleCaption[0] = g_walkerModuleCaption[1] = nullptr;
    ReleaseDataModule();
}

// ---------------------------------------------------------------------------
// The yard without a walker

// Tasks of a level named so.
int TasksNamed(int level, const char* name) {
    int n = 0;
    Task* head = TaskLevelHeads[level];
    for (Task* t = head; t != nullptr;) {
        n += t->name != nullptr && std::string(t->name) == name;
        t = t->next == head ? nullptr : t->next;
    }
    return n;
}

class WalkerDuelOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 20;
        saved_ = PlayerCharacter[0];
        stageMode_ = StageModeTask;
        StageModeTask = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "StageModeStandIn");
        ASSERT_NE(StageModeTask, nullptr);
        StageModeTask->objectWork->pos = kStart;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        for (auto& pair : GroundEffectTasks) pair[0] = pair[1] = nullptr;
        StageModeTask = stageMode_;
        PlayerCharacter[0] = saved_;
        CurrentStage = 0;
    }
    static constexpr VxVector kStart{12.0f, -150.0f, 34.0f};
    int8_t saved_ = 0;
    Task* stageMode_ = nullptr;
};

// A user's character other than the two walkers brings no opponent, no
// control and no smoke, and the stage's camera target stays where the stage
// put it; the fox pilot's walker brings the scientist's walker with its
// control, both smoke tasks, and the target on the opponent raised by 18.
TEST_F(WalkerDuelOpeningTest, OnTheYardOnlyAWalkerBringsAnOpponent) {
    struct Case {
        int8_t character;
        bool opponent;
    };
    const Case cases[] = {{0, false}, {1, false}, {4, false}, {kFoxId, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        PlayerCharacter[0] = c.character;
        Task* control = LoadWalkerDuelOpponent(kWalkerDuelYard, nullptr, "stg20");
        WalkerDuelExec();
        WalkerDuelExec();
        const VxVector& target = StageModeTask->objectWork->pos;
        if (!c.opponent) {
            EXPECT_EQ(control, nullptr);
            EXPECT_EQ(PlayerTasks[1], nullptr);
            EXPECT_EQ(TasksNamed(0, "ControlFerrinWalker"), 0);
            EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
            EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][1], nullptr);
            EXPECT_EQ(target.x, kStart.x);
            EXPECT_EQ(target.y, kStart.y);
            EXPECT_EQ(target.z, kStart.z);
            continue;
        }
        ASSERT_NE(control, nullptr);
        ASSERT_NE(PlayerWorks[1], nullptr);
        EXPECT_EQ(PlayerWorks[1]->characterId, kScientistId);
        EXPECT_EQ(TasksNamed(0, "ControlFerrinWalker"), 1);
        EXPECT_EQ(WalkerDuelStageOf(control), &kWalkerDuelYard);
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][1], nullptr);
        EXPECT_EQ(target.x, PlayerObjectWorks[1]->pos.x);
        EXPECT_EQ(target.y, PlayerObjectWorks[1]->pos.y + 18.0f);
        EXPECT_EQ(target.z, PlayerObjectWorks[1]->pos.z);
    }
}

}  // namespace
