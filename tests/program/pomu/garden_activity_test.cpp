// The entrance and the stadium over the sample tree, in process: the
// entrance's loader in its order with the texture lists of the text language
// (none of a language past 5), its lights, background colours, view, lamps,
// music, message file and the player's walk-in request; the other garden's
// save of the same identity cleared on the first frame; everything freed on
// leaving and the pause menu let open by the epilog. The stadium suspends
// player 0 out of view at (1000, -1000, 1000) and lets it run again when the
// area goes. After a race, no block of the race is live and player 0 runs
// again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_message.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_entrance/entrance.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_stadium/cave_pomubot.h"
#include "src/pomu/stg_stadium/stadium.h"
#include "src/sound/sound.h"
#include "tests/support/garden_area_entry.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"

namespace {

void ActivityTestNoEffect(int32_t) {}
int32_t g_activityPlayerFrames = 0;
void ActivityTestPlayerExec(Task*) { ++g_activityPlayerFrames; }
void ActivityTestPlayerDisplay(Task*) {}

class GardenActivityTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        AL_EffectPlayer = ActivityTestNoEffect;
        savedLanguage_ = TextLanguage;
    }
    void TearDown() override {
        gardenfile::LeaveGardenMode();
        unsetenv("KORVALE_GARDEN_AREA");
        unsetenv("KORVALE_RACE");
        TextLanguage = savedLanguage_;
        PauseForbidden = 0;
        SampleTreeScene::TearDown();
    }
    // A stored garden with one child of garden 1 at home in slot 0.
    static void PrepareGarden() {
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        gardenfile::PlaceHomeChild(0);
    }
    // Enters the area through the garden mode, with a player task of the
    // test's own (level 1) as player 0, and runs the area master's loader.
    bool Enter(int32_t area) {
        gardenfile::LeaveGardenMode();
        PrepareGarden();
        crt::srand(7);
        gardenfile::ResetGardenMode();
        setenv("KORVALE_GARDEN_AREA", std::to_string(area).c_str(), 1);
        player_ = gardenfile::InstallTestPlayer(ActivityTestPlayerExec, &playerWork_);
        if (player_ == nullptr) return false;
        player_->display = ActivityTestPlayerDisplay;
        PomuMainConstructor();
        gardenfile::PlaceGardenRecord(GardenSaveData);
        if (gardenfile::RunGardenModeToPlay() == nullptr) return false;
        if (AL_CurrentArea != area) return false;
        ResetSoundCallRecord();
        Frame();  // the loader
        return true;
    }
    static void Frame() {
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        SweepDeferredFree(0);
    }
    static std::vector<std::string> SlotOneLists() {
        std::vector<std::string> names;
        for (const AL_TexlistRecord& r : AL_TexlistSlots[1])
            if (r.list != nullptr) names.emplace_back(r.name);
        return names;
    }
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
    int8_t savedLanguage_ = 0;
};

