// A creature's parameters: the periodic update (ageing, moods, drives,
// conditions, memories), growth from food and items, the setters and queries,
// and the schedule that gives each registry entry its turn.
#include "src/pomu/al_param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/platform_client.h"
#include "port/byte_order.h"
#include "port/qtx_platform.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/frontend/save_data.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/pomu_behavior_scene.h"

namespace {

// The game's generator, written out again so expected draws do not come from
// the code under test.
struct AlParamLcg {
    uint32_t x;
    int next() {
        x = x * 214013u + 2531011u;
        return static_cast<int>((x >> 16) & 0x7FFF);
    }
    float draw() { return static_cast<float>(next()) / 32768.0f; }
};

// A creature (the shared test creature) taking part in the periodic update.
std::unique_ptr<pomutest::Creature> AlParamNewCreature(uint8_t kind = kPomuKindChild) {
    auto c = pomutest::MakeCreature();
    c->work.flags = kPomuFlagParamUpdate;
    c->data.kind = kind;
    return c;
}
// The clock words of the emotion block's head, by record offset.
uint16_t Clock(const pomutest::Creature& c, int offset) {
    uint16_t v;
    std::memcpy(&v, c.data.emotion.head + (offset - 292), 2);
    return v;
}
void SetClock(pomutest::Creature& c, int offset, uint16_t v) {
    std::memcpy(c.data.emotion.head + (offset - 292), &v, 2);
}
bool AxesChanged(const pomutest::Creature& c) { return (c.work.shape.changeFlags & 0x2) != 0; }

class ParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedArea_ = AL_CurrentArea;
        savedNext_ = AL_NextArea;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        PlayerWorks[0] = nullptr;
        crt::srand(1);
    }
    void TearDown() override {
        AL_CurrentArea = savedArea_;
        AL_NextArea = savedNext_;
        PlayerWorks[0] = nullptr;
    }
    int32_t savedArea_ = 0;
    int32_t savedNext_ = 0;
};

// ---- The schedule ----

TEST_F(ParamTest, EachOfThe32EntriesHasItsTurnEvery96FramesUsedOrNot) {
    for (int live : {32, 3}) {
        SCOPED_TRACE(live);
        ALW_ClearAll();
        ALW_ScheduleFrame = 0;
        ALW_ScheduleEntry = 0;
        std::vector<std::unique_ptr<pomutest::Creature>> creatures;
        for (int i = 0; i < live; ++i) {
            creatures.push_back(AlParamNewCreature());
            ASSERT_EQ(ALW_Register(kAlwPomu, &creatures.back()->task, 0, &creatures.back()->data), 1);
        }
        std::vector<std::vector<int>> updates(live);
        for (int frame = 1; frame <= 96 * 3; ++frame) {
            AL_ParameterSchedule();
            for (int i = 0; i < live; ++i) {
                if (creatures[i]->data.ageingCounter != updates[i].size()) updates[i].push_back(frame);
            }
        }
        // Entry k's turn is every 96 frames from frame 3 (k + 1); the empty
        // entries' turns pass without an update.
        for (int i = 0; i < live; ++i) {
            const std::vector<int> want = {3 * (i + 1), 3 * (i + 1) + 96, 3 * (i + 1) + 192};
            EXPECT_EQ(updates[i], want) << i;
        }
        EXPECT_EQ(ALW_ScheduleEntry, 0);
        EXPECT_EQ(ALW_ScheduleFrame, 0);
        ALW_ClearAll();
    }
}

// ---- Ageing ----

TEST_F(ParamTest, NothingMovesWithoutTheUpdateFlag) {
    auto cr = AlParamNewCreature(kPomuKindAdultFirst);
    cr->data.ageingCounter = 120;
    SetClock(*cr, 294, 7);
    SetClock(*cr, 298, 10);
    cr->data.memoryCounter = 10;
    cr->data.life = 500;
    cr->work.flags = 0;
    const PomuData before = cr->data;
    AL_ParameterUpdate(&cr->task);
    EXPECT_EQ(std::memcmp(&before, &cr->data, sizeof before), 0);
    Task bare{};
    AL_ParameterUpdate(&bare);
    AL_ParameterUpdate(nullptr);
}

