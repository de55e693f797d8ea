// A creature's genes: the three grade schemes of a random block, birth from
// the genes (grades, life, personality, resting face, colour codes, owner mark
// and serial), the emotion start values, rebirth, the evolution grade boost
// and the mixing of two parents. Random draws are followed with a generator of
// the test's own (x = x * 214013 + 2531011, (x >> 16) & 0x7FFF).
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/crt.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/pomu_standins.h"

namespace {

// The test's own copy of the game generator.
struct AlGenesLcg {
    uint32_t x;
    int Next() {
        x = x * 214013u + 2531011u;
        return int((x >> 16) & 0x7FFF);
    }
    float R() { return float(Next()) / 32768.0f; }
    // 0 or 1: which allele a random pick takes.
    int Pick() { return int(R() * -1.99f) == 0 ? 0 : 1; }
};

PomuGenes RandomGenes(uint32_t seed) {
    crt::srand(seed);
    PomuGenes g;
    std::memset(&g, 0xAB, sizeof g);
    AL_GeneCreateRandom(&g);
    return g;
}

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

class GenesTest : public ::testing::Test {
protected:
    void SetUp() override { std::memset(GardenSaveData, 0, sizeof GardenSaveData); }
};

TEST_F(GenesTest, RandomBlocksFollowTheSchemeOfTheirFirstDraw) {
    int seen[3] = {};
    for (uint32_t k = 1; k <= 400; ++k) {
        const uint32_t seed = k * 2654435761u;  // seeds spread over the generator's words
        SCOPED_TRACE(seed);
        AlGenesLcg lcg{seed};
        const float r = lcg.R();
        const int scheme = r < 0.33f ? 0 : r < 0.66f ? 1 : 2;
        ++seen[scheme];
        const PomuGenes g = RandomGenes(seed);
        EXPECT_EQ(g.applied, 0);
        EXPECT_EQ(g.colourCode, 0);
        EXPECT_TRUE(AllZero(g.unused2, sizeof g.unused2));
        int sum = 0;
        std::set<int> firstFive;
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(g.grades[s][0], g.grades[s][1]) << "stat " << s;
            EXPECT_LE(g.grades[s][0], 5);
            sum += g.grades[s][0];
            if (s < 5) firstFive.insert(g.grades[s][0]);
            if (scheme == 0 && s >= 5) {
                EXPECT_EQ(g.grades[s][0], 0);
            }
            if (scheme == 1) {
                EXPECT_TRUE(g.grades[s][0] >= 1 && g.grades[s][0] <= 3);
            }
        }
        if (scheme == 0) {
            EXPECT_EQ(firstFive, (std::set<int>{0, 1, 2, 3, 4}));
        }
        if (scheme == 2) {
            EXPECT_EQ(sum, 14);
        }
        for (uint8_t a : g.life) EXPECT_LE(a, 9);
        for (auto& p : g.personality)
            for (uint8_t a : p) EXPECT_LE(a, 4);
        for (auto& p : g.traits)
            for (uint8_t a : p) EXPECT_LE(a, 5);
        EXPECT_TRUE(AllZero(g.axisA, 6));
        EXPECT_TRUE(AllZero(g.colour, 8));
    }
    for (int s = 0; s < 3; ++s) EXPECT_GT(seen[s], 50) << "scheme " << s;
}

TEST_F(GenesTest, LifeAllelesFollowTheDrawsAfterTheGrades) {
    // A seed whose first draw is in the middle scheme: eight grade draws follow,
    // then the two life alleles.
    for (uint32_t k = 1; k < 1000; ++k) {
        const uint32_t seed = k * 2654435761u;
        AlGenesLcg check{seed};
        const float r = check.R();
        if (r < 0.33f || r >= 0.66f) continue;
        for (int s = 0; s < 8; ++s) check.Next();
        const int life0 = int(check.R() * 9.9999f);
        const int life1 = int(check.R() * 9.9999f);
        const PomuGenes g = RandomGenes(seed);
        EXPECT_EQ(g.life[0], life0);
        EXPECT_EQ(g.life[1], life1);
        return;
    }
    FAIL() << "no seed in the middle scheme";
}

