// The shop: the restock (seeded stocks worked out by hand from the tables,
// the rules every stock keeps, the garden's egg column, the special goods,
// the restock timing), the bit takes, and the room driven frame by frame:
// buying (too few rings, no room, a full delivery queue, paid goods that
// stay or leave the list, the last entry, a special item), selling (sold,
// not for sale, declined), the messages' expected directives only, a
// missing message file and the blocks given back when the room goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_shop.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_test.h"
#include "tests/support/kinder_window_text.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_shop.h"

namespace {

using BlStock = std::vector<std::pair<int, int>>;  // {category, index}

// The generator as the platform defines it (15-bit linear congruential),
// written out here: r = value / 32768.
struct BlTestRand {
    uint32_t state;
    float Next() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7FFFu) / 32768.0f;
    }
};

BlStock BlCurrentStock() {
    BlStock s;
    const KinderStockEntry* e = KinderStockEntries();
    for (int32_t i = 0; i < KinderStockLength(); ++i) s.push_back({e[i].category, e[i].index});
    return s;
}

void BlSetStock(const BlStock& s) {
    KinderStockEntry* e = KinderStockEntries();
    for (size_t i = 0; i < s.size(); ++i) e[i] = {uint8_t(s[i].first), uint8_t(s[i].second)};
    KinderSetStockLength(int32_t(s.size()));
}

// The egg rows: {threshold, rarer-variant threshold, choices by column}.
struct BlEggRow {
    int t1, t2, choices[3];
};
constexpr BlEggRow kBlEggRows[10] = {
    {5, 40, {2, 2, 2}},     {10, 50, {6, 9, 1}},      {15, 60, {12, 4, 5}},  {20, 70, {8, 3, 11}},
    {30, 80, {7, 7, 7}},    {90, 140, {10, 10, 10}},  {100, 150, {9, 1, 6}}, {110, 160, {4, 5, 12}},
    {120, 170, {3, 11, 8}}, {130, 180, {13, 13, 13}},
};
// Hat thresholds of the rows that have a price.
int BlHatThreshold(int hat) {
    switch (hat) {
        case 3: return 7;
        case 6: return 17;
        case 9: return 27;
        case 8: return 37;
        case 5: return 47;
        case 10: return 57;
        case 7: return 67;
        case 4: return 77;
        case 11: return 87;
        case 12: return 97;
        case 13: return 107;
        case 14: return 117;
        default: return 1000;
    }
}

class KinderShopTest : public soundtest::KinderRoomTest {
protected:
    void SetUp() override {
        KinderRoomTest::SetUp();
        std::memcpy(savedSave_, SaveGameData, sizeof savedSave_);
        savedLive_ = AL_GardenState;
        savedGarden_ = *AL_GetCurrentGarden();
        savedGate_ = ProgressGateFlag;
        savedRings_ = *AL_RingTotal();
        AL_GardenState = AL_LiveGardenState{};
        ProgressGateFlag = 0;
        std::memset(SaveGameData + save_offset::kShopUnlocks, 0, 3);
        SetIdentity(0, 0);
    }
    void TearDown() override {
        KinderRoomTest::TearDown();
        std::memcpy(SaveGameData, savedSave_, sizeof savedSave_);
        AL_GardenState = savedLive_;
        *AL_GetCurrentGarden() = savedGarden_;
        ProgressGateFlag = savedGate_;
        *AL_RingTotal() = savedRings_;
        AL_CarriedItemCategory = -1;
        AL_CarriedItemEntry = nullptr;
    }
    static void SetIdentity(uint32_t w0, uint32_t w1) {
        AL_GetCurrentGarden()->ownerMark[0] = w0;
        AL_GetCurrentGarden()->ownerMark[1] = w1;
    }
    static void SetEmblems(int e) { SaveGameData[save_offset::kEmblemCount] = uint8_t(e); }
    static BlStock Restock(uint32_t seed) {
        crt::srand(seed);
        KinderRestock();
        return BlCurrentStock();
    }
    uint8_t savedSave_[kSaveGameDataSize];
    AL_LiveGardenState savedLive_;
    GardenRecord savedGarden_;
    uint32_t savedGate_ = 0;
    uint32_t savedRings_ = 0;
};

// ---- Restock ----