TEST_F(ParamTest, AnAgeingStepComesWhenTheCounterHadReached120) {
    struct Case {
        uint32_t counter, wantCounter;
        int wantAge;
    };
    for (const Case& c : {Case{0, 1, 4}, Case{119, 120, 4}, Case{120, 0, 5}, Case{300, 0, 5}}) {
        SCOPED_TRACE(c.counter);
        auto cr = AlParamNewCreature();
        cr->data.age = 4;
        cr->data.ageingCounter = c.counter;
        AL_ParameterUpdate(&cr->task);
        EXPECT_EQ(cr->data.ageingCounter, c.wantCounter);
        EXPECT_EQ(cr->data.age, c.wantAge);
    }
}

TEST_F(ParamTest, AChildGrowsTowardEvolutionAndTakesItsGardensSide) {
    struct Case {
        int32_t area;
        float alignment;
    };
    for (const Case& c :
         {Case{kAreaNeutralGarden, 0.0f}, Case{kAreaHeroGarden, 1.0f / 120}, Case{kAreaDarkGarden, -1.0f / 120}}) {
        SCOPED_TRACE(c.area);
        AL_CurrentArea = c.area;
        auto cr = AlParamNewCreature();
        cr->data.evolution = 0.5f;
        cr->data.ageingCounter = 120;
        cr->data.life = 3000;
        cr->data.lowestLife = 3000;
        AL_ParameterUpdate(&cr->task);
        EXPECT_NEAR(cr->data.evolution, 0.5f + 1.0f / 60, 1e-5f);
        EXPECT_NEAR(cr->data.alignment, c.alignment, 1e-5f);
        EXPECT_EQ(cr->data.adultAge, 0);
        EXPECT_EQ(cr->data.life, 3000);
        EXPECT_TRUE(AxesChanged(*cr));
    }
}

TEST_F(ParamTest, AdultsLoseLifeByAdultAgeExceptTheSpecialKinds) {
    struct Case {
        uint8_t kind;
        int32_t area;
        int adultAge, life, lowest;
        int wantLife, wantLowest;
        float wantEvolution;
    };
    const float step = 1.0f / 240;
    const Case cases[] = {
        {5, kAreaNeutralGarden, 49, 1000, 1200, 990, 990, 0.5f + step},  // (50 + 100) / 15 = 10
        {19, kAreaHeroGarden, 4, 1000, 900, 993, 900, 0.5f + 2 * step},  // 105 / 15 = 7
        {12, kAreaDarkGarden, 200, 15, 15, 0, 0, 0.5f},                  // 301 / 15 = 20, not below 0
        {20, kAreaNeutralGarden, 49, 1000, 1000, 1000, 1000, 0.5f + step},
        {25, kAreaHeroGarden, 500, 7, 7, 7, 7, 0.5f + 2 * step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " area " << c.area);
        AL_CurrentArea = c.area;
        auto cr = AlParamNewCreature(c.kind);
        cr->data.ageingCounter = 120;
        cr->data.age = 10;
        cr->data.adultAge = static_cast<uint16_t>(c.adultAge);
        cr->data.life = static_cast<uint16_t>(c.life);
        cr->data.lowestLife = static_cast<uint16_t>(c.lowest);
        cr->data.evolution = 0.5f;
        AL_ParameterUpdate(&cr->task);
        EXPECT_EQ(cr->data.age, 11);
        EXPECT_EQ(cr->data.adultAge, c.adultAge + 1);
        EXPECT_EQ(cr->data.life, c.wantLife);
        EXPECT_EQ(cr->data.lowestLife, c.wantLowest);
        EXPECT_NEAR(cr->data.evolution, c.wantEvolution, 1e-5f);
        EXPECT_EQ(cr->data.alignment, 0.0f);  // the adult's garden step goes to the evolution
    }
}

