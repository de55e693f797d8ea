// The boss's camera controller (a level-0 child of the boss) with its view
// table and setters, the camera motions of the intro, the roe rain and the
// death, and the boss point camera (one at a time, USER camera mode) that
// stands behind the player on the line from a target point.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;

// In the controller task's velocity slot.
struct BL1CameraControl {
    uint8_t flags;  // kBL1Camera*
    uint8_t lastState;
    uint8_t* bossState;
    uint8_t view;  // 0-11
    uint16_t timer;
    float fixedHeight;
    const struct BL1CameraView* viewTable;
    VxVector* target;  // BossWork.target
    const VxVector* base;
    VxVector offset;  // target = base + offset
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1CameraControl) == 40, "BL1CameraControl is 40 bytes");

enum : uint8_t {
    kBL1CameraHoldHeight = 0x1,
    kBL1CameraTrack = 0x4,
    kBL1CameraReaim = 0x8,
};

// A row of the view table: a base point and an offset from it.
struct BL1CameraView {
    const VxVector* base;
    VxVector offset;
};
constexpr int kBL1CameraViews = 6;
extern const BL1CameraView kBL1CameraViewTable[kBL1CameraViews];

// The controller (null when it cannot be made); `target` and `bossState` are
// the boss's.
Task* CreateBL1CameraControl(Task* boss, VxVector* target, uint8_t* bossState);
void BL1CameraControlExec(Task* task);
// The live controller (null: none).
extern Task* BL1CameraTask;
BL1CameraControl* BL1CameraControlOf(Task* task);

// The camera calls of the boss (nothing without a controller).
void BL1CameraIntro();
void BL1CameraFront();
void BL1CameraBehind();
void BL1CameraRoeMotion();
void BL1CameraRoeView(int32_t attackCode);
void BL1CameraDeath();

// The boss point camera's request (its target point, distance, height, look
// blend; the other values are stored and read by nothing).
struct BL1PointCameraRequest {
    const VxVector* target;
    float distance;
    float height;
    int32_t word10;
    int32_t word1;
    float lookBlend;
    float value30;
    int32_t last;
};
extern const BL1PointCameraRequest kBL1PointCameraFirst;  // distance 40, height 15, look blend 0.4
extern const BL1PointCameraRequest kBL1PointCameraRoe;    // distance 40, height 20, look blend 0.5

// The boss point camera (refused while one exists).
Task* CreateBL1BossPointCamera();
void BL2BossPointCameraExec(Task* task);
extern Task* BL1PointCameraTask;
// The ease targets of the running boss point camera (nothing without one).
void SetBL1PointCameraTargets(const BL1PointCameraRequest* request);
