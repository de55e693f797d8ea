// Stage 9's moving platforms: see elevator.h.
#include "src/stg09/elevator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/stage_data.h"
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
#include "src/stg09/stg09_data.h"

Task* ElevatorTable[kElevatorSlots] = {};

const SineRow kBridgeWobble[4] = {{12432, 0.12f}, {3728, 0.15f}, {240, 0.19f}, {19, 0.5f}};
const SineRow kLiftWobble[4] = {{12432, 0.10f}, {3728, 0.14f}, {240, 0.15f}, {19, 0.30f}};
const SineRow kElevatorWobble[4] = {{11261, 0.11f}, {3728, 0.15f}, {229, 0.20f}, {41, 0.30f}};

namespace {

constexpr CollisionShape ElevatorCube(float x, float y, float z, float a, float b, float c) {
    return {0, kShapeBox, 0x77, 0, 0x2000, {x, y, z}, a, b, c, 0, 0, 0};
}

}  // namespace

const CollisionShape kElevatorShapes[6] = {
    ElevatorCube(10.0f, 4.75f, -39.0f, 34.0f, 4.75f, 1.0f),   ElevatorCube(10.0f, 4.75f, 39.0f, 34.0f, 4.75f, 1.0f),
    ElevatorCube(39.0f, 4.75f, 0.0f, 1.0f, 4.75f, 37.0f),     ElevatorCube(-39.0f, 18.15f, 0.0f, 1.0f, 18.15f, 39.0f),
    ElevatorCube(-29.0f, 18.15f, 39.0f, 10.0f, 18.15f, 1.0f), ElevatorCube(-29.0f, 18.15f, -39.0f, 10.0f, 18.15f, 1.0f),
};

namespace {

constexpr int32_t kPlatformRiders = 2;
constexpr uint32_t kPlatformDrawBits = 0x2400u;
constexpr uint32_t kPlatformEntryBits = 0x08000001u;
constexpr float kPlatformEntryMargin = 15.0f;
constexpr float kLiftNearMargin = 15.0f, kElevatorNearMargin = 30.0f;
constexpr int32_t kLiftStandMost = 10000;
constexpr uint32_t kPlatformPlainColour = 0xFF7A7E86u;
constexpr uint32_t kPlatformRailPlainColour = 0xFFB0A040u;

// A world point in the platform's frame (the inverse of RidingPlatformPoint).
VxVector PlatformPointInFrame(const VxVector& origin, int32_t heading, const VxVector& world) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (heading != 0) vxRotateY(&m, -heading);
    const VxVector d = {world.x - origin.x, world.y - origin.y, world.z - origin.z};
    VxVector out;
    vxMatrixTransform(&m, &out, &d, 1);
    return out;
}

// A platform's collision object: a node over a land collision model whose
// tree lies in the data module (or the test's own record).
VxObject* PlatformSolid(Stg09Data item) {
    VxObject* node = Stg09Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg09DataOverride[int(item)] != nullptr) return node;
    if (!RidingPlatformTemplateSound(node)) {
        Stg09SayOnce(
            (std::string("stage 9: ") + Stg09DataName(item) + " is not a collision object: the platform is not solid\n")
                .c_str());
        return nullptr;
    }
    return node;
}

// The copy of the collision object at `at`, entered in the dynamic list; its
// model null when the data has none or the list is full.
void PlatformEnter(Task* task, VxObject* copy, Stg09Data item, const VxVector& at) {
    EnterRidingPlatform(task, copy, PlatformSolid(item), at, kPlatformEntryMargin, kPlatformEntryBits);
}

// The common start-up: heading for the far end from home, or where the
// saved byte says.
void PlatformStart(Task* task, VxVector* home, const VxVector& farEnd) {
    ObjectWork* o = task->objectWork;
    o->action = kPlatformToFar;
    *home = o->pos;
    const uint8_t saved = GetSetObjectSavedByte(task);
    if ((saved & kPlatformSavedFar) != 0) {
        o->action = kPlatformToHome;
        o->pos = farEnd;
    }
    if ((saved & kPlatformSavedParked) != 0) o->nextAction = kPlatformParked;
}

uint8_t PlatformToggle(uint8_t action) { return action == kPlatformToFar ? kPlatformToHome : kPlatformToFar; }

// Whether player p is there (the scans stop at the first missing player).
bool PlatformPlayerThere(int32_t p) { return PlayerObjectWorks[p] != nullptr; }

