// The kindergarten master, headless: the hall's walk-in from z 200 facing
// 0xC000 at one unit a frame (the door opens on the frame the player is seen
// at 49, the corridor is asked for at -11; a press of 0x406 asks at once);
// room changes fade out over 29 frames, switch on the 30th (level 246) and
// are clear 28 frames later; the first of two requests wins; kinds 5, 7 and 9
// make no room; the walk-out from z 50 facing 0x4000 changes to the lobby
// past 200; freeing the area lets the pause menu open again, resumes the
// player and leaves no block behind.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

uint32_t g_kinMstTestPressed = 0;
uint32_t KinMstTestPressed(int32_t pad) { return pad == 0 ? g_kinMstTestPressed : 0; }

class KinderMasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        player_ = ObjectWork{};
        work_ = PlayerWork{};
        velocity_ = PlayerVelocityWork{};
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = &velocity_;
        GameHooks.padPressed = KinMstTestPressed;
        g_kinMstTestPressed = 0;
        KinderGlobals = KinderGlobalsRecord{};
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        PauseForbidden = 0;
        AL_CurrentArea = AL_NextArea = kAreaKindergarten;
        SweepDeferredFree(1);
        blocksBefore_ = GameBlocksHeld();
    }
    void TearDown() override {
        FreeAllTasks();
        hooks_.Restore();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerInputEnabled = 1;
        PlayerControlEnabled[0] = 1;
        PauseForbidden = 0;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // One frame: the tasks, then the player moves by its velocity (the
    // player's own step, which these tests stand in for).
    void Frame() {
        ExecTaskLevel(2);
        const VxVector v = PlayerVelocityOf(&velocity_)->velocity;
        player_.pos.x += v.x;
        player_.pos.y += v.y;
        player_.pos.z += v.z;
    }
    // Up to the hall's first frame (the player put at the entry).
    void EnterHall() {
        PomuStgKinderProlog();
        ASSERT_NE(KinderMasterTask, nullptr);
        player_.pos = VxVector{7.0f, 7.0f, -300.0f};
        for (int i = 0; i < 10 && KinderCurrentRoom() == nullptr; ++i) ExecTaskLevel(2);
        ASSERT_NE(KinderCurrentRoom(), nullptr);
        // The hall sets itself up on its first exec.
        for (int i = 0; i < 3 && KinderCurrentRoom()->objectWork->action == 0; ++i) ExecTaskLevel(2);
        ASSERT_EQ(KinderCurrentRoom()->objectWork->action, 1);
    }
    Task* HallDoor() { return KinderCurrentRoom() != nullptr ? KinderCurrentRoom()->child : nullptr; }

    ObjectWork player_{};
    PlayerWork work_{};
    PlayerVelocityWork velocity_{};
    sampletest::ObjectKernelHooks hooks_;
    size_t blocksBefore_ = 0;
};

TEST_F(KinderMasterTest, TheHallWalksThePlayerInAndAsksForTheCorridor) {
    EnterHall();
    EXPECT_EQ(KinderGlobals.roomKind, kKinderRoomHall);
    EXPECT_EQ(KinderGlobals.roomArgument, 0);
    EXPECT_EQ(player_.pos.x, 0.0f);
    EXPECT_EQ(player_.pos.z, 200.0f);
    EXPECT_EQ(player_.ang.y, 0xC000);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(PauseForbidden, 1);
    ASSERT_NE(HallDoor(), nullptr);
    // Walk at -1 a frame: the door opens on the frame the hall sees z 49, the
    // corridor is asked for on the frame it sees -11; no request before.
    float openedAt = 1000.0f, askedAt = 1000.0f;
    for (int frame = 0; frame < 260 && askedAt == 1000.0f; ++frame) {
        const float seen = player_.pos.z;
        Frame();
        EXPECT_FLOAT_EQ(PlayerVelocityOf(&velocity_)->velocity.z, -1.0f);
        if (openedAt == 1000.0f && KinderDoorStateOf(HallDoor()) == kKinderDoorOpening) openedAt = seen;
        if ((KinderGlobals.flags & KINDER_CHANGE_REQUESTED) != 0) askedAt = seen;
    }
    EXPECT_EQ(openedAt, 49.0f);
    EXPECT_EQ(askedAt, -11.0f);
    EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
    EXPECT_EQ(KinderGlobals.requestedArgument, 0);
    EXPECT_EQ(KinderDoorStateOf(HallDoor()), kKinderDoorClosing);
}

TEST_F(KinderMasterTest, ASkipPressAsksForTheCorridorAtOnce) {
    for (const uint32_t button : {0x400u, 0x4u, 0x2u}) {
        SCOPED_TRACE(button);
        FreeAllTasks();
        KinderGlobals = KinderGlobalsRecord{};
        EnterHall();
        Frame();
        EXPECT_EQ(KinderGlobals.flags & KINDER_CHANGE_REQUESTED, 0u);
        g_kinMstTestPressed = button;
        Frame();
        g_kinMstTestPressed = 0;
        EXPECT_NE(KinderGlobals.flags & KINDER_CHANGE_REQUESTED, 0u);
        EXPECT_EQ(KinderGlobals.requestedKind, kKinderRoomCorridor);
        EXPECT_EQ(KinderGlobals.requestedArgument, 0);
        EXPECT_GT(player_.pos.z, 190.0f) << "asked long before the walk's end";
    }
    // A button outside 0x406 does nothing.
    FreeAllTasks();
    KinderGlobals = KinderGlobalsRecord{};
    EnterHall();
    g_kinMstTestPressed = 0x200;
    Frame();
    EXPECT_EQ(KinderGlobals.flags & KINDER_CHANGE_REQUESTED, 0u);
}

