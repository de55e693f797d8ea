// The fire statue's drawing, by pixels: a flame shows the fire list's texture
// of its age's integer part, added onto what lies behind it (two flames on one
// spot add up), the fog and the blend back after it; the
// statue's body, lid and flap at their nodes, the flap turned away when open;
// the plain box of a statue without its model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/stagecommon/fire_statue.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"

namespace {

// The fire list's ten textures: one colour each.
uint32_t StatueFireColour(int i) { return 0xFF000000u | uint32_t(20 + 20 * i) << 16 | uint32_t(90 - 8 * i) << 8 | 10u; }

// Where a point at view depth d lands (the scene's camera: 60 degrees
// horizontally over 640 x 480).
void StatueProject(float x, float y, float d, int* px, int* py) {
    const double pi = 3.14159265358979;
    const double fovY = 2.0 * std::atan(std::tan(30.0 * pi / 180.0) * 480.0 / 640.0);
    const double ys = 1.0 / std::tan(fovY / 2.0);
    const double xs = ys / (4.0 / 3.0);
    *px = int(std::floor((x * xs / d + 1.0) * 320.0));
    *py = int(std::floor((1.0 - y * ys / d) * 240.0));
}

// A node over a chunk quad of one colour at (x, y, z).
struct StatueQuadNode {
    modeltest::ColourQuad quad;
    lowtest::LowObject<VxObject> record;
    VxObject& node = *record;
    StatueQuadNode(uint8_t r, uint8_t g, uint8_t b, float w, float h, VxVector at) : quad(r, g, b, w, h, 2.0f) {
        node.model = &quad.model;
        node.pos[0] = at.x;
        node.pos[1] = at.y;
        node.pos[2] = at.z;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class FireStatueDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        LandInitBuffers();
        savedStage_ = CurrentStage;
        CurrentStage = 7;
        for (auto& o : FireStatueDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : FireStatueDataOverride) o = nullptr;
        CurrentStage = savedStage_;
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        EffectDrawScene::TearDown();
    }
    void LoadFireList() {
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 10; ++i) textures.push_back({"statuefire" + std::to_string(i), StatueFireColour(i)});
        LoadEffectPack("statue_fire", textures, 3000);
        FireStatueDataOverride[int(FireStatueData::FireTexlist)] = &list_;
    }
    // A flame at `at` (view space) of `age`, opaque white, half size 0.3.
    Task* Flame(VxVector at, float age) {
        const VxVector still = {0.0f, 0.0f, 0.0f};
        Task* f = CreateStatueFlame(&at, &still, 0.3f);
        if (f == nullptr) return nullptr;
        SetSlotFloat(f->auxWork, age);
        SetSlotInt(f->userWork, int32_t(0xFFFFFFFFu));
        f->objectWork->ang.z = 0;
        return f;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float depth) const {
        int px = 0, py = 0;
        StatueProject(x, y, depth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A statue through its load, kept loaded (no viewer in this scene).
    Task* Statue(VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &FireStatueLoad, "statue");
        t->objectWork->pos = at;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    int16_t savedStage_ = 0;
    std::list<SetObjectSlot> slots_;
};

// Each flame shows the texture of its age's integer part; two flames on one
// spot add up (the blend adds the source onto what lies behind).
TEST_F(FireStatueDrawTest, FlameShowsItsAgeTextureAdded) {
    LoadFireList();
    Task* a = Flame({-0.6f, 0.0f, 0.0f}, 3.7f);
    Task* b = Flame({0.6f, 0.0f, 0.0f}, 8.2f);
    Task* c1 = Flame({0.0f, 0.9f, 0.0f}, 1.0f);
    Task* c2 = Flame({0.0f, 0.9f, 0.0f}, 1.4f);
    ASSERT_TRUE(a && b && c1 && c2);
    ClearFrame();
    for (Task* t : {a, b, c1, c2}) StatueFlameDisplay(t);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -0.6f, 0.0f, 5.0f), StatueFireColour(3) & 0xFFFFFFu, 6))
        << std::hex << At(frame, -0.6f, 0.0f, 5.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f, 5.0f), StatueFireColour(8) & 0xFFFFFFu, 6))
        << std::hex << At(frame, 0.6f, 0.0f, 5.0f);
    const uint32_t one = StatueFireColour(1) & 0xFFFFFFu;
    uint32_t twice = 0;
    for (int s = 0; s < 24; s += 8) twice |= std::min(255u, 2u * ((one >> s) & 0xFFu)) << s;
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.9f, 5.0f), twice, 8)) << std::hex << At(frame, 0.0f, 0.9f, 5.0f);
    // Beside the flames: nothing.
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -1.2f, 5.0f), 0u, 4));
}

