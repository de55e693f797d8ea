// Stage 3's background drawn off-screen: the sky at the open height (-15.0)
// round the viewport's camera and, under the canopy, 1,341.91 lower; the
// main water outside the caves only while the camera is above it; the water
// group's pieces within their depth range; nothing in a viewport where
// objects are hidden, and each viewport drawn for its own player; the fog
// back on after each draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stg03/stg03_background.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

// A quad facing the scene's camera, of half size 0.4, centred at (0, dy, 0)
// in its model: unlit, of one colour.
struct BgQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    BgQuad(float dy, uint8_t r, uint8_t g, uint8_t b, float x = 0.0f) {
        const float w = 0.4f;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{-w, dy + w, 0}, {0, 0, 1}},
                                                 {{-w, dy - w, 0}, {0, 0, 1}},
                                                 {{w, dy + w, 0}, {0, 0, 1}},
                                                 {{w, dy - w, 0}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                    .Material(r, g, b, 255)
                                    .Strips(64, uint8_t(kVxStripNoLight), {4}, {{0}, {1}, {2}, {3}})
                                    .Finish());
        model->vlist = reinterpret_cast<int32_t*>(vwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
        *node = VxObject{};
        node->model = model.get();
        node->pos[0] = x;
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

Task gBgCameraTask{};
CameraState gBgCameras[2]{};

class Stg03BackgroundDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        savedCameraTask_ = CameraTask;
        savedCount_ = CameraCountInUse;
        savedCameras_[0] = CameraStates[0];
        savedCameras_[1] = CameraStates[1];
        savedHide_ = HideObjectsMode;
        savedViewport_ = CurrentViewportIndex;
        CameraTask = &gBgCameraTask;
        CameraCountInUse = 2;
        for (int i = 0; i < 2; ++i) {
            gBgCameras[i] = CameraState{};
            CameraStates[i] = &gBgCameras[i];
        }
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        work_ = ObjectWork{};
        task_ = Task{};
        task_.objectWork = &work_;
        Stg03Background = Stg03BackgroundArt{};
    }
    void TearDown() override {
        Stg03Background = Stg03BackgroundArt{};
        CameraTask = savedCameraTask_;
        CameraCountInUse = savedCount_;
        CameraStates[0] = savedCameras_[0];
        CameraStates[1] = savedCameras_[1];
        HideObjectsMode = savedHide_;
        CurrentViewportIndex = savedViewport_;
        ModelScene::TearDown();
    }
    // The centre pixel after one display call in a viewport.
    uint32_t CentreAfter(void (*display)(Task*), int viewport) {
        CurrentViewportIndex = viewport;
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, kGrey, 1.0f, 0);
        vxResetVertexStream();
        display(&task_);
        return Pixel(Frame(), 320, 240);
    }

    static constexpr uint32_t kGrey = 0xFF404040u;
    ObjectWork work_{};
    Task task_{};

private:
    Task* savedCameraTask_ = nullptr;
    int32_t savedCount_ = 0;
    CameraState* savedCameras_[2] = {};
    uint8_t savedHide_ = 0;
    int32_t savedViewport_ = 0;
};

bool BgIs(uint32_t got, uint32_t want) { return modeltest::Near(got, want, 8); }

TEST_F(Stg03BackgroundDrawTest, TheSkySinksUnderTheCanopy) {
    // A sky lifted 15 in its model lands on the origin at the open height;
    // 1,356.91 - 15 lower under the canopy it is out of sight.
    BgQuad sky(15.0f, 0x20, 0x60, 0xE0);
    Stg03Background.sky = sky.node.get();
    vxFogSettings.enable = 1;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 0), 0xFF2060E0u)) << std::hex << CentreAfter(Stg03SkyDisplay, 0);
    EXPECT_EQ(vxFogSettings.enable, 1) << "fog back on";
    work_.action = 1;  // player 0 under the canopy
    EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 0), kGrey));
    // Viewport 1 draws for player 1, whose bit is clear, round its camera.
    EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 1), 0xFF2060E0u));
    gBgCameras[1].eye = {3.0f, 0.0f, 0.0f};
    EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 1), kGrey)) << "moved aside with its camera";
    work_.action = 0;
    // Hidden viewports draw nothing.
    for (const uint8_t hide : {uint8_t(1), uint8_t(3)}) {
        HideObjectsMode = hide;
        EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 0), kGrey)) << int(hide);
    }
    HideObjectsMode = 2;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03SkyDisplay, 0), 0xFF2060E0u));
}

TEST_F(Stg03BackgroundDrawTest, TheMainWaterShowsOutsideTheCavesWhileTheCameraIsAboveIt) {
    // Drawn at the sky's height round the camera (the stage's water model
    // lies 979.54 below it in its own model): lifted 15, it lands on the
    // origin.
    BgQuad water(15.0f, 0x10, 0xA0, 0x60);
    Stg03Background.water = water.node.get();
    const uint32_t blue = 0xFF10A060u;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), blue)) << std::hex << CentreAfter(Stg03WaterDisplay, 0);
    work_.action = 4;  // player 0's cave bit
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), kGrey));
    work_.action = 0;
    // A camera at or below the water's height (-15 - 979.54) sees none.
    gBgCameras[0].eye.y = -15.0f - kStg03WaterHeight;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), kGrey));
    gBgCameras[0].eye.y = -15.0f - kStg03WaterHeight + 0.5f;
    // (the quad moves with the camera only in x and z)
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), blue));
}

TEST_F(Stg03BackgroundDrawTest, TheWaterPiecesWithinTheirDepthRangeAreDrawn) {
    // One piece placed back at the origin from the group's origin: drawn; the
    // same piece 1,005 farther away (view depth beyond 1,000): not drawn.
    const VxVector g = kStg03WaterGroupOrigin;
    BgQuad piece(-g.y, 0xE0, 0x20, 0x20, -g.x);
    piece.node->pos[1] = 0.0f;
    piece.node->pos[2] = -g.z;
    VxObject group{};
    group.child = piece.node.get();
    Stg03Background.waterGroup = &group;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), 0xFFE02020u)) << std::hex << CentreAfter(Stg03WaterDisplay, 0);
    piece.node->pos[2] = -g.z - 1005.0f;
    EXPECT_TRUE(BgIs(CentreAfter(Stg03WaterDisplay, 0), kGrey));
}

}  // namespace
