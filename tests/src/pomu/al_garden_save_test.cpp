// The garden record: a new garden's slots, trees and race block; the seal and
// its check; the store of items (a fruit's ninth store, held items and items
// below the world put at a drop point, items outside the gardens), the race
// levels and the timer, the carried item made in the player's hands, the
// validation of every out-of-range field, and the record taken from the data
// folder by name. Random draws are followed with the test's own copy of the
// generator (x = x * 214013 + 2531011, (x >> 16) & 0x7FFF).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "src/kernel/task.h"
#include "port/pad.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_confirm.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/object_kernel_hooks.h"
#include "tools/fixture/sample_garden_save.h"

namespace {

struct GstLcg {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
    float R() { return float(Next()) / 32768.0f; }
};

// Drop points 0-14 of garden 1 and the first ones of gardens 2 and 3, as the
// garden's tables give them.
constexpr float kGstGarden1Drops[15][3] = {
    {-132.27f, 12.93f, -140.57f}, {-157.98f, 20.67f, -67.38f}, {60.93f, 0.0f, -66.52f},  {20.48f, 0.25f, -72.79f},
    {-87.52f, 8.0f, -152.34f},    {-58.61f, 2.24f, 5.39f},     {49.57f, 10.0f, 53.68f},  {-8.12f, 9.59f, 50.53f},
    {-126.04f, 12.0f, -45.7f},    {-6.38f, 0.0f, -148.2f},     {34.71f, 0.25f, -37.96f}, {-26.44f, 0.0f, -57.23f},
    {69.84f, 9.78f, 3.59f},       {-14.27f, 0.1f, -101.63f},   {40.83f, 0.0f, -94.11f}};

GardenRecord* Gst() { return AL_GetCurrentGarden(); }
uint8_t* GstBytes() { return reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()); }

class GardenSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
        ALW_ClearAll();
        AL_CurrentArea = kAreaNeutralGarden;
        AL_RememberCarriedItem(-1, nullptr);
        AL_CarriedItemTask = nullptr;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = kAreaNone;
    }
    // A lying item of the category made from a fresh entry of its list.
    Task* Item(int32_t category, int16_t kind, float x, float y, float z, int16_t fruitState = 4) {
        GardenItemEntry* e = AL_GetFreeItemEntry(category);
        if (e == nullptr) return nullptr;
        e->fruitState = fruitState;
        const float p[3] = {x, y, z};
        return AL_CreateItemStandIn(category, kind, p, 0, e);
    }
    static GardenItemEntry* EntryOf(Task* t) { return static_cast<GardenItemEntry*>(ALW_EntryOf(t)->data); }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(GardenSaveTest, ANewGardenHasItsFourEggsItsGrownTreesAndANewRaceBlock) {
    std::memset(GstBytes(), 0x5A, kGardenSaveSize);
    crt::srand(7);
    AL_NewGarden();
    GstLcg lcg{7};
    const uint8_t* b = GstBytes();
    // Trees 0-2 of each garden grown, in garden order, three fruit draws each.
    for (int g = 0; g < 3; ++g) {
        for (int t = 0; t < 7; ++t) {
            SCOPED_TRACE(g * 7 + t);
            const uint8_t* r = b + 32 + (g * 7 + t) * 8;
            if (t > 2) {
                for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], 0);
                continue;
            }
            const int f0 = int(lcg.R() * 79.9999f), f1 = int(lcg.R() * 99.9999f), f2 = int(lcg.R() * 49.9999f);
            EXPECT_EQ(r[0], 8);
            EXPECT_EQ(r[1], 5);
            EXPECT_EQ(r[2], 0);
            EXPECT_EQ(r[3], 0);
            EXPECT_EQ(r[4], f0);
            EXPECT_EQ(r[5], f1);
            EXPECT_EQ(r[6], f2);
            EXPECT_LT(r[4], 80);
            EXPECT_LT(r[5], 100);
            EXPECT_LT(r[6], 50);
            EXPECT_EQ(r[7], 0);
        }
    }
    // The race block at 1920.
    EXPECT_EQ(b[1920 + 0], 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(b[1920 + i], 0);
    EXPECT_EQ(b[1920 + 5], 1);
    for (int i = 6; i <= 18; ++i) EXPECT_EQ(int8_t(b[1920 + i]), -1) << i;
    for (int i = 19; i <= 31; ++i) EXPECT_EQ(b[1920 + i], 0) << i;
    // Eggs in slots 0-3 only: gardens 1, 1, 2, 3; alignment alleles (gene
    // bytes 114-115) 5 and -5 in slots 2 and 3; slot 0's personality pairs
    // 116-121 cleared.
    const int gardens[4] = {1, 1, 2, 3};
    for (int s = 0; s < 24; ++s) {
        SCOPED_TRACE(s);
        const uint8_t* slot = b + 2660 + s * 2048;
        if (s >= 4) {
            for (int i = 0; i < 2048; ++i) ASSERT_EQ(slot[i], 0) << i;
            continue;
        }
        EXPECT_EQ(slot[128], 1);
        EXPECT_EQ(slot[129], gardens[s]);
    }
    const uint8_t* genes2 = b + 2660 + 2 * 2048 + 1080;
    const uint8_t* genes3 = b + 2660 + 3 * 2048 + 1080;
    EXPECT_EQ(genes2[114], 5);
    EXPECT_EQ(genes2[115], 5);
    EXPECT_EQ(int8_t(genes3[114]), -5);
    EXPECT_EQ(int8_t(genes3[115]), -5);
    const uint8_t* genes0 = b + 2660 + 1080;
    for (int i = 116; i <= 121; ++i) EXPECT_EQ(genes0[i], 0) << i;
    // Every item list empty (kind and garden -1), nothing pending.
    for (int e = 0; e < 86; ++e) {
        const uint8_t* entry = b + 200 + e * 20;
        EXPECT_EQ(int16_t(entry[0] | entry[1] << 8), -1) << e;
        EXPECT_EQ(int16_t(entry[2] | entry[3] << 8), -1) << e;
    }
    EXPECT_EQ(b[12], 0);  // no flags
    EXPECT_EQ(b[28], 0);  // no births
    EXPECT_EQ(b[2580], 0);
}

