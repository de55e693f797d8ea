// Stage 11's moving platforms: see platforms.h.
#include "src/stg11/platforms.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg11/stg11_data.h"

Task* ElevatorRegistry[kElevatorRegistrySize] = {};

const PlatformWaveTerm kElevatorWave[4] = {{0x2BFD, 0.11f}, {0x0E90, 0.15f}, {0x00E5, 0.2f}, {0x0029, 0.3f}};
const PlatformWaveTerm kBridgeWave[4] = {{0x3090, 0.12f}, {0x0E90, 0.15f}, {0x00F0, 0.19f}, {0x0013, 0.5f}};
const PlatformWaveTerm kLiftWave[4] = {{0x3090, 0.1f}, {0x0E90, 0.14f}, {0x00F0, 0.15f}, {0x0013, 0.3f}};

namespace {

constexpr CollisionShape RailingCube(float x, float z, float a, float c) {
    return {0, kShapeBox, 0x77, 0, 0, {x, 4.75f, z}, a, 4.75f, c, 0, 0, 0};
}

}  // namespace

const CollisionShape kElevatorRailings[4] = {
    RailingCube(0.0f, -39.0f, 39.0f, 1.0f),
    RailingCube(0.0f, 39.0f, 39.0f, 1.0f),
    RailingCube(-39.0f, 0.0f, 1.0f, 39.0f),
    RailingCube(39.0f, 0.0f, 1.0f, 37.0f),
};
const CollisionShape kLiftPlate = {0, kShapeBox, 0x77, 0, 0x400, {0.0f, 0.5f, 0.0f}, 19.0f, 0.5f, 19.0f, 0, 0, 0};

float PlatformWave(uint16_t counter, const PlatformWaveTerm* table) {
    if (table == nullptr) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
        sum += vxSin(int32_t((uint32_t(counter) * table[i].step) & 0xFFFFu)) * table[i].amplitude;
    return sum;
}

PlatformWorkElv* ElevatorWorkOf11(const Task* task) {
    return task != nullptr ? reinterpret_cast<PlatformWorkElv*>(task->velocityWork) : nullptr;
}
PlatformWorkBridge* BridgeWorkOf11(const Task* task) {
    return task != nullptr ? reinterpret_cast<PlatformWorkBridge*>(task->velocityWork) : nullptr;
}
PlatformWorkLift* LiftWorkOf11(const Task* task) {
    return task != nullptr ? reinterpret_cast<PlatformWorkLift*>(task->velocityWork) : nullptr;
}

