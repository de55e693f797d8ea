// Stage 12's module over the sample tree: the init's twenty-one steps and the
// free's eleven in their order, with the sorted queue of 128, the light-centre
// mode, no visibility map, the fog left off, the hooks 0, 2, 9 and 10 filled
// only where empty, the splash textures, the smoke task and the bank; a
// hint-box block already loaded is kept; the free clears only the hooks that
// still hold this stage's functions and leaves the stage motions; 600 frames
// with the background's ripples, sky and sea; the land's point lights in the
// light-centre mode; the 86-row object list; the refusal without the land or
// its texture list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texdecode.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg12/stg12.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/target_figures.h"
#include "src/stg12/yard_fixtures.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tests/support/object_list_rows.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/sample_stage12.h"
#include "tools/fixture/texture_writer.h"

namespace {

using stagetest::CountTasks;

// The skeleton's names of the init's steps 1 to 21 and the free's 1 to 11.
const char* const kStg12ModuleInitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kStg12ModuleFreeSteps[11] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

void Stg12ModuleOtherHook() {}
void Stg12ModuleOtherFireball(float, float) {}

// The first stages' scene, with the walkers' fireball core emptied too and
// the sorted queue's model drawing put back after each test.
class Stg12ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        if (HasFatalFailure()) return;
        FireballDrawHook = nullptr;
    }
    void TearDown() override {
        FireballDrawHook = nullptr;
        SortQueueModelDraw = vxDrawMeshModel;
        FirstStageModuleScene::TearDown();
    }

    bool StartStage() { return StartStageAsSession(12, &Stg12Mode); }
    // The tree's data module written again from stage 12's writer alone.
    void RewriteDataModule(const fixture::Stage12Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage12, leave);
    }
};

// ---- The steps

// The init runs the skeleton's steps 1 to 21 in order, each said under its
// name, and builds the stage with stage 12's values; the free runs steps 1 to
// 11 and undoes them, leaving the stage motions in the motion table.
TEST_F(Stg12ModuleTest, InitAndFreeRunTheirStepsInOrderWithTheStagesValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg12", "init", kStg12ModuleInitSteps, 1, 21);
    // Land: the sorted queue of 128 over the yard's drawn entry, the lights
    // round the point above each entry's centre; no visibility map.
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_EQ(SortedLandHeader.entryCount, 1);
    EXPECT_EQ(LandLightCentreMode, 1);
    EXPECT_EQ(LandHeightLights, 0);
    EXPECT_FALSE(LandVisibilityMapLoaded());
    // The fog task runs with the fog off.
    EXPECT_EQ(vxFogSettings.enable, 0);
    // The theme, faded in and asked for once.
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage12Music);
    // Hooks 0 and 2 the common routines, 9 the water-surface splash, the
    // walkers' fireball core the bomb fireball; the splash pack loaded.
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], CommonObjectHookDefaults[kHookRingLoss]);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], CommonObjectHookDefaults[kHookItemPanel]);
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect));
    EXPECT_EQ(FireballDrawHook, &DrawBombFireball);
    const VxTexTableEntry* splash = SplashTexlist.textures[0].entry.get();
    ASSERT_NE(splash, nullptr);
    EXPECT_NE(splash->info, nullptr);
    // The messages and the hint boxes of "bh0012".
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    // The smoke task of player 0, at level 1, its byte 3 the player.
    ASSERT_NE(Stg12SmokeTask, nullptr);
    EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][0], Stg12SmokeTask);
    EXPECT_EQ(CountTasks(1, "BrokenDownSmokeExec"), 1);
    ASSERT_NE(Stg12SmokeTask->objectWork, nullptr);
    EXPECT_EQ(Stg12SmokeTask->objectWork->character, 0);
    // The shuttles' look-ups are the stage's while it runs.
    EXPECT_EQ(ShuttleStageLooks, Stg12ShuttleLooks());
    // The bank with the stage's eight-row table.
    EXPECT_EQ(SoundCallCount("LoadStageSoundBank"), 1);
    // The stage motion of the list.
    const VxMotion* motion = CharacterMotionAt(86);
    EXPECT_NE(motion, nullptr);

    // The module's free itself (the stage's unloading then finds nothing
    // left to free).
    StageStepLog().clear();
    stagetest::DebugLines.clear();
    Stg12Free();
    stagetest::ExpectStepLinesInOrder("stg12", "free", kStg12ModuleFreeSteps, 1, 11);
    EXPECT_EQ(StageMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(FireballDrawHook, nullptr);
    EXPECT_EQ(splash->info, nullptr);  // the splash pack released
    EXPECT_EQ(SharedWaterModel, nullptr);
    EXPECT_EQ(ShuttleStageLooks, nullptr);
    // No stage-motion clean-up: the motion stays.
    EXPECT_EQ(CharacterMotionAt(86), motion);
    StageStepLog().clear();
    EndStage();
    EXPECT_TRUE(StageStepLog().empty());
}

