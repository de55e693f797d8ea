// The population of a garden from the record's slots: at most eight to a
// garden, a creature carried in from another garden pushing the m-th one out
// (to the other garden with room, chosen by a draw when both have room, else
// to the carried creature's own garden), eggs made whatever byte 132 says,
// creatures only at home, the carried one made once and in the hands; the
// creature lists of the shop and menus; the area sound banks as the sound
// layer's call record shows them. Draws follow the test's own copy of the
// generator (after srand(0): 38, 7719, 21238, ...).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

struct GptLcg {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
    float R() { return float(Next()) / 32768.0f; }
};

// Garden 1's sixteen drop points.
constexpr float kGptDrops1[16][3] = {
    {-132.27f, 12.93f, -140.57f}, {-157.98f, 20.67f, -67.38f}, {60.93f, 0.0f, -66.52f},  {20.48f, 0.25f, -72.79f},
    {-87.52f, 8.0f, -152.34f},    {-58.61f, 2.24f, 5.39f},     {49.57f, 10.0f, 53.68f},  {-8.12f, 9.59f, 50.53f},
    {-126.04f, 12.0f, -45.7f},    {-6.38f, 0.0f, -148.2f},     {34.71f, 0.25f, -37.96f}, {-26.44f, 0.0f, -57.23f},
    {69.84f, 9.78f, 3.59f},       {-14.27f, 0.1f, -101.63f},   {40.83f, 0.0f, -94.11f},  {-35.07f, 0.0f, -161.74f}};

std::vector<Task*> GptCreatures() {
    std::vector<Task*> found;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->exec == POMU) found.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return found;
}

PomuSlot& GptSlot(int n) { return AL_GetCurrentGarden()->slots[n]; }

void GptPut(int n, uint8_t kind, uint8_t garden, uint8_t home = 0xFF) {
    PomuData& d = GptSlot(n).data;
    d.kind = kind;
    d.garden = garden;
    d.birthMark = home;
}

class PopulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
        ResetGardenStandIns();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_CarriedPomuData = nullptr;
        AL_CarriedFacedPlayer = 0;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CarriedPomuData = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Slots 0-7 creatures of garden 1; `second` creatures of garden 2 from
    // slot 8, `third` of garden 3 after them.
    static void Fill(int second, int third) {
        for (int i = 0; i < 8; ++i) GptPut(i, 2, 1);
        for (int i = 0; i < second; ++i) GptPut(8 + i, 2, 2);
        for (int i = 0; i < third; ++i) GptPut(8 + second + i, 2, 3);
    }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(PopulationTest, ACarriedHeroCreatureMovesTheFirstCountedOneToTheThirdGarden) {
    Fill(3, 2);
    AL_CarriedPomuData = &GptSlot(8).data;  // a hero garden creature in the hands
    crt::srand(0);
    GptLcg lcg{0};
    EXPECT_EQ(AL_CreateGardenPopulation(), 7);
    // m = trunc(38 / 32768 x 7.9999) = 0; both others have room and
    // 7719 / 32768 < 0.5: the second other garden, 3.
    const int m = int(lcg.R() * 7.9999f);
    ASSERT_EQ(m, 0);
    ASSERT_LT(lcg.R(), 0.5f);
    EXPECT_EQ(GptSlot(0).data.garden, 3);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(GptSlot(i).data.garden, 1) << i;
    EXPECT_EQ(GptSlot(8).data.garden, 2);
    const std::vector<Task*> made = GptCreatures();
    ASSERT_EQ(made.size(), 7u);
    // Each counted slot draws its drop point (the moved one too), each made
    // one then its angle: slot 0's point is the third draw, slot 1's point
    // and angle the fourth and fifth (the creature's own start draws follow).
    lcg.R();
    const int point = int(lcg.R() * 15.9f);
    const int angle = int(lcg.R() * 360.0f * kDegreesToAngle4PlacesF);
    for (int i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Task* owner = nullptr;
        for (Task* t : made)
            if (PomuWorkOf(t)->data == &GptSlot(i).data) owner = t;
        ASSERT_NE(owner, nullptr);
        const VxVector p = owner->objectWork->pos;
        if (i == 1) {
            EXPECT_FLOAT_EQ(p.x, kGptDrops1[point][0]);
            EXPECT_FLOAT_EQ(p.y, kGptDrops1[point][1]);
            EXPECT_FLOAT_EQ(p.z, kGptDrops1[point][2]);
            EXPECT_EQ(owner->objectWork->ang.y, angle);
        }
        // Every one stands on one of the garden's sixteen points.
        bool onPoint = false;
        for (const auto& d : kGptDrops1) onPoint = onPoint || (p.x == d[0] && p.y == d[1] && p.z == d[2]);
        EXPECT_TRUE(onPoint);
    }
    // Nothing of the other gardens was made.
    for (Task* t : made) EXPECT_EQ(PomuWorkOf(t)->data->garden, 1);
}

