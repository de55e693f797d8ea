// Stage 24 drawn from the sample tree, off-screen: the "_uv" land set's pad
// shows the five textures of its list in the ping-pong order over 18 frames,
// the poison pad the thirteen of its list in a plain cycle, each held two
// frames; a pad with a group word shows only while the screen's groups meet
// it; a pad 2,000 or more ahead is not drawn; the space sky is not drawn
// while the camera lies within 180 (x-z) of the reactor hall's point; and the
// hall's floor, a chunk model of the stage's sorted land, takes the point
// light of a messenger's shade. The texture colours are those the fixture
// wrote into "bgtex24".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"
#include "src/stg24/stg24.h"
#include "src/stg24/stg24_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/o_msger.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage24.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The index of the colour among `candidates` nearest to the pixel, or -1 when
// none lies within 60 per channel.
int NearestColour(uint32_t pixel, const uint32_t* candidates, int count) {
    const Rgb p = Channels(pixel);
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const Rgb c = Channels(candidates[i]);
        const int dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
        if (std::abs(dr) > 60 || std::abs(dg) > 60 || std::abs(db) > 60) continue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool SkyPixel(uint32_t pixel) {
    const Rgb c = Channels(pixel);
    return c.b > c.r + 40 && c.b > c.g + 40;
}

class Stg24PictureTest : public sampletest::SampleTreeScene {
protected:
    // Loads and starts the stage as the session does and runs a few steps.
    void StartStage() {
        ASSERT_NO_FATAL_FAILURE(PlayStage("stg24", 24, &Stage24Mode, 5));
        ASSERT_NE(Stage24BgTask, nullptr);
        cameras_ = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
    }
    void EndStage() {
        CameraCountInUse = cameras_;
        UnloadStage();
    }
    std::vector<uint8_t> ShootAt(uint32_t frame, uint32_t groups, const VxVector& eye, const VxVector& look) {
        StageFrameCounter = frame;
        LandVisibilityMask[0] = groups;
        LandVisibleGroups[0] = groups;
        return ShootFromTestCamera(eye, look);
    }
    void LandSetsSwapTheirTexturesFrameByFrame();
    void AGroupedPadShowsOnlyWhileTheScreenGroupsMeetIt();
    void NoSkyWithin180OfTheReactorHallPoint();
    void APadIsDrawnOnlyNearerThan2000();
    void TheHallFloorTakesAMessengersShade();
    int32_t cameras_ = 0;
};

// Above and behind the pads, looking at them (+z and down).
const VxVector kEye{1400.0f, fixture::kStage24HallY + 300.0f, -9550.0f};
const VxVector kLook{0.0f, -300.0f, 400.0f};

void Stg24PictureTest::LandSetsSwapTheirTexturesFrameByFrame() {
    const float* u = fixture::kStage24UvPad;
    const float* p = fixture::kStage24PoisonPad;
    int ux = 0, uy = 0, qx = 0, qy = 0;
    ProjectWorldPoint(kEye, kLook, {u[0], u[1], u[2]}, &ux, &uy);
    ProjectWorldPoint(kEye, kLook, {p[0], p[1], p[2]}, &qx, &qy);
    ASSERT_TRUE(ux >= 0 && ux < 640 && uy >= 0 && uy < 480);
    ASSERT_TRUE(qx >= 0 && qx < 640 && qy >= 0 && qy < 480);
    const uint32_t* uvColours = fixture::kStage24BgColours + fixture::kStage24UvFirst;
    const uint32_t* poisonColours = fixture::kStage24BgColours + fixture::kStage24PoisonFirst;

    const int uvExpected[18] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1};
    for (uint32_t f = 0; f < 18; ++f) {
        const std::vector<uint8_t> picture = ShootAt(f, 0xFFFFFFFFu, kEye, kLook);
        if (f == 0) sampletest::DumpPicturesWhenAsked("KORVALE_STG24_PICTURE", {&picture});
        const uint32_t pixel = Pixel(picture, ux, uy);
        EXPECT_EQ(NearestColour(pixel, uvColours, kStage24UvTextures), uvExpected[f])
            << "frame " << f << " pixel " << std::hex << pixel;
    }
    // The poison cycle: thirteen textures, two frames each, then again.
    for (uint32_t f = 0; f < 28; f += 1) {
        if (f % 2 == 1 && f != 27) continue;  // a held frame is checked once, and the last
        const std::vector<uint8_t> picture = ShootAt(f, 0xFFFFFFFFu, kEye, kLook);
        const uint32_t pixel = Pixel(picture, qx, qy);
        EXPECT_EQ(NearestColour(pixel, poisonColours, kStage24PoisonTextures), int(f / 2) % 13)
            << "frame " << f << " pixel " << std::hex << pixel;
    }
}