// After a flame the fog is on again and the material's blend bits are back
// to source alpha over inverse source alpha.
TEST_F(FireStatueDrawTest, FlameRestoresFogAndBlend) {
    LoadFireList();
    Task* a = Flame({0.0f, 0.0f, 0.0f}, 5.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(vxRenderState, nullptr);
    vxFogSettings.lock = 0;
    vxFogSettings.enable = 1;
    vxRenderState->materialB = 0x12345678u;
    ClearFrame();
    StatueFlameDisplay(a);
    const auto frame = Frame();
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxRenderState->materialB, (0x12345678u & 0x03FFFFFFu) | 0x94000000u);
    vxFogSettings.enable = 0;
    vxApplyFog();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f, 5.0f), StatueFireColour(5) & 0xFFFFFFu, 6))
        << std::hex << At(frame, 0.0f, 0.0f, 5.0f);
}

// Without the fire list the flames are not drawn.
TEST_F(FireStatueDrawTest, FlameWithoutListNotDrawn) {
    Task* a = Flame({0.0f, 0.0f, 0.0f}, 2.0f);
    ASSERT_NE(a, nullptr);
    ClearFrame();
    StatueFlameDisplay(a);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f, 5.0f), 0u, 4));
}

// The statue's body at its origin, the lid and the flap at their nodes; the
// open flap (turned 6371 about x) no longer reaches its top edge.
TEST_F(FireStatueDrawTest, BodyLidAndFlapAtTheirNodes) {
    // Body red (half 1 x 1), lid green at (0, 2.5, 0), flap blue at
    // (0, -3, 0.5), 1.5 high each way.
    StatueQuadNode body(255, 0, 0, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f});
    StatueQuadNode lid(0, 255, 0, 1.0f, 0.5f, {0.0f, 2.5f, 0.0f});
    StatueQuadNode flap(0, 0, 255, 1.0f, 1.5f, {0.0f, -3.0f, 0.5f});
    body.node.child = &lid.node;
    lid.node.sibling = &flap.node;
    FireStatueDataOverride[int(FireStatueData::Model)] = &body.node;
    // 20 in front of the camera.
    Task* t = Statue({0.0f, 0.0f, -15.0f});
    ASSERT_NE(FireStatueWorkOf(t), nullptr);
    ClearFrame();
    FireStatueDisplay(t);
    auto frame = Frame();
    const auto red = [](uint32_t c) { return modeltest::Near(c, 0xFF0000u, 10); };
    const auto green = [](uint32_t c) { return modeltest::Near(c, 0x00FF00u, 10); };
    const auto blue = [](uint32_t c) { return modeltest::Near(c, 0x0000FFu, 10); };
    EXPECT_TRUE(red(At(frame, 0.5f, 0.5f, 20.0f))) << std::hex << At(frame, 0.5f, 0.5f, 20.0f);
    EXPECT_TRUE(green(At(frame, 0.0f, 2.5f, 20.0f))) << std::hex << At(frame, 0.0f, 2.5f, 20.0f);
    EXPECT_TRUE(blue(At(frame, 0.0f, -1.6f, 19.5f))) << std::hex << At(frame, 0.0f, -1.6f, 19.5f);
    FireStatueWorkOf(t)->flap = kFireStatueFlapOpen;
    ClearFrame();
    FireStatueDisplay(t);
    frame = Frame();
    // Turned 35 degrees the flap reaches 1.5 x cos 35 = 1.23 above its node.
    EXPECT_FALSE(blue(At(frame, 0.0f, -1.6f, 19.5f))) << std::hex << At(frame, 0.0f, -1.6f, 19.5f);
    EXPECT_TRUE(blue(At(frame, 0.0f, -3.0f, 19.5f))) << std::hex << At(frame, 0.0f, -3.0f, 19.5f);
}

// A statue without its model draws the plain box (half width 5, 20 high).
TEST_F(FireStatueDrawTest, PlainBoxWithoutModel) {
    Task* t = Statue({0.0f, -10.0f, -45.0f});
    ASSERT_NE(FireStatueWorkOf(t), nullptr);
    ClearFrame();
    FireStatueDisplay(t);
    const auto frame = Frame();
    const uint32_t box = kFireStatuePlainColour & 0xFFFFFFu;
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f, 45.0f), box, 24)) << std::hex << At(frame, 0.0f, 0.0f, 45.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 7.0f, 0.0f, 50.0f), 0u, 4)) << std::hex << At(frame, 7.0f, 0.0f, 50.0f);
}

}  // namespace
