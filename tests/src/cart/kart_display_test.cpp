// The kart's drawing and sounds: off-screen, the low-detail model beyond 200
// units and nothing from 5,000; the rear lamps lit red while braking and no
// lamps in two-player races; the two-player marker on the leader's kart seen
// only in the trailing player's viewport at its scale; the shade darkening the
// road under a player's kart. On the samples the sound layer renders: the
// engine tone while the throttle is held (renewed every frame under its owner
// key, its pitch following the speed), the skid braking above 3.0, the squeal
// drifting; and the tunnel parts (ids 50-71) turning the echo on, with no
// engine renewed on the frame the echo switches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "port/cri_smp_sound_output.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/sound_backend.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_display.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/sound/sound.h"
#include "support/object_kernel_hooks.h"
#include "tests/support/flat_quad.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/sample_kart_display.h"

namespace {

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }

// The model scene's camera: at (0, 0, 5) looking down -z, 60 degrees wide.
constexpr float kCameraZ = 5.0f;
// Pixels per unit at a depth in front of the camera.
float PixelsPerUnit(float depth) { return 320.0f / std::tan(30.0f * 3.14159265f / 180.0f) / depth; }
// Where a world point lands (the scene's view, no other transform).
void ToScreen(const VxVector& p, int* px, int* py) {
    const float k = PixelsPerUnit(kCameraZ - p.z);
    *px = int(std::lround(320.0f + p.x * k));
    *py = int(std::lround(240.0f - p.y * k));
}

// A kart the test owns behind a task (its user work).
struct DisplayTestKart {
    Task* task = nullptr;
    KartWork work{};
};

// A node over a chunk model, scaled.
struct DisplayTestNode {
    lowtest::LowObject<VxObject> node;
    DisplayTestNode(VxChunkModel* model, float scale) {
        node->model = model;
        node->scl[0] = node->scl[1] = node->scl[2] = scale;
    }
};

// A 28-texture list: texture 27 (the lamp) white, the others green.
struct LampTexlist {
    struct Parts {
        uint32_t pixels[28][16];
        VxRawTexture raws[28];
        VxTexName names[28];
        VxTexlist list;
    };
    screentest::SolidTexlist tablesReady{0xFFFFFFFFu, 0};
    lowtest::LowObject<Parts> parts;
    LampTexlist() {
        for (int i = 0; i < 28; ++i) {
            for (uint32_t& p : parts->pixels[i]) p = i == kKartLampTexture ? 0xFFFFFFFFu : 0xFF00FF00u;
            parts->raws[i] = VxRawTexture{parts->pixels[i], 6, {0, 0}, 4, 4};
            parts->names[i] = VxTexName{&parts->raws[i], kVxTexAttrRaw, {}};
            parts->names[i].globalIndex = 740 + i;
        }
        parts->list = VxTexlist{parts->names, 28};
        vxLoadTexlist(&parts->list);
    }
    ~LampTexlist() { vxReleaseTexlist(&parts->list); }
    VxTexlist* list() { return &parts->list; }
};

class KartDisplayDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartMode.courseType = 2;
        KartMode.playerCount = 1;
        for (int k = 0; k < kKartKinds; ++k) {
            savedRows_[k] = KartModelRows[k];
            KartModelRows[k] = KartModelRow{};
        }
        savedCameras_[0] = LandViewCameras[0];
        savedCameras_[1] = LandViewCameras[1];
        LandViewCameras[0] = LandViewCameras[1] = LandViewCamera{{0.0f, 0.0f, kCameraZ}, {0, 0, 0}};
        CurrentViewportIndex = 0;
        KartMarkers = KartMarkerState{};
        KartDisplayAssetsOverride = &assets_;
        vxSetProjection(4.0f / 3.0f, 1.0f, 20000.0f);
    }
    void TearDown() override {
        for (auto& k : karts_)
            if (k->task != nullptr) k->task->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int k = 0; k < kKartKinds; ++k) KartModelRows[k] = savedRows_[k];
        LandViewCameras[0] = savedCameras_[0];
        LandViewCameras[1] = savedCameras_[1];
        CurrentViewportIndex = 0;
        KartMode = KartModeGlobals{};
        KartDisplayAssetsOverride = nullptr;
        ResetPointLights();
        SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
        hooks_.Restore();
        ModelScene::TearDown();
    }
    // A kart at `at` facing the camera: its heading turns the model by half a
    // turn, which a heading of 0x8000 takes back.
    DisplayTestKart& Kart(int slot, bool player, int32_t kind, VxVector at) {
        karts_.push_back(std::make_unique<DisplayTestKart>());
        DisplayTestKart& k = *karts_.back();
        k.task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        k.task->userWork = reinterpret_cast<TaskUserWork*>(&k.work);
        k.task->objectWork->pos = at;
        k.task->objectWork->ang = {0, 0x8000, 0};
        k.work.spawn.player = player ? 1 : 0;
        k.work.spawn.kind = kind;
        k.work.spawn.slot = k.work.slot = slot;
        k.work.pad = player ? slot : -1;
        return k;
    }

    // The world turned a quarter about x and put 60 units in front of the
    // camera (seen from above), the kart's shade (when a kart is given) and
    // the road drawn as the course draws a part: the lights near it, placed
    // like it.
    std::vector<uint8_t> DrawShadedRoad(VxChunkModel* road, Task* kart) {
        ResetPointLights();
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -55.0f);
        vxRotateX(vxCurrentMatrix(), 0x4000);
        if (kart != nullptr) DrawKartShade(kart);
        const VxVector centre = {0.0f, 0.0f, 0.0f};
        const VxAngle3 angles = {0, 0, 0};
        EnableNearPointLights(&centre, 40.0f);
        SetPointLightTransform(&centre, &angles);
        vxDrawChunkModel(road);
        DisablePointLights();
        vxPopMatrix();
        return Frame();
    }

    KartDisplayAssets assets_ = {};
    std::vector<std::unique_ptr<DisplayTestKart>> karts_;
    KartModelRow savedRows_[kKartKinds];
    LandViewCamera savedCameras_[2];
    sampletest::ObjectKernelHooks hooks_;
};

// The main model green, the low-detail model red (quads of half size 150 facing
// the camera): the low one beyond 200 units (squared distance above 40,000)
// when the kart has one, nothing from 5,000 units.
TEST_F(KartDisplayDrawTest, FarKartsShowTheLowModelAndNothingFrom5000) {
    modeltest::FlatQuad main = modeltest::FlatQuad::Facing(-1, 1, -1, 1, 0, 0, 255, 0);
    modeltest::FlatQuad low = modeltest::FlatQuad::Facing(-1, 1, -1, 1, 0, 255, 0, 0);
    DisplayTestNode mainNode(&main.model, 150.0f), lowNode(&low.model, 150.0f);
    struct Case {
        float distance;
        bool hasLow;
        uint32_t want;
    } const cases[] = {
        {150.0f, true, 0x00FF00u},  {199.0f, true, 0x00FF00u},  {201.0f, true, 0xFF0000u},   {201.0f, false, 0x00FF00u},
        {4990.0f, true, 0xFF0000u}, {5000.0f, true, 0x000000u}, {5000.0f, false, 0x000000u},
    };
    for (const Case& c : cases) {
        // The kart's foot (y - 5, then 1 lower) at the camera's height.
        DisplayTestKart& k = Kart(0, false, 0, {0.0f, 6.0f, kCameraZ - c.distance});
        k.work.model = mainNode.node.get();
        k.work.lowModel = c.hasLow ? lowNode.node.get() : nullptr;
        EXPECT_EQ(UseLowDetailModel(k.task), c.hasLow && c.distance > 200.0f ? 1 : 0) << c.distance;
        ClearFrame();
        DrawKart(k.task);
        const uint32_t got = Pixel(Frame(), 320, 240) & 0xFFFFFFu;
        EXPECT_TRUE(modeltest::Near(got, c.want, 8)) << c.distance << " " << c.hasLow << " " << std::hex << got;
        k.task->userWork = nullptr;
        FreeTask(k.task);
        k.task = nullptr;
    }
}