TEST_F(GardenSaveTest, ASealChecksAndAnyCoveredByteChangedFailsTheCheck) {
    crt::srand(3);
    AL_NewGarden();
    struct Case {
        size_t offset;
        int expected;  // the check after the byte changed
    };
    // The five checksum and late-filler bytes are not covered (zeroed for the
    // sum); everything else, the three early filler bytes too, is.
    const Case cases[] = {{0, 0},     {28, 0},    {1921, 0},  {2660 + 128, 0}, {51811, 0}, {51813, 0},
                          {51816, 0}, {51818, 0}, {51815, 1}, {51812, 1},      {51817, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> record(GstBytes(), GstBytes() + kGardenSaveSize);
        AL_WriteGardenCrc(record.data());
        std::vector<uint8_t> same = record;
        EXPECT_EQ(AL_CheckGardenCrc(same.data()), 1);
        if (c.offset == 51812 || c.offset == 51817) {
            // A checksum byte changed: the stored value no longer matches.
            record[c.offset] ^= 0x01;
            EXPECT_EQ(AL_CheckGardenCrc(record.data()), 0);
        } else {
            record[c.offset] ^= 0x40;
            EXPECT_EQ(AL_CheckGardenCrc(record.data()), c.expected);
        }
        for (size_t z : {51812u, 51814u, 51815u, 51817u, 51819u}) EXPECT_EQ(record[z], 0) << z;
    }
    // The stored value is the garden checksum over the record with the five
    // bytes zeroed, scattered as bits 8-15, 24-31, 0-7 and 16-23.
    std::vector<uint8_t> record(GstBytes(), GstBytes() + kGardenSaveSize);
    AL_WriteGardenCrc(record.data());
    std::vector<uint8_t> zeroed = record;
    for (size_t z : {51812u, 51814u, 51815u, 51817u, 51819u}) zeroed[z] = 0;
    const uint32_t sum = fixture::GardenChecksum(zeroed.data(), zeroed.size());
    EXPECT_EQ(record[51812], uint8_t(sum >> 8));
    EXPECT_EQ(record[51814], uint8_t(sum >> 24));
    EXPECT_EQ(record[51817], uint8_t(sum));
    EXPECT_EQ(record[51819], uint8_t(sum >> 16));
}

TEST_F(GardenSaveTest, AFruitStoredNineTimesWhileLyingFreeIsGone) {
    AL_NewGarden();
    Task* fruit = Item(kAlwFruit, 3, 10.0f, 1.0f, -20.0f, 4);
    ASSERT_NE(fruit, nullptr);
    GardenItemEntry* e = EntryOf(fruit);
    for (int store = 1; store <= 8; ++store) {
        AL_StoreGardenData();
        EXPECT_EQ(e->kind, 3) << store;
        EXPECT_EQ(e->storeCount, store);
        EXPECT_EQ(e->garden, 1);
        EXPECT_EQ(e->fruitState, 4);
        EXPECT_FLOAT_EQ(e->x, 10.0f);
        EXPECT_FLOAT_EQ(e->z, -20.0f);
    }
    AL_StoreGardenData();
    EXPECT_EQ(e->kind, -1);
    EXPECT_EQ(e->garden, -1);
    // A seed is never counted out.
    Task* seed = Item(kAlwSeed, 2, 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 12; ++i) AL_StoreGardenData();
    EXPECT_EQ(EntryOf(seed)->kind, 2);
}

TEST_F(GardenSaveTest, HeldItemsAndItemsBelowTheWorldGoToADropPointOfTheGarden) {
    AL_NewGarden();
    struct Case {
        const char* name;
        int32_t area;
        bool held;
        float y;
        bool dropped;  // at a drop point 0-14 of garden 1
        bool xOnly;    // outside the gardens: x = 0.0 and nothing else
    };
    const Case cases[] = {
        {"held in the garden", kAreaNeutralGarden, true, 2.0f, true, false},
        {"below -100 in the garden", kAreaNeutralGarden, false, -100.5f, true, false},
        {"just above -100", kAreaNeutralGarden, false, -99.5f, false, false},
        {"held outside the gardens", kAreaLobby, true, 2.0f, false, true},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 5u, 11u, 40u}) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            FreeAllTasks();
            ALW_ClearAll();
            AL_ClearItemList(kAlwHat);
            AL_CurrentArea = kAreaNeutralGarden;
            Task* hat = Item(kAlwHat, 4, 7.0f, c.y, 9.0f);
            ASSERT_NE(hat, nullptr);
            GardenItemEntry* e = EntryOf(hat);
            e->x = 55.0f;
            e->y = 66.0f;
            e->z = 77.0f;
            e->garden = 1;
            if (c.held) hat->objectWork->flags |= kAlCarried;
            AL_CurrentArea = c.area;
            crt::srand(seed);
            GstLcg lcg{seed};
            AL_StoreCategoryItems(kAlwHat);
            if (c.dropped) {
                const int n = int(lcg.R() * 14.9999f);
                ASSERT_GE(n, 0);
                ASSERT_LE(n, 14);
                EXPECT_FLOAT_EQ(e->x, kGstGarden1Drops[n][0]);
                EXPECT_FLOAT_EQ(e->y, kGstGarden1Drops[n][1]);
                EXPECT_FLOAT_EQ(e->z, kGstGarden1Drops[n][2]);
                EXPECT_EQ(e->garden, 1);
            } else if (c.xOnly) {
                EXPECT_FLOAT_EQ(e->x, 0.0f);
                EXPECT_FLOAT_EQ(e->y, 66.0f);
                EXPECT_FLOAT_EQ(e->z, 77.0f);
                EXPECT_EQ(e->garden, 1);
            } else {
                EXPECT_FLOAT_EQ(e->x, 7.0f);
                EXPECT_FLOAT_EQ(e->y, c.y);
                EXPECT_FLOAT_EQ(e->z, 9.0f);
            }
        }
    }
}

