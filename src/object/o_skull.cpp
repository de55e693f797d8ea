// Skulls: see o_skull.h.
#include "src/object/o_skull.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/o_generic.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

namespace {

// The carriable skull's three shapes: the carry cylinders (on while it is a
// physics object) and the small solid sphere (on while it flies or rests).
const CollisionShape kSkullShapes[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x27, 0, 0x2000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr int kSkullSphere = 2;
constexpr int32_t kSkullCollisionClass = 4;
constexpr int32_t kCarriableContactKind = 10;
constexpr int kSkullValueWord = 12;  // the velocity work's word the carry code reads
constexpr float kHeldFade = 1.0f;
constexpr float kGoneFade = 0.01f;
constexpr float kFlightDrag = 0.99f;
constexpr float kFlightGravity = 0.1f;
constexpr float kAnimalRise = 3.0f;
// The plain shape drawn when the data lacks the skull: a white box of half
// size 2 standing on the origin.
constexpr float kSkullPlainHalf = 2.0f;

VxVector& Velocity(Task* task) { return *reinterpret_cast<VxVector*>(task->velocityWork->data); }
uint16_t& IdleFrames(Task* task) { return task->objectWork->spare; }
void SetFade(Task* task, float fade) { SetSlotFloat(task->userWork, fade); }

// The first pick-up of a placed skull: its slot remembers it, and the animal
// the code hides comes out at the code's chance.
void FirstPickUp(Task* task) {
    SetObjectSlot* slot = task->setEntry;
    if (slot == nullptr || slot->savedByte != 0) return;
    slot->savedByte = 1;
    const uint8_t code = task->objectWork->character;
    const int32_t tenths = code >> 4;
    if (tenths == 0) return;
    const float chance = static_cast<float>(tenths) * 0.1f + 0.05f;
    if (chance > crt::Rand01()) {
        const VxVector& p = task->objectWork->pos;
        SpawnMinimal((code & 0x0F) % 3, p.x, p.y + kAnimalRise, p.z);
    }
}

void LandSkull(Task* task) {
    IdleFrames(task) = 0;
    task->objectWork->nextAction = kSkullCarriable;
    CollisionEnableShape(task, 0);
    CollisionEnableShape(task, 1);
    CollisionDisableShape(task, kSkullSphere);
}

void Carriable(Task* task) {
    ObjectWork* o = task->objectWork;
    if ((o->flags & kObjectFlagHeld) != 0) {
        SetFade(task, kHeldFade);
        const int32_t holder = GetPlayerCarrying(task);
        if (holder >= 0 && PlayerObjectWorks[holder] != nullptr) {
            o->ang.y = 0x4000 - PlayerObjectWorks[holder]->ang.y;
            FirstPickUp(task);
        }
        IdleFrames(task) = 0;
        UpdateObjectMoveWork(task);
        return;
    }
    if (IdleFrames(task) < kSkullIdleFrames) {
        ++IdleFrames(task);
        SetFade(task, 1.0f);
        UpdateObjectMoveWork(task);
        return;
    }
    if (IsPlayerNearPoint(&o->pos, kSkullKeepRadius) != 0) {
        SetFade(task, 1.0f);
        UpdateObjectMoveWork(task);
        return;
    }
    const float fade = SkullFade(task);
    if (fade <= kGoneFade) {
        if (task->setEntry != nullptr) {
            DestroySetObject(task);
        } else {
            task->exec = &FreeTask;
        }
        return;
    }
    const float next = fade - kSkullFadeStep;
    SetFade(task, next < 0.0f ? 0.0f : next);
    UpdateObjectMoveWork(task);
}

// The set-up every carriable skull shares; false when its collision record
// cannot be made (the skull then frees itself).
bool SetUpCarriableSkull(Task* task) {
    ObjectWork* o = task->objectWork;
    task->exec = &SkullExec;
    task->display = &DisplaySkull;
    task->destructor = &ReleaseSkull;
    o->nextAction = kSkullCarriable;
    o->character = static_cast<uint8_t>(o->ang.z & 0xFF);
    // The user-work slot holds the fade as a plain value from here on.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    SetFade(task, 1.0f);
    if (CollisionInit(task, kSkullShapes, 3, kSkullCollisionClass) == 0) {
        task->exec = &FreeTask;
        return false;
    }
    CollisionDisableShape(task, 0);
    CollisionDisableShape(task, 1);
    CollisionEnableShape(task, kSkullSphere);
    CollisionCalcRadius(task);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kCarriableContactKind);
    FreeObjectMoveWork(task);
    if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
        w->flags |= kCarryMayRest;
        task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
    }
    o->nextAction = kSkullResting;
    if (task->velocityWork != nullptr) {
        const int32_t value = kSkullCarryValue;
        std::memcpy(task->velocityWork->data + 4 * kSkullValueWord, &value, sizeof value);
    }
    return true;
}