TEST_F(GenesTest, BirthTakesLifeGradesPersonalityAndTheGardenCounter) {
    const uint8_t mark[8] = {'O', 'W', 'N', 'E', 'R', '0', '0', '7'};
    std::memcpy(GardenSaveData + 4, mark, 8);
    GardenSaveData[28] = 0x41;  // birth counter 0x00010041
    GardenSaveData[30] = 0x01;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        PomuGenes g = RandomGenes(seed);
        PomuData d{};
        std::memset(d.pad196, 0x5A, sizeof d.pad196);
        d.statPoints[4] = 777;
        d.word152 = 5;
        AL_InitDataFromGenes(&g, &d);
        EXPECT_EQ(g.applied, 1);
        EXPECT_EQ(d.kind, kPomuKindChild);
        EXPECT_EQ(d.birthMark, 0xFF);
        EXPECT_EQ(0, std::memcmp(d.ownerMark, mark, 8));
        EXPECT_EQ(d.word152, 0);
        EXPECT_EQ(d.serial, int32_t(0x10041 + seed - 1));
        EXPECT_EQ(d.statPoints[4], 0);
        const int life = 3000 + 100 * std::max(g.life[0], g.life[1]);
        EXPECT_EQ(d.life, life);
        EXPECT_EQ(d.lowestLife, life);
        EXPECT_GE(d.life, 3000);
        EXPECT_LE(d.life, 3900);
        for (int s = 0; s < 8; ++s) {
            EXPECT_GE(d.statGrade[s], std::min(g.grades[s][0], g.grades[s][1]));
            EXPECT_LE(d.statGrade[s], std::max(g.grades[s][0], g.grades[s][1]));
        }
        for (int j = 0; j < 13; ++j) {
            const int v = d.emotion.personality[j];
            EXPECT_TRUE(v == -80 || v == -40 || v == 0 || v == 40 || v == 80) << v;
            EXPECT_TRUE(v / 40 + 2 == g.personality[j][0] || v / 40 + 2 == g.personality[j][1]);
        }
        for (int t = 0; t < 3; ++t)
            EXPECT_TRUE(d.emotion.traits[t] == g.traits[t][0] || d.emotion.traits[t] == g.traits[t][1]);
        EXPECT_EQ(d.axisA, 0.0f);
        EXPECT_EQ(d.alignment, 0.0f);
        EXPECT_EQ(d.pad196[0], 0x5A);  // bytes the genes do not own stay
    }
    EXPECT_EQ(GardenSaveData[28], 0x41 + 60);
}

TEST_F(GenesTest, RestingFaceFromThreePersonalityBytes) {
    struct Case {
        int p330, p331, p332;
    } cases[] = {
        {-80, 0, 0},                  // classes 0, 1, 1: index 12
        {80, 80, -80},                // classes 2, 2, 0: index 8
        {0, -80, 80},                 // index 19
        {-80, -80, -80}, {0, 0, 40},  // index 13
        {80, 80, 80},                 // index 26
        {-40, 80, 0},                 // index 16
        {40, -40, 80},                // index 22
    };
    const uint8_t eyes[27] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 4, 0, 0, 4, 10, 10, 10, 9, 0, 4, 0, 4, 4};
    const uint8_t mouths[27] = {0, 0, 4, 8, 0, 4, 0, 0, 3, 0, 1, 1, 0, 0, 0, 0, 3, 3, 0, 1, 1, 0, 4, 4, 3, 3, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p330 << " " << c.p331 << " " << c.p332);
        const int values[3] = {c.p330, c.p331, c.p332};
        int index = 0, weight = 1;
        for (int v : values) {
            index += weight * (v < -45 ? 0 : v < 45 ? 1 : 2);
            weight *= 3;
        }
        PomuGenes g{};
        for (int j = 0; j < 3; ++j) g.personality[j][0] = g.personality[j][1] = uint8_t(values[j] / 40 + 2);
        PomuData d{};
        crt::srand(5);
        AL_InitDataFromGenes(&g, &d);
        EXPECT_EQ(d.emotion.personality[0], c.p330);
        EXPECT_EQ(d.restEye, eyes[index]);
        EXPECT_EQ(d.restMouth, mouths[index]);
        if (c.p330 == -80 && c.p331 == 0 && c.p332 == 0) {
            EXPECT_EQ(d.restEye, 0);
            EXPECT_EQ(d.restMouth, 0);
        }
        if (c.p330 == 80 && c.p331 == 80 && c.p332 == -80) {
            EXPECT_EQ(d.restEye, 0);
            EXPECT_EQ(d.restMouth, 3);
        }
    }
}

