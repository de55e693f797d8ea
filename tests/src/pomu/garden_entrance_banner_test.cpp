// The entrance banner probed by pixel (the band's tint by the entrance menu,
// the small variant's two sprites, the pop offset) and the entrance lamp
// manager's texture run, driven by fixture tasks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/garden_entrance_banner.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/screen_scene.h"

namespace {

// Frames 0-5 of a white texture, 40 x 12 each, frame f's top 16 f rows below
// the sprite's y (64), so each frame has rows of its own.
constexpr int kEbFrames = 6;
constexpr float kEbWorkX = 100.0f;  // the sprites' x: 160
int FrameRow(int f) { return 64 + 16 * f + 6; }

class EntranceBannerDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        hooks.Install();
        white = new screentest::SolidTexlist(0xFFFFFFFFu, 20);
        for (int f = 0; f < kEbFrames; ++f)
            frames[f] = {40, 12, 0, int16_t(-16 * f), 0, 0, 255, 255, 0, int16_t(f == 5 ? 0x20 : 0)};
        AL_EntranceBanner = {white->list(), frames.data(), kEbFrames, nullptr, nullptr, 0};
        task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "banner");
        ASSERT_NE(task, nullptr);
        task->objectWork->pos.x = kEbWorkX;
        task->objectWork->ang.x = 0;
        task->objectWork->ang.y = 5;  // the closing frame
        task->objectWork->scale.y = 1.0f;
        task->objectWork->scale.z = 1.0f;
    }
    void TearDown() override {
        FreeAllTasks();
        hooks.Restore();
        AL_EntranceBanner = {};
        AL_EntranceMenuMode = 0;
        AL_EntranceMenuSelection = 0;
        delete white;
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw(int32_t full) {
        ClearFrame();
        AL_DrawEntranceBanner(task, full);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }

    sampletest::ObjectKernelHooks hooks;
    screentest::SolidTexlist* white = nullptr;
    std::array<VxSpriteFrame, kEbFrames> frames{};
    Task* task = nullptr;
};

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST_F(EntranceBannerDraw, TheBandTakesThePresetOfTheMenusModeAndSelection) {
    struct Case {
        int32_t mode;
        uint8_t selection;
        uint32_t band;
    };
    const Case cases[] = {
        {1, 3, Rgb(23, 171, 234)},  {0, 3, Rgb(239, 124, 112)}, {2, 5, Rgb(255, 95, 155)},  {1, 1, Rgb(190, 96, 255)},
        {2, 0, Rgb(239, 124, 112)}, {1, 6, Rgb(255, 255, 255)}, {3, 2, Rgb(255, 255, 255)}, {-1, 0, Rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << int(c.selection));
        AL_EntranceMenuMode = c.mode;
        AL_EntranceMenuSelection = c.selection;
        const std::vector<uint8_t> frame = Draw(1);
        // The band (frame 3) and the frame over it (frame 1) in the tint; the
        // plate (frame 0) and the closing frame white.
        EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(3)), c.band))
            << std::hex << At(frame, 180, FrameRow(3));
        EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(1)), c.band));
        EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(0)), 0xFFFFFFFFu));
        EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(5)), 0xFFFFFFFFu));
        // The small variant's frames are not drawn by the full one.
        EXPECT_EQ(Pixel(frame, 180, FrameRow(2)) & 0x00FFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, 180, FrameRow(4)) & 0x00FFFFFFu, 0u);
    }
}

TEST_F(EntranceBannerDraw, TheSmallVariantDrawsFrames2And4Only) {
    AL_EntranceMenuMode = 1;
    AL_EntranceMenuSelection = 3;
    const std::vector<uint8_t> frame = Draw(0);
    EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(2)), 0xFFFFFFFFu));
    EXPECT_TRUE(screentest::NearColor(At(frame, 180, FrameRow(4)), Rgb(23, 171, 234)));
    for (int f : {0, 1, 3, 5}) EXPECT_EQ(Pixel(frame, 180, FrameRow(f)) & 0x00FFFFFFu, 0u) << f;
}

TEST_F(EntranceBannerDraw, ThePopOffsetIs20AtScale075And0At1) {
    // The plate (frame 0) pops: at 0.75 it starts 20 to the right of x + 60
    // and is 30 wide; at 1.0 it starts at x + 60, 40 wide.
    task->objectWork->scale.y = 0.75f;
    std::vector<uint8_t> frame = Draw(1);
    EXPECT_EQ(Pixel(frame, 177, 68) & 0x00FFFFFFu, 0u);
    EXPECT_TRUE(screentest::NearColor(At(frame, 183, 68), 0xFFFFFFFFu));
    EXPECT_TRUE(screentest::NearColor(At(frame, 207, 68), 0xFFFFFFFFu));
    EXPECT_EQ(Pixel(frame, 213, 68) & 0x00FFFFFFu, 0u);
    EXPECT_FLOAT_EQ(AL_EntrancePopX(160.0f, 0.75f), 180.0f);
    task->objectWork->scale.y = 1.0f;
    frame = Draw(1);
    EXPECT_TRUE(screentest::NearColor(At(frame, 163, 68), 0xFFFFFFFFu));
    EXPECT_TRUE(screentest::NearColor(At(frame, 197, 68), 0xFFFFFFFFu));
    EXPECT_EQ(Pixel(frame, 157, 68) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 203, 68) & 0x00FFFFFFu, 0u);
    EXPECT_FLOAT_EQ(AL_EntrancePopX(160.0f, 1.0f), 160.0f);
    // The band does not pop: at 0.75 it still starts at x + 60.
    task->objectWork->scale.y = 0.75f;
    frame = Draw(1);
    EXPECT_TRUE(screentest::NearColor(At(frame, 163, FrameRow(3)), Rgb(239, 124, 112)));
}

struct EbLampModel {
    VxChunkModel model;
    int16_t slots[4];
};

TEST(EntranceLampManager, TheLampsRunThroughTextures16To31EverySecondFrame) {
    sampletest::ObjectKernelHooks hooks;
    hooks.Install();
    FreeAllTasks();
    lowtest::LowVector<uint16_t> words = lowtest::ToLow(std::vector<uint16_t>{8, 0x4005, 255});
    lowtest::LowObject<EbLampModel> lamp;
    lamp->model.plist = reinterpret_cast<int16_t*>(words.data());
    for (int16_t& s : lamp->slots) s = -1;
    AL_EntranceLamps.model = &lamp->model;
    Task* manager = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_EntranceLampManager, "ALO_EntranceLampManager");
    ASSERT_NE(manager, nullptr);
    ExecTaskLevel(2);
    EXPECT_EQ(manager->objectWork->action, 1);
    EXPECT_EQ(manager->objectWork->character, 16);
    EXPECT_EQ(words[1], 0x4005u);  // nothing set on the first frame
    for (int frame = 2; frame <= 70; ++frame) {
        ExecTaskLevel(2);
        // Every second frame one step: 17, 18, ..., 31, 16, 17, ...
        const int steps = frame / 2;
        const uint16_t expected = uint16_t(16 + steps % 16);
        EXPECT_EQ(manager->objectWork->character, expected) << frame;
        EXPECT_EQ(words[1], 0x4000u | expected) << frame;
    }
    EXPECT_EQ(lamp->slots[0], 5);
    EXPECT_EQ(lamp->slots[1], -1);
    AL_EntranceLamps = {};
    FreeAllTasks();
    hooks.Restore();
}

}  // namespace
