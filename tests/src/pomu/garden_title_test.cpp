// The area title banner's timeline and single instance, its archive by the text
// language and its rectangle (probed by pixel), the item icon row's squares by
// pixel, and the catalogue's bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_screen.h"

namespace {

AL_StageTitleWork* Banner() {
    Task* t = AL_StageTitleTask();
    return t != nullptr ? reinterpret_cast<AL_StageTitleWork*>(t->auxWork) : nullptr;
}

// Runs the banner level one frame.
void Step() { ExecTaskLevel(4); }

class GardenStageTitle : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
    }
    void TearDown() override {
        FreeAllTasks();
        hooks.Restore();
    }
    sampletest::ObjectKernelHooks hooks;
};

TEST_F(GardenStageTitle, AHoldOf60FadesInOver64FramesStays61AndFadesOut) {
    FreeAllTasks();
    Task* task = ALO_CreateStageTitle(1, 60);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "ALO_StageTitleExec");
    EXPECT_EQ(TaskLevelHeads[4], task);
    Step();  // loads its list
    Step();  // the start delay of 0 runs out
    ASSERT_NE(Banner(), nullptr);
    EXPECT_EQ(Banner()->alpha, 0);
    // Fade-in: 4 a frame, clamped at 255 on the 64th frame.
    int fadeIn = 0;
    while (Banner()->alpha < 255) {
        const int before = Banner()->alpha;
        Step();
        ASSERT_NE(Banner(), nullptr);
        EXPECT_EQ(Banner()->alpha, before + 4 > 255 ? 255 : before + 4);
        ASSERT_LT(++fadeIn, 100);
    }
    EXPECT_EQ(fadeIn, 64);
    // Fully visible: 61 frames more.
    int held = 0;
    for (;;) {
        Step();
        ASSERT_NE(Banner(), nullptr);
        if (Banner()->alpha != 255) break;
        ASSERT_LT(++held, 100);
    }
    EXPECT_EQ(held, 61);
    EXPECT_EQ(Banner()->alpha, 251);
    // Fade-out: the banner frees itself at 0 (255 - 4 x 64 < 0 on the 64th).
    int fadeOut = 1;
    while (AL_StageTitleTask() != nullptr) {
        Step();
        ASSERT_LT(++fadeOut, 100);
    }
    EXPECT_EQ(fadeOut, 64);
    EXPECT_EQ(TaskLevelHeads[4], nullptr);
    FreeAllTasks();
}

TEST_F(GardenStageTitle, ASecondRequestIsIgnoredUntilTheFirstEnds) {
    FreeAllTasks();
    Task* first = ALO_CreateStageTitle(1, 60);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ALO_CreateStageTitle(3, 5), first);
    EXPECT_EQ(first->next, first);  // one task on the level
    Step();
    EXPECT_EQ(Banner()->kind, 1);
    EXPECT_EQ(Banner()->hold, 60);
    EXPECT_EQ(ALO_CreateStageTitle(6, 60), first);  // a running banner answers even a bad kind
    FreeTask(first);
    EXPECT_EQ(AL_StageTitleTask(), nullptr);
    EXPECT_EQ(ALO_CreateStageTitle(6, 60), nullptr);
    EXPECT_EQ(ALO_CreateStageTitle(-1, 60), nullptr);
    Task* second = ALO_CreateStageTitle(3, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<AL_StageTitleWork*>(second->auxWork)->kind, 3);
    FreeAllTasks();
    EXPECT_EQ(AL_StageTitleTask(), nullptr);
}

