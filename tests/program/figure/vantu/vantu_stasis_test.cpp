// The hero family's time-stop bursts, jet puffs and aura, drawn off-screen:
// the burst that follows its owner darkens a white screen to half on whole
// motion frames from frame 16 on, and draws nothing at all for a character
// id other than 0 and 1; it lives 61 steps. Player 1's stand-alone burst
// needs player 1, shows its glow in the list's glow colour and ends when
// player 1 goes. A boost puff (kind 3) fades by a quarter a step, 1.0 to 0,
// and the step that finds it at 0 frees it; its owner's freeze bit holds it.
// The aura shows the list's entry 38 round its owner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/figure/vantu/vantu_stasis.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_hero_effects.h"

namespace {

using fixture::HeroEffectFile;

class VantuStasisTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        vxInitTextureTable(table_);
        vxInitTextureInfoPool(pool_);
        vxLoadedTextureCount = 0;
        vxRenderState = &vxRenderStates[0];
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        tree_ = std::make_unique<testtree::ResourceTree>();
        tree_->WriteData("V_EFFTEX.PRS", PrsCompress(fixture::HeroEffectArchive(HeroEffectFile::Hero)));
        StageEnded = 0;
        TimeStopOwner = 0;
        WorldFreeze = 0;
        for (int p = 0; p < 2; ++p) {
            works_[p].playerNumber = int8_t(p);
            PlayerWorks[p] = &works_[p];
            PlayerObjectWorks[p] = &objects_[p];
        }
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerWorks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        StageEnded = 0;
        WorldFreeze = 0;
        FreePlayerCommon();
        vxReleaseAllTextures();
        tree_.reset();
        ModelScene::TearDown();
    }
    // A white screen (an opaque quad far behind everything), then the task's
    // third pass.
    std::vector<uint8_t> DrawOverWhite(Task* task) {
        ClearFrame();
        const VxScreenVertexColored white[4] = {{0.0f, 0.0f, 0.002f, 0xFFFFFFFFu},
                                                {0.0f, 480.0f, 0.002f, 0xFFFFFFFFu},
                                                {640.0f, 0.0f, 0.002f, 0xFFFFFFFFu},
                                                {640.0f, 480.0f, 0.002f, 0xFFFFFFFFu}};
        vxDrawPolygon2D(0, 4, white);
        if (task != nullptr && task->display3 != nullptr) task->display3(task);
        return Frame();
    }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        if (task != nullptr && task->display3 != nullptr) task->display3(task);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) const {
        const float k = 5.0f / (5.0f - z);
        int px = 0, py = 0;
        Project(x * k, y * k, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    PlayerWork works_[2]{};
    ObjectWork objects_[2]{};
    static inline VxTexTableEntry table_[kVxTextureTableSize];
    static inline VxTexInfo pool_[kVxTextureTableSize];
};

// ---- The burst that follows its owner ----

// The owner's motion frame f gives t = f - 16: nothing before 16; on whole
// frames (the fraction of t below 0.1) the screen is multiplied by 0x80, so
// white becomes 128; a half frame leaves it. An owner whose character id is
// neither 0 nor 1 darkens nothing.
TEST_F(VantuStasisTest, TheBurstDarkensTheScreenOnWholeFramesForIdsZeroAndOne) {
    struct Case {
        int8_t id;
        float frame;
        int expected;
    };
    const Case cases[] = {{0, 20.0f, 128}, {1, 20.0f, 128}, {0, 20.5f, 255}, {0, 15.0f, 255},
                          {2, 20.0f, 255}, {0, 76.0f, 128}, {0, 77.0f, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << int(c.id) << " frame " << c.frame);
        works_[0].characterId = c.id;
        works_[0].motion.frame = c.frame;
        Task* t = StartStasisEffect(0);
        ASSERT_NE(t, nullptr);
        const auto frame = DrawOverWhite(t);
        for (const int px : {20, 320, 600}) {
            const uint32_t p = Pixel(frame, px, 240) & 0xFFFFFFu;
            EXPECT_NEAR(int(p & 0xFF), c.expected, 2) << std::hex << p;
            EXPECT_NEAR(int((p >> 16) & 0xFF), c.expected, 2) << std::hex << p;
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The burst lives 61 steps (its life of 60 read and lowered while the value
// read is not below 0); bit 14 of the owner's status word ends it at once.
TEST_F(VantuStasisTest, TheBurstLivesSixtyOneStepsOrUntilItsOwnerIsDown) {
    Task* t = StartStasisEffect(0);
    ASSERT_NE(t, nullptr);
    int steps = 0;
    while (stagetest::TaskLive(t) && steps < 100) {
        t->exec(t);
        ++steps;
    }
    EXPECT_EQ(steps, 62);
    t = StartStasisEffect(0);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    ASSERT_TRUE(stagetest::TaskLive(t));
    works_[0].status = kPlayerStatusMissed;
    t->exec(t);
    EXPECT_FALSE(stagetest::TaskLive(t));
    EXPECT_EQ(StartStasisEffect(5), nullptr);
}

// ---- Player 1's stand-alone burst ----

// Without player 1 nothing is made. With player 1 (the hero, id 0) and the
// hero's list loaded, the burst fixed 100 in front of the camera shows its
// glow (a 128-wide quad, 0.7 to 1.3 times) in the list's sx_glight colour
// (entry 35) over the middle of the screen; once player 1 is gone it draws
// nothing and its next step ends it.
TEST_F(VantuStasisTest, TheStandAloneBurstIsPlayerOnesAndShowsItsGlow) {
    PlayerWorks[1] = nullptr;
    const VxVector point{0.0f, 0.0f, -100.0f};
    EXPECT_EQ(StartStasisBurst(&point), nullptr);
    PlayerWorks[1] = &works_[1];
    works_[1].characterId = 0;
    LoadVantuEffTex();
    // The ring row of id 0 holds a model, so the burst draws.
    static lowtest::LowObject<VxObject> ring;
    CharacterModelTable[kVantuStasisRingRows[0]].object = ring.get();
    Task* t = StartStasisBurst(&point);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    const uint32_t glow = fixture::HeroEffectColourWord(HeroEffectFile::Hero, 35);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f, -100.0f), glow, 6)) << std::hex << At(frame, 0.0f, 0.0f, -100.0f);
    PlayerWorks[1] = nullptr;
    frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f, -100.0f), 0u, 6));
    t->exec(t);
    EXPECT_FALSE(stagetest::TaskLive(t));
    CharacterModelTable[kVantuStasisRingRows[0]].object = nullptr;
}

