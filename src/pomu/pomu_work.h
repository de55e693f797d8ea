// The running creature's work record: a 7,540-byte block in the creature
// task's object-work slot, so it begins with the `ObjectWork` fields. The
// blocks of the shape tree, the face and the emotion icon are held here with
// their sizes; their members are named by the code that draws them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_motionctl.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/pomu_data.h"
#include "src/kernel/task.h"

// Creature flags (PomuWork::flags).
constexpr uint32_t kPomuFlagMove = 0x2;        // integrate movement each frame
constexpr uint32_t kPomuFlagStepMotion = 0x4;  // step the motion each frame
constexpr uint32_t kPomuFlagCollide = 0x8;     // register collision each frame
constexpr uint32_t kPomuFlagSoftBody = 0x20;
constexpr uint32_t kPomuFlagDrawBody = 0x200;
constexpr uint32_t kPomuFlagHoldLeft = 0x400;
constexpr uint32_t kPomuFlagHoldRight = 0x800;
constexpr uint32_t kPomuFlagOnScreen = 0x1000;
constexpr uint32_t kPomuFlagParamUpdate = 0x20000;  // takes part in the periodic update
constexpr uint32_t kPomuFlagShade = 0x80000;
constexpr uint32_t kPomuFlagDrawIcon = 0x100000;

// A hand-held prop slot (hands 1 and 2; the toy behaviours fill it): the
// object tree (null: empty), its texture list, its uniform scale and a value
// of the behaviours' own.
struct AL_HeldProp {
    VxObject* tree;
    VxTexlist* texlist;
    float scale;
    float value;
};

// The shape tree's block (root, node table, morph sets, part points, hand-held
// props, palette buffer, change flags); the types are the shape tree's.
struct PomuShapeBlock {
    AL_ShapeNode* root;
    uint32_t changeFlags;  // bit 1: axes changed; bit 3: on a kind-150 shape
    AL_ShapeNode* nodes[kShapeNodeCount];
    AL_MorphSet* morphSets[3];  // the own kind's row, kinds 3 and 4 (children's morph)
    // Part points, measured each frame by the pose step.
    VxVector basePoint;   // node 1
    VxVector hand1;       // node 4
    VxVector hand2;       // node 11
    VxVector headUp;      // node 15's y axis
    VxVector headTop;     // 2.0 along node 15's y axis
    VxVector raised6;     // node 6's point, raised 0.4
    VxVector raised13;    // node 13's point, raised 0.4
    VxVector eyeAxis[2];  // nodes 17 and 20: z axis
    VxVector eyeSide[2];  // nodes 17 and 20: minus x axis
    VxVector eyePos[2];   // nodes 17 and 20: position
    VxVector point28;
    VxVector point33;
    AL_PoseBlend blends[2];
    AL_HeldProp heldProps[2];  // the hand-held prop slots (hands 1 and 2)
    uint8_t* paletteBuffer;    // the creature's 100-byte colour palette buffer
    uint8_t rest[480];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuShapeBlock) == 900, "the shape block keeps its 900 bytes");
// The face: timers, eye and mouth, the eye offsets and scales the drawing
// uses, the three face models, the blink and the eyelid angles.
struct PomuFaceBlock {
    int32_t eyeTimer;    // frames left for the current eye; -1 no limit
    int16_t eyeVariant;  // 0 to 5: the normal eye's texture
    int16_t eye;
    int16_t restEye;
    int32_t mouthTimer;
    int16_t mouth;
    int16_t restMouth;
    float eyeOffsetX, eyeOffsetY;
    float eyeScaleX, eyeScaleY;
    VxChunkModel* leftEyeModel;  // the chunk models of nodes 18, 21 and 27
    VxChunkModel* rightEyeModel;
    VxChunkModel* mouthModel;
    int32_t blinkState;  // 0 opening, 1 closing, 2 waiting, 3 suspended
    int32_t blinkWait;
    int32_t blinkAngle;              // the blink's extra eyelid closing (0 to 0x8000)
    int32_t blinkMode;               // 1: suspended while a non-normal eye shows
    int32_t eyelidA, eyelidATarget;  // eyelid closing (65,536 a turn)
    int32_t eyelidB, eyelidBTarget;  // eyelid tilt
    uint8_t rest[120];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuFaceBlock) == 200, "the face block keeps its 200 bytes");
