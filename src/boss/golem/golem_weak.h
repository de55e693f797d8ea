// The scientist-side golem's three armoured weak points, the mechanism parts
// behind their armour, and the bursts of pieces (chip sparks at a shot, armour
// cubes when a weak point opens).
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxChunkModel;
struct VxTexlist;

struct GolemWeakWork {
    int32_t state;      // 0 armoured, 1 open, 2 destroyed
    int32_t nextState;  // -1 none
    int32_t stateFrames;
    int32_t node;   // 0: the body node carries all three
    int32_t index;  // 0-2
    VxVector offset;
    VxAngle3 angles;    // 16-bit units
    int32_t cooldown;   // chip-hit cooldown, frames
    int32_t threshold;  // chip count at which the armour opens
    VxChunkModel* model;
    VxTexlist* texlist;
    int32_t partDestroyed[3];
    int32_t chipTarget;  // 1 while the armour can take chip hits this frame
};
KORVALE_ASSERT_LAYOUT32(sizeof(GolemWeakWork) == 76, "GolemWeakWork keeps its 32-bit layout");

GolemWeakWork* GetGolemWeakWork(Task* weak);

// A weak point's parts: player 0 in front of the weak point of this Y angle
// (its direction from the centre, less the golem's yaw, within 11264 units).
bool PlayerInFrontOfWeakPoint(int32_t golemYaw, int32_t weakYaw);

// The kinds of `CreateGolemBurst`.
constexpr int32_t kGolemBurstSparks = 0;
constexpr int32_t kGolemBurstArmour = 1;
// Seven pieces flying apart from the point (child of parent, or a level-2
// task); the armour burst is built in the frame `frame`, the sparks around
// the current camera's yaw. `movement` is added to the armour pieces' speed.
Task* CreateGolemBurst(Task* parent, int32_t kind, const VxVector& point, const VxMatrix* frame,
                       const VxVector& movement);
