// The shaking lanes: see shaking_lanes.h.
#include "src/stagecommon/shaking_lanes.h"

#include <cmath>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_data_finds.h"

// Stage 14: 16 triggers by the low 4 bits; the rumble has no owner; the lanes
// hold while the objects are frozen and keep the near flag.
const ShakeLaneRules kShakeLaneRules14 = {14, 16, 0, true, 1, false, true, 3, 2, -1, true, false};
// Stage 17: 18 entries, the low byte modulo 17; player 0 always vibrates; up
// to five rumbles overlap; the lanes move while frozen; a leaning slab creaks.
const ShakeLaneRules kShakeLaneRules17 = {17, 18, 17, false, 3, true, false, 5, 4, 6, false, true};

const ShakeLaneLooks* ShakeLaneStageLooks = nullptr;
Task** ShakeTriggerTable = nullptr;
int32_t ShakeTriggerTableEntries = 0;

const SineRow kShakeCameraX[4] = {{11261, 0.4f}, {2048, 0.19f}, {408, 0.3f}, {105, 0.2f}};
const SineRow kShakeCameraY[4] = {{11261, 0.3f}, {3728, 0.19f}, {485, 0.3f}, {137, 0.2f}};
const SineRow kShakeCameraZ[4] = {{4674, 0.31f}, {3728, 0.3f}, {306, 0.3f}, {121, 0.1f}};
const SineRow kShakeLaneHeight[4] = {{11261, 0.2f}, {3712, 0.19f}, {526, 0.3f}, {137, 0.2f}};

const CollisionShape kShakeLaneShapes[2] = {
    {0, kShapeBox, 0x77, 0xe2, kShapeVulnerable | kShapeDisabled, {0.0f, -15.0f, 0.0f}, 48.0f, 10.0f, 48.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, kShapeDisabled, {0.0f, -13.0f, 0.0f}, 48.0f, 10.0f, 48.0f, 0, 0, 0},
};

