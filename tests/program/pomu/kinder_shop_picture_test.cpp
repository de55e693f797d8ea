// The shop's screens in off-screen frames over the sample tree (its models,
// the garden font of solid coloured glyph blocks): black over the scene at
// the dim level (64 reached in 64 frames), the panel frames and the title
// banner in the shop's colour 0x99282F, the list's names at y 136, 182, 228
// and 274 (the cursor row in 0xFFFF6A, the others in 0xCECECE), the arrows
// while rows lie above or below the four shown, the price ending at x 580
// (none for a good that cannot be sold), the goods' models at the preview's
// point and their size growing with the zoom, and the shopkeeper behind the
// counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop.h"
#include "src/pomu/stg_kinder/kinder_shop_screen.h"
#include "tests/support/sample_scene.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_shop_models.h"

namespace {

constexpr uint32_t kShopPicBanner = 0xFF99282Fu;
constexpr uint32_t kShopPicWhite = 0xFFFFFFFFu;
constexpr uint32_t kShopPicDown = 0x20;

// A channel-wise product of a glyph's colour (ARGB) and a text colour (RGBA).
uint32_t ShopPicTint(uint32_t argb, uint32_t rgba) {
    const uint32_t r = (argb >> 16 & 0xFF) * (rgba >> 24 & 0xFF) / 255;
    const uint32_t g = (argb >> 8 & 0xFF) * (rgba >> 16 & 0xFF) / 255;
    const uint32_t b = (argb & 0xFF) * (rgba >> 8 & 0xFF) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// A message file as the shop holds it (offsets in host order, then the end
// word, then the texts): entries 0 to count - 1, those not given empty.
std::vector<uint8_t> ShopPicItemFile(const std::map<int, std::string>& texts, int count) {
    std::vector<uint8_t> out(size_t(count + 1) * 4, 0);
    const uint32_t end = 0xFFFFFFFFu;
    std::memcpy(&out[size_t(count) * 4], &end, 4);
    const uint32_t empty = uint32_t(out.size());
    out.push_back(0);
    for (int n = 0; n < count; ++n) {
        uint32_t at = empty;
        if (auto it = texts.find(n); it != texts.end()) {
            at = uint32_t(out.size());
            out.insert(out.end(), it->second.begin(), it->second.end());
            out.push_back(0);
        }
        std::memcpy(&out[size_t(n) * 4], &at, 4);
    }
    return out;
}

class KinderShopPicture : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        DemoMode = 0;
        savedGarden_ = AL_GardenState;
        savedControl_ = ControlRecords[0];
        ControlRecords[0] = PadState{};
        AL_MsgFontStart();
        white_ = new screentest::SolidTexlist(kShopPicWhite);
        savedList_ = KinderScreenTexlist;
        KinderScreenTexlist = *white_->list();
        // Every good's name is "M" (one glyph 13 wide).
        std::map<int, std::string> names;
        for (int n = 2; n <= 60; ++n) names[n] = "M";
        items_ = ShopPicItemFile(names, 100);
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderShopPictureRoom");
        ASSERT_NE(room_, nullptr);
        c_ = static_cast<KinderShopContext*>(CallocTagged(1, sizeof(KinderShopContext), __FILE__, __LINE__));
        ASSERT_NE(c_, nullptr);
        c_->task = room_;
        c_->previewZoom = 1.0f;
        c_->answer = c_->sellAnswer = -1;
        c_->itemNames = items_.data();
        c_->itemNamesSize = uint32_t(items_.size());
        c_->itemNameCount = 100;
        c_->state = kKinderShopDone;  // the state step does nothing
        // The shopkeeper keeps the laid-out texts.
        Task* keeper = CreateChildTask(kTaskWorkObject, KinderShopkeeperExec, room_);
        ASSERT_NE(keeper, nullptr);
        keeper->exec(keeper);
    }
    void TearDown() override {
        FreeAllTasks();
        if (c_ != nullptr) FreeTagged(c_, __FILE__, __LINE__);
        KinderScreenTexlist = savedList_;
        delete white_;
        AL_MsgFontRelease();
        AL_GardenState = savedGarden_;
        ControlRecords[0] = savedControl_;
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
        SampleTreeScene::TearDown();
    }
    void SetStock(std::initializer_list<KinderStockEntry> goods) {
        int32_t n = 0;
        for (const KinderStockEntry& g : goods) KinderStockEntries()[n++] = g;
        KinderSetStockLength(n);
    }
    void OpenList() {
        c_->listOn = 1;
        c_->buyStep = kKinderShopBrowse;
        c_->listCursor = c_->listTop = 0;
    }
    void Preview(KinderStockEntry item, bool selling) {
        c_->previewOn = 1;
        c_->selling = selling ? 1 : 0;
        c_->item = item;
        c_->itemRow = KinderShopRow(item);
    }
    // The screen pass over a white page.
    std::vector<uint8_t> Draw() {
        ClearFrame();
        vxSetBlendFactors(4, 5, 1);
        KinderBegin2DNoTexture();
        KinderDrawFullScreenRect(0xFFFFFFFFu, -1.0f);
        KinderShopDraw(c_);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& f, int x, int y) const { return Pixel(f, x, y) | 0xFF000000u; }
    // The leftmost and rightmost black pixels of row y within [x0, x1].
    std::pair<int, int> DarkSpan(const std::vector<uint8_t>& f, int y, int x0, int x1) const {
        int lo = -1, hi = -1;
        for (int x = x0; x <= x1; ++x) {
            const uint32_t p = Pixel(f, x, y);
            if ((p >> 16 & 0xFF) < 30 && (p >> 8 & 0xFF) < 30 && (p & 0xFF) < 30) {
                if (lo < 0) lo = x;
                hi = x;
            }
        }
        return {lo, hi};
    }
    // The width of the run of pixels near `argb` through (x, y) along the row.
    int RunWidth(const std::vector<uint8_t>& f, int x, int y, uint32_t argb) const {
        if (!screentest::NearColor(At(f, x, y), argb, 24)) return 0;
        int lo = x, hi = x;
        while (lo > 0 && screentest::NearColor(At(f, lo - 1, y), argb, 24)) --lo;
        while (hi < 639 && screentest::NearColor(At(f, hi + 1, y), argb, 24)) ++hi;
        return hi - lo + 1;
    }