// Routines another module put in slot 9 and the fireball hook stay through
// the init and the free; a hint-box block already loaded is kept, not loaded
// again.
TEST_F(Stg12ModuleTest, TheInitFillsOnlyEmptySlotsAndKeepsALoadedHintBlock) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg12ModuleOtherHook);
    CommonObjectHooks[kHookWaterSurface] = other;
    FireballDrawHook = &Stg12ModuleOtherFireball;
    HintBoxMessageTable = LoadLanguageFile("bh0012");
    ASSERT_NE(HintBoxMessageTable, nullptr);
    const MessageTable loaded = HintBoxMessageTable;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(HintBoxMessageTable, loaded);
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], other);
    EXPECT_EQ(FireballDrawHook, &Stg12ModuleOtherFireball);
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot], slot == kHookWaterSurface ? other : nullptr) << slot;
    EXPECT_EQ(FireballDrawHook, &Stg12ModuleOtherFireball);
}

// A smoke task that runs already is the one the stage keeps: no second.
TEST_F(Stg12ModuleTest, ARunningSmokeTaskIsKept) {
    Task* before = StartBrokenDownSmoke(0);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(Stg12SmokeTask, before);
    EXPECT_EQ(CountTasks(1, "BrokenDownSmokeExec"), 1);
    EndStage();
}

// 600 frames: the background task ages the shared ripples (none are ever
// added: the list stays empty), draws the sky at the camera and the sea in
// the sorted pass; the sea is the stage data's grid with its offset.
TEST_F(Stg12ModuleTest, SixHundredFramesRunTheBackgroundOverTheStagesSea) {
    ASSERT_TRUE(StartStage());
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);
    const Task* bg = stagetest::FindTask(1, "BgExec");
    EXPECT_EQ(bg->exec, &StepSharedWaterRipples);
    EXPECT_EQ(bg->display, &DrawStage12Sky);
    EXPECT_EQ(bg->sortedDisplay, &DrawSharedSea);
    ASSERT_NE(SharedWaterModel, nullptr);
    EXPECT_EQ(SharedWaterModel, Stg12ChunkNode(Stg12Data::Sea)->chunkModel());
    EXPECT_FLOAT_EQ(SharedSeaOffset.y, fixture::kStage12SeaY);
    EXPECT_NE(SharedSeaTexlist, nullptr);
    EXPECT_NE(Stg12Sky, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(SharedWaterRipples.count, 0);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EndStage();
}

// ---- The land's point lights

std::vector<VxVector> gStg12ModuleLightsAtDraw;
int Stg12ModuleRecordLights(VxMeshModel*) {
    for (int i = 0; i < SelectedPointLightCount; ++i)
        gStg12ModuleLightsAtDraw.push_back(SelectedPointLights[i].position);
    return 0;
}