// The distant view's texture number, written by a player's kart as it is
// drawn: on the story course 1 above y = -2500, below it 2 on the ground and
// unchanged in the air; on race courses 2; a rival's kart writes nothing.
TEST_F(KartDisplayDrawTest, APlayersKartSetsTheBackgroundVariant) {
    struct Case {
        int32_t story;
        bool player;
        float y;
        int32_t ground;
        int32_t before, want;
    } const cases[] = {
        {1, true, -2499.0f, 0, 2, 1}, {1, true, -2500.0f, 1, 1, 2}, {1, true, -2600.0f, 0, 1, 1},
        {0, true, 100.0f, 0, 1, 2},   {1, false, 100.0f, 1, 2, 2},  {0, false, 100.0f, 1, 1, 1},
    };
    for (const Case& c : cases) {
        KartMode.story = c.story;
        KartMode.courseType = c.story != 0 ? 0 : 2;
        DisplayTestKart& k = Kart(0, c.player, 2, {0.0f, c.y, -100.0f});
        k.work.ground = c.ground;
        BackgroundVariant = c.before;
        DrawKart(k.task);
        EXPECT_EQ(BackgroundVariant, c.want) << c.story << " " << c.player << " " << c.y;
        k.task->userWork = nullptr;
        FreeTask(k.task);
        k.task = nullptr;
    }
    BackgroundVariant = 1;
}

// A race kart of kind 2 with the detailed flag, seen from its side (turned a
// quarter): the front lamps white, the rear lamps red while the brake is held
// and not lit otherwise; no lamps at all in a two-player race, nor on a kind
// outside 2-7.
TEST_F(KartDisplayDrawTest, BrakingLightsTheRearLampsRedAndTwoPlayerRacesHaveNone) {
    LampTexlist lamps;
    assets_.cartSpecial = lamps.list();
    const VxVector at = {0.0f, 5.0f, kCameraZ - 60.0f};
    // The lamps' offsets turned as the kart is (heading 0xC000 less half a turn).
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, 0x4000);
    auto lampAt = [&](VxVector offset) {
        VxVector t;
        vxTransformVector(&offset, &t, &turn);
        VxVector p = {at.x + t.x, at.y - 5.0f + t.y, at.z + t.z};
        int px = 0, py = 0;
        ToScreen(p, &px, &py);
        return std::pair<int, int>(px, py);
    };
    const auto front = lampAt({-2.95f, 3.1f, 10.6f});
    const auto rear = lampAt({-4.15f, 5.0f, -9.1f});
    ASSERT_GT(std::abs(front.first - rear.first), 60) << "the lamps stand apart on the screen";
    struct Case {
        int32_t kind, players, brake;
        bool lamps;
        uint32_t rear;
    } const cases[] = {
        {2, 1, 1, true, 0xFF0000u},  {2, 1, 0, true, 0x000000u},  {7, 1, 1, true, 0xFF0000u},
        {2, 2, 1, false, 0x000000u}, {8, 1, 1, false, 0x000000u},
    };
    for (const Case& c : cases) {
        KartMode.playerCount = c.players;
        DisplayTestKart& k = Kart(0, true, c.kind, at);
        k.task->objectWork->ang.y = 0xC000;
        k.work.detailed = 1;
        k.work.brake = c.brake;
        ClearFrame();
        DrawKart(k.task);
        const std::vector<uint8_t> f = Frame();
        const uint32_t frontPixel = Pixel(f, front.first, front.second) & 0xFFFFFFu;
        const uint32_t rearPixel = Pixel(f, rear.first, rear.second) & 0xFFFFFFu;
        EXPECT_TRUE(modeltest::Near(frontPixel, c.lamps ? 0xFFFFFFu : 0u, 8))
            << c.kind << " " << c.players << " " << std::hex << frontPixel;
        EXPECT_TRUE(modeltest::Near(rearPixel, c.rear, 8))
            << c.kind << " " << c.players << " " << c.brake << " " << std::hex << rearPixel;
        k.task->userWork = nullptr;
        FreeTask(k.task);
        k.task = nullptr;
    }
    // The override is cleared after the lamps.
    for (float v : VxColorOverride) EXPECT_EQ(v, 0.0f);
}

