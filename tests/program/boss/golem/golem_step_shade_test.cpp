// The golem's climbing steps take the shades around them: a step drawn while
// player 0 is above it (standing on it, or on no floor, and higher than the
// step) is lit by the point lights that reach 87 around it, their projections
// re-based by the step's world matrix; otherwise the step is drawn plain.
// Checked off-screen by pixels with a grey mesh step and one registered shade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ios>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/render/render_device.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_stair.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

using namespace Ostrel::RenderCore;

namespace {

// A grey quad from x = -2 to 2 and y = -1 to 1 at z = 0 in the step's own
// space, as a mesh with unlit vertex colours, and its object node.
struct GreyStep : modeltest::ColourMeshQuad {
    VxObject object{};
    GreyStep() : ColourMeshQuad(-2, 2, -1, 1, 128, 128, 128) {
        object.model = &model;
        object.scl[0] = object.scl[1] = object.scl[2] = 1.0f;
    }
};

// Where the step stands in the world: its body node puts body step 0 (40
// deep) at (1, 0, 0).
constexpr float kStepX = 1.0f;

// The shade's projection in world space: world x from -1 to 1 and y from -1
// to 1 onto the whole texture (s = (x + 1) / 2, t = (y + 1) / 2). On the
// step that is its left half (own x -2 to 0); were the projection not
// re-based by the step's world matrix it would fall on own x -1 to 1 instead.
VxMatrix WorldToShade() {
    VxMatrix m{};
    m.m[0][0] = 0.5f;
    m.m[0][3] = 0.5f;
    m.m[1][1] = 0.5f;
    m.m[1][3] = 0.5f;
    return m;
}

class GolemStepShadeTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ResetPointLights();
        shade_ = std::make_unique<modeltest::SolidTexture>(0xFF404040u);
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        crt::srand(48);
        work_ = GolemWork{};
        work_.health = 5.0f;
        GolemWorkPtr = &work_;
        savedObject_ = PlayerObjectWorks[0];
        savedPlayer_ = PlayerWorks[0];
        PlayerObjectWorks[0] = &playerObject_;
        PlayerWorks[0] = &player_;
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "golem");
        CreateBodySteps(golem_);
        step_ = GolemBodySteps[0];
        ASSERT_NE(step_, nullptr);
        VxMatrix node;
        vxIdentityMatrix(&node);
        node.m[0][3] = kStepX;
        node.m[2][3] = 40.0f;
        UpdateBodySteps(node);
        GetGolemStepWork(step_)->stepObject = &grey_.object;
        // Another floor beside the step: the next body step's floor id.
        otherFloor_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "floor");
        ASSERT_NE(otherFloor_, nullptr);
        otherFloor_->objectWork->kind = 0x1c;
    }
    void TearDown() override {
        DisablePointLights();
        ResetPointLights();
        FreeAllTasks();
        SweepDeferredFree(1);
        GolemWorkPtr = nullptr;
        PlayerObjectWorks[0] = savedObject_;
        PlayerWorks[0] = savedPlayer_;
        vxClearDisplayListCache();
        shade_.reset();
        ModelScene::TearDown();
    }
    // One frame: the shade registered (as the characters register theirs,
    // range 50) at `at`, then the step's display.
    std::vector<uint8_t> Draw(const VxVector& at) {
        ResetPointLights();
        EXPECT_NE(AddPointLight(&at, 1, 50.0f, &shade_->binding, nullptr, &toShade_), nullptr);
        ClearFrame();
        step_->display(step_);
        auto frame = Frame();
        ResetPointLights();
        return frame;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }

    GolemWork work_{};
    ObjectWork playerObject_{};
    PlayerWork player_{};
    ObjectWork* savedObject_ = nullptr;
    PlayerWork* savedPlayer_ = nullptr;
    Task* golem_ = nullptr;
    Task* step_ = nullptr;
    Task* otherFloor_ = nullptr;
    GreyStep grey_;
    std::unique_ptr<modeltest::SolidTexture> shade_;  // made once the device is up
    VxMatrix toShade_ = WorldToShade();
};

constexpr uint32_t kGolemStepShadeGrey = 0xFF808080u;

