// The story pursuit: the intro roll ending on its 122nd frame; the limit of
// 3,600; check gates from a set file of three (7.9 seconds adding 420 frames
// once, effect 25 on the sound layer's channels, one checkpoint, the banner
// and the voices of both course types, the follow-ups 240 frames on and none
// past the third gate); the end of the course bringing the vehicle 2,000 ahead
// (at most 4,000) and the catch under 100; the time over with its voice and
// the restart or end 180 frames later; and the missions' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_story.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "support/dynamic_land.h"
#include "support/level_tasks.h"
#include "support/object_kernel_hooks.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

SeEntry gStorySoundRows[64] = {};
SeTable gStorySoundTable = {64, gStorySoundRows};
int32_t gStoryLives = 1;
int32_t StoryTestLives(int32_t) { return gStoryLives; }

// A straight course of `n` nodes along +x, 100 apart, lanes at z -30 to 30.
std::vector<KartPathNode> StraightNodes(int n) {
    std::vector<KartPathNode> nodes(size_t(n), KartPathNode{});
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < 4; ++l) {
            nodes[size_t(i)].lane[l][0] = 100.0f * float(i);
            nodes[size_t(i)].lane[l][1] = -30.0f + 20.0f * float(l);
        }
    return nodes;
}

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        InitSound();
        for (SeEntry& e : gStorySoundRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[0];
        SoundEffectTables[0] = &gStorySoundTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.story = 1;
        KartMode.courseType = 0;
        KartRace = KartRaceGlobals{};
        KartRace.timeLimit = kKartStoryTimeLimit;
        std::memset(&KartPads, 0, sizeof(KartPads));
        savedPath_ = KartCoursePath;
        nodes_ = StraightNodes(100);
        KartCoursePath = KartCourse{nodes_.data(), int32_t(nodes_.size()), 1, -1000000.0f};
        ClearKartHistories();
        PlayInterruptCode = 0;
        MissionNumber = 0;
        LiveCounters.rings[0] = 0;
        savedLives_ = GameHooks.playerLives;
        GameHooks.playerLives = StoryTestLives;
        gStoryLives = 1;
        SetLastVoiceRequested(-1);
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = savedTable_;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartMode.firstExec = 1;
        KartRace = KartRaceGlobals{};
        KartCoursePath = savedPath_;
        PlayInterruptCode = 0;
        MissionNumber = 0;
        GameHooks.playerLives = savedLives_;
        hooks_.Restore();
    }
    static int Sounding(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    // The story's kart (kind 0, slot 0) on the road at `at`.
    Task* Kart(VxVector at = {0, 6, 0}) {
        const KartSpawn spawn = {1, 0, 0, at, {0, 0, 0}};
        Task* kart = CreateKart(&spawn);
        KartMode.karts[0] = kart;
        KartRace.playerKarts[0] = kart;
        return kart;
    }
    // One frame of the level-2 tasks, then the collision pass.
    void Frame() {
        scene_.Update();
        ExecTaskLevel(2);
        CollisionPass();
        SweepDeferredFree(1);
    }

    dynland::Scene scene_;
    std::vector<KartPathNode> nodes_;
    KartCourse savedPath_{};
    const SeTable* savedTable_ = nullptr;
    int32_t (*savedLives_)(int32_t) = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(StoryTest, TheIntroRollsTheKartBackAndEndsOnItsHundredAndTwentySecondFrame) {
    ASSERT_TRUE(scene_.Add({dynland::Floor(-200, 200, -3000, 200, 0)}));
    Task* kart = Kart({0, 6, -100});
    ASSERT_NE(kart, nullptr);
    StartStoryIntro();
    for (int frame = 1; frame <= 122; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(KartMode.storyIntro, 1);
        scene_.Update();
        cartExecuter(kart);
        // Ten units a frame along -z, never steered nor boosted.
        EXPECT_NEAR(kart->objectWork->pos.z, -100.0f - 10.0f * float(frame), 0.01f);
        EXPECT_EQ(KartWorkOf(kart)->yawOffset, 0);
        EXPECT_EQ(KartWorkOf(kart)->boostTimer, 0);
    }
    EXPECT_EQ(KartMode.storyIntro, 0);
    EXPECT_EQ(KartWorkOf(kart)->state, kKartDrive);
    // A second run starts its own intro from frame 0.
    StartStoryIntro();
    EXPECT_EQ(KartStoryIntroFrames, 0);
}

TEST_F(StoryTest, TheRaceManagerStartsTheLimitAt3600) {
    KartRace.timeLimit = 0;
    ASSERT_NE(CreateRaceManager(), nullptr);
    EXPECT_EQ(KartRace.timeLimit, 3600);
}

// Three gates of "setCartFerrin.bin" placed 1,000 apart along +x: each is
// passed once by the kart driving through it.
TEST_F(StoryTest, ThreeGatesAddTheirWholeSecondsOnceWithEffect25AndTheirVoices) {
    struct Case {
        int32_t courseType;
        int16_t voices[3];
        int16_t followUp;  // of the second gate, 240 frames later
    } const cases[] = {{0, {1794, 1795, 1797}, 1796}, {1, {1801, 1802, 1804}, 1803}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courseType);
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        StopAllSoundEffects();
        KartMode.courseType = c.courseType;
        KartRace.timeLimit = 3600;
        KartRace.gateVoiceCounter = 0;
        const std::vector<uint8_t> set = fixture::SetFileBytes({
            {4, {0, 0, 0}, {1000.0f, 0.0f, 0.0f}, {0.5f, 7.9f, 1.0f}},
            {4, {0, 0, 0}, {2000.0f, 0.0f, 0.0f}, {1.5f, 10.0f, 1.0f}},
            {4, {0, 0, 0}, {3000.0f, 0.0f, 0.0f}, {1.0f, 5.2f, 1.0f}},
        });
        std::vector<uint8_t> buffer(set);
        ASSERT_EQ(TakeKartSetData(buffer.data(), buffer.size(), buffer.size()), 3);
        Task* kart = Kart({0, 6, 0});
        ASSERT_NE(kart, nullptr);
        kart->exec = EmptyFunction;  // placed by hand below
        CollisionResetAll();
        std::vector<Task*> gates;
        for (int i = 0; i < 3; ++i) {
            const uint8_t* e = buffer.data() + kSetFileHeaderSize + size_t(i) * kSetFileEntrySize;
            Task* g = CreateTaskWithWorks(kTaskWorkObject, 2, LoadCheckGate, "GATE2");
            ASSERT_NE(g, nullptr);
            float v[6];
            for (int k = 0; k < 6; ++k) {
                const uint32_t be = uint32_t(e[8 + 4 * k]) << 24 | uint32_t(e[9 + 4 * k]) << 16 |
                                    uint32_t(e[10 + 4 * k]) << 8 | e[11 + 4 * k];
                std::memcpy(&v[k], &be, 4);
            }
            g->objectWork->pos = {v[0], v[1], v[2]};
            g->objectWork->scale = {v[3], v[4], v[5]};
            gates.push_back(g);
        }
        const int32_t added[3] = {420, 600, 300};
        int32_t limit = 3600;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Five frames in the gate: it counts once.
            kart->objectWork->pos = {1000.0f * float(i + 1), 6.0f, 0.0f};
            for (int f = 0; f < 5; ++f) {
                CollisionRegister(kart);
                Frame();
            }
            limit += added[i];
            EXPECT_EQ(KartRace.timeLimit, limit);
            EXPECT_EQ(KartWorkOf(kart)->laps, i + 1);
            EXPECT_EQ(Sounding(25), i + 1);
            EXPECT_EQ(LastVoiceRequested(), c.voices[i]);
            EXPECT_GE(stagetest::CountTasks(2, "timeExtExec"), 1);
            EXPECT_EQ(gates[size_t(i)]->objectWork->kind, i == 0 ? 0 : 1) << "the variant by scale x";
            if (i == 1) {
                // The follow-up 240 frames after the gate.
                ASSERT_EQ(stagetest::CountTasks(2, "cartGateSerifu"), 1);
                kart->objectWork->pos = {1500.0f, 6.0f, 0.0f};
                for (int f = 0; f < 230; ++f) Frame();
                EXPECT_EQ(LastVoiceRequested(), c.voices[1]);
                for (int f = 0; f < 10; ++f) Frame();
                EXPECT_EQ(LastVoiceRequested(), c.followUp);
                EXPECT_EQ(stagetest::CountTasks(2, "cartGateSerifu"), 0);
            }
        }
        // A fourth gate of the course has no row: no voice.
        SetLastVoiceRequested(-1);
        PlayGateVoice();
        EXPECT_EQ(LastVoiceRequested(), -1);
        EXPECT_EQ(stagetest::CountTasks(2, "cartGateSerifu"), 0);
    }
}

