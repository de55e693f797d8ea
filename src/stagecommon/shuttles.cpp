// The dock shuttles: see shuttles.h.
#include "port/vx_angle.h"
#include "src/stagecommon/shuttles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"

const ShuttleLooks* ShuttleStageLooks = nullptr;

namespace {

constexpr CollisionShape ShuttleBoxShape(float x, float y, float z, float a, float b, float c) {
    return {0, kShapeBox, 0x77, 0, 0, {x, y, z}, a, b, c, 0, 0, 0};
}

}  // namespace

const CollisionShape kTruckShape = ShuttleBoxShape(0.0f, 4.0f, 0.0f, 13.0f, 5.0f, 18.0f);
const CollisionShape kQdContShapes[1] = {ShuttleBoxShape(0.0f, 10.0f, 0.0f, 8.0f, 10.0f, 8.0f)};
const CollisionShape kQdCont0Shapes[1] = {ShuttleBoxShape(0.0f, 0.0f, -10.0f, 23.0f, 2.0f, 8.0f)};
const CollisionShape kQdContBShapes[1] = {ShuttleBoxShape(0.0f, 0.0f, 0.0f, 8.0f, 2.0f, 10.0f)};
const CollisionShape kContAShapes[2] = {ShuttleBoxShape(0.0f, 1.0f, 0.0f, 8.0f, 2.0f, 8.0f),
                                        ShuttleBoxShape(0.0f, 10.0f, 0.75f, 9.0f, 9.0f, 9.0f)};
const CollisionShape kContCShapes[2] = {ShuttleBoxShape(0.0f, 1.0f, -10.0f, 18.0f, 1.0f, 8.0f),
                                        ShuttleBoxShape(14.75f, 12.0f, -10.75f, 9.0f, 9.0f, 9.0f)};

