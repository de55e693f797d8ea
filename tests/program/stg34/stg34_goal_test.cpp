// The clear switch and the goal door: player 0 presses the switch (player 1
// does not), the button sinks and carries him down, the door takes his pad,
// adds the fixed camera shot (or only writes it when the camera is full),
// plays the voice and its three effects at their door frames and asks for the
// stage clear 120 + 299 + 120 frames after the press, then every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "port/byte_order.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_goal_door.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/player_slots.h"

namespace {

std::vector<int32_t> gClearRequests;  // frame of each request
int32_t gFrame = 0;
void RecordClear(int32_t player) { gClearRequests.push_back(player == 0 ? gFrame : -1000 - player); }

class GoalTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        StartCamera(1);
        savedLock_[0] = ControlLock[0];
        savedLock_[1] = ControlLock[1];
        ControlLock[0] = ControlLock[1] = 1;
        for (int p = 0; p < 2; ++p) {
            objects_[p] = std::make_unique<ObjectWork>();
            works_[p] = std::make_unique<PlayerWork>();
        }
        ClearSwitchTask = nullptr;
        GoalDoorClearRequest = &RecordClear;
        gClearRequests.clear();
        gFrame = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(ClearSwitchTask, nullptr);
        GoalDoorClearRequest = &StageClear;
        FreeCamera();
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        LandFreeBuffers();
        slots_.Restore();
        ControlLock[0] = savedLock_[0];
        ControlLock[1] = savedLock_[1];
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    // Player p in play, standing on the ground on `under` (or on nothing).
    void PlayerOn(int p, Task* under) {
        PlayerObjectWorks[p] = objects_[p].get();
        PlayerWorks[p] = works_[p].get();
        objects_[p]->flags = kPlayerFlagOnGround;
        works_[p]->objectUnder = under;
    }
    // A placement's task as the object list makes it (work flags 0x06).
    Task* Place(TaskCallback load, VxVector pos, int32_t angleY, const char* name) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, name);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = {0, angleY, 0};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot_;
        return t;
    }
    Task* PlaceSwitch() { return Place(&ObjectClearSwitch, kSwitchAt, 0x2000, "CLEAR SW"); }
    Task* PlaceDoor() { return Place(&ObjectGoalDoor, {-65.0f, 600.0f, -345.0f}, 0, "GOAL DOOR"); }
    void Step() {
        ++gFrame;
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    static float RideY(Task* sw) { return LandCarryOf(sw, 0)->positionChange.y; }
    // The door's effects started since the last look (each then stopped, so
    // a second start would be seen again), with the channel's volume offset.
    struct Start {
        int32_t effect, frame, volume;
    };
    void CollectStarts(Task* door, std::vector<Start>* starts) {
        const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(door));
        for (int32_t effect : {4, 3, 9}) {
            for (const SoundChannel& c : SoundChannels) {
                if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner)
                    starts->push_back({effect, gFrame, c.volumeOffset});
            }
            StopSoundEffect(owner, effect);
        }
    }
    static bool HumPlaying(Task* door, int32_t* volume) {
        const uint32_t owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(door)) + 1u;
        for (const SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) && c.effect == 22 && c.owner == owner) {
                *volume = c.volumeOffset;
                return true;
            }
        }
        return false;
    }

    static constexpr VxVector kSwitchAt = {-40.0f, 640.0f, -200.0f};
    static constexpr SeEntry kRows[24] = {
        {5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},  {5, 10, 0, 0, 4, 0},
        {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},  {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},
        {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0}, {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0},
        {5, 10, 0, 0, 15, 0}, {5, 10, 0, 0, 16, 0}, {5, 10, 0, 0, 17, 0}, {5, 10, 0, 0, 18, 0}, {5, 10, 0, 0, 19, 0},
        {5, 10, 0, 0, 20, 0}, {5, 10, 0, 0, 21, 0}, {5, 10, 0, 0, 22, 0}, {5, 10, 0, 0, 23, 0}};
    static constexpr SeTable kTable{24, kRows};

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    std::unique_ptr<ObjectWork> objects_[2];
    std::unique_ptr<PlayerWork> works_[2];
    uint8_t savedLock_[2]{};
    SetObjectSlot slot_{};
};

TEST_F(GoalTest, LoadPublishesTheSwitchWithItsKindAndTheFreeWithdrawsIt) {
    Task* sw = PlaceSwitch();
    ASSERT_NE(sw, nullptr);
    Step();  // the load
    EXPECT_EQ(ClearSwitchTask, sw);
    EXPECT_EQ(sw->objectWork->kind, 26);
    const ClearSwitchWork* w = ClearSwitchWorkOf(sw);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->state, 0);
    EXPECT_EQ(w->nextState, -1);
    EXPECT_EQ(w->depth, 0.0f);
    // The button's node: at the switch, turned by its angle y only.
    ASSERT_NE(w->node, nullptr);
    EXPECT_EQ(w->node->node.pos[1], kSwitchAt.y);
    EXPECT_EQ(w->node->node.ang[1], 0x2000);
    EXPECT_EQ(w->node->node.ang[0], 0);
    FreeTask(sw);
    SweepDeferredFree(1);
    EXPECT_EQ(ClearSwitchTask, nullptr);
}

