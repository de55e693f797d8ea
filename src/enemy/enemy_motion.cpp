// The enemy motion controller: see enemy_motion.h.
#include "src/enemy/enemy_motion.h"

#include <cmath>

#include "port/vx_motion.h"
#include "port/vx_object.h"

namespace {

enum : uint8_t {
    kFresh = 0,
    kAccepted = 1,
    kBlending = 2,
    kLoop = 3,
    kOnceThenNext = 4,
    kOnceHold = 5,
    kBackThenNext = 6,
    kBackHold = 7,
    kLoopAtSpeed = 8,
    kOnceAtSpeedThenNext = 9,
    kFromOutside = 10,
    kFrozen = 11,
};

const EnemyMotionEntry& Row(const EnemyMotionControl* c, int32_t row) { return c->table[row]; }

// The frame count of a row's motion (0 without a motion).
float FrameCount(const EnemyMotionControl* c, int32_t row) {
    const VxMotion* motion = Row(c, row).motion;
    return motion != nullptr ? float(motion->frameCount) : 0.0f;
}

// The last frame of a motion of F frames; 0 for a motion without frames.
float LastFrame(float frames) { return frames > 0.0f ? frames - 1.0f : 0.0f; }

// The frame wrapped into [0, F), as repeated adding or subtracting of F
// would leave it; 0 for a motion without frames.
float Wrap(float frame, float frames) {
    if (!(frames > 0.0f)) return 0.0f;
    float f = std::fmod(frame, frames);
    if (f < 0.0f) f += frames;
    if (f >= frames) f -= frames;
    return f;
}

void ClearBlend(EnemyMotionControl* c) {
    c->blendMotionA = nullptr;
    c->blendMotionB = nullptr;
    c->blendFrameA = 0.0f;
    c->blendFrameB = 0.0f;
}

// The frame a play mode starts at.
void SetStartFrame(EnemyMotionControl* c) {
    switch (c->mode) {
        case kLoop:
        case kLoopAtSpeed:
        case kFromOutside:
            c->frame = c->blendStart;
            c->blendStart = 0.0f;
            break;
        case kBackThenNext:
        case kBackHold: c->frame = LastFrame(FrameCount(c, c->current)); break;
        default: c->frame = 0.0f; break;
    }
}

// Enters the current row's follow-up row directly (no blend).
void MoveOn(EnemyMotionControl* c) {
    const int8_t row = Row(c, c->current).next;
    c->current = row;
    c->requested = row;
    c->mode = uint8_t(Row(c, row).mode);
    c->next = Row(c, row).next;
    c->events |= kEnemyMotionEnded;
    SetStartFrame(c);
}

int DrawChunkModel(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

void MarkEnding(EnemyMotionControl* c, float step, float frames) {
    if (c->frame + step >= frames - 1.0f) c->events = kEnemyMotionEnding;
}

}  // namespace

void UpdateEnemyMotion(EnemyMotionControl* c) {
    if (c == nullptr || c->table == nullptr) return;
    c->previous = c->current;
    c->events = 0;
    if (c->requested == c->current || c->mode == kFresh || c->mode == kBlending || c->mode >= kFrozen) {
        ++c->heldFrames;
    } else {
        c->heldFrames = 0;
        c->mode = kAccepted;
        if (Row(c, c->requested).mode == kLoopAtSpeed && Row(c, c->current).mode == kLoopAtSpeed) {
            // The new loop starts at the matching phase of the old one.
            const float fc = FrameCount(c, c->current), fr = FrameCount(c, c->requested);
            if (fc > 0.0f) {
                float start = (fc - c->frame) * fr / fc + fr * 0.1f;
                if (start >= fr) start -= fr;
                c->blendStart = start;
            } else {
                c->blendStart = 0.0f;
            }
        }
    }

    switch (c->mode) {
        case kFresh:
            c->current = c->requested;
            c->mode = kAccepted;
            c->blendStart = 0.0f;
            c->frame = 0.0f;
            return;
        case kAccepted:
            if (Row(c, c->requested).blendStep == 1.0f) {
                c->frame = 1.0f;
            } else {
                c->blendMotionA = Row(c, c->current).motion;
                c->blendMotionB = Row(c, c->requested).motion;
                c->blendFrameA = c->frame;
                c->blendFrameB = c->blendStart;
                c->frame = 0.0f;
            }
            c->current = c->requested;
            c->mode = kBlending;
            [[fallthrough]];
        case kBlending:
            c->frame += Row(c, c->current).blendStep;
            if (c->frame >= 1.0f) {
                ClearBlend(c);
                c->mode = uint8_t(Row(c, c->current).mode);
                SetStartFrame(c);
            }
            return;
        default: break;
    }

    const EnemyMotionEntry& row = Row(c, c->current);
    const float frames = FrameCount(c, c->current);
    const float last = LastFrame(frames);
    switch (c->mode) {
        case kLoop:
            c->frame += row.frameStep;
            MarkEnding(c, row.frameStep, frames);
            c->frame = Wrap(c->frame, frames);
            break;
        case kOnceThenNext:
            c->frame += row.frameStep;
            if (c->frame >= last) MoveOn(c);
            else MarkEnding(c, row.frameStep, frames);
            break;
        case kOnceHold:
            c->frame += row.frameStep;
            if (c->frame >= last) {
                c->frame = last;
                c->events = kEnemyMotionEnded;
            } else {
                MarkEnding(c, row.frameStep, frames);
            }
            break;
        case kBackThenNext:
            c->frame -= row.frameStep;
            if (c->frame < 0.0f) MoveOn(c);
            break;
        case kBackHold:
            c->frame -= row.frameStep;
            if (c->frame < 0.0f) {
                c->frame = 0.0f;
                c->events = kEnemyMotionEnded;
            }
            break;
        case kLoopAtSpeed: c->frame = Wrap(c->frame + row.frameStep * c->speed, frames); break;
        case kOnceAtSpeedThenNext:
            c->frame += c->speed;
            if (c->frame >= last) MoveOn(c);
            break;
        case kFromOutside: c->frame = Wrap(c->frame, frames); break;
        default:  // frozen
            ClearBlend(c);
            break;
    }
}

void DrawEnemyMotion(const EnemyMotionControl* c) {
    if (c == nullptr || c->table == nullptr || c->object == nullptr) return;
    if (c->mode == kBlending) {
        const VxMotionBlend blend{c->blendMotionA, c->blendMotionB, c->blendFrameA, c->blendFrameB};
        vxDrawMotionBlend(&blend, c->object, c->frame, DrawChunkModel);
        return;
    }
    vxDrawMotion(Row(c, c->current).motion, c->object, c->frame);
}