// Two players: player 0's marker red, player 1's blue (unit quads). The
// leader's kart carries its marker in the trailing player's viewport only,
// scaled d x 20 x 0.00027027028 + 2 and raised d x 30 x 0.00027027028 + 20
// above the kart's foot, d the gap between the karts.
TEST_F(KartDisplayDrawTest, OnlyTheTrailingPlayersViewShowsTheLeadersMarker) {
    modeltest::FlatQuad red = modeltest::FlatQuad::Facing(-1, 1, -1, 1, 0, 255, 0, 0);
    modeltest::FlatQuad blue = modeltest::FlatQuad::Facing(-1, 1, -1, 1, 0, 0, 0, 255);
    DisplayTestNode redNode(&red.model, 1.0f), blueNode(&blue.model, 1.0f);
    assets_.markers[0] = redNode.node.get();
    assets_.markers[1] = blueNode.node.get();
    KartMode.playerCount = 2;
    struct Case {
        int32_t leader;   // the player ranked 1
        float gapBehind;  // how far the other kart stands behind the leader's (along -z)
    } const cases[] = {{0, 0.0f}, {0, 1800.0f}, {1, 3600.0f}};
    for (const Case& c : cases) {
        const int32_t trailer = 1 - c.leader;
        const VxVector leaderAt = {0.0f, 5.0f, kCameraZ - 300.0f};
        const VxVector trailerAt = {120.0f, 5.0f, leaderAt.z - c.gapBehind};
        DisplayTestKart& a = Kart(0, true, 2, c.leader == 0 ? leaderAt : trailerAt);
        DisplayTestKart& b = Kart(1, true, 2, c.leader == 1 ? leaderAt : trailerAt);
        a.work.rank = c.leader == 0 ? 1 : 2;
        b.work.rank = c.leader == 1 ? 1 : 2;
        const float dx = trailerAt.x - leaderAt.x, dz = trailerAt.z - leaderAt.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float scale = d * 20.0f / 3700.0f + 2.0f;
        const float height = d * 30.0f / 3700.0f + 20.0f;
        std::vector<uint8_t> views[2];
        for (int frame = 0; frame < 2; ++frame)
            for (int v = 0; v < 2; ++v) {
                CurrentViewportIndex = v;
                ClearFrame();
                DrawKart(a.task);
                DrawKart(b.task);
                views[v] = Frame();
            }
        CurrentViewportIndex = 0;
        // The marker's middle and its edges, from the scale and height above.
        int cx = 0, cy = 0, lx = 0, rx = 0, unused = 0;
        ToScreen({leaderAt.x, leaderAt.y - 5.0f + height, leaderAt.z}, &cx, &cy);
        ToScreen({leaderAt.x - scale, 0.0f, leaderAt.z}, &lx, &unused);
        ToScreen({leaderAt.x + scale, 0.0f, leaderAt.z}, &rx, &unused);
        auto markerColour = [&](uint32_t p) { return c.leader == 0 ? Red(p) : Blue(p); };
        const std::vector<uint8_t>& trailing = views[trailer];
        EXPECT_GT(markerColour(Pixel(trailing, cx, cy)), 200) << c.leader << " " << c.gapBehind;
        EXPECT_GT(markerColour(Pixel(trailing, lx + 2, cy)), 200) << c.gapBehind;
        EXPECT_GT(markerColour(Pixel(trailing, rx - 2, cy)), 200) << c.gapBehind;
        EXPECT_EQ(Pixel(trailing, lx - 3, cy) & 0xFFFFFFu, 0u) << c.gapBehind;
        EXPECT_EQ(Pixel(trailing, rx + 3, cy) & 0xFFFFFFu, 0u) << c.gapBehind;
        // Nothing anywhere in the leader's view, and no marker on the
        // trailing kart in either.
        int lit[2] = {0, 0};
        for (int v = 0; v < 2; ++v)
            for (int y = 0; y < 480; y += 2)
                for (int x = 0; x < 640; x += 2) {
                    const uint32_t p = Pixel(views[v], x, y);
                    if (Red(p) > 100 || Blue(p) > 100 || Green(p) > 100) ++lit[v];
                }
        EXPECT_EQ(lit[c.leader], 0) << c.leader << " " << c.gapBehind;
        EXPECT_GT(lit[trailer], 0);
        EXPECT_EQ(c.leader == 0 ? Blue(Pixel(trailing, cx, cy)) : Red(Pixel(trailing, cx, cy)), 0);
        EXPECT_NEAR(KartMarkers.scale, scale, 1e-3f);
        for (DisplayTestKart* k : {&a, &b}) {
            k->task->userWork = nullptr;
            FreeTask(k->task);
            k->task = nullptr;
        }
    }
}

