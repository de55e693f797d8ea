// Stage 25's drawing side: the pool heights and the view test by camera
// position, the colours, and the displays drawn off-screen and read back by
// pixels (lit floors, pools under the fog switch, the two-player variant's
// split-screen rule, the additive draw and the spark).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/kernel/sequence.h"
#include "src/stg25/stg25_draw.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using fixture::ChunkVertex;
using fixture::PolygonChunkList;
using fixture::VertexChunkList;

// Puts back what a test changes of the shared state: the cameras, the
// viewport index, the chamber words, the frame counter, the split mode and the
// loaded sets.
struct SharedStateGuard {
    CameraState* cameras[2] = {CameraStates[0], CameraStates[1]};
    int32_t viewport = CurrentViewportIndex;
    uint32_t groups[2] = {LandVisibleGroups[0], LandVisibleGroups[1]};
    uint32_t frame = StageFrameCounter;
    uint8_t split = SplitScreen;
    uint32_t drawFlags = VxDrawFlags;
    VxFogSettings fog = vxFogSettings;
    ~SharedStateGuard() {
        CameraStates[0] = cameras[0];
        CameraStates[1] = cameras[1];
        CurrentViewportIndex = viewport;
        LandVisibleGroups[0] = groups[0];
        LandVisibleGroups[1] = groups[1];
        StageFrameCounter = frame;
        SplitScreen = split;
        VxDrawFlags = drawFlags;
        vxFogSettings = fog;
        ForgetStage25DrawData();
    }
};

// ---- Pool heights and the view test ----

TEST(Stg25WaterHeight, TheCameraPositionPicksThePoolByTheFirstMatchingBox) {
    SharedStateGuard guard;
    CameraState camera{};
    CameraStates[0] = &camera;
    CurrentViewportIndex = 0;
    struct Case {
        float x, z, height;
    } const cases[] = {
        {-770, -770, -45}, {800, -800, 10},   {5000, 5000, -20000},  {0, 0, -10},
        {-720, -720, -45}, {-820, -770, -95}, {-700, -580, -95},     {-690, -570, -95},
        {-689, -571, -10}, {850, -750, 10},   {900, -900, -40},      {750, -800, -20000},
        {320, 320, -10},   {321, 0, -20000},  {-1010, -800, -20000}, {920, -920, -20000},
    };
    for (const Case& c : cases) {
        camera.eye = {c.x, 500.0f, c.z};
        EXPECT_EQ(GetStage25WaterHeight(), c.height) << c.x << ", " << c.z;
    }
}

TEST(Stg25WaterHeight, TheSecondScreenUsesItsOwnCamera) {
    SharedStateGuard guard;
    CameraState first{}, second{};
    first.eye = {-770, 0, -770};
    second.eye = {800, 0, -800};
    CameraStates[0] = &first;
    CameraStates[1] = &second;
    CurrentViewportIndex = 1;
    EXPECT_EQ(GetStage25WaterHeight(), 10.0f);
    CurrentViewportIndex = 0;
    EXPECT_EQ(GetStage25WaterHeight(), -45.0f);
    CameraStates[0] = nullptr;
    EXPECT_EQ(GetStage25WaterHeight(), -20000.0f);
    EXPECT_EQ(CameraViewCrossesHeight(0.0f), 0);
}

// The probe one unit ahead on the view's lower edge sits 0.5251 below the
// camera when level; pitched 45 degrees up (positive X angle) it rises to
// (-0.5251 + 1) x 0.7071 = 0.3358, pitched 45 degrees down it sinks to
// -(0.5251 + 1) x 0.7071 = -1.0784.
TEST(Stg25ViewCrossesHeight, TheLowerEdgeOfTheViewMustReachBelowTheHeight) {
    SharedStateGuard guard;
    CameraState camera{};
    CameraStates[0] = &camera;
    CurrentViewportIndex = 0;
    const float h = -45.0f;
    struct Case {
        float above;  // camera height over h
        int32_t angleX;
        int32_t want;
    } const cases[] = {
        {0.1f, 0, 1},      {0.5f, 0, 1}, {0.53f, 0, 0},  {1.0f, 0, 0},         {1.0f, -0x2000, 1},  {1.0f, 0x2000, 0},
        {0.1f, 0x2000, 0}, {0.0f, 0, 1}, {-0.01f, 0, 0}, {-0.01f, -0x2000, 0}, {1.07f, -0x2000, 1}, {1.09f, -0x2000, 0},
    };
    for (const Case& c : cases) {
        camera.eye = {-770.0f, h + c.above, -770.0f};
        camera.angleX = c.angleX;
        EXPECT_EQ(CameraViewCrossesHeight(h), c.want) << c.above << " " << c.angleX;
    }
}

