// The power-ups drawn off-screen with their textures: barrier pieces take the
// texture of their frame sequence from the barrier pack and draw plain white
// without it; item icons (on the panel and in the box) show their kind's
// picture, the extra life the viewing player's; the bomb blast draws its
// fireball; a popping balloon fades in the sorted pass.
#include <gtest/gtest.h>

#include <memory>

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/common_textures.h"
#include "src/object/o_barrier.h"
#include "src/object/o_itembox.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_powerups.h"

namespace {

VxTexTableEntry g_powerUpTexturesDrawTextureTable[kVxTextureTableSize];
VxTexInfo g_powerUpTexturesDrawTexturePool[kVxTextureTableSize];

bool IsBlack(uint32_t c) { return (c & 0x00FFFFFFu) == 0; }

class PowerUpTexturesTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        tree_ = std::make_unique<testtree::ResourceTree>();
        InstallAllocatorTable();
        FreeAllTasks();
        vxInitTextureTable(g_powerUpTexturesDrawTextureTable);
        vxInitTextureInfoPool(g_powerUpTexturesDrawTexturePool);
        object_.scale = {1.0f, 1.0f, 1.0f};
        work_.characterId = 0;
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work_;
        HudVisible = 1;
        ActiveViewportCount = 1;
        CurrentViewportIndex = 0;
    }
    void TearDown() override {
        ReleaseBarrierTextures();
        ReleaseItemBoxTextures();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        tree_.reset();
        ScreenScene::TearDown();
    }
    void WritePacks() {
        tree_->WriteData("prs/objtex_barrier.pak", fixture::BarrierTexturePack());
        tree_->WriteData("prs/objtex_itembox.pak", fixture::ItemBoxTexturePack());
    }
    // A normal barrier with exactly one upright piece of that age.
    Task* BarrierWithOnePiece(uint8_t age) {
        Task* barrier = StartNBarrier(0);
        if (barrier == nullptr) return nullptr;
        for (int i = 0; i < 200 && barrier->child == nullptr; ++i) barrier->exec(barrier);
        if (barrier->child == nullptr) return nullptr;
        barrier->child->objectWork->ang = {0, 0, 0};
        barrier->child->objectWork->action = age;
        return barrier;
    }
    uint32_t CentreAfterDrawing() {
        ClearFrame();
        Display3TaskList(TaskLevelHeads[3]);
        const auto frame = Frame();
        return Pixel(frame, 320, 240);
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
    ObjectWork object_{};
    PlayerWork work_{};
};

// The piece's cap (radius 6 x 1.2, from 4.2 to 7.2 above the body point) over
// the screen centre: the body point 5.8 below the view axis, 20 ahead.
TEST_F(PowerUpTexturesTest, BarrierPiecesShowTheirSequenceTextureAndWhiteWithoutThePack) {
    work_.status = kPlayerStatusNBarrier;
    work_.draw.nodes[kPlayerBodyNode] = {0.0f, -5.8f, -20.0f};
    WritePacks();
    ASSERT_EQ(LoadCommonEffectTextures(), 0);  // no common pack here: the barrier's loads alone
    ASSERT_TRUE(BarrierTexturesLoaded());
    Task* barrier = BarrierWithOnePiece(0);
    ASSERT_NE(barrier, nullptr);
    // Age 0: step 0 of the ping-pong, barria_n08 (index 7); age 6: step 3,
    // barria_n05 (index 4); age 20: step 10, on the way up, barria_n03 (2).
    struct Case {
        uint8_t age;
        int texture;
    } const cases[] = {{0, 7}, {6, 4}, {20, 2}};
    for (const Case& c : cases) {
        barrier->child->objectWork->action = c.age;
        const uint32_t got = CentreAfterDrawing();
        EXPECT_TRUE(screentest::NearColor(got, fixture::BarrierTextureColour(c.texture), 4))
            << int(c.age) << " " << std::hex << got;
    }
    // Well above the cap: nothing.
    ClearFrame();
    Display3TaskList(TaskLevelHeads[3]);
    const auto frame = Frame();
    EXPECT_TRUE(IsBlack(Pixel(frame, 320, 150))) << std::hex << Pixel(frame, 320, 150);
    // Released with the stage's textures: the same piece draws plain white.
    ReleaseCommonEffectTextures();
    EXPECT_FALSE(BarrierTexturesLoaded());
    barrier->child->objectWork->action = 0;
    const uint32_t white = CentreAfterDrawing();
    EXPECT_TRUE(screentest::NearColor(white, 0xFFFFFFFFu, 4)) << std::hex << white;
}