// A grey road seen from above (the world turned a quarter about x, 60 units
// in front of the camera) and a player's kart on it whose shade model is a
// level grey plate 12 x 20 units: under the kart and its plate the road is
// darker, beside the plate it is as before; a rival's kart casts no shade.
TEST_F(KartDisplayDrawTest, APlayersShadeDarkensTheRoadUnderIt) {
    modeltest::FlatQuad road = modeltest::FlatQuad::Level(-40, 40, -40, 40, 0.0f, 200, 200, 200);
    modeltest::FlatQuad plate = modeltest::FlatQuad::Level(-6, 6, -10, 10, 0.5f, 0x60, 0x60, 0x60);
    DisplayTestNode plateNode(&plate.model, 1.0f);
    for (VxObject*& m : assets_.shadeModels) m = plateNode.node.get();
    Ostrel::RenderCore::RenderTexture* target = vxCreateTexture(kKartShadeSize, kKartShadeSize, 2, 0);
    ASSERT_NE(target, nullptr);
    const float k = PixelsPerUnit(60.0f);
    const int under = 320, beside = int(std::lround(320.0f + 12.0f * k));
    const std::vector<uint8_t> plain = DrawShadedRoad(&road.model, nullptr);
    ASSERT_GT(Red(Pixel(plain, under, 240)), 150) << "the road shows";
    DisplayTestKart& player = Kart(0, true, 2, {0.0f, 5.0f, 0.0f});
    player.work.shade = target;
    const std::vector<uint8_t> shaded = DrawShadedRoad(&road.model, player.task);
    EXPECT_EQ(PointLightCount, 1);
    EXPECT_LT(Red(Pixel(shaded, under, 240)), Red(Pixel(plain, under, 240)) - 40);
    // The shade follows the plate: dark just inside its edge (x 6), plain
    // just outside it and further off.
    const int inside = int(std::lround(320.0f + 4.5f * k)), outside = int(std::lround(320.0f + 8.0f * k));
    EXPECT_LT(Red(Pixel(shaded, inside, 240)), Red(Pixel(plain, inside, 240)) - 40);
    EXPECT_NEAR(Red(Pixel(shaded, outside, 240)), Red(Pixel(plain, outside, 240)), 6);
    EXPECT_NEAR(Red(Pixel(shaded, beside, 240)), Red(Pixel(plain, beside, 240)), 6);
    DisplayTestKart& rival = Kart(1, false, 2, {0.0f, 5.0f, 0.0f});
    rival.work.shade = target;
    const std::vector<uint8_t> none = DrawShadedRoad(&road.model, rival.task);
    EXPECT_EQ(PointLightCount, 0);
    EXPECT_NEAR(Red(Pixel(none, under, 240)), Red(Pixel(plain, under, 240)), 6);
    player.work.shade = rival.work.shade = nullptr;
    vxDeleteTexture(target);
}

// The sample tree's shade: with the kart tables and the presentation's part
// of the sample data module loaded, every kind's `exParam` entry 5 is the
// shade model, and a player's kart of any kind darkens the road under it.
TEST_F(KartDisplayDrawTest, TheSampleTreesShadeModelDarkensTheRoad) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleKartDisplay(b, tree.Root()));
    fixture::WriteSampleKartTables(b);
    std::string error;
    ASSERT_TRUE(fixture::FinishSampleKartDisplay(b, tree.Root(), &error)) << error;
    tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    LoadKartRows();
    KartDisplayAssetsOverride = nullptr;
    modeltest::FlatQuad road = modeltest::FlatQuad::Level(-40, 40, -40, 40, 0.0f, 200, 200, 200);
    Ostrel::RenderCore::RenderTexture* target = vxCreateTexture(kKartShadeSize, kKartShadeSize, 2, 0);
    ASSERT_NE(target, nullptr);
    const std::vector<uint8_t> plain = DrawShadedRoad(&road.model, nullptr);
    for (int32_t kind : {0, 2, 7, 8}) {
        DisplayTestKart& player = Kart(0, true, kind, {0.0f, 5.0f, 0.0f});
        player.work.shade = target;
        const std::vector<uint8_t> shaded = DrawShadedRoad(&road.model, player.task);
        EXPECT_LT(Red(Pixel(shaded, 320, 240)), Red(Pixel(plain, 320, 240)) - 40) << kind;
        player.work.shade = nullptr;
        player.task->userWork = nullptr;
        FreeTask(player.task);
        player.task = nullptr;
    }
    vxDeleteTexture(target);
    ReleaseDataModule();
}