TEST_F(ParamTest, ARareAgeingDrawSetsAConditionByteExceptTheFourth) {
    // Seeds whose first draw is below 0.00016667 (a value of 0 to 5); the second
    // draw picks the byte. Found with the generator written out above.
    struct Found {
        uint32_t seed;
        int byte;
    };
    std::vector<Found> found;
    bool sawFourth = false;
    for (uint32_t seed = 0; seed < 4000000 && (found.size() < 6 || !sawFourth); ++seed) {
        AlParamLcg g{seed};
        if (g.next() > 5) continue;
        const int byte = static_cast<int>(g.draw() * 5.9999f);
        if (byte == 3) {
            if (sawFourth) continue;
            sawFourth = true;
        } else if (found.size() >= 6) {
            continue;
        }
        found.push_back({seed, byte});
    }
    ASSERT_TRUE(sawFourth);
    ASSERT_GE(found.size(), 6u);
    for (const Found& f : found) {
        SCOPED_TRACE(testing::Message() << "seed " << f.seed << " byte " << f.byte);
        for (int8_t start : {int8_t(0), int8_t(-40)}) {
            auto cr = AlParamNewCreature();
            cr->data.ageingCounter = 120;
            cr->data.condition[f.byte] = start;
            crt::srand(f.seed);
            AL_ParameterUpdate(&cr->task);
            for (int i = 0; i < 6; ++i) {
                const int want = i != f.byte ? 0 : (start == 0 && f.byte != 3 ? -100 : start);
                EXPECT_EQ(cr->data.condition[i], want) << i;
            }
        }
    }
    // An ordinary draw sets nothing.
    auto cr = AlParamNewCreature();
    cr->data.ageingCounter = 120;
    crt::srand(1);
    AL_ParameterUpdate(&cr->task);
    for (int8_t c : cr->data.condition) EXPECT_EQ(c, 0);
}

// ---- Moods, drives, conditions, memories ----

TEST_F(ParamTest, MoodsFallEverySeventhUpdateByThePersonality) {
    struct Case {
        int p330, p331, p332, p337, p341, p342;
        int fall[8];  // moods 300-307
    };
    // Each fall is 4 x (300 +/- p) / 300, whole numbers.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, {4, 12, 8, 8, 4, 4, 8, 0}},
        // 301: (300-100)->2, (300-100)->2, (300+50)->4; 302/303: (400)->5, 4; 306: 5, 2
        {100, -100, 100, -100, 50, -100, {4, 8, 9, 9, 4, 2, 7, 0}},
    };
    for (const Case& c : cases) {
        auto cr = AlParamNewCreature();
        cr->personality(330) = static_cast<int8_t>(c.p330);
        cr->personality(331) = static_cast<int8_t>(c.p331);
        cr->personality(332) = static_cast<int8_t>(c.p332);
        cr->personality(337) = static_cast<int8_t>(c.p337);
        cr->personality(341) = static_cast<int8_t>(c.p341);
        cr->personality(342) = static_cast<int8_t>(c.p342);
        for (int m = 300; m < 308; ++m) cr->mood(m) = 100;
        SetClock(*cr, 294, 6);
        AL_ParameterUpdate(&cr->task);
        for (int m = 300; m < 308; ++m) EXPECT_EQ(cr->mood(m), 100) << "no fall yet: " << m;
        EXPECT_EQ(Clock(*cr, 294), 7);
        AL_ParameterUpdate(&cr->task);
        EXPECT_EQ(Clock(*cr, 294), 0);
        for (int m = 300; m < 308; ++m) EXPECT_EQ(cr->mood(m), 100 - c.fall[m - 300]) << m;
    }
    // Moods never fall below 0.
    auto low = AlParamNewCreature();
    for (int m = 300; m < 308; ++m) low->mood(m) = 3;
    SetClock(*low, 294, 7);
    AL_ParameterUpdate(&low->task);
    for (int m = 300; m < 307; ++m) EXPECT_EQ(low->mood(m), 0) << m;
    EXPECT_EQ(low->mood(307), 3);
}

