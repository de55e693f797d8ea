// The going-out area over the sample tree, in process, headless, entered
// through the garden mode with a test player task: the loader's fourteen
// steps in order with the menu list of the text language, the player held
// and the pause menu shut; the top menu's cursor wraps, cancel goes to the
// back row and then back to the previous area; the goodbye row plays the
// goodbye music; two yes answers erase the sent creature's record and clear
// the link manager's pointer, any other answer returns to the dialogue's
// rows with the window closed; without a creature out the goodbye row is
// disabled and shows two warning pages; a pointer that is not a creature
// slot erases nothing; the destructor gives back what the loader took. The
// tiles move and wrap by the window's widened edges; the goodbye window
// opens to its size with its text window placed by the language; the
// parameter window's live creature is freed when it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/shell_state.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_odekake/odekake_area.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "src/pomu/stg_odekake/odekake_menu.h"
#include "src/pomu/stg_odekake/odekake_windows.h"
#include "src/sound/sound.h"
#include "tests/support/garden_area_entry.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_odekake.h"

namespace {

void OdkTestNoEffect(int32_t) {}
int32_t g_odkPlayerFrames = 0;
void OdkTestPlayerExec(Task*) { ++g_odkPlayerFrames; }

constexpr uint32_t kUp = 0x10, kDown = 0x20, kConfirm = 0x04, kCancel = 0x02;

class OdekakeAreaTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        AL_EffectPlayer = OdkTestNoEffect;
        ChoiceBoxEffectPlayer = OdkTestNoEffect;
        savedLanguage_ = TextLanguage;
        savedPad_ = PadStates[0];
        PadStates[0] = PadState{};
        PadStates[0].support = input_bits::kConnected;
        DemoMode = 0;
        savedInputEnabled_ = PlayerInputEnabled;
        PlayerInputEnabled = 1;
        UpdateMenuInput();
    }
    void TearDown() override {
        gardenfile::LeaveGardenMode();
        unsetenv("KORVALE_GARDEN_AREA");
        TextLanguage = savedLanguage_;
        PauseForbidden = 0;
        OdekakeTileWindowOverride[0] = OdekakeTileWindowOverride[1] = 0;
        PadStates[0] = savedPad_;
        UpdateMenuInput();
        PlayerInputEnabled = savedInputEnabled_;
        ReleaseHudWindowTexts();  // the tiles' button guide's labels
        SampleTreeScene::TearDown();
    }
    // A stored garden with two children of garden 1 at home in slots 0 and 1.
    static void PrepareGarden() {
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        for (int n = 0; n < 2; ++n) gardenfile::PlaceHomeChild(n);
    }
    // Enters area 12 through the garden mode with the test's player task,
    // runs the loader, and names creature slot 0 of the current garden as
    // sent out when `pomuOut`. The area the player came from is the hero
    // garden.
    bool Enter(bool pomuOut) {
        gardenfile::LeaveGardenMode();
        PrepareGarden();
        crt::srand(7);
        gardenfile::ResetGardenMode();
        setenv("KORVALE_GARDEN_AREA", "12", 1);
        player_ = gardenfile::InstallTestPlayer(OdkTestPlayerExec, &playerWork_);
        if (player_ == nullptr) return false;
        OdekakeEntered = 0;
        PomuMainConstructor();
        gardenfile::PlaceGardenRecord(GardenSaveData);
        if (gardenfile::RunGardenModeToPlay() == nullptr) return false;
        if (AL_CurrentArea != kAreaGoingOut) return false;
        warnUsersBefore_ = AL_MsgWarnUsers;
        fontUsersBefore_ = AL_MsgFontUsers;
        AL_PreviousArea = kAreaHeroGarden;
        ResetSoundCallRecord();
        Frame();  // the loader
        sent_ = pomuOut ? &AL_GetCurrentGarden()->slots[0].data : nullptr;
        AL_HandheldManagerSetSent(sent_);
        return true;
    }
    static void Frame() {
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // One frame with the buttons (and menu directions) pressed.
    static void Press(uint32_t bits) {
        PadStates[0].pressed = bits;
        PadStates[0].held = bits;
        UpdateMenuInput();
        Frame();
        PadStates[0].pressed = PadStates[0].held = 0;
        UpdateMenuInput();
    }
    static void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }
    // Frames until the menu is in the state and sub-state (false after
    // `limit` frames).
    static bool RunTo(int32_t state, int32_t sub, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            const OdekakeMenu* m = OdekakeMenuRecord;
            if (m != nullptr && m->state == state && m->subState == sub) return true;
            Frame();
        }
        return false;
    }
    // Waits until the warning window has shown its queue up to a wait (or
    // emptied it), then confirms.
    static void ConfirmPage() {
        Idle(60);
        Press(kConfirm);
    }
    // From the top menu's rows to the goodbye dialogue's rows.
    static bool ToGoodbyeRows() {
        if (!RunTo(kOdekakeTopMenu, 3)) return false;
        Press(kConfirm);
        return RunTo(kOdekakeGoodbye, 2);
    }
    // The dialogue up to its first box (rows -> pages 40, 41 -> box).
    static bool ToFirstBox() {
        Press(kConfirm);
        ConfirmPage();  // page 40's wait; page 41 ends the queue
        return RunTo(kOdekakeGoodbye, 5, 120) && ChoiceBoxes[0].open != 0;
    }
    static std::vector<std::string> SlotOneLists() {
        std::vector<std::string> names;
        for (const AL_TexlistRecord& r : AL_TexlistSlots[1])
            if (r.list != nullptr) names.emplace_back(r.name);
        return names;
    }
    static int CountTasksNamed(const char* name) {
        int n = 0;
        for (int level = 0; level < kTaskLevelCount - 2; ++level) {
            Task* head = TaskLevelHeads[level];
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return n;
    }
    static std::vector<Task*> Tiles() {
        std::vector<Task*> tiles;
        Task* head = TaskLevelHeads[3];
        if (head == nullptr) return tiles;
        Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, "BGExecutor") == 0) tiles.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
        return tiles;
    }
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
    PomuData* sent_ = nullptr;
    int8_t savedLanguage_ = 0;
    PadState savedPad_{};
    uint8_t savedInputEnabled_ = 0;
    int32_t warnUsersBefore_ = 0, fontUsersBefore_ = 0;
};

