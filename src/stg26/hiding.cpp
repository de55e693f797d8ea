#include "src/stg26/hiding.h"

#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"

namespace stg26 {

HideStatePair HideLightStates = {};
HideStatePair HideColiStates = {};

namespace {

// The volumes' collision class.
constexpr int32_t kHideVolumeClass = 4;

// One row per shape k (the low two bits of angle z); sizes come from the
// placement. kind, form, class mask, strength, flags, centre, a, b, c, angles.
constexpr CollisionShape kHideLightShapes[4] = {
    {0, kShapeSlopeBox, 0xF0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0xF0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0xF0, 0, 0x382000u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x70, 0, 0x2400u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr CollisionShape kHideColiShapes[4] = {
    {0, kShapeSlopeBox, 0xF0, 0, 0x382004u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0xF0, 0, 0x382004u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0xF0, 0, 0x382004u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x70, 0, 0x2400u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0},
};

void LoadHideVolume(Task* task, const CollisionShape* table, TaskCallback exec) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const int32_t k = o->ang.z & 3;
    // Without its record the volume tries again next frame; the angles are
    // rewritten only once it exists, so the shape is still read from them.
    if (CollisionInit(task, &table[k], 1, kHideVolumeClass) == 0 || o->collision == nullptr) return;
    o->ang.x = 0;
    o->ang.z &= ~0xFF;
    o->spare = static_cast<uint16_t>(k);
    CollisionShape& s = o->collision->shapes[0];
    s.a = o->scale.x;
    s.b = o->scale.y;
    s.c = o->scale.z;
    if (k == 0) s.angleZ = o->ang.z;
    CollisionCalcRadius(task);
    task->exec = exec;
    task->display = &EmptyFunction;
}

void RecordInside(Task* task, HideStatePair& pair) {
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    for (int32_t player = 0; player < 2; ++player)
        if (IsPlayerInCollision(o->collision, player) != 0) pair.inside[player] = 1;
    CollisionRegister(task);
}

// The managers' first exec installs the per-frame one.
void HideLightManagerStart(Task* task) {
    task->exec = &HideLightManagerExec;
    HideLightManagerExec(task);
}
void HideColiManagerStart(Task* task) {
    task->exec = &HideColiManagerExec;
    HideColiManagerExec(task);
}

}  // namespace

void ClearHideStates() {
    HideLightStates = {};
    HideColiStates = {};
}

void LoadObjectHideLight(Task* task) { LoadHideVolume(task, kHideLightShapes, &ObjectHideLightExec); }
void LoadObjectHideColi(Task* task) { LoadHideVolume(task, kHideColiShapes, &ObjectHideColiExec); }
void ObjectHideLightExec(Task* task) { RecordInside(task, HideLightStates); }
void ObjectHideColiExec(Task* task) { RecordInside(task, HideColiStates); }

void CreateStage26HideManagers() {
    CreateTaskWithWorks(kTaskWorkObject, 1, &HideLightManagerStart, "ObjectHideLightManager");
    CreateTaskWithWorks(kTaskWorkObject, 1, &HideColiManagerStart, "ObjectHideColiManager");
}

void HideLightManagerExec(Task*) {
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t now = HideLightStates.inside[i];
        if (now != 0 && HideLightStates.state[i] == 0) SetPlayerLightIndex(i, kHiddenLightIndex);
        else if (now == 0 && HideLightStates.state[i] != 0) SetPlayerLightIndex(i, StageLightIndexes.defaultIndex);
        HideLightStates.state[i] = now;
        HideLightStates.inside[i] = 0;
    }
}

void HideColiManagerExec(Task*) {
    for (int32_t i = 0; i < 2; ++i) {
        HideColiStates.state[i] = HideColiStates.inside[i];
        HideColiStates.inside[i] = 0;
    }
}

namespace {

// The player number of a hit's partner: a kind-5 object's own (its
// next-action byte), with or without a parent; else its parent's when the
// parent is a player (kind 1 to 4: the first byte of its work record). A
// player's own task has no parent and answers its own number, or no player
// body would ever count. Anything else gives -1.
int32_t PartnerPlayerNumber(const Task* partner) {
    const ObjectWork* o = partner->objectWork;
    if (o->kind == 5) return o->nextAction;
    const Task* owner = partner->parent != nullptr ? partner->parent : partner;
    if (owner->objectWork == nullptr || owner->userWork == nullptr) return -1;
    const uint8_t kind = owner->objectWork->kind;
    if (kind < 1 || kind > 4) return -1;
    return reinterpret_cast<const PlayerWork*>(owner->userWork)->playerNumber;
}

}  // namespace

int32_t IsPlayerInCollision(const CollisionRecord* record, int32_t player) {
    if (record == nullptr) return 0;
    for (const CollisionHit& h : record->hits) {
        if (h.partnerShape == 0xFF) break;
        const Task* partner = h.partner;
        if (partner == nullptr || partner->objectWork == nullptr) continue;
        const CollisionRecord* other = partner->objectWork->collision;
        if (other == nullptr || other->collisionClass != 0 || h.partnerShape != 0) continue;
        if (PartnerPlayerNumber(partner) == player) return 1;
    }
    return 0;
}

int32_t IsPlayerHidden() { return HideLightStates.state[0] != 0 || HideColiStates.state[0] != 0 ? 1 : 0; }

int32_t IsPlayerInHiddenLight(PlayerWork*) { return HideLightStates.state[0] != 0 ? 1 : 0; }

}  // namespace stg26
