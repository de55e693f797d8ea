// The sections' last step over frames (modes 4 and 5, players as small
// spheres): a fresh platform answers a ride only after 31 frames with nobody
// on it; a ride by player 0 grips him (action 9) as the lift starts, the lift
// waits while the clamps rise (grip 1 to 29) and then travels, the clamps
// clunk (effect 0x10) on the frame the grip stands at 60, and on the frame
// after the arrival player 0 is let go 3 above the platform with action 15;
// player 1 riding alone never starts it and is never gripped; no other sound
// is played; the clamps are drawn where the grip puts them (pixels); the
// destructor gives the dynamic collision and the work back and clears the slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_step.h"
#include "src/stg34/o_last_step.h"
#include "src/stg34/section_kit_data.h"
#include "program/stg24/stg24_steps_scene.h"
#include "tests/support/last_step_draw_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

class SectionLastStepTest : public stepscene::StepsScene {
protected:
    void SetUp() override {
        StepsScene::SetUp();
        savedStage_ = CurrentStage;
        CurrentStage = 35;
        for (auto& o : SectionKitOverridesOf(35).lastStep) o = nullptr;
        SectionKitOverridesOf(35).lastStep[int(LastStepData::Mesh)] = &stepscene::gSceneNodes[2];
    }
    void TearDown() override {
        for (auto& o : SectionKitOverridesOf(35).lastStep) o = nullptr;
        CurrentStage = savedStage_;
        StepsScene::TearDown();
    }
    // A last step of mode 4 or 5 at `at`, loaded by its first frame.
    Task* Lift(int32_t mode, VxVector at, float travel, float speed) {
        Task* t = Place(&ObjectSectionLastStep, {mode, 0, 0}, at, {travel, speed, 0.0f});
        Step();
        return t;
    }
    static bool Carrying(const Task* t) { return (t->objectWork->nextAction & kSectionStepCarrying) != 0; }
    // One frame, and whether effect 0x10 started in it.
    bool StepClunks() {
        const int before = ChannelsOf(kSectionStepClunkEffect);
        Step();
        return ChannelsOf(kSectionStepClunkEffect) > before;
    }

    int16_t savedStage_ = 0;
};