namespace {

constexpr uint32_t kShakeLaneDrawBits = 0x2400u, kShakeLaneFadeDrawBits = 0x2c00u;
constexpr uint32_t kShakeLanePlainColour = 0xFF707888u;
constexpr float kShakeLanePlainHalf = 48.0f, kShakeLanePlainHalfHeight = 5.0f;
constexpr int32_t kShakeRumbleFrames = 60, kShakeVibrateValue = 15, kShakeStartStrength = 3, kShakeLandStrength = 5;
constexpr int32_t kShakeCreakFrames = 30;
constexpr int32_t kShakeCrackFirst = 57, kShakeCrackLast = 77;
constexpr float kShakeFallPull = 0.07f, kShakeFallDrag = 0.99f;
constexpr float kShakeLeanPull = 0.035f, kShakeRockPull = 0.08f, kShakeTiltDrag = 0.998f, kShakeBounce = 0.6f;
constexpr float kShakeSettleSpeed = 0.3f, kShakeSettleDecay = 0.95f, kShakeSettledTilt = 10.0f;
constexpr float kShakeLaneHeightScale = 3.0f, kShakeOffsetDecay = 0.99f;
constexpr int32_t kShakeRockingTurn = 0x4000;

// A lane's own bits in its ObjectWork next-action byte: the SLANE2 kind and
// whether its placement's fall distance was above 0 (it stays where it lands).
constexpr uint8_t kShakeLaneIsLane2 = 0x01, kShakeLaneStays = 0x02;

// The stage-wide keys of stage 17's overlapping rumbles and the next one.
uint8_t gShakeRumbleKeys[kShakeRumbleKeys];
int32_t gShakeRumbleNext = 0;

const ShakeLaneRules& RulesOf(const Task* task) {
    const auto* looks = reinterpret_cast<const ShakeLaneLooks*>(task->spare[0]);
    return looks != nullptr && looks->rules != nullptr ? *looks->rules : kShakeLaneRules14;
}
const ShakeLaneLooks* LooksOf(const Task* task) { return reinterpret_cast<const ShakeLaneLooks*>(task->spare[0]); }

// The stage's look-ups, taken by the task at its load.
void TakeStageLooks(Task* task) { task->spare[0] = reinterpret_cast<uintptr_t>(ShakeLaneStageLooks); }

const VxObject* LookNode(const Task* task, ShakeLaneItem item) {
    const ShakeLaneLooks* l = LooksOf(task);
    return l != nullptr && l->node != nullptr ? l->node(item) : nullptr;
}
VxMeshModel* LookMesh(const Task* task, ShakeLaneItem item) {
    const ShakeLaneLooks* l = LooksOf(task);
    return l != nullptr && l->mesh != nullptr ? l->mesh(item) : nullptr;
}
VxChunkModel* LookChunk(const Task* task, ShakeLaneItem item) {
    const ShakeLaneLooks* l = LooksOf(task);
    return l != nullptr && l->chunk != nullptr ? l->chunk(item) : nullptr;
}
void UseLookTexlist(const Task* task, ShakeLaneItem item) {
    const ShakeLaneLooks* l = LooksOf(task);
    if (l == nullptr || l->texlist == nullptr) return;
    if (VxTexlist* list = l->texlist(item)) vxSetTexlist(list);
}

int32_t ShakeRangeOut(Task* task) { return CheckRangeOutDefault(task); }

uint8_t& TimerByte(ObjectWork* o) { return o->character; }

// ---- The trigger table ----

bool TableEmpty() {
    for (int32_t i = 0; i < ShakeTriggerTableEntries; ++i)
        if (ShakeTriggerTable[i] != nullptr) return false;
    return true;
}

void FreeTriggerTable() {
    if (ShakeTriggerTable != nullptr) FreeTagged(ShakeTriggerTable, __FILE__, __LINE__);
    ShakeTriggerTable = nullptr;
    ShakeTriggerTableEntries = 0;
}

// The table made zeroed at the first trigger's load (false without memory).
bool EnsureTriggerTable(int32_t entries) {
    if (ShakeTriggerTable != nullptr) return true;
    ShakeTriggerTable = static_cast<Task**>(CallocTagged(uint32_t(entries), sizeof(Task*), __FILE__, __LINE__));
    if (ShakeTriggerTable == nullptr) return false;
    ShakeTriggerTableEntries = entries;
    return true;
}

// ---- Shared pose and carry ----

// Present players: those whose ObjectWork is there.
bool PlayerPresent(int32_t player) { return PlayerObjectWorks[player] != nullptr; }

bool Rocking(const ObjectWork* o) { return o->kind == 3; }
bool IsLane2(const ObjectWork* o) { return (o->nextAction & kShakeLaneIsLane2) != 0; }
int32_t FixedLean(const ObjectWork* o) { return IsLane2(o) ? o->ang.z : 0; }
// The heading the drawn slab turns by; the node's is a quarter turn less
// for the rocking slabs.
int32_t Heading(const ObjectWork* o) { return o->ang.y; }
int32_t NodeHeading(const ObjectWork* o) { return Rocking(o) ? o->ang.y - kShakeRockingTurn : o->ang.y; }

// Turns m about the tilt axis: X, or Z for the rocking slabs (as drawn).
void RotateTilt(VxMatrix* m, const ObjectWork* o, int32_t angle) {
    if (Rocking(o)) vxRotateZ(m, angle);
    else vxRotateX(m, angle);
}

// The slab's drawn matrix on the current stack top: the position with the
// shake offset, the heading, the fixed lean, the tilt.
void PlaceDrawn(VxMatrix* m, const ObjectWork* o, const ShakeLaneWork* w) {
    vxTranslate(m, o->pos.x, o->pos.y + w->shakeOffset, o->pos.z);
    vxRotateY(m, Heading(o));
    if (FixedLean(o) != 0) vxRotateX(m, FixedLean(o));
    RotateTilt(m, o, w->tiltAngle);
}

// Each present player's carry record: the slab's turn by `change` about the
// tilt axis through the slab's old drawn origin, as the position change of
// where the player stands.
void CarryTurn(Task* task, const VxVector& pivot, int32_t change) {
    const ObjectWork* o = task->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, pivot.x, pivot.y, pivot.z);
    vxRotateY(&m, Heading(o));
    if (FixedLean(o) != 0) vxRotateX(&m, FixedLean(o));
    RotateTilt(&m, o, change);
    if (FixedLean(o) != 0) vxRotateX(&m, -FixedLean(o));
    vxRotateY(&m, -Heading(o));
    vxTranslate(&m, -pivot.x, -pivot.y, -pivot.z);
    for (int32_t p = 0; p < 2; ++p) {
        if (!PlayerPresent(p)) continue;
        LandCarryRecord* carry = LandCarryOf(task, p);
        if (carry == nullptr) continue;
        const VxVector at = PlayerObjectWorks[p]->pos;
        VxVector moved{};
        vxMatrixTransform(&m, &moved, &at, 0);
        carry->positionChange = {moved.x - at.x, moved.y - at.y, moved.z - at.z};
    }
}