// ---- Colours ----

TEST(Stg25Colours, FloorTileColourRunsFromTheDarkTintToWhite) {
    EXPECT_EQ(Stage25FloorTileColour(0.0f), 0xFF503C32u);
    EXPECT_EQ(Stage25FloorTileColour(1.0f), 0xFFFFFFFFu);
    // 255/2 + 40 = 167.5, 127.5 + 30 = 157.5, 127.5 + 25 = 152.5, truncated.
    EXPECT_EQ(Stage25FloorTileColour(0.5f), 0xFFA79D98u);
    // The floor's lowest level: 51 + 64 = 115, 51 + 48 = 99, 51 + 40 = 91.
    EXPECT_EQ(Stage25FloorTileColour(0.2f), 0xFF73635Bu);
}

TEST(Stg25Colours, PulseIsOpaqueAtFourAndFiveAndClearAtTheCycleEnds) {
    struct Case {
        uint32_t frame, colour;
    } const cases[] = {
        {4, 0xFFFFFFFFu},   {5, 0xFFFFFFFFu},  {0, 0x00FFFFFFu},
        {59, 0x00FFFFFFu},  {64, 0xFFFFFFFFu}, {2, 0x7FFFFFFFu},  // 2 x 0.25 x 255 = 127.5
        {32, 0x7FFFFFFFu},                                        // 27 / 54 x 255 = 127.5
        {1, 0x3FFFFFFFu},                                         // 63.75
        {120, 0x00FFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(Stage25PulseColour(c.frame), c.colour) << c.frame;
}

TEST(Stg25Colours, TileLevelRisesOverFiveFramesFadesOver114AndRestsAtTheFloor) {
    struct Case {
        uint32_t frame, phase;
        float level;
    } const cases[] = {
        {0, 0, 0.2f},   {1, 0, 0.25f},  {4, 0, 1.0f}, {5, 0, 1.0f},   {62, 0, 0.5f},
        {119, 0, 0.2f}, {150, 0, 0.2f}, {4, 3, 1.0f}, {124, 1, 1.0f}, {64, 2, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Stage25TileLevel(c.frame, c.phase), c.level) << c.frame;
}

TEST(Stg25FloorTask, TheTaskIsTheLevelOneFloorWithItsDisplay) {
    FreeAllTasks();
    Task* task = CreateStage25FloorTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->display, &Stage25FloorDisplay);
    EXPECT_NE(task->objectWork, nullptr);
    EXPECT_EQ(task->exec, &EmptyFunction);
    EXPECT_EQ(TaskLevelHeads[1], task);
    FreeAllTasks();
}

// ---- Drawn off-screen ----

// A flat square of one vertex colour (red-high), both windings so that it
// shows from either side (an additive draw adds both faces: one-sided then):
// horizontal (x-z, at height y) or facing +z (x-y). The model and its lists
// lie below 4 GiB (32-bit references).
struct Square {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    Square(float half, uint32_t rgba, bool horizontal, float y = 0.0f, bool textured = false, bool bothSides = true) {
        std::vector<ChunkVertex> v;
        const float c[4][2] = {{-half, half}, {-half, -half}, {half, half}, {half, -half}};
        for (const auto& p : c)
            v.push_back(horizontal ? ChunkVertex{{p[0], y, -p[1]}, {0, 1, 0}}
                                   : ChunkVertex{{p[0], p[1], 0}, {0, 0, 1}});
        vwords = lowtest::ToLow(VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        PolygonChunkList p;
        if (textured) p.Word(8).Word(uint16_t(0xC000u | 5u));
        if (bothSides) p.Strips(64, 0, {4, 4}, {{0}, {1}, {2}, {3}, {1}, {0}, {3}, {2}});
        else p.Strips(64, 0, {4}, {{0}, {1}, {2}, {3}});
        pwords = lowtest::ToLow(p.Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = half * 1.5f;
    }
};

struct Stg25DrawRgb {
    int r, g, b;
};
Stg25DrawRgb Stg25DrawChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stg25DrawScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        CameraStates[0] = &camera;
        CameraStates[1] = nullptr;
        CurrentViewportIndex = 0;
        SplitScreen = 0;
        ForgetStage25DrawData();
    }
    // The test camera at `eye` looking along `look` with a 60-degree field,
    // and the stage camera there too.
    void Place(const VxVector& eye, const VxVector& look) {
        eye_ = eye;
        look_ = look;
        const VxView view{eye.x, eye.y, eye.z, look.x, look.y, look.z, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        camera.eye = eye;
    }
    // The pixel of a world point from the placed camera (up +y).
    void ProjectWorld(const VxVector& p, int* px, int* py) const {
        auto unit = [](VxVector v) {
            const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return VxVector{v.x / n, v.y / n, v.z / n};
        };
        auto cross = [](const VxVector& a, const VxVector& b) {
            return VxVector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        auto dot = [](const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        const VxVector f = unit(look_);
        const VxVector r = unit(cross(f, {0.0f, 1.0f, 0.0f}));
        const VxVector u = cross(r, f);
        const VxVector d{p.x - eye_.x, p.y - eye_.y, p.z - eye_.z};
        const float dist = 320.0f / std::tan(3.14159265f / 6.0f);
        *px = int(std::lround(320.0f + dist * dot(d, r) / dot(d, f)));
        *py = int(std::lround(240.0f - dist * dot(d, u) / dot(d, f)));
    }
    uint32_t PixelOf(const std::vector<uint8_t>& frame, const VxVector& p) const {
        int px = 0, py = 0;
        ProjectWorld(p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << p.x << " " << p.y << " " << p.z;
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0;
        return Pixel(frame, px, py);
    }

    SharedStateGuard guard;
    CameraState camera{};
    VxVector eye_{}, look_{0, 0, -1};
};

// The north floor from above at frame 4: phase 0 and 3 tiles are at their
// peak (level 1: white), phase 1 tiles fade (e = 64: level 55/114) and phase 2
// tiles rest at level 0.2. Every tile is a white square, so its pixel is the
// tile colour (each channel x colour >> 8).
TEST_F(Stg25DrawScene, NorthFloorTilesShowTheirPhaseAndNoneIsDarkerThanTheRestLevel) {
    Square tiles[3] = {Square(12.0f, 0xFFFFFFFFu, true), Square(12.0f, 0xFFFFFFFFu, true),
                       Square(12.0f, 0xFFFFFFFFu, true)};
    Stage25DrawModels& d = Stage25Models(false);
    for (int i = 0; i < 3; ++i) d.tile[i] = &tiles[i].model;
    LandVisibleGroups[0] = 0x200000u;
    Place({-15.0f, 150.0f, 1000.0f}, {0.0f, -280.0f, -215.0f});
    auto channel = [](uint32_t tileColour, int shift) { return int((255u * ((tileColour >> shift) & 0xFFu)) >> 8); };
    const uint32_t rest = Stage25FloorTileColour(0.2f);
    const uint32_t fade = Stage25FloorTileColour(55.0f / 114.0f);
    for (uint32_t frame : {4u, 64u, 130u}) {
        StageFrameCounter = frame;
        VxDrawFlags |= kVxDrawCull;
        ClearFrame();
        Stage25FloorDisplay(nullptr);
        EXPECT_EQ(VxDrawFlags & 0x2400u, 0u);
        const auto picture = Frame();
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 8; ++i) {
                const VxVector centre{31.25f * float(i) - 125.0f, -130.0f, 730.0f + 55.0f * float(r)};
                const Stg25DrawRgb got = Stg25DrawChannels(PixelOf(picture, centre));
                // Never below the rest level's colour.
                EXPECT_GE(got.r, channel(rest, 16) - 3) << frame << " " << r << " " << i;
                EXPECT_GE(got.g, channel(rest, 8) - 3) << frame << " " << r << " " << i;
                EXPECT_GE(got.b, channel(rest, 0) - 3) << frame << " " << r << " " << i;
                if (frame != 4) continue;
                const uint32_t phase = (r == 1 ? (i < 4 ? (i + 1) % 4 : (8 - i) % 4) : (i < 4 ? i : 7 - i));
                if (phase == 0 || phase == 3) {
                    EXPECT_GE(got.r, 250) << r << " " << i;
                    EXPECT_GE(got.b, 250) << r << " " << i;
                } else {
                    const uint32_t want = phase == 1 ? fade : rest;
                    EXPECT_NEAR(got.r, channel(want, 16), 3) << r << " " << i;
                    EXPECT_NEAR(got.g, channel(want, 8), 3) << r << " " << i;
                    EXPECT_NEAR(got.b, channel(want, 0), 3) << r << " " << i;
                }
            }
    }
    // The east floor is not drawn for the north hall's word.
    Place({1400.0f, 150.0f, 300.0f}, {0.0f, -180.0f, -300.0f});
    StageFrameCounter = 4;
    ClearFrame();
    Stage25FloorDisplay(nullptr);
    auto picture = Frame();
    EXPECT_TRUE(modeltest::Near(PixelOf(picture, {1345.0f, -30.0f, 125.0f}), 0xFF000000u));
    // With the east hall's word it is: row 0, tile 0 at (1345, -30, 125) has phase 0.
    LandVisibleGroups[0] = 0x80000000u;
    ClearFrame();
    Stage25FloorDisplay(nullptr);
    picture = Frame();
    EXPECT_GE(Stg25DrawChannels(PixelOf(picture, {1345.0f, -30.0f, 125.0f})).r, 250);
    const Stg25DrawRgb dim = Stg25DrawChannels(PixelOf(picture, {1345.0f, -30.0f, 125.0f - 31.25f * 2.0f}));  // phase 2
    EXPECT_NEAR(dim.r, channel(rest, 16), 3);
    EXPECT_NEAR(dim.b, channel(rest, 0), 3);
}

// A camera under pool 2's surface (height -45 at (-770, -770)) gets the
// stage's fog and sees no surface; above the surface the fog is off and
// locked and the surface shows, its texture number the frame mod 14.
TEST_F(Stg25DrawScene, UnderThePoolTheFogIsOnAndTheSurfaceIsNotDrawn) {
    Square surface(60.0f, 0x20A0F0FFu, true, -45.0f, true);
    Stage25Models(false).pool[1] = &surface.model;
    Stage25FogRecord = FogData{};
    Stage25FogRecord.farDistance = 900.0f;
    Stage25FogRecord.colour = 0x00204060u;
    LandVisibleGroups[0] = 0x10000u;
    StageFrameCounter = 31;

    // Above, looking down at the surface.
    vxUnlockFog();
    Place({-770.0f, 60.0f, -730.0f}, {0.0f, -105.0f, -40.0f});
    ClearFrame();
    Stage25FogDisplay(nullptr);
    EXPECT_EQ(vxFogSettings.lock, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    Stage25BgDisplay(nullptr);
    auto picture = Frame();
    const Stg25DrawRgb above = Stg25DrawChannels(PixelOf(picture, {-770.0f, -45.0f, -770.0f}));
    EXPECT_NEAR(above.r, 0x20, 4);
    EXPECT_NEAR(above.g, 0xA0, 4);
    EXPECT_NEAR(above.b, 0xF0, 4);
    // 31 mod 14 = 3 in the low 14 bits, the top two bits kept.
    EXPECT_EQ(surface.pwords[1], 0xC000u | 3u);

    // Below, looking up at it.
    Place({-770.0f, -150.0f, -730.0f}, {0.0f, 105.0f, -40.0f});
    ClearFrame();
    Stage25FogDisplay(nullptr);
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.end, 900.0f);
    vxLockFogOff();  // the fog would darken the test's own picture
    Stage25BgDisplay(nullptr);
    picture = Frame();
    EXPECT_TRUE(modeltest::Near(PixelOf(picture, {-770.0f, -45.0f, -770.0f}), 0xFF000000u));

    // Just over the surface with the view's lower edge below it: fog on, no surface.
    Place({-770.0f, -44.8f, -730.0f}, {0.0f, 0.0f, -1.0f});
    Stage25FogDisplay(nullptr);
    EXPECT_EQ(vxFogSettings.lock, 0);
    EXPECT_EQ(vxFogSettings.enable, 1);

    // Far from every pool: fog off and locked.
    Place({3000.0f, 0.0f, 3000.0f}, {0.0f, 0.0f, -1.0f});
    Stage25FogDisplay(nullptr);
    EXPECT_EQ(vxFogSettings.lock, 1);
    EXPECT_EQ(vxFogSettings.enable, 0);
    vxUnlockFog();
}

// The hall (words 0x20 and 0x1000; in stage 59 also 0x8000): hall model 1 at
// (0, 200, 0) drawn with the pulse tint; stage 59 draws nothing in split mode
// 3, only screen 1 in mode 1 and only screen 0 in mode 2.
TEST_F(Stg25DrawScene, TheTwoPlayerHallFollowsTheSplitScreenRule) {
    Square hall(40.0f, 0xFF3020FFu, false);
    Stage25DrawModels& d = Stage25Models(true);
    d.hall[0] = &hall.model;
    StageFrameCounter = 4;  // opaque pulse: the model's own colour
    Place({0.0f, 200.0f, 300.0f}, {0.0f, 0.0f, -1.0f});
    CameraState second = camera;
    CameraStates[1] = &second;
    const VxVector centre{0.0f, 200.0f, 0.0f};
    struct Case {
        uint8_t split;
        int32_t screen;
        uint32_t word;
        bool drawn;
    } const cases[] = {
        {0, 0, 0x8000u, true}, {0, 1, 0x8000u, true},  {3, 0, 0x8000u, false},
        {3, 1, 0x20u, false},  {1, 0, 0x1000u, false}, {1, 1, 0x1000u, true},
        {2, 0, 0x20u, true},   {2, 1, 0x20u, false},   {0, 0, 0x10000u, false},
    };
    for (const Case& c : cases) {
        SplitScreen = c.split;
        CurrentViewportIndex = c.screen;
        LandVisibleGroups[c.screen] = c.word;
        ClearFrame();
        Stage59BgDisplay(nullptr);
        const Stg25DrawRgb got = Stg25DrawChannels(PixelOf(Frame(), centre));
        if (c.drawn) {
            EXPECT_NEAR(got.r, 0xFF, 3) << int(c.split) << " " << c.screen;
            EXPECT_NEAR(got.g, 0x30, 3) << int(c.split) << " " << c.screen;
            EXPECT_NEAR(got.b, 0x20, 3) << int(c.split) << " " << c.screen;
        } else {
            EXPECT_LE(got.r + got.g + got.b, 6) << int(c.split) << " " << c.screen;
        }
    }
    // Stage 25's own display does not take 0x8000 for the hall.
    SplitScreen = 0;
    CurrentViewportIndex = 0;
    LandVisibleGroups[0] = 0x8000u;
    Stage25Models(false).hall[0] = &hall.model;
    ClearFrame();
    Stage25BgDisplay(nullptr);
    const Stg25DrawRgb got = Stg25DrawChannels(PixelOf(Frame(), centre));
    EXPECT_LE(got.r + got.g + got.b, 6);
}

// The additive draw adds the model's colour to what is there: red over blue
// gives magenta; the tint scales the added colour; the draw state comes back.
TEST_F(Stg25DrawScene, AdditiveDrawAddsToTheFrameAndRestoresTheState) {
    Square back(1.0f, 0x0000FFFFu, false);
    Square front(0.5f, 0xFF0000FFu, false, 0.0f, false, false);
    struct Case {
        uint32_t colour;
        int red;
    } const cases[] = {{0xFFFFFFFFu, 255}, {0xFF808080u, 127}};
    for (const Case& c : cases) {
        ClearFrame();
        vxDrawChunkModel(&back.model);
        const uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
        if (vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.5f);
            DrawChunkModelAdditive(c.colour, &front.model);
            vxPopMatrix();
        }
        EXPECT_EQ(VxDrawFlags, flags);
        EXPECT_EQ(VxStripFlagAndMask, andMask);
        EXPECT_EQ(VxStripFlagOrMask, orMask);
        EXPECT_EQ(VxChunkBlendWord, 0x2500u);
        const auto picture = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        const Stg25DrawRgb middle = Stg25DrawChannels(Pixel(picture, px, py));
        EXPECT_NEAR(middle.r, c.red, 4) << std::hex << c.colour;
        EXPECT_NEAR(middle.b, 255, 3) << std::hex << c.colour;
        EXPECT_LE(middle.g, 3);
        Project(0.8f, 0.0f, &px, &py);
        const Stg25DrawRgb side = Stg25DrawChannels(Pixel(picture, px, py));
        EXPECT_LE(side.r, 3);
        EXPECT_NEAR(side.b, 255, 3);
    }
}

// The spark's frame is the stage frame mod 64: frame 0 of the table is red,
// the others green.
TEST_F(Stg25DrawScene, SparkDrawsTheFrameOfTheCounterModSixtyFour) {
    Square red(5.0f, 0xFF0000FFu, false, 0.0f, false, false);
    Square green(5.0f, 0x00FF00FFu, false, 0.0f, false, false);
    Stage25SparkFrame frames[kStage25SparkFrames];
    for (uint32_t i = 0; i < kStage25SparkFrames; ++i) frames[i] = {nullptr, i == 0 ? &red.model : &green.model};
    Stage25Models(false).sparks = frames;
    Place({0.0f, 160.0f, 100.0f}, {0.0f, 0.0f, -1.0f});
    const VxVector at{0.0f, 160.0f, 0.0f};
    for (uint32_t frame : {128u, 129u}) {
        StageFrameCounter = frame;
        ClearFrame();
        DrawStage25Spark(at);
        const Stg25DrawRgb got = Stg25DrawChannels(PixelOf(Frame(), at));
        // The tint 0xA0C0A0A0 scales red by 0xC0 and green by 0xA0 (x / 256).
        if (frame % 64 == 0) {
            EXPECT_NEAR(got.r, 255 * 0xC0 / 256, 4);
            EXPECT_LE(got.g, 3);
        } else {
            EXPECT_NEAR(got.g, 255 * 0xA0 / 256, 4);
            EXPECT_LE(got.r, 3);
        }
    }
}

// Without a data module every model is the built-in plain shape (a white
// square), so the hall still shows where hall model 1 stands; each missing
// name is said once however often the data is taken.
TEST_F(Stg25DrawScene, WithoutStageDataTheHallIsDrawnAsPlainShapesSaidOnce) {
    static std::vector<std::string> lines;
    lines.clear();
    win::SetDebugOutputSink([](const char* text, void*) { lines.emplace_back(text); }, nullptr);
    auto hallLines = [] {
        int n = 0;
        for (const std::string& l : lines) n += l.find("korvaleStg25Hall1") != std::string::npos ? 1 : 0;
        return n;
    };
    LoadStage25DrawData(false);
    const int first = hallLines();
    LoadStage25DrawData(false);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_GE(first, 1);
    EXPECT_EQ(hallLines(), first);
    const Stage25DrawModels& d = Stage25Models(false);
    EXPECT_EQ(d.hall[0], Stage25PlainShape());
    EXPECT_EQ(d.pool[2], Stage25PlainShape());
    EXPECT_EQ(d.tile[1], Stage25PlainShape());
    ASSERT_NE(d.sparks, nullptr);
    EXPECT_EQ(d.sparks[63].model, Stage25PlainShape());

    StageFrameCounter = 4;
    LandVisibleGroups[0] = 0x1000u;
    Place({0.0f, 200.0f, 300.0f}, {0.0f, 0.0f, -1.0f});
    ClearFrame();
    Stage25BgDisplay(nullptr);
    const auto picture = Frame();
    const Stg25DrawRgb centre = Stg25DrawChannels(PixelOf(picture, {0.0f, 200.0f, 0.0f}));
    EXPECT_GE(centre.r, 250);
    EXPECT_GE(centre.g, 250);
    EXPECT_GE(centre.b, 250);
    // Beyond the square's 10-unit half size: nothing.
    const Stg25DrawRgb beside = Stg25DrawChannels(PixelOf(picture, {0.0f, 230.0f, 0.0f}));
    EXPECT_LE(beside.r + beside.g + beside.b, 6);
}

// A pool drawn while the water archive was never loaded: the list's entries
// start empty (null), so the texture chunk finds no texture rather than a
// global index read as an entry, and the surface shows its vertex colour.
TEST_F(Stg25DrawScene, APoolWhoseWaterListWasNeverLoadedDrawsUntextured) {
    ASSERT_EQ(Stage25WaterTexlist.count, kStage25WaterPictures);
    for (uint32_t i = 0; i < kStage25WaterPictures; ++i) ASSERT_EQ(Stage25WaterTexlist.textures[i].entry, nullptr);
    Square surface(60.0f, 0x20A0F0FFu, true, -45.0f, true);
    Stage25Models(false).pool[1] = &surface.model;
    LandVisibleGroups[0] = 0x10000u;
    StageFrameCounter = 3;
    Place({-770.0f, 60.0f, -730.0f}, {0.0f, -105.0f, -40.0f});
    ClearFrame();
    Stage25BgDisplay(nullptr);
    const Stg25DrawRgb got = Stg25DrawChannels(PixelOf(Frame(), {-770.0f, -45.0f, -770.0f}));
    EXPECT_NEAR(got.r, 0x20, 4);
    EXPECT_NEAR(got.g, 0xA0, 4);
    EXPECT_NEAR(got.b, 0xF0, 4);
}

}  // namespace
