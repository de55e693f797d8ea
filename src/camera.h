// The camera services other modules call: start-up, mode and adjust layers,
// camera motions and the run-time camera areas. The camera itself is not here
// yet; what exists keeps the requested state the callers rely on.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_view.h"

constexpr int kCameraCount = 4;
constexpr int kCameraLayerCount = 16;
constexpr int32_t kCameraModeStart = 13;
constexpr int32_t kCameraModeInit = 19;
constexpr int32_t kCameraModeGoal = 24;

// The 152-byte camera area record: 38 words. Word 0 is the area kind, word 2
// the flag of an area added at run time (1).
struct CameraAreaEntry {
    int32_t words[38];
};
static_assert(sizeof(CameraAreaEntry) == 152, "CameraAreaEntry is 152 bytes");

// The camera state the stand-in keeps: the mode of each layer, the adjust.
struct CameraBlock {
    int32_t layerMode[kCameraLayerCount];  // -1 when the layer is released
    int32_t adjust;
    int32_t pushedMode;
};
extern CameraBlock CameraBlocks[kCameraCount];
extern int32_t CameraCountInUse;
extern int32_t CameraStartCount;  // StartCamera calls, for diagnostics
// With this flag set, StartCamera does not set the INIT mode at layer 14.
extern uint8_t CameraStartUpFlag;

// Creates the camera task once, clears the four CameraBlocks, and sets the
// start modes of each used camera: mode 13 at layer 0, and mode 19 at layer 14
// on stages below 60 when `CameraStartUpFlag` is clear. `count` is 1 or 2.
// No camera mode of this stand-in sets a view yet, so the start also puts the
// stand-in's default view in force (`ApplyDefaultCameraView`).
void StartCamera(int32_t count);

// The stand-in's default view, used while no camera mode sets one: from above
// and in front of the stage's origin, looking at the origin, with the program's
// default field of view.
constexpr VxVector kDefaultCameraEye = {0.0f, 400.0f, 900.0f};
constexpr int32_t kDefaultCameraFieldOfView = 0x31C7;
// The default view record: eye kDefaultCameraEye, looking at the origin.
VxView DefaultCameraView();
// Sets the default view (`vxSetView`) and places the land manager's viewers of
// both viewports at its eye, turned toward the origin.
void ApplyDefaultCameraView();
// How often the default view was put in force (diagnostics and tests).
extern int32_t DefaultCameraViewApplied;

void CameraSetMode(int32_t camera, int32_t layer, int32_t mode);
void CameraPushMode(int32_t camera, int32_t mode);
void CameraSetAdjust(int32_t cameraTop, int32_t camera, int32_t adjust);
void CameraReleaseLayer(int32_t layer, int32_t camera);

// A camera motion request: the frame step (motion frames per camera frame), a
// yaw about y (0 none), the camera motion, an origin (or null), the flags and
// the end callback.
constexpr uint32_t kCameraMotionHold = 0x1;
constexpr uint32_t kCameraMotionLoop = 0x2;
constexpr uint32_t kCameraMotionStartRelative = 0x4;
constexpr uint32_t kCameraMotionEndRelative = 0x8;
constexpr uint32_t kCameraMotionFollowOrigin = 0x10;
constexpr uint32_t kCameraMotionCallEnd = 0x20;
constexpr uint32_t kCameraMotionRotateAboutOrigin = 0x40;
struct VxMotion;
struct CameraMotionRequest {
    float frameStep;
    int32_t yaw;
    const VxMotion* motion;
    const VxVector* origin;
    uint32_t flags;
    void (*onEnd)();
};
constexpr int32_t kCameraMotionLayer = 13;
// Puts the motion at layer 13 of the camera. The camera does not evaluate
// motions yet: the stand-in runs the motion's frames (frame step per frame) and
// then ends it, calling the end callback when flag 0x20 is set. Without motion
// data nothing runs and no callback comes. 0 for an invalid camera or request.
int32_t CameraStartMotion(int32_t camera, const CameraMotionRequest* request);
extern CameraMotionRequest CameraLastMotion;
// Frames the running stand-in motion has played (-1 when none runs).
float CameraMotionFrame();

// The three camera-set regions filled by the stage camera files: the stage set,
// player 1's character set and player 2's character set. Region i runs from
// CameraSetRegions[i] to CameraSetRegions[i + 1].
extern CameraAreaEntry* CameraSetRegions[4];
// In every area of the three regions whose kind is 17 and whose run-time flag
// is 1, sets the kind to 0.
void ClearAddedCameraAreas();
