// A creature's memory of each player character: liking, fear, absence and
// meetings, kept per character index of player 0.
#include "src/pomu/al_relation.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/player/player.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"
#include "support/pomu_behavior_scene.h"

namespace {

std::unique_ptr<pomutest::Creature> AlRelationNewCreature() { return pomutest::MakeCreature(); }
void SetPersonality(pomutest::Creature& c, int p332, int p341) {
    c.personality(332) = static_cast<int8_t>(p332);
    c.personality(341) = static_cast<int8_t>(p341);
}

class RelationTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerWorks[0] = nullptr; }
    void TearDown() override { PlayerWorks[0] = nullptr; }
    void Play(int8_t id) {
        player_ = PlayerWork{};
        player_.characterId = id;
        PlayerWorks[0] = &player_;
    }
    PlayerWork player_{};
};

TEST_F(RelationTest, PlayerZerosCharacterPicksTheRecordAndOthersFallBackToZero) {
    struct Case {
        int id;  // -1: no player 0
        int index;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {7, 0}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.id < 0) PlayerWorks[0] = nullptr;
        else Play(static_cast<int8_t>(c.id));
        EXPECT_EQ(AL_CurrentCharacterIndex(), c.index);
        auto cr = AlRelationNewCreature();
        AL_ChangeLiking(&cr->task, -7);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(cr->data.relations[i].liking, i == c.index ? -7 : 0) << i;
            EXPECT_EQ(cr->data.relations[i].meetings, i == c.index ? 1 : 0) << i;
        }
        EXPECT_EQ(AL_CurrentRelation(&cr->task), &cr->data.relations[c.index]);
    }
}

TEST_F(RelationTest, LikingStaysInItsRangeAndOnlyAPleasingActLowersFear) {
    struct Case {
        int liking, fear, p332, p341, delta;
        int wantLiking, wantFear;
    };
    // A pleasing act lowers the fear by (p332 + 300) x 10 / 300 + (p341 + 300) x 10 / 300:
    // 10 + 10 at personality 0, 13 + 6 at (100, -100), 6 + 6 at (-100, -100).
    const Case cases[] = {
        {95, 50, 0, 0, 10, 100, 30},      {-95, 50, 0, 0, -10, -100, 50}, {0, 100, 100, -100, 1, 1, 81},
        {0, 100, -100, -100, 60, 60, 88}, {0, 5, 0, 0, 1, 1, 0},          {0, 5, -100, -100, 100, 100, 0},
        {20, 200, 0, 0, -50, -30, 200},   {100, 0, 0, 0, 100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.liking << " " << c.fear << " " << c.delta);
        auto cr = AlRelationNewCreature();
        SetPersonality(*cr, c.p332, c.p341);
        cr->data.relations[0].liking = static_cast<int8_t>(c.liking);
        cr->data.relations[0].fear = static_cast<uint8_t>(c.fear);
        cr->data.relations[0].absence = 90;
        AL_ChangeLiking(&cr->task, c.delta);
        EXPECT_EQ(cr->data.relations[0].liking, c.wantLiking);
        EXPECT_EQ(cr->data.relations[0].fear, c.wantFear);
        // Every change of liking counts as a meeting.
        EXPECT_EQ(cr->data.relations[0].meetings, 1);
        EXPECT_EQ(cr->data.relations[0].absence, 60);
    }
}

TEST_F(RelationTest, FearRisesLessForHighPersonalitiesAndStopsAt200) {
    struct Case {
        int fear, p332, p341, amount, want;
    };
    const Case cases[] = {
        {0, 0, 0, 50, 100},      // 50 + 50
        {0, 100, 100, 50, 66},   // 200 x 50 / 300 = 33, twice
        {0, -100, 100, 10, 19},  // 400 x 10 / 300 = 13, 200 x 10 / 300 = 6
        {150, 0, 0, 50, 200},    // capped
        {10, 0, 0, -30, 0},      // never below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fear << " " << c.amount);
        auto cr = AlRelationNewCreature();
        SetPersonality(*cr, c.p332, c.p341);
        cr->data.relations[0].fear = static_cast<uint8_t>(c.fear);
        AL_AddFear(&cr->task, c.amount);
        EXPECT_EQ(cr->data.relations[0].fear, c.want);
        EXPECT_EQ(cr->data.relations[0].meetings, 0);  // fear alone is no meeting
        EXPECT_EQ(cr->data.relations[0].liking, 0);
    }
}

TEST_F(RelationTest, AMeetingCutsTheAbsenceToTwoThirdsAndCountsUpTo65535) {
    struct Case {
        int absence, meetings, wantAbsence, wantMeetings;
    };
    const Case cases[] = {{301, 0, 200, 1}, {1, 7, 0, 8}, {50000, 65534, 33332, 65535}, {2, 65535, 0, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.absence);
        Play(3);
        auto cr = AlRelationNewCreature();
        cr->data.relations[3].absence = static_cast<uint16_t>(c.absence);
        cr->data.relations[3].meetings = static_cast<uint16_t>(c.meetings);
        AL_MeetCharacter(&cr->task);
        EXPECT_EQ(cr->data.relations[3].absence, c.wantAbsence);
        EXPECT_EQ(cr->data.relations[3].meetings, c.wantMeetings);
        EXPECT_EQ(cr->data.relations[0].meetings, 0);
    }
}

TEST_F(RelationTest, ATaskWithoutARecordChangesNothing) {
    Task bare{};
    AL_ChangeLiking(&bare, 10);
    AL_AddFear(&bare, 10);
    AL_MeetCharacter(&bare);
    EXPECT_EQ(AL_CurrentRelation(&bare), nullptr);
    auto cr = AlRelationNewCreature();
    cr->work.data = nullptr;
    AL_ChangeLiking(&cr->task, 10);
    AL_AddFear(&cr->task, 10);
    EXPECT_EQ(cr->data.relations[0].liking, 0);
    EXPECT_EQ(cr->data.relations[0].fear, 0);
    AL_ChangeLiking(nullptr, 1);
}

}  // namespace
