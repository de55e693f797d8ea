// Stage 9's lamps: the tube's flicker (bright for its first 52 frames, then
// dark for 1-2 frames at random intervals, fading in quarter steps, never
// leaving 0..1) and its greys; the searchlight's sweep and pitch; the warning
// light's spin, random start and collision; the machine's lamp period and
// collision; every loader's range test; and, by pixels, the tube's greys, the
// lamps drawn at their nodes, the searchlight's beam drawn unfogged in the
// sorted pass and the warning light queued at its turned matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg09/lamps.h"
#include "src/stg09/stg09_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

// ---- The logic

class Stg09LampsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg09DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        for (auto& o : Stg09DataOverride) o = nullptr;
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    // A placed lamp run through its loader.
    Task* Loaded(TaskCallback load, VxVector at = {10.0f, 0.0f, 0.0f}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang);
        if (t != nullptr) t->exec(t);
        return t;
    }
    uint32_t savedFrame_ = 0;
};

// Each loader out of its range (410 from every viewer) frees its task in its
// first frame and installs nothing; in range it installs its exec, display
// and the empty destructor.
TEST_F(Stg09LampsTest, EachLoaderTestsItsRangeAndInstallsItsRoutines) {
    struct Case {
        const char* name;
        TaskCallback load, exec, display;
    } const cases[] = {
        {"FLUO", &FluoLoad, &FlickerExec, &FluoDisplay},
        {"SIGNA", &SignaLoad, &RangeCheckAndCollide, &SignaDisplay},
        {"SEARCHLIGHT", &SearchlightLoad, &SearchlightExec, &SearchlightDisplay},
        {"SIREN", &SirenLoad, &SirenExec, &SirenDisplay},
        {"MECHA", &MechaLoad, &RangeCheckAndCollide, &MechaDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* far = Loaded(c.load, {411.0f, 0.0f, 0.0f});
        ASSERT_NE(far, nullptr);
        EXPECT_EQ(far->exec, &FreeTask);
        EXPECT_NE(far->display, c.display);
        EXPECT_EQ(far->objectWork->collision, nullptr);
        Task* near = Loaded(c.load, {409.0f, 0.0f, 0.0f});
        ASSERT_NE(near, nullptr);
        EXPECT_EQ(near->exec, c.exec);
        EXPECT_EQ(near->display, c.display);
        EXPECT_EQ(near->destructor, &EmptyFunction);
        // Out of range later, the exec frees it too.
        near->objectWork->pos.x = 500.0f;
        near->exec(near);
        EXPECT_EQ(near->exec, &FreeTask);
    }
}

// The tube, frame by frame against the flicker worked out from its rules
// with the same random sequence: lit (action 0) brightness rises by 0.25 to
// at most 1, dark (action 1) it falls by 0.25 to at least 0; the counter
// (51 at the start) counts down and, when it was 0, flips the action and
// becomes int(r x 2 + 1) going dark or int(r x 100 + 1) going lit.
TEST_F(Stg09LampsTest, TheTubeFlickersAsItsRulesSay) {
    constexpr int kFrames = 3000;
    crt::srand(0x1234);
    Task* fluo = Loaded(&FluoLoad);
    ASSERT_EQ(fluo->exec, &FlickerExec);
    EXPECT_EQ(fluo->objectWork->scale.z, 1.0f);
    EXPECT_EQ(fluo->objectWork->spare, 51);
    std::vector<float> seen;
    std::vector<int> actions;
    for (int f = 0; f < kFrames; ++f) {
        fluo->exec(fluo);
        seen.push_back(fluo->objectWork->scale.z);
        actions.push_back(fluo->objectWork->action);
    }
    crt::srand(0x1234);
    double brightness = 1.0;
    int action = 0, counter = 51, darkSpells = 0, lastLit = -1;
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        brightness = action == 0 ? std::min(brightness + 0.25, 1.0) : std::max(brightness - 0.25, 0.0);
        const int was = counter;
        counter = (counter - 1) & 0xFFFF;
        if (was == 0) {
            const double r = crt::rand() / 32768.0;
            if (action == 0) {
                action = 1;
                counter = int(r * 2.0 + 1.0);
                ++darkSpells;
            } else {
                action = 0;
                counter = int(r * 100.0 + 1.0);
            }
        }
        ASSERT_EQ(double(seen[size_t(f)]), brightness);
        ASSERT_EQ(actions[size_t(f)], action);
        ASSERT_GE(seen[size_t(f)], 0.0f);
        ASSERT_LE(seen[size_t(f)], 1.0f);
        if (seen[size_t(f)] == 1.0f) lastLit = f;
    }
    // Bright for the first 52 frames, dimmer on the 53rd.
    for (int f = 0; f < 52; ++f) EXPECT_EQ(seen[size_t(f)], 1.0f) << f;
    EXPECT_EQ(seen[52], 0.75f);
    EXPECT_GT(darkSpells, 20);
    EXPECT_GT(lastLit, 52);
}

