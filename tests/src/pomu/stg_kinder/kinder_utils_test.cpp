// The kindergarten's room utilities: the first illness cured and its index
// mapped 0-5 to 3, 0, 4, 2, 5, 1 (-1 and nothing changed when healthy); the
// condition level by byte 343; the mark search that never gives an egg or an
// empty slot; the door opening by 0.3 a frame to 7 and closing from 7 in 24
// frames; the hall camera moving a tenth of the way toward player z + 40; the
// props' motion choices and sequences and the swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// A Pomu task stand-in: a work record pointing at a data record.
struct KinUtlTestPomu {
    PomuData data{};
    alignas(16) uint8_t work[kPomuWorkSize] = {};
    Task task{};
    KinUtlTestPomu() {
        task.objectWork = reinterpret_cast<ObjectWork*>(work);
        PomuWorkOf(&task)->data = &data;
    }
    int8_t& Byte(size_t offset) { return reinterpret_cast<int8_t*>(&data)[offset]; }
};

TEST(KinderPomuRecords, TheFirstIllnessIsCuredAndMapped) {
    struct Case {
        int8_t illness[6];
        int32_t want;
        int cured;  // the byte set to 100, -1 none
    };
    const Case cases[] = {
        {{-1, 0, 0, 0, 0, 0}, 3, 0},      {{0, -5, 0, 0, 0, 0}, 0, 1},       {{0, 0, -128, 0, 0, 0}, 4, 2},
        {{0, 0, 0, -1, -1, 0}, 2, 3},     {{10, 0, 0, 0, -3, 0}, 5, 4},      {{0, 0, 0, 0, 0, -1}, 1, 5},
        {{-1, -1, -1, -1, -1, -1}, 3, 0}, {{0, 1, 50, 127, 100, 3}, -1, -1},
    };
    for (const Case& c : cases) {
        KinUtlTestPomu p;
        for (int i = 0; i < 6; ++i) p.Byte(346 + size_t(i)) = c.illness[i];
        EXPECT_EQ(AL_CureFirstIllness(&p.task), c.want) << int(c.illness[0]);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(p.Byte(346 + size_t(i)), i == c.cured ? 100 : c.illness[i]) << i;
    }
    EXPECT_EQ(AL_CureFirstIllness(nullptr), -1);
}

TEST(KinderPomuRecords, TheConditionLevelFollowsByte343) {
    const struct {
        int8_t condition;
        int32_t level;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {100, 3}, {-1, 3}, {-128, 3}};
    for (const auto& c : cases) {
        KinUtlTestPomu p;
        p.Byte(343) = c.condition;
        EXPECT_EQ(AL_GetConditionLevel(&p.task), c.level) << int(c.condition);
    }
}

TEST(KinderPomuRecords, TheMarkIsStoredInByte132) {
    KinUtlTestPomu p;
    EXPECT_EQ(AL_SetKinderMark(&p.task, 132), 1);
    EXPECT_EQ(uint8_t(p.Byte(132)), 132);
    EXPECT_EQ(AL_SetKinderMark(nullptr, 5), 0);
}

class KinderMarkSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        ResetGardenStandIns();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaKindergarten;
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks_.Restore();
    }
    static PomuData& Slot(int n) { return AL_GetCurrentGarden()->slots[n].data; }
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KinderMarkSearchTest, OnlyAHatchedPomuWithTheMarkIsMade) {
    // An egg and an empty slot carry the key first; slot 5 is a hatched Pomu
    // with another mark, slot 9 the first hatched one with the key.
    Slot(1).kind = kPomuKindEgg;
    Slot(1).birthMark = 132;
    Slot(2).kind = kPomuKindBlank;
    Slot(2).birthMark = 132;
    Slot(5).kind = kPomuKindChild;
    Slot(5).birthMark = 131;
    Slot(9).kind = kPomuKindAdultFirst;
    Slot(9).birthMark = 132;
    Slot(12).kind = kPomuKindChild;
    Slot(12).birthMark = 132;
    Task* t = AL_CreatePomuByKinderMark(132);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PomuDataOf(t), &Slot(9));
    // No hatched Pomu with the key: none (the egg and the blank are passed).
    FreeAllTasks();
    Slot(9).kind = kPomuKindEgg;
    Slot(12).kind = kPomuKindBlank;
    EXPECT_EQ(AL_CreatePomuByKinderMark(132), nullptr);
    EXPECT_EQ(AL_CreatePomuByKinderMark(77), nullptr);
}

class KinderDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "room");
        ASSERT_NE(room_, nullptr);
        door_ = KinderCreateDoor(room_, 1.0f, 5.98f, 4.0f, 0x4000, 0);
        ASSERT_NE(door_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        hooks_.Restore();
    }
    sampletest::ObjectKernelHooks hooks_;
    Task* room_ = nullptr;
    Task* door_ = nullptr;
};

