// The shutter drawn off-screen, seen from in front: shut, its panels cover
// the doorway's middle; open, the middle is clear and panel A shows 95 units
// along. With the sample tree's models the panels show the models' colour;
// without them the plain built-in shapes are drawn in their own grey. Kind 3
// seen from behind marks the doorway's sides with translucent white.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/object/set.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_shutter.h"
#include "src/kernel/task.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage34_light.h"

namespace {

constexpr VxVector kEye = {0.0f, 30.0f, -300.0f};
constexpr VxVector kLook = {0.0f, 0.0f, 300.0f};

class ShutterDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        slots_.Take(true, false);
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
        slots_.Restore();
        SampleTreeScene::TearDown();
    }
    Task* Shutter(int32_t kind, int32_t id) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectShutter, "SHUTTER");
        if (t == nullptr) return nullptr;
        t->objectWork->ang = {id, 0, kind};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.task = t;
        t->setEntry = &slot_;
        t->exec(t);
        return t->exec == &ObjectShutterExec ? t : nullptr;
    }
    // Opens a kind-0 shutter by its switch (id 3).
    static bool RunOpen(Task* t) {
        SwitchChannelStates[3] = 1;
        for (int i = 0; i < 300 && t->objectWork->action != kShutterOpen; ++i) {
            ExecTaskLevel(2);
            SweepDeferredFree(0);
        }
        return t->objectWork->action == kShutterOpen;
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, VxVector p) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, p, &x, &y);
        return Pixel(frame, x, y);
    }
    static bool Near(uint32_t c, const uint8_t rgb[3], int tolerance = 24) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return std::abs(r - rgb[0]) <= tolerance && std::abs(g - rgb[1]) <= tolerance &&
               std::abs(b - rgb[2]) <= tolerance;
    }
    static bool Black(uint32_t c) { return (c & 0xFFFFFF) == 0; }

    sampletest::PlayerSlotsAside slots_;
    SetObjectSlot slot_{};
};

TEST_F(ShutterDrawTest, TheModelsShowShutAndOpen) {
    Task* t = Shutter(0, 3);
    ASSERT_NE(t, nullptr);
    std::vector<uint8_t> shut = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {0, 30, 0}), fixture::kShutterPanelRgb))
        << std::hex << At(shut, kEye, kLook, {0, 30, 0});
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {-55, 30, 0}), fixture::kShutterPanelRgb));
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {60, 66, 0}), fixture::kShutterFrameRgb)) << "the lintel beside the lamps";
    EXPECT_TRUE(Black(At(shut, kEye, kLook, {115, 30, 0}))) << "panel A's open place is empty while shut";
    // The green lamp (the middle one) is dark while shut: weight 0 leaves
    // 0x101010.
    const uint8_t dark[3] = {0x10, 0x10, 0x10};
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {0, 66, 0}), dark, 3)) << std::hex << At(shut, kEye, kLook, {0, 66, 0});
    ASSERT_TRUE(RunOpen(t));
    std::vector<uint8_t> open = ShootFromTestCamera(kEye, kLook);
    sampletest::DumpPicturesWhenAsked("KORVALE_SHUTTER_PICTURES", {&shut, &open});
    EXPECT_TRUE(Black(At(open, kEye, kLook, {0, 30, 0}))) << std::hex << At(open, kEye, kLook, {0, 30, 0});
    EXPECT_TRUE(Near(At(open, kEye, kLook, {115, 30, 0}), fixture::kShutterPanelRgb));
    EXPECT_TRUE(Near(At(open, kEye, kLook, {-85, 30, 0}), fixture::kShutterPanelRgb)) << "panel B 30.5 along";
    // Open, the red lamp (at x -20) is dark and the third lamp (x 20) white.
    EXPECT_TRUE(Near(At(open, kEye, kLook, {-20, 66, 0}), dark, 3)) << std::hex << At(open, kEye, kLook, {-20, 66, 0});
    const uint8_t white[3] = {0xff, 0xff, 0xff};
    EXPECT_TRUE(Near(At(open, kEye, kLook, {20, 66, 0}), white, 3));
    // The glow strip stands 20 up once the glow is full.
    EXPECT_TRUE(Near(At(open, kEye, kLook, {0, 19, 0}), fixture::kShutterGlowRgb))
        << std::hex << At(open, kEye, kLook, {0, 19, 0});
}

TEST_F(ShutterDrawTest, WithoutItsModelsTheShutterDrawsPlainShapes) {
    ReleaseDataModule();
    Task* t = Shutter(0, 3);
    ASSERT_NE(t, nullptr);
    const uint8_t grey[3] = {0x70, 0x78, 0x80};
    std::vector<uint8_t> shut = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {0, 30, 0}), grey, 6)) << std::hex << At(shut, kEye, kLook, {0, 30, 0});
    EXPECT_TRUE(Black(At(shut, kEye, kLook, {115, 30, 0})));
    // Lamp 2 (green weight 0 while shut) is dark: 0x101010.
    const uint8_t dark[3] = {0x10, 0x10, 0x10};
    EXPECT_TRUE(Near(At(shut, kEye, kLook, {0, 66, 0}), dark, 3)) << std::hex << At(shut, kEye, kLook, {0, 66, 0});
    ASSERT_TRUE(RunOpen(t));
    std::vector<uint8_t> open = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(Black(At(open, kEye, kLook, {0, 30, 0})));
    EXPECT_TRUE(Near(At(open, kEye, kLook, {115, 30, 0}), grey, 6));
    // Lamp 3 is fully white once the shutter has left state 0.
    const uint8_t white[3] = {0xff, 0xff, 0xff};
    EXPECT_TRUE(Near(At(open, kEye, kLook, {20, 66, 0}), white, 3)) << std::hex << At(open, kEye, kLook, {20, 66, 0});
    ASSERT_EQ(LoadDataModule(), 1);
}

// Kind 3 from behind (+z): translucent white (0x70 alpha over black gives
// about 0x70) at the doorway's sides; from in front nothing there.
TEST_F(ShutterDrawTest, KindThreeMarksTheDoorwayFromBehind) {
    Task* t = Shutter(3, 0);
    ASSERT_NE(t, nullptr);
    const VxVector behind = {0.0f, 30.0f, 300.0f}, lookBack = {0.0f, 0.0f, -300.0f};
    std::vector<uint8_t> back = ShootFromTestCamera(behind, lookBack);
    const uint8_t mark[3] = {0x70, 0x70, 0x70};
    EXPECT_TRUE(Near(At(back, behind, lookBack, {95, 10, -2}), mark, 8))
        << std::hex << At(back, behind, lookBack, {95, 10, -2});
    std::vector<uint8_t> front = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(Black(At(front, kEye, kLook, {95, 10, -2})));
}

}  // namespace
