// Dynamite and dynamite groups: see o_dynamite.h.
#include "src/object/o_dynamite.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_misc2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/object_hooks.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

DynamiteRow DynamiteTable[kDynamiteTableRows] = {};
uint8_t DynamiteTableReady = 0;
int32_t DynamitesDestroyed = 0;

int32_t DynamiteBlastCount = 0;

namespace {

constexpr const char* kDynamiteSource = "..\\..\\src\\OBJECT\\o_dynamite";

// The charge's own 8-byte record in its aux-work slot: the frames it has stood
// (the lamp keeps no phase of its own) and a spare word.
struct DynamiteAux {
    int32_t frames;
    int32_t spare;
};
static_assert(sizeof(DynamiteAux) == 8, "the dynamite's record is 8 bytes");

// One sphere of radius 7 at the charge: class 2, mask 0x77, no strength.
const CollisionShape kDynamiteShape = {0,    kShapeSphere, 0x77, 0, 0u, {0.0f, 0.0f, 0.0f}, kDynamiteCollisionRadius,
                                       0.0f, 0.0f,         0,    0, 0};
constexpr int32_t kDynamiteClass = 2;
constexpr uint8_t kBlastKind = 7;  // the ObjectWork kind of an explosion that touches
constexpr uint16_t kHitFlag = 0x0004;

// The plain shapes drawn for the charge, its lamp and its flash where the
// data lacks their models: half sizes and colours.
constexpr float kChargeHalfWidth = 3.0f, kChargeHalfHeight = 5.0f;
constexpr uint32_t kChargeColour = 0xFFB02818u;
constexpr float kLampHalf = 1.2f;
constexpr float kFlashHalf = 9.0f;

const SetFileEntry* EntryOf(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->entry : nullptr;
}

int32_t GroupOf(const ObjectWork* o) { return o->ang.x & 0xFF; }

void SetUpTable() {
    if (DynamiteTableReady != 0) return;
    std::memset(DynamiteTable, 0, sizeof DynamiteTable);
    DynamiteTableReady = 1;
}

// A player (0 or 1) whose touch counts as an attack marks the charge hit
// (flag 0x4) with his number as the hitter, as the walkers' shots do.
void NoteAttack(Task* task, EnemyWork* enemy) {
    if (enemy == nullptr) return;
    Task* by = AttackingPlayerHitTask(task);
    if (by == nullptr) return;
    const int32_t player = GetPlayerNumberOfTask(by);
    if (player < 0 || player > 1) return;
    task->objectWork->flags = static_cast<uint16_t>(task->objectWork->flags | kHitFlag);
    enemy->attacker = static_cast<uint8_t>(player);
}

// Touched by an explosion: its last partner is of the explosion kind.
bool TouchedByBlast(const Task* task) {
    if (CollisionWasHit(task) == 0) return false;
    const CollisionRecord* partner = task->objectWork->collision->lastPartner;
    const Task* owner = partner != nullptr ? partner->owner : nullptr;
    return owner != nullptr && owner->objectWork != nullptr && owner->objectWork->kind == kBlastKind;
}

// Inside a bomb blast that is still growing (another charge's, or a bomb's).
bool CaughtInBlast(const ObjectWork* o) { return BlastAreaHook != nullptr && BlastAreaHook(&o->pos) != 0; }

void GoOff(Task* task, int32_t hitter) {
    ObjectWork* o = task->objectWork;
    o->action = 1;
    o->character = 1;
    AddScore(kDynamiteScore);
    AddBombBlast(&o->pos, kDynamiteBlastRadius);
    ++DynamiteBlastCount;
    if (ObjectCalls.createExplosion != nullptr) ObjectCalls.createExplosion(&o->pos, kDynamiteExplosionKind);
    PlaySoundEffectAt(&o->pos, kDynamiteSound, 0, 0, 127);
    UnregisterDynamite(task);
    char line[64];
    std::snprintf(line, sizeof line, "dynamite: gone off; group %d counts %d\n", static_cast<int>(GroupOf(o)),
                  static_cast<int>(DynamiteGroupCount(GroupOf(o))));
    win::OutputDebugString(line);
    ++DynamitesDestroyed;
    if (hitter == 0 || hitter == 1) Vibrate(hitter, 20, 0, 2);
    if (task->setEntry != nullptr)
        task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
}

// The charge's pose: at its position, turned about Z, Y and X (the X angle
// without its group byte).
void PoseCharge(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x & 0xFF00);
}

}  // namespace

