// Dynamite and the reel seen in the pixels of an off-screen scene (camera at
// z 5 looking down -z, 60 degrees across): the charge and its lamp blinking
// between dark and white, the lamp's glow square shifted up or down with its
// colour, the red-white flash after a charge goes off, the group byte that
// does not turn the charge, the blast's fireball, and the reel's handle at the
// cable's end; the same with the models of the data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/enemy_work.h"
#include "src/object/o_dynamite.h"
#include "src/object/o_itembox.h"
#include "src/object/o_udreel.h"
#include "src/player/player.h"
#include "port/qtx_datadll.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_dynamite.h"

namespace {

// Objects stand 100 in front of the camera: the visible half height there is
// 100 x tan(30 deg) x 3/4.
constexpr float kDynamiteDrawDepth = -95.0f;
constexpr float kDynamiteDrawHalfHeight = 100.0f * 0.57735027f * 0.75f;

// The screen row of a height at that depth.
int DynamiteDrawRow(float y) { return int(std::lround(240.0f - y / kDynamiteDrawHalfHeight * 240.0f)); }

uint8_t DynamiteRed(uint32_t p) { return uint8_t(p >> 16); }
uint8_t DynamiteGreen(uint32_t p) { return uint8_t(p >> 8); }
uint8_t DynamiteBlue(uint32_t p) { return uint8_t(p); }

class DynamiteDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        savedFrame_ = GlobalFrameCounter;
        // A viewer where the objects stand keeps them in range.
        viewer_.pos = {0.0f, 0.0f, kDynamiteDrawDepth};
        PlayerObjectWorks[0] = &viewer_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        GlobalFrameCounter = savedFrame_;
        ModelScene::TearDown();
    }
    // A loaded charge standing at y -5 (its body from -5 to 5, its lamp at 6).
    Task* Charge(int32_t angleX = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectDynamite, "DYNAMITE");
        t->objectWork->pos = {0.0f, -5.0f, kDynamiteDrawDepth};
        t->objectWork->ang = {angleX, 0, 0};
        ExecTaskLevel(2);
        return t;
    }
    std::vector<uint8_t> Draw(Task* t, TaskCallback display) {
        ClearFrame();
        display(t);
        return Frame();
    }

    ObjectWork viewer_{};
    uint32_t savedFrame_ = 0;
};

TEST_F(DynamiteDrawTest, TheChargeStandsWithItsLampBlinkingDarkAndWhite) {
    Task* t = Charge();
    // The blink: 1 - d/5 below 5, 0 from 5 to 6, (d - 6)/5 up to 11, then 1
    // (d = frame mod 18), from 0xFF202020 to white.
    struct Case {
        uint32_t frame;
        uint32_t lamp;
    } const cases[] = {{6, 0x202020u}, {5, 0x202020u}, {12, 0xFFFFFFu}, {18, 0xFFFFFFu}, {8, 0x797979u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        GlobalFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(t, &DisplayDynamite);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(6.0f)) & 0xFFFFFFu, c.lamp, 4))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(6.0f));
        // The charge: red-brown from -5 to 5.
        const uint32_t body = Pixel(frame, 320, DynamiteDrawRow(0.0f));
        EXPECT_GT(DynamiteRed(body), 150);
        EXPECT_LT(DynamiteGreen(body), 80);
        // Nothing beside it.
        EXPECT_EQ(Pixel(frame, 320 + 60, DynamiteDrawRow(0.0f)) & 0xFFFFFFu, 0u);
    }
}

TEST_F(DynamiteDrawTest, TheGlowIsAnAddedSquareAboveTheLampWhenBrightBelowWhenRed) {
    Task* t = Charge();
    const int lamp = DynamiteDrawRow(6.0f);
    // v = 1 - d/5 below 5, (d - 8)/5 from 8 to 13, 1 after (d = frame mod 22);
    // colour from red to white; above the lamp when v > 0.5. The square is 30
    // across: 15 each way round its centre, 6 off the lamp.
    struct Case {
        uint32_t frame;
        bool above;
        uint32_t colour;
    } const cases[] = {{0, true, 0xFFFFFFu}, {10, false, 0xFF6666u}, {6, false, 0xFF0000u}, {20, true, 0xFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        GlobalFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(t, &DisplayDynamiteSorted);
        const int centre = c.above ? lamp - 6 : lamp + 6;
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, centre) & 0xFFFFFFu, c.colour, 4))
            << std::hex << Pixel(frame, 320, centre);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 12, centre + (c.above ? -12 : 12)) & 0xFFFFFFu, c.colour, 4));
        // Past the square's far edge on the other side: black.
        EXPECT_EQ(Pixel(frame, 320, c.above ? lamp + 13 : lamp - 13) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, 320 + 19, centre) & 0xFFFFFFu, 0u);
    }
}

