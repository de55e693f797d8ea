// The fire statue of stages 5, 6 and 7 and its flames: see fire_statue.h.
#include "src/stagecommon/fire_statue.h"

#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/plain_box.h"
#include "src/object/slot_value.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/static_model.h"

namespace {

constexpr int32_t kStatueCollisionClass = 4;
constexpr uint16_t kStatueHitFlag = 0x4;
constexpr int32_t kLidTilt = -4551;
constexpr float kNoWater = -100000.0f;
// The flame: its start size, growth and the drag and lift of its motion.
constexpr float kFlameGrowth = 0.22f;
constexpr float kFlameDrag = 0.96f;
constexpr float kFlameLift = 0.05f;
constexpr float kFlameAgeStep = 0.5f;
constexpr int32_t kFlameLevel = 3;
// The fire sound's priority, volume offset and frames.
constexpr int32_t kFireSoundPriority = 1, kFireSoundVolume = 10, kFireSoundFrames = 30;

// The body capsule and the mouth sphere; the mouth's strength is the stage's.
constexpr CollisionShape kStatueShapes[2] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 9.8f, 0.0f}, 5.0f, 10.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x20, kShapeVulnerable, {0.0f, 8.0f, -4.5f}, 3.0f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr CollisionShape kFlameShape = {
    0, kShapeSphere, 0x77, 0xE2, kShapeVulnerable, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};
// Where the flames leave the mouth, and their direction before the speed
// factor, in the statue's frame.
constexpr VxVector kMouthPoint = {0.0f, 9.0f, 6.0f};
constexpr VxVector kFlameDirection = {0.0f, 0.0f, 1.5f};

int32_t Degrees(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }

float WaterHeightAt(const VxVector* point) { return WaterHeightHook != nullptr ? WaterHeightHook(point) : kNoWater; }

// The phase length: the integer part of scale y plus 120, kept within the
// timer word (a scale out of range gives the bare 120).
uint16_t PhaseLength(const ObjectWork* o) {
    int64_t n = int64_t(crt::FloatToInt(o->scale.y));
    if (n == INT32_MIN) n = 0;
    n += kFireStatuePhaseBase;
    if (n < 0) n = 0;
    if (n > 0xFFFF) n = 0xFFFF;
    return uint16_t(n);
}

// Counts the phase timer down: true when it has run out (a timer already at 0
// runs out at once).
bool PhaseRunOut(ObjectWork* o) {
    if (o->spare == 0) return true;
    --o->spare;
    return o->spare == 0;
}

bool Hit(ObjectWork* o) {
    bool hit = (o->flags & kStatueHitFlag) != 0;
    o->flags = uint16_t(o->flags & ~kStatueHitFlag);
    if (o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0) hit = true;
    return hit;
}

void SpawnStatueFlame(Task* task, const FireStatueRules& rules) {
    const ObjectWork* o = task->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    VxVector mouth, direction;
    vxMatrixTransform(&m, &mouth, &kMouthPoint, 0);
    vxMatrixTransform(&m, &direction, &kFlameDirection, 1);
    const float speed = o->scale.x + 1.0f;
    direction.x = (crt::Rand01() - 0.5f) * 0.1f + speed * direction.x;
    direction.y = (crt::Rand01() - 0.5f) * 0.1f + speed * direction.y;
    direction.z = (crt::Rand01() - 0.5f) * 0.1f + speed * direction.z;
    const float size = crt::Rand01() * 0.8f + 2.2f;
    if (rules.watery != 0 && !(mouth.y > WaterHeightAt(&mouth) + 1.0f)) return;
    if (Task* flame = CreateStatueFlame(&mouth, &direction, size)) {
        if (rules.sortedFlames != 0) flame->sortedDisplay = &StatueFlameDisplay;
        else flame->display3 = &StatueFlameDisplay;
    }
}

void MouthFollowsLid(Task* task, const FireStatueWork* w) {
    const VxVector& c = kStatueShapes[1].centre;
    const VxVector at = {c.x, c.y, c.z + w->lidRaise};
    CollisionSetShapeCenter(task, 1, &at);
}