// Of two switches the later one is published; freeing the earlier one leaves
// the later one published (the door still finds it).
TEST_F(GoalTest, FreeingAnEarlierSwitchLeavesTheLaterOnePublished) {
    SetObjectSlot second{};
    Task* a = PlaceSwitch();
    Step();
    Task* b = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectClearSwitch, "CLEAR SW");
    b->objectWork->pos = {100.0f, 0.0f, 0.0f};
    second.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    b->setEntry = &second;
    Step();
    EXPECT_EQ(ClearSwitchTask, b);
    FreeTask(a);
    SweepDeferredFree(1);
    EXPECT_EQ(ClearSwitchTask, b);
    FreeTask(b);
    SweepDeferredFree(1);
    EXPECT_EQ(ClearSwitchTask, nullptr);
}

// Player 0 on the switch: the next frame it starts to sink, 0.6 a frame,
// down to -3 and no further; the rider's delta is the button's movement each
// frame and nothing once it rests.
TEST_F(GoalTest, PlayerZeroSinksTheButtonToMinusThreeAndRidesDown) {
    Task* sw = PlaceSwitch();
    Step();  // the load
    PlayerOn(0, sw);
    objects_[0]->pos = {kSwitchAt.x, kSwitchAt.y + 5.0f, kSwitchAt.z};
    Step();  // sees the player: the press starts next frame
    const ClearSwitchWork* w = ClearSwitchWorkOf(sw);
    EXPECT_EQ(w->state, 0);
    EXPECT_EQ(RideY(sw), 0.0f);
    float ridden = 0.0f, lastDepth = 0.0f;
    int frames = 0;
    for (; frames < 20 && w->state != 2; ++frames) {
        Step();
        const float expected = std::fmax(-0.6f * float(frames + 1), -3.0f);
        if (frames < 4) {
            EXPECT_NEAR(w->depth, expected, 1e-5f) << frames;
        }
        // The delta is what the button moved this frame, never more than 0.6.
        EXPECT_NEAR(RideY(sw), w->depth - lastDepth, 1e-6f) << frames;
        EXPECT_LE(std::fabs(RideY(sw)), 0.6f + 1e-6f);
        EXPECT_NEAR(w->node->node.pos[1], kSwitchAt.y + w->depth, 1e-4f);
        ridden += RideY(sw);
        lastDepth = w->depth;
    }
    EXPECT_EQ(w->state, 2);
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 7);
    EXPECT_EQ(w->depth, -3.0f);
    EXPECT_NEAR(ridden, -3.0f, 1e-5f);
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_EQ(RideY(sw), 0.0f);
        EXPECT_EQ(w->depth, -3.0f);
        EXPECT_EQ(w->state, 2);  // it never rises
    }
}

TEST_F(GoalTest, OnlyPlayerZeroOnTheGroundPressesIt) {
    struct Case {
        const char* name;
        bool player0, onGround0, player1;
    } const cases[] = {
        {"player 1 on it", false, false, true},
        {"player 0 in the air over it", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* sw = PlaceSwitch();
        Step();
        if (c.player0) {
            PlayerOn(0, sw);
            if (!c.onGround0) objects_[0]->flags = 0;
        }
        if (c.player1) PlayerOn(1, sw);
        for (int i = 0; i < 60; ++i) Step();
        EXPECT_EQ(ClearSwitchWorkOf(sw)->state, 0);
        EXPECT_EQ(ClearSwitchWorkOf(sw)->depth, 0.0f);
        FreeTask(sw);
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
    }
}

// Standing on some other object does not press it.
TEST_F(GoalTest, StandingOnAnotherObjectDoesNotPressIt) {
    Task* sw = PlaceSwitch();
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "OTHER");
    Step();
    PlayerOn(0, other);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(ClearSwitchWorkOf(sw)->state, 0);
}

TEST_F(GoalTest, TheDoorWaitsForEverWithoutAPressedSwitch) {
    Task* door = PlaceDoor();
    Step();
    Task* sw = PlaceSwitch();
    for (int i = 0; i < 200; ++i) Step();
    EXPECT_EQ(GoalDoorWorkOf(door)->state, 0);
    EXPECT_EQ(ControlLock[0], 1);
    FreeTask(sw);
    SweepDeferredFree(1);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(GoalDoorWorkOf(door)->state, 0);
    EXPECT_TRUE(gClearRequests.empty());
}

