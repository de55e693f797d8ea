// The kindergarten corridor over the sample tree ("MsgAlKinderCo" and the
// garden font): the player enters at the door its argument names, a door
// within 20 units in front of the player shows its name banner in the door's
// colour (one behind or too far never does), a press opens the door and asks
// the master for the room behind it 30 frames later, and the notice board
// shows messages 7 in its first window and 8 then 9 in its second, one press
// each, before the player walks on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_message.h"
#include "src/pomu/stg_kinder/kinder_corridor.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

class KinderCorridorTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        AL_MsgPadFolderSetting = 1;
        DemoMode = 0;
        savedPad_ = PadStates[0];
        PadStates[0] = PadState{};
        PadStates[0].support = input_bits::kConnected;
        UpdateMenuInput();
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
        slots_.Take(true, false);
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "KinderCorridorPlayer");
        ASSERT_NE(player_, nullptr);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        white_ = new screentest::SolidTexlist(0xFFFFFFFFu);
        savedList_ = KinderScreenTexlist;
        KinderScreenTexlist = *white_->list();
        KinderGlobals = {};
    }
    void TearDown() override {
        FreeAllTasks();
        KinderGlobals = {};
        KinderScreenTexlist = savedList_;
        delete white_;
        slots_.Restore();
        AL_MsgFontRelease();
        PadStates[0] = savedPad_;
        UpdateMenuInput();
        AL_MsgPadFolderSetting = -1;
        TextLanguage = savedLanguage_;
        PlayerInputEnabled = 0;
        PauseForbidden = 0;
        SweepDeferredFree(1);
        SampleTreeScene::TearDown();
    }
    // A corridor room made with the argument and set up by its first frame.
    Task* Enter(int32_t argument) {
        KinderGlobals.roomKind = kKinderRoomCorridor;
        KinderGlobals.roomArgument = argument;
        Task* room = CreateTaskWithWorks(kTaskWorkObject, 2, KinderCorridorExec, "KinderCorridorRoom");
        if (room != nullptr) room->exec(room);
        return room;
    }
    void Place(float x, float z, int32_t angle) {
        player_->objectWork->pos = VxVector{x, 0.0f, z};
        player_->objectWork->ang.y = angle;
    }
    // One frame of the room with player 0's presses.
    static void Step(Task* room, uint32_t pressed = 0) {
        PadStates[0].pressed = pressed;
        UpdateMenuInput();
        room->exec(room);
        PadStates[0].pressed = 0;
        UpdateMenuInput();
    }
    std::vector<uint8_t> Shoot(Task* room) {
        ClearFrame();
        room->display3(room);
        return Frame();
    }
    bool ShowsBanner(const std::vector<uint8_t>& f, uint32_t rgba) const {
        // The banner's left cap, left of where its text starts.
        return screentest::NearColor(Pixel(f, 44, 80) | 0xFF000000u, 0xFF000000u | rgba >> 8, 6);
    }
    // The colours of the last glyph of each text line inside the rectangle.
    std::vector<uint32_t> LastGlyphColours(const std::vector<uint8_t>& f, int x0, int y0, int x1, int y1) const {
        std::vector<uint32_t> out;
        auto lit = [&](int x, int y) { return (Pixel(f, x, y) & 0xFFFFFFu) != 0; };
        int y = y0;
        while (y <= y1) {
            bool any = false;
            for (int x = x0; x <= x1 && !any; ++x) any = lit(x, y);
            if (!any) {
                ++y;
                continue;
            }
            const int top = y;
            while (y <= y1) {
                bool row = false;
                for (int x = x0; x <= x1 && !row; ++x) row = lit(x, y);
                if (!row) break;
                ++y;
            }
            const int mid = (top + y - 1) / 2;
            int last = -1;
            for (int x = x0; x <= x1; ++x)
                if (lit(x, mid)) last = x;
            out.push_back(Pixel(f, last - 1, mid) | 0xFF000000u);
        }
        return out;
    }

    sampletest::PlayerSlotsAside slots_;
    Task* player_ = nullptr;
    screentest::SolidTexlist* white_ = nullptr;
    VxTexlist savedList_{};
    PadState savedPad_{};
    int8_t savedLanguage_ = 0;
};