// The per-frame tail shared by the three: the bob, the carry records and the
// copy's move, and the near flag.
void PlatformTail(Task* task, VxObject* copy, const SineRow* wobble, bool advance, float* bob, float* bobSpeed,
                  float* bobShift, float rise, bool nearAtCentre, float nearMargin) {
    ObjectWork* o = task->objectWork;
    if (advance) ++o->spare;
    *bob = PlatformBob(wobble, o->spare, bobSpeed, bobShift);
    const VxVector now = {o->pos.x, o->pos.y + *bob + rise, o->pos.z};
    MoveRidingPlatform(task, copy, now, kPlatformRiders);
    if (copy->model == nullptr) return;
    VxVector at = now;
    if (nearAtCentre) {
        if (const LandCollisionModel* model = LandModelOf(copy))
            at = RidingPlatformPoint(now, copy->ang[1], model->centre);
    }
    SceneryMarkNear(o, copy, at, nearMargin);
}

void PlatformSetTexlist(Stg09Data item) {
    if (VxTexlist* list = Stg09Texlist(item)) vxSetTexlist(list);
}

// A plain slab of half sizes (w, h, l) whose top lies at y 0 around (x, z).
void PlatformPlainSlab(float x, float z, float w, float h, float l, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, -2.0f * h, z);
    DrawCarBox(w, h, l, colour, 0xFFFFFFFFu);
    vxPopMatrix();
}

// The elevator's cubes `first` to `last` as plain boxes.
void ElevatorPlainShapes(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
        const CollisionShape& s = kElevatorShapes[i];
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), s.centre.x, s.centre.y - s.b, s.centre.z);
        DrawCarBox(s.a, s.b, s.c, kPlatformRailPlainColour, 0xFFFFFFFFu);
        vxPopMatrix();
    }
}

// A part of the car (railing or gate) at its node's place raised by `offset`.
void ElevatorPart(Stg09Data item, float offset, int32_t first, int32_t last) {
    if (vxPushMatrix() == 0) return;
    VxObject* node = Stg09MeshNode(item);
    if (node != nullptr) {
        vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1] + offset, node->pos[2]);
        epDrawModel(node->meshModel());
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, offset, 0.0f);
        ElevatorPlainShapes(first, last);
    }
    vxPopMatrix();
}

// ---- BRIDGE ----

void BridgeSmoke(const ObjectWork* o, float halfWidth) {
    const VxVector at = RidingPlatformPoint(o->pos, o->ang.y, {-67.5f, 0.0f, 0.0f});
    const VxAngle3 angles = {0, o->ang.y, 0};
    SpawnSmokePuffRectOutlineNear(&at, halfWidth, 33.0f, &angles, 7.0f, 0.7f, 0.1f);
}

// Whether an elevator that is not travelling lies within reach of the point.
bool BridgeSeesElevator(const VxVector& point) {
    for (Task* elevator : ElevatorTable) {
        if (elevator == nullptr || elevator->objectWork == nullptr) continue;
        const ObjectWork* e = elevator->objectWork;
        if (e->nextAction == kPlatformTravelling) continue;
        const float dx = e->pos.x - point.x, dy = e->pos.y - point.y, dz = e->pos.z - point.z;
        if (dx * dx + dy * dy + dz * dz < kBridgeReach * kBridgeReach) return true;
    }
    return false;
}

void BridgeIdle(Task* task, LiftWork* w) {
    ObjectWork* o = task->objectWork;
    const bool found = BridgeSeesElevator(w->farEnd);
    const bool wants = (found && o->action == kPlatformToFar) || (!found && o->action == kPlatformToHome);
    if (!wants) {
        if (o->character < kPlatformIdleWait) ++o->character;
        return;
    }
    if (o->character >= kPlatformIdleWait && PlatformPlayerThere(0)) {
        const VxVector local = PlatformPointInFrame(o->pos, o->ang.y, PlayerObjectWorks[0]->pos);
        if (local.x > 0.0f) {
            BridgeSmoke(o, 135.0f);
            o->nextAction = kPlatformTravelling;
            w->bobSpeed = -0.15f;
        }
    }
    o->character = 0;
}

}  // namespace

bool PlatformTravelStep(VxVector* position, const VxVector& target, float step) {
    const float dx = target.x - position->x, dy = target.y - position->y, dz = target.z - position->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float f = d <= step ? 1.0f : step / d;
    position->x += f * dx;
    position->y += f * dy;
    position->z += f * dz;
    return f == 1.0f;
}