VxTexlist* SkullTexlist() {
    return static_cast<VxTexlist*>(FindCommonObjectData(CommonObjectData::SkullTexlist, sizeof(VxTexlist)));
}

}  // namespace

float SkullFade(const Task* task) { return task != nullptr ? SlotFloat(task->userWork) : 1.0f; }

void PlacedSkull(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (!SetUpCarriableSkull(task)) return;
    task->objectWork->nextAction = kSkullCarriable;
    CollisionEnableShape(task, 0);
    CollisionEnableShape(task, 1);
    CollisionDisableShape(task, kSkullSphere);
}

void KnockSkull(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    SetUpCarriableSkull(task);
}

Task* SpawnSkull(const VxVector* point, float upSpeed) {
    if (point == nullptr) return nullptr;
    Task* task = CreateTask(2, &SkullExec, "ObjectSkullObj");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    task->velocityWork = task->objectWork != nullptr ? AllocVelocityWork() : nullptr;
    if (task->objectWork == nullptr || task->velocityWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    o->pos = *point;
    if (!SetUpCarriableSkull(task)) {
        FreeTask(task);
        return nullptr;
    }
    o->ang.y = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    Velocity(task) = {0.0f, upSpeed, 0.0f};
    o->nextAction = kSkullFlying;
    return task;
}

void SkullExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    switch (o->nextAction) {
        case kSkullResting:
            if (o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0 &&
                task->velocityWork != nullptr) {
                Velocity(task).y = kSkullHopSpeed;
                o->nextAction = kSkullFlying;
            }
            CollisionEnableShape(task, kSkullSphere);
            CollisionRegister(task);
            break;
        case kSkullFlying: {
            bool lands;
            if (IdleFrames(task) != 0) {
                lands = --IdleFrames(task) == 0;
            } else {
                lands = task->velocityWork == nullptr || Velocity(task).y < 0.0f;
            }
            if (lands) {
                LandSkull(task);
                break;
            }
            VxVector& v = Velocity(task);
            v.x *= kFlightDrag;
            v.z *= kFlightDrag;
            v.y = v.y * kFlightDrag - kFlightGravity;
            o->pos.x += v.x;
            o->pos.y += v.y;
            o->pos.z += v.z;
            CollisionRegister(task);
            break;
        }
        default: Carriable(task); break;
    }
}

void StillSkull(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->display = &DisplaySkull;
    task->destructor = &ReleaseSkull;
    task->exec = &StillSkullExec;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    SetFade(task, 1.0f);
    if (task->objectWork->scale.x < 1.0f) {
        CollisionShape sphere = kSkullShapes[kSkullSphere];
        if (CollisionInit(task, &sphere, 1, kSkullCollisionClass) != 0) CollisionCalcRadius(task);
    }
}

void StillSkullExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (task->objectWork->scale.x < 1.0f) CollisionRegister(task);
}

void DrawSkullModel(VxChunkModel* model, float fade) {
    if (model == nullptr) return;
    if (fade >= 1.0f) {
        vxDrawChunkModel(model);
        return;
    }
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const uint32_t savedFlags = VxDrawFlags;
    const uint32_t savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    VxColorOverride[0] = fade;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
    VxDrawFlags = (VxDrawFlags & ~0x220u) | 0x810u;
    VxStripFlagAndMask = 255;
    VxStripFlagOrMask = 0x800;
    vxDrawChunkModel(model);
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
}

void DisplaySkull(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateYTop(o->ang.y, nullptr);
    const float fade = SkullFade(task);
    if (VxChunkModel* model = FindCommonModel(CommonModel::Skull)) {
        if (VxTexlist* texlist = SkullTexlist()) vxSetTexlist(texlist);
        DrawSkullModel(model, fade);
    } else {
        static bool said = false;
        SayOnce(said, "skull: the data lacks its model; it draws as a plain white box\n");
        const float alpha = fade >= 1.0f ? 255.0f : (fade <= 0.0f ? 0.0f : fade * 255.0f);
        const uint32_t colour = (static_cast<uint32_t>(crt::FloatToInt(alpha)) << 24) | 0x00FFFFFFu;
        DrawCarBox(kSkullPlainHalf, kSkullPlainHalf, kSkullPlainHalf, colour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void ReleaseSkull(Task* task) {
    if (task == nullptr) return;
    FreeObjectMoveWork(task);
    task->userWork = nullptr;
    task->auxWork = nullptr;
}