TEST_F(ParamTest, DrivesMoveEveryTenthUpdate) {
    struct Case {
        uint8_t kind;
        int d320, d322, d324, mood305;
        int want308, want314, want320, want326;
    };
    // Personality 0: 308 += 90 x (1 + 0.00006 x d320); 314 += 12 for kinds 3-19;
    // 326 starts at 5,000: +80 above 9,000, -120 below 1,000, -60 for 322 above
    // 8,000, -300 for mood 305 above 100.
    const Case cases[] = {
        {2, 0, 0, 5000, 0, 90, 0, 10, 5000},
        {2, 10000, 0, 5000, 0, 144, 0, 10000, 5000},  // 1.6 times as fast
        {2, 5000, 0, 5000, 0, 117, 0, 5010, 5000},
        {5, 0, 0, 9100, 0, 90, 12, 10, 5080},
        {19, 0, 8001, 1000, 101, 90, 12, 10, 5000 - 120 - 60 - 300},
        {20, 0, 8000, 9036, 100, 90, 0, 10, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " d320 " << c.d320);
        auto cr = AlParamNewCreature(c.kind);
        cr->drive(320) = static_cast<uint16_t>(c.d320);
        cr->drive(322) = static_cast<uint16_t>(c.d322);
        cr->drive(324) = static_cast<uint16_t>(c.d324);
        cr->drive(326) = 5000;
        cr->mood(305) = static_cast<uint8_t>(c.mood305);
        SetClock(*cr, 298, 10);
        AL_ParameterUpdate(&cr->task);
        EXPECT_EQ(Clock(*cr, 298), 0);
        EXPECT_EQ(cr->drive(308), c.want308);
        EXPECT_EQ(cr->drive(310), 0);
        EXPECT_EQ(cr->drive(312), 70);
        EXPECT_EQ(cr->drive(314), c.want314);
        EXPECT_EQ(cr->drive(316), 120);
        EXPECT_EQ(cr->drive(318), 60);
        EXPECT_EQ(cr->drive(320), c.want320);
        EXPECT_EQ(cr->drive(322), c.d322);
        EXPECT_EQ(cr->drive(324), c.d324 - 36);
        EXPECT_EQ(cr->drive(326), c.want326);
        EXPECT_EQ(cr->drive(328), 150);
    }
    // The personality scales each rise: (300 + p) x K / 300.
    auto p = AlParamNewCreature();
    p->personality(333) = 100;   // 308: 400 x 90 / 300 = 120
    p->personality(336) = -100;  // 312: 200 x 70 / 300 = 46
    p->personality(334) = 50;    // 318: 250 x 60 / 300 = 50
    p->personality(335) = -50;   // 320: 350 x 10 / 300 = 11
    p->personality(330) = 100;   // 316: 80 + 30 + 30
    p->drive(324) = 10;          // falls to 0, not below
    p->drive(328) = 9950;
    SetClock(*p, 298, 10);
    AL_ParameterUpdate(&p->task);
    EXPECT_EQ(p->drive(308), 120);
    EXPECT_EQ(p->drive(312), 46);
    EXPECT_EQ(p->drive(316), 140);
    EXPECT_EQ(p->drive(318), 50);
    EXPECT_EQ(p->drive(320), 11);
    EXPECT_EQ(p->drive(324), 0);
    EXPECT_EQ(p->drive(328), 10000);
    EXPECT_EQ(p->drive(326), 0);  // 0 - 120, kept at 0
    // Before the tenth the drives stay.
    auto early = AlParamNewCreature();
    SetClock(*early, 298, 9);
    AL_ParameterUpdate(&early->task);
    EXPECT_EQ(Clock(*early, 298), 10);
    EXPECT_EQ(early->drive(328), 0);
}