float PlatformBob(const SineRow* wobble, uint16_t phase, float* bobSpeed, float* bobShift) {
    float bob = SumFourSines(phase, wobble);
    *bobSpeed = *bobSpeed * 0.94f - *bobShift * 0.5f;
    *bobShift += *bobSpeed;
    return bob + *bobShift;
}

LiftWork* LiftWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<LiftWork*>(task->velocityWork) : nullptr;
}

ElevatorWork* ElevatorWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ElevatorWork*>(task->velocityWork) : nullptr;
}

void BridgeLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<LiftWork*>(SceneryAttachWork(task, sizeof(LiftWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &BridgeDisplay;
    task->exec = &BridgeExec;
    task->destructor = &BridgeDestructor;
    w->farEnd = RidingPlatformPoint(o->pos, o->ang.y, {-140.0f, 0.0f, 0.0f});
    PlatformStart(task, &w->home, w->farEnd);
    o->character = kPlatformIdleWait;
    PlatformEnter(task, &w->object, Stg09Data::BridgeSolid, o->pos);
}

void BridgeExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    LiftWork* w = LiftWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kPlatformTravelling) {
        const VxVector target = o->action == kPlatformToFar ? w->farEnd : w->home;
        if (PlatformTravelStep(&o->pos, target, kBridgeStep)) {
            BridgeSmoke(o, 128.0f);
            o->nextAction = kPlatformIdle;
            o->action = PlatformToggle(o->action);
            w->bobSpeed = 0.3f;
        }
    } else if (o->nextAction == kPlatformIdle) {
        BridgeIdle(task, w);
    }
    PlatformTail(task, &w->object, kBridgeWobble, o->nextAction == kPlatformTravelling, &w->bob, &w->bobSpeed,
                 &w->bobShift, 0.0f, true, kLiftNearMargin);
}

void BridgeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const LiftWork* w = LiftWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    PlatformSetTexlist(Stg09Data::BridgeTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->bob, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    VxDrawFlags |= kPlatformDrawBits;
    if (VxMeshModel* model = Stg09Mesh(Stg09Data::BridgeModel)) epDrawModel(model);
    else PlatformPlainSlab(-67.5f, 0.0f, 67.5f, 2.0f, 33.0f, kPlatformPlainColour);
    VxDrawFlags &= ~kPlatformDrawBits;
    vxPopMatrix();
}

void BridgeDestructor(Task* task) {
    LiftWork* w = LiftWorkOf(task);
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->object);
}

// ---- MLIFT ----

void LiftLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<LiftWork*>(SceneryAttachWork(task, sizeof(LiftWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &LiftDisplay;
    task->exec = &LiftExec;
    task->destructor = &LiftDestructor;
    w->farEnd = RidingPlatformPoint(o->pos, o->ang.y, {0.0f, o->scale.x + 20.0f, 0.0f});
    PlatformStart(task, &w->home, w->farEnd);
    o->character = 90;
    w->standFrames = 0;
    PlatformEnter(task, &w->object, Stg09Data::LiftSolid, o->pos);
}

void LiftExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    LiftWork* w = LiftWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint32_t owner = SoundOwnerKey(o);
    if (o->nextAction == kPlatformTravelling) {
        const VxVector target = o->action == kPlatformToFar ? w->farEnd : w->home;
        if (PlatformTravelStep(&o->pos, target, kLiftStep)) {
            LiftDustRing(task, 7.0f, 0.7f);
            o->nextAction = kPlatformIdle;
            o->action = PlatformToggle(o->action);
            PlaySoundEffectTimedAt(owner, &o->pos, kPlatformArriveSound, 1, 100, 60);
            w->bobSpeed = 0.3f;
        } else {
            PlaySoundEffectTimedAt(owner, &o->pos, kLiftTravelSound, 1, 100, o->action == kPlatformToFar ? 3 : 60);
        }
    } else if (o->nextAction == kPlatformIdle) {
        bool stood = false;
        for (int32_t p = 0; p < kPlatformRiders && PlatformPlayerThere(p); ++p) {
            if (IsPlayerStandingOnTask(p, task) == 0) continue;
            w->standFrames = std::min(w->standFrames + 1, kLiftStandMost);
            // A landing on the lift at home after a while dips it.
            if (w->standFrames == 1 && o->character > 30 && o->action == kPlatformToFar) {
                LiftDustRing(task, 3.0f, 0.7f);
                w->bobSpeed = -0.08f;
            }
            o->character = 0;
            stood = true;
            break;
        }
        if (!stood) {
            w->standFrames = 0;
            ++o->character;  // a byte: wraps past 255
        }
        const bool up = o->action == kPlatformToFar && w->standFrames >= kLiftDepartStanding;
        const bool down = o->action == kPlatformToHome && o->character >= kLiftReturnIdle;
        if (up || down) {
            LiftDustRing(task, 7.0f, 0.7f);
            if (up) Vibrate(0, 15, 2, 2);
            o->nextAction = kPlatformTravelling;
            w->bobSpeed = -0.15f;
            w->standFrames = 0;
            o->character = 0;
        }
    }
    PlatformTail(task, &w->object, kLiftWobble, o->nextAction == kPlatformTravelling, &w->bob, &w->bobSpeed,
                 &w->bobShift, kLiftRise, true, kLiftNearMargin);
}

void LiftDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const LiftWork* w = LiftWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    PlatformSetTexlist(Stg09Data::LiftTexlist);
    VxDrawFlags |= kPlatformDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, w->home.x, w->home.y, w->home.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (VxMeshModel* base = Stg09Mesh(Stg09Data::LiftBase)) epDrawModel(base);
        else PlatformPlainSlab(0.0f, 0.0f, 20.0f, 1.0f, 20.0f, kPlatformPlainColour);
        vxPopMatrix();
    }
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + w->bob + kLiftRise, o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (VxMeshModel* platform = Stg09Mesh(Stg09Data::LiftPlatform)) epDrawModel(platform);
        else PlatformPlainSlab(0.0f, 0.0f, 18.0f, 1.5f, 18.0f, kPlatformRailPlainColour);
        vxPopMatrix();
    }
    VxDrawFlags &= ~kPlatformDrawBits;
}

