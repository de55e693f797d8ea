// Stage 0 over the sample tree: the mode "stg00" loads from the tree the
// fixture builder writes, takes the data module's land table and its texture
// pack, runs 600 frames of the task passes with their display off-screen, shows
// its floor and boxes where a camera placed over the stage must see them, and
// leaves no game block once freed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/frontend/hud.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_goal.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/common_textures.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_water.h"
#include "src/object/o_barrier.h"
#include "src/object/o_itembox.h"
#include "src/object/o_goal.h"
#include "src/object/o_levelupdai.h"
#include "src/stagecommon/object_list.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_effects.h"
#include "src/player/player_miss.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/game_flow.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/stg00/stg00.h"
#include "src/stg39/stg_walker.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/common_effect_textures.h"
#include "tools/fixture/sample_player_effects.h"
#include "tools/fixture/sample_powerups.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_walker.h"
#include "tools/fixture/sample_tree.h"

namespace {

// The probe camera: above the floor in front of the boxes, looking down -z.
constexpr float kEyeX = 0.0f, kEyeY = 100.0f, kEyeZ = 400.0f;
constexpr uint32_t kClear = 0xFF000000u;

class Stage0Test : public sampletest::SampleTreeScene {
protected:
    // The probe camera's view with a far plane behind the whole stage.
    static void PlaceCamera() {
        const VxView view{kEyeX, kEyeY, kEyeZ, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        LandViewCameras[0] = {{kEyeX, kEyeY, kEyeZ}, {0, 0, 0}};
    }
    // The pixel of a world point seen by the probe camera: the scene's own
    // projection at depth 5, scaled from the point's depth.
    static void ProjectWorld(float x, float y, float z, int* px, int* py) {
        const float depth = kEyeZ - z;
        Project((x - kEyeX) * 5.0f / depth, (y - kEyeY) * 5.0f / depth, px, py);
    }

    // Runs frames of the current mode with the task passes drawn.
    void RunDisplayedFrames(int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            ClearFrame();
            ExecAllTaskLevels();
            CurrentMode->exec();
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
    }
};

TEST_F(Stage0Test, LoadsFromTheSampleTreeRunsSixHundredFramesShowsTheStageAndLeavesNoGameBlock) {
    const size_t held = GameBlocksHeld();
    const int32_t loads = LandTexlistLoads, releases = LandTexlistReleases;

    ASSERT_TRUE(LoadModeByName("stg00", 0));
    ASSERT_EQ(CurrentMode, &Stg00Mode);
    CurrentMode->init();
    ASSERT_NE(Stg00LandTable, nullptr);
    EXPECT_EQ(CurrentLandTable, Stg00LandTable);
    // The drawn entries, the solid floor, the solid boxes and the dig patch.
    EXPECT_EQ(Stg00LandTable->entryCount, fixture::kStage0DrawnEntries + fixture::kStage0SolidEntries);
    EXPECT_EQ(Stg00LandTable->visibleCount, fixture::kStage0DrawnEntries);
    ASSERT_NE(Stg00LandTable->textureName, nullptr);
    EXPECT_STREQ(Stg00LandTable->textureName, fixture::kStage0TexturePack);
    // The table's list took the floor texture from the stage's pack.
    EXPECT_EQ(LandTexlistLoads, loads + 1);
    ASSERT_NE(Stg00LandTable->texlist, nullptr);
    ASSERT_EQ(Stg00LandTable->texlist->count, 1u);
    ASSERT_NE(Stg00LandTable->texlist->textures[0].entry, nullptr);
    for (int i = 0; i < Stg00LandTable->entryCount; ++i) EXPECT_TRUE(LandEntryUsable(i)) << "entry " << i;

    PlaceCamera();
    RunDisplayedFrames(600);
    const std::vector<uint8_t> picture = Frame();

    struct Probe {
        const char* what;
        float x, y, z;
        int channel;  // -1: the clear colour; 0 red, 1 green, 2 blue: that channel leads; 3: grey floor
    };
    const fixture::Stage0Box* b = fixture::kStage0Boxes;
    const Probe probes[] = {
        {"floor in front of the boxes", 0.0f, 0.0f, 100.0f, 3},
        {"floor to the left", -150.0f, 0.0f, -100.0f, 3},
        {"red box front", b[0].x, b[0].height / 2, b[0].z + b[0].half, 0},
        {"green box front", b[1].x, b[1].height / 2, b[1].z + b[1].half, 1},
        {"blue box front", b[2].x, b[2].height / 2, b[2].z + b[2].half, 2},
        {"above the pillar", 0.0f, b[3].height + 200.0f, b[3].z, -1},
        {"above the floor's far edge", -600.0f, 600.0f, -1000.0f, -1},
    };
    for (const Probe& p : probes) {
        int px = 0, py = 0;
        ProjectWorld(p.x, p.y, p.z, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << p.what;
        const uint32_t c = Pixel(picture, px, py);
        const int ch[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
        SCOPED_TRACE(std::string(p.what) + " at " + std::to_string(px) + "," + std::to_string(py));
        if (p.channel < 0) {
            EXPECT_TRUE(modeltest::Near(c, kClear)) << std::hex << c;
        } else if (p.channel == 3) {
            // One of the checker's greys (lit and textured): even channels, not dark.
            EXPECT_GT(ch[0], 0x40) << std::hex << c;
            EXPECT_LE(std::abs(ch[0] - ch[1]), 8) << std::hex << c;
            EXPECT_LE(std::abs(ch[0] - ch[2]), 8) << std::hex << c;
        } else {
            for (int k = 0; k < 3; ++k)
                if (k != p.channel) EXPECT_GT(ch[p.channel], ch[k] + 0x40) << std::hex << c;
        }
    }

    FreeCurrentMode();
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(LandTexlistReleases, releases + 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The test character stands at the origin of the stage as an upright magenta
// box on the checker.
TEST_F(Stage0Test, TestCharacterShowsAsABoxOnTheFloor) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    InitPlayerCommon();
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    PlaceCamera();
    for (int frame = 0; frame < 30; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        UpdateLandPolygonCache();
        ASSERT_EQ(CurrentMode->exec(), 0);
        DisplayAllTasks();
        SweepDeferredFree(0);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 0.0f, 1.0f);
    const std::vector<uint8_t> picture = Frame();
    struct Probe {
        const char* what;
        float x, y, z;
        bool box;
    };
    const Probe probes[] = {{"the box", 0.0f, 15.0f, 10.0f, true}, {"floor beside it", 60.0f, 0.0f, 60.0f, false}};
    for (const Probe& p : probes) {
        int px = 0, py = 0;
        ProjectWorld(p.x, p.y, p.z, &px, &py);
        const uint32_t c = Pixel(picture, px, py);
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        SCOPED_TRACE(p.what);
        EXPECT_EQ(r > g + 0x40 && b > g + 0x40, p.box) << std::hex << c;
    }
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The set's rings near the start and its pedestal spawn and draw with the
// sample tree's models where the set file puts them: golden blocks round each
// ring's centre, a cyan base under the pedestal.
TEST_F(Stage0Test, NearRingsAndThePedestalShowWhereTheSetPutsThem) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;  // at the origin, where stage 0 starts
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    PlaceCamera();
    RunDisplayedFrames(5);
    const std::vector<uint8_t> picture = Frame();
    PlayerObjectWorks[0] = nullptr;

    int probed = 0;
    for (const fixture::Stage0Placement& p : fixture::kStage0Placements) {
        if (!p.nearStart) continue;
        const bool ring = p.row == 0;
        // A ring's front face at its centre; the pedestal base's front face.
        const float y = ring ? p.y : fixture::kStage0PedestalHeight / 2;
        const float z = ring ? p.z + fixture::kStage0RingHalf : p.z + fixture::kStage0PedestalHalf;
        int px = 0, py = 0;
        ProjectWorld(p.x, y, z, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const uint32_t c = Pixel(picture, px, py);
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        SCOPED_TRACE(std::string(ring ? "ring" : "pedestal") + " at " + std::to_string(px) + "," + std::to_string(py));
        if (ring) EXPECT_TRUE(r > b + 0x40 && g > b + 0x40) << std::hex << c;
        else EXPECT_TRUE(g > r + 0x40 && b > r + 0x40) << std::hex << c;
        ++probed;
    }
    EXPECT_EQ(probed, 9);  // three rings and the pedestal near the start, and the line of five

    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The stage loads the sample tree's common effect textures: a twinkle in the
// sky over the stage shows its texture's colour; freeing the stage forgets them.
TEST_F(Stage0Test, ParticlesDrawWithTheCommonEffectTexturesWhileTheStageRuns) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    EXPECT_TRUE(CommonEffectTexturesLoaded());
    EXPECT_TRUE(MelodyTexlistLoaded());
    EXPECT_TRUE(SparkleTexlistLoaded());
    PlaceCamera();
    RunDisplayedFrames(2);
    // High over the stage and to the right, where only the clear colour is
    // behind it.
    const VxVector at{150.0f, 200.0f, 0.0f}, still{0.0f, 0.0f, 0.0f};
    ParticleNode* twinkle = SpawnTwinkle(&at, &still, 40.0f);
    ASSERT_NE(twinkle, nullptr);
    twinkle->angle = 0;
    twinkle->color = 0xFFFFFFFFu;
    ClearFrame();
    DisplayAllTasks();
    const std::vector<uint8_t> picture = Frame();
    int px = 0, py = 0;
    ProjectWorld(at.x, at.y, at.z, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const uint32_t c = Pixel(picture, px, py);
    EXPECT_TRUE(modeltest::Near(c, fixture::CommonEffectTextureColour("kiran01"), 6)) << std::hex << c;
    PlayerObjectWorks[0] = nullptr;
    FreeCurrentMode();
    EXPECT_FALSE(CommonEffectTexturesLoaded());
    EXPECT_EQ(CommonEffectTexrun("kiran")->textures[0].entry, nullptr);
    EXPECT_FALSE(MelodyTexlistLoaded());
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The sample tree's power-up packs load with the stage: the item panel shows
// the pack's picture of the NBarrier icon, and both packs go with the stage.
TEST_F(Stage0Test, PowerUpTexturesLoadWithTheStageAndThePanelShowsTheirIcon) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    EXPECT_TRUE(BarrierTexturesLoaded());
    EXPECT_TRUE(ItemBoxTexturesLoaded());
    HudVisible = 1;
    ActiveViewportCount = 1;
    CurrentViewportIndex = 0;
    ShowItemPanel(0, kItemNBarrier);
    Task* panel = ItemPanelTasks[0];
    ASSERT_NE(panel, nullptr);
    // One icon slides in to x = 320.
    for (int i = 0; i < 40 && panel->objectWork->action == 1; ++i) panel->exec(panel);
    ASSERT_EQ(panel->objectWork->action, 2);
    ClearFrame();
    panel->display4(panel);
    const std::vector<uint8_t> picture = Frame();
    const uint32_t c = Pixel(picture, 320, 370);
    EXPECT_TRUE(modeltest::Near(c | 0xFF000000u, fixture::ItemBoxTextureColour(kItemNBarrier), 6)) << std::hex << c;
    PlayerObjectWorks[0] = nullptr;
    FreeCurrentMode();
    EXPECT_FALSE(BarrierTexturesLoaded());
    EXPECT_FALSE(ItemBoxTexturesLoaded());
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The hero, loaded from the sample tree's files, stands at the origin drawn
// by its current row's model: the cyan body box on the checker; costume 1 in
// versus play draws the violet one.
TEST_F(Stage0Test, HeroShowsInItsFilesColoursOnTheFloor) {
    struct Case {
        const char* what;
        uint8_t costume;
        uint8_t colour[3];
    };
    const Case cases[] = {{"default", 0, {0, 220, 220}}, {"costume 1", 1, {160, 60, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadModeByName("stg00", 0));
        CurrentMode->init();
        InitPlayerCommon();
        TwoPlayerMode = c.costume;
        CostumeBytes[0] = c.costume;
        ASSERT_NE(LoadVantu(0), nullptr);
        TwoPlayerMode = 0;
        CostumeBytes[0] = 0;
        PlaceCamera();
        for (int frame = 0; frame < 30; ++frame) {
            ClearFrame();
            ExecAllTaskLevels();
            UpdateLandPolygonCache();
            ASSERT_EQ(CurrentMode->exec(), 0);
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, 0.0f, 1.0f);
        const std::vector<uint8_t> picture = Frame();
        // The box's middle and the floor beside it: the model's colour is the
        // strongest channel pattern (cyan: green and blue over red; violet:
        // blue and red over green).
        auto isColour = [&](uint32_t px) {
            const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
            return c.costume == 0 ? (g > r + 0x40 && b > r + 0x40) : (b > g + 0x40 && r > g + 0x30);
        };
        int px = 0, py = 0;
        // Above the mapped square on the body's back, which faces the camera
        // (the hero stands turned away from it, along -z).
        ProjectWorld(0.0f, 13.5f, 0.0f, &px, &py);
        int hits = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) hits += isColour(Pixel(picture, px + dx, py + dy)) ? 1 : 0;
        EXPECT_GT(hits, 30) << std::hex << Pixel(picture, px, py);
        ProjectWorld(60.0f, 0.0f, 60.0f, &px, &py);
        EXPECT_FALSE(isColour(Pixel(picture, px, py))) << std::hex << Pixel(picture, px, py);
        FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// A hero's upgrade pedestal (row 1: the shoes) placed on stage 0 shows the
// data's item model over its cover, drawn with the hero's texture list; with
// no item model in the row the same place shows none.
TEST_F(Stage0Test, HeroPedestalShowsItsItemModelOverTheCover) {
    auto violet = [](uint32_t px) {
        const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
        return b > g + 0x30 && r > g + 0x20;
    };
    const float x = -150.0f, z = -200.0f;
    for (bool withItem : {true, false}) {
        SCOPED_TRACE(withItem ? "with the item" : "without");
        ASSERT_TRUE(LoadModeByName("stg00", 0));
        CurrentMode->init();
        InitPlayerCommon();
        ASSERT_NE(LoadVantu(0), nullptr);
        Task* pedestal = CreateTaskWithWorks(kTaskWorkObject, 2, LevUpDai, "LEVUPDAI");
        ASSERT_NE(pedestal, nullptr);
        pedestal->objectWork->pos = {x, 0.0f, z};
        pedestal->objectWork->scale.x = 1.0f;
        PlaceCamera();
        for (int frame = 0; frame < 10; ++frame) {
            ExecAllTaskLevels();
            UpdateLandPolygonCache();
            ASSERT_EQ(CurrentMode->exec(), 0);
            // The light column would veil the item: left out of the picture.
            PedestalColumnModel = nullptr;
            if (!withItem) UpgradeTable[1].model = nullptr;
            ClearFrame();
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
        ASSERT_NE(LevUpDaiWorkOf(pedestal), nullptr);
        EXPECT_NE(LevUpDaiWorkOf(pedestal)->texlist, nullptr);
        const std::vector<uint8_t> picture = Frame();
        // The item block's top face (y 20 plus its lift of at most 1).
        int px = 0, py = 0;
        ProjectWorld(x, fixture::kStage0PedestalHeight + 8.0f, z, &px, &py);
        int hits = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) hits += violet(Pixel(picture, px + dx, py + dy)) ? 1 : 0;
        if (withItem) EXPECT_GE(hits, 5) << std::hex << Pixel(picture, px, py);
        else EXPECT_EQ(hits, 0) << std::hex << Pixel(picture, px, py);
        FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    UpgradeTable[1].model = nullptr;
}

// The stage seen through the camera: it opens behind the test character and
// follows it as it walks, the magenta box near the picture's centre and the
// checker floor below it. The stick held up walks the character away from the
// camera, also after the camera has been swung round it.
TEST_F(Stage0Test, TheCameraOpensBehindTheTestCharacterAndFollowsIt) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentStage = 0;
    CurrentMode->init();
    InitPlayerCommon();
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    StartCamera(1);
    PlayerInputEnabled = 1;
    PlayerControlEnabled[0] = 1;
    auto run = [&](int frames, int16_t stickY, uint32_t held) {
        for (int frame = 0; frame < frames; ++frame) {
            ControlRecords[0].stickX = 0;
            ControlRecords[0].stickY = stickY;
            ControlRecords[0].held = held;
            UpdateAnalogInput();
            ClearFrame();
            ExecAllTaskLevels();
            UpdateLandPolygonCache();
            CurrentMode->exec();
            DisplayAllTasks();
            SweepDeferredFree(0);
        }
    };
    auto isBox = [](uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > g + 0x40 && b > g + 0x40;
    };
    auto isFloor = [](uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 0x40 && std::abs(r - g) <= 8 && std::abs(r - b) <= 8;
    };
    auto boxNearCentre = [&](const std::vector<uint8_t>& picture) {
        int box = 0;
        for (int y = 200; y < 280; y += 4)
            for (int x = 280; x < 360; x += 4) box += isBox(Pixel(picture, x, y)) ? 1 : 0;
        return box;
    };
    run(10, 0, 0);
    std::vector<uint8_t> picture = Frame();
    EXPECT_GT(boxNearCentre(picture), 100);
    EXPECT_TRUE(isFloor(Pixel(picture, 320, 440))) << std::hex << Pixel(picture, 320, 440);

    // Walk with the stick held up: away from the camera, along its line of sight.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const CameraState& camera = CameraBlocks[0].state;
        const VxVector start = PlayerObjectWorks[0]->pos;
        float lx = camera.look.x, lz = camera.look.z;
        const float l = std::sqrt(lx * lx + lz * lz);
        lx /= l, lz /= l;
        run(60, -72, 0);
        const float dx = PlayerObjectWorks[0]->pos.x - start.x, dz = PlayerObjectWorks[0]->pos.z - start.z;
        const float moved = std::sqrt(dx * dx + dz * dz);
        EXPECT_GT(moved, 30.0f);
        EXPECT_GT((dx * lx + dz * lz) / moved, 0.95f);
        picture = Frame();
        EXPECT_GT(boxNearCentre(picture), 100);
        EXPECT_TRUE(isFloor(Pixel(picture, 320, 440))) << std::hex << Pixel(picture, 320, 440);
        // Swing the camera a sixth of a turn round the standing character.
        run(20, 0, 0x20000);
        run(10, 0, 0);
    }
    // In the stage's sphere area the longer follow distances take over: the
    // camera pulls back beyond the band the ordinary follow keeps (at most 50).
    PlayerObjectWorks[0]->pos = {fixture::kStage0CameraSphere[0], 0.0f, fixture::kStage0CameraSphere[1]};
    run(120, 0, 0);
    EXPECT_EQ(CameraGetLayerMode(0, CameraGetTopLayer(0)), kCameraModeBrakkonL);
    const VxVector& eye = CameraBlocks[0].state.eye;
    const VxVector& at = PlayerObjectWorks[0]->pos;
    EXPECT_GT(std::sqrt((eye.x - at.x) * (eye.x - at.x) + (eye.z - at.z) * (eye.z - at.z)), 55.0f);
    PlayerInputEnabled = 0;
    PlayerControlEnabled[0] = 0;
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// Two players on split screen, each seen through its own camera: player 0
// faces +x away from the boxes, player 1 faces the red box. The left half
// shows player 0's box at its centre and no red; the right half shows player
// 1's box at its centre with the red box beyond it.
TEST_F(Stage0Test, SplitScreenShowsEachPlayerThroughItsOwnCamera) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentStage = 0;
    CurrentMode->init();
    InitPlayerCommon();
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    ASSERT_NE(LoadTestCharacter(1, 1, "KazrelExec"), nullptr);
    PlayerObjectWorks[0]->pos = {0, 0, 150};
    PlayerObjectWorks[0]->ang = {0, 0, 0};
    PlayerObjectWorks[1]->pos = {0, 0, -150};
    PlayerObjectWorks[1]->ang = {0, 0xC000, 0};  // facing -z
    StartCamera(2);
    SplitScreen = 1;
    for (int frame = 0; frame < 10; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        UpdateLandPolygonCache();
        CurrentMode->exec();
        DisplayGameFrameOnly();
        SweepDeferredFree(0);
    }
    SplitScreen = 0;
    const std::vector<uint8_t> picture = Frame();
    auto count = [&](int x0, int x1, int y0, int y1, bool red) {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const uint32_t c = Pixel(picture, x, y);
                const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                n += (red ? (r > g + 0x40 && r > b + 0x40) : (r > g + 0x40 && b > g + 0x40)) ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(count(120, 200, 200, 280, false), 100) << "player 0's box, left";
    EXPECT_GT(count(440, 520, 200, 280, false), 100) << "player 1's box, right";
    EXPECT_EQ(count(0, 320, 0, 480, true), 0) << "no red box on the left";
    EXPECT_GT(count(320, 640, 0, 480, true), 100) << "the red box on the right";
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The solid floor entry after the drawn ones is what stands under the stage:
// the ground below a point over it is y = 0, beyond its edge there is none.
TEST_F(Stage0Test, TheFloorIsSolidOverItsWholeSquare) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    ASSERT_NE(Stg00LandTable, nullptr);
    LandViewCameras[0] = {{0, 50, 0}, {0, 0, 0}};
    LandViewerReach = 4000.0f;
    UpdateLandPolygonCache();
    constexpr float kNone = -1000000.0f;
    const float edge = fixture::kStage0FloorHalf;
    struct Case {
        const char* what;
        float x, z, expected;
    };
    const Case cases[] = {
        {"centre", 0, 0, 0.0f},
        {"under the red box", 0, -300, 0.0f},
        {"near a corner", -edge + 5, edge - 5, 0.0f},
        // A cell is 125 wide: this point lies in the first cell's second
        // triangle, 175 from that triangle's first corner.
        {"far side of a cell", -edge + 124, -edge + 2, 0.0f},
        {"beyond the edge", edge + 50, 0, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxAngle3 ang = {};
        EXPECT_NEAR(GetFloorBelow(c.x, 50.0f, c.z, &ang), c.expected, 1e-3f);
    }
    FreeCurrentMode();
}

// Two players on split screen: the session draws the passes once per viewport,
// the left half from the first player's view and the right half from the
// second's. Both views look from the same place here, so the halves show the
// same picture: the red box straight ahead at each half's centre, the green box
// to its left and the blue box to its right; the whole-screen centre, where a
// single view would show the red box, is the seam between them. The garden's
// split session draws one full-screen view.
TEST_F(Stage0Test, SplitScreenShowsTheStageOncePerHalf) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    PlaceCamera();
    LandViewCameras[1] = LandViewCameras[0];
    SplitScreen = 1;
    for (int frame = 0; frame < 3; ++frame) {
        ClearFrame();
        ExecAllTaskLevels();
        CurrentMode->exec();
        DisplayGameFrameOnly();
        SweepDeferredFree(0);
    }
    SplitScreen = 0;
    const std::vector<uint8_t> picture = Frame();
    // The leading channel of a pixel: 0 red, 1 green, 2 blue, -1 none by 0x40.
    auto leading = [&](int x, int y) {
        const uint32_t c = Pixel(picture, x, y);
        const int ch[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
        for (int k = 0; k < 3; ++k)
            if (ch[k] > ch[(k + 1) % 3] + 0x40 && ch[k] > ch[(k + 2) % 3] + 0x40) return k;
        return -1;
    };
    int px = 0, py = 0;
    const fixture::Stage0Box& red = fixture::kStage0Boxes[0];
    ProjectWorld(red.x, red.height / 2, red.z + red.half, &px, &py);
    ASSERT_EQ(px, 320);
    for (const int left : {0, 320}) {
        SCOPED_TRACE("half from x " + std::to_string(left));
        EXPECT_EQ(leading(left + 160, py), 0);
        int firstGreen = -1, firstBlue = -1;
        for (int x = left; x < left + 320; ++x) {
            if (firstGreen < 0 && leading(x, py) == 1) firstGreen = x;
            if (firstBlue < 0 && leading(x, py) == 2) firstBlue = x;
        }
        EXPECT_GE(firstGreen, left);
        EXPECT_LT(firstGreen, left + 160);
        EXPECT_GT(firstBlue, left + 160);
    }
    // The halves match pixel for pixel along rows through the boxes and the floor.
    for (const int y : {py - 60, py, py + 100})
        for (int x = 0; x < 320; x += 4)
            ASSERT_TRUE(modeltest::Near(Pixel(picture, x, y), Pixel(picture, x + 320, y)))
                << x << "," << y << std::hex << " " << Pixel(picture, x, y) << " " << Pixel(picture, x + 320, y);
    EXPECT_NE(leading(320, py), 0) << "the seam";

    // The garden's split session keeps one full-screen viewport: the red box is
    // back at the screen's centre.
    const int16_t stage = CurrentStage;
    CurrentStage = 90;
    SplitScreen = 1;
    ClearFrame();
    DisplayGameFrameOnly();
    SplitScreen = 0;
    CurrentStage = stage;
    EXPECT_EQ(ActiveViewportCount, 1);
    const std::vector<uint8_t> garden = Frame();
    const uint32_t c = Pixel(garden, 320, py);
    EXPECT_GT(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF) + 0x40) << std::hex << c;
    FreeCurrentMode();
}

// The walker stages 39 and 51 over the sample tree: each loads its background
// object from the data module and its background task draws it, fog off,
// behind everything: the wall far down -z fills the view in the stage's colour.
TEST_F(Stage0Test, WalkerStagesDrawTheirBackground) {
    for (const fixture::WalkerBackgroundSpec& bg : fixture::kWalkerBackgrounds) {
        SCOPED_TRACE(bg.stage);
        const std::string mode = "stg" + std::to_string(bg.stage);
        ASSERT_TRUE(LoadModeByName(mode.c_str(), bg.stage));
        CurrentMode->init();
        ASSERT_NE(WalkerBackground[0], nullptr);
        PlaceCamera();
        RunDisplayedFrames(3);
        const std::vector<uint8_t> picture = Frame();
        const uint32_t colour = 0xFF000000u | uint32_t(bg.r) << 16 | uint32_t(bg.g) << 8 | bg.b;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{320, 240}, {5, 5}, {634, 474}, {100, 400}})
            EXPECT_TRUE(modeltest::Near(Pixel(picture, x, y), colour))
                << x << "," << y << std::hex << " " << Pixel(picture, x, y);
        FreeCurrentMode();
        EXPECT_EQ(WalkerBackground[0], nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Stage 39 over the sample tree: its death-zone list comes from the data
// module, and the list's display-only marker (an orange quad on the floor ahead
// of the start) is drawn where its model puts it while a player is present;
// with no player it is not drawn.
TEST_F(Stage0Test, Stage39DrawsItsDeathZoneMarkerWhereItsModelPutsIt) {
    ASSERT_TRUE(LoadModeByName("stg39", 39));
    CurrentStage = 39;
    CurrentMode->init();
    ASSERT_NE(CurrentDeathZoneList, nullptr);
    PlaceCamera();
    const float m = fixture::kWalkerMarkerHalf * 0.6f;
    struct Probe {
        const char* what;
        float x, y;
        bool marker;
    };
    const Probe probes[] = {{"centre", 0.0f, 0.0f, true},
                            {"upper left", -m, m, true},
                            {"lower right", m, -m, true},
                            {"left of it", -2.5f * fixture::kWalkerMarkerHalf, 0.0f, false},
                            {"above it", 0.0f, 2.5f * fixture::kWalkerMarkerHalf, false}};
    auto isMarker = [](uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 0x90 && r > g + 0x30 && g > b + 0x30;
    };
    for (const bool withPlayer : {false, true}) {
        SCOPED_TRACE(withPlayer ? "with a player" : "without a player");
        if (withPlayer) {
            ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
            PlayerObjectWorks[0]->pos = {600.0f, 0.0f, 0.0f};  // out of the probes' way
        }
        RunDisplayedFrames(3);
        const std::vector<uint8_t> picture = Frame();
        for (const Probe& p : probes) {
            int px = 0, py = 0;
            ProjectWorld(fixture::kWalkerMarkerX + p.x, fixture::kWalkerMarkerY + p.y, fixture::kWalkerMarkerZ, &px,
                         &py);
            const uint32_t c = Pixel(picture, px, py);
            EXPECT_EQ(isMarker(c), withPlayer && p.marker) << p.what << " " << px << "," << py << std::hex << " " << c;
        }
    }
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The stage-clear pose draws the pose effect model of the player's kind (the
// sample tree's green quad above the test character) at the player's position
// and heading, and only while the pose runs.
TEST_F(Stage0Test, StageClearPoseDrawsItsEffectModelAtThePlayer) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    InitPlayerCommon();
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    ASSERT_EQ(PlayerWorks[0]->kind, 0);
    PlayerObjectWorks[0]->pos = {-60.0f, 0.0f, 0.0f};
    PlayerObjectWorks[0]->ang = {0, 0, 0};
    PlaceCamera();
    const float m = fixture::kPoseEffectHalf * 0.6f;
    auto green = [](uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return g > 0x60 && g > r + 0x40 && g > b + 0x40;
    };
    auto probe = [&](float dx, float dy, const std::vector<uint8_t>& picture) {
        int px = 0, py = 0;
        ProjectWorld(-60.0f + fixture::kPoseEffectX + dx, fixture::kPoseEffectY + dy, fixture::kPoseEffectZ, &px, &py);
        return Pixel(picture, px, py);
    };
    SessionLogicSteps = 600;
    StageEnded = 0;
    for (const bool posing : {false, true}) {
        SCOPED_TRACE(posing ? "posing" : "not posing");
        if (posing) ASSERT_NE(StartPlayerPoseEffect(0, 0), nullptr);
        ClearFrame();
        DisplayAllTasks();
        const std::vector<uint8_t> picture = Frame();
        for (const auto& [dx, dy] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {-m, m}, {m, -m}})
            EXPECT_EQ(green(probe(dx, dy, picture)), posing)
                << dx << "," << dy << std::hex << " " << probe(dx, dy, picture);
        // Beside the quad: never the effect.
        EXPECT_FALSE(green(probe(2.5f * fixture::kPoseEffectHalf, 0.0f, picture)));
    }
    TimeStopOwner = 0;
    PoseEffectActive = 0;
    HideObjectsMode = 0;
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The goal from the sample tree's models: the gold post, and on top of it the
// first sign (mission 0), lit for the first 25 frames of every 40 and dark
// for the other 15.
TEST_F(Stage0Test, TheGoalShowsItsFirstSignOnlyWhileItsLampIsLit) {
    auto reddish = [](uint32_t px) {
        const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
        return r > 0x50 && r > 3 * g && r > 3 * b;  // the sign's (240, 60, 40) under the stage light
    };
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    InitPlayerCommon();
    MissionNumber = 0;
    Task* goal = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction("GOALRING"), "GOALRING");
    ASSERT_NE(goal, nullptr);
    goal->objectWork->pos = {0.0f, 25.0f, 250.0f};
    goal->objectWork->action = 1;  // never range-checked
    PlaceCamera();
    ExecAllTaskLevels();  // the goal's load
    ++GlobalFrameCounter;
    int lit = 0, dark = 0;
    for (int frame = 0; frame < 40; ++frame) {
        ExecAllTaskLevels();
        UpdateLandPolygonCache();
        ASSERT_EQ(CurrentMode->exec(), 0);
        ClearFrame();
        DisplayAllTasks();
        SweepDeferredFree(0);
        ASSERT_EQ(goal->exec, &GoalRingExec);
        const bool lampOn = goal->objectWork->character == 1;
        const std::vector<uint8_t> picture = Frame();
        int px = 0, py = 0;
        ProjectWorld(0.0f, 53.0f, 250.0f, &px, &py);  // the sign's face, above the post
        EXPECT_EQ(reddish(Pixel(picture, px, py)), lampOn) << frame << " " << std::hex << Pixel(picture, px, py);
        (lampOn ? lit : dark) += 1;
        ++GlobalFrameCounter;
    }
    EXPECT_EQ(lit, 25);
    EXPECT_EQ(dark, 15);
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

// The splash crown and the ripple from the sample tree: the crown (a ring of
// panels of radius 1.3 and height 1 at its last shape frame, scaled by size 8
// and height 5 x 0.8) shows the splash pack's bluish pasha01 on its front
// panel and nothing above it; the ripple (a square of half width 20 at the
// water level) shows the teal "watercolumn01" of the water object pack.
TEST_F(Stage0Test, TheSampleCrownAndRippleShowTheTreesWaterTextures) {
    ASSERT_TRUE(LoadModeByName("stg00", 0));
    CurrentMode->init();
    ASSERT_EQ(LoadSplashTextures(), 1);
    ASSERT_NE(WaterRippleTexlist.textures[0].entry, nullptr);
    StageHasWaterSurface = 0;
    const VxVector at{0.0f, 60.0f, 250.0f};  // in the probe camera's view
    Task* crown = CreateWaterSplash(&at, nullptr, 8.0f, 5.0f);
    ASSERT_NE(crown, nullptr);
    const auto* record = reinterpret_cast<WaterCrownRecord*>(crown->userWork);
    ASSERT_NE(record->model, nullptr);
    ASSERT_NE(record->shape, nullptr);
    crown->objectWork->scale.z = 10.0f;
    crown->objectWork->spare = 2;  // pasha01, alpha 0.7
    PlaceCamera();
    auto bluish = [](uint32_t px) {
        const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
        return b > 0x60 && b > 2 * r && b > 2 * g;
    };
    ClearFrame();
    DrawWaterSplash(crown);
    std::vector<uint8_t> picture = Frame();
    int px = 0, py = 0;
    ProjectWorld(0.5f, 62.0f, 260.2f, &px, &py);  // the front panel, above the flat layer
    EXPECT_TRUE(bluish(Pixel(picture, px, py))) << std::hex << Pixel(picture, px, py);
    ProjectWorld(0.5f, 75.0f, 260.2f, &px, &py);  // above the crown, front and back
    EXPECT_EQ(Pixel(picture, px, py) & 0x00FFFFFFu, 0u) << std::hex << Pixel(picture, px, py);

    const VxVector growth{0.0f, 0.0f, 30.0f};
    Task* ripple = CreateWaterRipple(&at, &growth, 20.0f);
    ASSERT_NE(ripple, nullptr);
    ClearFrame();
    DrawWaterRipple(ripple);
    picture = Frame();
    ProjectWorld(0.0f, 60.0f, 250.0f, &px, &py);
    const uint32_t centre = Pixel(picture, px, py);
    const int r = int((centre >> 16) & 0xFF), g = int((centre >> 8) & 0xFF), b = int(centre & 0xFF);
    EXPECT_GT(g, r + 0x18) << std::hex << centre;
    EXPECT_GT(b, g) << std::hex << centre;
    ProjectWorld(0.0f, 60.0f, 210.0f, &px, &py);  // beyond the square
    EXPECT_EQ(Pixel(picture, px, py) & 0x00FFFFFFu, 0u) << std::hex << Pixel(picture, px, py);
    vxReleaseTexlist(&SplashTexlist);
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
}

}  // namespace