namespace {

constexpr uint32_t kShuttleDrawBits = 0x2400u;
constexpr uint32_t kShuttlePlainColour = 0xFF6A7C8Cu;
constexpr uint32_t kShuttleLampDim = 0xFF808080u, kShuttleLampBright = 0xFFFFFFFFu;
constexpr float kTruckCabPivotX = 0.075f, kTruckCabPivotY = 10.2222f, kTruckCabPivotZ = -1.5086f;
constexpr float kTruckBehindCamera = 38.0f;
constexpr int32_t kTruckPieceRows = 4, kContainerPieceRows = 12;
constexpr float kContainerNoFloor = -100000.0f;

// The container kinds, kept in the task's first spare word.
enum class ShuttleContainerKind : uintptr_t { QdCont, QdCont0, QdContB, ContA, ContC, ContB };

struct ShuttleKindSpec {
    bool xAxis;
    bool deadStop;
    bool breakable;
    bool endSounds;  // the dockside kinds' end sounds
    ShuttleItem solid, model, box, texlist, pieces;
    const CollisionShape* shapes;
    int32_t shapeCount;
};

constexpr ShuttleKindSpec kShuttleKinds[] = {
    {false, false, false, true, ShuttleItem::QdContSolid, ShuttleItem::QdContModel, ShuttleItem::Count,
     ShuttleItem::QdContTexlist, ShuttleItem::Count, kQdContShapes, 1},
    {true, false, false, true, ShuttleItem::QdCont0Solid, ShuttleItem::QdCont0Model, ShuttleItem::Count,
     ShuttleItem::QdCont0Texlist, ShuttleItem::Count, kQdCont0Shapes, 1},
    {false, true, false, true, ShuttleItem::QdContBSolid, ShuttleItem::QdContBModel, ShuttleItem::Count,
     ShuttleItem::QdContBTexlist, ShuttleItem::Count, kQdContBShapes, 1},
    {false, false, true, false, ShuttleItem::ContASolid, ShuttleItem::ContABase, ShuttleItem::ContABox,
     ShuttleItem::ContATexlist, ShuttleItem::ContAPieces, kContAShapes, 2},
    {true, false, true, false, ShuttleItem::ContCSolid, ShuttleItem::ContCBase, ShuttleItem::ContCBox,
     ShuttleItem::ContCTexlist, ShuttleItem::ContCPieces, kContCShapes, 2},
    {false, true, false, false, ShuttleItem::ContBSolid, ShuttleItem::ContBModel, ShuttleItem::Count,
     ShuttleItem::ContBTexlist, ShuttleItem::Count, kQdContBShapes, 1},
};

// ---- The stage's look-ups ----

VxObject* ShuttleSolidOf(ShuttleItem item) {
    const ShuttleLooks* l = ShuttleStageLooks;
    if (item == ShuttleItem::Count || l == nullptr || l->solid == nullptr) return nullptr;
    VxObject* node = l->solid(item);
    return node != nullptr && node->model != nullptr ? node : nullptr;
}
VxMeshModel* ShuttleMeshOf(ShuttleItem item) {
    const ShuttleLooks* l = ShuttleStageLooks;
    return item != ShuttleItem::Count && l != nullptr && l->mesh != nullptr ? l->mesh(item) : nullptr;
}
VxObject* ShuttleNodeOf(ShuttleItem item) {
    const ShuttleLooks* l = ShuttleStageLooks;
    return item != ShuttleItem::Count && l != nullptr && l->node != nullptr ? l->node(item) : nullptr;
}
void ShuttleUseTexlist(ShuttleItem item) {
    const ShuttleLooks* l = ShuttleStageLooks;
    if (item == ShuttleItem::Count || l == nullptr || l->texlist == nullptr) return;
    if (VxTexlist* list = l->texlist(item)) vxSetTexlist(list);
}
const CrashPiece* ShuttlePiecesOf(ShuttleItem item, int32_t rows) {
    const ShuttleLooks* l = ShuttleStageLooks;
    return item != ShuttleItem::Count && l != nullptr && l->pieces != nullptr ? l->pieces(item, rows) : nullptr;
}

// ---- Shared motion and ground ----

void ShuttleKeepSpeed(Task* task, float speed) { SetSlotFloat(task->userWork, speed); }

// The placement's matrix: translated to the position, turned about y.
void ShuttlePlace(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
}
VxVector ShuttleWorldPoint(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    ShuttlePlace(o, &m);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}
VxVector ShuttleWorldTurn(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    ShuttlePlace(o, &m);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 1);
    return out;
}

int32_t ShuttleTrunc(float value) { return crt::FloatToInt(value); }

// The copy of the kind's collision object at the placement, entered in the
// dynamic list; its model null without one or with the list full.
void ShuttleEnter(Task* task, VxObject* copy, ShuttleItem item) {
    *copy = VxObject{};
    const ObjectWork* o = task->objectWork;
    if (const VxObject* source = ShuttleSolidOf(item)) SceneryUprightCopy(source, copy, o, 0);
    copy->pos[0] = o->pos.x;
    copy->pos[1] = o->pos.y;
    copy->pos[2] = o->pos.z;
    copy->ang[1] = o->ang.y;
    if (copy->model == nullptr) return;
    const uint32_t attribute = GetLandRadiusClass(SceneryCopyRadius(copy) + kShuttleEntryMargin) | kShuttleEntryBits;
    if (AddDynamicCollision(attribute, task, copy) != 0) copy->model = nullptr;
}

// The speed starts at 0 in the user-work slot: a record it held goes first.
void ShuttleStart(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    ShuttleKeepSpeed(task, 0.0f);
    task->objectWork->action = 0;
    task->objectWork->spare = 0;
}

// The counter at an end: the direction turns when it was above 30.
void ShuttleEndCount(ObjectWork* o, float* speed) {
    const uint16_t was = o->spare;
    if (o->spare != 0xFFFFu) ++o->spare;
    if (was <= kShuttleSettleFrames) return;
    o->action = o->action == kShuttleBackward ? kShuttleForward : kShuttleBackward;
    o->spare = 0;
    *speed = 0.0f;
}

