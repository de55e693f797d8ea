// The pulley handle and the golem's defeat explosion drawn off-screen over the
// sample tree, whose data module has no pulley models: the pulley, the rope
// and the handle draw as plain boxes, the handle blinking between its two
// colours every 23 frames; the explosion's fireballs glow orange when it
// starts and have faded to black by its last frame.
#include <gtest/gtest.h>

#include <vector>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_udreel.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"

namespace {

class UdreelDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        GlobalFrameCounter = savedFrame_;
        SampleTreeScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, p, &px, &py);
        return Pixel(frame, px, py);
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    static bool Yellow(uint32_t c) { return R(c) > 150 && G(c) > 120 && B(c) < 90; }
    static bool White(uint32_t c) { return R(c) > 180 && G(c) > 180 && B(c) > 180; }
    static bool Black(uint32_t c) { return R(c) < 20 && G(c) < 20 && B(c) < 20; }

    static constexpr VxVector kEye = {-300.0f, 70.0f, 0.0f};
    static constexpr VxVector kLook = {1.0f, 0.0f, 0.0f};
    uint32_t savedFrame_ = 0;
};

TEST_F(UdreelDrawTest, TheHandleHangsBelowThePulleyAndBlinks) {
    // Bottom length 20 x (1 + 1) = 40: the handle hangs 3.5 + 48 below.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ObjectGolemUdreel, "UDREEL");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, 100.0f, 0.0f};
    t->objectWork->ang = {1, 0, 0};
    t->objectWork->scale = {0.0f, 1.0f, 1.0f};
    ExecTaskLevel(2);
    const float handleY = 100.0f - 3.5f - 48.0f;
    struct Case {
        uint32_t frame;
        bool yellow;  // the steady handle, else the other one of the blink
    } const cases[] = {{46 * 10 + 5, true}, {46 * 10 + 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        GlobalFrameCounter = c.frame;
        const std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
        const uint32_t handle = At(frame, {-6.0f, handleY + 3.0f, 0.0f});
        EXPECT_EQ(Yellow(handle), c.yellow) << std::hex << handle;
        EXPECT_EQ(White(handle), !c.yellow) << std::hex << handle;
        // The pulley above it, between them the rope, and nothing over the pulley.
        const uint32_t pulley = At(frame, {-12.0f, 106.0f, 0.0f});
        EXPECT_TRUE(R(pulley) > 90 && R(pulley) > G(pulley) && G(pulley) > B(pulley)) << std::hex << pulley;
        EXPECT_FALSE(Black(At(frame, {0.0f, 75.0f, 0.0f})));
        EXPECT_TRUE(Black(At(frame, {0.0f, 140.0f, 0.0f}))) << std::hex << At(frame, {0.0f, 140.0f, 0.0f});
        EXPECT_TRUE(Black(At(frame, {0.0f, handleY - 15.0f, 0.0f})));
    }
}

TEST_F(UdreelDrawTest, TheExplosionGlowsAndFadesOverItsFrames) {
    // The stage loads the explosion textures the fireballs are drawn with.
    LoadExplosionTextures();
    ASSERT_NE(ExplosionTexHolder.list, nullptr);
    Task* t = CreateGolemExplosion({0.0f, 70.0f, 0.0f}, 5.0f, 40.0f, 120);
    ASSERT_NE(t, nullptr);
    ExecTaskLevel(1);
    std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
    const uint32_t early = At(frame, {-40.0f, 70.0f, 0.0f});
    EXPECT_TRUE(R(early) > 100 && R(early) > G(early) && G(early) > B(early)) << std::hex << early;
    // Outside the outer ball (radius 5 x its scale, about 27).
    EXPECT_TRUE(Black(At(frame, {0.0f, 70.0f + 45.0f, 0.0f})));
    for (int n = 2; n < 120; ++n) ExecTaskLevel(1);
    frame = ShootFromTestCamera(kEye, kLook);
    const uint32_t late = At(frame, {-40.0f, 70.0f, 0.0f});
    EXPECT_TRUE(Black(late)) << std::hex << late;
}

}  // namespace
