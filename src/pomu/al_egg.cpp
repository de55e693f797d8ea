#include "src/pomu/al_egg.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

AL_LifeCounts AL_GardenLifeCounts = {};
const void* AL_EggModelOverride[kEggModelSlotCount] = {};

void AL_ResetLifeCounts() { AL_GardenLifeCounts = AL_LifeCounts{}; }

namespace {

constexpr const char* kEggSource = "..\\..\\src\\Pomu\\al_egg.c";
constexpr int32_t kEggCollisionClass = 5;
constexpr int32_t kEggKindergarten = 6;
constexpr int32_t kEggSmallArea = 12;
constexpr uint32_t kEggHighlightFlags = 0x2400;
constexpr uint8_t kEggTouchKind = 150;
constexpr float kEggWobbleFrames = 16.0f;
constexpr float kEggMotionStep = 0.16f;
constexpr int32_t kEggHatSaveEntries = 24;
constexpr int32_t kEggShellHatBase = 16;
// The genes nudged by the manner of hatching (personality pairs 1 and 2).
constexpr int32_t kEggNudgeGenes[4] = {118, 119, 120, 121};
constexpr int32_t kEggSoundCreak = 4111;
constexpr int32_t kEggSoundCrack = 4112;
constexpr int32_t kEggSoundBreak = 4113;
constexpr int32_t kEggBornMotionA = 206;
constexpr int32_t kEggBornMotionB = 205;

const CollisionShape kEggShapes[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x06, 0x0C, 0, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x0C, kShapeDisabled, {0.0f, 2.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
};

// The egg keeps a few values of its own in the creature-layout work: the
// wobbles left, the colour the shell is drawn in, and the heading carried
// relative to the player.
struct EggSpare {
    uint8_t wobbles;
    uint8_t colour;
    uint8_t pad[2];
    int32_t carriedYaw;
};
static_assert(sizeof(EggSpare) <= sizeof(PomuWork::behaviorFields), "the egg's own values fit");
EggSpare& EggSpareOf(PomuWork* work) { return *reinterpret_cast<EggSpare*>(work->behaviorFields); }

float EggRandom() { return float(crt::rand()) / 32768.0f; }

// ---- The models ----

const char* const* EggModelNames() {
    static const char* names[kEggModelSlotCount] = {
        GardenEggDataName(GardenEggData::Egg),    GardenEggDataName(GardenEggData::Hatching),
        GardenEggDataName(GardenEggData::Broken), GardenEggDataName(GardenEggData::Wobble),
        GardenEggDataName(GardenEggData::HatchA), GardenEggDataName(GardenEggData::HatchB),
    };
    return names;
}

StageDataFinds& EggFinds() {
    static StageDataFinds finds("", "the garden eggs", EggModelNames(), kEggModelSlotCount, AL_EggModelOverride);
    return finds;
}

// The plain built-in shape in the egg's place, raised to its middle.
void EggDrawPlain() {
    static PlainSquareModel shape(1.5f);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 1.5f, 0.0f);
    vxResetChunkDrawState();
    vxDrawChunkModel(&shape.model);
    vxPopMatrix();
}

VxMotion* EggMotion(int32_t slot) {
    return static_cast<VxMotion*>(EggFinds().Record(slot, uint32_t(sizeof(VxMotion))));
}

// ---- Shapes and the common steps ----

void EggSetShape(Task* task, int32_t n, bool on) {
    ObjectWork* o = task->objectWork;
    if (o->collision == nullptr || o->collision->shapes == nullptr || n >= o->collision->shapeCount) return;
    CollisionShape& s = o->collision->shapes[n];
    if (on) s.flags &= ~kShapeDisabled;
    else s.flags |= kShapeDisabled;
}

void EggSetShapes(Task* task, bool s0, bool s1, bool s2) {
    EggSetShape(task, 0, s0);
    EggSetShape(task, 1, s1);
    EggSetShape(task, 2, s2);
}

bool EggCarried(const Task* task) { return (task->objectWork->flags & kAlCarried) != 0; }

int32_t EggPlayerYaw() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->ang.y : 0; }

uint16_t& EggFrames(Task* task) { return task->objectWork->spare; }

bool EggSoundsAllowed() { return AL_AreaSteady(); }

// Moves the egg: its integration, the remembered position and the objects'
// ground step.
void EggMoveStep(Task* task) {
    MoveIntegrate(task);
    AL_RememberPosition(task);
    AL_ObjectGroundStep(task);
}