// One frame of the spring motion on `w` toward the direction's end. Returns
// what happened: 1 the end reached this frame, 2 the settle ended (the
// direction turned), 0 otherwise. `coast`: a wreck settles without the
// spring. `driving` is set when the frame accelerated.
int32_t ShuttleSpringStep(ObjectWork* o, float* w, float* s, bool coast, bool* driving) {
    const float end = o->scale.x, top = o->scale.y + 0.1f;
    const bool back = o->action == kShuttleBackward;
    *driving = false;
    if (o->spare == 0 && !coast) {
        *driving = true;
        *s = std::min(*s + top * 0.1f, top);
        if (!back) {
            *w += *s;
            if (*w > end) {
                *w = end;
                o->spare = 1;
                return 1;
            }
        } else {
            *w -= *s;
            if (*w < -end) {
                *w = -end;
                o->spare = 1;
                return 1;
            }
        }
        return 0;
    }
    if (!back) {
        *w += *s;
        if (!coast) {
            if (*w > end) {
                *w = end;
                *s *= kShuttleBounce;
            } else {
                *s = (end - *w) * kShuttleSpring + *s * kShuttleDamping;
            }
        }
    } else {
        *w -= *s;
        if (!coast) {
            if (*w < -end) {
                *w = -end;
                *s *= kShuttleBounce;
            } else {
                *s = (end + *w) * kShuttleSpring + *s * kShuttleDamping;
            }
        }
    }
    const uint8_t before = o->action;
    ShuttleEndCount(o, s);
    return o->action != before ? 2 : 0;
}

// One frame of the dead-stop motion. Returns 1 on the first frame at an
// end, 2 when the direction turned, 0 otherwise.
int32_t ShuttleDeadStopStep(ObjectWork* o, float* w, float* s) {
    const float end = o->scale.x, top = o->scale.y + 0.1f;
    const bool back = o->action == kShuttleBackward;
    *s = std::min(*s + top * 0.1f, top);
    int32_t result = 0;
    if (!back) {
        *w += *s;
        if (*w > end) {
            *w = end;
            *s = 0.0f;
            if (o->spare == 0) result = 1;
        }
    } else {
        *w -= *s;
        if (*w < -end) {
            *w = -end;
            *s = 0.0f;
            if (o->spare == 0) result = 1;
        }
    }
    const bool atEnd = back ? *w <= -end : *w >= end;
    if (atEnd) {
        const uint8_t before = o->action;
        ShuttleEndCount(o, s);
        if (o->action != before) result = 2;
    }
    return result;
}

// The ground's frame: the copy at the body, the move in both carry records,
// the near flag against the model's world centre.
void ShuttleGround(Task* task, VxObject* copy, const VxVector& before, const VxVector& now, float margin) {
    ObjectWork* o = task->objectWork;
    const VxVector at = ShuttleWorldPoint(o, now);
    const VxVector move = ShuttleWorldTurn(o, {now.x - before.x, now.y - before.y, now.z - before.z});
    if (copy->model == nullptr) {
        copy->pos[0] = at.x;
        copy->pos[1] = at.y;
        copy->pos[2] = at.z;
        return;
    }
    copy->pos[0] = at.x;
    copy->pos[1] = at.y;
    copy->pos[2] = at.z;
    for (int32_t p = 0; p < 2; ++p)
        if (LandCarryRecord* carry = LandCarryOf(task, p)) carry->positionChange = move;
    VxVector centre = at;
    if (const LandCollisionModel* model = LandModelOf(copy)) {
        const VxVector c = ShuttleWorldTurn(o, model->centre);
        centre = {at.x + c.x, at.y + c.y, at.z + c.z};
    }
    SceneryMarkNear(o, copy, centre, margin);
}

// The destructors' common part.
void ShuttleDrop(Task* task, VxObject* copy) {
    if (copy->model != nullptr) RemoveDynamicCollision(task, copy);
    copy->model = nullptr;
    task->userWork = nullptr;  // a plain value, not a record
    FreeTaskWorkSlot(task, &task->velocityWork);
}

