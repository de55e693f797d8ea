// The sprinters' duel control on bare player records: the ring's intro (the
// control bytes, the pause lock, the caption by kind, the voice on time), the
// gauge, the ring clamp, circling, the state tables of the ring and the
// course, the course's speed matching, hold, comeback and special, the retry
// messages and the captions by kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "support/level_tasks.h"
#include "support/player_slots.h"
#include "support/resource_tree.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

constexpr double kSprinterTurn = 65536.0;
constexpr double kSprinterTwoPi = 6.283185307179586;

// The bearing worked out in double precision: 0x4000 - trunc(atan2(dx, dz) in
// angle units), as a signed 16-bit angle.
int32_t SprinterBearing(double fx, double fz, double tx, double tz) {
    const double a = std::atan2(tx - fx, tz - fz) * kSprinterTurn / kSprinterTwoPi;
    return static_cast<int16_t>(0x4000 - static_cast<int32_t>(std::trunc(a)));
}
// The angle difference as a signed 16-bit value.
int32_t SprinterAngleGap(int32_t a, int32_t b) { return std::abs(static_cast<int16_t>(a - b)); }

// The two caption lists the stage would give, by kind.
VxTexName g_sprinterCaptionNames[2][6]{};
VxTexlist g_sprinterCaptionLists[2]{};
std::vector<int32_t> g_sprinterCaptionAsked;
VxTexlist* SprinterCaptionForKind(int32_t kind) {
    g_sprinterCaptionAsked.push_back(kind);
    if (kind != 0 && kind != 1) return nullptr;
    return &g_sprinterCaptionLists[kind];
}

class SprinterRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraResetLayers(0);
        aside_.Take(true, true);
        for (int p = 0; p < 2; ++p) {
            objects_[p] = ObjectWork{};
            works_[p] = PlayerWork{};
            velocities_[p] = PlayerVelocityWork{};
            works_[p].playerNumber = int8_t(p);
            works_[p].physics.runSpeed = 2.3f;
            works_[p].probes[0].floorHeight = kRingFloor;
            works_[p].health = 1.0f;
            objects_[p].flags = 1;
            PlayerObjectWorks[p] = &objects_[p];
            PlayerWorks[p] = &works_[p];
            PlayerVelocityWorks[p] = &velocities_[p];
            tasks_[p] = CreateTask(6, nullptr, p == 0 ? "HeroStandIn" : "OpponentStandIn");
            PlayerTasks[p] = tasks_[p];
        }
        // Player 0 the hero (kind 0), player 1 the rival (kind 1).
        works_[1].characterId = 1;
        works_[1].kind = 1;
        for (int k = 0; k < 2; ++k) {
            for (auto& n : g_sprinterCaptionNames[k]) n = VxTexName{};
            g_sprinterCaptionLists[k].textures = g_sprinterCaptionNames[k];
            g_sprinterCaptionLists[k].count = uint32_t(kSprinterCaptionLetters[k]);
        }
        g_sprinterCaptionAsked.clear();
        SequenceState = 0;
        StageFrameCounter = 1;
        RetryCount = 0;
        WorldFreeze = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
        PauseLocked = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        CurrentDeathZoneTask = nullptr;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        ClearPads();
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraResetLayers(0);
        aside_.Restore();
        SequenceState = 0;
        StageFrameCounter = 0;
        RetryCount = 0;
        PauseLocked = 0;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        CurrentDeathZoneTask = nullptr;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        ClearPads();
    }
    static void ClearPads() {
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }
    void Make(const SprinterDuelStage& stage) {
        control_ = CreateSprinterDuelControl(stage, &SprinterCaptionForKind);
        ASSERT_NE(control_, nullptr);
        c_ = DuelControlWorkOf(control_);
        ASSERT_NE(c_, nullptr);
    }
    // One step as the frame runs it: the pads cleared (player 1's input is
    // off), the control, the frame counter.
    void Step() {
        ClearPads();
        control_->exec(control_);
        ++StageFrameCounter;
    }
    // The opponent facing the hero (or away from him).
    void Face(bool towards) {
        objects_[1].ang.y = DuelSteerAngle(objects_[1].pos, objects_[0].pos) + (towards ? 0 : 0x8000);
    }
    // The fight state with its count and timer.
    void Put(int8_t state, int16_t count, int16_t timer = 1000) {
        c_->state = state;
        c_->count = count;
        c_->timer = timer;
    }

    sampletest::PlayerSlotsAside aside_;
    ObjectWork objects_[2]{};
    PlayerWork works_[2]{};
    PlayerVelocityWork velocities_[2]{};
    Task* tasks_[2]{};
    Task* control_ = nullptr;
    DuelControlWork* c_ = nullptr;
};

// ---------------------------------------------------------------------------
// The ring's intro and gauge

