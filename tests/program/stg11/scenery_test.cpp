// Stage 11's lamps, sirens, signs and fixed scenery: every loader's range
// test; the strip lamp lit for its first 52 frames; the warning light's random
// start and turn; the gate's and the fences' shapes, which block a player's
// body only within them; the sound source renewing its sound while loaded;
// and, by pixels, the strip lamp's greys, the machine's and the sign's lamps
// in their blinks, the warning light's lamp turned and drawn through the fog,
// and the lamps left out while behind the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg11/scenery.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"

namespace {

// ---- The logic

class Stg11SceneryTest : public stagetest::StageSceneryRig<Stg11DataOverride> {};

// Each loader out of its range (410 from every viewer) frees its task in its
// first frame; in range it installs its exec, display and destructor.
TEST_F(Stg11SceneryTest, EachLoaderTestsItsRangeAndInstallsItsRoutines) {
    struct Case {
        const char* name;
        TaskCallback load, exec, display, destructor;
    } const cases[] = {
        {"FLUO", &ObjectFluo, &FlickerExec, &FluoLampDisplay, &EmptyFunction},
        {"SIREN", &ObjectSiren11, &SirenExec, &Siren11Display, &EmptyFunction},
        {"SIGNA", &ObjectSigna, &RangeCheckAndCollide, &Signa11Display, &EmptyFunction},
        {"MECHA", &ObjectMecha, &RangeCheckAndCollide, &Mecha11Display, &EmptyFunction},
        {"SGOAL", &ObjectSGoal, &RangeCheckAndCollideIfSolid, nullptr, &ForgetBorrowedWorkSlots},
        {"FENCES", &ObjectFenceS11, &RangeCheckAndCollideIfSolid, nullptr, &ForgetBorrowedWorkSlots},
        {"FENCEL", &ObjectFenceL11, &RangeCheckAndCollideIfSolid, nullptr, &ForgetBorrowedWorkSlots},
        {"SE", &ObjectSe11, &Se11Exec, &EmptyFunction, &EmptyFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* far = Loaded(c.load, {411.0f, 0.0f, 0.0f});
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->exec, &FreeTask);
        EXPECT_EQ(far->objectWork->collision, nullptr);
        Task* near = Loaded(c.load, {409.0f, 0.0f, 0.0f});
        ASSERT_NE(near, nullptr);
        EXPECT_EQ(near->exec, c.exec);
        if (c.display != nullptr) EXPECT_EQ(near->display, c.display);
        else EXPECT_NE(near->display, nullptr);
        EXPECT_EQ(near->destructor, c.destructor);
        near->objectWork->pos.x = 500.0f;
        near->exec(near);
        EXPECT_EQ(near->exec, &FreeTask);
        SweepDeferredFree(1);
    }
}

// A strip lamp just loaded stays at full brightness (and lit) for 52 frames:
// its timer starts at 51 and counts down; on the frame it was already 0 the
// lamp goes dark, and the next frame its brightness falls by a quarter.
TEST_F(Stg11SceneryTest, AStripLampStaysLitFor52Frames) {
    for (const int seed : {1, 99, 4242}) {
        SCOPED_TRACE(seed);
        crt::srand(uint32_t(seed));
        Task* fluo = Loaded(&ObjectFluo);
        ASSERT_EQ(fluo->exec, &FlickerExec);
        EXPECT_EQ(fluo->objectWork->scale.z, 1.0f);
        for (int f = 1; f <= 52; ++f) {
            fluo->exec(fluo);
            ASSERT_EQ(fluo->objectWork->scale.z, 1.0f) << f;
        }
        // The 52nd frame turned it dark for 1 or 2 frames.
        EXPECT_EQ(fluo->objectWork->action, 1);
        EXPECT_GE(fluo->objectWork->spare, 1);
        EXPECT_LE(fluo->objectWork->spare, 2);
        fluo->exec(fluo);
        EXPECT_EQ(fluo->objectWork->scale.z, 0.75f);
        FreeTask(fluo);
        SweepDeferredFree(1);
    }
}

// The warning light starts at int(r x 360 x 65536 / 360) for the next random
// number r, turns by 0x460 a frame (a turn in 58.5 frames) and registers its
// sphere of radius 5 (class 4).
TEST_F(Stg11SceneryTest, TheWarningLightStartsAtRandomAndTurns) {
    crt::srand(321);
    const double r = crt::rand() / 32768.0;
    crt::srand(321);
    Task* siren = Loaded(&ObjectSiren11);
    ASSERT_EQ(siren->exec, &SirenExec);
    EXPECT_NEAR(double(siren->objectWork->spare), std::trunc(r * 65536.0), 1.0);
    const uint16_t first = siren->objectWork->spare;
    const CollisionRecord* rec = siren->objectWork->collision;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->collisionClass, 4);
    ASSERT_EQ(rec->shapeCount, 1);
    EXPECT_EQ(rec->shapes[0].form, kShapeSphere);
    EXPECT_EQ(rec->shapes[0].a, 5.0f);
    for (int f = 1; f <= 59; ++f) {
        siren->exec(siren);
        ASSERT_EQ(siren->objectWork->spare, uint16_t(first + 0x460 * f)) << f;
    }
    // 59 steps of 0x460 pass one whole turn, 58 do not.
    EXPECT_GT(59 * 0x460, 65536);
    EXPECT_LT(58 * 0x460, 65536);
}

