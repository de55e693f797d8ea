// Stage 4's module over the sample tree: the init and free steps in their
// order; one-player play (the music at once, no music starter, 3,000 drops
// for the player, the hook slots 0 and 9, the object-light manager, the
// sorted land's point lights and the visibility map) and two-player play
// (300 drops each, the starter's music at the countdown's counters (1, 10)
// and stopped before them); the free that sets the fog off, frees both rains
// and empties the hooks; 3,000 frames; the ambient loop renewed each frame
// and gone ten frames after the mode task stops; the background's deep-area
// bits, counter and turns; the visibility map read with the fourteen-row
// table as its bound; the 83-row object list, the six-row effect table and
// the lights; the refusal without the land table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/jungle_props.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/stg04.h"
#include "src/stg03/stg04_data.h"
#include "src/stg03/stg04_fixtures.h"
#include "src/stg03/stg04_rain.h"
#include "src/stg03/swinging_vines.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage4.h"
#include "tools/fixture/sample_stage_files.h"

namespace {

// The tasks named `name` on a level of the task ring.
int Stg04TasksNamed(int level, const char* name) {
    int n = 0;
    const Task* first = TaskLevelHeads[level];
    if (first == nullptr) return 0;
    const Task* t = first;
    do {
        if (t->name != nullptr && std::string(t->name) == name) ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

// The used sound channels playing `effect` for `owner`.
int Stg04Playing(int32_t effect, const void* owner) {
    int n = 0;
    for (const SoundChannel& ch : SoundChannels)
        if ((ch.state & kChannelUsed) != 0 && ch.effect == effect && ch.owner == SoundOwnerKey(owner)) ++n;
    return n;
}

// The frame's names of the init's steps 0 to 18 (0 the music starter) and of
// the free's steps 1 to 10.
const char* const kStg04InitNames[19] = {
    "Music starter", "Land",     "Texture lists", "Placement",   "Cameras",       "Particles",    "Lights",
    "Music",         "Paths",    "Background",    "Death zones", "Stage motions", "Object hooks", "Fog",
    "Object lights", "Messages", "Smoke",         "Stage hooks", "Sound bank",
};

class Stg04ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        LandFreeVisibilityMap();
        FirstStageModuleScene::TearDown();
    }
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(4, &Stg04Mode, twoPlayer); }
    void RewriteDataModule(const fixture::Stage4Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage4, leave);
    }
};

// ---- The steps

// One-player play: the init says steps 0 to 18 in order (the starter's step
// makes no task), the free steps 1 to 10. While the stage runs: the music
// faded in and set, the sorted land's point lights, the visibility map, the
// fog off, the object-light manager, the splash textures, player 0's rain of
// 3,000 drops and none for the absent player 1, hook slots 0 and 9 alone.
TEST_F(Stg04ModuleTest, OnePlayerInitAndFreeRunTheirStepsInOrder) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg04", "init", kStg04InitNames, 0, 18);
    EXPECT_EQ(Stg04TasksNamed(0, "BgmStart"), 0);
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage4Music);
    EXPECT_EQ(LandHeightLights, 1);
    EXPECT_TRUE(LandVisibilityMapLoaded());
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_NE(ObjLightManagerTask, nullptr);
    ASSERT_NE(Stg04RainTasks[0], nullptr);
    EXPECT_EQ(Stg04RainTasks[1], nullptr);
    EXPECT_EQ(RainWorkOf(Stg04RainTasks[0])->dropsPerLayer, 600);
    EXPECT_EQ(Stg04TasksNamed(1, "AmeExec"), 1);
    EXPECT_NE(RainTexlist, nullptr) << "the streak from the stage data";
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == 0 || slot == 9) EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
        else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
    }

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    stagetest::ExpectStepsSaidInOrder("stg04", false);
    EXPECT_EQ(Stg04RainTasks[0], nullptr);
    EXPECT_EQ(Stg04TasksNamed(1, "AmeExec"), 0);
    EXPECT_EQ(ObjLightManagerTask, nullptr);
    EXPECT_FALSE(LandVisibilityMapLoaded()) << "the free releases the map";
    EXPECT_EQ(vxFogSettings.enable, 0);
    EXPECT_EQ(RainTexlist, nullptr);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
}