// The greys: tube min(255, int((0.2 b + 0.8) x 255)), light min(255,
// int((0.8 b + 0.2) x 255)); dark, the light is grey 51 and the tube 204.
TEST(Stg09LampGreysTest, TheTubeAndItsLightTakeTheirGreysFromTheBrightness) {
    struct Case {
        float b;
        int tube, light;
    } const cases[] = {{0.0f, 204, 51}, {1.0f, 255, 255}, {0.25f, 216, 102}, {0.75f, 242, 204}, {0.5f, 229, 153}};
    for (const Case& c : cases) {
        EXPECT_EQ(FluoTubeGrey(c.b), c.tube) << c.b;
        EXPECT_EQ(FluoLightGrey(c.b), c.light) << c.b;
    }
    EXPECT_EQ(FluoGreyTint(51), 0xFF333333u);
    EXPECT_EQ(FluoGreyTint(204), 0xFFCCCCCCu);
}

// The searchlight's phase grows by the low 16 bits of its X angle a frame
// and wraps; with X angle 0 it keeps the pitch of its starting phase.
TEST_F(Stg09LampsTest, TheSearchlightSweepsByItsXAngle) {
    Task* light = Loaded(&SearchlightLoad, {10.0f, 0.0f, 0.0f}, {0x10300, 0, 0});
    ASSERT_EQ(light->exec, &SearchlightExec);
    light->objectWork->spare = 0xF000;
    for (int f = 1; f <= 40; ++f) {
        light->exec(light);
        ASSERT_EQ(light->objectWork->spare, uint16_t(0xF000 + 0x300 * f)) << f;
    }
    Task* still = Loaded(&SearchlightLoad);
    for (int f = 0; f < 10; ++f) still->exec(still);
    EXPECT_EQ(still->objectWork->spare, 0);
    EXPECT_EQ(still->objectWork->collision, nullptr);
}

// The pitch: int((sin(phase) + 1) x 45 x 0.5 x the five-place degree factor): 0 to 45 degrees,
// 22.5 degrees (just under 4096 units) at phase 0.
TEST(Stg09LampPitchTest, TheSearchlightsPitchFollowsTheSineOfItsPhase) {
    for (const uint16_t phase : {0x0000, 0x4000, 0xC000, 0x2000, 0x8000, 0xE000, 0x1234}) {
        const double s = std::sin(double(phase) * 2.0 * 3.14159265358979 / 65536.0);
        const double want = (s + 1.0) * 45.0 * 0.5 * double(kDegreesToAngle5PlacesF);
        EXPECT_NEAR(double(SearchlightPitch(phase)), std::trunc(want), 1.0) << std::hex << phase;
    }
    EXPECT_EQ(SearchlightPitch(0x0000), 4095);
    EXPECT_EQ(SearchlightPitch(0x4000), 8191);
    EXPECT_EQ(SearchlightPitch(0xC000), 0);
}

