// The boss power gauge: its wait, fill, drain and collapse frame by frame, its
// anchor on 4:3 and 16:9 windows, the freezes, and what it draws, read back
// from off-screen pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/low_memory.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr uint32_t kBossGaugeBlack = 0xFF000000u;
constexpr uint32_t kFrameColour = 0xFF00C000u;  // frame pieces (entries 1-5)
constexpr uint32_t kLabelColour = 0xFFC0C000u;  // label pieces (entries 6-10)
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// The gauge's twelve pictures as solid 4 x 4 textures: the fill white, so that
// its tint is what shows.
struct GaugePictures {
    uint32_t pixels[12][16];
    VxRawTexture raw[12];
    VxTexName names[12];
    VxTexlist list;
    VxTexlist saved;
    GaugePictures() {
        for (int i = 0; i < 12; ++i) {
            const uint32_t colour = i == 0 ? 0xFFFFFFFFu : i <= 5 ? kFrameColour : i <= 10 ? kLabelColour : 0xFFFF00FFu;
            for (uint32_t& p : pixels[i]) p = colour;
            raw[i] = VxRawTexture{pixels[i], 6, {0, 0}, 4, 4};
            names[i] = VxTexName{&raw[i], kVxTexAttrRaw, {}};
            names[i].globalIndex = 740 + i;
        }
        list = VxTexlist{names, 12};
        vxLoadTexlist(&list);
        saved = BossPowerGaugeTexlist;
        BossPowerGaugeTexlist = list;
    }
    ~GaugePictures() {
        BossPowerGaugeTexlist = saved;
        vxReleaseTexlist(&list);
    }
};

class BossGaugeTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        tables_ = new screentest::SolidTexlist(0xFF808080u, 39);  // sets the texture table up
        // List entries refer to the pictures' records: below 4 GiB.
        pictures_ = LowNew<GaugePictures>();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        ScreenWidth = ScreenHeight = 0.0f;
        LowDelete(pictures_);
        delete tables_;
        ScreenScene::TearDown();
    }
    Task* NewGauge(float health) {
        health_ = health;
        Task* gauge = CreateBossPowerGauge(nullptr, &health_);
        EXPECT_NE(gauge, nullptr);
        return gauge;
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) ExecTaskLevel(3);
    }
    // The gauge after its wait and fill: full and following the health.
    Task* FullGauge(float health) {
        Task* gauge = NewGauge(health);
        Steps(41 + 160);
        EXPECT_EQ(BossPowerGaugeState(gauge), 2);
        return gauge;
    }
    std::vector<uint8_t> Draw(Task* gauge) {
        ClearFrame();
        DisplayBossPowerGauge(gauge);
        return Frame();
    }
    void ExpectColour(const std::vector<uint8_t>& frame, int x, int y, uint32_t colour) {
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y), colour, 8))
            << "at (" << x << ", " << y << "): " << std::hex << Pixel(frame, x, y) << " for " << colour;
    }

    float health_ = 0.0f;
    screentest::SolidTexlist* tables_ = nullptr;
    GaugePictures* pictures_ = nullptr;
};

// Frames of a maximum of 4.0: 41 frames of wait, then 0.8 pixels a frame up to
// 32 x 4 = 128 pixels, reached on the 160th frame of the fill.
TEST_F(BossGaugeTest, AMaximumOfFourWaitsFortyOneFramesThenFillsTo128PixelsIn160Frames) {
    Task* gauge = NewGauge(4.0f);
    struct Row {
        int steps;
        int state;
        float length;
    };
    const Row rows[] = {{1, 0, 0.0f},    {40, 0, 0.0f},    {41, 1, 0.0f},    {42, 1, 0.8f},
                        {141, 1, 80.0f}, {200, 1, 127.2f}, {201, 2, 128.0f}, {260, 2, 128.0f}};
    int done = 0;
    for (const Row& row : rows) {
        Steps(row.steps - done);
        done = row.steps;
        EXPECT_EQ(BossPowerGaugeState(gauge), row.state) << "after " << row.steps << " frames";
        EXPECT_NEAR(BossPowerGaugeLength(gauge), row.length, 0.01f) << "after " << row.steps << " frames";
    }
}

