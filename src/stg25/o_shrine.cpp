// Stage 25's breakable shrine and lion head: see o_shrine.h.
#include "src/stg25/o_shrine.h"

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/stg25_draw.h"

namespace {

using ShrineItem = Stg25ObjData;

constexpr CollisionShape kShrineShape = {0,     kShapeBox, 0x77,  0x0C, 0x2000, {0.0f, 12.5f, 0.0f},
                                         10.8f, 12.5f,     10.8f, 0,    0,      0};
constexpr int32_t kShrineCollisionClass = 4;
constexpr uintptr_t kShrineNoRequest = ~uintptr_t(0);
constexpr float kShrinePieceSpeed = 0.7f, kShrinePieceSpin = 0.35f;
constexpr uint32_t kShrinePieceFlags = 0x50u;

constexpr CollisionShape kLionHeadShapes[3] = {
    {0, kShapeCylinder, 0x70, 0x00, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x27, 0x00, 0x402000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x00, 0x0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, 0, 0},
};

VxMeshModel* ShrineMesh(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->meshModel() : nullptr;
}

// The variant's table of twelve pieces, when it and the pieces' models and
// lists lie in the data module.
const CrashPiece* ShrinePieceTable(int32_t variant) {
    if (variant < 0 || variant >= kShrineVariants) return nullptr;
    StageItemFinds<Stg25ObjData>& finds = Stg25ObjFinds();
    auto* refs = static_cast<const Ref32<const CrashPiece>*>(
        finds.Record(ShrineItem::ShrinePieces, uint32_t(sizeof(Ref32<const CrashPiece>) * kShrineVariants)));
    if (refs == nullptr) return nullptr;
    const CrashPiece* table = refs[variant].get();
    if (table == nullptr || finds.Overridden(ShrineItem::ShrinePieces) != nullptr) return table;
    bool fits = InsideDataModule(table, sizeof(CrashPiece) * kShrinePieces);
    for (int32_t i = 0; fits && i < kShrinePieces; ++i) {
        const void* model = table[i].model.get();
        const void* list = table[i].texlist.get();
        fits = (model == nullptr || InsideDataModule(model, sizeof(VxChunkModel))) &&
               (list == nullptr || InsideDataModule(list, sizeof(VxTexlist)));
    }
    if (!fits) {
        finds.SayMissing(ShrineItem::ShrinePieces,
                         " is not three tables of twelve pieces lying in the data: the shrine breaks without pieces\n");
        return nullptr;
    }
    return table;
}

}  // namespace

// ---- Shrine

void LoadObjectShrine(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &stg25::ObjectShrineExec;
    task->display = &stg25::ObjectShrineDisplay;
    task->display3 = &stg25::ObjectShrineDisplay;
    task->destructor = &EmptyFunction;
    if (task->setEntry != nullptr && task->setEntry->savedByte != 0) {
        o->action = kShrineBroken;  // broken before: nothing to hit or draw
    } else {
        CollisionInit(task, &kShrineShape, 1, kShrineCollisionClass);
        o->action = kShrineIntact;
    }
    task->spare[0] = kShrineNoRequest;
}

namespace stg25 {

void ObjectShrineExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (task->spare[0] != kShrineNoRequest) {
        o->action = uint8_t(task->spare[0]);
        task->spare[0] = kShrineNoRequest;
    }
    if (o->action == kShrineIntact) ShrineIntact(task);
}

void ShrineIntact(Task* task) {
    ObjectWork* o = task->objectWork;
    const CollisionRecord* record = o->collision;
    if (record == nullptr) return;
    if ((record->flags & kCollisionTouched) != 0) {
        CollisionResetHitIterator();
        if (const CollisionHit* hit = CollisionNextPlayerHit(task))
            if (IsTreasureHunterAttacking(hit->partner) != 0) {
                BreakShrine(task);
                task->spare[0] = kShrineBroken;
                return;
            }
    }
    CollisionRegister(task);
}

void BreakShrine(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 6.0f, o->pos.z, nullptr);
    const VxVector at = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
    const VxVector velocity = {0.0f, 0.25f, 0.0f};
    if (const CrashPiece* pieces = ShrinePieceTable(ChamberSelector(o->scale.z, kShrineVariants)))
        Crash3DSpawnPieces(o->ang.y, &at, pieces, kShrinePieces, kShrinePieceSpeed, kShrinePieceSpin, floor, &velocity,
                           kShrinePieceFlags);
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
    PlaySoundEffect(kShrineBreakEffect, 0, 0, kShrineBreakVolume);
    win::OutputDebugString("MIKOSHI: broken\n");
    // Never placed again.
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

void ObjectShrineDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != kShrineIntact) return;
    const int32_t v = ChamberSelector(o->scale.z, kShrineVariants);
    const Stg25ModelRow* row = Stg25ModelRowOf(ShrineItem::ShrineModels, kShrineVariants, v, true);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxMeshModel* model = ShrineMesh(row)) {
        if (row->texlist.get() != nullptr) vxSetTexlist(row->texlist.get());
        vxDrawMeshModel(model);
    } else {
        // The plain shape: an upright square the box's size.
        vxTranslate(m, 0.0f, 12.5f, 0.0f);
        vxScale(m, 1.08f, 1.25f, 1.0f);
        DrawChunkModelTinted(kShrinePlainColour, Stage25PlainShape());
    }
    vxPopMatrix();
}

// ---- Lion head

void ObjectLionHeadDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    VxObject* node = Stg25ObjFinds().MeshNode(ShrineItem::LionHead);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if (VxTexlist* list = Stg25ObjFinds().Texlist(ShrineItem::LionHeadTexlist)) vxSetTexlist(list);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (node != nullptr && node->meshModel() != nullptr) {
        vxDrawMeshModel(node->meshModel());
    } else {
        vxTranslate(m, 0.0f, 4.0f, 0.0f);
        vxScale(m, 0.4f, 0.4f, 1.0f);
        DrawChunkModelTinted(kLionHeadPlainColour, Stage25PlainShape());
    }
    vxPopMatrix();
}

}  // namespace stg25

void LoadObjectLionHead(Task* task) {
    static const CarriedAnimalKind kLionHead = {kLionHeadShapes,
                                                3,
                                                kLionHeadValue,
                                                kLionHeadBounce,
                                                &stg25::ObjectLionHeadDisplay,
                                                "stage 25: no move record for a lion head"};
    LoadCarriedAnimalObject(task, kLionHead);
}
