// The card layer: immediate and queued writes, the owned images of queued
// writes, their writing at shutdown, and the access indicator's timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win_time.h"
#include "port/app_shell.h"
#include "port/qtx_file.h"
#include "port/render/render_device.h"
#include "port/vx_state.h"
#include "src/frontend/card.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "support/host_file.h"
#include "support/resource_tree.h"
#include "tests/support/screen_scene.h"

namespace {

namespace fs = std::filesystem;
using testtree::ResourceTree;
using CardBytes = std::vector<uint8_t>;

CardBytes CardSlurp(const std::string& hostPath) { return testtree::ReadHostFile(hostPath); }

QTXSaveWriteStep g_failAt;
bool FailAtStep(QTXSaveWriteStep step) { return step == g_failAt; }

constexpr int64_t kMs = 1000000;  // nanoseconds

class CardTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetCardState();
        ResetSequenceState();
        TextLanguage = 1;
        fs::create_directories(tree.Root() + "/resource/gd_PC/SAVEDATA");
        QTX_FlushPathCache();
        win::SetTestClock(5000 * kMs);
    }
    void TearDown() override {
        QTX_SetSaveWriteProbe(nullptr);
        win::SetTestClock(-1);
        FreeAllTasks();
        ResetCardState();
        ResetSequenceState();
        SweepDeferredFree(1);
    }
    std::string Host(const char* name) const { return tree.Root() + "/resource/gd_PC/SAVEDATA/" + name; }
    static CardBytes Record(uint8_t fill) { return CardBytes(kSaveGameDataSize, fill); }
    // The record as it lies in a file on disk.
    CardBytes RecordIn(const char* name) const {
        CardBytes file = CardSlurp(Host(name));
        if (file.size() != kSaveFileSize) return {};
        return CardBytes(file.begin() + kSaveRecordOffset, file.begin() + kSaveRecordOffset + kSaveGameDataSize);
    }
    static void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            ExecAllTaskLevels();
            DisplayAllTasks();
        }
    }
    ResourceTree tree;
};

