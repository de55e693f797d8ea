// Freed animals and icon rows drawn off-screen: a released animal blinks while
// it cannot be taken, an empty slot draws nothing, the row's first two icons
// are 32-unit squares centred at (620, 424) and (580, 424) in their panel
// textures, a pushed-out icon falls 4 units a frame, and no row is drawn in
// two-player play or on stage 19.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/game_tables.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/auradrive.h"
#include "src/object/minimal.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_minimals.h"

namespace {

VxTexTableEntry g_minimalDrawTextures[kVxTextureTableSize];
VxTexInfo g_minimalDrawTexturePool[kVxTextureTableSize];

class MinimalDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        StartScene(sceneWidth_, sceneHeight_);
        tree_ = std::make_unique<testtree::ResourceTree>();
        InstallAllocatorTable();
        FreeAllTasks();
        vxInitTextureTable(g_minimalDrawTextures);
        vxInitTextureInfoPool(g_minimalDrawTexturePool);
        InitPlayerCommon();
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);  // the hero: row 0
        CurrentStage = 3;
        TwoPlayerMode = 0;
        StageEnded = 0;
        TimeStopOwner = 0;
        HudVisible = 1;
        SequenceState = 16;
        for (ExtraIconRow& row : ExtraIconRows) row = ExtraIconRow{};
    }
    void TearDown() override {
        UnloadStageMinimals();
        ReleaseExtraIconTextures();
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        tree_.reset();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        ScreenScene::TearDown();
    }
    bool Background(const std::vector<uint8_t>& frame, int x, int y) const {
        return (Pixel(frame, x, y) & 0x00FFFFFFu) == 0;
    }
    // The row shown: icons of the given kinds, at rest and fully in.
    void RestingRow(std::initializer_list<uint32_t> kinds, float shift = 0.0f) {
        ExtraIconRow& row = ExtraIconRows[0];
        row = ExtraIconRow{};
        for (uint32_t k : kinds) row.icons[row.count++] = {k, 0};
        row.slide = 1.0f;
        row.shift = shift;
    }
    uint32_t IconColour(uint32_t kind) const {
        return fixture::AlPanelColour(ExtraIconGlobalTexture(kind) -
                                      static_cast<int32_t>(fixture::kAlPanelFirstGlobal));
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
    int sceneWidth_ = 640, sceneHeight_ = 480;
};

// The same on a 16:9 screen.
class WideMinimalDrawTest : public MinimalDrawTest {
protected:
    WideMinimalDrawTest() {
        sceneWidth_ = 1280;
        sceneHeight_ = 720;
    }
};

TEST_F(MinimalDrawTest, AReleasedAnimalBlinksWhileItCannotBeTaken) {
    tree_->WriteData("MINIMAL_HAN.PRS", fixture::MinimalFile(15));
    ASSERT_TRUE(LoadMinimalSlot(4, 15, "MINIMAL_HAN.PRS"));
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &Minimal, "MINIMAL");
    t->objectWork->pos = {0.0f, -3.0f, -20.0f};
    t->objectWork->ang.x = 0x100;  // standing, slot 4
    Minimal(t);
    MinimalWork* w = MinimalWorkOf(t);
    ASSERT_NE(w, nullptr);
    w->behaviour = kMinimalLaunched;
    struct Case {
        int32_t countdown;
        bool drawn;
    } const cases[] = {{60, true}, {59, false}, {58, true}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        w->countdown = c.countdown;
        ClearFrame();
        DisplayMinimal(t);
        const auto frame = Frame();
        EXPECT_EQ(!Background(frame, 320, 240), c.drawn) << c.countdown;
        EXPECT_TRUE(Background(frame, 320, 120)) << c.countdown;  // above the animal
    }
    // A slot without its file draws nothing.
    FreeMinimalSlot(4);
    w->countdown = 0;
    ClearFrame();
    DisplayMinimal(t);
    EXPECT_TRUE(Background(Frame(), 320, 240));
    FreeTask(t);
}

TEST_F(MinimalDrawTest, TheCounterShowsRedAtItsTargetAndWhiteBefore) {
    const HudHooks saved = HudCalls;
    InstallHudCalls();
    Task* counter = CreateMinimalCounter(0);
    ASSERT_NE(counter, nullptr);
    MinimalCounterOf(counter)->count = 18;
    // Red and white pixels in the top right corner, where the counter stands.
    auto count = [this](bool red) {
        const auto frame = Frame();
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 500; x < 640; ++x) {
                const uint32_t p = Pixel(frame, x, y);
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                if (red ? r > 160 && g < 60 && b < 60 : r > 160 && g > 160 && b > 160) ++n;
            }
        return n;
    };
    struct Case {
        uint8_t state;
        bool red;
    } const cases[] = {{kCounterPop, false}, {kCounterTarget, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        counter->objectWork->action = c.state;
        MinimalCounterExecutor(counter);  // opaque, at 1.5
        ClearFrame();
        DisplayMinimalCounter(counter);
        EXPECT_GT(count(c.red), 20);
        EXPECT_EQ(count(!c.red), 0);
    }
    // Hidden: nothing.
    counter->objectWork->action = kCounterHidden;
    ClearFrame();
    DisplayMinimalCounter(counter);
    EXPECT_EQ(count(true) + count(false), 0);
    FreeTask(counter);
    // The digits' text surfaces go before the device does.
    if (HudCalls.releaseTexts != nullptr) HudCalls.releaseTexts();
    if (HudCalls.releaseDigits != nullptr) HudCalls.releaseDigits();
    HudCalls = saved;
}

