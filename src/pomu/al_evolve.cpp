#include "src/pomu/al_evolve.h"

#include "platform/layout.h"
#include "port/qtx_controller.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/score.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kCocoonTableName = "MayuObjectList";
constexpr int32_t kCocoonModels = 3;
constexpr int32_t kEvolveAchievement = 8;
constexpr uint32_t kEvolveAllAnimals = 0x1FFFFFu;  // kinds 0 to 20 taken in
constexpr int32_t kEvolveSpecialAttitude = 80;
constexpr int32_t kEvolveSpecialRebirths = 2;
constexpr float kEvolveAxisLimit = 0.5f;
constexpr float kEvolveAlignmentLimit = 0.5f;
// The drive word that blocks rebirth (emotion index 15: record offset 322).
constexpr int32_t kEvolveRebirthDrive = 7;
constexpr uint32_t kEvolveHiddenFlags = 0x200u | 0x100000u | 0x80000u;
constexpr int32_t kCocoonSoundFill = 4124;
constexpr int32_t kCocoonSoundOpen = 4125;

// A wait of n frames in the behaviour's counter: true on the call whose
// count, before it is incremented, is above n (the counter starts again).
bool EvolveWaited(PomuBehavior* b, int32_t n) {
    if (b->timer++ > n) {
        b->timer = 0;
        return true;
    }
    return false;
}

void EvolveNextStep(PomuBehavior* b, uint16_t step) {
    b->mode = step;
    b->timer = 0;
}

void EvolveBlend(PomuWork* work, int32_t entry, uint16_t frames) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, frames);
}

bool EvolveHeroForm(int32_t kind) { return kind == 6 || kind == 9 || kind == 12 || kind == 15 || kind == 18; }
bool EvolveDarkForm(int32_t kind) { return kind == 7 || kind == 10 || kind == 13 || kind == 16 || kind == 19; }

void EvolveJingleForForm(int32_t kind) {
    if (kind >= 20 && kind <= 22) PlayJingleThenBgm("pomu_g_born_c.adx");
    else if (EvolveHeroForm(kind)) PlayJingleThenBgm("pomu_g_born_h.adx");
    else if (EvolveDarkForm(kind)) PlayJingleThenBgm("pomu_g_born_d.adx");
}

Task* CocoonParent(Task* cocoon) { return cocoon != nullptr ? cocoon->parent : nullptr; }

// The cocoon's table, looked up once per area and data module.
struct CocoonCache {
    bool valid = false;
    int32_t area = -1;
    uint32_t generation = 0;
    VxObject* models[kCocoonModels] = {};
    bool found = false;
};
CocoonCache& CocoonCacheOf() {
    static CocoonCache cache;
    return cache;
}

}  // namespace

// ---- The cocoon's models ----

VxObject* const* AL_FindCocoonModels() {
    static VxObject* found[kCocoonModels];
    const auto* table = static_cast<const Ref32<VxObject>*>(FindStageData(kCocoonTableName));
    const DataModuleBytes span = DataModuleSpan(table);
    if (table == nullptr || !span.Holds(sizeof(Ref32<VxObject>) * kCocoonModels)) return nullptr;
    for (int32_t i = 0; i < kCocoonModels; ++i) {
        VxObject* model = table[i].get();
        if (model == nullptr || !DataModuleSpan(model).Holds(sizeof(VxObject))) return nullptr;
        found[i] = model;
    }
    return found;
}

VxObject* const* AL_CocoonModels() {
    CocoonCache& c = CocoonCacheOf();
    const uint32_t generation = DataModuleGeneration();
    if (!c.valid || c.area != AL_CurrentArea || c.generation != generation) {
        VxObject* const* found = AL_FindCocoonModels();
        c.found = found != nullptr;
        for (int32_t i = 0; i < kCocoonModels; ++i) c.models[i] = found != nullptr ? found[i] : nullptr;
        c.area = AL_CurrentArea;
        c.generation = generation;
        c.valid = true;
    }
    return c.found ? c.models : nullptr;
}

void AL_ResetCocoonModels() { CocoonCacheOf() = CocoonCache{}; }

// ---- The cocoon ----

Task* AL_CocoonOf(Task* task) {
    if (task == nullptr || task->child == nullptr) return nullptr;
    Task* c = task->child;
    do {
        if (c->exec == AL_CocoonExecutor) return c;
        c = c->next;
    } while (c != nullptr && c != task->child);
    return nullptr;
}