    int8_t savedLanguage_ = 0;
    AL_LiveGardenState savedGarden_{};
    PadState savedControl_{};
    screentest::SolidTexlist* white_ = nullptr;
    VxTexlist savedList_{};
    std::vector<uint8_t> items_;
    Task* room_ = nullptr;
    KinderShopContext* c_ = nullptr;
};

TEST_F(KinderShopPicture, BlackOverTheSceneAtTheDimLevelWhichReaches64In64Frames) {
    // (620, 250) lies outside every panel: white less the level.
    struct Case {
        int16_t level;
        int expected;
    };
    for (const Case k : {Case{0, 255}, Case{32, 223}, Case{64, 191}}) {
        SCOPED_TRACE(k.level);
        c_->dimLevel = k.level;
        const std::vector<uint8_t> f = Draw();
        const uint32_t p = At(f, 620, 250);
        EXPECT_NEAR(int(p >> 16 & 0xFF), k.expected, 2) << std::hex << p;
        EXPECT_NEAR(int(p & 0xFF), k.expected, 2) << std::hex << p;
    }
    // The level steps toward the target once a frame.
    c_->dimLevel = 0;
    c_->dimTarget = 64;
    for (int i = 0; i < 63; ++i) KinderShopStep(c_);
    EXPECT_NEAR(int(At(Draw(), 620, 250) >> 16 & 0xFF), 255 - 63, 2);
    KinderShopStep(c_);
    EXPECT_NEAR(int(At(Draw(), 620, 250) >> 16 & 0xFF), 191, 2);
    for (int i = 0; i < 20; ++i) KinderShopStep(c_);
    EXPECT_NEAR(int(At(Draw(), 620, 250) >> 16 & 0xFF), 191, 2);
}