namespace {

constexpr int32_t kPlatformRiders11 = 2;
constexpr uint32_t kPlatformSolidBits11 = 0x08000001u;  // solid, with the size class added
constexpr float kPlatformNearMargin11 = 15.0f;
constexpr int32_t kLiftStandCap = 10000;
constexpr int32_t kLiftDepartStand = 30, kLiftReturnIdle = 90;
constexpr float kLiftPartRise = 3.0f;
constexpr int32_t kElevatorArriveEffect = 0x0D, kPlatformStopEffect = 0x1021, kElevatorTravelEffect = 0x0C;
constexpr int32_t kElevatorDepartEffect = 2, kElevatorGatesDownEffect = 3, kBridgeTravelEffect = 4;
constexpr int32_t kLiftTravelEffect = 0x1020;

// A kind's land template: a node over a land collision model whose tree lies
// whole in the data module (or the test's own record); null, said once, when
// the data has none.
VxObject* PlatformTemplate11(Stg11Data item) {
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    VxObject* node = finds.Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (finds.Overridden(item) != nullptr) return node;
    if (!RidingPlatformTemplateSound(node)) {
        finds.SayMissing(item, "a land template whose collision model lies in the data module");
        return nullptr;
    }
    return node;
}

// The land node: the template's copy at `at` (flag bits 0-1 cleared, angles
// (0, Y, 0)) entered in the dynamic list with the solid bit and the size class
// of its bounding value + 15. Without a template (or with the list full) the
// copy keeps no model but still the place the rider entries measure from.
void PlatformEnter11(Task* task, VxObject* node, Stg11Data item, const VxVector& at) {
    EnterRidingPlatform(task, node, PlatformTemplate11(item), at, kPlatformNearMargin11, kPlatformSolidBits11);
}

// Where the saved byte puts a platform: at home (action 1) or at the other end
// (action 2, the position moved there), parked with bit 1.
void PlatformStartAt(Task* task, const VxVector& other) {
    ObjectWork* o = task->objectWork;
    const uint8_t saved = GetSetObjectSavedByte(task);
    o->action = kPlatformAtHome;
    if ((saved & kPlatformSavedOther) != 0) {
        o->action = kPlatformAtOther;
        o->pos = other;
    }
    o->nextAction = (saved & kPlatformSavedParked) != 0 ? kPlatformParked : kPlatformIdle;
}

uint8_t PlatformFlip(uint8_t action) { return action == kPlatformAtHome ? kPlatformAtOther : kPlatformAtHome; }

bool PlatformPlayerExists(int32_t p) { return PlayerObjectWorks[p] != nullptr; }

// The first of players 0 and 1 standing on the platform, or -1.
int32_t PlatformStander(const Task* task) {
    for (int32_t p = 0; p < kPlatformRiders11; ++p)
        if (PlatformPlayerExists(p) && IsPlayerStandingOnTask(p, task) != 0) return p;
    return -1;
}

// One step of at most `step` toward the target: true on arrival (the
// position then on the target).
bool PlatformMove11(VxVector* position, const VxVector& target, float step) {
    const float dx = target.x - position->x, dy = target.y - position->y, dz = target.z - position->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= step) {
        *position = target;
        return true;
    }
    const float f = step / d;
    position->x += f * dx;
    position->y += f * dy;
    position->z += f * dz;
    return false;
}

// The per-frame tail of the three kinds: the travel counter, the spring and
// the bob, the rider entries (the land node's move of this frame), the node's
// place and the solid flag. `drop` lowers the node below the platform.
void PlatformTail11(Task* task, VxObject* node, const PlatformWaveTerm* wave, bool advance, float* bob,
                    float* springVelocity, float* springOffset, float drop) {
    ObjectWork* o = task->objectWork;
    if (advance) ++o->spare;
    *springVelocity = *springVelocity * 0.94f - *springOffset * 0.5f;
    *springOffset += *springVelocity;
    *bob = PlatformWave(o->spare, wave) + *springOffset;
    const VxVector now = {o->pos.x, o->pos.y - drop + *bob, o->pos.z};
    MoveRidingPlatform(task, node, now, kPlatformRiders11);
    SceneryMarkNear(o, node, now, kPlatformNearMargin11);
}

// The saved byte of all three: bit 0 at the other end, bit 1 parked.
void PlatformSave11(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || task->setEntry == nullptr) return;
    uint8_t saved = 0;
    if (o->action == kPlatformAtOther) saved |= kPlatformSavedOther;
    if (o->nextAction == kPlatformParked) saved |= kPlatformSavedParked;
    task->setEntry->savedByte = saved;
}

void PlatformTexlist11() {
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::PlatformTexlist)) vxSetTexlist(list);
}

// A plain slab of half sizes (w, h, l) whose top lies at y 0 around (x, z).
void PlatformSlab11(float x, float z, float w, float h, float l, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, -2.0f * h, z);
    DrawCarBox(w, h, l, colour, 0xFFFFFFFFu);
    vxPopMatrix();
}

// Pushes the matrix at the platform (its bob added, `drop` lower) turned about Y.
bool PlatformPush11(const ObjectWork* o, float bob) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + bob, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

// ---- ELV ----

VxAngle3 YawOnly(const ObjectWork* o) { return {0, o->ang.y, 0}; }