// The warning light starts at int(r x 360 x 65536 / 360) for the next random
// number r, turns by 0x460 a frame (wrapping) and registers its sphere of
// radius 5 (class 4) every frame.
TEST_F(Stg09LampsTest, TheWarningLightStartsAtRandomAndTurns) {
    crt::srand(77);
    const double r = crt::rand() / 32768.0;
    crt::srand(77);
    Task* siren = Loaded(&SirenLoad);
    ASSERT_EQ(siren->exec, &SirenExec);
    const uint16_t start = uint16_t(int(r * 360.0 * double(kDegreesToAngleF)));
    EXPECT_NEAR(double(siren->objectWork->spare), double(start), 1.0);
    const uint16_t first = siren->objectWork->spare;
    const CollisionRecord* rec = siren->objectWork->collision;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->collisionClass, 4);
    ASSERT_EQ(rec->shapeCount, 1);
    EXPECT_EQ(rec->shapes[0].form, kShapeSphere);
    EXPECT_EQ(rec->shapes[0].a, 5.0f);
    EXPECT_EQ(rec->shapes[0].classMask, 0x77);
    for (int f = 1; f <= 60; ++f) {
        siren->exec(siren);
        ASSERT_EQ(siren->objectWork->spare, uint16_t(first + 0x460 * f)) << f;
    }
}

// The warning light's sphere and the machine's box (at (0, 0, 2), half
// sizes 10, 10, 5) touch a player's body (radius 4) only within their
// shapes: the box reaches to z = 7, so a body at z 10 touches and one at 12
// does not; the sphere of 5 is touched from 8.5 and not from 9.5.
TEST_F(Stg09LampsTest, TheWarningLightAndTheMachineRegisterTheirShapes) {
    struct Case {
        TaskCallback load;
        VxVector player;
        bool touches;
    } const cases[] = {
        {&MechaLoad, {0.0f, 0.0f, 10.0f}, true}, {&MechaLoad, {0.0f, 0.0f, 12.0f}, false},
        {&MechaLoad, {13.0f, 0.0f, 0.0f}, true}, {&MechaLoad, {15.0f, 0.0f, 0.0f}, false},
        {&SirenLoad, {8.5f, 0.0f, 0.0f}, true},  {&SirenLoad, {0.0f, 9.5f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.player.x) + "," + std::to_string(c.player.y) + "," + std::to_string(c.player.z));
        ResetWorld();
        Task* t = Loaded(c.load, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t->objectWork->collision, nullptr);
        EXPECT_EQ(t->objectWork->collision->collisionClass, 4);
        SetPlayer(0, 0, c.player);
        Step();
        EXPECT_EQ(CollisionGetHitCount(t) > 0, c.touches);
    }
}

// The machine's lamp: white on frames 0-19 of every 40, 0xFF808080 on 20-39.
TEST(Stg09LampMachineTest, TheMachinesLampBlinksWithAPeriodOf40Frames) {
    for (uint32_t f = 0; f < 400; ++f) EXPECT_EQ(MechaLampTint(f), f % 40 < 20 ? 0xFFFFFFFFu : 0xFF808080u) << f;
    // The counter's last value is 15 modulo 40.
    EXPECT_EQ(MechaLampTint(0xFFFFFFFFu), 0xFFFFFFFFu);
}

// ---- Pictures

