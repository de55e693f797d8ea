// Stage 18's fish schools with a stand-in player 0 and a camera eye set by
// the test: a school of 0 makes no fish array and never unloads; a fish
// within 30 of the player flees straight away at exactly 0.7 (turned boxes
// too), one just beyond does not; every fish runs within L + 105 of the
// camera, none from L + 400, a linear share between (and only the first
// ones move); in one-player play the second viewport is never the viewer;
// the kinds come 4/9, 4/9, 1/9; and, by pixels, each active fish drawn with
// its kind's model, the others not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/stg18/fish.h"
#include "src/object/set.h"
#include "src/stg18/stg18_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class Stg18FishTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg18DataOverride) o = nullptr;
        saved_[0] = CameraStates[0];
        saved_[1] = CameraStates[1];
        savedTwo_ = TwoPlayerMode;
        TwoPlayerMode = 0;
        CameraStates[0] = &camera_[0];
        CameraStates[1] = nullptr;
    }
    void TearDown() override {
        CameraStates[0] = saved_[0];
        CameraStates[1] = saved_[1];
        TwoPlayerMode = savedTwo_;
        for (auto& o : Stg18DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // The camera eye and player 0 at a point.
    void ViewFrom(VxVector eye) {
        camera_[0].eye = eye;
        SetPlayer(5, 0, eye);
    }
    Task* School(VxVector centre, int count, VxVector half, int32_t angleY = 0) {
        Task* t = Place(&ObjectFish, centre, {0, angleY, count}, kTaskWorkObject | kTaskWorkUser);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = half;
        Step();  // the load
        return t;
    }
    CameraState camera_[2]{};
    CameraState* saved_[2] = {};
    uint8_t savedTwo_ = 0;
};

TEST_F(Stg18FishTest, ASchoolOfNoFishMakesNoArrayAndNeverUnloads) {
    ViewFrom({0.0f, 0.0f, 0.0f});
    for (int z : {0, 0x100, 0x7F00}) {
        SCOPED_TRACE(z);
        ResetWorld();
        CameraStates[0] = &camera_[0];
        ViewFrom({0.0f, 0.0f, 0.0f});
        Task* t = School({10000.0f, 0.0f, 0.0f}, z, {20.0f, 20.0f, 20.0f});
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 20; ++i) Step();
        EXPECT_TRUE(TaskAlive(t));
        EXPECT_EQ(t->exec, &ObjectFish);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(FishSchoolOf(t), nullptr);
    }
    // A school of fish that far away goes at its load.
    ResetWorld();
    CameraStates[0] = &camera_[0];
    ViewFrom({0.0f, 0.0f, 0.0f});
    Task* t = School({10000.0f, 0.0f, 0.0f}, 5, {20.0f, 20.0f, 20.0f});
    Step();
    EXPECT_FALSE(TaskAlive(t));
}