// ---- Sound

// Amplitude of the `hertz` component of the front pair's mean over frames
// [from, from + length) of the 6-channel output: one bin of a discrete Fourier
// transform under a Hann window, full scale 1.0.
double ToneAt(const std::vector<float>& out, size_t from, size_t length, double hertz) {
    double re = 0.0, im = 0.0, weight = 0.0;
    const double w = 2.0 * M_PI * hertz / 48000.0;
    for (size_t i = 0; i < length; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(length - 1));
        const double s = hann * 0.5 * (double(out[6 * (from + i)]) + double(out[6 * (from + i) + 1]));
        re += s * std::cos(w * double(i));
        im -= s * std::sin(w * double(i));
        weight += hann;
    }
    return 2.0 * std::sqrt(re * re + im * im) / weight;
}

// Effects 12 (engine), 13 (skid) and 16 (squeal) on cues 2-4 of the kart
// bank, every other row on its cue 1, as the sample tree's table has them.
SeEntry gDisplaySoundRows[32] = {};
const SeTable gDisplaySoundTable = {32, gDisplaySoundRows};

// Two straight parts of one path node each, ids by the test.
struct TunnelCourse {
    CartCourseModelRow rows[80] = {};
    KartPartNodes nodeTable[80] = {};
    KartPathNode node[1] = {};
    VxObject collision[80] = {};
    KartCourseData data = {};
    TunnelCourse() {
        for (int id = 0; id < 80; ++id) {
            rows[id].exit[2] = -100.0f;
            rows[id].collision = &collision[id];
            nodeTable[id] = {node, 1};
        }
        data.rows = rows;
        data.rowCount = 80;
        data.nodeTable = nodeTable;
        data.nodeTableCount = 80;
    }
};

class KartDisplaySoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        const std::vector<uint8_t> bank = fixture::SampleKartSoundBank();
        ASSERT_EQ(LoadSoundBankData(bank.data(), uint32_t(bank.size())), 1);
        for (SeEntry& e : gDisplaySoundRows) e = SeEntry{int8_t(fixture::kSampleKartSoundSlot), 10, 0, 0, 1, 0};
        gDisplaySoundRows[fixture::kSampleKartEngineEffect].cue = 2;
        gDisplaySoundRows[fixture::kSampleKartSkidEffect].cue = 3;
        gDisplaySoundRows[fixture::kSampleKartSquealEffect].cue = 4;
        savedTable_ = SoundEffectTables[0];
        SoundEffectTables[0] = &gDisplaySoundTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        SoundListeners[0] = VxVector{0, 0, 0};
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        for (int k = 0; k < kKartKinds; ++k) {
            for (int e = 0; e < 6; ++e) savedParams_[k][e] = KartExParams[k][e];
            KartExParams[k][0] = fixture::kSampleKartEngineEffect;
            KartExParams[k][1] = fixture::kSampleKartSkidEffect;
        }
        savedEcho_[0] = SoundEcho[0];
        savedEcho_[1] = SoundEcho[1];
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        ASSERT_NE(task_, nullptr);
        task_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        task_->objectWork->pos = {0.0f, 0.0f, 0.0f};
        work_.spawn.player = 1;
        work_.spawn.kind = 2;
        work_.pad = 0;
    }
    void TearDown() override {
        if (task_ != nullptr) task_->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        SoundEffectTables[0] = savedTable_;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        for (int k = 0; k < kKartKinds; ++k)
            for (int e = 0; e < 6; ++e) KartExParams[k][e] = savedParams_[k][e];
        SoundEcho[0] = savedEcho_[0];
        SoundEcho[1] = savedEcho_[1];
        KartCourseDataOverride = nullptr;
        ReleaseKartCourse();
        KartMode = KartModeGlobals{};
        hooks_.Restore();
    }
    // Game frames of 800 samples (1/60 s): the kart's sound, the sound step,
    // then the output's pull. The kart asks for its sounds at volume offset
    // -20; each kart channel that starts at -20 (not there the frame before)
    // is counted, and what it plays is heard at that level.
    void Frames(int n) {
        std::vector<float> block(6 * 800);
        for (int f = 0; f < n; ++f) {
            KartEngineSound(task_);
            for (int i = 0; i < kSoundChannels; ++i) {
                const SoundChannel& c = SoundChannels[i];
                const bool kart = c.owner == Key() + uint32_t(fixture::kSampleKartEngineEffect) ||
                                  c.owner == Key() + uint32_t(fixture::kSampleKartSkidEffect) || c.owner == Key() + 16u;
                const bool live = (c.state & kChannelUsed) && kart && c.volumeOffset == -20;
                if (live && !wasLive_[i]) ++askedAtMinus20_;
                wasLive_[i] = live;
            }
            UpdateSound();
            std::fill(block.begin(), block.end(), 0.0f);
            SoundBackendOutput()->Mix(block.data(), 800, 6);
            out_.insert(out_.end(), block.begin(), block.end());
        }
    }
    size_t Samples() const { return out_.size() / 6; }
    // The tone's amplitude over the last `frames` game frames.
    double Recent(double hertz, int frames = 20) const {
        const size_t length = size_t(frames) * 800;
        return ToneAt(out_, Samples() - length, length, hertz);
    }
    uint32_t Key() const { return SoundOwnerKey(task_); }
    // The channel of an owner's effect, or null.
    static const SoundChannel* ChannelOf(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.owner == owner && c.effect == effect) return &c;
        return nullptr;
    }

    Task* task_ = nullptr;
    KartWork work_{};
    std::vector<float> out_;
    int askedAtMinus20_ = 0;
    bool wasLive_[kSoundChannels] = {};
    const SeTable* savedTable_ = nullptr;
    int32_t savedParams_[kKartKinds][6] = {};
    uint8_t savedEcho_[2] = {};
    sampletest::ObjectKernelHooks hooks_;
};

// The engine's heard frequency: its tone raised by truncate(speed) x 256 cents.
double EnginePitched(float speed) {
    return fixture::kSampleKartEngineHz * std::pow(2.0, double(int(speed) * 256) / 1200.0);
}

TEST_F(KartDisplaySoundTest, TheEngineSoundsWhileTheThrottleIsHeldRenewedUnderItsOwnerAtItsPitch) {
    struct Case {
        float speed;
    } const cases[] = {{0.0f}, {2.7f}, {4.2f}};
    for (const Case& c : cases) {
        out_.clear();
        work_.state = kKartDrive;
        work_.throttle = 1;
        work_.brake = 0;
        work_.velocity = {c.speed * 0.6f, 1.5f, c.speed * 0.8f};  // the fall is not speed
        askedAtMinus20_ = 0;
        Frames(40);
        EXPECT_EQ(askedAtMinus20_, 1) << "one channel, started once at volume offset -20";
        const SoundChannel* engine =
            ChannelOf(Key() + uint32_t(fixture::kSampleKartEngineEffect), fixture::kSampleKartEngineEffect);
        ASSERT_NE(engine, nullptr) << c.speed;
        EXPECT_EQ(engine->life, 1) << "renewed with a life of 2 every frame";
        EXPECT_EQ(engine->pitch, int16_t(int(c.speed) * 256));
        const double heard = Recent(EnginePitched(c.speed));
        EXPECT_GT(heard, 0.02) << c.speed;
        if (int(c.speed) != 0) {
            EXPECT_LT(Recent(fixture::kSampleKartEngineHz), heard / 5) << "pitched away";
        }
        EXPECT_LT(Recent(fixture::kSampleKartSkidHz), heard / 10);
        EXPECT_LT(Recent(fixture::kSampleKartSquealHz), heard / 10);
        // Released: gone.
        work_.throttle = 0;
        Frames(20);
        EXPECT_EQ(ChannelOf(Key() + uint32_t(fixture::kSampleKartEngineEffect), fixture::kSampleKartEngineEffect),
                  nullptr);
        EXPECT_LT(Recent(EnginePitched(c.speed), 10), 0.002) << c.speed;
    }
}