TEST_F(DynamiteDrawTest, AfterGoingOffTheChargeIsGoneAndItsFlashFadesFromRedWhite) {
    GlobalFrameCounter = 6;  // the lamp dark
    Task* t = Charge();
    t->objectWork->flags = uint16_t(t->objectWork->flags | 0x4);
    GetEnemyWork(t)->attacker = 0;
    ExecTaskLevel(2);
    ASSERT_EQ(t->objectWork->character, 1);
    // The body is no longer drawn: only the dark lamp.
    std::vector<uint8_t> frame = Draw(t, &DisplayDynamite);
    EXPECT_EQ(Pixel(frame, 320, DynamiteDrawRow(0.0f)) & 0xFFFFFFu, 0u);
    // Flash colour (alpha 1.5 - t/20, red 1, green and blue 1 - t/20) over
    // black, below the glow. The plain box that stands in for the flash model
    // lies over the probe four times (its front and back faces, each drawn in
    // both windings): a translucent colour c of alpha a shows as
    // c x (1 - (1 - a)^4); at t 16, a = 0.7 (178/255) and green 51 give 0x32.
    struct Case {
        uint8_t t;
        uint32_t colour;
    } const cases[] = {{1, 0xFFF2F2u}, {10, 0xFF7F7Fu}, {16, 0xFD3232u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.t));
        t->objectWork->character = c.t;
        frame = Draw(t, &DisplayDynamiteSorted);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(-3.0f)) & 0xFFFFFFu, c.colour, 5))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(-3.0f));
    }
}

TEST_F(DynamiteDrawTest, TheGroupByteDoesNotTurnTheCharge) {
    GlobalFrameCounter = 12;
    const std::vector<uint8_t> plain = Draw(Charge(0x0100), &DisplayDynamite);
    EXPECT_EQ(Draw(Charge(0x0105), &DisplayDynamite), plain);
    const std::vector<uint8_t> tipped = Draw(Charge(0x4000), &DisplayDynamite);
    EXPECT_EQ(Draw(Charge(0x40FF), &DisplayDynamite), tipped);
    // A quarter turn about X lays the charge toward the camera: its lamp no
    // longer shows 11 above its foot.
    EXPECT_NE(tipped, plain);
    EXPECT_EQ(Pixel(tipped, 320, DynamiteDrawRow(6.0f)) & 0xFFFFFFu, 0u);
}

TEST_F(DynamiteDrawTest, TheBlastOfAChargeShowsAsAFireballGrowingTenAFrame) {
    Task* t = Charge();
    t->objectWork->flags = uint16_t(t->objectWork->flags | 0x4);
    GetEnemyWork(t)->attacker = 1;
    ExecTaskLevel(2);  // goes off: a blast of radius 0 up to 100 at its foot
    ASSERT_NE(BombBlastTask, nullptr);
    ASSERT_NE(BombBlasts, nullptr);
    for (int i = 0; i < 3; ++i) ExecTaskLevel(3);
    EXPECT_EQ(BombBlasts->radius, 30.0f);
    const std::vector<uint8_t> frame = Draw(BombBlastTask, BombBlastTask->display);
    // Radius 30 round the foot (y -5): white fading toward 0x10FFFF80 by 0.3,
    // blended over black, 20 to the side; nothing 40 to the side.
    const int foot = DynamiteDrawRow(-5.0f);
    const int px = int(std::lround(20.0f / kDynamiteDrawHalfHeight * 240.0f));
    const uint32_t inside = Pixel(frame, 320 + px, foot);
    EXPECT_GT(DynamiteRed(inside), 120);
    EXPECT_GT(DynamiteGreen(inside), 120);
    EXPECT_GT(DynamiteBlue(inside), 90);
    EXPECT_EQ(Pixel(frame, 320 + 2 * px, foot) & 0xFFFFFFu, 0u);
}