// The frame of a maximum of 4.0 is 2 x 4 + 2 = 10 pieces of 16 pixels with its
// right end at X0 + 8 = 590: 160 pixels from x = 430; the label lies under it.
TEST_F(BossGaugeTest, TheFrameOfAMaximumOfFourIsTenPiecesWide) {
    Task* gauge = NewGauge(4.0f);
    const auto frame = Draw(gauge);
    ExpectColour(frame, 432, 45, kFrameColour);
    ExpectColour(frame, 500, 45, kFrameColour);  // no fill while waiting
    ExpectColour(frame, 588, 45, kFrameColour);
    ExpectColour(frame, 427, 45, kBossGaugeBlack);
    ExpectColour(frame, 593, 45, kBossGaugeBlack);
    // Label: five pieces from x = 510 to 590 at y 53 to 69.
    ExpectColour(frame, 512, 61, kLabelColour);
    ExpectColour(frame, 588, 61, kLabelColour);
    ExpectColour(frame, 505, 61, kBossGaugeBlack);
}

// The fill runs from X0 - 8 - length to X0 - 8 = 574, 10 pixels high around y 45.
TEST_F(BossGaugeTest, TheFullFillIsBlueAcross128Pixels) {
    Task* gauge = FullGauge(4.0f);
    const auto frame = Draw(gauge);
    ExpectColour(frame, 448, 45, kBlue);
    ExpectColour(frame, 510, 45, kBlue);
    ExpectColour(frame, 572, 45, kBlue);
    ExpectColour(frame, 443, 45, kFrameColour);  // the left cap
    ExpectColour(frame, 577, 45, kFrameColour);  // the right cap
    ExpectColour(frame, 510, 38, kFrameColour);  // above the fill
}

TEST_F(BossGaugeTest, AHitDrainsFrom128To96In80FramesAndASecondHitAimsAtItsTargetAtOnce) {
    Task* gauge = FullGauge(4.0f);
    health_ = 3.0f;
    Steps(79);
    EXPECT_NEAR(BossPowerGaugeLength(gauge), 96.4f, 0.01f);
    Steps(1);
    EXPECT_EQ(BossPowerGaugeLength(gauge), 96.0f);
    Steps(20);
    EXPECT_EQ(BossPowerGaugeLength(gauge), 96.0f) << "the bar rests on its target";

    Task* second = FullGauge(4.0f);
    health_ = 3.0f;
    Steps(40);
    EXPECT_NEAR(BossPowerGaugeLength(second), 112.0f, 0.01f);
    health_ = 2.0f;
    Steps(40);
    EXPECT_NEAR(BossPowerGaugeLength(second), 96.0f, 0.01f);
    Steps(1);
    EXPECT_NEAR(BossPowerGaugeLength(second), 95.6f, 0.01f) << "no rest at the first target";
    Steps(79);
    EXPECT_EQ(BossPowerGaugeLength(second), 64.0f);
    // A rising health is not shown.
    health_ = 4.0f;
    Steps(10);
    EXPECT_EQ(BossPowerGaugeLength(second), 64.0f);
}

TEST_F(BossGaugeTest, TheFillIsBlueWhileFillingAndRedAtOneUnitOrLessWhileFollowing) {
    struct Row {
        float health;
        int steps;  // from creation
        uint32_t colour;
    };
    // 41 + 20 frames: 16 pixels of a 4.0 bar while filling; a bar of 1.0 full at
    // 32 pixels (in single precision forty steps of 0.8 sum to 31.99999, so the
    // bar is full on the 41st); 1.5 full at 48 pixels.
    const Row rows[] = {{4.0f, 61, kBlue}, {1.0f, 41 + 41, kRed}, {1.5f, 41 + 61, kBlue}};
    for (const Row& row : rows) {
        Task* gauge = NewGauge(row.health);
        Steps(row.steps);
        const auto frame = Draw(gauge);
        ExpectColour(frame, 570, 45, row.colour);
        FreeTask(gauge);
    }
    Task* gauge = FullGauge(4.0f);
    health_ = 1.0f;
    Steps(239);
    EXPECT_NEAR(BossPowerGaugeLength(gauge), 32.4f, 0.01f);
    ExpectColour(Draw(gauge), 570, 45, kBlue);
    Steps(1);
    ExpectColour(Draw(gauge), 570, 45, kRed);
}