TEST_F(ParamTest, AFullDrive316FallsTo6000OnOneDrawInTen) {
    // Drive 316 reaches 10,000 on this update: the next draw decides.
    int fell = 0, stayed = 0;
    for (uint32_t k = 1; k <= 40; ++k) {
        const uint32_t seed = k * 2654435761u;
        AlParamLcg g{seed};
        const bool falls = g.draw() < 0.1f;
        (falls ? fell : stayed) += 1;
        auto cr = AlParamNewCreature();
        cr->drive(316) = 9900;
        SetClock(*cr, 298, 10);
        crt::srand(seed);
        AL_ParameterUpdate(&cr->task);
        EXPECT_EQ(cr->drive(316), falls ? 6000 : 10000) << seed;
    }
    EXPECT_GT(fell, 0);
    EXPECT_GT(stayed, 0);
}

TEST_F(ParamTest, ConditionsStepTowardZeroEveryEightiethUpdate) {
    auto cr = AlParamNewCreature();
    const int8_t start[6] = {-100, -1, 0, 1, 5, 127};
    std::memcpy(cr->data.condition, start, 6);
    SetClock(*cr, 296, 79);
    AL_ParameterUpdate(&cr->task);
    EXPECT_EQ(std::memcmp(cr->data.condition, start, 6), 0);
    EXPECT_EQ(Clock(*cr, 296), 80);
    AL_ParameterUpdate(&cr->task);
    const int8_t want[6] = {-99, 0, 0, 0, 4, 126};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cr->data.condition[i], want[i]) << i;
    EXPECT_EQ(Clock(*cr, 296), 0);
}

TEST_F(ParamTest, MemoriesAgeBy16EveryTenthCallUpTo50000) {
    auto cr = AlParamNewCreature();
    for (int i = 0; i < 6; ++i) cr->data.relations[i].absence = static_cast<uint16_t>(100 * i);
    cr->data.relations[5].absence = 49990;
    for (int i = 0; i < 20; ++i) cr->data.acquaintances[i].absence = static_cast<uint16_t>(i);
    cr->data.acquaintances[19].absence = 50000;
    cr->data.memoryCounter = 9;
    AL_ParameterUpdate(&cr->task);
    EXPECT_EQ(cr->data.memoryCounter, 10);
    EXPECT_EQ(cr->data.relations[1].absence, 100);
    AL_ParameterUpdate(&cr->task);
    EXPECT_EQ(cr->data.memoryCounter, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cr->data.relations[i].absence, 100 * i + 16) << i;
    EXPECT_EQ(cr->data.relations[5].absence, 50000);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(cr->data.acquaintances[i].absence, i + 16) << i;
    EXPECT_EQ(cr->data.acquaintances[19].absence, 50000);
    // The meeting count beside the absence is left alone.
    EXPECT_EQ(cr->data.relations[1].meetings, 0);
}

// ---- Food and items ----

TEST_F(ParamTest, FeedingRaisesProgressAndOneLevelAtMost) {
    struct Case {
        int row, type, flag, stat;
        int progress, level;
        int wantProgress, wantLevel;
    };
    const Case cases[] = {
        {0, 3, 0, 4, 95, 3, 5, 4},      // fruit 0 bite: 40 / 4 = 10
        {1, 3, 0, 4, 0, 0, 24, 0},      // 99 / 4
        {1, 3, 1, 4, 0, 0, 27, 0},      // last bite: 24 + 3
        {1, 4, 0, 4, 0, 0, 99, 0},      // any other type takes the whole gain
        {21, 4, 0, 5, 150, 7, 150, 8},  // 250: still one level per call
        {0, 4, 0, 4, 95, 99, 99, 99},   // level 99 holds progress 99
        {19, 4, 0, 4, 30, 6, 0, 6},     // -50: progress stops at 0, the level stays
        {13, 3, 1, 1, 3, 2, 0, 2},      // -20: -5 + 0
        {0, 2, 0, 3, 30, 1, 6, 1},      // table A row 0: -24
        {21, 2, 0, 5, 70, 1, 10, 2},    // table A row 21: 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " type " << c.type << " flag " << c.flag);
        auto cr = AlParamNewCreature();
        cr->data.statProgress[c.stat] = static_cast<uint8_t>(c.progress);
        cr->data.statLevel[c.stat] = static_cast<uint8_t>(c.level);
        EXPECT_EQ(AL_ParamFeedItem(&cr->task, c.row, c.type, c.flag), 1);
        EXPECT_EQ(cr->data.statProgress[c.stat], c.wantProgress);
        EXPECT_EQ(cr->data.statLevel[c.stat], c.wantLevel);
        // The stats before the change are kept for the display.
        EXPECT_EQ(cr->work.prevProgress[c.stat], c.progress);
        EXPECT_EQ(cr->work.prevLevel[c.stat], c.level);
    }
}

