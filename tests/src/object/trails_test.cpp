// Ribbon trails, the fade and blink curves, the screen tint and the trail
// hooks: recording rules on the trail's points, drawing by the pixels of an
// off-screen frame.
#include "src/object/o_trail.h"

#include <gtest/gtest.h>

#include "port/shell_state.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "tests/support/model_scene.h"

namespace {

const TrailStyle kPlain = {0, 0.5f, 0.5f, 0xFFFF0000u, 0xFFFF0000u};

class TrailRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
        GlobalFrameCounter = 0;
        SequenceState = 0;
        ParticleFreeze = 0;
    }
    void TearDown() override {
        GlobalFrameCounter = 0;
        ParticleFreeze = 0;
        SequenceState = 0;
    }
    // Draws at the frame; the position never moves, so no ribbon is drawn.
    void DrawAt(uint32_t frame, const TrailStyle* style, Trail* trail) {
        GlobalFrameCounter = frame;
        const VxVector p{1, 2, 3};
        DrawTrail(style, trail, &p);
    }
};

TEST_F(TrailRecordTest, AllocationGivesAnEmptyRingOfTheCount) {
    Trail* t = AllocTrail(&kPlain, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->capacity, 8);
    EXPECT_EQ(t->start, 0);
    EXPECT_EQ(t->count, 0);
    ASSERT_NE(t->points, nullptr);
    EXPECT_EQ(AllocTrail(&kPlain, 0), nullptr);
    EXPECT_EQ(AllocTrail(&kPlain, -3), nullptr);
    FreeTrail(&kPlain, t);
}

TEST_F(TrailRecordTest, GapsAndViewportsDecideHowManyPointsAreRecorded) {
    Trail* t = AllocTrail(&kPlain, 16);
    ASSERT_NE(t, nullptr);
    DrawAt(100, &kPlain, t);
    EXPECT_EQ(t->count, 4) << "a first draw long after frame 0 records four";
    while (RingQueuePop(t) == 1) {}
    EXPECT_EQ(t->count, 0);
    DrawAt(101, &kPlain, t);
    EXPECT_EQ(t->count, 1);
    DrawAt(101, &kPlain, t);  // the second viewport of the same frame
    EXPECT_EQ(t->count, 1);
    DrawAt(107, &kPlain, t);  // after a 6-frame gap
    EXPECT_EQ(t->count, 5);
    DrawAt(110, &kPlain, t);
    EXPECT_EQ(t->count, 8);
    DrawAt(109, &kPlain, t);  // the counter going back counts its distance
    EXPECT_EQ(t->count, 9);
    for (int i = 0; i < t->count; ++i) {
        const VxVector& p = t->points[(t->start + i) % t->capacity];
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.z, 3.0f);
    }
    FreeTrail(&kPlain, t);
}

TEST_F(TrailRecordTest, FullRingDropsItsOldestPoint) {
    Trail* t = AllocTrail(&kPlain, 4);
    ASSERT_NE(t, nullptr);
    for (uint32_t f = 1; f <= 6; ++f) {
        GlobalFrameCounter = f;
        const VxVector p{static_cast<float>(f), 0, 0};
        DrawTrail(nullptr, t, &p);  // no style: empties instead
        EXPECT_EQ(t->count, 0);
    }
    t->lastFrame = 0;
    for (uint32_t f = 1; f <= 6; ++f) {
        GlobalFrameCounter = f;
        const VxVector p{0, 0, static_cast<float>(f)};  // along the view axis: no ribbon (zero width)
        DrawTrail(&kPlain, t, &p);
    }
    ASSERT_EQ(t->count, 4);
    EXPECT_EQ(t->points[t->start].z, 3.0f);
    EXPECT_EQ(t->points[(t->start + 3) % 4].z, 6.0f);
    FreeTrail(&kPlain, t);
}