// The shapes block a player's body (a sphere of radius 4) only within them:
// the machine's box (0, 20, 2) (10, 20, 5); the short fence's (0, 7.5, 0)
// (0.5, 7.5, 30); the long fence's wall (0, 20, 0) (0.5, 20, 60); the gate's
// side posts at x +-37 (5 wide) and its lintel up to y 64.5.
TEST_F(Stg11SceneryTest, TheFixturesBlockOnlyWithinTheirShapes) {
    struct Case {
        const char* name;
        TaskCallback load;
        VxVector player;
        bool touches;
    } const cases[] = {
        {"MECHA z", &ObjectMecha, {0.0f, 20.0f, 10.0f}, true},
        {"MECHA z far", &ObjectMecha, {0.0f, 20.0f, 12.0f}, false},
        {"MECHA top", &ObjectMecha, {0.0f, 43.0f, 0.0f}, true},
        {"MECHA above", &ObjectMecha, {0.0f, 45.0f, 0.0f}, false},
        {"FENCES side", &ObjectFenceS11, {4.0f, 7.5f, 0.0f}, true},
        {"FENCES off", &ObjectFenceS11, {5.0f, 7.5f, 0.0f}, false},
        {"FENCES end", &ObjectFenceS11, {0.0f, 7.5f, 33.0f}, true},
        {"FENCES past", &ObjectFenceS11, {0.0f, 7.5f, 35.0f}, false},
        {"FENCEL side", &ObjectFenceL11, {4.0f, 10.0f, 0.0f}, true},
        {"FENCEL off", &ObjectFenceL11, {5.0f, 10.0f, 0.0f}, false},
        {"FENCEL end", &ObjectFenceL11, {0.0f, 10.0f, 63.0f}, true},
        {"SGOAL post", &ObjectSGoal, {45.0f, 25.0f, 0.0f}, true},
        {"SGOAL beside", &ObjectSGoal, {47.0f, 25.0f, 0.0f}, false},
        {"SGOAL lintel", &ObjectSGoal, {0.0f, 68.0f, 0.0f}, true},
        {"SGOAL over", &ObjectSGoal, {0.0f, 69.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld();
        Task* t = Loaded(c.load, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        SetPlayer(0, 0, c.player);
        Step();
        EXPECT_EQ(CollisionGetHitCount(t) > 0, c.touches);
    }
}

// The gate and the fences borrow their model and texture list from the stage
// data; their destructor forgets both, so freeing the task frees neither (the
// records here are the test's own, which a free would corrupt).
TEST_F(Stg11SceneryTest, TheFencesBorrowTheirModelAndForgetIt) {
    modeltest::ColourMeshQuad quad(-1.0f, 1.0f, -1.0f, 1.0f, 255, 255, 255);
    lowtest::LowObject<VxObject> node;
    node->model = &quad.model;
    lowtest::LowObject<VxTexlist> list;
    Stg11DataOverride[int(Stg11Data::FenceS)] = node.get();
    Stg11DataOverride[int(Stg11Data::FenceSTexlist)] = list.get();
    Task* fence = Loaded(&ObjectFenceS11, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(fence->exec, &RangeCheckAndCollideIfSolid);
    EXPECT_EQ(reinterpret_cast<void*>(fence->velocityWork), &quad.model);
    EXPECT_EQ(reinterpret_cast<void*>(fence->auxWork), list.get());
    // The destructor (the free's first step) lets go of both.
    fence->destructor(fence);
    EXPECT_EQ(fence->velocityWork, nullptr);
    EXPECT_EQ(fence->auxWork, nullptr);
    FreeTask(fence);
    SweepDeferredFree(1);
}

// The sound source plays effect 0x0E at its position, owned by its work,
// renewed every frame for 10 frames; unloaded, it is silent 10 frames after
// its last renewal.
TEST_F(Stg11SceneryTest, TheSoundSourceSoundsWhileLoaded) {
    Task* se = Loaded(&ObjectSe11, {30.0f, 0.0f, 0.0f});
    ASSERT_EQ(se->exec, &Se11Exec);
    const uint32_t owner = SoundOwnerKey(se->objectWork);
    for (int f = 1; f <= 20; ++f) {
        se->exec(se);
        UpdateSound();
        int32_t life = 0;
        ASSERT_EQ(Playing(0x0E, owner, &life), 1) << f;
        EXPECT_EQ(life, 9) << f;
    }
    // Out of range (the player walks away) it frees itself; its sound ends
    // within its 10 frames.
    SetPlayer(0, 0, {1000.0f, 0.0f, 0.0f});
    se->exec(se);
    EXPECT_EQ(se->exec, &FreeTask);
    SweepDeferredFree(1);
    for (int f = 2; f <= 12; ++f) {
        UpdateSound();
        EXPECT_EQ(Playing(0x0E, owner), f < 10 ? 1 : 0) << f;
    }
}

// ---- Pictures

struct Stg11MeshNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    Stg11MeshNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, VxVector at = {})
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class Stg11SceneryDrawTest : public stagetest::StageDrawScene<Stg11DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFog_ = vxFogSettings;
        savedFrame_ = StageFrameCounter;
        savedGlobal_ = GlobalFrameCounter;
        savedLight_ = StageLights[2];
        StageLights[2] = StageLight{{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
    }
    void TearDown() override {
        StageLights[2] = savedLight_;
        vxFogSettings = savedFog_;
        vxApplyFog();
        StageFrameCounter = savedFrame_;
        GlobalFrameCounter = savedGlobal_;
        StageDrawScene::TearDown();
    }
    Task* Fixture(VxVector at, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 11 fixture");
        // Kept loaded: there is no viewer for the range test here.
        t->setEntry = &keep_;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        return t;
    }
    void Supply(Stg11Data item, VxObject& node) { Stg11DataOverride[int(item)] = &node; }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        DrawSortQueue();
        return Frame();
    }
    SetObjectSlot keep_{.flags = kSetSlotKeepLoaded};
    VxFogSettings savedFog_{};
    uint32_t savedFrame_ = 0, savedGlobal_ = 0;
    StageLight savedLight_{};
};

// The strip lamp's tube (left) and glow (right), white models, are drawn in
// their greys: lit both white; at brightness 0.75 (the frame after its first
// flicker) the tube int(0.95 x 255) = 242 and the glow int(0.8 x 255) = 204;
// dark the tube 204 and the glow 51.
TEST_F(Stg11SceneryDrawTest, TheStripLampIsDrawnInItsGreys) {
    Stg11MeshNode tube(-1.0f, -0.2f, -0.3f, 0.3f, 255, 255, 255);
    Stg11MeshNode glow(0.2f, 1.0f, -0.3f, 0.3f, 255, 255, 255);
    Supply(Stg11Data::FluoTube, tube.node);
    Supply(Stg11Data::FluoGlow, glow.node);
    Task* t = Fixture({0.0f, 0.0f, 0.0f});
    struct Case {
        float brightness;
        int tube, glow;
    } const cases[] = {{1.0f, 255, 255}, {0.75f, 242, 204}, {0.0f, 204, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        t->objectWork->scale.z = c.brightness;
        const auto frame = Draw(&FluoLampDisplay, t);
        EXPECT_TRUE(stagetest::NearGrey(At(frame, -0.6f, 0.0f), c.tube)) << std::hex << At(frame, -0.6f, 0.0f);
        EXPECT_TRUE(stagetest::NearGrey(At(frame, 0.6f, 0.0f), c.glow)) << std::hex << At(frame, 0.6f, 0.0f);
    }
}

// A loaded strip lamp drawn after 52 frames is still white; after 53 its
// tube is grey 242.
TEST_F(Stg11SceneryDrawTest, ALoadedStripLampIsWhiteFor52Frames) {
    Stg11MeshNode tube(-1.0f, 1.0f, -0.3f, 0.3f, 255, 255, 255);
    Supply(Stg11Data::FluoTube, tube.node);
    Task* t = Fixture({0.0f, 0.0f, 0.0f});
    crt::srand(7);
    ObjectFluo(t);
    ASSERT_EQ(t->exec, &FlickerExec);
    for (int f = 0; f < 52; ++f) t->exec(t);
    EXPECT_TRUE(stagetest::NearGrey(At(Draw(&FluoLampDisplay, t), 0.0f, 0.0f), 255));
    t->exec(t);
    EXPECT_TRUE(stagetest::NearGrey(At(Draw(&FluoLampDisplay, t), 0.0f, 0.0f), 242));
}

// Lamps behind the camera are left out: the strip lamp beyond 35 behind
// (view z above 35), the sign beyond 25. The scene's view lies 5 along +z
// from the origin, so a lamp at world z = d lies d - 5 behind it; the models
// here reach 60 ahead of their lamp, so whatever is drawn shows at the
// middle of the screen.
TEST_F(Stg11SceneryDrawTest, LampsBehindTheCameraAreLeftOut) {
    Stg11MeshNode big(-400.0f, 400.0f, -400.0f, 400.0f, 255, 255, 255);
    for (int v = 0; v < 4; ++v) big.quad.positions[v * 3 + 2] = -60.0f;
    big.quad.model.center[2] = -60.0f;
    Supply(Stg11Data::FluoTube, big.node);
    Supply(Stg11Data::SignaBody, big.node);
    struct Case {
        const char* name;
        TaskCallback display;
        float behind;
        bool drawn;
    } const cases[] = {{"FLUO 34", &FluoLampDisplay, 34.0f, true},
                       {"FLUO 36", &FluoLampDisplay, 36.0f, false},
                       {"SIGNA 24", &Signa11Display, 24.0f, true},
                       {"SIGNA 26", &Signa11Display, 26.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = Fixture({0.0f, 0.0f, 5.0f + c.behind});
        t->objectWork->scale.z = 1.0f;
        const auto frame = Draw(c.display, t);
        EXPECT_EQ(At(frame, 0.0f, 0.0f) != 0u, c.drawn) << std::hex << At(frame, 0.0f, 0.0f);
    }
}

// The machine's lamp is drawn at (-6.85, 27.2, 7.25) from the machine: white
// on frames 0-19 of every 40, grey 0x80 on frames 20-39. The machine stands
// so that its lamp lies straight ahead of the view.
TEST_F(Stg11SceneryDrawTest, TheMachinesLampBlinksAtItsPlace) {
    Stg11MeshNode lamp(-2.0f, 2.0f, -2.0f, 2.0f, 255, 255, 255);
    Stg11MeshNode body(-0.5f, 0.5f, -0.5f, 0.5f, 0, 0, 255);
    Supply(Stg11Data::MechaLamp, lamp.node);
    Supply(Stg11Data::MechaBody, body.node);
    Task* t = Fixture({6.85f, -27.2f, -40.0f});
    for (const auto& [frame, grey] : {std::pair<uint32_t, int>{5, 255}, {25, 128}, {45, 255}, {79, 128}}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        const auto picture = Draw(&Mecha11Display, t);
        EXPECT_TRUE(stagetest::NearGrey(At(picture, 0.0f, 0.0f), grey)) << std::hex << At(picture, 0.0f, 0.0f);
    }
    // Moved by the lamp's offset the other way, the middle stays empty.
    t->objectWork->pos = {0.0f, 0.0f, -40.0f};
    StageFrameCounter = 5;
    EXPECT_EQ(At(Draw(&Mecha11Display, t), 0.0f, 0.0f) & 0xFFFF00u, 0u);
}

// The sign's lamp sits at its node on the sign, in the blinking grey of the
// global frame: white at frame 0, grey 128 at frame 20, white at 80; turned
// half a turn about Z it hangs under the sign's origin.
TEST_F(Stg11SceneryDrawTest, TheSignsLampBlinksAtItsNode) {
    Stg11MeshNode body(-1.0f, -0.4f, -0.3f, 0.3f, 0, 255, 0);
    Stg11MeshNode lamp(-0.2f, 0.2f, -0.2f, 0.2f, 255, 255, 255, {0.0f, 0.6f, 0.0f});
    Supply(Stg11Data::SignaBody, body.node);
    Supply(Stg11Data::SignaLamp, lamp.node);
    Task* t = Fixture({0.0f, 0.0f, 0.0f});
    for (const auto& [frame, grey] : {std::pair<uint32_t, int>{0, 255}, {20, 128}, {80, 255}}) {
        SCOPED_TRACE(frame);
        GlobalFrameCounter = frame;
        const auto picture = Draw(&Signa11Display, t);
        EXPECT_TRUE(stagetest::NearGrey(At(picture, 0.0f, 0.6f), grey)) << std::hex << At(picture, 0.0f, 0.6f);
        EXPECT_TRUE(modeltest::Near(At(picture, -0.7f, 0.0f), 0x00FF00u, 8)) << std::hex << At(picture, -0.7f, 0.0f);
    }
    t->objectWork->ang.z = 0x8000;
    GlobalFrameCounter = 0;
    const auto turned = Draw(&Signa11Display, t);
    EXPECT_TRUE(stagetest::NearGrey(At(turned, 0.0f, -0.6f), 255)) << std::hex << At(turned, 0.0f, -0.6f);
    EXPECT_EQ(At(turned, 0.0f, 0.6f), 0u);
}

// Under a full red fog the warning light's base (blue) takes the fog's red
// while its lamp (yellow, queued for the sorted pass) shows its own colour;
// the fog is as it was afterwards. The lamp turns by the light's angle about
// Y: half a turn puts it on the other side of the base.
TEST_F(Stg11SceneryDrawTest, TheWarningLampTurnsAndShowsThroughTheFog) {
    Stg11MeshNode base(-0.3f, 0.3f, -0.8f, -0.4f, 0, 0, 255);
    Stg11MeshNode lamp(0.4f, 1.0f, -0.3f, 0.3f, 255, 255, 0);
    Supply(Stg11Data::SirenBase, base.node);
    Supply(Stg11Data::SirenLamp, lamp.node);
    Task* t = Fixture({0.0f, 0.0f, 0.0f});
    t->objectWork->spare = 0;
    vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};
    vxApplyFog();
    vxClearDisplayListCache();
    ClearFrame();
    Siren11Display(t);
    ASSERT_EQ(SortQueueCount, 1);
    EXPECT_EQ(SortQueueItems[0].callback, reinterpret_cast<void*>(&Siren11LampDraw));
    DrawSortQueue();
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.7f, 0.0f), 0xFFFF00u, 8)) << std::hex << At(frame, 0.7f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFF0000u, 8)) << std::hex << At(frame, 0.0f, -0.6f);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.mode, 1);
    EXPECT_EQ(vxFogSettings.color, 0xFF0000FFu);
    // Half a turn: the lamp on the left, nothing on the right.
    vxFogSettings = VxFogSettings{1, 1.0e6f, 2.0e6f, 0xFF0000FFu, 0, 0};
    vxApplyFog();
    t->objectWork->spare = 0x8000;
    const auto turned = Draw(&Siren11Display, t);
    EXPECT_TRUE(modeltest::Near(At(turned, -0.7f, 0.0f), 0xFFFF00u, 8)) << std::hex << At(turned, -0.7f, 0.0f);
    EXPECT_EQ(At(turned, 0.7f, 0.0f), 0u);
}

