// The raft's drawing, by pixels: its model stands where it floats, turned by
// its tilt; a landing off its origin leans a mast on it over, one on its
// origin leaves it upright; without its model a plain slab stands in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/stg07/raft.h"
#include "support/player_slots.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

float gRaftDrawWater = 0.0f;
float RaftDrawWater(const VxVector*) { return gRaftDrawWater; }

// The pixel of a point at view depth d (the scene's camera).
void RaftProject(float x, float y, float d, int* px, int* py) {
    const double pi = 3.14159265358979;
    const double fovY = 2.0 * std::atan(std::tan(30.0 * pi / 180.0) * 480.0 / 640.0);
    const double ys = 1.0 / std::tan(fovY / 2.0);
    const double xs = ys / (4.0 / 3.0);
    *px = int(std::floor((x * xs / d + 1.0) * 320.0));
    *py = int(std::floor((1.0 - y * ys / d) * 240.0));
}

class RaftDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        savedStage_ = CurrentStage;
        CurrentStage = 7;
        savedHook_ = WaterHeightHook;
        WaterHeightHook = &RaftDrawWater;
        for (auto& o : RaftDataOverride) o = nullptr;
        aside_.Take(true, false);
        player_ = ObjectWork{};
        work_ = PlayerWork{};
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &work_;
    }
    void TearDown() override {
        for (auto& o : RaftDataOverride) o = nullptr;
        WaterHeightHook = savedHook_;
        CurrentStage = savedStage_;
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        LandFreeBuffers();
        ModelScene::TearDown();
    }
    // A raft floating on water at `water`, kept loaded, through its load.
    Task* Raft(float water) {
        gRaftDrawWater = water;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &UkiasibaLoad, "raft");
        t->objectWork->pos = {0.0f, water, 0.0f};
        t->objectWork->scale = {0.0f, 100.0f, 0.0f};
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    void Run(Task* t, int frames) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    }
    std::vector<uint8_t> Draw(Task* t) {
        ClearFrame();
        t->display(t);
        return Frame();
    }
    // The middle column of the mast's colour along the pixel row, or -1.
    float MastMiddle(const std::vector<uint8_t>& frame, int row) const {
        int lo = -1, hi = -1;
        for (int x = 0; x < 640; ++x)
            if (modeltest::Near(Pixel(frame, x, row) & 0xFFFFFFu, 0xFFFF00u, 24)) {
                if (lo < 0) lo = x;
                hi = x;
            }
        return lo < 0 ? -1.0f : 0.5f * float(lo + hi);
    }
    sampletest::PlayerSlotsAside aside_;
    ObjectWork player_{};
    PlayerWork work_{};
    std::list<SetObjectSlot> slots_;
    int16_t savedStage_ = 0;
    WaterHeightHookFn savedHook_ = nullptr;
};

// A yellow mast 4 high stands on the raft. The raft settles 3.35 under the
// water (at 1.35: near -2); a player landing 1 off its origin (1 below it)
// leans the mast over within ten frames, one on its origin does not.
TEST_F(RaftDrawTest, LandingOffTheOriginLeansTheRaft) {
    modeltest::ColourMeshQuad mast(-0.05f, 0.05f, 0.0f, 4.0f, 255, 255, 0);
    lowtest::LowObject<VxObject> node;
    node->model = &mast.model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    RaftDataOverride[int(RaftData::Model)] = node.get();
    float middle[2] = {};
    for (int rim = 0; rim < 2; ++rim) {
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = Raft(1.35f);
        Run(t, 1500);
        const float settled = t->objectWork->pos.y;
        EXPECT_NEAR(settled, -2.0f, 0.01f);
        int px = 0, py = 0;
        RaftProject(0.0f, settled + 1.0f, 5.0f, &px, &py);
        // Upright, the mast's middle is the screen's.
        EXPECT_NEAR(MastMiddle(Draw(t), py), 319.5f, 1.0f);
        for (int f = 0; f < 10; ++f) {
            player_.pos = {rim != 0 ? 1.0f : 0.0f, t->objectWork->pos.y - 1.0f, 0.0f};
            player_.flags = kPlayerFlagOnGround;
            work_.objectUnder = t;
            t->exec(t);
        }
        RaftProject(0.0f, t->objectWork->pos.y + 3.5f, 5.0f, &px, &py);
        middle[rim] = MastMiddle(Draw(t), py);
        ASSERT_GE(middle[rim], 0.0f);
        work_.objectUnder = nullptr;
    }
    EXPECT_NEAR(middle[0], 319.5f, 1.0f);
    EXPECT_GT(std::fabs(middle[1] - 319.5f), 4.0f);
}

// Without its model the raft draws a plain slab (half 20 wide, 2 high)
// where it floats: its front face 30 in front of the camera.
TEST_F(RaftDrawTest, PlainSlabWithoutModel) {
    Task* t = Raft(3.35f);
    t->objectWork->pos.z = -45.0f;
    Run(t, 1500);
    const float y = t->objectWork->pos.y;
    EXPECT_NEAR(y, 0.0f, 0.01f);
    int px = 0, py = 0;
    RaftProject(0.0f, y + 1.0f, 30.0f, &px, &py);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) & 0xFFFFFFu, kRaftPlainColour & 0xFFFFFFu, 24))
        << std::hex << Pixel(frame, px, py);
    // Sunk by 10 the slab is out of that spot.
    t->objectWork->pos.y = y - 10.0f;
    frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) & 0xFFFFFFu, 0u, 4)) << std::hex << Pixel(frame, px, py);
}

}  // namespace