TEST_F(TrailRecordTest, OddFramesOnlyFreezeAndPause) {
    const TrailStyle odd = {kTrailOddFramesOnly, 0.5f, 0.5f, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Trail* t = AllocTrail(&odd, 16);
    ASSERT_NE(t, nullptr);
    DrawAt(1, &odd, t);  // step of frame 0: even
    EXPECT_EQ(t->count, 0);
    DrawAt(5, &odd, t);  // steps of frames 1-4: 1 and 3
    EXPECT_EQ(t->count, 2);
    SequenceState = 17;  // paused: nothing recorded, the last frame kept
    DrawAt(9, &odd, t);
    EXPECT_EQ(t->count, 2);
    SequenceState = 0;
    DrawAt(7, &odd, t);  // steps of frames 5 and 6
    EXPECT_EQ(t->count, 3);
    ParticleFreeze = 1;  // frozen: a second draw in the frame empties it
    DrawAt(7, &odd, t);
    EXPECT_EQ(t->count, 0);
    FreeTrail(&odd, t);
}

TEST_F(TrailRecordTest, CurrentMatrixAnglesComeBack) {
    struct Case {
        int32_t z, x, y;
    } const cases[] = {{0, 0, 0}, {0x1000, 0x800, 0x2000}, {-0x1800, 0x0C00, -0x3000}, {0x400, -0x1000, 0x6000}};
    for (const Case& c : cases) {
        vxIdentityMatrix(nullptr);
        vxTranslate(vxCurrentMatrix(), 10, -20, 30);  // a translation does not turn
        vxRotateZ(vxCurrentMatrix(), c.z);
        vxRotateX(vxCurrentMatrix(), c.x);
        vxRotateY(vxCurrentMatrix(), c.y);
        VxAngle3 a;
        GetCurrentMatrixAngles(&a);
        EXPECT_NEAR(a.z, c.z, 3) << c.z << " " << c.x << " " << c.y;
        EXPECT_NEAR(a.x, c.x, 3) << c.z << " " << c.x << " " << c.y;
        EXPECT_NEAR(a.y, c.y, 3) << c.z << " " << c.x << " " << c.y;
    }
}

TEST_F(TrailRecordTest, ViewDepthOfAPoint) {
    vxIdentityMatrix(nullptr);
    vxTranslate(vxCurrentMatrix(), 0, 0, -50);  // points move 50 away from the eye
    const VxVector p{3, 4, 10};                 // view z -40: depth 40
    float depth = 0.0f;
    EXPECT_EQ(GetViewDepth(&p, 0.0f, &depth), 1);
    EXPECT_FLOAT_EQ(depth, 40.0f);
    const VxVector behind{0, 0, 80};  // depth -30
    EXPECT_EQ(GetViewDepth(&behind, 29.0f, &depth), 0);
    EXPECT_FLOAT_EQ(depth, -30.0f);
    EXPECT_EQ(GetViewDepth(&behind, 30.0f, &depth), 1);
    EXPECT_EQ(IsViewDepthInRange(&p, 0.0f, 40.0f), 1);
    EXPECT_EQ(IsViewDepthInRange(&p, 0.0f, 39.9f), 0);
    EXPECT_EQ(IsViewDepthInRange(&behind, 30.0f, 100.0f), 1);
    EXPECT_EQ(IsViewDepthInRange(&behind, 29.0f, 100.0f), 0);
}

TEST(TrailCurves, PeriodicFadeValue) {
    struct Case {
        uint32_t frame;
        float want;
    } const cases[] = {{0, 1.0f},  {5, 0.5f},  {10, 0.0f},  {20, 0.0f},  {30, 0.0f},
                       {35, 0.5f}, {40, 1.0f}, {119, 1.0f}, {120, 1.0f}, {125, 0.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PeriodicFadeValueAt(c.frame, 30, 120, 10), c.want) << c.frame;
    GlobalFrameCounter = 35;
    EXPECT_FLOAT_EQ(PeriodicFadeValue(30, 120, 10), 0.5f);
    GlobalFrameCounter = 0;
}

TEST(TrailCurves, BlinkingGrey) {
    struct Case {
        uint32_t frame;
        uint32_t want;
    } const cases[] = {
        {0, 0xFFFFFFFFu},   // b 255: g 127 + 128
        {4, 0xFFC0C0C0u},   // b 255 - trunc(127.5) = 128: g 192
        {20, 0xFF808080u},  // b 0
        {44, 0xFFBFBFBFu},  // b 127: g 191
        {60, 0xFFFFFFFFu}, {84, 0xFFC0C0C0u},
    };
    for (const Case& c : cases) EXPECT_EQ(BlinkingGreyColourAt(c.frame), c.want) << c.frame;
}

TEST(TrailHooks, StageHookSlotsCarryTheTrailCalls) {
    InstallAllocatorTable();
    ClearStageHooks();
    InstallTrailHooks();
    ASSERT_NE(StageHooks[1], nullptr);
    auto alloc = reinterpret_cast<AllocTrailHookFn>(StageHooks[1]);
    auto draw = reinterpret_cast<DrawTrailHookFn>(StageHooks[2]);
    auto release = reinterpret_cast<FreeTrailHookFn>(StageHooks[3]);
    Trail* t = alloc(&kPlain, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->capacity, 6);
    t->count = 3;
    draw(nullptr, t, nullptr);
    EXPECT_EQ(t->count, 0);
    release(&kPlain, t);
    ReleaseTrailHooks();
    EXPECT_EQ(StageHooks[1], nullptr);
    EXPECT_EQ(StageHooks[3], nullptr);
}

class TrailDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        modeltest::ModelScene::SetUp();
        InstallAllocatorTable();
        GlobalFrameCounter = 0;
        SequenceState = 0;
        ParticleFreeze = 0;
    }
    void TearDown() override {
        GlobalFrameCounter = 0;
        modeltest::ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

// Points 1.2 apart along x at frames 1-4, the head at 2.4 on frame 5: the
// ribbon runs from the head back to the midpoint of the oldest segment (-1.8),
// half as wide as the style's width on each side.
TEST_F(TrailDrawTest, RibbonCoversItsPointsAndNothingBeyond) {
    Trail* t = AllocTrail(&kPlain, 8);
    ASSERT_NE(t, nullptr);
    const float xs[5] = {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f};
    for (int i = 0; i < 5; ++i) {
        ClearFrame();
        GlobalFrameCounter = static_cast<uint32_t>(i + 1);
        const VxVector p{xs[i], 0.0f, 0.0f};
        DrawTrail(&kPlain, t, &p);
    }
    EXPECT_EQ(t->count, 5);
    const auto frame = Frame();
    for (float x : {2.2f, 1.0f, 0.0f, -1.0f, -1.6f})
        EXPECT_TRUE(modeltest::Near(At(frame, x, 0.0f), 0xFFFF0000u, 4)) << x << std::hex << " " << At(frame, x, 0);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.4f), 0xFFFF0000u, 4));
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.7f), 0xFF000000u, 4)) << "wider than 0.5";
    EXPECT_TRUE(modeltest::Near(At(frame, -2.1f, 0.0f), 0xFF000000u, 4)) << "past the oldest midpoint";
    EXPECT_TRUE(modeltest::Near(At(frame, 2.7f, 0.0f), 0xFF000000u, 4)) << "past the head";
    FreeTrail(&kPlain, t);
}