TEST_F(StoryTest, TheBannerSlidesInHoldsAndSlidesOut) {
    Task* banner = CreateTimeExtensionBanner();
    ASSERT_NE(banner, nullptr);
    std::vector<float> xs;
    for (int f = 0; f < 200 && stagetest::CountTasks(2, "timeExtExec") == 1; ++f) {
        ExecTaskLevel(2);
        if (stagetest::CountTasks(2, "timeExtExec") == 1 && banner->objectWork != nullptr) {
            xs.push_back(banner->objectWork->pos.x);
            EXPECT_EQ(banner->objectWork->pos.y, 200.0f);
        }
        SweepDeferredFree(1);
    }
    // 21 frames in, 121 held, 21 out (the last, at -300, frees it).
    ASSERT_EQ(xs.size(), 162u);
    EXPECT_EQ(xs[0], 700.0f);
    EXPECT_EQ(xs[1], 675.0f);   // 700 - 500 / 20
    EXPECT_EQ(xs[20], 200.0f);  // in
    EXPECT_EQ(xs[100], 200.0f);
    EXPECT_EQ(xs[141], 200.0f);
    EXPECT_EQ(xs[142], 200.0f);                    // out from 200 again
    EXPECT_EQ(xs.back(), 700.0f - 39.0f * 25.0f);  // out past the screen's left
}