// The intro: it waits for the sequence to be in play; on the step it is,
// the control bytes of both players are cleared, pause is locked and the
// rival's caption (6 letters) shows. Counted from the first step run in
// state 1 (count 1 there, as the reset before it left count 0): the rival's
// voice 2212 on its 120th step only; on its 361st (count 361 > 360) player
// 0's byte is back, pause is free and circling begins with a timer of 240 to
// 359.
TEST_F(SprinterRecordsTest, TheRingIntroHoldsTheFightersShowsTheCaptionAndSpeaksOnTime) {
    objects_[0].pos = {0.0f, kRingFloor, -60.0f};
    objects_[1].pos = {0.0f, kRingFloor, 60.0f};
    Make(kSprinterDuelRing);
    EXPECT_STREQ(control_->name, "ControlKazrel_stg19");
    EXPECT_FLOAT_EQ(works_[1].health, 3.0f);
    for (int i = 0; i < 5; ++i) {
        Step();
        ASSERT_EQ(c_->state, kRingWait) << "waits for the sequence to be in play";
        ASSERT_EQ(PauseLocked, 0);
    }
    StageFrameCounter = 0;
    Step();  // frame 0: the reset
    ASSERT_EQ(c_->count, 0);
    SequenceState = 16;
    Step();
    EXPECT_EQ(c_->state, kRingIntro);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(PauseLocked, 1);
    ASSERT_NE(BossTitleTask, nullptr);
    ASSERT_NE(BossTitleRecord(), nullptr);
    EXPECT_EQ(BossTitleRecord()->count, 6);
    EXPECT_EQ(BossTitleRecord()->texlist.get(), &g_sprinterCaptionLists[1]);
    int voiceStep = -1, voices = 0;
    for (int step = 1; step <= 361; ++step) {
        ResetSoundCallRecord();
        Step();
        voices += SoundCallCount("PlayVoice");
        if (SoundCallCount("PlayVoice") > 0) {
            voiceStep = step;
            EXPECT_EQ(LastVoiceRequested(), 2212);
        }
        if (step < 361) {
            ASSERT_EQ(c_->state, kRingIntro) << step;
            ASSERT_EQ(PauseLocked, 1) << step;
            ASSERT_EQ(PlayerControlEnabled[0], 0) << step;
        }
    }
    EXPECT_EQ(voiceStep, 120);
    EXPECT_EQ(voices, 1);
    EXPECT_EQ(c_->state, kRingCircle);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    EXPECT_EQ(PlayerControlEnabled[1], 0);
    EXPECT_EQ(PauseLocked, 0);
    EXPECT_GE(c_->timer, 240);
    EXPECT_LT(c_->timer, 360);
    EXPECT_EQ(c_->messageFlag, 1);
}

// The hero as the opponent (kind 0): the 5-letter caption from the first
// list, and voice 2236.
TEST_F(SprinterRecordsTest, AHeroOpponentShowsItsOwnCaptionAndVoice) {
    works_[0].characterId = 1;
    works_[0].kind = 1;
    works_[1].characterId = 0;
    works_[1].kind = 0;
    Make(kSprinterDuelRing);
    ASSERT_EQ(g_sprinterCaptionAsked, std::vector<int32_t>{0});
    SequenceState = 16;
    Step();
    ASSERT_NE(BossTitleRecord(), nullptr);
    EXPECT_EQ(BossTitleRecord()->count, 5);
    EXPECT_EQ(BossTitleRecord()->texlist.get(), &g_sprinterCaptionLists[0]);
    EXPECT_EQ(BossTitleRecord()->glyphs[0].texture, kSprinterCaptionFirstIndex[0]);
    c_->count = 120;
    Step();
    EXPECT_EQ(LastVoiceRequested(), 2236);
}

// The gauge is the control's child while the opponent has health; once gone
// it is made again, but not at health 0, where player 0 follows the opponent.
TEST_F(SprinterRecordsTest, TheGaugeComesBackOnlyWhileTheOpponentHasHealth) {
    Make(kSprinterDuelRing);
    ASSERT_NE(control_->child, nullptr);
    EXPECT_EQ(control_->child->exec, &BossPowerGuageExec);
    FreeTask(control_->child);
    ASSERT_EQ(control_->child, nullptr);
    Step();
    ASSERT_NE(control_->child, nullptr) << "health 3: the gauge is made again";
    EXPECT_EQ(control_->child->exec, &BossPowerGuageExec);
    FreeTask(control_->child);
    works_[1].health = 0.0f;
    works_[0].follow = PlayerFollowBlock{};
    Step();
    EXPECT_EQ(control_->child, nullptr);
    EXPECT_EQ(works_[0].follow.target, tasks_[1]);
}

// ---------------------------------------------------------------------------
// The ring clamp

// Where the opponent ends (the reference point (0, -45, 0), radius 130,
// put back at 129 along its horizontal offset at height max(y, -45)).
TEST_F(SprinterRecordsTest, TheRingClampPutsTheOpponentBackAt129) {
    const float d = 129.0f / std::sqrt(2.0f);
    struct Case {
        VxVector at, expected;
    } const cases[] = {
        {{135.0f, -45.0f, 0.0f}, {129.0f, -45.0f, 0.0f}},    // the floor, beyond the edge
        {{0.0f, -45.0f, -130.0f}, {0.0f, -45.0f, -129.0f}},  // exactly at 130
        {{100.0f, -45.0f, 100.0f}, {d, -45.0f, d}},          // along the diagonal
        {{129.9f, -45.0f, 0.0f}, {129.9f, -45.0f, 0.0f}},    // inside: kept
        {{50.0f, -60.0f, 0.0f}, {50.0f, -45.0f, 0.0f}},      // inside, below the floor
        {{100.0f, 50.0f, 0.0f}, {129.0f, 50.0f, 0.0f}},      // above: 137.9 from the point
        {{150.0f, -80.0f, 0.0f}, {129.0f, -45.0f, 0.0f}},    // outside and below the floor
        {{0.0f, 200.0f, 0.0f}, {0.0f, 200.0f, 0.0f}},        // straight above: x, z kept
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.at.x << ", " << k.at.y << ", " << k.at.z);
        objects_[1].pos = k.at;
        KeepOpponentInRing();
        EXPECT_NEAR(objects_[1].pos.x, k.expected.x, 1e-4f);
        EXPECT_FLOAT_EQ(objects_[1].pos.y, k.expected.y);
        EXPECT_NEAR(objects_[1].pos.z, k.expected.z, 1e-4f);
        ASSERT_TRUE(std::isfinite(objects_[1].pos.x) && std::isfinite(objects_[1].pos.z));
    }
}