TEST_F(KinderDoorTest, OpensBy03AFrameToSevenAndClosesFromSevenIn24Frames) {
    EXPECT_EQ(door_->parent, room_);
    EXPECT_EQ(door_->objectWork->pos.y, 5.98f);
    EXPECT_EQ(door_->objectWork->ang.y, 0x4000);
    KinderDoorExec(door_);
    EXPECT_EQ(door_->display, KinderDoorDisplay) << "the first frame installs the display";
    EXPECT_EQ(KinderDoorStateOf(door_), kKinderDoorClosed);
    EXPECT_EQ(KinderDoorFrame(door_), 0.0f);
    // Opening: the frames 0.3, 0.6, ... in single precision; open on the
    // first frame past 7 (the 24th: 23 x 0.3 = 6.9), held at 7.
    KinderOpenDoor(door_);
    float want = 0.0f;
    int frames = 0;
    while (KinderDoorStateOf(door_) == kKinderDoorOpening && frames < 100) {
        KinderDoorExec(door_);
        ++frames;
        want += 0.3f;
        if (want > 7.0f) want = 7.0f;
        ASSERT_EQ(KinderDoorFrame(door_), want) << frames;
    }
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(KinderDoorStateOf(door_), kKinderDoorOpen);
    EXPECT_EQ(KinderDoorFrame(door_), 7.0f);
    // Asked to open while open: it stays at 7.
    KinderOpenDoor(door_);
    for (int i = 0; i < 3; ++i) KinderDoorExec(door_);
    EXPECT_EQ(KinderDoorStateOf(door_), kKinderDoorOpen);
    EXPECT_EQ(KinderDoorFrame(door_), 7.0f);
    // Closing from 7: 7 - 0.3 x 23 = 0.1 is still closing, the 24th ends it.
    KinderCloseDoor(door_);
    for (int i = 0; i < 23; ++i) KinderDoorExec(door_);
    EXPECT_EQ(KinderDoorStateOf(door_), kKinderDoorClosing);
    EXPECT_NEAR(KinderDoorFrame(door_), 0.1f, 1e-4f);
    KinderDoorExec(door_);
    EXPECT_EQ(KinderDoorStateOf(door_), kKinderDoorClosed);
    EXPECT_EQ(KinderDoorFrame(door_), 0.0f);
    // Freed with its room.
    FreeTask(room_);
    room_ = nullptr;
}

TEST(KinderCameras, TheHallCameraMovesATenthTowardPlayerZPlus40) {
    ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    CameraLayer layer{};
    // The request: the eye (0, 8, 240), angles 0 and 0; applied and cleared.
    KinderCamera = KinderCameraRequest{1, kKinderCameraAngle, 0.0f, 8.0f, 240.0f, 0, 0};
    player.pos.z = 100.0f;
    KinderCameraHall(nullptr, &layer);
    EXPECT_EQ(KinderCamera.request, 0);
    EXPECT_EQ(KinderCameraZ(&layer), 240.0f);
    EXPECT_EQ(CameraWorkRecord.eye.y, 8.0f);
    // Then a tenth of the way: 240 + (140 - 240) / 10 = 230, then 221.
    KinderCameraHall(nullptr, &layer);
    EXPECT_FLOAT_EQ(KinderCameraZ(&layer), 230.0f);
    KinderCameraHall(nullptr, &layer);
    EXPECT_FLOAT_EQ(KinderCameraZ(&layer), 221.0f);
    EXPECT_FLOAT_EQ(CameraWorkRecord.eye.z, 221.0f);
    // With the player at or below 0 the goal is 40: 221 - 18.1 = 202.9.
    player.pos.z = -5.0f;
    KinderCameraHall(nullptr, &layer);
    EXPECT_FLOAT_EQ(KinderCameraZ(&layer), 202.9f);
    PlayerObjectWorks[0] = nullptr;
}

TEST(KinderCameras, TheFixedCameraTakesOnlyAPendingRequest) {
    CameraLayer layer{};
    KinderCamera = KinderCameraRequest{0, 0, 1.0f, 2.0f, 3.0f, 4, 5};
    EXPECT_EQ(KinderApplyCameraRequest(&layer), 1);
    EXPECT_EQ(KinderCameraZ(&layer), 0.0f);
    KinderCamera = KinderCameraRequest{1, kKinderCameraAngle, 1.0f, 2.0f, 3.0f, 0x100, 0x200};
    EXPECT_EQ(KinderApplyCameraRequest(&layer), 0);
    EXPECT_EQ(KinderCamera.request, 0);
    KinderCamera.z = 99.0f;  // no request: the setting stays
    KinderCameraFixed(nullptr, &layer);
    EXPECT_EQ(CameraWorkRecord.eye.z, 3.0f);
    EXPECT_EQ(CameraWorkRecord.angleX, 0x100);
    EXPECT_EQ(CameraWorkRecord.angleY, 0x200);
    EXPECT_EQ(CameraWorkRecord.resolveKind, 1);
}

// The props' draws come from a list of the test's.
std::vector<float> g_kinUtlDraws;
size_t g_kinUtlDrawAt = 0;
float KinUtlTestDraw() { return g_kinUtlDrawAt < g_kinUtlDraws.size() ? g_kinUtlDraws[g_kinUtlDrawAt++] : 0.0f; }

