// Stage 27's copies of the moving platforms over frames: the last step
// captures its rider as the lift starts, waits while its bars close, and lets
// go 3 above the platform on the frame after it stops; a STEP near the
// world's y axis does not bob and at its far end answers only a call; the
// moving sound lasts 30 frames and no late arrival sound follows; player 1
// starts a lift too; the light marker and the collision child ride along.
#include <gtest/gtest.h>

#include <vector>

#include "src/stagecommon/last_step.h"
#include "src/stagecommon/step_motion.h"
#include "src/stagecommon/step_platforms.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_steps.h"
#include "program/stg24/stg24_steps_scene.h"
#include "tests/support/last_step_draw_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using stepscene::Played;

class Stg27StepsTest : public stepscene::StepsScene {
protected:
    static bool Captured(const Task* t) { return (t->objectWork->nextAction & kStepMotionCaptured) != 0; }
    static Task* Marker(Task* t) {
        Task* c = t->child;
        if (c == nullptr) return nullptr;
        do {
            if (c->exec == &LightMarkerExec || c->exec == &LoadLightMarker) return c;
            c = c->next;
        } while (c != t->child);
        return nullptr;
    }
};

// Mode 4, 20 up at 2 a frame: captured on the start frame (after 31 idle
// frames); the bars take frames 1 to 29 and the lift stands meanwhile; it
// rises from frame 30 and stops on frame 40; the rider goes free on frame 41.
TEST_F(Stg27StepsTest, TheLastStepHoldsItsRiderForTheRideAndLetsGoThreeAbove) {
    const VxVector at = {300.0f, 10.0f, 300.0f};
    MakePlayer(0, {at.x, at.y + 1.0f, at.z});
    Task* t = Place(&stg27::LoadObjectLastStep, {4, 0, 0}, at, {20.0f, 1.9f, 0.0f});
    Step();
    ASSERT_NE(LastStepWorkOf(t), nullptr);
    ASSERT_NE(Marker(t), nullptr);
    ASSERT_NE(LastStepCollisionChild(t), nullptr);
    for (int i = 0; i < 31; ++i) Step();
    StandOn(0, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionMoving | kStepMotionCaptured);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kLastStepHoldAction);
    int stopped = -1, released = -1, firstMove = -1;
    float releaseY = 0;
    for (int k = 1; k < 120 && released < 0; ++k) {
        releaseY = t->objectWork->pos.y + LastStepWorkOf(t)->bob + 3.0f;
        Step();
        if (firstMove < 0 && t->objectWork->pos.y != at.y) firstMove = k;
        if (stopped < 0 && (t->objectWork->nextAction & kStepMotionAtFar) != 0) stopped = k;
        if (!Captured(t)) released = k;
    }
    EXPECT_EQ(firstMove, 30);
    EXPECT_EQ(stopped, 40);
    EXPECT_EQ(released, 41);
    EXPECT_EQ(t->objectWork->pos.y, at.y + 20.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, kLastStepReleaseAction);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, releaseY);
    // Stage 27's last step makes no sound.
    EXPECT_TRUE(played_.empty());
    EXPECT_EQ(ChannelsOf(0x0A), 0);
    // The collision child stands at the node with the platform's facing.
    const Task* box = LastStepCollisionChild(t);
    const VxVector node = NodePos(&LastStepWorkOf(t)->node);
    EXPECT_EQ(box->objectWork->pos.y, node.y);
    EXPECT_EQ(box->objectWork->pos.x, node.x);
}

// A lift 10 from the y axis: no bob; stood on at its start it rises; at its
// far end a rider does not send it back, a player at its start point does.
TEST_F(Stg27StepsTest, AStepNearTheAxisDoesNotBobAndAtItsFarEndAnswersOnlyACall) {
    const VxVector at = {10.0f, 0.0f, -10.0f};
    MakePlayer(0, {at.x, 1.0f, at.z});
    Task* t = Place(&stg27::LoadObjectStep, {4, 0x2000, 0}, at, {20.0f, 1.9f, 0.0f});
    Step();
    ASSERT_NE(StepPlatformWorkOf(t), nullptr);
    StandOn(0, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionMoving);
    for (int i = 0; i < 11; ++i) {
        Step();
        EXPECT_EQ(StepPlatformWorkOf(t)->bob, 0.0f);
        const SoundChannel* moving = ChannelOf(0x11);
        ASSERT_NE(moving, nullptr);
        EXPECT_EQ(moving->life, 30);
    }
    ASSERT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    StepOff(0, {5000, 0, 0});
    for (int i = 0; i < 40; ++i) Step();
    // A rider on top, 21 from the start point (beyond the call radius of 20).
    PlayerObjectWorks[0]->pos = {at.x, 21.0f, at.z};
    StandOn(0, t);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    // A call from the start point, answered once 31 idle frames have passed.
    StepOff(0, at);
    for (int i = 0; i < 31; ++i) Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionAtFar | kStepMotionMoving);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(t->objectWork->pos.y, at.y);
    // Both arrivals sound 0x14; no 0x12 follows either.
    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[0].effect, 0x14);
    EXPECT_EQ(played_[1].effect, 0x14);
}