TEST_F(GardenActivityTest, TheEntranceLoadsInItsOrderWithTheListsOfTheTextLanguage) {
    struct Case {
        int8_t language;
        std::vector<std::string> lists;
        const char* firstMessage;  // null: not checked
    };
    const std::vector<std::string> always = {"AL_ENTRANCE_OBJ", "AL_ENT_RIVAL_TEX", "AL_RACE_MAP_TEX"};
    auto with = [&](std::initializer_list<const char*> more) {
        std::vector<std::string> v = always;
        for (const char* m : more) v.emplace_back(m);
        return v;
    };
    const Case cases[] = {
        {0, with({"AL_TEX_ENT_COMMON_JP", "AL_ENT_CHAR_J_TEX", "AL_ENT_TITLE_J_TEX"}), "Entrance j"},
        {1, with({"AL_TEX_ENT_COMMON_EN", "AL_ENT_CHAR_E_TEX", "AL_ENT_TITLE_E_TEX"}), "Entrance e"},
        {5, with({"AL_TEX_ENT_COMMON_EN", "AL_ENT_CHAR_E_TEX", "AL_ENT_TITLE_E_TEX"}), "Entrance i"},
        {6, always, nullptr},
    };
    // The loader's steps: 1 to 6, the entrance's own up to the lamps, the
    // install (8), then the carried creature, the master's byte, the player,
    // the intro camera, the message file (9), the shade, the link slots, the
    // joy input and the other garden.
    const std::vector<int32_t> order = {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 8, 24, 25, 26, 27, 9, 28, 29, 30, 31};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        ASSERT_TRUE(Enter(kAreaRaceEntrance));
        ASSERT_NE(EntranceMasterTask, nullptr);
        EXPECT_EQ(std::vector<int32_t>(AL_ActivityLoadLog.steps, AL_ActivityLoadLog.steps + AL_ActivityLoadLog.count),
                  order);
        EXPECT_EQ(SlotOneLists(), c.lists);
        if (c.firstMessage != nullptr) {
            ASSERT_NE(AL_GetMessage(0), nullptr);
            EXPECT_STREQ(AL_GetMessage(0), c.firstMessage);
        }
        EXPECT_EQ(CurrentBgmName(), "c_btl_cv.adx");
        EXPECT_GE(SoundCallCount("PlayBgm"), 1);
        // Lights: A in 0, 2, 3 and B in 1.
        const float a[8] = {0.1f, -0.9f, -0.3f, 0.9f, 0.45f, 1.0f, 1.0f, 1.0f};
        const float b[8] = {0.3f, 0.1f, 1.0f, 0.5f, 0.0f, 0.4f, 0.6f, 0.5f};
        for (int slot = 0; slot < 4; ++slot) {
            const float* want = slot == 1 ? b : a;
            const StageLight& l = StageLights[slot];
            const float got[8] = {l.dir[0], l.dir[1], l.dir[2], l.diffuse, l.ambient, l.rgb[0], l.rgb[1], l.rgb[2]};
            for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << slot << " " << i;
        }
        // The background: the average of 0xBBBBFF, 0xFF3333FF and 0x3333FF
        // ((187 + 51 + 51) / 3 = 96 red and green, 255 blue).
        EXPECT_EQ(BackColorRed, 96);
        EXPECT_EQ(BackColorGreen, 96);
        EXPECT_EQ(BackColorBlue, 255);
        EXPECT_EQ(CameraBlocks[0].wantedFieldOfView, 0x2AAA);
        EXPECT_EQ(CameraBlocks[0].fieldOfViewStep, 0x4000);
        // The lamps' places.
        const float lamps[4][3] = {{-41, 24, -101.5f}, {-23, 24, -101.5f}, {23, 24, -101.5f}, {41, 24, -101.5f}};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(EntranceLampTasks[i], nullptr) << i;
            const VxVector& p = EntranceLampTasks[i]->objectWork->pos;
            EXPECT_EQ(p.x, lamps[i][0]);
            EXPECT_EQ(p.y, lamps[i][1]);
            EXPECT_EQ(p.z, lamps[i][2]);
        }
        EXPECT_EQ(EntranceMasterTask->objectWork->character, 16);
        // Player 0 asked for action 9 with argument 6, facing -0x4000.
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 9);
        EXPECT_NE(PlayerObjectWorks[0]->flags & 0x1000u, 0u);
        EXPECT_EQ(playerWork_.actionArgument, 6);
        EXPECT_EQ(PlayerObjectWorks[0]->ang.y, -0x4000);
        EXPECT_EQ(GardenMenuTextures.selectTexture, 3);
        EXPECT_EQ(GardenMenuTextures.parameterTexture, 2);
        EXPECT_EQ(GardenMenuTextures.entryPortTexture, 4);
    }
}