void AL_CreateCocoon(Task* task, int32_t model) {
    if (task == nullptr || AL_CocoonOf(task) != nullptr) return;
    Task* cocoon = CreateChildTask(kTaskWorkObject, AL_CocoonExecutor, task);
    if (cocoon == nullptr || cocoon->objectWork == nullptr) return;
    cocoon->display3 = AL_CocoonDisplay;
    cocoon->destructor = AL_CocoonDestructor;
    cocoon->objectWork->character = uint8_t(model);
    if (task->objectWork != nullptr) cocoon->objectWork->pos = task->objectWork->pos;
}

void AL_OpenCocoon(Task* task) {
    if (Task* cocoon = AL_CocoonOf(task)) cocoon->objectWork->action = 4;
}

void AL_CocoonExecutor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (Task* parent = CocoonParent(task); parent != nullptr && parent->objectWork != nullptr)
        o->pos = parent->objectWork->pos;
    float& size = o->scale.x;
    float& fill = o->scale.y;
    float& change = o->scale.z;
    switch (o->action) {
        case 0:
            fill = kCocoonLeastFill;
            o->action = 1;
            [[fallthrough]];
        case 1:
            size += (1.0f - size) * kCocoonGrowth;
            if (size > 0.99f) {
                size = 1.0f;
                change = (1.0f - kCocoonLeastFill) / float(kLifeCocoonFill);
                o->action = 2;
            }
            break;
        case 2:
            fill += change;
            if (fill >= 1.0f) {
                fill = 1.0f;
                change = -(1.0f - kCocoonLeastFill) / float(kLifeCocoonFade);
                o->action = 3;
            }
            if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kCocoonSoundFill, 1, -5, 60);
            break;
        case 3: break;
        case 4:
            fill += change;
            if (fill < kCocoonLeastFill) {
                if (AL_AreaSteady()) PlaySoundEffectAt(&o->pos, kCocoonSoundOpen, SoundOwnerKey(task), 0, -5);
                fill = kCocoonLeastFill;
                o->action = 5;
            }
            break;
        default:
            size *= kCocoonShrink;
            if (size < 0.1f) task->exec = FreeTask;
            break;
    }
}

void AL_CocoonDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t model = o->character;
    VxObject* const* models = AL_CocoonModels();
    if (models == nullptr || model >= kCocoonModels) return;
    const float s = o->scale.x * 1.4f;
    const float fill = o->scale.y;
    SetStageLight(StageLightIndexes.objectIndex);
    if (vxPushMatrix() != 0) {
        const float savedAlpha = AL_DrawAlphaOffset;
        if (fill < 1.0f) AL_DrawAlphaOffset = fill - 1.0f;
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
        vxScale(mx, s, s, s);
        AL_DrawObjectTree(models[model]);
        AL_DrawAlphaOffset = savedAlpha;
        AL_ResetRenderState();
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

// The creature finds its cocoon among its children, so nothing is left
// pointing at a cocoon that has ended.
void AL_CocoonDestructor(Task*) {}

// ---- The form ----

int32_t AL_ChooseAdultForm(Task* task) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    const float a = d->axisA;
    const float b = d->axisB;
    int32_t base;
    if (a > -kEvolveAxisLimit && a < kEvolveAxisLimit && b > -kEvolveAxisLimit && b < kEvolveAxisLimit) {
        base = 5;
        if ((uint32_t(d->knowledge) & kEvolveAllAnimals) == kEvolveAllAnimals && d->attitude > kEvolveSpecialAttitude &&
            d->rebirthCount >= kEvolveSpecialRebirths)
            base = 20;
    } else if (a < b) {
        base = b > -a ? 11 : 14;
    } else {
        base = b > -a ? 17 : 8;
    }
    const float c = d->alignment;
    int32_t form = base;
    if (!(c > -kEvolveAlignmentLimit && c < kEvolveAlignmentLimit)) {
        GardenRecord* garden = AL_GetCurrentGarden();
        const uint32_t user = uint32_t(QTXControllerManager::GetInstance()->preferredSlot);
        if (c > 0.0f) {
            form = base + 1;
            if (garden != nullptr) {
                garden->flags |= kGardenFlagHeroOpen;
                if ((garden->flags & kGardenFlagDarkOpen) != 0) UnlockAchievement(kEvolveAchievement, int32_t(user));
            }
            PlayJingleThenBgm("pomu_g_born_h2.adx");
        } else {
            form = base + 2;
            if (garden != nullptr) {
                garden->flags |= kGardenFlagDarkOpen;
                if ((garden->flags & kGardenFlagHeroOpen) != 0) UnlockAchievement(kEvolveAchievement, int32_t(user));
            }
            PlayJingleThenBgm("pomu_g_born_d2.adx");
        }
    }
    d->evolution = 0.0f;
    d->axisA = 0.0f;
    d->axisB = 0.0f;
    d->kind = uint8_t(form);
    AL_RaiseGradeForKind(d, &d->genes);
    return form;
}