// The whole ending, from the frame the door sees the button down.
TEST_F(GoalTest, TheDoorTakesThePadShootsOpensAndAsksForTheClearOnTime) {
    Task* sw = PlaceSwitch();
    Task* door = PlaceDoor();
    Step();  // both load
    PlayerOn(0, sw);
    const int32_t topBefore = CameraGetTopLayer(0);
    int32_t pressFrame = -1;
    for (int i = 0; i < 30 && pressFrame < 0; ++i) {
        Step();
        if (GoalDoorWorkOf(door)->nextState == 1) pressFrame = gFrame;
    }
    ASSERT_GT(pressFrame, 0);
    ASSERT_EQ(ClearSwitchWorkOf(sw)->state, 2);
    // The press frame: pad taken, a layer of EASYSET above the old top, the shot.
    EXPECT_EQ(ControlLock[0], 0);
    EXPECT_EQ(ControlLock[1], 1);
    EXPECT_EQ(CameraGetTopLayer(0), topBefore + 1);
    EXPECT_EQ(CameraGetLayerMode(0, topBefore + 1), kCameraModeEasySet);
    const CameraWork& cam = CameraEasySetBuffer[0];
    EXPECT_EQ(cam.resolveKind, 0);
    EXPECT_EQ(cam.eye.x, 45.0f);
    EXPECT_EQ(cam.eye.y, 680.0f);
    EXPECT_EQ(cam.eye.z, -160.0f);
    EXPECT_EQ(cam.target.x, -65.0f);
    EXPECT_EQ(cam.target.y, 680.0f);
    EXPECT_EQ(cam.target.z, -345.0f);
    EXPECT_EQ(LastVoiceRequested(), 1759);

    std::vector<Start> starts;
    bool humEveryFrame = true;
    for (int i = 0; i < 560; ++i) {
        objects_[0]->pos = {0.0f, 0.0f, 0.0f};  // pushed away: the door puts him back
        Step();
        CollectStarts(door, &starts);
        int32_t volume = 0;
        if (!HumPlaying(door, &volume) || volume != 25) humEveryFrame = false;
        EXPECT_EQ(objects_[0]->pos.x, kSwitchAt.x);
        EXPECT_EQ(objects_[0]->pos.y, kSwitchAt.y + 15.0f);
        EXPECT_EQ(objects_[0]->pos.z, kSwitchAt.z);
        EXPECT_EQ(ControlLock[0], 0);
    }
    EXPECT_TRUE(humEveryFrame);
    // Door frame f is counted on the frame 120 + f + 1 after the press.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].effect, 4);
    EXPECT_EQ(starts[0].frame, pressFrame + 121);
    EXPECT_EQ(starts[0].volume, 50);
    EXPECT_EQ(starts[1].effect, 3);
    EXPECT_EQ(starts[1].frame, pressFrame + 121 + 135);
    EXPECT_EQ(starts[1].volume, 50);
    EXPECT_EQ(starts[2].effect, 9);
    EXPECT_EQ(starts[2].frame, pressFrame + 121 + 290);
    EXPECT_EQ(starts[2].volume, 125);
    // The clear: first 120 + 299 + 120 frames after the press, then every frame.
    ASSERT_FALSE(gClearRequests.empty());
    EXPECT_EQ(gClearRequests.front(), pressFrame + 120 + 299 + 120);
    for (size_t i = 0; i < gClearRequests.size(); ++i) EXPECT_EQ(gClearRequests[i], gClearRequests.front() + int(i));
    EXPECT_EQ(gClearRequests.back(), gFrame);
    EXPECT_EQ(GoalDoorWorkOf(door)->state, 2);
    // The camera layer stays.
    EXPECT_EQ(CameraGetTopLayer(0), topBefore + 1);
}

// The switch freed while the door opens: the door leaves player 0 where he is
// and still opens and asks for the clear on time.
TEST_F(GoalTest, ADoorWhoseSwitchIsFreedCarriesOn) {
    Task* sw = PlaceSwitch();
    Task* door = PlaceDoor();
    Step();
    PlayerOn(0, sw);
    int32_t pressFrame = -1;
    for (int i = 0; i < 30 && pressFrame < 0; ++i) {
        Step();
        if (GoalDoorWorkOf(door)->nextState == 1) pressFrame = gFrame;
    }
    ASSERT_GT(pressFrame, 0);
    Step();
    FreeTask(sw);
    SweepDeferredFree(1);
    works_[0]->objectUnder = nullptr;
    ASSERT_EQ(ClearSwitchTask, nullptr);
    objects_[0]->pos = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 540; ++i) Step();
    EXPECT_EQ(objects_[0]->pos.x, 1.0f);
    EXPECT_EQ(objects_[0]->pos.y, 2.0f);
    ASSERT_FALSE(gClearRequests.empty());
    EXPECT_EQ(gClearRequests.front(), pressFrame + 120 + 299 + 120);
}

