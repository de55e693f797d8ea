// The race camera's script step: entries fire one a frame once the racer's
// course progress reaches their trigger; the look-at point moves, chases the
// racer 3 units above it or holds; the camera moves by its cell's velocity and
// steps, keeps its offset from the look-at point or holds; an index at the
// script's capacity reads as an inactive entry.
#include <gtest/gtest.h>

#include <memory>

#include "src/pomu/stg_race/race_camera_script.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

ALR_CameraScriptEntry Cell(float trigger, uint8_t lookMode, uint8_t eyeMode) {
    ALR_CameraScriptEntry e{};
    e.used = 1;
    e.lookMode = lookMode;
    e.eyeMode = eyeMode;
    e.trigger = trigger;
    return e;
}

void Set(float* p, float x, float y, float z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

class CameraScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ALR_CameraScriptReset();
        racer = MakeCreature();
        racer->work.object.pos = VxVector{10.0f, 2.0f, -4.0f};
        racer->work.courseProgress = 5.0f;
        ALR_CameraRacers[1] = &racer->task;
    }
    void TearDown() override { ALR_CameraScriptReset(); }
    ALR_CameraView& View() { return ALR_CameraViews[1]; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ALR_CameraScriptStep(1);
    }
    std::unique_ptr<Creature> racer;
};

TEST_F(CameraScriptTest, TwoPassedEntriesFireOnConsecutiveFramesThenTheInactiveOneHolds) {
    ALR_CameraScript[0] = Cell(1.0f, 0, 0);
    Set(ALR_CameraScript[0].lookPoint, 1.0f, 2.0f, 3.0f);
    Set(ALR_CameraScript[0].eyePoint, 4.0f, 5.0f, 6.0f);
    ALR_CameraScript[1] = Cell(4.5f, 0, 0);
    Set(ALR_CameraScript[1].lookPoint, -1.0f, -2.0f, -3.0f);
    Set(ALR_CameraScript[1].eyePoint, 7.0f, 8.0f, 9.0f);
    ALR_CameraScript[2] = Cell(6.0f, 2, 2);  // not reached yet
    View().lead = 7;
    Frames(1);
    EXPECT_EQ(View().scriptIndex, 1);
    EXPECT_EQ(View().lead, 0);
    EXPECT_FLOAT_EQ(View().lookAt[0], 1.0f);
    EXPECT_FLOAT_EQ(View().eye[2], 6.0f);
    Frames(1);
    EXPECT_EQ(View().scriptIndex, 2);
    EXPECT_FLOAT_EQ(View().lookAt[1], -2.0f);
    EXPECT_FLOAT_EQ(View().eye[0], 7.0f);
    Frames(5);
    EXPECT_EQ(View().scriptIndex, 2);
    racer->work.courseProgress = 6.0f;
    Frames(1);
    EXPECT_EQ(View().scriptIndex, 3);
    Frames(3);  // entry 3 is unused: nothing more fires
    EXPECT_EQ(View().scriptIndex, 3);
}

TEST_F(CameraScriptTest, ChaseAndParallelModesFollowTheRacer) {
    ALR_CameraScriptEntry& e = ALR_CameraScript[0];
    e = Cell(0.0f, kCameraPointFollow, kCameraPointFollow);
    Set(e.eyeVector, 0.0f, 4.0f, 12.0f);  // the camera's offset from the look-at point
    Frames(1);
    // Look-at: the racer raised by 3; camera: that point plus the offset.
    EXPECT_FLOAT_EQ(View().lookAt[0], 10.0f);
    EXPECT_FLOAT_EQ(View().lookAt[1], 5.0f);
    EXPECT_FLOAT_EQ(View().lookAt[2], -4.0f);
    EXPECT_FLOAT_EQ(View().eye[0], 10.0f);
    EXPECT_FLOAT_EQ(View().eye[1], 9.0f);
    EXPECT_FLOAT_EQ(View().eye[2], 8.0f);
    // The script has nothing more: both keep following.
    racer->work.object.pos = VxVector{-6.0f, 0.5f, 20.0f};
    Frames(2);
    EXPECT_FLOAT_EQ(View().lookAt[1], 3.5f);
    EXPECT_FLOAT_EQ(View().eye[0], -6.0f);
    EXPECT_FLOAT_EQ(View().eye[1], 7.5f);
    EXPECT_FLOAT_EQ(View().eye[2], 32.0f);
}

TEST_F(CameraScriptTest, MoveModesStepTheirPointsForTheirFramesOnly) {
    ALR_CameraScriptEntry& e = ALR_CameraScript[0];
    e = Cell(0.0f, kCameraPointMove, kCameraPointMove);
    Set(e.lookPoint, 2.0f, 0.0f, 0.0f);
    Set(e.eyePoint, 0.0f, 10.0f, 0.0f);
    Set(e.eyeVector, 0.0f, 0.5f, 0.0f);  // the camera's velocity
    e.eyeSteps = 0x70002;                // only the low 16 bits count: 2 steps
    // The look-at point's delta and frames come from the camera's other code.
    Set(View().lookDelta, 1.0f, 0.0f, 0.0f);
    View().lookFrames = 3;
    const float lookX[] = {3.0f, 4.0f, 5.0f, 5.0f};
    const float eyeY[] = {10.5f, 11.0f, 11.0f, 11.0f};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        Frames(1);
        EXPECT_FLOAT_EQ(View().lookAt[0], lookX[f]);
        EXPECT_FLOAT_EQ(View().eye[1], eyeY[f]);
    }
}

TEST_F(CameraScriptTest, AnIndexAtTheCapacityReadsAsAnInactiveEntry) {
    for (ALR_CameraScriptEntry& e : ALR_CameraScript) e = Cell(0.0f, kCameraPointFixed, kCameraPointFixed);
    Frames(kCameraScriptCapacity + 20);
    EXPECT_EQ(View().scriptIndex, kCameraScriptCapacity);
}

TEST_F(CameraScriptTest, AViewWithoutARacerOrPastTheTableDoesNothing) {
    ALR_CameraScript[0] = Cell(0.0f, kCameraPointFollow, kCameraPointFixed);
    ALR_CameraRacers[1] = nullptr;
    View().lead = 7;
    Frames(3);
    EXPECT_EQ(View().lead, 7);
    EXPECT_EQ(View().scriptIndex, 0);
    ALR_CameraScriptStep(kCameraScriptViews);  // past the table: nothing to read
    ALR_CameraScriptStep(0xFFFF);
}

}  // namespace
