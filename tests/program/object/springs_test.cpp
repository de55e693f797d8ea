// Springs and launchers: the ground spring's throw along its up axis with its
// sound, rumble and talk request; the pull of a landing player toward the
// spring's top; the re-trigger wait of a standing player; the hidden springs'
// waits; the directional spring's control lock; the dash panel's speed, lock
// and per-player cool-down; the jump ramp's 21 pushes; and the grow counter
// seen in the pixels.
#include "src/object/o_spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/o_ring.h"
#include "src/object/set.h"
#include "src/object/talk_request.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "tests/support/model_scene.h"
#include "tests/support/land_scene.h"
#include "tools/fixture/sample_springs.h"
#include "src/land/land.h"
#include "tests/support/rumble_pad.h"
#include "tests/support/plain_sound_table.h"

namespace {

// Effect table 1 (ids 0x1000-0x101F): every row exists.

// The pad's motor scale: value 59 and strength 7 are full speed, doubled into
// SDL's 0-65535.
Uint16 LowMotor(int value) { return static_cast<Uint16>(2 * (value * 32767 / 59)); }
Uint16 HighMotor(int strength) { return static_cast<Uint16>(2 * (strength * 32767 / 7)); }

PlayerVelocity* Velocity(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }

class SpringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        sound_.Start({1});
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        HiddenObjectMask = 0;
        MessengerTalkRequests[0] = MessengerTalkRequests[1] = 0;
        CollisionResetAll();
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        HiddenObjectMask = 0;
        CurrentStage = 0;
        TwoPlayerMode = 0;
    }
    Task* Place(const char* row, VxVector at, VxAngle3 angles, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction(row), row);
        t->objectWork->pos = at;
        t->objectWork->ang = angles;
        t->objectWork->scale = scale;
        t->setEntry = &slot_;
        return t;
    }
    // One logic step: the objects, then the collision pass with the touching
    // players registered.
    void Step(bool p0Touches, bool p1Touches = false) {
        ExecTaskLevel(2);
        if (p0Touches && PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        if (p1Touches && PlayerTasks[1] != nullptr) CollisionRegister(PlayerTasks[1]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static void ClearRequest(int p) {
        PlayerObjectWorks[p]->nextAction = 0;
        PlayerObjectWorks[p]->flags = uint16_t(PlayerObjectWorks[p]->flags & ~kPlayerFlagActionRequest);
    }
    static int Playing(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    // A spring that has waited 5 frames with the player away, so that the
    // player's first touch fires it; returns after the launch frame.
    Task* FiredSpring(const char* row, VxAngle3 angles, VxVector scale) {
        PlayerObjectWorks[0]->pos = {100, 0, 0};
        Task* t = Place(row, {0, 0, 0}, angles, scale);
        for (int i = 0; i < 5; ++i) Step(false);
        PlayerObjectWorks[0]->pos = {0, 1, 0};
        Step(true);  // touched in the pass
        Step(true);  // the touch read: state 2
        EXPECT_EQ(t->objectWork->action, kSpringLaunching);
        return t;
    }

    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
};

TEST_F(SpringsTest, TheObjectListRowsLoadTheLaunchers) {
    struct Case {
        const char* row;
        TaskCallback load;
    } const cases[] = {{"SPRA", &SpringA},      {"SPRINGA", &SpringA},     {"SPRB", &SpringB},
                       {"SPRINGB", &SpringB},   {"3SPRING", &ThreeSpring}, {"KASOKU", &DashPanel},
                       {"BIGJUMP", &BigJump},   {"SG_SPRA", &SGSpringA},   {"SGSPRING", &SGSpringA},
                       {"SG_SPRB", &SGSpringB}, {"SGSPRINGB", &SGSpringB}};
    for (const Case& c : cases) EXPECT_EQ(FindObjectLoadFunction(c.row), c.load) << c.row;
}

TEST_F(SpringsTest, TheGroundSpringThrowsAlongItsUpAxisWithSoundRumbleAndTalkRequest) {
    sdltest::RumbleLog rumble;
    int index = -1;
    ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble, &index));
    struct Case {
        int32_t angleZ;
        VxVector velocity;  // |(0, p2 + 5, 0)| = 20 turned by the spring
    } const cases[] = {{0, {0.0f, 20.0f, 0.0f}}, {0x4000, {20.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleZ);
        MessengerTalkRequests[0] = 0;
        ResetSoundCallRecord();
        Task* t = FiredSpring("SPRA", {0, 0, c.angleZ}, {0.0f, 15.0f, 0.0f});
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        EXPECT_EQ(t->objectWork->collision->shapes[0].form, kShapeCylinder);
        EXPECT_EQ(t->objectWork->collision->shapes[0].a, 6.0f);
        EXPECT_EQ(t->objectWork->collision->shapes[0].b, 10.0f);
        EXPECT_NE(t->objectWork->collision->flags & 0x40, 0);
        ClearRequest(0);
        Step(false);  // the launch
        EXPECT_EQ(t->objectWork->action, kSpringWaiting);
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 4);
        const VxVector v = Velocity(0)->velocity;
        EXPECT_NEAR(std::fabs(v.x), c.velocity.x, 1e-3f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-3f);
        EXPECT_EQ(Playing(kSpringSound), 1);
        EXPECT_EQ(SoundCallCount("Vibrate"), 1);
        EXPECT_EQ(rumble.low, LowMotor(15));
        EXPECT_EQ(rumble.high, HighMotor(4));
        EXPECT_EQ(VibrationFramesLeft(0), VibrationFrames(4));  // 0 frames: the strength's length
        EXPECT_EQ(MessengerTalkRequests[0], kTalkRequestSpring);
        StopAllSoundEffects();
        FreeTask(t);
    }
    sdltest::DetachRumblePad(index);
}

TEST_F(SpringsTest, ALandingPlayerIsPulledTowardTheTopOrPutOnIt) {
    // The top T lies 20 above the spring (p2 15); the player is moved between
    // the trigger and the launch frame.
    struct Case {
        const char* what;
        float x;
        bool grounded;
        float forward;
        uint16_t status;
        VxVector expected;
    } const cases[] = {
        {"grounded, still, 8 away: 2 toward the top", 8.0f, true, 0.0f, 0, {6.0f, 3.0f, 0.0f}},
        {"grounded, still, 1 away: not moved", 1.0f, true, 0.0f, 0, {1.0f, 3.0f, 0.0f}},
        {"grounded, running: put on the top", 8.0f, true, 5.0f, 0, {0.0f, 20.0f, 0.0f}},
        {"in the air, 8 away: put on the top", 8.0f, false, 0.0f, 0, {0.0f, 20.0f, 0.0f}},
        {"missed: not moved", 8.0f, true, 0.0f, kPlayerStatusMissed, {8.0f, 3.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = FiredSpring("SPRA", {0, 0, 0}, {0.0f, 15.0f, 0.0f});
        ObjectWork* P = PlayerObjectWorks[0];
        P->pos = {c.x, 3.0f, 0.0f};
        P->flags = uint16_t(c.grounded ? (P->flags | kPlayerFlagOnGround) : (P->flags & ~kPlayerFlagsGrounded));
        PlayerWorks[0]->localSpeed = {c.forward, 0.0f, 0.0f};
        PlayerWorks[0]->status = c.status;
        Step(false);
        EXPECT_NEAR(P->pos.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(P->pos.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(P->pos.z, c.expected.z, 1e-4f);
        PlayerWorks[0]->status = 0;
        FreeTask(t);
    }
}

TEST_F(SpringsTest, AStandingPlayerIsThrownAgainOnlyOnTheThirdFrameAfterTheLastTouch) {
    Task* t = FiredSpring("SPRA", {0, 0, 0}, {0.0f, 15.0f, 0.0f});
    ResetSoundCallRecord();
    Step(true);  // the launch; the player stays on the spring
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    for (int i = 0; i < 30; ++i) Step(true);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1) << "standing keeps the counter down";
    // Off for one pass: the next touch is read on the second frame: no throw.
    Step(false);
    Step(true);
    Step(true);
    Step(true);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    // Off for two passes: the touch read on the third frame fires it.
    Step(false);
    Step(false);
    Step(true);
    EXPECT_EQ(t->objectWork->action, kSpringWaiting);
    Step(true);
    EXPECT_EQ(t->objectWork->action, kSpringLaunching);
    Step(true);
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);
}

TEST_F(SpringsTest, ASpringWaitsForItsPlayerAndOneToldToGoIsGoneForGood) {
    // Player 2 stays near, keeping the spring in range.
    ASSERT_NE(LoadTestCharacter(1, 0, "TestPlayer2"), nullptr);
    PlayerObjectWorks[1]->pos = {0, 0, 30};
    Task* t = FiredSpring("SPRA", {0, 0, 0}, {0.0f, 15.0f, 0.0f});
    ObjectWork* player = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = nullptr;  // the player's ObjectWork is gone for a while
    Step(false);
    Step(false);
    EXPECT_EQ(t->objectWork->action, kSpringLaunching);
    PlayerObjectWorks[0] = player;
    ClearRequest(0);
    Step(false);
    EXPECT_EQ(t->objectWork->action, kSpringWaiting);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 4);
    t->objectWork->action = kSpringGone;
    Step(false);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

TEST_F(SpringsTest, TheTripleSpringLiftsThePlayerAndThrowsItLikeABoardOncePerTouch) {
    Task* t = Place("3SPRING", {0, 0, 0}, {0, 0, 0}, {10.0f, 0.0f, 0.0f});
    Step(false);  // the load
    ASSERT_EQ(t->exec, &ThreeSpringExec);
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->shapes[0].angleZ, 0x4000);
    ResetSoundCallRecord();
    PlayerObjectWorks[0]->pos = {0, 1, 0};
    Step(true);  // touched in the pass
    const VxVector start{0, 1, 0};
    PlayerObjectWorks[0]->pos = start;
    SetPlayerHistoryPosition(0, &start, 0);
    ClearRequest(0);
    ExecTaskLevel(2);  // the touch read: thrown
    // Raised 5 and pulled along the spring's z toward 8: 8 + 0.3 x (0 - 8).
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 6.0f, 1e-4f);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.z, 5.6f, 1e-4f);
    CollisionRegister(PlayerTasks[0]);
    CollisionPass();
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 16);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 30);
    EXPECT_NEAR(Velocity(0)->velocity.y, 15.0f, 1e-3f);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    EXPECT_EQ(Playing(kSpringSound), 1);
    ThreeSpringWobble* w = ThreeSpringWobbleOf(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->retrigger[0], 9);  // 10, less this frame's one
    // Touching on: no second throw while the touch goes on.
    for (int i = 0; i < 20; ++i) Step(true);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);
    StopAllSoundEffects();
}