// The railings go down while the elevator stands (at home both gates, at the
// far end the exit railing alone): true once they are down. The effect plays
// on the frame the lowering ends.
bool ElevatorLowerGates(ObjectWork* o, PlatformWorkElv* w) {
    const bool home = o->action == kPlatformAtHome;
    const auto lowered = [&] { return w->gate2 <= kGateLowered && (!home || w->gate1 <= kGateLowered); };
    if (lowered()) return true;
    w->gate2 = std::max(w->gate2 - kGateStep, kGateLowered);
    if (home) w->gate1 = std::max(w->gate1 - kGateStep, kGateLowered);
    if (!lowered()) return false;
    PlaySoundEffect(kElevatorGatesDownEffect, SoundOwnerKey(o), 0, 0);
    return true;
}

// A rider starts the elevator once it has stood empty for 120 frames; any
// standing frame restarts the count.
void ElevatorBoard11(Task* task, PlatformWorkElv* w) {
    ObjectWork* o = task->objectWork;
    const int32_t p = PlatformStander(task);
    if (p < 0) {
        if (o->character < kPlatformIdleWait) ++o->character;
        return;
    }
    if (o->character >= kPlatformIdleWait) {
        o->nextAction = kPlatformTravelling;
        w->springVelocity = -0.3f;
        const VxAngle3 angles = YawOnly(o);
        SpawnSmokePuffRectOutlineNear(&o->pos, 40.0f, 40.0f, &angles, 5.0f, 0.5f, 0.1f);
        PlaySoundEffect(kElevatorDepartEffect, SoundOwnerKey(o), 0, 0);
        Vibrate(p, 15, 0, 2);
    }
    o->character = 0;
}

void ElevatorTravel11(Task* task, PlatformWorkElv* w) {
    ObjectWork* o = task->objectWork;
    w->gate1 = std::min(w->gate1 + kGateStep, 0.0f);
    w->gate2 = std::min(w->gate2 + kGateStep, 0.0f);
    if (w->gate1 != 0.0f || w->gate2 != 0.0f) return;
    if (o->spare == 0) Vibrate(0, 20, 0, 6);
    const VxVector target = o->action == kPlatformAtHome ? o->scale : w->home;
    const uint32_t owner = SoundOwnerKey(o);
    if (!PlatformMove11(&o->pos, target, kElevatorStep)) {
        PlaySoundEffectTimed(kElevatorTravelEffect, owner, 1, 0, 20);
        if (o->spare > 15 && o->spare % 25 == 0) {
            for (int32_t p = 0; p < kPlatformRiders11; ++p)
                if (PlatformPlayerExists(p) && IsPlayerStandingOnTask(p, task) != 0) Vibrate(p, 12, 1, 1);
        }
        return;
    }
    o->action = PlatformFlip(o->action);
    o->nextAction = (o->ang.x & 1) != 0 ? kPlatformParked : kPlatformIdle;
    o->spare = 0;
    w->springVelocity = 0.5f;
    const VxAngle3 angles = YawOnly(o);
    SpawnSmokePuffRectOutline(&o->pos, 42.0f, 40.0f, &angles, 7.0f, 0.7f, 0.15f);
    PlaySoundEffectTimed(kElevatorArriveEffect, owner, 1, 0, 60);
    PlaySoundEffectTimed(kPlatformStopEffect, owner, 1, 0, 60);
}

// The railings' cubes follow their gates and the bob; the exit railing's is
// off while its gate is fully lowered.
void ElevatorCollide11(Task* task, const PlatformWorkElv* w) {
    CollisionRecord* record = task->objectWork->collision;
    if (record != nullptr && record->shapeCount >= 4) {
        for (int32_t i = 0; i < 4; ++i) {
            CollisionShape& s = record->shapes[i];
            const float gate = i < 3 ? w->gate1 : w->gate2;
            s.centre.y = gate + w->bob + 4.25f;
        }
        CollisionShape& exit = record->shapes[3];
        if (w->gate2 <= kGateLowered) exit.flags |= kShapeDisabled;
        else exit.flags &= ~kShapeDisabled;
    }
    CollisionRegister(task);
}