TEST_F(GardenSaveTest, ARestoreThenAStoreKeepsEveryEntryExactly) {
    crt::srand(2);
    AL_NewGarden();
    AL_RestoreGardenState();
    GardenRecord* g = Gst();
    auto put = [](GardenItemEntry& e, int16_t kind, int16_t garden, float x) {
        e.kind = kind;
        e.garden = garden;
        e.fruitState = 3;
        e.storeCount = 0;
        e.x = x;
        e.y = 1.0f;
        e.z = -x;
    };
    put(g->fruit[0], 2, 1, 10.0f);
    put(g->fruit[1], 5, 2, 20.0f);  // another garden: untouched
    put(g->fruit[2], 7, 1, 30.0f);
    g->fruit[2].fruitState = 0;  // eaten up: emptied instead of made
    put(g->seeds[0], 1, 1, 40.0f);
    put(g->hats[3], 6, 1, 50.0f);
    put(g->animals[0], 22, 1, 60.0f);  // a drive
    put(g->animals[1], 3, 9, 70.0f);   // no such garden: emptied
    AL_RestoreGardenObjects();
    EXPECT_EQ(ALW_Count(kAlwFruit), 1);
    EXPECT_EQ(ALW_Count(kAlwSeed), 1);
    EXPECT_EQ(ALW_Count(kAlwHat), 1);
    EXPECT_EQ(ALW_Count(kAlwAnimal), 1);
    EXPECT_EQ(ALW_Count(kAlwPlot), 7);
    EXPECT_EQ(g->fruit[2].kind, -1);
    EXPECT_EQ(g->animals[1].kind, -1);
    EXPECT_EQ(g->fruit[1].kind, 5);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(g) + 51812);
    AL_StoreGardenData();
    std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(g), reinterpret_cast<uint8_t*>(g) + 51812);
    // Only the fruit's store count moved, and the water byte of garden 1's
    // own trees (trees 0 to 2): a garden tree stands full, 10,000 / 100.
    before[200 + 6] = 1;
    for (int i = 0; i < 3; ++i) before[32 + 8 * i + 3] = 100;
    EXPECT_EQ(before, after);
    EXPECT_EQ(AL_CheckGardenCrc(GstBytes()), 1);
}