// A node over a mesh quad x0..x1 by y0..y1 in one colour, its position the
// node's.
struct Stg09LampMeshNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    Stg09LampMeshNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, VxVector at = {})
        : quad(x0, x1, y0, y1, r, g, b) {
        node.model = &quad.model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// A node over a chunk quad facing +z, x0..x1 by y0..y1 at z = 0, with its
// bounding sphere round the origin.
struct Stg09LampChunkNode {
    modeltest::FlatQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    Stg09LampChunkNode(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b)
        : quad(modeltest::FlatQuad::Facing(x0, x1, y0, y1, 0.0f, r, g, b)) {
        quad.model.r = std::max(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1))) * 1.5f;
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class Stg09LampDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        // The tinted draws take their colours from the sorted queue's scratch.
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        for (auto& o : Stg09DataOverride) o = nullptr;
        savedFog_ = vxFogSettings;
        savedFrame_ = StageFrameCounter;
        // The sorted pass draws under stage light 2: white ambient only, as
        // the scene lights its direct draws.
        savedLight_ = StageLights[2];
        StageLights[2] = StageLight{{0.0f, 0.0f, -1.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
    }
    void TearDown() override {
        for (auto& o : Stg09DataOverride) o = nullptr;
        StageLights[2] = savedLight_;
        vxFogSettings = savedFog_;
        vxApplyFog();
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A lamp task at `at` with its work set as its loader leaves it (the
    // display reads the work only).
    Task* Lamp(VxVector at, VxAngle3 ang = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 9 lamp");
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        return t;
    }
    void Supply(Stg09Data item, VxObject& node) { Stg09DataOverride[int(item)] = &node; }
    std::vector<uint8_t> Draw(TaskCallback display, Task* t, bool sorted = false) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        if (sorted) DrawSortQueue();
        return Frame();
    }
    VxFogSettings savedFog_{};
    uint32_t savedFrame_ = 0;
    StageLight savedLight_{};
};

// Lit, the tube (left) and its light (right) are drawn white; dark, the tube
// at grey 204 and the light at grey 51.
TEST_F(Stg09LampDrawTest, TheTubeAndItsLightAreDrawnInTheirGreys) {
    Stg09LampMeshNode tube(-1.0f, -0.2f, -0.3f, 0.3f, 255, 255, 255);
    Stg09LampMeshNode light(0.2f, 1.0f, -0.3f, 0.3f, 255, 255, 255);
    Supply(Stg09Data::FluoTube, tube.node);
    Supply(Stg09Data::FluoLight, light.node);
    Task* t = Lamp({0.0f, 0.0f, 0.0f});
    struct Case {
        float brightness;
        int tube, light;
    } const cases[] = {{1.0f, 255, 255}, {0.0f, 204, 51}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        t->objectWork->scale.z = c.brightness;
        const auto frame = Draw(&FluoDisplay, t);
        EXPECT_TRUE(stagetest::NearGrey(At(frame, -0.6f, 0.0f), c.tube)) << std::hex << At(frame, -0.6f, 0.0f);
        EXPECT_TRUE(stagetest::NearGrey(At(frame, 0.6f, 0.0f), c.light)) << std::hex << At(frame, 0.6f, 0.0f);
    }
}

// The machine's lamp is drawn at its node's position on the body (here 0.6
// to the right of a quad round the origin), white on frame 5 and grey 0x80
// on frame 25; the body stays in its own colour.
TEST_F(Stg09LampDrawTest, TheMachinesLampIsDrawnAtItsNodeInItsBlink) {
    Stg09LampMeshNode body(-1.0f, -0.4f, -0.3f, 0.3f, 0, 0, 255);
    Stg09LampMeshNode lamp(-0.2f, 0.2f, -0.2f, 0.2f, 255, 255, 255, {0.6f, 0.0f, 0.0f});
    Supply(Stg09Data::MechaBody, body.node);
    Supply(Stg09Data::MechaLamp, lamp.node);
    Task* t = Lamp({0.0f, 0.0f, 0.0f});
    for (const auto& [frame, grey] : {std::pair<uint32_t, int>{5, 255}, {25, 128}, {45, 255}, {79, 128}}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        const auto picture = Draw(&MechaDisplay, t);
        EXPECT_TRUE(stagetest::NearGrey(At(picture, 0.6f, 0.0f), grey)) << std::hex << At(picture, 0.6f, 0.0f);
        EXPECT_EQ(At(picture, 0.0f, 0.0f), 0u) << "the lamp is not at the body's origin";
        EXPECT_TRUE(modeltest::Near(At(picture, -0.7f, 0.0f), 0x0000FFu, 8)) << std::hex << At(picture, -0.7f, 0.0f);
    }
}

// The signal lamp's lamp sits at its node on the body, turned with the
// placement, in the blinking grey of the global frame: white at frame 0,
// grey 128 at frame 20 (the dark part of its 80-frame cycle).
TEST_F(Stg09LampDrawTest, TheSignalLampBlinksAtItsNode) {
    Stg09LampMeshNode body(-1.0f, -0.4f, -0.3f, 0.3f, 0, 255, 0);
    Stg09LampMeshNode lamp(-0.2f, 0.2f, -0.2f, 0.2f, 255, 255, 255, {0.0f, 0.6f, 0.0f});
    Supply(Stg09Data::SignaBody, body.node);
    Supply(Stg09Data::SignaLamp, lamp.node);
    Task* t = Lamp({0.0f, 0.0f, 0.0f});
    const uint32_t savedGlobal = GlobalFrameCounter;
    for (const auto& [frame, grey] : {std::pair<uint32_t, int>{0, 255}, {20, 128}, {80, 255}}) {
        SCOPED_TRACE(frame);
        GlobalFrameCounter = frame;
        const auto picture = Draw(&SignaDisplay, t);
        EXPECT_TRUE(stagetest::NearGrey(At(picture, 0.0f, 0.6f), grey)) << std::hex << At(picture, 0.0f, 0.6f);
        EXPECT_TRUE(modeltest::Near(At(picture, -0.7f, 0.0f), 0x00FF00u, 8)) << std::hex << At(picture, -0.7f, 0.0f);
    }
    // Turned half a turn about Z, the lamp hangs under the body's origin.
    t->objectWork->ang.z = 0x8000;
    GlobalFrameCounter = 0;
    const auto turned = Draw(&SignaDisplay, t);
    EXPECT_TRUE(stagetest::NearGrey(At(turned, 0.0f, -0.6f), 255)) << std::hex << At(turned, 0.0f, -0.6f);
    EXPECT_EQ(At(turned, 0.0f, 0.6f), 0u);
    GlobalFrameCounter = savedGlobal;
}

// A full red fog lies over everything but the searchlight's beam: the beam
// (green, queued for the sorted pass, the only entry) is drawn unfogged in
// that pass, the head beside it (blue) and the base take the fog's red, and
// the fog is as it was afterwards. The head stands 15.75 along z from the
// base; at phase 0xC000 the head is not pitched.
TEST_F(Stg09LampDrawTest, TheSearchlightsBeamIsNeverFogged) {
    Stg09LampChunkNode base(-3.0f, -2.0f, -0.5f, 0.5f, 255, 255, 255);
    Stg09LampChunkNode head(2.0f, 3.0f, -0.5f, 0.5f, 0, 0, 255);
    Stg09LampChunkNode beam(-1.0f, 1.0f, -1.0f, 1.0f, 0, 255, 0);
    Supply(Stg09Data::SearchlightBase, base.node);
    Supply(Stg09Data::SearchlightHead, head.node);
    Supply(Stg09Data::SearchlightBeam, beam.node);
    Task* t = Lamp({0.0f, 0.0f, -40.0f});
    t->objectWork->spare = 0xC000;
    // Linear, full at once, red (R in the low byte).
    vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};
    vxApplyFog();
    vxClearDisplayListCache();
    ClearFrame();
    SearchlightDisplay(t);
    ASSERT_EQ(SortQueueCount, 1);
    EXPECT_EQ(SortQueueItems[0].owner, t);
    EXPECT_EQ(SortQueueItems[0].callback, reinterpret_cast<void*>(&SearchlightBeamDraw));
    DrawSortQueue();
    const auto frame = Frame();
    // Points at depth 5 in line with the head's (29.25 away) and the base's
    // (45 away) middles.
    const float headX = 2.5f * 5.0f / 29.25f, baseX = -2.5f * 5.0f / 45.0f;
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, headX, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, headX, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, baseX, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, baseX, 0.0f);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.mode, 1);
    EXPECT_EQ(vxFogSettings.color, 0xFF0000FFu);
}