TEST_F(PopulationTest, WhereTheMovingCreatureGoes) {
    struct Case {
        const char* name;
        int second, third;  // creatures of gardens 2 and 3 (slot 8, the carried one, among garden 2's)
        bool carried;
        int movedTo;  // garden byte of the m-th neutral creature afterwards (1: nobody moved)
        int made;
    };
    const Case cases[] = {
        {"both others with room", 3, 2, true, 3, 7},
        {"only the hero garden with room", 3, 8, true, 2, 7},
        {"only the dark garden with room", 8, 3, true, 3, 7},
        {"both others full: the carried one's own garden", 8, 8, true, 2, 7},
        {"nobody carried: nobody moves", 3, 2, false, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        ALW_ClearAll();
        std::memset(AL_GetCurrentGarden()->slots, 0, sizeof AL_GetCurrentGarden()->slots);
        Fill(c.second, c.third);
        AL_CarriedPomuData = c.carried ? &GptSlot(8).data : nullptr;
        for (uint32_t seed : {0u, 4u, 9u}) {
            SCOPED_TRACE(seed);
            FreeAllTasks();
            ALW_ClearAll();
            for (int i = 0; i < 8; ++i) GptSlot(i).data.garden = 1;
            crt::srand(seed);
            GptLcg lcg{seed};
            const int m = int(lcg.R() * 7.9999f);
            int expectedTo = c.movedTo;
            if (c.carried && c.second < 8 && c.third < 8) expectedTo = lcg.R() < 0.5f ? 3 : 2;
            EXPECT_EQ(AL_CreateGardenPopulation(), c.made);
            EXPECT_EQ(int(GptCreatures().size()), c.made);
            for (int i = 0; i < 8; ++i) EXPECT_EQ(GptSlot(i).data.garden, c.carried && i == m ? expectedTo : 1) << i;
        }
    }
}

TEST_F(PopulationTest, EggsAreMadeWhereverTheyAreAndCreaturesOnlyAtHome) {
    GptPut(0, 1, 1, 0x00);                   // egg away
    GptPut(1, 1, 1, 0xFF);                   // egg at home
    GptPut(2, 2, 1, 0x00);                   // creature away
    GptPut(3, 5, 1, 0xFF);                   // creature at home
    GptPut(4, 0, 1, 0x00);                   // a blank slot of garden 1: nothing
    GptPut(5, 2, 2, 0xFF);                   // another garden
    GptSlot(3).data.emotion.drives[1] = 10;  // sleepy
    const int32_t sleepers = AL_PopulationSleepers;
    crt::srand(0);
    EXPECT_EQ(AL_CreateGardenPopulation(), 3);
    EXPECT_EQ(ALW_Count(kAlwEgg), 2);  // the two eggs are egg tasks
    const std::vector<Task*> made = GptCreatures();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(PomuWorkOf(made[0])->data, &GptSlot(3).data);
    EXPECT_EQ(AL_PopulationSleepers, sleepers + 1);
    EXPECT_EQ(AL_CurrentBehavior(made[0]), AL_BehaviorSleep);  // sleep depth left: starts asleep
    EXPECT_EQ(GptSlot(4).data.kind, 0);                        // the blank stays blank
    // Outside the gardens nobody is made.
    FreeAllTasks();
    ALW_ClearAll();
    for (int32_t area : {kAreaRace, kAreaLobby, kAreaKindergarten, kAreaNone}) {
        AL_CurrentArea = area;
        EXPECT_EQ(AL_CreateGardenPopulation(), 0) << area;
    }
    EXPECT_TRUE(GptCreatures().empty());
}

TEST_F(PopulationTest, TheCreatureOutThroughTheMachineIsLeftForTheMachine) {
    GptPut(0, 2, 1);
    GptPut(1, 2, 1);
    GptPut(2, 2, 1);
    AL_HandheldManagerCreate();
    ASSERT_NE(AL_HandheldManagerRecord, nullptr);
    AL_HandheldManagerSetSent(&GptSlot(1).data);
    crt::srand(0);
    EXPECT_EQ(AL_CreateGardenPopulation(), 2);
    for (Task* t : GptCreatures()) EXPECT_NE(PomuWorkOf(t)->data, &GptSlot(1).data);
    AL_HandheldManagerFree();
}

TEST_F(PopulationTest, TheCarriedCreatureIsMadeOnceAndInTheHands) {
    Fill(3, 2);
    AL_CarriedPomuData = &GptSlot(8).data;
    AL_CarriedFacedPlayer = 1;
    player_.pos = {5.0f, 1.0f, -7.0f};
    player_.ang.y = 0x4000;  // a = 0x4000 - 0x4000 = 0: sine 0, cosine 1
    crt::srand(0);
    AL_CreateGardenPopulation();
    Task* held = AL_CreateCarriedCreature();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(PomuWorkOf(held)->data, &GptSlot(8).data);
    EXPECT_NEAR(held->objectWork->pos.x, 5.0f, 1e-4f);
    EXPECT_NEAR(held->objectWork->pos.z, -4.0f, 1e-4f);
    EXPECT_EQ(held->objectWork->ang.y & 0xFFFF, 0);
    EXPECT_EQ(AL_CarriedPomuData, nullptr);
    std::set<const PomuData*> records;
    for (Task* t : GptCreatures()) EXPECT_TRUE(records.insert(PomuWorkOf(t)->data).second);
    EXPECT_EQ(records.size(), 8u);
    EXPECT_EQ(AL_CreateCarriedCreature(), nullptr);  // forgotten
    // Facing away: turned half a turn.
    AL_CarriedPomuData = &GptSlot(9).data;
    AL_CarriedFacedPlayer = 0;
    Task* away = AL_CreateCarriedCreature();
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->objectWork->ang.y & 0xFFFF, 0x8000);
}