TEST_F(GenesTest, ColourCodesSetTheColourPairsAtBirth) {
    struct Case {
        int code;
        int colour, flat, texture, shiny;
    } cases[] = {
        {1, 1, 1, 0, 0},  {13, 13, 1, 0, 0}, {14, 1, 0, 0, 0}, {26, 13, 0, 0, 0}, {27, 0, 0, 0, 1},
        {28, 1, 1, 0, 1}, {40, 13, 1, 0, 1}, {41, 1, 0, 0, 1}, {53, 13, 0, 0, 1}, {54, 0, 0, 1, 0},
        {60, 0, 0, 7, 0}, {68, 0, 0, 15, 0}, {69, 0, 0, 0, 0}, {200, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PomuGenes g{};
        g.colourCode = uint8_t(c.code);
        PomuData d{};
        crt::srand(9);
        AL_InitDataFromGenes(&g, &d);
        EXPECT_EQ(g.colourCode, 0);
        EXPECT_EQ(d.colourCode, c.code);
        EXPECT_EQ(g.colour[0], c.colour);
        EXPECT_EQ(g.colour[1], c.colour);
        EXPECT_EQ(g.texture[1], c.texture);
        EXPECT_EQ(d.bodyColour, c.colour);
        EXPECT_EQ(d.flatColour, c.flat);
        EXPECT_EQ(d.texture, c.texture);
        EXPECT_EQ(d.shiny, c.shiny);
    }
}

TEST_F(GenesTest, BodyColourTakesTheNonZeroAllele) {
    struct Case {
        uint8_t colour[2];
        uint8_t texture[2];
        uint8_t shiny[2];
        std::set<int> colours;
        int texture_;
        int shinyFlag;
    } cases[] = {
        {{0, 5}, {3, 0}, {0, 1}, {5}, 3, 1},
        {{4, 0}, {0, 0}, {0, 0}, {4}, 0, 0},
        {{2, 9}, {0, 0}, {1, 0}, {2, 9}, 0, 1},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            PomuGenes g{};
            std::memcpy(g.colour, c.colour, 2);
            std::memcpy(g.texture, c.texture, 2);
            std::memcpy(g.shiny, c.shiny, 2);
            PomuData d{};
            crt::srand(seed);
            AL_InitDataFromGenes(&g, &d);
            EXPECT_EQ(c.colours.count(d.bodyColour), 1u) << int(d.bodyColour);
            EXPECT_EQ(d.texture, c.texture_);
            EXPECT_EQ(d.shiny, c.shinyFlag);
        }
    }
}

TEST_F(GenesTest, EmotionStartValuesFollowTheDraws) {
    for (uint32_t seed : {1u, 77u, 4242u}) {
        AlGenesLcg lcg{seed};
        const int w324 = int(lcg.R() * 5000.0f);
        const int w328 = 3000 + int(lcg.R() * 6000.0f);
        PomuEmotionBlock e;
        std::memset(&e, 0x11, sizeof e);
        crt::srand(seed);
        AL_InitEmotionStart(&e);
        EXPECT_EQ(e.drives[8], w324);
        EXPECT_EQ(e.drives[9], 0);
        EXPECT_EQ(e.drives[10], w328);
        // Words 340 and 342 (10,000 = 0x2710) overlap the personality bytes.
        EXPECT_EQ(uint8_t(e.personality[10]), 0x10);
        EXPECT_EQ(uint8_t(e.personality[11]), 0x27);
        EXPECT_EQ(e.moods[0], 0x11);  // the moods are not start values
    }
}

