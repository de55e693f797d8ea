// The creature select menu over the sample tree, seen in off-screen frames:
// the select window's live creatures stand in their cells (32 pixels lower in
// the karate areas), the empty cells show the window behind them, and a tab
// change shows the other tab's creatures after its two frames.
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
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"

namespace {

// The window's body colour (opaque once it has faded in) and the cursor's.
constexpr uint32_t kSelectPictureBody = 0x203C78u;
constexpr uint32_t kSelectPictureCursor = 0xFFD200u;

bool SelectPictureNear(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > tolerance) return false;
    return true;
}

class PomuSelectPictureTest : public sampletest::SampleTreeScene {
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
        std::memset(AL_GardenBuffer(1), 0, kGardenSaveSize);
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        savedTextures_ = GardenMenuTextures;
        GardenMenuTextures = {};  // the plain window body
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        ResetPlayerInput();
        GardenMenuTextures = savedTextures_;
        ReleaseHudWindowTexts();  // the two-player button guide's labels
        SampleTreeScene::TearDown();
    }
    AL_GardenMenuTextureRecord savedTextures_{};
    static void Put(int n, uint8_t kind, uint8_t garden) {
        PomuData& d = AL_GardenBuffer(0)->slots[n].data;
        d.kind = kind;
        d.garden = garden;
        d.birthMark = 0xFF;
        d.genes.applied = 1;
    }
    static void Frame(uint32_t pressed = 0) {
        MenuPressed[0] = pressed;
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        ExecTaskLevel(4);
        MenuPressed[0] = 0;
    }
    // Pixels of the cell's upper half that are not the window's body.
    static int CellPixels(const std::vector<uint8_t>& frame, int cx, int cy) {
        int n = 0;
        for (int y = cy - 18; y <= cy + 4; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                if (!SelectPictureNear(rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y)), kSelectPictureBody,
                                       24))
                    ++n;
        return n;
    }
};

TEST_F(PomuSelectPictureTest, TheLiveCreaturesStandInTheirCells) {
    struct Case {
        int32_t area;
        int32_t lift;  // the cells' screen offset in the area
    };
    const Case cases[] = {{kAreaKarate, 32}, {kAreaRaceEntrance, 0}};
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        AL_CurrentArea = AL_NextArea = c.area;
        for (int i = 0; i < 5; ++i) Put(i, kPomuKindChild, 1);
        Put(8, kPomuKindChild, 2);
        AL_GetCurrentGarden()->flags = 0x10;
        PlaceTestCamera(eye, look);
        AL_OpenPomuSelectMenu(c.area == kAreaKarate ? kPomuSelectKarate : kPomuSelectRace);
        for (int i = 0; i < 120; ++i) Frame();
        ASSERT_EQ(PomuSelectState, kPomuSelectTakingInput);
        // The karate menu's select window stands at (184, 280), the race's at
        // (184, 288); cell r x 4 + c is 48 c - 72 across and 56 r - 28 down
        // from it.
        const int wx = 184, wy = c.area == kAreaKarate ? 280 : 288;
        auto cellX = [&](int cell) { return wx + 48 * (cell % 4) - 72; };
        auto cellY = [&](int cell) { return wy + 56 * (cell / 4) - 28 + c.lift; };
        std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_SELECT_PICTURE", {&frame});
        for (int cell = 0; cell < 8; ++cell) {
            SCOPED_TRACE(cell);
            const int n = CellPixels(frame, cellX(cell), cellY(cell));
            if (cell < 5) EXPECT_GT(n, 30);
            else EXPECT_EQ(n, 0);
        }
        // The cursor's frame around cell 0 (in the karate areas drawn in the
        // later pass), then around cell 1.
        auto cursorAt = [&](int cell) {
            const uint32_t p = rendertest::PixelAt(frame, 640, uint32_t(cellX(cell)), uint32_t(cellY(cell) - 24));
            return SelectPictureNear(p, kSelectPictureCursor, 24);
        };
        EXPECT_TRUE(cursorAt(0));
        EXPECT_FALSE(cursorAt(1));
        Frame(0x80);
        frame = ShootFromTestCamera(eye, look);
        EXPECT_FALSE(cursorAt(0));
        EXPECT_TRUE(cursorAt(1));
        Frame(0x40);
        // Tab 2 holds one creature: after the change's two frames it stands in
        // cell 0 alone.
        Frame(0x20000);
        Frame();
        frame = ShootFromTestCamera(eye, look);
        EXPECT_GT(CellPixels(frame, cellX(0), cellY(0)), 30);
        for (int cell = 1; cell < 8; ++cell) EXPECT_EQ(CellPixels(frame, cellX(cell), cellY(cell)), 0) << cell;
        FreeAllTasks();
        ASSERT_EQ(PomuSelectMenu, nullptr);
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    }
}

TEST_F(PomuSelectPictureTest, TheEntryPortAndTheParameterWindowShowTheChosenCreatureOnly) {
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    AL_CurrentArea = AL_NextArea = kAreaKarate;
    for (int i = 0; i < 5; ++i) Put(i, kPomuKindChild, 1);
    PlaceTestCamera(eye, look);
    // Pixels of the region around (x, y) that differ between two frames.
    auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int cx, int cy) {
        int n = 0;
        for (int y = cy - 20; y <= cy + 4; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                if (!SelectPictureNear(rendertest::PixelAt(a, 640, uint32_t(x), uint32_t(y)),
                                       rendertest::PixelAt(b, 640, uint32_t(x), uint32_t(y)), 24))
                    ++n;
        return n;
    };
    // Two players: player 0's port at (140, 114) shows its creature at
    // (x + 38, y + 32), 32 lower in karate.
    AL_OpenPomuSelectMenu(kPomuSelectTwoKarate);
    for (int i = 0; i < 120; ++i) Frame();
    const std::vector<uint8_t> empty = ShootFromTestCamera(eye, look);
    Frame(0x4);
    Frame();
    const std::vector<uint8_t> chosen = ShootFromTestCamera(eye, look);
    Frame(0x2);
    Frame();
    const std::vector<uint8_t> cleared = ShootFromTestCamera(eye, look);
    EXPECT_GT(changed(empty, chosen, 178, 178), 30);
    EXPECT_EQ(changed(empty, cleared, 178, 178), 0);
    FreeAllTasks();
    ASSERT_EQ(PomuSelectMenu, nullptr);
    // One player: the parameter window at (464, 248) shows the creature under
    // the cursor at (x + 76, y - 20) in karate, nothing on the button row.
    AL_OpenPomuSelectMenu(kPomuSelectKarate);
    for (int i = 0; i < 120; ++i) Frame();
    const std::vector<uint8_t> shown = ShootFromTestCamera(eye, look);
    Frame(0x20);
    Frame(0x20);
    Frame();
    ASSERT_EQ(PomuSelectMenu->row, 2);
    const std::vector<uint8_t> none = ShootFromTestCamera(eye, look);
    EXPECT_GT(changed(shown, none, 540, 228), 30);
    // Up from the button row: row 1 at column 3, an empty cell: still nothing.
    Frame(0x10);
    Frame();
    ASSERT_EQ(PomuSelectMenu->row, 1);
    const std::vector<uint8_t> emptyCell = ShootFromTestCamera(eye, look);
    EXPECT_EQ(changed(none, emptyCell, 540, 228), 0);
}

}  // namespace