TEST_F(SpringsTest, HiddenSpringsWaitElevenAndSixFramesBetweenThrowsForAPlayerWhoSeesThem) {
    struct Case {
        const char* row;
        int waiting;  // frames between two launch frames: the counter from 0 or 5 past 10
    } const cases[] = {{"SG_SPRA", 11}, {"SG_SPRB", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        Task* t = Place(c.row, {0, 0, 0}, {0, 0, 0}, {0.0f, 15.0f, 0.0f});
        // Not seen: never thrown.
        HiddenObjectMask = 0;
        ResetSoundCallRecord();
        for (int i = 0; i < 30; ++i) Step(false);
        EXPECT_EQ(SoundCallCount("Vibrate"), 0);
        EXPECT_EQ(t->objectWork->collision, nullptr);  // found by distance alone
        HiddenObjectMask = 1;
        std::vector<int> launches;
        for (int f = 0; f < 60; ++f) {
            // The player is put back within 14 of the spring each frame.
            PlayerObjectWorks[0]->pos = {0, 0, 0};
            const int before = SoundCallCount("Vibrate");
            Step(false);
            if (SoundCallCount("Vibrate") != before) launches.push_back(f);
        }
        ASSERT_GE(launches.size(), 3u);
        for (size_t i = 1; i < launches.size(); ++i) EXPECT_EQ(launches[i] - launches[i - 1] - 1, c.waiting);
        EXPECT_EQ(MessengerTalkRequests[0], 0);  // hidden springs set no talk request
        // Out of reach (14 or more from the body centre): not thrown.
        ResetSoundCallRecord();
        for (int f = 0; f < 30; ++f) {
            PlayerObjectWorks[0]->pos = {14.5f, 0, 0};
            Step(false);
        }
        EXPECT_EQ(SoundCallCount("Vibrate"), 0);
        FreeTask(t);
    }
}

TEST_F(SpringsTest, TheDirectionalSpringLocksTheControlsForItsFirstParameter) {
    struct Case {
        float p1;
        int16_t locked;
    } const cases[] = {{45.0f, 45}, {-5.0f, 0}, {12.9f, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p1);
        Task* t = FiredSpring("SPRB", {0, 0, 0}, {c.p1, 15.0f, 0.0f});
        ClearRequest(0);
        PlayerWorks[0]->noControlTimer = -1;
        Step(false);
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 6);
        EXPECT_EQ(PlayerWorks[0]->noControlTimer, c.locked);
        EXPECT_NEAR(Velocity(0)->velocity.y, 20.0f, 1e-3f);
        // Put at the top's x and z, 0.8 of the launch above the spring.
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 16.0f, 1e-4f);
        EXPECT_EQ(Playing(kSpringSound), 1);
        StopAllSoundEffects();
        FreeTask(t);
    }
}