void StatueFlameMove(Task* task) {
    ObjectWork* o = task->objectWork;
    o->ang.z += o->ang.x;
    o->pos.x += o->scale.x;
    o->pos.y += o->scale.y;
    o->pos.z += o->scale.z;
    SetSlotFloat(task->velocityWork, SlotFloat(task->velocityWork) + kFlameGrowth);
    o->scale.x *= kFlameDrag;
    o->scale.z *= kFlameDrag;
    o->scale.y = o->scale.y * kFlameDrag + kFlameLift;
    SetSlotFloat(task->auxWork, SlotFloat(task->auxWork) + kFlameAgeStep);
}

void StatueFlameEnd(Task* task) {
    const ObjectWork* o = task->objectWork;
    const bool touched = o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0;
    if (SlotFloat(task->auxWork) >= kFireStatueFlameEndAge || touched) {
        FreeTask(task);
        return;
    }
    CollisionRegister(task);
}

// The statues of the three stages: lid lift and sinking, mouth strength,
// fire sound, time-stop hold, water test and the flames' display pass.
struct StatueInstance {
    int32_t stage;
    FireStatueRules rules;
};
constexpr StatueInstance kStatueInstances[] = {
    {5, {3.0f, 0.3f, 0x20, -1, 0, 0, 0}},
    {6, {3.5f, 0.11666667f, 0x24, 0x0003, 1, 0, 1}},
    {7, {3.0f, 0.3f, 0x20, 0x0004, 0, 1, 1}},
};

// ---- Stage data ----

constexpr const char* kDataNames[kFireStatueDataCount] = {"Model", "Texlist", "FireTexlist"};
constexpr int32_t kStatueFirstStage = 5, kStatueLastStage = 7;
bool modelSaid[kStatueLastStage - kStatueFirstStage + 1] = {};

bool ChunkInside(const VxObject* node) {
    return node != nullptr && node->model != nullptr && InsideDataModule(node->model, sizeof(VxChunkModel));
}

}  // namespace

const void* FireStatueDataOverride[kFireStatueDataCount] = {};

FireStatueRules FireStatueRulesOf(int32_t stage) {
    for (const StatueInstance& row : kStatueInstances)
        if (row.stage == stage) return row.rules;
    return kStatueInstances[0].rules;
}

const char* FireStatueDataName(FireStatueData data, int32_t stage) {
    if (stage < kStatueFirstStage || stage > kStatueLastStage || int(data) >= kFireStatueDataCount) return nullptr;
    static char names[kStatueLastStage - kStatueFirstStage + 1][kFireStatueDataCount][40];
    char* name = names[stage - kStatueFirstStage][int(data)];
    if (name[0] == 0) std::snprintf(name, 40, "korvaleStg%02dFireStatue%s", int(stage), kDataNames[int(data)]);
    return name;
}

VxObject* FireStatueModel() {
    if (const void* o = FireStatueDataOverride[int(FireStatueData::Model)])
        return static_cast<VxObject*>(const_cast<void*>(o));
    const char* name = FireStatueDataName(FireStatueData::Model, CurrentStage);
    if (name == nullptr) return nullptr;
    VxObject* body = FindStageModelNode(name);
    VxObject* lid = body != nullptr ? body->child.get() : nullptr;
    VxObject* flap = lid != nullptr ? lid->sibling.get() : nullptr;
    if (ChunkInside(body) && ChunkInside(lid) && ChunkInside(flap)) return body;
    SayOnce(modelSaid[CurrentStage - kStatueFirstStage],
            std::string("fire statue: ") + name + " is missing or lacks its lid and flap: a plain box stands in\n");
    return nullptr;
}

VxTexlist* FireStatueTexlist() {
    if (const void* o = FireStatueDataOverride[int(FireStatueData::Texlist)])
        return static_cast<VxTexlist*>(const_cast<void*>(o));
    const char* name = FireStatueDataName(FireStatueData::Texlist, CurrentStage);
    if (name == nullptr) return nullptr;
    return TakeStageTexlist("fire statue", name, "the statue draws with the current list");
}