TEST_F(KinderShopPicture, PanelFramesAndTheTitleBannerShowInTheShopColourWhileOn) {
    struct Probe {
        int x, y;
    };
    // Frame A, frame B, the list panel's and the selling panel's left edges.
    const Probe panels[4] = {{240, 361}, {476, 26}, {38, 200}, {454, 400}};
    for (int on = 0; on < 4; ++on) {
        SCOPED_TRACE(on);
        std::memset(c_->panels, 0, sizeof c_->panels);
        c_->panels[on] = 1;
        const std::vector<uint8_t> f = Draw();
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(screentest::NearColor(At(f, panels[p].x, panels[p].y), kShopPicBanner, 3), p == on)
                << p << " " << std::hex << At(f, panels[p].x, panels[p].y);
    }
    // The title banner's left end, below its emblem.
    std::memset(c_->panels, 0, sizeof c_->panels);
    KinderSetRoomTitle(kKinderTitleShop, kKinderBannerShop);
    c_->titleShown = 1;
    EXPECT_TRUE(screentest::NearColor(At(Draw(), 60, 100), kShopPicBanner, 3)) << std::hex << At(Draw(), 60, 100);
    c_->titleShown = 0;
    EXPECT_EQ(At(Draw(), 60, 100), kShopPicWhite);
}

TEST_F(KinderShopPicture, FourRowsFromTheTopTheCursorRowLitAndArrowsForRowsOutOfView) {
    SetStock({{3, 5}, {3, 6}, {3, 7}, {3, 8}, {7, 0}, {9, 3}});
    OpenList();
    const uint32_t glyph = fixture::GardenFontGlyphArgb('M');
    const uint32_t lit = ShopPicTint(glyph, kKinderShopNameLit), dim = ShopPicTint(glyph, kKinderShopNameDim);
    // The cursor moves down by presses; from the fifth entry on the top is
    // cursor - 3.
    struct Case {
        int presses;
        int litRow;
        bool up, down;
    };
    int pressed = 0;
    for (const Case k :
         {Case{0, 0, false, true}, Case{3, 3, false, true}, Case{4, 3, true, true}, Case{5, 3, true, false}}) {
        SCOPED_TRACE(k.presses);
        for (; pressed < k.presses; ++pressed) KinderShopBuyInput(c_, kShopPicDown, 0);
        const std::vector<uint8_t> f = Draw();
        for (int row = 0; row < 4; ++row) {
            const int y = 136 + 46 * row;
            const uint32_t want = row == k.litRow ? lit : dim;
            // Inside the glyph block (x 96 to 108, 24 rows from y) and not above it.
            EXPECT_TRUE(screentest::NearColor(At(f, 102, y + 1), want, 4))
                << row << std::hex << " " << At(f, 102, y + 1);
            EXPECT_TRUE(screentest::NearColor(At(f, 102, y + 22), want, 4))
                << row << std::hex << " " << At(f, 102, y + 22);
            EXPECT_FALSE(screentest::NearColor(At(f, 102, y - 2), want, 4)) << row;
        }
        EXPECT_EQ(screentest::NearColor(At(f, 285, 127), kShopPicBanner, 3), k.up) << std::hex << At(f, 285, 127);
        EXPECT_EQ(screentest::NearColor(At(f, 285, 307), kShopPicBanner, 3), k.down) << std::hex << At(f, 285, 307);
    }
    // Holding the turning button blocks the list: the cursor stays.
    ControlRecords[0].held = kKinderShopTurnButton;
    KinderShopBuyInput(c_, 0x10, kKinderShopTurnButton);
    const std::vector<uint8_t> held = Draw();
    EXPECT_TRUE(screentest::NearColor(At(held, 102, 136 + 46 * 3 + 1), lit, 4));
    // Five entries or fewer from the top: no down arrow; none at all with four.
    SetStock({{3, 5}, {3, 6}, {3, 7}, {3, 8}});
    OpenList();
    const std::vector<uint8_t> four = Draw();
    EXPECT_FALSE(screentest::NearColor(At(four, 285, 127), kShopPicBanner, 3));
    EXPECT_FALSE(screentest::NearColor(At(four, 285, 307), kShopPicBanner, 3));
}