// Through the control's step: a floor opponent at 135 ends the step at 129 and
// stays there in the next steps.
TEST_F(SprinterRecordsTest, AFloorOpponentAt135EndsTheStepAt129AndStays) {
    Make(kSprinterDuelRing);
    objects_[0].pos = {-100.0f, kRingFloor, 0.0f};
    objects_[1].pos = {0.0f, kRingFloor, 135.0f};
    Put(kRingAttack, 0);
    objects_[1].flags = 0;  // airborne: the attack state waits
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_FLOAT_EQ(objects_[1].pos.x, 0.0f);
        EXPECT_FLOAT_EQ(objects_[1].pos.z, 129.0f) << i;
        EXPECT_FLOAT_EQ(objects_[1].pos.y, kRingFloor);
    }
}

// ---------------------------------------------------------------------------
// Circling

// Circling aims at (hero.x + 35 sin a, hero.z + 35 cos a), a = frame x 256;
// the stick takes the bearing with strength 1.
TEST_F(SprinterRecordsTest, CirclingSteersAtThePointThatTurnsAboutTheHero) {
    Make(kSprinterDuelRing);
    objects_[0].pos = {20.0f, kRingFloor, -10.0f};
    objects_[1].pos = {-70.0f, kRingFloor, 50.0f};
    Face(false);
    for (const uint32_t frame : {1u, 64u, 100u, 200u, 300u}) {
        SCOPED_TRACE(frame);
        Put(kRingCircle, 5, 1000);
        StageFrameCounter = frame;
        Step();
        const double a = double((frame * 256u) & 0xFFFFu) * kSprinterTwoPi / kSprinterTurn;
        const double ax = 20.0 + 35.0 * std::sin(a), az = -10.0 + 35.0 * std::cos(a);
        EXPECT_EQ(c_->state, kRingCircle);
        EXPECT_LE(SprinterAngleGap(AnalogInput[1].angle, SprinterBearing(-70.0, 50.0, ax, az)), 2);
        EXPECT_FLOAT_EQ(AnalogInput[1].magnitude, 1.0f);
    }
}

// ---------------------------------------------------------------------------
// The ring's states