void Stg24PictureTest::AGroupedPadShowsOnlyWhileTheScreenGroupsMeetIt() {
    const float* g = fixture::kStage24UvGroupedPad;
    const float* u = fixture::kStage24UvPad;
    int gx = 0, gy = 0, ux = 0, uy = 0;
    ProjectWorldPoint(kEye, kLook, {g[0], g[1], g[2]}, &gx, &gy);
    ProjectWorldPoint(kEye, kLook, {u[0], u[1], u[2]}, &ux, &uy);
    const uint32_t* uvColours = fixture::kStage24BgColours + fixture::kStage24UvFirst;
    struct Case {
        uint32_t groups;
        bool grouped;
    };
    const Case cases[] = {{fixture::kStage24GroupedWord, true},
                          {fixture::kStage24GroupedWord | 0x1u, true},
                          {0x1u, false},
                          {~fixture::kStage24GroupedWord, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        // Frame 4: texture 2 of the list.
        const std::vector<uint8_t> picture = ShootAt(4, c.groups, kEye, kLook);
        EXPECT_EQ(NearestColour(Pixel(picture, ux, uy), uvColours, 5), 2) << "the pad of group word 0 always shows";
        const int grouped = NearestColour(Pixel(picture, gx, gy), uvColours, 5);
        if (c.grouped) {
            EXPECT_EQ(grouped, 2) << std::hex << Pixel(picture, gx, gy);
        } else {
            EXPECT_EQ(grouped, -1) << std::hex << Pixel(picture, gx, gy);
        }
    }
}

void Stg24PictureTest::NoSkyWithin180OfTheReactorHallPoint() {
    // Looking up and along +x from beside the point, where no land is: the
    // sky's shell fills the view, or nothing does.
    const VxVector look{1.0f, 0.6f, 0.0f};
    struct Case {
        float dz;
        bool sky;
    };
    const Case cases[] = {{0.0f, false},  {179.0f, false}, {-179.0f, false},
                          {181.0f, true}, {-181.0f, true}, {400.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dz);
        const VxVector eye{kStage24NoSkyX, fixture::kStage24HallY + 300.0f, kStage24NoSkyZ + c.dz};
        for (uint32_t frame : {0u, 777u}) {
            const std::vector<uint8_t> picture = ShootAt(frame, 0xFFFFFFFFu, eye, look);
            int sky = 0;
            for (int y = 0; y < 480; y += 8)
                for (int x = 0; x < 640; x += 8) sky += SkyPixel(Pixel(picture, x, y)) ? 1 : 0;
            if (c.sky) {
                EXPECT_GT(sky, 80 * 60 * 3 / 4) << "frame " << frame;
            } else {
                EXPECT_EQ(sky, 0) << "frame " << frame;
            }
        }
    }
}

void Stg24PictureTest::APadIsDrawnOnlyNearerThan2000() {
    // Looking along +z from beside the reactor hall's point (no sky there),
    // with the far pad 1,990 and then 2,010 ahead.
    const float* f = fixture::kStage24UvFarPad;
    const VxVector look{0.0f, 0.0f, 1.0f};
    struct Case {
        float depth;
        bool drawn;
    };
    const Case cases[] = {{1990.0f, true}, {2010.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const VxVector eye{f[0], fixture::kStage24HallY + 300.0f, f[2] - c.depth};
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {f[0], f[1], f[2]}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const std::vector<uint8_t> picture = ShootAt(0, 0xFFFFFFFFu, eye, look);
        const Rgb p = Channels(Pixel(picture, px, py));
        // Texture 0 (red, dimmed by the fog at that distance) or nothing.
        if (c.drawn) {
            EXPECT_GT(p.r, 100) << std::hex << Pixel(picture, px, py);
            EXPECT_LT(p.g, 60) << std::hex << Pixel(picture, px, py);
        } else {
            EXPECT_LT(p.r + p.g + p.b, 30) << std::hex << Pixel(picture, px, py);
        }
    }
}

// A messenger hovering 20 over the hall floor registers its shade, a point
// light projected straight down. The floor (a chunk model of the sorted land)
// there shows the messenger's pink added to its own grey-blue, against the
// same picture with the sorted land refusing point lights; 4 to the side the
// floor is the same in both.
void Stg24PictureTest::TheHallFloorTakesAMessengersShade() {
    const VxVector spot{1000.0f, fixture::kStage24HallY, -8900.0f};
    const VxVector at{spot.x, spot.y + 20.0f, spot.z};
    const VxVector eye{spot.x, spot.y + 30.0f, spot.z + 30.0f}, look{0.0f, -1.0f, -1.0f};
    Task* m = CreateMessenger(2, nullptr, &at, 0, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->objectWork, nullptr);
    ASSERT_NE(LandDrawRecords, nullptr);
    const int records = SortedLandHeader.entryCount;
    ASSERT_GT(records, 0);
    auto draw = [&]() {
        m->objectWork->pos = at;
        return ShootAt(0, 0xFFFFFFFFu, eye, look);
    };
    const std::vector<uint8_t> shaded = draw();
    std::vector<uint32_t> flags;
    for (int i = 0; i < records; ++i) {
        flags.push_back(LandDrawRecords[i].flags);
        LandDrawRecords[i].flags |= kLandNoPointLights;
    }
    const std::vector<uint8_t> unlit = draw();
    for (int i = 0; i < records; ++i) LandDrawRecords[i].flags = flags[size_t(i)];
    int px = 0, py = 0, sx = 0, sy = 0;
    ProjectWorldPoint(eye, look, spot, &px, &py);
    ProjectWorldPoint(eye, look, {spot.x + 4.0f, spot.y, spot.z}, &sx, &sy);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    ASSERT_TRUE(sx >= 0 && sx < 640 && sy >= 0 && sy < 480);
    const Rgb plain = Channels(Pixel(unlit, px, py)), lit = Channels(Pixel(shaded, px, py));
    EXPECT_LE(std::abs(plain.r - plain.g), 8) << "the floor's grey-blue " << std::hex << Pixel(unlit, px, py);
    EXPECT_GE(plain.b, plain.r) << std::hex << Pixel(unlit, px, py);
    EXPECT_GT(plain.r + plain.g + plain.b, 90) << std::hex << Pixel(unlit, px, py);
    EXPECT_GT(lit.r + lit.g + lit.b, plain.r + plain.g + plain.b + 0x60)
        << std::hex << Pixel(shaded, px, py) << " " << Pixel(unlit, px, py);
    EXPECT_TRUE(modeltest::Near(Pixel(shaded, sx, sy), Pixel(unlit, sx, sy), 2))
        << std::hex << Pixel(shaded, sx, sy) << " " << Pixel(unlit, sx, sy);
}

// One stage start serves the five checks (the stage session is started
// once per program here, as the other stage pictures are).
TEST_F(Stg24PictureTest, LandSetsAndSkyDrawAsTheFramesAndTheCameraSay) {
    StartStage();
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("the land sets' textures");
        LandSetsSwapTheirTexturesFrameByFrame();
    }
    {
        SCOPED_TRACE("the grouped pads");
        AGroupedPadShowsOnlyWhileTheScreenGroupsMeetIt();
    }
    {
        SCOPED_TRACE("the sky");
        NoSkyWithin180OfTheReactorHallPoint();
    }
    {
        SCOPED_TRACE("the far limit");
        APadIsDrawnOnlyNearerThan2000();
    }
    {
        SCOPED_TRACE("the shade on the hall floor");
        TheHallFloorTakesAMessengersShade();
    }
    EndStage();
    EXPECT_EQ(GameBlocksHeld(), 0u) << "after the unload no block is held";
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

}  // namespace
