// Enemy lights and jets: the lights' fading and end, the jets' drift, fade
// and random size, the time stop, the range test of free effects, the texture
// holders, and on the screen the queued lights' additive glow at their
// projected points in one batch, the light that finds the queue full drawing
// itself, and runs of jets opening and closing the additive state.
#include "src/enemy/enemy_light.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/kernel/task.h"
#include "src/enemy/enemy_bullet.h"
#include "src/kernel/texture.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_enemy_effects.h"

namespace {

int g_lightLoads = 0;

void ResetEffects() {
    FreeAllTasks();
    SweepDeferredFree(1);
    EnemyLightParticleCount = 0;
    FrozenPlayersMask = 0;
}

class EnemyLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        ResetEffects();
        g_lightLoads = 0;
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t {
            ++g_lightLoads;
            return 1;
        };
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        ResetEffects();
        CameraObjectWork = nullptr;
        EnemyLightLoadTexlist = &vxLoadTexlist;
    }
    ObjectWork camera_{};
};

TEST_F(EnemyLightTest, ATypeTwoLightRunsDownToZeroAndIsThenFreed) {
    const VxVector at = {0, 10, 0};
    Task* t = CreateEnemyLight(nullptr, &at, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "EnemyLightExecutor");
    EXPECT_EQ(t->objectWork->pos.y, 10.0f);
    // Expected: 1.0 less 0.3 a frame, in single precision, the last clamped at 0.
    std::vector<float> expected = {1.0f};
    float v = 1.0f;
    for (int i = 0; i < 3; ++i) expected.push_back(v = v - 0.3f);
    expected.push_back(0.0f);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(t->objectWork->scale.x, expected[i]) << i;
        EXPECT_EQ(t->exec, &EnemyLightExecutor);
        if (i + 1 < expected.size()) t->exec(t);
    }
    EXPECT_NEAR(expected[3], 0.1f, 1e-6f);
    EXPECT_EQ(t->objectWork->spare, 4);
    t->exec(t);  // at 0.0: the next exec ends it
    EXPECT_EQ(t->exec, &FreeTask);
}

TEST_F(EnemyLightTest, LightTypesGiveTheirFadeAndSize) {
    const struct {
        int type;
        float fade, size;
    } cases[] = {{1, 0.05f, 0.26f}, {2, 0.3f, 0.26f}, {3, 0.05f, 0.12f},
                 {4, 0.05f, 0.4f},  {0, 0.1f, 0.3f},  {9, 0.1f, 0.3f}};
    const VxVector at = {0, 0, 0};
    for (const auto& c : cases) {
        Task* t = CreateEnemyLight(nullptr, &at, c.type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->scale.x, 1.0f) << c.type;
        EXPECT_EQ(t->objectWork->scale.y, c.fade) << c.type;
        EXPECT_EQ(t->objectWork->scale.z, c.size) << c.type;
        EXPECT_EQ(t->display, &DisplayEnemyLight);
    }
}

TEST_F(EnemyLightTest, AJetOfFade016IsFreedByItsSeventhExecAndDriftsMeanwhile) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "enemy");
    ASSERT_NE(parent, nullptr);
    const VxVector at = {1, 2, 3}, v = {0.5f, -1.0f, 0.0f};
    Task* t = CreateEnemyJet(parent, &at, 1, &v);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(parent->child, t);
    float intensity = 1.0f;
    for (int i = 1; i <= 6; ++i) {
        t->exec(t);
        intensity -= 0.16f;
        ASSERT_EQ(parent->child, t) << i;
        EXPECT_FLOAT_EQ(t->objectWork->scale.x, intensity) << i;
        EXPECT_FLOAT_EQ(t->objectWork->pos.x, 1.0f + 0.5f * float(i));
        EXPECT_FLOAT_EQ(t->objectWork->pos.y, 2.0f - float(i));
    }
    EXPECT_NEAR(t->objectWork->scale.x, 0.04f, 1e-5f);
    t->exec(t);  // 0.05 or less: freed at once
    EXPECT_EQ(parent->child, nullptr);
}

