// The going-out machine seen in off-screen frames: its model is drawn at its
// place and turned by its yaw; a missing model draws the plain built-in shape.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

class OdekakeMachineDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        player_.pos = VxVector{0.0f, 0.0f, 500.0f};  // far from the machine
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        OdekakeMachineModelOverride[0] = nullptr;
    }
    void TearDown() override {
        OdekakeMachineModelOverride[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    Task* Machine(const VxVector& at, int32_t yaw) {
        Task* task = ALO_CreateOdekakeMachine(&at, yaw);
        if (task != nullptr) task->exec(task);  // installs the display
        return task;
    }
    ObjectWork player_{};
};

uint32_t OdeDrawChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool OdeDrawReddish(uint32_t argb) {
    return OdeDrawChannel(argb, 16) > 100 && OdeDrawChannel(argb, 8) < 80 && OdeDrawChannel(argb, 0) < 80;
}

TEST_F(OdekakeMachineDrawTest, ItsModelIsDrawnAtItsPlaceAndTurnedByItsYaw) {
    // A red square of half size 1 facing +z, 0.5 in front of the machine's
    // centre along its own z.
    modeltest::ColourChunkSquare square(1.0f, 0xFF2020u, {0.0f, 0.0f, 0.5f});
    OdekakeMachineModelOverride[0] = &square.node;
    const VxVector eye = {3.0f, 0.0f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    Task* machine = Machine({3.0f, 0.0f, 0.0f}, 0);
    ASSERT_NE(machine, nullptr);
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_TRUE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {3.6f, 0.6f, 0.5f})));
    EXPECT_TRUE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {2.4f, -0.6f, 0.5f})));
    EXPECT_FALSE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {4.3f, 0.0f, 0.5f})));
    EXPECT_FALSE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {1.7f, 0.0f, 0.5f})));
    // Turned a quarter: the square faces +x, edge-on to the camera.
    FreeTask(machine);
    SweepDeferredFree(0);
    machine = Machine({3.0f, 0.0f, 0.0f}, 0x4000);
    ASSERT_NE(machine, nullptr);
    frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    EXPECT_FALSE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {3.6f, 0.6f, 0.5f})));
    EXPECT_FALSE(OdeDrawReddish(PixelOfWorldPoint(frame, eye, look, {2.4f, -0.6f, 0.5f})));
}

TEST_F(OdekakeMachineDrawTest, WithoutItsModelThePlainShapeStandsThere) {
    const VxVector eye = {0.0f, 0.0f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> empty = ShootFromTestCamera(eye, look, 0xFF000000u);
    Task* machine = Machine({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_NE(machine, nullptr);
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    // The plain square (half size 2) where the model would be, nothing past it.
    EXPECT_NE(PixelOfWorldPoint(frame, eye, look, {1.5f, 1.5f, 0.0f}),
              PixelOfWorldPoint(empty, eye, look, {1.5f, 1.5f, 0.0f}));
    EXPECT_EQ(PixelOfWorldPoint(frame, eye, look, {2.6f, 0.0f, 0.0f}),
              PixelOfWorldPoint(empty, eye, look, {2.6f, 0.0f, 0.0f}));
}

}  // namespace
