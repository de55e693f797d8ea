// The sections' unmanned gun and its orbs: see o_gun35.h.
#include "src/stg34/o_gun35.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_trail.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/unmanned_gun.h"
#include "src/stg34/section_kit_data.h"

namespace {

constexpr const char* kDrrTamaSource = "o_gun35";
constexpr CollisionShape kDrrTamaSphere = {0, kShapeSphere, 0x77, 0, 0x800000u, {0.0f, 0.0f, 0.0f}, 2.0f, 0, 0, 0, 0,
                                           0};
constexpr int32_t kDrrTamaClass = 2;
// The gun's model animation runs five time units a frame.
constexpr uint32_t kGunAnimationRate = 5;
constexpr int32_t kOrbPetals = 4;
// The trail a section without its own style draws: a plain ribbon.
constexpr TrailStyle kDrrTamaPlainTrail = {0, 2.0f, 0.0f, 0xC0FF60C0u, 0x00FF60C0u};

Task* FireDrrTama(const VxVector* muzzle, const VxVector* velocity, const VxVector* centre, float radius) {
    return SpawnDrrTama(muzzle, velocity, centre, radius);
}
const UnmannedGunCopy kSectionGun = {"the sections", true, &FireDrrTama};

Trail*& DrrTamaTrailSlot(Task* orb) { return *reinterpret_cast<Trail**>(&orb->spare[0]); }

const TrailStyle* DrrTamaStyle() {
    const void* style = SectionGunFinds(CurrentStage).Record(SectionGunData::TrailStyle, sizeof(TrailStyle));
    return style != nullptr ? static_cast<const TrailStyle*>(style) : &kDrrTamaPlainTrail;
}

VxChunkModel* GunChunkModel(StageItemFinds<SectionGunData>& finds, SectionGunData item) {
    VxObject* node = finds.ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

}  // namespace

// ---- The gun

void ObjectMujinGun(Task* task) { LoadUnmannedGun(task, &ObjectMujinGunExec, &ObjectMujinGunDisplay); }

void ObjectMujinGunExec(Task* task) { UnmannedGunStep(task, kSectionGun); }

void ObjectMujinGunDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<SectionGunData>& finds = SectionGunFinds(CurrentStage);
    if (VxTexlist* list = finds.Texlist(SectionGunData::GunTexlist)) vxSetTexlist(list);
    VxChunkModel* model = GunChunkModel(finds, SectionGunData::Gun);
    if (model != nullptr) {
        const void* anim = finds.Record(SectionGunData::GunAnimation, sizeof(KeyAnimation));
        if (anim != nullptr)
            EvalKeyAnimation(model, kGunAnimationRate * StageFrameCounter, static_cast<const KeyAnimation*>(anim));
    }
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + UnmannedGunHover(task), o->pos.z);
    vxRotateY(m, UnmannedGunAim(task));
    if (model != nullptr) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(8.0f, 6.0f, 8.0f, 0xFF607888u);
    vxPopMatrix();
}

// ---- The orbs

DrrTamaWork* DrrTamaWorkOf(Task* orb) {
    return orb != nullptr && orb->destructor == &DrrTamaDestroy ? reinterpret_cast<DrrTamaWork*>(orb->userWork)
                                                                : nullptr;
}

Trail* DrrTamaTrailOf(Task* orb) { return orb != nullptr ? DrrTamaTrailSlot(orb) : nullptr; }