TEST_F(DynamiteDrawTest, TheReelsHandleHangsAtTheEndOfItsCable) {
    // Scales (1, 1.5): Hi 20, Lo 50; the handle drawn o + 8 + 3.5 below the
    // reel (at y 30), the cable down to it.
    struct Case {
        int32_t angleX;
        float handle;   // its height
        float onCable;  // a height on the cable above it
    } const cases[] = {{0, 30.0f - 31.5f, 15.0f}, {1, 30.0f - 61.5f, -10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        Task* reel = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUdReel, "UDREEL");
        reel->objectWork->pos = {0.0f, 30.0f, kDynamiteDrawDepth};
        reel->objectWork->ang = {c.angleX, 0, 0};
        reel->objectWork->scale = {1.0f, 1.5f, 0.0f};
        ExecTaskLevel(2);
        const std::vector<uint8_t> frame = Draw(reel, &DisplayUdReel);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(c.handle)) & 0xFFFFFFu, 0xE0C020u, 4))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(c.handle));
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 15, DynamiteDrawRow(c.handle)) & 0xFFFFFFu, 0xE0C020u, 4));
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(c.onCable)) & 0xFFFFFFu, 0x303030u, 4))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(c.onCable));
        EXPECT_EQ(Pixel(frame, 320 + 8, DynamiteDrawRow(c.onCable)) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, 320, DynamiteDrawRow(c.handle) + 12) & 0xFFFFFFu, 0u);  // nothing below the handle
        // The body on the reel's origin, 10 high and 20 across (its front 10 nearer).
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(35.0f)) & 0xFFFFFFu, 0x806040u, 4));
        EXPECT_EQ(Pixel(frame, 320 + 70, DynamiteDrawRow(35.0f)) & 0xFFFFFFu,
                  0u);  // its front, 90 from the eye, ends 62 pixels aside
        FreeTask(reel);
    }
}

// The same with the models the data module holds (the sample tree's).
class DynamiteModelDrawTest : public DynamiteDrawTest {
protected:
    void SetUp() override {
        DynamiteDrawTest::SetUp();
        if (HasFatalFailure()) return;
        tree_ = std::make_unique<testtree::ResourceTree>();
        fixture::PeDataModuleBuilder b;
        fixture::AddDynamiteModels(b);
        fixture::AddReelModels(b);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        tree_.reset();
        DynamiteDrawTest::TearDown();
    }
    static uint32_t Rgb(const uint8_t* c) { return (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2]; }

    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(DynamiteModelDrawTest, TheLampModelsWhiteVerticesTakeTheBlinkOverTheChargeModel) {
    Task* t = Charge();
    struct Case {
        uint32_t frame;
        uint32_t lamp;
    } const cases[] = {{6, 0x202020u}, {12, 0xFFFFFFu}, {8, 0x797979u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        GlobalFrameCounter = c.frame;
        const std::vector<uint8_t> frame = Draw(t, &DisplayDynamite);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(6.0f)) & 0xFFFFFFu, c.lamp, 4))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(6.0f));
        EXPECT_TRUE(
            modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(0.0f)) & 0xFFFFFFu, Rgb(fixture::kDynamiteChargeRgb), 4))
            << std::hex << Pixel(frame, 320, DynamiteDrawRow(0.0f));
    }
}

TEST_F(DynamiteModelDrawTest, TheFlashModelTakesTheConstantColour) {
    Task* t = Charge();
    t->objectWork->character = 10;  // alpha 1, red 1, green and blue 0.5
    t->objectWork->action = 1;
    const std::vector<uint8_t> frame = Draw(t, &DisplayDynamiteSorted);
    const uint32_t p = Pixel(frame, 320, DynamiteDrawRow(-3.0f));
    EXPECT_GT(DynamiteRed(p), 230);
    EXPECT_NEAR(DynamiteGreen(p), 127, 8);
    EXPECT_NEAR(DynamiteBlue(p), 127, 8);
}

TEST_F(DynamiteModelDrawTest, TheCableModelStretchesToTheHandle) {
    // Scales (1, 1.5) starting low: the cable 50 + 8 long, the handle 61.5
    // below the reel at y 30; the model's 20 would end at y 10.
    Task* reel = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectUdReel, "UDREEL");
    reel->objectWork->pos = {0.0f, 30.0f, kDynamiteDrawDepth};
    reel->objectWork->ang = {1, 0, 0};
    reel->objectWork->scale = {1.0f, 1.5f, 0.0f};
    ExecTaskLevel(2);
    const std::vector<uint8_t> frame = Draw(reel, &DisplayUdReel);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(-20.0f)) & 0xFFFFFFu, Rgb(fixture::kReelCableRgb), 4))
        << std::hex << Pixel(frame, 320, DynamiteDrawRow(-20.0f));
    EXPECT_TRUE(
        modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(-31.5f)) & 0xFFFFFFu, Rgb(fixture::kReelHandleRgb), 4))
        << std::hex << Pixel(frame, 320, DynamiteDrawRow(-31.5f));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, DynamiteDrawRow(35.0f)) & 0xFFFFFFu, Rgb(fixture::kReelBodyRgb), 4));
    EXPECT_EQ(Pixel(frame, 320, DynamiteDrawRow(-36.0f)) & 0xFFFFFFu, 0u);  // below the handle
}

}  // namespace
