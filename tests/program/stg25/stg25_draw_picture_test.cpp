// Stage 25's displays over the sample tree's records: the central hall, the
// north hall's lit floor and a pool surface cycling through the 14 water
// pictures, each read back by pixels from an off-screen frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/stg25/stg25_draw.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/sample_scene.h"
#include "src/kernel/stage_data.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/motion_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage25_draw.h"

namespace {

struct Stg25DrawPictureRgb {
    int r, g, b;
};
Stg25DrawPictureRgb Stg25DrawPictureChannels(uint32_t c) {
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

class Stg25DrawPictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
        CurrentViewportIndex = 0;
        savedGroups_ = LandVisibleGroups[0];
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        ForgetStage25DrawData();
        CameraStates[0] = savedCamera_;
        LandVisibleGroups[0] = savedGroups_;
        StageFrameCounter = savedFrame_;
        SampleTreeScene::TearDown();
    }
    // One display call seen from `eye` along `look`.
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look, void (*display)(Task*)) {
        camera_.eye = eye;
        ClearFrame();
        PlaceTestCamera(eye, look);
        display(nullptr);
        return Frame();
    }
    Stg25DrawPictureRgb At(const std::vector<uint8_t>& picture, const VxVector& eye, const VxVector& look,
                           const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return {-1, -1, -1};
        return Stg25DrawPictureChannels(Pixel(picture, px, py));
    }

    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    uint32_t savedGroups_ = 0;
    uint32_t savedFrame_ = 0;
};

void ExpectColour(const Stg25DrawPictureRgb& got, uint32_t rgbaWord, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, int(rgbaWord >> 24), tolerance) << what;
    EXPECT_NEAR(got.g, int((rgbaWord >> 16) & 0xFF), tolerance) << what;
    EXPECT_NEAR(got.b, int((rgbaWord >> 8) & 0xFF), tolerance) << what;
}

// In the hall at an opaque pulse frame the wall shows its own colour; half
// way down the pulse (alpha 127) the same wall is the colour blended at half
// over black.
TEST_F(Stg25DrawPictureTest, TheHallShowsItsModelsUnderThePulse) {
    LoadStage25DrawData(false);
    LandVisibleGroups[0] = 0x1000u;
    const VxVector eye{0.0f, 100.0f, 100.0f};
    const VxVector look{0.0f, -20.0f, -240.0f};
    const VxVector wall{30.0f, 80.0f, fixture::kStage25Hall2Z};
    StageFrameCounter = 4;
    auto picture = Shoot(eye, look, &Stage25BgDisplay);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG25_HALL_PICTURE", {&picture});
    ExpectColour(At(picture, eye, look, wall), fixture::kStage25Hall2Colour, 4, "opaque pulse");
    // The floor in front, seen past the machine.
    ExpectColour(At(picture, eye, look, {60.0f, 0.0f, -100.0f}), fixture::kStage25Hall3Colour, 4, "floor");
    // Frame 32: pulse alpha (59 - 32) / 54 x 255 = 127, the vertex alpha
    // 255 x 127 >> 8 = 126, so each channel is blended at 126 / 255 over black.
    StageFrameCounter = 32;
    picture = Shoot(eye, look, &Stage25BgDisplay);
    const Stg25DrawPictureRgb half = At(picture, eye, look, wall);
    const uint32_t c = fixture::kStage25Hall2Colour;
    EXPECT_NEAR(half.r, int(c >> 24) * 126 / 255, 4);
    EXPECT_NEAR(half.g, int((c >> 16) & 0xFF) * 126 / 255, 4);
    EXPECT_NEAR(half.b, int((c >> 8) & 0xFF) * 126 / 255, 4);
    // Another chamber's word leaves the hall out.
    LandVisibleGroups[0] = 0x10000u;
    picture = Shoot(eye, look, &Stage25BgDisplay);
    const Stg25DrawPictureRgb none = At(picture, eye, look, wall);
    EXPECT_LE(none.r + none.g + none.b, 6);
}

// The north floor's tiles from the sample records: at frame 4 phase 0 tiles
// are white and phase 2 tiles rest at level 0.2 (tinted white: x colour >> 8).
TEST_F(Stg25DrawPictureTest, TheLitTilesOfTheNorthHallShowTheirPhases) {
    LoadStage25DrawData(false);
    LandVisibleGroups[0] = 0x200000u;
    StageFrameCounter = 4;
    const VxVector eye{-15.0f, 150.0f, 1000.0f};
    const VxVector look{0.0f, -280.0f, -215.0f};
    const auto picture = Shoot(eye, look, &Stage25FloorDisplay);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG25_FLOOR_PICTURE", {&picture});
    const Stg25DrawPictureRgb bright = At(picture, eye, look, {-125.0f, -130.0f, 730.0f});  // row 0, tile 0: phase 0
    EXPECT_GE(bright.r, 250);
    EXPECT_GE(bright.g, 250);
    EXPECT_GE(bright.b, 250);
    const Stg25DrawPictureRgb rest = At(picture, eye, look, {-125.0f + 62.5f, -130.0f, 730.0f});  // tile 2: phase 2
    EXPECT_NEAR(rest.r, 255 * 115 / 256, 3);
    EXPECT_NEAR(rest.g, 255 * 99 / 256, 3);
    EXPECT_NEAR(rest.b, 255 * 91 / 256, 3);
}

