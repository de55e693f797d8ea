// The rising platforms and fallen logs: see jungle_platforms.h.
#include "src/stg03/jungle_platforms.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stg03/jungle_trees.h"

namespace {

constexpr uint32_t kJunglePlatformDrawBits = 0x2400u;
constexpr float kJunglePlatformPlainHalf = 20.0f, kJungleLogPlainHalf = 10.0f;
constexpr uint32_t kJunglePlatformHalfDefault = 0x8000u;

// The items of a stage's platform shapes and log.
struct JunglePlatformRow {
    Stg03Data solid;
    Stg03Data model;
    Stg03Data texlist;
};
constexpr JunglePlatformRow kJunglePlatformRows[2][3] = {
    {{Stg03Data::Platform0Solid, Stg03Data::Platform0Model, Stg03Data::PlatformTexlist},
     {Stg03Data::Platform1Solid, Stg03Data::Platform1Model, Stg03Data::PlatformTexlist},
     {Stg03Data::Platform2Solid, Stg03Data::Platform2Model, Stg03Data::PlatformBoxTexlist}},
    {{Stg03Data::Stage4Platform0Solid, Stg03Data::Stage4Platform0Model, Stg03Data::PlatformTexlist},
     {Stg03Data::Stage4Platform1Solid, Stg03Data::Stage4Platform1Model, Stg03Data::PlatformTexlist},
     {Stg03Data::Stage4Platform2Solid, Stg03Data::Stage4Platform2Model, Stg03Data::PlatformBoxTexlist}},
};
constexpr JunglePlatformRow kJungleLogRows[2] = {
    {Stg03Data::LogSolid, Stg03Data::LogModel, Stg03Data::LogTexlist},
    {Stg03Data::Stage4LogSolid, Stg03Data::Stage4LogModel, Stg03Data::Stage4LogTexlist},
};

int JunglePlatformTable(const Task* task) { return task->spare[0] == 4 ? 1 : 0; }

float JunglePlatformSlotRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kJunglePlatformRangeSquared;
}

uint16_t JunglePlatformSpeed(const ObjectWork* o) { return uint16_t(uint32_t(o->ang.z) & 0xFFFFu); }
uint8_t JunglePlatformPause(const ObjectWork* o) { return uint8_t(crt::FloatToInt(o->scale.x)); }

void JunglePlatformSetHeight(Task* task, float height) { task->spare[1] = std::bit_cast<uint32_t>(height); }

void JunglePlatformLoadAs(Task* task, int32_t stage, uint8_t shape) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, JunglePlatformSlotRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    task->spare[0] = uintptr_t(stage);
    o->nextAction = shape;
    task->display = &JunglePlatformDisplay;
    task->exec = &JunglePlatformExec;
    task->destructor = &JunglePlatformDestructor;
    const JunglePlatformPhase phase =
        JunglePlatformStartPhase(StageFrameCounter, JunglePlatformSpeed(o), JunglePlatformPause(o));
    o->spare = phase.step;
    o->action = phase.direction;
    o->character = phase.pause;
    JunglePlatformSetHeight(task, 0.0f);
    FreeTaskVelocityWork(task);
    const JunglePlatformRow& row = kJunglePlatformRows[JunglePlatformTable(task)][shape];
    LandObjectNode* node = JungleTakeLand(JungleSolid(row.solid), 0x7u);
    if (node != nullptr) {
        node->node.scl[0] = 1.0f;
        node->node.scl[1] = o->scale.y + 1.0f;
        node->node.scl[2] = 1.0f;
        node->node.ang[1] = o->ang.y;
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        const uint32_t moving = std::fabs(o->scale.z) < 0.001f ? 0x1u : (kJungleMovingLand | 0x1u);
        node = JungleEnterLand(task, node, moving | JungleSizeClass(LandModelRadius(&node->node)));
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
}

float JungleLogRange(const Task* task) {
    return task->objectWork->nextAction == 1 ? kJungleLogFarRangeSquared : JunglePlatformSlotRange(task);
}

void JungleLogLoadAs(Task* task, int32_t stage, bool far) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = far ? 1 : 0;
    if (CheckRangeOut(task, JungleLogRange(task)) != 0) return;
    task->spare[0] = uintptr_t(stage);
    task->display = &JungleLogDisplay;
    task->exec = &JungleLogExec;
    task->destructor = &JungleLogDestructor;
    FreeTaskVelocityWork(task);
    LandObjectNode* node = JungleTakeLand(JungleSolid(kJungleLogRows[JunglePlatformTable(task)].solid), 0x3u);
    if (node != nullptr) {
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        node->node.ang[0] = o->ang.x;
        node->node.ang[1] = o->ang.y;
        node->node.ang[2] = o->ang.z;
        node = JungleEnterLand(task, node, JungleSizeClass(LandModelRadius(&node->node)) | 0x1u);
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
}

// The destructors' part: the node leaves the list and goes back to the pool;
// the slots holding it and the height are cleared.
void JungleSolidRelease(Task* task) {
    if (task == nullptr) return;
    LandObjectNode* node = JungleLandNodeOf(task);
    task->velocityWork = nullptr;
    JungleDropLand(task, node);
}

}  // namespace

