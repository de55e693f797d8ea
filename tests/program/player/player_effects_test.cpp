// Player sub-effects: the head and eyes following a target within their
// limits and back to neutral when the target goes, the after-image's twenty
// frames, the water splash (also of a water death zone), the delayed and looped
// sounds, the stage-clear pose and its end, the two-player start poses with
// their release of both players, the idle voices, the flute's fades and its
// notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "support/land_scene.h"

namespace {

class PlayerEffectsTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        SequenceState = 0;
        TimeStopOwner = 0;
        PoseEffectActive = 0;
        SessionLogicSteps = 600;
        VersusStartCountdown = 0;
        PlayerSplashHook = nullptr;
        PlayerBubbleHook = nullptr;
        splashes_.clear();
        ResetSoundCallRecord();
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        TwoPlayerMode = 0;
        StageEnded = 0;
        SequenceState = 0;
        TimeStopOwner = 0;
        PoseEffectActive = 0;
        HideObjectsMode = 0;
        PlayerSplashHook = nullptr;
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    static void Player(int p, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        if (PlayerTasks[p] == nullptr) ASSERT_NE(LoadTestCharacter(p, 0, "VantuExec"), nullptr);
        PlayerObjectWorks[p]->pos = {x, y, z};
    }
    struct Splash {
        VxVector position;
        float size, speed;
    };
    static void RecordSplash(const VxVector* position, int32_t zero, float size, float speed) {
        EXPECT_EQ(zero, 0);
        splashes_.push_back({*position, size, speed});
    }
    static std::vector<Splash> splashes_;
};
std::vector<PlayerEffectsTest::Splash> PlayerEffectsTest::splashes_;

// ---------------------------------------------------------------------------
// Look-at

TEST_F(PlayerEffectsTest, HeadFollowsATargetWithinItsLimitsAndTheEyesTakeTheRest) {
    struct Case {
        int8_t characterId;
        int32_t eye1, eye2;
    };
    // A target square to the side is 16384 away from straight ahead: the head
    // stops at 8192, the eyes take the other 8192 within their own limits.
    const Case cases[] = {{0, 6912, 512}, {2, 3072, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.characterId));
        Player(0);
        PlayerWork* work = PlayerWorks[0];
        work->characterId = c.characterId;
        VxObject head{}, eye1{}, eye2{};
        head.ang[0] = 100;
        head.ang[2] = 200;
        eye1.ang[1] = 300;
        eye2.ang[1] = 400;
        head.flags = eye1.flags = eye2.flags = 0x3;
        ASSERT_EQ(StartPlayerLookAt(0, &head, &eye1, &eye2), 1);
        EXPECT_EQ(head.flags & 0x2u, 0u);

        Task* target = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "target");
        ASSERT_NE(target, nullptr);
        const VxVector& at = PlayerObjectWorks[0]->pos;
        target->objectWork->pos = {at.x, at.y, at.z + 100000.0f};  // far: the pitch stays small
        SetPlayerFollowTarget(work, target, nullptr, -1);
        ExecChildTasks(PlayerTasks[0]);
        EXPECT_EQ(head.ang[0], (100 - 8192) & 0xFFFF);
        EXPECT_NEAR(head.ang[2], 200, 16);
        EXPECT_EQ(eye1.ang[1], 300 + c.eye1);
        EXPECT_EQ(eye2.ang[1], 400 + c.eye2);

        // The target being freed: the head is back at rest in the same frame.
        PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = PlayerObjectWorks[0]->ang.y;
        target->exec = &FreeTask;
        ExecChildTasks(PlayerTasks[0]);
        EXPECT_EQ(work->follow.mode, 0);
        EXPECT_EQ(head.ang[0], 100);
        EXPECT_EQ(head.ang[2], 200);
        EXPECT_EQ(eye1.ang[1], 300);
        EXPECT_EQ(eye2.ang[1], 400);
        FreeAllTasks();
        ReleasePlayerWork(0);
    }
}

