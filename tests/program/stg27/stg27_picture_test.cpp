// Stage 27 played from the sample tree, off-screen: the stage starts with
// the lighting other stages left cleared, its lamps pulse in the data
// module's vertex colours and on screen, the "_light" land set is not drawn
// while the camera lies within 500 (x-z) of (2500, -2400) yet the headlight
// still lights the floor there, and the floor under a light bomb brightens.
// The colours are those the fixture wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/o_dynamite.h"
#include "src/player/player.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_bg.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage27.h"

namespace {

constexpr double kPicturePi = 3.14159265358979323846;

int Grey(uint32_t pixel) { return int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF); }

// The expected lamp brightness of a counter and phase (0 to 1).
double Pulse(int counter, int phase) {
    const double angle = std::fmod(600.0 * counter + 16384.0 * phase, 65536.0);
    return 0.5 + 0.5 * std::sin(angle * 2.0 * kPicturePi / 65536.0);
}

class Stg27PictureTest : public sampletest::SampleTreeScene {
protected:
    void StartStage() {
        // Another stage's explosions left the lighting fed.
        LightBombLevel = 7.0f;
        DynamiteBlastCount = 3;
        ASSERT_NO_FATAL_FAILURE(PlayStage("stg27", 27, &Stage27Mode, 5));
        ASSERT_NE(stg27::BgTask, nullptr);
        cameras_ = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
    }
    void EndStage() {
        CameraCountInUse = cameras_;
        UnloadStage();
    }
    // The lamps' counter set and one background step run: the lamps take
    // the pulse of that counter.
    void LampsAt(uint16_t counter) {
        stg27::BgTask->objectWork->spare = counter;
        stg27::LightAnimExec(stg27::BgTask);
    }
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        LandVisibilityMask[0] = 0xFFFFFFFFu;
        LandVisibleGroups[0] = 0xFFFFFFFFu;
        return ShootFromTestCamera(eye, look);
    }
    void StartsWithTheLightingCleared();
    void LampsPulseInTheirVertexColours();
    void LampsPulseOnScreen();
    void NoLightSetNearTheDarkZoneYetTheHeadlight();
    void TheFloorUnderABombBrightens();
    int32_t cameras_ = 0;
};

void Stg27PictureTest::StartsWithTheLightingCleared() {
    // Fed 7.0 and 3 blasts before the init: without the clearing the level
    // would stand at 2.0 x 0.9^4.
    EXPECT_FLOAT_EQ(Stage27FlashLevel(), 0.0f);
    EXPECT_EQ(DynamiteBlastCount, 0);
    EXPECT_EQ(UnfoggedItemsFlag, 1);
    EXPECT_EQ(ExplosionHook, &Stage27LightBombHook);
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_FLOAT_EQ(Stage27FogA()->farDistance, fixture::kStage27FogAFar);
    EXPECT_FLOAT_EQ(Stage27FogB()->farDistance, fixture::kStage27FogBFar);
    EXPECT_EQ(FogControl.a, Stage27FogB());
    EXPECT_EQ(FogControl.b, Stage27FogA());
    ASSERT_EQ(Stage27DataNow.lampCount, 2);
    EXPECT_NE(Stage27DataNow.landLight, nullptr);
    EXPECT_NE(Stage27DataNow.landUv, nullptr);
    EXPECT_NE(Stage27DataNow.landPoison, nullptr);
    EXPECT_NE(Stage27DataNow.distant, nullptr);
}

void Stg27PictureTest::LampsPulseInTheirVertexColours() {
    for (int counter : {0, 27, 82, 109, 4000}) {
        LampsAt(uint16_t(counter));
        for (int i = 0; i < 2; ++i) {
            const VxObject* node = Stage27DataNow.lamps[i].node;
            const int32_t* chunk = node->chunkModel()->vlist.get();
            ASSERT_EQ(chunk[0] & 0xFF, kVxChunkVertexColorPos);
            const uint32_t n = uint32_t(chunk[1]) >> 16;
            ASSERT_EQ(n, 4u);
            const double t = Pulse(counter, fixture::kStage27LampPhases[i]);
            for (uint32_t v = 0; v < n; ++v) {
                // Red-high: R, G, B, A from the top byte down.
                const uint32_t c = uint32_t(chunk[2 + 4 * v + 3]);
                EXPECT_EQ(c & 0xFF, 0xFFu);
                for (int shift : {8, 16, 24}) EXPECT_NEAR(int((c >> shift) & 0xFF), 255.0 * t, 1.6) << counter;
            }
        }
    }
}

// Above the light pad beside the start, looking down at it.
const VxVector kLampEye{fixture::kStage27LightPad[0], 200.0f, fixture::kStage27LightPad[2] + 150.0f};
const VxVector kDown{0.0f, -200.0f, -150.0f};

void Stg27PictureTest::LampsPulseOnScreen() {
    const float* l = fixture::kStage27LightPad;
    // Counter 82: 600 x 82 = 49200, about three quarters of a turn: dark;
    // counter 27: 16200, about a quarter: bright.
    ASSERT_LT(Pulse(82, 0), 0.01);
    ASSERT_GT(Pulse(27, 0), 0.99);
    LampsAt(82);
    const uint32_t dark = PixelOfWorldPoint(Shoot(kLampEye, kDown), kLampEye, kDown, {l[0], l[1], l[2]});
    LampsAt(27);
    const uint32_t bright = PixelOfWorldPoint(Shoot(kLampEye, kDown), kLampEye, kDown, {l[0], l[1], l[2]});
    EXPECT_LT(Grey(dark), 60) << std::hex << dark;
    EXPECT_GT(Grey(bright), 600) << std::hex << bright;
}