TEST_F(SpringsTest, TheDashPanelKnocksAGroundedPlayerAndWaitsOutTheLockForTheSamePlayer) {
    ASSERT_NE(LoadTestCharacter(1, 0, "TestPlayer2"), nullptr);
    PlayerObjectWorks[1]->pos = {0, 0, 0};
    Task* t = Place("KASOKU", {0, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
    Step(false);  // the start: p1 0 -> 14, p2 0 -> 60
    ASSERT_NE(t->objectWork->collision, nullptr);
    EXPECT_EQ(t->objectWork->collision->shapes[0].form, kShapeCapsule);
    EXPECT_EQ(t->objectWork->collision->shapes[0].angleY, 0x4000);
    std::vector<int> launches0, launches1;
    for (int f = 0; f < 120; ++f) {
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p]->flags |= kPlayerFlagOnGround;
            ClearRequest(p);
        }
        // Player 1 touches alone on frames 70 and 71.
        const bool one = f == 70 || f == 71;
        Step(!one, one);
        for (int p = 0; p < 2; ++p)
            if (PlayerObjectWorks[p]->nextAction == 3) (p == 0 ? launches0 : launches1).push_back(f);
    }
    // Frame 0 registers the first touch; it is read on frame 1. Player 0 is
    // knocked again once the 60 frames have run out; player 1 meanwhile, and
    // then player 0 at once, being other than the last.
    EXPECT_EQ(launches0, (std::vector<int>{1, 61, 73}));
    EXPECT_EQ(launches1, (std::vector<int>{71}));
    EXPECT_NEAR(PlayerWorks[0]->localSpeed.x, 14.0f, 1e-4f);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 60);
    // A player off the ground is not knocked.
    FreeTask(t);
    t = Place("KASOKU", {0, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, 0.0f});
    Step(false);
    PlayerObjectWorks[0]->flags = uint16_t(PlayerObjectWorks[0]->flags & ~kPlayerFlagsGrounded);
    ClearRequest(0);
    Step(true);
    Step(true);
    EXPECT_NE(PlayerObjectWorks[0]->nextAction, 3);
}