TEST_F(GardenSaveTest, TheCarriedItemReturnsInTheHandsAndNotOnTheGround) {
    AL_NewGarden();
    GardenRecord* g = Gst();
    g->fruit[4] = GardenItemEntry{6, 1, 2, 0, 1.0f, 2.0f, 3.0f};
    AL_RememberCarriedItem(kAlwFruit, &g->fruit[4]);
    player_.pos = {10.0f, 4.0f, 20.0f};
    player_.ang.y = 0x4000;  // a quarter turn: sine 1, cosine 0
    AL_CurrentArea = kAreaNeutralGarden;
    AL_RestoreCategoryItems(kAlwFruit);
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);  // not on the ground
    Task* held = AL_RecreateCarriedItem();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ALW_Count(kAlwFruit), 1);
    EXPECT_NEAR(held->objectWork->pos.x, 13.0f, 1e-4f);
    EXPECT_NEAR(held->objectWork->pos.y, 4.0f, 1e-4f);
    EXPECT_NEAR(held->objectWork->pos.z, 20.0f, 1e-4f);
    EXPECT_EQ(held->objectWork->ang.y, 0x4000);
    EXPECT_NE(held->objectWork->flags & kAlCarried, 0);
    EXPECT_EQ(ALW_EntryOf(held)->data, &g->fruit[4]);
    // A store while it is held puts it at a drop point of the garden.
    crt::srand(9);
    GstLcg lcg{9};
    AL_StoreCategoryItems(kAlwFruit);
    const int n = int(lcg.R() * 14.9999f);
    EXPECT_FLOAT_EQ(g->fruit[4].x, kGstGarden1Drops[n][0]);
    // Dropping it frees the task and empties the entry.
    AL_DropCarriedItem();
    EXPECT_EQ(g->fruit[4].kind, -1);
    EXPECT_EQ(AL_CarriedItemEntry, nullptr);
    // With nothing remembered, or an emptied entry, nothing is made.
    EXPECT_EQ(AL_RecreateCarriedItem(), nullptr);
}