void ShuttlePlainBox(float w, float h, float l) { DrawCarBox(w, h, l, kShuttlePlainColour, 0xFFFFFFFFu); }

void ShuttleDrawMesh(ShuttleItem item, float w, float h, float l) {
    if (VxMeshModel* model = ShuttleMeshOf(item)) epDrawModel(model);
    else ShuttlePlainBox(w, h, l);
}

// ---- TRUCK ----

bool TruckWrecked(const ObjectWork* o) { return o->character != 0; }

// The body's world position.
VxVector TruckBody(const ObjectWork* o, const DockTruckWork* w) { return ShuttleWorldPoint(o, w->offset); }

void TruckStart(Task* task, bool dock) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<DockTruckWork*>(SceneryAttachWork(task, sizeof(DockTruckWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->display = dock ? &TruckDisplay12 : &TruckDisplay10;
    task->exec = dock ? &TruckExec12 : &TruckExec10;
    task->destructor = dock ? &TruckDestructor12 : &TruckDestructor10;
    ShuttleStart(task);
    ShuttleEnter(task, &w->node, ShuttleItem::TruckSolid);
    if (dock && GetSetObjectSavedByte(task) != 0) {
        // Wrecked before: it comes back a wreck, with nothing left to hit.
        w->tilt = kTruckWreckTilt;
        w->bounceSpeed = -0.1f;
        o->nextAction |= kShuttleHitBit;
        o->character = kTruckWreckDone;
        return;
    }
    Task* parent = task;
    if (dock) {
        parent = CreateBreakablePart(task, &o->pos);
        if (parent == nullptr) return;
        parent->objectWork->ang = o->ang;
    }
    if (Task* child = CreateChildCollisionObject(parent, &kTruckShape, 1, 0)) {
        child->objectWork->pos = o->pos;
        child->objectWork->ang = o->ang;
    }
}

// The child (and in stage 12 the child's child) at the body.
void TruckMoveChildren(Task* task, const VxVector& at) {
    for (Task* c = task->child; c != nullptr; c = c->child)
        if (c->objectWork != nullptr) c->objectWork->pos = at;
}

// Each player's boarding is said once, until he leaves the deck, and so is
// his leaving: both with where he and the truck's body stand, so that a run's
// output shows how far the truck carried him (the players aboard are kept as
// bits of the task's first spare word).
void TruckSayRiders(Task* task, const VxVector& body) {
    for (int32_t player = 0; player < 2; ++player) {
        const uintptr_t bit = uintptr_t(1) << player;
        const bool aboard = IsPlayerStandingOnTask(player, task) != 0;
        const bool was = (task->spare[0] & bit) != 0;
        task->spare[0] = aboard ? task->spare[0] | bit : task->spare[0] & ~bit;
        const ObjectWork* rider = PlayerObjectWorks[player];
        if (aboard == was || rider == nullptr) continue;
        char line[128];
        std::snprintf(line, sizeof line, "TRUCK: player %d %s at x=%.1f z=%.1f, the truck at x=%.1f z=%.1f\n",
                      int(player), aboard ? "aboard" : "off", double(rider->pos.x), double(rider->pos.z),
                      double(body.x), double(body.z));
        win::OutputDebugString(line);
    }
}

void TruckStep(Task* task, bool dock) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    DockTruckWork* w = DockTruckWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint32_t owner = SoundOwnerKey(o);
    const VxVector before = w->offset;
    float s = SlotFloat(task->userWork);
    const bool wreck = dock && TruckWrecked(o);
    const bool back = o->action == kShuttleBackward;
    if (dock && o->spare == 0 && !wreck) PlaySoundEffectTimedAt(owner, &o->pos, kTruckDriveSound, 1, 0, 10);
    bool driving = false;
    ShuttleSpringStep(o, &w->offset.z, &s, wreck, &driving);
    if (driving) w->wheel += back ? -ShuttleTrunc(s * kTruckWheelTurn) : ShuttleTrunc(s * kTruckWheelTurn);
    if (dock) {
        w->offset.y += w->bounceSpeed;
        if (w->offset.y < 0.0f) {
            if (w->bounceSpeed < -1.5f) PlaySoundEffectAt(&o->pos, kTruckLandSound, owner, 1, 0);
            w->offset.y = 0.0f;
            w->bounceSpeed = std::fabs(w->bounceSpeed) * 0.23f;
            s *= 0.93f;
        }
        w->bounceSpeed = w->bounceSpeed * 0.993f - 0.1f;
        if (TruckWrecked(o) && w->bounceSpeed > 0.0f) {
            const int32_t a = ShuttleTrunc((w->bounceSpeed * 0.5f * 90.0f + 90.0f) * kDegreesToAngleF);
            w->tilt = ShuttleTrunc(vxSin(a) * -8.0f * kDegreesToAngleF);
        }
    }
    const VxVector body = TruckBody(o, w);
    TruckMoveChildren(task, body);
    if (dock) {
        if (!TruckWrecked(o) && (o->nextAction & kShuttleHitBit) != 0) {
            w->bounceSpeed = 2.0f;
            o->character = 1;
            AddScore(kShuttleScore);
            win::OutputDebugString("TRUCK: destroyed\n");
        }
        if (TruckWrecked(o)) {
            if (o->character == 1) {
                const float ahead = o->action == kShuttleBackward ? -s : s;
                const VxVector velocity = ShuttleWorldTurn(o, {0.0f, 0.7f, ahead});
                const VxVector blast = {body.x, body.y + 2.0f, body.z};
                SpawnExplosionParticleSlow(&blast, &velocity, 14.0f, 30.0f);
                if (const CrashPiece* pieces = ShuttlePiecesOf(ShuttleItem::TruckPieces, kTruckPieceRows)) {
                    const VxVector thrown = {velocity.x, 2.5f, velocity.z};
                    Crash3DSpawnPiecesBySize(o->ang.y, &body, pieces, kTruckPieceRows, 0.4f, 0.8f, o->pos.y - 1.0f,
                                             &thrown, 0x70, 50.0f);
                }
                PlaySoundEffectAt(&o->pos, kTruckBlastSound, owner, 1, 0);
            } else if (w->offset.y > 0.1f && crt::Rand01() < 0.5f) {
                const float dx = (crt::Rand01() * 2.0f - 1.0f) * 10.0f;
                const float dy = 1.0f + crt::Rand01() * 2.0f;
                const float dz = (crt::Rand01() * 2.0f - 1.0f) * 10.0f;
                const VxVector d = ShuttleWorldTurn(o, {dx, dy, dz});
                const VxVector at = {body.x + d.x, body.y + d.y, body.z + d.z};
                const VxVector rise = {0.0f, 0.1f, 0.0f};
                SpawnSmokePuffOffset(&at, &rise, 10.0f, 30.0f);
            }
            if (o->character < kTruckWreckDone) ++o->character;
        }
    }
    ShuttleKeepSpeed(task, s);
    if (w->node.model == nullptr) return;
    ShuttleGround(task, &w->node, before, w->offset, kShuttleEntryMargin);
    if (dock) {
        w->node.ang[0] = -w->tilt;
        w->node.ang[2] = w->tilt / 2;
        TruckSayRiders(task, body);
    }
}

// The lamp at its node's place, dim for 21 of every 48 frames (always on a
// wreck).
void TruckLamp(bool dim) {
    VxObject* lamp = ShuttleNodeOf(ShuttleItem::TruckLamp);
    if (lamp == nullptr || lamp->meshModel() == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
    epDrawModelTinted(lamp->meshModel(), dim ? kShuttleLampDim : kShuttleLampBright);
    vxPopMatrix();
}

bool TruckLampDim() { return StageFrameCounter % 48u <= 20u; }

void TruckWheels(const DockTruckWork* w) {
    static constexpr VxVector kAxles[2] = {{0.0f, 4.3f, 8.9f}, {0.0f, 5.7f, -13.0f}};
    VxMeshModel* wheels = ShuttleMeshOf(ShuttleItem::TruckWheels);
    if (wheels == nullptr) return;
    for (const VxVector& axle : kAxles) {
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, axle.x, axle.y, axle.z);
        if (w->wheel != 0) vxRotateX(m, w->wheel);
        epDrawModel(wheels);
        vxPopMatrix();
    }
}

}  // namespace