void CarryY(Task* task, float change) {
    for (int32_t p = 0; p < 2; ++p)
        if (PlayerPresent(p))
            if (LandCarryRecord* carry = LandCarryOf(task, p)) carry->positionChange.y = change;
}

// The crack puff of the k-th child (from 0) of the crack tree.
void CrackPuff(Task* task, const ShakeLaneWork* w, int32_t k) {
    const VxObject* tree = LookNode(task, ShakeLaneItem::CrackTree);
    if (tree == nullptr) return;
    const VxObject* child = tree->child.get();
    for (int32_t i = 0; i < k && child != nullptr; ++i) child = child->sibling.get();
    if (child == nullptr) return;  // a tree of fewer children gives fewer puffs
    const ObjectWork* o = task->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, Heading(o));
    RotateTilt(&m, o, w->tiltAngle);
    const VxVector local = {child->pos[0], child->pos[1], child->pos[2]};
    VxVector at{};
    vxMatrixTransform(&m, &at, &local, 0);
    const VxVector velocity = {0.0f, 0.1f, 0.0f};
    SpawnExplosionParticleSlow(&at, &velocity, 2.0f + 2.0f * crt::Rand01(), 8.5f);
}

// ---- The lane's states ----

void LaneCracking(Task* task, Task* trigger, ShakeLaneWork* w) {
    ObjectWork* o = task->objectWork;
    trigger->spare[1] = 1;
    const int32_t c = trigger->objectWork->spare;
    if (c >= kShakeFallClock) {
        o->action = kShakeLaneFalling;
        return;
    }
    if (c == kShakeCrackClock) task->spare[1] |= kShakeLaneCrackedBit;
    if (c >= kShakeCrackFirst && c <= kShakeCrackLast && (c & 1) != 0) CrackPuff(task, w, (c - 55) / 2);
}

void LaneFalling(Task* task, Task* trigger, ShakeLaneWork* w) {
    ObjectWork* o = task->objectWork;
    const ShakeLaneRules& rules = RulesOf(task);
    trigger->spare[1] = 1;
    const float v = w->fallSpeed, h = std::fabs(o->scale.y);
    float step = v;
    if (v < -h) {
        const bool stays = (o->nextAction & kShakeLaneStays) != 0;
        o->action = stays ? kShakeLaneLanded : kShakeLaneFading;
        if (!IsLane2(o)) {
            PlaySoundEffect(stays ? rules.landedSound : rules.fadedSound, 0, 0, 0);
            const int32_t player = trigger->objectWork->nextAction;
            if (player > 0) Vibrate(player - 1, kShakeVibrateValue, 0, kShakeLandStrength);
        }
        if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
        const VxAngle3 angles = {0, Heading(o), 0};
        SpawnSmokePuffRectOutline(&o->pos, 55.0f, 50.0f, &angles, 5.0f, 0.11f, 0.3f);
        // At rest exactly the fall distance below the start, the height a
        // reload gives a fallen slab (kept at the load: the sum of the steps
        // in single precision may miss it by a rounding).
        step = o->scale.z - o->pos.y;
    }
    const float size = std::fabs(step);
    if (o->action != kShakeLaneFalling) o->scale.y = 0.0f;  // landed: no distance left
    else if (o->scale.y > 0.0f) o->scale.y = o->scale.y - size > 0.0f ? o->scale.y - size : 0.0f;
    else if (o->scale.y < 0.0f) o->scale.y = o->scale.y + size < 0.0f ? o->scale.y + size : 0.0f;
    CarryY(task, step);
    o->pos.y += step;
    w->fallSpeed = (w->fallSpeed - kShakeFallPull) * kShakeFallDrag;
}

// Returns true when the slab ended.
bool LaneFading(Task* task, ShakeLaneWork* w) {
    w->fade -= kShakeLaneFadeStep;
    if (w->fade >= 0.0f) return false;
    w->fade = 0.0f;
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
    return true;
}

