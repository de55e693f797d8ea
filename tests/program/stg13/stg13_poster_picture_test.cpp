// Stage 13's posters, trees and jump ramp over the sample tree's stage data,
// drawn off-screen: a poster's scale Z picks its texture (a negative value
// never reads before the list), the see-through poster waits for the sorted
// pass and blends over what lies behind it, a tinted poster takes its grey,
// a tree's crown faces each view's camera in split screen; the ramp is solid
// ground that remembers player 0's use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/kernel/screen_viewport.h"
#include "src/object/set.h"
#include "src/kernel/stage_session.h"
#include "src/stg13/ramp_poster_tree.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13_poster.h"

namespace {

struct Stg13PosterPictureRgb {
    int r, g, b;
};

Stg13PosterPictureRgb ColourOf(uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// `top` of alpha a over `under`, channel by channel.
Stg13PosterPictureRgb Over(uint32_t top, Stg13PosterPictureRgb under) {
    const double a = double(top >> 24) / 255.0;
    const Stg13PosterPictureRgb t = ColourOf(top);
    return {int(std::lround(a * t.r + (1 - a) * under.r)), int(std::lround(a * t.g + (1 - a) * under.g)),
            int(std::lround(a * t.b + (1 - a) * under.b))};
}

bool Near(Stg13PosterPictureRgb a, Stg13PosterPictureRgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class Stg13PosterPictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        Stg13TakeFurnitureData();
        ASSERT_NE(Stg13Furniture.posters, nullptr);
        ASSERT_NE(Stg13Furniture.tree, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stg13ForgetFurnitureData();
        ActiveViewportCount = 1;
        CurrentViewportIndex = 0;
        LandViewCameras[0] = {};
        LandViewCameras[1] = {};
        PlayerWorks[0] = savedPlayers_[0];
        PlayerWorks[1] = savedPlayers_[1];
        SampleTreeScene::TearDown();
    }

    // A placed object as the placement manager makes it: its task at level 2
    // with an ObjectWork, a slot that keeps it loaded, then its load run once.
    Task* Place(TaskCallback load, const VxVector& at, int32_t angleY, const VxVector& scale, int32_t angleZ = 0) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placed");
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return nullptr;
        SetObjectSlot& slot = slots_[used_++];
        slot = {};
        slot.flags = kSetSlotLoaded | kSetSlotKeepLoaded;
        slot.task = task;
        task->setEntry = &slot;
        task->objectWork->pos = at;
        task->objectWork->ang = {0, angleY, angleZ};
        task->objectWork->scale = scale;
        task->exec(task);
        return task;
    }

    // The pixel of a point seen from (0, 0, 300) looking down -z.
    static void ScreenOf(float x, float y, float z, int* px, int* py) {
        ProjectWorldPoint({0, 0, 300}, {0, 0, -1}, {x, y, z}, px, py);
    }

    Stg13PosterPictureRgb PixelRgb(const std::vector<uint8_t>& frame, int x, int y) const {
        return ColourOf(Pixel(frame, x, y));
    }

    SetObjectSlot slots_[16] = {};
    int used_ = 0;
    PlayerWork* savedPlayers_[2] = {PlayerWorks[0], PlayerWorks[1]};
};

TEST(Stg13PosterRules, ScaleZPicksTheTextureWithANonNegativeRemainder) {
    // Integer part toward zero, then the remainder in 0..choices-1.
    const struct {
        float scaleZ;
        int32_t ten;
        int32_t stage14;
    } cases[] = {
        {18.7f, 8, 0}, {3.0f, 3, 1},   {9.99f, 9, 1},  {10.0f, 0, 0}, {0.0f, 0, 0},
        {-4.3f, 6, 0}, {-10.0f, 0, 0}, {-13.0f, 7, 1}, {-0.9f, 0, 0}, {125.5f, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleZ);
        EXPECT_EQ(PosterTextureIndex(c.scaleZ, 10), c.ten);
        EXPECT_EQ(Stg14PosterTextureIndex(c.scaleZ), c.stage14);
    }
}

TEST(Stg13PosterRules, TheRampsCollisionClassFollowsItsRadiusPlusFive) {
    const struct {
        float radius;
        uint32_t bits;
    } cases[] = {
        {196.0f, 0x1u},       {195.0f, 0x20000001u}, {96.0f, 0x20000001u}, {95.0f, 0x40000001u},
        {26.0f, 0x40000001u}, {25.0f, 0x60000001u},  {0.0f, 0x60000001u},
    };
    for (const auto& c : cases) EXPECT_EQ(JumpRampCollisionClass(c.radius), c.bits) << c.radius;
}

// Texture 8 (scale Z 18.7) is drawn in the sorted pass, blended: placed in
// front of an opaque poster of texture 3 and made first, it still shows that
// poster through it; texture 3 beside it is opaque; a negative scale Z
// (-4.3) shows texture 6.
TEST_F(Stg13PosterPictureTest, TheSeeThroughPosterBlendsInTheSortedPassAndTheOthersAreOpaque) {
    Task* front = Place(&ObjectPoster, {0, 0, 0}, 0, {20, 20, 18.7f});
    Task* back = Place(&ObjectPoster, {0, 0, -50}, 0, {45, 45, 3.0f});
    Task* negative = Place(&ObjectPoster, {90, 0, 0}, 0, {15, 15, -4.3f});
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(negative, nullptr);
    const std::vector<uint8_t> frame = ShootFromTestCamera({0, 0, 300}, {0, 0, -1});
    sampletest::DumpPicturesWhenAsked("KORVALE_STG13_POSTER_PICTURE", {&frame});

    const Stg13PosterPictureRgb three = ColourOf(fixture::kStage13PosterColours[3]);
    int x = 0, y = 0;
    ScreenOf(0, 0, 0, &x, &y);
    const Stg13PosterPictureRgb centre = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(centre, Over(fixture::kStage13PosterColours[8], three)))
        << centre.r << "," << centre.g << "," << centre.b;
    // Beside the see-through poster, the opaque one behind it as it is.
    ScreenOf(0, 30, -50, &x, &y);
    const Stg13PosterPictureRgb behind = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(behind, three)) << behind.r << "," << behind.g << "," << behind.b;
    ScreenOf(90, 0, 0, &x, &y);
    const Stg13PosterPictureRgb six = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(six, ColourOf(fixture::kStage13PosterColours[6]))) << six.r << "," << six.g << "," << six.b;
    // Outside every poster: the cleared frame.
    ScreenOf(0, 70, -50, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), {0, 0, 0}));
}