// ---- Public ----

DockTruckWork* DockTruckWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DockTruckWork*>(task->velocityWork) : nullptr;
}
ContainerWork* ContainerWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ContainerWork*>(task->velocityWork) : nullptr;
}
float ShuttleSpeed(const Task* task) { return task != nullptr ? SlotFloat(task->userWork) : 0.0f; }

void TruckLoad10(Task* task) { TruckStart(task, false); }
void TruckLoad12(Task* task) { TruckStart(task, true); }
void TruckExec10(Task* task) { TruckStep(task, false); }
void TruckExec12(Task* task) { TruckStep(task, true); }

void TruckDisplay10(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DockTruckWork* w = DockTruckWorkOf(task);
    if (o == nullptr || w == nullptr || !SceneryPushYaw(o)) return;
    ShuttleUseTexlist(ShuttleItem::TruckTexlist);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->offset.x, w->offset.y, w->offset.z);
    VxDrawFlags |= kShuttleDrawBits;
    ShuttleDrawMesh(ShuttleItem::TruckBody, 13.0f, 5.0f, 18.0f);
    VxDrawFlags &= ~kShuttleDrawBits;
    TruckLamp(TruckLampDim());
    TruckWheels(w);
    vxPopMatrix();
}

void TruckDisplay12(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DockTruckWork* w = DockTruckWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const VxVector body = TruckBody(o, w);
    float depth = 0.0f;
    if (GetViewDepth(&body, kTruckBehindCamera, &depth) == 0) return;
    if (!SceneryPushYaw(o)) return;
    ShuttleUseTexlist(ShuttleItem::TruckTexlist);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->offset.x, 0.0f, w->offset.z);
    VxDrawFlags |= kShuttleDrawBits;
    ShuttleDrawMesh(ShuttleItem::TruckChassis, 13.0f, 1.5f, 18.0f);
    vxTranslate(m, 0.0f, w->offset.y, 0.0f);
    const bool wreck = TruckWrecked(o);
    if (wreck) {
        ShuttleUseTexlist(ShuttleItem::TruckWreckedTexlist);
        if (vxPushMatrix() != 0) {
            VxMatrix* c = vxCurrentMatrix();
            vxTranslate(c, kTruckCabPivotX, kTruckCabPivotY, kTruckCabPivotZ);
            if (w->tilt / 2 != 0) vxRotateZ(c, w->tilt / 2);
            if (w->tilt != 0) vxRotateX(c, -w->tilt);
            vxTranslate(c, -kTruckCabPivotX, -kTruckCabPivotY, -kTruckCabPivotZ);
            ShuttleDrawMesh(ShuttleItem::TruckWreckedCab, 12.0f, 4.0f, 16.0f);
            vxPopMatrix();
        }
        ShuttleUseTexlist(ShuttleItem::TruckTexlist);
    } else {
        ShuttleDrawMesh(ShuttleItem::TruckCab, 13.0f, 5.0f, 18.0f);
        if (VxMeshModel* cab = ShuttleMeshOf(ShuttleItem::TruckCab); cab != nullptr && vxPushMatrix() != 0) {
            VxMatrix* c = vxCurrentMatrix();
            vxTranslate(c, 0.0f, 10.0f, 0.0f);
            vxRotateY(c, 0x4000);
            vxScale(c, 1.2f, -0.8f, 0.3f);
            epDrawModel(cab);
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kShuttleDrawBits;
    TruckLamp(wreck || TruckLampDim());
    if (!wreck) TruckWheels(w);
    vxPopMatrix();
}

void TruckDestructor10(Task* task) {
    if (DockTruckWork* w = DockTruckWorkOf(task)) ShuttleDrop(task, &w->node);
    if (task != nullptr) task->spare[0] = 0;
}

void TruckDestructor12(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork != nullptr && task->objectWork->character != 0 && task->setEntry != nullptr)
        task->setEntry->savedByte = 1;
    TruckDestructor10(task);
}