void EggNudgeGenes(PomuData* data, int32_t upFirstPair) {
    if (data == nullptr) return;
    uint8_t* genes = reinterpret_cast<uint8_t*>(&data->genes);
    for (int32_t i = 0; i < 4; ++i) {
        uint8_t& g = genes[kEggNudgeGenes[i]];
        const bool up = (i < 2) == (upFirstPair != 0);
        if (up && g < 4) ++g;
        else if (!up && g > 0) --g;
    }
}

// The shell flies off as a wearable egg-shell hat of the record's colour.
void EggThrowShell(Task* task, const VxVector* extraVelocity) {
    PomuWork* work = PomuWorkOf(task);
    ObjectWork* o = task->objectWork;
    const VxVector pos = {o->pos.x, o->pos.y + 1.5f, o->pos.z};
    const int32_t r = crt::FloatToInt(EggRandom() * 65536.0f);
    VxVector velocity = {0.15f * vxSin(r), 1.0f, 0.15f * vxCos(r)};
    if (extraVelocity != nullptr) {
        velocity.x += extraVelocity->x;
        velocity.y += extraVelocity->y;
        velocity.z += extraVelocity->z;
    }
    GardenItemEntry* entry = nullptr;
    GardenRecord* garden = AL_GetCurrentGarden();
    for (int32_t i = 0; i < kEggHatSaveEntries && garden != nullptr; ++i)
        if (garden->hats[i].kind == -1) {
            entry = &garden->hats[i];
            break;
        }
    const int32_t yaw = crt::FloatToInt(EggRandom() * 65536.0f);
    ALO_CreateObakeHead(int32_t(EggSpareOf(work).colour) + kEggShellHatBase, &pos, yaw, &velocity, entry);
}

// The record becomes a child creature in the egg's place; the egg stays as
// an empty shell without a record.
Task* EggHatch(Task* task, PomuBehaviorFn born) {
    PomuWork* work = PomuWorkOf(task);
    ALW_Unregister(task);
    PomuData* data = work->data;
    if (data == nullptr) return nullptr;
    data->kind = kPomuKindChild;
    data->birthMark = 0xFF;
    Task* child = CreatePomu(data, 0, nullptr, &work->object.pos, work->object.ang.y);
    if (child == nullptr) return nullptr;
    // The creature keeps the record from now on, and frees it when the egg
    // owned it.
    if (PomuWork* cw = PomuWorkOf(child)) cw->dataOwnership = work->dataOwnership;
    work->dataOwnership = 0;
    work->data = nullptr;
    if (born != nullptr) AL_SetBehavior(child, born, -1);
    ++AL_GardenLifeCounts.hatched;
    return child;
}

void EggEnter(Task* task, uint8_t state) {
    PomuWork* work = PomuWorkOf(task);
    ObjectWork* o = task->objectWork;
    AL_EggRecord* rec = AL_EggRecordOf(task);
    MoveWork* m = GetMoveWork(task);
    o->action = state;
    o->nextAction = 1;
    AL_Say("garden: egg state %d at frame %u at (%.1f, %.1f, %.1f)\n", int(state), unsigned(GlobalFrameCounter),
           double(o->pos.x), double(o->pos.y), double(o->pos.z));
    switch (state) {
        case kEggRest:
            EggSetShapes(task, true, true, false);
            EggFrames(task) = uint16_t(60 + crt::FloatToInt(EggRandom() * 120.0f));
            break;
        case kEggRolling:
            EggSetShapes(task, true, true, false);
            EggFrames(task) = 0;
            break;
        case kEggCarried:
            EggSetShape(task, 0, false);
            EggSetShape(task, 1, false);
            EggSpareOf(work).carriedYaw = EggPlayerYaw() + o->ang.y;
            break;
        case kEggAboutToHatch:
            EggSetShapes(task, false, false, true);
            o->flags &= uint16_t(~kAlHoldable);
            EggSpareOf(work).wobbles = EggRandom() < 0.6f ? 2 : 3;
            EggFrames(task) = 0;
            break;
        case kEggHatchA:
        case kEggHatchB:
            EggSetShapes(task, false, false, false);
            EggHatch(task, state == kEggHatchA ? AL_BehaviorBornA : AL_BehaviorBornB);
            rec->motionFrame = 0.0f;
            break;
        case kEggBroken: {
            EggSetShapes(task, false, false, false);
            EggNudgeGenes(work->data, 0);
            const VxVector velocity = m != nullptr ? m->velocity : VxVector{0.0f, 0.0f, 0.0f};
            if (Task* child = EggHatch(task, nullptr))
                if (MoveWork* cm = GetMoveWork(child)) cm->velocity = {velocity.x, velocity.y + 1.0f, velocity.z};
            EggThrowShell(task, &velocity);
            if (EggSoundsAllowed()) PlaySoundEffectAt(&o->pos, kEggSoundBreak, SoundOwnerKey(task), 0, 0);
            if (m != nullptr) m->velocity.y += 0.7f;
            break;
        }
        default: EggSetShapes(task, false, false, false); break;
    }
}