TEST_F(ParamTest, EveryStatOfARowGrowsByItsGain) {
    // Table A row 11 (20, 60, -24, 16, 0, 20, 20, 0) and table F row 15
    // (40, -30, 40, -30, 20, 0, 0, 0) onto progress 50 everywhere.
    struct Case {
        int row, type;
        int want[8];
    };
    const Case cases[] = {{11, 2, {70, 10, 26, 66, 50, 70, 70, 50}},
                          {15, 5, {90, 20, 90, 20, 70, 50, 50, 50}},
                          {11, 3, {62, 62, 62, 62, 62, 50, 50, 50}}};  // row 11 of table F in quarters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto cr = AlParamNewCreature();
        std::memset(cr->data.statProgress, 50, 8);
        ASSERT_EQ(AL_ParamFeedItem(&cr->task, c.row, c.type, 0), 1);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(cr->data.statProgress[i], c.want[i]) << i;
    }
}

TEST_F(ParamTest, ALevelUpAddsGradeTimesThreePlus11To15PointsCappedAt4000) {
    struct Case {
        uint32_t seed;
        int grade, points;
    };
    for (const Case& c : {Case{7, 0, 100}, Case{11, 5, 200}, Case{1234, 3, 3990}, Case{99, 2, 4000}}) {
        SCOPED_TRACE(c.seed);
        AlParamLcg g{c.seed};
        const int gain = c.grade * 3 + 11 + static_cast<int>(g.draw() * 4.9999f);
        const int want = std::min(c.points + gain, 4000);
        auto cr = AlParamNewCreature();
        cr->data.statGrade[2] = static_cast<uint8_t>(c.grade);
        cr->data.statPoints[2] = static_cast<uint16_t>(c.points);
        cr->data.statProgress[2] = 99;
        crt::srand(c.seed);
        ASSERT_EQ(AL_ParamFeedItem(&cr->task, 16, 4, 0), 1);  // table F row 16: stat 2 gains 30
        EXPECT_EQ(cr->data.statLevel[2], 1);
        EXPECT_EQ(cr->data.statProgress[2], 29);
        EXPECT_EQ(cr->data.statPoints[2], want);
        EXPECT_EQ(cr->work.prevPoints[2], c.points);
    }
}

TEST_F(ParamTest, ARowOutsideItsTableIsRefused) {
    struct Case {
        int row, type;
    };
    for (const Case& c : {Case{25, 2}, Case{-1, 2}, Case{24, 3}, Case{24, 0}, Case{-1, 3}, Case{1000, 4}}) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.type);
        auto cr = AlParamNewCreature();
        std::memset(cr->data.statProgress, 98, 8);
        std::memset(cr->work.prevProgress, 0xAB, 8);
        const PomuData before = cr->data;
        EXPECT_EQ(AL_ParamFeedItem(&cr->task, c.row, c.type, 1), 0);
        EXPECT_EQ(std::memcmp(&before, &cr->data, sizeof before), 0);
        EXPECT_EQ(cr->work.prevProgress[0], 0xAB);
    }
    // The last rows of each table are taken.
    auto cr = AlParamNewCreature();
    EXPECT_EQ(AL_ParamFeedItem(&cr->task, 24, 2, 0), 1);
    EXPECT_EQ(cr->data.statProgress[1], 24);
    EXPECT_EQ(AL_ParamFeedItem(&cr->task, 23, 4, 0), 1);
    EXPECT_EQ(cr->data.statProgress[5], 80);
}