TEST_F(KinderMasterTest, AChangeFadesOutOver29FramesSwitchesOnThe30thAndClears28FramesLater) {
    EnterHall();
    Task* hall = KinderCurrentRoom();
    KinderRequestRoom(5, 3);
    // Levels 9, 18, ..., 252, then 255, the input off, the hall still there.
    for (int frame = 1; frame <= 29; ++frame) {
        Frame();
        ASSERT_EQ(KinderGlobals.fadeLevel, frame < 29 ? 9 * frame : 255) << frame;
        ASSERT_EQ(PlayerInputEnabled, 0);
        ASSERT_EQ(KinderCurrentRoom(), hall);
    }
    // The 30th: the switch (kind 5 makes no room), the level already 246.
    Frame();
    EXPECT_EQ(KinderGlobals.fadeLevel, 246);
    EXPECT_EQ(KinderCurrentRoom(), nullptr);
    EXPECT_EQ(KinderGlobals.roomKind, 5);
    EXPECT_EQ(KinderGlobals.roomArgument, 3);
    EXPECT_EQ(KinderGlobals.flags & (KINDER_CHANGE_REQUESTED | KINDER_FADING_OUT), 0u);
    EXPECT_EQ(PlayerControlEnabled[0], 1) << "the hall's destructor gives the control back";
    // 246 - 9k: 3 after 27 frames, clear on the 28th.
    for (int frame = 1; frame <= 28; ++frame) {
        Frame();
        ASSERT_EQ(KinderGlobals.fadeLevel, frame < 28 ? 246 - 9 * frame : 0) << frame;
    }
    EXPECT_EQ(PlayerInputEnabled, 0) << "input stays off until a room turns it on";
}

TEST_F(KinderMasterTest, TheFirstOfTwoRequestsWinsAndKinds579MakeNoRoom) {
    EnterHall();
    for (const int32_t kind : {5, 7, 9}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(KinderRequestRoom(kind, kind + 1), 1);
        EXPECT_EQ(KinderRequestRoom(0, 1), 1);
        for (int frame = 0; frame < 30; ++frame) Frame();
        EXPECT_EQ(KinderGlobals.roomKind, kind);
        EXPECT_EQ(KinderGlobals.roomArgument, kind + 1);
        EXPECT_EQ(KinderCurrentRoom(), nullptr);
        for (int frame = 0; frame < 28; ++frame) Frame();
        EXPECT_EQ(KinderGlobals.fadeLevel, 0);
    }
}

TEST_F(KinderMasterTest, ARequestDuringTheFadeInFadesOutFromTheCurrentLevel) {
    EnterHall();
    KinderRequestRoom(7, 0);
    for (int frame = 0; frame < 30; ++frame) Frame();
    ASSERT_EQ(KinderGlobals.fadeLevel, 246);
    for (int frame = 0; frame < 5; ++frame) Frame();
    ASSERT_EQ(KinderGlobals.fadeLevel, 201);
    KinderRequestRoom(9, 0);
    // 210, 219, ..., 255 (6 frames: 246 + 9 = 255), then the switch.
    const int want[] = {210, 219, 228, 237, 246, 255};
    for (const int level : want) {
        Frame();
        ASSERT_EQ(KinderGlobals.fadeLevel, level);
    }
    Frame();
    EXPECT_EQ(KinderGlobals.roomKind, 9);
    EXPECT_EQ(KinderGlobals.fadeLevel, 246);
}

TEST_F(KinderMasterTest, TheWalkOutLeavesForTheLobbyPast200) {
    EnterHall();
    KinderRequestRoom(kKinderRoomHall, kKinderHallLeave);
    for (int frame = 0; frame < 30; ++frame) Frame();
    ASSERT_NE(KinderCurrentRoom(), nullptr);
    for (int i = 0; i < 3 && KinderCurrentRoom()->objectWork->action == 0; ++i) Frame();
    EXPECT_EQ(KinderGlobals.roomArgument, kKinderHallLeave);
    // Placed at z 50 facing 0x4000 on the first frame, then +1 a frame.
    EXPECT_EQ(player_.pos.z, 51.0f);
    EXPECT_EQ(player_.ang.y, 0x4000);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    float leftAt = -1.0f;
    for (int frame = 0; frame < 200 && leftAt < 0.0f; ++frame) {
        const float seen = player_.pos.z;
        Frame();
        EXPECT_FLOAT_EQ(PlayerVelocityOf(&velocity_)->velocity.z, 1.0f);
        if ((KinderGlobals.flags & KINDER_LEAVE) != 0) leftAt = seen;
    }
    EXPECT_EQ(leftAt, 201.0f);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    // The next frame changes the area to the lobby (7).
    Frame();
    EXPECT_EQ(AL_NextArea, kAreaLobby);
}

TEST_F(KinderMasterTest, FreeingTheAreaUndoesItsSetUp) {
    EnterHall();
    for (int frame = 0; frame < 5; ++frame) Frame();
    ASSERT_EQ(PauseForbidden, 1);
    // A room that shows a menu takes the player out; freeing the area gives it
    // back (a second suspend does nothing).
    KinderSuspendPlayer();
    KinderSuspendPlayer();
    EXPECT_NE(KinderGlobals.flags & KINDER_PLAYER_SUSPENDED, 0u);
    FreeTask(KinderMasterTask);
    SweepDeferredFree(1);
    EXPECT_EQ(KinderMasterTask, nullptr);
    EXPECT_EQ(PauseForbidden, 0);
    EXPECT_EQ(KinderGlobals.flags & KINDER_PLAYER_SUSPENDED, 0u);
    EXPECT_EQ(KinderGlobals.carriedCreature, nullptr);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), blocksBefore_) << "a block of the kindergarten is left";
}

}  // namespace