TEST(GardenStageTitleNames, ArchiveNamesByKindAndLanguage) {
    struct Case {
        int32_t kind, language;
        const char* name;
    };
    const Case cases[] = {
        {1, 0, "al_stagetitle_gneut_j_tex"},  {1, 1, "al_stagetitle_gneut_e_tex"}, {0, 2, "al_stagetitle_lobby_e_tex"},
        {2, 5, "al_stagetitle_ghero_e_tex"},  {3, 0, "al_stagetitle_gdark_j_tex"}, {4, 4, "al_stagetitle_race_e_tex"},
        {5, 0, "al_stagetitle_kinder_j_tex"},
    };
    for (const Case& c : cases) {
        char name[40];
        ASSERT_TRUE(AL_StageTitleArchive(c.kind, c.language, name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    char name[40] = "x";
    EXPECT_FALSE(AL_StageTitleArchive(6, 0, name, sizeof name));
    EXPECT_STREQ(name, "");
    char small[8];
    EXPECT_FALSE(AL_StageTitleArchive(1, 0, small, sizeof small));
}

class GardenScreenDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        hooks.Install();
    }
    void TearDown() override {
        FreeAllTasks();
        hooks.Restore();
        TextLanguage = 1;
        AL_GardenState = {};
        AL_ItemIconTexlist = nullptr;
        AL_ItemIconsShown = 0;
        AL_CurrentArea = kAreaNone;
        ScreenScene::TearDown();
    }
    sampletest::ObjectKernelHooks hooks;
    // The texture table the banner's list loads into (the scene starts
    // without one).
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};
    // Runs a banner of the kind to the given alpha and draws it on black.
    std::vector<uint8_t> BannerFrame(int32_t kind, int32_t alpha) {
        Task* task = ALO_CreateStageTitle(kind, 60);
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return {};
        for (int i = 0; i < 200 && (Banner()->state < 2 || Banner()->alpha < alpha); ++i) Step();
        EXPECT_EQ(Banner()->alpha, alpha);
        ClearFrame();
        EXPECT_EQ(task->display3, &ALO_StageTitleDisplay);
        task->display3(task);
        std::vector<uint8_t> frame = Frame();
        FreeTask(task);
        return frame;
    }
};

uint32_t Scaled(uint32_t argb, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= ((argb >> shift & 0xFFu) * uint32_t(alpha) / 255u) << shift;
    return out;
}

// The banner covers (128, 352) to (512, 448) counted up from the screen's
// foot: rows 32 to 128 from the top.
TEST_F(GardenScreenDraw, TheBannerShowsTheArchiveOfTheTextLanguageInItsRectangle) {
    testtree::ResourceTree tree;
    for (char letter : {'j', 'e'})
        tree.WriteData("prs/" + fixture::StageTitleArchiveName(1, letter) + ".pak", fixture::StageTitlePack(1, letter));
    struct Case {
        int8_t language;
        char letter;
    };
    for (const Case c : {Case{0, 'j'}, Case{1, 'e'}, Case{3, 'e'}}) {
        SCOPED_TRACE(c.language);
        TextLanguage = c.language;
        const std::vector<uint8_t> frame = BannerFrame(1, 255);
        const uint32_t colour = fixture::StageTitleColour(1, c.letter);
        for (const auto& p : {std::pair{130, 34}, std::pair{320, 80}, std::pair{509, 125}})
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, p.first, p.second) | 0xFF000000u, colour))
                << p.first << "," << p.second << std::hex << " " << Pixel(frame, p.first, p.second);
        for (const auto& p :
             {std::pair{125, 80}, std::pair{515, 80}, std::pair{320, 29}, std::pair{320, 131}, std::pair{320, 400}})
            EXPECT_EQ(Pixel(frame, p.first, p.second) & 0x00FFFFFFu, 0u) << p.first << "," << p.second;
    }
    // Half way into the fade the banner lies over the black at its alpha.
    TextLanguage = 0;
    const std::vector<uint8_t> half = BannerFrame(1, 128);
    EXPECT_TRUE(
        screentest::NearColor(Pixel(half, 320, 80) | 0xFF000000u, Scaled(fixture::StageTitleColour(1, 'j'), 128)))
        << std::hex << Pixel(half, 320, 80);
}

// A list of seven solid textures: icon n in its own colour.
uint32_t IconColour(int n) { return 0xFF000000u | uint32_t(30 + 30 * n) << 16 | uint32_t(200 - 25 * n) << 8 | 0x60u; }
struct IconList {
    std::vector<screentest::SolidTexlist*> solids;
    lowtest::LowVector<VxTexName> names;
    lowtest::LowObject<VxTexlist> list;
    IconList() {
        names.resize(7);
        for (int n = 0; n < 7; ++n) {
            solids.push_back(new screentest::SolidTexlist(IconColour(n), 740 + n));
            names[n] = solids.back()->list()->textures[0];
        }
        list->textures = names.data();
        list->count = 7;
    }
    ~IconList() {
        for (auto* s : solids) delete s;
    }
};

