// Animal spots, the sliding block and the special volumes: see o_minimal_spot.h.
#include "src/object/o_minimal_spot.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_bucket.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/enemy_work.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/o_generic.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr uint32_t kPipePlainColour = 0xFF8C8C96u;

constexpr int32_t kMinimalSpotClass = 4;
constexpr float kPipeKick = 0.08f;
constexpr float kPipeDamping = 0.95f;
constexpr float kPipeSpring = 0.15f;
constexpr float kPipeSquash = 0.9f;
const CollisionShape kPipeShape = {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 2.5f, 4.0f, 0.0f, 0, 0, 0};
const VxVector kPipeMouthLocal = {0.0f, 3.0f, 2.0f};

constexpr int32_t kSlidingContactKind = 11;
const CollisionShape kBlockShapes[2] = {
    {0, kShapeCylinder, 0x70, 0, 0, {0.0f, 5.0f, 0.0f}, 10.2f, 6.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 4.5f, 0.0f}, 2.6f, 6.0f, 0.0f, 0, 0, 0},
};
constexpr int32_t kBlockShapeIndex = 2;  // of the built-in translucent shapes

constexpr uint32_t kVolumeFlags = 0x382000;
constexpr int32_t kLockOnClass = 2;
const CollisionShape kLockOnShape = {12,   kShapeSphere, 0x70, 0, 0x44A000, {0.0f, 0.0f, 0.0f},
                                     1.0f, 0.0f,         0.0f, 0, 0,        0};

// Walkers (character ids 6 and 7) reach the pipe from further away.
bool Player0IsWalker() {
    const PlayerWork* w = PlayerWorks[0];
    return (w != nullptr && w->characterId == 7) || GetPlayerCharacterId(0) == 6;
}

uint16_t& Countdown(Task* task) { return task->objectWork->spare; }
float Wobble(const Task* task) { return SlotFloat(task->velocityWork); }
float WobbleSpeed(const Task* task) { return SlotFloat(task->auxWork); }
void SetWobble(Task* task, float w, float u) {
    SetSlotFloat(task->velocityWork, w);
    SetSlotFloat(task->auxWork, u);
}

// The pipe's placement turns: about Z, X and Y in that order.
void TurnByAngles(VxMatrix* m, const VxAngle3& a) {
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.x != 0) vxRotateX(m, a.x);
    if (a.y != 0) vxRotateY(m, a.y);
}

void DrawPipe(float w) {
    VxChunkModel* model = FindCommonModel(CommonModel::PomuPipe);
    vxScaleTop(1.0f - w, 1.0f + kPipeSquash * w, 1.0f - w);
    if (model != nullptr) {
        if (void* texlist = FindCommonObjectData(CommonObjectData::PomuPipeTexlist, sizeof(VxTexlist)))
            vxSetTexlist(static_cast<VxTexlist*>(texlist));
        vxDrawChunkModel(model);
        return;
    }
    static bool said = false;
    SayOnce(said, "pipe: the data lacks its model; it draws as a plain box\n");
    DrawCarBox(2.5f, 4.0f, 2.5f, kPipePlainColour, 0xFFFFFFFFu);
}

}  // namespace

// ---- The pipe

int32_t PomuPipeKind(float scaleX) { return crt::FloatToInt(scaleX) % 3; }

float PomuPipeWobble(const Task* task) { return task != nullptr ? Wobble(task) : 0.0f; }

VxVector PomuPipeMouth(const Task* task) {
    const ObjectWork* o = task->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    TurnByAngles(&m, o->ang);
    VxVector out;
    vxTransformPoint(&m, &out, &kPipeMouthLocal);
    return out;
}

void PomuPipe(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    // The two slots hold plain floats from here on: a record the row gave
    // them goes first.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
    SetWobble(task, 0.0f, 0.0f);
    Countdown(task) = 0;
    task->exec = &PomuPipeExec;
    task->display = &DisplayPomuPipe;
    task->destructor = &ReleasePomuPipe;
    if (CollisionInit(task, &kPipeShape, 1, kMinimalSpotClass) != 0) CollisionCalcRadius(task);
}

void PomuPipeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    SetObjectSlot* slot = task->setEntry;
    if (slot != nullptr && (slot->flags & kSpotUsedFlag) == 0) {
        const float radius = Player0IsWalker() ? kPipeWalkerRadius : kPipeRadius;
        const int32_t p = IsPlayerNearPoint(&o->pos, radius);
        if (Countdown(task) == 0 && p != 0) {
            const ObjectWork* po = PlayerObjectWorks[p - 1];
            if (po != nullptr && po->action == kSpotAction) {
                Countdown(task) = kPipeCountdown;
                SetWobble(task, 0.0f, kPipeKick);
            } else if (PlayerWork* pw = PlayerWorks[p - 1]) {
                pw->offeredAction = kSpotAction;
            }
        }
        if (Countdown(task) != 0) {
            if (Countdown(task) == kPipeReleaseAt) {
                const VxVector mouth = PomuPipeMouth(task);
                SpawnMinimal(PomuPipeKind(o->scale.x), mouth.x, mouth.y, mouth.z);
                slot->savedByte = 1;
                PlaySoundEffect(kPipeSound, 0, 0, 0);
                slot->flags = static_cast<uint16_t>(slot->flags | kSpotUsedFlag);
            }
            --Countdown(task);
        }
    }
    CollisionRegister(task);
    const float w = Wobble(task) + WobbleSpeed(task);
    const float u = WobbleSpeed(task) * kPipeDamping - w * kPipeSpring;
    SetWobble(task, w, u);
}