// Two-player play: the starter "BgmStart" (level 0), no music at the init,
// 300 drops for each player; the free frees both rains.
TEST_F(Stg04ModuleTest, TwoPlayerPlayGivesEachPlayerSmallerRainAndAStarter) {
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(Stg04TasksNamed(0, "BgmStart"), 1);
    EXPECT_EQ(SoundCallCount("SetBgm"), 0);
    EXPECT_EQ(SoundCallCount("RequestBgm"), 0);
    ASSERT_NE(Stg04RainTasks[0], nullptr);
    ASSERT_NE(Stg04RainTasks[1], nullptr);
    EXPECT_EQ(RainWorkOf(Stg04RainTasks[0])->dropsPerLayer, 60);
    EXPECT_EQ(RainWorkOf(Stg04RainTasks[1])->dropsPerLayer, 60);
    EXPECT_EQ(Stg04RainTasks[0]->objectWork->character, 0);
    EXPECT_EQ(Stg04RainTasks[1]->objectWork->character, 1);
    EndStage();
    EXPECT_EQ(Stg04RainTasks[0], nullptr);
    EXPECT_EQ(Stg04RainTasks[1], nullptr);
    EXPECT_EQ(Stg04TasksNamed(1, "AmeExec"), 0);
}

// The starter, in play with both players in the start pose: the music fades
// in with the stage's stream at the counters (1, 10); before them it is
// stopped; after them, or outside the pose or play, nothing is asked.
TEST_F(Stg04ModuleTest, TheStarterStartsTheMusicAtTheCountersOneAndTen) {
    ObjectWork a{}, b{};
    ObjectWork* saved[2] = {PlayerObjectWorks[0], PlayerObjectWorks[1]};
    PlayerObjectWorks[0] = &a;
    PlayerObjectWorks[1] = &b;
    struct Case {
        int16_t sequence;
        uint8_t actionB;
        int32_t c1, c2;
        int stops, requests;
    };
    const Case cases[] = {
        {16, 54, -1, 0, 1, 0}, {16, 54, 0, 200, 1, 0}, {16, 54, 1, 9, 1, 0}, {16, 54, 1, 10, 0, 1},
        {16, 54, 1, 11, 0, 0}, {16, 54, 2, 0, 0, 0},   {16, 12, 0, 5, 0, 0}, {15, 54, 1, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " " << int(c.actionB) << " " << c.c1 << " " << c.c2);
        SequenceState = c.sequence;
        a.action = 54;
        b.action = c.actionB;
        PoseEffect2PPhase = c.c1;
        PoseEffect2PFrame = c.c2;
        ResetSoundCallRecord();
        Stg04BgmStart(nullptr);
        EXPECT_EQ(SoundCallCount("StopBgm"), c.stops);
        EXPECT_EQ(SoundCallCount("RequestBgm"), c.requests);
        EXPECT_EQ(SoundCallCount("FadeInBgm"), c.requests);
        if (c.requests > 0) EXPECT_EQ(CurrentBgmName(), fixture::kStage4Music);
    }
    PlayerObjectWorks[0] = saved[0];
    PlayerObjectWorks[1] = saved[1];
    PoseEffect2PPhase = -1;
    PoseEffect2PFrame = 0;
}

