// The entrance menu seen in off-screen frames: once the mode list has come
// in, each open mode's row shows its plate in the mode's colour at its place
// (y 120 + 40 x row, from x 376 + 16 x row; the exit row at y 390), the row
// under the cursor has the yellow highlight frame round it, and the frame
// follows the cursor; the backdrop darkens the hall beside the rows and the
// message bar's band lies across y 413 to 445. With the sample's character
// list the row shows its mode's name cell over the plate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/vx_texlist.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_entrance_menu.h"

namespace {

bool EntPictureNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > tolerance) return false;
    return true;
}
// 0 to 1 channels as 0xRRGGBB, each x 255 truncated.
uint32_t EntPictureRgb(float r, float g, float b) {
    return uint32_t(r * 255.0f) << 16 | uint32_t(g * 255.0f) << 8 | uint32_t(b * 255.0f);
}

class EntranceMenuPictureTest : public sampletest::SampleTreeScene {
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
        // Modes 0, 1 and 2 open: three mode rows and the exit row.
        AL_RaceRecord.raceBlock.entrance[0] = 3;
        AL_RaceRecord.raceBlock.entrance[1] = 2;
        AL_RaceRecord.raceBlock.entrance[2] = 2;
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
    static void Frame(uint32_t pressed = 0) {
        MenuPressed[0] = pressed;
        ExecTaskLevel(2);
        MenuPressed[0] = 0;
    }
    static bool OpenToModeList() {
        AL_CreateEntranceMenu();
        for (int i = 0; i < 600 && AL_EntranceMenuState() != kEntMenuModeList; ++i) Frame();
        return AL_EntranceMenuState() == kEntMenuModeList;
    }
};

TEST_F(EntranceMenuPictureTest, TheModeRowsShowTheirPlatesAndTheHighlightFollowsTheCursor) {
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    PlaceTestCamera(eye, look);
    ASSERT_TRUE(OpenToModeList());
    ASSERT_EQ(EntranceMenu->exitRow, 3);
    // The row plates (220 x 32) centred 110 right of the row's x.
    struct Row {
        int row;
        int x, y;  // the plate's centre
        uint32_t rgb;
    };
    const Row rows[] = {
        {0, 376 + 110, 120, EntPictureRgb(0.937f, 0.486f, 0.439f)},
        {1, 392 + 110, 160, EntPictureRgb(0.745f, 0.376f, 1.0f)},
        {2, 408 + 110, 200, EntPictureRgb(0.302f, 0.780f, 0.878f)},
        {3, 424 + 110, 390, EntPictureRgb(0.706f, 0.706f, 0.706f)},
    };
    const uint32_t yellow = EntPictureRgb(0.973f, 0.788f, 0.227f);
    // The highlight frame shows 4 pixels round the plate: 18 above the centre.
    auto highlighted = [&](const std::vector<uint8_t>& frame, const Row& r) {
        return EntPictureNear(rendertest::PixelAt(frame, 640, uint32_t(r.x), uint32_t(r.y - 18)), yellow, 12);
    };
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_ENTRANCE_MENU_PICTURE", {&frame});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_TRUE(EntPictureNear(rendertest::PixelAt(frame, 640, uint32_t(r.x), uint32_t(r.y)), r.rgb, 12))
            << std::hex << rendertest::PixelAt(frame, 640, uint32_t(r.x), uint32_t(r.y));
        EXPECT_EQ(highlighted(frame, r), r.row == 0);
    }
    // Left of the rows the hall is black behind the backdrop; the bar's band
    // is near black too, and nothing of the rows is drawn there.
    EXPECT_TRUE(EntPictureNear(rendertest::PixelAt(frame, 640, 200, 160), 0x000000u, 8));
    EXPECT_TRUE(EntPictureNear(rendertest::PixelAt(frame, 640, 320, 430), 0x101010u, 8));
    // Down twice: the highlight is on row 2.
    Frame(0x20);
    Frame(0x20);
    ASSERT_EQ(EntranceMenu->row, 2);
    frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    for (const Row& r : rows) EXPECT_EQ(highlighted(frame, r), r.row == 2) << r.row;
}

TEST_F(EntranceMenuPictureTest, ARowShowsItsModesNameCellFromTheCharacterList) {
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    PlaceTestCamera(eye, look);
    // Lists and names the data refers to live below 4 GiB (static storage).
    static VxTexlist list{};
    static VxTexName names[kActivityTexlistEntries] = {};
    static char text[kActivityTexlistEntries][kActivityTexNameLength] = {};
    AL_ActivityLoadTexlist(&list, names, text, "AL_ENT_CHAR_E_TEX");
    ASSERT_EQ(list.count, 2u);
    EntranceMenuLists.characters = &list;
    ASSERT_TRUE(OpenToModeList());
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
    // The name (160 x 24) is centred on the plate: modes 0 and 2 show cells 0
    // and 2 of the list, the exit row cell 6.
    struct Probe {
        int x, y, cell;
    };
    const Probe probes[] = {{376 + 110, 120, 0}, {408 + 110, 200, 2}, {424 + 110, 390, 6}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.cell);
        const uint32_t want = fixture::SampleEntranceCellColour(2, p.cell) & 0xFFFFFFu;
        EXPECT_TRUE(EntPictureNear(rendertest::PixelAt(frame, 640, uint32_t(p.x), uint32_t(p.y)), want, 16))
            << std::hex << rendertest::PixelAt(frame, 640, uint32_t(p.x), uint32_t(p.y)) << " want " << want;
    }
    FreeAllTasks();
    AL_ReleaseTexlists(1);
}

}  // namespace
