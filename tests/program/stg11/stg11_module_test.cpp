// Stage 11's and stage 58's modules over the sample tree: stage 11's
// twenty-one init steps and eleven free steps in order; the light-shader mode
// 1 while the stage lives and 2 after its free; the explosion hook, the
// light-centre mode and the particle-blend override set by the init and
// cleared by the free; the visibility map read from the tree's picture and
// from a picture of our own holding the sixteen colours in another order
// (each cell gets its colour's mask), and the stage run without it when its
// name is missing; the alarm's siren only while the alarm is on and only on
// the multiples of 55; with no shutter opened lights 2 and 3 stay off
// (pixels) and no siren sounds; a lock shutter of alarm role 1 opened by its
// four locks starts the siren on the next multiple of 55; the opening hint
// spoken only in the stage clock's first ten frames, its bit set all the
// same; stage 58 built without the light-centre mode and the override; and
// both modes refused without their land table.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg11/light_bomb.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/stg11.h"
#include "src/stg11/stg11_data.h"
#include "src/stg11/stg58.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/sample_stage11.h"

namespace {

// The base's visibility colours and the grid's origin and cell (x, z), as
// the stage's design gives them.
struct BaseColour {
    uint32_t colour, mask;
};
constexpr BaseColour kBaseColours[16] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFF00FFFFu, 0x2},   {0xFFFF0000u, 0x6},   {0xFF0000FFu, 0x4},
    {0xFFFF00FFu, 0xC},         {0xFFFFFF00u, 0x8},   {0xFF00FF00u, 0x18},  {0xFFFF8A00u, 0x10},
    {0xFFFF8AFFu, 0x30},        {0xFF590087u, 0x60},  {0xFF871F00u, 0x60},  {0xFF00A061u, 0xC0},
    {0xFFE53D54u, 0x180},       {0xFF2B2B62u, 0x300}, {0xFF5788B0u, 0x600}, {0xFFB40058u, 0x400},
};
constexpr float kBaseOrigin[2] = {-25.0f, 60.0f};
constexpr float kBaseCell[2] = {12.7214f, 12.7124f};

// The world point (x, z) at the middle of the picture's cell: columns run
// along +x, the stored rows along -z.
std::pair<float, float> CellCentre(int column, int row) {
    return {kBaseOrigin[0] + (float(column) + 0.5f) * kBaseCell[0],
            kBaseOrigin[1] - (float(row) + 0.5f) * kBaseCell[1]};
}

const char* const kStg11InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kStg11FreeSteps[11] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

class Stg11ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        for (auto& o : Stg11DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg11DataOverride) o = nullptr;
        ResetStageCounters();
        FirstStageModuleScene::TearDown();
    }
    // The background's main pass with lights 2 and 3 put out after it: the
    // frame as it is with both alarm lights surely off.
    static void DisplayWithAlarmLightsOut(Task* task) {
        Stage11BgDisplay(task);
        VxActiveLightMask &= ~(vxLightMaskBits[2] | vxLightMaskBits[3]);
    }
    // One frame of the stage's displays (seen by the stage's camera) on a
    // frame count on which both alarm lights are turned toward the view
    // (light 2 by 164.5 degrees, light 3 by 116.6).
    std::vector<uint8_t> ShootAlarmFrame() {
        GlobalFrameCounter = kShotFrame;
        return ShootFromTestCamera({0.0f, 60.0f, -300.0f}, {0.0f, 0.0f, 1.0f});
    }
    static constexpr uint32_t kShotFrame = 39;
    // A placement slot of a test's own object (it outlives the stage's tasks).
    SetObjectSlot shutterSlot_{};
    void RewriteDataModule(const fixture::Stage11Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage11, leave);
    }
};

TEST_F(Stg11ModuleTest, InitAndFreeRunTheirStepsWithTheStagesValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    stagetest::ExpectStepLinesInOrder("stg11", "init", kStg11InitSteps, 1, 21);
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_EQ(LandLightCentreMode, 1);
    EXPECT_EQ(ParticleBlendOverride, 1);
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 92u);
    // The background task is the stage's; the spot lights attenuate.
    ASSERT_NE(StageBgTask, nullptr);
    EXPECT_EQ(StageBgTask, StageFrameNow.backgroundTask);
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_EQ(ExplosionHook, &SpawnLightBomb);
    // The visibility map of the tree's picture (two rows of cells for each
    // colour, in the table's order): each cell gets its colour's mask.
    ASSERT_TRUE(LandVisibilityMapLoaded()) << [] {
        std::string all;
        for (const std::string& l : stagetest::DebugLines) all += l;
        return all;
    }();
    for (int row = 0; row < fixture::kStage11PictureSide; ++row) {
        SCOPED_TRACE(row);
        const int colour = row * 16 / fixture::kStage11PictureSide;
        for (int column : {0, fixture::kStage11PictureSide - 1}) {
            const auto [x, z] = CellCentre(column, row);
            EXPECT_EQ(LandVisibilityAt(0x12345u, x, z), kBaseColours[colour].mask) << column;
        }
    }
    // Beyond the picture: the caller's mask.
    EXPECT_EQ(LandVisibilityAt(0x12345u, kBaseOrigin[0] - 1.0f, kBaseOrigin[1] - 1.0f), 0x12345u);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    UnloadStage();
    stagetest::ExpectStepLinesInOrder("stg11", "free", kStg11FreeSteps, 1, 11);
    EXPECT_EQ(ExplosionHook, nullptr);
    EXPECT_EQ(ParticleBlendOverride, 0);
    EXPECT_EQ(VxLightAttenCode, 2);
    EXPECT_EQ(StageBgTask, nullptr);
    EXPECT_FALSE(LandVisibilityMapLoaded());
}

