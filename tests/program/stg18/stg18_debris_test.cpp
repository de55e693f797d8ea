// Stage 18's water effects over the sample tree: the debris cloud (1,270
// specks allocated once, within radius 100 of its centre after any number of
// steps, a speck that leaves the sphere reborn on the shell between 94 and
// 100; a hidden cloud follows the view without drifting; its swirl from the
// three sine rows; its specks drawn as one batch by pixels, none while
// hidden; its task's slot cleared and its records freed with it), and the
// splash (31 frames, then freed; drawn facing the camera, by pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg18/debris.h"
#include "src/stg18/stg18.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/sample_stage18.h"

namespace {

class Stg18DebrisTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        if (HasFatalFailure()) return;
        WriteMessageSystemTables();
        ASSERT_TRUE(StartStageAsSession(18, &Stg18Mode));
        cloudTask_ = stg18::Stage18DebrisTask;
        ASSERT_NE(cloudTask_, nullptr);
        cloud_ = reinterpret_cast<stg18::DebrisCloud*>(cloudTask_->velocityWork);
        ASSERT_NE(cloud_, nullptr);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        ASSERT_NE(CameraStates[0], nullptr);
        savedFrame_ = GlobalFrameCounter;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        UnloadStage();
        FirstStageModuleScene::TearDown();
    }
    static float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    Task* cloudTask_ = nullptr;
    stg18::DebrisCloud* cloud_ = nullptr;
    uint32_t savedFrame_ = 0;
};

TEST_F(Stg18DebrisTest, TheCloudKeepsItsSpecksWithinItsSphereWithoutAllocating) {
    ASSERT_EQ(cloud_->count, 1270);
    ASSERT_NE(cloud_->specks, nullptr);
    EXPECT_EQ(cloud_->slot, &stg18::Stage18DebrisTask);
    EXPECT_EQ(cloud_->distances, nullptr);
    for (int i = 0; i < cloud_->count; ++i) EXPECT_LE(Length(cloud_->specks[i]), 100.0f) << i;
    VxVector* const specks = cloud_->specks;
    const size_t held = GameBlocksHeld();
    ObjectWork* p = PlayerObjectWorks[0];
    cloudTask_->objectWork->action = 0;
    for (uint32_t f = 0; f < 600; ++f) {
        GlobalFrameCounter = f;
        // The player walks off: the specks take the opposite step.
        p->pos.x += 0.7f;
        p->pos.z += (f % 50 < 25) ? 0.4f : -0.4f;
        stg18::MizugomiExec(cloudTask_);
    }
    EXPECT_EQ(GameBlocksHeld(), held);
    EXPECT_EQ(cloud_->specks, specks);
    int outside = 0;
    for (int i = 0; i < cloud_->count; ++i) outside += Length(cloud_->specks[i]) > 100.0f ? 1 : 0;
    EXPECT_EQ(outside, 0);
}

TEST_F(Stg18DebrisTest, ASpeckThatLeavesTheSphereIsRebornOnItsOuterShell) {
    cloudTask_->objectWork->action = 0;
    crt::srand(11);
    float least = 1000.0f, most = 0.0f;
    double sumX = 0.0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < cloud_->count; ++i) cloud_->specks[i] = {100.5f, 0.0f, 0.0f};
        stg18::MizugomiExec(cloudTask_);
        for (int i = 0; i < cloud_->count; ++i) {
            const float l = Length(cloud_->specks[i]);
            least = std::min(least, l);
            most = std::max(most, l);
            sumX += cloud_->specks[i].x;
        }
    }
    EXPECT_GE(least, 94.0f);
    EXPECT_LE(most, 100.0f);
    EXPECT_LT(least, 95.5f) << "the shell is filled down to near 94";
    // Random directions: the x's mean is far from the pushed point's 100.
    EXPECT_LT(std::fabs(sumX / (3.0 * cloud_->count)), 20.0);
}

TEST_F(Stg18DebrisTest, AHiddenCloudFollowsTheViewWithoutDrifting) {
    ObjectWork* o = cloudTask_->objectWork;
    stg18::SetDebrisHidden(true);
    EXPECT_TRUE(stg18::DebrisHidden());
    const std::vector<VxVector> before(cloud_->specks, cloud_->specks + cloud_->count);
    PlayerObjectWorks[0]->pos.x += 40.0f;
    for (int i = 0; i < 10; ++i) stg18::MizugomiExec(cloudTask_);
    // The centre is the point between the player and the camera.
    VxVector centre{};
    GetPlayerCameraMidpoint(&centre);
    EXPECT_EQ(o->pos.x, centre.x);
    EXPECT_EQ(o->pos.z, centre.z);
    for (int i = 0; i < cloud_->count; ++i) {
        EXPECT_EQ(cloud_->specks[i].x, before[size_t(i)].x) << i;
        EXPECT_EQ(cloud_->specks[i].y, before[size_t(i)].y) << i;
    }
    // Shown again, one step moves them (by the centre's step back and the
    // swirl) but leaves them where they were relative to one another.
    stg18::SetDebrisHidden(false);
    EXPECT_FALSE(stg18::DebrisHidden());
    PlayerObjectWorks[0]->pos.x += 2.0f;
    GlobalFrameCounter = 100;
    stg18::MizugomiExec(cloudTask_);
    int moved = 0;
    for (int i = 1; i < cloud_->count; ++i) {
        if (Length(before[size_t(i)]) > 95.0f) continue;  // might have been reborn
        moved += cloud_->specks[i].x != before[size_t(i)].x ? 1 : 0;
        EXPECT_NEAR(cloud_->specks[i].x - cloud_->specks[0].x, before[size_t(i)].x - before[0].x, 1e-3f);
    }
    EXPECT_GT(moved, 1000);
}