TEST_F(Stg18FishTest, AFishWithin30FleesAtExactly07) {
    struct Case {
        int32_t angleY;
        VxVector playerFromFish;  // world offset of the player from the fish
        bool flees;
    };
    const Case cases[] = {
        {0, {29.9f, 0.0f, 0.0f}, true},        {0, {0.0f, -10.0f, 5.0f}, true},     {0, {0.3f, 0.2f, -0.1f}, true},
        {0x4000, {-20.0f, 3.0f, 12.0f}, true}, {0x2345, {0.0f, 0.0f, 29.5f}, true}, {0, {30.1f, 0.0f, 0.0f}, false},
        {0x4000, {0.0f, 0.0f, -30.5f}, false},
    };
    const VxVector centre = {100.0f, -50.0f, 200.0f};
    const VxVector local = {5.0f, 2.0f, -3.0f};  // the fish in the box's frame
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angleY << " " << c.playerFromFish.x << "," << c.playerFromFish.y << ","
                                        << c.playerFromFish.z);
        ResetWorld();
        CameraStates[0] = &camera_[0];
        // The box's turn as the display draws it (about y, x' = x c + z s).
        const float s = std::sin(float(c.angleY) * 3.14159265f / 32768.0f),
                    co = std::cos(float(c.angleY) * 3.14159265f / 32768.0f);
        const VxVector fishWorld = {centre.x + co * local.x + s * local.z, centre.y + local.y,
                                    centre.z - s * local.x + co * local.z};
        const VxVector player = VecAdd(fishWorld, c.playerFromFish);
        ViewFrom(player);
        Task* t = School(centre, 1, {60.0f, 60.0f, 60.0f}, c.angleY);
        ASSERT_NE(FishEntriesOf(t), nullptr);
        FishEntry& f = FishEntriesOf(t)[0];
        f.position = local;
        f.velocity = {0.05f, 0.0f, 0.05f};
        f.timer = 0;
        f.kind = 1;
        t->objectWork->spare = 0;  // the phase: a steering frame
        Step();
        const VxVector v = f.velocity;
        if (c.flees) {
            EXPECT_NEAR(Length(v), 0.7f, 1e-6f);
            // Straight away from the player, in the world, from where the fish
            // got to this frame (it moved by its old velocity first).
            const VxVector moved = {local.x + 0.05f, local.y, local.z + 0.05f};
            const VxVector movedWorld = {centre.x + co * moved.x + s * moved.z, centre.y + moved.y,
                                         centre.z - s * moved.x + co * moved.z};
            const VxVector away = VecSub(movedWorld, player);
            const float d = Length(away);
            const VxVector vw = {co * v.x + s * v.z, v.y, -s * v.x + co * v.z};
            EXPECT_NEAR(vw.x, away.x / d * 0.7f, 1e-3f);
            EXPECT_NEAR(vw.y, away.y / d * 0.7f, 1e-3f);
            EXPECT_NEAR(vw.z, away.z / d * 0.7f, 1e-3f);
        } else {
            EXPECT_LT(Length(v), 0.2f);
        }
    }
}