// Pool 2 over (-770, -770) with its 14 pictures loaded: frame f shows picture
// f mod 14.
TEST_F(Stg25DrawPictureTest, ThePoolSurfaceCyclesThroughTheWaterPictures) {
    LoadStage25DrawData(false);
    ASSERT_EQ(LoadTexlistFile("stg25_water", &Stage25WaterTexlist), 1);
    LandVisibleGroups[0] = 0x10000u;
    const VxVector eye{-770.0f, 60.0f, -730.0f};
    const VxVector look{0.0f, -105.0f, -40.0f};
    const VxVector centre{-770.0f, -45.0f, -770.0f};
    for (uint32_t frame : {3u, 4u, 17u}) {
        StageFrameCounter = frame;
        const auto picture = Shoot(eye, look, &Stage25BgDisplay);
        const uint32_t want = fixture::Stage25WaterPictureColour(frame % 14);
        ExpectColour(At(picture, eye, look, centre), want << 8, 4, "water");
    }
    // The textures go with the scene; the list forgets them.
    for (uint32_t i = 0; i < kStage25WaterPictures; ++i) Stage25WaterTexlist.textures[i].entry = nullptr;
}

// The machine posed by its motion at the stage frame mod 60: its arm faces the
// camera at frames 0 and 60 and lies edge-on at frame 59.
TEST_F(Stg25DrawPictureTest, TheMachineTakesItsPoseAtTheFrameModSixty) {
    LoadStage25DrawData(false);
    LandVisibleGroups[0] = 0x20u;
    const VxVector eye{0.0f, fixture::kStage25ArmY, 150.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    const VxVector arm{0.0f, fixture::kStage25ArmY, fixture::kStage25ArmZ};
    for (uint32_t frame : {60u, 59u}) {
        StageFrameCounter = frame;
        const auto picture = Shoot(eye, look, &Stage25BgDisplay);
        const Stg25DrawPictureRgb got = At(picture, eye, look, arm);
        if (frame == 60) {
            ExpectColour(got, fixture::kStage25ArmColour, 4, "arm facing");
        } else {
            // Edge-on: the wall behind shows, fully transparent at frame 59.
            EXPECT_LE(got.r + got.g + got.b, 6) << got.r << " " << got.g << " " << got.b;
        }
    }
}

// Damaged records: spark frames whose model and list pointers lie outside the
// module, a machine motion of 30 frames, a hall node whose model lies outside.
// Each is refused where it is taken (plain shapes, the machine unposed) and
// the hall still draws.
TEST_F(Stg25DrawPictureTest, DamagedRecordsAreRefusedWhereTheyAreTaken) {
    ReleaseDataModule();
    fixture::PeDataModuleBuilder b;
    std::vector<uint32_t> frames;
    for (int i = 0; i < 64; ++i) frames.insert(frames.end(), {0x12345678u, 0x7FFF0000u + uint32_t(i)});
    b.Export(Stg25DrawDataName(Stg25DrawData::SparkFrames, false), fixture::AddWordBlock(b, frames));
    b.Export(Stg25DrawDataName(Stg25DrawData::MachineTree, false), fixture::AddModuleNode(b, 0, 0, 0, 0));
    fixture::MotionSpec motion;
    motion.frameCount = 30;
    motion.type = 0x0003;
    motion.trackInfo = 2;
    motion.nodes.push_back({{fixture::KeyKind::Vector, false, {fixture::VectorKey(0, 0, 0, 0)}, {}},
                            {fixture::KeyKind::Angle3, false, {fixture::Angle3Key(0, 0, 0, 0)}, {}}});
    b.Export(Stg25DrawDataName(Stg25DrawData::MachineMotion, false), fixture::AddModuleMotion(b, motion));
    const float one = 1.0f;
    uint32_t oneBits = 0;
    std::memcpy(&oneBits, &one, 4);
    b.Export(Stg25DrawDataName(Stg25DrawData::Hall1, false),
             fixture::AddWordBlock(b, {0, 0x23456780u, 0, 0, 0, 0, 0, 0, oneBits, oneBits, oneBits, 0, 0}));
    tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);

    LoadStage25DrawData(false);
    const Stage25DrawModels& d = Stage25Models(false);
    ASSERT_NE(d.sparks, nullptr);
    for (uint32_t i = 0; i < kStage25SparkFrames; ++i) {
        EXPECT_EQ(d.sparks[i].model, Stage25PlainShape()) << i;
        EXPECT_EQ(d.sparks[i].texlist, nullptr) << i;
    }
    EXPECT_NE(d.machine, nullptr);
    EXPECT_EQ(d.machineMotion, nullptr);
    EXPECT_EQ(d.hall[0], Stage25PlainShape());

    LandVisibleGroups[0] = 0x1000u;
    StageFrameCounter = 4;
    const VxVector eye{0.0f, 200.0f, 300.0f};
    const VxVector look{0.0f, 0.0f, -1.0f};
    const auto picture = Shoot(eye, look, &Stage25BgDisplay);
    const Stg25DrawPictureRgb hall = At(picture, eye, look, {0.0f, 200.0f, 0.0f});
    EXPECT_GE(hall.r + hall.g + hall.b, 750);
}

}  // namespace