// The entry table of the corridor, argument by argument.
TEST_F(KinderCorridorTest, ThePlayerEntersAtTheDoorItsArgumentNames) {
    struct Case {
        int32_t argument;
        float x, z;
        int32_t angle;
    } const cases[] = {
        {0, 0.0f, 0.0f, 16384},  {1, 77.0f, -9.0f, 49152},  {2, 78.0f, 17.0f, 0},      {3, 55.0f, 60.0f, 8192},
        {4, 0.0f, 80.0f, 16384}, {5, -55.0f, 60.0f, 24576}, {6, -78.0f, 17.0f, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Place(500.0f, 500.0f, 1234);
        PlayerInputEnabled = 0;
        PauseForbidden = 1;
        Task* room = Enter(c.argument);
        ASSERT_NE(room, nullptr);
        EXPECT_FLOAT_EQ(player_->objectWork->pos.x, c.x);
        EXPECT_FLOAT_EQ(player_->objectWork->pos.y, 0.0f);
        EXPECT_FLOAT_EQ(player_->objectWork->pos.z, c.z);
        EXPECT_EQ(player_->objectWork->ang.y, c.angle);
        EXPECT_EQ(PlayerInputEnabled, 1);
        EXPECT_EQ(PauseForbidden, 0);
        FreeTask(room);
        EXPECT_EQ(LandManagerTask, nullptr);
    }
}

// Door 4 at (-87, 15.3): the player 12 units east of it faces it at angle
// 0x8000 (local +x turned half a turn) and has it behind at angle 0.
TEST_F(KinderCorridorTest, ADoorInFrontShowsItsBannerOneBehindOrTooFarNever) {
    Task* room = Enter(0);
    ASSERT_NE(room, nullptr);
    struct Case {
        const char* name;
        float x;
        int32_t angle;
        bool shown;
    } const cases[] = {
        {"in front", -75.0f, 0x8000, true},
        {"behind", -75.0f, 0, false},
        {"in front, 21 away", -66.0f, 0x8000, false},
        {"in front again", -75.0f, 0x8000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.x, 15.3f, c.angle);
        // The banner grows 16 a frame to the text's width + 32; the name is
        // drawn once it has.
        Step(room);
        Step(room);
        EXPECT_FALSE(
            screentest::NearColor(Pixel(Shoot(room), 81, 80) | 0xFF000000u, fixture::GardenFontGlyphArgb('E'), 4));
        for (int i = 0; i < 40; ++i) Step(room);
        const std::vector<uint8_t> f = Shoot(room);
        EXPECT_EQ(ShowsBanner(f, 0xE017B1FFu), c.shown);
        // Its name, "E door 4", from (80, 68): the first glyph's block.
        EXPECT_EQ(screentest::NearColor(Pixel(f, 81, 80) | 0xFF000000u, fixture::GardenFontGlyphArgb('E'), 4), c.shown);
    }
}

// Each door, faced from 10 units east: a press opens it; 30 frames later the
// master is asked for the room behind it.
TEST_F(KinderCorridorTest, APressOpensTheDoorAndAsksForItsRoomThirtyFramesLater) {
    struct Case {
        float x, z;
        int32_t kind, argument;
    } const doors[] = {
        {0.0f, 88.3f, 6, 0},   {-57.0f, 67.6f, 4, 0}, {57.0f, 67.6f, 3, 0},
        {78.2f, -24.5f, 2, 0}, {-87.0f, 15.3f, 8, 0}, {0.0f, -24.0f, 0, 1},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        KinderGlobals = {};
        Task* room = Enter(0);
        ASSERT_NE(room, nullptr);
        Place(doors[i].x + 10.0f, doors[i].z, 0x8000);
        Step(room);
        Step(room, 0x04);
        const KinderCorridorWork* w = KinderCorridorOf(room);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(KinderDoorStateOf(w->doors[i]), kKinderDoorOpening);
        EXPECT_EQ(PlayerInputEnabled, 0);
        EXPECT_EQ(PauseForbidden, 1);
        for (int f = 1; f < 30; ++f) Step(room);
        EXPECT_EQ(KinderGlobals.flags & KINDER_CHANGE_REQUESTED, 0u) << "29 frames after the press";
        Step(room);
        EXPECT_NE(KinderGlobals.flags & KINDER_CHANGE_REQUESTED, 0u) << "30 frames after the press";
        EXPECT_EQ(KinderGlobals.requestedKind, doors[i].kind);
        EXPECT_EQ(KinderGlobals.requestedArgument, doors[i].argument);
        FreeTask(room);
    }
}

// The board at (85.6, 14.62), faced from 10 units west: message 7 in the first
// window, then 8 in the second, a press, 9, a press, and the player walks on.
// Each message ends in its own digit, whose glyph has a colour of its own.
TEST_F(KinderCorridorTest, TheNoticeBoardShowsMessagesSevenEightAndNine) {
    Task* room = Enter(0);
    ASSERT_NE(room, nullptr);
    Place(75.6f, 14.62f, 0);
    Step(room);
    Step(room, 0x02);
    EXPECT_EQ(PlayerInputEnabled, 0);
    for (int i = 0; i < 60; ++i) Step(room);
    const uint32_t seven = fixture::GardenFontGlyphArgb('7'), eight = fixture::GardenFontGlyphArgb('8');
    const uint32_t nine = fixture::GardenFontGlyphArgb('9');
    std::vector<uint8_t> f = Shoot(room);
    std::vector<uint32_t> first = LastGlyphColours(f, 160, 152, 479, 181);
    std::vector<uint32_t> second = LastGlyphColours(f, 160, 208, 491, 315);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(screentest::NearColor(first[0], seven, 4));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(screentest::NearColor(second[0], eight, 4));
    Step(room, 0x04);
    for (int i = 0; i < 60; ++i) Step(room);
    f = Shoot(room);
    second = LastGlyphColours(f, 160, 208, 491, 315);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(screentest::NearColor(second[0], eight, 4));
    EXPECT_TRUE(screentest::NearColor(second[1], nine, 4));
    EXPECT_EQ(PlayerInputEnabled, 0);
    Step(room, 0x04);
    Step(room);
    Step(room);
    EXPECT_EQ(PlayerInputEnabled, 1);
    f = Shoot(room);
    EXPECT_TRUE(LastGlyphColours(f, 160, 208, 491, 315).empty());
    EXPECT_EQ(KinderCorridorOf(room)->state, kKinderCoWalking);
}

}  // namespace