// A fresh platform's rest timer starts at 0: player 0 stepping on after n
// frames with nobody on it starts the lift only when n is at least 31 (a
// ride itself sets the timer back to 0).
TEST_F(SectionLastStepTest, AFreshPlatformNeeds31IdleFrames) {
    struct Case {
        int idle;
        bool starts;
    } const cases[] = {{0, false}, {30, false}, {31, true}, {90, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idle);
        const VxVector at = {300.0f, 10.0f, 300.0f};
        MakePlayer(0, {at.x, at.y + 1.0f, at.z});
        Task* t = Lift(4, at, 20.0f, 1.9f);
        ASSERT_NE(SectionLastStepWorkOf(t), nullptr);
        for (int i = 0; i < c.idle; ++i) Step();
        StandOn(0, t);
        Step();
        EXPECT_EQ(t->objectWork->nextAction, c.starts ? kSectionStepMoving | kSectionStepCarrying : 0);
        if (!c.starts) {
            // Standing on keeps the timer at 0: still no start 40 frames later.
            for (int i = 0; i < 40; ++i) Step();
            EXPECT_EQ(t->objectWork->nextAction, 0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Mode 4 (up 100 at 1.9 + 0.1 a frame) ridden by player 0 with player 1
// riding beside him: the carry starts on the ride's frame (action 9); the
// lift stands while the grip climbs 1 to 29 and rises from the grip's 30th
// frame (frame 30 of the carry), 2 a frame; the clunk comes on frame 61 (the
// grip stood at 60), once; the lift stops on frame 80 (its 51st step passes
// 110) and player 0 is let go on frame 81, 3 above the platform with action
// 15. Player 1 is neither moved nor given an action. The clunk is the only
// effect call of the ride (no hum, no lift sounds).
TEST_F(SectionLastStepTest, GripsOnlyPlayerZeroClunksAtSixtyAndLetsGoThreeAbove) {
    const VxVector at = {300.0f, 10.0f, 300.0f};
    MakePlayer(0, {at.x + 4.0f, at.y + 1.0f, at.z - 3.0f});
    MakePlayer(1, {at.x - 6.0f, at.y + 1.0f, at.z + 5.0f});
    Task* t = Lift(4, at, 100.0f, 1.9f);
    for (int i = 0; i < 31; ++i) Step();
    const VxVector onePos = PlayerObjectWorks[1]->pos;
    StandOn(1, t);
    StandOn(0, t);
    ResetSoundCallRecord();
    Step();
    ASSERT_EQ(t->objectWork->nextAction, kSectionStepMoving | kSectionStepCarrying);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kSectionStepHoldAction);
    int firstMove = -1, stopped = -1, released = -1;
    std::vector<int> clunks;
    float releaseY = 0.0f;
    for (int k = 1; k < 200 && released < 0; ++k) {
        releaseY = t->objectWork->pos.y + SectionLastStepWorkOf(t)->bob + 3.0f;
        if (StepClunks()) clunks.push_back(k);
        if (firstMove < 0 && t->objectWork->pos.y != at.y) firstMove = k;
        if (stopped < 0 && (t->objectWork->nextAction & kSectionStepAtFar) != 0) stopped = k;
        if (!Carrying(t)) released = k;
        if (k == 29) {
            EXPECT_EQ(SectionLastStepWorkOf(t)->grip, 29);
        }
        if (k > 1 && released < 0) {
            // Held near the platform's centre, 1 above it.
            EXPECT_NEAR(PlayerObjectWorks[0]->pos.x, at.x, 4.0f * std::pow(0.35f, float(k)) + 1e-3f) << k;
        }
    }
    EXPECT_EQ(firstMove, 30);
    EXPECT_EQ(stopped, 80);
    EXPECT_EQ(released, 81);
    EXPECT_EQ(clunks, std::vector<int>{61});
    EXPECT_EQ(t->objectWork->pos.y, at.y + 100.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kSectionStepReleaseAction);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, releaseY);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.x, at.x);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
    EXPECT_EQ(PlayerObjectWorks[1]->pos.x, onePos.x);
    EXPECT_EQ(PlayerObjectWorks[1]->pos.z, onePos.z);
    std::vector<std::string> effectCalls;
    for (const std::string& call : SoundCallSequence())
        if (call.find("SoundEffect") != std::string::npos) effectCalls.push_back(call);
    EXPECT_EQ(effectCalls, std::vector<std::string>{"PlaySoundEffect"});
    // After the release the grip falls by 1 a frame.
    const int32_t g = SectionLastStepWorkOf(t)->grip;
    Step();
    EXPECT_EQ(SectionLastStepWorkOf(t)->grip, g - 1);
}

// Player 1 alone on the platform: the lift never starts and nobody is gripped.
TEST_F(SectionLastStepTest, PlayerOneRidingAloneStartsNothing) {
    const VxVector at = {-200.0f, 0.0f, 50.0f};
    MakePlayer(0, {5000.0f, 0.0f, 5000.0f});
    MakePlayer(1, {at.x, at.y + 1.0f, at.z});
    Task* t = Lift(5, at, 40.0f, 1.0f);
    for (int i = 0; i < 40; ++i) Step();
    StandOn(1, t);
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, 0);
    EXPECT_EQ(SectionLastStepWorkOf(t)->grip, 0);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 0);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 0);
}