// One step of a ring state: the state after it, the count after the step's
// own +1, and the jump bytes written.
TEST_F(SprinterRecordsTest, TheRingStatesFollowTheirTable) {
    Make(kSprinterDuelRing);
    struct Case {
        const char* what;
        int8_t state;
        int16_t count;
        uint8_t heroAction;
        bool facing;
        float apart;  // along z
        uint16_t oppFlags;
        float upward, oppY;
        int8_t next;
        int16_t countAfter;
        uint8_t jumpPressed, jumpHeld;
    } const cases[] = {
        {"chase, hero action 13 faced: jump attack", kRingChase, 10, 13, true, 60, 1, 0, -45, kRingJump, 1, 1, 1},
        {"chase, action 13 not faced", kRingChase, 10, 13, false, 60, 1, 0, -45, kRingChase, 11, 0, 0},
        {"chase again, action 4 faced within 20", kRingChaseAgain, 10, 4, true, 15, 1, 0, -45, kRingJump, 1, 1, 1},
        {"chase, action 4 faced at 25", kRingChase, 10, 4, true, 25, 1, 0, -45, kRingChase, 11, 0, 0},
        {"chase, action 66 faced", kRingChase, 10, 66, true, 60, 1, 0, -45, kRingJump, 1, 1, 1},
        {"jump, landed", kRingJump, 5, 0, true, 60, 1, 1, -45, kRingChaseAgain, 6, 0, 0},
        {"jump, count 1 on ground: not landed", kRingJump, 1, 0, true, 60, 1, 1, -45, kRingJump, 2, 0, 1},
        {"jump, at the top 40 over the ground", kRingJump, 5, 0, true, 60, 0, 0, -5, kRingSecondJump, 1, 0, 1},
        {"jump, at the top 30 over: not high enough", kRingJump, 5, 0, true, 60, 0, 0, -15, kRingJump, 6, 0, 1},
        {"second jump, at the top", kRingSecondJump, 5, 0, true, 60, 0, 0, -5, kRingAttack, 1, 1, 1},
        {"second jump, landed", kRingSecondJump, 5, 0, true, 60, 2, 0, -45, kRingChaseAgain, 6, 0, 0},
        {"attack, landed", kRingAttack, 9, 0, true, 60, 1, 0, -45, kRingRecovery, 1, 0, 0},
        {"recovery, count 61", kRingRecovery, 61, 0, false, 60, 1, 0, -45, kRingChase, 1, 0, 0},
        {"recovery, count 60", kRingRecovery, 60, 0, false, 60, 1, 0, -45, kRingRecovery, 61, 0, 0},
        {"recovery, opening", kRingRecovery, 30, 13, true, 60, 1, 0, -45, kRingJump, 1, 1, 1},
        {"circling past its timer", kRingCircle, 101, 0, false, 60, 1, 0, -45, kRingChase, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        objects_[0].pos = {0.0f, kRingFloor, 0.0f};
        objects_[0].action = k.heroAction;
        objects_[1].pos = {0.0f, k.oppY, k.apart};
        objects_[1].flags = k.oppFlags;
        works_[1].localSpeed = {0.0f, k.upward, 0.0f};
        Face(k.facing);
        Put(k.state, k.count, 100);
        Step();
        EXPECT_EQ(c_->state, k.next);
        EXPECT_EQ(c_->count, k.countAfter);
        EXPECT_EQ(ActionButtons[1].aPressed, k.jumpPressed);
        EXPECT_EQ(ActionButtons[1].aHeld, k.jumpHeld);
    }
}

// The chase steers only while the hero's contact bits are both clear; past
// 60 steps a draw below 0.2 gives the jump attack, else a jump into circling
// with a timer Random(120, 480) of the next draw.
TEST_F(SprinterRecordsTest, TheChaseSteersAndThenChoosesByTheDraw) {
    Make(kSprinterDuelRing);
    objects_[0].pos = {30.0f, kRingFloor, 40.0f};
    objects_[1].pos = {0.0f, kRingFloor, 0.0f};
    Face(false);
    objects_[0].flags = 0;
    Put(kRingChase, 3);
    Step();
    EXPECT_EQ(AnalogInput[1].angle, SprinterBearing(0, 0, 30, 40));
    EXPECT_FLOAT_EQ(AnalogInput[1].magnitude, 1.0f);
    objects_[0].flags = 1;
    Put(kRingChase, 3);
    Step();
    EXPECT_FLOAT_EQ(AnalogInput[1].magnitude, 0.0f) << "the hero on the ground: the stick is not written";
    // Seeds whose first draw falls each side of 0.2.
    int jumps = 0, circles = 0;
    for (uint32_t i = 1; i <= 40; ++i) {
        const uint32_t seed = i * 2654435761u;
        crt::srand(seed);
        const float r = float(crt::rand()) / 32768.0f;
        const float r2 = float(crt::rand()) / 32768.0f;
        crt::srand(seed);
        Put(kRingChase, 61);
        Step();
        if (r < 0.2f) {
            ++jumps;
            EXPECT_EQ(c_->state, kRingJump) << seed;
        } else {
            ++circles;
            EXPECT_EQ(c_->state, kRingCircle) << seed;
            EXPECT_EQ(c_->timer, int16_t(std::trunc(r2 * 360.0f + 120.0f))) << seed;
        }
        EXPECT_EQ(ActionButtons[1].aPressed, 1);
    }
    EXPECT_GT(jumps, 0);
    EXPECT_GT(circles, 0);
}

// A fighter out of play puts the ring into its out state, which writes nothing.
TEST_F(SprinterRecordsTest, AFighterOutOfPlayStopsTheRing) {
    Make(kSprinterDuelRing);
    objects_[0].pos = {30.0f, kRingFloor, 40.0f};
    objects_[0].flags = 0;
    for (int player : {0, 1}) {
        works_[0].status = works_[1].status = 0;
        works_[player].status = 0x4000;
        Put(kRingChase, 3);
        Step();
        EXPECT_EQ(c_->state, kRingOut) << player;
        EXPECT_FLOAT_EQ(AnalogInput[1].magnitude, 0.0f);
        Step();
        EXPECT_EQ(c_->state, kRingOut);
    }
    // The restart of the sequence resets it (sequence 7, state neither 0 nor 1).
    SequenceState = 7;
    works_[1].health = 0.5f;
    Step();
    EXPECT_EQ(c_->state, kRingWait);
    EXPECT_EQ(c_->count, 0);
    EXPECT_FLOAT_EQ(works_[1].health, 3.0f);
}

// ---------------------------------------------------------------------------
// Retries and captions

// The retry message: none on the first attempt; index 0, 1, 2 for the first,
// second and later retries, + 3 when player 0 is the stage's named character;
// 300 above the reference point; once an attempt.
TEST_F(SprinterRecordsTest, RetriesMakeTheMessageOfTheirCount) {
    struct Case {
        const SprinterDuelStage* stage;
        int16_t retries;
        int8_t heroCharacter;
        int expected;  // -1 none
        float y;
    } const cases[] = {
        {&kSprinterDuelRing, 0, 0, -1, 255.0f},  {&kSprinterDuelRing, 1, 0, 0, 255.0f},
        {&kSprinterDuelRing, 2, 0, 1, 255.0f},   {&kSprinterDuelRing, 3, 0, 2, 255.0f},
        {&kSprinterDuelRing, 7, 0, 2, 255.0f},   {&kSprinterDuelRing, 1, 1, 3, 255.0f},
        {&kSprinterDuelRing, 3, 1, 5, 255.0f},   {&kSprinterDuelCourse, 2, 1, 1, 300.0f},
        {&kSprinterDuelCourse, 2, 0, 4, 300.0f}, {&kSprinterDuelCourse, 0, 0, -1, 300.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.stage->taskName << " retries " << k.retries << " hero "
                                        << int(k.heroCharacter));
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) PlayerTasks[p] = tasks_[p] = CreateTask(6, nullptr, "StandIn");
        works_[0].characterId = k.heroCharacter;
        RetryCount = k.retries;
        SequenceState = 16;
        Make(*k.stage);
        Put(kRingIntro, 361, 360);
        Step();
        ASSERT_NE(c_->state, kRingIntro);
        const std::vector<Task*> messengers = stagetest::Tasks(2, "ObjectMessenger");
        if (k.expected < 0) {
            EXPECT_TRUE(messengers.empty());
        } else {
            ASSERT_EQ(messengers.size(), 1u);
            EXPECT_FLOAT_EQ(messengers[0]->objectWork->scale.x, float(k.expected));
            EXPECT_FLOAT_EQ(messengers[0]->objectWork->pos.x, 0.0f);
            EXPECT_NEAR(messengers[0]->objectWork->pos.y, k.y, 5.0f);
        }
        EXPECT_EQ(c_->messageFlag, 1);
        // A second intro end in the same attempt makes none.
        Put(kRingIntro, 361, 360);
        Step();
        EXPECT_EQ(stagetest::Tasks(2, "ObjectMessenger").size(), messengers.size());
    }
}

