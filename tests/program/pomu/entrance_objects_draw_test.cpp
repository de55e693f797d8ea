// The entrance hall's elevator and gate seen in off-screen frames over the
// sample tree: the cage lies below the hall floor until the ride brings it up
// to its place, and the gate is lifted by its opening motion's frame (the
// sample's motion lifts it 2 a frame: 14 at frame 7); without its model the
// gate is the plain built-in shape.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/landcoll.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/entrance_objects.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_entrance.h"

namespace {

uint32_t EntDrawChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
// The gate's sample colour (0xB03020): red high, green and blue low.
bool GateRed(uint32_t argb) {
    return EntDrawChannel(argb, 16) > 100 && EntDrawChannel(argb, 8) < 80 && EntDrawChannel(argb, 0) < 60;
}
// The cage's (0xC0A040): red and green high, blue low.
bool CageGold(uint32_t argb) {
    return EntDrawChannel(argb, 16) > 110 && EntDrawChannel(argb, 8) > 90 && EntDrawChannel(argb, 0) < 80;
}
// The built-in shapes' grey blue (0x8890A0).
bool PlainGrey(uint32_t argb) {
    const uint32_t r = EntDrawChannel(argb, 16), g = EntDrawChannel(argb, 8), b = EntDrawChannel(argb, 0);
    return r > 70 && g > 70 && b > 80 && b >= r;
}

class EntranceObjectsDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        for (int slot = 0; slot < 5; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaRaceEntrance;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(0);
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
};

TEST_F(EntranceObjectsDrawTest, TheCageRidesUpIntoTheHall) {
    Task* elevator = AL_CreateEntranceElevator();
    ASSERT_NE(elevator, nullptr);
    // The solid of the sample's template is in the land's moving list.
    EXPECT_EQ(EntranceElevatorOf(elevator)->registered, 1);
    // The cage's left wall (x -10 to -9.5, 10 high) faces the camera at
    // z -75.5 + 10.
    const VxVector eye = {-9.75f, 5.0f, -45.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector wall = {-9.75f, 5.0f, -65.5f};
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_FALSE(CageGold(PixelOfWorldPoint(frame, eye, look, wall))) << "20 below the floor";
    AL_StartEntranceElevator();
    for (int i = 0; i < 400 && elevator->objectWork->action < kEntElevatorOpen; ++i)
        ALO_EntranceElevatorExecutor(elevator);
    ASSERT_EQ(elevator->objectWork->action, kEntElevatorOpen);
    frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(CageGold(PixelOfWorldPoint(frame, eye, look, wall)));
    EXPECT_TRUE(CageGold(PixelOfWorldPoint(frame, eye, look, {-9.75f, 9.5f, -65.5f})));
    EXPECT_FALSE(CageGold(PixelOfWorldPoint(frame, eye, look, {-9.75f, 10.5f, -65.5f}))) << "above the wall";
    // The solid follows the cage up: its top at the floor.
    EXPECT_EQ(EntranceElevatorOf(elevator)->collision.node.pos[1], 0.0f);
    FreeTask(elevator);
}

TEST_F(EntranceObjectsDrawTest, TheGateIsLiftedByItsMotionsFrame) {
    Task* gate = AL_CreateEntranceGate();
    ASSERT_NE(gate, nullptr);
    // The gate's front face at z -101.5 + 0.5.
    const VxVector eye = {0.0f, 12.0f, -60.0f}, look = {0.0f, 0.0f, -1.0f};
    const float z = -101.0f;
    struct Case {
        float frame;
        float bottom;  // by hand: 2 a frame
    } cases[] = {{0.0f, 0.0f}, {3.0f, 6.0f}, {7.0f, 14.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        gate->objectWork->scale.x = c.frame;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        EXPECT_TRUE(GateRed(PixelOfWorldPoint(frame, eye, look, {0.0f, c.bottom + 0.5f, z})));
        EXPECT_TRUE(GateRed(PixelOfWorldPoint(frame, eye, look, {0.0f, c.bottom + 15.5f, z})));
        if (c.bottom > 1.0f) EXPECT_FALSE(GateRed(PixelOfWorldPoint(frame, eye, look, {0.0f, c.bottom - 0.5f, z})));
        EXPECT_FALSE(GateRed(PixelOfWorldPoint(frame, eye, look, {0.0f, c.bottom + 16.5f, z})));
    }
    FreeTask(gate);
}

TEST_F(EntranceObjectsDrawTest, WithoutItsModelTheGateIsThePlainShapeParting) {
    ReleaseDataModule();
    Task* gate = AL_CreateEntranceGate();
    ASSERT_NE(gate, nullptr);
    const VxVector eye = {0.0f, 10.0f, -60.0f}, look = {0.0f, 0.0f, -1.0f};
    // Shut: the two halves meet at x 0; open (frame 7) each has moved 12 to
    // its side, so x 0 to 12 either way is clear.
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(PlainGrey(PixelOfWorldPoint(frame, eye, look, {2.0f, 10.0f, -100.5f})));
    gate->objectWork->scale.x = 7.0f;
    frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_FALSE(PlainGrey(PixelOfWorldPoint(frame, eye, look, {2.0f, 10.0f, -100.5f})));
    EXPECT_TRUE(PlainGrey(PixelOfWorldPoint(frame, eye, look, {16.0f, 10.0f, -100.5f})));
    FreeTask(gate);
}

}  // namespace

namespace {

TEST_F(EntranceObjectsDrawTest, TheCageCarriesItsEntrantsUpToTheHallFloor) {
    // The hall's land and the moving cage; one entrant (the multi-player race
    // builds no rivals) starts in the cage below the floor.
    AL_StartAreaLand("objLandTableEntrance");
    PlaceTestCamera({0.0f, 12.0f, -33.0f}, {0.0f, 0.0f, -1.0f});
    Task* elevator = AL_CreateEntranceElevator();
    ASSERT_NE(elevator, nullptr);
    ASSERT_EQ(EntranceElevatorOf(elevator)->registered, 1);
    static PomuData rider{};
    rider = PomuData{};
    rider.kind = 2;
    rider.garden = 1;
    rider.genes.applied = 1;
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    RaceMode = 5;
    RaceSlotData[3] = &rider;
    AL_PrepareRaceEntrants();
    Task* pomu = RaceSlotPomuTasks[3];
    ASSERT_NE(pomu, nullptr);
    ALW_GardenRunning = 1;
    auto frame = [&] {
        UpdateLandPolygonCache();
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
    };
    // Before the ride it settles on the cage's floor, 20 below the hall's.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(pomu->objectWork->pos.y, -20.0f, 0.5f);
    AL_StartEntranceElevator();
    for (int i = 0; i < 400 && elevator->objectWork->action < kEntElevatorOpen; ++i) frame();
    ASSERT_EQ(elevator->objectWork->action, kEntElevatorOpen);
    // Up with the cage, and walking out to its mark.
    EXPECT_NEAR(pomu->objectWork->pos.y, 0.0f, 0.5f);
    EXPECT_EQ(AL_CurrentBehavior(pomu), &AL_BehaviorWalkToMoveTarget);
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    RaceMode = 0;
    ALW_GardenRunning = 0;
    FreeAllTasks();
    AL_StopAreaLand();
}

}  // namespace