// No shutter opened: no siren. With zone A on, the siren (the background's
// one timed effect) sounds on the frames that are multiples of 55 only.
TEST_F(Stg11ModuleTest, TheSirenSoundsOnlyWhileTheAlarmIsOnEveryFiftyFifthFrame) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    const uint32_t saved = GlobalFrameCounter;
    auto sirenFrames = [&](uint32_t from, uint32_t to) {
        std::set<uint32_t> frames;
        for (uint32_t f = from; f < to; ++f) {
            GlobalFrameCounter = f;
            ResetSoundCallRecord();
            Stage11BgExec(bg);
            if (SoundCallCount("PlaySoundEffectTimed") > 0) frames.insert(f);
        }
        return frames;
    };
    EXPECT_FALSE(Stage11AlarmOn());
    EXPECT_TRUE(sirenFrames(100, 230).empty());
    SetShutterFlag(kAlarmAOnBit);
    EXPECT_TRUE(Stage11AlarmOn());
    EXPECT_EQ(sirenFrames(100, 230), (std::set<uint32_t>{110, 165, 220}));
    SetShutterFlag(kAlarmAOffBit);
    EXPECT_TRUE(sirenFrames(230, 340).empty());
    GlobalFrameCounter = saved;
    UnloadStage();
}

TEST_F(Stg11ModuleTest, StageFiftyEightBuildsWithoutTheLightCentreModeOrTheOverride) {
    WriteMessageSystemTables();
    TwoPlayerMode = 1;
    LandLightCentreMode = 0;  // as a stage other than 11 leaves it
    ASSERT_TRUE(StartStageAsSession(58, &Stg58Mode, true));
    EXPECT_EQ(LandLightCentreMode, 0);
    EXPECT_EQ(ParticleBlendOverride, 0);
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 93u);
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_EQ(ExplosionHook, &SpawnLightBomb);
    UnloadStage();
    EXPECT_EQ(ExplosionHook, nullptr);
    EXPECT_EQ(VxLightAttenCode, 2);
}

TEST_F(Stg11ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0011"), nullptr);
    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EXPECT_FALSE(LoadModeByName("stg11", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_TRUE(StageStepLog().empty());
    EXPECT_EQ(stagetest::Said("stg11: objLandTable0011 is not in the data module: the stage is refused\n"), 1);
}

// Cells of the picture as they are stored; x along the columns, -z along the
// rows. A picture of our own holding the sixteen colours in another order
// (the palette turned by five places, the cells by a stride of seven): every
// cell gets the mask of its own colour.
TEST_F(Stg11ModuleTest, APictureOfTheSixteenColoursGivesEachCellItsColoursMask) {
    WriteMessageSystemTables();
    fixture::VisibilityBmpSpec picture;
    picture.bits = 8;
    picture.width = 4;
    picture.height = 4;
    for (int p = 0; p < 16; ++p) picture.palette.push_back(kBaseColours[(p + 5) % 16].colour & 0x00FFFFFFu);
    for (int i = 0; i < 16; ++i) picture.pixels.push_back(uint8_t(i * 7 % 16));
    tree_->Write("resource/gd_PC/base_own_map.bmp", fixture::WriteVisibilityBmp(picture));
    Stg11DataOverride[int(Stg11Data::VisibilityPicture)] = "base_own_map.bmp";
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    ASSERT_TRUE(LandVisibilityMapLoaded());
    std::set<int> seen;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int colour = ((row * 4 + column) * 7 % 16 + 5) % 16;
            seen.insert(colour);
            const auto [x, z] = CellCentre(column, row);
            EXPECT_EQ(LandVisibilityAt(0x12345u, x, z), kBaseColours[colour].mask) << column << " " << row;
        }
    EXPECT_EQ(seen.size(), 16u);
    UnloadStage();
}

// Without the picture's name in the stage data the stage runs without the
// map, said once.
TEST_F(Stg11ModuleTest, WithoutThePicturesNameTheStageRunsWithoutTheMap) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    WriteMessageSystemTables();
    stagetest::DebugLines.clear();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    EXPECT_FALSE(LandVisibilityMapLoaded());
    EXPECT_EQ(stagetest::Said("stage 11: korvaleStg11VisibilityPicture is missing or does not fit the data module: the "
                              "stage has no visibility map\n"),
              1);
    UnloadStage();
}

