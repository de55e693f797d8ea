// The race course's props and objects seen in off-screen frames over the
// sample tree (each model a box of a colour of its own): a closed box shows
// its box only, an open one its figure on the spring above it; a decoration
// draws its variant's model by its number (the neutral table's 14 wrap); a
// pitfall is drawn while waiting or passed, not once it took a racer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_objects.h"
#include "src/pomu/stg_race/race_props.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_race_objects.h"

namespace {

// Whether the pixel is the sample colour of the model item (each channel
// within 30: the neutral light shows the models' own colours).
bool RacePropsDrawIs(uint32_t argb, int32_t item) {
    const uint32_t want = fixture::SampleRaceObjectColour(item);
    for (int shift : {16, 8, 0}) {
        const int got = int((argb >> shift) & 0xFF);
        const int expected = int((want >> shift) & 0xFF);
        if (std::abs(got - expected) > 30) return false;
    }
    return true;
}

class RacePropsDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        for (int slot = 0; slot < 5; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        RaceMode = kRaceModeBeginner;  // a neutral course (variant 0)
        RaceGroup = 0;
        RaceCourseIndex = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(0);
        PlayerObjectWorks[0] = nullptr;
        RaceGroup = 0;
        RaceMode = 0;
        SampleTreeScene::TearDown();
    }
    static Task* Place(TaskCallback load, VxVector at, int32_t angleX = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placement");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.x = angleX;
        t->exec(t);
        return t;
    }
    ObjectWork player_{};
};