TEST(KinderProps, EachPropPicksItsMotionByTheDrawAndEndsPastItsLastFrame) {
    struct Case {
        int32_t kind;
        float r;
        int32_t motion;
        int32_t frames;  // frames until the motion ends: the first step past the end
    };
    // frames = floor(end / step) + 1, by hand: 16 / 0.3 -> 54, 8 / 0.15 -> 54
    // (53.3), 16 / 0.1 -> 161, 8 / 0.2 -> 41, 20 / 0.15 -> 134, 20 / 0.1 ->
    // 201, 8 / 0.3 -> 27, 16 / 0.1 -> 161, 16 / 0.3 -> 54.
    const Case cases[] = {
        {1, 0.0f, 0, 54},  {1, 0.39f, 0, 54}, {1, 0.4f, 1, 54}, {1, 0.79f, 1, 54}, {1, 0.8f, 2, 161}, {2, 0.29f, 0, 41},
        {2, 0.3f, 1, 134}, {2, 0.6f, 2, 201}, {3, 0.0f, 0, 27}, {3, 0.3f, 1, 161}, {3, 0.89f, 2, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " r " << c.r);
        g_kinUtlDraws = {c.r, 0.0f};
        g_kinUtlDrawAt = 0;
        KinderPropState s{};
        EXPECT_EQ(KinderPropStep(c.kind, &s, KinUtlTestDraw), 0);
        EXPECT_EQ(s.motion, c.motion);
        int frames = 0;
        while (frames < 1000) {
            ++frames;
            if (KinderPropStep(c.kind, &s, KinUtlTestDraw) == 1) break;
        }
        // Single-precision sums can land a step either side of the count.
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_EQ(g_kinUtlDrawAt, 2u) << "the next motion is drawn when one ends";
        EXPECT_EQ(s.motion, 0) << "a draw of 0 picks motion 0";
        EXPECT_EQ(s.frame, 0.0f);
    }
}

TEST(KinderProps, TheSequencesRunTheirSwingsAndHolds) {
    // Sequence A (reading room, r >= 0.9): 9 / 0.15 = 60, six moves of 1 by
    // 0.05 (20 each), 4 / 0.15 = 27 (26.7), the 90-frame hold, then past 20
    // by 0.15: 7 / 0.15 -> 47. Sequence B (health room): up 70, down 70 three
    // times, up 70, then past 16: 9 / 0.1 -> 91.
    struct Case {
        int32_t kind;
        int frames;
        float peakBeforeEnd;
        float firstTop;  // the top of the first rise
    };
    const Case cases[] = {{2, 60 + 120 + 27 + 90 + 47, 20.0f, 9.0f}, {3, 70 * 7 + 91, 16.0f, 7.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        g_kinUtlDraws = {0.95f, 0.0f};
        g_kinUtlDrawAt = 0;
        KinderPropState s{};
        KinderPropStep(c.kind, &s, KinUtlTestDraw);
        EXPECT_EQ(s.motion, 1);
        int frames = 0;
        float highest = 0.0f, lowestAfterPeak = 100.0f;
        bool rose = false;
        while (frames < 2000) {
            ++frames;
            const float before = s.frame;
            if (KinderPropStep(c.kind, &s, KinUtlTestDraw) == 1) {
                highest = before;
                break;
            }
            if (s.frame >= c.firstTop) rose = true;
            if (rose) lowestAfterPeak = std::min(lowestAfterPeak, s.frame);
        }
        EXPECT_NEAR(frames, c.frames, 8);
        EXPECT_LE(highest, c.peakBeforeEnd + 0.01f);
        EXPECT_GT(highest, c.peakBeforeEnd - 0.2f);
        // A swings between 8 and 9 after rising; B falls back to 0.
        EXPECT_NEAR(lowestAfterPeak, c.kind == 2 ? 8.0f : 0.0f, 1e-3f);
    }
}

TEST(KinderProps, TheSwingRisesFallsAndRests) {
    g_kinUtlDraws = {0.5f};
    g_kinUtlDrawAt = 0;
    KinderSwingState s{1, 0, 0};
    std::vector<int32_t> angles;
    for (int i = 0; i < 16; ++i) {
        KinderSwingStep(&s, KinUtlTestDraw);
        angles.push_back(s.angle);
    }
    // 4,096 a frame up to 0x8000 (8 frames), down to 0 (8 frames).
    for (int i = 0; i < 8; ++i) EXPECT_EQ(angles[size_t(i)], 4096 * (i + 1));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(angles[size_t(8 + i)], 0x8000 - 4096 * (i + 1));
    // Rest: 240 + floor(480 x 0.5) = 480 frames, then the next swing.
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.rest, 480);
    for (int i = 0; i < 479; ++i) KinderSwingStep(&s, KinUtlTestDraw);
    EXPECT_EQ(s.state, 0);
    KinderSwingStep(&s, KinUtlTestDraw);
    EXPECT_EQ(s.state, 1);
}

}  // namespace
