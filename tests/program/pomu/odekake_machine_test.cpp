// The going-out machine: carrying a creature onto it opens the door, names the
// creature as sent, closes the door, fades to white and asks for the going-out
// area; standing on it with nothing forbids the pause only while there; what
// the link manager holds comes out through its door; coming back places the
// player at it and brings the sent creature back in front of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_odekake/odekake_machine.h"

namespace {

constexpr float kMachineX = 20.0f, kMachineY = 1.0f, kMachineZ = -10.0f;
constexpr int32_t kMachineYaw = 0x4000;  // facing +x

class OdekakeMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        ALW_ClearAll();
        ALW_GardenRunning = 0;
        ResetGardenStandIns();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_PreviousArea = kAreaLobby;
        OdekakeEntered = 0;
        PauseForbidden = 0;
        FadeColour = 0;
        crt::srand(77);
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerWork), 0, sizeof playerWork);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        playerTask.objectWork = &playerObject;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        PlayerWorks[0] = &playerWork;
        playerObject.pos = VxVector{-50.0f, 0.0f, 50.0f};
        AL_HandheldManagerCreate();
        ASSERT_NE(AL_HandheldManagerRecord, nullptr);
    }
    void TearDown() override {
        AL_HandheldManagerFree();
        FreeAllTasks();
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        ALW_ControlTask = nullptr;
        ALW_GardenRunning = 0;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        OdekakeEntered = 0;
        PauseForbidden = 0;
        FadeColour = 0;
    }
    Task* Machine() {
        const VxVector at{kMachineX, kMachineY, kMachineZ};
        Task* task = ALO_CreateOdekakeMachine(&at, kMachineYaw);
        EXPECT_NE(task, nullptr);
        return task;
    }
    static void Frames(Task* machine, int n) {
        for (int i = 0; i < n; ++i) machine->exec(machine);
    }
    void StandOnIt() { playerObject.pos = VxVector{kMachineX + 0.5f, kMachineY, kMachineZ - 0.5f}; }
    // A child of the neutral garden in save slot `n`.
    PomuData* Child(int n) {
        PomuData* d = &AL_GetCurrentGarden()->slots[n].data;
        d->kind = kPomuKindChild;
        d->garden = 1;
        d->genes.applied = 1;
        return d;
    }
    int CountCreatures(const PomuData* data) {
        int n = 0;
        for (int level = 0; level < kTaskLevelLate; ++level) {
            Task* head = TaskLevelHeads[level];
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t->exec == POMU && PomuDataOf(t) == data) ++n;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return n;
    }
    ObjectWork playerObject;
    PlayerWork playerWork;
    Task playerTask;
};

TEST_F(OdekakeMachineTest, ACarriedCreatureIsSentThroughTheDoorWithAWhiteFadeToTheGoingOutArea) {
    PomuData* data = Child(0);
    Task* creature = CreatePomu(data, 0, nullptr, nullptr, 0);
    ASSERT_NE(creature, nullptr);
    playerWork.carriedObject = creature;
    playerObject.flags |= kPlayerFlagCarrying;
    creature->objectWork->flags |= 0x8000;
    Task* machine = Machine();
    Frames(machine, 1);
    ASSERT_EQ(OdekakeMachineTask, machine);
    OdekakeMachineWork* w = OdekakeMachineWorkOf(machine);
    ASSERT_NE(w, nullptr);
    StandOnIt();
    // The lid rises from -0.49 by 0.08 a frame: its travel ends on the 7th
    // frame on it, when the creature is taken.
    Frames(machine, 6);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    Frames(machine, 1);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), data);
    EXPECT_EQ(AL_HandheldManagerRecord->sendRequest, 1);
    EXPECT_EQ(machine->objectWork->action, kOdekakeSending);
    EXPECT_EQ(PauseForbidden, 1);
    EXPECT_EQ(OdekakeMachineAttention, 1);
    // The door opens (0.024 a frame), closes again, then the screen fades.
    bool opened = false;
    int frames = 0;
    for (; frames < 400 && AL_NextArea != 12; ++frames) {
        Frames(machine, 1);
        if (w->doorOpen >= 1.0f) opened = true;
        if (AL_NextArea != 12) EXPECT_EQ(AL_NextArea, kAreaNeutralGarden);
    }
    EXPECT_TRUE(opened);
    ASSERT_EQ(AL_NextArea, 12);
    // 42 frames open, 42 closing, and 51 fade steps of 5 to 255.
    EXPECT_GE(frames, 42 + 42 + 51 - 2);
    EXPECT_LE(frames, 42 + 42 + 51 + 2);
    EXPECT_EQ(FadeColour, 0xFFFFFFFFu);
    EXPECT_EQ(PauseForbidden, 0);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), data);
    // The creature went into the machine: out of his hands and the garden,
    // its record kept in its slot.
    EXPECT_EQ(playerWork.carriedObject, nullptr);
    EXPECT_EQ(CountCreatures(data), 0);
    EXPECT_EQ(data->kind, kPomuKindChild);
    // Nothing more happens while the area changes.
    Frames(machine, 30);
    EXPECT_EQ(machine->objectWork->action, kOdekakeLeft);
}