void LaneLeaning(Task* task, Task* trigger, ShakeLaneWork* w) {
    ObjectWork* o = task->objectWork;
    const ShakeLaneRules& rules = RulesOf(task);
    if (rules.creakEffect >= 0 && !IsLane2(o))
        PlaySoundEffectTimed(rules.creakEffect, SoundOwnerKey(o), 1, 0, kShakeCreakFrames);
    if ((task->spare[1] & kShakeLaneCrackedBit) == 0) trigger->spare[1] = 1;
    if (trigger->objectWork->spare > kShakeLeantClock) o->action = kShakeLaneLeant;
    w->tilt += w->tiltSpeed;
    w->tiltSpeed = w->tiltSpeed * kShakeTiltDrag + kShakeLeanPull;
    if (w->tilt > kShakeLeanLimit) {
        w->tiltSpeed = -w->tiltSpeed * kShakeBounce;
        w->tilt = kShakeLeanLimit;
        task->spare[1] |= kShakeLaneCrackedBit;
    }
}

void LaneRocking(Task* task, Task* trigger, ShakeLaneWork* w) {
    ObjectWork* o = task->objectWork;
    trigger->spare[1] = 1;
    const float dir = (task->spare[1] & kShakeLaneDirectionBit) == 0 ? 1.0f : -1.0f;
    if ((task->spare[1] & kShakeLaneCrackedBit) == 0) {
        w->tilt += dir * w->tiltSpeed;
        w->tiltSpeed = w->tiltSpeed * kShakeTiltDrag + kShakeRockPull;
        if (w->tilt * dir > kShakeRockLimit) {
            w->tiltSpeed = -w->tiltSpeed * kShakeBounce;
            w->tilt = kShakeRockLimit * dir;
            if (std::fabs(w->tiltSpeed) < kShakeSettleSpeed) task->spare[1] |= kShakeLaneCrackedBit;
        }
    } else {
        w->tilt *= kShakeSettleDecay;
        if (std::fabs(w->tilt) < kShakeSettledTilt) {
            if (trigger->objectWork->action == 0) {
                o->action = kShakeLaneWaiting;
            } else {
                task->spare[1] ^= kShakeLaneDirectionBit;
                task->spare[1] &= ~kShakeLaneCrackedBit;
                w->tiltSpeed = 0.0f;
            }
        }
    }
}

// The tilt angle of the tilt and the riders' carry (leaning and rocking).
void LaneTiltAndCarry(Task* task, ShakeLaneWork* w, int32_t oldAngle, const VxVector& oldOrigin) {
    const ObjectWork* o = task->objectWork;
    const int32_t angle = crt::FloatToInt(w->tilt * kDegreesToAngleF);
    w->tiltAngle = (o->ang.x & kShakeLaneReverseBit) != 0 ? -angle : angle;
    CarryTurn(task, oldOrigin, w->tiltAngle - oldAngle);
}

void LaneCollision(Task* task) {
    ObjectWork* o = task->objectWork;
    CollisionRecord* record = o->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount >= 2) {
        if (o->action == kShakeLaneFalling) {
            record->shapes[0].flags &= ~kShapeDisabled;
            record->shapes[1].flags &= ~kShapeDisabled;
            record->shapes[1].centre.y = -13.0f - std::fabs(o->scale.y);
            CollisionCalcRadius(task);
        } else {
            record->shapes[0].flags |= kShapeDisabled;
            record->shapes[1].flags |= kShapeDisabled;
        }
    }
    CollisionRegister(task);
}

// ---- Loads ----