TEST_F(GardenScreenDraw, FivePendingDeliveriesDrawFiveIconsAlongTheRow) {
    IconList icons;
    AL_ItemIconTexlist = icons.list.get();
    AL_InitItemIconLayout();
    AL_CurrentArea = kAreaNeutralGarden;
    // Categories egg, fruit, seed, a hat and an egg: icons 4, 5, 3, 6, 4.
    AL_GardenState.pendingCount = 5;
    const uint8_t categories[5] = {1, 3, 7, 9, 1};
    const int expectedIcon[5] = {4, 5, 3, 6, 4};
    for (int i = 0; i < 5; ++i) AL_GardenState.pending[i] = {categories[i], uint8_t(i)};
    ClearFrame();
    AL_ItemIconDisplay(nullptr);  // the row is not shown yet
    EXPECT_EQ(Pixel(Frame(), 64, 424) & 0x00FFFFFFu, 0u);
    AL_ShowItemIcons();
    ClearFrame();
    AL_ItemIconDisplay(nullptr);
    const std::vector<uint8_t> frame = Frame();
    const int centres[5] = {64, 104, 144, 184, 224};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const uint32_t colour = IconColour(expectedIcon[i]);
        const int x = centres[i];
        for (const auto& p : {std::pair{x, 424}, std::pair{x - 15, 409}, std::pair{x + 14, 439}})
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, p.first, p.second) | 0xFF000000u, colour))
                << p.first << "," << p.second << std::hex << " " << Pixel(frame, p.first, p.second);
        // 32 x 32: nothing in the 8-pixel gaps, above or below.
        EXPECT_EQ(Pixel(frame, x + 20, 424) & 0x00FFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, x, 405) & 0x00FFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, x, 443) & 0x00FFFFFFu, 0u);
    }
    EXPECT_EQ(Pixel(frame, 264, 424) & 0x00FFFFFFu, 0u);  // no sixth
    // A count past five draws five; in the race area none; no pending, none.
    AL_GardenState.pendingCount = 200;
    ClearFrame();
    AL_DrawItemIcons();
    const std::vector<uint8_t> many = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(many, 224, 424) | 0xFF000000u, IconColour(4)));
    EXPECT_EQ(Pixel(many, 264, 424) & 0x00FFFFFFu, 0u);
    struct Case {
        int32_t area;
        uint32_t count;
        bool drawn;
    };
    for (const Case c : {Case{kAreaRace, 5, false}, Case{kAreaRaceEntrance, 5, false}, Case{kAreaHeroGarden, 5, true},
                         Case{kAreaDarkGarden, 1, true}, Case{kAreaKindergarten, 2, true}, Case{kAreaLobby, 3, true},
                         Case{kAreaNeutralGarden, 0, false}}) {
        SCOPED_TRACE(c.area);
        AL_CurrentArea = c.area;
        AL_GardenState.pendingCount = c.count;
        ClearFrame();
        AL_DrawItemIcons();
        EXPECT_EQ((Pixel(Frame(), 64, 424) & 0x00FFFFFFu) != 0, c.drawn);
    }
}

TEST(GardenCatalogue, EntriesWithinTheCategoriesCountsOnly) {
    struct Case {
        uint8_t category, index;
        bool found;
    };
    const Case cases[] = {
        {7, 7, false},   {7, 6, true},  {7, 0, true},   {1, 68, true},    {1, 69, false},   {3, 23, true},
        {3, 24, false},  {9, 84, true}, {9, 85, false}, {16, 2, true},    {16, 3, false},   {17, 0, false},
        {255, 0, false}, {2, 0, false}, {0, 0, false},  {1, 0xFF, false}, {9, 0x80, false},
    };
    for (const Case& c : cases) {
        const uint8_t key[2] = {c.category, c.index};
        EXPECT_EQ(AL_GetCatalogueEntry(key) != nullptr, c.found) << int(c.category) << "/" << int(c.index);
    }
    EXPECT_EQ(AL_GetCatalogueEntry(nullptr), nullptr);
    // Every key names an entry of its own.
    std::vector<const AL_CatalogueEntry*> seen;
    for (int k = 0; k < kCatalogueCategories; ++k) {
        for (int i = 0; i < 100; ++i) {
            const uint8_t key[2] = {uint8_t(k), uint8_t(i)};
            if (const AL_CatalogueEntry* e = AL_GetCatalogueEntry(key)) {
                for (const AL_CatalogueEntry* s : seen) ASSERT_NE(s, e);
                seen.push_back(e);
            }
        }
    }
    EXPECT_EQ(seen.size(), size_t(69 + 24 + 7 + 85 + 3));
}

}  // namespace