Task* SpawnDrrTama(const VxVector* position, const VxVector* velocity, const VxVector* centre, float radius) {
    if (position == nullptr || velocity == nullptr || centre == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, kDrrTamaLevel, &DrrTamaExec, "DrrTamaExec");
    if (t == nullptr) return nullptr;
    t->display = &DrrTamaDisplay;
    t->destructor = &DrrTamaDestroy;
    ObjectWork* o = t->objectWork;
    auto* work = static_cast<DrrTamaWork*>(CallocTagged(1, sizeof(DrrTamaWork), kDrrTamaSource, __LINE__));
    if (work != nullptr) t->userWork = reinterpret_cast<TaskUserWork*>(work);
    EnemyWork* enemy = o != nullptr && work != nullptr ? AllocEnemyWork(t) : nullptr;
    Trail* trail = enemy != nullptr ? AllocTrail(DrrTamaStyle(), kDrrTamaTrailPoints) : nullptr;
    DrrTamaTrailSlot(t) = trail;
    if (o == nullptr || work == nullptr || enemy == nullptr || trail == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    o->pos = *position;
    o->scale = *velocity;
    work->centre = *centre;
    work->radius = radius;
    CollisionInit(t, &kDrrTamaSphere, 1, kDrrTamaClass);
    return t;
}

void DrrTamaExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    DrrTamaWork* w = DrrTamaWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    w->power = std::fmin(w->power + 0.02f, 1.0f);
    o->ang.y = (o->ang.y + crt::FloatToInt(w->power * 12.0f * kDegreesToAngle3PlacesF)) & 0xFFFF;

    if (const int32_t near = IsPlayerNearPoint(&o->pos, kDrrTamaHomingRange)) {
        if (const ObjectWork* p = PlayerObjectWorks[near - 1]) {
            const VxVector d = {p->pos.x - o->pos.x, p->pos.y + 5.0f - o->pos.y, p->pos.z - o->pos.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 15.0f) {
                const float k = 0.01f * w->power / len;
                o->scale.x += d.x * k;
                o->scale.y += d.y * k;
                o->scale.z += d.z * k;
            }
        }
    }
    o->scale.y -= 0.0005f;
    o->scale.x *= 0.998f;
    o->scale.y *= 0.998f;
    o->scale.z *= 0.998f;
    o->pos.x += o->scale.x;
    o->pos.y += o->scale.y;
    o->pos.z += o->scale.z;

    const uint16_t age = o->spare;
    o->spare = uint16_t(age + 1);
    if (age > kDrrTamaLastAge || o->nextAction != 0) {
        o->scale.x *= 0.3f;
        o->scale.y *= 0.3f;
        o->scale.z *= 0.3f;
        task->exec = &FreeTask;
        return;
    }
    if (o->collision != nullptr) {
        if ((o->collision->flags & kCollisionTouched) != 0 || (o->flags & kDrrTamaHitFlag) != 0) {
            o->scale.x *= 0.05f;
            o->scale.y *= 0.05f;
            o->scale.z *= 0.05f;
            SpawnExplosionParticle(&o->pos, &o->scale, 3.0f);
            task->exec = &FreeTask;
            return;
        }
        CollisionRegister(task);
    }
    // Player 0 away from the zone: the orb's last 181 frames. (Without a
    // player 0 the orb runs its full age.)
    if (o->spare < kDrrTamaZoneAge) {
        if (const ObjectWork* p = PlayerObjectWorks[0]) {
            const float dx = p->pos.x - w->centre.x, dy = p->pos.y - w->centre.y, dz = p->pos.z - w->centre.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > w->radius) o->spare = kDrrTamaZoneAge;
        }
    }
}

void DrrTamaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DrrTamaWork* w = DrrTamaWorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const VxVector origin = {0.0f, 0.0f, 0.0f};
    const TrailStyle* style = DrrTamaStyle();
    if (Trail* trail = DrrTamaTrailSlot(task)) {
        if ((style->flags & kTrailTextured) != 0) DrawTrailRibbonTextured(&origin, style, trail);
        else DrawTrailRibbon(&origin, style, trail);
    }
    StageItemFinds<SectionGunData>& finds = SectionGunFinds(CurrentStage);
    const uint16_t age = o->spare;
    if (VxTexlist* list = finds.Texlist(age % 50 > 30 ? SectionGunData::OrbTexlistA : SectionGunData::OrbTexlistB))
        vxSetTexlist(list);
    if (!(age > kDrrTamaBlinkAge && (age & 2) != 0)) {
        if (VxChunkModel* core = GunChunkModel(finds, SectionGunData::OrbCore)) vxDrawChunkModel(core);
        else vxDrawPlainBox3D(2.0f, 2.0f, 2.0f, 0xFFFF60C0u);
        const float s = w->power + 0.1f;
        vxScale(m, s, s, s);
        // The petals: the chain of siblings from the first, each in the data module.
        VxObject* petal = finds.ChunkNode(SectionGunData::OrbPetals);
        const bool fromModule = petal != nullptr && InsideDataModule(petal, sizeof(VxObject));
        for (int32_t k = 0; k < kOrbPetals && petal != nullptr; ++k) {
            if (fromModule && !InsideDataModule(petal, sizeof(VxObject))) break;
            VxChunkModel* model = petal->chunkModel();
            if (model != nullptr && (!fromModule || InsideDataModule(model, sizeof(VxChunkModel))) &&
                vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), petal->pos[0], petal->pos[1], petal->pos[2]);
                vxDrawChunkModel(model);
                vxPopMatrix();
            }
            petal = petal->sibling.get();
        }
    }
    vxPopMatrix();
}

void DrrTamaDestroy(Task* task) {
    if (task == nullptr) return;
    if (Trail* trail = DrrTamaTrailSlot(task)) FreeTrail(DrrTamaStyle(), trail);
    DrrTamaTrailSlot(task) = nullptr;
    // The common enemy steps: the held object let go, the enemy id's count,
    // the enemy record and its slot.
    EnemyDestructor(task);
    StopOwnerSoundEffects(SoundOwnerKey(task));
    if (task->userWork != nullptr) {
        FreeTagged(task->userWork, kDrrTamaSource, __LINE__);
        task->userWork = nullptr;
    }
}
