// The race's rivals: the rows each selection races (the beginner, jewel,
// challenge, dark and hero tables, none for the multi-player race), the
// slots a row fills and empties, the first beginner lead built field by
// field, the kind codes, colour tables, body-part patterns and skill modes of
// the builder, the shuffle; and the course pages' rules (the jewel list's
// extra groups, the challenge grid's boxes, their states and messages).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"

namespace {

std::vector<int32_t> RivRowSorted(const RaceRivalRow* row) {
    std::vector<int32_t> v(row->rivals, row->rivals + kRaceRivalSlots);
    std::sort(v.begin(), v.end());
    return v;
}

class RivalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(RaceRivalRecords, 0, sizeof RaceRivalRecords);
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        language_ = TextLanguage;
        crt::srand(77);
    }
    void TearDown() override {
        TextLanguage = language_;
        RaceMode = 0;
        RaceGroup = 0;
        RaceCourseIndex = 0;
        std::memset(RaceRivalRecords, 0, sizeof RaceRivalRecords);
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
    }
    // A description of one kind code, one colour pair, one item pattern.
    static RaceRivalDescription Described(uint8_t kind, uint8_t c0, uint8_t c1, uint8_t items, uint8_t second) {
        RaceRivalDescription d{};
        d.name = 7;
        d.kind = kind;
        d.colour[0] = c0;
        d.colour[1] = c1;
        d.items = items;
        d.shine = second;
        return d;
    }
    int8_t language_ = 0;
};

TEST_F(RivalsTest, EachSelectionRacesItsRow) {
    struct Case {
        int32_t mode, group, course;
        int32_t shuffle;                // 0: shuffled
        std::vector<int32_t> expected;  // sorted descriptions
    } cases[] = {
        {0, 0, 0, 0, {31, 32, 32, 32, 32, 32, 32}},
        {0, 2, 1, 0, {45, 46, 46, 46, 46, 46, 46}},  // row 7: 31 + 14 once, 32 + 14 six times
        {0, 3, 2, 0, {53, 54, 54, 54, 54, 54, 54}},
        {1, 4, 0, 0, {55, 55, 55, 55, 55, 55, 55}},
        {1, 7, 0, 0, {55, 55, 55, 55, 55, 55, 55}},         // every first jewel course
        {1, 4, 1, 0, {57, 58, 58, 58, 58, 58, 58}},         // row 1
        {1, 9, 4, 0, {113, 114, 114, 114, 114, 114, 114}},  // row 29, the table's last
        {2, 10, 0, 1, {3, 3, 3, 3, 4, 4, 4}},
        {2, 10, 4, 0, {11, 11, 11, 11, 11, 11, 11}},  // box 4 races row 5
        {2, 10, 5, 0, {10, 10, 10, 10, 10, 10, 10}},  // box 5 races row 4
        {2, 10, 8, 0, {14, 14, 14, 15, 15, 16, 16}},
        {2, 10, 10, 1, {0, 0, 17, 18, 19, 20, 21}},
        {2, 10, 11, 0, {0, 0, 0, 0, 0, 0, 22}},
        {3, 11, 1, 0, {29, 29, 29, 29, 29, 29, 29}},
        {3, 11, 3, 1, {0, 0, 0, 0, 0, 0, 24}},
        {4, 12, 0, 0, {25, 25, 25, 25, 25, 25, 25}},
        {4, 12, 3, 1, {0, 0, 0, 0, 0, 0, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.group << "/" << c.course);
        const RaceRivalRow* row = AL_RaceRivalRowOf(c.mode, c.group, c.course);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->shuffle, c.shuffle);
        EXPECT_EQ(RivRowSorted(row), c.expected);
    }
    // Rows that do not exist: the multi-player race, groups and courses past
    // their mode's.
    const int32_t none[][3] = {{5, 0, 0},  {0, 4, 0},  {0, 0, 3},  {1, 3, 0},  {1, 4, 5}, {2, 10, 12},
                               {2, 11, 0}, {3, 11, 4}, {4, 11, 0}, {0, 0, -1}, {6, 0, 0}, {-1, 0, 0}};
    for (const auto& n : none) EXPECT_EQ(AL_RaceRivalRowOf(n[0], n[1], n[2]), nullptr) << n[0] << n[1] << n[2];
}

