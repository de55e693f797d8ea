// Stage 43's targets, platforms and signs: see targets43.h.
#include "src/stg43/targets43.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg43/path_carts.h"

namespace stg43 {
namespace {

constexpr const char* kTargetsSource = "targets43";
constexpr uint32_t kTgtWhite = 0xFFFFFFFFu;
constexpr uint32_t kTgtFlashRed = 0xFFFF5050u;  // (255, 80, 80)
constexpr uint32_t kTgtGrey48 = 0xFF303030u;
constexpr uint32_t kTgtGrey16 = 0xFF101010u;
constexpr uint32_t kTgtPlainColour = 0xFF8090A0u;
constexpr uint16_t kTgtNearFlag = 0x100;
constexpr uint32_t kTgtStageNodeFlag = 0x10;
constexpr float kTgtVulcanNear = 80.0f, kTgtStageNear = 80.0f, kTgtGateNear = 50.0f;
constexpr float kTgtNoFloor = -1000000.0f;
constexpr int32_t kTgtVulcanLampStep = 640, kTgtLockOnCoreStep = 562, kTgtStagePanelStep = 768;
constexpr int32_t kTgtSignBobStep = 384, kTgtSignBlinkStep = 4096;
constexpr int32_t kTgtUvWrap = 0x1FF;
constexpr uint32_t kTgtPieceCapacity = 64;

// The spring constants (k, c) of x, y and z.
constexpr float kSpringK[3] = {0.87f, 0.85f, 0.87f};
constexpr float kSpringC[3] = {0.53f, 0.52f, 0.58f};

const CollisionShape kVulcanShape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 25.0f, 0, 0, 0, 0, 0};
const CollisionShape kSignEnd43Shape = {0, kShapeSphere, 0x77, 0, 0, {0.0f, 15.0f, 0.0f}, 20.0f, 0, 0, 0, 0, 0};
// The lock-on part's shape when the stage data lacks it.
const CollisionShape kLockOnPlainShape = {12, kShapeSphere, 0x77, 0, 0x00FC0000u, {0.0f, 0.0f, 0.0f}, 15.0f, 0, 0, 0, 0,
                                          0};

bool TgtPlayerWithin(const VxVector& at, float distance) { return IsPlayerNearPoint(&at, distance) != 0; }

void TgtMarkNear(ObjectWork* o, float distance) {
    if (TgtPlayerWithin(o->pos, distance)) o->flags = uint16_t(o->flags | kTgtNearFlag);
    else o->flags = uint16_t(o->flags & ~kTgtNearFlag);
}

// The sine blend 0.5 + 0.5 sin(F x step).
float TgtBlink(int32_t step) { return 0.5f + 0.5f * vxSin(int32_t(StageFrameCounter * uint32_t(step))); }

void TgtDrawMesh(VxMeshModel* model, uint32_t colour, float half) {
    if (model != nullptr) epDrawModelTinted(model, colour);
    else vxDrawPlainBox3D(half, half, half, colour == kTgtWhite ? kTgtPlainColour : colour);
}

void TgtDrawMeshPlain(VxMeshModel* model, float half) {
    if (model != nullptr) epDrawModel(model);
    else vxDrawPlainBox3D(half, half, half, kTgtPlainColour);
}

const VxObject* TgtLinked(Stg43Data item, const VxObject* linked);

// A node's child drawn at its place (tinted), or the plain box at the place.
void TgtDrawChildTinted(Stg43Data item, const VxObject* node, uint32_t colour, float half) {
    const VxObject* child = node != nullptr ? TgtLinked(item, node->child.get()) : nullptr;
    if (vxPushMatrix() == 0) return;
    if (child != nullptr) vxTranslate(vxCurrentMatrix(), child->pos[0], child->pos[1], child->pos[2]);
    TgtDrawMesh(child != nullptr ? child->meshModel() : nullptr, colour, half);
    vxPopMatrix();
}

bool TgtBeginAt(const ObjectWork* o, float lift) {
    if (vxPushMatrix() == 0) return false;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + lift, o->pos.z);
    return true;
}