// In the light-centre mode the yard's entry takes the lights that reach the
// point 150 above its centre (two of the three here); without the mode it
// takes every light that reaches its bounding sphere (all three).
TEST_F(Stg12ModuleTest, InTheLightCentreModeAnEntryTakesTheLightsRoundItsCentrePlus150) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(EpTask, nullptr);
    const float cx = (fixture::kStage12YardX0 + fixture::kStage12YardX1) / 2;
    const VxVector above{cx, 150.0f, 0.0f};
    // A: at the point; B: 30 beside it, reaching 40; C: on the yard 500 from
    // its centre, reaching 50 (far from the point, inside the sphere's reach).
    const VxVector a = above, b{cx, 150.0f, 30.0f}, c{cx + 500.0f, 0.0f, 0.0f};
    PlaceTestCamera({cx, 400.0f, -1500.0f}, {0.0f, -0.25f, 1.0f});
    SortQueueModelDraw = &Stg12ModuleRecordLights;
    for (int centreMode = 1; centreMode >= 0; --centreMode) {
        SCOPED_TRACE(centreMode);
        LandLightCentreMode = centreMode;
        ResetPointLights();
        ASSERT_NE(AddPointLight(&a, 1, 10.0f, nullptr, nullptr, nullptr), nullptr);
        ASSERT_NE(AddPointLight(&b, 1, 40.0f, nullptr, nullptr, nullptr), nullptr);
        ASSERT_NE(AddPointLight(&c, 1, 50.0f, nullptr, nullptr, nullptr), nullptr);
        gStg12ModuleLightsAtDraw.clear();
        EpTask->display(EpTask);
        const size_t want = centreMode ? 2u : 3u;
        ASSERT_EQ(gStg12ModuleLightsAtDraw.size(), want);
        EXPECT_FLOAT_EQ(gStg12ModuleLightsAtDraw[0].z, a.z);
        EXPECT_FLOAT_EQ(gStg12ModuleLightsAtDraw[1].z, b.z);
    }
    ResetPointLights();
    SortQueueModelDraw = vxDrawMeshModel;
    EndStage();
    // The queue's set-up clears the mode.
    LandLightCentreMode = 1;
    InitLandAndSortQueue(8, LookUpStageLand(12));
    EXPECT_EQ(LandLightCentreMode, 0);
    FreeAllTasks();
}

// ---- The object list

// 86 rows at level 2; the stage's own rows carry the names, work flags, row
// flags and ranges of the stage and load the stage's objects.
TEST(Stg12ModuleListTest, TheStagesOwnRowsCarryTheirFlagsRangesAndLoads) {
    const ObjectList* list = Stg12ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 86);
    for (uint32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->rows[i].level, 2) << i;
    const stagetest::ExpectedListRow rows[] = {
        {63, "FIG_QY", 0x06, 1, 250000.0f, FigureQyLoad},
        {64, "FIG_ENE", 0x06, 1, 2250000.0f, FigureEneLoad},
        {65, "SHUT", 0x02, 1, 1000000.0f, ShutterLoad},
        {66, "STOPPER", 0x06, 1, 640000.0f, StopperLoad},
        {67, "SIGNAL", 0x02, 1, 640000.0f, YardSignalLoad},
        {68, "RADER", 0x02, 1, 4000000.0f, YardRadarLoad},
        {69, "SHUTS", 0x02, 1, 1000000.0f, ShutterSmallLoad},
        {70, "CONTA", 0x06, 1, 640000.0f, ContALoad},
        {71, "CONTB", 0x06, 1, 640000.0f, ContBLoad},
        {72, "CONTC", 0x06, 1, 640000.0f, ContCLoad},
        {73, "TRUCK", 0x06, 1, 640000.0f, TruckLoad12},
        {74, "WALL", 0x02, 1, 2560000.0f, YardWallLoad},
        {75, "LIGHT", 0x02, 0, 0.0f, YardLightLoad},
        {76, "DUMMY", 0x02, 1, 9000000.0f, YardSignLoad},
        {77, "SIGN", 0x02, 0, 0.0f, YardSignLoad},
        {78, "RADERS", 0x02, 1, 1000000.0f, YardSmallRadarLoad},
        {79, "SIGNL", 0x02, 1, 640000.0f, SearchlightTowerLoad},
        {80, "LIGHTW", 0x02, 0, 0.0f, YardLightWideLoad},
        {84, "FIG_QY2", 0x06, 1, 250000.0f, FigureQy2Load},
    };
    stagetest::ExpectListRows(list, rows);
    // The common rows by their names: the ring first, the goal ring at 14,
    // the model modifier at 51, the global light switch last.
    EXPECT_STREQ(list->rows[0].name, "RING   ");
    EXPECT_STREQ(list->rows[14].name, "GOALRING");
    EXPECT_STREQ(list->rows[51].name, "MODMOD ");
    EXPECT_STREQ(list->rows[56].name, "E PATH");
    EXPECT_STREQ(list->rows[57].name, "E GOLD");
    EXPECT_STREQ(list->rows[62].name, "LIGHT SW");
    EXPECT_STREQ(list->rows[82].name, "LINKLINK");
    EXPECT_STREQ(list->rows[83].name, "STOPLOCKON");
    EXPECT_STREQ(list->rows[85].name, "G LIGHT SW");
    EXPECT_EQ(list->rows[0].load, FindObjectLoadFunction("RING"));
    EXPECT_NE(list->rows[85].load, &PlaceholderObjectExec);
}