TEST_F(OdekakeMachineTest, StandingOnItWithNothingForbidsThePauseOnlyWhileThere) {
    Task* machine = Machine();
    Frames(machine, 1);
    StandOnIt();
    Frames(machine, 10);
    EXPECT_EQ(machine->objectWork->action, kOdekakeIdle);
    EXPECT_EQ(PauseForbidden, 1);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    playerObject.pos = VxVector{kMachineX + 10.0f, kMachineY, kMachineZ};
    Frames(machine, 1);
    EXPECT_EQ(PauseForbidden, 0);
    EXPECT_FLOAT_EQ(OdekakeMachineWorkOf(machine)->lidHeight, -0.04f);
    Frames(machine, 20);
    EXPECT_FLOAT_EQ(OdekakeMachineWorkOf(machine)->lidHeight, -0.49f);
    EXPECT_EQ(AL_NextArea, kAreaNeutralGarden);
}

TEST_F(OdekakeMachineTest, ComingBackPlacesThePlayerAndBringsTheSentCreatureBackInFront) {
    PomuData* data = Child(3);
    AL_HandheldManagerSetSent(data);
    OdekakeEntered = 1;
    Task* machine = Machine();
    Frames(machine, 1);
    EXPECT_EQ(OdekakeEntered, 0);
    EXPECT_FLOAT_EQ(playerObject.pos.x, kMachineX);
    EXPECT_FLOAT_EQ(playerObject.pos.z, kMachineZ);
    EXPECT_FLOAT_EQ(playerObject.pos.y, kMachineY);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    EXPECT_EQ(AL_HandheldManagerRecord->sendRequest, 0);
    ASSERT_EQ(CountCreatures(data), 1);
    // In front: 5 along the machine's heading (0x4000: +x).
    Task* back = nullptr;
    for (Task* t = TaskLevelHeads[2]; t != nullptr; t = t->next) {
        if (t->exec == POMU && PomuDataOf(t) == data) back = t;
        if (t->next == TaskLevelHeads[2]) break;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->objectWork->pos.x, kMachineX + 5.0f, 1e-4f);
    EXPECT_NEAR(back->objectWork->pos.z, kMachineZ, 1e-4f);
    // Nothing is pending: the machine idles.
    Frames(machine, 3);
    EXPECT_EQ(machine->objectWork->action, kOdekakeIdle);
}

TEST_F(OdekakeMachineTest, ReceivedRingsAndFruitComeOutThroughTheDoorOneAfterAnother) {
    AL_HandheldManagerReset();
    AL_HandheldPort& p = AL_HandheldManagerRecord->ports[2];
    p.pending[kHandheldFlagRings] = 1;
    p.pendingRings = 50;
    p.pending[kHandheldFlagItem0 + 1] = 1;
    p.pendingItems[1] = 2;  // a fruit of kind 2
    p.pending[kHandheldFlagItem0 + 3] = 1;
    p.pendingItems[3] = 0xC8;  // not a fruit kind: its turn passes, nothing comes
    const uint32_t rings = *AL_RingTotal();
    Task* machine = Machine();
    Frames(machine, 1);
    Frames(machine, 1);
    EXPECT_EQ(machine->objectWork->action, kOdekakeDelivering);
    EXPECT_EQ(OdekakeMachineWorkOf(machine)->door, kOdekakeDoorOpening);
    Frames(machine, 200);
    EXPECT_EQ(AL_HandheldManagerAnyPending(), 0);
    EXPECT_EQ(ALW_Count(kAlwFruit), 1);
    EXPECT_EQ(*AL_RingTotal(), rings + 50);
    EXPECT_EQ(OdekakeMachineWorkOf(machine)->delivered, 3);
    EXPECT_EQ(machine->objectWork->action, kOdekakeIdle);
    AL_FreeCounter();
}

}  // namespace
