// The ball, box and horse seen in off-screen frames: each garden draws its
// own ball, raised by 0.4 while the player carries it and turned by its roll
// orientation; the box's figure shows only while it is out; the horse stands
// 3 to the side of its position. A ball that rolls on the garden's ground
// turns its orientation; one lying still keeps it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_toy/al_box.h"
#include "src/pomu/al_toy/al_horse.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/sample_scene.h"

namespace {

class ToysDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
    }
    void TearDown() override {
        for (const void*& o : GardenBallModelOverride) o = nullptr;
        for (const void*& o : GardenBoxDataOverride) o = nullptr;
        for (const void*& o : GardenHorseDataOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(0);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    ObjectWork player_{};
};

uint32_t ToyChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
bool ToyReddish(uint32_t argb) {
    return ToyChannel(argb, 16) > 150 && ToyChannel(argb, 8) < 80 && ToyChannel(argb, 0) < 80;
}
bool ToyGreenish(uint32_t argb) {
    return ToyChannel(argb, 8) > 150 && ToyChannel(argb, 16) < 80 && ToyChannel(argb, 0) < 80;
}
bool ToyBluish(uint32_t argb) {
    return ToyChannel(argb, 0) > 150 && ToyChannel(argb, 16) < 80 && ToyChannel(argb, 8) < 80;
}

TEST_F(ToysDrawTest, EachGardenDrawsItsOwnBallRaisedWhileCarriedAndTurnedByItsRoll) {
    modeltest::ColourChunkSquare red(1.0f, 0xFF2020u), green(1.0f, 0x20FF20u), blue(1.0f, 0x2020FFu);
    GardenBallModelOverride[0] = &red.node;
    GardenBallModelOverride[1] = &green.node;
    GardenBallModelOverride[2] = &blue.node;
    const VxVector eye = {0.0f, 0.0f, 10.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Row {
        int32_t area;
        bool (*colour)(uint32_t);
    } rows[] = {{kAreaNeutralGarden, ToyReddish}, {kAreaHeroGarden, ToyGreenish}, {kAreaDarkGarden, ToyBluish}};
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* ball = ALO_CreateBall(&at, nullptr);
    ASSERT_NE(ball, nullptr);
    ball->exec(ball);            // the first exec
    ball->exec = EmptyFunction;  // then drawn as it lies
    for (const Row& row : rows) {
        SCOPED_TRACE(row.area);
        AL_CurrentArea = AL_NextArea = row.area;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        EXPECT_TRUE(row.colour(PixelOfWorldPoint(frame, eye, look, {0.0f, 0.0f, 0.0f})));
        // The square's lower edge lies at -1.
        EXPECT_TRUE(row.colour(PixelOfWorldPoint(frame, eye, look, {0.0f, -0.95f, 0.0f})));
        EXPECT_FALSE(row.colour(PixelOfWorldPoint(frame, eye, look, {0.0f, -1.05f, 0.0f})));
    }
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    // Carried: the lower edge at -0.6.
    ball->objectWork->flags |= kAlCarried;
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.0f, -0.55f, 0.0f})));
    EXPECT_FALSE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.0f, -0.65f, 0.0f})));
    ball->objectWork->flags &= uint16_t(~kAlCarried);
    // Turned an eighth of a turn about the view axis: the corner (0.9, 0.9)
    // of the square falls outside the diamond (|x| + |y| up to 1.41).
    frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.9f, 0.9f, 0.0f})));
    AlBallRoll* roll = AL_BallRollOf(ball);
    ASSERT_NE(roll, nullptr);
    const VxVector axis = {0.0f, 0.0f, 1.0f};
    vxIdentityMatrix(&roll->orientation);
    vxRotateAxis(&roll->orientation, &axis, 0x2000);
    frame = ShootFromTestCamera(eye, look);
    EXPECT_FALSE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.9f, 0.9f, 0.0f})));
    EXPECT_TRUE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.0f, 1.3f, 0.0f})));
}

TEST_F(ToysDrawTest, TheBoxsFigureShowsOnlyWhileItIsOut) {
    // The box far aside, so only the figure can be in view; the figure red.
    modeltest::ColourChunkSquare box(0.5f, 0xFFFFFFu, {500.0f, 0.0f, 0.0f});
    modeltest::ColourChunkSquare figure(0.5f, 0xFF2020u);
    GardenBoxDataOverride[kBoxDataModel] = &box.node;
    GardenBoxDataOverride[kBoxDataFigure] = &figure.node;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* t = ALO_CreateBox(&at);
    ASSERT_NE(t, nullptr);
    // Seen from the box's front: turned a quarter, then 3 along its z and a
    // half turn, the figure stands at (3, height, 0) facing +x.
    const VxVector eye = {13.0f, 0.0f, 0.0f}, look = {-1.0f, 0.0f, 0.0f};
    struct Row {
        float height;
        bool shown;
    } rows[] = {{0.0f, false}, {0.01f, false}, {4.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        t->objectWork->scale.y = row.height;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        EXPECT_EQ(ToyReddish(PixelOfWorldPoint(frame, eye, look, {3.0f, row.height, 0.0f})), row.shown);
    }
}

TEST_F(ToysDrawTest, TheHorseStandsThreeToTheSideOfItsPosition) {
    modeltest::ColourChunkSquare horse(0.5f, 0xFF2020u);
    GardenHorseDataOverride[kHorseDataModel] = &horse.node;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* t = ALO_CreateHorse(&at);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    t->objectWork->ang.y = 0;  // unturned: the model 3 along x, facing +z
    const VxVector eye = {0.0f, 0.0f, 12.0f}, look = {0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {3.0f, 0.0f, 0.0f})));
    EXPECT_FALSE(ToyReddish(PixelOfWorldPoint(frame, eye, look, {0.0f, 0.0f, 0.0f})));
}

}  // namespace