TEST_F(BossGaugeTest, WithTheHealthGoneTheFrameCollapsesByOnePointSixAFrameAndTheTaskEndsBelowTen) {
    Task* gauge = FullGauge(4.0f);
    health_ = 0.0f;
    Steps(320);  // 128 pixels at 0.4
    EXPECT_EQ(BossPowerGaugeState(gauge), 3);
    EXPECT_EQ(BossPowerGaugeLength(gauge), 128.0f);
    Steps(10);
    EXPECT_NEAR(BossPowerGaugeLength(gauge), 112.0f, 0.01f);
    // Frame length 112 + 32 = 144 from its right end at 590: left end at 446; no fill.
    auto frame = Draw(gauge);
    ExpectColour(frame, 448, 45, kFrameColour);
    ExpectColour(frame, 443, 45, kBossGaugeBlack);
    ExpectColour(frame, 570, 45, kFrameColour);
    // 128 - 1.6 x 72 = 12.8: the short frame, pieces 12.8 wide ending near 550.4.
    Steps(62);
    EXPECT_NEAR(BossPowerGaugeLength(gauge), 12.8f, 0.01f);
    frame = Draw(gauge);
    ExpectColour(frame, 553, 45, kFrameColour);
    ExpectColour(frame, 547, 45, kBossGaugeBlack);
    EXPECT_EQ(gauge->exec, &BossPowerGuageExec);
    Steps(1);  // 11.2
    EXPECT_EQ(gauge->exec, &BossPowerGuageExec);
    Steps(1);  // 9.6: below 10
    EXPECT_EQ(gauge->exec, &FreeTask);
    Steps(1);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(BossGaugeTest, TheAnchorFollowsTheWindowsShape) {
    struct Row {
        float width, height, x0;
    };
    const Row rows[] = {{640, 480, 582.0f},
                        {1024, 768, 582.0f},
                        {1280, 720, 582.0f + 292.0f / 3.0f},
                        {1920, 1080, 679.3333f},
                        {960, 480, 582.0f + 146.0f}};
    for (const Row& row : rows) {
        ScreenWidth = row.width;
        ScreenHeight = row.height;
        EXPECT_NEAR(BossPowerGaugeAnchorX(), row.x0, 0.01f) << row.width << " x " << row.height;
    }
}

TEST_F(BossGaugeTest, EitherFreezeHoldsTheGaugeAndTheMiniEventHidesIt) {
    Task* gauge = NewGauge(4.0f);
    Steps(51);
    const float length = BossPowerGaugeLength(gauge);
    EXPECT_NEAR(length, 8.0f, 0.01f);
    ObjectFreezeFlag = 1;
    Steps(30);
    EXPECT_EQ(BossPowerGaugeLength(gauge), length);
    ObjectFreezeFlag = 0;
    MiniEventActive = 1;
    Steps(30);
    EXPECT_EQ(BossPowerGaugeLength(gauge), length);
    auto frame = Draw(gauge);
    ExpectColour(frame, 588, 45, kBossGaugeBlack);
    ExpectColour(frame, 570, 45, kBossGaugeBlack);
    MiniEventActive = 0;
    Steps(1);
    EXPECT_NEAR(BossPowerGaugeLength(gauge), 8.8f, 0.01f) << "it goes on where it stopped";
    frame = Draw(gauge);
    ExpectColour(frame, 570, 45, kBlue);
}

TEST_F(BossGaugeTest, AGaugeOfABossIsItsChildAndNoHealthMakesNone) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "boss");
    ASSERT_NE(boss, nullptr);
    float health = 6.0f;
    Task* gauge = CreateBossPowerGauge(boss, &health);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(boss->child, gauge);
    EXPECT_EQ(CreateBossPowerGauge(nullptr, nullptr), nullptr);
    ExecTaskLevel(2);
    for (int i = 0; i < 40 + 240; ++i) ExecTaskLevel(2);
    EXPECT_EQ(BossPowerGaugeState(gauge), 2) << "6.0 fills in 240 frames";
    EXPECT_EQ(BossPowerGaugeLength(gauge), 192.0f);
}

}  // namespace
