// Stage 7's floating debris: the cloud made round the player-camera midpoint
// (1,270 particles within 100 of it), the start refused without player 0 or
// memory, the centre that follows the midpoint while the particles keep their
// world places, a particle exactly at the rim after a shift kept and one
// beyond put back 94 to 100 out, the current's drift and speed, the hidden
// cloud frozen, the task gone with player 0, and, drawn off-screen, the
// particles as additive quads of the debris texture only while shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg07/debris.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/water_stage7_data.h"

namespace {

constexpr double kDbTwoPi = 6.283185307179586;

Task gDbCameraTask{};
CameraState gDbCamera{};
ObjectWork gDbPlayer{};

// Player 0 (a bare record) at the origin, camera 0 present or not, the frame
// counter at 0; all put back afterwards, and every block returned.
class DbWorld {
public:
    void SetUp() {
        InstallAllocatorTable();
        SetAllocationFailureAfter(-1);
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        savedCounter_ = StageFrameCounter;
        StageFrameCounter = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        gDbPlayer = ObjectWork{};
        PlayerObjectWorks[0] = &gDbPlayer;
        savedCameraTask_ = CameraTask;
        savedCameraCount_ = CameraCountInUse;
        savedCamera_ = CameraStates[0];
        gDbCamera = CameraState{};
        NoCamera();
    }
    void TearDown() {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        StageFrameCounter = savedCounter_;
        PlayerObjectWorks[0] = savedPlayer_;
        CameraTask = savedCameraTask_;
        CameraCountInUse = savedCameraCount_;
        CameraStates[0] = savedCamera_;
        EXPECT_EQ(GameBlocksHeld(), held_);
        hooks_.Restore();
    }
    static void CameraAt(VxVector eye) {
        gDbCamera.eye = eye;
        CameraTask = &gDbCameraTask;
        CameraCountInUse = 1;
        CameraStates[0] = &gDbCamera;
    }
    static void NoCamera() {
        CameraTask = nullptr;
        CameraCountInUse = 0;
        CameraStates[0] = nullptr;
    }

private:
    sampletest::ObjectKernelHooks hooks_;
    size_t held_ = 0;
    uint32_t savedCounter_ = 0;
    ObjectWork* savedPlayer_ = nullptr;
    Task* savedCameraTask_ = nullptr;
    int32_t savedCameraCount_ = 0;
    CameraState* savedCamera_ = nullptr;
};

DebrisWork* DbWork(Task* t) { return reinterpret_cast<DebrisWork*>(t->velocityWork); }

float DbLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The current at frame f as the drift rule gives it, in double precision:
// g = |0.06 sin(368 f) + 0.08 sin(176 f) + 0.3 sin(21 f)| (16-bit angles),
// h = int(f x 8); (0, g, 0) turned about Z by h, then about X by 2h.
double DbSin(uint64_t product) { return std::sin(double(product % 65536u) * kDbTwoPi / 65536.0); }
double DbSpeed(uint32_t f) { return 0.06 * DbSin(368ull * f) + 0.08 * DbSin(176ull * f) + 0.3 * DbSin(21ull * f); }
VxVector DbCurrent(uint32_t f) {
    const double g = std::fabs(DbSpeed(f));
    const uint64_t h = uint64_t(f) * 8u;
    const double a = double(h % 65536u) * kDbTwoPi / 65536.0;
    const double b = double((2 * h) % 65536u) * kDbTwoPi / 65536.0;
    // About Z: (0, g, 0) -> (-g sin a, g cos a, 0); about X by b.
    const double x = -g * std::sin(a), y = g * std::cos(a);
    return {float(x), float(y * std::cos(b)), float(y * std::sin(b))};
}

class DebrisTest : public ::testing::Test {
protected:
    void SetUp() override { world_.SetUp(); }
    void TearDown() override { world_.TearDown(); }
    DbWorld world_;
};

// ---- The start

TEST_F(DebrisTest, TheCloudIsMadeRoundTheMidpointWithinItsRadius) {
    gDbPlayer.pos = {10.0f, 20.0f, 30.0f};
    DbWorld::CameraAt({30.0f, 60.0f, -10.0f});
    Task* slot = nullptr;
    Task* t = StartMizugomi(&slot);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(slot, t);
    EXPECT_STREQ(t->name, "MizugomiExec");
    EXPECT_EQ(t->display3, &MizugomiDisplay);
    EXPECT_EQ(t->objectWork->action, 0) << "shown";
    EXPECT_EQ(t->objectWork->character, 0) << "follows player 0";
    EXPECT_EQ(t->objectWork->pos.x, 20.0f);
    EXPECT_EQ(t->objectWork->pos.y, 40.0f);
    EXPECT_EQ(t->objectWork->pos.z, 10.0f);
    const DebrisWork* w = DbWork(t);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->count, 1270);
    EXPECT_EQ(w->owner, &slot);
    float longest = 0.0f, shortest = 1000.0f;
    int above = 0;
    for (int i = 0; i < w->count; ++i) {
        const float l = DbLength(w->particles[i]);
        longest = std::fmax(longest, l);
        shortest = std::fmin(shortest, l);
        above += w->particles[i].y > 0.0f ? 1 : 0;
    }
    EXPECT_LE(longest, 100.0f + 1e-3f);
    EXPECT_GT(longest, 90.0f) << "spread to the rim";
    EXPECT_LT(shortest, 30.0f) << "and inward";
    EXPECT_GT(above, 300);
    EXPECT_LT(above, 970);
    // The slot is cleared with the task.
    FreeTask(t);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(DebrisTest, NoCloudWithoutPlayerZeroOrMemory) {
    Task* slot = nullptr;
    PlayerObjectWorks[0] = nullptr;
    EXPECT_EQ(StartMizugomi(&slot), nullptr);
    EXPECT_EQ(slot, nullptr);
    PlayerObjectWorks[0] = &gDbPlayer;
    // The task, its work, the record, the particles: each failing in turn.
    for (int32_t allowed = 0; allowed < 4; ++allowed) {
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(StartMizugomi(&slot), nullptr) << allowed;
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(slot, nullptr) << allowed;
        SweepDeferredFree(1);
    }
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
    EXPECT_NE(StartMizugomi(nullptr), nullptr) << "no slot is fine";
}

// ---- The exec

TEST_F(DebrisTest, AfterAShiftOneExactlyAtTheRimStaysOneBeyondIsPutBack) {
    Task* t = StartMizugomi(nullptr);
    ASSERT_NE(t, nullptr);
    DebrisWork* w = DbWork(t);
    // Frame 0: the current is still (its speed is 0). The midpoint (player 0
    // alone) moves 10 toward -x: every particle shifts 10 toward +x.
    StageFrameCounter = 0;
    t->objectWork->pos = {0.0f, 0.0f, 0.0f};
    gDbPlayer.pos = {-10.0f, 0.0f, 0.0f};
    for (int i = 0; i < w->count; ++i) w->particles[i] = {0.0f, 0.0f, 0.0f};
    w->particles[0] = {90.0f, 0.0f, 0.0f};
    w->particles[1] = {90.01f, 0.0f, 0.0f};
    w->particles[2] = {-50.0f, 3.0f, 4.0f};
    w->particles[3] = {0.0f, 99.9f, 0.0f};
    w->particles[4] = {-110.0f, 0.0f, 0.0f};
    t->exec(t);
    EXPECT_EQ(t->objectWork->pos.x, -10.0f) << "the centre is the midpoint";
    EXPECT_EQ(w->particles[0].x, 100.0f);
    EXPECT_EQ(w->particles[0].y, 0.0f);
    EXPECT_EQ(w->particles[0].z, 0.0f);
    for (int i : {1, 3}) {
        const float l = DbLength(w->particles[i]);
        EXPECT_GE(l, 94.0f - 1e-3f) << i;
        EXPECT_LE(l, 100.0f + 1e-3f) << i;
    }
    EXPECT_EQ(w->particles[2].x, -40.0f);
    EXPECT_EQ(w->particles[2].y, 3.0f);
    EXPECT_EQ(w->particles[2].z, 4.0f);
    EXPECT_EQ(w->particles[4].x, -100.0f) << "coming in from beyond, it lands on the rim";
    EXPECT_EQ(w->particles[5].x, 10.0f);
}

TEST_F(DebrisTest, EveryParticlePutBackLiesNearTheRim) {
    Task* t = StartMizugomi(nullptr);
    ASSERT_NE(t, nullptr);
    DebrisWork* w = DbWork(t);
    t->objectWork->pos = {0.0f, 0.0f, 0.0f};
    gDbPlayer.pos = {0.0f, -500.0f, 0.0f};  // a leap: all leave the sphere
    t->exec(t);
    for (int i = 0; i < w->count; ++i) {
        const float l = DbLength(w->particles[i]);
        ASSERT_GE(l, 94.0f - 1e-3f) << i;
        ASSERT_LE(l, 100.0f + 1e-3f) << i;
    }
}

TEST_F(DebrisTest, TheCurrentDriftsTheParticles) {
    Task* t = StartMizugomi(nullptr);
    ASSERT_NE(t, nullptr);
    DebrisWork* w = DbWork(t);
    for (uint32_t f : {1u, 77u, 1234u, 40000u, 123457u}) {
        StageFrameCounter = f;
        w->particles[0] = {0.0f, 0.0f, 0.0f};
        t->exec(t);
        const VxVector c = DbCurrent(f);
        EXPECT_NEAR(w->particles[0].x, c.x, 2e-3f) << f;
        EXPECT_NEAR(w->particles[0].y, 0.5f * c.y, 2e-3f) << f;
        EXPECT_NEAR(w->particles[0].z, c.z, 2e-3f) << f;
    }
}

TEST_F(DebrisTest, TheDriftSpeedTakesEachProductAsASixteenBitAngle) {
    for (uint32_t f : {0u, 1u, 45u, 178u, 1000u, 65536u, 100000u, 4000000000u}) {
        EXPECT_NEAR(DebrisDriftSpeed(f), DbSpeed(f), 2e-3) << f;
    }
    EXPECT_EQ(DebrisDriftSpeed(0), 0.0f);
}

TEST_F(DebrisTest, HiddenTheCentreFollowsAndTheParticlesStay) {
    Task* t = StartMizugomi(nullptr);
    ASSERT_NE(t, nullptr);
    DebrisWork* w = DbWork(t);
    HideMizugomi(t);
    EXPECT_EQ(t->objectWork->action, 1);
    std::vector<VxVector> before(w->particles, w->particles + w->count);
    StageFrameCounter = 500;
    gDbPlayer.pos = {40.0f, -30.0f, 7.0f};
    t->exec(t);
    EXPECT_EQ(t->objectWork->pos.x, 40.0f);
    EXPECT_EQ(t->objectWork->pos.y, -30.0f);
    EXPECT_EQ(t->objectWork->pos.z, 7.0f);
    EXPECT_EQ(std::memcmp(before.data(), w->particles, before.size() * sizeof(VxVector)), 0);
    // Shown again it moves with the next frame.
    ShowMizugomi(t);
    EXPECT_EQ(t->objectWork->action, 0);
    gDbPlayer.pos = {41.0f, -30.0f, 7.0f};
    t->exec(t);
    EXPECT_NE(std::memcmp(before.data(), w->particles, before.size() * sizeof(VxVector)), 0);
    ShowMizugomi(nullptr);
    HideMizugomi(nullptr);
}

TEST_F(DebrisTest, TheCentreIsTheMidpointOrPlayerZeroWithoutACamera) {
    Task* t = StartMizugomi(nullptr);
    ASSERT_NE(t, nullptr);
    gDbPlayer.pos = {12.0f, 4.0f, -6.0f};
    t->exec(t);
    EXPECT_EQ(t->objectWork->pos.x, 12.0f);
    EXPECT_EQ(t->objectWork->pos.y, 4.0f);
    EXPECT_EQ(t->objectWork->pos.z, -6.0f);
    DbWorld::CameraAt({20.0f, 10.0f, 0.0f});
    t->exec(t);
    EXPECT_EQ(t->objectWork->pos.x, 16.0f);
    EXPECT_EQ(t->objectWork->pos.y, 7.0f);
    EXPECT_EQ(t->objectWork->pos.z, -3.0f);
}

TEST_F(DebrisTest, WithoutPlayerZeroTheTaskGoesAndItsSlotIsCleared) {
    Task* slot = nullptr;
    Task* t = StartMizugomi(&slot);
    ASSERT_NE(t, nullptr);
    PlayerObjectWorks[0] = nullptr;
    ExecTaskLevel(1);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

// ---- Drawing

constexpr int32_t kDbTexBase = 95000;
VxTexTableEntry gDbTextureTable[kVxTextureTableSize];
VxTexInfo gDbTexturePool[kVxTextureTableSize];

class DebrisDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxInitTextureTable(gDbTextureTable);
        vxInitTextureInfoPool(gDbTexturePool);
        vxLoadedTextureCount = 0;
        world_.SetUp();
        tree_ = std::make_unique<testtree::ResourceTree>();
    }
    // The debris pack in the tree: the task loads it when it starts.
    void WritePack() {
        std::vector<effecttest::SolidTexture> textures;
        for (const fixture::WaterStage7Texture& t : fixture::WaterStage7DebrisTextures())
            textures.push_back({t.name, t.colour});
        effecttest::WriteSolidPack(*tree_, kDebrisTexArchive, textures, kDbTexBase);
    }
    void TearDown() override {
        world_.TearDown();
        // The task's end released the texture.
        EXPECT_EQ(vxLoadedTextureCount, 0);
        Stg07DebrisTexlist.textures[0] = VxTexName{};
        vxReleaseAllTextures();
        tree_.reset();
        ModelScene::TearDown();
    }
    // One particle at the centre (the origin, 5 in front of the camera); the
    // others behind the eye.
    Task* OneParticleInView() {
        Task* t = StartMizugomi(nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        DebrisWork* w = DbWork(t);
        for (int i = 0; i < w->count; ++i) w->particles[i] = {0.0f, 0.0f, 50.0f};
        w->particles[0] = {0.0f, 0.0f, 0.0f};
        return t;
    }
    std::vector<uint8_t> DrawOn(Task* t, uint32_t background) {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, background, 1.0f, 0);
        vxResetVertexStream();
        t->display3(t);
        return Frame();
    }