// A "POSTERM" takes its grey from angle Z's low byte: grey 0 is black over
// the bright poster behind it, grey 0x80 halves its texture's colour; the
// high bits of angle Z do not count.
TEST_F(Stg13PosterPictureTest, ATintedPosterTakesItsGrey) {
    Place(&ObjectPoster, {0, 0, -50}, 0, {80, 45, 0.0f});
    Place(&ObjectPosterTinted, {-40, 0, 0}, 0, {20, 20, 4.0f}, 0x1200);
    Place(&ObjectPosterTinted, {40, 0, 0}, 0, {20, 20, 4.0f}, 0x0380);
    const std::vector<uint8_t> frame = ShootFromTestCamera({0, 0, 300}, {0, 0, -1});
    int x = 0, y = 0;
    ScreenOf(-40, 0, 0, &x, &y);
    const Stg13PosterPictureRgb black = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(black, {0, 0, 0})) << black.r << "," << black.g << "," << black.b;
    ScreenOf(40, 0, 0, &x, &y);
    const Stg13PosterPictureRgb four = ColourOf(fixture::kStage13PosterColours[4]);
    const Stg13PosterPictureRgb half = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(half, {four.r * 128 / 255, four.g * 128 / 255, four.b * 128 / 255}, 5))
        << half.r << "," << half.g << "," << half.b;
    ScreenOf(0, 30, -50, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), ColourOf(fixture::kStage13PosterColours[0])));
}