TEST_F(GardenSaveTest, RaceLevelsRiseOnlyUpToTheCourseCapAndTheTimerStopsAt99_59_59) {
    AL_NewGarden();
    AL_LoadRaceData();
    const auto* a = reinterpret_cast<const int8_t*>(AL_RaceRecord.block + 6);
    const auto* b = reinterpret_cast<const int8_t*>(AL_RaceRecord.block + 19);
    EXPECT_EQ(a[10], -1);
    AL_RaiseRaceLevelA(10, 12);
    EXPECT_EQ(a[10], 12);
    AL_RaiseRaceLevelB(10, 12);
    EXPECT_EQ(b[10], 0);
    struct Case {
        bool levelA;
        int32_t course, value;
        int expected;  // the level after the raise
    };
    const Case cases[] = {
        {true, 0, 3, 3},   {true, 1, 4, -1}, {true, 4, 5, 5},  {true, 9, 6, -1},    {true, 11, 4, 4},
        {true, 12, 5, -1}, {false, 0, 2, 2}, {false, 3, 3, 0}, {false, 10, 11, 11}, {false, 12, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levelA << " " << c.course << " " << c.value);
        if (c.levelA) AL_RaiseRaceLevelA(c.course, c.value);
        else AL_RaiseRaceLevelB(c.course, c.value);
        EXPECT_EQ((c.levelA ? a : b)[c.course], c.expected);
    }
    // A lower value never lowers a level; course 13 is no course.
    AL_RaiseRaceLevelA(10, 5);
    EXPECT_EQ(a[10], 12);
    const std::vector<uint8_t> snapshot(AL_RaceRecord.block, AL_RaceRecord.block + 592);
    AL_RaiseRaceLevelA(13, 1);
    AL_RaiseRaceLevelB(13, 1);
    EXPECT_EQ(std::vector<uint8_t>(AL_RaceRecord.block, AL_RaceRecord.block + 592), snapshot);

    AL_RaceRecord.timerMinutes = 0;
    AL_RaceRecord.timerSeconds = 59;
    AL_RaceRecord.timerFrames = 59;
    AL_RaceTimerTick();
    EXPECT_EQ(AL_RaceRecord.timerMinutes, 1);
    EXPECT_EQ(AL_RaceRecord.timerSeconds, 0);
    EXPECT_EQ(AL_RaceRecord.timerFrames, 0);
    AL_RaceRecord.timerMinutes = 99;
    AL_RaceRecord.timerSeconds = 59;
    AL_RaceRecord.timerFrames = 58;
    AL_RaceTimerTick();
    EXPECT_EQ(AL_RaceRecord.timerFrames, 59);
    for (int i = 0; i < 5; ++i) AL_RaceTimerTick();
    EXPECT_EQ(AL_RaceRecord.timerMinutes, 99);
    EXPECT_EQ(AL_RaceRecord.timerSeconds, 59);
    EXPECT_EQ(AL_RaceRecord.timerFrames, 59);
}

