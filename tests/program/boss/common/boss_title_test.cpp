// The boss title caption (glyph timing, blanks, its sound by stage, the one
// caption rule, its scale, its end after the display time and its dismissal,
// read back from off-screen pixels), and the hint a boss leaves on a retry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "src/boss/common/boss_common.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/o_msger.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"
#include "tests/support/low_object.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr uint32_t kBossTitleBlack = 0xFF000000u;
constexpr uint32_t kGlyphColour = 0xFFFF8000u;
constexpr uint32_t kSubColour = 0xFF00A0FFu;
constexpr int32_t kGlyphTexture = 760;  // SolidTexlist number 60
constexpr int32_t kSubTexture = 761;

SeEntry g_rows[64];
const SeTable g_table{64, g_rows};

int ChannelsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

int Children(const Task* task) {
    int n = 0;
    const Task* c = task->child;
    if (c == nullptr) return 0;
    do {
        ++n;
        c = c->next;
    } while (c != nullptr && c != task->child);
    return n;
}

class BossTitleTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        glyphPicture_ = new screentest::SolidTexlist(kGlyphColour, 60);
        subPicture_ = new screentest::SolidTexlist(kSubColour, 61);
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        savedHud_ = HudVisible;
        HudVisible = 1;
        CurrentStage = 10;
        for (SeEntry& e : g_rows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTables_[0] = SoundEffectTables[0];
        savedTables_[1] = SoundEffectTables[8];
        SoundEffectTables[0] = &g_table;
        SoundEffectTables[8] = &g_table;
        savedReady_ = SoundReady;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};

        for (BossTitleGlyph& g : glyphs_) g = BossTitleGlyph{1, 20, 30, 7, 32, 32};
        glyphs_[0].texture = kGlyphTexture;
        glyphs_[2].texture = 0;  // a blank
        glyphs_[3].texture = kGlyphTexture;
        for (BossTitleGlyph& g : subGlyphs_) g = BossTitleGlyph{kSubTexture, 16, 16, 1, 16, 16};
        descriptor_ = BossTitleDescriptor{glyphs_.data(),        4,      0,      25,   nullptr, 0, 0, 0,
                                          glyphPicture_->list(), 320.0f, 240.0f, 2.0f, 0xFFFFFF};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        SoundEffectTables[0] = savedTables_[0];
        SoundEffectTables[8] = savedTables_[1];
        SoundReady = savedReady_;
        HudVisible = savedHud_;
        CurrentStage = 0;
        delete subPicture_;
        delete glyphPicture_;
        ScreenScene::TearDown();
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) ExecTaskLevel(3);
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        Display3TaskList(TaskLevelHeads[3]);
        return Frame();
    }
    void ExpectColour(const std::vector<uint8_t>& frame, int x, int y, uint32_t colour) {
        // Colour only: the frame's alpha holds what the blending wrote there.
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, colour, 8))
            << "at (" << x << ", " << y << "): " << std::hex << Pixel(frame, x, y) << " for " << colour;
    }

    // The descriptor's 32-bit references point below 4 GiB.
    lowtest::LowVector<BossTitleGlyph> glyphs_ = lowtest::LowVector<BossTitleGlyph>(4);
    lowtest::LowVector<BossTitleGlyph> subGlyphs_ = lowtest::LowVector<BossTitleGlyph>(2);
    BossTitleDescriptor descriptor_{};
    screentest::SolidTexlist* glyphPicture_ = nullptr;
    screentest::SolidTexlist* subPicture_ = nullptr;
    const SeTable* savedTables_[2] = {};
    uint8_t savedReady_ = 0;
    uint8_t savedHud_ = 0;
};

// Delay override 25: the first glyph after 25 + 20 frames, the others every 25;
// the blank (third) glyph makes neither a task nor a sound.
TEST_F(BossTitleTest, WithADelayOverrideOf25TheFirstGlyphShowsAtFrame45AndTheOthersEvery25) {
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(BossTitleTask, caption);
    std::vector<int> glyphFrames, soundFrames;
    int glyphs = 0, sounds = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        Steps(1);
        if (Children(caption) > glyphs) glyphFrames.push_back(frame);
        if (ChannelsPlaying(0x801E) > sounds) soundFrames.push_back(frame);
        glyphs = Children(caption);
        sounds = ChannelsPlaying(0x801E);
    }
    EXPECT_EQ(glyphFrames, (std::vector<int>{45, 70, 120}));
    EXPECT_EQ(soundFrames, (std::vector<int>{45, 70, 120}));
    // The copy: 1 became the previous number plus one.
    ASSERT_NE(BossTitleRecord(), nullptr);
    EXPECT_EQ(BossTitleRecord()->glyphs[1].texture, uint32_t(kGlyphTexture + 1));
    EXPECT_EQ(BossTitleRecord()->glyphs[3].delay, 25);
}

