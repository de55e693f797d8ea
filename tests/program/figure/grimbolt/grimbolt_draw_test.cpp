// The scientist drawn off-screen from the sample tree's files: his body and
// his environment-mapped square, whose texel follows the view-space normal;
// nothing on the steps the immunity blink hides him; his shade rendered first
// into a 128 x 128 target registered as a point light of radius 50; and the
// body points his display records from the nodes 240, 241, 238, 239, 233, 237
// and 231. Expected places come from the sample files' own layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/object/stage_lights.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_grimbolt.h"

namespace {

constexpr float kGrimboltDrawScale = 0.2f;

class GrimboltDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleGrimbolt("resource/gd_PC", &error)) << error;
        // A white ambient light without diffuse in the players' slot, as the
        // sample stages set: the model shows its own colours.
        chartest::BeginCharacterStage();
        task_ = LoadGrimbolt(0);
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        g_ = reinterpret_cast<GrimboltWork*>(task_->userWork);
        ASSERT_NE(g_->texlist, nullptr);
        ASSERT_NE(g_->modelList, nullptr);
        ASSERT_NE(g_->motionList, nullptr);
        o_->scale = {kGrimboltDrawScale, kGrimboltDrawScale, kGrimboltDrawScale};
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        DrawGrimbolt(task_);
        return Frame();
    }
    static uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    GrimboltWork* g_ = nullptr;
};

const uint32_t kGrimboltDrawBody = uint32_t(fixture::kGrimboltBodyColour[0]) << 16 |
                                   uint32_t(fixture::kGrimboltBodyColour[1]) << 8 | fixture::kGrimboltBodyColour[2];

// Upright (no turn: Y angle 0x8000), the square's normal leans to +x and +y:
// s = t = 0.25, the first quadrant. Upside down (Z angle 0x8000) the view-space
// normal leans to -x and -y: s = t = 0.75, the fourth. Drawn at scale 1 (the
// square fills the middle of the view, the body shows beside it).
TEST_F(GrimboltDrawTest, MappedSquareFollowsTheViewSpaceNormal) {
    o_->scale = {1.0f, 1.0f, 1.0f};
    const float square = fixture::kGrimboltSampleNodes[0].y;  // node 231 above the root
    struct Case {
        int32_t angleZ;
        float rootY;
        uint32_t texel;
    };
    const Case cases[] = {{0, -square, fixture::kGrimboltEnvQuadrants[0]},
                          {0x8000, square, fixture::kGrimboltEnvQuadrants[3]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleZ);
        o_->pos = {0.0f, c.rootY, -0.5f};
        o_->ang = {0, 0x8000, c.angleZ};
        const auto frame = Draw();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), Rgb(c.texel), 12)) << std::hex << At(frame, 0.0f, 0.0f);
        // The body beside the square.
        EXPECT_TRUE(modeltest::Near(At(frame, 2.5f, 0.0f), kGrimboltDrawBody, 12)) << std::hex << At(frame, 2.5f, 0.0f);
    }
}

// Steps with bit 1 of the immunity timer set draw nothing.
TEST_F(GrimboltDrawTest, ImmunityBlinkHidesHim) {
    o_->pos = {0.0f, -1.0f, 0.0f};
    o_->ang = {0, 0x8000, 0};
    for (int16_t timer : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE(timer);
        PlayerImmunityTimer(o_) = timer;
        const auto frame = Draw();
        const bool shown = (timer & 2) == 0;
        EXPECT_EQ(modeltest::Near(At(frame, 0.5f, 0.8f), kGrimboltDrawBody, 12), shown)
            << std::hex << At(frame, 0.5f, 0.8f);
    }
}

// The shade comes first: a 128 x 128 target registered as a point light of
// radius 50 at the scientist; the frame drawn after it is unchanged.
TEST_F(GrimboltDrawTest, ShadeIsRenderedFirstAndRegisteredAsAPointLight) {
    PlayerWork* work = &g_->player;
    ASSERT_NE(work->draw.shadeTarget, nullptr);
    EXPECT_EQ(work->draw.shadeSize, 128);
    o_->pos = {0.0f, -1.0f, 0.0f};
    o_->ang = {0, 0x8000, 0};
    ResetPointLights();
    ClearFrame();
    DrawGrimboltShade(task_);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_FLOAT_EQ(PointLights[0].range, 50.0f);
    EXPECT_FLOAT_EQ(PointLights[0].position.y, -1.0f);
    EXPECT_EQ(PointLights[0].matrix, &work->draw.shadeMatrix);
    // The shade matrix maps the scientist's position to the texture's centre.
    VxVector t;
    vxTransformPoint(&work->draw.shadeMatrix, &t, &o_->pos);
    EXPECT_NEAR(t.x / t.z, 0.5f, 1e-3f);
    EXPECT_NEAR(t.y / t.z, 0.5f, 1e-3f);
    DrawGrimbolt(task_);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.8f), kGrimboltDrawBody, 12)) << std::hex << At(frame, 0.5f, 0.8f);
    ResetPointLights();
}

// Body points 0-6 are the world places of nodes 240, 241, 238, 239, 233, 237
// and 231: the root's place plus the scaled node offsets (turned over by the
// Z angle 0x8000), with point 0's first direction along the node's +z.
TEST_F(GrimboltDrawTest, DisplayRecordsTheBodyPoints) {
    const int32_t numbers[7] = {240, 241, 238, 239, 233, 237, 231};
    for (int32_t angleZ : {0, 0x8000}) {
        SCOPED_TRACE(angleZ);
        const float flip = angleZ == 0 ? 1.0f : -1.0f;
        o_->pos = {0.25f, -0.5f, 0.0f};
        o_->ang = {0, 0x8000, angleZ};
        PlayerWork* work = &g_->player;
        for (VxVector& n : work->draw.nodes) n = {99.0f, 99.0f, 99.0f};
        Draw();
        for (int point = 0; point < 7; ++point) {
            const fixture::GrimboltSampleNode* node = nullptr;
            for (const auto& n : fixture::kGrimboltSampleNodes)
                if (n.number == numbers[point]) node = &n;
            ASSERT_NE(node, nullptr);
            const VxVector& got = work->draw.nodes[point];
            EXPECT_NEAR(got.x, o_->pos.x + flip * node->x * kGrimboltDrawScale, 1e-3f) << point;
            EXPECT_NEAR(got.y, o_->pos.y + flip * node->y * kGrimboltDrawScale, 1e-3f) << point;
            EXPECT_NEAR(got.z, o_->pos.z + node->z * kGrimboltDrawScale, 1e-3f) << point;
        }
        VxVector first = work->draw.nodes[kBodyPointFirstDirection0];
        const float length = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
        ASSERT_GT(length, 0.0f);
        EXPECT_NEAR(first.z / length, 1.0f, 1e-3f);
    }
}

}  // namespace