TEST_F(KinderShopTest, SeededStocksFollowTheTables) {
    // Each stock worked out draw by draw from the tables with the generator's
    // sequence for the seed.
    struct Case {
        const char* what;
        uint32_t seed;
        int emblems;
        uint32_t w0, w1;
        uint32_t gate;
        uint8_t unlock0;
        BlStock stock;
    };
    const Case cases[] = {
        {"no emblems: no eggs, no hats", 1, 0, 0, 0, 0, 0, {{3, 5}, {3, 6}, {3, 8}, {3, 9}, {7, 0}, {7, 4}, {7, 6}}},
        {"four emblems: still no eggs",
         99,
         4,
         3,
         3,
         0,
         0,
         {{3, 6}, {3, 11}, {3, 7}, {3, 8}, {7, 0}, {7, 1}, {7, 5}, {7, 6}}},
        {"50 emblems, column 1: two of five egg candidates in ascending order",
         777,
         50,
         1,
         0,
         0,
         0,
         {{1, 3},
          {1, 7},
          {3, 5},
          {3, 6},
          {3, 7},
          {3, 9},
          {7, 0},
          {7, 5},
          {7, 6},
          {9, 3},
          {9, 5},
          {9, 6},
          {9, 8},
          {9, 9},
          {3, 20}}},
        {"180 emblems, the gate open: both specials",
         7,
         180,
         5,
         7,
         1,
         0,
         {{1, 3},
          {3, 6},
          {3, 10},
          {3, 11},
          {3, 7},
          {3, 9},
          {7, 0},
          {7, 2},
          {7, 4},
          {7, 6},
          {9, 5},
          {9, 6},
          {9, 7},
          {9, 8},
          {9, 9},
          {3, 20},
          {16, 0},
          {16, 1}}},
        {"the same with special 0 bought: only special 1",
         7,
         180,
         5,
         7,
         1,
         1,
         {{1, 3},
          {3, 6},
          {3, 10},
          {3, 11},
          {3, 7},
          {3, 9},
          {7, 0},
          {7, 2},
          {7, 4},
          {7, 6},
          {9, 5},
          {9, 6},
          {9, 7},
          {9, 8},
          {9, 9},
          {3, 20},
          {16, 1}}},
        {"the same with the gate shut: no specials",
         7,
         180,
         5,
         7,
         0,
         0,
         {{1, 3},
          {3, 6},
          {3, 10},
          {3, 11},
          {3, 7},
          {3, 9},
          {7, 0},
          {7, 2},
          {7, 4},
          {7, 6},
          {9, 5},
          {9, 6},
          {9, 7},
          {9, 8},
          {9, 9},
          {3, 20}}},
        {"hat 12 picked as 13 and as 14",
         12,
         180,
         5,
         7,
         1,
         0,
         {{1, 3}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {7, 0}, {7, 4}, {7, 6}, {9, 4}, {9, 6}, {9, 9}, {9, 13}, {9, 14}}},
        {"five eggs of ten candidates", 40, 180, 5, 7, 1, 0, {{1, 4},  {1, 12}, {1, 13}, {1, 29}, {1, 37}, {3, 5},
                                                              {3, 6},  {3, 10}, {3, 11}, {3, 8},  {3, 9},  {7, 0},
                                                              {7, 5},  {7, 6},  {9, 3},  {9, 4},  {9, 7},  {9, 10},
                                                              {9, 11}, {3, 20}, {16, 0}}},
        {"the identity's top bit cleared: 0x80000000 + 1 is column 1",
         4242,
         100,
         0x80000000u,
         1,
         0,
         0,
         {{1, 1},
          {1, 2},
          {1, 9},
          {1, 31},
          {3, 5},
          {3, 6},
          {3, 10},
          {3, 11},
          {3, 8},
          {3, 9},
          {7, 0},
          {7, 1},
          {7, 4},
          {7, 6},
          {9, 3},
          {9, 6},
          {9, 7},
          {9, 11},
          {9, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEmblems(c.emblems);
        SetIdentity(c.w0, c.w1);
        ProgressGateFlag = c.gate;
        SaveGameData[save_offset::kShopUnlocks] = c.unlock0;
        BlSetStock({{9, 3}, {9, 3}});  // emptied first
        EXPECT_EQ(Restock(c.seed), c.stock);
        // The same seed, identity and emblems give the same stock.
        EXPECT_EQ(Restock(c.seed), c.stock);
    }
}

TEST_F(KinderShopTest, EveryStockKeepsTheTablesRules) {
    const int emblemCases[] = {0, 4, 5, 10, 39, 40, 99, 100, 139, 140, 179, 180};
    for (const int e : emblemCases) {
        for (uint32_t seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(testing::Message() << e << " emblems, seed " << seed);
            SetEmblems(e);
            SetIdentity(seed * 7919u, seed);
            const int column = int(((seed * 7919u + seed) & 0x7FFFFFFFu) % 3u);
            ProgressGateFlag = seed % 2;
            const BlStock s = Restock(seed);
            ASSERT_LE(s.size(), 32u);
            std::vector<int> eggs, fruitB, seedsLate, hats, specials;
            int seed0 = 0;
            for (const auto& [category, index] : s) {
                if (category == 1) eggs.push_back(index);
                if (category == 3 && index >= 7 && index <= 9) fruitB.push_back(index);
                if (category == 7 && index == 0) ++seed0;
                if (category == 7 && index >= 4) seedsLate.push_back(index);
                if (category == 9) hats.push_back(index);
                if (category == 16) specials.push_back(index);
            }
            EXPECT_LE(eggs.size(), 5u);
            if (e < 5) EXPECT_TRUE(eggs.empty());
            for (int egg : eggs) {
                bool allowed = false;
                for (const BlEggRow& row : kBlEggRows) {
                    if (e < row.t1) continue;
                    if (egg == row.choices[column]) allowed = true;
                    if (e >= row.t2 && egg == row.choices[column] + 27) allowed = true;
                }
                EXPECT_TRUE(allowed) << "egg " << egg;
            }
            EXPECT_EQ(fruitB.size(), 2u);
            if (fruitB.size() == 2) EXPECT_LT(fruitB[0], fruitB[1]);
            EXPECT_EQ(seed0, 1);
            EXPECT_EQ(seedsLate.size(), 2u);
            if (seedsLate.size() == 2) EXPECT_LT(seedsLate[0], seedsLate[1]);
            EXPECT_LE(hats.size(), 5u);
            EXPECT_TRUE(std::is_sorted(hats.begin(), hats.end()));
            EXPECT_EQ(std::set<int>(hats.begin(), hats.end()).size(), hats.size());
            for (int hat : hats) EXPECT_LE(BlHatThreshold(hat), e) << "hat " << hat;
            for (int special : specials) {
                EXPECT_NE(ProgressGateFlag, 0u);
                EXPECT_GE(e, special == 0 ? 100 : 140);
            }
        }
    }
}

TEST_F(KinderShopTest, TheEggColumnIsTheIdentitySumModThree) {
    // With 10 emblems only rows 0 (egg 2 in every column) and 1 (6, 9, 1).
    struct Case {
        uint32_t w0, w1;
        int egg;
    };
    const Case cases[] = {{0, 0, 6}, {0x80000000u, 1, 9}, {1, 1, 1}, {0xFFFFFFFFu, 1, 6}, {4, 0, 9}};
    SetEmblems(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << " + " << c.w1);
        SetIdentity(c.w0, c.w1);
        std::set<int> seen;
        for (uint32_t seed = 1; seed <= 40; ++seed)
            for (const auto& [category, index] : Restock(seed))
                if (category == 1) seen.insert(index);
        EXPECT_EQ(seen, (std::set<int>{2, c.egg}));
    }
}

TEST(KinderShopBits, TakesTheLowestSetBitWordZeroFirst) {
    struct Case {
        std::vector<int> bits;
        std::vector<int> taken;
    };
    const Case cases[] = {
        {{37}, {37, -1}},
        {{255, 3, 32, 31}, {3, 31, 32, 255, -1}},
        {{}, {-1}},
        {{0, 224}, {0, 224, -1}},
    };
    for (const Case& c : cases) {
        uint32_t mask[8] = {};
        for (int b : c.bits) mask[b / 32] |= 1u << (b % 32);
        std::vector<int> taken;
        for (size_t i = 0; i < c.taken.size(); ++i) taken.push_back(KinderTakeBits(mask));
        EXPECT_EQ(taken, c.taken);
        for (uint32_t w : mask) EXPECT_EQ(w, 0u);
    }
    EXPECT_EQ(KinderTakeBits(nullptr), -1);
}

TEST_F(KinderShopTest, AppendingAMaskAddsItsBitsInOrderAndNeverPast32) {
    BlSetStock({{7, 0}});
    uint32_t mask[8] = {};
    mask[0] = 1u << 3;
    mask[1] = 1u << 8;   // 40
    mask[7] = 1u << 31;  // 255
    KinderAppendStock(mask, 9);
    EXPECT_EQ(BlCurrentStock(), (BlStock{{7, 0}, {9, 3}, {9, 40}, {9, 255}}));
    // A full stock takes nothing more.
    BlSetStock(BlStock(32, {3, 5}));
    KinderStockAppend(7, 1);
    EXPECT_EQ(KinderStockLength(), 32);
    EXPECT_EQ(KinderStockEntries()[31].category, 3);
    // A saved length above 32 is held at 32.
    AL_GardenState.shopValueA = 900;
    EXPECT_EQ(KinderStockLength(), 32);
}

TEST_F(KinderShopTest, TheRestockTimeRenewsReschedulesOrKeeps) {
    // The draw after the seed, from the generator's formula.
    auto draw = [](uint32_t seed, int n) {
        BlTestRand g{seed};
        float r = 0.0f;
        for (int i = 0; i < n; ++i) r = g.Next();
        return r;
    };
    const uint32_t savedClock = GameCounters.frameCount;
    GameCounters.frameCount = 100000;
    const uint32_t clock = GameCounters.frameCount;
    struct Case {
        const char* what;
        int64_t ahead;  // restock time - clock
        bool renewed;
        int drawOfTime;  // the draw that sets the next time (0: the time kept)
    };
    // Seed 1 with no emblems: the restock takes 13 draws.
    const Case cases[] = {
        {"due now", 0, true, 14},
        {"overdue", -5000, true, 14},
        {"one frame ahead", 1, false, 0},
        {"25,200 ahead", 25200, false, 0},
        {"25,201 ahead: treated as wrong", 25201, false, 1},
    };
    SetEmblems(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BlStock marker = {{9, 3}};
        BlSetStock(marker);
        const uint32_t time = uint32_t(int64_t(clock) + c.ahead);
        KinderSetRestockTime(time);
        crt::srand(1);
        EXPECT_EQ(KinderShopRestockTiming(), c.renewed ? 1 : 0);
        EXPECT_EQ(BlCurrentStock() != marker, c.renewed);
        const uint32_t expected =
            c.drawOfTime == 0 ? time : clock + 10800u + uint32_t(int32_t(14400.0f * draw(1, c.drawOfTime)));
        EXPECT_EQ(KinderRestockTime(), expected);
    }
    // The 14th draw of seed 1 written out: 14,400 x 16,827 / 32,768 = 7,394.6.
    EXPECT_EQ(uint32_t(int32_t(14400.0f * draw(1, 14))), 7394u);
    GameCounters.frameCount = savedClock;
}

TEST_F(KinderShopTest, ARenewalTimeFallsDueWithThePlayTimeWhateverTheStageClockReads) {
    // Entering an area starts the stage frame counter again; the time kept in
    // the garden is one of the play's steps.
    const uint32_t savedClock = GameCounters.frameCount, savedStage = GlobalFrameCounter;
    SetEmblems(0);
    const BlStock marker = {{9, 3}};
    BlSetStock(marker);
    GameCounters.frameCount = 30000;
    GlobalFrameCounter = 40;
    KinderSetRestockTime(29000);
    crt::srand(1);
    EXPECT_EQ(KinderShopRestockTiming(), 1);
    EXPECT_NE(BlCurrentStock(), marker);
    BlSetStock(marker);
    GameCounters.frameCount = 100;
    GlobalFrameCounter = 50000;
    KinderSetRestockTime(20000);
    EXPECT_EQ(KinderShopRestockTiming(), 0);
    EXPECT_EQ(BlCurrentStock(), marker);
    EXPECT_EQ(KinderRestockTime(), 20000u);
    GameCounters.frameCount = savedClock;
    GlobalFrameCounter = savedStage;
}

TEST_F(KinderShopTest, ANewTimeIsTenThousandEightHundredTo25199FramesOn) {
    SetEmblems(180);
    SetIdentity(5, 7);
    const uint32_t clock = GameCounters.frameCount;
    uint32_t lowest = ~0u, highest = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        KinderSetRestockTime(clock);
        crt::srand(seed);
        KinderShopRestockTiming();
        const uint32_t next = KinderRestockTime() - clock;
        lowest = std::min(lowest, next);
        highest = std::max(highest, next);
    }
    EXPECT_GE(lowest, 10800u);
    EXPECT_LE(highest, 25199u);
    EXPECT_LT(lowest, 11500u);  // the range is covered, not one value
    EXPECT_GT(highest, 24500u);
}

TEST_F(KinderShopTest, SpecialTwoIsOfferedAtTheRestockOnlyWithTheGateAndAllEmblems) {
    // Seed 12 with 180 emblems and the gate open: the restock takes 34
    // draws; the 35th (292 / 32,768 = 0.0089) is below 0.1.
    BlTestRand g{12};
    float r = 0.0f;
    for (int i = 0; i < 35; ++i) r = g.Next();
    ASSERT_LT(r, 0.1f);
    SetIdentity(5, 7);
    struct Case {
        const char* what;
        int emblems;
        uint32_t gate;
        uint8_t unlock2;
        bool offered;
    };
    const Case cases[] = {
        {"all emblems, gate open", 180, 1, 0, true},
        {"179 emblems", 179, 1, 0, false},
        {"gate shut", 180, 0, 0, false},
        {"already bought", 180, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEmblems(c.emblems);
        ProgressGateFlag = c.gate;
        SaveGameData[save_offset::kShopUnlocks + 2] = c.unlock2;
        KinderSetRestockTime(0);
        crt::srand(12);
        KinderShopRestockTiming();
        const BlStock s = BlCurrentStock();
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back() == std::make_pair(16, 2), c.offered);
    }
}

TEST_F(KinderShopTest, TheMoneyDisplaySlidesInAndOut) {
    struct Case {
        uint8_t shown;
        int32_t slide, slideAfter;
        float x;  // 420 + slide^2 / 4 shown, 540 + slide^2 / 4 hidden
    };
    const Case cases[] = {
        {1, 30, 29, 630.0f},                                                               // 841 / 4 = 210
        {1, 1, 0, 420.0f},   {1, 0, 0, 420.0f},   {0, 0, 1, 540.0f}, {0, 29, 30, 765.0f},  // 900 / 4 = 225
        {0, 30, 30, 765.0f}, {0, 14, 15, 596.0f},                                          // 225 / 4 = 56
    };
    for (const Case& c : cases) {
        KinderShopContext context{};
        context.moneyShown = c.shown;
        context.moneySlide = c.slide;
        AL_Counter.y = 0.0f;
        KinderShopSlideMoney(&context);
        EXPECT_EQ(context.moneySlide, c.slideAfter);
        EXPECT_EQ(AL_Counter.x, c.x);
        EXPECT_EQ(AL_Counter.y, 68.0f);
    }
}

// ---- The room ----

// The characters a window shows or has queued to show (its glyphs' codes,
// spaces left out): the fixture's texts carry their number as "<n>".
std::string BlWindowText(const AL_MsgWin* w) {
    std::string out;
    kindertest::KinderWindowTexts(
        w, [&out](const std::string& text) { out += text; }, [] {});
    return out;
}
std::string BlNoSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

constexpr uint32_t kBlUp = 0x10, kBlDown = 0x20, kBlConfirm = 0x04, kBlCancel = 0x02, kBlJump = 0x400;

class KinderShopRoom
    : public soundtest::KinderRoomDriver<KinderShopContext, KinderShopContextOf, kBlJump, KinderShopTest> {
protected:
    void SetUp() override {
        KinderShopTest::SetUp();
        PlaceFiles(fixture::KinderBlTexts(1));
        GardenRecord* g = AL_GetCurrentGarden();
        for (PomuSlot& s : g->slots) s.data.kind = 0;
        g->flags |= 0x10 | 0x40;  // both gardens open: no locked places
        g->pendingCount = 0;
        for (GardenItemEntry& e : g->fruit) e.kind = -1;
        for (GardenItemEntry& e : g->seeds) e.kind = -1;
        for (GardenItemEntry& e : g->hats) e.kind = -1;
    }
    void PlaceFiles(const std::vector<std::string>& shop) {
        for (const char* folder : {"Message", "MessageK"}) {
            tree_.WriteData(std::string(folder) + "/MsgAlKinderBl_e.prs", fixture::GardenMessageFile(shop));
            tree_.WriteData(std::string(folder) + "/MsgAlItem_e.prs",
                            fixture::GardenMessageFile(fixture::AlItemTexts(1)));
        }
    }
    // The room with a stock that is not due and the rings.
    void Start(const BlStock& stock, uint32_t rings) {
        BlSetStock(stock);
        KinderSetRestockTime(GameCounters.frameCount + 20000);
        *AL_RingTotal() = rings;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderShopExec, "KinderShopTestRoom");
        ASSERT_NE(room_, nullptr);
    }
    // The menu on the option, the option chosen.
    bool Choose(int option) {
        if (!RunTo(kKinderShopMenu)) return false;
        for (int i = 0; i < option; ++i) Frame(kBlDown);
        Frame(kBlConfirm);
        return true;
    }
    // The list open and browsing, the cursor moved down `row` times.
    bool ToList(int row = 0) {
        if (!Choose(0) || !RunTo(kKinderShopBuying)) return false;
        for (int i = 0; i < row; ++i) Frame(kBlDown);
        return C()->buyStep == kKinderShopBrowse;
    }
    // Confirm on the cursor's entry, then yes; the sounds of the yes kept.
    void BuyAtCursor() {
        Frame(kBlConfirm);
        ASSERT_EQ(C()->buyStep, kKinderShopConfirm);
        Press(kBlConfirm);
    }
    std::string Shown() { return BlNoSpaces(BlWindowText(C()->window)); }
    bool Shows(int n) { return Shown().find("<" + std::to_string(n) + ">") != std::string::npos; }
    // The selling offer open, its first input step run without a press.
    bool ToSelling() {
        if (!Choose(1)) return false;
        Frame(0);  // the choice
        Frame(0);  // the offer opens
        return State() == kKinderShopSelling;
    }
    // Until the list is browsing again after a purchase.
    bool BackToBrowsing() {
        return RunUntil([&] { return State() != kKinderShopBuying || C()->buyStep == kKinderShopBrowse; });
    }
    testtree::ResourceTree tree_;
};