namespace {

// "ELV" and "MLIFT" keep where they are (and whether parked) in the slot.
void PlatformSaveState(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || task->setEntry == nullptr) return;
    uint8_t saved = 0;
    if (o->nextAction == kPlatformParked) saved |= kPlatformSavedParked;
    if (o->action == kPlatformToHome) saved |= kPlatformSavedFar;
    task->setEntry->savedByte = saved;
}

}  // namespace

void LiftDestructor(Task* task) {
    LiftWork* w = LiftWorkOf(task);
    if (w == nullptr) return;
    PlatformSaveState(task);
    SceneryDropCopy(task, &w->object);
}

// ---- ELV ----

namespace {

VxVector ElevatorTarget(const ObjectWork* o) { return o->scale; }

// The railing and gate go down while the car stands; true once they are
// down (at home both, at the target the gate alone). The arrival sound plays
// in the frame the lowering ends.
bool ElevatorLower(ObjectWork* o, ElevatorWork* w) {
    const bool home = o->action == kPlatformToFar;
    const auto done = [&] { return w->gate <= kElevatorGateDown && (!home || w->railing <= kElevatorRailingDown); };
    if (done()) return true;
    w->gate = std::max(w->gate - kElevatorLowerStep, kElevatorGateDown);
    if (home) w->railing = std::max(w->railing - kElevatorLowerStep, kElevatorRailingDown);
    if (!done()) return false;
    PlaySoundEffectTimed(kPlatformArriveSound, SoundOwnerKey(o), 1, 0, 60);
    return true;
}

void ElevatorBoard(Task* task, ElevatorWork* w) {
    ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < kPlatformRiders && PlatformPlayerThere(p); ++p) {
        if (IsPlayerStandingOnTask(p, task) == 0) continue;
        if (o->character > kPlatformIdleWait - 1) {
            o->nextAction = kPlatformTravelling;
            w->bobSpeed = -0.3f;
            const VxAngle3 angles = {0, o->ang.y, 0};
            SpawnSmokePuffRectOutlineNear(&o->pos, 40.0f, 40.0f, &angles, 5.0f, 0.5f, 0.1f);
            PlaySoundEffect(kElevatorStartSound, 0, 0, 0);
            Vibrate(p, 15, 0, 2);
        }
        o->character = 0;
        return;
    }
    if (o->character < kPlatformIdleWait) ++o->character;
}

// Every rider feels the car's rumble every 18 frames after the first 15.
void ElevatorRumble(Task* task) {
    const uint16_t phase = task->objectWork->spare;
    if (phase <= 15 || phase % 18 != 0) return;
    for (int32_t p = 0; p < kPlatformRiders && PlatformPlayerThere(p); ++p)
        if (IsPlayerStandingOnTask(p, task) != 0) Vibrate(p, 12, 1, 1);
}

