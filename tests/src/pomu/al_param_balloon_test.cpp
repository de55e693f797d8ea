// The parameter balloon on fixture creatures: the side it opens on, its
// states, one balloon at a time, the bars' animation toward a changed record
// (ticks, level-ups, the jingle and its lock), the points' count, the side
// rule, and its picture probed in off-screen frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "src/kernel/task.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/garden_menu_textures.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

// The scene's camera looks down -z from the origin with a 60-degree field of
// view: at z = -50 a creature at x = 20 stands at screen x 542, at -20 at 98,
// at -40 off the left edge.
class ParamBalloonTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        textures = std::make_unique<menutest::MenuTextures>();
        hooks.Install();
        FreeAllTasks();
        ResetSoundCallRecord();
        AL_CurrentArea = kAreaNone;
    }
    void TearDown() override {
        FreeAllTasks();
        AL_CurrentArea = kAreaNone;
        hooks.Restore();
        textures.reset();
        ScreenScene::TearDown();
    }
    std::unique_ptr<pomutest::Creature> MakeCreatureAt(float x) {
        auto c = pomutest::MakeCreature();
        c->work.object.pos = {x, 0.0f, -50.0f};
        for (int i = 0; i < 5; ++i) {
            c->data.statLevel[i] = uint8_t(i + 1);
            c->data.statPoints[i] = uint16_t(100 * (i + 1));
            c->data.statProgress[i] = uint8_t(10 * i);
        }
        return c;
    }
    static ParamBalloon* Current() { return AL_ParamBalloonOf(AL_ParamBalloonTask); }
    static void Frame1() { ExecTaskLevel(3); }
    // Runs the current balloon until it is shown.
    static void RunToShown() {
        for (int i = 0; i < 40 && Current() != nullptr && Current()->state != kBalloonShown; ++i) Frame1();
        ASSERT_NE(Current(), nullptr);
        ASSERT_EQ(Current()->state, kBalloonShown);
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }
    sampletest::ObjectKernelHooks hooks;
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};   // the texture table the lists load into
    std::unique_ptr<menutest::MenuTextures> textures;  // made once the device runs
};

TEST_F(ParamBalloonTest, ItOpensOnTheSideAwayFromTheCreatureWithTheRecordsRows) {
    struct Case {
        float x;
        int32_t side;
        float balloonX;
    };
    for (const Case c : {Case{20.0f, 0, 120.0f}, Case{-20.0f, 1, 520.0f}}) {
        SCOPED_TRACE(c.x);
        auto creature = MakeCreatureAt(c.x);
        creature->data.statProgress[2] = 45;
        AL_OpenParamBalloon(&creature->task);
        Task* task = AL_ParamBalloonTask;
        ASSERT_NE(task, nullptr);
        EXPECT_STREQ(task->name, "ParamFukidasiExecutor");
        EXPECT_EQ(TaskLevelHeads[3], task);
        const ParamBalloon* b = Current();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->side, c.side);
        EXPECT_EQ(b->x, c.balloonX);
        EXPECT_EQ(b->targetX, c.balloonX);
        EXPECT_EQ(b->y, 216.0f);
        EXPECT_EQ(b->creature, &creature->task);
        EXPECT_EQ(b->rows[2].shownLevel, 3);
        EXPECT_EQ(b->rows[2].shownPoints, 300);
        EXPECT_EQ(b->rows[2].shownSegments, 5);  // (45 + 5) / 10
        EXPECT_EQ(b->rows[4].shownSegments, 4);  // (40 + 5) / 10
        // Five frames open it, ten fade it in.
        for (int i = 0; i < 4; ++i) Frame1();
        EXPECT_EQ(b->state, kBalloonOpening);
        Frame1();
        EXPECT_EQ(b->state, kBalloonFadingIn);
        EXPECT_EQ(b->openStep, 5);
        for (int i = 0; i < 9; ++i) Frame1();
        EXPECT_EQ(b->state, kBalloonFadingIn);
        Frame1();
        EXPECT_EQ(b->state, kBalloonShown);
        EXPECT_EQ(b->alpha, 1.0f);
        FreeAllTasks();
        EXPECT_EQ(AL_ParamBalloonTask, nullptr);  // the destructor forgets it
    }
}

