#include "port/vx_motionctl.h"

#include <cmath>

#include "port/vx_chunk.h"

namespace {

int DrawChunk(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

// Frames per step of a blend over `frames` frames; a blend of 0 frames completes
// in one step.
float StepFor(int32_t frames) { return frames > 0 ? 1.0f / float(frames) : 1.0f; }

bool Passed(float frame, float end, float speed) { return speed >= 0.0f ? frame >= end : frame <= end; }

void StartBlend(MotionControl* c, int32_t n, float step) {
    const MotionTableEntry& e = c->table[n];
    c->next = n;
    c->blendStep = step;
    c->blendFactor = 0.0f;
    c->loopMode2 = e.loopMode;
    c->frame2 = c->start2 = e.start;
    c->end2 = e.end;
    c->speed2 = e.speed;
    c->motion2 = e.motion;
    c->flags = kMotionCtlBlending;
}

// The blend target becomes current with its advanced frame.
void AdoptBlendTarget(MotionControl* c) {
    c->index = c->next;
    const MotionTableEntry& e = c->table[c->index];
    c->next = e.next;
    c->type = e.type;
    c->blendStep = 0.0f;
    c->blendFactor = 0.0f;
    c->loopMode = c->loopMode2;
    c->frame = c->frame2;
    c->start = c->start2;
    c->end = c->end2;
    c->speed = c->speed2;
    c->motion = c->motion2;
    c->flags = 0;
}

// Switches to entry n carrying the frames past the old end.
void SwitchMotionControlCarry(MotionControl* c, int32_t n) {
    const float overshoot = c->frame - c->end;
    SetMotionControl(c, n);
    c->frame = overshoot + c->start;
}

void StepBlend(MotionControl* c) {
    if (c->blendStep < 0.0f) c->blendStep = -c->blendStep;
    c->blendFactor += c->blendStep * c->speedFactor;
    if (c->flags & kMotionCtlBothAdvance) {
        c->frame += c->speed * c->speedFactor;
        if (Passed(c->frame, c->end, c->speed)) c->frame -= c->end - c->start;
        c->frame2 += c->speed2 * c->speedFactor;
        if (Passed(c->frame2, c->end2, c->speed2)) c->frame2 -= c->end2 - c->start2;
        if (c->blendFactor >= 1.0f) AdoptBlendTarget(c);
        return;
    }
    if (c->blendFactor < 1.0f) return;
    if (c->flags & kMotionCtlLoopFade) {
        const float over = c->blendFactor - 1.0f;
        c->frame = c->speed > 0.0f ? c->start + over : c->start - over;
        c->flags &= uint16_t(~(kMotionCtlBlending | kMotionCtlLoopFade));
        c->blendFactor = 1.0f;
    } else {
        SetMotionControl(c, c->next);
    }
}

void StepPlay(MotionControl* c) {
    c->frame += c->speed * c->speedFactor;
    const bool reached = c->loopMode == kMotionLoopWrapLate
                             ? (c->speed >= 0.0f ? c->frame >= c->end + 1.0f : c->frame <= c->end - 1.0f)
                             : Passed(c->frame, c->end, c->speed);
    if (!reached) return;
    switch (c->loopMode) {
        case kMotionLoopWrap:
            c->frame -= c->end - c->start;
            c->flags |= kMotionCtlEnded;
            break;
        case kMotionLoopWrapLate:
            c->frame -= c->speed >= 0.0f ? c->end + 1.0f - c->start : c->end - 1.0f - c->start;
            c->flags |= kMotionCtlEnded;
            break;
        case kMotionLoopCrossFade:
            c->loopMode2 = c->loopMode;
            c->frame2 = c->start2 = c->start;
            c->end2 = c->end;
            c->speed2 = c->speed;
            c->motion2 = c->motion;
            c->blendStep = std::fabs(c->speed);
            c->blendFactor = c->speed > 0.0f ? c->frame - c->end : c->end - c->frame;
            c->flags = kMotionCtlEnded | kMotionCtlBlending | kMotionCtlLoopFade;
            break;
        case kMotionLoopHold:
            c->frame = c->end;
            c->flags |= kMotionCtlEnded | kMotionCtlHeld;
            break;
        case kMotionLoopBlendNext: {
            c->frame = c->end;
            if (c->next != -1) {
                const int32_t own = c->table[c->index].blendFrames;
                const int32_t frames = own < 0 ? -own : c->table[c->next].blendFrames;
                StartBlend(c, c->next, frames < 0 ? 1.0f / 15.0f : StepFor(frames));
            }
            c->flags |= kMotionCtlEnded;
            break;
        }
        case kMotionLoopNext:
            if (c->next != -1) SetMotionControl(c, c->next);
            c->flags |= kMotionCtlEnded;
            break;
        case kMotionLoopNextCarry:
            if (c->next != -1) SwitchMotionControlCarry(c, c->next);
            c->flags |= kMotionCtlEnded;
            break;
        case kMotionLoopPingPong: {
            c->frame = c->end;
            const float s = c->start;
            c->start = c->end;
            c->end = s;
            c->speed = -c->speed;
            c->flags |= kMotionCtlEnded;
            break;
        }
        default: break;
    }
}

}  // namespace

void InitMotionControl(MotionControl* c, MotionTableEntry* table) {
    *c = MotionControl{};
    c->next = -1;
    c->speedFactor = 0.0f;
    c->table = table;
    SetMotionControl(c, 0);
}

void SetMotionControl(MotionControl* c, int32_t n) {
    const MotionTableEntry& e = c->table[n];
    c->index = n;
    c->next = e.next;
    c->type = e.type;
    c->blendStep = 0.0f;
    c->blendFactor = 0.0f;
    c->loopMode = e.loopMode;
    c->frame = c->start = e.start;
    c->end = e.end;
    c->speed = e.speed;
    c->motion = e.motion;
    c->flags = 0;
}

void StepMotionControl(MotionControl* c) {
    c->flags &= uint16_t(~(kMotionCtlEnded | kMotionCtlHeld));
    if (c->flags & kMotionCtlBlending) StepBlend(c);
    else StepPlay(c);
    c->speedFactor = 1.0f;
}

void BlendMotionControl(MotionControl* c, int32_t n) {
    const int32_t frames = c->table[n].blendFrames;
    StartBlend(c, n, frames < 0 ? 1.0f / 15.0f : StepFor(frames));
}

void BlendMotionControlFrames(MotionControl* c, int32_t n, uint16_t frames) { StartBlend(c, n, StepFor(frames)); }

void BlendMotionControlSynced(MotionControl* c, int32_t n) {
    const MotionTableEntry& e = c->table[n];
    // The target's frame at the same relative position (its start when the
    // current span is empty).
    const float span = c->end - c->start;
    const float frame2 = span != 0.0f ? e.start + (e.end - e.start) * (c->frame - c->start) / span : e.start;
    const bool bothWrap = c->loopMode == kMotionLoopWrap && e.loopMode == kMotionLoopWrap;
    BlendMotionControl(c, n);
    c->frame2 = frame2;
    if (bothWrap) c->flags = kMotionCtlBlending | kMotionCtlBothAdvance;
}

int32_t HasMotionControlLooped(const MotionControl* c) { return (c->flags & kMotionCtlEnded) ? 1 : 0; }

int32_t IsMotionControlHeld(const MotionControl* c) { return (c->flags & kMotionCtlHeld) ? 1 : 0; }

void SetMotionControlFrame(MotionControl* c, float frame) {
    const float lo = c->speed >= 0.0f ? c->start : c->end;
    const float hi = c->speed >= 0.0f ? c->end : c->start;
    c->frame = frame < lo ? lo : frame > hi ? hi : frame;
}

void DrawMotionControl(MotionControl* c, VxObject* object) {
    if (c->flags & kMotionCtlBlending) {
        const VxMotionBlend blend{c->motion, c->motion2, c->frame, c->frame2};
        vxDrawMotionBlend(&blend, object, c->blendFactor, DrawChunk);
        return;
    }
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(c->motion, c->frame);
    vxSetMotionModelCallback(DrawChunk);
    vxDrawMotionTree(object);
}

void DrawMotionControlPalette(MotionControl* c, VxObject* object) {
    if (c->flags & kMotionCtlBlending) {
        const VxMotionBlend blend{c->motion, c->motion2, c->frame, c->frame2};
        vxDrawMotionBlendPalette(&blend, object, c->blendFactor);
        return;
    }
    vxDrawMotionPalette(c->motion, object, c->frame);
}