// The destructor takes the platform out of the dynamic collision, frees its
// work and clears the task's velocity-work slot.
TEST_F(SectionLastStepTest, TheDestructorClearsItsSlot) {
    MakePlayer(0, {5000.0f, 0.0f, 5000.0f});
    Task* t = Lift(4, {0.0f, 0.0f, 0.0f}, 20.0f, 1.0f);
    ASSERT_NE(t->velocityWork, nullptr);
    bool listed = false;
    for (int i = 0; i < LandDynamicCount; ++i) listed = listed || LandDynamicList[i].owner == t;
    EXPECT_TRUE(listed);
    SectionLastStepDestroy(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    listed = false;
    for (int i = 0; i < LandDynamicCount; ++i) listed = listed || LandDynamicList[i].owner == t;
    EXPECT_FALSE(listed);
}

// The draw scene's own override array stays empty: the section's items are
// put in place through its overrides.
const void* gSectionStepDrawItems[kLastStepDataCount] = {};

class SectionLastStepDrawTest : public laststeptest::LastStepDrawScene<gSectionStepDrawItems> {
protected:
    void SetUp() override {
        LastStepDrawScene::SetUp();
        savedStage_ = CurrentStage;
        CurrentStage = 36;
        for (auto& o : SectionKitOverridesOf(36).lastStep) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : SectionKitOverridesOf(36).lastStep) o = nullptr;
        CurrentStage = savedStage_;
        LastStepDrawScene::TearDown();
    }
    int16_t savedStage_ = 0;
};

// The clamps rest at x -10.75 and 10.75, 4 below the platform: at grip 15
// they have risen 2 (their tops 1 above the platform), at grip 30 they stand
// 4 higher, at grip 60 they have moved 6.25 towards the centre (x -4.5,
// 4.5); at grip 0 they are not drawn. The glow is drawn under the platform.
TEST_F(SectionLastStepDrawTest, TheClampsRiseThenCloseWithTheGrip) {
    stagetest::ColourQuadNode platform{-15.0f, 15.0f, -3.0f, 0.0f, 0x80, 0x80, 0x80};
    stagetest::ColourQuadNode clamp{-1.0f, 1.0f, 0.0f, 3.0f, 0x20, 0xE0, 0x20};
    stagetest::ColourQuadNode glow{-3.0f, 3.0f, -8.0f, -5.0f, 0xF0, 0xE0, 0x40};
    SectionKitOverridesOf(36).lastStep[int(LastStepData::Platform)] = &platform.node;
    SectionKitOverridesOf(36).lastStep[int(LastStepData::BarLeft)] = &clamp.node;
    SectionKitOverridesOf(36).lastStep[int(LastStepData::BarRight)] = &clamp.node;
    SectionKitOverridesOf(36).lastStep[int(LastStepData::Glow)] = &glow.node;
    Task* t = LoadedAhead(&ObjectSectionLastStep);
    ASSERT_NE(t, nullptr);
    SectionLastStepWork* w = SectionLastStepWorkOf(t);
    ASSERT_NE(w, nullptr);
    w->bob = 0.0f;
    const uint32_t green = 0x20E020u;
    struct Case {
        int32_t grip;
        float x, y;          // a point of each clamp (mirrored for the left one)
        float awayX, awayY;  // where no clamp shows
    } const cases[] = {
        {15, 10.75f, 0.5f, 4.5f, 1.5f},
        {30, 10.75f, 2.5f, 4.5f, 1.5f},
        {60, 4.5f, 1.5f, 10.75f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grip);
        w->grip = c.grip;
        const std::vector<uint8_t> frame = Draw(&SectionLastStepDisplay, t);
        for (float side : {-1.0f, 1.0f}) {
            const uint32_t on = AtDepth(frame, side * c.x, c.y), off = AtDepth(frame, side * c.awayX, c.awayY);
            EXPECT_TRUE(modeltest::Near(on, green, 24)) << side << std::hex << " " << on;
            EXPECT_EQ(off, 0u) << side << std::hex << " " << off;
        }
        EXPECT_TRUE(modeltest::Near(AtDepth(frame, 0.0f, -6.5f), 0xF0E040u, 24));
        EXPECT_TRUE(modeltest::Near(AtDepth(frame, 0.0f, -1.5f), 0x808080u, 24));
    }
    // At rest (grip 0) they would span -4 to -1: nothing shows there.
    w->grip = 0;
    const std::vector<uint8_t> frame = Draw(&SectionLastStepDisplay, t);
    EXPECT_EQ(AtDepth(frame, 10.75f, -3.5f), 0u) << "no clamps at grip 0";
    FreeTask(t);
}

}  // namespace