void LaneLoad(Task* task, bool lane2) {
    if (task == nullptr || task->objectWork == nullptr || ShakeRangeOut(task) != 0) return;
    auto* w = static_cast<ShakeLaneWork*>(SceneryAttachWork(task, sizeof(ShakeLaneWork), __FILE__, __LINE__));
    if (w == nullptr) {
        task->exec = &FreeTask;  // without its record the slab goes
        return;
    }
    TakeStageLooks(task);
    task->exec = &ShakeLaneExec;
    task->display = &ShakeLaneDisplay;
    task->sortedDisplay = &ShakeLaneSortedDisplay;
    task->destructor = &ShakeLaneDestructor;
    ObjectWork* o = task->objectWork;
    const ShakeLaneRules& rules = RulesOf(task);
    o->kind = uint8_t(lane2 ? ((o->ang.x >> 12) & 15) % 6 : (o->ang.z & 15) % 6);
    o->nextAction = uint8_t((lane2 ? kShakeLaneIsLane2 : 0) | (o->scale.y > 0.0f ? kShakeLaneStays : 0));
    o->action = kShakeLaneWaiting;
    TimerByte(o) = 0;
    o->spare = 0;
    task->spare[1] = 0;

    const ShakeLaneItem which =
        Rocking(o) && rules.rockingTemplate ? ShakeLaneItem::RockingTemplate : ShakeLaneItem::Template;
    const VxObject* templ = LookNode(task, which);
    if (templ != nullptr && templ->model != nullptr) {
        w->node.node = *templ;
    } else {
        StageDataSayOnce("SLANE: no lane template: the slab is not solid\n");
    }
    w->node.node.child = nullptr;
    w->node.node.sibling = nullptr;
    w->node.node.flags &= ~3u;
    w->node.node.ang[0] = FixedLean(o);
    w->node.node.ang[1] = NodeHeading(o);
    w->node.node.ang[2] = 0;
    w->node.node.pos[0] = o->pos.x;
    w->node.node.pos[1] = o->pos.y;
    w->node.node.pos[2] = o->pos.z;
    if (w->node.node.model != nullptr) {
        const uint32_t attribute =
            GetLandRadiusClass(LandModelRadius(&w->node.node) + kShakeLaneEntryMargin) | kShakeLaneEntryBits;
        if (AddDynamicCollision(attribute, task, &w->node.node) == 0) w->node.user = 1;
        else w->node.node.model = nullptr;
    }
    CollisionInit(task, kShakeLaneShapes, 2, 4);

    // The resting height, where a fall ends (the lanes leave scale Z unused).
    o->scale.z = o->pos.y - std::fabs(o->scale.y);
    if (GetSetObjectSavedByte(task) != 0) {
        // It fell in an earlier life of the placement.
        o->action = o->scale.y > 0.0f ? kShakeLaneLanded : kShakeLaneFading;
        o->pos.y = o->scale.z;
        w->node.node.pos[1] = o->pos.y;
    }
    w->fade = 1.0f;
}

}  // namespace

void ShakeLaneStage(const ShakeLaneLooks* looks) {
    ShakeLaneStageLooks = looks;
    gShakeRumbleNext = 0;
}
void ShakeLaneStageEnd(const ShakeLaneLooks* looks) {
    if (ShakeLaneStageLooks == looks) ShakeLaneStageLooks = nullptr;
}

int32_t ShakeTriggerIndex(int32_t angleX, const ShakeLaneRules& rules) {
    return rules.indexModulo > 0 ? (angleX & 255) % rules.indexModulo : angleX & 15;
}

Task* ShakeTriggerAt(int32_t index) {
    if (ShakeTriggerTable == nullptr || index < 0 || index >= ShakeTriggerTableEntries) return nullptr;
    return ShakeTriggerTable[index];
}

ShakeLaneWork* ShakeLaneWorkOf(const Task* task) {
    return task != nullptr && task->exec != nullptr && task->destructor == &ShakeLaneDestructor
               ? reinterpret_cast<ShakeLaneWork*>(task->velocityWork)
               : nullptr;
}

// ---- SCOL ----

void ObjectShakeTrigger(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || ShakeRangeOut(task) != 0) return;
    TakeStageLooks(task);
    task->exec = &ShakeTriggerExec;
    task->display = &EmptyFunction;
    task->destructor = &ShakeTriggerDestructor;
    task->spare[1] = 0;
    const ShakeLaneRules& rules = RulesOf(task);
    if (!EnsureTriggerTable(rules.triggerEntries)) return;
    const int32_t index = ShakeTriggerIndex(task->objectWork->ang.x, rules);
    // The first trigger placed at an index keeps it.
    if (index < ShakeTriggerTableEntries && ShakeTriggerTable[index] == nullptr) ShakeTriggerTable[index] = task;
}