TEST_F(SpringsTest, TheJumpRampPushesALandingPlayerOnTwentyOneFrames) {
    struct Case {
        float p2;
        int16_t locked;
        uint8_t action;  // 5 with the jump action, 3 without
    } const cases[] = {{2.5f, 3, 5}, {-2.5f, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p2);
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, FindObjectLoadFunction("BIGJUMP"), "BIGJUMP");
        t->objectWork->scale = {2.0f, c.p2, 0.0f};
        t->setEntry = &slot_;
        Step(false);
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        std::vector<int> pushes;
        for (int f = 0; f < 40; ++f) {
            // The player lands on the ramp on frame 0 only.
            PlayerObjectWorks[0]->flags |= kPlayerFlagOnGround;
            PlayerWorks[0]->objectUnder = f == 0 ? t : nullptr;
            ClearRequest(0);
            PlayerWorks[0]->noControlTimer = -1;
            Step(false);
            if ((PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest) != 0) {
                pushes.push_back(f);
                EXPECT_EQ(PlayerObjectWorks[0]->nextAction, c.action) << f;
                EXPECT_EQ(PlayerWorks[0]->noControlTimer, c.locked) << f;
                EXPECT_NEAR(PlayerWorks[0]->localSpeed.y, 3.2f, 1e-5f);
            }
        }
        ASSERT_EQ(pushes.size(), 21u);
        EXPECT_EQ(pushes.front(), 0);
        EXPECT_EQ(pushes.back(), 20);
        EXPECT_EQ(Playing(kDashPanelSound), 1);  // renewed, never doubled
        // Far from the ramp the timers are dropped.
        PlayerWorks[0]->objectUnder = t;
        Step(false);
        EXPECT_EQ(BigJumpPushTimer(t, 0), 20);
        PlayerObjectWorks[0]->pos = {200, 0, 0};
        Step(false);
        EXPECT_EQ(BigJumpPushTimer(t, 0), 0);
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        StopAllSoundEffects();
        FreeTask(t);
    }
}