TEST_F(ParamBalloonTest, InAGardenItStartsOnTheLeftAndNowhereElse) {
    auto creature = MakeCreatureAt(-20.0f);  // would open on the right
    for (int32_t area : {kAreaNeutralGarden, kAreaHeroGarden, kAreaDarkGarden}) {
        SCOPED_TRACE(area);
        AL_CurrentArea = area;
        AL_OpenParamBalloonInGarden(&creature->task);
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Current()->side, 0);
        EXPECT_EQ(Current()->x, 120.0f);
        EXPECT_EQ(Current()->targetX, 120.0f);
        FreeAllTasks();
    }
    for (int32_t area : {kAreaLobby, kAreaRace, kAreaNone}) {
        SCOPED_TRACE(area);
        AL_CurrentArea = area;
        AL_OpenParamBalloonInGarden(&creature->task);
        EXPECT_EQ(AL_ParamBalloonTask, nullptr);
        EXPECT_EQ(TaskLevelHeads[3], nullptr);
    }
}

TEST_F(ParamBalloonTest, ASecondBalloonClosesTheFirst) {
    auto first = MakeCreatureAt(20.0f), second = MakeCreatureAt(-20.0f);
    AL_OpenParamBalloon(&first->task);
    Task* a = AL_ParamBalloonTask;
    RunToShown();
    AL_OpenParamBalloon(&second->task);
    Task* b = AL_ParamBalloonTask;
    ASSERT_NE(b, a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AL_ParamBalloonOf(b)->creature, &second->task);
    EXPECT_EQ(AL_ParamBalloonOf(a)->state, kBalloonFadingOut);
    // Closing the first creature's balloon now does nothing to the second.
    AL_CloseParamBalloon(&first->task);
    EXPECT_EQ(AL_ParamBalloonTask, b);
    // The old one fades (ten frames), folds (five), ends and is freed.
    int frames = 0;
    bool aLives = true;
    while (aLives && frames < 40) {
        Frame1();
        ++frames;
        aLives = false;
        for (Task* t = TaskLevelHeads[3]; t != nullptr; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
            if (t == a) aLives = true;
    }
    // About ten frames of fading, five of folding, one to end and one to free.
    EXPECT_FALSE(aLives);
    EXPECT_GE(frames, 16);
    EXPECT_LE(frames, 19);
    EXPECT_EQ(AL_ParamBalloonTask, b);
    // Closing with null closes whichever is current.
    AL_CloseParamBalloon(nullptr);
    EXPECT_EQ(AL_ParamBalloonTask, nullptr);
    EXPECT_EQ(AL_ParamBalloonOf(b)->state, kBalloonFadingOut);
}

// Frames (counted from the frame the balloon notices a change) on which the
// tick sounds.
std::vector<int> BalloonTickFrames(int frames) {
    std::vector<int> ticks;
    for (int f = 1; f <= frames; ++f) {
        const int before = SoundCallCount("PlaySoundEffect");
        ExecTaskLevel(3);
        if (SoundCallCount("PlaySoundEffect") != before) ticks.push_back(f);
    }
    return ticks;
}

TEST_F(ParamBalloonTest, ProgressFrom45To75TicksThreeTimesTwentyFramesApartAfterSixty) {
    auto creature = MakeCreatureAt(20.0f);
    creature->data.statProgress[1] = 45;
    AL_OpenParamBalloon(&creature->task);
    RunToShown();
    EXPECT_EQ(BalloonTickFrames(100), std::vector<int>{});  // nothing changed
    creature->data.statProgress[1] = 75;
    Frame1();  // noticed
    EXPECT_EQ(Current()->growthActive, 1);
    EXPECT_EQ(BalloonTickFrames(200), (std::vector<int>{60, 80, 100}));
    EXPECT_EQ(Current()->rows[1].shownSegments, 8);
    EXPECT_EQ(Current()->growthActive, 0);
    // Downward the bar empties the same way.
    creature->data.statProgress[1] = 55;
    Frame1();
    EXPECT_EQ(BalloonTickFrames(200), (std::vector<int>{60, 80}));
    EXPECT_EQ(Current()->rows[1].shownSegments, 6);
}

TEST_F(ParamBalloonTest, ALevelUpWithinTheJinglesLockShowsTheBadgeButPlaysNone) {
    auto creature = MakeCreatureAt(20.0f);
    creature->data.statLevel[0] = 4;
    creature->data.statProgress[0] = 95;  // 10 segments
    creature->data.statLevel[1] = 4;
    creature->data.statProgress[1] = 85;  // 9
    creature->data.statLevel[2] = 4;
    creature->data.statProgress[2] = 0;
    AL_OpenParamBalloon(&creature->task);
    RunToShown();
    ResetSoundCallRecord();
    // Both rows reach level 5: row 0 on the first step, row 1 on the second.
    creature->data.statLevel[0] = creature->data.statLevel[1] = 5;
    creature->data.statProgress[0] = creature->data.statProgress[1] = 0;
    Frame1();
    for (int i = 0; i < 60; ++i) Frame1();
    EXPECT_EQ(Current()->rows[0].shownLevel, 5);
    EXPECT_EQ(Current()->rows[0].rise, 1);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 1);
    EXPECT_EQ(Current()->jingleLock, 240);
    for (int i = 0; i < 20; ++i) Frame1();
    EXPECT_EQ(Current()->rows[1].shownLevel, 5);
    EXPECT_EQ(Current()->rows[1].rise, 1);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 1);
    // The badge of row 1 (rise 1) stands at (left + 231, r + 5) in yellow.
    const std::vector<uint8_t> frame = [&] {
        ClearFrame();
        AL_ParamBalloonDisplay(AL_ParamBalloonTask);
        return Frame();
    }();
    const uint32_t badge = menutest::Tinted(fixture::MenuBalloonColour(kBalloonPictureBadge), 0xFFFFFF00u);
    // left = 120 - 72 = 48; row 1's r = 216 - 96 + 40 = 160: badge 279 to 367, 165 to 181.
    EXPECT_TRUE(menutest::Near(At(frame, 323, 173), badge)) << std::hex << At(frame, 323, 173);
    EXPECT_TRUE(menutest::Near(At(frame, 365, 166), badge));
    // Once the lock has run out a level-up plays the jingle again.
    for (int i = 0; i < 240; ++i) Frame1();
    EXPECT_EQ(Current()->jingleLock, 0);
    creature->data.statLevel[2] = 5;
    Frame1();
    for (int i = 0; i < 60 + 20 * 10; ++i) Frame1();
    EXPECT_EQ(Current()->rows[2].shownLevel, 5);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 2);
}