TEST_F(GardenSaveTest, TheValidationPassResetsEveryFieldThatWouldIndexOutOfRange) {
    struct Case {
        const char* name;
        size_t offset;  // in the record
        int width;      // 1 or 2 bytes (little-endian)
        int value;
        int expected;
        size_t cleared;  // when not 0: this many bytes from `clearedAt` are zero (or an empty entry)
        size_t clearedAt;
    };
    constexpr size_t s5 = 2660 + 5 * 2048;
    const Case cases[] = {
        {"slot kind 26", s5 + 128, 1, 26, 0, 2048, s5},
        {"slot kind 25 stays", s5 + 128, 1, 25, 25, 0, 0},
        {"slot garden 4", s5 + 129, 1, 4, 0, 2048, s5},
        {"slot garden 0", s5 + 129, 1, 0, 0, 2048, s5},
        {"eye 14", s5 + 209, 1, 14, 0, 0, 0},
        {"eye 13 stays", s5 + 209, 1, 13, 13, 0, 0},
        {"mouth 13", s5 + 210, 1, 13, 0, 0, 0},
        {"mouth 12 stays", s5 + 210, 1, 12, 12, 0, 0},
        {"jewel 16", s5 + 215, 1, 16, 0, 0, 0},
        {"jewel 15 stays", s5 + 215, 1, 15, 15, 0, 0},
        {"colour 28", s5 + 216, 1, 28, 0, 0, 0},
        {"colour 27 stays", s5 + 216, 1, 27, 27, 0, 0},
        {"texture 16", s5 + 218, 1, 16, 0, 0, 0},
        {"texture 15 stays", s5 + 218, 1, 15, 15, 0, 0},
        {"special model 21", s5 + 222, 1, 21, 0, 0, 0},
        {"special model 20 stays", s5 + 222, 1, 20, 20, 0, 0},
        {"fruit kind 24", 200 + 3 * 20, 2, 24, -1, 20, 200 + 3 * 20},
        {"fruit kind 23 stays", 200 + 3 * 20, 2, 23, 23, 0, 0},
        {"fruit garden 0", 200 + 3 * 20 + 2, 2, 0, -1, 20, 200 + 3 * 20},
        {"seed kind 7", 1000, 2, 7, -1, 20, 1000},
        {"hat kind 85", 1240 + 20, 2, 85, -1, 20, 1240 + 20},
        {"drive kind 25", 1720, 2, 25, -1, 20, 1720},
        {"drive kind 24 stays", 1720, 2, 24, 24, 0, 0},
        {"negative kind", 1720 + 20, 2, -7, -1, 20, 1720 + 20},
        {"tree kind 9", 32 + 8 * 4, 1, 9, 0, 8, 32 + 8 * 4},
        {"tree stage 6", 32 + 8 * 4 + 1, 1, 6, 0, 8, 32 + 8 * 4},
        {"tree stage 5 stays", 32 + 8 * 4 + 1, 1, 5, 5, 0, 0},
        {"pending 6", 2580, 2, 6, 5, 0, 0},
        {"pending 0xFFFF", 2580, 2, 0xFFFF, 5, 0, 0},
        {"pending 5 stays", 2580, 2, 5, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid base: a creature in slot 5 of garden 2, entries in the first
        // places of every list, a tree with a kind, so each case changes one
        // field.
        std::memset(GstBytes(), 0, kGardenSaveSize);
        GardenRecord* g = Gst();
        for (GardenItemEntry* list : {g->fruit, g->seeds, g->hats, g->animals}) {
            for (int i = 0; i < 4; ++i) list[i] = GardenItemEntry{1, 2, 1, 0, 5.0f, 0.0f, 5.0f};
        }
        g->slots[5].data.kind = 6;
        g->slots[5].data.garden = 2;
        g->slots[5].data.restEye = 3;
        g->trees[4] = GardenTreeRecord{2, 3, 4, 5, 6, 7, 8, 0x31};
        uint8_t* b = GstBytes();
        b[c.offset] = uint8_t(c.value);
        if (c.width == 2) b[c.offset + 1] = uint8_t(c.value >> 8);
        AL_ValidateGardenData(g);
        const int got = c.width == 2 ? int(int16_t(b[c.offset] | b[c.offset + 1] << 8)) : int(b[c.offset]);
        if (c.offset == 2580) EXPECT_EQ(int(g->pendingCount), c.expected);
        else EXPECT_EQ(got, c.expected);
        if (c.cleared == 2048 || c.cleared == 8) {
            for (size_t i = 0; i < c.cleared; ++i) ASSERT_EQ(b[c.clearedAt + i], 0) << i;
        } else if (c.cleared == 20) {
            const auto* e = reinterpret_cast<const GardenItemEntry*>(b + c.clearedAt);
            EXPECT_EQ(e->kind, -1);
            EXPECT_EQ(e->garden, -1);
        }
        // Nothing else changed: the other slot fields and the neighbour entries.
        if (c.cleared != 2048 && c.offset != s5 + 209) {
            EXPECT_EQ(g->slots[5].data.restEye, 3);
        }
        EXPECT_EQ(g->fruit[1].kind, 1);
        EXPECT_EQ(g->hats[3].kind, 1);
    }
    // A blank slot (kind 0) keeps its garden byte and its validity byte.
    std::memset(GstBytes(), 0, kGardenSaveSize);
    for (int32_t category : {2, 3, 7, 9}) AL_ClearItemList(category);
    Gst()->slots[7].data.valid = 0xFF;
    Gst()->slots[7].data.garden = 9;
    EXPECT_EQ(AL_ValidateGardenData(Gst()), 0);
    EXPECT_EQ(Gst()->slots[7].data.valid, 0xFF);
}

TEST_F(GardenSaveTest, TheSelectorChoosesTheCurrentBuffer) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()), GardenSaveData);
    for (int32_t selector : {0, 1, 2, -1}) {
        SCOPED_TRACE(selector);
        AL_GardenSelector = selector;
        const int32_t current = selector == 1 ? 1 : 0;
        EXPECT_EQ(AL_GetCurrentGarden(), AL_GardenBuffer(current));
        EXPECT_EQ(AL_GetOtherGarden(), AL_GardenBuffer(1 - current));
        EXPECT_EQ(AL_GetGardenInfo(), reinterpret_cast<uint8_t*>(AL_GardenBuffer(current)) + 4);
    }
    AL_GardenSelector = 1;
    AL_GardenBuffer(1)->flags = 0x10;
    AL_GardenBuffer(1)->raceBits = 0x40;
    EXPECT_TRUE(AL_TestGardenFlag(0x10));
    EXPECT_EQ(AL_TestGardenRaceBit(6), 1);
    EXPECT_EQ(AL_TestGardenRaceBit(5), 0);
    AL_GardenSelector = 0;
    EXPECT_FALSE(AL_TestGardenFlag(0x10));
}