TEST_F(EnemyLightTest, AJetsSizeDrawsOneRandomNumberByItsType) {
    const struct {
        int type;
        float fade, base, spread;
    } cases[] = {{1, 0.16f, 0.18f, 0.04f}, {2, 0.08f, 0.14f, 0.02f}, {5, 0.1f, 0.27f, 0.05f}};
    const VxVector at = {0, 0, 0}, v = {0, 0, 0};
    for (const auto& c : cases) {
        crt::srand(0xDEAD0CABu);
        const float r = float(crt::rand()) / 32768.0f;
        const int32_t next = crt::rand();
        crt::srand(0xDEAD0CABu);
        Task* t = CreateEnemyJet(nullptr, &at, c.type, &v);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, "EnemyJetExecutor");
        EXPECT_EQ(t->objectWork->scale.y, c.fade);
        EXPECT_FLOAT_EQ(t->objectWork->scale.z, c.base + c.spread * r) << c.type;
        EXPECT_EQ(crt::rand(), next);  // exactly one draw
    }
}

TEST_F(EnemyLightTest, FrozenNothingFadesOrMovesButASpentJetStillGoes) {
    const VxVector at = {0, 0, 0}, v = {1, 0, 0};
    Task* light = CreateEnemyLight(nullptr, &at, 1);
    Task* jet = CreateEnemyJet(nullptr, &at, 2, &v);
    FrozenPlayersMask = 1;
    for (int i = 0; i < 5; ++i) {
        light->exec(light);
        jet->exec(jet);
    }
    EXPECT_EQ(light->objectWork->scale.x, 1.0f);
    EXPECT_EQ(jet->objectWork->scale.x, 1.0f);
    EXPECT_EQ(jet->objectWork->pos.x, 0.0f);
    EXPECT_EQ(jet->objectWork->spare, 0);
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "enemy");
    Task* spent = CreateEnemyJet(parent, &at, 2, &v);
    spent->objectWork->scale.x = 0.05f;
    spent->exec(spent);
    EXPECT_EQ(parent->child, nullptr);
}

TEST_F(EnemyLightTest, OnlyFreeEffectsAreRangeTested) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "enemy");
    const VxVector far = {0, 0, 500}, v = {0, 0, 0};
    Task* freeLight = CreateEnemyLight(nullptr, &far, 1);
    Task* freeJet = CreateEnemyJet(nullptr, &far, 1, &v);
    Task* childLight = CreateEnemyLight(parent, &far, 1);
    freeLight->exec(freeLight);
    freeJet->exec(freeJet);
    childLight->exec(childLight);
    EXPECT_EQ(freeLight->exec, &FreeTask);
    EXPECT_EQ(freeJet->exec, &FreeTask);
    EXPECT_EQ(childLight->exec, &EnemyLightExecutor);
    EXPECT_FLOAT_EQ(childLight->objectWork->scale.x, 0.95f);
}

TEST_F(EnemyLightTest, EachListIsLoadedOnceAndAgainAfterItsHolderEnds) {
    const VxVector at = {0, 0, 0}, v = {0, 0, 0};
    for (int i = 0; i < 20; ++i) CreateEnemyLight(nullptr, &at, 1);
    EXPECT_EQ(g_lightLoads, 1);
    ASSERT_NE(EnemyLightTexHolder.task, nullptr);
    EXPECT_STREQ(EnemyLightTexHolder.task->name, "ManTex");
    LoadEnemyJetTextures();  // an enemy's own load: the jet list alone
    EXPECT_EQ(g_lightLoads, 2);
    ASSERT_NE(EnemyJetTexHolder.task, nullptr);
    CreateEnemyJet(nullptr, &at, 1, &v);
    EXPECT_EQ(g_lightLoads, 2);
    FreeTask(EnemyLightTexHolder.task);
    EXPECT_EQ(EnemyLightTexHolder.task, nullptr);
    CreateEnemyLight(nullptr, &at, 1);
    EXPECT_EQ(g_lightLoads, 3);
}

TEST_F(EnemyLightTest, TheQueueHolds512AndItsDrawTaskIsMadeOnce) {
    const VxVector at = {0, 0, 0};
    for (int i = 0; i < 512; ++i) ASSERT_EQ(QueueEnemyLightParticle(1, &at, 0xFF000000u), 1) << i;
    EXPECT_EQ(QueueEnemyLightParticle(1, &at, 0xFF000000u), 0);
    EXPECT_EQ(EnemyLightParticleCount, 512);
    Task* draw = EnemyLightDrawTask;
    ASSERT_NE(draw, nullptr);
    EXPECT_STREQ(draw->name, "EnemyLightPtclDrawExec");
    EXPECT_EQ(TaskLevelHeads[5], draw);
    EXPECT_EQ(TaskLevelHeads[5]->next, draw);  // the only one
    EXPECT_EQ(EnemyLightParticles[7].colour, 0xFF000001u);
    FreeTask(draw);
    EXPECT_EQ(EnemyLightDrawTask, nullptr);
}

