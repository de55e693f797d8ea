// The shop's preview turning and its shopkeeper: while 0x200 is held the
// stick turns the preview (x by the stick's y, y by its x) and the triggers
// zoom it by (right - left) x 0.00013, held within 1 to 3; without the button
// or the preview nothing moves. The shopkeeper plays motion 0 to past frame
// 8 at 0.2 a frame, 1 to past 18 at 0.1, 2 to past 16 at 0.35, then picks
// the next: r < 0.05 motion 1, r < 0.1 motion 2, else motion 0, from frame 0.
// Its task makes its record on the first frame and frees it with itself.
#include <gtest/gtest.h>

#include <cstring>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/stg_kinder/kinder_shop.h"
#include "src/pomu/stg_kinder/kinder_shop_screen.h"
#include "tests/support/kinder_room_test.h"

namespace {

class KinderShopScreenTest : public soundtest::KinderRoomTest {
protected:
    void SetUp() override {
        KinderRoomTest::SetUp();
        saved_ = ControlRecords[0];
        ControlRecords[0] = PadState{};
        std::memset(&c_, 0, sizeof c_);
        c_.previewOn = 1;
        c_.previewZoom = 1.0f;
    }
    void TearDown() override {
        ControlRecords[0] = saved_;
        KinderRoomTest::TearDown();
    }
    void Pad(uint32_t held, int16_t stickX, int16_t stickY, uint16_t left, uint16_t right) {
        ControlRecords[0].held = held;
        ControlRecords[0].stickX = stickX;
        ControlRecords[0].stickY = stickY;
        ControlRecords[0].lAnalog = left;
        ControlRecords[0].rAnalog = right;
    }
    PadState saved_{};
    KinderShopContext c_;
};

TEST_F(KinderShopScreenTest, HoldingTheTurnButtonTurnsAndZoomsThePreviewWithinOneToThree) {
    struct Case {
        uint8_t previewOn;
        uint32_t held;
        int16_t stickX, stickY;
        uint16_t left, right;
        float zoomBefore;
        int32_t turnX, turnY;
        float zoom;
    };
    const Case cases[] = {
        // 1 + 255 x 0.00013
        {1, 0x200, 100, -50, 0, 255, 1.0f, -50, 100, 1.03315f},
        // 2 - 60 x 0.00013, other buttons held too
        {1, 0x204, 0, 0, 100, 40, 2.0f, 0, 0, 1.9922f},
        {1, 0x200, 0, 0, 255, 0, 1.0f, 0, 0, 1.0f},      // held at 1
        {1, 0x200, 0, 0, 0, 255, 2.99f, 0, 0, 3.0f},     // held at 3
        {1, 0x004, 100, -50, 0, 255, 1.5f, 0, 0, 1.5f},  // no turning button
        {0, 0x200, 100, -50, 0, 255, 1.5f, 0, 0, 1.5f},  // no preview
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zoomBefore);
        c_.previewOn = k.previewOn;
        c_.previewTurnX = c_.previewTurnY = 0;
        c_.previewZoom = k.zoomBefore;
        Pad(k.held, k.stickX, k.stickY, k.left, k.right);
        KinderShopTurnPreview(&c_);
        EXPECT_EQ(c_.previewTurnX, k.turnX);
        EXPECT_EQ(c_.previewTurnY, k.turnY);
        EXPECT_NEAR(c_.previewZoom, k.zoom, 1e-5f);
    }
}

TEST_F(KinderShopScreenTest, TheZoomGrowsFrameByFrameUntilItReachesThree) {
    // 0.03315 a frame: 2.989 after 60 frames, past 3 on the 61st.
    Pad(0x200, 0, 0, 0, 255);
    for (int i = 0; i < 60; ++i) KinderShopTurnPreview(&c_);
    EXPECT_NEAR(c_.previewZoom, 2.989f, 1e-3f);
    KinderShopTurnPreview(&c_);
    EXPECT_FLOAT_EQ(c_.previewZoom, 3.0f);
    // Back down with the other trigger, to 1 and no lower.
    Pad(0x200, 0, 0, 255, 0);
    for (int i = 0; i < 100; ++i) KinderShopTurnPreview(&c_);
    EXPECT_FLOAT_EQ(c_.previewZoom, 1.0f);
}

float g_shopScrPick = 0.0f;
float ShopScrPick() { return g_shopScrPick; }

TEST_F(KinderShopScreenTest, TheShopkeeperPlaysEachMotionToItsEndThenPicksTheNext) {
    struct Case {
        int32_t state;
        float frame;
        float pick;
        int32_t stateAfter, motionAfter;
        float frameAfter;
    };
    const Case cases[] = {
        // Motion 0 (state 0 first, then 1): 0.2 a frame, past 8 ends.
        {0, 7.0f, 0.5f, 0, 0, 7.2f},
        {1, 7.7f, 0.5f, 1, 0, 7.9f},
        {1, 7.9f, 0.5f, 1, 0, 0.0f},
        // Motion 1: 0.1 a frame, past 18.
        {2, 17.85f, 0.5f, 2, 1, 17.95f},
        {2, 17.95f, 0.5f, 1, 0, 0.0f},
        // Motion 2: 0.35 a frame, past 16.
        {3, 15.6f, 0.5f, 3, 2, 15.95f},
        {3, 15.7f, 0.5f, 1, 0, 0.0f},
        // The picks at the end of a motion.
        {1, 7.9f, 0.0f, 2, 1, 0.0f},
        {1, 7.9f, 0.049f, 2, 1, 0.0f},
        {1, 7.9f, 0.05f, 3, 2, 0.0f},
        {1, 7.9f, 0.099f, 3, 2, 0.0f},
        {1, 7.9f, 0.1f, 1, 0, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state * 100 + int(k.frame * 10) + int(k.pick * 1000) * 10000);
        KinderShopkeeperRecord r{k.state, 0, k.state >= 1 ? k.state - 1 : 0, k.frame};
        g_shopScrPick = k.pick;
        KinderShopkeeperStep(&r, ShopScrPick);
        EXPECT_EQ(r.state, k.stateAfter);
        EXPECT_EQ(r.motion, k.motionAfter);
        EXPECT_NEAR(r.frame, k.frameAfter, 1e-4f);
    }
}

TEST_F(KinderShopScreenTest, TheShopkeeperMakesItsRecordOnItsFirstFrameAndFreesItWithItself) {
    Task* room = CreateTask(2, EmptyFunction, "KinderShopScreenRoom");
    ASSERT_NE(room, nullptr);
    // Made as the shop makes it, and once with a user work of the kernel's.
    for (const uint32_t works : {kTaskWorkObject, kTaskWorkObject | kTaskWorkUser}) {
        SCOPED_TRACE(works);
        Task* keeper = CreateChildTask(works, KinderShopkeeperExec, room);
        ASSERT_NE(keeper, nullptr);
        EXPECT_EQ(KinderShopkeeperOf(keeper), nullptr);
        keeper->exec(keeper);
        KinderShopkeeperRecord* r = KinderShopkeeperOf(keeper);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(keeper->display, KinderShopkeeperDisplay);
        EXPECT_EQ(keeper->destructor, KinderShopkeeperDestructor);
        EXPECT_EQ(r->state, 0);
        EXPECT_NEAR(r->frame, 0.2f, 1e-6f);
        // Later frames keep the same record.
        keeper->exec(keeper);
        EXPECT_EQ(KinderShopkeeperOf(keeper), r);
        EXPECT_NEAR(r->frame, 0.4f, 1e-6f);
        FreeTask(keeper);
    }
    FreeTask(room);
}

}  // namespace