TEST_F(KinderShopRoom, APurchaseEndsPaidQueueFullOrWithoutRoom) {
    struct Case {
        const char* what;
        BlStock stock;
        uint32_t rings;
        int creatures;  // used creature slots
        int pending;    // deliveries already waiting
        int message;
        uint32_t ringsAfter;
        int pendingAfter;
        int32_t sound;  // heard with the yes
    };
    const Case cases[] = {
        {"paid egg", {{1, 1}}, 1000, 0, 0, 18, 500, 1, kKinderShopSoundConfirm},
        {"24 creatures counted", {{1, 1}}, 1000, 24, 0, 21, 1000, 0, kKinderShopSoundConfirm},
        {"23 creatures and an egg waiting", {{1, 1}}, 1000, 23, 1, 21, 1000, 1, kKinderShopSoundConfirm},
        {"five deliveries waiting", {{3, 5}}, 1000, 0, 5, 20, 1000, 5, kKinderShopSoundConfirm},
        {"paid hat", {{9, 3}}, 2500, 0, 4, 18, 500, 5, kKinderShopSoundConfirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        GardenRecord* g = AL_GetCurrentGarden();
        for (int i = 0; i < kPomuSlotCount; ++i) g->slots[i].data.kind = uint8_t(i < c.creatures ? 2 : 0);
        AL_GardenState.pendingCount = uint32_t(c.pending);
        for (int i = 0; i < c.pending; ++i) AL_GardenState.pending[i] = {1, 2};
        g->pendingCount = uint32_t(c.pending);
        std::memcpy(g->pending, AL_GardenState.pending, sizeof g->pending);
        Start(c.stock, c.rings);
        ASSERT_TRUE(ToList());
        BuyAtCursor();
        EXPECT_TRUE(Shows(c.message)) << Shown();
        EXPECT_EQ(soundtest::EffectChannels(c.sound), 1);
        EXPECT_EQ(*AL_RingTotal(), c.ringsAfter);
        EXPECT_EQ(KinderDeliveryCount(), c.pendingAfter);
        if (c.message == 18) EXPECT_EQ(AL_GardenState.pending[c.pending].category, uint8_t(c.stock[0].first));
        if (c.message == 20) EXPECT_NE(Shown().find("<20>Only5goodscanwait."), std::string::npos) << Shown();
    }
}

TEST_F(KinderShopRoom, AnEggBoughtNowCountsTowardTheTwentyFourPlaces) {
    GardenRecord* g = AL_GetCurrentGarden();
    for (int i = 0; i < 22; ++i) g->slots[i].data.kind = 2;
    Start({{1, 1}, {1, 2}, {1, 3}}, 10000);
    ASSERT_TRUE(ToList());
    BuyAtCursor();
    EXPECT_TRUE(Shows(18));
    ASSERT_TRUE(BackToBrowsing());
    BuyAtCursor();  // 22 creatures and one egg waiting
    EXPECT_TRUE(Shows(18));
    ASSERT_TRUE(BackToBrowsing());
    BuyAtCursor();  // 22 and two waiting: full
    EXPECT_TRUE(Shows(21));
    EXPECT_EQ(KinderDeliveryCount(), 2);
    EXPECT_EQ(*AL_RingTotal(), 10000u - 500u - 400u);  // eggs 1 and 2
}

TEST_F(KinderShopRoom, TooFewRingsIsRefusedWithTheErrorSound) {
    Start({{3, 10}, {9, 3}}, 299);
    ASSERT_TRUE(ToList());
    Press(kBlConfirm);
    EXPECT_EQ(C()->buyStep, kKinderShopWaitWindow);
    EXPECT_TRUE(Shows(19));
    EXPECT_EQ(soundtest::EffectChannels(kKinderShopSoundError), 1);
    EXPECT_EQ(*AL_RingTotal(), 299u);
    EXPECT_EQ(KinderDeliveryCount(), 0);
    EXPECT_EQ(KinderStockLength(), 2);
    EXPECT_EQ(C()->confirmTasks[0], nullptr);  // no choice opened
}

TEST_F(KinderShopRoom, FruitBelowTwentyAndSeedsStayAHatLeavesTheLastEntryClosesTheList) {
    // The price is asked with the item's name and price.
    Start({{3, 5}, {7, 0}, {9, 3}}, 100000);
    ASSERT_TRUE(ToList());
    Frame(kBlConfirm);
    EXPECT_NE(Shown().find("<17>Soyouwant<36>Name?"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find("<16>Thatis120rings."), std::string::npos) << Shown();
    Press(kBlConfirm);
    ASSERT_TRUE(BackToBrowsing());
    EXPECT_EQ(BlCurrentStock(), (BlStock{{3, 5}, {7, 0}, {9, 3}}));
    Frame(kBlDown);
    BuyAtCursor();
    ASSERT_TRUE(BackToBrowsing());
    EXPECT_EQ(BlCurrentStock(), (BlStock{{3, 5}, {7, 0}, {9, 3}}));
    Frame(kBlDown);
    EXPECT_EQ(C()->listCursor, 2);
    BuyAtCursor();
    ASSERT_TRUE(BackToBrowsing());
    EXPECT_EQ(BlCurrentStock(), (BlStock{{3, 5}, {7, 0}}));
    EXPECT_EQ(C()->listCursor, 1);  // it was on the last entry
    EXPECT_EQ(*AL_RingTotal(), 100000u - 120u - 500u - 2000u);
    EXPECT_EQ(KinderDeliveryCount(), 3);
    // Fruit 20 and above leave the list.
    FreeAllTasks();
    AL_GardenState.pendingCount = 0;
    Start({{3, 20}, {3, 5}}, 1000);
    ASSERT_TRUE(ToList());
    BuyAtCursor();
    ASSERT_TRUE(BackToBrowsing());
    EXPECT_EQ(BlCurrentStock(), (BlStock{{3, 5}}));
    EXPECT_EQ(*AL_RingTotal(), 700u);
    // A stock of one hat: buying it closes the list.
    FreeAllTasks();
    AL_GardenState.pendingCount = 0;
    Start({{9, 6}}, 5000);
    ASSERT_TRUE(ToList());
    BuyAtCursor();
    ASSERT_TRUE(RunTo(kKinderShopMenu));
    EXPECT_TRUE(Saw(kKinderShopListClose));
    EXPECT_EQ(KinderStockLength(), 0);
    EXPECT_EQ(C()->listOn, 0);
}

TEST_F(KinderShopRoom, ASpecialItemSetsItsUnlockByteWithoutADelivery) {
    Start({{16, 1}, {3, 5}}, 25000);
    ASSERT_TRUE(ToList());
    BuyAtCursor();
    EXPECT_TRUE(Shows(18));
    EXPECT_EQ(SaveGameData[save_offset::kShopUnlocks + 1], 1);
    EXPECT_EQ(SaveGameData[save_offset::kShopUnlocks + 0], 0);
    EXPECT_EQ(KinderDeliveryCount(), 0);
    EXPECT_EQ(*AL_RingTotal(), 5000u);
    ASSERT_TRUE(BackToBrowsing());
    EXPECT_EQ(BlCurrentStock(), (BlStock{{3, 5}}));
}

TEST_F(KinderShopRoom, TheConfirmationCancelsToNoFirstAndNoBuysNothing) {
    Start({{3, 5}}, 1000);
    ASSERT_TRUE(ToList());
    Frame(kBlConfirm);
    Press(kBlCancel);  // on yes: moves to no, the choice stays open
    EXPECT_EQ(C()->answer, 1);
    EXPECT_EQ(C()->buyStep, kKinderShopConfirm);
    EXPECT_EQ(soundtest::EffectChannels(kKinderShopSoundBack), 1);
    Press(kBlJump);  // on no: closes
    EXPECT_EQ(C()->buyStep, kKinderShopWaitWindow);
    EXPECT_EQ(C()->confirmTasks[0], nullptr);
    EXPECT_EQ(*AL_RingTotal(), 1000u);
    EXPECT_EQ(KinderDeliveryCount(), 0);
}

TEST_F(KinderShopRoom, AnEntryWithoutARowCannotBeBought) {
    Start({{2, 0}, {9, 90}}, 100000);
    ASSERT_TRUE(ToList());
    Press(kBlConfirm);
    EXPECT_EQ(C()->buyStep, kKinderShopBrowse);
    EXPECT_EQ(soundtest::EffectChannels(kKinderShopSoundError), 1);
    EXPECT_EQ(C()->itemRow, nullptr);
    Frame(kBlDown);
    Press(kBlConfirm);
    EXPECT_EQ(C()->buyStep, kKinderShopBrowse);
    EXPECT_EQ(*AL_RingTotal(), 100000u);
}

TEST_F(KinderShopRoom, TheListKeepsFourRowsInView) {
    BlStock six;
    for (int i = 0; i < 6; ++i) six.push_back({7, i});
    Start(six, 0);
    ASSERT_TRUE(ToList());
    struct Step {
        uint32_t press;
        int cursor, top;
    };
    const Step steps[] = {{kBlDown, 1, 0}, {kBlDown, 2, 0}, {kBlDown, 3, 0}, {kBlDown, 4, 1}, {kBlDown, 5, 2},
                          {kBlDown, 5, 2}, {kBlUp, 4, 2},   {kBlUp, 3, 2},   {kBlUp, 2, 2},   {kBlUp, 1, 1}};
    for (const Step& s : steps) {
        Frame(s.press);
        EXPECT_EQ(C()->listCursor, s.cursor);
        EXPECT_EQ(C()->listTop, s.top);
        EXPECT_EQ(C()->item.index, s.cursor);  // the preview follows
    }
    Press(kBlCancel);
    EXPECT_EQ(State(), kKinderShopListClose);
    EXPECT_EQ(soundtest::EffectChannels(kKinderShopSoundBack), 1);
}

TEST_F(KinderShopRoom, SellingTakesTheCarriedItemForItsPrice) {
    struct Case {
        const char* what;
        int category, kind;
        uint32_t answerPress;  // after moving to the answer
        bool yes;
        int message;
        uint32_t ringsAfter;
        bool gone;
    };
    const Case cases[] = {
        {"fruit 5 sold", 3, 5, kBlConfirm, true, 25, 1040, true},
        {"hat 3 sold", 9, 3, kBlConfirm, true, 25, 1500, true},
        {"no", 3, 5, kBlConfirm, false, 27, 1000, false},
        {"cancel", 7, 0, kBlCancel, true, 27, 1000, false},
        {"jump", 7, 0, kBlJump, true, 27, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        GardenItemEntry& entry = AL_GetCurrentGarden()->fruit[3];
        entry.kind = int16_t(c.kind);
        AL_CarriedItemCategory = c.category;
        AL_CarriedItemEntry = &entry;
        Start({{3, 5}}, 1000);
        ASSERT_TRUE(ToSelling());
        EXPECT_NE(Shown().find("<26>"), std::string::npos);
        const KinderItemRow* row = KinderShopRow({uint8_t(c.category), uint8_t(c.kind)});
        ASSERT_NE(row, nullptr);
        EXPECT_NE(Shown().find("<24>Igive" + std::to_string(row->sellValue) + "ringsforit."), std::string::npos)
            << Shown();
        EXPECT_EQ(C()->selling, 1);
        EXPECT_EQ(C()->previewOn, 1);
        Frame(0);
        EXPECT_EQ(C()->sellAnswer, 1);  // no first
        if (c.yes) Frame(kBlUp);
        Press(c.answerPress);
        EXPECT_EQ(State(), kKinderShopSellClose);
        EXPECT_TRUE(Shows(c.message)) << Shown();
        EXPECT_EQ(*AL_RingTotal(), c.ringsAfter);
        EXPECT_EQ(AL_CarriedItemEntry == nullptr, c.gone);
        EXPECT_EQ(entry.kind == -1, c.gone);
        EXPECT_EQ(
            soundtest::EffectChannels(c.answerPress == kBlConfirm ? kKinderShopSoundConfirm : kKinderShopSoundBack), 1);
        ASSERT_TRUE(RunTo(kKinderShopMenu));
        EXPECT_EQ(C()->sellOn, 0);
        EXPECT_EQ(C()->sellTasks[0], nullptr);
    }
}

TEST_F(KinderShopRoom, AnItemWithoutASellPriceIsShownAndNotBought) {
    // Fruit 12 has no price: previewed as a sale, message 23.
    GardenItemEntry& entry = AL_GetCurrentGarden()->fruit[0];
    entry.kind = 12;
    AL_CarriedItemCategory = 3;
    AL_CarriedItemEntry = &entry;
    Start({{3, 5}}, 700);
    ASSERT_TRUE(Choose(1));
    ASSERT_TRUE(RunUntil([&] { return State() == kKinderShopInfoClose; }));
    EXPECT_TRUE(Shows(23));
    EXPECT_EQ(C()->previewOn, 1);
    EXPECT_EQ(C()->selling, 1);
    EXPECT_EQ(C()->sellOn, 0);
    ASSERT_TRUE(RunTo(kKinderShopMenu));
    EXPECT_EQ(C()->previewOn, 0);
    EXPECT_EQ(entry.kind, 12);
    EXPECT_EQ(*AL_RingTotal(), 700u);
}

TEST_F(KinderShopRoom, APreviewOfAPricedItemOpensItsDescription) {
    Start({{3, 10}, {9, 15}}, 0);
    ASSERT_TRUE(ToList());
    EXPECT_EQ(C()->infoShown, 1);
    EXPECT_NE(BlNoSpaces(BlWindowText(&C()->infoWindow)).find("<79>About"), std::string::npos);
    EXPECT_EQ(C()->previewZoom, 1.0f);
    Frame(kBlDown);  // hat 15 has no description entry
    EXPECT_EQ(C()->infoShown, 0);
    EXPECT_EQ(C()->item.index, 15);
}

TEST_F(KinderShopRoom, NothingCarriedIsSaidAndTheMenuComesBack) {
    Start({{3, 5}}, 0);
    ASSERT_TRUE(Choose(1));
    Frame(0);
    EXPECT_TRUE(Shows(28));
    ASSERT_TRUE(RunTo(kKinderShopMenu));
    EXPECT_FALSE(Saw(kKinderShopSellOpen));
    EXPECT_TRUE(Saw(kKinderShopMenuOpen));
}

TEST_F(KinderShopRoom, ACarriedEntryWhoseNumberNoRowCanHaveIsNotSold) {
    // 261 is fruit 5 plus 256: cut to a byte it would be sold as fruit 5 for 40.
    GardenItemEntry& entry = AL_GetCurrentGarden()->fruit[0];
    entry.kind = 261;
    AL_CarriedItemCategory = 3;
    AL_CarriedItemEntry = &entry;
    Start({{3, 5}}, 700);
    ASSERT_TRUE(Choose(1));
    Frame(0);
    EXPECT_TRUE(Shows(28));
    ASSERT_TRUE(RunTo(kKinderShopMenu));
    EXPECT_FALSE(Saw(kKinderShopSellOpen));
    EXPECT_EQ(entry.kind, 261);
    EXPECT_EQ(*AL_RingTotal(), 700u);
}

TEST_F(KinderShopRoom, OnlyTheExpectedDirectiveIsReplaced) {
    PlaceFiles(fixture::KinderBlTextsWithDirectives(1));
    GardenItemEntry& entry = AL_GetCurrentGarden()->fruit[0];
    entry.kind = 5;
    AL_CarriedItemCategory = 3;
    AL_CarriedItemEntry = &entry;
    AL_GardenState.pendingCount = 5;
    Start({{3, 5}}, 1000);
    ASSERT_TRUE(ToList());
    Frame(kBlConfirm);
    EXPECT_NE(Shown().find("<17>%dof<36>Nameat5%%s?"), std::string::npos) << Shown();
    EXPECT_NE(Shown().find("<16>100%sure:%s120rings%x."), std::string::npos) << Shown();
    Press(kBlConfirm);
    EXPECT_NE(Shown().find("<20>%swaits,5%%i."), std::string::npos) << Shown();
    ASSERT_TRUE(BackToBrowsing());
    Frame(kBlCancel);
    ASSERT_TRUE(ToSelling());
    EXPECT_NE(Shown().find("<24>%c40rings%d"), std::string::npos) << Shown();
}

TEST_F(KinderShopRoom, LeavingSaysFarewellAndAsksForTheCorridor) {
    // Renewed on entering (the time was due) with fewer than 180 emblems:
    // messages 12 and 13 before 14.
    SetEmblems(20);
    Start({}, 0);
    KinderSetRestockTime(0);
    ASSERT_TRUE(Choose(2));
    EXPECT_EQ(C()->restocked, 1);
    Frame(0);
    EXPECT_TRUE(Shows(12));
    ASSERT_TRUE(RunTo(kKinderShopDone));
    EXPECT_EQ(KinderGlobals.requestedKind, 1);
    EXPECT_EQ(KinderGlobals.requestedArgument, 1);
    EXPECT_EQ(C()->iconsShown, 0);
}

TEST_F(KinderShopRoom, AMissingMessageFileSendsTheRoomBackToTheCorridor) {
    for (const char* file : {"MsgAlKinderBl_e.prs", "MsgAlItem_e.prs"}) {
        SCOPED_TRACE(file);
        FreeAllTasks();
        KinderGlobals = KinderGlobalsRecord{};
        PlaceFiles(fixture::KinderBlTexts(1));
        tree_.Remove(std::string("resource/gd_PC/Message/") + file);
        tree_.Remove(std::string("resource/gd_PC/MessageK/") + file);
        states_.clear();
        Start({{3, 5}}, 0);
        ASSERT_TRUE(RunUntil([&] { return State() == kKinderShopDone; }, 5));
        EXPECT_FALSE(Saw(kKinderShopMenu));
        EXPECT_EQ(KinderGlobals.requestedKind, 1);
        EXPECT_EQ(KinderGlobals.requestedArgument, 1);
    }
}

TEST_F(KinderShopRoom, FreeingTheRoomMidVisitGivesBackEveryBlock) {
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        GardenItemEntry& entry = AL_GetCurrentGarden()->fruit[0];
        entry.kind = 5;
        AL_CarriedItemCategory = 3;
        AL_CarriedItemEntry = &entry;
        Start({{3, 5}, {9, 3}}, 100000);
        if (round == 0) {
            ASSERT_TRUE(ToList());
            Frame(kBlConfirm);  // the choice's buttons and plates, the description
        } else if (round == 1) {
            ASSERT_TRUE(ToSelling());
        } else {
            ASSERT_TRUE(RunTo(kKinderShopMenu));
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
}

}  // namespace
