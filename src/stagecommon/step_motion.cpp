// The moving platforms' motion: see step_motion.h.
#include "src/stagecommon/step_motion.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/player/player_service.h"

StepMotionParams StepMotionParamsOf(const ObjectWork& placed) {
    StepMotionParams p{};
    p.mode = (placed.ang.x & 0xF) % 6;
    p.callCount = (placed.ang.x >> 8) & 0xFF;
    p.facing = placed.ang.y;
    p.direction = placed.ang.z;
    p.distance = placed.scale.x;
    p.speed = placed.scale.y;
    p.dwell = placed.scale.z;
    p.swingFactor = kDegreesToAngleF;
    return p;
}

StepMotionTiming StepMotionTimingOf(const StepMotionParams& p) {
    StepMotionTiming t{};
    t.dwell = crt::FloatToInt(p.dwell + 0.1f);
    float moving;
    if (p.mode == 3) {
        float w = 360.0f * (p.speed + 0.1f) / (2.0f * 3.14f * p.distance);
        if (!(w >= 0.1f)) w = 0.1f;
        moving = 90.0f / w;
    } else {
        float v = p.speed + 0.1f;
        if (!(v >= 0.01f)) v = 0.01f;
        moving = p.distance / v;
    }
    t.half = crt::FloatToInt(moving + static_cast<float>(t.dwell));
    // A half period of 0 frames (a distance below the speed and no dwell, a
    // swing of radius 0) would leave the frame counter taken modulo 0: such a
    // platform runs a one-frame half period.
    if (t.half < 1) t.half = 1;
    return t;
}

float StepMotionFraction(const StepMotionParams& p, uint32_t frame) {
    const StepMotionTiming t = StepMotionTimingOf(p);
    // In 64 bits: 2H and H - d stay exact for every H and d.
    const int64_t half = t.half;
    const int64_t dwell = t.dwell;
    const int64_t tick = static_cast<int64_t>(frame) % (2 * half);
    const float span = static_cast<float>(half - dwell);
    float f;
    if (tick < half) {
        f = tick < dwell ? 0.0f : static_cast<float>(tick - dwell) / span;
    } else {
        const int64_t u = tick - half;
        f = u < dwell ? 1.0f : 1.0f - static_cast<float>(u - dwell) / span;
    }
    if (!(f >= 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    return f;
}

int32_t StepMotionSwingAngle(const StepMotionParams& p, float fraction) {
    return crt::FloatToInt(fraction * 90.0f * p.swingFactor);
}

VxVector StepMotionTurnedX(float length, int32_t angle) {
    // The x axis turned about y by a goes to (cos a, 0, -sin a).
    return {length * vxCos(angle), 0.0f, -length * vxSin(angle)};
}

VxVector StepMotionEndPoint(const StepMotionParams& p, const VxVector& start) {
    if (!(p.distance >= 0.1f)) return start;
    const VxVector d = StepMotionTurnedX(p.distance, p.direction);
    return {start.x + d.x, start.y + d.y, start.z + d.z};
}

VxVector StepMotionRunPosition(const StepMotionParams& p, const VxVector& start, const VxVector& end, float fraction) {
    switch (p.mode) {
        case 1: return {start.x, start.y + p.distance * fraction, start.z};
        case 2: {
            const VxVector d = StepMotionTurnedX(fraction * p.distance, p.direction);
            return {start.x + d.x, start.y + d.y, start.z + d.z};
        }
        case 3: {
            const int32_t swing = StepMotionSwingAngle(p, fraction);
            const VxVector d = StepMotionTurnedX(p.distance, p.direction + 0x8000 + swing);
            return {end.x + d.x, end.y + d.y, end.z + d.z};
        }
        default: return start;
    }
}

int32_t StepMotionBobPhase(const VxVector& start, uint32_t frame) {
    const uint32_t base = static_cast<uint32_t>(crt::FloatToInt(vxVectorLength(&start)));
    return static_cast<int32_t>(((base + frame) * 512u) & 0xFFFFu);
}

float StepMotionBob(int32_t phase) { return 3.0f * vxSin(phase); }

uint32_t StepMotionCollisionFlags(float radius) {
    const float r = radius + 15.0f;
    if (r > 200.0f) return 0x08000001u;
    if (r > 100.0f) return 0x28000001u;
    if (r > 30.0f) return 0x48000001u;
    return 0x68000001u;
}

namespace {

// Modes 4 and 5: `dir` +1 goes up first, -1 down first.
uint32_t StepLift(const StepMotionParams& p, const VxVector& start, const StepMotionLiftInput& in, float dir,
                  StepMotionState& s) {
    const float v = p.speed + 0.1f;
    const float far = start.y + dir * p.distance;
    uint32_t events = 0;
    switch (s.bits & (kStepMotionAtFar | kStepMotionMoving)) {
        case 0:
            if (in.standing && in.idle > kStepMotionIdleNeeded) {
                s.bits = static_cast<uint8_t>(s.bits | kStepMotionMoving);
                events |= kStepMotionStarted;
            }
            break;
        case kStepMotionMoving:
            if (in.frozen) break;
            events |= kStepMotionMoved;
            s.pos.y += dir * v;
            if (dir > 0.0f ? s.pos.y > far : s.pos.y < far) {
                s.pos.y = far;
                s.bits = static_cast<uint8_t>((s.bits & ~kStepMotionMoving) | kStepMotionAtFar);
                events |= kStepMotionArrivedFar;
            }
            break;
        case kStepMotionAtFar:
            if (in.idle > kStepMotionIdleNeeded) {
                const bool called = (in.standing && in.standingReturns) ||
                                    IsPlayerNearPoint(&start, 20.0f * static_cast<float>(p.callCount) + 20.0f) != 0;
                if (called) {
                    s.bits = static_cast<uint8_t>(s.bits | kStepMotionMoving);
                    events |= kStepMotionStarted;
                }
            }
            break;
        default:
            if (in.frozen) break;
            events |= kStepMotionMoved;
            s.pos.y -= dir * v;
            if (dir > 0.0f ? s.pos.y < start.y : s.pos.y > start.y) {
                s.pos.y = start.y;
                s.bits = static_cast<uint8_t>(s.bits & ~(kStepMotionAtFar | kStepMotionMoving));
                events |= kStepMotionArrivedStart;
            }
            break;
    }
    return events;
}

}  // namespace

uint32_t UpdateStepMotion(const StepMotionParams& p, const VxVector& start, const VxVector& end, uint32_t frame,
                          const StepMotionLiftInput& lift, StepMotionState& state) {
    switch (p.mode) {
        case 1:
        case 2:
        case 3: {
            const float f = StepMotionFraction(p, frame);
            state.pos = StepMotionRunPosition(p, start, end, f);
            if (p.mode == 2) state.slide = f;
            if (p.mode == 3) state.swing = StepMotionSwingAngle(p, f);
            return 0;
        }
        case 4: return StepLift(p, start, lift, 1.0f, state);
        case 5: return StepLift(p, start, lift, -1.0f, state);
        default: return 0;
    }
}
