// Stage 21's charges and their table: see charges.h.
#include "src/stg21/charges.h"

#include <cstring>

#include "platform/crt.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_misc2d.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/object_hooks.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg21/stg21_data.h"

namespace stg21 {

DynamiteEntry DynamiteTable[kDynamiteTableRows] = {};
uint8_t DynamiteTableReady = 0;

namespace {

constexpr const char* kChargeSource = "..\\..\\src\\stg21\\charges";

const SetFileEntry* ChargeKey(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->entry : nullptr;
}

int32_t ChargeGroup(const ObjectWork* o) { return o->ang.x & 0xFF; }

// One sphere of radius 7 at the centre: mask 0x77, no strength bits.
const CollisionShape kChargeShape = {
    0, kShapeSphere, kDynamiteClassMask, 0, 0u, {0.0f, 0.0f, 0.0f}, kDynamiteRadius, 0.0f, 0.0f, 0, 0, 0};

// Touched this frame by an object of the explosion kind (its last partner).
bool ChargeTouchedByBlast(const Task* task) {
    if (CollisionWasHit(task) == 0 || task->objectWork->collision == nullptr) return false;
    const CollisionRecord* partner = task->objectWork->collision->lastPartner;
    const Task* owner = partner != nullptr ? partner->owner : nullptr;
    return owner != nullptr && owner->objectWork != nullptr && owner->objectWork->kind == kDynamiteTouchKind;
}

void ChargeGoOff(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = 1;
    o->character = 1;
    AddScore(kDynamiteScore);
    AddBombBlast(&o->pos, kDynamiteBlastRadius);
    if (ObjectCalls.createExplosion != nullptr) ObjectCalls.createExplosion(&o->pos, kDynamiteExplosionKind);
    PlaySoundEffect(kDynamiteSound, 0, 0, 0);
    UnregisterStageDynamite(task);
}

// The charge's pose: its position, turned about Z, Y and X (X only by its
// high byte: the low byte is the group).
void ChargePose(VxMatrix* m, const ObjectWork* o) {
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x & 0xFF00);
}

VxChunkModel* ChargeModel(Stg21Data item) {
    VxObject* n = Stg21Finds().ChunkNode(item);
    return n != nullptr ? static_cast<VxChunkModel*>(n->model.get()) : nullptr;
}

}  // namespace

// ---- The table ----

void ResetStageDynamiteTable() {
    std::memset(DynamiteTable, 0, sizeof DynamiteTable);
    DynamiteTableReady = 0;
}

int32_t CountStageDynamitesInGroup(int32_t group) {
    if (DynamiteTableReady == 0) return 0;
    int32_t n = 0;
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key != nullptr && e.group == group) ++n;
    return n;
}

void RegisterStageDynamite(Task* task) {
    if (DynamiteTableReady == 0) {
        std::memset(DynamiteTable, 0, sizeof DynamiteTable);
        DynamiteTableReady = 1;
    }
    const SetFileEntry* key = ChargeKey(task);
    if (key == nullptr || task->objectWork == nullptr) return;
    // The key is only compared.
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key == key) return;
    for (DynamiteEntry& e : DynamiteTable) {
        if (e.key != nullptr) continue;
        e.key = key;
        e.group = ChargeGroup(task->objectWork);
        e.position = task->objectWork->pos;
        return;
    }
    SayOnce("stage 21: the charge table's 80 rows are taken; a charge is left out of its group\n");
}

void UnregisterStageDynamite(Task* task) {
    if (DynamiteTableReady == 0) return;
    const SetFileEntry* key = ChargeKey(task);
    if (key == nullptr) return;
    for (DynamiteEntry& e : DynamiteTable)
        if (e.key == key) e = DynamiteEntry{};
}

// ---- The charge ----

void ObjectStageDynamite(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    RegisterStageDynamite(task);
    if (CheckRangeOutDefault(task) != 0) return;
    auto* aux = static_cast<DynamiteAux*>(CallocTagged(1, sizeof(DynamiteAux), kChargeSource, 130));
    if (aux == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->auxWork = reinterpret_cast<TaskAuxWork*>(aux);
    task->exec = &ObjectStageDynamiteExec;
    task->display = &ObjectStageDynamiteDisplay;
    task->display3 = &ObjectStageDynamiteMarker;
    task->destructor = &ObjectStageDynamiteDestroy;
    CollisionInit(task, &kChargeShape, 1, kDynamiteCollisionClass);
    AllocEnemyWork(task);  // on failure the exec is FreeTask
}

void ObjectStageDynamiteExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->character != 0) {
        if (o->character > kDynamiteFlashFrames) {
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
        }
        o->character = uint8_t(o->character + 1);
        return;
    }
    const EnemyWork* enemy = GetEnemyWork(task);
    const uint8_t source = enemy != nullptr ? enemy->attacker : 0xFF;
    if (((o->flags & kDynamiteHitFlag) != 0 && (source == 0 || source == 1)) || ChargeTouchedByBlast(task)) {
        ChargeGoOff(task);
        return;
    }
    CollisionRegister(task);
}

void ObjectStageDynamiteDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    ChargePose(vxCurrentMatrix(), o);
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    if (VxTexlist* list = finds.Texlist(Stg21Data::DynamiteTexlist)) vxSetTexlist(list);
    VxChunkModel* body = ChargeModel(Stg21Data::DynamiteBody);
    if (o->character != 0) {
        // Fading in a constant material colour.
        const float f = 1.0f - float(o->character) / float(kDynamiteFlashFrames);
        const uint32_t savedFlags = VxDrawFlags;
        float savedColour[4];
        std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
        VxDrawFlags = (VxDrawFlags | 0x810u) & ~0x220u;
        SetMaterialColorOffset(f + 0.5f, 1.0f, f, f);
        if (body != nullptr) {
            vxDrawChunkModel(body);
        } else if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 5.0f, 0.0f);
            const auto c = [](float v) { return uint32_t(crt::FloatToInt((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f)); };
            vxDrawPlainBox3D(3.0f, 5.0f, 3.0f, (c(f + 0.5f) << 24) | 0xFF0000u | (c(f) << 8) | c(f));
            vxPopMatrix();
        }
        std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
        VxDrawFlags = savedFlags;
    } else if (body != nullptr) {
        vxDrawChunkModel(body);
    } else if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 5.0f, 0.0f);
        vxDrawPlainBox3D(3.0f, 5.0f, 3.0f, kDynamitePlainBody);
        vxPopMatrix();
    }
    {
        VxFogOffScope fog;
        const uint32_t blink = LerpColor(0xFF202020u, 0xFFFFFFFFu, PeriodicFadeValue(6, 18, 5));
        VxChunkModel* cap = ChargeModel(Stg21Data::DynamiteCap);
        if (cap != nullptr) {
            if (cap->vlist != nullptr && (cap->vlist[0] & 0xFF) == kVxChunkVertexColorPos)
                DrawChunkModelColoured(blink, cap);
            else vxDrawChunkModel(cap);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, 11.0f, 0.0f);
            vxDrawPlainBox3D(1.2f, 1.2f, 1.2f, blink);
        }
    }
    vxPopMatrix();
}

void ObjectStageDynamiteMarker(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    // The local point in view space, then on the screen.
    VxMatrix pose = *vxCurrentMatrix();
    ChargePose(&pose, o);
    VxVector view;
    vxTransformPoint(&pose, &view, &kDynamiteMarkerPoint);
    // In front of the camera (negative view z) and within 600.
    if (view.z >= 0.0f || -view.z > kDynamiteMarkerDepth) return;
    VxMatrix world;
    vxIdentityMatrix(&world);
    ChargePose(&world, o);
    VxVector at;
    vxTransformPoint(&world, &at, &kDynamiteMarkerPoint);
    float screen[2];
    vxProjectPoint(screen, &at);
    const uint32_t argb = LerpColor(0xFFFF0000u, 0xFFFFFFFFu, PeriodicFadeValue(8, 22, 5));
    const float h = kDynamiteMarkerSize * 0.5f;
    VxFogOffScope fog;
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    VxTexlist* list = Stg21Finds().Texlist(Stg21Data::DynamiteMarkerTexlist);
    if (list != nullptr) vxSetTexlist(list);
    vxScreenRectColor = (argb << 8) | (argb >> 24);  // red in the high byte, alpha low
    vxBeginScreenRect(list != nullptr ? 1 : 0);
    vxSetBlendFactors(4, 1, 1);
    const VxScreenRect rect{screen[0] - h, screen[1] - h, screen[0] + h, screen[1] + h, 0.0f, 1.0f, 1.0f, 0.0f};
    vxDrawScreenRect(&rect, 1.0f);
    vxSetBlendFactors(4, 5, 1);
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
}

void ObjectStageDynamiteDestroy(Task* task) {
    if (task == nullptr) return;
    // The held object, the counted id, the ObjectWork's sounds and the record.
    EnemyDestructor(task);
    if (task->auxWork != nullptr) FreeTagged(task->auxWork, kChargeSource, 230);
    task->auxWork = nullptr;
}

}  // namespace stg21