// ---- Containers ----

namespace {

const ShuttleKindSpec& ContainerSpec(const Task* task) {
    const uintptr_t kind = task->spare[0];
    return kShuttleKinds[kind < std::size(kShuttleKinds) ? kind : 0];
}

bool ContainerBroken(const ObjectWork* o) { return (o->nextAction & kShuttleHitBit) != 0; }

CollisionShape* ContainerBoxShape(Task* task) {
    Task* child = task->child;
    if (child == nullptr || child->objectWork == nullptr) return nullptr;
    CollisionRecord* record = child->objectWork->collision;
    return record != nullptr && record->shapeCount >= 2 ? &record->shapes[1] : nullptr;
}

// While broken the ground is the base platform's (the CONTB collision object).
void ContainerToBase(ContainerWork* w) {
    if (w->node.model == nullptr) return;
    if (const VxObject* base = ShuttleSolidOf(ShuttleItem::ContBSolid)) w->node.model = base->model;
}

void ContainerStart(Task* task, ShuttleContainerKind kind) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<ContainerWork*>(SceneryAttachWork(task, sizeof(ContainerWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->spare[0] = uintptr_t(kind);
    const ShuttleKindSpec& spec = ContainerSpec(task);
    task->display = &ContainerDisplay;
    task->exec = &ContainerExec;
    task->destructor = &ContainerDestructor;
    ShuttleStart(task);
    ShuttleEnter(task, &w->node, spec.solid);
    if (Task* child = CreateChildCollisionObject(task, spec.shapes, spec.shapeCount, 0)) {
        child->objectWork->pos = o->pos;
        child->objectWork->ang = o->ang;
    }
    if (spec.breakable && GetSetObjectSavedByte(task) != 0) {
        o->nextAction |= kShuttleHitBit;
        o->character = 10;
        if (CollisionShape* box = ContainerBoxShape(task)) box->flags |= kShapeDisabled;
        ContainerToBase(w);
    }
}

void ContainerSounds(Task* task, const ShuttleKindSpec& spec, int32_t event, uint8_t leftFrom, bool driving) {
    ObjectWork* o = task->objectWork;
    const uint32_t owner = SoundOwnerKey(o);
    if (spec.endSounds) {
        if (!(o->scale.x > 10.0f)) return;
        if (event == 1) PlaySoundEffectAt(&o->pos, kShuttleEndSound, owner, 1, 0);
        if (event == 2)
            PlaySoundEffectAt(&o->pos, leftFrom == kShuttleBackward ? kShuttleLeaveMinusSound : kShuttleLeavePlusSound,
                              owner, 1, 0);
    } else if (spec.breakable && driving && TwoPlayerMode == 0) {
        PlaySoundEffectTimedAt(owner, &o->pos, kContainerHumSound, 1, 0, 5);
    }
}

void ContainerBreak(Task* task, ContainerWork* w, const ShuttleKindSpec& spec) {
    ObjectWork* o = task->objectWork;
    if (!ContainerBroken(o)) {
        Task* child = task->child;
        if (child == nullptr || CollisionNextClass1Hit(child) == nullptr) return;
        if (CollisionShape* box = ContainerBoxShape(task)) box->flags |= kShapeDisabled;
        o->nextAction |= kShuttleHitBit;
        ContainerToBase(w);
        return;
    }
    if (o->character == 0) {
        const VxVector at = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        if (const CrashPiece* pieces = ShuttlePiecesOf(spec.pieces, kContainerPieceRows)) {
            const float floor = (o->ang.x & 1) != 0 ? at.y : kContainerNoFloor;
            const VxVector up = {0.0f, 0.8f, 0.0f};
            Crash3DSpawnPieces(o->ang.y, &at, pieces, kContainerPieceRows, 0.7f, 0.5f, floor, &up, 0x2030);
        }
        o->character = 1;
        AddScore(kShuttleScore);
        PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kContainerBreakSound, 1, 127, 80);
        win::OutputDebugString(spec.xAxis ? "CONTC: destroyed\n" : "CONTA: destroyed\n");
        return;
    }
    if (o->character < kContainerBrokenDone) ++o->character;
}

}  // namespace

void QdContLoad(Task* task) { ContainerStart(task, ShuttleContainerKind::QdCont); }
void QdCont0Load(Task* task) { ContainerStart(task, ShuttleContainerKind::QdCont0); }
void QdContBLoad(Task* task) { ContainerStart(task, ShuttleContainerKind::QdContB); }
void ContALoad(Task* task) { ContainerStart(task, ShuttleContainerKind::ContA); }
void ContCLoad(Task* task) { ContainerStart(task, ShuttleContainerKind::ContC); }
void ContBLoad(Task* task) { ContainerStart(task, ShuttleContainerKind::ContB); }

void ContainerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    ContainerWork* w = ContainerWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const ShuttleKindSpec& spec = ContainerSpec(task);
    const VxVector before = w->offset;
    float* axis = spec.xAxis ? &w->offset.x : &w->offset.z;
    float s = SlotFloat(task->userWork);
    const uint8_t leftFrom = o->action;
    bool driving = false;
    const int32_t event =
        spec.deadStop ? ShuttleDeadStopStep(o, axis, &s) : ShuttleSpringStep(o, axis, &s, false, &driving);
    ShuttleKeepSpeed(task, s);
    ContainerSounds(task, spec, event, leftFrom, driving);
    const VxVector at = ShuttleWorldPoint(o, w->offset);
    if (Task* child = task->child; child != nullptr && child->objectWork != nullptr) {
        child->objectWork->pos = at;
        child->objectWork->ang = o->ang;
    }
    if (spec.breakable) ContainerBreak(task, w, spec);
    ShuttleGround(task, &w->node, before, w->offset,
                  spec.breakable ? kContainerBreakableNearMargin : kShuttleEntryMargin);
}

void ContainerDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ContainerWork* w = ContainerWorkOf(task);
    if (o == nullptr || w == nullptr || !SceneryPushYaw(o)) return;
    const ShuttleKindSpec& spec = ContainerSpec(task);
    vxTranslate(vxCurrentMatrix(), w->offset.x, w->offset.y, w->offset.z);
    ShuttleUseTexlist(spec.texlist);
    VxDrawFlags |= kShuttleDrawBits;
    const CollisionShape& base = spec.shapes[0];
    if (VxMeshModel* model = ShuttleMeshOf(spec.model)) {
        epDrawModel(model);
    } else if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), base.centre.x, base.centre.y - base.b, base.centre.z);
        ShuttlePlainBox(base.a, base.b, base.c);
        vxPopMatrix();
    }
    if (spec.breakable && o->character < 5) {
        if (VxMeshModel* box = ShuttleMeshOf(spec.box)) {
            epDrawModel(box);
        } else if (vxPushMatrix() != 0) {
            const CollisionShape& c = spec.shapes[1];
            vxTranslate(vxCurrentMatrix(), c.centre.x, c.centre.y - c.b, c.centre.z);
            ShuttlePlainBox(c.a, c.b, c.c);
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kShuttleDrawBits;
    vxPopMatrix();
}

void ContainerDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork != nullptr && ContainerSpec(task).breakable && task->objectWork->character != 0 &&
        task->setEntry != nullptr)
        task->setEntry->savedByte = 1;
    if (ContainerWork* w = ContainerWorkOf(task)) ShuttleDrop(task, &w->node);
    task->spare[0] = 0;
}