TEST_F(PopulationTest, ListModesLeaveOutTheirKinds) {
    // One creature of every kind 1-25 at home in garden 1 of one buffer or the
    // other, and one away.
    for (int kind = 1; kind <= 25; ++kind) {
        const int buffer = kind % 2;
        PomuData& d = AL_GardenBuffer(buffer)->slots[kind / 2].data;
        d.kind = uint8_t(kind);
        d.garden = uint8_t(1 + kind % 3);
        d.birthMark = 0xFF;
    }
    AL_GardenBuffer(0)->slots[23].data = PomuData{};
    AL_GardenBuffer(0)->slots[23].data.kind = 8;
    AL_GardenBuffer(0)->slots[23].data.garden = 1;  // away
    struct Case {
        int mode;
        std::set<int> kinds;
    };
    std::set<int> all;
    for (int k = 2; k <= 25; ++k) all.insert(k);
    std::set<int> mode1 = all, mode2 = all, mode3 = all;
    for (int k : {7, 10, 13, 16, 19, 22, 25}) mode1.erase(k);
    for (int k : {6, 9, 12, 15, 18, 21, 24}) mode2.erase(k);
    mode3.insert(1);
    mode3.insert(8);  // the away one too (a second 8)
    const Case cases[] = {{0, all}, {1, mode1}, {2, mode2}, {3, mode3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        AL_BuildCreatureLists(c.mode);
        std::multiset<int> got;
        for (int list = 0; list < 6; ++list) {
            const AL_CreatureList& l = AL_CreatureLists[list];
            ASSERT_LE(l.count, 8);
            for (int i = 0; i < l.count; ++i) {
                const PomuData* d = l.slots[i];
                got.insert(d->kind);
                // List = buffer x 3 + garden - 1.
                const bool first = d >= &AL_GardenBuffer(0)->slots[0].data && d <= &AL_GardenBuffer(0)->slots[23].data;
                EXPECT_EQ(list, (first ? 0 : 3) + d->garden - 1);
            }
        }
        EXPECT_EQ(std::set<int>(got.begin(), got.end()), c.kinds);
        for (int k : {7, 10, 13, 16, 19}) {
            if (c.mode == 1) EXPECT_EQ(got.count(k), 0u) << k;
        }
        for (int k : {6, 9, 12, 15, 18}) {
            if (c.mode == 2) EXPECT_EQ(got.count(k), 0u) << k;
        }
    }
    // A list keeps at most eight.
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
    for (int i = 0; i < 12; ++i) GptPut(i, 2, 2);
    AL_BuildCreatureLists(0);
    EXPECT_EQ(AL_CreatureLists[1].count, 8);
    EXPECT_EQ(AL_CreatureLists[1].slots[7], &GptSlot(7).data);
}

TEST_F(PopulationTest, CountsAndTheFreeSlot) {
    GptPut(0, 1, 1);
    GptPut(1, 2, 2);
    GptPut(3, 9, 1);
    AL_GetCurrentGarden()->pendingCount = 3;
    AL_GetCurrentGarden()->pending[0] = {1, 0};
    AL_GetCurrentGarden()->pending[1] = {3, 0};
    AL_GetCurrentGarden()->pending[2] = {1, 2};
    EXPECT_EQ(AL_CountGardenCreatures(1), 2);
    EXPECT_EQ(AL_CountGardenCreatures(2), 1);
    EXPECT_EQ(AL_CountAllCreatures(), 3 + 2 + 7 + 7);
    AL_GetCurrentGarden()->flags = 0x10 | 0x40;
    EXPECT_EQ(AL_CountAllCreatures(), 5);
    std::memset(&GptSlot(2), 0x77, 128);  // kind 0, other bytes dirty
    PomuData* free = AL_TakeFreeSlot();
    ASSERT_EQ(free, &GptSlot(2).data);
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(reinterpret_cast<uint8_t*>(&GptSlot(2))[i], 0) << i;
    for (int i = 0; i < 24; ++i) GptSlot(i).data.kind = 2;
    EXPECT_EQ(AL_TakeFreeSlot(), nullptr);
}

TEST_F(PopulationTest, EachAreaLoadsItsBankIntoEffectGroupFive) {
    struct Case {
        int32_t area;
        const char* bank;
        uint32_t rows;
    };
    const Case cases[] = {
        {1, "bank12_n_garden.mpb", 4},  {2, "bank12_h_garden.mpb", 9}, {3, "bank12_d_garden.mpb", 9},
        {4, "bank12_race.mpb", 13},     {5, "bank12_r_ent.mpb", 4},    {6, "bank12_kinder.mpb", 2},
        {7, "bank12_race.mpb", 13},     {8, "bank12_r_ent.mpb", 4},    {9, "bank12_n_garden.mpb", 4},
        {10, "bank12_karate.mpb", 5},   {11, "bank12_karate.mpb", 5},  {12, "bank12_n_garden.mpb", 4},
        {13, "bank12_n_garden.mpb", 4}, {0, "bank12_n_garden.mpb", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        ResetSoundCallRecord();
        SoundEffectTables[5] = nullptr;
        AL_CurrentArea = c.area;
        AL_LoadAreaSoundBank();
        EXPECT_EQ(SoundCallCount((std::string("bank ") + c.bank).c_str()), 1);
        EXPECT_EQ(SoundCallSequence().size(), 2u);  // the load and its bank, nothing else
        ASSERT_NE(SoundEffectTables[5], nullptr);
        EXPECT_EQ(SoundEffectTables[5]->count, c.rows);
    }
}

TEST_F(PopulationTest, TheModeLoadsTheCommonBankAndTheCharacterBank) {
    struct Case {
        int8_t character;
        const char* bank;
    };
    const Case cases[] = {{0, "pomu_chara_ss.mlt"}, {1, "pomu_chara_ss.mlt"}, {2, "pomu_chara_te.mlt"},
                          {3, "pomu_chara_te.mlt"}, {4, "pomu_chara_kr.mlt"}, {5, "pomu_chara_kr.mlt"},
                          {7, "pomu_chara_ss.mlt"}};
    const int8_t saved = PlayerCharacter[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        ResetSoundCallRecord();
        PlayerCharacter[0] = c.character;
        AL_LoadGardenSoundBanks();
        EXPECT_EQ(SoundCallCount("bank pomu_sound_std.mlt"), 1);
        EXPECT_EQ(SoundCallCount((std::string("bank ") + c.bank).c_str()), 1);
        EXPECT_EQ(SoundReady, 1);
        for (int group : {1, 4, 6}) {
            ASSERT_NE(SoundEffectTables[group], nullptr) << group;
            EXPECT_GT(SoundEffectTables[group]->count, 0u);
        }
    }
    PlayerCharacter[0] = saved;
}

}  // namespace