TEST_F(SpringsTest, TheBounceComesToRestAboutFortyFiveFramesAfterALaunch) {
    Task* t = FiredSpring("SPRA", {0, 0, 0}, {0.0f, 15.0f, 0.0f});
    Step(false);  // the launch
    EXPECT_EQ(GetSpringBounce(t).displacement, 0.1f);
    int frames = 0;
    while (GetSpringBounce(t).step != 0.0f && frames < 100) {
        Step(false);
        ++frames;
        EXPECT_LE(GetSpringBounce(t).displacement, 0.0f);
    }
    // From 270 the angle steps 20, then 18 a frame until the amplitude
    // 0.6 cos((a - 180) / 10 degrees) turns negative past a = 1080.
    int expected = 1;
    for (float a = 290.0f; a <= 1080.0f; a += 18.0f) ++expected;
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(GetSpringBounce(t).angle, 180.0f);
}

// ---- The jump ramp as land, from the sample data ----

class JumpRampLandTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        baseHeld_ = GameBlocksHeld();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        // Player 1: a task with a body sphere, not run.
        Task* body = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "FakePlayer");
        ASSERT_NE(body, nullptr);
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.a = 3.0f;
        ASSERT_EQ(CollisionInit(body, &sphere, 1, 0), 1);
        player_ = body->objectWork;
        player_->pos = {0, 0, 0};
        PlayerObjectWorks[0] = player_;
    }
    void TearDown() override {
        StopLandManager();
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_) << "the ramp's land object goes back";
        PlayerObjectWorks[0] = nullptr;
        LandTestBase::TearDown();
    }
    ObjectWork* player_ = nullptr;
    size_t baseHeld_ = 0;
};