// Where player 0 is decides whether the shade falls on the step: above it
// (on it or on no floor, and higher) it does, on the step's world-space left
// half only; below the step, or higher but on another floor, the step is
// plain grey all over.
TEST_F(GolemStepShadeTest, TheShadeFallsOnTheStepOnlyWhilePlayerZeroIsAboveIt) {
    ASSERT_FLOAT_EQ(step_->objectWork->pos.x, kStepX);
    ASSERT_FLOAT_EQ(step_->objectWork->pos.y, 0.0f);
    const uint32_t lit = modeltest::PointLitColour(kGolemStepShadeGrey, 0xFF404040u);
    struct Case {
        const char* what;
        int floor;  // 0 none, 1 the step, 2 another floor
        float height;
        bool shaded;
    } const cases[] = {
        {"on the step, above it", 1, 10.0f, true},
        {"on no floor, above the step", 0, 10.0f, true},
        {"on no floor, just above the step", 0, 0.01f, true},
        {"on no floor, level with the step", 0, 0.0f, false},
        {"on no floor, below the step", 0, -10.0f, false},
        {"on another floor, above the step", 2, 10.0f, false},
        {"on the step's floor id but below it", 1, -10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        playerObject_.pos = {kStepX + 3.0f, c.height, 0.0f};
        player_.objectUnder = c.floor == 1 ? step_ : c.floor == 2 ? otherFloor_ : nullptr;
        const auto frame = Draw({kStepX, 0.0f, 0.0f});
        // The step's world x from -1 to 1 takes the shade: probes at the
        // middle of its texels (s 0.375 and 0.625, t 0.375 and 0.625).
        for (const float x : {-0.25f, 0.25f})
            for (const float y : {-0.25f, 0.25f}) {
                const uint32_t want = c.shaded ? lit : kGolemStepShadeGrey;
                EXPECT_TRUE(modeltest::Near(At(frame, x, y), want, 3))
                    << x << "," << y << std::hex << " " << At(frame, x, y) << " not " << want;
            }
        // Beyond the projection (world x 1.5 and 2.5, the step's right half)
        // the step stays grey either way.
        for (const float x : {1.5f, 2.5f})
            EXPECT_TRUE(modeltest::Near(At(frame, x, 0.0f), kGolemStepShadeGrey, 3))
                << x << std::hex << " " << At(frame, x, 0.0f);
        // Beside the step (world x -1.5) nothing is drawn.
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f, 0.0f), 0xFF000000u, 3));
    }
}

// The step reaches 87 for the shades: a shade of range 50 whose place is 137
// away still falls on it, one 138 away does not. Its projection, not its
// place, says where on the step it shows.
TEST_F(GolemStepShadeTest, ShadesWithin87OfTheStepReachIt) {
    playerObject_.pos = {kStepX, 20.0f, 0.0f};
    player_.objectUnder = step_;
    const uint32_t lit = modeltest::PointLitColour(kGolemStepShadeGrey, 0xFF404040u);
    struct Case {
        VxVector at;
        bool reaches;
    } const cases[] = {
        {{kStepX + 137.0f, 0.0f, 0.0f}, true},
        {{kStepX, 137.0f, 0.0f}, true},
        {{kStepX + 138.0f, 0.0f, 0.0f}, false},
        {{kStepX, 0.0f, -138.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + "," + std::to_string(c.at.z));
        const auto frame = Draw(c.at);
        const uint32_t want = c.reaches ? lit : kGolemStepShadeGrey;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), want, 3)) << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 2.0f, 0.0f), kGolemStepShadeGrey, 3))
            << std::hex << At(frame, 2.0f, 0.0f);
    }
}

// Without player 0 the step is drawn plain; drawing it leaves no light on
// for what is drawn next.
TEST_F(GolemStepShadeTest, NoPlayerLeavesTheStepPlainAndLightsAreOffAfterwards) {
    playerObject_.pos = {kStepX, 10.0f, 0.0f};
    player_.objectUnder = nullptr;
    // The shaded step, then the same grey mesh drawn plainly at the origin
    // with the shade still registered: it stays grey where the shade's
    // projection covers it (world x -1 to 1).
    ResetPointLights();
    const VxVector at{kStepX, 0.0f, 0.0f};
    ASSERT_NE(AddPointLight(&at, 1, 50.0f, &shade_->binding, nullptr, &toShade_), nullptr);
    ClearFrame();
    step_->display(step_);
    const auto shaded = Frame();
    EXPECT_TRUE(modeltest::Near(At(shaded, 0.0f, 0.0f), modeltest::PointLitColour(kGolemStepShadeGrey, 0xFF404040u), 3))
        << std::hex << At(shaded, 0.0f, 0.0f);
    EXPECT_EQ(SelectedPointLightCount, 0);
    ClearFrame();
    vxDrawMeshModel(&grey_.model);
    const auto after = Frame();
    for (const float x : {-0.5f, 0.5f})
        EXPECT_TRUE(modeltest::Near(At(after, x, 0.0f), kGolemStepShadeGrey, 3))
            << x << std::hex << " " << At(after, x, 0.0f);
    ResetPointLights();
    PlayerObjectWorks[0] = nullptr;
    const auto none = Draw({kStepX, 0.0f, 0.0f});
    EXPECT_TRUE(modeltest::Near(At(none, 0.0f, 0.0f), kGolemStepShadeGrey, 3)) << std::hex << At(none, 0.0f, 0.0f);
    PlayerObjectWorks[0] = &playerObject_;
    PlayerWorks[0] = nullptr;
    const auto noWork = Draw({kStepX, 0.0f, 0.0f});
    EXPECT_TRUE(modeltest::Near(At(noWork, 0.0f, 0.0f), kGolemStepShadeGrey, 3)) << std::hex << At(noWork, 0.0f, 0.0f);
    PlayerWorks[0] = &player_;
}

}  // namespace