TEST_F(ParamBalloonTest, PointsRiseEveryEighthFrameAfterALevelUpAndDropEveryFrame) {
    auto creature = MakeCreatureAt(20.0f);
    creature->data.statProgress[0] = 95;
    creature->data.statPoints[0] = 100;
    AL_OpenParamBalloon(&creature->task);
    RunToShown();
    // The record drops: one point a frame.
    creature->data.statPoints[0] = 90;
    for (int i = 1; i <= 10; ++i) {
        Frame1();
        EXPECT_EQ(Current()->rows[0].shownPoints, 100 - i);
    }
    Frame1();
    EXPECT_EQ(Current()->rows[0].shownPoints, 90);
    // A level-up with 250 points to gain: the difference is kept, the points
    // climb one every eighth frame of the rise.
    creature->data.statPoints[0] = 340;
    creature->data.statLevel[0] = 2;
    creature->data.statProgress[0] = 0;
    Frame1();
    for (int i = 0; i < 60; ++i) Frame1();
    ASSERT_EQ(Current()->rows[0].rise, 1);
    EXPECT_EQ(Current()->rows[0].pointsDifference, 250);
    for (int i = 0; i < 63; ++i) Frame1();  // rise 64: eight points
    EXPECT_EQ(Current()->rows[0].rise, 64);
    EXPECT_EQ(Current()->rows[0].shownPoints, 98);
    // "+N" shows two digits: a difference of 250 draws as +99 (rise 61 to 120,
    // beside the badge's place at x 279: the plus at 267, the digits at 279 and 291).
    Current()->rows[0].rise = 61;
    ClearFrame();
    AL_ParamBalloonDisplay(AL_ParamBalloonTask);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t nine = menutest::Tinted(fixture::MenuDigitColour(9), 0xFFFFFF00u);
    EXPECT_TRUE(menutest::Near(At(frame, 285, 132), nine)) << std::hex << At(frame, 285, 132);
    EXPECT_TRUE(menutest::Near(At(frame, 297, 132), nine));
    EXPECT_TRUE(menutest::Near(At(frame, 273, 132), menutest::Tinted(fixture::MenuDigitColour(10), 0xFFFFFF00u)));
}

TEST_F(ParamBalloonTest, AHeldBalloonStays181FramesThenFades) {
    auto creature = MakeCreatureAt(20.0f), other = MakeCreatureAt(20.0f);
    AL_OpenParamBalloon(&creature->task);
    RunToShown();
    AL_HoldParamBalloon(&other->task);  // not its balloon
    EXPECT_EQ(Current()->state, kBalloonShown);
    AL_HoldParamBalloon(&creature->task);
    ParamBalloon* b = Current();
    EXPECT_EQ(b->state, kBalloonTimedClose);
    for (int i = 0; i < 181; ++i) Frame1();
    EXPECT_EQ(b->state, kBalloonTimedClose);
    EXPECT_EQ(AL_ParamBalloonTask != nullptr, true);
    Frame1();
    EXPECT_EQ(b->state, kBalloonFadingOut);
    EXPECT_EQ(AL_ParamBalloonTask, nullptr);
}

