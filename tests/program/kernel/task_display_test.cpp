// The drawing side of the task kernel's passes, on an off-screen device: the
// render state set around the pre-display pass, and the passes drawn once per
// viewport in split screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/render/render_types.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/kernel/task.h"
#include "src/kernel/task_display.h"
#include "tests/support/screen_scene.h"

namespace {

class TaskDisplayTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
};

// The pass set-up around the pre-display pass: channel 4's material colour is
// black with alpha 0xC0 (192 / 255), colour 0 and alpha 0 are unlit with the
// material from the vertex colour, the fog colour words are (0.7, 0, 0, 0),
// blending is on with source alpha and its inverse, render state 20 has bit 3,
// and the clear colour is black with alpha 0; the fog words, render state 20
// and the clear colour are back as they were after the pass.
TEST_F(TaskDisplayTest, BeginTaskDisplaySetsUpAndRestoresTheFrameState) {
    struct Seen {
        float fogColour[4];
        float fog[4];
        uint32_t clearColour, rs20, blend, src, dst;
        float material0, enable0, material2, enable2;
    };
    static std::vector<Seen> seen;
    seen.clear();
    Task* t = CreateTask(0, nullptr, "pre");
    t->preDisplay = [](Task*) {
        Seen s{};
        std::memcpy(s.fogColour, vxport::PixelRegister(51), sizeof s.fogColour);
        std::memcpy(s.fog, vxport::PixelRegister(50), sizeof s.fog);
        s.clearColour = ClearColour;
        vxport::GetRenderState(20, &s.rs20);
        vxport::GetRenderState(Ostrel::RenderCore::kRsAlphaBlendEnable, &s.blend);
        vxport::GetRenderState(Ostrel::RenderCore::kRsSrcBlend, &s.src);
        vxport::GetRenderState(Ostrel::RenderCore::kRsDestBlend, &s.dst);
        // Channel controls: material source registers 40-43, enable 52-55.
        s.material0 = vxport::VertexRegister(40)[0];
        s.material2 = vxport::VertexRegister(42)[0];
        s.enable0 = vxport::VertexRegister(52)[0];
        s.enable2 = vxport::VertexRegister(54)[0];
        seen.push_back(s);
    };
    // Fog on (linear, 10 to 500, green) and a grey clear colour before the frame.
    StageFogFileActive = 0;
    vxSetFog(1, 10.0f, 500.0f, 0xFF00FF00u);
    vxSetLightingChannel(4, 1, 0, 0, 0, 0, 0);
    ClearColour = 0xFF404040u;
    vxport::SetRenderState(20, 0x7);
    BeginTaskDisplay();
    ASSERT_EQ(seen.size(), 1u);
    const Seen& s = seen[0];
    EXPECT_EQ(std::vector<float>(s.fogColour, s.fogColour + 4), (std::vector<float>{0.7f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.fog[0], 0.0f) << "fog off during the pre-display pass";
    EXPECT_EQ(s.clearColour, 0x00000000u);
    EXPECT_EQ(s.rs20, 0xFu);
    EXPECT_EQ(s.blend, 1u);
    EXPECT_EQ(s.src, 4u);  // device source alpha
    EXPECT_EQ(s.dst, 5u);  // device inverse source alpha
    EXPECT_EQ(s.enable0, 0.0f);
    EXPECT_EQ(s.enable2, 0.0f);
    EXPECT_EQ(s.material0, 0.0f);
    EXPECT_EQ(s.material2, 0.0f);
    const float* material = vxport::VertexRegister(66);
    EXPECT_EQ(material[0], 0.0f);
    EXPECT_EQ(material[1], 0.0f);
    EXPECT_EQ(material[2], 0.0f);
    EXPECT_NEAR(material[3], 0.753f, 0.001f);
    // Restored: the fog on with its own colour, render state 20's low bits, the clear colour.
    EXPECT_EQ(std::vector<float>(vxport::PixelRegister(50), vxport::PixelRegister(50) + 3),
              (std::vector<float>{1.0f, 10.0f, 500.0f}));
    EXPECT_EQ(std::vector<float>(vxport::PixelRegister(51), vxport::PixelRegister(51) + 4),
              (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    uint32_t rs20 = 0;
    vxport::GetRenderState(20, &rs20);
    EXPECT_EQ(rs20, 0x7u);
    EXPECT_EQ(ClearColour, 0xFF404040u);
    vxSetFog(0, 0.0f, 0.0f, 0);
    ClearColour = 0;
}

}  // namespace
