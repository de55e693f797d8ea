// The fox drawn off-screen from the sample tree's files: his body and both
// tail parts, drawn from the tail-base node and tilted forward and back, show
// (the tail parts above the body's top); the shade target holds body and tail parts;
// while the invulnerability countdown has bit 1 set body and tail parts vanish
// together from both, and the shade light is registered in every frame. Expected colours and
// places come from the sample files' own layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/render/render_device.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_ferrin.h"

namespace {

constexpr float kFerrinDrawScale = 0.2f;

uint32_t Colour(const uint8_t (&c)[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

class FerrinDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleFerrin("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        task_ = LoadFerrin(0);
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        f_ = reinterpret_cast<FerrinWork*>(task_->userWork);
        ASSERT_NE(f_->modelList, nullptr);
        ASSERT_NE(f_->motionList, nullptr);
        ASSERT_NE(f_->tailParts[0], nullptr);
        ASSERT_NE(f_->tailParts[1], nullptr);
        o_->scale = {kFerrinDrawScale, kFerrinDrawScale, kFerrinDrawScale};
        // Upright, no turn (0x8000 - Y = 0): the body's axes are the view's.
        o_->pos = {0.0f, -1.0f, 0.0f};
        o_->ang = {0, 0x8000, 0};
        // The resting tilts of the two tail parts (0xEE00 and 0x1200 about X).
        f_->tailParts[0]->copy->ang[0] = 0xEE00;
        f_->tailParts[1]->copy->ang[0] = 0x1200;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    // Pixels of the colour (within 12 a channel) in the rows of the view-space
    // heights y0..y1 at depth 5.
    int CountColour(const std::vector<uint8_t>& frame, uint32_t rgb, float y0, float y1) const {
        int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
        Project(-2.0f, y1, &px0, &py0);
        Project(2.0f, y0, &px1, &py1);
        int n = 0;
        for (int y = std::max(0, py0); y <= std::min(479, py1); ++y)
            for (int x = std::max(0, px0); x <= std::min(639, px1); ++x)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, rgb, 12)) ++n;
        return n;
    }
    // Texels of the shade target that differ from its corner (the cleared
    // background), or -1 when the target cannot be read.
    int ShadeTexels() const {
        auto* target = f_->player.draw.shadeTarget;
        Ostrel::RenderCore::LockRecord r;
        if (target == nullptr || !target->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly)) return -1;
        uint32_t corner = 0;
        std::memcpy(&corner, target->TexelAddress(r, 0, 0), 4);
        int n = 0;
        for (int y = 0; y < target->height; ++y)
            for (int x = 0; x < target->width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, target->TexelAddress(r, x, y), 4);
                if (v != corner) ++n;
            }
        target->Unlock();
        return n;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        FerrinDisplay(task_);
        return Frame();
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    FerrinWork* f_ = nullptr;
};

const uint32_t kFerrinDrawBody = Colour(fixture::kFerrinBodyColour);
const uint32_t kTail = Colour(fixture::kFerrinTailColour);

// The body fills its panels up to 8 x 0.2 above the feet; the tail parts start at
// the tail base (2.5 up, 2 behind) and reach 10 x cos(25 degrees) further, so
// they show above the body's top and nowhere when the tail-base node is not
// drawn (the tail parts are drawn from its matrix only).
TEST_F(FerrinDrawTest, BodyAndBothTailPartsShow) {
    const float top = o_->pos.y + fixture::kFerrinBodyHeight * kFerrinDrawScale;
    const auto frame = Draw();
    EXPECT_GT(CountColour(frame, kFerrinDrawBody, o_->pos.y, top), 40);
    const int tailTexels = CountColour(frame, kTail, top + 0.05f, top + 0.6f);
    EXPECT_GT(tailTexels, 20);
    // One tail alone covers fewer pixels than the pair.
    VertexDeformer* second = f_->tailParts[1];
    f_->tailParts[1] = nullptr;
    const int one = CountColour(Draw(), kTail, top + 0.05f, top + 0.6f);
    f_->tailParts[1] = second;
    EXPECT_GT(one, 0);
    EXPECT_LT(one, tailTexels);
    // Without the tail-base node in the body tree no tail is drawn.
    VxObject* base = CharacterModelTable[kFerrinTailBaseNode].object;
    CharacterModelTable[kFerrinTailBaseNode].object = nullptr;
    EXPECT_EQ(CountColour(Draw(), kTail, top + 0.05f, top + 0.6f), 0);
    CharacterModelTable[kFerrinTailBaseNode].object = base;
}

// While invulnerable, body and tail parts are hidden together in the steps with
// bit 1 of the countdown set; the shade pass registers its light every time.
TEST_F(FerrinDrawTest, BodyAndTailPartsBlinkTogetherInBothPasses) {
    const float top = o_->pos.y + fixture::kFerrinBodyHeight * kFerrinDrawScale;
    PlayerWork* work = &f_->player;
    ASSERT_NE(work->draw.shadeTarget, nullptr);
    for (int16_t timer : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE(timer);
        PlayerImmunityTimer(o_) = timer;
        const bool shown = (timer & 2) == 0;
        ResetPointLights();
        ClearFrame();
        FerrinShadeDisplay(task_);
        EXPECT_EQ(PointLightCount, 1);
        if (PointLightCount == 1) {
            EXPECT_FLOAT_EQ(PointLights[0].range, 50.0f);
            EXPECT_EQ(PointLights[0].matrix, &work->draw.shadeMatrix);
        }
        // The shade target holds the body and tail parts only in the shown steps.
        const int shade = ShadeTexels();
        ASSERT_NE(shade, -1);
        EXPECT_EQ(shade > 0, shown) << shade;
        // The shade pass leaves the frame untouched.
        const auto shadeOnly = Frame();
        EXPECT_EQ(CountColour(shadeOnly, kFerrinDrawBody, o_->pos.y, top), 0);
        const auto frame = Draw();
        EXPECT_EQ(CountColour(frame, kFerrinDrawBody, o_->pos.y, top) > 40, shown);
        EXPECT_EQ(CountColour(frame, kTail, top + 0.05f, top + 0.6f) > 20, shown);
        if (!shown) {
            EXPECT_EQ(CountColour(frame, kFerrinDrawBody, o_->pos.y, top), 0);
            EXPECT_EQ(CountColour(frame, kTail, top + 0.05f, top + 0.6f), 0);
        }
    }
    ResetPointLights();
}

// The shade pass draws both tail parts too, from the shade body's tail-base node
// (529): without the tail parts, or without that node, fewer texels are covered.
TEST_F(FerrinDrawTest, ShadeHoldsTheTailPartsFromItsOwnTailBase) {
    FerrinShadeDisplay(task_);
    const int both = ShadeTexels();
    ASSERT_GT(both, 0);
    VertexDeformer* saved[2] = {f_->tailParts[0], f_->tailParts[1]};
    f_->tailParts[0] = f_->tailParts[1] = nullptr;
    FerrinShadeDisplay(task_);
    const int bodyOnly = ShadeTexels();
    f_->tailParts[0] = saved[0];
    f_->tailParts[1] = saved[1];
    EXPECT_GT(bodyOnly, 0);
    EXPECT_LT(bodyOnly, both);
    VxObject* base = CharacterModelTable[kFerrinShadeTailBase].object;
    CharacterModelTable[kFerrinShadeTailBase].object = nullptr;
    FerrinShadeDisplay(task_);
    EXPECT_EQ(ShadeTexels(), bodyOnly);
    CharacterModelTable[kFerrinShadeTailBase].object = base;
    ResetPointLights();
}

}  // namespace