JunglePlatformPhase JunglePlatformStartPhase(uint32_t frame, uint16_t speed, uint8_t pause) {
    // The exec's half cycle: the frame that turns (c = 0), the pause frames
    // (c = 0), then steps 1 to `half` (the step after them turns): pause +
    // half + 1 frames. The state is the one the exec finds in the frame
    // after `frame`, so that every platform of this speed and pause shows the
    // same height in the same frame whenever it was loaded.
    const uint32_t half = speed == 0 ? kJunglePlatformHalfDefault : kJunglePlatformHalfDefault / speed;
    const uint32_t length = half + 1 + pause;
    const uint32_t g = uint32_t((uint64_t(frame) + 1) % (2 * uint64_t(length)));
    const uint8_t direction = g < length ? 0 : 1;
    const uint32_t u = g < length ? g : g - length;
    JunglePlatformPhase phase = {};
    if (u == 0) {
        // The turning frame: the other half's direction at its last step.
        phase.direction = direction == 0 ? 1 : 0;
        phase.step = uint16_t(half + 1);
    } else if (u <= pause) {
        phase.direction = direction;
        phase.pause = uint8_t(pause - u);
    } else {
        phase.direction = direction;
        phase.step = uint16_t(u - pause);
    }
    return phase;
}

float JunglePlatformHeight(const Task* task) {
    return task != nullptr ? std::bit_cast<float>(uint32_t(task->spare[1])) : 0.0f;
}

void ShoukouLoad(Task* task) { JunglePlatformLoadAs(task, 3, 0); }
void ShoukouKLoad(Task* task) { JunglePlatformLoadAs(task, 3, 1); }
void BoxShoukouLoad(Task* task) { JunglePlatformLoadAs(task, 3, 2); }
void Stg04ShoukouLoad(Task* task) { JunglePlatformLoadAs(task, 4, 0); }
void Stg04ShoukouKLoad(Task* task) { JunglePlatformLoadAs(task, 4, 1); }
void Stg04BoxShoukouLoad(Task* task) { JunglePlatformLoadAs(task, 4, 2); }
void TobokuLoad(Task* task) { JungleLogLoadAs(task, 3, false); }
void TobokuFarLoad(Task* task) { JungleLogLoadAs(task, 3, true); }
void Stg04TobokuLoad(Task* task) { JungleLogLoadAs(task, 4, false); }
void Stg04TobokuFarLoad(Task* task) { JungleLogLoadAs(task, 4, true); }

void JunglePlatformExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, JunglePlatformSlotRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    const float before = JunglePlatformHeight(task);
    float height = before;
    if (TimeStopMask == 0) {
        // A speed of 0 runs as 1: its half cycle lasts 0x8000 steps.
        const uint16_t speed = std::max<uint16_t>(JunglePlatformSpeed(o), 1);
        uint16_t c = uint16_t(uint32_t(o->spare) * speed);
        if (c > 0x8000u) {
            o->spare = 0;
            o->action = o->action == 0 ? 1 : 0;
            o->character = JunglePlatformPause(o);
            c = 0;
        }
        const int32_t angle = o->ang.x + int32_t(c) - (o->action == 0 ? 0x8000 : 0) + 0xC000;
        height = (vxSin(angle) * 0.5f + 0.5f) * o->scale.z;
        JunglePlatformSetHeight(task, height);
        if (o->character > 0) --o->character;
        else ++o->spare;
    }
    LandObjectNode* node = JungleLandNodeOf(task);
    const float landY = node != nullptr ? node->node.pos[1] : o->pos.y + before;
    JungleWriteRide(task, height + o->pos.y - landY);
    if (node == nullptr) return;
    node->node.pos[1] = o->pos.y + height;
    const float r = LandModelRadius(&node->node);
    const VxVector at = {node->node.pos[0], node->node.pos[1], node->node.pos[2]};
    JungleMarkNear(o, at, std::max(r, r * (o->scale.y + 1.0f)) + kJunglePlatformNearMargin);
}

void JunglePlatformDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const uint8_t shape = o->nextAction <= 2 ? o->nextAction : 2;
    const JunglePlatformRow& row = kJunglePlatformRows[JunglePlatformTable(task)][shape];
    JungleSetTexlist(row.texlist);
    VxDrawFlags |= kJunglePlatformDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + JunglePlatformHeight(task), o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        vxScale(m, 1.0f, o->scale.y + 1.0f, 1.0f);
        JungleDrawModel(row.model, kJunglePlatformPlainHalf);
        vxPopMatrix();
    }
    VxDrawFlags &= ~kJunglePlatformDrawBits;
}

void JunglePlatformDestructor(Task* task) {
    JungleSolidRelease(task);
    if (task == nullptr) return;
    // The height was kept in a plain word; the user-work slot holds nothing
    // of ours either way.
    task->spare[1] = 0;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

void JungleLogExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, JungleLogRange(task)) != 0) return;
    const LandObjectNode* node = JungleLandNodeOf(task);
    if (node == nullptr) return;
    ObjectWork* o = task->objectWork;
    const LandCollisionModel* model = LandModelOf(&node->node);
    const VxVector centre = JunglePointZYX(o->pos, o->ang, model->centre);
    JungleMarkNear(o, centre, model->radius + kJungleLogNearMargin);
}

void JungleLogDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const JunglePlatformRow& row = kJungleLogRows[JunglePlatformTable(task)];
    VxDrawFlags |= kJunglePlatformDrawBits;
    JungleSetTexlist(row.texlist);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        JungleDrawModel(row.model, kJungleLogPlainHalf);
        vxPopMatrix();
    }
    VxDrawFlags &= ~kJunglePlatformDrawBits;
}

void JungleLogDestructor(Task* task) { JungleSolidRelease(task); }
