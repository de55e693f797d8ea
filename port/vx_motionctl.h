// Motion controller: plays the motions of one model from a table of entries,
// advancing the frame each step, applying the entry's loop mode at the end and
// cross-fading from one entry to another. Owners keep the record in their work
// and step it once per logic step; the controller owns nothing.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_motion.h"

// Loop modes of a table entry.
enum : uint16_t {
    kMotionLoopWrap = 0,
    kMotionLoopWrapLate = 1,
    kMotionLoopCrossFade = 2,
    kMotionLoopHold = 3,
    kMotionLoopBlendNext = 4,
    kMotionLoopNext = 5,
    kMotionLoopNextCarry = 6,
    kMotionLoopPingPong = 7,
};

// Controller flag bits.
enum : uint16_t {
    kMotionCtlEnded = 0x01,  // the end was reached in the last step
    kMotionCtlBlending = 0x02,
    kMotionCtlBothAdvance = 0x04,
    kMotionCtlHeld = 0x08,
    kMotionCtlLoopFade = 0x10,
};

// 28 bytes.
struct MotionTableEntry {
    Ref32<VxMotion> motion;
    uint16_t loopMode;
    uint16_t type;        // copied into the controller, not interpreted
    int32_t next;         // entry for loop modes 4, 5 and 6; -1 none
    int32_t blendFrames;  // length of a blend into this entry; negative: see BlendMotionControl
    float start;
    float end;
    float speed;
};
static_assert(sizeof(MotionTableEntry) == 28, "MotionTableEntry is 28 bytes");

struct MotionControl {
    uint16_t flags;
    uint16_t type;
    int32_t index;
    int32_t next;
    float speedFactor;  // multiplies the next step's speed; reset to 1.0 by every step
    float blendStep;
    float blendFactor;  // 0 all current motion .. 1 all blend target
    uint16_t loopMode;
    float frame, start, end, speed;
    VxMotion* motion;
    uint16_t loopMode2;
    float frame2, start2, end2, speed2;
    VxMotion* motion2;
    MotionTableEntry* table;
};

void InitMotionControl(MotionControl* control, MotionTableEntry* table);
void StepMotionControl(MotionControl* control);
void SetMotionControl(MotionControl* control, int32_t n);
void BlendMotionControl(MotionControl* control, int32_t n);
void BlendMotionControlFrames(MotionControl* control, int32_t n, uint16_t frames);
void BlendMotionControlSynced(MotionControl* control, int32_t n);
int32_t HasMotionControlLooped(const MotionControl* control);
int32_t IsMotionControlHeld(const MotionControl* control);
void SetMotionControlFrame(MotionControl* control, float frame);
void DrawMotionControl(MotionControl* control, VxObject* object);
void DrawMotionControlPalette(MotionControl* control, VxObject* object);