// Captions by kind: kinds 0 and 1 ask the stage for their list and keep the
// release as the destructor; another kind asks for none and shows none.
TEST_F(SprinterRecordsTest, CaptionsComeByTheOpponentsKind) {
    EXPECT_STREQ(SprinterCaptionArchive(0), "TITLETEX_VANTU");
    EXPECT_STREQ(SprinterCaptionArchive(1), "TITLETEX_KAZREL");
    for (const int8_t kind : {int8_t(0), int8_t(1), int8_t(6)}) {
        SCOPED_TRACE(int(kind));
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) PlayerTasks[p] = tasks_[p] = CreateTask(6, nullptr, "StandIn");
        g_sprinterCaptionAsked.clear();
        works_[1].kind = kind;
        Make(kSprinterDuelCourse);
        EXPECT_STREQ(control_->name, "ControlKazrel");
        EXPECT_FLOAT_EQ(works_[1].health, 5.0f);
        SequenceState = 16;
        Step();
        if (kind == 6) {
            EXPECT_TRUE(g_sprinterCaptionAsked.empty());
            EXPECT_EQ(BossTitleTask, nullptr);
            EXPECT_EQ(control_->destructor, nullptr);
        } else {
            EXPECT_EQ(g_sprinterCaptionAsked, std::vector<int32_t>{kind});
            ASSERT_NE(BossTitleRecord(), nullptr);
            EXPECT_EQ(BossTitleRecord()->count, kSprinterCaptionLetters[kind]);
            EXPECT_EQ(BossTitleRecord()->texlist.get(), &g_sprinterCaptionLists[kind]);
            EXPECT_EQ(control_->destructor, &ReleaseDuelCaptionTexture);
        }
    }
}

// The caption list in the data module is filled from the archive of the
// opponent's kind when the control is made, and released with the task; an
// opponent of the other kind asks for its own archive, which this tree lacks.
VxTexlist* g_sprinterModuleCaption = nullptr;
VxTexlist* SprinterModuleCaption(int32_t) { return g_sprinterModuleCaption; }

TEST_F(SprinterRecordsTest, TheCaptionListIsFilledFromItsArchiveAndReleasedWithTheTask) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    vxRenderState = &vxRenderStates[0];
    testtree::ResourceTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < kSprinterCaptionLetters[1]; ++i) names.push_back("sprinter_caption_k" + std::to_string(i));
    fixture::PeDataModuleBuilder module;
    module.Export("korvaleSprinterTestCaption", fixture::AddTexlist(module, names));
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    std::vector<fixture::PackTexture> infos;
    std::vector<fixture::PackImage> images;
    for (size_t i = 0; i < names.size(); ++i) {
        fixture::PackTexture t;
        t.name = names[i];
        t.globalIndex = int32_t(kSprinterCaptionFirstIndex[1] + i);
        t.words = {0, 0, 0, 32, 32, 32, 0};
        infos.push_back(t);
        images.push_back({names[i] + ".dds", fixture::DdsArgb8(32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu))});
    }
    tree.Write("resource/gd_PC/prs/TITLETEX_KAZREL.pak", fixture::TexturePack("TITLETEX_KAZREL", infos, images));
    g_sprinterModuleCaption = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("korvaleSprinterTestCaption"));
    ASSERT_NE(g_sprinterModuleCaption, nullptr);
    const int32_t before = vxLoadedTextureCount;
    control_ = CreateSprinterDuelControl(kSprinterDuelRing, &SprinterModuleCaption);
    ASSERT_NE(control_, nullptr);
    EXPECT_EQ(vxLoadedTextureCount - before, kSprinterCaptionLetters[1]) << "the rival's archive";
    FreeTask(control_);
    control_ = nullptr;
    EXPECT_EQ(vxLoadedTextureCount, before) << "released with the task";
    // The hero as the opponent: "TITLETEX_VANTU", not in this tree.
    works_[1].kind = 0;
    control_ = CreateSprinterDuelControl(kSprinterDuelRing, &SprinterModuleCaption);
    ASSERT_NE(control_, nullptr);
    EXPECT_EQ(vxLoadedTextureCount, before);
    FreeTask(control_);
    control_ = nullptr;
    g_sprinterModuleCaption = nullptr;
    ReleaseDataModule();
}