TEST_F(KinderShopPicture, ThePriceEndsAtX580AndAGoodThatCannotBeSoldShowsNone) {
    // The glyphs of "120" are 12, 13 and 11 wide, 2 apart (40 in all); those
    // of "40" 15 and 11 (28 in all).
    struct Case {
        KinderStockEntry item;
        bool selling;
        int left;  // -1: no price
    };
    const Case cases[] = {
        {{3, 5}, false, 540},   // buys for 120
        {{3, 5}, true, 552},    // sells for 40
        {{16, 0}, true, -1},    // sells for nothing
        {{9, 200}, false, -1},  // no row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.item.category) * 1000 + k.item.index + (k.selling ? 100000 : 0));
        Preview(k.item, k.selling);
        const std::vector<uint8_t> f = Draw();
        const auto span = DarkSpan(f, 198 + 12, 430, 639);
        if (k.left < 0) {
            EXPECT_EQ(span.first, -1);
            continue;
        }
        EXPECT_EQ(span.first, k.left);
        EXPECT_EQ(span.second, 579);
        EXPECT_EQ(DarkSpan(f, 198 - 2, 430, 639).first, -1);  // above the glyphs
    }
}

TEST_F(KinderShopPicture, TheGoodsModelStandsAtThePreviewPointAndGrowsWithTheZoom) {
    struct Case {
        KinderStockEntry item;
        uint32_t argb;
    };
    const Case cases[] = {
        {{3, 5}, fixture::SampleShopFruitArgb(5)}, {{3, 20}, fixture::SampleShopFruitArgb(20)},
        {{7, 2}, fixture::SampleShopSeedArgb(2)},  {{16, 1}, fixture::SampleShopSpecialArgb(1)},
        {{9, 5}, fixture::SampleShopHatArgb(5)},   {{9, 3}, fixture::SampleShopHatArgb(3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.item.category) * 1000 + k.item.index);
        Preview(k.item, false);
        c_->previewZoom = 1.0f;
        const std::vector<uint8_t> near1 = Draw();
        const int w1 = RunWidth(near1, 390, 212, k.argb);
        EXPECT_GT(w1, 4) << std::hex << At(near1, 390, 212);
        c_->previewZoom = 2.0f;
        const int w2 = RunWidth(Draw(), 390, 212, k.argb);
        EXPECT_NEAR(w2, 2 * w1, 4);
    }
}

TEST_F(KinderShopPicture, AGoodOutsideItsModelTableDrawsNothing) {
    struct Case {
        KinderStockEntry item;
        bool drawn;
    };
    const Case cases[] = {
        {{9, 15}, true}, {{9, 16}, false}, {{3, 23}, true},  {{3, 24}, false},    {{7, 6}, true},
        {{7, 7}, false}, {{16, 2}, true},  {{16, 3}, false}, {{1, 1}, true},      {{1, 40}, true},
        {{1, 0}, false}, {{1, 41}, false}, {{5, 0}, false},  {{255, 255}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.item.category) * 1000 + k.item.index);
        Preview(k.item, false);
        // The egg model stands on its origin: probed 20 rows above it.
        const int y = k.item.category == 1 ? 192 : 212;
        EXPECT_EQ(At(Draw(), 390, y) != kShopPicWhite, k.drawn) << std::hex << At(Draw(), 390, y);
    }
}

TEST_F(KinderShopPicture, TheMoneyDisplaySlidesInTo420AndOutTo540PlusTheSlideSquaredOverFour) {
    // The counter's pictures from a white list.
    VxTexlist* savedMenu = AL_MenuTexlistInUse;
    AL_MenuTexlistInUse = white_->list();
    Task* counter = AL_CreateCounter(640.0f, 68.0f);
    ASSERT_NE(counter, nullptr);
    counter->exec(counter);
    // The counter's leftmost lit column.
    const auto left = [&]() {
        ClearFrame();
        if (counter->display3 != nullptr) counter->display3(counter);
        const std::vector<uint8_t> f = Frame();
        for (int x = 0; x < 640; ++x)
            for (int y = 40; y < 130; ++y)
                if ((Pixel(f, x, y) & 0xFFFFFFu) != 0) return x;
        return -1;
    };
    c_->moneyShown = 1;
    c_->moneySlide = 30;
    struct Case {
        uint8_t shown;
        int frames;
        int x;  // where the display stands after them
    };
    // In: the slide counts down from 30 (420 + 20 x 20 / 4, + 10 x 10 / 4,
    // then 420); out: up from 0 (540 + 10 x 10 / 4, 540 + 25 x 25 / 4).
    const Case cases[] = {{1, 10, 520}, {1, 10, 445}, {1, 10, 420}, {1, 5, 420}, {0, 10, 565}, {0, 15, 696}};
    std::vector<int> lefts;
    for (const Case& k : cases) {
        c_->moneyShown = k.shown;
        for (int i = 0; i < k.frames; ++i) KinderShopStep(c_);
        lefts.push_back(left());
    }
    const int base = lefts[2];  // at 420
    ASSERT_GE(base, 0);
    for (size_t i = 0; i < lefts.size(); ++i) {
        SCOPED_TRACE(cases[i].x);
        if (cases[i].x < 640) EXPECT_EQ(lefts[i] - base, cases[i].x - 420);
        else EXPECT_EQ(lefts[i], -1);  // off the right edge
    }
    AL_FreeCounter();
    AL_MenuTexlistInUse = savedMenu;
}