// ---- On the screen

class EnemyLightDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        white_ = std::make_unique<screentest::SolidTexlist>(0xFFFFFFFFu);
        InstallAllocatorTable();
        ResetEffects();
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        savedLight_ = EnemyLightTexHolder.list;
        savedJet_ = EnemyJetTexHolder.list;
        EnemyLightTexHolder.list = white_->list();
        EnemyJetTexHolder.list = white_->list();
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        ResetEffects();
        EnemyLightTexHolder.list = savedLight_;
        EnemyJetTexHolder.list = savedJet_;
        EnemyLightLoadTexlist = &vxLoadTexlist;
        CameraObjectWork = nullptr;
        white_.reset();
        ScreenScene::TearDown();
    }
    // Lit columns of row y: brighter than the background by more than 24.
    int LitWidth(const std::vector<uint8_t>& f, int y, uint32_t background) {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            if (screentest::NearColor(Pixel(f, x, y), background, 24)) continue;
            if (first < 0) first = x;
            last = x;
        }
        return first < 0 ? 0 : last - first + 1;
    }
    void DrawLevel(int level) { DisplayTaskList(TaskLevelHeads[level]); }

    // Made after the scene's device, so that its texture is on it.
    std::unique_ptr<screentest::SolidTexlist> white_;
    VxTexlist* savedLight_ = nullptr;
    VxTexlist* savedJet_ = nullptr;
    ObjectWork camera_{};
};

// At depth 40 the 60-degree field's half width of 320 pixels covers
// 40 x tan 30 degrees = 23.09 units: 13.86 pixels a unit.
constexpr float kPixelsPerUnitAt40 = 320.0f / (40.0f * 0.57735027f);

TEST_F(EnemyLightDrawTest, AQueuedLightAddsItsGlowAtItsProjectedPointAtItsTypesSize) {
    const uint32_t grey = 0xFF404040u;
    const VxVector at = {0, 0, -40};
    Task* t = CreateEnemyLight(nullptr, &at, 4);
    ASSERT_NE(t, nullptr);
    t->objectWork->scale.x = 0.5f;  // alpha 127
    ClearFrame(grey);
    DrawLevel(3);
    // Only queued so far.
    const auto before = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(before, 320, 240), grey, 4)) << std::hex << Pixel(before, 320, 240);
    EXPECT_EQ(EnemyLightParticleCount, 1);
    DrawLevel(5);
    EXPECT_EQ(EnemyLightParticleCount, 0);
    const auto after = Frame();
    // Added onto the grey: 0x40 + 127 (an alpha blend would give about 0x9F).
    const uint32_t centre = Pixel(after, 320, 240);
    EXPECT_TRUE(screentest::NearColor(centre, 0xFFBFBFBFu, 8)) << std::hex << centre;
    EXPECT_TRUE(screentest::NearColor(Pixel(after, 100, 100), grey, 4));
    // Type 4's half-size 3.2 units.
    EXPECT_NEAR(LitWidth(after, 240, grey), 2.0f * 3.2f * kPixelsPerUnitAt40, 4.0f);

    // Type 3 (half-size 0.96) to the right: 10 units is about 139 pixels.
    const VxVector right = {10, 0, -40};
    CreateEnemyLight(nullptr, &right, 3);
    ClearFrame(0xFF000000u);
    DrawLevel(3);
    DrawLevel(5);
    const auto small = Frame();
    const int x = 320 + int(10.0f * kPixelsPerUnitAt40);
    EXPECT_FALSE(screentest::NearColor(Pixel(small, x, 240), 0xFF000000u, 24)) << std::hex << Pixel(small, x, 240);
    int lit = 0;
    for (int dx = -40; dx <= 40; ++dx) lit += screentest::NearColor(Pixel(small, x + dx, 240), 0xFF000000u, 24) ? 0 : 1;
    EXPECT_NEAR(float(lit), 2.0f * 0.96f * kPixelsPerUnitAt40, 4.0f);
}

