// The beginner course page seen in off-screen frames once its items have
// slid in: each group row's plate in the mode's colour at (112, 168 + 40 x
// row), the course boxes beside it white up to the one after the group's
// progress and grey beyond; in the course-page states the row under the
// cursor turns yellow inside a frame of the mode's colour, and the box under
// the column cursor gets a white cursor frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/frontend/hud_windows.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"

namespace {

bool CoursePictureNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > tolerance) return false;
    return true;
}
uint32_t CoursePictureRgb(float r, float g, float b) {
    return uint32_t(r * 255.0f) << 16 | uint32_t(g * 255.0f) << 8 | uint32_t(b * 255.0f);
}

class EntranceCoursePictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        ALW_ClearAll();
        ResetGardenStandIns();
        ResetPlayerInput();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        AL_CurrentArea = AL_NextArea = kAreaRaceEntrance;
        GardenEntryKind = 0;
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        RaceBlock& b = AL_RaceRecord.raceBlock;
        b.entrance[0] = 3;
        for (int g = 0; g < 13; ++g) b.progress[g] = -1;
        // Group 0 has won its first course, group 2 two.
        b.progress[0] = 0;
        b.progress[2] = 1;
        EntranceMenuLists = {};
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        EntranceMenuLists = {};
        AL_CurrentArea = AL_NextArea = kAreaNone;
        ResetPlayerInput();
        ReleaseHudWindowTexts();
        SampleTreeScene::TearDown();
    }
};

TEST_F(EntranceCoursePictureTest, TheRowsAndBoxesShowTheGroupsProgressAndTheCursor) {
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    PlaceTestCamera(eye, look);
    AL_CreateEntranceMenu();
    ASSERT_NE(EntranceMenu, nullptr);
    Task* manager = EntranceMenu->managerTask;
    manager->exec = EmptyFunction;
    manager->objectWork->action = 16;
    AL_CreateEntranceCourseList(manager, 0);
    for (int i = 0; i < 160; ++i) ExecTaskLevel(2);
    const uint32_t plate = CoursePictureRgb(0.937f, 0.486f, 0.439f);
    const uint32_t white = 0xFFFFFFu, grey = CoursePictureRgb(0.706f, 0.706f, 0.706f);
    const uint32_t yellow = CoursePictureRgb(0.973f, 0.788f, 0.227f);
    auto at = [](const std::vector<uint8_t>& f, int x, int y) {
        return rendertest::PixelAt(f, 640, uint32_t(x), uint32_t(y));
    };
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_ENTRANCE_COURSE_PICTURE", {&frame});
    // Box k of a row lies at 208 + 22 + 29k.
    const int boxX[3] = {230, 259, 288};
    const int progress[4] = {0, -1, 1, -1};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const int y = 168 + 40 * r;
        EXPECT_TRUE(CoursePictureNear(at(frame, 112, y), plate, 12)) << std::hex << at(frame, 112, y);
        for (int k = 0; k < 3; ++k) {
            const uint32_t want = k <= progress[r] + 1 ? white : grey;
            EXPECT_TRUE(CoursePictureNear(at(frame, boxX[k], y), want, 12))
                << "box " << k << " " << std::hex << at(frame, boxX[k], y);
        }
        // Between the boxes the item's own plate, no highlight yet.
        EXPECT_TRUE(CoursePictureNear(at(frame, 275, y), plate, 12)) << std::hex << at(frame, 275, y);
        // Below the plate (within 3 pixels): nothing while no row is lit.
        EXPECT_TRUE(CoursePictureNear(at(frame, 112, y + 17), 0x000000u, 8)) << std::hex << at(frame, 112, y + 17);
    }
    // The course list's state with the cursor on row 1, column 1.
    manager->objectWork->action = 18;
    EntranceMenu->row = 1;
    EntranceMenu->column = 1;
    ExecTaskLevel(2);
    frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const int y = 168 + 40 * r;
        const bool lit = r == 1;
        EXPECT_TRUE(CoursePictureNear(at(frame, 112, y), lit ? yellow : plate, 12)) << std::hex << at(frame, 112, y);
        EXPECT_TRUE(CoursePictureNear(at(frame, 275, y), lit ? yellow : plate, 12)) << std::hex << at(frame, 275, y);
        // The highlight frame 3 pixels wide just below the 32-high plate.
        EXPECT_TRUE(CoursePictureNear(at(frame, 112, y + 17), lit ? plate : 0x000000u, 12))
            << std::hex << at(frame, 112, y + 17);
        // The cursor frame round box 1 (24 wide: its left side from 244 to
        // 247), only on the lit row; box 0's side is the item's plate.
        EXPECT_TRUE(CoursePictureNear(at(frame, 245, y), lit ? white : plate, 12)) << std::hex << at(frame, 245, y);
        EXPECT_TRUE(CoursePictureNear(at(frame, 216, y), lit ? yellow : plate, 12)) << std::hex << at(frame, 216, y);
    }
}

}  // namespace
