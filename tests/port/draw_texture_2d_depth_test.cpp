// The 2D textured rectangle under the depth mode a scene leaves (test "less",
// depth written): a text drawn over its backing copy at one depth still shows
// where the two overlap, and the scene's depth mode is as it was afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_screen2d.h"
#include "tests/support/model_scene.h"
#include "tests/support/render_fixture.h"
#include "tools/fixture/resource_writer.h"

namespace {

using namespace Ostrel::RenderCore;

class DrawTexture2DDepthTest : public modeltest::ModelScene {};

TEST_F(DrawTexture2DDepthTest, ATextOverItsBackingCopyShowsAfterAnOpaqueSceneMode) {
    const std::vector<uint8_t> white = fixture::SolidDds(4, 4, 0xFFFFFFFFu);
    QTXTexture record{QTX_CreateTextureFromImage(white.data(), white.size(), 0, 0), 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(record.texture, nullptr);
    vxSetZModeOpaque();  // what the scene's solid models leave set
    vxBegin2D();
    // The backing copy in black two pixels right and down, then the text in white.
    QTX_DrawTexture2D(&record, 102.0f, 52.0f, 200.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0x000000FFu);
    QTX_DrawTexture2D(&record, 100.0f, 50.0f, 200.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    struct Probe {
        int x, y;
    } const probes[] = {{101, 51},    // the text alone (left of and above the backing)
                        {200, 100},   // the middle, over the backing
                        {297, 147}};  // near the text's far corner, over the backing
    for (const Probe& p : probes)
        EXPECT_TRUE(modeltest::Near(Pixel(frame, p.x, p.y), 0xFFFFFFFFu))
            << p.x << "," << p.y << ": " << std::hex << Pixel(frame, p.x, p.y);
    uint32_t value = 0;
    ASSERT_TRUE(device->GetRenderState(kRsZEnable, &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(device->GetRenderState(kRsZWriteEnable, &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(device->GetRenderState(kRsZFunc, &value));
    EXPECT_EQ(value, uint32_t(kCmpLess));
    delete record.texture;
}

}  // namespace