// The sample ramp's template: a block 30 wide with its top at y = 8; its
// radius sqrt(2 x 15^2 + 4^2) + 32 lies between 30 and 100: size class
// 0x40000000 with the solid attributes 0x101.
TEST_F(JumpRampLandTest, TheRampIsSolidGroundFromItsTemplateUntilItIsFreed) {
    fixture::PeDataModuleBuilder b;
    fixture::AddSpringModels(b);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &BigJump, "BIGJUMP");
    t->objectWork->pos = {100, 0, 0};
    ExecTaskLevel(2);  // the start
    LandObjectNode* node = BigJumpLandObject(t);
    ASSERT_NE(node, nullptr);
    ExecTaskLevel(2);  // the player 100 from the ramp: not near
    EXPECT_EQ(t->objectWork->flags & 0x100, 0);
    EXPECT_EQ(FindDynamicCollisionOwner(&node->node), nullptr) << "collidable only while a player is near";
    player_->pos = {100, 0, 0};
    ExecTaskLevel(2);
    EXPECT_NE(t->objectWork->flags & 0x100, 0);
    EXPECT_EQ(FindDynamicCollisionOwner(&node->node), t);
    bool found = false;
    for (int32_t i = 0; i < LandDynamicCount; ++i)
        if (LandDynamicList[i].object == &node->node) {
            found = true;
            EXPECT_EQ(LandDynamicList[i].attributes, 0x40000101u);
        }
    EXPECT_TRUE(found);
    LandViewCameras[0].pos = {100, 0, 0};
    UpdateLandPolygonCache();
    EXPECT_NEAR(GetFloorBelow(100.0f, 50.0f, 0.0f, nullptr), 8.0f, 1e-3f);
    FreeTask(t);
    EXPECT_EQ(FindDynamicCollisionOwner(&node->node), nullptr);
}

// ---- Drawing ----

class SpringDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    // The pixel of a world point in front of the camera (at z 5).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) {
        const float depth = 5.0f - z;
        int px, py;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

// Without models in the data the spring draws as plain boxes: a base 12 wide
// and 1 tall, a grey coil 6 wide from 1 to 6 (0xFFC0C0C0) and a plate. A grow
// counter n draws all of it at 1/n size round the spring's origin.
TEST_F(SpringDrawTest, AGrowCounterDrawsTheSpringAtOneOverItsSize) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 7, EmptyFunction, "SpringA");
    const float y0 = -0.09f, z0 = 3.0f;
    t->objectWork->pos = {0.0f, y0, z0};
    const uint32_t grey = 0xFFC0C0C0u, black = 0xFF000000u;
    struct Case {
        uint16_t counter;
        float inside, outside;  // x offsets at the coil's middle height
    } const cases[] = {{40, 0.05f, 0.1f}, {20, 0.1f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        t->objectWork->spare = c.counter;
        ClearFrame();
        DisplaySpringA(t);
        const auto f = Frame();
        const float k = 1.0f / c.counter;
        const float mid = y0 + 3.5f * k, front = z0 + 2.94f * k;
        EXPECT_TRUE(modeltest::Near(At(f, c.inside, mid, front), grey, 8)) << std::hex << At(f, c.inside, mid, front);
        EXPECT_TRUE(modeltest::Near(At(f, -c.inside, mid, front), grey, 8));
        EXPECT_TRUE(modeltest::Near(At(f, c.outside, mid, front), black, 8))
            << std::hex << At(f, c.outside, mid, front);
    }
    // A hidden spring is drawn only in the views of players who see hidden
    // objects.
    t->objectWork->spare = 40;
    const float mid = y0 + 3.5f / 40.0f, front = z0 + 2.94f / 40.0f;
    CurrentViewportIndex = 0;
    for (uint8_t mask : {0, 2, 1}) {
        HiddenObjectMask = mask;
        ClearFrame();
        DisplaySGSpringA(t);
        const auto f = Frame();
        EXPECT_TRUE(modeltest::Near(At(f, 0.05f, mid, front), mask == 1 ? grey : black, 8)) << int(mask);
    }
    HiddenObjectMask = 0;
    FreeTask(t);
}

}  // namespace
