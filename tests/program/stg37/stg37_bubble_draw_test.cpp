// A bubble drawn off-screen over the sample tree's data: its model is the
// frame of the 60-model flipbook its record names (the sample's first 30
// frames blue, the last 30 orange), at its place and scaled by its record;
// without the flipbook it draws as a plain built-in shape.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stg37/stg37_data.h"
#include "src/stg37/stg37_events.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage37.h"

namespace {

class Stg37BubbleDrawTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (const void*& o : Stg37DataOverride) o = nullptr;
        SampleTreeScene::TearDown();
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    static bool Blue(uint32_t c) { return B(c) > R(c) + 80 && B(c) > 120; }
    static bool Orange(uint32_t c) { return R(c) > B(c) + 80 && R(c) > 120; }
};

TEST_F(Stg37BubbleDrawTest, TheBubbleDrawsTheFlipbookFrameItsRecordNames) {
    Task* bubble = MakeBubble(kBubbleLow, 1.0f, 0.2f, 0.0f);  // scale 1, at (135, -150, -800)
    ASSERT_NE(bubble, nullptr);
    BubbleRecord* b = BubbleRecordOf(bubble);
    ASSERT_NE(b, nullptr);
    const VxVector at = bubble->objectWork->pos;
    const VxVector eye{at.x, at.y, at.z + 60.0f}, look{0.0f, 0.0f, -1.0f};
    // Age 16: the wobble's quarter turn, the size exactly the record's scale.
    b->age = 16;
    b->modelFrame = 3;
    const std::vector<uint8_t> early = ShootFromTestCamera(eye, look);
    b->modelFrame = 45;
    const std::vector<uint8_t> late = ShootFromTestCamera(eye, look);
    // Beside the cube (its half size is 4) nothing of it is drawn.
    const VxVector beside{at.x + 3.0f * fixture::kStage37BubbleHalf, at.y, at.z};
    sampletest::DumpPicturesWhenAsked("KORVALE_STG37_BUBBLE_PICTURES", {&early, &late});
    EXPECT_TRUE(Blue(PixelOfWorldPoint(early, eye, look, at))) << std::hex << PixelOfWorldPoint(early, eye, look, at);
    EXPECT_TRUE(Orange(PixelOfWorldPoint(late, eye, look, at))) << std::hex << PixelOfWorldPoint(late, eye, look, at);
    EXPECT_FALSE(Blue(PixelOfWorldPoint(early, eye, look, beside)));
    EXPECT_FALSE(Orange(PixelOfWorldPoint(late, eye, look, beside)));
    // Twice the scale reaches twice as far.
    const VxVector edge{at.x + 1.5f * fixture::kStage37BubbleHalf, at.y, at.z};
    EXPECT_FALSE(Orange(PixelOfWorldPoint(late, eye, look, edge)));
    b->scale = 2.0f;
    const std::vector<uint8_t> big = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(Orange(PixelOfWorldPoint(big, eye, look, edge))) << std::hex << PixelOfWorldPoint(big, eye, look, edge);
}

}  // namespace