TEST_F(RivalsTest, TheChallengesEleventhBoxLeavesTheOuterSlotsEmptyInTheTablesOrder) {
    RaceMode = 2;
    RaceGroup = 10;
    RaceCourseIndex = 10;
    ASSERT_EQ(AL_BuildRaceRivals(), 1);
    // Not shuffled: slots 1 to 7 race 0, 21, 19, 17, 18, 20, 0; the table's
    // kind codes of 21, 19, 17, 18 and 20 are kept kinds 19, 14, 8, 11, 17.
    const uint8_t kinds[kRaceRivalSlots] = {0, 19, 14, 8, 11, 17, 0};
    for (int k = 0; k < kRaceRivalSlots; ++k) EXPECT_EQ(RaceRivalRecords[k].data.kind, kinds[k]) << "slot " << k + 1;
    // The dark course 3: slot 4 alone (description 24, kind 21).
    RaceMode = 3;
    RaceGroup = 11;
    RaceCourseIndex = 3;
    ASSERT_EQ(AL_BuildRaceRivals(), 1);
    for (int k = 0; k < kRaceRivalSlots; ++k)
        EXPECT_EQ(RaceRivalRecords[k].data.kind, k == 3 ? 21 : 0) << "slot " << k + 1;
    // The multi-player race builds none: the records stay as they were.
    RaceRivalRecords[2].data.kind = 9;
    RaceMode = 5;
    RaceGroup = 0;
    RaceCourseIndex = 0;
    EXPECT_EQ(AL_BuildRaceRivals(), 0);
    EXPECT_EQ(RaceRivalRecords[2].data.kind, 9);
}

TEST_F(RivalsTest, TheFirstBeginnerLeadIsBuiltFieldByField) {
    PomuSlot slot;
    std::memset(&slot, 0xAB, sizeof slot);
    AL_BuildRivalPomu(AL_RaceRivalDescription(31), &slot);
    const PomuData& d = slot.data;
    EXPECT_EQ(d.genes.applied, 1);
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.bodyColour, 0);
    EXPECT_EQ(d.texture, 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.memory[i], 0xFF) << "item " << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.name[i], 0) << "no name";
    EXPECT_EQ(d.axisA, 0.0f);
    EXPECT_EQ(d.axisB, -1.0f);
    EXPECT_EQ(d.alignment, 0.0f);
    EXPECT_EQ(d.evolution, 0.5f);
    // (80, 50, 50, 50, 50, 50, 1000) / 3, then the fifth and sixth = the
    // seventh.
    const uint16_t skills[7] = {26, 16, 16, 16, 333, 333, 333};
    for (int s = 0; s < 7; ++s) EXPECT_EQ(d.statPoints[s], skills[s]) << "skill " << s;
    // The rest of the 2,048 bytes is cleared.
    EXPECT_EQ(d.valid, 0);
    for (size_t i = 0; i < sizeof slot.rest; ++i) ASSERT_EQ(slot.rest[i], 0) << i;
    // Description 0 is all zero: a blank record, marked made, that makes no
    // creature.
    AL_BuildRivalPomu(AL_RaceRivalDescription(0), &slot);
    EXPECT_EQ(slot.data.kind, 0);
    EXPECT_EQ(slot.data.genes.applied, 1);
    EXPECT_EQ(AL_RaceRivalDescription(115), nullptr);
    EXPECT_EQ(AL_RaceRivalDescription(-1), nullptr);
}

TEST_F(RivalsTest, ANamedRivalTakesTheNameOfTheTextLanguagesTable) {
    // Description 7 is named 0 and its kind code 24 races kind 2 drawn as
    // the runner figure.
    PomuSlot slot{};
    for (int language : {0, 1, 4}) {
        SCOPED_TRACE(language);
        TextLanguage = int8_t(language);
        AL_BuildRivalPomu(AL_RaceRivalDescription(7), &slot);
        const uint8_t* want = language == 0 ? kRaceRivalNamesJ[0] : kRaceRivalNamesE[0];
        EXPECT_EQ(std::memcmp(slot.data.name, want, 8), 0);
        EXPECT_NE(slot.data.name[0], 0);
        EXPECT_EQ(slot.data.kind, 2);
        EXPECT_EQ(slot.data.displayForm, 2);
        // Skill mode 0, total 10,000: (10000 / 7 + trunc(r x 500)) / 3, from
        // 1428 / 3 = 476 to 1927 / 3 = 642.
        for (int s = 0; s < 7; ++s) {
            EXPECT_GE(slot.data.statPoints[s], 476);
            EXPECT_LE(slot.data.statPoints[s], 642);
        }
    }
    // The English names are letters: code = character - 32.
    EXPECT_EQ(kRaceRivalNamesE[0][0], 'P' - 32);
}