TEST_F(GenesTest, RebirthResetsStatsLifeAndAxes) {
    struct Case {
        int kind;
        float alignment;
    } cases[] = {{2, 0.0f}, {5, 0.0f}, {6, 1.0f}, {7, -1.0f}, {8, 0.0f}, {24, 1.0f}, {25, -1.0f}, {22, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PomuGenes g{};
        g.life[0] = 2;
        g.life[1] = 6;
        PomuData d{};
        d.kind = uint8_t(c.kind);
        d.statPoints[0] = 4000;
        d.statPoints[1] = 6000;
        d.statPoints[2] = 39;
        d.statLevel[0] = 40;
        d.statProgress[0] = 55;
        d.life = 1234;
        d.age = 300;
        d.adultAge = 20;
        d.knowledge = -1;
        d.axisA = 0.5f;
        d.evolution = 1.1f;
        d.emotion.drives[0] = 0x1234;
        d.emotion.personality[0] = 80;
        d.emotion.personality[1] = -80;
        d.emotion.traits[0] = 3;
        d.emotion.traits[2] = 5;
        std::memset(d.memory, 7, sizeof d.memory);
        crt::srand(31);
        AL_RebirthData(&d, &g);
        EXPECT_EQ(d.statPoints[0], 400);
        EXPECT_EQ(d.statPoints[1], 500);
        EXPECT_EQ(d.statPoints[2], 3);
        EXPECT_EQ(d.statLevel[0], 1);
        EXPECT_EQ(d.statProgress[0], 0);
        EXPECT_EQ(d.life, 123 + 600 + 3000);
        EXPECT_EQ(d.lowestLife, d.life);
        EXPECT_EQ(d.age, 0);
        EXPECT_EQ(d.adultAge, 0);
        EXPECT_EQ(d.knowledge, 0);
        EXPECT_EQ(d.emotion.drives[0], 0x1200);
        EXPECT_EQ(d.alignment, c.alignment);
        float f188;
        std::memcpy(&f188, d.pad180 + 8, 4);
        EXPECT_EQ(f188, c.alignment);
        EXPECT_EQ(d.axisA, 0.0f);
        EXPECT_EQ(d.evolution, 0.0f);
        // The lived personality went into one allele of each pair: 80 -> 4, -80 -> 0.
        EXPECT_TRUE(g.personality[0][0] == 4 || g.personality[0][1] == 4);
        EXPECT_EQ(g.personality[1][0] + g.personality[1][1], 0);
        for (int j = 0; j < 13; ++j) EXPECT_EQ(d.emotion.personality[j] % 40, 0);
        EXPECT_EQ(d.emotion.traits[0], 3);
        EXPECT_EQ(d.emotion.traits[2], 5);
        for (uint8_t m : d.memory) EXPECT_TRUE(m == 7 || m == 0xFF);
    }
}

TEST_F(GenesTest, RebirthEmptiesMemoriesWithTheDrawsBelowThreeTenths) {
    // Draw order: 13 allele picks, then one draw per memory byte.
    const uint32_t seed = 12345;
    AlGenesLcg lcg{seed};
    for (int j = 0; j < 13; ++j) lcg.Next();
    bool expectEmpty[8];
    for (bool& e : expectEmpty) e = lcg.R() < 0.3f;
    PomuGenes g{};
    PomuData d{};
    std::memset(d.memory, 3, sizeof d.memory);
    crt::srand(seed);
    AL_RebirthData(&d, &g);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.memory[i], expectEmpty[i] ? 0xFF : 3) << i;
}

TEST_F(GenesTest, EvolutionRaisesTheKindsStatOnce) {
    struct Case {
        int kind;
        int stat;  // -1 none
    } cases[] = {{2, -1}, {4, -1}, {5, 4},  {7, 4},  {8, 0},  {10, 0}, {11, 1},  {13, 1},
                 {14, 2}, {16, 2}, {17, 3}, {19, 3}, {20, 4}, {22, 4}, {23, -1}, {25, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PomuGenes g{};
        PomuData d{};
        d.kind = uint8_t(c.kind);
        for (int s = 0; s < 8; ++s) {
            g.grades[s][0] = 1;
            g.grades[s][1] = 3;
            d.statGrade[s] = 3;
        }
        AL_RaiseGradeForKind(&d, &g);
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(d.statGrade[s], s == c.stat ? 4 : 3) << s;
            EXPECT_EQ(g.grades[s][0], 1);
            EXPECT_EQ(g.grades[s][1], s == c.stat ? 4 : 3);
        }
    }
}