TEST_F(PlayerEffectsTest, FollowFramesRunOutAndNeutralTurnsTheHeadTowardTheSteering) {
    Player(0);
    PlayerWork* work = PlayerWorks[0];
    VxObject head{};
    ASSERT_EQ(StartPlayerLookAt(0, &head, nullptr, nullptr), 1);
    // Mode 3: fixed angles (yaw 1000, pitch 500) for two frames.
    work->follow.mode = 3;
    work->follow.frames = 2;
    work->follow.offset = {1000.0f, 500.0f, 0.0f};
    PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = PlayerObjectWorks[0]->ang.y + 3000;
    for (int frame = 0; frame < 2; ++frame) {
        ExecChildTasks(PlayerTasks[0]);
        EXPECT_EQ(head.ang[0], -1000 & 0xFFFF) << frame;
        EXPECT_EQ(head.ang[2], 500) << frame;
    }
    // Frames at 0: neutral, the head turned by the steering (limited to 8192).
    ExecChildTasks(PlayerTasks[0]);
    EXPECT_EQ(work->follow.mode, 0);
    EXPECT_EQ(head.ang[0], -3000 & 0xFFFF);
    EXPECT_EQ(head.ang[2], 0);
    PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = PlayerObjectWorks[0]->ang.y - 20000;
    ExecChildTasks(PlayerTasks[0]);
    EXPECT_EQ(head.ang[0], 8192);

    // Freed with the player's task: the nodes are forgotten.
    FreeTask(PlayerTasks[0]);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---------------------------------------------------------------------------
// After-image

TEST_F(PlayerEffectsTest, AfterImageLivesTwentyFrames) {
    ObjectWork body{};
    PlayerObjectWorks[0] = &body;
    VxObject model{};
    Task* task = StartPlayerDrawMotionWithAlphaReducing(&model, nullptr, 0, 0.0f, 0);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "ExecutePlayerDrawMotionWithAlphaReducing");
    const auto* after = reinterpret_cast<const AfterImageWork*>(task->userWork);
    EXPECT_FLOAT_EQ(after->alphaOffset, -0.2f);
    int frames = 0;
    while (TaskLevelHeads[1] != nullptr && frames < 100) {
        ExecTaskLevel(1);
        ++frames;
        if (frames == 1) EXPECT_FLOAT_EQ(after->alphaOffset, -0.24f);
    }
    EXPECT_EQ(frames, 20);

    // Without the player's ObjectWork it goes at once.
    ASSERT_NE(StartPlayerDrawMotionWithAlphaReducing(&model, nullptr, 0, 0.0f, 0), nullptr);
    PlayerObjectWorks[0] = nullptr;
    ExecTaskLevel(1);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---------------------------------------------------------------------------
// Water

TEST_F(PlayerEffectsTest, SplashSizeBySpeedHeightAndCharacter) {
    Player(0, 0.0f, 20.0f, 0.0f);
    PlayerWork* work = PlayerWorks[0];
    work->probes[0].floorHeight = 0.0f;
    PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0.0f, -4.0f, 3.0f};
    PlayerSplashHook = &RecordSplash;
    struct Case {
        int8_t characterId;
        float speed, height;
        bool splash;
        float size;
    };
    const Case cases[] = {
        {0, 2.0f, 20.0f, true, 20.0f}, {2, 2.0f, 20.0f, true, 0.8f}, {3, 2.0f, 20.0f, true, 2.0f},
        {6, 2.0f, 20.0f, true, 3.0f},  {7, 2.0f, 20.0f, true, 3.0f}, {0, 2.0f, 8.0f, true, 0.0f},  // within 8
        {0, 1.0f, 20.0f, false, 0.0f},                                                             // too slow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.characterId));
        splashes_.clear();
        ResetSoundCallRecord();
        work->characterId = c.characterId;
        work->localSpeed = {c.speed, 0.0f, 0.0f};
        PlayerObjectWorks[0]->pos.y = c.height;
        const VxVector at = {1.0f, 2.0f, 3.0f};
        SplashPlayerIntoWater(&at, 0);
        ASSERT_EQ(splashes_.size(), c.splash ? 1u : 0u);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), c.splash ? 1 : 0);
        if (!c.splash) continue;
        EXPECT_FLOAT_EQ(splashes_[0].size, c.size);
        EXPECT_FLOAT_EQ(splashes_[0].speed, 2.5f);  // half of |(0, -4, 3)|
        EXPECT_FLOAT_EQ(splashes_[0].position.z, 3.0f);
    }
    // No hook: nothing, not even the sound.
    PlayerSplashHook = nullptr;
    ResetSoundCallRecord();
    work->localSpeed = {3.0f, 0.0f, 0.0f};
    const VxVector at = {0.0f, 0.0f, 0.0f};
    SplashPlayerIntoWater(&at, 0);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
}

