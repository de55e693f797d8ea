// Camera services: see camera.h.
#include "src/camera.h"

#include <cmath>

#include "port/vx_motion.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/game_flow.h"
#include "src/task.h"

CameraBlock CameraBlocks[kCameraCount] = {};
int32_t CameraCountInUse = 0;
int32_t CameraStartCount = 0;
uint8_t CameraStartUpFlag = 0;
int32_t DefaultCameraViewApplied = 0;
CameraMotionRequest CameraLastMotion = {};
CameraAreaEntry* CameraSetRegions[4] = {};

static bool ValidCamera(int32_t camera) { return camera >= 0 && camera < kCameraCount; }
static bool ValidLayer(int32_t layer) { return layer >= 0 && layer < kCameraLayerCount; }

static void ClearCameraBlock(CameraBlock& block) {
    for (int32_t& mode : block.layerMode) mode = -1;
    block.adjust = 0;
    block.pushedMode = -1;
}

void StartCamera(int32_t count) {
    ++CameraStartCount;
    for (CameraBlock& block : CameraBlocks) ClearCameraBlock(block);
    if (count < 1) count = 1;
    if (count > 2) count = 2;
    CameraCountInUse = count;
    for (int32_t camera = 0; camera < count; ++camera) {
        CameraSetMode(camera, 0, kCameraModeStart);
        if (CurrentStage < 60 && CameraStartUpFlag == 0) CameraSetMode(camera, 14, kCameraModeInit);
    }
    // Stand-in: no camera mode sets a view yet, so the stage is seen from the
    // default view until one does.
    ApplyDefaultCameraView();
}

VxView DefaultCameraView() {
    const VxVector& eye = kDefaultCameraEye;
    return VxView{eye.x, eye.y, eye.z, -eye.x, -eye.y, -eye.z, 0, kDefaultCameraFieldOfView};
}

void ApplyDefaultCameraView() {
    ++DefaultCameraViewApplied;
    const VxView view = DefaultCameraView();
    vxSetView(&view);
    // The land manager culls around the viewer: its eye, pitched down toward
    // the origin (a negative x angle turns the forward -z axis downward). The
    // eye lies on the z axis, so there is no turn about y.
    static_assert(kDefaultCameraEye.x == 0.0f && kDefaultCameraEye.z > 0.0f, "the default eye faces -z");
    const VxVector& eye = kDefaultCameraEye;
    const int32_t pitch = -static_cast<int32_t>(std::lround(std::atan2(eye.y, eye.z) * kVxRadianToAngle));
    for (LandViewCamera& viewer : LandViewCameras) viewer = {eye, {pitch, 0, 0}};
}

void CameraSetMode(int32_t camera, int32_t layer, int32_t mode) {
    if (ValidCamera(camera) && ValidLayer(layer)) CameraBlocks[camera].layerMode[layer] = mode;
}

void CameraPushMode(int32_t camera, int32_t mode) {
    if (ValidCamera(camera)) CameraBlocks[camera].pushedMode = mode;
}

void CameraSetAdjust(int32_t, int32_t camera, int32_t adjust) {
    if (ValidCamera(camera)) CameraBlocks[camera].adjust = adjust;
}

void CameraReleaseLayer(int32_t layer, int32_t camera) {
    if (ValidCamera(camera) && ValidLayer(layer)) CameraBlocks[camera].layerMode[layer] = -1;
}

namespace {

Task* g_motionTask = nullptr;
int32_t g_motionCamera = 0;
float g_motionFrame = -1.0f;

void CameraMotionDestructor(Task* task) {
    if (g_motionTask == task) {
        g_motionTask = nullptr;
        g_motionFrame = -1.0f;
    }
}

// The frames of the motion run by the request's step; past the last frame the
// motion holds, loops or ends.
void CameraMotionExec(Task* task) {
    const CameraMotionRequest& r = CameraLastMotion;
    const float last = r.motion != nullptr ? static_cast<float>(r.motion->frameCount) - 1.0f : 0.0f;
    g_motionFrame += r.frameStep;
    if (g_motionFrame + r.frameStep <= last) return;
    if (r.flags & kCameraMotionHold) {
        g_motionFrame = last;
        return;
    }
    if (r.flags & kCameraMotionLoop) {
        g_motionFrame = 0.0f;
        return;
    }
    CameraReleaseLayer(kCameraMotionLayer, g_motionCamera);
    void (*onEnd)() = (r.flags & kCameraMotionCallEnd) ? r.onEnd : nullptr;
    task->destructor = nullptr;
    g_motionTask = nullptr;
    g_motionFrame = -1.0f;
    KillTaskNextStep(task);
    if (onEnd != nullptr) onEnd();
}

}  // namespace

int32_t CameraStartMotion(int32_t camera, const CameraMotionRequest* request) {
    if (!ValidCamera(camera) || request == nullptr) return 0;
    CameraLastMotion = *request;
    CameraSetMode(camera, kCameraMotionLayer, kCameraMotionLayer);
    if (g_motionTask != nullptr) FreeTask(g_motionTask);
    if (request->motion == nullptr || request->frameStep <= 0.0f) return 1;
    g_motionTask = CreateTask(0, CameraMotionExec, "cameraMotion");
    if (g_motionTask == nullptr) return 0;
    g_motionTask->destructor = CameraMotionDestructor;
    g_motionCamera = camera;
    g_motionFrame = 0.0f;
    return 1;
}

float CameraMotionFrame() { return g_motionFrame; }

void ClearAddedCameraAreas() {
    for (int region = 0; region < 3; ++region) {
        CameraAreaEntry* area = CameraSetRegions[region];
        CameraAreaEntry* end = CameraSetRegions[region + 1];
        if (area == nullptr || end == nullptr) continue;
        for (; area < end; ++area) {
            if (area->words[0] == 17 && area->words[2] == 1) area->words[0] = 0;
        }
    }
}
