// The bout's result and what it writes: the winner by knock-out (the right
// side when both fall in one frame) or by the whole parts of the health
// percentages on time, a missing fighter's draw, and the karate records of
// the players' creatures (counters stopping at 9,999, class wins on the
// course of the class, the promotion and its counter, best progress, both
// sides of a two-player bout). The opponent tables keep their sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "src/kernel/task.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"

namespace {

// A fighter of the test's own: a task with its ObjectWork and fighter record.
struct FakeFighter {
    Task task{};
    ObjectWork object{};
    KarateFighterWork work{};
    void Make(float health, float maxHealth, bool knockedOut) {
        task = Task{};
        object = ObjectWork{};
        work = KarateFighterWork{};
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
        work.health = health;
        work.maxHealth = maxHealth;
        if (knockedOut) object.flags = kKarateKnockedOut;
    }
};

class KarateResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = KarateMainWork{};
        KarateMain = &main_;
    }
    void TearDown() override { KarateMain = nullptr; }
    void Fighters(float leftHealth, float rightHealth, bool leftOut = false, bool rightOut = false,
                  float most = 1000.0f) {
        left_.Make(leftHealth, most, leftOut);
        right_.Make(rightHealth, most, rightOut);
        main_.fighter[0] = &left_.task;
        main_.fighter[1] = &right_.task;
        main_.health[0] = &left_.work.health;
        main_.health[1] = &right_.work.health;
    }
    KarateMainWork main_{};
    FakeFighter left_, right_;
};

TEST_F(KarateResultTest, TheWinnerByKnockOutOrByTheWholePercentages) {
    struct Case {
        const char* what;
        uint8_t phase;
        float left, right;
        bool leftOut, rightOut;
        int32_t compare;
        int8_t winner;
    };
    const Case cases[] = {
        // 429 / 1000 is 42.9 %, 421 / 1000 42.1 %: both 42.
        {"42.9 against 42.1 on time", kKarateBoutTimeUp, 429.0f, 421.0f, false, false, 2, kKarateDraw},
        {"50.0 against 49.9 on time", kKarateBoutTimeUp, 500.0f, 499.0f, false, false, 0, kKarateLeftWon},
        {"10 against 90 on time", kKarateBoutTimeUp, 100.0f, 900.0f, false, false, 1, kKarateRightWon},
        {"equal on time", kKarateBoutTimeUp, 1000.0f, 1000.0f, false, false, 2, kKarateDraw},
        {"the left knocked out", kKarateBoutKnockOut, 900.0f, 100.0f, true, false, 0, kKarateRightWon},
        {"the right knocked out", kKarateBoutKnockOut, 100.0f, 900.0f, false, true, 1, kKarateLeftWon},
        {"both knocked out in one frame", kKarateBoutKnockOut, 500.0f, 500.0f, true, true, 2, kKarateRightWon},
        // Another phase gives the phase value.
        {"before the first bout", 0, 500.0f, 500.0f, false, false, 2, 0},
        {"while the bout runs", kKarateBoutRunning, 500.0f, 100.0f, false, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fighters(c.left, c.right, c.leftOut, c.rightOut);
        main_.boutPhase = c.phase;
        EXPECT_EQ(KarateCompareHealth(), c.compare);
        EXPECT_EQ(KarateGetWinner(), c.winner);
    }
}

TEST_F(KarateResultTest, AMissingFighterIsADraw) {
    for (int missing = 0; missing < 2; ++missing) {
        for (uint8_t phase : {kKarateBoutKnockOut, kKarateBoutTimeUp}) {
            SCOPED_TRACE(missing * 10 + phase);
            Fighters(800.0f, 200.0f, false, true);
            main_.fighter[missing] = nullptr;
            main_.health[missing] = nullptr;
            main_.boutPhase = phase;
            EXPECT_EQ(KarateCompareHealth(), -1);
            EXPECT_EQ(KarateGetWinner(), kKarateDraw);
        }
    }
    KarateMain = nullptr;
    EXPECT_EQ(KarateCompareHealth(), -1);
}

uint16_t Read16(const PomuData& p, size_t offset) {
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, 2);
    return v;
}
void Write16(PomuData& p, size_t offset, uint16_t v) { std::memcpy(reinterpret_cast<uint8_t*>(&p) + offset, &v, 2); }
uint8_t& Byte(PomuData& p, size_t offset) { return reinterpret_cast<uint8_t*>(&p)[offset]; }

struct KarateRecord {
    uint8_t best, rank, classWins;
    uint16_t bouts, wins, losses, draws;
    bool operator==(const KarateRecord&) const = default;
};
void Put(PomuData& p, const KarateRecord& r) {
    Byte(p, kKarateBestProgressOffset) = r.best;
    Byte(p, kKarateClassOffset) = r.rank;
    Byte(p, kKarateClassWinsOffset) = r.classWins;
    Write16(p, kKarateBoutsOffset, r.bouts);
    Write16(p, kKarateWinsOffset, r.wins);
    Write16(p, kKarateLossesOffset, r.losses);
    Write16(p, kKarateDrawsOffset, r.draws);
}
KarateRecord Get(PomuData& p) {
    return {Byte(p, kKarateBestProgressOffset), Byte(p, kKarateClassOffset),  Byte(p, kKarateClassWinsOffset),
            Read16(p, kKarateBoutsOffset),      Read16(p, kKarateWinsOffset), Read16(p, kKarateLossesOffset),
            Read16(p, kKarateDrawsOffset)};
}
void PrintTo(const KarateRecord& r, std::ostream* os) {
    *os << "best " << int(r.best) << " class " << int(r.rank) << " classWins " << int(r.classWins) << " bouts "
        << r.bouts << " wins " << r.wins << " losses " << r.losses << " draws " << r.draws;
}