TEST_F(ParamTest, StatsZeroToFourAtLevel10UnlockTheAchievement) {
    pclient::ClientSettings settings;
    settings.unlockFile = MakeTempDir("pomu_unlocks") + "/achievements.txt";
    ASSERT_TRUE(pclient::Init(settings));
    PlatformAccountNumber = pclient::AccountNumber();
    byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, PlatformAccountNumber);
    struct Case {
        int level4;
        bool unlocked;
    };
    for (const Case& c : {Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.level4);
        auto cr = AlParamNewCreature();
        for (int i = 0; i < 4; ++i) cr->data.statLevel[i] = 10;
        cr->data.statLevel[4] = static_cast<uint8_t>(c.level4);
        cr->data.statProgress[4] = 95;
        ASSERT_EQ(AL_ParamFeedItem(&cr->task, 0, 3, 0), 1);  // stat 4 gains 10
        EXPECT_EQ(cr->data.statLevel[4], c.level4 + 1);
        EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), c.unlocked ? 1u : 0u);
        QTXWAchievement::GetInstance()->Update();
        bool achieved = false;
        ASSERT_TRUE(pclient::GetAchievement("achievement02", &achieved));
        EXPECT_EQ(achieved, c.unlocked);
    }
    pclient::Shutdown();
    PlatformAccountNumber = 0;
    byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, 0);
}

// ---- Setters and queries ----

TEST_F(ParamTest, TheAxisSettersClampAndMarkTheAxesChanged) {
    struct Case {
        void (*set)(Task*, float);
        float PomuData::*field;
        float start, add, want;
    };
    const Case cases[] = {
        {AL_AddEvolution, &PomuData::evolution, 1.1f, 0.5f, 1.2f},
        {AL_AddEvolution, &PomuData::evolution, 0.1f, -0.3f, 0.0f},
        {AL_AddEvolution, &PomuData::evolution, 0.5f, 0.25f, 0.75f},
        {AL_AddAxisA, &PomuData::axisA, 0.9f, 0.5f, 1.0f},
        {AL_AddAxisA, &PomuData::axisA, -0.9f, -0.5f, -1.0f},
        {AL_AddAxisB, &PomuData::axisB, 0.25f, -0.5f, -0.25f},
        {AL_AddAxisB, &PomuData::axisB, 0.9f, 0.5f, 1.0f},
        {AL_AddAlignment, &PomuData::alignment, -0.9f, -0.5f, -1.0f},
        {AL_AddAlignment, &PomuData::alignment, 0.5f, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        auto cr = AlParamNewCreature();
        cr->data.*c.field = c.start;
        c.set(&cr->task, c.add);
        EXPECT_FLOAT_EQ(cr->data.*c.field, c.want);
        EXPECT_TRUE(AxesChanged(*cr));
    }
}

TEST_F(ParamTest, LifeStaysWithin0And9999AndTheLowestFollows) {
    struct Case {
        int life, lowest, n, want, wantLowest;
    };
    for (const Case& c : {Case{9990, 9000, 20, 9999, 9000}, Case{5, 5, -10, 0, 0}, Case{500, 800, -100, 400, 400},
                          Case{500, 300, 50, 550, 300}}) {
        auto cr = AlParamNewCreature();
        cr->data.life = static_cast<uint16_t>(c.life);
        cr->data.lowestLife = static_cast<uint16_t>(c.lowest);
        EXPECT_EQ(AL_AddLife(&cr->task, c.n), c.want);
        EXPECT_EQ(cr->data.life, c.want);
        EXPECT_EQ(cr->data.lowestLife, c.wantLowest);
    }
}

TEST_F(ParamTest, PettingAndScoldingMoveAttitudeAlignmentLikingAndTheIcon) {
    struct Case {
        int id;  // -1: no player 0
        int attitude, n;
        int wantAttitude;
        float wantAlignment;
        int record, wantLiking, wantIcon;
    };
    const Case cases[] = {
        {0, 95, 10, 100, 0.25f, 0, 10, 4},
        {2, 0, 5, 5, 0.25f, 2, 5, 4},
        {4, 0, 5, 5, 0.25f, 4, 5, 4},
        {8, 0, 5, 5, 0.25f, 0, 5, 4},
        {1, -95, -10, -100, -0.25f, 1, -10, 5},
        {3, 0, -30, -30, -0.25f, 3, -30, 5},
        {5, 0, 1, 1, -0.25f, 5, 1, 4},
        {6, 0, 1, 1, 0.0f, 0, 1, 4},
        {7, 0, 0, 0, 0.0f, 0, 0, 5},
        {-1, 50, -5, 45, 0.0f, 0, -5, 5},
    };
    PlayerWork player{};
    AL_NextArea = AL_CurrentArea + 1;  // an area change pending: the icon comes without its sound
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " n " << c.n);
        player.characterId = static_cast<int8_t>(c.id);
        PlayerWorks[0] = c.id < 0 ? nullptr : &player;
        auto cr = AlParamNewCreature();
        cr->data.attitude = static_cast<int16_t>(c.attitude);
        AL_ChangeAttitude(&cr->task, c.n, 0.25f);
        EXPECT_EQ(cr->data.attitude, c.wantAttitude);
        EXPECT_FLOAT_EQ(cr->data.alignment, c.wantAlignment);
        EXPECT_EQ(cr->data.relations[c.record].liking, c.wantLiking);
        EXPECT_EQ(cr->data.relations[c.record].meetings, 1);
        EXPECT_EQ(cr->work.icon.requestCode, c.wantIcon);
        EXPECT_EQ(cr->work.icon.requestDuration, 180);
    }
}