TEST_F(PlayerEffectsTest, WaterDeathZoneSplashesWhereThePlayerIs) {
    fixture::LandTableSpec spec;
    spec.models = {landtest::FlatQuad(-100, 100, -100, 100, 30)};
    spec.entries = {landtest::Entry({0, 30, 0}, 150, kLandSolid, 0)};
    spec.visibleCount = 0;
    LandTable* table = LoadTable(spec);
    ASSERT_NE(table, nullptr);
    DeathZoneEntry zones[2] = {{kDeathZoneWater | 0xFF, table->entries[0].object}, {0, nullptr}};
    ASSERT_EQ(KillPlayerFallingDownStage(zones), 1);
    Player(0, 10.0f, 20.0f, -5.0f);
    PlayerWorks[0]->localSpeed = {0.0f, -3.0f, 0.0f};
    PlayerSplashHook = &RecordSplash;
    ExecTaskLevel(0);
    ASSERT_EQ(splashes_.size(), 1u);
    EXPECT_FLOAT_EQ(splashes_[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(splashes_[0].position.z, -5.0f);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);
}

// ---------------------------------------------------------------------------
// Sounds

TEST_F(PlayerEffectsTest, DelayedSoundPlaysOnItsFrameAndLoopSoundLastsWhileTheAction) {
    ASSERT_NE(PlaySoundEffectDelayed(0x1234, 20), nullptr);
    int frames = 0;
    while (SoundCallCount("PlaySoundEffect") == 0 && frames < 100) {
        ExecTaskLevel(3);
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);

    ObjectWork body{};
    body.action = 12;
    PlayerObjectWorks[1] = &body;
    ASSERT_NE(StartPlayerActionLoopSound(0x2000, 1, 12), nullptr);
    for (int frame = 0; frame < 5; ++frame) ExecTaskLevel(3);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectTimedAt"), 5);
    body.action = 13;
    ExecTaskLevel(3);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectTimedAt"), 5);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    PlayerObjectWorks[1] = nullptr;
}

// ---------------------------------------------------------------------------
// The thrown Pomu

TEST_F(PlayerEffectsTest, PomuFollowsTheHandWhileActionFortyThreeAndCallsOnItsThirtyFirstFrame) {
    Player(0);
    PlayerObjectWorks[0]->action = kPomunadeAction;
    PlayerWorks[0]->kind = 4;
    PlayerWorks[0]->draw.nodes[kPlayerHandNode] = {1.0f, 2.0f, 3.0f};
    Task* pomu = StartPomunade(0);
    ASSERT_NE(pomu, nullptr);
    EXPECT_STREQ(pomu->name, "PomunadeExec");
    ASSERT_NE(pomu->objectWork->collision, nullptr);
    EXPECT_EQ(pomu->objectWork->collision->shapeCount, 1);
    EXPECT_EQ(pomu->objectWork->collision->shapes[0].form, kShapeCylinder);
    EXPECT_FLOAT_EQ(pomu->objectWork->collision->shapes[0].centre.y, -3.0f);
    for (int frame = 1; frame <= 31; ++frame) {
        ExecTaskLevel(2);
        EXPECT_EQ(LastVoiceRequested(), frame == 31 ? 1242 : -1) << frame;
    }
    EXPECT_FLOAT_EQ(pomu->objectWork->pos.z, 3.0f);
    PlayerObjectWorks[0]->action = 1;
    ExecTaskLevel(2);
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
    const int32_t voices[7] = {1517, 1516, 1729, 1726, 1242, 1243, -1};
    for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(PomunadeVoice(kind), voices[kind]) << kind;
}

// ---------------------------------------------------------------------------
// Stage-clear pose

TEST_F(PlayerEffectsTest, StageClearPoseStopsTheStageUntilThePlayerMovesOn) {
    Player(1);
    HideObjectsMode = 2;
    Task* pose = StartPlayerPoseEffect(1, 77);
    ASSERT_NE(pose, nullptr);
    EXPECT_STREQ(pose->name, "PoseEffectMan");
    EXPECT_EQ(TimeStopOwner, 2);
    EXPECT_EQ(PoseEffectActive, 1);
    EXPECT_EQ(HideObjectsMode, 1);
    EXPECT_EQ(PlayerObjectWorks[1]->action, kPlayerActionScriptedPose);
    EXPECT_EQ(PlayerWorks[1]->motion.requested, 77);
    for (int frame = 0; frame < 30; ++frame) ExecTaskLevel(0);
    EXPECT_EQ(reinterpret_cast<const float*>(pose->userWork->data)[2], 30.0f);
    EXPECT_EQ(TimeStopOwner, 2);

    // The motion controller moved on from the pose motion: released with 15;
    // only the first viewport's hiding bit is cleared.
    HideObjectsMode = 3;
    PlayerWorks[1]->motion.previous = 77;
    PlayerWorks[1]->motion.current = 78;
    ExecTaskLevel(0);
    EXPECT_EQ(TaskLevelHeads[0], nullptr);
    EXPECT_EQ(TimeStopOwner, 0);
    EXPECT_EQ(PoseEffectActive, 0);
    EXPECT_EQ(HideObjectsMode, 2);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 15);
    EXPECT_NE(PlayerObjectWorks[1]->flags & kPlayerFlagActionRequest, 0);

    // After a clear no pose starts; a clear during one ends it, the pose flag
    // left as it is.
    StageEnded = 1;
    EXPECT_EQ(StartPlayerPoseEffect(1, 77), nullptr);
    StageEnded = 0;
    ASSERT_NE(StartPlayerPoseEffect(1, 77), nullptr);
    StageEnded = 1;
    ExecTaskLevel(0);
    EXPECT_EQ(TaskLevelHeads[0], nullptr);
    EXPECT_EQ(TimeStopOwner, 0);
    EXPECT_EQ(PoseEffectActive, 1);
}

