// The common effect textures: the pack the play stages load gives the particle
// runs and the pedestal's melody and sparkle lists their textures by name, so
// particles and the pedestal's billboards draw textured; released (or missing)
// they draw nothing. Checked by pixels off-screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/common_textures.h"
#include "src/object/ef_particles.h"
#include "src/object/o_levelupdai.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/common_effect_textures.h"

namespace {

// The global texture table and its records, as the program sets them up.
VxTexTableEntry g_commonEffectTexturesTextureTable[kVxTextureTableSize];
VxTexInfo g_commonEffectTexturesTexturePool[kVxTextureTableSize];

class CommonEffectTexturesTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        // After the scene: its shaders load from its own folder.
        tree_ = std::make_unique<testtree::ResourceTree>();
        InstallAllocatorTable();
        FreeAllTasks();
        vxInitTextureTable(g_commonEffectTexturesTextureTable);
        vxInitTextureInfoPool(g_commonEffectTexturesTexturePool);
        ParticleFreeze = 0;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        GlobalFrameCounter = 0;
    }
    void TearDown() override {
        ClearAllParticles();
        ReleaseCommonEffectTextures();
        FreeAllTasks();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        tree_.reset();
        ScreenScene::TearDown();
    }
    void WritePack() { tree_->WriteData("prs/efftex_common.pak", fixture::CommonEffectTexturePack()); }
    // Draws the pedestal's item display with the pedestal placed so that its
    // billboard point (0, 20, 0) is 20 units straight ahead.
    void DrawAhead(void (*display)(Task*)) {
        ASSERT_TRUE(vxPushMatrix());
        vxTranslate(vxCurrentMatrix(), 0.0f, -20.0f, -20.0f);
        display(nullptr);
        vxPopMatrix();
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(CommonEffectTexturesTest, ParticlesDrawWithThePacksTexturesUntilItIsReleased) {
    WritePack();
    ASSERT_EQ(LoadCommonEffectTextures(), 1);
    EXPECT_TRUE(CommonEffectTexturesLoaded());
    // A ring sparkle (the "ring" run) at the centre and a twinkle ("kiran") to
    // the left, both additive over black in white: the texture's own colour.
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector centre{0.0f, 0.0f, -10.0f}, left{-4.0f, 0.0f, -10.0f};
    ParticleNode* ring = SpawnRingSparkle(&centre, &still, 2.0f);
    ParticleNode* twinkle = SpawnTwinkle(&left, &still, 6.0f);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(twinkle, nullptr);
    ring->angle = twinkle->angle = 0;
    ring->color = twinkle->color = 0xFFFFFFFFu;
    ParticleCoreDraw(ParticleCoreTaskPtr);
    auto frame = Frame();
    // The twinkle (half size 3 at x = -4, depth 10) covers x = 150 whether the
    // scene's 60 degrees span the width or the height; the ring's does not.
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), fixture::CommonEffectTextureColour("ring01"), 4))
        << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 150, 240), fixture::CommonEffectTextureColour("kiran01"), 4))
        << std::hex << Pixel(frame, 150, 240);
    // Released: the particles stay but draw nothing.
    ReleaseCommonEffectTextures();
    EXPECT_FALSE(CommonEffectTexturesLoaded());
    ClearFrame();
    ParticleCoreDraw(ParticleCoreTaskPtr);
    frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF000000u)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 150, 240), 0xFF000000u));
}

TEST_F(CommonEffectTexturesTest, MissingPackLeavesEveryListEmpty) {
    EXPECT_EQ(LoadCommonEffectTextures(), 0);
    EXPECT_FALSE(CommonEffectTexturesLoaded());
    EXPECT_FALSE(MelodyTexlistLoaded());
    EXPECT_FALSE(SparkleTexlistLoaded());
    VxTexlist* ring = CommonEffectTexrun("ring");
    ASSERT_NE(ring, nullptr);
    for (uint32_t i = 0; i < ring->count; ++i) EXPECT_EQ(ring->textures[i].entry, nullptr);
    const VxVector still{0.0f, 0.0f, 0.0f}, centre{0.0f, 0.0f, -10.0f};
    ASSERT_NE(SpawnRingSparkle(&centre, &still, 2.0f), nullptr);
    ParticleCoreDraw(ParticleCoreTaskPtr);
    DrawAhead(DrawUpgradeMelody);
    DrawAhead(DrawUpgradeSparkle);
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), 0xFF000000u)) << std::hex << Pixel(frame, 320, 240);
}

TEST_F(CommonEffectTexturesTest, MelodyPedestalShowsItsNoteBillboard) {
    WritePack();
    ASSERT_EQ(LoadCommonEffectTextures(), 1);
    ASSERT_TRUE(MelodyTexlistLoaded());
    // Frame 0: texture 0 ("eff_melody00"), no roll, half size 3.5 at depth 20:
    // 0.175 of the focal length each way (73 or 97 pixels for 60 degrees over
    // the height or the width).
    DrawAhead(DrawUpgradeMelody);
    const auto frame = Frame();
    const uint32_t pink = fixture::CommonEffectTextureColour("eff_melody00");
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), pink, 4)) << std::hex << Pixel(frame, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320 + 60, 240 - 60), pink, 4));
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320 + 120, 240), 0xFF000000u)) << std::hex << Pixel(frame, 440, 240);
    // Fog and the standard blend pair are back.
    EXPECT_EQ(vxRenderState->materialB >> 26, (4u << 3) | 5u);
}

TEST_F(CommonEffectTexturesTest, SparklePedestalShowsItsCentreAndTheSparkleInFront) {
    WritePack();
    ASSERT_EQ(LoadCommonEffectTextures(), 1);
    ASSERT_TRUE(SparkleTexlistLoaded());
    // Frame 0: the centre billboard (texture 0, "thhikari01", green) at depth
    // 20; sparkle 0 has both angles 0, so it sits 6 nearer on the same line
    // and adds its "thtsubu01" blue over the centre. Nothing of the melody.
    DrawAhead(DrawUpgradeSparkle);
    const auto frame = Frame();
    const uint32_t c = Pixel(frame, 320, 240);
    EXPECT_GE((c >> 8) & 0xFF, 0xF0u) << std::hex << c;  // the green centre
    EXPECT_GE(c & 0xFF, 0xF0u) << std::hex << c;         // plus the blue sparkle
    // Far from the centre nothing is drawn.
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 20, 20), 0xFF000000u));
    // Released, the pedestal draws nothing.
    ReleaseCommonEffectTextures();
    ClearFrame();
    DrawAhead(DrawUpgradeSparkle);
    EXPECT_TRUE(screentest::NearColor(Pixel(Frame(), 320, 240), 0xFF000000u));
}

}  // namespace