// A thunder barrier's spark turned a quarter about Y, so that its bolt quad
// (local y 2 to 6, 1.75 to each side) faces the view: 3 up the bolt, below the
// spark cap, only the bolt shows, with texture frame 5's barria_t03 (frame / 2).
TEST_F(PowerUpTexturesTest, ThunderSparkBoltShowsItsFramesTexture) {
    work_.status = kPlayerStatusTBarrier;
    work_.draw.nodes[kPlayerBodyNode] = {0.0f, -3.6f, -20.0f};  // local y 3 x 1.2 on the view axis
    WritePacks();
    ASSERT_EQ(LoadBarrierTextures(), 1);
    Task* barrier = StartTBarrier(0);
    ASSERT_NE(barrier, nullptr);
    for (int i = 0; i < 200 && barrier->child == nullptr; ++i) barrier->exec(barrier);
    ASSERT_NE(barrier->child, nullptr);
    ObjectWork* spark = barrier->child->objectWork;
    spark->ang = {0, 0x4000, 0};
    spark->flags = 5;
    spark->spare = 0;
    spark->scale.z = 1.0f;
    const uint32_t got = CentreAfterDrawing();
    EXPECT_TRUE(screentest::NearColor(got, fixture::BarrierTextureColour(10), 4)) << std::hex << got;
}

TEST_F(PowerUpTexturesTest, MissingPacksAreRefusedAndTheShapesStayUntextured) {
    EXPECT_EQ(LoadBarrierTextures(), 0);
    EXPECT_EQ(LoadItemBoxTextures(), 0);
    EXPECT_FALSE(BarrierTexturesLoaded());
    EXPECT_FALSE(ItemBoxTexturesLoaded());
    work_.status = kPlayerStatusNBarrier;
    work_.draw.nodes[kPlayerBodyNode] = {0.0f, -5.8f, -20.0f};
    ASSERT_NE(BarrierWithOnePiece(6), nullptr);
    const uint32_t got = CentreAfterDrawing();
    EXPECT_TRUE(screentest::NearColor(got, 0xFFFFFFFFu, 4)) << std::hex << got;
}

TEST_F(PowerUpTexturesTest, PanelIconsShowTheirKindsPictures) {
    WritePacks();
    ASSERT_EQ(LoadItemBoxTextures(), 1);
    ShowItemPanel(0, kItemTenRings);
    ShowItemPanel(0, kItemNBarrier);
    ShowItemPanel(0, kItemExtraLife);
    Task* task = ItemPanelTasks[0];
    ASSERT_NE(task, nullptr);
    for (int i = 0; i < 40 && task->objectWork->action == 1; ++i) task->exec(task);
    ASSERT_EQ(task->objectWork->action, 2);
    ClearFrame();
    task->display4(task);
    const auto frame = Frame();
    // The first icon at the right end (400), then 320 and 240; the pack's
    // pictures of kinds 0 and 3, and of kind 10 the first character's.
    struct Spot {
        int x;
        int texture;
    } const spots[] = {{400, 0}, {320, 3}, {240, 10}};
    for (const Spot& s : spots) {
        for (int dx : {0, -28, 28}) {
            const uint32_t got = Pixel(frame, s.x + dx, 370);
            EXPECT_TRUE(screentest::NearColor(got | 0xFF000000u, fixture::ItemBoxTextureColour(s.texture), 4))
                << s.x + dx << " " << std::hex << got;
        }
    }
    EXPECT_TRUE(IsBlack(Pixel(frame, 360, 370))) << std::hex << Pixel(frame, 360, 370);
    FreeTask(task);
}

TEST_F(PowerUpTexturesTest, BoxIconOfTheExtraLifeIsTheViewingPlayersCharacters) {
    WritePacks();
    ASSERT_EQ(LoadItemBoxTextures(), 1);
    const VxVector ahead{0.0f, 0.0f, -20.0f};
    struct Case {
        int32_t kind;
        int8_t character;
        int texture;  // -1: nothing drawn
    } const cases[] = {{kItemExtraLife, 3, 13}, {kItemExtraLife, 7, 17}, {kItemBomb, 3, 4}, {11, 0, -1}};
    for (const Case& c : cases) {
        work_.characterId = c.character;
        ClearFrame();
        DrawItemIcon(c.kind, &ahead, 0, 6.0f);
        const auto frame = Frame();
        const uint32_t got = Pixel(frame, 320, 240);
        if (c.texture < 0) {
            EXPECT_TRUE(IsBlack(got)) << c.kind << " " << std::hex << got;
        } else {
            EXPECT_TRUE(screentest::NearColor(got | 0xFF000000u, fixture::ItemBoxTextureColour(c.texture), 4))
                << c.kind << "/" << int(c.character) << " " << std::hex << got;
        }
        // The square is 6 wide at depth 20: 10 units to the side is clear.
        EXPECT_TRUE(IsBlack(Pixel(frame, 320 + 130, 240)));
    }
}