// ---- Jet puffs ----

// A boost puff (kind 3) of a player without a task: its own level-3 task.
// Alpha 1.0, 0.75, 0.5, 0.25, 0 (a fade of 0.25 a step, not below 0), drawn
// as a grey of int(alpha x 255) without the character's textures, behind the
// body (the body point at the origin, facing +x: the puff at -x); the step
// that finds the alpha at 0 frees it. While the owner's freeze bit is set the
// puff holds and stays.
TEST_F(VantuStasisTest, ABoostPuffFadesByQuartersAndTheStepFindingZeroFreesIt) {
    works_[0].draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
    Task* t = StartRDJet(0, 3, 1.0f);
    ASSERT_NE(t, nullptr);
    const ObjectWork* o = t->objectWork;
    ASSERT_LT(o->pos.x, -1.5f);
    WorldFreeze = 1;  // player 0's bit
    for (int i = 0; i < 3; ++i) t->exec(t);
    EXPECT_EQ(VantuJetAlpha(o), 1.0f);
    EXPECT_TRUE(stagetest::TaskLive(t));
    WorldFreeze = 2;  // another player's bit only
    const float alphas[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(stagetest::TaskLive(t));
        EXPECT_EQ(VantuJetAlpha(o), alphas[i]);
        const auto frame = Draw(t);
        const uint32_t grey = uint32_t(int(alphas[i] * 255.0f));
        const uint32_t seen = At(frame, o->pos.x, o->pos.y, o->pos.z);
        EXPECT_TRUE(modeltest::Near(seen, grey << 16 | grey << 8 | grey, 3)) << std::hex << seen;
        t->exec(t);
    }
    EXPECT_FALSE(stagetest::TaskLive(t));
    EXPECT_EQ(StartRDJet(3, 3, 1.0f), nullptr);  // no such player
}

// The stage lost: the puff ends.
TEST_F(VantuStasisTest, APuffEndsWithTheStage) {
    Task* t = StartRDJet(0, 0, 1.0f);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    ASSERT_TRUE(stagetest::TaskLive(t));
    StageEnded = 1;
    t->exec(t);
    EXPECT_FALSE(stagetest::TaskLive(t));
}

// ---- Aura ----

// The aura stands round its owner (feet 7 below the middle of the view, 20 in
// front of the camera) in the list the owner's id picks, or his own: the
// hero's list alone gives its entry 38 (drawn additively, so at least that
// colour where the shell lies, with the colour's empty channels left empty).
// Without a loaded list nothing is drawn.
TEST_F(VantuStasisTest, TheAuraShowsTheListsEntryRoundItsOwner) {
    objects_[0].pos = {0.0f, -7.0f, -20.0f};
    works_[0].characterId = 0;
    auto draw = [&]() {
        ClearFrame();
        DrawVantuAura(0);
        return Frame();
    };
    auto none = draw();
    EXPECT_TRUE(modeltest::Near(At(none, 0.0f, 0.0f, -20.0f), 0u, 3));
    LoadVantuEffTex();
    const auto frame = draw();
    const fixture::HeroEffectRgb want = fixture::HeroEffectColour(HeroEffectFile::Hero, kVantuAuraTexture);
    const uint32_t seen = At(frame, 0.0f, 0.0f, -20.0f);
    const uint8_t got[3] = {uint8_t(seen >> 16), uint8_t(seen >> 8), uint8_t(seen)};
    const uint8_t wanted[3] = {want.r, want.g, want.b};
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        if (wanted[ch] == 0) EXPECT_LE(got[ch], 8) << std::hex << seen;
        else EXPECT_GE(got[ch] + 6, wanted[ch]) << std::hex << seen;
    }
    EXPECT_NE(seen & 0xFFFFFFu, 0u);
    // Far beside the shell the screen stays black.
    EXPECT_TRUE(modeltest::Near(At(frame, 12.0f, 0.0f, -20.0f), 0u, 3));
}

}  // namespace