TEST_F(GardenActivityTest, TheEntrancesOtherGardenOfTheSameIdentityIsClearedAndItsLeaveFreesTheLoad) {
    TextLanguage = 1;
    const int32_t layersBefore = CameraGetTopLayer(0);
    ASSERT_TRUE(Enter(kAreaRaceEntrance));
    // The save file holds the current garden itself: read into the other
    // buffer, then cleared on the first frame and its slot unmounted.
    const int32_t other = AL_GardenSelector == 1 ? 0 : 1;
    EXPECT_EQ(EntranceOtherGardenPending, 1);
    EXPECT_EQ(CameraGetTopLayer(0), layersBefore + 1) << "the intro camera's layer";
    Frame();
    EXPECT_EQ(EntranceOtherGardenPending, 0);
    EXPECT_EQ(OtherGardenAvailable, 0);
    const auto* o = reinterpret_cast<const uint8_t*>(AL_GardenBuffer(other));
    size_t nonZero = 0;
    for (size_t i = 0; i < sizeof(GardenRecord); ++i) nonZero += o[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(AL_CardSlots[other].mounted, 0);
    EXPECT_EQ(PauseForbidden, 1);
    // Leaving while the walk-in still runs: the area's tasks go, the
    // destructor undoes the loader, the epilog lets the pause menu open.
    FreeObjectTasks();
    EXPECT_EQ(EntranceMasterTask, nullptr);
    EXPECT_TRUE(SlotOneLists().empty());
    EXPECT_EQ(AL_GetMessage(0), nullptr);
    EXPECT_EQ(CameraGetTopLayer(0), layersBefore);
    EXPECT_EQ(EntranceMenu, nullptr);
    ASSERT_NE(AL_CurrentModuleRow, nullptr);
    EXPECT_STREQ(AL_CurrentModuleRow->name, "PomuStgEntrance");
    AL_CurrentModuleRow->epilog();
    EXPECT_EQ(PauseForbidden, 0);
}

TEST_F(GardenActivityTest, TheStadiumSuspendsPlayer0OutOfViewUntilItGoes) {
    TextLanguage = 1;
    ASSERT_TRUE(Enter(kAreaStadium));
    ASSERT_NE(StadiumMasterTask, nullptr);
    const std::vector<int32_t> order = {1, 2, 3, 4, 5, 6, 40, 8, 41, 42, 9, 43};
    EXPECT_EQ(std::vector<int32_t>(AL_ActivityLoadLog.steps, AL_ActivityLoadLog.steps + AL_ActivityLoadLog.count),
              order);
    EXPECT_EQ(SlotOneLists(), (std::vector<std::string>{"AL_TEX_STADIUM_OBJ", "al_tex_cave_menu_en"}));
    EXPECT_EQ(CurrentBgmName(), "pomu_l_m.adx");
    ASSERT_NE(AL_GetMessage(0), nullptr);
    EXPECT_STREQ(AL_GetMessage(0), "Stadium e");
    // Suspended: no exec, no display; out of view.
    EXPECT_EQ(player_->exec, nullptr);
    EXPECT_EQ(player_->display, nullptr);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.x, 1000.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.y, -1000.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->pos.z, 1000.0f);
    g_activityPlayerFrames = 0;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(g_activityPlayerFrames, 0);
    // The guide and the garden camera's view.
    ASSERT_NE(CavePomubotTask, nullptr);
    EXPECT_EQ(CavePomubotTask->objectWork->pos.z, 3.0f);
    EXPECT_EQ(FixedCameraRecord.object.pos.z, 28.0f);
    EXPECT_EQ(FixedCameraRecord.object.pos.y, 5.0f);
    EXPECT_EQ(FixedCameraRecord.target.z, 0.0f);
    EXPECT_EQ(FixedCameraRecord.target.y, 5.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->ang.y, -0x4000);
    // The area goes: player 0 runs again.
    FreeObjectTasks();
    EXPECT_EQ(StadiumMasterTask, nullptr);
    EXPECT_TRUE(SlotOneLists().empty());
    EXPECT_EQ(player_->exec, ActivityTestPlayerExec);
    EXPECT_EQ(player_->display, ActivityTestPlayerDisplay);
    Frame();
    EXPECT_EQ(g_activityPlayerFrames, 1);
}

TEST_F(GardenActivityTest, AfterARaceNoBlockOfTheRaceIsLiveAndPlayer0RunsAgain) {
    setenv("KORVALE_RACE", "0,0,0", 1);
    ASSERT_TRUE(Enter(kAreaRace));
    ASSERT_NE(RaceMasterTask, nullptr);
    auto* state = reinterpret_cast<uint8_t*>(RaceMasterTask->userWork);
    ASSERT_NE(state, nullptr);
    const uint8_t* stateBlock = state - 4;  // the tag in front of the data
    EXPECT_TRUE(IsLiveGameBlock(stateBlock));
    EXPECT_EQ(player_->exec, nullptr) << "the race suspends player 0";
    int frames = 0;
    for (; frames < 20000 && ALR_RaceState() != kRaceStateDone; ++frames) Frame();
    ASSERT_EQ(ALR_RaceState(), kRaceStateDone);
    EXPECT_EQ(AL_NextArea, kAreaRaceEntrance);
    // The area's tasks go with the reload.
    FreeObjectTasks();
    EXPECT_EQ(RaceMasterTask, nullptr);
    EXPECT_EQ(GardenRaceManager, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(stateBlock));
    EXPECT_EQ(player_->exec, ActivityTestPlayerExec);
    g_activityPlayerFrames = 0;
    Frame();
    EXPECT_EQ(g_activityPlayerFrames, 1);
    // The entrance comes next and loads.
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    ASSERT_NE(mode, nullptr);
    mode->objectWork->action = kModeStart;
    for (int i = 0; i < 20 && mode->objectWork->action != kModePlay; ++i) PomuMainExecTask(mode);
    EXPECT_EQ(AL_CurrentArea, kAreaRaceEntrance);
    Frame();
    EXPECT_NE(EntranceMasterTask, nullptr);
}

}  // namespace