void ShakeTriggerExec(Task* task) {
    if (ShakeRangeOut(task) != 0 || ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    const ShakeLaneRules& rules = RulesOf(task);
    const int32_t found = IsPlayerNearPoint(&o->pos, o->scale.x + 10.0f);
    if (found != 0) {
        o->action = 1;
        o->nextAction = uint8_t(rules.recordsPlayer ? found : 1);
    } else {
        o->action = 0;
    }
    if (task->spare[1] != 0) {
        if (TimerByte(o) == 0 && o->nextAction != 0)
            Vibrate(o->nextAction - 1, kShakeVibrateValue, kShakeRumbleFrames, kShakeStartStrength);
        TimerByte(o) = kShakeTimerFrames;
    } else if (TimerByte(o) == 0) {
        o->spare = 0;
    }
    if (TimerByte(o) != 0) {
        const int32_t t = o->spare;
        ++o->spare;
        const float f = float(TimerByte(o)) / float(kShakeTimerFrames);
        CameraBlocks[0].shakeOffset = {SumFourSines(t, kShakeCameraX) * f, SumFourSines(t, kShakeCameraY) * f,
                                       SumFourSines(t, kShakeCameraZ) * f};
        if (crt::Rand01() < kShakeRumbleChance) {
            if (rules.rotatingRumbleKeys) {
                const uint32_t key = SoundOwnerKey(&gShakeRumbleKeys[gShakeRumbleNext]);
                gShakeRumbleNext = (gShakeRumbleNext + 1) % kShakeRumbleKeys;
                PlaySoundEffect(rules.rumbleEffect, key, 0, 0);
            } else {
                PlaySoundEffect(rules.rumbleEffect, 0, 0, 0);
            }
        }
        --TimerByte(o);
    }
    task->spare[1] = 0;
}

void ShakeTriggerDestructor(Task* task) {
    if (ShakeTriggerTable == nullptr) return;
    for (int32_t i = 0; i < ShakeTriggerTableEntries; ++i)
        if (ShakeTriggerTable[i] == task) ShakeTriggerTable[i] = nullptr;
    if (TableEmpty()) FreeTriggerTable();
}

// ---- SLANE and SLANE2 ----

void ObjectShakeLane(Task* task) { LaneLoad(task, false); }
void ObjectShakeLane2(Task* task) { LaneLoad(task, true); }

void ShakeLaneExec(Task* task) {
    if (ShakeRangeOut(task) != 0) return;
    ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const ShakeLaneRules& rules = RulesOf(task);
    Task* trigger = ShakeTriggerAt(ShakeTriggerIndex(o->ang.x, rules));
    if (trigger == nullptr || trigger->objectWork == nullptr) return;
    const int32_t oldAngle = w->tiltAngle;
    // The drawn slab's origin before this frame: the turn of a leaning or
    // rocking slab carries its riders about it, as its surface moves.
    const VxVector oldOrigin = {o->pos.x, o->pos.y + w->shakeOffset, o->pos.z};
    for (int32_t p = 0; p < 2; ++p)
        if (PlayerPresent(p))
            if (LandCarryRecord* carry = LandCarryOf(task, p)) {
                carry->angleChange = {0, 0, 0};
                carry->positionChange = {0.0f, 0.0f, 0.0f};
            }

    if (!(rules.laneFreezeCheck && ObjectFreezeFlag != 0)) {
        switch (o->action) {
            case kShakeLaneWaiting:
                if (trigger->objectWork->action != 0) {
                    o->spare = uint16_t(crt::FloatToInt(vxDistance(&trigger->objectWork->pos, &o->pos) / 10.0f));
                    if (o->kind == 0 || o->kind == 1 || o->kind == 4) o->action = kShakeLaneCracking;
                    else if (o->kind == 2) o->action = kShakeLaneLeaning;
                    else if (o->kind == 3) o->action = kShakeLaneRocking;
                }
                break;
            case kShakeLaneCracking: LaneCracking(task, trigger, w); break;
            case kShakeLaneFalling: LaneFalling(task, trigger, w); break;
            case kShakeLaneFading:
                if (LaneFading(task, w)) return;
                break;
            case kShakeLaneLeaning:
                LaneLeaning(task, trigger, w);
                LaneTiltAndCarry(task, w, oldAngle, oldOrigin);
                break;
            case kShakeLaneRocking:
                LaneRocking(task, trigger, w);
                LaneTiltAndCarry(task, w, oldAngle, oldOrigin);
                break;
            default:  // leant and landed: the tilt stays
                break;
        }
        // The pose.
        w->node.node.pos[0] = o->pos.x;
        w->node.node.pos[1] = o->pos.y + w->shakeOffset;
        w->node.node.pos[2] = o->pos.z;
        w->node.node.ang[0] = w->tiltAngle + FixedLean(o);
        w->node.node.ang[1] = NodeHeading(o);
        // The shake.
        if (TimerByte(trigger->objectWork) > 50) TimerByte(o) = kShakeLaneTimerFrames;
        if (TimerByte(o) != 0) {
            const float y = SumFourSines(int32_t(trigger->objectWork->spare) + int32_t(o->spare), kShakeLaneHeight) *
                            kShakeLaneHeightScale * (float(TimerByte(o)) / float(kShakeLaneTimerFrames));
            CarryY(task, y - w->shakeOffset);
            w->shakeOffset = y;
            --TimerByte(o);
        } else {
            w->shakeOffset *= kShakeOffsetDecay;
        }
    }
    LaneCollision(task);
    if (rules.nearFlag) {
        const VxVector at = {w->node.node.pos[0], w->node.node.pos[1], w->node.node.pos[2]};
        if (IsPlayerNearPoint(&at, LandModelRadius(&w->node.node) + kShakeLaneNearMargin) != 0)
            o->flags = uint16_t(o->flags | kShakeLaneNearFlag);
        else o->flags = uint16_t(o->flags & ~kShakeLaneNearFlag);
    }
}

namespace {

bool ShowsCracked(const Task* task) {
    const uint8_t state = task->objectWork->action;
    if (state >= kShakeLaneFalling && state <= kShakeLaneLanded) return true;
    if (state == kShakeLaneCracking || state == kShakeLaneLeaning) return (task->spare[1] & kShakeLaneCrackedBit) != 0;
    return false;
}

void DrawLanePlainBox(uint32_t tint) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, -2.0f * kShakeLanePlainHalfHeight, 0.0f);
    DrawCarBox(kShakeLanePlainHalf, kShakeLanePlainHalfHeight, kShakeLanePlainHalf, kShakeLanePlainColour, tint);
    vxPopMatrix();
}

}  // namespace