// 3,000 frames: the rain stays, hook slots 0 and 9 alone, the ambient loop
// (0x5, owned by the mode task) playing throughout; after the mode task
// stops running it is gone within ten frames.
TEST_F(Stg04ModuleTest, ThreeThousandFramesKeepTheRainAndTheAmbientLoop) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(StageModeTask, nullptr);
    int silent = 0;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 3000; ++f) {
            stagetest::StageFrame();
            if (Stg04Playing(kStg04AmbientEffect, StageModeTask) != 1) ++silent;
        }
    }
    EXPECT_EQ(silent, 0);
    ASSERT_NE(Stg04RainTasks[0], nullptr);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot] != nullptr, slot == 0 || slot == 9) << slot;
    // The mode task stops: the loop runs out.
    Task* mode = StageModeTask;
    mode->exec = &EmptyFunction;
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(5);
        EXPECT_EQ(Stg04Playing(kStg04AmbientEffect, mode), 1) << "still within its ten frames";
        stagetest::StageFrames(6);
    }
    EXPECT_EQ(Stg04Playing(kStg04AmbientEffect, mode), 0);
    EndStage();
}

// ---- The background

// Bit v of the action byte: viewport v's camera beyond x 6530.394 and below
// y -1827 (the deep area); the first viewport without a camera ends the
// walk. The spare word counts 0..13; angle y turns by 8, angle x by 6.
TEST(Stg04BackgroundTest, TheDeepAreaBitsTheCounterAndTheTurns) {
    Task task{};
    ObjectWork o{};
    task.objectWork = &o;
    CameraState cams[2]{};
    CameraState* saved[2] = {CameraStates[0], CameraStates[1]};
    struct Case {
        VxVector eye0;
        bool second;
        VxVector eye1;
        uint8_t bits;
    };
    const Case cases[] = {
        {{6531.0f, -1828.0f, 0.0f}, false, {}, 0x1},
        {{6530.0f, -1828.0f, 0.0f}, false, {}, 0x0},
        {{6531.0f, -1827.0f, 0.0f}, false, {}, 0x0},
        {{0.0f, 0.0f, 0.0f}, true, {7000.0f, -1900.0f, 5.0f}, 0x2},
        {{7000.0f, -3000.0f, 0.0f}, true, {7000.0f, -1900.0f, 5.0f}, 0x3},
    };
    for (const Case& c : cases) {
        cams[0].eye = c.eye0;
        cams[1].eye = c.eye1;
        CameraStates[0] = &cams[0];
        CameraStates[1] = c.second ? &cams[1] : nullptr;
        // The bits are written, not only set; without a second camera bit 1
        // is left as it was.
        o.action = 0xFF;
        Stg04BgExec(&task);
        EXPECT_EQ(o.action & 0x3, c.second ? c.bits : (c.bits | 0x2)) << c.eye0.x << " " << c.eye0.y;
    }
    CameraStates[0] = nullptr;
    o = ObjectWork{};
    for (int f = 1; f <= 30; ++f) {
        Stg04BgExec(&task);
        EXPECT_EQ(o.spare, f % 14) << f;
        EXPECT_EQ(o.ang.y, 8 * f);
        EXPECT_EQ(o.ang.x, 6 * f);
    }
    EXPECT_EQ(o.action, 0) << "no camera: no bit touched";
    CameraStates[0] = saved[0];
    CameraStates[1] = saved[1];
}

TEST(Stg04BackgroundTest, TheMistTakesANewTextureEveryTwoFrames) {
    struct Case {
        uint32_t frame;
        int32_t texture;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{19, 9}, Case{20, 0}, Case{0xFFFFFFFFu, 7}})
        EXPECT_EQ(Stg04MistTexture(c.frame), c.texture) << c.frame;
}