// The beam is queued at the head's matrix: the placement turned about Y,
// 15.75 along z, pitched about X by the sweep's pitch (here phase 0x4000:
// 8191 angle units, 45 degrees truncated); none is queued while the task is being
// freed.
TEST_F(Stg09LampDrawTest, TheBeamIsQueuedAtTheHeadsMatrix) {
    Stg09LampChunkNode beam(-1.0f, 1.0f, -1.0f, 1.0f, 0, 255, 0);
    Supply(Stg09Data::SearchlightBeam, beam.node);
    Task* t = Lamp({1.0f, -2.0f, -40.0f}, {0, 0x1000, 0});
    t->objectWork->spare = 0x4000;
    VxMatrix want = *vxCurrentMatrix();
    vxTranslate(&want, 1.0f, -2.0f, -40.0f);
    vxRotateY(&want, 0x1000);
    vxTranslate(&want, 0.0f, 0.0f, 15.75f);
    vxRotateX(&want, 8191);
    SearchlightDisplay(t);
    ASSERT_EQ(SortQueueCount, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(SortQueueItems[0].matrix.m[r][c], want.m[r][c], 1e-4) << r << "," << c;
    SortQueueCount = 0;
    FreeTask(t);
    SearchlightDisplay(t);
    EXPECT_EQ(SortQueueCount, 0);
    SweepDeferredFree(1);
}

// The warning light: the base drawn at once, the light (offset to the right
// of the light's origin) queued for the sorted pass at the matrix turned by
// the spin angle, with the depth of that origin less the light's radius and
// 5; drawn there.
TEST_F(Stg09LampDrawTest, TheWarningLightIsQueuedAtItsTurnedMatrix) {
    Stg09LampChunkNode base(-1.0f, -0.5f, -0.5f, 0.5f, 0, 0, 255);
    Stg09LampChunkNode light(0.4f, 1.0f, -0.3f, 0.3f, 255, 255, 0);
    Supply(Stg09Data::SirenBase, base.node);
    Supply(Stg09Data::SirenLight, light.node);
    Task* t = Lamp({0.0f, 0.0f, 0.0f});
    t->objectWork->spare = 0;
    const auto frame = Draw(&SirenDisplay, t, true);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.75f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, -0.75f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.7f, 0.0f), 0xFFFF00u, 8)) << std::hex << At(frame, 0.7f, 0.0f);
    // Turned: the queued matrix is the placement's turned by the spin angle.
    t->objectWork->spare = 0x2345;
    t->objectWork->ang = {0x100, 0x200, 0x300};
    t->objectWork->pos = {0.5f, 0.25f, -3.0f};
    VxMatrix want = *vxCurrentMatrix();
    const float viewZ = want.m[2][3];
    vxTranslate(&want, 0.5f, 0.25f, -3.0f);
    vxRotateZ(&want, 0x300);
    vxRotateY(&want, 0x200);
    vxRotateX(&want, 0x100);
    vxRotateY(&want, 0x2345);
    SortQueueCount = 0;
    SirenDisplay(t);
    ASSERT_EQ(SortQueueCount, 1);
    EXPECT_EQ(SortQueueItems[0].callback, reinterpret_cast<void*>(&SirenLightDraw));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(SortQueueItems[0].matrix.m[r][c], want.m[r][c], 1e-4) << r << "," << c;
    EXPECT_NEAR(SortQueueItems[0].depth, want.m[2][3] - (light.quad.model.r + 5.0f), 1e-4);
    EXPECT_NE(want.m[2][3], viewZ);
    SortQueueCount = 0;
}

}  // namespace