void TgtTurnZYX(const VxAngle3& a) {
    VxMatrix* m = vxCurrentMatrix();
    vxRotateZ(m, a.z);
    vxRotateY(m, a.y);
    vxRotateX(m, a.x);
}

void TgtDestroy(Task* task) {
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

// A mesh node of the stage's data: an override as it stands, else a find
// that lies whole in the module.
VxObject* TgtNode(Stg43Data item) {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<VxObject*>(const_cast<void*>(over));
    return finds.MeshNode(item);
}

// A child or sibling of an item's node, checked against the data module.
const VxObject* TgtLinked(Stg43Data item, const VxObject* linked) {
    return Stg43LinkedNode(Stg43StageFinds(), item, linked);
}

// The solid record of "STAGE" and "GATE": the template in the dynamic
// collision list. False without memory.
bool TgtAttachSolid(Task* task, Stg43Data templ, uint32_t nodeFlags) {
    auto* r = static_cast<SolidNodeWork43*>(CallocTagged(1, sizeof(SolidNodeWork43), kTargetsSource, __LINE__));
    if (r == nullptr) return false;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(r);
    const ObjectWork* o = task->objectWork;
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const VxObject* node = static_cast<const VxObject*>(finds.Overridden(templ));
    if (node == nullptr) node = finds.Node(templ);
    if (node != nullptr) {
        r->body = *node;
        r->body.flags = (r->body.flags & ~0x3u) | nodeFlags;
        r->body.child = nullptr;
        r->body.sibling = nullptr;
        r->body.pos[0] = o->pos.x;
        r->body.pos[1] = o->pos.y;
        r->body.pos[2] = o->pos.z;
        r->body.ang[0] = 0;
        r->body.ang[1] = o->ang.y;
        r->body.ang[2] = 0;
        if (r->body.model != nullptr) {
            r->attributes = TargetCollisionAttribute(LandModelRadius(&r->body));
            if (AddDynamicCollision(r->attributes, task, &r->body) == 0) r->attributes = 0;
        }
    }
    return true;
}

SolidNodeWork43* TgtSolidOf(Task* task) {
    return task != nullptr ? reinterpret_cast<SolidNodeWork43*>(task->velocityWork) : nullptr;
}

TargetSpringWork* TgtSpringOf(Task* task) {
    return task != nullptr ? reinterpret_cast<TargetSpringWork*>(task->velocityWork) : nullptr;
}

// The lock-on debris table: four rows of at most kLockOnDebrisMost pieces
// whose models lie in the module (null, said once, otherwise).
const LockOnDebrisRow* TgtLockOnDebris() {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const auto* rows = static_cast<const LockOnDebrisRow*>(finds.Overridden(Stg43Data::LockOnDebris));
    if (rows == nullptr) {
        rows = static_cast<const LockOnDebrisRow*>(
            finds.Record(Stg43Data::LockOnDebris, kLockOnDebrisRows * sizeof(LockOnDebrisRow)));
        if (rows == nullptr) return nullptr;
        for (uint32_t r = 0; r < kLockOnDebrisRows; ++r) {
            if (rows[r].model == nullptr || !InsideDataModule(rows[r].model, sizeof(VxChunkModel)) ||
                (rows[r].texlist != nullptr && !InsideDataModule(rows[r].texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(Stg43Data::LockOnDebris, " has a row outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    for (uint32_t r = 0; r < kLockOnDebrisRows; ++r) {
        if (rows[r].count > kLockOnDebrisMost) {
            finds.SayMissing(Stg43Data::LockOnDebris, " counts too many pieces: no pieces fly\n");
            return nullptr;
        }
    }
    return rows;
}

const CollisionShape* TgtLockOnShape() {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const void* shape = finds.Overridden(Stg43Data::LockOnShape);
    if (shape == nullptr) shape = finds.Record(Stg43Data::LockOnShape, sizeof(CollisionShape));
    return shape != nullptr ? static_cast<const CollisionShape*>(shape) : &kLockOnPlainShape;
}

bool TgtLockOnTwin(const ObjectWork* o) { return o->scale.y >= 1.0f; }

}  // namespace

// ---- Shared look-ups ----

VxMeshModel* Stage43Mesh(Stg43Data item) {
    const VxObject* node = TgtNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxChunkModel* Stage43Chunk(Stg43Data item) {
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const VxObject* node = static_cast<const VxObject*>(finds.Overridden(item));
    if (node == nullptr) node = finds.ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

void Stage43UseList(Stg43Data item) {
    if (VxTexlist* list = Stg43StageFinds().Texlist(item)) vxSetTexlist(list);
}

float Stage43Random() { return float(crt::rand()) / 32768.0f; }

const CrashPiece* Stage43PieceTable(Stg43Data item, int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const auto* pieces =
        static_cast<const CrashPiece*>(finds.CountedTable(item, sizeof(CrashPiece), kTgtPieceCapacity, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (finds.Overridden(item) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(item, " has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

uint32_t TargetCollisionAttribute(float radius) { return LandObjectAttributes(radius); }

// ---- "VULCAN" ----

void ObjectVulcan(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<TargetSpringWork*>(CallocTagged(1, sizeof(TargetSpringWork), kTargetsSource, __LINE__));
    if (w == nullptr) return;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ObjectWork* o = task->objectWork;
    StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
    const VxObject* node = static_cast<const VxObject*>(finds.Overridden(Stg43Data::VulcanTemplate));
    if (node == nullptr) node = finds.Node(Stg43Data::VulcanTemplate);
    if (node != nullptr) {
        w->body = *node;
        w->body.flags &= ~0x3u;
        w->body.child = nullptr;
        w->body.sibling = nullptr;
        w->body.ang[0] = 0;
        w->body.ang[1] = o->ang.y;
        w->body.ang[2] = 0;
        w->body.pos[0] = o->pos.x;
        w->body.pos[1] = o->pos.y;
        w->body.pos[2] = o->pos.z;
        if (w->body.model != nullptr) {
            w->attributes = TargetCollisionAttribute(LandModelRadius(&w->body));
            if (AddDynamicCollision(w->attributes, task, &w->body) == 0) w->attributes = 0;
        }
    }
    task->exec = &VulcanExec;
    task->display = &VulcanDisplay;
    task->destructor = &VulcanDestructor;
    CollisionInit(task, &kVulcanShape, 1, 4);
}

void VulcanExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    TargetSpringWork* w = TgtSpringOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    TgtMarkNear(o, kTgtVulcanNear);
    CollisionResetHitIterator();
    if (CollisionNextClass1Hit(task) != nullptr && o->character == 0) {
        w->springVelocity.y += 2.0f;
        w->flash = 1.0f;
        o->spare = uint16_t(o->spare + 1);
        o->character = kVulcanCoolDown;
        PlayBreakSound(kVulcanHitBreakKind, &o->pos);
    }
    if (o->character > 0) --o->character;
    if (FreezeByte == 0) {
        float* off = &w->springOffset.x;
        float* vel = &w->springVelocity.x;
        for (int i = 0; i < 3; ++i) {
            off[i] += vel[i];
            vel[i] = vel[i] * kSpringK[i] - off[i] * kSpringC[i];
        }
        w->flash *= 0.975f;
    }
    if (int16_t(o->spare) >= kVulcanHits) {
        int32_t count = 0;
        if (const CrashPiece* pieces = Stage43PieceTable(Stg43Data::VulcanPieces, &count)) {
            const VxVector velocity = {0.0f, 1.5f, 0.0f};
            Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, 0.8f, 1.0f, o->pos.y - 0.1f, &velocity, 0x2000u);
        }
        PlayBreakSound(kVulcanBreakKind, &o->pos);
        AddScore(kTargetScore);
        TgtDestroy(task);
        return;
    }
    CollisionRegister(task);
}

void VulcanDisplay(Task* task) {
    TargetSpringWork* w = TgtSpringOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::VulcanList);
    if (!TgtBeginAt(o, 0.0f)) return;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateY(m, o->ang.y);
    vxTranslate(m, w->springOffset.x, -std::fabs(w->springOffset.y), w->springOffset.z);
    const VxObject* body = TgtNode(Stg43Data::VulcanBody);
    VxMeshModel* model = body != nullptr ? body->meshModel() : nullptr;
    if (w->flash > 0.0f) TgtDrawMesh(model, LerpColor(kTgtWhite, kTgtFlashRed, w->flash), 20.0f);
    else TgtDrawMeshPlain(model, 20.0f);
    TgtDrawChildTinted(Stg43Data::VulcanBody, body, LerpColor(kTgtWhite, kTgtGrey48, TgtBlink(kTgtVulcanLampStep)),
                       5.0f);
    vxPopMatrix();
}

void VulcanDestructor(Task* task) {
    TargetSpringWork* w = TgtSpringOf(task);
    if (w == nullptr) return;
    if (w->attributes != 0) RemoveDynamicCollision(task, &w->body);
    FreeTagged(w, kTargetsSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- "LOCKON", "LOCKON_FAR" ----

void ObjectLockOn(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const CollisionShape* shape = TgtLockOnShape();
    if (TgtLockOnTwin(o)) {
        const VxVector right = {o->pos.x + kLockOnTwinOffset, o->pos.y, o->pos.z};
        const VxVector left = {o->pos.x - kLockOnTwinOffset, o->pos.y, o->pos.z};
        CreateBreakablePartEx(task, shape, &right, 1);
        CreateBreakablePartEx(task, shape, &left, 0);
    } else {
        CreateBreakablePartEx(task, shape, &o->pos, 0);
    }
    task->exec = &LockOnExec;
    task->display = &LockOnDisplay;
    task->destructor = &EmptyFunction;
}

void LockOnExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kLockOnHumEffect, 1, 0, 30);
    if (task->child != nullptr) {
        if (o->nextAction != o->character) PlayBreakSound(kLockOnPartBreakKind, &o->pos);
        o->character = o->nextAction;
        if (FreezeByte != 0) return;
        const int32_t rate = o->ang.z & 0xFFF;
        const float m = vxSin(int32_t(uint32_t(rate) * StageFrameCounter)) * o->scale.x;
        const bool twin = TgtLockOnTwin(o);
        Task* part = task->child;
        do {
            if (ObjectWork* p = part->objectWork) {
                const float side = part->objectWork->character == 1 ? kLockOnTwinOffset : -kLockOnTwinOffset;
                p->pos = {twin ? o->pos.x + side : o->pos.x, o->pos.y + m, o->pos.z};
            }
            part = part->next;
        } while (part != task->child && part != nullptr);
        o->scale.z = m;
        return;
    }
    if (const LockOnDebrisRow* rows = TgtLockOnDebris()) {
        const uint32_t first = TgtLockOnTwin(o) ? 2 : 0;
        const VxVector scale = {5.0f, 5.0f, 5.0f};
        for (uint32_t r = first; r < first + 2; ++r)
            for (uint32_t i = 0; i < rows[r].count; ++i)
                Crash3DSpawnPiece(&o->pos, 2, &scale, o->ang.y, 0.7f + 1.2f * Stage43Random(), kTgtNoFloor,
                                  rows[r].model.get(), static_cast<VxTexlist*>(rows[r].texlist.get()), 0x2000u);
    }
    AddScore(kTargetScore);
    TgtDestroy(task);
}

void LockOnDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::LockOnList);
    if (!TgtBeginAt(o, o->scale.z)) return;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateY(m, o->ang.y);
    TgtDrawMeshPlain(Stage43Mesh(TgtLockOnTwin(o) ? Stg43Data::LockOnTwin : Stg43Data::LockOnSmall), 15.0f);
    vxRotateZ(m, int32_t(StageFrameCounter * uint32_t(kTgtLockOnCoreStep)));
    TgtDrawMeshPlain(Stage43Mesh(Stg43Data::LockOnCore), 6.0f);
    vxPopMatrix();
}

// ---- "STAGE" ----

void ObjectStage43(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (!TgtAttachSolid(task, Stg43Data::StageTemplate, kTgtStageNodeFlag)) return;
    ObjectWork* o = task->objectWork;
    if ((o->ang.x & 1) != 0) {
        StageItemFinds<Stg43Data>& finds = Stg43StageFinds();
        const void* t = finds.Overridden(Stg43Data::StageLandTemplate);
        if (t == nullptr) t = finds.Record(Stg43Data::StageLandTemplate, sizeof(LandTemplate));
        if (const auto* templ = static_cast<const LandTemplate*>(t)) {
            // The extra part stands at the platform, turned by its own y
            // angle and the template's.
            const int32_t own = o->ang.y;
            o->ang.y = own + templ->object.ang[1];
            CreateChildLandObject(0, task, templ);
            o->ang.y = own;
        }
    }
    task->exec = &Stage43Exec;
    task->display = &Stage43Display;
    task->destructor = &SolidNode43Destructor;
}

void Stage43Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    TgtMarkNear(task->objectWork, kTgtStageNear);
}

void Stage43Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::StageList);
    if (!TgtBeginAt(o, 0.0f)) return;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateY(m, o->ang.y);
    const VxObject* body = TgtNode(Stg43Data::StageBody);
    VxDrawFlags |= kComObjMaterialFlags;
    TgtDrawMeshPlain(body != nullptr ? body->meshModel() : nullptr, 40.0f);
    VxDrawFlags &= ~kComObjMaterialFlags;
    TgtDrawChildTinted(Stg43Data::StageBody, body, LerpColor(kTgtWhite, kTgtGrey16, TgtBlink(kTgtStagePanelStep)),
                       5.0f);
    if ((o->ang.x & 1) != 0) {
        const void* t = Stg43StageFinds().Overridden(Stg43Data::StageLandTemplate);
        if (t == nullptr) t = Stg43StageFinds().Record(Stg43Data::StageLandTemplate, sizeof(LandTemplate));
        const auto* templ = static_cast<const LandTemplate*>(t);
        vxRotateY(m, templ != nullptr ? templ->object.ang[1] : 0);
        TgtDrawMeshPlain(Stage43Mesh(Stg43Data::StageExtra), 20.0f);
    }
    vxPopMatrix();
}

void SolidNode43Destructor(Task* task) {
    SolidNodeWork43* r = TgtSolidOf(task);
    if (r == nullptr) return;
    if (r->attributes != 0) RemoveDynamicCollision(task, &r->body);
    FreeTagged(r, kTargetsSource, __LINE__);
    task->velocityWork = nullptr;
}

// ---- "GATE" ----

void ObjectGate43(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (!TgtAttachSolid(task, Stg43Data::GateTemplate, 0)) return;
    task->exec = &Gate43Exec;
    task->display = &Gate43Display;
    task->destructor = &SolidNode43Destructor;
}

void Gate43Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int cart = o->scale.x < 1.0f ? 0 : 1;
    if (FreezeByte == 0) {
        const uint32_t counter = TaskSpareWord32(task, 1);
        TaskSpareWord32(task, 1) =
            cart == 0 ? counter + uint32_t(kGateScrollStep) : counter - uint32_t(kGateScrollStep);
    }
    o->action = uint8_t(CartInMotionFlags[cart] & 0xFF);
    TgtMarkNear(o, kTgtGateNear);
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kGateHumEffect, 1, 30, 30);
}

void Gate43Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(o->action != 0 ? Stg43Data::GateListA : Stg43Data::GateListB);
    if (!TgtBeginAt(o, 0.0f)) return;
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    TgtDrawMeshPlain(Stage43Mesh(Stg43Data::GateFrame), 30.0f);
    const int32_t scroll = int32_t(TaskSpareWord32(task, 1) & uint32_t(kTgtUvWrap));
    if (VxMeshModel* field = Stage43Mesh(Stg43Data::GateField))
        epDrawModelUVOffset(field, int16_t(scroll), int16_t(scroll));
    else vxDrawPlainBox3D(25.0f, 25.0f, 1.0f, kTgtPlainColour);
    vxPopMatrix();
}

// ---- "SIGNEND" ----

void ObjectSignEnd(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &SignEnd43Exec;
    task->display = &SignEnd43Display;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kSignEnd43Shape, 1, 4);
}