TEST_F(StoryTest, TheCourseEndBringsTheVehicleWhichTheKartCatchesUnder100) {
    Task* kart = Kart({5000.0f, 6.0f, 0.0f});
    ASSERT_NE(kart, nullptr);
    kart->exec = EmptyFunction;
    KartWork* w = KartWorkOf(kart);
    const int32_t length = KartCoursePath.nodeCount;
    // Short of the end: nothing.
    w->progress = length - 21;
    RunStoryRules(kart);
    EXPECT_EQ(w->limousine, nullptr);
    // At length - 20: back to length - 25 and 3,200 back; the vehicle 2,000
    // ahead on lane 2 of that node.
    w->progress = length - 20;
    RunStoryRules(kart);
    EXPECT_EQ(w->progress, length - 25);
    EXPECT_FLOAT_EQ(kart->objectWork->pos.x, 1800.0f);
    ASSERT_NE(w->limousine, nullptr);
    Task* vehicle = w->limousine;
    const KartPathNode& node = nodes_[size_t(length - 25)];
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.x, node.lane[2][0] + 2000.0f);
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.z, node.lane[2][1]);
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.y, 6.0f);
    // Again at the end: the same vehicle.
    w->progress = length - 20;
    RunStoryRules(kart);
    EXPECT_EQ(w->limousine, vehicle);
    EXPECT_EQ(stagetest::CountTasks(2, "CartLimousineExec"), 1);

    // Running away (the kart backing off at 10 a frame): the lead stops at 4,000.
    w->velocity = {-10.0f, 0.0f, 0.0f};
    for (int f = 0; f < 200; ++f) CartLimousineExec(vehicle);
    EXPECT_EQ(PursuedVehicleLead(vehicle), 4000.0f);
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.x, kart->objectWork->pos.x + 4000.0f);
    // The kart at 12 a frame closes by 5: from 4,000 under 100 after 781.
    w->velocity = {12.0f, 0.0f, 0.0f};
    for (int f = 0; f < 780; ++f) CartLimousineExec(vehicle);
    EXPECT_EQ(KartRace.storyGoal, 0);
    EXPECT_FLOAT_EQ(PursuedVehicleLead(vehicle), 100.0f);
    CartLimousineExec(vehicle);
    EXPECT_EQ(KartRace.storyGoal, 1);
    EXPECT_EQ(LastVoiceRequested(), 1793);
    // Caught: it keeps 100 ahead of the kart.
    kart->objectWork->pos.x += 50.0f;
    CartLimousineExec(vehicle);
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.x, kart->objectWork->pos.x + 100.0f);
}