TEST_F(EnemyLightDrawTest, The513thLightOfAFrameDrawsItselfAtOnce) {
    // 512 particles behind the camera fill the queue.
    const VxVector behind = {0, 0, 50};
    for (int i = 0; i < 512; ++i) ASSERT_EQ(QueueEnemyLightParticle(1, &behind, 0xFF000001u), 1);
    const VxVector at = {0, 0, -40};
    Task* t = CreateEnemyLight(nullptr, &at, 1);
    ClearFrame();
    DrawLevel(3);
    EXPECT_EQ(EnemyLightParticleCount, 512);
    const auto frame = Frame();
    EXPECT_FALSE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF000000u, 24)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 100, 100), 0xFF000000u, 8));
    // Its own sprite is as big as its particle would be: size 0.26, half 2.08.
    EXPECT_NEAR(LitWidth(frame, 240, 0xFF000000u), 2.0f * 2.08f * kPixelsPerUnitAt40, 6.0f);
    // The queue's own draw empties it; the next frame's light is queued again.
    DrawLevel(5);
    EXPECT_EQ(EnemyLightParticleCount, 0);
    ClearFrame();
    t->display(t);
    EXPECT_EQ(EnemyLightParticleCount, 1);
    const auto queued = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(queued, 320, 240), 0xFF000000u, 8));
}

uint32_t BlendCodes() { return vxRenderState->materialB >> 26; }

TEST_F(EnemyLightDrawTest, ARunOfJetsGlowsAdditivelyAndLeavesTheNormalBlendBehind) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "enemy");
    ASSERT_NE(parent, nullptr);
    const VxVector v = {0, 0, 0};
    const VxVector points[3] = {{-10, 0, -40}, {0, 0, -40}, {10, 0, -40}};
    for (const VxVector& p : points) ASSERT_NE(CreateEnemyJet(parent, &p, 5, &v), nullptr);
    const uint32_t grey = 0xFF404040u;
    ClearFrame(grey);
    DrawLevel(2);
    const auto f = Frame();
    for (int i = 0; i < 3; ++i) {
        const int x = 320 + int(float(i - 1) * 10.0f * kPixelsPerUnitAt40);
        const uint32_t p = Pixel(f, x, 240);
        // Full strength added onto the grey saturates.
        EXPECT_TRUE(screentest::NearColor(p, 0xFFFFFFFFu, 8)) << i << " " << std::hex << p;
    }
    // Source alpha over inverse source alpha again: codes 4 and 5.
    EXPECT_EQ(BlendCodes(), (4u << 3) | 5u);
}

TEST_F(EnemyLightDrawTest, TheSampleTreesTexturesLoadAndColourTheGlow) {
    testtree::ResourceTree tree;
    std::string error;
    ASSERT_TRUE(fixture::WriteEnemyEffectTextures(tree.Root() + "/resource/gd_PC", &error)) << error;
    // The lights' and jets' lists as the program has them, loaded by name.
    EnemyLightLoadTexlist = &vxLoadTexlist;
    EnemyLightTexHolder.list = savedLight_;
    EnemyJetTexHolder.list = savedJet_;
    const VxVector at = {0, 0, -40};
    ASSERT_NE(CreateEnemyLight(nullptr, &at, 4), nullptr);
    LoadEnemyJetTextures();
    ASSERT_NE(savedLight_->textures[0].entry, nullptr);
    ASSERT_NE(savedJet_->textures[0].entry, nullptr);
    ClearFrame();
    DrawLevel(3);
    DrawLevel(5);
    const auto f = Frame();
    // The warm "st_c20" texel 0xFFE0A0, added at full strength onto black.
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 320, 240), 0xFFFFE0A0u, 8)) << std::hex << Pixel(f, 320, 240);
    // The bullet's archive through the file loader, with its one texture.
    VxTexlist* bullet = EnemyBulletTexHolder.list;
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(LoadTexlistFile("E_BULTEX", bullet), 1);
    ASSERT_EQ(bullet->count, 1u);
    EXPECT_NE(bullet->textures[0].entry, nullptr);
    FreeAllTasks();  // the holders release their lists
    vxReleaseTexlist(bullet);
}

}  // namespace