TEST_F(RacePropsDrawTest, AnOpenBoxShowsItsFigureOnTheSpringAClosedOneOnlyItsBox) {
    const VxVector eye = {0.0f, 5.0f, 25.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Case {
        float lid, height;
        bool figure;
    };
    // The figure shows while the lid is past 0.01: 1.5 times the 3-high
    // model standing at its height.
    const Case cases[] = {{0.0f, 0.0f, false}, {12.0f, 5.0f, true}, {0.005f, 5.0f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lid);
        Task* box = Place(ALO_RaceBox, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(box, nullptr);
        ObjectWork* o = box->objectWork;
        o->scale = {k.lid, k.height, 0.0f};
        o->ang.x = o->ang.z = 0;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        // The box's front face (z 1), its middle.
        EXPECT_TRUE(RacePropsDrawIs(PixelOfWorldPoint(frame, eye, look, {0.0f, 1.5f, 1.0f}), race_object_data::kBox));
        // The figure's front face (z 1.5) from height 5 to 9.5.
        const uint32_t above = PixelOfWorldPoint(frame, eye, look, {0.0f, 7.0f, 1.5f});
        EXPECT_EQ(RacePropsDrawIs(above, race_object_data::kBoxFigure), k.figure);
        if (!k.figure) EXPECT_EQ(above & 0xFFFFFFu, 0u);
        FreeTask(box);
        SweepDeferredFree(0);
    }
}

TEST_F(RacePropsDrawTest, TheBoxIsDrawnWithItsLidMotionAtTheLidFrame) {
    // The sample lid motion lifts the 3-high box 0.1 a frame: at lid frame L
    // the box spans heights 0.1 L to 0.1 L + 3. (Past frame 0.01 the figure
    // shows too, 4.5 high from the box's foot: the probes look above it.)
    const VxVector eye = {0.0f, 3.0f, 25.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Case {
        float lid;
        float y;  // a probe height on the box's front face
        bool box;
    };
    const Case cases[] = {{0.0f, 0.2f, true},  {0.0f, 3.2f, false},  {0.005f, 3.2f, false},
                          {20.0f, 4.8f, true}, {20.0f, 5.2f, false}, {24.0f, 5.2f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lid << " at " << k.y);
        Task* box = Place(ALO_RaceBox, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(box, nullptr);
        box->objectWork->scale = {k.lid, 0.0f, 0.0f};
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        EXPECT_EQ(RacePropsDrawIs(PixelOfWorldPoint(frame, eye, look, {0.0f, k.y, 1.0f}), race_object_data::kBox),
                  k.box);
        FreeTask(box);
        SweepDeferredFree(0);
    }
}

TEST_F(RacePropsDrawTest, ADecorationDrawsItsVariantsModelByItsNumber) {
    const VxVector eye = {0.0f, 2.0f, 25.0f}, look = {0.0f, 0.0f, -1.0f};
    struct Case {
        int32_t angleX;
        int32_t model;  // the number mod 14 of the neutral table
    };
    const Case cases[] = {{0, 0}, {1, 1}, {15, 1}, {14, 0}, {-13, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angleX);
        Task* deco = Place(ALO_RaceDecoration, {0.0f, 0.0f, 0.0f}, k.angleX);
        ASSERT_NE(deco, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        // Size 1 + scale x = 1: the front face at z 1.
        const uint32_t face = PixelOfWorldPoint(frame, eye, look, {0.0f, 1.5f, 1.0f});
        EXPECT_TRUE(RacePropsDrawIs(face, race_object_data::kDecorationFirst + k.model));
        EXPECT_FALSE(RacePropsDrawIs(face, race_object_data::kDecorationFirst + 1 - k.model));
        FreeTask(deco);
        SweepDeferredFree(0);
    }
}

TEST_F(RacePropsDrawTest, APitfallIsDrawnUntilItTakesARacer) {
    RaceMode = kRaceModeJewel;
    RaceGroup = 8;  // a puzzle course: the pitfalls are live
    ALR_CreatePitfalls();
    Task* pit = RacePitfallTasks[0];
    ASSERT_NE(pit, nullptr);
    // Pitfall 0 at (-48, -40, -543): its front face at z -542.
    const VxVector eye = {-48.0f, -38.5f, -520.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector face = {-48.0f, -38.5f, -542.0f};
    for (uint8_t state : {kRacePitfallWaiting, kRacePitfallPassed, kRacePitfallTaken}) {
        SCOPED_TRACE(int(state));
        pit->objectWork->action = state;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        const uint32_t px = PixelOfWorldPoint(frame, eye, look, face);
        EXPECT_EQ(RacePropsDrawIs(px, race_object_data::kPitfallFirst), state != kRacePitfallTaken);
    }
}

TEST_F(RacePropsDrawTest, AGuideFigureHoldsItsTypesPropsInItsOwnNodes) {
    // The sample figure's node n stands at x 2.5 (n - 4), scaled 1.25: nodes
    // 6 and 8 at x 6.25 and 12.5. The props: flag, arrow, cross, pistol.
    const VxVector eye = {6.0f, 1.0f, 40.0f}, look = {0.0f, 0.0f, -1.0f};
    auto is = [](uint32_t argb, uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int((argb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 30) return false;
        return true;
    };
    struct Case {
        int32_t angleX;
        int prop6, prop8;  // the prop in node 6 and in node 8, -1 none
    };
    const Case cases[] = {{0, 0, 0}, {1, -1, 1}, {2, 1, -1}, {-1, -1, 2}, {4, 2, -1}, {5, 3, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angleX);
        Task* figure = Place(ALO_RacePomuBot, {0.0f, 0.0f, 0.0f}, k.angleX);
        ASSERT_NE(figure, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        // The props' front faces (z 0.5 x 1.25), 0.6 up.
        const uint32_t at6 = PixelOfWorldPoint(frame, eye, look, {6.25f, 0.6f, 0.625f});
        const uint32_t at8 = PixelOfWorldPoint(frame, eye, look, {12.5f, 0.6f, 0.625f});
        if (k.prop6 < 0) EXPECT_EQ(at6 & 0xFFFFFFu, 0u);
        else EXPECT_TRUE(is(at6, fixture::kSampleRaceBotPropColours[k.prop6]));
        if (k.prop8 < 0) EXPECT_EQ(at8 & 0xFFFFFFu, 0u);
        else EXPECT_TRUE(is(at8, fixture::kSampleRaceBotPropColours[k.prop8]));
        // The body at the root.
        EXPECT_TRUE(is(PixelOfWorldPoint(frame, eye, look, {0.0f, 1.8f, 1.25f}), fixture::kSampleRaceBotColour));
        FreeTask(figure);
        SweepDeferredFree(0);
    }
}

}  // namespace