// Drawn off-screen round the camera at the origin: a dome whose only piece is
// a small square 1,317 above the view's centre, 5 in front. In the viewport
// whose camera is in the deep area (its bit set) the sky is lowered by 1,317
// and the square covers the centre; in the other viewport it stays out of
// sight. Nothing is drawn where the display-skip byte excludes the viewport.
class Stg04SkyDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        savedView_ = CameraBlocks[0].view;
        savedCurrent_ = CameraCurrent;
        savedViewport_ = CurrentViewportIndex;
        savedHide_ = HideObjectsMode;
        CameraCurrent = 0;
        CameraBlocks[0].view.px = 0.0f;
        CameraBlocks[0].view.pz = 0.0f;
        node_.model = &square_.model;
        node_.scl[0] = node_.scl[1] = node_.scl[2] = 1.0f;
        Stg04DataOverride[int(Stg04Data::SkyDome)] = &node_;
        Stg04TakeSky();
        task_.objectWork = &work_;
    }
    void TearDown() override {
        Stg04ForgetSky();
        Stg04DataOverride[int(Stg04Data::SkyDome)] = nullptr;
        CameraBlocks[0].view = savedView_;
        CameraCurrent = savedCurrent_;
        CurrentViewportIndex = savedViewport_;
        HideObjectsMode = savedHide_;
        ModelScene::TearDown();
    }
    uint32_t CentreOn(int viewport) {
        CurrentViewportIndex = viewport;
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kGrey, 1.0f, 0);
        Stg04BgDisplay(&task_);
        return Pixel(Frame(), 320, 240);
    }
    static constexpr uint32_t kGrey = 0xFF404040u;
    modeltest::FlatQuad square_ =
        modeltest::FlatQuad::Facing(-0.5f, 0.5f, kStg04DeepDrop - 0.5f, kStg04DeepDrop + 0.5f, 0.0f, 255, 40, 40);
    lowtest::LowObject<VxObject> nodeRecord_;
    VxObject& node_ = *nodeRecord_;
    Task task_{};
    ObjectWork work_{};
    VxView savedView_{};
    int32_t savedCurrent_ = 0, savedViewport_ = 0;
    uint8_t savedHide_ = 0;
};

TEST_F(Stg04SkyDrawTest, AViewerInTheDeepAreaSeesTheSkyLower) {
    work_.action = 0x1;  // viewport 0's camera in the deep area, viewport 1's not
    struct Case {
        uint8_t hide;
        int viewport;
        bool square;
    };
    for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}, Case{2, 0, true}, Case{3, 0, false}}) {
        HideObjectsMode = c.hide;
        const uint32_t got = CentreOn(c.viewport);
        EXPECT_EQ(modeltest::Near(got, kGrey, 4), !c.square)
            << std::hex << got << " viewport " << c.viewport << " hide " << int(c.hide);
        if (c.square) EXPECT_GT((got >> 16) & 0xFF, 0x80u) << std::hex << got;
    }
    HideObjectsMode = 0;
    work_.action = 0x2;  // now viewport 1's camera is the deep one
    EXPECT_TRUE(modeltest::Near(CentreOn(0), kGrey, 4));
    EXPECT_FALSE(modeltest::Near(CentreOn(1), kGrey, 4));
    EXPECT_EQ(vxFogSettings.enable, 1) << "fog on again after the sky";
}

// ---- The visibility map

