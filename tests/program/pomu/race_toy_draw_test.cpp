// The prize toy's presentation seen in off-screen frames over the sample
// tree: after its wait the toy stands 20 in front of the current camera and
// 3.8 below its eye, its model taken from the table of its kind by the toy
// number; a number outside the table draws nothing.
#include <gtest/gtest.h>

#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_race_display.h"

namespace {

uint32_t RaceToyChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

class RaceToyDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        for (int slot = 0; slot < 5; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        master_.objectWork = &masterWork_;
        master_.userWork = reinterpret_cast<TaskUserWork*>(&state_);
        RaceMasterTask = &master_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(0);
        RaceMasterTask = nullptr;
        SampleTreeScene::TearDown();
    }
    // The presenter's frame once it has grown to full size, seen by the game's
    // camera 0 at `eye` looking along `look`.
    std::vector<uint8_t> Present(int32_t toy, int32_t garden, const VxVector& eye, const VxVector& look) {
        FreeAllTasks();
        SweepDeferredFree(0);
        Task* task = ALR_StartToyPresenter(toy, garden);
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return {};
        // 571 frames of waiting, then 13 of growth (0.08 a frame).
        for (int n = 0; n < 600; ++n) task->exec(task);
        CameraCurrent = 0;
        CameraBlocks[0].view = VxView{eye.x, eye.y, eye.z, look.x, look.y, look.z, 0, 10922};
        return ShootFromTestCamera(eye, look);
    }

    Task master_{};
    ObjectWork masterWork_{};
    int32_t state_ = kRaceStatePodium;
};

TEST_F(RaceToyDrawTest, TheToyStandsBeforeTheCameraInItsTablesModel) {
    struct Case {
        VxVector eye, look;
        VxVector toy;  // eye + the camera's frame of (0, -3.8, -20)
    };
    // Looking down -z, and looking down +x (the camera's frame turned a
    // quarter about y).
    const Case cases[] = {{{0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 6.2f, -20.0f}},
                          {{5.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, {25.0f, -3.8f, 5.0f}}};
    for (const Case& c : cases) {
        for (int garden : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "look " << c.look.x << "," << c.look.z << " kind " << garden);
            const uint32_t want = fixture::SampleRaceToyColour(garden, 3);
            const std::vector<uint8_t> f = Present(3, garden, c.eye, c.look);
            const uint32_t got = PixelOfWorldPoint(f, c.eye, c.look, c.toy);
            // The model's vertex colour (the neutral light leaves it as it is).
            for (int shift : {16, 8, 0}) {
                const int d = int(RaceToyChannel(got, shift)) - int(RaceToyChannel(want, shift));
                EXPECT_LE(d < 0 ? -d : d, 24) << shift << " " << std::hex << got << " want " << want;
            }
            // Nothing 3 beside it (the box is 1.6 wide).
            const VxVector side = {c.toy.x - c.look.z * 3.0f, c.toy.y, c.toy.z + c.look.x * 3.0f};
            EXPECT_EQ(PixelOfWorldPoint(f, c.eye, c.look, side) & 0x00FFFFFFu, 0u);
        }
    }
}

TEST_F(RaceToyDrawTest, ANumberOutsideItsTableDrawsNothing) {
    const VxVector eye = {0.0f, 10.0f, 0.0f}, look = {0.0f, 0.0f, -1.0f};
    for (int32_t toy : {16, 40, -1}) {
        for (int garden : {0, 1}) {
            SCOPED_TRACE(testing::Message() << toy << " kind " << garden);
            const std::vector<uint8_t> f = Present(toy, garden, eye, look);
            int lit = 0;
            for (int y = 0; y < 480; y += 2)
                for (int x = 0; x < 640; x += 2) {
                    const size_t i = (size_t(y) * 640 + size_t(x)) * 4;
                    lit += (f[i] | f[i + 1] | f[i + 2]) != 0 ? 1 : 0;
                }
            EXPECT_EQ(lit, 0);
        }
    }
}

}  // namespace