TEST_F(GoalTest, AFullCameraGetsNoLayerButTheShotIsStillWritten) {
    CameraSetMode(0, 15, kCameraModeFollow);
    ASSERT_EQ(CameraGetTopLayer(0), 15);
    CameraEasySetBuffer[0] = CameraWork{};
    CameraEasySetBuffer[0].resolveKind = 3;
    Task* sw = PlaceSwitch();
    Task* door = PlaceDoor();
    Step();
    PlayerOn(0, sw);
    for (int i = 0; i < 30 && GoalDoorWorkOf(door)->state == 0; ++i) Step();
    ASSERT_EQ(GoalDoorWorkOf(door)->state, 1);
    EXPECT_EQ(CameraGetTopLayer(0), 15);
    EXPECT_EQ(CameraGetLayerMode(0, 15), kCameraModeFollow);
    const CameraWork& cam = CameraEasySetBuffer[0];
    EXPECT_EQ(cam.resolveKind, 0);
    EXPECT_EQ(cam.eye.x, 45.0f);
    EXPECT_EQ(cam.eye.z, -160.0f);
    EXPECT_EQ(cam.target.x, -65.0f);
    EXPECT_EQ(cam.target.z, -345.0f);
}

// Without a free land node the switch has no solid: it loads, but nobody can
// stand on it (the pool gives none).
TEST_F(GoalTest, WithoutAFreeLandNodeTheSwitchHasNoSolid) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    Task* sw = PlaceSwitch();
    Step();
    EXPECT_EQ(ClearSwitchTask, sw);
    EXPECT_EQ(ClearSwitchWorkOf(sw)->node, nullptr);
    Step();  // runs without it
    FreeTask(sw);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

// A stage's list with the two rows (found by name, work flags 0x06) and a
// placement of each: the manager makes both, the switch publishes itself, and
// the ending runs from player 0's press.
TEST_F(GoalTest, TheirObjectListRowsSpawnAWorkingPair) {
    ObjectListRow rows[2] = {
        {kTaskWorkObject | kTaskWorkAux, 2, kSetRowAlwaysSpawn, 0.0f, FindObjectLoadFunction("CLEAR SW"), "CLEAR SW"},
        {kTaskWorkObject | kTaskWorkAux, 2, kSetRowAlwaysSpawn, 0.0f, FindObjectLoadFunction("GOAL DOOR"), "GOAL DOOR"},
    };
    ASSERT_NE(rows[0].load, &PlaceholderObjectExec);
    ASSERT_NE(rows[1].load, &PlaceholderObjectExec);
    ObjectList list = {2, rows};
    // The merged set data: the header's count in host order, the entries
    // big-endian as in the files.
    auto* data = static_cast<uint8_t*>(CallocTagged(1, 32 + 2 * 32, "goal test", __LINE__));
    ASSERT_NE(data, nullptr);
    const uint32_t count = 2;
    std::memcpy(data, &count, 4);
    auto putF = [](uint8_t* at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (24 - 8 * i));
    };
    uint8_t* e = data + 32;
    byte_order::WriteBe16(e, 0);
    putF(e + 8, kSwitchAt.x);
    putF(e + 12, kSwitchAt.y);
    putF(e + 16, kSwitchAt.z);
    e += 32;
    byte_order::WriteBe16(e, 1);
    putF(e + 8, -65.0f);
    putF(e + 12, 600.0f);
    putF(e + 16, -345.0f);
    PlayerOn(0, nullptr);
    objects_[0]->pos = kSwitchAt;
    ASSERT_EQ(CreateSetObject(&list, data), 1);
    Task* door = nullptr;
    for (int i = 0; i < 3; ++i) {
        ExecTaskLevel(0);
        Step();
    }
    ASSERT_NE(ClearSwitchTask, nullptr);
    EXPECT_EQ(ClearSwitchTask->objectWork->pos.x, kSwitchAt.x);
    if (Task* first = TaskLevelHeads[2]) {
        Task* t = first;
        do {
            if (t->exec == &ObjectGoalDoorExec) door = t;
            t = t->next;
        } while (t != nullptr && t != first);
    }
    ASSERT_NE(door, nullptr);
    works_[0]->objectUnder = ClearSwitchTask;
    for (int i = 0; i < 20 && GoalDoorWorkOf(door)->state == 0; ++i) {
        ExecTaskLevel(0);
        Step();
    }
    EXPECT_EQ(GoalDoorWorkOf(door)->state, 1);
    EXPECT_EQ(ControlLock[0], 0);
    FreeSetObject();
    FreeAllTasks();
    SweepDeferredFree(1);
    FreeSetData(data);
}

}  // namespace