// The shake count while carried: each start and each stop of a shake counts.
void EggCountShakes(AL_EggRecord* rec, const MoveWork* m) {
    if (m == nullptr) return;
    const VxVector& a = m->acceleration;
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (l < 0.1f && rec->shakePhase == 1) {
        if (rec->shakesLeft > 0) --rec->shakesLeft;
        rec->shakePhase = 0;
    } else if (l > 0.2f && rec->shakePhase == 0) {
        if (rec->shakesLeft > 0) --rec->shakesLeft;
        rec->shakePhase = 1;
    } else {
        return;
    }
    AL_Say("garden: egg shaken, %d left at frame %u\n", int(rec->shakesLeft), unsigned(GlobalFrameCounter));
}

void EggStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    ObjectWork* o = task->objectWork;
    AL_EggRecord* rec = AL_EggRecordOf(task);
    MoveWork* m = GetMoveWork(task);
    if (o->nextAction == 0) EggEnter(task, o->action);
    switch (o->action) {
        case kEggRest: {
            if (EggCarried(task)) {
                EggEnter(task, kEggCarried);
                return;
            }
            if (rec->shakesLeft == 0) {
                if (EggFrames(task) == 0) {
                    EggNudgeGenes(work->data, 1);
                    EggEnter(task, kEggAboutToHatch);
                    return;
                }
                --EggFrames(task);
            }
            if (rec->hatchTimer-- < 0) {
                EggEnter(task, kEggAboutToHatch);
                return;
            }
            if (o->collision != nullptr && (o->collision->flags & kCollisionPushed) != 0) EggEnter(task, kEggRolling);
            break;
        }
        case kEggRolling: {
            if (m == nullptr) break;
            AL_ApplyWater(task, 2.5f);
            if ((work->flags & kPomuFlagMove) != 0) MoveIntegrate(task);
            AL_RememberPosition(task);
            const VxVector v = m->velocity;
            AL_ObjectGroundStep(task);
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if ((m->flags & kMoveTouchWall) != 0 && speed > kEggBreakSpeed) {
                EggEnter(task, kEggBroken);
                break;
            }
            if ((o->flags & kObjectOnGround) != 0) {
                const VxVector& w = m->velocity;
                if (std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z) < 0.05f) {
                    if (EggFrames(task) > 30) {
                        m->velocity = {0.0f, 0.0f, 0.0f};
                        m->acceleration = {0.0f, 0.0f, 0.0f};
                        EggEnter(task, kEggRest);
                        break;
                    }
                    ++EggFrames(task);
                } else {
                    EggFrames(task) = 0;
                }
            }
            if (EggCarried(task)) EggEnter(task, kEggCarried);
            break;
        }
        case kEggCarried:
            EggCountShakes(rec, m);
            o->ang.y = EggSpareOf(work).carriedYaw - EggPlayerYaw();
            if (!EggCarried(task)) {
                if (m != nullptr) {
                    m->velocity.x *= 0.7f;
                    m->velocity.z *= 0.7f;
                    m->acceleration = {0.0f, 0.0f, 0.0f};
                }
                AL_RememberPosition(task);
                EggEnter(task, kEggRolling);
            }
            break;
        case kEggAboutToHatch: {
            rec->motionFrame += kEggMotionStep;
            bool done = false;
            if (rec->motionFrame >= kEggWobbleFrames) {
                rec->motionFrame -= kEggWobbleFrames;
                EggSpare& spare = EggSpareOf(work);
                if (spare.wobbles > 0) --spare.wobbles;
                if (spare.wobbles == 0) {
                    if (EggSoundsAllowed()) PlaySoundEffectAt(&o->pos, kEggSoundCrack, SoundOwnerKey(task), 0, 0);
                    EggEnter(task, EggRandom() < 0.5f ? kEggHatchA : kEggHatchB);
                    done = true;
                }
            }
            if (done) break;
            if (++EggFrames(task) % 30 == 0 && EggRandom() < 0.5f && EggSoundsAllowed())
                PlaySoundEffectAt(&o->pos, kEggSoundCreak, SoundOwnerKey(task), 0, 0);
            if (m != nullptr) EggMoveStep(task);
            break;
        }
        case kEggHatchA:
        case kEggHatchB:
            rec->motionFrame += kEggMotionStep;
            if (rec->motionFrame > 15.0f) {
                EggThrowShell(task, nullptr);
                EggEnter(task, kEggEmptyShell);
            }
            break;
        case kEggBroken:
            if (m == nullptr) break;
            EggMoveStep(task);
            if ((o->flags & kObjectOnGround) != 0) {
                const VxVector& v = m->velocity;
                if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.3f) EggEnter(task, kEggEmptyShell);
            }
            break;
        default: break;
    }
}