KinderShopContext* g_shopPicContext = nullptr;
void ShopPicSceneDisplay(Task*) { KinderShopDrawScene(g_shopPicContext); }

TEST_F(KinderShopPicture, TheShopkeeperStandsInFrontOfTheBackdrop) {
    // The room's first pass draws the backdrop about (-2.4, 3.4, -16), the
    // shopkeeper's pass him about (0, 0, -11.9); the camera looks down -z
    // from 10 units in front.
    g_shopPicContext = c_;
    room_->display = ShopPicSceneDisplay;
    const VxVector eye{0.0f, 1.0f, 10.0f}, look{0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> f = ShootFromTestCamera(eye, look, 0xFF000000u);
    const float keeperFront = -11.9f + fixture::kSampleShopKeeperHalf;
    const float backdropFront = -16.0f + fixture::kSampleShopBackdropHalf;
    const uint32_t keeper = PixelOfWorldPoint(f, eye, look, VxVector{0.0f, 0.0f, keeperFront}) | 0xFF000000u;
    const uint32_t backdrop = PixelOfWorldPoint(f, eye, look, VxVector{-3.6f, 4.6f, backdropFront}) | 0xFF000000u;
    EXPECT_TRUE(screentest::NearColor(keeper, fixture::kSampleShopKeeperArgb, 24)) << std::hex << keeper;
    EXPECT_TRUE(screentest::NearColor(backdrop, fixture::kSampleShopBackdropArgb, 24)) << std::hex << backdrop;
    g_shopPicContext = nullptr;
}

TEST_F(KinderShopPicture, ANameWiderThan207IsSqueezedTo208AndEachRowHasItsIcon) {
    // Twenty glyphs of 13 with 19 gaps of 2: 298 wide, drawn from x 96 to
    // 96 + 208. The fruit's icon stands at (56, 136 - 13).
    std::map<int, std::string> names;
    for (int n = 2; n <= 60; ++n) names[n] = "M";
    names[36] = std::string(20, 'M');
    items_ = ShopPicItemFile(names, 100);
    c_->itemNames = items_.data();
    c_->itemNamesSize = uint32_t(items_.size());
    SetStock({{3, 5}, {7, 0}, {9, 5}, {16, 0}});
    OpenList();
    c_->listCursor = 1;  // the long name on a dim row
    const std::vector<uint8_t> f = Draw();
    const uint32_t dim = ShopPicTint(fixture::GardenFontGlyphArgb('M'), kKinderShopNameDim);
    int right = -1;
    for (int x = 96; x < 330; ++x)
        if (screentest::NearColor(At(f, x, 148), dim, 6)) right = x;
    EXPECT_NEAR(right, 96 + 208 - 1, 2);
    // The icons: fruit 5 at y - 13, seed 0 at y, hat 5 at y - 15, special 0 at y - 14.
    struct Icon {
        int row, dy;
        uint32_t argb;
    };
    for (const Icon& i :
         {Icon{0, -13, fixture::SampleShopFruitArgb(5)}, Icon{1, 0, fixture::SampleShopSeedArgb(0)},
          Icon{2, -15, fixture::SampleShopHatArgb(5)}, Icon{3, -14, fixture::SampleShopSpecialArgb(0)}}) {
        SCOPED_TRACE(i.row);
        const uint32_t p = At(f, 56, 136 + 46 * i.row + i.dy);
        EXPECT_TRUE(screentest::NearColor(p, i.argb, 24)) << std::hex << p;
    }
}

}  // namespace