// A caption list the program owns (as the stages keep theirs) is released with
// the task too: the loaded texture count is back where it started, for the
// first play and for a retry that makes the control again.
VxTexName g_sprinterOwnCaptionNames[16]{};
VxTexlist g_sprinterOwnCaption{g_sprinterOwnCaptionNames, 16};
VxTexlist* SprinterOwnCaption(int32_t) { return &g_sprinterOwnCaption; }

TEST_F(SprinterRecordsTest, AProgramOwnedCaptionListIsReleasedWithTheTask) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    vxRenderState = &vxRenderStates[0];
    testtree::ResourceTree tree;
    std::vector<fixture::PackTexture> infos;
    std::vector<fixture::PackImage> images;
    for (int i = 0; i < kSprinterCaptionLetters[1]; ++i) {
        fixture::PackTexture t;
        t.name = "sprinter_own_caption_k" + std::to_string(i);
        t.globalIndex = int32_t(kSprinterCaptionFirstIndex[1] + i);
        t.words = {0, 0, 0, 32, 32, 32, 0};
        infos.push_back(t);
        images.push_back({t.name + ".dds", fixture::DdsArgb8(32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFFu))});
    }
    tree.Write("resource/gd_PC/prs/TITLETEX_KAZREL.pak", fixture::TexturePack("TITLETEX_KAZREL", infos, images));
    const int32_t before = vxLoadedTextureCount;
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play);
        for (auto& n : g_sprinterOwnCaptionNames) n = VxTexName{};
        control_ = CreateSprinterDuelControl(kSprinterDuelRing, &SprinterOwnCaption);
        ASSERT_NE(control_, nullptr);
        EXPECT_EQ(vxLoadedTextureCount - before, kSprinterCaptionLetters[1]) << "the rival's archive";
        FreeTask(control_);
        control_ = nullptr;
        EXPECT_EQ(vxLoadedTextureCount, before) << "released with the task";
    }
}

// ---------------------------------------------------------------------------
// The course

class SprinterCourseTest : public SprinterRecordsTest {
protected:
    void SetUp() override {
        SprinterRecordsTest::SetUp();
        for (int p = 0; p < 2; ++p) works_[p].probes[0].floorHeight = 0.0f;
        Make(kSprinterDuelCourse);
        SequenceState = 16;
        objects_[0].pos = {1000.0f, 0.0f, 0.0f};
    }
};

// The brake by health while running beside 45 or more ahead (both faster than
// 2.3): 0.96 at full health, then 0.972, 0.985, 0.999; under 45 ahead 1.007.
TEST_F(SprinterCourseTest, RunningBesideBrakesHarderWithMoreHealth) {
    struct Case {
        float health, ahead, factor;
    } const cases[] = {{5.0f, 100.0f, 0.96f}, {4.0f, 100.0f, 0.96f}, {3.5f, 100.0f, 0.972f}, {3.0f, 60.0f, 0.972f},
                       {2.5f, 60.0f, 0.985f}, {1.5f, 60.0f, 0.999f}, {5.0f, 44.0f, 1.007f},  {5.0f, 45.0f, 0.96f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.health << " " << k.ahead);
        works_[1].health = k.health;
        works_[0].localSpeed = {5.0f, 0.0f, 0.0f};
        works_[1].localSpeed = {4.0f, 0.25f, 0.0f};
        objects_[1].pos = {1000.0f + k.ahead, 0.0f, 0.0f};
        objects_[0].action = 10;
        Face(false);
        Put(kCourseBeside, 5, 100);
        Step();
        EXPECT_EQ(c_->state, kCourseBeside);
        EXPECT_FLOAT_EQ(works_[1].localSpeed.x, 4.0f * k.factor);
        EXPECT_FLOAT_EQ(works_[1].localSpeed.y, 0.25f);
        EXPECT_EQ(AnalogInput[1].angle, 0);
        EXPECT_FLOAT_EQ(AnalogInput[1].magnitude, 1.0f);
    }
    // Not matched while the hero runs no faster than his threshold.
    works_[0].localSpeed = {2.3f, 0.0f, 0.0f};
    works_[1].localSpeed = {4.0f, 0.0f, 0.0f};
    Put(kCourseBeside, 5, 100);
    Step();
    EXPECT_FLOAT_EQ(works_[1].localSpeed.x, 4.0f);
}