// With no shutter opened: over two hundred frames of play no siren sounds,
// and the frame is the one drawn with lights 2 and 3 surely out; with alarm
// zone A on the same frame shows the red lights, and with the zone switched
// off again it is the unlit frame once more.
TEST_F(Stg11ModuleTest, WithNoShutterOpenedTheAlarmLightsStayOffAndNoSirenSounds) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    int sirens = 0;
    for (int frame = 0; frame < 200; ++frame) {
        ResetSoundCallRecord();
        stagetest::StageFrame();
        sirens += SoundCallCount("PlaySoundEffectTimed");
    }
    EXPECT_EQ(sirens, 0);
    EXPECT_EQ(ShutterFlags() & 0xF0000000u, 0u);
    ASSERT_EQ(bg->display, &Stage11BgDisplay);

    const std::vector<uint8_t> closed = ShootAlarmFrame();
    bg->display = &DisplayWithAlarmLightsOut;
    const std::vector<uint8_t> out = ShootAlarmFrame();
    bg->display = &Stage11BgDisplay;
    EXPECT_TRUE(closed == out) << "lights 2 and 3 add nothing while no shutter is open";

    SetShutterFlag(kAlarmAOnBit);
    const std::vector<uint8_t> alarm = ShootAlarmFrame();
    int redder = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4) {
            const uint32_t a = Pixel(alarm, x, y), o = Pixel(out, x, y);
            const int dr = int((a >> 16) & 0xFF) - int((o >> 16) & 0xFF);
            const int dg = int((a >> 8) & 0xFF) - int((o >> 8) & 0xFF);
            if (dr > 20 && dr > 2 * dg) ++redder;
        }
    EXPECT_GT(redder, 50) << "the alarm's red light on the stage's objects";
    SetShutterFlag(kAlarmAOffBit);
    EXPECT_TRUE(ShootAlarmFrame() == out) << "the zone switched off puts both lights out";
    UnloadStage();
}

// The land itself under the spot lights, through every pass of a frame: the
// floor 32 ahead of the player (in the start room, facing +x: the light hangs
// 8 behind him) is brighter under his light than with the background's
// display taken away, and the floor under a flash of shown 1.0 (away from his
// light) is brighter than without the flash. The frame puts the lights out at
// its start and the land is drawn in the main pass ahead of the flashes: the
// flash's own display alone does not reach the floor, the background's
// (ahead of the land) places it.
TEST_F(Stg11ModuleTest, TheFloorIsLitByThePlayersLightAndByAFlash) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    for (int frame = 0; frame < 5; ++frame) stagetest::StageFrame();
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ObjectWork* player = PlayerObjectWorks[0];
    const VxVector eye{60.0f, 400.0f, 0.0f}, look{0.0f, -1.0f, 0.0001f};
    const VxVector ahead{32.0f, 0.0f, 0.0f}, underFlash{100.0f, 0.0f, 110.0f};
    // The stage's camera (which sets the view in the frame) looks from the
    // test camera's place.
    auto greens = [&]() {
        player->pos = {0.0f, 0.0f, 0.0f};
        player->ang = {0, 0, 0};
        CameraBlocks[0].state.eye = eye;
        CameraBlocks[0].state.look = look;
        CameraBlocks[0].state.angleZ = 0;
        CameraBlocks[0].shakeOffset = {0.0f, 0.0f, 0.0f};
        ++DrawnFrameCount;
        const std::vector<uint8_t> f = ShootFromTestCamera(eye, look);
        std::vector<int> g;
        for (const VxVector& p : {ahead, underFlash}) {
            int px = 0, py = 0;
            ProjectWorldPoint(eye, look, p, &px, &py);
            g.push_back(int(Pixel(f, px, py) >> 8 & 0xFF));
        }
        return g;
    };
    const std::vector<int> lit = greens();
    bg->display = nullptr;
    const std::vector<int> dark = greens();
    bg->display = &Stage11BgDisplay;
    EXPECT_GT(dark[0], 0) << "the floor is drawn";
    EXPECT_GT(lit[0], dark[0] + 12) << "ahead of the player";
    EXPECT_EQ(lit[1], dark[1]) << "the player's light does not reach the flash's floor";

    const VxVector at = underFlash;
    const VxVector still{0.0f, 0.0f, 0.0f};
    SpawnLightBomb(&at, &still, 15.0f, 0.0f);
    Task* flash = LightBombSlots[3];
    ASSERT_NE(flash, nullptr);
    flash->objectWork->scale.x = 1.0f;
    EXPECT_GT(greens()[1], lit[1] + 12) << "under the flash";
    bg->display = nullptr;
    EXPECT_EQ(greens()[1], dark[1]) << "the flash's own display alone";
    bg->display = &Stage11BgDisplay;
    FreeTask(flash);
    EXPECT_EQ(greens()[1], lit[1]) << "the flash's end";
    UnloadStage();
}

