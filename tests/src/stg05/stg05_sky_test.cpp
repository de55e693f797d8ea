// Stage 5's sky by pixels: the dome drawn where the camera stands, the cloud
// layers blended over it by their alpha and turned about Y with the frame
// counter, and fog switched back on after the draw.
#include <gtest/gtest.h>

#include <vector>

#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/stg05/stg05.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

// A flat quad facing the camera over x in [x0, x1] and y in [-0.4, 0.4] at
// depth z, in one colour with its alpha. Its node, model and chunk lists lie
// below 4 GiB (32-bit references); the quad is neither copied nor moved.
struct SkyQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    SkyQuad(float x0, float x1, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        const float h = 0.4f;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{x0, h, z}, {0, 0, 1}},
                                                 {{x0, -h, z}, {0, 0, 1}},
                                                 {{x1, h, z}, {0, 0, 1}},
                                                 {{x1, -h, z}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList().Material(r, g, b, a).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    SkyQuad(const SkyQuad&) = delete;
    SkyQuad& operator=(const SkyQuad&) = delete;
};

class Stg05SkyTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        LandViewCameras[0] = {};
        CurrentViewportIndex = 0;
        GlobalFrameCounter = 0;
        Stg05SkyTexlist = nullptr;
    }
    void TearDown() override {
        for (VxObject*& layer : Stg05Sky) layer = nullptr;
        GlobalFrameCounter = 0;
        vxFogSettings.enable = 0;
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x) {
        int px, py;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
};

TEST_F(Stg05SkyTest, TheDomeIsDrawnAndTheCloudsBlendOverIt) {
    SkyQuad dome(-0.6f, 0.6f, 0.0f, 0, 0, 255, 255);
    SkyQuad cloud(-0.3f, 0.3f, 0.5f, 255, 255, 255, 128);  // nearer the camera
    struct Case {
        bool withCloud;
        uint32_t centre;  // 0xRRGGBB at x 0
    } const cases[] = {
        {false, 0x0000FF},
        // Half-transparent white over blue: each channel half-way (128/255).
        {true, 0x8080FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withCloud);
        Stg05Sky[0] = &dome.node;
        Stg05Sky[1] = c.withCloud ? &cloud.node : nullptr;
        Stg05Sky[2] = nullptr;
        vxFogSettings.enable = 0;
        ClearFrame();
        Stg05BgDisplay(nullptr);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f), c.centre, 6)) << std::hex << At(frame, 0.0f);
        EXPECT_EQ(At(frame, 0.5f), 0x0000FFu);  // the dome beyond the cloud
        EXPECT_EQ(At(frame, 0.8f), 0u);         // nothing beyond the dome
        EXPECT_EQ(vxFogSettings.enable, 1);     // fog on again after the sky
    }
}

// The far cloud layer turns by five angle units a frame: at frame 0x3334 it
// has turned 0x10004 units, a little more than one turn, so a layer to the
// right stays on the right; at frame 0x1999 (0x7FFD, about half a turn) it has
// swung round to the left of the camera's line.
TEST_F(Stg05SkyTest, TheFarCloudTurnsWithTheFrameCounter) {
    SkyQuad cloud(0.5f, 0.9f, 0.0f, 255, 255, 255, 255);
    Stg05Sky[2] = &cloud.node;
    struct Case {
        uint32_t frame;
        bool right, left;  // lit at x 0.7 and x -0.7
    } const cases[] = {{0, true, false}, {0x3334, true, false}, {0x1999, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        GlobalFrameCounter = c.frame;
        ClearFrame();
        Stg05BgDisplay(nullptr);
        const auto frame = Frame();
        EXPECT_EQ(At(frame, 0.7f) != 0, c.right);
        EXPECT_EQ(At(frame, -0.7f) != 0, c.left);
    }
}

}  // namespace