// The fourteen colours give their masks; a picture with more colours than the
// table is read with the table's rows as bound, and its unknown colours see
// all.
TEST_F(Stg04ModuleTest, TheVisibilityMapIsReadWithTheTablesFourteenRows) {
    const uint32_t colours[14] = {0x000000u, 0xFFFF00u, 0xFF0000u, 0xFF00FFu, 0x00FFFFu, 0xFF7D00u, 0x0000FFu,
                                  0x007D00u, 0x7D007Du, 0x7D0000u, 0x007D7Du, 0x00FF00u, 0x00007Du, 0xFFFFFFu};
    const uint32_t masks[14] = {0xFFFFFFFFu, 0xC2,  0x186,  0x10C,  0x300,  0x208, 0x618,
                                0xC10,       0x860, 0x1800, 0x1080, 0x3020, 0x430, 0x0C};
    const StageFrame& frame = Stg04Frame();
    int32_t rows = 0;
    const LandVisibilityColour* table = frame.visibilityColours(false, &rows);
    ASSERT_EQ(rows, 14);
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.x, -1400.0f);
    EXPECT_FLOAT_EQ(frame.visibilityOrigin.z, 6881.082f);
    EXPECT_FLOAT_EQ(frame.visibilityCell.x, 31.683168f);
    EXPECT_FLOAT_EQ(frame.visibilityCell.z, 31.66227f);
    const float x = -1400.0f + 2.5f * 31.683168f, z = 6881.082f - 3.5f * 31.66227f;
    const std::vector<uint32_t> palette(std::begin(colours), std::end(colours));
    for (int k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        tree_->Write("resource/gd_PC/STG04ONE.BMP", fixture::FilledVisibilityPicture(8, 8, palette, uint8_t(k)));
        ASSERT_EQ(LandLoadVisibilityMap("STG04ONE.BMP", table, rows, &frame.visibilityCell, &frame.visibilityOrigin),
                  1);
        EXPECT_EQ(LandVisibilityAt(0x5A5A5A5Au, x, z), masks[k]);
    }
    std::vector<uint32_t> wide = palette;
    wide.push_back(0x123456u);
    wide.push_back(0x654321u);
    tree_->Write("resource/gd_PC/STG04MORE.BMP", fixture::FilledVisibilityPicture(8, 8, wide, 15));
    ASSERT_EQ(LandLoadVisibilityMap("STG04MORE.BMP", table, rows, &frame.visibilityCell, &frame.visibilityOrigin), 1);
    EXPECT_EQ(LandVisibilityAt(0x5A5A5A5Au, x, z), 0x5A5A5A5Au) << "an unknown colour sees all";
    LandFreeVisibilityMap();
    ASSERT_NE(Stg04PictureName(), nullptr);
    EXPECT_STREQ(Stg04PictureName(), fixture::kStage4Picture);
}

// ---- The object list, the effect table, the lights

// 83 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges; the stage's own objects and its forms of the
// shared ones take their loaders.
TEST(Stg04ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const ObjectList* list = Stg04ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 83);
    struct Row {
        int index;
        const char* name;
        uint8_t workFlags;
        uint16_t flags;
        float range;
    };
    const Row rows[] = {
        {0, "RING   ", 2, 0x10, 0},
        {4, "SAVEPOINT", 10, 0, 0},
        {7, "ITEMBOXAIR   ", 2, 0x30, 0},
        {9, "ROLTUTA   ", 2, 0x2, 0},
        {10, "BIGJUMP   ", 6, 0, 0},
        {13, "MODMOD ", 2, 0, 0},
        {14, "SHOUKOU ", 6, 0x1, 640000},
        {15, "SLGATE ", 6, 0x1, 640000},
        {18, "JP ", 2, 0, 0},
        {19, "JP_FAR", 2, 0x1, 1960000},
        {20, "JO ", 6, 0, 0},
        {22, "YOKOTUTA", 2, 0x2, 0},
        {26, "TAIMATU", 2, 0x1, 640000},
        {27, "ITEMBOXBALLOON", 2, 0x30, 0},
        {41, "ROCKETMISSSILE", 6, 0, 0},
        {47, "PSKULL", 3, 0, 0},
        {49, "BRKDAI", 6, 0x1, 1000000},
        {59, "KDDRNGL", 2, 0x20, 0},
        {69, "MSGER", 3, 0, 0},
        {70, "MOX THE CAT", 2, 0x4, 0},
        {72, "E PATH", 2, 0x5, 1000000},
        {74, "PIC", 3, 0x1, 160000},
        {75, "SAKU", 2, 0x1, 250000},
        {76, "TAKI", 2, 0x1, 9000000},
        {77, "BOXSHOUKOU", 6, 0x1, 4000000},
        {80, "JO2 ", 6, 0x1, 250000},
        {81, "JO2_FAR", 6, 0x1, 1960000},
        {82, "NOINPCOL", 2, 0x1, 1000000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const ObjectListRow& row = list->rows[r.index];
        EXPECT_STREQ(row.name, r.name);
        EXPECT_EQ(row.level, 2);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.range);
    }
    // Over the whole list: 34 rows with flags, 17 of work flags 6, 3 of 3,
    // one of 10, the rest 2.
    int flagged = 0, six = 0, three = 0, ten = 0, two = 0;
    for (int i = 0; i < list->count; ++i) {
        const ObjectListRow& row = list->rows[i];
        EXPECT_EQ(row.level, 2) << i;
        if (row.flags != 0) ++flagged;
        switch (row.workFlags) {
            case 6: ++six; break;
            case 3: ++three; break;
            case 10: ++ten; break;
            case 2: ++two; break;
            default: ADD_FAILURE() << i;
        }
    }
    EXPECT_EQ(flagged, 34);
    EXPECT_EQ(six, 17);
    EXPECT_EQ(three, 3);
    EXPECT_EQ(ten, 1);
    EXPECT_EQ(two, 62);
    struct Load {
        int index;
        TaskCallback load;
    };
    for (const Load l : {Load{20, &Stg04TreeLoad}, Load{21, &Stg04TreeFarLoad}, Load{80, &Stg04Tree2Load},
                         Load{81, &Stg04Tree2FarLoad}, Load{22, &YokoTutaLoad}, Load{23, &TateTutaLoad},
                         Load{26, &LoadTorch}, Load{76, &LoadWaterfall}, Load{15, &LoadStoneGate},
                         Load{18, &LoadJunglePlant4}, Load{19, &LoadJunglePlantFar4}, Load{75, &LoadJungleFence}})
        EXPECT_EQ(list->rows[l.index].load, l.load) << l.index;
    for (int i : {0, 13, 28, 82}) EXPECT_NE(list->rows[i].load, &PlaceholderObjectExec) << i;
}