TEST_F(KartDisplaySoundTest, BrakingAbove3SkidsAndDriftingSqueals) {
    struct Case {
        int32_t state;
        int32_t throttle, brake;
        float speed;
        bool engine, skid, squeal;
    } const cases[] = {
        {kKartDrive, 0, 1, 3.5f, false, true, false},
        {kKartDrive, 0, 1, 3.0f, false, false, false},
        {kKartDrive, 0, 0, 6.0f, false, false, false},
        {kKartDrift, 1, 0, 6.0f, true, false, true},
        {kKartRecover, 0, 1, 5.0f, false, true, true},
        {kKartSpin, 1, 0, 6.0f, false, false, false},
        // The goal pose holds the engine (its pitch left alone).
        {kKartGoalPose, 0, 0, 0.5f, true, false, false},
    };
    for (const Case& c : cases) {
        out_.clear();
        StopAllSoundEffects();
        Frames(10);
        work_.state = c.state;
        work_.throttle = c.throttle;
        work_.brake = c.brake;
        work_.velocity = {c.speed, 0.0f, 0.0f};
        Frames(40);
        const double engine = Recent(EnginePitched(c.speed));
        const double skid = Recent(fixture::kSampleKartSkidHz);
        const double squeal = Recent(fixture::kSampleKartSquealHz);
        EXPECT_EQ(engine > 0.02, c.engine) << c.state << " " << c.speed << " " << engine;
        EXPECT_EQ(skid > 0.02, c.skid) << c.state << " " << c.speed << " " << skid;
        EXPECT_EQ(squeal > 0.02, c.squeal) << c.state << " " << c.speed << " " << squeal;
        if (c.skid) {
            EXPECT_NE(ChannelOf(Key() + uint32_t(fixture::kSampleKartSkidEffect), fixture::kSampleKartSkidEffect),
                      nullptr);
        }
        if (c.squeal) {
            EXPECT_NE(ChannelOf(Key() + 16u, fixture::kSampleKartSquealEffect), nullptr);
        }
    }
}

TEST_F(KartDisplaySoundTest, TunnelPartsTurnTheEchoOnAndTheSwitchingFrameRenewsNoEngine) {
    lowtest::LowObject<TunnelCourse> course;
    KartCourseDataOverride = &course->data;
    const uint8_t ids[6] = {1, 49, 50, 71, 72, 60};
    BuildCourse(ids, 6);
    ASSERT_EQ(KartCoursePath.nodeCount, 6);
    struct Case {
        int32_t node;
        int32_t tunnel;
    } const cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 1}};
    for (const Case& c : cases) {
        work_.progress = c.node;
        SoundEcho[0] = 0x55;
        SoundEcho[1] = 0x55;
        EXPECT_EQ(IsInTunnel(&work_), c.tunnel) << c.node;
        EXPECT_EQ(SoundEcho[0], c.tunnel ? 0x00 : 0x81) << c.node;
        EXPECT_EQ(SoundEcho[1], c.tunnel ? 128 : 1) << c.node;  // 0.5 and 0.00390625 of 256
    }
    // Driving in with the throttle held: the engine renewed on open road, not
    // on the frame the echo switches on, then again.
    const uint32_t engineKey = Key() + uint32_t(fixture::kSampleKartEngineEffect);
    work_.state = kKartDrive;
    work_.throttle = 1;
    work_.velocity = {2.0f, 0.0f, 0.0f};
    work_.environment = 0;
    work_.progress = 0;
    Frames(5);
    const SoundChannel* engine = ChannelOf(engineKey, fixture::kSampleKartEngineEffect);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->life, 1);
    work_.progress = 2;
    Frames(1);
    EXPECT_EQ(work_.environment, 1);
    EXPECT_EQ(SoundEcho[0], 0x00);
    engine = ChannelOf(engineKey, fixture::kSampleKartEngineEffect);
    EXPECT_EQ(engine, nullptr) << "not renewed, its two frames ran out";
    Frames(5);
    engine = ChannelOf(engineKey, fixture::kSampleKartEngineEffect);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->life, 1);
    EXPECT_GT(Recent(EnginePitched(2.0f), 4), 0.02);
}

}  // namespace
