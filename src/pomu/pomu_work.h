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

// The shape tree's block (root, node table, morph sets, part points, hand-held
// props, palette buffer, change flags).
struct PomuShapeBlock {
    void* root;
    uint32_t changeFlags;  // bit 1: axes changed; bit 3: on a kind-150 shape
    uint8_t rest[892];
};
// The face: timers, eye and mouth, blink state, the three face models.
struct PomuFaceBlock {
    int32_t eyeTimer;
    int32_t eye;
    int32_t mouthTimer;
    int32_t mouth;
    int32_t eyeVariant;
    int32_t restEye;
    int32_t restMouth;
    uint8_t rest[172];
};
// The emotion icon and its pending request.
struct PomuIconBlock {
    int32_t requestCode;  // sign-extended icon code
    int32_t requestCounter;
    int32_t requestDuration;
    uint8_t rest[288];
};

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