int32_t AL_CanBeReborn(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    return d->attitude > kRebirthAttitude && d->emotion.drives[kEvolveRebirthDrive] < kRebirthDriveLimit ? 1 : 0;
}

void AL_Rebirth(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    PomuData* d = work->data;
    d->rebirthCount = uint16_t(d->rebirthCount + 1);
    AL_RebirthData(d, &d->genes);
    ALW_Unregister(task);
    Task* egg = AL_CreateEgg(nullptr, d, 0, &work->object.pos, kEggReborn);
    // The record lives on in the egg: the egg frees it when the creature did.
    if (PomuWork* ew = PomuWorkOf(egg); ew != nullptr) {
        ew->dataOwnership = work->dataOwnership;
        work->dataOwnership = 0;
    }
    ++AL_GardenLifeCounts.reborn;
}

// ---- The behaviours ----

int32_t AL_BehaviorEvolve(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0: {
            AL_SetShapeOneMask(task);
            AL_MakeUnholdable(task);
            const int32_t entry = work->motion.index;
            if (entry == 0) EvolveBlend(work, 47, 15);
            else if (entry == 2) EvolveBlend(work, 42, 15);
            else if (entry == 3) EvolveBlend(work, 42, 35);
            else EvolveBlend(work, 62, 15);
            EvolveNextStep(b, 1);
            break;
        }
        case 1:
            if (EvolveWaited(b, kLifeToCocoon)) {
                AL_CreateCocoon(task, kCocoonEvolution);
                EvolveNextStep(b, 2);
            }
            break;
        case 2:
            if (EvolveWaited(b, kLifeCocoonFill)) {
                AL_ChooseAdultForm(task);
                AL_RebuildShape(work->data->kind, task);
                ++AL_GardenLifeCounts.evolved;
                EvolveNextStep(b, 3);
            }
            break;
        case 3:
            if (EvolveWaited(b, kLifeCocoonOpen)) {
                AL_OpenCocoon(task);
                EvolveJingleForForm(work->data->kind);
                EvolveNextStep(b, 4);
            }
            break;
        case 4:
            if (EvolveWaited(b, kLifeCocoonFade)) EvolveNextStep(b, 5);
            break;
        default:
            if (EvolveWaited(b, kLifeRelease)) {
                AL_ClearShapeOneMask(task);
                AL_MakeHoldable(task);
                return kBehaviorDone;
            }
            break;
    }
    return kBehaviorContinue;
}

int32_t AL_BehaviorLifeEnd(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return kBehaviorContinue;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0: {
            AL_SetShapeOneMask(task);
            AL_MakeUnholdable(task);
            AL_FaceSetEye(-1, 3, task);
            AL_FaceSetMouth(task, -1, 4);
            AL_SetEmotion(task, 5, 300);
            const int32_t entry = work->motion.index;
            if (entry == 0) EvolveBlend(work, 47, 15);
            else if (entry == 1) EvolveBlend(work, 62, 15);
            else if (entry == 2) EvolveBlend(work, 42, 15);
            else if (entry == 3) EvolveBlend(work, 62, 45);
            EvolveNextStep(b, 1);
            break;
        }
        case 1:
            if (EvolveWaited(b, kLifeToCocoon)) {
                AL_CreateCocoon(task, AL_CanBeReborn(task) != 0 ? kCocoonRebirth : kCocoonDeath);
                EvolveNextStep(b, 2);
            }
            break;
        case 2:
            if (EvolveWaited(b, kLifeCocoonFill)) {
                work->flags &= ~kEvolveHiddenFlags;
                if (AL_CanBeReborn(task) != 0) {
                    AL_Rebirth(task);
                    EvolveNextStep(b, 5);
                } else {
                    PlayJingleThenBgm("pomu_g_dead.adx");
                    EvolveNextStep(b, 3);
                }
            }
            break;
        case 3:
        case 5:
            if (EvolveWaited(b, kLifeCocoonOpen)) {
                AL_OpenCocoon(task);
                EvolveNextStep(b, uint16_t(b->mode + 1));
            }
            break;
        case 4:
            if (EvolveWaited(b, kLifeCocoonFade + 30)) {
                ++AL_GardenLifeCounts.died;
                AL_ErasePomu(task);
            }
            break;
        default:
            if (EvolveWaited(b, kLifeCocoonFade + 30)) task->exec = FreeTask;
            break;
    }
    return kBehaviorContinue;
}