// The emotion icon: its handlers (the behaviours queue a handler and its
// duration), the ball and symbol springs and their scales.
struct PomuIconBlock {
    int16_t handler;          // 0 to 5
    int16_t requestCode;      // the queued handler (sign-extended code); -1 none
    int32_t requestCounter;   // frames left of the current handler
    int32_t requestDuration;  // the queued handler's frames
    int32_t spinAngle;        // + 1920 a frame: the pulsing
    int32_t startAngle;
    uint32_t colour;     // ARGB of the ball
    uint16_t ballFrame;  // 0 to 15, every third frame
    uint16_t ballFrameStep;
    int32_t jitterAngle;
    VxVector headUp;      // the head's up direction (the shape tree's)
    VxVector headPoint;   // the head's reference point (the shape tree's)
    int16_t symbolPhase;  // 0 start, 1 rising, 2 falling
    int16_t symbol;       // 1 to 4; 10 none
    uint16_t symbolFrames;
    VxVector symbolOffset;  // x, rise, z above the ball
    VxVector symbolPoint;
    VxVector symbolVelocity;
    float symbolScaleX, symbolScaleY;
    float spare;
    int16_t ballPhase;  // 0 start, 1 shrinking, 2 growing back
    int16_t ballSprite;
    uint16_t ballFrames;
    VxVector ballOffset;  // y lifts the ball above the head point
    VxVector ballPoint;
    VxVector ballVelocity;
    float ballScale[3];
    uint8_t rest[132];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuIconBlock) == 300, "the icon block keeps its 300 bytes");

struct PomuWork {
    ObjectWork object;  // byte 3 (`character`) holds the registry index
    int32_t frameCounter;
    int32_t spinAngle;
    Task* effectTask;  // a behaviour's effect task
    Task* fieldTask;   // a behaviour's field task
    uint8_t behaviorFields[32];
    int32_t dataOwnership;  // 0 caller's record, 1 fresh, else the caller's copy flag
    PomuData* data;
    uint8_t prevProgress[8];
    uint8_t prevLevel[8];
    uint16_t prevPoints[8];
    uint32_t flags;
    float float0;
    uint16_t groundMode;   // 0 land, 2 race course (al_ground.h)
    float courseProgress;  // race course: segment index plus fraction
    float lane;            // race course: 0.0 left edge to 1.0 right edge
    // Race: the stamina drains while running (0 slows every speed); cheering
    // moves it toward the target.
    int32_t stamina;
    int32_t staminaTarget;
    MotionControl motion;
    MotionControl motion2;
    MotionTableEntry motion2Table[4];
    PomuBehavior behavior;
    PomuShapeBlock shape;
    PomuFaceBlock face;
    PomuIconBlock icon;
    PomuPerception perception;
};
// The block the record lives in: 7,540 bytes in the 32-bit flavour; natively
// the record's own size when that is larger (its pointers are wider).
constexpr size_t kPomuWorkBlock32 = 7540;
constexpr size_t kPomuWorkSize = sizeof(PomuWork) > kPomuWorkBlock32 ? sizeof(PomuWork) : kPomuWorkBlock32;
static_assert(offsetof(PomuWork, object) == 0, "the record begins with the ObjectWork");
KORVALE_ASSERT_LAYOUT32(sizeof(PomuWork) <= kPomuWorkBlock32, "PomuWork fits its 7,540-byte block");
KORVALE_ASSERT_LAYOUT32(kPomuWorkSize == kPomuWorkBlock32, "the 32-bit block keeps its size");

inline PomuWork* PomuWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PomuWork*>(task->objectWork) : nullptr;
}
// The creature's data record (none without the work record).
inline PomuData* PomuDataOf(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    return work != nullptr ? work->data : nullptr;
}