TEST_F(StoryTest, TheCaughtVoiceAndTheHeightOfTheSecondCourse) {
    KartMode.courseType = 1;
    Task* kart = Kart({0.0f, 6.0f, 0.0f});
    ASSERT_NE(kart, nullptr);
    Task* vehicle = CreatePursuedVehicle(kart);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_FLOAT_EQ(vehicle->objectWork->pos.y, 106.0f);
    KartWorkOf(kart)->velocity = {1907.0f, 0.0f, 0.0f};  // closes 1,900 at once: lead 100, not yet
    CartLimousineExec(vehicle);
    EXPECT_EQ(KartRace.storyGoal, 0);
    KartWorkOf(kart)->velocity = {7.5f, 0.0f, 0.0f};
    CartLimousineExec(vehicle);
    EXPECT_EQ(KartRace.storyGoal, 1);
    EXPECT_EQ(LastVoiceRequested(), 1800);
}

TEST_F(StoryTest, TheCaughtKartTakesTheGoalPose) {
    ASSERT_TRUE(scene_.Add({dynland::Floor(-2000, 2000, -2000, 2000, 0)}));
    Task* kart = Kart({0.0f, 6.0f, 0.0f});
    ASSERT_NE(kart, nullptr);
    KartRace.storyGoal = 1;
    scene_.Update();
    cartExecuter(kart);
    EXPECT_EQ(KartWorkOf(kart)->state, kKartGoalPose);
    scene_.Update();
    cartExecuter(kart);
    EXPECT_EQ(kart->objectWork->ang.y, -0x4000);
}

TEST_F(StoryTest, AMotionWithoutFramesStaysOnFrameZero) {
    EXPECT_EQ(NextPursuitFrame(0.0f, 0), 0.0f);
    EXPECT_EQ(NextPursuitFrame(5.0f, 0), 0.0f);
    EXPECT_EQ(NextPursuitFrame(3.0f, 10), 4.0f);
    EXPECT_EQ(NextPursuitFrame(9.0f, 10), 0.0f);  // wrapped at the last frame
}

TEST_F(StoryTest, TimeOverVoiceThenRestartOrEnd180FramesLater) {
    struct Case {
        int32_t courseType;
        int32_t lives;
        int32_t voice;
        int16_t code;
    } const cases[] = {{0, 2, 1798, 4}, {1, 1, 1805, 4}, {0, 0, 1798, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courseType * 10 + c.lives);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayInterruptCode = 0;
        SetLastVoiceRequested(-1);
        KartMode.courseType = c.courseType;
        gStoryLives = c.lives;
        Task* kart = Kart();
        ASSERT_NE(kart, nullptr);
        kart->exec = EmptyFunction;
        KartRace.timeLimit = 0;
        RunStoryRules(kart);
        EXPECT_EQ(KartWorkOf(kart)->state, kKartStopped);
        ASSERT_EQ(stagetest::CountTasks(2, "CartTimeOverExec"), 1);
        EXPECT_EQ(LastVoiceRequested(), c.voice);
        // Stopped: no second task.
        RunStoryRules(kart);
        EXPECT_EQ(stagetest::CountTasks(2, "CartTimeOverExec"), 1);
        for (int f = 0; f < 179; ++f) ExecTaskLevel(2);
        EXPECT_EQ(PlayInterruptCode, 0);
        ExecTaskLevel(2);
        EXPECT_EQ(PlayInterruptCode, c.code);
        PlayInterruptCode = 0;
        ExecTaskLevel(2);
        EXPECT_EQ(PlayInterruptCode, c.code) << "asked again every frame";
    }
}

// ---- The missions

