// The ending's staff roll: its speed by story, its end 61 frames after the roll
// passed its length, the story moving on, the story pictures' cross-fade and the
// centring of a text line (the sample tree's tables: font 1 glyphs 10 units
// wide, a schedule of pictures 0, 1, 0 from frames 0, 400, 800).
#include <gtest/gtest.h>

#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"
#include "src/frontend/staff_roll.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"

namespace {

class StaffRollTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        QTX_FlushPathCache();
        InstallAllocatorTable();
        FreeAllTasks();
        LoadDataModule();
        InitSound();
        StoryStep = 0;
        MiniEventPending = 0;
    }
    void TearDown() override {
        EndingFree();
        FreeAllTasks();
        ExitSound();
        StoryNumber = 0;
    }
};

TEST_F(StaffRollTest, TheRollScrollsAtTheSpeedOfItsStory) {
    for (const auto& [story, speed] : {std::pair{1, 2.3004f}, std::pair{2, 2.1709f}, std::pair{7, 2.1709f}}) {
        SCOPED_TRACE(story);
        StoryNumber = uint8_t(story);
        EndingInit();
        EXPECT_EQ(StaffRollKind, story == 1 ? 1 : 2);
        float want = RollOffset;
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(EndingExec(), 0);
            want -= speed;
        }
        EXPECT_EQ(RollOffset, want);
        EndingFree();
    }
}

TEST_F(StaffRollTest, TheRollEnds61FramesAfterPassingItsLengthAndTheStoryGoesOn) {
    StoryNumber = 1;
    EndingInit();
    // Near the end: the first frame whose offset + 21960 lies below -200.
    RollOffset = -22150.0f;
    float offset = RollOffset;
    int below = -1;
    for (int f = 0; below < 0; ++f) {
        offset -= 2.3004f;
        if (offset + 21960.0f < -200.0f) below = f;
    }
    int end = -1;
    for (int f = 0; f < 200 && end < 0; ++f) {
        const int32_t r = EndingExec();
        if (r != 0) {
            EXPECT_EQ(r, 1);
            end = f;
        }
    }
    // The end count passes 60 in the 61st frame below the limit; the mode ends
    // in that frame.
    EXPECT_EQ(end, below + 60);
    EXPECT_EQ(StaffRollActive, 0);
    EXPECT_EQ(StoryStep, 1);
    EXPECT_EQ(MiniEventPending, 1);
}

TEST_F(StaffRollTest, TheStoryPicturesCrossFadeBySchedule) {
    StoryNumber = 1;
    EndingInit();
    ASSERT_EQ(PictureIndex, 0);
    for (int f = 1; f <= 70; ++f) EndingExec();
    EXPECT_EQ(PictureAlpha, 1.0f);  // 60 steps of 1/60 from 0
    for (int f = 71; f <= 440; ++f) EndingExec();
    EXPECT_EQ(PictureIndex, 0);  // fading out since frame 401
    EXPECT_GT(PictureAlpha, 0.0f);
    for (int f = 441; f <= 470; ++f) EndingExec();
    EXPECT_EQ(PictureIndex, 1);
}

TEST(StaffRollGlyphs, ALineIsCentredOnX440AndUnknownCharactersAdvance12) {
    EnterSampleGameDir();
    QTX_FlushPathCache();
    InstallAllocatorTable();
    LoadDataModule();
    LoadStaffRoll(1);
    float xs[16];
    int32_t cells[16];
    // "Ab" in font 1: two glyphs of 10 + 2: 24 units from 428.
    ASSERT_EQ(StaffRollGlyphPositions("Ab", 1, xs, cells, 16), 2);
    EXPECT_EQ(xs[0], 428.0f);
    EXPECT_EQ(xs[1], 440.0f);
    EXPECT_EQ(cells[0], 0);   // 'A' is glyph 0
    EXPECT_EQ(cells[1], 27);  // 'b' is glyph 27
    // "A 4": the blank has no glyph (12 units); '4' exists only in font 1.
    ASSERT_EQ(StaffRollGlyphPositions("A 4", 1, xs, cells, 16), 3);
    EXPECT_EQ(xs[0], 422.0f);
    EXPECT_EQ(cells[1], -1);
    EXPECT_EQ(xs[2], 446.0f);
    EXPECT_EQ(cells[2], 56);
    ASSERT_EQ(StaffRollGlyphPositions("A4", 2, xs, cells, 16), 2);
    EXPECT_EQ(cells[0], 57);  // font 2's 'A'
    EXPECT_EQ(cells[1], -1);
    EXPECT_EQ(xs[0], 440.0f - 22.0f / 2.0f);  // 8 + 2, then 12
    FreeStaffRoll();
}

}  // namespace