TEST_F(ParamBalloonTest, ACreatureUnderTheBalloonPushesItAsideAfterAHundredFrames) {
    auto creature = MakeCreatureAt(20.0f);
    AL_OpenParamBalloon(&creature->task);
    RunToShown();
    ParamBalloon* b = Current();
    ASSERT_EQ(b->side, 0);
    creature->work.object.pos.x = -20.0f;  // under the left balloon
    int frames = 0;
    while (b->side == 0 && frames < 300) {
        Frame1();
        ++frames;
    }
    EXPECT_EQ(frames, 100);  // the timer counted one frame while fading in
    EXPECT_EQ(b->targetX, 520.0f);
    EXPECT_NEAR(b->x, 120.0f + 400.0f * 0.04f, 1e-3f);
    Frame1();
    EXPECT_NEAR(b->x, 136.0f + 384.0f * 0.04f, 1e-3f);
    // Off the screen: it fades once the timer passes 100 again.
    creature->work.object.pos.x = -40.0f;
    frames = 0;
    while (b->state == kBalloonShown && frames < 300) {
        Frame1();
        ++frames;
    }
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(b->state, kBalloonFadingOut);
    EXPECT_EQ(AL_ParamBalloonTask, nullptr);
}

TEST_F(ParamBalloonTest, TheBalloonDrawsItsFrameRowsAndName) {
    auto creature = MakeCreatureAt(20.0f);
    creature->data.statLevel[0] = 3;
    creature->data.statPoints[0] = 1234;
    const uint8_t name[8] = {33, 34, 0};
    std::memcpy(creature->data.name, name, sizeof name);
    AL_OpenParamBalloon(&creature->task);
    // State 0 draws nothing.
    ClearFrame();
    AL_ParamBalloonDisplay(AL_ParamBalloonTask);
    EXPECT_EQ(Pixel(Frame(), 72, 130) & 0xFFFFFFu, 0u);
    RunToShown();
    ClearFrame();
    AL_ParamBalloonDisplay(AL_ParamBalloonTask);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t white = 0xFFFFFFFFu, yellow = 0xFFFFFF00u, frameTint = 0x66FFFFFFu;
    // The labels of rows 0 and 3 at (left, r): left 48, r 120 and 240.
    EXPECT_TRUE(menutest::Near(At(frame, 72, 130), fixture::MenuBalloonColour(kBalloonPictureLabel0)))
        << std::hex << At(frame, 72, 130);
    EXPECT_TRUE(menutest::Near(At(frame, 72, 250), fixture::MenuBalloonColour(kBalloonPictureLabel0 + 3)));
    // Row 0: the level label and "03" in yellow below the label.
    EXPECT_TRUE(
        menutest::Near(At(frame, 60, 147), menutest::Tinted(fixture::MenuBalloonColour(kBalloonPictureLevel), yellow)));
    EXPECT_TRUE(menutest::Near(At(frame, 78, 147), menutest::Tinted(fixture::MenuDigitColour(0), yellow)));
    EXPECT_TRUE(menutest::Near(At(frame, 90, 147), menutest::Tinted(fixture::MenuDigitColour(3), yellow)));
    // The points 1234 from (left + 86, r + 5).
    EXPECT_TRUE(menutest::Near(At(frame, 140, 132), menutest::Tinted(fixture::MenuDigitColour(1), white)));
    EXPECT_TRUE(menutest::Near(At(frame, 182, 132), menutest::Tinted(fixture::MenuDigitColour(4), white)));
    // The frame at alpha 0.4: its top alone above the middle pieces, a middle
    // piece beside the rows, the bottom below them.
    EXPECT_TRUE(menutest::Near(At(frame, 195, 112),
                               menutest::Tinted(fixture::MenuBalloonColour(kBalloonPictureTop), frameTint)))
        << std::hex << At(frame, 195, 112);
    EXPECT_TRUE(menutest::Near(At(frame, 195, 215),
                               menutest::Tinted(fixture::MenuBalloonColour(kBalloonPictureMiddle), frameTint)));
    EXPECT_TRUE(menutest::Near(At(frame, 120, 322),
                               menutest::Tinted(fixture::MenuBalloonColour(kBalloonPictureBottom), frameTint)));
    EXPECT_EQ(Pixel(frame, 30, 215) & 0xFFFFFFu, 0u);  // left of the frame
    // The name in 21 x 21 cells at (left, y - 124), cyan.
    EXPECT_TRUE(menutest::Near(At(frame, 58, 102), menutest::Tinted(fixture::MenuGlyphColour(32), 0xFF00FFFFu)))
        << std::hex << At(frame, 58, 102);
    EXPECT_TRUE(menutest::Near(At(frame, 78, 102), menutest::Tinted(fixture::MenuGlyphColour(33), 0xFF00FFFFu)));
    EXPECT_EQ(AL_SpriteColor, 0xFFFFFFFFu);  // opaque white again
}

}  // namespace