// A railing part at its node's place raised by its gate; plain cubes without it.
void ElevatorGateDraw(Stg11Data item, float gate, int32_t first, int32_t last) {
    if (vxPushMatrix() == 0) return;
    if (VxObject* node = Stg11Finds().MeshNode(item)) {
        vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1] + gate, node->pos[2]);
        epDrawModel(node->meshModel());
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, gate, 0.0f);
        for (int32_t i = first; i <= last; ++i) {
            const CollisionShape& s = kElevatorRailings[i];
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), s.centre.x, s.centre.y - s.b, s.centre.z);
            DrawCarBox(s.a, s.b, s.c, kPlatformGatePlainColour11, 0xFFFFFFFFu);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

// ---- BRIDGE ----

void BridgeDust(const ObjectWork* o, float halfWidth) {
    const VxVector at = RidingPlatformPoint(o->pos, o->ang.y, {-67.5f, 0.0f, 0.0f});
    const VxAngle3 angles = YawOnly(o);
    SpawnSmokePuffRectOutlineNear(&at, halfWidth, 33.0f, &angles, 7.0f, 0.7f, 0.1f);
}

// Whether a registered elevator that is not travelling has its home within
// reach of the point.
bool BridgeElevatorNear(const VxVector& point) {
    for (Task* e : ElevatorRegistry) {
        if (e == nullptr || e->objectWork == nullptr) continue;
        const PlatformWorkElv* w = ElevatorWorkOf11(e);
        if (w == nullptr || e->objectWork->nextAction == kPlatformTravelling) continue;
        const float dx = w->home.x - point.x, dy = w->home.y - point.y, dz = w->home.z - point.z;
        if (dx * dx + dy * dy + dz * dz <= kBridgeReach * kBridgeReach) return true;
    }
    return false;
}

void BridgeIdle11(ObjectWork* o, PlatformWorkBridge* w) {
    const uint8_t wanted = BridgeElevatorNear(w->home) ? kPlatformAtOther : kPlatformAtHome;
    if (o->action == wanted) {
        if (o->character < kPlatformIdleWait) ++o->character;
        return;
    }
    if (o->character >= kPlatformIdleWait) {
        BridgeDust(o, 135.0f);
        o->nextAction = kPlatformTravelling;
        w->springVelocity = -0.15f;
    }
    o->character = 0;
}

}  // namespace

// ---- ELV ----

void ObjectElv(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<PlatformWorkElv*>(SceneryAttachWork(task, sizeof(PlatformWorkElv), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &ElevatorExec11;
    task->display = &ElevatorDisplay11;
    task->destructor = &ElevatorDestructor11;
    w->home = o->pos;
    o->character = kPlatformIdleWait;
    PlatformStartAt(task, o->scale);
    PlatformEnter11(task, &w->land.node, Stg11Data::ElevatorLand, {o->pos.x, o->pos.y - kElevatorLandDrop, o->pos.z});
    w->gate1 = w->gate2 = kGateLowered;
    CollisionInit(task, kElevatorRailings, 4, 4);
    for (Task*& entry : ElevatorRegistry) {
        if (entry != nullptr) continue;
        entry = task;
        break;
    }
}

void ElevatorExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    PlatformWorkElv* w = ElevatorWorkOf11(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kPlatformTravelling) ElevatorTravel11(task, w);
    else if (ElevatorLowerGates(o, w) && o->nextAction == kPlatformIdle) ElevatorBoard11(task, w);
    const bool moving = o->nextAction == kPlatformTravelling && w->gate1 == 0.0f && w->gate2 == 0.0f;
    PlatformTail11(task, &w->land.node, kElevatorWave, moving, &w->bob, &w->springVelocity, &w->springOffset,
                   kElevatorLandDrop);
    ElevatorCollide11(task, w);
}

void ElevatorDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const PlatformWorkElv* w = ElevatorWorkOf11(task);
    if (o == nullptr || w == nullptr) return;
    PlatformTexlist11();
    if (!PlatformPush11(o, w->bob)) return;
    if (VxMeshModel* cage = Stg11Finds().Mesh(Stg11Data::ElevatorCage)) epDrawModel(cage);
    else PlatformSlab11(0.0f, 0.0f, 40.0f, 1.0f, 40.0f, kPlatformPlainColour11);
    ElevatorGateDraw(Stg11Data::ElevatorGate2, w->gate2, 3, 3);
    ElevatorGateDraw(Stg11Data::ElevatorGate1, w->gate1, 0, 2);
    vxPopMatrix();
}

