// The exit report's decisions: every decision a creature makes is counted
// with the row that won it (0 when it wandered), and the report lists the
// count and each winning row with its count in row order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class GardenReportDecisionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        ALW_ClearAll();
        AL_ResetDecisionCounts();
        ran_ = AL_GardenRan;
        AL_GardenRan = 1;
    }
    void TearDown() override {
        AL_GardenRan = ran_;
        AL_ResetDecisionCounts();
        ALW_ClearAll();
    }
    static std::string Decisions() {
        GardenExitReport report{};
        EXPECT_TRUE(AL_GardenExitReport(&report));
        return report.decisions;
    }
    uint8_t ran_ = 0;
};

TEST_F(GardenReportDecisionsTest, ListsTheCountThenEachWinningRowInRowOrder) {
    struct Case {
        std::vector<int32_t> rows;
        const char* text;
    };
    const Case cases[] = {
        {{}, "0/-"},
        {{0}, "1/0:1"},
        {{14, 3, 0, 3, 26}, "5/0:1,3:2,14:1,26:1"},
        // A row outside 0-26 is a decision made that no row is counted for.
        {{27, -1, 1}, "3/1:1"},
    };
    for (const Case& c : cases) {
        AL_ResetDecisionCounts();
        for (int32_t row : c.rows) AL_NoteDecision(row);
        EXPECT_EQ(Decisions(), c.text);
    }
}

TEST_F(GardenReportDecisionsTest, EveryRowCountedTwiceFitsTheReport) {
    for (int32_t row = 0; row <= kIntentionRows; ++row) {
        AL_NoteDecision(row);
        AL_NoteDecision(row);
    }
    std::string expected = "54/";
    for (int32_t row = 0; row <= kIntentionRows; ++row) expected += (row == 0 ? "" : ",") + std::to_string(row) + ":2";
    EXPECT_EQ(Decisions(), expected);
}

// A creature with every drive, mood and skill at 0 and nothing around scores
// nothing above the threshold: each of its decisions wanders and counts for
// row 0.
TEST_F(GardenReportDecisionsTest, AWanderingDecisionCountsForRowZero) {
    auto c = pomutest::MakeCreature();
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    crt::srand(5);
    AL_DecideBehavior(&c->task);
    AL_DecideBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorWander);
    EXPECT_EQ(AL_GardenDecisions.made, 2u);
    EXPECT_EQ(AL_GardenDecisions.won[0], 2u);
    EXPECT_EQ(Decisions(), "2/0:2");
}

}  // namespace