// A lock shutter going up and down with alarm role 1 (X angle 0x1000: id 0,
// zone A) opened by striking its four locks: the alarm is on from that step,
// and the first siren (the background's timed effect 5) comes on the next
// frame whose count is a multiple of 55, then every 55 frames.
TEST_F(Stg11ModuleTest, OpeningARoleOneShutterStartsTheSirenOnTheNextFiftyFifthFrame) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    SetObjectSlot& slot = shutterSlot_;
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    slot.savedByte = kLockClosed;
    Task* shutter = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectShelTV, "role one shutter");
    ASSERT_NE(shutter, nullptr);
    shutter->setEntry = &slot;
    shutter->objectWork->pos = {300.0f, 0.0f, 200.0f};
    shutter->objectWork->ang = {0x1000, 0, 0};
    const uint32_t saved = GlobalFrameCounter;
    // The frames as the game runs them: the background (level 1), then the
    // objects (level 2); the locks are struck once all four are there.
    std::vector<uint32_t> sirens;
    uint32_t openedOn = 0;
    for (uint32_t f = 1000; f < 1160; ++f) {
        GlobalFrameCounter = f;
        ResetSoundCallRecord();
        Stage11BgExec(bg);
        if (SoundCallCount("PlaySoundEffectTimed") > 0) sirens.push_back(f);
        if (f >= 1030 && openedOn == 0) {
            for (Task* c = shutter->child; c != nullptr;) {
                if (c->objectWork != nullptr) c->objectWork->flags |= 0x0004;
                c = c->next;
                if (c == shutter->child) break;
            }
        }
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        if (openedOn == 0 && Stage11AlarmOn()) openedOn = f;
    }
    ASSERT_NE(openedOn, 0u) << "the shutter opened";
    ASSERT_EQ(shutter->objectWork->action, kLockOpened);
    ASSERT_GT(openedOn % 55, 0u) << "the opening frame itself is not a siren frame";
    const uint32_t first = (openedOn / 55 + 1) * 55;
    std::vector<uint32_t> want;
    for (uint32_t f = first; f < 1160; f += 55) want.push_back(f);
    EXPECT_EQ(sirens, want) << "opened on " << openedOn;
    GlobalFrameCounter = saved;
    UnloadStage();
}

// The opening hint: the first time the background finds the hint bit clear
// it sets it; voice 1909 is spoken only while the stage clock is within its
// first ten frames, and never again while the manager keeps the bit.
TEST_F(Stg11ModuleTest, TheOpeningHintIsSpokenOnlyInTheClocksFirstTenFrames) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(11, &Stg11Mode));
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    struct Case {
        uint8_t minutes, seconds, frames;
        bool spoken;
    } const cases[] = {
        {0, 0, 0, true}, {0, 0, 9, true}, {0, 0, 10, false}, {0, 0, 59, false}, {0, 1, 0, false}, {1, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + ":" + std::to_string(c.seconds) + ":" + std::to_string(c.frames));
        // A fresh manager: the flags start clear (as after a restart).
        if (ShutManTaskPointer != nullptr) FreeTask(ShutManTaskPointer);
        SweepDeferredFree(0);
        ASSERT_EQ(ShutManTaskPointer, nullptr);
        LiveCounters.minutes = c.minutes;
        LiveCounters.seconds = c.seconds;
        LiveCounters.frames = c.frames;
        SetLastVoiceRequested(-1);
        ResetSoundCallRecord();
        Stage11BgExec(bg);
        EXPECT_EQ(IsShutterFlagSet(kShutterHintBit), 1);
        EXPECT_EQ(SoundCallCount("PlayVoice"), c.spoken ? 1 : 0);
        EXPECT_EQ(LastVoiceRequested(), c.spoken ? 1909 : -1);
        // Once set, the bit keeps the hint from being tried again.
        LiveCounters.frames = 0;
        LiveCounters.seconds = 0;
        LiveCounters.minutes = 0;
        ResetSoundCallRecord();
        Stage11BgExec(bg);
        EXPECT_EQ(SoundCallCount("PlayVoice"), 0);
    }
    UnloadStage();
}

}  // namespace