// The chase: behind by more than 10 it steers at the hero and speeds up by
// 1.005; more than 60 ahead it runs straight and brakes by the health's
// factor; past 60 steps without an opening it runs beside.
TEST_F(SprinterCourseTest, TheChaseSteersFromBehindAndMatchesFromAhead) {
    works_[0].localSpeed = {5.0f, 0.0f, 0.0f};
    works_[1].localSpeed = {4.0f, 0.0f, 0.0f};
    objects_[1].pos = {970.0f, 0.0f, 20.0f};
    Face(false);
    objects_[0].action = 10;
    Put(kCourseChase, 5);
    Step();
    EXPECT_EQ(AnalogInput[1].angle, SprinterBearing(970, 20, 1000, 0));
    EXPECT_FLOAT_EQ(works_[1].localSpeed.x, 4.0f * 1.005f);
    works_[1].localSpeed = {4.0f, 0.0f, 0.0f};
    objects_[1].pos = {1100.0f, 0.0f, 0.0f};
    Put(kCourseChaseAgain, 5);
    Step();
    EXPECT_EQ(AnalogInput[1].angle, 0);
    EXPECT_FLOAT_EQ(works_[1].localSpeed.x, 4.0f * 0.96f);
    // Count past 60 without an opening: running beside, timer from 60 to 179.
    Put(kCourseChase, 61);
    Step();
    EXPECT_EQ(c_->state, kCourseBeside);
    EXPECT_GE(c_->timer, 60);
    EXPECT_LT(c_->timer, 180);
}

// The course's openings: the counter (action 13 faced, or the opponent slower
// than its threshold), the high action, the close test by health.
TEST_F(SprinterCourseTest, TheCourseOpeningsGiveTheJumpAttackOrTheLeap) {
    struct Case {
        const char* what;
        int8_t state;
        uint8_t heroAction;
        bool facing;
        float apart, oppSpeed, health;
        int8_t next;
    } const cases[] = {
        {"chase, counter faced", kCourseChase, 13, true, 100, 4, 5, kCourseJump},
        {"chase, counter slow", kCourseChase, 13, false, 100, 1, 5, kCourseJump},
        {"chase, 13 fast not faced", kCourseChase, 13, false, 100, 4, 5, kCourseChase},
        {"chase, high action faced", kCourseChase, 62, true, 100, 4, 5, kCourseJump},
        {"chase, close at health 3", kCourseChase, 0, true, 100, 4, 3, kCourseLeap},
        {"chase, close at health 3.5: none", kCourseChase, 0, true, 100, 4, 3.5f, kCourseChase},
        {"chase, close within 19 not faced", kCourseChase, 3, false, 18, 4, 2, kCourseLeap},
        {"beside, counter", kCourseBeside, 13, true, 100, 4, 5, kCourseJump},
        {"beside, close at health 2", kCourseBeside, 1, true, 100, 4, 2, kCourseLeap},
        {"beside, close at health 2.5: none", kCourseBeside, 1, true, 100, 4, 2.5f, kCourseBeside},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        objects_[0].action = k.heroAction;
        works_[0].localSpeed = {5.0f, 0.0f, 0.0f};
        works_[1].localSpeed = {k.oppSpeed, 0.0f, 0.0f};
        works_[1].health = k.health;
        objects_[1].pos = {1000.0f + k.apart, 0.0f, 0.0f};
        Face(k.facing);
        Put(k.state, 5, 100);
        Step();
        EXPECT_EQ(c_->state, k.next);
        EXPECT_EQ(ActionButtons[1].aPressed, k.next == k.state ? 0 : 1);
    }
}

// The run-in: while the sequence is 7 (or in the wait and intro) both run
// along +x at 6 with the stick at angle 0, strength 1; a fight state becomes
// held (11), and held becomes the chase once the sequence is not 7.
TEST_F(SprinterCourseTest, TheRunInHoldsBothRunningAlongX) {
    objects_[1].pos = {1020.0f, 0.0f, 0.0f};
    Put(kCourseBeside, 5);
    SequenceState = 7;
    control_->exec(control_);
    EXPECT_EQ(c_->state, kCourseWait) << "held, then the restart's reset";
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(AnalogInput[p].angle, 0);
        EXPECT_FLOAT_EQ(AnalogInput[p].magnitude, 1.0f);
        EXPECT_FLOAT_EQ(works_[p].localSpeed.x, 6.0f);
    }
    SequenceState = 16;
    Put(kCourseHeld, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseChase);
}

// The fall: below -50 (or 150 behind) the opponent's speed is zeroed, the
// fall voice plays; it is held 450 ahead at -800 and put back on the course
// 450 ahead of the hero at height 20 on its 330th step.
TEST_F(SprinterCourseTest, AFallenOpponentIsBack450AheadAfter330Steps) {
    objects_[1].pos = {1100.0f, -51.0f, 30.0f};
    works_[1].localSpeed = {3.0f, -2.0f, 0.0f};
    Put(kCourseBeside, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseFallen);
    EXPECT_EQ(c_->count, 1);
    EXPECT_EQ(LastVoiceRequested(), 2230);
    for (int step = 1; step < 330; ++step) {
        objects_[0].pos.x += 6.0f;
        Step();
        ASSERT_EQ(c_->state, kCourseFallen) << step;
        if (step != 60 && step < 300) {
            ASSERT_FLOAT_EQ(objects_[1].pos.x, objects_[0].pos.x + 450.0f) << step;
            ASSERT_FLOAT_EQ(objects_[1].pos.y, -800.0f) << step;
        }
    }
    objects_[0].pos.x += 6.0f;
    Step();
    EXPECT_EQ(c_->state, kCourseChase);
    EXPECT_FLOAT_EQ(objects_[1].pos.x, objects_[0].pos.x + 450.0f);
    EXPECT_FLOAT_EQ(objects_[1].pos.y, 20.0f);
    EXPECT_FLOAT_EQ(objects_[1].pos.z, 0.0f);
    // Lagging 150 behind is a fall too; the out state is spared.
    objects_[1].pos = {objects_[0].pos.x - 151.0f, 0.0f, 0.0f};
    Put(kCourseChase, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseFallen);
    works_[0].status = 0x4000;
    Put(kCourseChase, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseOut);
}