void SignEnd43Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
}

void SignEnd43Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::SignEndList);
    const float bob = 5.0f * vxSin(int32_t(StageFrameCounter * uint32_t(kTgtSignBobStep)));
    if (!TgtBeginAt(o, bob)) return;
    TgtTurnZYX(o->ang);
    const VxObject* sign = TgtNode(Stg43Data::SignEnd);
    TgtDrawMeshPlain(sign != nullptr ? sign->meshModel() : nullptr, 15.0f);
    const VxObject* arrow = sign != nullptr ? TgtLinked(Stg43Data::SignEnd, sign->child.get()) : nullptr;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        if (arrow != nullptr) vxTranslate(m, arrow->pos[0], arrow->pos[1], arrow->pos[2]);
        vxRotateZ(m, int32_t(uint32_t(crt::FloatToInt(o->scale.x)) * 0x4000u));
        TgtDrawMesh(arrow != nullptr ? arrow->meshModel() : nullptr,
                    LerpColor(kTgtWhite, kTgtGrey16, TgtBlink(kTgtSignBlinkStep)), 5.0f);
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- "INDCTR" ----

void ObjectIndicator(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &CheckRangeOutDefaultExec43;
    task->display = &IndicatorDisplay;
    task->destructor = &EmptyFunction;
}

void IndicatorDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::IndicatorList);
    if (!TgtBeginAt(o, 0.0f)) return;
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    const Stg43Data item = o->scale.x >= 1.0f ? Stg43Data::IndicatorA : Stg43Data::IndicatorB;
    const VxObject* body = TgtNode(item);
    TgtDrawMeshPlain(body != nullptr ? body->meshModel() : nullptr, 15.0f);
    const VxObject* screen = body != nullptr ? TgtLinked(item, body->child.get()) : nullptr;
    if (screen != nullptr && screen->meshModel() != nullptr && vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), screen->pos[0], screen->pos[1], screen->pos[2]);
        epDrawModelUVOffset(screen->meshModel(), 0, int16_t((16u * StageFrameCounter) & uint32_t(kTgtUvWrap)));
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- "ARROW" ----