TEST_F(PlayerEffectsTest, PoseStartedInTheFirstSecondEndsAtOnce) {
    Player(0);
    struct Case {
        uint32_t steps;
        bool endsAtOnce;
    };
    for (const Case& c : {Case{0, true}, Case{59, true}, Case{60, false}}) {
        SCOPED_TRACE(c.steps);
        SessionLogicSteps = c.steps;
        ASSERT_NE(StartPlayerPoseEffect(0, 60), nullptr);
        ExecTaskLevel(0);
        EXPECT_EQ(TaskLevelHeads[0] == nullptr, c.endsAtOnce);
        // What the start set stays as it is.
        EXPECT_EQ(TimeStopOwner, 1);
        EXPECT_EQ(PoseEffectActive, 1);
        EXPECT_EQ(PlayerObjectWorks[0]->action, kPlayerActionScriptedPose);
        FreeAllTasks();
        Player(0);
    }
}

// ---------------------------------------------------------------------------
// Two-player start poses

TEST_F(PlayerEffectsTest, VersusStartReleasesBothPlayers242FramesAfterItsFirstStateChange) {
    TwoPlayerMode = 1;
    CurrentStage = 39;
    Player(0);
    Player(1);
    PlayerObjectWorks[0]->spare = 50;
    PlayerObjectWorks[1]->nextAction = 9;
    Task* show = StartVersusStartPose();
    ASSERT_NE(show, nullptr);
    EXPECT_STREQ(show->name, "PoseEffect2PStartMan");
    EXPECT_EQ(StartTwoPlayerPoseEffect(), show);  // the old name, one at a time
    EXPECT_EQ(TimeStopOwner, 1);
    EXPECT_EQ(PoseEffectActive, 1);
    EXPECT_EQ(PlayerObjectWorks[0]->spare, 0);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
    EXPECT_EQ(PlayerWorks[0]->motion.requested, 120);  // kind 0's start pose

    // Outside the play state only the actions are held.
    for (int frame = 0; frame < 10; ++frame) {
        PlayerObjectWorks[1]->action = 3;
        ExecTaskLevel(0);
        EXPECT_EQ(PlayerObjectWorks[1]->action, kPlayerActionScriptedPose);
        EXPECT_EQ(PoseEffect2PPhase, -1);
    }
    SequenceState = 16;
    ExecTaskLevel(0);  // the first state change
    EXPECT_EQ(PoseEffect2PPhase, 0);
    EXPECT_EQ(VersusStartCountdown, 244);
    bool sawCue = false;
    int frames = 0;
    while (TaskLevelHeads[0] != nullptr && TaskLevelHeads[0]->exec == &PoseEffect2PStartMan && frames < 1000) {
        ExecTaskLevel(0);
        ++frames;
        if (PoseEffect2PPhase == 0 && PoseEffect2PFrame == 74) sawCue = true;  // stage 39's music cue
        if (frames == 121) {
            EXPECT_EQ(PoseEffect2PPhase, 1);
            EXPECT_EQ(TimeStopOwner, 2);
        }
        if (frames < 242) {
            EXPECT_EQ(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0) << frames;
        }
    }
    EXPECT_EQ(frames, 242);
    EXPECT_TRUE(sawCue);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(PlayerObjectWorks[p]->nextAction, 15) << p;
        EXPECT_NE(PlayerObjectWorks[p]->flags & kPlayerFlagActionRequest, 0) << p;
    }
    EXPECT_EQ(TimeStopOwner, 0);
    EXPECT_EQ(PoseEffectActive, 0);
    EXPECT_EQ(PoseEffect2PPhase, -1);
    EXPECT_EQ(StartVersusStartPose() != nullptr, true);  // a new show may start again
}

