// The karate camera against a flow record of the test's own: its user layer
// on camera 0 and what the layer hands the camera, the intro's sweep and the
// two close-ups in the free mode, the bout framing (the eye goal by the
// fighters' places, within 35 of their midpoint, x within -20..20, height 13,
// worked out every second frame), the target's speed-up and slow-down, the
// result view, the course-won moves, the release at the white fade and the
// layer taken off with the task.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

struct KarateCamFighter {
    Task task{};
    ObjectWork object{};
    KarateFighterWork work{};
    KarateCamFighter() {
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
    }
};

float KarateCamDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void KarateCamExpectNear(const VxVector& v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class KarateCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        ClearCameraZero();
        flowTask_.objectWork = &flowObject_;
        flow_ = KarateMainWork{};
        flow_.fighter[0] = &left_.task;
        flow_.fighter[1] = &right_.task;
        KarateMain = &flow_;
        KarateMainTask = &flowTask_;
        camera_ = CreateKarateCamera();
        ASSERT_NE(camera_, nullptr);
        w_ = KarateCameraWorkOf(camera_);
        ASSERT_NE(w_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        ClearCameraZero();
        KarateMain = nullptr;
        KarateMainTask = nullptr;
        SweepDeferredFree(1);
        hooks_.Restore();
    }
    static void ClearCameraZero() {
        CameraBlock& b = CameraBlocks[0];
        for (CameraLayer& l : b.modes) l.number = 0;
        b.top = 0;
        CameraEasySetBuffer[0] = CameraWork{};
    }
    void Frame(int32_t flowState, int8_t scene = kKarateSceneNone) {
        flowObject_.action = uint8_t(flowState);
        flow_.sceneRequest = scene;
        camera_->exec(camera_);
    }
    void Frames(int n, int32_t flowState) {
        for (int i = 0; i < n; ++i) Frame(flowState);
    }
    // What camera 0's top layer hands the camera this frame.
    static CameraWork TopLayerView() {
        CameraBlock& b = CameraBlocks[0];
        CameraLayer& l = b.modes[b.top];
        CameraWorkRecord = CameraWork{};
        if (l.function != nullptr) l.function(&b, &l);
        return CameraWorkRecord;
    }
    uint8_t State() const { return camera_->objectWork->action; }
    void Place(const VxVector& left, const VxVector& right) {
        left_.object.pos = left;
        right_.object.pos = right;
    }

    KarateCamFighter left_, right_;
    Task flowTask_{};
    ObjectWork flowObject_{};
    KarateMainWork flow_{};
    Task* camera_ = nullptr;
    KarateCameraWork* w_ = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KarateCameraTest, TheFirstFramePushesAUserLayerThatShowsTheMenusView) {
    EXPECT_STREQ(camera_->name, "KarateCameraExec");
    CameraSetMode(0, 1, kCameraModeFollow);  // something below it
    Frame(kKarateStateModeMenu);
    EXPECT_EQ(State(), kKarateCameraMenus);
    EXPECT_EQ(CameraGetTopLayer(0), 2);
    EXPECT_EQ(w_->layer, 2);
    EXPECT_EQ(CameraBlocks[0].modes[2].function, &KarateCameraUserFunction);
    const CameraWork v = TopLayerView();
    EXPECT_EQ(v.resolveKind, 0);
    KarateCamExpectNear(v.eye, 0.0f, 20.0f, 127.0f, 0.0f);
    KarateCamExpectNear(v.target, 0.0f, 11.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(v.distance, 15.0f);
    EXPECT_EQ(v.angleX, 0);
    EXPECT_EQ(v.angleY, 0);
    KarateCamExpectNear(camera_->objectWork->pos, 0.0f, 20.0f, 127.0f, 0.0f);
    // The layer follows the work's points as they move.
    w_->eye = {1.0f, 2.0f, 3.0f};
    KarateCamExpectNear(TopLayerView().eye, 1.0f, 2.0f, 3.0f, 0.0f);
}

TEST_F(KarateCameraTest, TheIntroSweepsInAndShowsEachFighterInTheFreeMode) {
    Frame(kKarateStateModeMenu);
    const int32_t own = CameraGetTopLayer(0);
    Frames(50, kKarateStatePrepare);
    EXPECT_EQ(State(), kKarateCameraMenus);
    Frame(kKarateStateIntro);
    EXPECT_EQ(State(), kKarateCameraAppear);
    Frames(169, kKarateStateIntro);
    EXPECT_EQ(State(), kKarateCameraAppear);
    // 170 frames on: goals the fighters-appear pair, steps of 0.8.
    Frame(kKarateStateIntro);
    EXPECT_EQ(State(), kKarateCameraIntro);
    KarateCamExpectNear(w_->eyeGoal, 0.0f, 15.0f, 35.0f, 0.0f);
    KarateCamExpectNear(w_->targetGoal, 0.0f, 0.0f, -20.0f, 0.0f);
    // The eye's way: (0, -5, -92), 92.1358 long.
    const float eyeWay = std::sqrt(25.0f + 92.0f * 92.0f);
    KarateCamExpectNear(w_->eyeStep, 0.0f, -5.0f / eyeWay * 0.8f, -92.0f / eyeWay * 0.8f, 1e-5f);
    EXPECT_NEAR(std::sqrt(w_->targetStep.x * w_->targetStep.x + w_->targetStep.y * w_->targetStep.y +
                          w_->targetStep.z * w_->targetStep.z),
                0.8f, 1e-5f);
    // 106 frames into the intro: the left fighter's close-up above our layer.
    Frames(105, kKarateStateIntro);
    EXPECT_EQ(CameraGetTopLayer(0), own);
    Frame(kKarateStateIntro);
    EXPECT_EQ(CameraGetTopLayer(0), own + 1);
    EXPECT_EQ(CameraGetLayerMode(0, own + 1), kCameraModeEasySet);
    KarateCamExpectNear(CameraEasySetBuffer[0].eye, 4.0f, 11.0f, 22.5f, 0.0f);
    KarateCamExpectNear(CameraEasySetBuffer[0].target, -24.0f, 7.0f, 12.0f, 0.0f);
    // 97 frames later the right fighter's.
    Frames(96, kKarateStateIntro);
    EXPECT_FLOAT_EQ(CameraEasySetBuffer[0].eye.x, 4.0f);
    Frame(kKarateStateIntro);
    EXPECT_EQ(CameraGetTopLayer(0), own + 1);
    KarateCamExpectNear(CameraEasySetBuffer[0].eye, -3.8f, 11.0f, 22.2f, 0.0f);
    KarateCamExpectNear(CameraEasySetBuffer[0].target, 24.0f, 7.0f, 12.0f, 0.0f);
    // 203 frames of 0.8: the eye arrived within 1.0 of its goal and stopped
    // ((92.1358 - 1) / 0.8 = 113.9: it moved 114 times, 0.9358 short).
    KarateCamExpectNear(w_->eye, 0.0f, 20.0f - 114.0f * 5.0f / eyeWay * 0.8f, 127.0f - 114.0f * 92.0f / eyeWay * 0.8f,
                        2e-3f);
    EXPECT_LE(KarateCamDistance(w_->eye, w_->eyeGoal), 1.0f);
    // The last frame of the intro takes the free mode off again.
    Frames(96, kKarateStateIntro);
    EXPECT_EQ(State(), kKarateCameraIntro);
    Frame(kKarateStateIntro);
    EXPECT_EQ(State(), kKarateCameraWaitBout);
    EXPECT_EQ(CameraGetTopLayer(0), own);
    EXPECT_EQ(CameraBlocks[0].modes[own].function, &KarateCameraUserFunction);
}

TEST_F(KarateCameraTest, TheBoutStartsFromItsPairAndThenFramesBothFighters) {
    Frame(kKarateStateModeMenu);
    camera_->objectWork->action = kKarateCameraWaitBout;
    w_->eye = {0.0f, 15.0f, 35.0f};
    w_->target = {0.0f, 0.0f, -20.0f};
    Frame(kKarateStateRoundSign);
    EXPECT_EQ(State(), kKarateCameraWaitBout);
    Frame(kKarateStateBout);
    EXPECT_EQ(State(), kKarateCameraBoutStart);
    KarateCamExpectNear(w_->eyeGoal, 0.0f, 13.0f, 36.0f, 0.0f);
    KarateCamExpectNear(w_->targetGoal, 0.0f, 11.0f, 19.0f, 0.0f);
    Frames(119, kKarateStateBout);
    EXPECT_EQ(State(), kKarateCameraBoutStart);
    // 0.05 a frame for 120 frames: the eye's way (0, -2, 1) is 2.236 long, so
    // it stops within 0.05 of the goal after 44 steps.
    EXPECT_LE(KarateCamDistance(w_->eye, w_->eyeGoal), 0.05f);
    Place({-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f});
    Frame(kKarateStateBout);
    EXPECT_EQ(State(), kKarateCameraFraming);
}

TEST_F(KarateCameraTest, TheFramingsEyeGoalFollowsTheFightersWithinItsLimits) {
    struct Case {
        VxVector left, right;
        VxVector eye;  // worked by hand from the rules
        VxVector mid;  // the midpoint at height 11
    };
    // Side by side: a = 0x4000, d = 5 + 12 -> M + (0, 17).
    // Far apart: d = 30 + 12, held at 35.
    // Diagonal: a = 0x2000, d = 14.142136 + 12 -> M + 26.142136 (-0.7071068, 0.7071068).
    // Far to the left: a = 4836 (atan2 20, 40), d = 22.36068 + 12 = 34.36068, the
    //   eye at x -45.73 clamped to -20, z 20 + 34.36068 x 0.4472136.
    // Close to the near side: z 15 - 20 held at 10.
    const Case cases[] = {
        {{-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f}, {0.0f, 13.0f, 36.0f}, {0.0f, 11.0f, 19.0f}},
        {{-30.0f, 8.0f, 19.0f}, {30.0f, 8.0f, 19.0f}, {0.0f, 13.0f, 54.0f}, {0.0f, 11.0f, 19.0f}},
        {{-10.0f, 8.0f, 10.0f}, {10.0f, 8.0f, 30.0f}, {-18.485281f, 13.0f, 38.485281f}, {0.0f, 11.0f, 20.0f}},
        {{-25.0f, 8.0f, 0.0f}, {-5.0f, 8.0f, 40.0f}, {-20.0f, 13.0f, 35.366563f}, {-15.0f, 11.0f, 20.0f}},
        {{-3.0f, 8.0f, -20.0f}, {3.0f, 8.0f, -20.0f}, {0.0f, 13.0f, 10.0f}, {0.0f, 11.0f, -20.0f}},
        {{8.0f, 8.0f, 19.0f}, {-8.0f, 8.0f, 19.0f}, {0.0f, 13.0f, 39.0f}, {0.0f, 11.0f, 19.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.left.x << "," << k.left.z << " " << k.right.x << "," << k.right.z);
        camera_->objectWork->action = kKarateCameraFraming;
        camera_->objectWork->character = 0;
        Place(k.left, k.right);
        Frame(kKarateStateBout);
        KarateCamExpectNear(w_->eyeGoal, k.eye.x, k.eye.y, k.eye.z, 2e-3f);
        KarateCamExpectNear(w_->targetGoal, k.mid.x, k.mid.y, k.mid.z, 1e-5f);
        const float dx = w_->eyeGoal.x - w_->targetGoal.x, dz = w_->eyeGoal.z - w_->targetGoal.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 35.0f + 1e-4f);
        EXPECT_GE(w_->eyeGoal.x, -20.0f);
        EXPECT_LE(w_->eyeGoal.x, 20.0f);
        EXPECT_FLOAT_EQ(w_->eyeGoal.y, 13.0f);
    }
}

TEST_F(KarateCameraTest, FightersOnOneSpotAreFramedFromTwelveAside) {
    // A zero offset: the yaw of the zero vector (0), the distance 0 + 12; the
    // two candidates (-10, 19) and (14, 19) lie level in z.
    camera_->objectWork->action = kKarateCameraFraming;
    Place({2.0f, 8.0f, 19.0f}, {2.0f, 8.0f, 19.0f});
    Frame(kKarateStateBout);
    KarateCamExpectNear(w_->targetGoal, 2.0f, 11.0f, 19.0f, 0.0f);
    EXPECT_NEAR(std::fabs(w_->eyeGoal.x - 2.0f), 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(w_->eyeGoal.y, 13.0f);
    EXPECT_NEAR(w_->eyeGoal.z, 19.0f, 1e-4f);
}

TEST_F(KarateCameraTest, WithAFighterMissingTheFramingKeepsItsMidpoint) {
    camera_->objectWork->action = kKarateCameraFraming;
    Place({-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f});
    Frame(kKarateStateBout);
    // Only the left one: the midpoint stays, the eye from the left one at
    // distance 5 + 12 along the zero offset's yaw.
    flow_.fighter[1] = nullptr;
    Frames(2, kKarateStateBout);
    KarateCamExpectNear(w_->targetGoal, 0.0f, 11.0f, 19.0f, 0.0f);
    EXPECT_NEAR(std::fabs(w_->eyeGoal.x), 17.0f, 1e-3f);
    EXPECT_NEAR(w_->eyeGoal.z, 19.0f, 1e-3f);
    // Neither: the goals stay as they were.
    const VxVector eyeGoal = w_->eyeGoal;
    flow_.fighter[0] = nullptr;
    Frames(2, kKarateStateBout);
    KarateCamExpectNear(w_->eyeGoal, eyeGoal.x, eyeGoal.y, eyeGoal.z, 0.0f);
}

TEST_F(KarateCameraTest, TheFramingIsWorkedOutEverySecondFrame) {
    camera_->objectWork->action = kKarateCameraFraming;
    Place({-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f});
    Frame(kKarateStateBout);
    EXPECT_NEAR(w_->eyeGoal.z, 36.0f, 1e-3f);
    Place({-8.0f, 8.0f, 19.0f}, {8.0f, 8.0f, 19.0f});  // d = 20
    Frame(kKarateStateBout);
    EXPECT_NEAR(w_->eyeGoal.z, 36.0f, 1e-3f) << "not on this frame";
    Frame(kKarateStateBout);
    EXPECT_NEAR(w_->eyeGoal.z, 39.0f, 1e-3f);
}

TEST_F(KarateCameraTest, TheTargetSpeedsUpToPointTwoFarOutAndTheEyeCreepsAtPointZeroThree) {
    camera_->objectWork->action = kKarateCameraFraming;
    Place({-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f});  // goals (0, 11, 19) and (0, 13, 36)
    w_->target = {0.0f, 11.0f, 9.0f};                  // 10 short of its goal
    w_->eye = {0.0f, 13.0f, 30.0f};                    // 6 short
    w_->targetSpeed = 0.0f;
    // Farther than 3: + 0.05 a frame up to 0.2, the target moving that far.
    const float speeds[] = {0.05f, 0.1f, 0.15f, 0.2f, 0.2f, 0.2f};
    float z = 9.0f, eyeZ = 30.0f;
    for (float s : speeds) {
        Frame(kKarateStateBout);
        z += s;
        eyeZ += 0.03f;
        EXPECT_FLOAT_EQ(w_->targetSpeed, s);
        EXPECT_NEAR(w_->target.z, z, 1e-4f);
        EXPECT_NEAR(w_->eye.z, eyeZ, 1e-4f);
    }
    // Within 3 (but not 0.03): down by 0.05 a frame to 0.03.
    w_->target = {0.0f, 11.0f, 17.0f};
    const float slower[] = {0.15f, 0.1f, 0.05f, 0.03f, 0.03f};
    z = 17.0f;
    for (float s : slower) {
        Frame(kKarateStateBout);
        z += s;
        EXPECT_FLOAT_EQ(w_->targetSpeed, s);
        EXPECT_NEAR(w_->target.z, z, 1e-4f);
    }
    // Within 0.03 both snap onto their goals.
    w_->target = {0.0f, 11.0f, 18.98f};
    w_->eye = {0.0f, 13.0f, 35.98f};
    Frame(kKarateStateBout);
    KarateCamExpectNear(w_->target, 0.0f, 11.0f, 19.0f, 0.0f);
    KarateCamExpectNear(w_->eye, 0.0f, 13.0f, 36.0f, 0.0f);
}

TEST_F(KarateCameraTest, TheResultViewThenTheCourseWonMovesAndTheFadeReleasesTheLayer) {
    Frame(kKarateStateModeMenu);
    const int32_t own = CameraGetTopLayer(0);
    camera_->objectWork->action = kKarateCameraFraming;
    KarateCameraResultView(camera_);
    EXPECT_EQ(State(), kKarateCameraResult);
    KarateCamExpectNear(w_->eye, 0.0f, 13.0f, 37.0f, 0.0f);
    KarateCamExpectNear(w_->target, 0.0f, 6.0f, -20.0f, 0.0f);
    KarateCamExpectNear(camera_->objectWork->pos, 0.0f, 13.0f, 37.0f, 0.0f);
    Frames(30, kKarateStateResult);
    EXPECT_EQ(State(), kKarateCameraResult);
    KarateCamExpectNear(w_->eye, 0.0f, 13.0f, 37.0f, 0.0f);
    // Course won: both toward the first pair at 0.13.
    Frame(kKarateStateCourseClear, kKarateSceneCourseWon);
    EXPECT_EQ(State(), kKarateCameraCourseWon);
    KarateCamExpectNear(w_->eyeGoal, -7.0f, 13.0f, 28.0f, 0.0f);
    KarateCamExpectNear(w_->targetGoal, -7.0f, 9.0f, 15.0f, 0.0f);
    // The eye's way is 11.4018 long, the target's 35.8190: the eye arrives
    // after 87 steps, the target would after 275, past the 240 frames: the
    // second pair then (eye 0.02, target 0.1).
    const VxVector eye0 = w_->eye;
    Frames(239, kKarateStateCourseClear);
    EXPECT_EQ(State(), kKarateCameraCourseWon);
    EXPECT_LE(KarateCamDistance(w_->eye, w_->eyeGoal), 0.13f);
    EXPECT_GT(KarateCamDistance(w_->eye, eye0), 11.0f);
    Frame(kKarateStateCourseClear);
    EXPECT_EQ(State(), kKarateCameraCourseWonSlow);
    KarateCamExpectNear(w_->eyeGoal, -7.0f, 14.5f, 28.0f, 0.0f);
    KarateCamExpectNear(w_->targetGoal, -7.0f, 10.0f, 15.0f, 0.0f);
    EXPECT_NEAR(
        std::sqrt(w_->eyeStep.x * w_->eyeStep.x + w_->eyeStep.y * w_->eyeStep.y + w_->eyeStep.z * w_->eyeStep.z), 0.02f,
        1e-6f);
    EXPECT_EQ(CameraGetTopLayer(0), own);
    // The white fade: the layer comes off and the script starts over.
    Frame(kKarateStateNext, kKarateSceneFadedOut);
    EXPECT_EQ(State(), kKarateCameraStart);
    EXPECT_EQ(CameraGetTopLayer(0), own - 1);
    Frame(kKarateStateStart);
    EXPECT_EQ(CameraGetTopLayer(0), own);
    KarateCamExpectNear(TopLayerView().eye, 0.0f, 20.0f, 127.0f, 0.0f);
}

TEST_F(KarateCameraTest, TheFadeReleasesTheFramingLayerToo) {
    Frame(kKarateStateModeMenu);
    const int32_t own = CameraGetTopLayer(0);
    camera_->objectWork->action = kKarateCameraFraming;
    Place({-5.0f, 8.0f, 19.0f}, {5.0f, 8.0f, 19.0f});
    Frames(5, kKarateStateBout);
    Frame(kKarateStateNext, kKarateSceneFadedOut);
    EXPECT_EQ(State(), kKarateCameraStart);
    EXPECT_EQ(CameraGetTopLayer(0), own - 1);
}

TEST_F(KarateCameraTest, FreeingTheTaskTakesItsLayersOffSoNothingReadsItsFreedWork) {
    struct Case {
        int frames;       // into the intro
        int layersAbove;  // the free mode on top of ours
    };
    const Case cases[] = {{0, 0}, {110, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frames);
        ClearCameraZero();
        if (camera_ == nullptr) camera_ = CreateKarateCamera();
        ASSERT_NE(camera_, nullptr);
        w_ = KarateCameraWorkOf(camera_);
        Frame(kKarateStateModeMenu);
        const int32_t own = CameraGetTopLayer(0);
        if (k.frames > 0) {
            camera_->objectWork->action = kKarateCameraAppear;
            camera_->objectWork->spare = 1;
            Frames(k.frames, kKarateStateIntro);
        }
        EXPECT_EQ(CameraGetTopLayer(0), own + k.layersAbove);
        FreeTask(camera_);
        camera_ = nullptr;
        EXPECT_EQ(CameraGetTopLayer(0), own - 1);
        EXPECT_EQ(CameraGetLayerMode(0, own), 0);
    }
    // A layer that is no longer ours (the cameras were reset since) stays.
    camera_ = CreateKarateCamera();
    ASSERT_NE(camera_, nullptr);
    w_ = KarateCameraWorkOf(camera_);
    Frame(kKarateStateModeMenu);
    ClearCameraZero();
    CameraSetMode(0, 1, kCameraModeFollow);
    FreeTask(camera_);
    camera_ = nullptr;
    EXPECT_EQ(CameraGetTopLayer(0), 1);
}

TEST_F(KarateCameraTest, ACameraThatCannotBeMadeGivesNullAndLeavesNothing) {
    FreeTask(camera_);
    camera_ = nullptr;
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int32_t allowed : {0, 1, 2}) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(CreateKarateCamera(), nullptr);
        SetAllocationFailureAfter(-1);
    }
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