TEST_F(OdekakeAreaTest, TheLoaderRunsItsStepsWithTheListOfTheLanguageAndTheDestructorGivesAllBack) {
    struct Case {
        int8_t language;
        const char* list;
        const char* firstMessage;
    };
    const Case cases[] = {
        {0, "AL_TEX_ODEKAKE_MENU_JP", "Odekake j"},
        {1, "AL_TEX_ODEKAKE_MENU_EN", "Odekake e"},
        {5, "AL_TEX_ODEKAKE_MENU_EN", "Odekake i"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        ASSERT_TRUE(Enter(true));
        ASSERT_NE(OdekakeStageTask, nullptr);
        const std::vector<int32_t> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        EXPECT_EQ(std::vector<int32_t>(OdekakeLoaderLog.steps, OdekakeLoaderLog.steps + OdekakeLoaderLog.count), order);
        const std::vector<std::string> lists = SlotOneLists();
        EXPECT_NE(std::find(lists.begin(), lists.end(), c.list), lists.end());
        ASSERT_NE(AL_GetMessage(0), nullptr);
        EXPECT_STREQ(AL_GetMessage(0), c.firstMessage);
        EXPECT_EQ(CurrentBgmName(), "pomu_r_e.ADX");
        EXPECT_EQ(OdekakeEntered, 1);
        EXPECT_EQ(OdekakeStageTask->objectWork->character, 16);
        EXPECT_NE(OdekakeMenuRecord, nullptr);
        EXPECT_EQ(ChoiceBoxUsers, 1);
        EXPECT_NE(ChoiceBoxTask, nullptr);
        EXPECT_EQ(AL_MsgWarnUsers, warnUsersBefore_ + 1);
        EXPECT_EQ(AL_MsgFontUsers, fontUsersBefore_ + 1);
        EXPECT_NE(GardenMenuTextures.texlist, nullptr);
        EXPECT_EQ(GardenMenuTextures.selectTexture, 6);
        EXPECT_EQ(GardenMenuTextures.parameterTexture, 5);
        EXPECT_EQ(GardenMenuTextures.entryPortTexture, -1);
        // The player is held; the pause menu stays shut; it faces -0x4000.
        const int32_t played = g_odkPlayerFrames;
        PauseForbidden = 0;
        Idle(3);
        EXPECT_EQ(g_odkPlayerFrames, played);
        EXPECT_EQ(PauseForbidden, 1);
        EXPECT_EQ(PlayerObjectWorks[0]->ang.y, -0x4000);
        // Leaving: the area's tasks go, the destructor undoes the loader, the
        // epilog lets the pause menu open again.
        FreeObjectTasks();
        PomuStgOdekakeEpilog();
        EXPECT_EQ(OdekakeStageTask, nullptr);
        EXPECT_EQ(OdekakeMenuRecord, nullptr);
        EXPECT_EQ(ChoiceBoxUsers, 0);
        EXPECT_EQ(ChoiceBoxTask, nullptr);
        EXPECT_EQ(AL_MsgWarnUsers, warnUsersBefore_);
        EXPECT_EQ(AL_MsgFontUsers, fontUsersBefore_);
        EXPECT_TRUE(SlotOneLists().empty());
        EXPECT_EQ(AL_GetMessage(0), nullptr);
        EXPECT_EQ(PauseForbidden, 0);
        ExecTaskLevel(1);
        EXPECT_EQ(g_odkPlayerFrames, played + 1) << "the player runs again";
    }
}

TEST_F(OdekakeAreaTest, TheTopMenuWrapsAndCancelGoesToTheBackRowThenToThePreviousArea) {
    ASSERT_TRUE(Enter(true));
    ASSERT_TRUE(RunTo(kOdekakeTopMenu, 3));
    EXPECT_EQ(OdekakeRowEnabled[0], 1);
    EXPECT_EQ(OdekakeRowEnabled[1], 1);
    struct Step {
        uint32_t press;
        int32_t cursor;
    };
    const Step steps[] = {{kUp, 1}, {kUp, 0}, {kDown, 1}, {kDown, 0}, {kCancel, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        Press(s.press);
        EXPECT_EQ(OdekakeMenuRecord->cursor, s.cursor);
        EXPECT_EQ(AL_NextArea, kAreaGoingOut);
    }
    Press(kCancel);
    EXPECT_EQ(AL_NextArea, kAreaHeroGarden);
}

TEST_F(OdekakeAreaTest, TheGoodbyeRowPlaysTheGoodbyeMusicAndConfirmOnTheBackRowReturns) {
    ASSERT_TRUE(Enter(true));
    ASSERT_TRUE(ToGoodbyeRows());
    EXPECT_EQ(CurrentBgmName(), "pomu_g_iede.adx");
    // The dialogue's cursor stops at both ends.
    Press(kUp);
    EXPECT_EQ(OdekakeMenuRecord->cursor, 0);
    Press(kDown);
    Press(kDown);
    EXPECT_EQ(OdekakeMenuRecord->cursor, 1);
    // The back row: the menu music again, and the top menu after the widgets
    // have gone.
    Press(kConfirm);
    EXPECT_EQ(OdekakeMenuRecord->subState, 14);
    EXPECT_EQ(CurrentBgmName(), "pomu_r_e.ADX");
    ASSERT_TRUE(RunTo(kOdekakeTopMenu, 3));
    EXPECT_EQ(AL_NextArea, kAreaGoingOut);
    EXPECT_EQ(OdekakeMenuRecord->cursor, 0);
}

TEST_F(OdekakeAreaTest, TwoYesAnswersEraseTheSentCreatureAndReturnToThePreviousArea) {
    ASSERT_TRUE(Enter(true));
    uint8_t slotRest[2048 - sizeof(PomuData)];
    std::memcpy(slotRest, AL_GetCurrentGarden()->slots[0].rest, sizeof slotRest);
    const PomuData other = AL_GetCurrentGarden()->slots[1].data;
    ASSERT_TRUE(ToGoodbyeRows());
    ASSERT_TRUE(ToFirstBox());
    Press(kUp);
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    Press(kConfirm);  // yes: pages 42, 43, the second box
    ConfirmPage();
    ASSERT_TRUE(RunTo(kOdekakeGoodbye, 8, 120));
    Press(kUp);
    Press(kConfirm);  // yes: the five farewell pages 44 to 48
    ASSERT_TRUE(RunTo(kOdekakeGoodbye, 10, 5));
    // Four waits and the last page's wait: the fifth confirm ends them.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        ConfirmPage();
        EXPECT_EQ(AL_NextArea, kAreaGoingOut);
        EXPECT_NE(AL_HandheldManagerGetSlots(), nullptr);
    }
    ConfirmPage();
    Idle(2);
    EXPECT_EQ(AL_NextArea, kAreaHeroGarden);
    EXPECT_EQ(OdekakeMenuRecord->subState, 18);
    EXPECT_EQ(AL_MsgWarnRecords[0].open, 0);
    // The record's 1,244 bytes are zero; the rest of its slot and the other
    // creature stay; the link manager names nothing.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&AL_GetCurrentGarden()->slots[0].data);
    size_t nonZero = 0;
    for (size_t i = 0; i < 1244; ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(std::memcmp(AL_GetCurrentGarden()->slots[0].rest, slotRest, sizeof slotRest), 0);
    EXPECT_EQ(std::memcmp(&AL_GetCurrentGarden()->slots[1].data, &other, sizeof other), 0);
    EXPECT_EQ(AL_HandheldManagerGetSlots(), nullptr);
    EXPECT_EQ(AL_HandheldManagerRecord->sendRequest, 0);
}

TEST_F(OdekakeAreaTest, ANoOrThePresetAnswerReturnsToTheRowsWithTheWindowClosed) {
    struct Case {
        const char* name;
        bool firstYes;  // the first question answered yes
        bool up, down;  // pressed in that order before the confirm at the deciding box
    };
    const Case cases[] = {
        {"preset at the first", false, false, false},
        {"down (no) at the first", false, false, true},
        {"preset at the second", true, false, false},
        {"up, then down (no) at the second", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Enter(true));
        const PomuData before = *sent_;
        ASSERT_TRUE(ToGoodbyeRows());
        ASSERT_TRUE(ToFirstBox());
        if (c.firstYes) {
            Press(kUp);
            Press(kConfirm);
            ConfirmPage();
            ASSERT_TRUE(RunTo(kOdekakeGoodbye, 8, 120));
        }
        if (c.up) Press(kUp);
        if (c.down) Press(kDown);
        EXPECT_EQ(ChoiceBoxes[0].answer, 1);
        Press(kConfirm);
        Idle(1);
        EXPECT_EQ(OdekakeMenuRecord->state, kOdekakeGoodbye);
        EXPECT_EQ(OdekakeMenuRecord->subState, 2);
        EXPECT_EQ(AL_MsgWarnRecords[0].open, 0);
        EXPECT_EQ(std::memcmp(sent_, &before, sizeof before), 0);
        EXPECT_EQ(AL_HandheldManagerGetSlots(), sent_);
        EXPECT_EQ(AL_NextArea, kAreaGoingOut);
    }
}

TEST_F(OdekakeAreaTest, WithNoCreatureOutTheGoodbyeRowIsDisabledAndShowsTwoPages) {
    ASSERT_TRUE(Enter(false));
    ASSERT_TRUE(RunTo(kOdekakeTopMenu, 3));
    EXPECT_EQ(OdekakeRowEnabled[0], 0);
    Press(kConfirm);
    EXPECT_EQ(OdekakeMenuRecord->subState, 5);
    EXPECT_NE(AL_MsgWarnRecords[0].open, 0);
    // Page 7 waits for a confirm, page 8 for another; then the rows again.
    ConfirmPage();
    EXPECT_EQ(OdekakeMenuRecord->subState, 5);
    ConfirmPage();
    Idle(1);
    EXPECT_EQ(OdekakeMenuRecord->state, kOdekakeTopMenu);
    EXPECT_EQ(OdekakeMenuRecord->subState, 3);
    EXPECT_EQ(AL_MsgWarnRecords[0].open, 0);
    EXPECT_EQ(AL_NextArea, kAreaGoingOut);
}

TEST_F(OdekakeAreaTest, OnlyAPointerToTheStartOfAGardenCreatureSlotIsErased) {
    ASSERT_TRUE(Enter(false));
    GardenRecord* current = AL_GetCurrentGarden();
    GardenRecord* other = AL_GetOtherGarden();
    ASSERT_NE(other, nullptr);
    auto* inside = reinterpret_cast<PomuData*>(reinterpret_cast<uint8_t*>(&current->slots[2].data) + 4);
    PomuData loose{};
    loose.kind = kPomuKindChild;
    struct Case {
        const char* name;
        PomuData* data;
        bool erased;
    };
    other->slots[23].data.kind = kPomuKindChild;
    current->slots[3].data.kind = kPomuKindChild;
    const Case cases[] = {
        {"slot 3 of the current garden", &current->slots[3].data, true},
        {"slot 23 of the other garden", &other->slots[23].data, true},
        {"4 bytes into slot 2", inside, false},
        {"a record outside the gardens", &loose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current->slots[2].data.kind = kPomuKindChild;
        current->slots[2].data.garden = 1;
        const GardenRecord saved = *current;
        EXPECT_EQ(AL_OdekakeErasePomu(c.data), c.erased);
        if (c.erased) {
            EXPECT_EQ(c.data->kind, 0);
        } else {
            EXPECT_EQ(std::memcmp(current, &saved, sizeof saved), 0);
            EXPECT_EQ(loose.kind, kPomuKindChild);
        }
    }
}

TEST_F(OdekakeAreaTest, TheTilesMoveAndWrapByTheWidenedEdges) {
    ASSERT_TRUE(Enter(true));
    std::vector<Task*> tiles = Tiles();
    ASSERT_EQ(tiles.size(), 25u);
    // Five rings of five: the right links come back to a tile after five
    // steps and not before, and every left link is the way back.
    for (Task* t : tiles) {
        const OdekakeTile* a = OdekakeTileOf(t);
        ASSERT_NE(a->left, nullptr);
        ASSERT_NE(a->right, nullptr);
        EXPECT_EQ(OdekakeTileOf(a->left)->right, t);
        Task* r = t;
        int steps = 0;
        do {
            r = OdekakeTileOf(r)->right;
            ++steps;
        } while (r != t && steps < 10);
        EXPECT_EQ(steps, 5);
    }
    struct Case {
        int32_t width, height;
        float x, y;  // before the frame
        float wantX, wantY;
    };
    // The left edge -320 ((w / 640) / (h / 480) - 1): 0 at 640 x 480, -107
    // at 854 x 480; the bottom edge h. A tile past either re-enters 1,150
    // further on; else it moves (-0.4, +0.5).
    const Case cases[] = {
        {640, 480, 100.0f, 200.0f, 99.6f, 200.5f},    {640, 480, 0.2f, 200.0f, 1149.8f, 200.5f},
        {640, 480, 0.4f, 479.5f, 0.0f, 480.0f},       {640, 480, 50.0f, 479.6f, 49.6f, -669.9f},
        {854, 480, 0.2f, 100.0f, -0.2f, 100.5f},      {854, 480, -106.7f, 100.0f, 1042.9f, 100.5f},
        {854, 480, -106.5f, 100.0f, -106.9f, 100.5f},
    };
    OdekakeTile* tile = OdekakeTileOf(tiles[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        OdekakeTileWindowOverride[0] = c.width;
        OdekakeTileWindowOverride[1] = c.height;
        tile->x = c.x;
        tile->y = c.y;
        BGExecutor(tiles[0]);
        EXPECT_NEAR(tile->x, c.wantX, 1e-3f);
        EXPECT_NEAR(tile->y, c.wantY, 1e-3f);
    }
}

// Each tile draws its back picture (texture 4) and over it its front picture
// (texture 3) in its alpha: full in the top menu, faded out (0.05 a frame)
// once the dialogue has come. A point clear of the widgets and windows.
TEST_F(OdekakeAreaTest, TheTilesShowTheirFrontPictureInTheTopMenuAndTheirBackPictureInTheDialogue) {
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
            if (a - b > 12 || b - a > 12) return false;
        }
        return true;
    };
    const VxVector eye{0.0f, 0.0f, 0.0f}, look{0.0f, 0.0f, -1.0f};
    ASSERT_TRUE(Enter(true));
    ASSERT_TRUE(RunTo(kOdekakeTopMenu, 3));
    Idle(5);
    const std::vector<uint8_t> top = ShootFromTestCamera(eye, look);
    const uint32_t front = Pixel(top, 40, 420);
    EXPECT_TRUE(near(front, fixture::OdekakeTextureArgb(3))) << std::hex << front;
    Press(kConfirm);
    ASSERT_TRUE(RunTo(kOdekakeGoodbye, 2));
    Idle(25);
    const std::vector<uint8_t> dialogue = ShootFromTestCamera(eye, look);
    const uint32_t back = Pixel(dialogue, 40, 420);
    EXPECT_TRUE(near(back, fixture::OdekakeTextureArgb(4))) << std::hex << back;
}

TEST_F(OdekakeAreaTest, TheGoodbyeWindowOpensToItsSizeWithItsTextPlacedByTheLanguage) {
    struct Case {
        int8_t language;
        float x, y, width, height;  // the text window, from the window at (480, 248)
    };
    const Case cases[] = {
        {0, 480.0f - 96.0f, 248.0f + 35.0f, 198.0f, 88.0f},
        {1, 480.0f - 106.0f, 248.0f + 38.0f, 228.0f, 90.0f},
        {4, 480.0f - 106.0f, 248.0f + 38.0f, 228.0f, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        ASSERT_TRUE(Enter(true));
        ASSERT_TRUE(ToGoodbyeRows());
        ASSERT_NE(SayounaraWindowTask, nullptr);
        for (int i = 0; i < 200 && SayounaraWindowOf(SayounaraWindowTask)->state != kOdkWinIdle; ++i) Frame();
        const SayounaraWindowWork* w = SayounaraWindowOf(SayounaraWindowTask);
        ASSERT_EQ(w->state, kOdkWinIdle);
        EXPECT_EQ(w->height, 9);
        EXPECT_EQ(w->width, 204);
        EXPECT_FLOAT_EQ(w->alpha, 1.0f);
        EXPECT_EQ(w->window.x, c.x);
        EXPECT_EQ(w->window.y, c.y);
        EXPECT_EQ(w->window.width, c.width);
        EXPECT_EQ(w->window.height, c.height);
        EXPECT_EQ(AL_MsgFontColors[0], 0x000000FFu);
        EXPECT_GT(w->window.itemCount + w->window.lineCount, 0) << "message 39 was put";
    }
}

TEST_F(OdekakeAreaTest, TheParameterWindowsLiveCreatureIsFreedWhenItCloses) {
    ASSERT_TRUE(Enter(true));
    ASSERT_TRUE(ToGoodbyeRows());
    ASSERT_NE(OdekakeParamWindowTask, nullptr);
    const int creaturesBefore = CountTasksNamed("POMU");
    Idle(60);
    OdekakeParamWindowWork* w = OdekakeParamWindowOf(OdekakeParamWindowTask);
    ASSERT_NE(w->pomu, nullptr);
    EXPECT_EQ(CountTasksNamed("POMU"), creaturesBefore + 1);
    EXPECT_NE(w->data, sent_) << "a private copy";
    Press(kDown);
    Press(kConfirm);  // the back row: everything closes
    for (int i = 0; i < 300 && OdekakeParamWindowTask != nullptr; ++i) {
        Frame();
        if (OdekakeParamWindowTask != nullptr && OdekakeParamWindowOf(OdekakeParamWindowTask)->alpha <= 0.0f &&
            OdekakeParamWindowOf(OdekakeParamWindowTask)->state >= kOdkWinNarrow) {
            EXPECT_EQ(OdekakeParamWindowOf(OdekakeParamWindowTask)->pomu, nullptr);
        }
    }
    EXPECT_EQ(OdekakeParamWindowTask, nullptr);
    EXPECT_EQ(CountTasksNamed("POMU"), creaturesBefore);
}

}  // namespace