TEST_F(BossTitleTest, TheGlyphsOwnDelaysHoldWithFlag4) {
    descriptor_.flags = 4;
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    std::vector<int> glyphFrames;
    int glyphs = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        Steps(1);
        if (Children(caption) > glyphs) glyphFrames.push_back(frame);
        glyphs = Children(caption);
    }
    EXPECT_EQ(glyphFrames, (std::vector<int>{27, 34, 48}));  // 7 + 20, then every 7
}

TEST_F(BossTitleTest, TheGlyphSoundIs801EBelowStage60And2From60) {
    struct Row {
        int16_t stage;
        int32_t sound, other;
    };
    const Row rows[] = {{10, 0x801E, 2}, {59, 0x801E, 2}, {60, 2, 0x801E}, {64, 2, 0x801E}};
    for (const Row& row : rows) {
        for (SoundChannel& c : SoundChannels) c = SoundChannel{};
        CurrentStage = row.stage;
        ASSERT_NE(CreateBossTitle(nullptr, &descriptor_), nullptr);
        Steps(45);
        EXPECT_EQ(ChannelsPlaying(row.sound), 1) << "stage " << row.stage;
        EXPECT_EQ(ChannelsPlaying(row.other), 0) << "stage " << row.stage;
        FreeAllTasks();
        EXPECT_EQ(BossTitleTask, nullptr);
    }
}

TEST_F(BossTitleTest, ASecondCaptionOrAMissingTextureListGivesNull) {
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(CreateBossTitle(nullptr, &descriptor_), nullptr);
    EXPECT_EQ(BossTitleTask, caption);
    EXPECT_EQ(BossTitleTexlist, glyphPicture_->list());
    EXPECT_EQ(caption->next, caption) << "no second task on the level";
    FreeTask(caption);
    EXPECT_EQ(BossTitleTask, nullptr);
    EXPECT_EQ(BossTitleTexlist, nullptr);
    descriptor_.texlist = nullptr;
    EXPECT_EQ(CreateBossTitle(nullptr, &descriptor_), nullptr);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

// Flag 2 clear: scale 1.0 whatever the descriptor says; the strip of 4 x 20
// pixels is centred on 320 (from 280), the glyph 30 high standing on y = 240.
// Flag 2 set: scale 2.0, the strip 160 wide from 240, glyphs 40 x 60 from y 180.
TEST_F(BossTitleTest, WithFlag2ClearTheCaptionDrawsAtScaleOne) {
    ASSERT_NE(CreateBossTitle(nullptr, &descriptor_), nullptr);
    Steps(45);
    auto frame = Draw();
    ExpectColour(frame, 282, 212, kGlyphColour);
    ExpectColour(frame, 298, 238, kGlyphColour);
    ExpectColour(frame, 277, 225, kBossTitleBlack);
    ExpectColour(frame, 290, 207, kBossTitleBlack);
    ExpectColour(frame, 290, 243, kBossTitleBlack);
    ExpectColour(frame, 303, 225, kBossTitleBlack);  // the second glyph is not shown yet
    FreeAllTasks();

    descriptor_.flags = 2;
    ASSERT_NE(CreateBossTitle(nullptr, &descriptor_), nullptr);
    Steps(45);
    frame = Draw();
    ExpectColour(frame, 242, 182, kGlyphColour);
    ExpectColour(frame, 278, 238, kGlyphColour);
    ExpectColour(frame, 237, 210, kBossTitleBlack);
    ExpectColour(frame, 260, 177, kBossTitleBlack);
    ExpectColour(frame, 283, 210, kBossTitleBlack);
}

TEST_F(BossTitleTest, NothingIsDrawnWhileTheHudIsHiddenOrAMiniEventPlays) {
    ASSERT_NE(CreateBossTitle(nullptr, &descriptor_), nullptr);
    Steps(45);
    HudVisible = 0;
    ExpectColour(Draw(), 290, 225, kBossTitleBlack);
    HudVisible = 1;
    MiniEventActive = 1;
    ExpectColour(Draw(), 290, 225, kBossTitleBlack);
    Steps(100);
    MiniEventActive = 0;
    ExpectColour(Draw(), 290, 225, kGlyphColour);
    ExpectColour(Draw(), 310, 225, kBossTitleBlack);  // no glyph was shown during the mini event
}

TEST_F(BossTitleTest, WithFlag1And360FramesTheCaptionEndsWithItsGlyphs) {
    descriptor_.flags = 1;
    descriptor_.frames = 360;
    descriptor_.subGlyphs = subGlyphs_.data();
    descriptor_.subCount = 2;
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    Steps(359);
    EXPECT_EQ(caption->exec, &BossTitleExec);
    EXPECT_EQ(Children(caption), 4);  // three glyphs and the second strip
    ExpectColour(Draw(), 290, 225, kGlyphColour);
    // The second strip (32 wide from x = 304, 16 high under y = 240), fading
    // in by 0.003 a frame after its 60-frame wait.
    float alpha = 0.0f;
    for (int i = 0; i < 359 - 60; ++i) alpha += 0.003f;
    const int a = int(alpha * 255.0f);
    const uint32_t sub = 0xFF000000u | (((kSubColour >> 8) & 0xFF) * a / 255) << 8 | ((kSubColour & 0xFF) * a / 255);
    ExpectColour(Draw(), 306, 248, sub);
    Steps(1);
    EXPECT_EQ(caption->exec, &FreeTask);
    Steps(1);
    EXPECT_EQ(BossTitleTask, nullptr);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    const auto frame = Draw();
    ExpectColour(frame, 290, 225, kBossTitleBlack);
    ExpectColour(frame, 306, 248, kBossTitleBlack);
}

// A dismissal: alpha 1.0 falling by 0.05, the scale growing by 8 percent a
// frame; after 5 frames the scale is 1.08^5 and the alpha 0.75.
TEST_F(BossTitleTest, ADismissalEndsTheCaptionAfter20FramesWithGlyphsAndStripFollowing) {
    descriptor_.subGlyphs = subGlyphs_.data();
    descriptor_.subCount = 2;
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    Steps(45);
    EXPECT_EQ(IsBossTitleDismissing(), 0);
    DismissBossTitle();
    EXPECT_EQ(IsBossTitleDismissing(), 1);
    Steps(5);
    const float s = std::pow(1.08f, 5.0f);
    const float left = 320.0f - 80.0f * s / 2.0f;     // 261.2
    const float top = 240.0f - 30.0f * s;             // 195.9
    const float subLeft = 320.0f - 32.0f * s / 2.0f;  // 296.5
    auto scaled = [](uint32_t c, int alpha) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) out |= (((c >> shift) & 0xFF) * alpha / 255) << shift;
        return out;
    };
    const int alpha = 191;  // trunc(0.75 x 255)
    auto frame = Draw();
    ExpectColour(frame, int(left) + 2, int(top) + 2, scaled(kGlyphColour, alpha));
    ExpectColour(frame, int(left + 20.0f * s) - 2, int(top + 30.0f * s) - 2, scaled(kGlyphColour, alpha));
    ExpectColour(frame, int(left) - 2, int(top) + 10, kBossTitleBlack);
    ExpectColour(frame, int(subLeft) + 2, 242, scaled(kSubColour, alpha));
    ExpectColour(frame, int(subLeft + 32.0f * s) - 2, int(240.0f + 16.0f * s) - 2, scaled(kSubColour, alpha));
    Steps(14);
    EXPECT_EQ(caption->exec, &BossTitleExec) << "alive after 19 frames";
    Steps(1);
    EXPECT_EQ(caption->exec, &FreeTask) << "ended on the 20th frame";
    Steps(1);
    EXPECT_EQ(BossTitleTask, nullptr);
    EXPECT_EQ(IsBossTitleDismissing(), 0);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(BossTitleTest, TheHoldFlagAndTheFreezeStopTheCaption) {
    Task* caption = CreateBossTitle(nullptr, &descriptor_);
    ASSERT_NE(caption, nullptr);
    caption->objectWork->flags = kBossTitleHold;
    Steps(60);
    EXPECT_EQ(Children(caption), 0);
    caption->objectWork->flags = 0;
    ObjectFreezeFlag = 1;
    Steps(60);
    EXPECT_EQ(Children(caption), 0);
    ObjectFreezeFlag = 0;
    Steps(44);
    EXPECT_EQ(Children(caption), 0);
    Steps(1);
    EXPECT_EQ(Children(caption), 1);
}

class BossRetryHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 64;
        InitSound();
        SoundPauseFlag = 0;
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {10.0f, 50.0f, -30.0f};
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "boss");
        ASSERT_NE(boss_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ExitSound();
        RetryCount = 0;
        CurrentStage = 0;
    }
    Task* boss_ = nullptr;
};

TEST_F(BossRetryHintTest, AHintShowsFromTheFirstRetryWithTheLastHintRepeating) {
    RetryCount = 0;
    CreateBossRetryHint(3, 0, boss_);
    EXPECT_EQ(boss_->child, nullptr) << "no hint on the first attempt";
    struct Row {
        int16_t attempts;
        int32_t count;
        float message;
    };
    const Row rows[] = {{1, 3, 0.0f}, {2, 3, 1.0f}, {3, 3, 2.0f}, {4, 3, 2.0f}, {9, 3, 2.0f}, {4, 5, 3.0f}};
    for (const Row& row : rows) {
        RetryCount = row.attempts;
        CreateBossRetryHint(row.count, 0, boss_);
        Task* hint = boss_->child;
        ASSERT_NE(hint, nullptr) << "attempt count " << row.attempts;
        EXPECT_EQ(hint->exec, &MessengerExec) << "a messenger, set up";
        EXPECT_EQ(hint->objectWork->scale.x, row.message) << "attempt count " << row.attempts;
        EXPECT_EQ(hint->objectWork->pos.x, 10.0f);
        EXPECT_EQ(hint->objectWork->pos.z, -30.0f);
        EXPECT_NEAR(hint->objectWork->pos.y, 70.0f, 0.5f);
        FreeTask(hint);
    }
}

}  // namespace