TEST_F(PlayerEffectsTest, VersusStartOnlyInVersusPlayUpToStageSixtyAndLongerWithTheSprinter) {
    Player(0);
    Player(1);
    TwoPlayerMode = 0;
    CurrentStage = 39;
    EXPECT_EQ(StartVersusStartPose(), nullptr);
    TwoPlayerMode = 1;
    CurrentStage = 61;
    EXPECT_EQ(StartVersusStartPose(), nullptr);
    CurrentStage = 60;
    PlayerWorks[1]->kind = 8;
    ASSERT_NE(StartVersusStartPose(), nullptr);
    SequenceState = 16;
    ExecTaskLevel(0);
    EXPECT_EQ(VersusStartCountdown, 304);
}

TEST_F(PlayerEffectsTest, VersusPoseVoices) {
    struct Case {
        int32_t kind, other, coin, voice;
    };
    const Case cases[] = {
        {0, -1, 0, 1527}, {0, 0, 0, 1533}, {0, 1, 0, 1535},  {5, 5, 1, 1259},  {7, 6, 0, 1648},  {8, -1, 1, 2663},
        {8, 0, 0, 2668},  {8, 8, 1, 2669}, {15, 3, 0, 2725}, {15, 3, 1, 2726}, {12, 0, 0, 2715}, {16, -1, 0, 2689},
        {2, -1, 0, -1},   {3, 0, 0, -1},   {9, 0, 0, -1},    {10, 0, 0, -1},   {11, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersusPoseVoice(c.kind, c.other, c.coin), c.voice) << c.kind << " " << c.other << " " << c.coin;
    const int32_t motions[17] = {120, 184, 16, 16, 137, 180, 188, 137, 120, 16, 16, 120, 184, 188, 188, 137, 180};
    for (int kind = 0; kind < 17; ++kind) EXPECT_EQ(VersusStartPoseMotion(kind), motions[kind]) << kind;
    EXPECT_EQ(VersusStartPoseMotion(17), -1);
}

// ---------------------------------------------------------------------------
// Idle voice

TEST_F(PlayerEffectsTest, IdleVoiceByKindOrByStage) {
    Player(0);
    PlayerWork* work = PlayerWorks[0];
    work->kind = 4;
    CurrentStage = 7;
    SessionLogicSteps = 1001;
    for (int round = 0; round < 40; ++round) {
        const uint32_t seed = 77u + uint32_t(round);
        crt::srand(seed);
        const float r = static_cast<float>(crt::rand()) / 32768.0f;
        crt::srand(seed);
        const int32_t parity = round & 1;
        int32_t expected;
        if (r > 0.5f) {
            expected = parity != 0 ? 1465 : 1459;
        } else {
            const long long pick = static_cast<long long>(r * 1001.0f);
            expected = (pick & 1) != 0 ? 1480 : 1481;
        }
        EXPECT_EQ(PlayIdleVoice(work, parity), expected) << round;
        EXPECT_EQ(LastVoiceRequested(), expected);
    }
    // Nobody speaks in versus play, for player 1, on stage 90 or while time stops.
    TwoPlayerMode = 1;
    EXPECT_EQ(PlayIdleVoice(work, 0), -1);
    TwoPlayerMode = 0;
    CurrentStage = 90;
    EXPECT_EQ(PlayIdleVoice(work, 0), -1);
    CurrentStage = 7;
    TimeStopOwner = 1;
    EXPECT_EQ(PlayIdleVoice(work, 0), -1);
    TimeStopOwner = 0;
    work->playerNumber = 1;
    EXPECT_EQ(PlayIdleVoice(work, 0), -1);
    work->playerNumber = 0;
    // The scientist has no stage rows: half the time no voice.
    work->kind = 3;
    crt::srand(5);
    const float r = static_cast<float>(crt::rand()) / 32768.0f;
    crt::srand(5);
    EXPECT_EQ(PlayIdleVoice(work, 0), r > 0.5f ? 1458 : -1);
}

// ---------------------------------------------------------------------------
// Flute and notes

TEST_F(PlayerEffectsTest, FluteFadesInAndOutAndEndsWithItsMotion) {
    struct Case {
        float frame, count, alpha;
    };
    const Case cases[] = {{0, 60, 0.0f},  {2.5f, 60, 0.5f}, {5, 60, 1.0f},
                          {54, 60, 1.0f}, {55, 60, 0.8f},   {59, 60, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FluteAlpha(c.frame, c.count), c.alpha) << c.frame;

    Player(0);
    PlayerWork* work = PlayerWorks[0];
    work->motion.requested = kFluteMotion;
    Task* flute = StartPlayerFlute(0);
    ASSERT_NE(flute, nullptr);
    EXPECT_EQ(StartPlayerFlute(0), flute);
    ExecTaskLevel(4);
    EXPECT_EQ(TaskLevelHeads[4], flute);
    work->motion.requested = 3;
    work->motion.current = kFluteMotion;
    ExecTaskLevel(4);
    EXPECT_EQ(TaskLevelHeads[4], flute);
    work->motion.current = 3;
    ExecTaskLevel(4);
    EXPECT_EQ(TaskLevelHeads[4], nullptr);
}

TEST_F(PlayerEffectsTest, AFluteModelMissingFromTheDataRunsWithoutItAndSaysSoOnce) {
    struct Sink {
        static void Take(const char* text, void* context) {
            if (std::strstr(text, "korvaleFlute2") != nullptr) ++*static_cast<int*>(context);
        }
    };
    int said = 0;
    win::SetDebugOutputSink(&Sink::Take, &said);
    Player(0);
    PlayerWorks[0]->characterId = 7;  // the scientist walker's flute
    PlayerWorks[0]->motion.requested = kFluteMotion;
    for (int round = 0; round < 2; ++round) {
        Task* flute = StartPlayerFlute(0);
        ASSERT_NE(flute, nullptr);
        ExecTaskLevel(4);
        EXPECT_EQ(TaskLevelHeads[4], flute);
        FreeTask(flute);
    }
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(said, 1);
}

TEST_F(PlayerEffectsTest, NoteRisesAgainstGravityGrowsAndFadesAfterTwoSeconds) {
    const VxVector at = {0.0f, 10.0f, 0.0f}, along = {1.0f, 0.0f, 0.0f};
    Task* note = StartFluteNote(&at, &along);
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(note->name, "psExecuteNote");
    int frames = 0;
    while (TaskLevelHeads[4] != nullptr && frames < 1000) {
        ExecTaskLevel(4);
        ++frames;
    }
    // 120 frames, then 25 steps of 0.04 from 0 to -1.
    EXPECT_EQ(frames, 145);
}

}  // namespace