void ElevatorDestructor11(Task* task) {
    if (task == nullptr) return;
    for (Task*& entry : ElevatorRegistry)
        if (entry == task) entry = nullptr;
    PlatformWorkElv* w = ElevatorWorkOf11(task);
    if (w == nullptr) return;
    PlatformSave11(task);
    SceneryDropCopy(task, &w->land.node);
}

// ---- BRIDGE ----

void ObjectBridge11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<PlatformWorkBridge*>(SceneryAttachWork(task, sizeof(PlatformWorkBridge), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &BridgeExec11;
    task->display = &BridgeDisplay11;
    task->destructor = &BridgeDestructor11;
    w->home = o->pos;
    w->farEnd = RidingPlatformPoint(o->pos, o->ang.y, {-kBridgeExtension, 0.0f, 0.0f});
    o->character = kPlatformIdleWait;
    PlatformStartAt(task, w->farEnd);
    PlatformEnter11(task, &w->land.node, Stg11Data::BridgeLand, o->pos);
}

void BridgeExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    PlatformWorkBridge* w = BridgeWorkOf11(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kPlatformTravelling) {
        const VxVector target = o->action == kPlatformAtHome ? w->farEnd : w->home;
        if (PlatformMove11(&o->pos, target, kBridgeStep)) {
            BridgeDust(o, 128.0f);
            o->nextAction = kPlatformIdle;
            o->action = PlatformFlip(o->action);
            w->springVelocity = 0.3f;
        } else {
            PlaySoundEffectTimed(kBridgeTravelEffect, SoundOwnerKey(o), 1, 0, 10);
        }
    } else if (o->nextAction == kPlatformIdle) {
        BridgeIdle11(o, w);
    }
    PlatformTail11(task, &w->land.node, kBridgeWave, o->nextAction == kPlatformTravelling, &w->bob, &w->springVelocity,
                   &w->springOffset, 0.0f);
    CollisionRegister(task);
}

void BridgeDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const PlatformWorkBridge* w = BridgeWorkOf11(task);
    if (o == nullptr || w == nullptr) return;
    PlatformTexlist11();
    if (!PlatformPush11(o, w->bob)) return;
    if (VxMeshModel* model = Stg11Finds().Mesh(Stg11Data::BridgeModel)) epDrawModel(model);
    else PlatformSlab11(-67.5f, 0.0f, 67.5f, 2.0f, 33.0f, kPlatformPlainColour11);
    vxPopMatrix();
}

void BridgeDestructor11(Task* task) {
    PlatformWorkBridge* w = BridgeWorkOf11(task);
    if (w == nullptr) return;
    PlatformSave11(task);
    SceneryDropCopy(task, &w->land.node);
}

// ---- MLIFT ----

