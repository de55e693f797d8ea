// The clear switch and the goal door: see o_goal_door.h.
#include "src/stg34/o_goal_door.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/say_once.h"

void (*GoalDoorClearRequest)(int32_t player) = &StageClear;

namespace {

constexpr const char* kGoalDoorSource = "o_goal_door";
constexpr uint16_t kNearFlag = 0x100;
constexpr float kNearRadius = 23.1f;
constexpr uint32_t kButtonAttributes = 0x48000001u;
constexpr uint32_t kGoalDoorDrawControl = 0x2400u;
constexpr float kStandHeight = 15.0f;
constexpr int32_t kCameraLayers = 16;
constexpr VxVector kShotEye = {45.0f, 680.0f, -160.0f};
constexpr VxVector kShotTarget = {-65.0f, 680.0f, -345.0f};
// The plain shapes drawn when the data lacks a model: the base, the button on
// it and the door (half sizes; each from y 0 to twice its half height).
constexpr uint32_t kGoalDoorPlainColour = 0xFF3040C0u;
constexpr uint32_t kPlainButtonColour = 0xFFE03028u;
constexpr uint32_t kPlainDoorColour = 0xFF30B040u;
constexpr float kPlainDoorHalfHeight = 40.0f;

int DrawGoalDoorChunk(void* model) {
    return model != nullptr ? vxDrawChunkModel(static_cast<VxChunkModel*>(model)) : 0;
}

VxObject* ModelNode(GoalData which) { return FindStageModelNode(GoalDataName(which)); }

VxTexlist* Texlist(GoalData which) {
    auto* list = static_cast<VxTexlist*>(FindStageData(GoalDataName(which)));
    return InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

// The button's land template: a node whose model is a collision model, or null.
const VxObject* ButtonTemplate() {
    const VxObject* node = ModelNode(GoalData::SwitchLand);
    if (node != nullptr && LandModelOf(node) != nullptr) return node;
    static bool said = false;
    SayOnce(said, "CLEAR SW: no collision model in the data; the switch cannot be pressed\n");
    return nullptr;
}

// The opening motion's frame count (the motion's own when the data has one).
int32_t DoorMotionFrames() {
    const VxMotion* m = GoalDoorMotion();
    if (m == nullptr || m->frameCount < 1u || m->frameCount > 0x7fffffffu) return kGoalDoorMotionFrames;
    return static_cast<int32_t>(m->frameCount);
}

// Player 0's ride delta y in the task's aux work.
void SetRiderDeltaY(Task* task, float dy) {
    if (LandCarryRecord* r = LandCarryOf(task, 0)) r->positionChange.y = dy;
}

// Player 0 stands on the switch: on the switch's position + (0, 15, 0). A
// switch freed while the door runs (the stage's tasks freed in an order of
// their own) leaves him where he is; the door carries on.
void PlacePlayerOnSwitch() {
    Task* sw = ClearSwitchTask;
    if (sw == nullptr || sw->objectWork == nullptr) return;
    const VxVector& p = sw->objectWork->pos;
    SetPlayerPosition(0, p.x, p.y + kStandHeight, p.z);
}

}  // namespace

const VxMotion* GoalDoorMotion() {
    const auto* m = static_cast<const VxMotion*>(FindStageData(GoalDataName(GoalData::DoorMotion)));
    return InsideDataModule(m, sizeof(VxMotion)) ? m : nullptr;
}

bool GoalDoorMotionFits(const VxMotion* motion, const VxObject* tree) {
    if (motion == nullptr || tree == nullptr || motion->frameCount == 0) return false;
    constexpr uint32_t kMaxNodes = 256;
    // The tree's nodes in the walk's order (the tree itself is known sound).
    uint32_t nodes = 0;
    const VxObject* stack[kMaxNodes];
    uint32_t depth = 0;
    stack[depth++] = tree;
    while (depth > 0) {
        const VxObject* n = stack[--depth];
        if (++nodes > kMaxNodes) return false;
        if (n->sibling != nullptr) {
            if (depth >= kMaxNodes) return false;
            stack[depth++] = n->sibling;
        }
        if (n->child != nullptr) {
            if (depth >= kMaxNodes) return false;
            stack[depth++] = n->child;
        }
    }
    return MotionKeysInsideDataModule(motion, nodes);
}

// ---- CLEAR SW ----

ClearSwitchWork* ClearSwitchWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ClearSwitchWork*>(task->userWork) : nullptr;
}