// A "POSTERM" of texture 8 is drawn in the third pass, blended: made before
// the opaque poster behind it, it still shows that poster through it. A
// "POSTER3" takes the first texture of its own list and its angle Z: turned
// by 45 degrees its square stands on a corner.
TEST_F(Stg13PosterPictureTest, TheTintedSeeThroughPosterAndTheTurnedPoster) {
    Place(&ObjectPosterTinted, {-40, 0, 0}, 0, {15, 15, 8.0f}, 0xFF);
    Place(&ObjectPoster3, {40, 0, 0}, 0, {20, 20, 5.0f}, 0x2000);
    Place(&ObjectPoster, {-40, 0, -50}, 0, {40, 40, 0.0f});
    const std::vector<uint8_t> frame = ShootFromTestCamera({0, 0, 300}, {0, 0, -1});
    int x = 0, y = 0;
    ScreenOf(-40, 0, 0, &x, &y);
    const Stg13PosterPictureRgb blended = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(blended, Over(fixture::kStage13PosterColours[8], ColourOf(fixture::kStage13PosterColours[0]))))
        << blended.r << "," << blended.g << "," << blended.b;
    const Stg13PosterPictureRgb own = ColourOf(fixture::kStage13Poster3Colour);
    // On a corner: 28 units above the centre is inside, (18, 18) off it is not.
    ScreenOf(40, 25, 0, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), own));
    ScreenOf(40, 0, 0, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), own));
    ScreenOf(58, 18, 0, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), {0, 0, 0}));
}

// Crown-coloured pixels in the columns [x0, x1).
int CrownPixels(const std::vector<uint8_t>& frame, int x0, int x1) {
    const Stg13PosterPictureRgb crown{fixture::kStage13CrownColour[0], fixture::kStage13CrownColour[1],
                                      fixture::kStage13CrownColour[2]};
    int n = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(ColourOf(rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y))), crown, 6)) ++n;
    return n;
}

// Split screen: one tree, both views seen from an eye 45 degrees round from
// +z (its camera Y angle 0x2000). The view whose camera has that angle sees
// the crown face on; the other view's camera, at -45 degrees, turns its crown
// to itself, so that view sees the same crown edge on. Swapping the two
// cameras' angles swaps the pictures.
TEST_F(Stg13PosterPictureTest, ATreesCrownFacesEachViewsCameraInSplitScreen) {
    Task* tree = Place(&ObjectTreeNoCollision, {0, 0, 0}, 0x1000, {0, 0, 0});
    ASSERT_NE(tree, nullptr);
    const float d = 300.0f, s = std::sqrt(0.5f);
    const float crownY = fixture::kStage13CrownHeight + kStg13TreeLift;
    const VxVector eye{d * s, crownY, d * s};
    const VxVector look{-s, 0.0f, -s};
    ActiveViewportCount = 2;
    auto shoot = [&](int32_t yaw0, int32_t yaw1) {
        // The whole screen cleared, then the two halves drawn.
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
        ClearFrame();
        PlaceTestCamera(eye, look);
        LandViewCameras[0] = {eye, {0, yaw0, 0}};
        LandViewCameras[1] = {eye, {0, yaw1, 0}};
        DisplayAllTasksSplit();
        return Frame();
    };
    const std::vector<uint8_t> first = shoot(0x2000, -0x2000);
    const std::vector<uint8_t> second = shoot(-0x2000, 0x2000);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG13_CROWN_PICTURE", {&first, &second});
    const int faceLeft = CrownPixels(first, 0, 320), edgeRight = CrownPixels(first, 320, 640);
    const int edgeLeft = CrownPixels(second, 0, 320), faceRight = CrownPixels(second, 320, 640);
    // Face on, the 60-unit square 300 away covers well over 400 pixels in a
    // half view; edge on it is a sliver.
    EXPECT_GT(faceLeft, 400);
    EXPECT_GT(faceRight, 400);
    EXPECT_LT(edgeRight * 5, faceLeft);
    EXPECT_LT(edgeLeft * 5, faceRight);
}

