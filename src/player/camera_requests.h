// The cameras' numbers and requests as the player code uses them: the layer
// count, the rows of the mode table, the motion camera's request, the start-up
// flag and the look direction of a pair of camera angles. The
// cameras (src/camera/camera.h) stand above the player and build on these; the
// player's calls reach them through its hook table (src/player/player_hooks.h).
#pragma once
#include <cstdint>

struct VxMotion;
struct VxVector;

constexpr int kCameraLayerCount = 16;

// Rows of the mode table.
enum CameraMode : int32_t {
    kCameraModeNone = 0,
    kCameraModeUser = 1,
    kCameraModeFollow = 2,
    kCameraModeBrakkon = 3,
    kCameraModeEditor = 4,
    kCameraModeEditor2 = 5,
    kCameraModeSnapshot = 6,
    kCameraModeKlamath = 7,
    kCameraModePoint = 8,
    kCameraModeAshland = 9,
    kCameraModeFix = 10,
    kCameraModeLeave = 11,
    kCameraModeSpace = 12,
    kCameraModeCarmel = 13,
    kCameraModeMotion = 14,
    kCameraModeBossInit = 15,
    kCameraModeBossPoint = 16,
    kCameraModeCollision = 17,
    kCameraModePstone = 18,
    kCameraModeInit = 19,
    kCameraModeEasySet = 20,
    kCameraModeBossKlamath = 21,
    kCameraModeGakugaku = 22,
    kCameraModeBrakkonL = 23,
    kCameraModeFix2 = 24,
    kCameraModePstone2 = 25,
    kCameraModeVk = 26,
    kCameraModeColliLR = 27,
};
constexpr int32_t kCameraModeRows = 28;
constexpr int32_t kCameraModeStart = kCameraModeCarmel;
constexpr int32_t kCameraModeGoal = kCameraModeFix2;

// The motion camera: the request that starts a camera motion, its flags, and
// the mode layer the motion runs on.
constexpr uint32_t kCameraMotionHold = 0x1;
constexpr uint32_t kCameraMotionLoop = 0x2;
constexpr uint32_t kCameraMotionStartRelative = 0x4;
constexpr uint32_t kCameraMotionEndRelative = 0x8;
constexpr uint32_t kCameraMotionFollowOrigin = 0x10;
constexpr uint32_t kCameraMotionCallEnd = 0x20;
constexpr uint32_t kCameraMotionRotateAboutOrigin = 0x40;
struct CameraMotionRequest {
    float frameStep;  // motion frames per camera frame
    int32_t yaw;      // about y, 0 none
    const VxMotion* motion;
    const VxVector* origin;
    uint32_t flags;
    void (*onEnd)();
};
constexpr int32_t kCameraMotionLayer = 13;

// Set before a motion camera starts with the stage: StartCamera and
// CameraResetLayers then skip the INIT layer (and clear the flag).
extern uint8_t CameraStartUpFlag;

// The direction a camera with these angles looks along: (0, 0, -1) turned by
// angle x (the pitch), then by angle y (the yaw).
void CameraVectorFromAngles(VxVector* v, int32_t angleX, int32_t angleY);