// Away from the axis a STEP bobs, player 1 starts it, and its children follow.
TEST_F(Stg27StepsTest, PlayerOneStartsAStepAndItsChildrenRideAlong) {
    const VxVector at = {400.0f, 0.0f, 400.0f};
    MakePlayer(0, {5000, 0, 0});
    MakePlayer(1, {at.x, 1.0f, at.z});
    Task* t = Place(&stg27::LoadObjectStep, {4, 0x1000, 0}, at, {20.0f, 1.9f, 0.0f});
    Step();
    ASSERT_NE(StepPlatformWorkOf(t), nullptr);
    StandOn(1, t);
    Step();
    EXPECT_EQ(t->objectWork->nextAction, kStepMotionMoving);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_NE(StepPlatformWorkOf(t)->bob, 0.0f);
    Task* walls = StepPlatformCollisionChild(t);
    ASSERT_NE(walls, nullptr);
    ASSERT_NE(walls->objectWork->collision, nullptr);
    EXPECT_EQ(walls->objectWork->collision->shapeCount, 3);
    const VxVector node = NodePos(&StepPlatformWorkOf(t)->node);
    EXPECT_EQ(walls->objectWork->pos.y, node.y);
    EXPECT_EQ(walls->objectWork->ang.y, 0x1000);
    EXPECT_EQ(walls->parent, Marker(t));
}

// ---- Drawing

// Stage 27's last step 50 in front of the camera: its glow drawn after the
// platform, and its bars meeting 4.5 from the middle (a slide of 6.25 from
// their rest places at 10.75).
class Stg27LastStepDrawTest : public laststeptest::LastStepDrawScene<LastStepDataOverride27> {};

TEST_F(Stg27LastStepDrawTest, TheGlowShowsAndTheBarsStopShortOfTheMiddle) {
    stagetest::ColourQuadNode platform{-15.0f, 15.0f, -3.0f, 0.0f, 0x80, 0x80, 0x80};
    stagetest::ColourQuadNode bar{-1.0f, 1.0f, 0.0f, 3.0f, 0x20, 0xE0, 0x20};
    stagetest::ColourQuadNode glow{-3.0f, 3.0f, -8.0f, -5.0f, 0xF0, 0xE0, 0x40};
    LastStepDataOverride27[int(LastStepData::Platform)] = &platform.node;
    LastStepDataOverride27[int(LastStepData::BarLeft)] = &bar.node;
    LastStepDataOverride27[int(LastStepData::BarRight)] = &bar.node;
    Task* t = LoadedAhead(&stg27::LoadObjectLastStep);
    ASSERT_NE(t, nullptr);
    LastStepWork* w = LastStepWorkOf(t);
    ASSERT_NE(w, nullptr);
    w->bob = 0.0f;
    w->bar = 60;
    // Without its glow model the platform draws without it.
    std::vector<uint8_t> frame = Draw(&ObjectLastStepDisplay, t);
    EXPECT_EQ(AtDepth(frame, 0.0f, -6.5f), 0u);
    LastStepDataOverride27[int(LastStepData::Glow)] = &glow.node;
    frame = Draw(&ObjectLastStepDisplay, t);
    EXPECT_TRUE(modeltest::Near(AtDepth(frame, 0.0f, -6.5f), 0xF0E040u, 24)) << std::hex << AtDepth(frame, 0, -6.5f);
    EXPECT_TRUE(modeltest::Near(AtDepth(frame, 0.0f, -1.5f), 0x808080u, 24));
    for (float x : {-10.75f, -4.5f, 0.0f, 4.5f, 10.75f}) {
        const bool post = x == -4.5f || x == 4.5f;
        const uint32_t seen = AtDepth(frame, x, 1.5f);
        if (post) EXPECT_TRUE(modeltest::Near(seen, 0x20E020u, 24)) << "x " << x << std::hex << " " << seen;
        else EXPECT_EQ(seen, 0u) << "x " << x << std::hex << " " << seen;
    }
    FreeTask(t);
}

}  // namespace