TEST_F(GardenSaveTest, CountsAndFreeEntriesFollowTheLists) {
    AL_NewGarden();
    GardenRecord* g = Gst();
    EXPECT_EQ(AL_ItemListCapacity(3), 40);
    EXPECT_EQ(AL_ItemListCapacity(7), 12);
    EXPECT_EQ(AL_ItemListCapacity(9), 24);
    EXPECT_EQ(AL_ItemListCapacity(2), 0);
    // Grown fruit on the trees count (above 44), so do pending fruit.
    for (GardenTreeRecord& t : g->trees) t = GardenTreeRecord{};
    g->trees[0].fruit[0] = 45;
    g->trees[20].fruit[2] = 44;  // not grown
    g->fruit[39].kind = 1;
    g->pendingCount = 2;
    g->pending[0] = {3, 1};
    g->pending[1] = {1, 0};
    g->pending[2] = {3, 1};  // past the count
    EXPECT_EQ(AL_CountSavedItems(3), 3);
    for (int i = 0; i < 12; ++i) {
        GardenItemEntry* e = AL_GetFreeItemEntry(7);
        ASSERT_EQ(e, &g->seeds[i]);
        e->kind = 0;
    }
    EXPECT_EQ(AL_GetFreeItemEntry(7), nullptr);
    EXPECT_EQ(AL_CountSavedItems(7), 12);
    EXPECT_EQ(AL_CountSavedItems(2), 0);
}