// The swirl's strength: the sum over (368, 0.06), (176, 0.08), (21, 0.3) of
// sin(((F & 0xFFFF) x m) & 0xFFFF) x a, the angle in 65,536 to a turn.
TEST_F(Stg18DebrisTest, TheSwirlIsTheSumOfItsThreeSines) {
    constexpr double kTurn = 6.283185307179586 / 65536.0;
    const uint32_t rows[3][1] = {{368}, {176}, {21}};
    const double amps[3] = {0.06, 0.08, 0.3};
    for (uint32_t f : {0u, 1u, 45u, 178u, 1000u, 65535u, 65536u, 70001u}) {
        double want = 0.0;
        for (int k = 0; k < 3; ++k) want += std::sin(double(((f & 0xFFFFu) * rows[k][0]) & 0xFFFFu) * kTurn) * amps[k];
        EXPECT_NEAR(stg18::CurrentSway(f), want, 2e-3) << f;
    }
}

// The specks draw as points of their colour (added to the black clear) round
// the centre; while hidden nothing of them is drawn. Seen from under the sea
// of area 0x100000, looking up at open water (no sheet has that area's bit).
TEST_F(Stg18DebrisTest, TheSpecksAreDrawnWhileShownAndNotWhileHidden) {
    const VxVector eye{700.0f, -30.0f, 100.0f}, look{0.0f, 1.0f, 0.05f};
    CameraStates[0]->eye = eye;
    CameraStates[0]->angleX = 0;
    Stage18BgClip(nullptr);
    if (Task* clip = stagetest::FindTask(0, "BgClip")) clip->exec = &EmptyFunction;
    // The centre in the middle of the view.
    cloudTask_->objectWork->pos = {700.0f, 20.0f, 100.0f};
    auto lit = [&](const std::vector<uint8_t>& frame) {
        int n = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) {
                const uint32_t c = Pixel(frame, x, y);
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                // The speck colour: green over red over blue.
                n += (g > 8 && g >= r && r >= b) ? 1 : 0;
            }
        return n;
    };
    // The display of the water (which would hide the cloud again) is left
    // out: the test sets the flag itself.
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    bg->sortedDisplay = nullptr;
    stg18::SetDebrisHidden(false);
    const int shown = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    stg18::SetDebrisHidden(true);
    const int hidden = lit(ShootFromTestCamera(eye, look, 0xFF000000u));
    EXPECT_GT(shown, 20);
    EXPECT_EQ(hidden, 0);
}

TEST_F(Stg18DebrisTest, FreeingTheCloudClearsItsSlotAndFreesItsRecords) {
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    VxVector* const specks = cloud_->specks;
    stg18::DebrisCloud* const cloud = cloud_;
    FreeTask(cloudTask_);
    SweepDeferredFree(1);
    EXPECT_EQ(stg18::Stage18DebrisTask, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<const uint8_t*>(specks) - 4));
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<const uint8_t*>(cloud) - 4));
    EXPECT_LT(GameBlocksHeld(), held);
    // A new cloud takes as many blocks as the one freed gave back.
    Task* again = stg18::CreateMizugomi();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(stg18::Stage18DebrisTask, again);
    EXPECT_EQ(GameBlocksHeld(), held);
    cloudTask_ = again;
}

// The splash lasts 31 frames: its exec turns into the free on the 31st.
TEST_F(Stg18DebrisTest, TheSplashLastsThirtyOneFrames) {
    const VxVector at{200.0f, 0.0f, -100.0f};
    Task* splash = CreateEffectShibuki(&at, 2.0f);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->objectWork->scale.x, 2.0f);
    int steps = 0;
    while (splash->exec != &FreeTask && steps < 100) {
        splash->exec(splash);
        ++steps;
    }
    EXPECT_EQ(steps, 31);
    FreeTask(splash);
}

// The splash turns to face the camera: seen from the side (looking along -x)
// with the camera's Y angle a quarter turn, the frame's square shows; with
// the Y angle left at 0 it is seen edge-on and does not.
TEST_F(Stg18DebrisTest, TheSplashFacesTheCamera) {
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    bg->sortedDisplay = nullptr;
    stg18::SetDebrisHidden(true);
    cloudTask_->display3 = nullptr;
    const VxVector at{200.0f, 300.0f, -100.0f};
    Task* splash = CreateEffectShibuki(&at, 3.0f);
    ASSERT_NE(splash, nullptr);
    const VxVector eye{320.0f, at.y + 10.0f, at.z}, look{-1.0f, 0.0f, 0.0f};
    const VxVector middle{at.x, at.y + 12.0f, at.z};
    CameraStates[0]->angleY = 0x4000;
    const uint32_t facing = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, middle);
    CameraStates[0]->angleY = 0;
    const uint32_t edge = PixelOfWorldPoint(ShootFromTestCamera(eye, look, 0xFF000000u), eye, look, middle);
    EXPECT_GT(facing & 0xFFu, 0x80u) << std::hex << facing;
    EXPECT_LT(edge & 0xFFu, 0x10u) << std::hex << edge;
    FreeTask(splash);
}

}  // namespace