TEST_F(Stg18FishTest, AllFishRunWithinLPlus105AndNoneFromLPlus400) {
    const float L = 40.0f;
    const VxVector centre = {-300.0f, -40.0f, 500.0f};
    struct Case {
        float d;
        int32_t active;
    };
    // Between the two, count x (L + 400 - d) / 295, truncated.
    const Case cases[] = {{0.0f, 20},      {L + 104.9f, 20}, {L + 105.0f, 20}, {L + 252.5f, 10},
                          {L + 300.0f, 6}, {L + 399.0f, 0},  {L + 400.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        ResetWorld();
        CameraStates[0] = &camera_[0];
        ViewFrom({centre.x + c.d, centre.y, centre.z});
        Task* t = School(centre, 20, {L, 10.0f, 20.0f});
        ASSERT_NE(FishEntriesOf(t), nullptr);
        FishEntry* fish = FishEntriesOf(t);
        for (int i = 0; i < 20; ++i) {
            fish[i].position = {0.0f, 0.0f, -15.0f + 1.5f * float(i)};
            fish[i].velocity = {0.1f, 0.0f, 0.0f};
            fish[i].timer = 50;
        }
        Step();
        EXPECT_EQ(FishSchoolOf(t)->activeCount, c.active);
        EXPECT_EQ(FishActiveCount(20, L, c.d), c.active);
        for (int i = 0; i < 20; ++i) {
            if (i < c.active) EXPECT_FLOAT_EQ(fish[i].position.x, 0.1f) << i;
            else EXPECT_FLOAT_EQ(fish[i].position.x, 0.0f) << i;
        }
    }
}

TEST_F(Stg18FishTest, InOnePlayerPlayTheSecondViewportIsNeverTheViewer) {
    const VxVector centre = {0.0f, -40.0f, 0.0f};
    CameraState second{};
    for (int two : {0, 1}) {
        SCOPED_TRACE(two);
        ResetWorld();
        MakePlayer(1);
        CameraStates[0] = &camera_[0];
        CameraStates[1] = &second;
        TwoPlayerMode = uint8_t(two);
        // Camera 0 at 420 from the centre, camera 1 at 100 (the unload range
        // holds through player 1 near the box).
        camera_[0].eye = {420.0f + 30.0f, centre.y, 0.0f};
        second.eye = {100.0f, centre.y, 0.0f};
        SetPlayer(5, 0, {0.0f, 5000.0f, 0.0f});
        SetPlayer(5, 0, {100.0f, centre.y, 0.0f}, 1);
        Task* t = School(centre, 12, {30.0f, 10.0f, 30.0f});
        ASSERT_NE(FishSchoolOf(t), nullptr);
        Step();
        EXPECT_EQ(FishSchoolOf(t)->activeCount, two != 0 ? 12 : 0);
    }
    CameraStates[1] = nullptr;
}

TEST_F(Stg18FishTest, TheKindsComeFourNinthsFourNinthsAndOneNinth) {
    ViewFrom({0.0f, 0.0f, 0.0f});
    int counts[4] = {};
    int total = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        crt::srand(seed);
        Task* t = School({0.0f, 0.0f, 0.0f}, 255, {30.0f, 10.0f, 30.0f});
        ASSERT_NE(FishEntriesOf(t), nullptr);
        for (int i = 0; i < 255; ++i) {
            const FishEntry& f = FishEntriesOf(t)[i];
            ASSERT_GE(f.kind & 3, 1);
            ASSERT_LE(f.kind & 3, 3);
            ++counts[f.kind & 3];
            ++total;
            // Inside the box, at rest, with a timer below 200.
            EXPECT_LE(std::fabs(f.position.x), 30.0f);
            EXPECT_LE(std::fabs(f.position.y), 10.0f);
            EXPECT_LE(std::fabs(f.position.z), 30.0f);
            EXPECT_GE(f.timer, 0);
            EXPECT_LT(f.timer, 200);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // Three standard deviations of each share.
    const double n = double(total);
    const double p[4] = {0.0, 4.0 / 9.0, 4.0 / 9.0, 1.0 / 9.0};
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(double(counts[k]), n * p[k], 3.0 * std::sqrt(n * p[k] * (1.0 - p[k]))) << "kind " << k;
}

class Stg18FishDrawTest : public stagetest::StageDrawScene<Stg18DataOverride> {};

TEST_F(Stg18FishDrawTest, EachActiveFishDrawsItsKindsModelAndNoOther) {
    // The three kinds' models: small squares (7.5 times as large drawn).
    modeltest::ColourChunkSquare kind1(0.05f, 0xFF0000), kind2(0.05f, 0x00FF00), kind3(0.05f, 0x0000FF);
    Stg18DataOverride[int(Stg18Data::FishModel1)] = &kind1.node;
    Stg18DataOverride[int(Stg18Data::FishModel2)] = &kind2.node;
    Stg18DataOverride[int(Stg18Data::FishModel3)] = &kind3.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &ObjectFish, "fish");
    ASSERT_NE(t, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded;
    t->setEntry = &slot;
    t->objectWork->ang = {0, 0, 3};
    t->objectWork->scale = {3.0f, 1.0f, 1.0f};
    t->exec(t);  // the load
    ASSERT_NE(FishEntriesOf(t), nullptr);
    FishEntry* fish = FishEntriesOf(t);
    const float xs[3] = {-1.5f, 0.0f, 1.5f};
    for (int i = 0; i < 3; ++i) {
        fish[i].position = {xs[i], 0.0f, 0.0f};
        fish[i].kind = uint16_t(3 - i);  // blue, green, red from the left
        fish[i].heading = fish[i].pitch = 0;
        fish[i].face = 0;
    }
    FishSchoolOf(t)->activeCount = 2;
    const std::vector<uint8_t> two = Draw(&ObjectFishDisplay, t);
    EXPECT_EQ(At(two, xs[0], 0.0f), 0x0000FFu);
    EXPECT_EQ(At(two, xs[1], 0.0f), 0x00FF00u);
    EXPECT_EQ(At(two, xs[2], 0.0f), 0x000000u);
    // Away from the fish: nothing.
    EXPECT_EQ(At(two, xs[0], 1.0f), 0x000000u);
    FishSchoolOf(t)->activeCount = 3;
    const std::vector<uint8_t> three = Draw(&ObjectFishDisplay, t);
    EXPECT_EQ(At(three, xs[2], 0.0f), 0xFF0000u);
    t->setEntry = nullptr;
    FreeTask(t);
}

}  // namespace