TEST_F(StoryTest, MissionOneLoopsTheCourseAndItsHundredRingsFinishTheRun) {
    MissionNumber = 1;
    Task* kart = Kart({5000.0f, 6.0f, 0.0f});
    ASSERT_NE(kart, nullptr);
    kart->exec = EmptyFunction;
    KartWork* w = KartWorkOf(kart);
    w->velocity = {6.0f, 0.0f, 8.0f};
    kart->objectWork->ang = {100, 200, 300};
    w->progress = KartCoursePath.nodeCount - 20;
    RunStoryRules(kart);
    EXPECT_EQ(w->progress, 0);
    EXPECT_EQ(kart->objectWork->pos.x, 30.0f);
    EXPECT_EQ(kart->objectWork->pos.y, 6.0f);
    EXPECT_EQ(kart->objectWork->pos.z, -50.0f);
    EXPECT_EQ(w->start.pos.z, -50.0f);
    EXPECT_FLOAT_EQ(w->velocity.z, 10.0f);
    EXPECT_EQ(w->velocity.x, 0.0f);
    EXPECT_EQ(kart->objectWork->ang.y, 0);
    EXPECT_EQ(w->limousine, nullptr) << "no vehicle in mission 1";
    // 99 rings: on; 100: stopped and finished.
    LiveCounters.rings[0] = 99;
    RunStoryRules(kart);
    EXPECT_EQ(KartRace.finished, 0);
    LiveCounters.rings[0] = 100;
    RunStoryRules(kart);
    EXPECT_EQ(w->state, kKartStopped);
    EXPECT_EQ(KartRace.finished, 1);
    // The race manager hides the HUD 300 frames later and asks no end.
    ASSERT_NE(CreateRaceManager(), nullptr);
    KartRace.finished = 1;
    for (int f = 0; f < 299; ++f) ExecTaskLevel(2);
    EXPECT_EQ(KartRace.hudOff, 0);
    ExecTaskLevel(2);
    EXPECT_EQ(KartRace.hudOff, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(StoryTest, MissionTwoMakesACarTouchAMiss) {
    struct Case {
        int32_t lives;
        int16_t code;
    } const cases[] = {{3, 4}, {0, 8}};
    MissionNumber = 2;
    for (const Case& c : cases) {
        PlayInterruptCode = 0;
        gStoryLives = c.lives;
        Task* kart = Kart();
        ASSERT_NE(kart, nullptr);
        const VxVector car = {10.0f, 6.0f, 0.0f};
        CollideKartWithCar(kart, &car);
        EXPECT_EQ(PlayInterruptCode, c.code) << c.lives;
        FreeTask(kart);
        SweepDeferredFree(1);
    }
}

TEST_F(StoryTest, MissionThreeEndsTheRunAtTheFirstWallWithoutAVoiceWhileTimeIsLeft) {
    MissionNumber = 3;
    // A road along -z ending in a wall 100 ahead.
    ASSERT_TRUE(
        scene_.Add({dynland::Floor(-200, 200, -400, 200, 0), dynland::WallFacingPlusZ(-200, 200, 0, 50, -100)}));
    Task* kart = Kart({0.0f, 6.0f, 0.0f});
    ASSERT_NE(kart, nullptr);
    KartPads.entries[0][0].held = 0x4;
    for (int f = 0; f < 400 && KartWorkOf(kart)->state != kKartStopped; ++f) {
        scene_.Update();
        cartExecuter(kart);
    }
    ASSERT_EQ(KartWorkOf(kart)->state, kKartStopped);
    ASSERT_EQ(stagetest::CountTasks(2, "CartTimeOverExec"), 1);
    EXPECT_EQ(LastVoiceRequested(), 1671) << "the wall's voice, no time-over voice";
    for (int f = 0; f < 180; ++f) ExecTaskLevel(2);
    EXPECT_EQ(PlayInterruptCode, 4);
}

TEST_F(StoryTest, MissionFourReadsTheHardSetFiles) {
    EXPECT_STREQ(KartSetFileName(0, 4), "setCartFerrin_hd.bin");
    EXPECT_STREQ(KartSetFileName(1, 4), "setCartVelisse_hd.bin");
    EXPECT_STREQ(KartSetFileName(0, 3), "setCartFerrin.bin");
}

}  // namespace