void Stg27PictureTest::NoLightSetNearTheDarkZoneYetTheHeadlight() {
    const float* z = fixture::kStage27ZoneLightPad;
    // The zone pad's lamp (phase 1) at its brightest: counter 0.
    ASSERT_GT(Pulse(0, 1), 0.99);
    struct Case {
        float fromCentre;  // the camera's x-z distance from (2500, -2400), along +z
        bool drawn;
    };
    const Case cases[] = {{520.0f, true}, {480.0f, false}, {300.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromCentre);
        LampsAt(0);
        const VxVector eye{kStage27DarkZoneX, 120.0f, kStage27DarkZoneZ + c.fromCentre};
        const VxVector look{0.0f, 1.0f - 120.0f, z[2] - eye.z};
        const uint32_t pixel = PixelOfWorldPoint(Shoot(eye, look), eye, look, {z[0], z[1], z[2]});
        if (c.drawn) {
            EXPECT_GT(Grey(pixel), 600) << std::hex << pixel;
        } else {
            EXPECT_LT(Grey(pixel), 400) << std::hex << pixel;
        }
    }
    // Player 0 in the zone facing +x: the floor 40 to 80 ahead, where the
    // headlight's beam meets it at a grazing angle, is brighter than with the
    // player turned away (the beam 0.1 down from 10 above the player).
    ObjectWork* hero = PlayerObjectWorks[0];
    ASSERT_NE(hero, nullptr);
    const VxVector saved = hero->pos;
    const VxAngle3 savedAng = hero->ang;
    hero->pos = {kStage27DarkZoneX - 100.0f, 0.0f, kStage27DarkZoneZ};
    const VxVector eye{kStage27DarkZoneX, 80.0f, kStage27DarkZoneZ + 80.0f};
    const VxVector look{0.0f, -80.0f, -80.0f};
    hero->ang.y = 0;
    const std::vector<uint8_t> litPicture = Shoot(eye, look);
    hero->ang.y = 0x8000;
    const std::vector<uint8_t> awayPicture = Shoot(eye, look);
    for (float ahead : {40.0f, 60.0f, 80.0f}) {
        const VxVector p{hero->pos.x + ahead, 0.0f, hero->pos.z};
        const uint32_t lit = PixelOfWorldPoint(litPicture, eye, look, p);
        const uint32_t away = PixelOfWorldPoint(awayPicture, eye, look, p);
        EXPECT_GE(Grey(lit), Grey(away) + 12) << ahead << std::hex << " " << lit << " " << away;
    }
    hero->pos = saved;
    hero->ang = savedAng;
}

void Stg27PictureTest::TheFloorUnderABombBrightens() {
    // A floor spot away from the pads and the hero.
    const VxVector spot{600.0f, 0.0f, -600.0f};
    const VxVector eye{600.0f, 150.0f, -450.0f};
    const VxVector look{0.0f, -150.0f, -150.0f};
    ObjectWork* hero = PlayerObjectWorks[0];
    ASSERT_NE(hero, nullptr);
    const VxVector saved = hero->pos;
    hero->pos = {-1000.0f, 0.0f, 1000.0f};
    const uint32_t plain = PixelOfWorldPoint(Shoot(eye, look), eye, look, spot);
    const VxVector still{0.0f, 0.0f, 0.0f};
    Stage27LightBombHook(&spot, &still, 10.0f, 0.0f);
    Task* bomb = stg27::LightBombSlots[3];
    ASSERT_NE(bomb, nullptr);
    bomb->objectWork->scale.x = 1.0f;
    const uint32_t lit = PixelOfWorldPoint(Shoot(eye, look), eye, look, spot);
    EXPECT_GT(Grey(lit), Grey(plain) + 60) << std::hex << lit << " " << plain;
    FreeTask(bomb);
    const uint32_t after = PixelOfWorldPoint(Shoot(eye, look), eye, look, spot);
    EXPECT_EQ(after, plain) << std::hex << after;
    hero->pos = saved;
}

// One stage start serves the checks.
TEST_F(Stg27PictureTest, TheStagesLightsLampsZoneAndBombsShowAsTheyShould) {
    StartStage();
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("the start");
        StartsWithTheLightingCleared();
    }
    {
        SCOPED_TRACE("the lamps' vertex colours");
        LampsPulseInTheirVertexColours();
    }
    {
        SCOPED_TRACE("the lamps on screen");
        LampsPulseOnScreen();
    }
    {
        SCOPED_TRACE("the dark zone");
        NoLightSetNearTheDarkZoneYetTheHeadlight();
    }
    {
        SCOPED_TRACE("the light bomb");
        TheFloorUnderABombBrightens();
    }
    EndStage();
    EXPECT_EQ(UnfoggedItemsFlag, 0);
    EXPECT_EQ(ExplosionHook, nullptr);
    EXPECT_EQ(VxLightAttenCode, 2);
    EXPECT_EQ(stg27::BgTask, nullptr);
    EXPECT_EQ(GameBlocksHeld(), 0u) << "after the unload no block is held";
}

}  // namespace