// The ramp: solid ground (its node in the dynamic list), kind 24; player 1
// standing on it changes nothing, player 0 standing on it and leaving it
// makes it used, remembered in its slot; the destructor takes its node out.
TEST_F(Stg13PosterPictureTest, TheRampRemembersPlayerZerosUseAndLeavesTheGroundWhenFreed) {
    static PlayerWork players[2];
    players[0] = {};
    players[1] = {};
    PlayerWorks[0] = &players[0];
    PlayerWorks[1] = &players[1];
    const int16_t dynamicBefore = LandDynamicCount;
    Task* ramp = Place(&ObjectJumpRamp, {500, 0, 100}, 0x4000, {0, 0, 0});
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->objectWork->kind, kJumpRampKind);
    EXPECT_EQ(ramp->exec, &ObjectJumpRampExec);
    ASSERT_EQ(LandDynamicCount, dynamicBefore + 1);
    const DynamicCollisionEntry& entry = LandDynamicList[LandDynamicCount - 1];
    EXPECT_EQ(entry.owner, ramp);
    // The slope model's radius is 45 (30, 30 and 15 half sizes): 50 with the
    // five added, above 30 and not above 100.
    EXPECT_EQ(entry.attributes, 0x40000001u);
    EXPECT_FLOAT_EQ(entry.object->pos[0], 500.0f);
    EXPECT_EQ(entry.object->ang[1], 0x4000);

    const struct {
        Task* under0;
        Task* under1;
        uint8_t action;
        uint8_t saved;
    } steps[] = {
        {nullptr, ramp, kJumpRampUnused, 0},  // player 1 on it: no change
        {nullptr, nullptr, kJumpRampUnused, 0}, {ramp, nullptr, kJumpRampStoodOn, 0}, {ramp, ramp, kJumpRampStoodOn, 0},
        {nullptr, nullptr, kJumpRampUsed, 1},   {ramp, nullptr, kJumpRampUsed, 1},  // it stays used
    };
    for (const auto& s : steps) {
        players[0].objectUnder = s.under0;
        players[1].objectUnder = s.under1;
        ramp->exec(ramp);
        EXPECT_EQ(ramp->objectWork->action, s.action);
        EXPECT_EQ(ramp->setEntry->savedByte, s.saved);
    }
    FreeTask(ramp);
    EXPECT_EQ(LandDynamicCount, dynamicBefore);
}

// The ramp drawn at its placement: seen from the front and above, its slope's
// middle shows the ramp's colour, and the draw leaves the draw-control word
// as it found it.
TEST_F(Stg13PosterPictureTest, TheRampDrawsAtItsPlacement) {
    Place(&ObjectJumpRamp, {30, 0, 0}, 0, {0, 0, 0});
    const uint32_t flagsBefore = VxDrawFlags;
    const VxVector eye{-150.0f, 80.0f, 0.0f};
    const VxVector look{1.0f, -0.5f, 0.0f};
    const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_EQ(VxDrawFlags, flagsBefore);
    const Stg13PosterPictureRgb ramp{fixture::kStage13RampColour[0], fixture::kStage13RampColour[1],
                                     fixture::kStage13RampColour[2]};
    int x = 0, y = 0;
    // The slope's middle: half its height above the placement.
    ProjectWorldPoint(eye, look, {30.0f, fixture::kStage13RampHeight / 2, 0.0f}, &x, &y);
    const Stg13PosterPictureRgb middle = PixelRgb(frame, x, y);
    EXPECT_TRUE(Near(middle, ramp, 40)) << middle.r << "," << middle.g << "," << middle.b;
    // Beside it (60 units across the road): nothing.
    ProjectWorldPoint(eye, look, {30.0f, 0.0f, 60.0f}, &x, &y);
    EXPECT_TRUE(Near(PixelRgb(frame, x, y), {0, 0, 0}));
}