int32_t ClearSwitchInitWork(Task* task) {
    auto* w = static_cast<ClearSwitchWork*>(AllocTagged(sizeof(ClearSwitchWork), kGoalDoorSource, __LINE__));
    if (w == nullptr) return 0;
    w->state = 0;
    w->nextState = -1;
    w->counter = 0;
    w->depth = 0.0f;
    w->node = nullptr;
    w->reserved = 0;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    // State 0's entry function is the empty function.
    return 1;
}

void ClearSwitchWait(Task* task) {
    SetRiderDeltaY(task, 0.0f);
    ClearSwitchWork* w = ClearSwitchWorkOf(task);
    const ObjectWork* player = PlayerObjectWorks[0];
    const PlayerWork* pw = PlayerWorks[0];
    if (w == nullptr || player == nullptr || pw == nullptr || (player->flags & kPlayerFlagOnGround) == 0) return;
    const Task* under = pw->objectUnder;
    if (under != nullptr && under->objectWork != nullptr && under->objectWork->kind == kClearSwitchKind)
        w->nextState = 1;
}

void ClearSwitchPress(Task* task) {
    ClearSwitchWork* w = ClearSwitchWorkOf(task);
    if (w == nullptr) return;
    if (w->depth - kClearSwitchDepthStep > kClearSwitchBottom) {
        w->depth -= kClearSwitchDepthStep;
        SetRiderDeltaY(task, -kClearSwitchDepthStep);
    } else {
        const float before = w->depth;
        w->depth = kClearSwitchBottom;
        SetRiderDeltaY(task, -(before - kClearSwitchBottom));
        w->nextState = 2;
    }
    if (w->node != nullptr && task->objectWork != nullptr) w->node->node.pos[1] = task->objectWork->pos.y + w->depth;
}

void ClearRiderDeltaY(Task* task) { SetRiderDeltaY(task, 0.0f); }

void ClearSwitchStep(Task* task) {
    using StateFn = void (*)(Task*);
    static constexpr StateFn kExecs[3] = {&ClearSwitchWait, &ClearSwitchPress, &ClearRiderDeltaY};
    ClearSwitchWork* w = ClearSwitchWorkOf(task);
    if (w == nullptr) return;
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->counter = 0;
        // The entry functions of the three states are the empty function.
    }
    if (w->state >= 0 && w->state < 3) kExecs[w->state](task);
    ++w->counter;
}

void ObjectClearSwitchExec(Task* task) {
    ClearSwitchStep(task);
    ObjectWork* o = task->objectWork;
    const ClearSwitchWork* w = ClearSwitchWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    bool near = false;
    if (w->node != nullptr) {
        const VxVector at = {w->node->node.pos[0], w->node->node.pos[1], w->node->node.pos[2]};
        near = IsPlayerNearPoint(&at, kNearRadius) != 0;
    }
    o->flags = static_cast<uint16_t>(near ? (o->flags | kNearFlag) : (o->flags & ~kNearFlag));
}

void ObjectClearSwitchDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const ClearSwitchWork* w = ClearSwitchWorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxTexlist* list = Texlist(GoalData::SwitchTexlist)) vxSetTexlist(list);
    VxDrawFlags |= kGoalDoorDrawControl;
    if (VxObject* base = ModelNode(GoalData::SwitchBase)) {
        vxWalkObjectTree(base, &DrawGoalDoorChunk);
    } else {
        static bool said = false;
        SayOnce(said, "CLEAR SW: no base model in the data; drawn as a plain box\n");
        DrawCarBox(12.0f, 1.0f, 12.0f, kGoalDoorPlainColour, 0xFFFFFFFFu);
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, w->depth, 0.0f);
    if (VxObject* button = ModelNode(GoalData::SwitchButton)) {
        vxWalkObjectTree(button, &DrawGoalDoorChunk);
    } else {
        static bool said = false;
        SayOnce(said, "CLEAR SW: no button model in the data; drawn as a plain box\n");
        DrawCarBox(8.0f, 2.5f, 8.0f, kPlainButtonColour, 0xFFFFFFFFu);
    }
    VxDrawFlags &= ~kGoalDoorDrawControl;
    vxPopMatrix();
}