// ---- Refusal

// Without "objLandTable0012", or without "texlist_landtx12", the mode is
// refused before any step; the session goes back as for a missing mode file.
TEST_F(Stg12ModuleTest, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::Stage12Leave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0012"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(RewriteDataModule(c.leave));
        ASSERT_EQ(QTX_GetDataDllSymbol(c.symbol), nullptr);
        StageStepLog().clear();
        CurrentStage = 12;
        EXPECT_FALSE(LoadModeByName("stg12", 0));
        EXPECT_EQ(CurrentModeRow, nullptr);
        EXPECT_TRUE(StageStepLog().empty());
        EXPECT_FALSE(RunStageInit(Stg12Frame()));
        EXPECT_TRUE(StageStepLog().empty());
    }
}

// Without its stage data the stage still builds and plays: no sky, no sea,
// no effect table (the bank loads without one), each miss said once.
TEST_F(Stg12ModuleTest, WithoutItsStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(SharedWaterModel, nullptr);
    EXPECT_EQ(Stg12Sky, nullptr);
    EXPECT_EQ(stagetest::Said("stage 12: korvaleStg12Sea is missing: it is left out\n"), 1);
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 30; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(stagetest::Said("stage 12: korvaleStg12Sea is missing: it is left out\n"), 1);
    EndStage();
}

// ---- The stage's textures

// A texture pack of 16 x 16 textures, each of its own colour (ARGB).
std::vector<uint8_t> Stg12ModuleColouredPack(const std::string& pack,
                                             const std::vector<std::pair<std::string, uint32_t>>& textures) {
    std::vector<fixture::PackTexture> infos;
    std::vector<fixture::PackImage> images;
    for (const auto& [name, argb] : textures) {
        fixture::PackTexture t;
        t.name = name;
        t.words = {0, 0, 0, 16, 16, 16, 0};
        infos.push_back(t);
        images.push_back({name + ".dds", fixture::SolidDds(16, 16, argb)});
    }
    return fixture::TexturePack(pack, infos, images);
}

// A white chunk quad (half size 0.4 at z = 0, both sides) textured
// with texture 0 of the current list.
struct Stg12ModuleTexturedQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    Stg12ModuleTexturedQuad() {
        const float w = 0.4f;
        const std::vector<fixture::ChunkVertex> v = {
            {{-w, w, 0}, {0, 0, 1}}, {{-w, -w, 0}, {0, 0, 1}}, {{w, w, 0}, {0, 0, 1}}, {{w, -w, 0}, {0, 0, 1}}};
        vwords =
            lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                    .Texture(0)
                                    .Strips(65, 0, {4, -4},
                                            {{0, 0, 0},
                                             {1, 0, 255},
                                             {2, 255, 0},
                                             {3, 255, 255},
                                             {0, 0, 0},
                                             {1, 0, 255},
                                             {2, 255, 0},
                                             {3, 255, 255}})
                                    .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1.0f;
    }
};

// A colour (0xRRGGBB) times a texel (ARGB), channel by channel, as a vertex
// colour modulates its texture.
uint32_t Stg12ModuleModulated(uint32_t colour, uint32_t texel) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) out |= ((colour >> shift & 0xFFu) * (texel >> shift & 0xFFu) / 255u) << shift;
    return out;
}

