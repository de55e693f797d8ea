// The adjusters: the blend from last frame's camera to the mode's camera over
// a row's duration (optionally relative to the player), and the halving step.
#include <cstdlib>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"

using namespace camera_detail;

const int32_t CameraAdjustDurations[kCameraAdjustRows] = {0,    0,  0,   60,  180,  600,  1800,
                                                          3600, 60, 180, 600, 1800, 3600, 30000};

namespace {

// Along the shorter arc: the fraction t of the signed 16-bit difference.
int32_t ApproachByFraction(int32_t from, int32_t to, float t) {
    const int32_t d = static_cast<int16_t>(to - from);
    const int32_t step = crt::FloatToInt(t * static_cast<float>(std::abs(d)));
    if (d >= -step && d <= step) return to;
    return static_cast<uint16_t>(from + (d > 0 ? step : -step));
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void CameraAdjustBlend(CameraBlock* block, CameraLayer* layer) {
    const int32_t row = layer->number;
    if (row < kCameraAdjustThree1 || row >= kCameraAdjustRows) return;
    const int32_t n = BlockIndex(block);
    CameraWork& w = CameraWorkRecord;
    const CameraState& from = block->state;
    float t = static_cast<float>(layer->timer) / static_cast<float>(CameraAdjustDurations[row]);
    if (t > 1.0f || t < 0.0f) t = 1.0f;
    VxVector fromEye = from.eye, fromTarget = from.target;
    VxVector toEye = w.eye, toTarget = w.target;
    const ObjectWork* player = PlayerObject(n);
    const bool relative = row >= kCameraAdjustRelative1 && player != nullptr;
    VxVector p{0.0f, 0.0f, 0.0f};
    if (relative) {
        const VxVector d = CameraGetDelayedPlayerPosition(n);
        p = player->pos;
        fromEye = Sub(fromEye, d);
        fromTarget = Sub(fromTarget, d);
        toEye = Sub(toEye, p);
        toTarget = Sub(toTarget, p);
    }
    auto angles = [&]() {
        w.angleX = ApproachByFraction(from.angleX, w.angleX, t);
        w.angleY = ApproachByFraction(from.angleY, w.angleY, t);
        w.angleZ = ApproachByFraction(from.angleZ, w.angleZ, t);
    };
    switch (w.resolveKind) {
        case 0:
            w.eye = Lerp(fromEye, toEye, t);
            w.target = Lerp(fromTarget, toTarget, t);
            break;
        case 1:
            w.eye = Lerp(fromEye, toEye, t);
            w.target = toTarget;
            angles();
            w.distance = Mix(from.distance, w.distance, t);
            break;
        case 2:
            w.eye = Lerp(fromEye, toEye, t);
            w.target = toTarget;
            w.look = Lerp(from.look, w.look, t);
            break;
        case 3:
            w.target = Lerp(fromTarget, toTarget, t);
            w.eye = toEye;
            angles();
            w.distance = Mix(from.distance, w.distance, t);
            break;
        case 4:
            w.target = Lerp(fromTarget, toTarget, t);
            w.eye = toEye;
            w.look = Lerp(from.look, w.look, t);
            break;
        default:
            w.eye = toEye;
            w.target = toTarget;
            break;
    }
    if (relative) {
        w.eye = Add(w.eye, p);
        w.target = Add(w.target, p);
    }
}

void CameraAdjustHalf(CameraBlock* block, CameraLayer*) {
    CameraWork& w = CameraWorkRecord;
    w.eye = Scale(Add(block->state.eye, w.eye), 0.5f);
    w.resolveKind = 1;
}

const CameraFunction CameraAdjustTable[kCameraAdjustRows] = {
    nullptr,           nullptr,           CameraAdjustHalf,  CameraAdjustBlend, CameraAdjustBlend,
    CameraAdjustBlend, CameraAdjustBlend, CameraAdjustBlend, CameraAdjustBlend, CameraAdjustBlend,
    CameraAdjustBlend, CameraAdjustBlend, CameraAdjustBlend, CameraAdjustBlend,
};