void ObjectClearSwitchDestroy(Task* task) {
    if (ClearSwitchTask == task) ClearSwitchTask = nullptr;
    ClearSwitchWork* w = ClearSwitchWorkOf(task);
    if (w == nullptr) return;
    if (w->node != nullptr) {
        if (w->node->user != 0) RemoveDynamicCollision(task, &w->node->node);
        FreeLandObject(w->node);
        w->node = nullptr;
    }
    FreeTagged(w, kGoalDoorSource, __LINE__);
    task->userWork = nullptr;
}

void ObjectClearSwitch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task)) return;
    if (ClearSwitchWorkOf(task) == nullptr && ClearSwitchInitWork(task) == 0) return;  // again next frame
    ClearSwitchWork* w = ClearSwitchWorkOf(task);
    ObjectWork* o = task->objectWork;
    task->display = &ObjectClearSwitchDisplay;
    task->exec = &ObjectClearSwitchExec;
    task->destructor = &ObjectClearSwitchDestroy;
    // Without a free node the switch has no collision and is never pressed.
    if (LandObjectNode* n = AllocLandObject()) {
        if (const VxObject* t = ButtonTemplate()) {
            n->node = *t;
        } else {
            n->node = VxObject{};
        }
        n->node.flags &= ~7u;
        n->node.child = nullptr;
        n->node.sibling = nullptr;
        n->user = 0;
        n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
        n->node.ang[0] = 0;
        n->node.ang[1] = o->ang.y;
        n->node.ang[2] = 0;
        n->node.pos[0] = o->pos.x;
        n->node.pos[1] = o->pos.y;
        n->node.pos[2] = o->pos.z;
        if (n->node.model != nullptr && AddDynamicCollision(kButtonAttributes, task, &n->node) >= 0) n->user = 1;
        w->node = n;
    }
    o->kind = kClearSwitchKind;
    ClearSwitchTask = task;
}

// ---- GOAL DOOR ----

GoalDoorWork* GoalDoorWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<GoalDoorWork*>(task->userWork) : nullptr;
}

void GoalDoorWait(Task* task) {
    GoalDoorWork* w = GoalDoorWorkOf(task);
    const ClearSwitchWork* sw = ClearSwitchWorkOf(ClearSwitchTask);
    if (w == nullptr || sw == nullptr || sw->state != 2) return;
    w->nextState = 1;
    ControlLock[0] = 0;
    const int32_t top = CameraGetTopLayer(0);
    if (top + 1 < kCameraLayers) CameraSetMode(0, top + 1, kCameraModeEasySet);
    CameraSetAdjust(CameraGetTopLayer(0), 0, 0);
    CameraWork& cam = CameraEasySetBuffer[0];
    cam.resolveKind = 0;
    cam.eye = kShotEye;
    cam.target = kShotTarget;
    PlayVoice(0, kGoalDoorVoice);
}

void GoalDoorOpen(Task* task) {
    GoalDoorWork* w = GoalDoorWorkOf(task);
    if (w == nullptr) return;
    PlacePlayerOnSwitch();
    if (w->wait < kGoalDoorWaitFrames) {
        ++w->wait;
        return;
    }
    const uint32_t owner = SoundOwnerKey(task);
    if (w->frame == 0) {
        PlaySoundEffect(kGoalDoorOpenEffect, owner, 0, 0);
        SetSoundEffectVolume(50, kGoalDoorOpenEffect, owner);
    } else if (w->frame == 135) {
        PlaySoundEffect(kGoalDoorMidEffect, owner, 0, 0);
        SetSoundEffectVolume(50, kGoalDoorMidEffect, owner);
    } else if (w->frame == 290) {
        PlaySoundEffect(kGoalDoorEndEffect, owner, 0, 0);
        SetSoundEffectVolume(125, kGoalDoorEndEffect, owner);
    }
    ++w->frame;
    if (w->frame >= DoorMotionFrames() - 1) {
        w->wait = 0;
        w->nextState = 2;
    }
}