// The record by name from the data folder: only plain names, exactly 51,820
// bytes, a matching checksum; the record is validated on the way in.
class GardenDataFileTest : public GardenSaveTest {
protected:
    void SetUp() override {
        GardenSaveTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("korvale_garden_data_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "resource" / "gd_PC");
        previous_ = QTX_GetPathBase();
        QTX_SetPathBase(dir_.string().c_str());
        QTX_ChangeDataDir("..");
    }
    void TearDown() override {
        QTX_SetPathBase(previous_.c_str());
        std::filesystem::remove_all(dir_);
        GardenSaveTest::TearDown();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ / "resource" / "gd_PC" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::filesystem::path dir_;
    std::string previous_;
};

TEST_F(GardenDataFileTest, ASealedRecordLoadsValidatedAndAnythingElseIsRefused) {
    fixture::GardenSaveFixture base = fixture::SampleGardenRecord();
    // One field out of range: the validation pass clears it.
    base.data[2660 + 2048 + 216] = 40;
    const std::vector<uint8_t> sealed = base.Sealed();
    Write("good.bin", sealed);
    std::vector<uint8_t> edited = sealed;
    edited[100] ^= 1;
    Write("edited.bin", edited);
    Write("short.bin", std::vector<uint8_t>(sealed.begin(), sealed.end() - 1));
    std::vector<uint8_t> longer = sealed;
    longer.push_back(0);
    Write("long.bin", longer);
    struct Case {
        const char* name;
        int32_t loaded;
    };
    const Case cases[] = {
        {"good.bin", 1},    {"edited.bin", 0},   {"short.bin", 0}, {"long.bin", 0}, {"missing.bin", 0},
        {"../good.bin", 0}, {"sub/good.bin", 0}, {"good bin", 0},  {"..", 0},       {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(GstBytes(), 0x33, kGardenSaveSize);
        EXPECT_EQ(AL_LoadGardenDataFromTree(c.name), c.loaded);
        if (c.loaded == 0) {
            EXPECT_EQ(GstBytes()[0], 0x33);  // left as it was
            EXPECT_EQ(GstBytes()[51000], 0x33);
            continue;
        }
        std::vector<uint8_t> expected(sealed.begin(), sealed.begin() + 51812);
        expected[2660 + 2048 + 216] = 0;  // the colour the validation cleared
        EXPECT_EQ(std::vector<uint8_t>(GstBytes(), GstBytes() + 51812), expected);
        EXPECT_EQ(Gst()->slots[1].data.bodyColour, 0);
        EXPECT_EQ(Gst()->slots[1].data.kind, sealed[2660 + 2048 + 128]);
    }
    EXPECT_EQ(AL_LoadGardenDataFromTree(nullptr), 0);
}

}  // namespace

namespace {

// The fixture's records: the sample one is valid as written; the one with
// every field out of range comes out of the validation pass as a record the
// tables can take.
TEST_F(GardenSaveTest, TheFixtureRecordsValidateAsTheyShould) {
    fixture::GardenSaveFixture sample = fixture::SampleGardenRecord();
    std::memcpy(GstBytes(), sample.data.data(), kGardenSaveSize);
    EXPECT_EQ(AL_ValidateGardenData(Gst()), 0);
    EXPECT_EQ(std::vector<uint8_t>(GstBytes(), GstBytes() + kGardenSaveSize), sample.data);

    fixture::GardenSaveFixture bad = fixture::OutOfRangeGardenRecord();
    std::memcpy(GstBytes(), bad.data.data(), kGardenSaveSize);
    // Two slots emptied, six face and body values, five entries, two trees,
    // the pending count, and the two pending entries past the three written
    // that the capped count now reaches (no known category).
    EXPECT_EQ(AL_ValidateGardenData(Gst()), 18);
    const GardenRecord* g = Gst();
    const auto* slot0 = reinterpret_cast<const uint8_t*>(&g->slots[0]);
    const auto* slot1 = reinterpret_cast<const uint8_t*>(&g->slots[1]);
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(slot0[i] | slot1[i], 0) << i;
    const PomuData& d = g->slots[2].data;
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.garden, 1);
    for (uint8_t v : {d.restEye, d.restMouth, d.jewel, d.bodyColour, d.texture, d.specialModel}) EXPECT_EQ(v, 0);
    for (const GardenItemEntry* e : {&g->fruit[0], &g->fruit[1], &g->seeds[0], &g->hats[0], &g->animals[1]}) {
        EXPECT_EQ(e->kind, -1);
        EXPECT_EQ(e->garden, -1);
    }
    EXPECT_EQ(g->fruit[2].kind, 5);  // the valid ones stay
    EXPECT_EQ(g->animals[0].kind, 4);
    EXPECT_EQ(g->trees[0].kind, 0);
    EXPECT_EQ(g->trees[1].growth, 0);
    EXPECT_EQ(g->trees[1].kind, 0);
    EXPECT_EQ(g->trees[2].kind, 3);
    EXPECT_EQ(g->pendingCount, 5u);
    // A second pass finds nothing.
    EXPECT_EQ(AL_ValidateGardenData(Gst()), 0);
}

}  // namespace

namespace {

// The confirm-load over a garden file placed in the save folder: the file of
// the sealed record gives that record; a file whose record was edited after
// sealing, or no file, gives a new garden.
TEST_F(GardenDataFileTest, TheConfirmLoadTakesTheNamedRecordOrStartsANewGarden) {
    fixture::GardenSaveFixture base = fixture::SampleGardenRecord();
    const std::vector<uint8_t> sealed = base.Sealed();
    std::vector<uint8_t> edited = sealed;
    edited[100] ^= 1;
    const PadState savedPad = PadStates[0];
    PadStates[0] = PadState{};
    PadStates[0].support = input_bits::kConnected;
    struct Case {
        const char* what;
        const std::vector<uint8_t>* record;  // null: no file
        bool loaded;                         // the file's record, else a new garden
    };
    const Case cases[] = {
        {"the sealed record", &sealed, true}, {"an edited record", &edited, false}, {"no file", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "resource" / "gd_PC" / "SAVEDATA");
        std::filesystem::create_directories(dir_ / "resource" / "gd_PC" / "SAVEDATA");
        if (c.record != nullptr) Write("SAVEDATA/QELVINX__ALF", fixture::GardenFileOfSealedRecord(*c.record));
        QTX_FlushPathCache();
        std::memset(GstBytes(), 0x33, kGardenSaveSize);
        AL_CreateConfirmLoad();
        // Its frames; a button for the warning a refused file puts up.
        for (int frame = 0; frame < 200 && AL_ConfirmLoadBusy != 0; ++frame) {
            PadStates[0].pressed = frame % 20 == 19 ? 0x400 : 0;
            UpdateMenuInput();
            ExecAllTaskLevels();
        }
        EXPECT_EQ(AL_ConfirmLoadBusy, 0);
        const GardenRecord* g = Gst();
        if (c.loaded) {
            EXPECT_EQ(std::vector<uint8_t>(GstBytes(), GstBytes() + 51812),
                      std::vector<uint8_t>(sealed.begin(), sealed.begin() + 51812));
        } else {
            // A new garden: its four eggs and nothing of the 0x33 fill.
            EXPECT_EQ(g->slots[3].data.kind, 1);
            EXPECT_EQ(g->slots[3].data.garden, 3);
            EXPECT_EQ(g->slots[4].data.kind, 0);
            EXPECT_EQ(g->race.opened, 1);
            EXPECT_EQ(g->fruit[0].kind, -1);
        }
    }
    PadStates[0] = savedPad;
    UpdateMenuInput();
}

}  // namespace