TEST_F(MinimalDrawTest, ADriveIsDrawnInItsColourUntilItHasFaded) {
    ResetGravity();
    for (StageHook& h : StageHooks) h = nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "AuraDrive");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, -1.0f, -20.0f};
    struct Case {
        uint8_t colour;
        float size;
        int r, g, b;  // -1: dark, 1: bright
    } const cases[] = {{0, 1.0f, 1, 1, -1}, {1, 1.0f, -1, 1, -1}, {2, 1.0f, 1, -1, -1}, {2, 0.0f, -1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.colour) << " " << c.size);
        t->objectWork->character = c.colour;
        t->objectWork->scale.z = c.size;
        ClearFrame();
        DisplayAuraDrive(t);
        const uint32_t p = Pixel(Frame(), 320, 240);
        const int channel[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        const int want[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            if (want[i] > 0) EXPECT_GT(channel[i], 150) << i << " " << std::hex << p;
            else EXPECT_LT(channel[i], 60) << i << " " << std::hex << p;
        }
    }
    FreeTask(t);
}

TEST_F(MinimalDrawTest, TheFirstTwoIconsAre32UnitSquaresAt620And580) {
    tree_->WriteData("prs/AL_PANEL.pak", fixture::AlPanelPack());
    ASSERT_TRUE(LoadExtraIconTextures());
    RestingRow({3, 14});
    ClearFrame();
    DisplayExtraRows(nullptr);
    const auto frame = Frame();
    struct Spot {
        int x;
        uint32_t kind;
    } const spots[] = {{620, 3}, {580, 14}};
    for (const Spot& s : spots) {
        for (int d : {0, -14, 14}) {
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, s.x + d, 424) | 0xFF000000u, IconColour(s.kind), 4))
                << s.x + d << " " << std::hex << Pixel(frame, s.x + d, 424);
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, s.x, 424 + d) | 0xFF000000u, IconColour(s.kind), 4))
                << s.x << "," << 424 + d;
        }
        EXPECT_TRUE(Background(frame, s.x, 424 - 18)) << s.x;
        EXPECT_TRUE(Background(frame, s.x, 424 + 18)) << s.x;
    }
    // Between the squares (604-636 and 564-596) and left of the second.
    EXPECT_TRUE(Background(frame, 600, 424));
    EXPECT_TRUE(Background(frame, 560, 424));
    EXPECT_NE(IconColour(3), IconColour(14));
}

TEST_F(WideMinimalDrawTest, OnA16By9ScreenTheRowMovesOutByTheAspectFactor) {
    tree_->WriteData("prs/AL_PANEL.pak", fixture::AlPanelPack());
    ASSERT_TRUE(LoadExtraIconTextures());
    RestingRow({3});
    ClearFrame();
    DisplayExtraRows(nullptr);
    const auto frame = Frame();
    // A = (1280 / 640) / (720 / 480) = 4/3; x0 = (A - 1) 320; the oldest icon:
    // X = x0 + 640 (1.09375 - 2/16), X' = X - (A - 1)(X - 320), centre
    // X' + (A - 1)(X' - 320) in the layout, whose 480 rows fill the 720 and
    // whose 4:3 width is centred: pixel = 1.5 x + 160.
    const double a = 4.0 / 3.0, x = (a - 1) * 320 + 640 * (1.09375 - 2.0 / 16);
    const double xs = x - (a - 1) * (x - 320), cx = xs + (a - 1) * (xs - 320);
    const int px = int(std::lround(1.5 * cx + 160)), py = int(std::lround(1.5 * 424));
    for (int d : {0, -20, 20})
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, px + d, py) | 0xFF000000u, IconColour(3), 4))
            << px + d << " " << std::hex << Pixel(frame, px + d, py);
    EXPECT_TRUE(Background(frame, px - 28, py));
    EXPECT_TRUE(Background(frame, px + 28, py));
}

TEST_F(MinimalDrawTest, APushedOutIconFallsFourUnitsAFrame) {
    tree_->WriteData("prs/AL_PANEL.pak", fixture::AlPanelPack());
    ASSERT_TRUE(LoadExtraIconTextures());
    // Just pushed out (shift 1): the icons have stepped one place left and the
    // dropped icon starts where the oldest stood, at x 620.
    for (const int32_t t : {59, 57, 54}) {
        SCOPED_TRACE(t);
        RestingRow({}, 1.0f);
        ExtraIconRows[0].dropped[9] = {7, t};
        ClearFrame();
        DisplayExtraRows(nullptr);
        const auto frame = Frame();
        const int y = 424 + (60 - t) * 4;
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, 620, y) | 0xFF000000u, IconColour(7), 4))
            << std::hex << Pixel(frame, 620, y);
        EXPECT_TRUE(Background(frame, 620, y - 26));
        EXPECT_TRUE(Background(frame, 620 - 26, y));
        EXPECT_TRUE(Background(frame, 620, 424 - 26));
    }
}

TEST_F(MinimalDrawTest, NoRowInTwoPlayerPlayOnStage19OrWithTheHudOff) {
    tree_->WriteData("prs/AL_PANEL.pak", fixture::AlPanelPack());
    ASSERT_TRUE(LoadExtraIconTextures());
    struct Case {
        const char* what;
        uint8_t twoPlayers;
        int16_t stage;
        uint8_t hud;
        bool drawn;
    } const cases[] = {{"one player, stage 3", 0, 3, 1, true},
                       {"two players", 1, 3, 1, false},
                       {"stage 19", 0, 19, 1, false},
                       {"stage 62", 0, 62, 1, false},
                       {"the HUD off", 0, 3, 0, false}};
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayers;
        CurrentStage = c.stage;
        HudVisible = c.hud;
        RestingRow({3, 14});
        ClearFrame();
        DisplayExtraRows(nullptr);
        EXPECT_EQ(!Background(Frame(), 620, 424), c.drawn) << c.what;
    }
}

}  // namespace
