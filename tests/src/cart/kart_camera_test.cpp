// The kart camera: the fly-in, the countdown turning 2, 1 and 0 at the
// camera's frames 360, 420 and 480 with the start task releasing the karts the
// frame after, the story's chase without a countdown, and the two-player
// framing.
#include <gtest/gtest.h>

#include <cmath>

#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_race.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

struct CameraTestKart {
    Task task = {};
    ObjectWork object = {};
    KartWork work = {};
    CameraTestKart() {
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
    }
};

class KartCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartRace = KartRaceGlobals{};
        for (KartHistory& h : KartHistories) h = KartHistory{};
        saved_ = CameraBlocks[0];
        CameraBlocks[0] = CameraBlock{};
        kart_.object.pos = {100.0f, 5.0f, -200.0f};
        kart_.object.ang.y = 0x1234;
        kart_.work.pad = 0;
        KartMode.karts[0] = &kart_.task;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraBlocks[0] = saved_;
        KartMode = KartModeGlobals{};
        KartRace = KartRaceGlobals{};
        hooks_.Restore();
    }
    // One camera pass over the kart camera: the function with the layer's
    // timer, the timer counted after it (as the camera pass does), then the
    // frame's tasks.
    void Frame() {
        CameraBlock& b = CameraBlocks[0];
        CameraLayer& layer = b.modes[b.top];
        ASSERT_EQ(layer.function, &KartCameraFunction);
        layer.function(&b, &layer);
        ++layer.timer;
        ExecTaskLevel(2);
    }
    int32_t Timer() const { return CameraBlocks[0].modes[CameraBlocks[0].top].timer; }

    CameraTestKart kart_;
    CameraBlock saved_;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KartCameraTest, CountdownTurnsAtFrames360420And480AndTheKartsGoTheFrameAfter) {
    KartMode.courseType = 2;
    KartMode.playerCount = 2;  // no ambient loop
    KartMode.preStart = 1;
    SetKartCamera(0);
    struct Expect {
        int32_t frame;
        int32_t countdown;
        int32_t preStart;  // after the frame's tasks
    } const table[] = {
        {0, 3, 1}, {299, 3, 1}, {359, 3, 1}, {360, 2, 1}, {419, 2, 1}, {420, 1, 1}, {479, 1, 1}, {480, 0, 0},
    };
    int32_t row = 0;
    for (int32_t frame = 0; frame <= 480; ++frame) {
        ASSERT_EQ(Timer(), frame);
        Frame();
        const int32_t want = frame < 360 ? 3 : frame < 420 ? 2 : frame < 480 ? 1 : 0;
        ASSERT_EQ(KartMode.countdown, want) << frame;
        if (frame < 480) ASSERT_EQ(KartMode.preStart, 1) << frame;
        if (row < 8 && table[row].frame == frame) {
            EXPECT_EQ(KartMode.countdown, table[row].countdown) << frame;
            EXPECT_EQ(KartMode.preStart, table[row].preStart) << frame;
            ++row;
        }
    }
    EXPECT_EQ(row, 8);
    // Frame 480 made the start task; its end (that frame's tasks) releases the
    // karts, which drive from the next frame. One start task only.
    Frame();
    EXPECT_EQ(KartMode.countdown, 0);
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

TEST_F(KartCameraTest, FlyInClosesFromFarToTheChaseDistance) {
    KartMode.courseType = 2;
    KartMode.playerCount = 2;
    SetKartCamera(0);
    struct Case {
        int32_t frame;
        float distance;  // two players: t^2 / 90000 x 800 + 80, t = 300 - frame
    } const cases[] = {{0, 880.0f}, {150, 280.0f}, {270, 88.0f}, {300, 80.0f}};
    int32_t next = 0;
    for (int32_t frame = 0; frame <= 300; ++frame) {
        Frame();
        if (next < 4 && cases[next].frame == frame) {
            EXPECT_EQ(CameraWorkRecord.resolveKind, 3) << frame;
            EXPECT_NEAR(CameraWorkRecord.distance, cases[next].distance, 1e-3f) << frame;
            EXPECT_FLOAT_EQ(CameraWorkRecord.target.y, 15.0f);
            EXPECT_EQ(CameraWorkRecord.angleY, 0x1234);
            ++next;
        }
    }
    // The countdown holds the view: request kind 0.
    Frame();
    EXPECT_EQ(CameraWorkRecord.resolveKind, 0);
}

TEST_F(KartCameraTest, ChaseFramingByPlayerCountWithTheYawFiveEntriesBack) {
    struct Case {
        int32_t players;
        int32_t pitch;
        float distance;
    } const cases[] = {{2, -910, 80.0f}, {1, -1820, 40.0f}};
    for (const Case& c : cases) {
        CameraBlocks[0] = CameraBlock{};
        KartMode.courseType = 0;  // the story: chase straight after the fly-in
        KartMode.playerCount = c.players;
        for (int i = 0; i < 60; ++i) KartHistories[0].angles[i].y = 1000 + i;
        KartHistories[0].historyWrite = 12;
        SetKartCamera(0);
        for (int32_t frame = 0; frame <= 301; ++frame) Frame();
        EXPECT_EQ(KartMode.countdown, 0) << "no countdown in the story";
        EXPECT_EQ(CameraWorkRecord.resolveKind, 3);
        EXPECT_EQ(CameraWorkRecord.collision, 1);
        EXPECT_EQ(CameraWorkRecord.angleX, c.pitch) << c.players;
        EXPECT_FLOAT_EQ(CameraWorkRecord.distance, c.distance) << c.players;
        EXPECT_EQ(CameraWorkRecord.angleY, 1007) << c.players;
        EXPECT_FLOAT_EQ(CameraWorkRecord.target.x, 100.0f);
    }
}

TEST_F(KartCameraTest, FinishedRaceHoldsTheCameraAndAnEmptySlotDoesNothing) {
    KartMode.courseType = 2;
    KartMode.playerCount = 2;
    SetKartCamera(0);
    EXPECT_EQ(KartRace.finished, 0);
    for (int32_t frame = 0; frame < 10; ++frame) Frame();
    KartRace.finished = 1;
    Frame();
    EXPECT_EQ(CameraWorkRecord.resolveKind, 0);
    KartMode.karts[0] = nullptr;
    CameraWorkRecord.resolveKind = 4;
    Frame();
    EXPECT_EQ(CameraWorkRecord.resolveKind, 4);
}

}  // namespace