// ---- The table ----

void ClearDynamiteTable() {
    std::memset(DynamiteTable, 0, sizeof DynamiteTable);
    DynamiteTableReady = 1;
}

void RegisterDynamite(Task* task) {
    SetUpTable();
    const SetFileEntry* key = EntryOf(task);
    if (key == nullptr || task->objectWork == nullptr) return;
    for (const DynamiteRow& row : DynamiteTable)
        if (row.key == key) return;
    for (DynamiteRow& row : DynamiteTable) {
        if (row.key != nullptr) continue;
        row.key = key;
        row.group = GroupOf(task->objectWork);
        row.position = task->objectWork->pos;
        return;
    }
    SayOnce("dynamite: the table's 80 rows are taken; a charge is left out of its group's count\n");
}

void UnregisterDynamite(Task* task) {
    if (DynamiteTableReady == 0) return;
    const SetFileEntry* key = EntryOf(task);
    if (key == nullptr) return;
    for (DynamiteRow& row : DynamiteTable)
        if (row.key == key) row = DynamiteRow{};
}

int32_t DynamiteGroupCount(int32_t group) {
    if (DynamiteTableReady == 0) return 0;
    int32_t n = 0;
    for (const DynamiteRow& row : DynamiteTable)
        if (row.key != nullptr && row.group == group) ++n;
    return n;
}

// ---- The charge ----

void ObjectDynamite(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (ObjectCalls.loadExplosionTextures != nullptr) ObjectCalls.loadExplosionTextures();
    RegisterDynamite(task);
    if (CheckRangeOutDefault(task) != 0) return;
    auto* aux = static_cast<DynamiteAux*>(CallocTagged(1, sizeof(DynamiteAux), kDynamiteSource, 60));
    if (aux == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->auxWork = reinterpret_cast<TaskAuxWork*>(aux);
    task->exec = &DynamiteExec;
    task->display = &DisplayDynamite;
    task->sortedDisplay = &DisplayDynamiteSorted;
    task->destructor = &DynamiteDestructor;
    CollisionInit(task, &kDynamiteShape, 1, kDynamiteClass);
    AllocEnemyWork(task);  // on failure the exec is FreeTask
    if (FindCommonModel(CommonModel::DynamiteCharge) == nullptr)
        SayOnce("dynamite: no charge model in the data; plain shapes are drawn\n");
}

void DynamiteExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (auto* aux = reinterpret_cast<DynamiteAux*>(task->auxWork)) ++aux->frames;
    if (o->character != 0) {
        o->character = static_cast<uint8_t>(o->character + 1);
        if (o->character > kDynamiteFlashFrames) {
            if (task->setEntry != nullptr) DestroySetObject(task);
            else task->exec = &FreeTask;
        }
        return;
    }
    EnemyWork* enemy = GetEnemyWork(task);
    NoteAttack(task, enemy);
    const int32_t hitter = enemy != nullptr ? enemy->attacker : 0xFF;
    if (((o->flags & kHitFlag) != 0 && (hitter == 0 || hitter == 1)) || TouchedByBlast(task) || CaughtInBlast(o)) {
        GoOff(task, hitter);
        return;
    }
    CollisionRegister(task);
}

void DynamiteDestructor(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool intact = o != nullptr && o->character == 0;
    // Removed by something else while the stage runs (its slot lost both bits
    // under a live charge): it counts as gone off. A charge freed with its
    // stage has no slot any more (the placement manager forgot it) or still
    // holds both bits, and counts for nothing.
    const SetObjectSlot* slot = task->setEntry;
    const bool removed =
        intact && slot != nullptr && SetObjectTask != nullptr && (slot->flags & (kSetSlotActive | kSetSlotLoaded)) == 0;
    EnemyDestructor(task);  // lock marker, counted id, owned sounds, the record
    if (removed) {
        AddScore(kDynamiteScore);
        UnregisterDynamite(task);
    }
    if (task->auxWork != nullptr) FreeTagged(task->auxWork, kDynamiteSource, 180);
    task->auxWork = nullptr;
}