TEST_F(PowerUpTexturesTest, BombBlastDrawsItsFireballGrowingWithItsRadius) {
    WritePacks();
    ASSERT_EQ(LoadItemBoxTextures(), 1);
    const VxVector at{0.0f, 0.0f, -300.0f};
    ASSERT_NE(AddBombBlast(&at, 1000.0f), nullptr);
    ASSERT_NE(BombBlastTask, nullptr);
    // Five frames: radius 50, fade 0.05, so alpha 255 - 239 x 0.05 = 243 and
    // blue 255 - 127 x 0.05 = 248.65 of the texture's.
    for (int i = 0; i < 5; ++i) BombBlastTask->exec(BombBlastTask);
    ASSERT_EQ(BombBlasts->radius, 50.0f);
    ClearFrame();
    BombBlastTask->display(BombBlastTask);
    auto frame = Frame();
    const uint32_t fire = fixture::ItemBoxTextureColour(kItemBoxTexFireball);
    const uint32_t blue = ((fire & 0xFFu) * 248u) / 255u;
    const uint32_t want = (fire & 0xFFFFFF00u) | blue;
    // Radius 50 at 300 ahead spans 69 to 92 pixels from the centre (by the
    // axis the view's 60 degrees span): 45 is inside, 120 outside.
    for (int dx : {0, 45, -45}) {
        const uint32_t got = Pixel(frame, 320 + dx, 240);
        EXPECT_TRUE(screentest::NearColor(got | 0xFF000000u, want, 8)) << dx << " " << std::hex << got;
    }
    EXPECT_TRUE(IsBlack(Pixel(frame, 440, 240))) << std::hex << Pixel(frame, 440, 240);
    // Ten frames later (radius 150) the same point 120 to the side is inside.
    for (int i = 0; i < 10; ++i) BombBlastTask->exec(BombBlastTask);
    ClearFrame();
    BombBlastTask->display(BombBlastTask);
    frame = Frame();
    EXPECT_FALSE(IsBlack(Pixel(frame, 440, 240))) << std::hex << Pixel(frame, 440, 240);
}

// Popping boxes drawn in the model scene (camera 5 from the origin) with a red
// quad (half width 0.4) as their model.
class PopFadeTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        // A player at the origin keeps the boxes within their range.
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        SweepDeferredFree(1);
        ItemBoxBalloonModel = nullptr;
        ItemBoxShellModel = nullptr;
        ModelScene::TearDown();
    }
    ObjectWork player_{};
};

TEST_F(PopFadeTest, PoppingBalloonFadesInTheSortedPass) {
    Task* balloon = CreateTaskWithWorks(kTaskWorkObject, 2, ItemBoxBalloon, "ITEMBOXBALLOON");
    ASSERT_NE(balloon, nullptr);
    balloon->exec(balloon);  // the load: state 1, displays installed
    ASSERT_NE(balloon->display, nullptr);
    ASSERT_NE(balloon->sortedDisplay, nullptr);
    modeltest::ColourQuad quad(255, 0, 0);
    ItemBoxBalloonModel = &quad.model;
    ObjectWork* o = balloon->objectWork;
    o->pos = {0.0f, 0.0f, 0.0f};
    o->spare = 224;  // the bob counter: sin((224 + 800) x 256 units) = 0 keeps it at its position
    // Size s: the main pass draws it whole while s <= 1; above 1 the sorted
    // pass draws it at alpha 0.7 x (1 - (s - 1) x 0.5): red x alpha over black.
    struct Case {
        float size;
        uint32_t main;
        uint32_t sorted;
    } const cases[] = {
        {1.0f, 0xFFFF0000u, 0xFF000000u},
        {1.5f, 0xFF000000u, 0xFF000000u | (static_cast<uint32_t>(255 * 0.525f) << 16)},
        {2.0f, 0xFF000000u, 0xFF000000u | (static_cast<uint32_t>(255 * 0.35f) << 16)},
        {3.0f, 0xFF000000u, 0xFF000000u},
    };
    for (const Case& c : cases) {
        o->scale.z = c.size;
        ClearFrame();
        balloon->display(balloon);
        auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) | 0xFF000000u, c.main, 6))
            << c.size << " " << std::hex << Pixel(frame, 320, 240);
        ClearFrame();
        balloon->sortedDisplay(balloon);
        frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) | 0xFF000000u, c.sorted, 6))
            << c.size << " " << std::hex << Pixel(frame, 320, 240);
    }
}

TEST_F(PopFadeTest, BrokenAirBoxFadesAsItGrowsToFiveTimesItsSize) {
    Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, ItemBoxAir, "ITEMBOXAIR");
    ASSERT_NE(box, nullptr);
    box->exec(box);
    ASSERT_NE(box->display, nullptr);
    modeltest::ColourQuad quad(255, 0, 0);
    ItemBoxShellModel = &quad.model;
    ObjectWork* o = box->objectWork;
    o->pos = {0.0f, 0.0f, 0.0f};
    o->ang = {0, 0, 0};
    o->action = kItemBoxBroken;
    // Alpha 0.7 x (1 - (s - 1) / 4): 0.7 at size 1, 0.35 at 3, 0 at 5.
    struct Case {
        float size;
        float alpha;
    } const cases[] = {{1.0f, 0.7f}, {3.0f, 0.35f}, {5.0f, 0.0f}};
    for (const Case& c : cases) {
        o->scale.z = c.size;
        ClearFrame();
        box->display(box);
        const auto frame = Frame();
        const uint32_t want = 0xFF000000u | (static_cast<uint32_t>(255.0f * c.alpha) << 16);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) | 0xFF000000u, want, 6))
            << c.size << " " << std::hex << Pixel(frame, 320, 240);
    }
}

}  // namespace
