#include "src/pomu/stg_race/race_camera_script.h"

#include <cstring>

#include "src/kernel/task.h"
#include "src/pomu/pomu_work.h"

ALR_CameraView ALR_CameraViews[kCameraScriptViews] = {};
ALR_CameraScriptEntry ALR_CameraScript[kCameraScriptCapacity] = {};
Task* ALR_CameraRacers[kCameraScriptViews] = {};

namespace {

void CamScriptCopy(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

void CamScriptAdd(float* to, const float* delta) {
    to[0] += delta[0];
    to[1] += delta[1];
    to[2] += delta[2];
}

// The entry at the index; past the script's end an inactive one.
const ALR_CameraScriptEntry* CamScriptEntryAt(uint16_t index) {
    static const ALR_CameraScriptEntry kInactive{};
    if (index >= kCameraScriptCapacity) return &kInactive;
    return &ALR_CameraScript[index];
}

}  // namespace

void ALR_CameraScriptStep(uint16_t n) {
    if (n >= kCameraScriptViews) return;
    Task* racer = ALR_CameraRacers[n];
    if (racer == nullptr || racer->objectWork == nullptr) return;
    ALR_CameraView& v = ALR_CameraViews[n];
    const PomuWork* work = PomuWorkOf(racer);
    const float progress = work != nullptr ? work->courseProgress : 0.0f;
    const VxVector& at = racer->objectWork->pos;

    // At most one entry a frame.
    const ALR_CameraScriptEntry* e = CamScriptEntryAt(v.scriptIndex);
    if (e->used != 0 && progress >= e->trigger) {
        v.lookMode = e->lookMode;
        CamScriptCopy(v.lookWork, e->lookPoint);
        v.eyeMode = e->eyeMode;
        CamScriptCopy(v.eyeWork, e->eyePoint);
        if (e->eyeMode == kCameraPointMove) {
            CamScriptCopy(v.eyeDelta, e->eyeVector);
            v.eyeFrames = uint16_t(uint32_t(e->eyeSteps) & 0xFFFFu);
        } else if (e->eyeMode == kCameraPointFollow) {
            CamScriptCopy(v.eyeOffset, e->eyeVector);
        }
        ++v.scriptIndex;
    }

    if (v.lookMode == kCameraPointMove) {
        if (v.lookFrames > 0) {
            CamScriptAdd(v.lookWork, v.lookDelta);
            --v.lookFrames;
        }
    } else if (v.lookMode == kCameraPointFollow) {
        v.lookWork[0] = at.x;
        v.lookWork[1] = at.y + kCameraChaseRise;
        v.lookWork[2] = at.z;
    }

    if (v.eyeMode == kCameraPointMove) {
        if (v.eyeFrames > 0) {
            CamScriptAdd(v.eyeWork, v.eyeDelta);
            --v.eyeFrames;
        }
    } else if (v.eyeMode == kCameraPointFollow) {
        v.eyeWork[0] = v.lookWork[0] + v.eyeOffset[0];
        v.eyeWork[1] = v.lookWork[1] + v.eyeOffset[1];
        v.eyeWork[2] = v.lookWork[2] + v.eyeOffset[2];
    }

    CamScriptCopy(v.eye, v.eyeWork);
    CamScriptCopy(v.lookAt, v.lookWork);
    v.lead = 0;
}

void ALR_CameraScriptReset() {
    std::memset(ALR_CameraViews, 0, sizeof ALR_CameraViews);
    std::memset(ALR_CameraScript, 0, sizeof ALR_CameraScript);
    for (Task*& t : ALR_CameraRacers) t = nullptr;
}