void ObjectMLift(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<PlatformWorkLift*>(SceneryAttachWork(task, sizeof(PlatformWorkLift), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &LiftExec11;
    task->display = &LiftDisplay11;
    task->destructor = &LiftDestructor11;
    w->home = o->pos;
    w->top = RidingPlatformPoint(o->pos, o->ang.y, {0.0f, o->scale.y + 20.0f, 0.0f});
    o->character = uint8_t(kLiftReturnIdle);
    w->standCount = 0;
    PlatformStartAt(task, w->top);
    o->ang.x = 0;
    o->ang.z = 0;
    PlatformEnter11(task, &w->land.node, Stg11Data::LiftLand, o->pos);
    CollisionInit(task, &kLiftPlate, 1, 4);
}

void LiftExec11(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    PlatformWorkLift* w = LiftWorkOf11(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint32_t owner = SoundOwnerKey(o);
    if (o->nextAction == kPlatformTravelling) {
        const bool up = o->action == kPlatformAtHome;
        if (PlatformMove11(&o->pos, up ? w->top : w->home, kLiftStep)) {
            LiftDustRing(task, 7.0f, 0.7f);
            o->nextAction = kPlatformIdle;
            o->action = PlatformFlip(o->action);
            PlaySoundEffectTimed(kPlatformStopEffect, owner, 1, 0, 60);
            w->springVelocity = 0.3f;
        } else {
            PlaySoundEffectTimedAt(owner, &o->pos, kLiftTravelEffect, 1, 100, up ? 3 : 60);
        }
    } else if (o->nextAction == kPlatformIdle) {
        if (PlatformStander(task) >= 0) {
            w->standCount = std::min(w->standCount + 1, kLiftStandCap);
            // Landing on the lift at home after a while dips it.
            if (w->standCount == 1 && o->character > 30 && o->action == kPlatformAtHome) {
                LiftDustRing(task, 3.0f, 0.7f);
                w->springVelocity = -0.08f;
            }
            o->character = 0;
        } else {
            w->standCount = 0;
            ++o->character;
        }
        const bool up = o->action == kPlatformAtHome && w->standCount > kLiftDepartStand;
        const bool down = o->action == kPlatformAtOther && o->character > kLiftReturnIdle;
        if (up || down) {
            LiftDustRing(task, 7.0f, 0.7f);
            o->nextAction = kPlatformTravelling;
            w->springVelocity = -0.15f;
            if (up) Vibrate(0, 15, 0, 2);
            w->standCount = 0;
            o->character = 0;
        }
    }
    PlatformTail11(task, &w->land.node, kLiftWave, o->nextAction == kPlatformTravelling, &w->bob, &w->springVelocity,
                   &w->springOffset, 0.0f);
    CollisionRecord* record = o->collision;
    if (record != nullptr && record->shapeCount >= 1) record->shapes[0].centre.y = kLiftPlate.centre.y + w->bob;
    CollisionRegister(task);
}

void LiftDisplay11(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const PlatformWorkLift* w = LiftWorkOf11(task);
    if (o == nullptr || w == nullptr) return;
    PlatformTexlist11();
    if (!PlatformPush11(o, w->bob)) return;
    StageItemFinds<Stg11Data>& finds = Stg11Finds();
    if (VxMeshModel* model = finds.Mesh(Stg11Data::LiftModel)) epDrawModel(model);
    else PlatformSlab11(0.0f, 0.0f, 19.0f, 0.5f, 19.0f, kPlatformPlainColour11);
    vxTranslate(vxCurrentMatrix(), 0.0f, kLiftPartRise, 0.0f);
    if (VxMeshModel* part = finds.Mesh(Stg11Data::LiftTop)) epDrawModel(part);
    else PlatformSlab11(0.0f, 0.0f, 16.0f, 1.5f, 16.0f, kPlatformGatePlainColour11);
    vxPopMatrix();
}

void LiftDestructor11(Task* task) {
    PlatformWorkLift* w = LiftWorkOf11(task);
    if (w == nullptr) return;
    PlatformSave11(task);
    SceneryDropCopy(task, &w->land.node);
}
