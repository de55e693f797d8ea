// The emblem screen: its timing, the counter's change and sound, and the digit
// layout of the counter.
#include <gtest/gtest.h>

#include <vector>

#include "src/camera/camera.h"
#include "src/frontend/emblem_get.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

class EmblemGetTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        InitSound();
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeAllTasks();
        ExitSound();
        SaveGameData[kEmblemCountByte] = 0;
        ShownEmblemCount = 0;
    }
    static constexpr size_t kEmblemCountByte = 14;
};

TEST_F(EmblemGetTest, WithNoNewEmblemTheDisplayEndsOnItsFirstRun) {
    SaveGameData[kEmblemCountByte] = 4;
    ShownEmblemCount = 4;
    EmblemGetInit();
    EXPECT_EQ(EmblemGetExec(), 1);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 0);
    EmblemGetFree();
}

TEST_F(EmblemGetTest, ANewEmblemSoundsAtFrame180AndTheDisplayEndsAt420) {
    SaveGameData[kEmblemCountByte] = 1;
    ShownEmblemCount = 0;
    EmblemGetInit();
    int soundFrame = -1, endFrame = -1;
    std::vector<int32_t> shown;
    for (int step = 0; step < 1000; ++step) {
        const int32_t frame = EmblemGetFrame;
        const int32_t r = EmblemGetExec();
        shown.push_back(EmblemShownNumber());
        if (soundFrame < 0 && SoundCallCount("PlaySoundEffect") > 0) soundFrame = frame;
        if (r != 0) {
            EXPECT_EQ(r, 1);
            endFrame = frame;
            break;
        }
    }
    EXPECT_EQ(soundFrame, 180);
    EXPECT_EQ(endFrame, 420);
    // The display after step k draws frame k + 1: the new number from frame 180.
    EXPECT_EQ(shown[178], 0);
    EXPECT_EQ(shown[179], 1);
    EmblemGetFree();
    EXPECT_EQ(ShownEmblemCount, 1);
    EXPECT_EQ(EmblemGetTask, nullptr);
}

TEST_F(EmblemGetTest, TheCameraOfTheFinishedSessionIsFreedAndTheNextSessionMakesALiveOne) {
    SaveGameData[kEmblemCountByte] = 4;
    ShownEmblemCount = 4;
    // What the screen itself keeps afterwards (its sound task), without a camera.
    EmblemGetInit();
    EmblemGetFree();
    SweepDeferredFree(1);  // blocks of freed tasks are released at the sweep
    const size_t screenOnly = GameBlocksHeld();
    StartCamera(1);
    ASSERT_NE(CameraTask, nullptr);
    ASSERT_GT(GameBlocksHeld(), screenOnly);
    EmblemGetInit();  // empties the task lists for the screen
    EXPECT_EQ(CameraTask, nullptr);
    EmblemGetFree();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), screenOnly);
    // The next session's camera is a task of level 0's list again.
    StartCamera(1);
    ASSERT_NE(CameraTask, nullptr);
    bool listed = false;
    if (Task* head = TaskLevelHeads[0]) {
        Task* t = head;
        do {
            listed = listed || t == CameraTask;
            t = t->next;
        } while (t != head && t != nullptr);
    }
    EXPECT_TRUE(listed);
    FreeCamera();
}

TEST(EmblemDigitsTest, CountsAreLaidOutInOneToThreeDigits) {
    struct Case {
        int32_t count;
        std::vector<int32_t> xs;
    } const cases[] = {{7, {295}}, {0, {295}}, {42, {270, 320}}, {180, {250, 294, 338}}};
    for (const Case& c : cases) {
        int32_t xs[3] = {};
        const int32_t n = EmblemDigitPositions(c.count, xs);
        EXPECT_EQ(std::vector<int32_t>(xs, xs + n), c.xs) << c.count;
    }
}

}  // namespace