TEST_F(TrailDrawTest, ColourRunsFromHeadToTailAndOnePointDrawsNothing) {
    const TrailStyle style = {0, 0.5f, 0.5f, 0xFFFF0000u, 0xFF0000FFu};
    Trail* t = AllocTrail(&style, 8);
    ASSERT_NE(t, nullptr);
    const float xs[5] = {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f};
    for (int i = 0; i < 5; ++i) {
        ClearFrame();
        GlobalFrameCounter = static_cast<uint32_t>(i + 1);
        const VxVector p{xs[i], 0.0f, 0.0f};
        DrawTrail(&style, t, &p);
        if (i == 1) EXPECT_TRUE(modeltest::Near(At(Frame(), -1.8f, 0.0f), 0xFF000000u, 4)) << "one point: no ribbon";
    }
    // Midpoints 0.6, -0.6 and -1.8 take t = 1, 2/3 and 1/3 of the way from
    // the tail colour to the head colour.
    const auto frame = Frame();
    const uint32_t nearHead = At(frame, 1.8f, 0.0f), farEnd = At(frame, -1.7f, 0.0f);
    EXPECT_TRUE(modeltest::Near(nearHead, 0xFFFF0000u, 4)) << std::hex << nearHead;
    EXPECT_GT(farEnd & 0xFF, 140u) << std::hex << farEnd;
    EXPECT_LT((farEnd >> 16) & 0xFF, 115u) << std::hex << farEnd;
    EXPECT_GT((farEnd >> 16) & 0xFF, 60u) << std::hex << farEnd;
    FreeTrail(&style, t);
}

TEST_F(TrailDrawTest, ScreenTintCoversTheScreenAndAlphaZeroDrawsNothing) {
    const float w = ScreenWidth, h = ScreenHeight;
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
    uint32_t none = 0x00FFFFFFu;
    DrawScreenTint(&none);
    auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF000000u, 2));
    uint32_t green = 0xFF00FF00u;
    DrawScreenTint(&green);
    frame = Frame();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y) | 0xFF000000u, 0xFF00FF00u, 3)) << x << "," << y;
    ClearFrame();
    uint32_t half = 0x80FF0000u;  // 128/255 of red over black
    DrawScreenTint(&half);
    frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) | 0xFF000000u, 0xFF800000u, 3))
        << std::hex << Pixel(frame, 320, 240);
    ScreenWidth = w;
    ScreenHeight = h;
}

}  // namespace