TEST_F(KarateResultTest, OnePlayerRecords) {
    struct Case {
        const char* what;
        int8_t winner;
        int8_t course, fightIndex;  // fightIndex as the bout's end left it
        uint8_t pomuClass;          // the copy taken at selection
        KarateRecord before, after;
    };
    const Case cases[] = {
        {"a draw counts only the bout and the draw",
         kKarateDraw,
         0,
         2,
         0,
         {3, 0, 2, 10, 5, 3, 2},
         {3, 0, 2, 11, 5, 3, 3}},
        {"a loss", kKarateRightWon, 1, 0, 1, {5, 1, 1, 10, 5, 3, 2}, {5, 1, 1, 11, 5, 4, 2}},
        {"a win on the class's course", kKarateLeftWon, 0, 1, 0, {0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 0}},
        {"the fifth class win raises the class",
         kKarateLeftWon,
         0,
         5,
         0,
         {4, 0, 4, 9, 9, 0, 0},
         {5, 1, 0, 10, 10, 0, 0}},
        {"class 3 to 4 keeps the counter at 5",
         kKarateLeftWon,
         3,
         2,
         3,
         {16, 3, 4, 20, 12, 5, 3},
         {17, 4, 5, 21, 13, 5, 3}},
        {"a win on another course counts no class win",
         kKarateLeftWon,
         1,
         3,
         0,
         {0, 0, 2, 3, 3, 0, 0},
         {8, 0, 2, 4, 4, 0, 0}},
        {"best progress stays when larger", kKarateLeftWon, 1, 3, 2, {14, 2, 0, 3, 3, 0, 0}, {14, 2, 0, 4, 4, 0, 0}},
        {"the counters stop at 9,999",
         kKarateLeftWon,
         2,
         4,
         1,
         {20, 1, 0, 9999, 9999, 9999, 9999},
         {20, 1, 0, 9999, 9999, 9999, 9999}},
        {"the loss counter stops at 9,999",
         kKarateRightWon,
         2,
         4,
         1,
         {20, 1, 0, 9998, 9999, 9999, 9999},
         {20, 1, 0, 9999, 9999, 9999, 9999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PomuData p{};
        Put(p, c.before);
        main_ = KarateMainWork{};
        main_.pomu[0] = &p;
        main_.winner = c.winner;
        main_.course = c.course;
        main_.fightIndex = c.fightIndex;
        main_.pomuClass = c.pomuClass;
        KarateRecordResult();
        EXPECT_EQ(Get(p), c.after);
    }
    // Without the creature's record nothing is written (and nothing read).
    main_ = KarateMainWork{};
    main_.winner = kKarateLeftWon;
    KarateRecordResult();
}

TEST_F(KarateResultTest, TwoPlayerBoutsCountBothSides) {
    struct Case {
        int8_t winner;
        KarateRecord left, right;
    };
    const Case cases[] = {
        {kKarateLeftWon, {0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 1, 0, 1, 0}},
        {kKarateRightWon, {0, 0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 1, 0, 0}},
        {kKarateDraw, {0, 0, 0, 1, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.winner));
        PomuData a{}, b{};
        main_ = KarateMainWork{};
        main_.twoPlayer = 1;
        main_.course = 0;
        main_.pomuClass = 0;
        main_.pomu[0] = &a;
        main_.pomu[1] = &b;
        main_.winner = c.winner;
        KarateRecordResult();
        // No class wins nor progress in a two-player bout.
        EXPECT_EQ(Get(a), c.left);
        EXPECT_EQ(Get(b), c.right);
    }
}

TEST(KarateTables, TheRowsOfTheTablesAsGiven) {
    // Rows 2 to 26: ability row r + 1, name r, template r + 1.
    for (int r = 2; r < kKarateOpponentRows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(KarateOpponentTable[r].abilityRow, r + 1);
        EXPECT_EQ(KarateOpponentTable[r].nameIndex, r);
        EXPECT_EQ(KarateOpponentTable[r].templateIndex, r + 1);
    }
    struct Special {
        int row, special, alternate;
    };
    const Special specials[] = {{5, -1, 22}, {6, 4, -1},   {8, -1, 23},  {9, 3, -1},   {10, 3, -1},
                                {11, 3, -1}, {12, -1, 24}, {13, -1, 25}, {14, -1, 26}, {15, 2, -1},
                                {16, 1, -1}, {18, 1, -1},  {19, 6, -1},  {2, -1, -1},  {21, -1, -1}};
    for (const Special& s : specials) {
        SCOPED_TRACE(s.row);
        EXPECT_EQ(KarateOpponentTable[s.row].special, s.special);
        EXPECT_EQ(KarateOpponentTable[s.row].alternate, s.alternate);
    }
    // A few ability rows and template bytes.
    const uint16_t row18[7] = {1250, 850, 1750, 1250, 1250, 1250, 1250};
    EXPECT_EQ(std::memcmp(KarateAbilityRows[18].values, row18, sizeof row18), 0);
    EXPECT_EQ(KarateAbilityRows[0].values[0], 0);
    EXPECT_EQ(KarateAbilityRows[27].values[6], 780);
    EXPECT_EQ(KarateOpponentTemplates[19][14], 0x12);
    EXPECT_EQ(KarateOpponentTemplates[19][18], 0xFF);
    EXPECT_EQ(KarateOpponentTemplates[7][11], 0x03);
    EXPECT_EQ(KarateOpponentTemplates[20][9], 0x0B);
    EXPECT_EQ(KarateOpponentTemplates[3][0], 0x02);
    // The fight's row.
    EXPECT_EQ(KarateOpponentRowFor(0, 0), 2);
    EXPECT_EQ(KarateOpponentRowFor(3, 4), 21);
}

}  // namespace