VxTexlist* FireStatueFireTexlist() {
    if (const void* o = FireStatueDataOverride[int(FireStatueData::FireTexlist)])
        return static_cast<VxTexlist*>(const_cast<void*>(o));
    const char* name = FireStatueDataName(FireStatueData::FireTexlist, CurrentStage);
    if (name == nullptr) return nullptr;
    return TakeStageTexlist("fire statue", name, "the flames are not drawn", 1);
}

// ---- The statue ----

FireStatueWork* FireStatueWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<FireStatueWork*>(task->velocityWork) : nullptr;
}

uint16_t FireStatuePhaseTimer(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}

void FireStatueLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<FireStatueWork*>(SceneryAttachWork(task, sizeof(FireStatueWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &FireStatueExec;
    task->display = &FireStatueDisplay;
    task->destructor = &FireStatueDestructor;
    o->action = kFireStatueStart;
    CollisionShape shapes[2] = {kStatueShapes[0], kStatueShapes[1]};
    shapes[1].strength = FireStatueRulesOf(CurrentStage).mouthStrength;
    CollisionInit(task, shapes, 2, kStatueCollisionClass);
    o->character = 0;
    // The stage data, looked up once (a miss said once).
    task->spare[0] = reinterpret_cast<uintptr_t>(FireStatueModel());
    task->spare[1] = reinterpret_cast<uintptr_t>(FireStatueTexlist());
}

void FireStatueExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    FireStatueWork* w = FireStatueWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const FireStatueRules rules = FireStatueRulesOf(CurrentStage);
    if (rules.heldByTimeStop != 0 && TimeStopMask != 0) {
        // Held: only the collision stays in the pass.
        MouthFollowsLid(task, w);
        CollisionRegister(task);
        return;
    }

    // Put out by the placement or a hit; else the lid's hold-off and sinking.
    const bool hit = Hit(o);
    if ((o->ang.x & 1) != 0 || hit) {
        w->lidRaise = rules.lidRaise;
        o->action = kFireStatueResting;
        o->spare = PhaseLength(o);
        w->holdOff = kFireStatueHoldOff;
    } else if (w->holdOff > 0) {
        --w->holdOff;
    } else if (w->lidRaise > 0.0f) {
        // Under water (stage 7) the lid stays where it is.
        const bool dry = rules.watery == 0 || o->pos.y + 10.0f > WaterHeightAt(&o->pos) + 1.0f;
        if (dry) {
            w->lidRaise -= rules.lidSink;
            if (w->lidRaise <= 0.0f) {
                w->lidRaise = 0.0f;
                o->action = kFireStatueBurning;
                o->character = kFireStatueDelay;
                o->spare = PhaseLength(o);
            }
        }
    }

    MouthFollowsLid(task, w);
    CollisionRegister(task);

    if (o->action == kFireStatueBurning) {
        if (w->flap < kFireStatueFlapOpen) {
            w->flap += kFireStatueFlapOpening;
            if (w->flap > kFireStatueFlapOpen) w->flap = kFireStatueFlapOpen;
            return;
        }
        if (o->character > 0) {
            --o->character;
            return;
        }
        const uint32_t interval = uint32_t(o->ang.z & 0xFF) + 1;
        if (StageFrameCounter % interval == 0) SpawnStatueFlame(task, rules);
        if (rules.fireEffect >= 0)
            PlaySoundEffectTimedAt(uint32_t(reinterpret_cast<uintptr_t>(task)), &o->pos, rules.fireEffect,
                                   kFireSoundPriority, kFireSoundVolume, kFireSoundFrames);
        if (PhaseRunOut(o)) {
            o->action = kFireStatueResting;
            o->character = kFireStatueDelay;
            o->spare = PhaseLength(o);
        }
        return;
    }
    // Resting (or the start): the flap closes; closed and with the lid down,
    // the rest runs out.
    if (w->flap > 0) {
        w->flap -= kFireStatueFlapClosing;
        if (w->flap < 0) w->flap = 0;
        return;
    }
    if (w->lidRaise == 0.0f && PhaseRunOut(o)) {
        o->action = kFireStatueBurning;
        o->spare = PhaseLength(o);
    }
}

void FireStatueDisplay(Task* task) {
    const FireStatueWork* w = FireStatueWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (auto* list = reinterpret_cast<VxTexlist*>(task->spare[1])) vxSetTexlist(list);
    if (!SceneryPushYaw(o)) return;
    auto* body = reinterpret_cast<VxObject*>(task->spare[0]);
    if (body == nullptr) {
        DrawCarBox(5.0f, 10.0f, 5.0f, kFireStatuePlainColour, 0xFFFFFFFFu);
        vxPopMatrix();
        return;
    }
    VxMatrix* m = vxCurrentMatrix();
    vxDrawChunkModel(body->chunkModel());
    VxObject* lid = body->child.get();
    VxObject* flap = lid->sibling.get();
    if (vxPushMatrix() != 0) {
        VxMatrix* l = vxCurrentMatrix();
        vxTranslate(l, lid->pos[0], lid->pos[1], lid->pos[2]);
        vxRotateX(l, kLidTilt);
        vxTranslate(l, 0.0f, 0.0f, w->lidRaise);
        vxDrawChunkModel(lid->chunkModel());
        vxPopMatrix();
    }
    vxTranslate(m, flap->pos[0], flap->pos[1], flap->pos[2]);
    vxRotateX(m, w->flap);
    vxDrawChunkModel(flap->chunkModel());
    vxPopMatrix();
}

void FireStatueDestructor(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---- The flames ----

Task* CreateStatueFlame(const VxVector* mouth, const VxVector* direction, float size) {
    if (mouth == nullptr || direction == nullptr) return nullptr;
    const bool held = FireStatueRulesOf(CurrentStage).heldByTimeStop != 0;
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, kFlameLevel, held ? &JizooFireExecHeld : &JizooFireExec, "JizooFireExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    task->destructor = &PropDestructor;
    task->spare[0] = reinterpret_cast<uintptr_t>(FireStatueFireTexlist());
    SetSlotFloat(task->velocityWork, size);
    o->pos = *mouth;
    o->scale = *direction;
    o->ang.z = Degrees((crt::Rand01() - 0.5f) * 120.0f);
    o->ang.x = Degrees((crt::Rand01() - 0.5f) * 3.0f);
    o->ang.y = 0x4000 + Degrees((crt::Rand01() - 0.5f) * 10.0f);
    SetSlotFloat(task->auxWork, crt::Rand01() * 0.5f);
    uint32_t alpha = 160u + uint32_t(crt::FloatToInt(crt::Rand01() * 80.0f));
    if (alpha > 255u) alpha = 255u;
    // The port's colour words are ARGB: white with the alpha on top.
    SetSlotInt(task->userWork, int32_t((alpha << 24) | 0x00FFFFFFu));
    CollisionInit(task, &kFlameShape, 1, kStatueCollisionClass);
    return task;
}

void JizooFireExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    StatueFlameMove(task);
    StatueFlameEnd(task);
}

void JizooFireExecHeld(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (TimeStopMask == 0) StatueFlameMove(task);
    StatueFlameEnd(task);
}

float StatueFlameSize(const Task* task) { return task != nullptr ? SlotFloat(task->velocityWork) : 0.0f; }
float StatueFlameAge(const Task* task) { return task != nullptr ? SlotFloat(task->auxWork) : 0.0f; }
uint32_t StatueFlameColour(const Task* task) { return task != nullptr ? uint32_t(SlotInt(task->userWork)) : 0u; }

int32_t StatueFlameTexture(float age) { return crt::FloatToInt(age); }

void StatueFlameDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    auto* list = reinterpret_cast<VxTexlist*>(task->spare[0]);
    if (list == nullptr || list->count == 0) return;
    vxSetTexlist(list);
    int32_t index = StatueFlameTexture(StatueFlameAge(task));
    if (index < 0) index = 0;
    if (uint32_t(index) >= list->count) index = int32_t(list->count) - 1;
    const uint8_t fog = vxFogSettings.enable;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x84000000u;
    vxSetBlendFactors(4, 1, 1);
    const float size = StatueFlameSize(task);
    DrawTexlistBillboard(index, &o->pos, o->ang.z, size, size, StatueFlameColour(task), 0, 0.0f);
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxSetBlendFactors(4, 5, 1);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}