uint32_t DynamiteLampColour() { return LerpColor(0xFF202020u, 0xFFFFFFFFu, PeriodicFadeValue(6, 18, 5)); }

uint32_t DynamiteGlowColour(bool* above) {
    const float v = PeriodicFadeValue(8, 22, 5);
    if (above != nullptr) *above = v > 0.5f;
    return LerpColor(0xFFFF0000u, 0xFFFFFFFFu, v);
}

void DisplayDynamite(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !vxPushMatrix()) return;
    PoseCharge(o);
    if (o->character == 0) {
        if (VxChunkModel* charge = FindCommonModel(CommonModel::DynamiteCharge)) {
            vxDrawChunkModel(charge);
        } else if (vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), 0.0f, kChargeHalfHeight, 0.0f);
            vxDrawPlainBox3D(kChargeHalfWidth, kChargeHalfHeight, kChargeHalfWidth, kChargeColour);
            vxPopMatrix();
        }
    }
    {
        VxFogOffScope fog;
        if (VxChunkModel* lamp = FindCommonModel(CommonModel::DynamiteLamp)) {
            DrawChunkModelTinted(DynamiteLampColour(), lamp);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, kDynamiteLampHeight, 0.0f);
            vxDrawPlainBox3D(kLampHalf, kLampHalf, kLampHalf, DynamiteLampColour());
        }
    }
    vxPopMatrix();
}

void DisplayDynamiteSorted(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    // The flash: red-white, fading over its 20 frames.
    if (o->character != 0 && vxPushMatrix()) {
        const float t = static_cast<float>(o->character) / static_cast<float>(kDynamiteFlashFrames);
        float alpha = 1.5f - t;
        alpha = alpha > 1.0f ? 1.0f : (alpha < 0.0f ? 0.0f : alpha);
        float gb = 1.0f - t;
        gb = gb < 0.0f ? 0.0f : gb;
        const uint32_t a = static_cast<uint32_t>(alpha * 255.0f);
        const uint32_t c = static_cast<uint32_t>(gb * 255.0f);
        PoseCharge(o);
        if (VxChunkModel* flash = FindCommonModel(CommonModel::DynamiteFlash)) {
            // The model in a constant material colour.
            const uint32_t savedFlags = VxDrawFlags;
            VxDrawFlags = (VxDrawFlags | kVxDrawColorReplace) & ~static_cast<uint32_t>(kVxDrawColorAdd);
            SetMaterialColorOffset(1.5f - t, 1.0f, 1.0f - t, 1.0f - t);
            vxDrawChunkModel(flash);
            SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
            VxDrawFlags = savedFlags;
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, kChargeHalfHeight, 0.0f);
            vxDrawPlainBox3D(kFlashHalf, kFlashHalf, kFlashHalf, (a << 24) | 0x00FF0000u | (c << 8) | c);
        }
        vxPopMatrix();
    }
    // The lamp's glow: a square on the screen round the lamp, added to what
    // is there.
    VxVector lamp{0.0f, kDynamiteLampHeight, 0.0f};
    {
        VxMatrix pose;
        vxIdentityMatrix(&pose);
        vxTranslate(&pose, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(&pose, o->ang.z);
        vxRotateY(&pose, o->ang.y);
        vxRotateX(&pose, o->ang.x & 0xFF00);
        VxVector world;
        vxTransformPoint(&pose, &world, &lamp);
        lamp = world;
    }
    VxVector view;
    vxTransformPoint(vxCurrentMatrix(), &view, &lamp);
    if (view.z >= 0.0f) return;  // behind the camera
    float screen[2];
    vxProjectPoint(screen, &lamp);
    bool above = false;
    const uint32_t argb = DynamiteGlowColour(&above);
    const float y = screen[1] + (above ? -kDynamiteGlowShift : kDynamiteGlowShift);
    const float h = kDynamiteGlowSize * 0.5f;
    VxFogOffScope fog;
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    vxScreenRectColor = (argb << 8) | (argb >> 24);  // red in the high byte, alpha low
    vxBeginScreenRect(0);
    vxSetBlendFactors(4, 1, 1);
    const VxScreenRect rect{screen[0] - h, y - h, screen[0] + h, y + h, 0.0f, 0.0f, 0.0f, 0.0f};
    vxDrawScreenRect(&rect, 1.0f);
    vxSetBlendFactors(4, 5, 1);
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
}