void ObjectArrow43(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &CheckRangeOutDefaultExec43;
    task->display = &Arrow43Display;
    task->destructor = &EmptyFunction;
}

void Arrow43Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    Stage43UseList(Stg43Data::ArrowList);
    if (!TgtBeginAt(o, 0.0f)) return;
    TgtTurnZYX(o->ang);
    const Stg43Data item = o->scale.x >= 1.0f ? Stg43Data::ArrowA : Stg43Data::ArrowB;
    const VxObject* body = TgtNode(item);
    TgtDrawMeshPlain(body != nullptr ? body->meshModel() : nullptr, 12.0f);
    const float f = PeriodicFadeValue(25, 50, 8);
    const VxObject* first = body != nullptr ? TgtLinked(item, body->child.get()) : nullptr;
    const VxObject* second = first != nullptr ? TgtLinked(item, first->sibling.get()) : nullptr;
    const VxObject* halves[2] = {first, second};
    const uint32_t colours[2] = {LerpColor(kTgtWhite, kTgtGrey48, f), LerpColor(kTgtGrey48, kTgtWhite, f)};
    for (int h = 0; h < 2; ++h) {
        if (vxPushMatrix() == 0) break;
        if (halves[h] != nullptr)
            vxTranslate(vxCurrentMatrix(), halves[h]->pos[0], halves[h]->pos[1], halves[h]->pos[2]);
        else vxTranslate(vxCurrentMatrix(), h == 0 ? -8.0f : 8.0f, 20.0f, 0.0f);
        TgtDrawMesh(halves[h] != nullptr ? halves[h]->meshModel() : nullptr, colours[h], 3.0f);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void CheckRangeOutDefaultExec43(Task* task) {
    if (task != nullptr) CheckRangeOutDefault(task);
}

}  // namespace stg43