TEST_F(RivalsTest, KindCodesDrawTheirKinds) {
    struct Case {
        uint8_t code;
        std::set<int> kinds;
        int displayForm;  // -1: not looked at
    } cases[] = {
        {3, {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 0},
        {4, {5, 8, 11, 14, 17}, 0},
        {27, {6, 9, 12, 15, 18}, 0},
        {28, {7, 10, 13, 16, 19}, 0},
        {20, {20}, 0},
        {22, {22}, 0},
        {9, {9}, 0},
        {23, {2}, 3},
        {24, {2}, 2},
        {25, {2}, 1},
        {26, {2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        const RaceRivalDescription d = Described(c.code, 0, 0, 0, 0);
        std::set<int> seen, special;
        int children = 0;
        const int draws = 3000;
        for (int i = 0; i < draws; ++i) {
            PomuSlot slot{};
            AL_BuildRivalPomu(&d, &slot);
            seen.insert(slot.data.kind);
            EXPECT_EQ(slot.data.displayForm, c.displayForm);
            if (c.code == 23) special.insert(slot.data.specialModel);
            children += slot.data.kind == 2;
        }
        EXPECT_EQ(seen, c.kinds);
        if (c.code == 23) EXPECT_EQ(special, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        // Code 3 is a child with probability 0.2.
        if (c.code == 3) EXPECT_NEAR(double(children) / draws, 0.2, 0.03);
    }
}

TEST_F(RivalsTest, ColourCodesAndItemPatternsDrawFromTheirRanges) {
    struct Case {
        uint8_t c0, c1, items, second;
        std::set<int> body, texture, partValues;  // part values 255 = none
        double filled;                            // the share of parts not 255
    } cases[] = {
        {5, 6, 0, 0, {5}, {6}, {255}, 0.0},
        {11, 13, 0, 0, {1, 4, 7, 10, 13}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {255}, 0.0},
        {12, 14, 2, 0, {2, 5}, {10, 11, 12, 13, 14}, {0, 1, 2, 255}, 0.6},
        {13, 15, 3, 0, {3, 6}, {11, 12, 13, 14, 15}, {9, 10, 11, 255}, 0.6},
        {0, 0, 4, 0, {0}, {0}, {3, 4, 5, 255}, 0.6},
        {0, 0, 5, 0, {0}, {0}, {6, 7, 8, 255}, 0.6},
        {0, 0, 6, 0, {0}, {0}, {18, 19, 20, 255}, 0.6},
        {0, 0, 1, 0, {0}, {0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255}, 0.6},
        // The second pattern 6 overwrites with 18 to 20 seven times in ten:
        // filled 1 - 0.4 x 0.3.
        {0, 0, 3, 6, {0}, {0}, {9, 10, 11, 18, 19, 20, 255}, 0.88},
        // Pattern 0 and the second pattern 1: 0 to 14 seven times in ten.
        {0, 0, 0, 1, {0}, {0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.c0) << "/" << int(c.c1) << " items " << int(c.items) << "/"
                                        << int(c.second));
        const RaceRivalDescription d = Described(2, c.c0, c.c1, c.items, c.second);
        std::set<int> body, texture, parts;
        int filled = 0;
        const int draws = 2000;
        for (int i = 0; i < draws; ++i) {
            PomuSlot slot{};
            AL_BuildRivalPomu(&d, &slot);
            body.insert(slot.data.bodyColour);
            texture.insert(slot.data.texture);
            for (uint8_t p : slot.data.memory) {
                parts.insert(p);
                filled += p != 0xFF;
            }
        }
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(texture, c.texture);
        EXPECT_EQ(parts, c.partValues);
        EXPECT_NEAR(double(filled) / (8.0 * draws), c.filled, 0.03);
    }
    // Pattern 7: every part empty but the second, 18.
    const RaceRivalDescription seven = Described(2, 0, 0, 7, 0);
    PomuSlot slot{};
    AL_BuildRivalPomu(&seven, &slot);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(slot.data.memory[i], i == 1 ? 18 : 0xFF) << i;
}

TEST_F(RivalsTest, SkillsAndAxesAreCentresWithTheirSpreads) {
    RaceRivalDescription d = Described(2, 0, 0, 0, 0);
    d.skillMode = 1;
    for (int s = 0; s < 7; ++s) {
        d.skills[s][0] = int16_t(300 + 300 * s);
        d.skills[s][1] = 30;
    }
    d.axes[0][0] = 0.5f;
    d.axes[0][1] = 0.25f;
    d.evolution[0] = 0.9f;
    d.evolution[1] = 0.5f;
    bool clampedHigh = false, inside = false;
    for (int i = 0; i < 500; ++i) {
        PomuSlot slot{};
        AL_BuildRivalPomu(&d, &slot);
        const PomuData& p = slot.data;
        // (300 + 300 s +- 30) / 3 for the first four; the fifth and sixth
        // are the seventh's ((2100 +- 30) / 3: 690 to 710).
        for (int s = 0; s < 4; ++s) {
            EXPECT_GE(p.statPoints[s], (300 + 300 * s - 30) / 3);
            EXPECT_LE(p.statPoints[s], (300 + 300 * s + 30) / 3);
        }
        EXPECT_GE(p.statPoints[6], 690);
        EXPECT_LE(p.statPoints[6], 710);
        EXPECT_EQ(p.statPoints[4], p.statPoints[6]);
        EXPECT_EQ(p.statPoints[5], p.statPoints[6]);
        EXPECT_GE(p.axisA, 0.25f);
        EXPECT_LE(p.axisA, 0.75f);
        // 0.9 +- 0.5 clamped to 0..1.
        EXPECT_GE(p.evolution, 0.9f - 0.5f);
        EXPECT_LE(p.evolution, 1.0f);
        clampedHigh |= p.evolution == 1.0f;
        inside |= p.evolution < 1.0f;
    }
    EXPECT_TRUE(clampedHigh);
    EXPECT_TRUE(inside);
    // A skill mode other than 0 to 2 leaves the skills 0.
    d.skillMode = 3;
    d.skillTotal = 7000;
    PomuSlot slot{};
    AL_BuildRivalPomu(&d, &slot);
    for (int s = 0; s < 7; ++s) EXPECT_EQ(slot.data.statPoints[s], 0);
}

TEST_F(RivalsTest, AShuffledRowMovesItsLeadAndAKeptRowKeepsItsOrder) {
    // Beginner group 2 course 1: the lead (45, named) among six of 46 (no
    // name); its slot varies from build to build.
    RaceMode = 0;
    RaceGroup = 2;
    RaceCourseIndex = 1;
    std::set<int> leadSlots;
    for (int build = 0; build < 40; ++build) {
        ASSERT_EQ(AL_BuildRaceRivals(), 1);
        int named = 0, at = -1;
        for (int k = 0; k < kRaceRivalSlots; ++k)
            if (RaceRivalRecords[k].data.name[0] != 0) {
                ++named;
                at = k;
            }
        ASSERT_EQ(named, 1) << "45 once, 46 six times";
        leadSlots.insert(at);
    }
    EXPECT_GE(leadSlots.size(), 5u);
    // The challenge's first box is kept: 3, 4, 3, 4, 3, 4, 3 (kind codes 3:
    // a child or a form 5 to 19 each).
    RaceGroup = 10;
    RaceMode = 2;
    RaceCourseIndex = 0;
    for (int build = 0; build < 10; ++build) {
        ASSERT_EQ(AL_BuildRaceRivals(), 1);
        for (int k = 0; k < kRaceRivalSlots; ++k) {
            // 3 and 4 differ in their second colour code: 13 (one of 1-9)
            // alike; their first codes 11 and 12 draw from {1, 4, 7, 10, 13}
            // and {2, 5}.
            const int body = RaceRivalRecords[k].data.bodyColour;
            if (k % 2 == 0) EXPECT_TRUE(body % 3 == 1) << "slot " << k + 1 << " races 3";
            else EXPECT_TRUE(body == 2 || body == 5) << "slot " << k + 1 << " races 4";
        }
    }
}

// ---- The course pages' rules ----

TEST_F(RivalsTest, TheJewelListShowsGroupsEightAndNineOnlyWithFourOpenGroups) {
    // Group 8 comes with four of 4 to 7 open; group 9 then always follows,
    // since four of the five listed before it are open whatever 8 is.
    struct Case {
        int8_t progress[6];  // groups 4 to 9
        int32_t rows;
    } cases[] = {
        {{-1, -1, -1, -1, -1, -1}, 4},
        {{0, 0, 0, -1, 0, 0}, 4},  // three of 4-7 open: 8 and 9 open do not count
        {{0, 0, 0, 0, -1, -1}, 6},
        {{0, 2, 4, 1, 0, -1}, 6},
    };
    for (const Case& c : cases) {
        for (int g = 0; g < 6; ++g) AL_RaceRecord.raceBlock.progress[4 + g] = c.progress[g];
        EXPECT_EQ(AL_EntranceJewelGroupCount(), c.rows) << int(c.progress[0]) << int(c.progress[3]);
    }
}

TEST_F(RivalsTest, TheChallengeGridsBoxesTheirStatesAndMessages) {
    AL_RaceRecord.raceBlock.progress[10] = 6;
    EXPECT_EQ(AL_EntranceChallengeBoxes(10), 8);
    AL_RaceRecord.raceBlock.progress[10] = 7;
    EXPECT_EQ(AL_EntranceChallengeBoxes(10), 12);
    EXPECT_EQ(AL_EntranceChallengeBoxes(11), 4);
    EXPECT_EQ(AL_EntranceChallengeBoxes(12), 4);
    EXPECT_EQ(AL_EntranceChallengeBoxes(9), 0);
    // Progress 2, highest entered 2: boxes 0-2 won, 3 tried, 4 on locked;
    // entered 1: box 3 next.
    const int tried[6] = {0, 0, 0, 2, 3, 3};
    const int next[6] = {0, 0, 0, 1, 3, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(AL_EntranceChallengeBoxState(i, 2, 2), tried[i]) << i;
        EXPECT_EQ(AL_EntranceChallengeBoxState(i, 2, 1), next[i]) << i;
    }
    // A group not yet won: box 0 is the one after the progress, tried when
    // the highest entered + 1 is 0 as well, next otherwise.
    EXPECT_EQ(AL_EntranceChallengeBoxState(0, -1, -1), 2);
    EXPECT_EQ(AL_EntranceChallengeBoxState(0, -1, 0), 1);
    EXPECT_EQ(AL_EntranceChallengeBoxState(1, -1, 0), 3);
    const int group10[12] = {75, 64, 63, 69, 68, 67, 61, 60, 62, 65, 66, 72};
    for (int b = 0; b < 12; ++b) EXPECT_EQ(AL_EntranceChallengeBoxMessage(10, b), group10[b]);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(AL_EntranceChallengeBoxMessage(11, b), 76 + b);
        EXPECT_EQ(AL_EntranceChallengeBoxMessage(12, b), 80 + b);
    }
    EXPECT_EQ(AL_EntranceChallengeBoxMessage(11, 4), -1);
    EXPECT_EQ(AL_EntranceChallengeBoxMessage(10, 12), -1);
    EXPECT_EQ(AL_EntranceGroupMessage(0), 35);
    EXPECT_EQ(AL_EntranceGroupMessage(9), 44);
    EXPECT_EQ(AL_EntranceGroupMessage(10), -1);
}

TEST_F(RivalsTest, TheMultiListsRightColumnNeedsTheJewelModeEntered) {
    // Groups 5 and 8 entered.
    for (int g = 0; g < 13; ++g) AL_RaceRecord.raceBlock.entrance[6 + g] = 0xFF;
    AL_RaceRecord.raceBlock.entrance[6 + 5] = 0;
    AL_RaceRecord.raceBlock.entrance[6 + 8] = 2;
    int32_t groups[6] = {};
    AL_RaceRecord.raceBlock.entrance[1] = 2;  // open, never entered
    EXPECT_EQ(AL_EntranceMultiRightGroups(groups), 0);
    AL_RaceRecord.raceBlock.entrance[1] = 3;
    ASSERT_EQ(AL_EntranceMultiRightGroups(groups), 2);
    EXPECT_EQ(groups[0], 5);
    EXPECT_EQ(groups[1], 8);
}

}  // namespace