// The special: far enough ahead, the hero in play and no miss handled: level
// (0, 1, 0), timer 60, voice 2216; then the action press at count 120 (the
// level timer still running), state 8 with timer 180.
TEST_F(SprinterCourseTest, TheSpecialIsArmedAheadAndFiredWhenItsWaitEnds) {
    Task* zone = CreateTask(6, nullptr, "DeathZoneStandIn");
    objects_[0].action = 10;
    Face(false);
    works_[1].health = 5.0f;
    objects_[1].pos = {1000.0f + 241.0f, 0.0f, 0.0f};  // 340 - 20 x 5 = 240
    Put(kCourseBeside, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseBeside) << "no death-zone task: no special";
    CurrentDeathZoneTask = zone;
    Put(kCourseBeside, 5);
    Step();
    ASSERT_EQ(c_->state, kCourseSpecial);
    EXPECT_EQ(SpecialReady[1][0], 0);
    EXPECT_EQ(SpecialReady[1][1], 1);
    EXPECT_EQ(SpecialReady[1][2], 0);
    EXPECT_EQ(SpecialCooldown[1], 60);
    EXPECT_EQ(LastVoiceRequested(), 2216);
    for (int step = 1; step < 120; ++step) {
        Step();
        ASSERT_EQ(c_->state, kCourseSpecial) << step;
        ASSERT_EQ(ActionButtons[1].actionPressed, 0) << step;
    }
    Step();
    EXPECT_EQ(c_->state, kCourseAfterSpecial);
    EXPECT_EQ(ActionButtons[1].actionPressed, 1);
    EXPECT_EQ(c_->timer, 180);
    // At 240 ahead it is not far enough.
    objects_[1].pos.x = 1240.0f;
    Put(kCourseBeside, 5);
    Step();
    EXPECT_EQ(c_->state, kCourseBeside);
}

// The course's intro: on count 120 the interruptible voices are stopped and
// the rival's voice 2224 plays; each step both follow each other at (0, 8, 0);
// in its last 20 steps the two-point view of the hero and the pair point is
// pushed.
TEST_F(SprinterCourseTest, TheCourseIntroSpeaksFollowsAndTurnsToThePairView) {
    objects_[1].pos = {1020.0f, 0.0f, 0.0f};
    Put(kCourseIntro, 120, 360);
    CameraVKRunning = nullptr;
    Step();
    EXPECT_EQ(LastVoiceRequested(), 2224);
    EXPECT_EQ(SoundCallSequence().back(), "PlayVoice");
    EXPECT_EQ(works_[1].follow.target, tasks_[0]);
    EXPECT_EQ(works_[0].follow.target, tasks_[1]);
    EXPECT_FLOAT_EQ(works_[0].follow.offset.y, 8.0f);
    EXPECT_EQ(works_[0].follow.frames, 3);
    EXPECT_EQ(CameraVKRunning, nullptr) << "not yet in the last 20 steps";
    Put(kCourseIntro, 341, 360);
    Step();
    ASSERT_NE(CameraVKRunning, nullptr);
    EXPECT_EQ(CameraVKRunning->pointA, &objects_[0].pos);
    EXPECT_EQ(CameraVKRunning->pointB, &c_->pairPoint);
    EXPECT_FLOAT_EQ(CameraVKRunning->factor, 0.5f);
    EXPECT_EQ(c_->state, kCourseIntro);
}

// The strip and the pair point: |z| >= 50 is put at +-50; the pair point moves
// towards (hero.x + 80, 0, 0) by at most 8, 3, 2 while the opponent is more
// than 80 away, and is the opponent's position otherwise.
TEST_F(SprinterCourseTest, TheStripAndThePairPoint) {
    for (const float z : {60.0f, -70.0f, 50.0f, 49.5f}) {
        objects_[1].pos = {1000.0f, 0.0f, z};
        KeepOpponentOnCourse();
        EXPECT_FLOAT_EQ(objects_[1].pos.z, std::fabs(z) >= 50.0f ? std::copysign(50.0f, z) : z) << z;
    }
    objects_[1].pos = {1200.0f, 0.0f, 0.0f};
    c_->pairPoint = {1000.0f, 10.0f, 10.0f};
    UpdatePairCameraPoint(c_);
    EXPECT_FLOAT_EQ(c_->pairPoint.x, 1008.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.y, 7.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.z, 8.0f);
    c_->pairPoint = {1078.0f, 1.0f, -1.0f};
    UpdatePairCameraPoint(c_);
    EXPECT_FLOAT_EQ(c_->pairPoint.x, 1080.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.y, 0.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.z, 0.0f);
    objects_[1].pos = {1050.0f, 5.0f, 3.0f};
    UpdatePairCameraPoint(c_);
    EXPECT_FLOAT_EQ(c_->pairPoint.x, 1050.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.y, 5.0f);
    EXPECT_FLOAT_EQ(c_->pairPoint.z, 3.0f);
}

}  // namespace