void ElevatorTravel(Task* task, ElevatorWork* w) {
    ObjectWork* o = task->objectWork;
    w->railing = std::min(w->railing + kElevatorRailingRise, 0.0f);
    w->gate = std::min(w->gate + kElevatorGateRise, 0.0f);
    if (w->railing != 0.0f || w->gate != 0.0f) return;
    if (o->spare == 0) Vibrate(0, 20, 0, 6);
    const VxVector target = o->action == kPlatformToFar ? ElevatorTarget(o) : w->home;
    if (!PlatformTravelStep(&o->pos, target, kElevatorStep)) {
        PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kElevatorTravelSound, 1, 0, 20);
        ElevatorRumble(task);
        return;
    }
    o->action = PlatformToggle(o->action);
    o->nextAction = uint8_t((o->ang.x & 1) * 2);
    o->spare = 0;
    w->bobSpeed = 0.5f;
    const VxAngle3 angles = {0, o->ang.y, 0};
    SpawnSmokePuffRectOutline(&o->pos, 42.0f, 40.0f, &angles, 7.0f, 0.7f, 0.15f);
    PlaySoundEffectTimed(kElevatorArriveSound, SoundOwnerKey(o), 1, 0, 60);
    PlaySoundEffectTimed(kPlatformArriveSound, SoundOwnerKey(o), 1, 0, 60);
}

// The railing's and gate's cubes follow them; the gate's are off while it is
// fully lowered.
void ElevatorCollide(Task* task, const ElevatorWork* w) {
    CollisionRecord* record = task->objectWork->collision;
    if (record == nullptr || record->shapeCount < 6) return;
    for (int32_t i = 0; i < 6; ++i) {
        CollisionShape& s = record->shapes[i];
        const float part = i < 3 ? w->railing : w->gate;
        s.centre.y = kElevatorShapes[i].centre.y + part + w->bob - 0.5f;
        if (i >= 3) {
            if (w->gate == kElevatorGateDown) s.flags |= kShapeDisabled;
            else s.flags &= ~kShapeDisabled;
        }
    }
    CollisionRegister(task);
}

}  // namespace

void ElevatorLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<ElevatorWork*>(SceneryAttachWork(task, sizeof(ElevatorWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = &ElevatorDisplay;
    task->exec = &ElevatorExec;
    task->destructor = &ElevatorDestructor;
    PlatformStart(task, &w->home, ElevatorTarget(o));
    o->character = kPlatformIdleWait;
    w->railing = kElevatorRailingDown;
    w->gate = 0.0f;
    PlatformEnter(task, &w->object, Stg09Data::ElevatorSolid, {o->pos.x, o->pos.y - kElevatorSolidDrop, o->pos.z});
    CollisionInit(task, kElevatorShapes, 6, 4);
    for (Task*& slot : ElevatorTable)
        if (slot == nullptr) slot = task;
}

void ElevatorExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ElevatorWork* w = ElevatorWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kPlatformTravelling) ElevatorTravel(task, w);
    else if (ElevatorLower(o, w) && o->nextAction == kPlatformIdle) ElevatorBoard(task, w);
    const bool moving = o->nextAction == kPlatformTravelling && w->railing == 0.0f && w->gate == 0.0f;
    PlatformTail(task, &w->object, kElevatorWobble, moving, &w->bob, &w->bobSpeed, &w->bobShift, -kElevatorSolidDrop,
                 false, kElevatorNearMargin);
    ElevatorCollide(task, w);
}

void ElevatorDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ElevatorWork* w = ElevatorWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    PlatformSetTexlist(Stg09Data::ElevatorTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->bob, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    VxDrawFlags |= kPlatformDrawBits;
    if (VxMeshModel* car = Stg09Mesh(Stg09Data::ElevatorCar)) epDrawModel(car);
    else PlatformPlainSlab(0.0f, 0.0f, 40.0f, 1.0f, 40.0f, kPlatformPlainColour);
    ElevatorPart(Stg09Data::ElevatorRailing, w->railing, 0, 2);
    ElevatorPart(Stg09Data::ElevatorGate, w->gate, 3, 5);
    VxDrawFlags &= ~kPlatformDrawBits;
    vxPopMatrix();
}

void ElevatorDestructor(Task* task) {
    if (task == nullptr) return;
    for (Task*& slot : ElevatorTable)
        if (slot == task) slot = nullptr;
    ElevatorWork* w = ElevatorWorkOf(task);
    if (w == nullptr) return;
    PlatformSaveState(task);
    SceneryDropCopy(task, &w->object);
}