// Stage 14's poster (here over stage 13's list): scale Z's integer part & 1
// picks the texture, -3 and 9 the second, 8 the first.
TEST_F(Stg13PosterPictureTest, StageFourteensPosterTakesOneOfTwoTextures) {
    Stg14Furniture.posters = Stg13Furniture.posters;  // borrowed: nothing loaded for stage 14
    Place(&ObjectPoster14, {-60, 0, 0}, 0, {15, 15, -3.0f});
    Place(&ObjectPoster14, {0, 0, 0}, 0, {15, 15, 9.5f});
    Place(&ObjectPoster14, {60, 0, 0}, 0, {15, 15, 8.0f});
    const std::vector<uint8_t> frame = ShootFromTestCamera({0, 0, 300}, {0, 0, -1});
    Stg14Furniture = {};
    const float xs[3] = {-60, 0, 60};
    const int textures[3] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        ScreenOf(xs[i], 0, 0, &x, &y);
        const Stg13PosterPictureRgb c = PixelRgb(frame, x, y);
        EXPECT_TRUE(Near(c, ColourOf(fixture::kStage13PosterColours[textures[i]])))
            << i << ": " << c.r << "," << c.g << "," << c.b;
    }
}

class Stg13PosterStageTest : public sampletest::SampleTreeScene {};

// The sample stage played: from behind the hero's start along the road (+x),
// the posters of texture 3 and the see-through one on the road's left and the
// first tree's crown on its right are in the picture.
TEST_F(Stg13PosterStageTest, TheSampleStageShowsItsPostersAndATreeFromTheStart) {
    ASSERT_TRUE(StartStageDemo("stg13", 13, 0, 0));
    for (int step = 0; step < 2; ++step) {
        stagetest::StageFrame();
    }
    const VxVector eye{-80.0f, 40.0f, 0.0f};
    const VxVector look{1.0f, -0.02f, 0.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    // The test camera, its Y angle as the camera gives it (looking along +x).
    ClearFrame();
    SetScreenViewport(&FullScreenViewportRecord);
    ApplyScreenViewport(0);
    PlaceTestCamera(eye, look);
    LandViewCameras[0].ang = {0, -0x4000, 0};
    DisplayAllTasks();
    const std::vector<uint8_t> frame = Frame();
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG13_POSTER_STAGE_PICTURE", {&frame});
    auto at = [&](const VxVector& p) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, p, &x, &y);
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << x << "," << y;
        return ColourOf(Pixel(frame, std::clamp(x, 0, 639), std::clamp(y, 0, 479)));
    };
    // Allowing for some of the stage's violet fog: texture 3's blue, the
    // see-through yellow over the brown wall (red and green well above blue),
    // the crown's yellow-green.
    const fixture::Stage13PosterPlacement* p = fixture::kStage13PosterPlacements;
    const Stg13PosterPictureRgb blue = at({p[0].x, p[0].y, p[0].z});
    EXPECT_TRUE(blue.b > 150 && blue.b > blue.r + 80 && blue.b > blue.g + 80)
        << blue.r << "," << blue.g << "," << blue.b;
    const Stg13PosterPictureRgb yellow = at({p[1].x, p[1].y, p[1].z});
    EXPECT_TRUE(yellow.r > yellow.b + 60 && yellow.g > yellow.b + 60) << yellow.r << "," << yellow.g << "," << yellow.b;
    const Stg13PosterPictureRgb crown = at({p[3].x, p[3].y + fixture::kStage13CrownHeight + kStg13TreeLift, p[3].z});
    EXPECT_TRUE(crown.g > 150 && crown.g > crown.b + 100 && crown.r > crown.b + 60)
        << crown.r << "," << crown.g << "," << crown.b;
}

}  // namespace