    DbWorld world_;
    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(DebrisDrawTest, ShownEachParticleIsAnAdditiveQuadOfItsTexture) {
    WritePack();
    Task* t = OneParticleInView();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(DbWork(t)->texturesLoaded, 1);
    const std::vector<uint8_t> frame = DrawOn(t, 0xFF404040u);
    // Added to the grey: each channel 0x40 plus the texture's times the
    // quad's alpha (0xC0), clamped.
    const uint32_t c = fixture::kWaterStage7DebrisColour;
    uint32_t want = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t add = ((c >> s) & 0xFF) * 0xC0u / 255u;
        want |= std::min(0x40u + add, 255u) << s;
    }
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), want, 6)) << std::hex << Pixel(frame, 320, 240) << " " << want;
    // Outside the small quad the grey stays.
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 120, 240), 0xFF404040u, 2));
    EXPECT_EQ(vxFogSettings.enable, 1) << "fog back on after the draw";
}

TEST_F(DebrisDrawTest, HiddenNothingIsDrawn) {
    WritePack();
    Task* t = OneParticleInView();
    ASSERT_NE(t, nullptr);
    HideMizugomi(t);
    const std::vector<uint8_t> frame = DrawOn(t, 0xFF404040u);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF404040u, 2));
}

TEST_F(DebrisDrawTest, WithoutItsTextureNothingIsDrawn) {
    Task* t = OneParticleInView();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DbWork(t)->texturesLoaded, 0);
    const std::vector<uint8_t> frame = DrawOn(t, 0xFF404040u);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF404040u, 2));
}

}  // namespace
