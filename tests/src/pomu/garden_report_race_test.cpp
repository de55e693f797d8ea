// The exit report's race selection: written with the race's results, it is
// the mode, group and course index the race ran and the serial of slot 0's
// creature (-1 without one); before any race's results it is "-".
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class GardenReportRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ran_ = AL_GardenRan;
        AL_GardenRan = 1;
        std::memcpy(savedNote_, AL_GardenRaceSelectionNote, sizeof savedNote_);
        std::memcpy(savedRacers_, RacerTable, sizeof savedRacers_);
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(RaceResults, 0, sizeof RaceResults);
        mode_ = RaceMode;
        group_ = RaceGroup;
        course_ = RaceCourseIndex;
    }
    void TearDown() override {
        AL_GardenRan = ran_;
        std::memcpy(AL_GardenRaceSelectionNote, savedNote_, sizeof savedNote_);
        std::memcpy(RacerTable, savedRacers_, sizeof savedRacers_);
        std::memset(RaceResults, 0, sizeof RaceResults);
        RaceMode = mode_;
        RaceGroup = group_;
        RaceCourseIndex = course_;
    }
    static std::string Selection() {
        GardenExitReport report{};
        EXPECT_TRUE(AL_GardenExitReport(&report));
        return report.raceSelection;
    }
    uint8_t ran_ = 0;
    char savedNote_[sizeof AL_GardenRaceSelectionNote] = {};
    RacerEntry savedRacers_[kRaceSlots] = {};
    int8_t mode_ = 0, group_ = 0, course_ = 0;
};

TEST_F(GardenReportRaceTest, TheSelectionIsWrittenWithTheResults) {
    AL_GardenRaceSelectionNote[0] = '\0';
    EXPECT_EQ(Selection(), "-");
    const std::unique_ptr<pomutest::Creature> own = pomutest::MakeCreature();
    own->data.serial = 4711;
    struct Case {
        int mode, group, course;
        bool racer;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, true, "0,0,0,4711"},
        {1, 7, 4, true, "1,7,4,4711"},
        {2, 10, 11, true, "2,10,11,4711"},
        // A race without slot 0's creature (the multi-player race's slot 0).
        {5, 3, 0, false, "5,3,0,-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RaceMode = int8_t(c.mode);
        RaceGroup = int8_t(c.group);
        RaceCourseIndex = int8_t(c.course);
        RacerTable[0].task = c.racer ? &own->task : nullptr;
        AL_NoteRaceResults();
        EXPECT_EQ(Selection(), c.text);
        // A later change of the globals does not touch the report.
        RaceMode = 4;
        EXPECT_EQ(Selection(), c.text);
    }
    RacerTable[0].task = nullptr;
}

}  // namespace