// Every texture of the stage's two archives of a colour of its own, and a
// texture of another colour (red) bound before each draw: the sky and the
// sea draw in their own textures of "bgtex12", and the objects' lists (the
// truck's, the containers', the wall's) bind their own textures of
// "objtex_stg12", named in the stage data, never the one bound before them.
TEST_F(Stg12ModuleTest, TheSkySeaAndObjectsDrawTheirOwnTexturesOfTheArchives) {
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u,
                       kCyan = 0xFF00FFFFu, kMagenta = 0xFFFF00FFu;
    const std::vector<std::string> objects = fixture::Stage12ArchiveTextures();
    const std::vector<std::string> background = fixture::Stage12BackgroundTextures();
    ASSERT_EQ(objects.size(), 4u);
    ASSERT_EQ(background.size(), 2u);
    tree_->WriteData(
        "prs/objtex_stg12.pak",
        Stg12ModuleColouredPack(
            "objtex_stg12", {{objects[0], kGreen}, {objects[1], kBlue}, {objects[2], kYellow}, {objects[3], kCyan}}));
    tree_->WriteData("prs/bgtex12.pak",
                     Stg12ModuleColouredPack("bgtex12", {{background[0], kGreen}, {background[1], kMagenta}}));
    tree_->WriteData("prs/stg12_other.pak", Stg12ModuleColouredPack("stg12_other", {{"other", kRed}}));
    ASSERT_TRUE(StartStage());

    lowtest::LowVector<VxTexName> otherNames(1);
    VxTexlist other{otherNames.data(), 1};
    ASSERT_EQ(LoadTexlistFile("stg12_other", &other), 1);
    Stg12ModuleTexturedQuad quad;
    const VxView& view = CameraBlocks[CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0].view;
    // Draws the quad in red from (0, 0, 5) on a cleared frame, then clears the
    // frame again: the red texture stays bound.
    auto bindOtherFirst = [&] {
        ClearFrame();
        PlaceTestCamera({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
        vxSetTexlist(&other);
        vxClearDisplayListCache();
        vxResetChunkDrawState();
        vxPushMatrix();
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0x00FFFFFFu, 0xFF0000u, 8))
            << std::hex << Pixel(frame, 320, 240);
        ClearFrame();
    };

    // The sky, looked at from the camera's ground point up: its colour times
    // its own texture.
    {
        SCOPED_TRACE("sky");
        bindOtherFirst();
        PlaceTestCamera({view.px, 10.0f, view.pz}, {1.0f, 1.0f, 0.0f});
        DrawStage12Sky(nullptr);
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(got, Stg12ModuleModulated(fixture::kStage12SkyColour, kGreen), 8))
            << std::hex << got;
    }
    // The sea, looked at down from above: its blue rows times its own
    // magenta (no green, red well below blue); in the red texture it would
    // show only the rows' small red.
    {
        SCOPED_TRACE("sea");
        bindOtherFirst();
        PlaceTestCamera({view.px, 10.0f, view.pz}, {1.0f, -1.0f, 0.0f});
        DrawSharedSea(nullptr);
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        const int r = int(got >> 16 & 0xFF), g = int(got >> 8 & 0xFF), b = int(got & 0xFF);
        EXPECT_LT(g, 8) << std::hex << got;
        EXPECT_GT(b, 120) << std::hex << got;
        EXPECT_GT(b, r + 60) << std::hex << got;
    }
    // The objects' lists: the fixture's shuttles name the archive's third
    // texture, the yard's wall its first.
    struct Case {
        Stg12Data list;
        uint32_t texel;
    } const cases[] = {
        {Stg12Data::TruckTexlist, kYellow},
        {Stg12Data::ContATexlist, kYellow},
        {Stg12Data::ContBTexlist, kYellow},
        {Stg12Data::WallTexlist, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Stg12DataName(c.list));
        VxTexlist* list = Stg12Texlist(c.list);
        ASSERT_NE(list, nullptr);
        bindOtherFirst();
        PlaceTestCamera({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
        vxSetTexlist(list);
        vxClearDisplayListCache();
        vxResetChunkDrawState();
        vxPushMatrix();
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(got, c.texel & 0x00FFFFFFu, 8)) << std::hex << got;
    }
    vxReleaseTexlist(&other);
    EndStage();
}

}  // namespace