// The born behaviours: the motion blends to the hatching entry, and the
// behaviour is done once that motion has ended.
int32_t EggBorn(Task* task, int32_t entry) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        b->mode = 1;
        if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, entry, 15);
        return kBehaviorContinue;
    }
    return (work->motion.flags & 1u) != 0 ? kBehaviorDone : kBehaviorContinue;
}

// The egg's destructor: its registry entry, and the record when the egg
// owns it (a fresh or copied record that never hatched).
void EggDestroy(Task* task) {
    ALO_CommonDestructor(task);
    PomuWork* work = PomuWorkOf(task);
    if (work != nullptr && work->dataOwnership != 0 && work->data != nullptr) {
        FreeTagged(work->data, kEggSource, __LINE__);
        work->data = nullptr;
        work->dataOwnership = 0;
    }
}

}  // namespace

// ---- Creation ----

Task* AL_CreateEgg(const PomuGenes* genes, PomuData* data, int32_t copy, const VxVector* position, int32_t kind) {
    Task* task = CreateTask(2, AL_EggExecutor, "EGG");
    if (task == nullptr) return nullptr;
    auto* work = static_cast<PomuWork*>(CallocTagged(1, uint32_t(kPomuWorkSize), kEggSource, __LINE__));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = &work->object;
    ObjectWork* o = &work->object;
    CollisionInit(task, kEggShapes, 3, kEggCollisionClass);
    MoveWork* m = CreateMoveWork(task);
    if (position != nullptr) o->pos = *position;
    o->ang.y = crt::FloatToInt(EggRandom() * 65536.0f);
    if (m != nullptr) {
        m->gravity = -0.07f;
        m->ownerValueA = 1.5f;
        m->floorBounce = 0.7f;
        m->groundFriction = 0.85f;
        AL_MoveCarryAngle(m) = AL_HoldTiltForPlayer(7.0f);
        AL_RememberPosition(task);
        SetObjectContactKind(o, 10);
    }
    task->destructor = EggDestroy;
    task->display = AL_EggDisplay;
    o->action = kEggRest;
    o->nextAction = 0;
    ALW_Register(kAlwEgg, task, 0, copy == 0 ? data : nullptr);

    auto* rec = static_cast<AL_EggRecord*>(CallocTagged(1, sizeof(AL_EggRecord), kEggSource, __LINE__));
    if (rec == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(rec);
    rec->eggKind = kind;
    rec->shakesLeft = kEggShakes;
    rec->hatchTimer = (100 + crt::FloatToInt(EggRandom() * 90.0f)) * 60;
    rec->appearScale = 1.0f;
    rec->squash = 1.0f;
    switch (kind) {
        case kEggLaid:
            rec->appearScale = 0.1f;
            rec->squash = 0.2f;
            break;
        case kEggReborn: rec->registerDelay = kEggRebornDelay; break;
        case kEggDelivered: rec->registerDelay = kEggDeliveredDelay; break;
        default: break;
    }

    if (data != nullptr && copy != 0) {
        work->data = static_cast<PomuData*>(AllocTagged(sizeof(PomuData), kEggSource, __LINE__));
        if (work->data != nullptr) std::memcpy(work->data, data, sizeof(PomuData));
        work->dataOwnership = copy;
    } else if (data != nullptr) {
        work->data = data;
        work->dataOwnership = 0;
    } else {
        work->data = static_cast<PomuData*>(CallocTagged(1, sizeof(PomuData), kEggSource, __LINE__));
        if (work->data != nullptr) AL_GeneCreateRandom(&work->data->genes);
        work->dataOwnership = 1;
    }
    PomuData* d = work->data;
    if (d == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    if (genes != nullptr) std::memcpy(&d->genes, genes, sizeof(PomuGenes));
    const int32_t area = AL_CurrentArea;
    if (d->genes.applied == 0) {
        d->garden = uint8_t(area);
        std::memset(d->memory, 0xFF, sizeof d->memory);
        AL_InitDataFromGenes(&d->genes, d);
    }
    d->kind = kPomuKindEgg;
    if (area >= 1 && area <= 3) d->garden = uint8_t(area);
    if (area == kEggKindergarten) work->flags &= ~kPomuFlagMove;
    else work->flags |= kPomuFlagMove;
    EggSpareOf(work).colour = d->colourCode;
    return task;
}

AL_EggRecord* AL_EggRecordOf(Task* task) {
    if (task == nullptr || task->exec != AL_EggExecutor || task->userWork == nullptr) return nullptr;
    return reinterpret_cast<AL_EggRecord*>(task->userWork);
}

// ---- The exec ----

void AL_EggExecutor(Task* task) {
    AL_EggRecord* rec = AL_EggRecordOf(task);
    if (rec == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (AL_CurrentArea == kEggKindergarten) {
        AL_RegisterShade(&o->pos, 0.3f);
        return;
    }
    EggStep(task);
    if (rec->appearScale < 1.0f) rec->appearScale += 0.06f;
    rec->squashSpeed = (1.0f - rec->squash) * 0.15f + rec->squashSpeed;
    rec->squash += rec->squashSpeed;
    rec->squashSpeed *= 0.9f;
    if (rec->registerDelay > 0) --rec->registerDelay;
    else if (rec->appearScale > 0.8f) CollisionRegister(task);
    AL_RegisterShade(&o->pos, 0.3f);
}

// ---- The display ----

void AL_EggDisplay(Task* task) {
    AL_EggRecord* rec = AL_EggRecordOf(task);
    PomuWork* work = PomuWorkOf(task);
    if (rec == nullptr || work == nullptr) return;
    if (AL_IsOnScreen(task, 3.5f, 3.5f, 3.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    float sxz = rec->squash * rec->appearScale;
    float sy = (2.0f - rec->squash) * rec->appearScale;
    if (AL_CurrentArea == kEggSmallArea) {
        sxz *= 0.68f;
        sy *= 0.68f;
    }
    SetStageLight(StageLightIndexes.objectIndex);
    if (vxPushMatrix() == 0) {
        SetStageLight(StageLightIndexes.defaultIndex);
        return;
    }
    const uint32_t savedFlags = VxDrawFlags;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
    if (EggCarried(task)) vxTranslate(mx, 0.0f, -2.2f, 0.0f);
    if (AL_FindTouchingTask(task, 1, kEggTouchKind) != nullptr) VxDrawFlags |= kEggHighlightFlags;
    if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
    vxScale(mx, sxz, sy, sxz);
    const int32_t colour = EggSpareOf(work).colour;
    StageDataFinds& finds = EggFinds();
    // The model and motion of the state; a missing model is said once by the
    // finds and drawn as the plain built-in shape.
    int32_t model = kEggModelPlain;
    VxMotion* motion = nullptr;
    switch (o->action) {
        case kEggAboutToHatch: motion = EggMotion(kEggMotionWobble); break;
        case kEggHatchA:
            model = kEggModelHatching;
            motion = EggMotion(kEggMotionHatchA);
            break;
        case kEggHatchB:
            model = kEggModelHatching;
            motion = EggMotion(kEggMotionHatchB);
            break;
        case kEggBroken:
        case kEggEmptyShell: model = kEggModelBroken; break;
        default: break;
    }
    if (VxObject* node = finds.Node(model)) {
        if (motion != nullptr) AL_DrawMotionWithColour(colour, node, motion, rec->motionFrame);
        else AL_DrawObjectWithColour(colour, node);
    } else {
        EggDrawPlain();
    }
    VxDrawFlags = savedFlags;
    vxPopMatrix();
    SetStageLight(StageLightIndexes.defaultIndex);
}

// ---- The born behaviours ----

int32_t AL_BehaviorBornA(Task* task) { return EggBorn(task, kEggBornMotionA); }
int32_t AL_BehaviorBornB(Task* task) { return EggBorn(task, kEggBornMotionB); }