void ShakeLaneDisplay(Task* task) {
    const ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (w == nullptr || w->fade != 1.0f || vxPushMatrix() == 0) return;
    const bool cracked = ShowsCracked(task);
    PlaceDrawn(vxCurrentMatrix(), task->objectWork, w);
    if (VxMeshModel* model = LookMesh(task, cracked ? ShakeLaneItem::CrackedModel : ShakeLaneItem::IntactModel)) {
        UseLookTexlist(task, cracked ? ShakeLaneItem::CrackedTexlist : ShakeLaneItem::IntactTexlist);
        VxDrawFlags |= kShakeLaneDrawBits;
        epDrawModel(model);
        VxDrawFlags &= ~kShakeLaneDrawBits;
    } else {
        DrawLanePlainBox(0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void ShakeLaneSortedDisplay(Task* task) {
    const ShakeLaneWork* w = ShakeLaneWorkOf(task);
    if (w == nullptr || !(w->fade < 1.0f) || vxPushMatrix() == 0) return;
    const bool cracked = ShowsCracked(task);
    PlaceDrawn(vxCurrentMatrix(), task->objectWork, w);
    float scaled = w->fade * 255.0f;
    scaled = scaled < 0.0f ? 0.0f : (scaled > 255.0f ? 255.0f : scaled);
    const uint32_t alpha = uint32_t(crt::FloatToInt(scaled));
    const uint32_t tint = (alpha << 24) | 0x00FFFFFFu;
    const uint32_t flags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    VxDrawFlags |= kShakeLaneFadeDrawBits;
    VxForceBlend = 1;
    if (VxChunkModel* model = LookChunk(task, cracked ? ShakeLaneItem::CrackedChunk : ShakeLaneItem::IntactChunk)) {
        UseLookTexlist(task, cracked ? ShakeLaneItem::CrackedTexlist : ShakeLaneItem::IntactTexlist);
        // A tint below full alpha is drawn through a tinted copy of a
        // coloured-vertex chunk; anything else as it is.
        DrawChunkModelTinted(tint, model);
    } else {
        DrawLanePlainBox(tint);
    }
    VxForceBlend = blend;
    VxDrawFlags = flags;
    vxPopMatrix();
}

void ShakeLaneDestructor(Task* task) {
    auto* w = reinterpret_cast<ShakeLaneWork*>(task->velocityWork);
    if (w != nullptr) {
        if (w->node.user != 0 && w->node.node.model != nullptr) RemoveDynamicCollision(task, &w->node.node);
        w->node.user = 0;
        w->node.node.model = nullptr;
        FreeTaskWorkSlot(task, &task->velocityWork);
    }
    task->velocityWork = nullptr;
}