TEST_F(GenesTest, GradeRaiseTakesTheFirstMatchingAlleleAndStopsAtFive) {
    struct Case {
        uint8_t pair[2];
        uint8_t grade;
        uint8_t after[2];
        uint8_t gradeAfter;
    } cases[] = {
        {{3, 3}, 3, {4, 3}, 4}, {{1, 3}, 3, {1, 4}, 4},
        {{2, 2}, 4, {2, 2}, 5},  // no allele equals the grade: only the grade rises
        {{5, 5}, 5, {5, 5}, 5}, {{5, 4}, 5, {5, 4}, 5},
    };
    for (const Case& c : cases) {
        PomuGenes g{};
        PomuData d{};
        std::memcpy(g.grades[2], c.pair, 2);
        d.statGrade[2] = c.grade;
        AL_RaiseGradeForStat(2, &g, &d);
        EXPECT_EQ(g.grades[2][0], c.after[0]);
        EXPECT_EQ(g.grades[2][1], c.after[1]);
        EXPECT_EQ(d.statGrade[2], c.gradeAfter);
    }
    PomuGenes g{};
    PomuData d{};
    AL_RaiseGradeForStat(8, &g, &d);  // no such stat: nothing changes
    AL_RaiseGradeForStat(-1, &g, &d);
    EXPECT_TRUE(AllZero(d.statGrade, 8));
}

TEST_F(GenesTest, MixTakesTheFirstAlleleFromAAndTheSecondFromB) {
    PomuGenes a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    auto* pa = reinterpret_cast<uint8_t*>(&a);
    auto* pb = reinterpret_cast<uint8_t*>(&b);
    for (size_t at = 92; at < 156; ++at) {
        pa[at] = uint8_t(at);        // A: 92..155
        pb[at] = uint8_t(at + 100);  // B: 192..255
    }
    pa[0] = pb[0] = 1;
    pa[1] = pb[1] = 40;
    pa[10] = pb[160] = 9;
    const uint32_t seed = 2024;
    AlGenesLcg lcg{seed};
    PomuGenes child;
    std::memset(&child, 0xEE, sizeof child);
    crt::srand(seed);
    AL_GeneMix(&a, &b, &child);
    const auto* pc = reinterpret_cast<const uint8_t*>(&child);
    int firstOfA = 0;
    for (size_t at = 92; at < 156; at += 2) {
        const int fromA = lcg.Pick();
        const int fromB = lcg.Pick();
        EXPECT_EQ(pc[at], pa[at + fromA]) << at;
        EXPECT_EQ(pc[at + 1], pb[at + fromB]) << at;
        firstOfA += fromA == 0;
    }
    EXPECT_GT(firstOfA, 0);
    EXPECT_LT(firstOfA, 32);
    EXPECT_TRUE(AllZero(pc, 92));  // applied flag, colour code and the rest cleared
    EXPECT_TRUE(AllZero(pc + 156, 8));
}

TEST_F(GenesTest, HandheldGradesAndTexture) {
    struct Case {
        uint8_t colour;
        int texture;
    } cases[] = {{0, 0}, {1, 1}, {11, 11}, {12, 0}, {255, 0}};
    for (const Case& c : cases) {
        PomuData received{};
        for (int s = 0; s < 8; ++s) received.statGrade[s] = uint8_t(s % 6);
        received.handheldColour = c.colour;
        PomuGenes g;
        std::memset(&g, 0x77, sizeof g);
        crt::srand(3);
        AL_GeneFromHandheldGrades(&received, &g);
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(g.grades[s][0], s % 6);
            EXPECT_EQ(g.grades[s][1], s % 6);
        }
        EXPECT_EQ(g.texture[0], c.texture);
        EXPECT_EQ(g.texture[1], c.texture);
        EXPECT_EQ(g.colour[0], 0);
        EXPECT_EQ(g.applied, 0);
        for (uint8_t a : g.life) EXPECT_LE(a, 9);

        uint8_t handheld[1024] = {};
        handheld[1] = 6;
        handheld[26] = c.colour;
        AL_GeneFromHandheldEgg(&g, handheld);
        EXPECT_EQ(g.texture[0], c.texture != 0 ? 6 : 0);
    }
}

}  // namespace
