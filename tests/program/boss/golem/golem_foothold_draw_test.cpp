// The footholds and the shock wave drawn off-screen without their models (the
// plain blocks that stand in): a standing foothold shows, a broken or a
// restored one does not until the stage is lost, and the wave fades out over
// its first 40 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "port/vx_math.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

class GolemDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        ObjectFreezeFlag = 0;
        StageLostFlag = 0;
        look_ = FootholdLook{};
        FootholdLookOverride = &look_;
        saved_ = GolemWorkPtr;
        work_ = GolemWork{};
        GolemWorkPtr = &work_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        FootholdLookOverride = nullptr;
        GolemWorkPtr = saved_;
        StageLostFlag = 0;
        ModelScene::TearDown();
    }
    // The centre pixel with the world moved by `shift` (the camera stands at
    // (0, 0, 5) looking down -z).
    uint32_t CentreAfterDrawing(Task* t, const VxVector& shift, TaskCallback display) {
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), shift.x, shift.y, shift.z);
        display(t);
        vxPopMatrix();
        return Pixel(Frame(), 320, 240);
    }

public:
    void ClearFramePublic() { ClearFrame(); }
    std::vector<uint8_t> FramePublic() { return Frame(); }
    uint32_t PixelPublic(const std::vector<uint8_t>& f, int x, int y) const { return Pixel(f, x, y); }

protected:
    FootholdLook look_{};
    GolemWork work_{};
    GolemWork* saved_ = nullptr;
};

// Sector 0's foothold stands at (0, 200, 210): moved to (0, 10, -150), its
// plain block spans heights -10 to 10 there, in front of the camera.
constexpr VxVector kFootholdShift = {0.0f, -190.0f, -360.0f};

TEST_F(GolemDrawTest, AStandingFootholdShowsABrokenOrRestoredOneDoesNot) {
    CreateFootholds(0);
    Task* f = GolemFootholds[0];
    ASSERT_NE(f, nullptr);
    const uint32_t standing = CentreAfterDrawing(f, kFootholdShift, &FootholdDisplay);
    EXPECT_NEAR(Red(standing), 0x8C, 12);
    EXPECT_NEAR(Green(standing), 0x7B, 12);
    EXPECT_NEAR(Blue(standing), 0x5A, 12);

    BreakFoothold(0);
    const uint32_t broken = CentreAfterDrawing(f, kFootholdShift, &FootholdDisplay);
    EXPECT_EQ(broken & 0xFFFFFF, 0u);

    RestoreBrokenFootholds();
    f->exec(f);
    const uint32_t restored = CentreAfterDrawing(f, kFootholdShift, &FootholdDisplay);
    EXPECT_EQ(restored & 0xFFFFFF, 0u);

    StageLostFlag = 1;
    f->exec(f);
    const uint32_t shown = CentreAfterDrawing(f, kFootholdShift, &FootholdDisplay);
    EXPECT_NEAR(Red(shown), 0x8C, 12);
    EXPECT_NEAR(Blue(shown), 0x5A, 12);
}

TEST_F(GolemDrawTest, TheShockWaveFadesOverItsFirstFortyFrames) {
    work_.aimedSector = 0;
    Task* golem = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "golem");
    Task* w = CreateShockWaveTask(golem, 0);
    ASSERT_NE(w, nullptr);
    // The wave at (0, 200, 210) moved to (0, -1.2, -100): its flat plate crosses the centre row.
    const VxVector shift = {0.0f, -201.2f, -310.0f};
    w->exec(w);
    const uint32_t early = CentreAfterDrawing(w, shift, &ShockWaveDisplay);
    EXPECT_GT(Red(early), 0xC0);
    EXPECT_GT(Green(early), 0xC0);
    for (int f = 1; f < 39; ++f) w->exec(w);
    // The alpha of frame 38 is cos(85.5 degrees), under a tenth.
    const uint32_t late = CentreAfterDrawing(w, shift, &ShockWaveDisplay);
    EXPECT_LT(Red(late), 0x60);
    EXPECT_LT(Red(late), Red(early) / 2);
    // From frame 40 the wave is gone; the ring above it is out of the centre row.
    w->exec(w);
    w->exec(w);
    const uint32_t gone = CentreAfterDrawing(w, shift, &ShockWaveDisplay);
    EXPECT_EQ(gone & 0xFFFFFF, 0u);
}

// The brightest red of a frame with one broken piece drawn, the world moved
// so that the piece stands 35 in front of the camera.
int BrightestRedOfPiece(GolemDrawTest& scene, Task* parts) {
    const BrokenPiece& p = BrokenPartsOf(parts)->pieces[0];
    scene.ClearFramePublic();
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), -p.position.x, -p.position.y, -p.position.z - 30.0f);
    BrokenPartsDisplay(parts);
    vxPopMatrix();
    const std::vector<uint8_t> frame = scene.FramePublic();
    int best = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4) best = std::max(best, Red(scene.PixelPublic(frame, x, y)));
    return best;
}

TEST_F(GolemDrawTest, BrokenPiecesFadeOverTheirLifetime) {
    std::vector<VxObject> tree(1);
    tree[0].scl[0] = tree[0].scl[1] = tree[0].scl[2] = 1.0f;
    Task* parts = CreateBrokenParts(tree.data(), {0.0f, 5000.0f, 0.0f}, 0);
    ASSERT_NE(parts, nullptr);
    const int fresh = BrightestRedOfPiece(*this, parts);
    EXPECT_GT(fresh, 0x60);
    // Two thirds of the 90 frames on, a third of the alpha is left; at frame
    // 85 one eighteenth (the block's overlapping translucent faces add up).
    for (int f = 0; f < 60; ++f) parts->exec(parts);
    const int faded = BrightestRedOfPiece(*this, parts);
    EXPECT_LT(faded, fresh - 10);
    for (int f = 60; f < 85; ++f) parts->exec(parts);
    const int almostGone = BrightestRedOfPiece(*this, parts);
    EXPECT_GT(almostGone, 0);
    EXPECT_LT(almostGone, fresh * 4 / 10);
}

}  // namespace