TEST(Stg04ModuleListTest, TheEffectTableAndTheLights) {
    const SeTable* table = Stg04SeTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table->rows[i].slot, 5) << i;
        EXPECT_EQ(table->rows[i].cue, i) << i;
        EXPECT_EQ(table->rows[i].priority, 0) << i;
        EXPECT_EQ(table->rows[i].flags, 0) << i;
    }
    EXPECT_EQ(table->rows[5].slot, 6);
    EXPECT_EQ(table->rows[5].cue, 0);
    EXPECT_EQ(table->rows[5].priority, 2);
    EXPECT_EQ(table->rows[5].flags, 2);
    const StageFrame& frame = Stg04Frame();
    ASSERT_NE(frame.defaultLights[0], nullptr);
    ASSERT_NE(frame.defaultLights[1], nullptr);
    struct Light {
        float ambient, diffuse;
    };
    const Light want[2] = {{1.0f, 0.3f}, {0.5f, 0.3f}};
    for (int i = 0; i < 2; ++i) {
        const StageLight& l = *frame.defaultLights[i];
        EXPECT_FLOAT_EQ(l.dir[0], 0.3f);
        EXPECT_FLOAT_EQ(l.dir[1], 0.1f);
        EXPECT_FLOAT_EQ(l.dir[2], 1.0f);
        EXPECT_FLOAT_EQ(l.ambient, want[i].ambient) << i;
        EXPECT_FLOAT_EQ(l.diffuse, want[i].diffuse) << i;
        EXPECT_FLOAT_EQ(l.rgb[0], 1.0f);
    }
    EXPECT_EQ(frame.sortQueueCapacity, 128);
    EXPECT_STREQ(frame.lightFile, "stg04_light.bin");
    EXPECT_STREQ(frame.fogFile, "stg04_fog.bin");
    EXPECT_STREQ(frame.messages, "mh0004");
    EXPECT_STREQ(frame.hintBoxes, "bh0004");
}

// ---- Refusal

// Without "objLandTable0004" the mode is refused, said, before any step or
// task.
TEST_F(Stg04ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0004"), nullptr);
    CurrentStage = 4;
    EXPECT_FALSE(LoadModeByName("stg04", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg04: objLandTable0004 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
    EXPECT_EQ(Stg04RainTasks[0], nullptr);
    EXPECT_FALSE(RunStageInit(Stg04Frame()));
    EXPECT_TRUE(StageStepLog().empty());
}

}  // namespace