void DisplayPomuPipe(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, o->pos.x, o->pos.y, o->pos.z);
    TurnByAngles(vxCurrentMatrix(), o->ang);
    DrawPipe(Wobble(task));
    vxPopMatrix();
}

void ReleasePomuPipe(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

// ---- The animal spot

bool InsideAnimalSpot(const ObjectWork* spot, const VxVector* point) {
    if (spot == nullptr || point == nullptr) return false;
    const VxVector extent = {spot->scale.x + 10.0f, spot->scale.y + 10.0f, spot->scale.z + 10.0f};
    // A volume of no size (or turned inside out) holds nothing.
    if (!(extent.x > 0.0f && extent.y > 0.0f && extent.z > 0.0f)) return false;
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (spot->ang.x != 0) vxRotateX(&m, -spot->ang.x);
    if (spot->ang.y != 0) vxRotateY(&m, -spot->ang.y);
    const VxVector d = {point->x - spot->pos.x, point->y - spot->pos.y, point->z - spot->pos.z};
    VxVector local;
    vxTransformPoint(&m, &local, &d);
    local.x /= extent.x;
    local.y /= extent.y;
    local.z /= extent.z;
    if ((spot->ang.z & 1) != 0)
        return std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f && std::fabs(local.z) < 1.0f;
    return std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z) < 1.0f;
}

void AnimalSpot(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    SetObjectSlot* slot = task->setEntry;
    if (slot != nullptr && (slot->flags & kSpotUsedFlag) != 0) {
        // Used before: it never comes back.
        slot->flags = static_cast<uint16_t>(slot->flags & ~(kSetSlotActive | kSetSlotLoaded));
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    task->display = &EmptyFunction;
    task->exec = &AnimalSpotExec;
    task->destructor = &EmptyFunction;
}

void AnimalSpotExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t p = GetNearestPlayer(&o->pos);
    const ObjectWork* po = PlayerObjectWorks[p];
    if (po == nullptr || !InsideAnimalSpot(o, &po->pos)) return;
    PlayerWork* pw = PlayerWorks[p];
    if (pw != nullptr && pw->actionBytes[0] == kSpotAction) {
        SpawnMinimal(((o->ang.z >> 4) & 15) % 3, o->pos.x, o->pos.y, o->pos.z);
        if (task->setEntry != nullptr) {
            task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags | kSpotUsedFlag);
            DestroySetObject(task);
        } else {
            task->exec = &FreeTask;
        }
    } else if (pw != nullptr) {
        pw->offeredAction = kSpotAction;
    }
}

// ---- The sliding block

void SlidingBlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, kBlockShapes, 2, kMinimalSpotClass) != 0) CollisionCalcRadius(task);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kSlidingContactKind);
    AddSwitchPresser(&o->pos);  // a full table leaves the block out
    task->exec = &SlidingBlockExec;
    task->display = &DisplaySlidingBlock;
    task->destructor = &ReleaseSlidingBlock;
}

void SlidingBlockExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    SlideObjectStep(task);
}

void DisplaySlidingBlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const VxVector at = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
    const VxAngle3 angles = {0, o->ang.y, 0};
    const VxVector scale = {5.0f, 10.0f, 5.0f};
    DrawTranslucentShape(&at, &angles, &scale, kBlockShapeIndex);
}

void ReleaseSlidingBlock(Task* task) {
    if (task != nullptr && task->objectWork != nullptr) RemoveSwitchPresser(&task->objectWork->pos);
}

// ---- The special volumes

void RangeAndRegisterExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
}

void StopLsd(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const bool sphere = (o->ang.z & 1) != 0;
    o->nextAction = sphere ? 1 : 0;
    o->spare = static_cast<uint16_t>(o->ang.x & 0xFFFF);
    o->ang.x = 0;
    o->ang.y &= ~0xFF;
    o->ang.z &= ~0xFF;
    o->kind = kStopLsdKind;
    CollisionShape shape{};
    shape.classMask = 0xF0;
    shape.flags = kVolumeFlags;
    if (sphere) {
        shape.form = kShapeSphere;
        shape.a = o->scale.x;
    } else {
        shape.form = kShapeSlopeBox;
        shape.a = o->scale.x;
        shape.b = o->scale.y;
        shape.c = o->scale.z;
        shape.angleZ = o->ang.z;
    }
    if (CollisionInit(task, &shape, 1, kMinimalSpotClass) != 0) CollisionCalcRadius(task);
    task->exec = &RangeAndRegisterExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void StopLockOn(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    if (AllocEnemyWork(task) == nullptr) {
        // The record cannot be made: nothing to block with.
        task->exec = &FreeTask;
        return;
    }
    if (CollisionInit(task, &kLockOnShape, 1, kLockOnClass) != 0) CollisionCalcRadius(task);
    o->kind = static_cast<uint8_t>((o->ang.x & 1) != 0 ? kStopLockOnBoxKind : kStopLockOnPointKind);
    task->exec = &RangeAndRegisterExec;
    task->display = &EmptyFunction;
    task->destructor = &EnemyDestructor;
}