TEST_F(CardTest, AFailedWriteReportsItAndKeepsTheOldSave) {
    const char* path = "./resource/gd_PC/SAVEDATA/QELVINX__S01";
    const CardBytes old = Record(0x11);
    ASSERT_EQ(CardWriteSave(old.data(), path, 0), 0);
    const QTXSaveWriteStep steps[] = {QTXSaveWriteStep::Open, QTXSaveWriteStep::Write, QTXSaveWriteStep::Flush,
                                      QTXSaveWriteStep::Close, QTXSaveWriteStep::Rename};
    const CardBytes fresh = Record(0x22);
    for (QTXSaveWriteStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        SaveStatus = 0;
        g_failAt = step;
        QTX_SetSaveWriteProbe(FailAtStep);
        EXPECT_EQ(CardWriteSave(fresh.data(), path, 0), -1);
        QTX_SetSaveWriteProbe(nullptr);
        EXPECT_EQ(static_cast<uint8_t>(SaveStatus), 0xFF);
        EXPECT_EQ(RecordIn("QELVINX__S01"), old);
        int files = 0;
        for (const auto& e : fs::directory_iterator(tree.Root() + "/resource/gd_PC/SAVEDATA")) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
    CardBytes read(kSaveGameDataSize, 0);
    EXPECT_EQ(CardReadSave(0, path, read.data()), 0);
    EXPECT_EQ(read, old);
}

TEST_F(CardTest, AQueuedWriteLandsAfterItsTaskRanSixtyTwoTimes) {
    const CardBytes record = Record(0x42);
    ASSERT_EQ(CardWriteSaveWithTask(record.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0), 0);
    EXPECT_EQ(SaveStatus, 1);
    EXPECT_EQ(CardSlots[0].operation, 4);
    RunFrames(61);
    EXPECT_TRUE(RecordIn("QELVINX__S01").empty() || RecordIn("QELVINX__S01") != record);
    RunFrames(1);
    EXPECT_EQ(RecordIn("QELVINX__S01"), record);
    EXPECT_EQ(SaveStatus, 0);
    EXPECT_EQ(CardSlots[0].operation, 0);
    EXPECT_EQ(QueuedSaveCount(), 0u);
}

TEST_F(CardTest, TwoQueuedWritesTenFramesApartEachLandInTheirOwnFile) {
    const CardBytes first = Record(0x01), second = Record(0x02);
    ASSERT_EQ(CardWriteSaveWithTask(first.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0), 0);
    RunFrames(10);
    // A change of save number and a new write while the first one waits.
    SetSaveFileNumber(2);
    ASSERT_EQ(CardWriteSaveWithTask(second.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S02", 0), 0);
    RunFrames(80);
    EXPECT_EQ(RecordIn("QELVINX__S01"), first);
    EXPECT_EQ(RecordIn("QELVINX__S02"), second);
    SetSaveFileNumber(1);
}

TEST_F(CardTest, AWriteQueuedJustBeforeQuittingIsOnDisk) {
    const CardBytes record = Record(0x77);
    ASSERT_EQ(CardWriteSaveWithTask(record.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S03", 1), 0);
    RunFrames(10);
    FlushQueuedSaves();
    EXPECT_EQ(RecordIn("QELVINX__S03"), record);
    // Freeing the waiting task writes its save too.
    const CardBytes other = Record(0x78);
    ASSERT_EQ(CardWriteSaveWithTask(other.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S04", 1), 0);
    FreeAllTasks();
    EXPECT_EQ(RecordIn("QELVINX__S04"), other);
    EXPECT_EQ(QueuedSaveCount(), 0u);
}

TEST_F(CardTest, TheIndicatorShowsTheSavingTextForOneSecond) {
    ASSERT_NE(StartCardIndicator(), nullptr);
    const CardBytes record = Record(0x10);
    ASSERT_EQ(CardWriteSaveWithTask(record.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0), 0);
    RunFrames(2);
    const CardIndicatorDraw& draw = LastCardIndicatorDraw();
    ASSERT_NE(draw.text, nullptr);
    EXPECT_STREQ(draw.text, "Saving...");
    EXPECT_EQ(draw.right, 608.0f);
    EXPECT_EQ(draw.top, 48.0f);
    win::SetTestClock(5999 * kMs);
    RunFrames(1);
    EXPECT_EQ(SaveStatus, 1);
    EXPECT_NE(LastCardIndicatorDraw().text, nullptr);
    win::SetTestClock(6000 * kMs);
    RunFrames(1);
    EXPECT_EQ(SaveStatus, 0);
    EXPECT_EQ(LastCardIndicatorDraw().text, nullptr);
}

TEST_F(CardTest, AFailureCodeHidesTheIndicatorWhileAWriteWaits) {
    ASSERT_NE(StartCardIndicator(), nullptr);
    const CardBytes record = Record(0x10);
    ASSERT_EQ(CardWriteSaveWithTask(record.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0), 0);
    SaveStatus = static_cast<int8_t>(0xFF);
    RunFrames(3);
    EXPECT_EQ(LastCardIndicatorDraw().text, nullptr);
    EXPECT_EQ(LastCardIndicatorDraw().drawCount, 0u);
}

TEST_F(CardTest, SlotStatusAndResetAnswerAsTheWarningsExpect) {
    int32_t out[5] = {9, 9, 9, 9, 9};
    CardSlots[1].done = 3;
    CardSlots[1].total = 8;
    CardSlots[1].mounted = 1;
    LastCardResult = -4;
    EXPECT_EQ(CardGetSlotStatus(out, 1), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 8);
    EXPECT_EQ(out[4], 1);
    EXPECT_EQ(LastCardResult, 0);
    EXPECT_EQ(CardGetSlotStatus(out, 2), -1);
    EXPECT_EQ(CardGetSlotStatus(out, -1), -1);
    EXPECT_EQ(CardResetSlot(0), -1);
    EXPECT_EQ(CardSetSlotsReady(), 1);
    EXPECT_EQ(CardSetSlotsReady(), 0);
}

class CardIndicatorPictureTest : public screentest::ScreenScene {};

// The saving indicator draws "Saving..." as text: a copy in the backing colour
// with its right edge at x = 610 and top at y = 50, then the text in the text
// colour with its right edge at x = 608 and top at y = 48, both at 0.7 of the
// text's measured size (character spacing 3). The picture equals the one drawn
// from those values with a text surface of the same text; it holds glyphs, not
// a filled box, and nothing right of the backing's edge or above the text.
TEST_F(CardIndicatorPictureTest, TheSavingTextIsDrawnAtTheTopRightOverItsBacking) {
    ResourceTree tree;
    std::filesystem::create_directories(tree.Root() + "/resource/gd_PC/SAVEDATA");
    QTX_FlushPathCache();
    InstallAllocatorTable();
    FreeAllTasks();
    ResetCardState();
    TextLanguage = 1;
    ASSERT_NE(StartCardIndicator(), nullptr);
    const CardBytes record(kSaveGameDataSize, 0x10);
    ASSERT_EQ(CardWriteSaveWithTask(record.data(), "./resource/gd_PC/SAVEDATA/QELVINX__S01", 0), 0);
    ExecAllTaskLevels();
    ClearFrame();
    DisplayAllTasks();
    const auto shown = Frame();

    const uint32_t text = 0xFFB0B0FFu, backing = 0xFF204F60u;
    TextSurface* reference = CreateTextSurface("Saving...", 1, 3, -1);
    ASSERT_NE(reference, nullptr);
    uint16_t w = 0, h = 0;
    MeasureText("Saving...", reference, 1, &w, &h);
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 8);
    const float width = float(w) * 0.7f, height = float(h) * 0.7f;
    ClearFrame();
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 0);  // the text lies over its backing
    DrawTextSurface(reference, &backing, 610.0f - width, 50.0f, 0.7f, 0.7f);
    DrawTextSurface(reference, &text, 608.0f - width, 48.0f, 0.7f, 0.7f);
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 1);
    const auto expected = Frame();
    FreeTextSurface(reference);

    int differing = 0, textPixels = 0, backingPixels = 0;
    // The bounds of the text-coloured pixels and of everything drawn.
    int textLeft = 640, textRight = -1, textTop = 480, textBottom = -1;
    int inkLeft = 640, inkRight = -1, inkTop = 480, inkBottom = -1;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = Pixel(shown, x, y);
            if (!screentest::NearColor(p, Pixel(expected, x, y), 2)) ++differing;
            if (screentest::NearColor(p, text, 24)) {
                ++textPixels;
                textLeft = std::min(textLeft, x), textRight = std::max(textRight, x);
                textTop = std::min(textTop, y), textBottom = std::max(textBottom, y);
            }
            if (screentest::NearColor(p, backing, 24)) ++backingPixels;
            if (!screentest::NearColor(p, 0xFF000000u, 8)) {
                inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
            }
            if (x > 611 || y < 47 || y > 52 + int(height) || x < 606 - int(width)) {
                ASSERT_TRUE(screentest::NearColor(p, 0xFF000000u)) << x << "," << y << std::hex << " " << p;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(textPixels, 40);
    EXPECT_GT(backingPixels, 10);
    // The text ends at x = 608 and starts at y = 48 or below (the glyphs' own
    // margins); its backing reaches 2 further right and down.
    EXPECT_LE(textRight, 608);
    EXPECT_GE(textRight, 600);
    EXPECT_GE(textTop, 48);
    EXPECT_LE(textLeft, 610 - int(width) + 4);
    EXPECT_NEAR(inkRight - textRight, 2, 1);
    EXPECT_NEAR(inkBottom - textBottom, 2, 1);
    EXPECT_NEAR(inkLeft, textLeft, 1);
    EXPECT_NEAR(inkTop, textTop, 1);
    // Glyphs, not a box: most of the text's rectangle is neither colour.
    EXPECT_LT(textPixels + backingPixels, int(width * height * 0.6f));
    FreeAllTasks();
    ResetCardState();
    SweepDeferredFree(1);
}

}  // namespace