// The gate and the fences draw their borrowed model at their place, turned
// about Y; without a model a plain box stands there.
TEST_F(Stg11SceneryDrawTest, TheFencesDrawTheirModelTurned) {
    Stg11MeshNode fence(0.3f, 1.0f, -0.3f, 0.3f, 255, 0, 255);
    Supply(Stg11Data::FenceS, fence.node);
    Task* t = Fixture({0.0f, 0.0f, 0.0f});
    ObjectFenceS11(t);
    ASSERT_EQ(t->exec, &RangeCheckAndCollideIfSolid);
    const auto plain = Draw(t->display, t);
    EXPECT_TRUE(modeltest::Near(At(plain, 0.6f, 0.0f), 0xFF00FFu, 8)) << std::hex << At(plain, 0.6f, 0.0f);
    EXPECT_EQ(At(plain, -0.6f, 0.0f), 0u);
    t->objectWork->ang.y = 0x8000;
    const auto turned = Draw(t->display, t);
    EXPECT_TRUE(modeltest::Near(At(turned, -0.6f, 0.0f), 0xFF00FFu, 8)) << std::hex << At(turned, -0.6f, 0.0f);
    EXPECT_EQ(At(turned, 0.6f, 0.0f), 0u);
    t->destructor(t);
}

}  // namespace