void GoalDoorOpened(Task* task) {
    GoalDoorWork* w = GoalDoorWorkOf(task);
    if (w == nullptr) return;
    PlacePlayerOnSwitch();
    ++w->wait;
    if (w->wait >= kGoalDoorWaitFrames && GoalDoorClearRequest != nullptr) GoalDoorClearRequest(0);
}

void ObjectGoalDoorExec(Task* task) {
    using StateFn = void (*)(Task*);
    static constexpr StateFn kStates[3] = {&GoalDoorWait, &GoalDoorOpen, &GoalDoorOpened};
    GoalDoorWork* w = GoalDoorWorkOf(task);
    if (w == nullptr) return;
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
    }
    if (w->state >= 0 && w->state < 3) kStates[w->state](task);
    if (w->state == 1 || w->state == 2) {
        const uint32_t owner = SoundOwnerKey(task) + 1u;
        PlaySoundEffectTimed(kGoalDoorHumEffect, owner, 1, 0, 10);
        SetSoundEffectVolume(25, kGoalDoorHumEffect, owner);
    }
}

void ObjectGoalDoorDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const GoalDoorWork* w = GoalDoorWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    VxDrawFlags |= kGoalDoorDrawControl;
    if (VxTexlist* list = Texlist(GoalData::DoorTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        VxObject* door = ModelNode(GoalData::Door);
        const VxMotion* motion = GoalDoorMotion();
        if (motion != nullptr && !GoalDoorMotionFits(motion, door)) {
            static bool said = false;
            SayOnce(said, "GOAL DOOR: the opening motion does not fit the data module; drawn closed\n");
            motion = nullptr;
        }
        if (door != nullptr && (w->state == 0 || motion == nullptr)) {
            vxResetChunkDrawState();
            vxWalkObjectTree(door, &DrawGoalDoorChunk);
        } else if (door != nullptr) {
            vxDrawMotion(motion, door, static_cast<float>(w->frame));
        } else {
            // The plain door slides up as it opens.
            static bool said = false;
            SayOnce(said, "GOAL DOOR: no door model in the data; drawn as a plain box\n");
            const float open = w->state == 0
                                   ? 0.0f
                                   : static_cast<float>(w->frame) /
                                         static_cast<float>(DoorMotionFrames() - 1 > 0 ? DoorMotionFrames() - 1 : 1);
            vxTranslate(vxCurrentMatrix(), 0.0f, open * 2.0f * kPlainDoorHalfHeight, 0.0f);
            DrawCarBox(40.0f, kPlainDoorHalfHeight, 5.0f, kPlainDoorColour, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kGoalDoorDrawControl;
}

void ObjectGoalDoorDestroy(Task* task) {
    GoalDoorWork* w = GoalDoorWorkOf(task);
    if (w == nullptr) return;
    FreeTagged(w, kGoalDoorSource, __LINE__);
    task->userWork = nullptr;
}

void ObjectGoalDoor(Task* task) {
    if (task == nullptr) return;
    auto* w = static_cast<GoalDoorWork*>(AllocTagged(sizeof(GoalDoorWork), kGoalDoorSource, __LINE__));
    if (w == nullptr) return;  // the load runs again next frame
    *w = GoalDoorWork{};
    w->state = 0;
    w->nextState = -1;
    w->frame = 0;
    w->wait = 0;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = &ObjectGoalDoorDisplay;
    task->exec = &ObjectGoalDoorExec;
    task->destructor = &ObjectGoalDoorDestroy;
}
