// The golem of the sample tree's data module: both variants are made, drawn
// in their body colour, and the hero-side weak spot follows the head node
// through the display's node callback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/boss/golem/golem.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_golem_body.h"

namespace {

class GolemSampleTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        slots_.Take(true, false);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        slots_.Restore();
        SampleTreeScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, p, &px, &py);
        return Pixel(frame, px, py);
    }
    static uint32_t Colour(const uint8_t (&c)[3]) { return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]; }

    static constexpr VxVector kEye = {0.0f, 150.0f, 900.0f};
    static constexpr VxVector kLook = {0.0f, 0.0f, -1.0f};
    sampletest::PlayerSlotsAside slots_;
};

TEST_F(GolemSampleTest, BothGolemsAreMadeAndDrawnInTheirColours) {
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        Task* golem = CreateGolem({0.0f, 0.0f, 0.0f}, variant);
        ASSERT_NE(golem, nullptr);
        ASSERT_NE(GolemWorkPtr, nullptr);
        EXPECT_EQ(GolemWorkPtr->variant, variant);
        const std::vector<uint8_t> frame = ShootFromTestCamera(kEye, kLook);
        const uint32_t body = At(frame, {0.0f, 200.0f, 60.0f}), head = At(frame, {0.0f, 290.0f, 30.0f});
        EXPECT_TRUE(modeltest::Near(body, Colour(fixture::kGolemBodyColour), 12)) << std::hex << body;
        EXPECT_TRUE(modeltest::Near(head, Colour(fixture::kGolemHeadColour), 12)) << std::hex << head;
        FreeTask(golem);
        SweepDeferredFree(1);
        EXPECT_EQ(GolemWorkPtr, nullptr);
    }
}

TEST_F(GolemSampleTest, TheWeakSpotSitsAboveTheDrawnHead) {
    // The head node has no offset of its own: the weak spot is the golem's
    // place plus (0, 105, 10) turned by its yaw.
    struct Case {
        int32_t yaw;
        VxVector expected;
    } const cases[] = {{0, {100.0f, 105.0f, 10.0f}}, {0x4000, {110.0f, 105.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        Task* golem = CreateGolem({100.0f, 0.0f, 0.0f}, 0);
        ASSERT_NE(golem, nullptr);
        GolemWorkPtr->yaw = c.yaw;
        ShootFromTestCamera(kEye, kLook);
        ExecTaskLevel(2);
        EXPECT_NEAR(GolemWorkPtr->weakSpot.x, c.expected.x, 0.05f);
        EXPECT_NEAR(GolemWorkPtr->weakSpot.y, c.expected.y, 0.05f);
        EXPECT_NEAR(GolemWorkPtr->weakSpot.z, c.expected.z, 0.05f);
        FreeTask(golem);
        SweepDeferredFree(1);
    }
}

}  // namespace