TEST_F(ParamTest, TheDriveClockIsTakenOnlyFromZero) {
    auto cr = AlParamNewCreature();
    EXPECT_EQ(AL_TakeDriveClockOnce(&cr->task), 1);
    EXPECT_EQ(Clock(*cr, 298), 1);
    EXPECT_EQ(AL_TakeDriveClockOnce(&cr->task), 0);
    EXPECT_EQ(Clock(*cr, 298), 1);
}

TEST_F(ParamTest, StatPointsCountThreeTimesOutsideTheKindergartenAndKarate) {
    struct Case {
        int32_t area;
        int stat, want;
    };
    const Case cases[] = {{kAreaNeutralGarden, 9, 300}, {kAreaKindergarten, 9, 100}, {kAreaKarate, 8, 100},
                          {kAreaKarateDirect, 3, 40},   {kAreaHeroGarden, 7, 21},    {kAreaRace, -1, 300},
                          {kAreaKarate, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area << " " << c.stat);
        AL_CurrentArea = c.area;
        auto cr = AlParamNewCreature();
        cr->data.statPoints[0] = 100;
        cr->data.statPoints[3] = 40;
        cr->data.statPoints[7] = 7;
        EXPECT_EQ(AL_GetStatPoints(c.stat, &cr->task), c.want);
    }
}

TEST_F(ParamTest, VariantsByKind) {
    for (int kind = 0; kind <= 25; ++kind) {
        auto cr = AlParamNewCreature(static_cast<uint8_t>(kind));
        const bool v1 = kind == 6 || kind == 9 || kind == 12 || kind == 15 || kind == 18 || kind == 21;
        const bool v2 = kind == 7 || kind == 10 || kind == 13 || kind == 16 || kind == 19 || kind == 22;
        EXPECT_EQ(AL_IsVariant1(&cr->task), v1 ? 1 : 0) << kind;
        EXPECT_EQ(AL_IsVariant2(&cr->task), v2 ? 1 : 0) << kind;
        EXPECT_EQ(AL_GetVariant(&cr->task), v1 ? 1 : (v2 ? 2 : 0)) << kind;
    }
}

}  // namespace
