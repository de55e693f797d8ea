#include "src/stagecommon/chamber_sandglass.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_draws.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/o_treasure.h"

SandglassRegistry Stage25Sandglasses = {nullptr, 0};
SandglassRegistry Stage28Sandglasses = {nullptr, 0};

namespace {

constexpr const char* kSandglassSource = "..\\..\\src\\stagecommon\\chamber_sandglass";

// The player a task belongs to and whether its character and action match.
int32_t PlayerInActions(const Task* task, int32_t character, uint8_t first, uint8_t last) {
    const int32_t player = GetPlayerNumberOfTask(task);
    if (player < 0 || player >= kPlayerSlotCount) return 0;
    const PlayerWork* work = PlayerWorks[player];
    const ObjectWork* object = PlayerObjectWorks[player];
    if (work == nullptr || object == nullptr) return 0;
    if (character == 4 ? (work->characterId != 4 && work->characterId != 5) : work->characterId != character) return 0;
    return object->action >= first && object->action <= last ? 1 : 0;
}

// Stage 25's collision shapes of the two children (class 4, not turned with
// the object).
const CollisionShape kBodyShape = {0,
                                   kShapeCylinder,
                                   0x77,
                                   0x0C,
                                   0xA000,
                                   {0.0f, kSandglassBodyCentreY, 0.0f},
                                   kSandglassBodyRadius,
                                   kSandglassBodyHeight,
                                   0.0f,
                                   0,
                                   0,
                                   0};
const CollisionShape kCapShape = {0,
                                  kShapeCylinder,
                                  0x70,
                                  0xE0,
                                  0x8000,
                                  {0.0f, kSandglassCapCentreY, 0.0f},
                                  kSandglassCapRadius,
                                  kSandglassCapHeight,
                                  0.0f,
                                  0,
                                  0,
                                  0};
constexpr int32_t kSandglassClass = 4;

// The plain shapes a missing model is drawn as (ARGB).
constexpr uint32_t kPlainFrameColour = 0xFF8A6A3Au;
constexpr uint32_t kPlainSandColour = 0xFFE8C870u;

using Item = ChamberObjData;

// The sandglass's stage data: its stage's finds.
ChamberFinds FindsOf(const Task* task) { return ChamberFinds(SandglassRulesOf(task).finds()); }

VxChunkModel* ChunkOf(ChamberFinds items, Item item) {
    VxObject* node = items.ChunkNode(item);
    return node != nullptr ? static_cast<VxChunkModel*>(static_cast<void*>(node->model)) : nullptr;
}

// A shape motion with its model tree; the frame count is that of the motion.
struct SandShape {
    VxObject* tree;
    const VxShapeMotion* motion;
    float frames;
};
SandShape ShapeOf(ChamberFinds items, Item tree, Item motion) {
    SandShape s{items.Node(tree), static_cast<const VxShapeMotion*>(items.Record(motion, sizeof(VxShapeMotion))), 0.0f};
    if (s.motion != nullptr && s.motion->frameCount > 0) s.frames = float(s.motion->frameCount);
    else s.motion = nullptr;
    return s;
}

// Morphed vertices go the CPU path: the transformed copy is not kept.
int DrawMorphedPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

void DrawShapeAt(const SandShape& s, float frame) {
    if (s.tree == nullptr) return;
    vxDrawShapeMotion(nullptr, s.motion, s.tree, frame, &DrawMorphedPart, 0);
}

uint8_t StateOf(const Task* task) { return task->objectWork->action; }

void SetTumble(SandglassMotion* m, int32_t speed) {
    m->tumbleSpeed = speed;
    m->afterTumble[0] = m->afterTumble[1] = 0;
}

// The transform: at (x, y + 10 + lift, z), turned about Y by twist + angle
// Y, about X by angle X, about Y by -twist.
void BuildTransform(const ObjectWork* o, const SandglassWork* w) {
    if (w->matrix == nullptr) return;
    VxMatrix* m = w->matrix;
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y + 10.0f + w->lift, o->pos.z);
    vxRotateY(m, w->twist + o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, -w->twist);
}

// Flip and throw: up and down (and along, thrown) under gravity, tumbling
// about X, until it falls back to its rest height.
void FallStep(Task* task, SandglassWork* w, bool thrown) {
    ObjectWork* o = task->objectWork;
    SandglassMotion* v = GetSandglassMotion(task);
    if (v == nullptr) return;
    v->velocity.y = (v->velocity.y - 0.08f) * 0.997f;
    SetTumble(v, crt::FloatToInt(float(v->tumbleSpeed) * 0.95f));
    o->pos.y += v->velocity.y;
    if (thrown) {
        v->velocity.x *= 0.997f;
        v->velocity.z *= 0.997f;
        o->pos.x += v->velocity.x;
        o->pos.z += v->velocity.z;
    }
    o->ang.x += v->tumbleSpeed;
    if (o->ang.x < -0x8000) {
        o->ang.x = 0;
        SetTumble(v, 0);
    }
    if (o->pos.y < w->restHeight) {
        o->pos.y = w->restHeight;
        v->velocity.y = 0.0f;
        o->ang.x = 0;
        o->ang.y = 0;
        w->twist = 0;
        w->count = 0;
        w->bottomBob = -0.285f;
        w->requestedState = kSandglassRun;
        char line[64];
        std::snprintf(line, sizeof line, "SANDGLASS: running, key %d\n", int(SandglassKey(task)));
        win::OutputDebugString(line);
        if (thrown) {
            v->velocity.x = v->velocity.z = 0.0f;
            if (SandglassRulesOf(task).thrownLandResetsTick) w->tickCountdown = 0;
        }
    }
}

void RunStep(Task* task, SandglassWork* w) {
    const SandglassStageRules& rules = SandglassRulesOf(task);
    if (--w->tickCountdown <= 0) {
        if (rules.everyRunningTicks) {
            PlaySoundEffect(kSandglassTickEffect, SoundOwnerKey(task), 0, 0);
            SetSoundEffectVolume(100, -1, SoundOwnerKey(task));
        } else if (rules.registry != nullptr && FindSandglassForKey(SandglassKey(task), *rules.registry) == task) {
            PlaySoundEffect(kSandglassTickEffect, 0, 0, 100);
        }
        SandglassTickPeriod(task);
    }
    w->topBob = -2.0f;
    w->count += 1;
    if (!(SandglassRunTime(task) > float(w->count))) {
        w->requestedState = kSandglassRest;
        w->fillSpeed = 0.2f;
        w->topBob = w->bottomBob = 0.57f;
    }
}

// The springs of the two sand surfaces and the fill, stepped by the cap.
void StepSprings(SandglassWork* w) {
    w->topBob += w->topBobSpeed;
    w->topBobSpeed = 0.82f * w->topBobSpeed - 0.63f * w->topBob;
    w->bottomBob += w->bottomBobSpeed;
    w->bottomBobSpeed = 0.82f * w->bottomBobSpeed - 0.63f * w->bottomBob;
    w->fill += w->fillSpeed;
    if (w->fill < 0.0f) {
        w->fill = 0.0f;
        w->fillSpeed = 0.0f;
    }
    if (w->fill > 1.0f) {
        w->fill = 1.0f;
        w->fillSpeed = 0.0f;
    }
}

void CopyParentPlace(Task* child, const Task* parent) {
    child->objectWork->pos = parent->objectWork->pos;
    child->objectWork->ang = parent->objectWork->ang;
}

bool ChildReady(Task* child, Task** parent, SandglassWork** work) {
    if (child == nullptr || child->objectWork == nullptr) return false;
    *parent = child->parent;
    if (*parent == nullptr || (*parent)->objectWork == nullptr) return false;
    *work = GetSandglassWork(*parent);
    return *work != nullptr;
}

void SandglassCapExec(Task* cap) {
    Task* parent = nullptr;
    SandglassWork* w = nullptr;
    if (!ChildReady(cap, &parent, &w)) return;
    ObjectWork* o = cap->objectWork;
    CopyParentPlace(cap, parent);
    StepSprings(w);
    CollisionRecord* record = o->collision;
    if (w->madeByCode != 0 || StateOf(parent) != kSandglassRest) {
        o->pos.y -= 10.0f;
        if (record != nullptr) record->flags = uint16_t(record->flags & ~kCollisionNearList);
        CollisionRegister(cap);
        return;
    }
    if (record == nullptr) return;
    record->flags = uint16_t(record->flags | kCollisionNearList);
    if ((record->flags & kCollisionTouched) != 0) {
        record->flags = uint16_t(record->flags & ~kCollisionTouched);
        PlaySandglassHitSound(parent);
        w->requestedState = kSandglassFlip;
        if (SandglassMotion* v = GetSandglassMotion(parent)) {
            v->velocity.y = kSandglassFlipSpeed;
            SetTumble(v, kSandglassTumble);
        }
        const Task* toucher = nullptr;
        for (int32_t i = 0; i < record->hitCount && i < kCollisionHits && toucher == nullptr; ++i)
            toucher = record->hits[i].partner;
        const int32_t players = SandglassRulesOf(parent).launchPlayer0Only ? 1 : 2;
        for (int32_t p = 0; p < players; ++p) {
            if (toucher == nullptr || toucher != PlayerTasks[p]) continue;
            PlaySoundEffect(kSandglassLaunchEffect, 0, 0, 0);
            LaunchPlayer(p, 0.0f, kSandglassFlipSpeed, 0.0f);
            Vibrate(p, 15, 0, 4);
        }
        w->topBob = -0.57f;
        w->bottomBob = 0.57f;
        w->fillSpeed = -0.1f;
    }
    CollisionRegister(cap);
}

void SandglassBodyExec(Task* body) {
    Task* parent = nullptr;
    SandglassWork* w = nullptr;
    if (!ChildReady(body, &parent, &w)) return;
    ObjectWork* o = body->objectWork;
    CopyParentPlace(body, parent);
    o->pos.y += w->lift;
    const SandglassStageRules& rules = SandglassRulesOf(parent);
    const CollisionRecord* record = o->collision;
    if (w->madeByCode == 0 && StateOf(parent) == kSandglassRest && record != nullptr &&
        (record->flags & kCollisionTouched) != 0) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(body);
        if (hit != nullptr && hit->partner != nullptr && rules.knockTest != nullptr &&
            rules.knockTest(hit->partner) != 0) {
            const int32_t player = GetPlayerNumberOfTask(hit->partner);
            if (rules.stopTest != nullptr && rules.stopTest(hit->partner) != 0) {
                RequestPlayerAction(player, 15, 0);
                SetPlayerVelocity(player, 0.0f, 0.0f, 0.0f);
                if (player >= 0 && player < kPlayerSlotCount && PlayerVelocityWorks[player] != nullptr)
                    PlayerVelocityOf(PlayerVelocityWorks[player])->push = {0.0f, 0.0f, 0.0f};
            }
            PlaySandglassHitSound(parent);
            w->requestedState = kSandglassFlip;
            ObjectWork* po = parent->objectWork;
            int32_t toward = 0;
            if (player >= 0 && player < kPlayerSlotCount && PlayerObjectWorks[player] != nullptr) {
                const VxVector& at = PlayerObjectWorks[player]->pos;
                toward = Atan2Angle(at.x - po->pos.x, at.z - po->pos.z);
            }
            // Away from the player: the yaw to it turned half round.
            w->twist = int16_t(uint16_t(uint32_t(toward + 0x8000 - po->ang.y)));
            if (SandglassMotion* v = GetSandglassMotion(parent)) {
                v->velocity.x = vxSin(w->twist + po->ang.y) * 0.5f;
                v->velocity.z = vxCos(w->twist + po->ang.y) * 0.5f;
                SetTumble(v, kSandglassTumble);
                v->velocity.y = 1.5f;
            }
            w->fillSpeed = -0.1f;
        }
    }
    if (w->madeByCode == 0) CollisionRegister(body);
}

// The children's first execs: the shape, then the exec.
void SandglassCapStart(Task* cap) {
    if (cap == nullptr || cap->objectWork == nullptr) return;
    CollisionInit(cap, &kCapShape, 1, kSandglassClass);
    cap->exec = &SandglassCapExec;
}
void SandglassBodyStart(Task* body) {
    if (body == nullptr || body->objectWork == nullptr) return;
    CollisionInit(body, &kBodyShape, 1, kSandglassClass);
    body->exec = &SandglassBodyExec;
}

void LoadSandglassFor(Task* task, const SandglassStageRules* rules) {
    if (task == nullptr || task->objectWork == nullptr || rules == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = reinterpret_cast<uintptr_t>(rules);
    if (task->velocityWork == nullptr) {
        task->velocityWork = AllocVelocityWork();
        if (task->velocityWork == nullptr) return;  // tried again next frame
    }
    SandglassWork* w = SetupSandglassWork(task);
    if (w == nullptr) return;  // tried again next frame
    task->exec = &ObjectSandglassExec;
    task->display = &ObjectSandglassDisplay;
    task->display3 = &ObjectSandglassGlassDisplay;
    task->destructor = &ObjectSandglassDestroy;
    if (rules->registry != nullptr) RegisterSandglass(task, *rules->registry);
    ObjectWork* o = task->objectWork;
    o->action = kSandglassRest;
    w->requestedState = kSandglassNoRequest;
    w->restHeight = o->pos.y;
    w->fill = 1.0f;
    w->fillSpeed = 0.0f;
    w->madeByCode = 0;
}

// The sand's colour looks of the sandglasses made by code (see-through) and
// of a tumbling placed one (dimmed).
struct SavedLook {
    uint32_t flags, andMask, orMask;
    float colour[4];
    SavedLook()
        : flags(VxDrawFlags),
          andMask(VxStripFlagAndMask),
          orMask(VxStripFlagOrMask),
          colour{VxColorOverride[0], VxColorOverride[1], VxColorOverride[2], VxColorOverride[3]} {}
    void Restore() const {
        VxDrawFlags = flags;
        VxStripFlagAndMask = andMask;
        VxStripFlagOrMask = orMask;
        for (int i = 0; i < 4; ++i) VxColorOverride[i] = colour[i];
    }
};
void SeeThroughLook(float alpha) {
    VxColorOverride[0] = alpha;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
    VxDrawFlags = (VxDrawFlags & ~0x220u) | 0x810u;
    VxStripFlagAndMask = 0xFF;
    VxStripFlagOrMask = 0x800;
}
void DimmedLook() {
    VxColorOverride[0] = 1.0f;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 0.67f;
    VxDrawFlags = (VxDrawFlags & ~0x220u) | 0x10u;
}

void DrawFrameModel(ChamberFinds items, VxChunkModel* frame) {
    if (frame != nullptr) {
        vxDrawChunkModel(frame);
        return;
    }
    items.SayMissing(Item::SandglassFrame, "the sandglass frame model; a plain box stands for it");
    vxDrawPlainBox3D(6.5f, 15.0f, 6.5f, kPlainFrameColour);
}

// The stream's width at a motion frame of the piles: rising over frames 0 to
// 15 and falling over the last 15.
float StreamWidth(float frame, float frames) {
    const float last = frames - 1.0f;
    float width = frame / 15.0f;
    if ((last - frame) / 15.0f < width) width = (last - frame) / 15.0f;
    return width < 0.0f ? 0.0f : width > 1.0f ? 1.0f : width;
}

}  // namespace

const SandglassStageRules kStage28SandglassRules = {.registry = &Stage28Sandglasses,
                                                    .rowRange = 9999,
                                                    .everyRunningTicks = true,
                                                    .launchPlayer0Only = true,
                                                    .groundShade = false,
                                                    .thrownLandResetsTick = false,
                                                    .knockTest = &IsHeroInActions61To69,
                                                    .stopTest = &IsHeroInActions61To68,
                                                    .finds = &ChamberObjFinds28};

int32_t IsHeroInActions61To69(const Task* task) { return PlayerInActions(task, 0, 61, 69); }
int32_t IsHeroInActions61To68(const Task* task) { return PlayerInActions(task, 0, 61, 68); }
int32_t IsHunterInAction71To76(const Task* task) { return PlayerInActions(task, 4, 71, 76); }

const SandglassStageRules& SandglassRulesOf(const Task* task) {
    const auto* rules = task != nullptr ? reinterpret_cast<const SandglassStageRules*>(task->spare[0]) : nullptr;
    return rules != nullptr ? *rules : kStage28SandglassRules;
}

SandglassWork* GetSandglassWork(Task* task) {
    return task != nullptr ? reinterpret_cast<SandglassWork*>(task->userWork) : nullptr;
}
const SandglassWork* GetSandglassWork(const Task* task) {
    return task != nullptr ? reinterpret_cast<const SandglassWork*>(task->userWork) : nullptr;
}
SandglassMotion* GetSandglassMotion(Task* task) {
    static_assert(sizeof(SandglassMotion) <= sizeof(PlayerVelocityWork), "the motion fits the velocity work");
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<SandglassMotion*>(task->velocityWork)
                                                            : nullptr;
}
int32_t SandglassKey(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? int32_t(uint32_t(task->objectWork->ang.z) & 0xFFu) : -1;
}
float SandglassRunTime(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->scale.x : 0.0f;
}

// ---- Records

SandglassWork* SetupSandglassWork(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    // The slot takes our record: a kernel record there is given back first.
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    auto* matrix = static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), kSandglassSource, __LINE__));
    auto* w = static_cast<SandglassWork*>(CallocTagged(1, sizeof(SandglassWork), kSandglassSource, __LINE__));
    Task* cap =
        w != nullptr && matrix != nullptr ? CreateChildTask(kTaskWorkObject, &SandglassCapStart, task) : nullptr;
    Task* body = cap != nullptr ? CreateChildTask(kTaskWorkObject, &SandglassBodyStart, task) : nullptr;
    if (body == nullptr) {
        if (cap != nullptr) FreeTask(cap);
        FreeTagged(w, kSandglassSource, __LINE__);
        FreeTagged(matrix, kSandglassSource, __LINE__);
        return nullptr;
    }
    w->matrix = matrix;
    w->capChild = cap;
    w->bodyChild = body;
    w->requestedState = kSandglassNoRequest;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    w->lift = 4.0f * w->fill + w->bottomBob;
    BuildTransform(task->objectWork, w);
    return w;
}

void FreeSandglassWork(Task* task) {
    SandglassWork* w = GetSandglassWork(task);
    if (w == nullptr) return;
    if (w->capChild != nullptr) w->capChild->exec = &FreeTask;
    if (w->bodyChild != nullptr) w->bodyChild->exec = &FreeTask;
    FreeTagged(w->matrix, kSandglassSource, __LINE__);
    FreeTagged(w, kSandglassSource, __LINE__);
    task->userWork = nullptr;
}

// ---- The registry

Task** RegisterSandglass(Task* task, SandglassRegistry& registry) {
    if (task == nullptr) return nullptr;
    if (registry.slots == nullptr) {
        registry.slots = static_cast<Task**>(CallocTagged(kSandglassSlots, sizeof(Task*), kSandglassSource, __LINE__));
        registry.count = 0;
        if (registry.slots == nullptr) return nullptr;
    }
    for (int32_t i = 0; i < kSandglassSlots; ++i) {
        if (registry.slots[i] != nullptr) continue;
        registry.slots[i] = task;
        ++registry.count;
        return &registry.slots[i];
    }
    if (registry.count == 0) {
        FreeTagged(registry.slots, kSandglassSource, __LINE__);
        registry.slots = nullptr;
    }
    return nullptr;
}

void UnregisterSandglass(Task* task, SandglassRegistry& registry) {
    if (task == nullptr || registry.slots == nullptr) return;
    for (int32_t i = 0; i < kSandglassSlots; ++i) {
        if (registry.slots[i] != task) continue;
        registry.slots[i] = nullptr;
        if (--registry.count <= 0) {
            FreeTagged(registry.slots, kSandglassSource, __LINE__);
            registry.slots = nullptr;
            registry.count = 0;
        }
        return;
    }
}

Task* FindSandglass(int32_t key, const SandglassRegistry& registry) {
    if (registry.slots == nullptr) return nullptr;
    for (int32_t i = 0; i < kSandglassSlots; ++i)
        if (registry.slots[i] != nullptr && SandglassKey(registry.slots[i]) == key) return registry.slots[i];
    return nullptr;
}

Task* FindSandglassForKey(int32_t key, const SandglassRegistry& registry) {
    if (registry.slots == nullptr) return nullptr;
    Task* found = nullptr;
    for (int32_t i = 0; i < kSandglassSlots; ++i) {
        Task* s = registry.slots[i];
        if (s == nullptr || SandglassKey(s) != key || GetSandglassWork(s) == nullptr) continue;
        if (found == nullptr) {
            found = s;
            continue;
        }
        if (StateOf(s) == kSandglassRun &&
            (StateOf(found) != kSandglassRun || GetSandglassWork(s)->count < GetSandglassWork(found)->count))
            found = s;
    }
    return found;
}

int32_t IsSandglassRunning(int32_t key, const SandglassRegistry& registry) {
    const Task* s = FindSandglass(key, registry);
    return s != nullptr && StateOf(s) == kSandglassRun ? 1 : 0;
}

float GetSandglassRemaining(int32_t key, const SandglassRegistry& registry) {
    const Task* s = FindSandglass(key, registry);
    const SandglassWork* w = GetSandglassWork(s);
    if (w == nullptr || StateOf(s) != kSandglassRun) return 0.0f;
    return SandglassRunTime(s) - float(w->count);
}

// ---- Placement and the boss's calls

void LoadSandglass(Task* task, const SandglassStageRules* rules) { LoadSandglassFor(task, rules); }
void ObjectSandglass28(Task* task) { LoadSandglassFor(task, &kStage28SandglassRules); }

Task* CreateSandglassWithRules(const SandglassStageRules* rules, const VxVector* position, int32_t yaw, int32_t key,
                               float runTime) {
    if (position == nullptr || rules == nullptr) return nullptr;
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &ObjectSandglassExec, "ObjectSandglassExec");
    if (task == nullptr) return nullptr;
    task->spare[0] = reinterpret_cast<uintptr_t>(rules);
    SandglassWork* w = SetupSandglassWork(task);
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->display = &ObjectSandglassDisplay;
    task->display3 = &ObjectSandglassGlassDisplay;
    task->destructor = &ObjectSandglassDestroy;
    ObjectWork* o = task->objectWork;
    o->pos = *position;
    o->ang.y = yaw;
    o->ang.z = key & 0xFF;
    if (rules->registry != nullptr) RegisterSandglass(task, *rules->registry);
    o->scale.x = runTime;
    o->action = kSandglassHeld;
    w->requestedState = kSandglassNoRequest;
    w->restHeight = kSandglassMadeRestHeight;
    w->fill = 1.0f;
    w->fillSpeed = 0.0f;
    w->madeByCode = 1;
    return task;
}

int32_t GrabSandglass(const VxVector* position, Task* sandglass, int32_t yaw) {
    SandglassWork* w = GetSandglassWork(sandglass);
    if (w == nullptr || sandglass->objectWork == nullptr || position == nullptr) return 0;
    if (StateOf(sandglass) != kSandglassRest) return 0;
    ObjectWork* o = sandglass->objectWork;
    w->requestedState = kSandglassHeld;
    o->pos = *position;
    w->holdTwist = int16_t(uint16_t(uint32_t(o->ang.y - yaw)));
    return 1;
}

void CarrySandglass(Task* sandglass, const VxVector* position, int32_t yaw) {
    SandglassWork* w = GetSandglassWork(sandglass);
    if (w == nullptr || sandglass->objectWork == nullptr || position == nullptr) return;
    if (StateOf(sandglass) != kSandglassHeld) return;
    sandglass->objectWork->pos = *position;
    sandglass->objectWork->ang.y = yaw + w->holdTwist;
}

void ThrowSandglass(Task* sandglass, int32_t yaw) {
    SandglassWork* w = GetSandglassWork(sandglass);
    SandglassMotion* v = GetSandglassMotion(sandglass);
    if (w == nullptr || v == nullptr || sandglass->objectWork == nullptr) return;
    if (StateOf(sandglass) != kSandglassHeld) return;
    w->requestedState = kSandglassThrown;
    w->twist = int16_t(uint16_t(uint32_t(yaw + 0x8000 - sandglass->objectWork->ang.y)));
    v->velocity.x = vxSin(yaw) * -0.5f;
    v->velocity.z = vxCos(yaw) * -0.5f;
    v->velocity.y = 1.5f;
    SetTumble(v, kSandglassTumble);
}

// ---- Exec

void SandglassTickPeriod(Task* sandglass) {
    SandglassWork* w = GetSandglassWork(sandglass);
    if (w == nullptr) return;
    const int32_t x = crt::FloatToInt(SandglassRunTime(sandglass) - float(w->count)) + 15;
    w->tickCountdown = float(x) > 1.5f ? 1 - crt::FloatToInt(float(x) * -0.1f) : 15;
}

void PlaySandglassHitSound(Task* task) {
    PlaySoundEffect(kSandglassHitEffect, SoundOwnerKey(task), 0, 0);
    SetSoundEffectVolume(100, -1, SoundOwnerKey(task));
}

void ObjectSandglassExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->setEntry != nullptr && CheckRangeOutDefault(task) != 0) return;
    SandglassWork* w = GetSandglassWork(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (w->requestedState != kSandglassNoRequest) {
        o->action = uint8_t(w->requestedState);
        w->requestedState = kSandglassNoRequest;
    }
    switch (o->action) {
        case kSandglassRest: w->count = 0; break;
        case kSandglassFlip: FallStep(task, w, false); break;
        case kSandglassThrown: FallStep(task, w, true); break;
        case kSandglassRun: RunStep(task, w); break;
        default: break;  // held: the holder moves it
    }
    w->lift = 4.0f * w->fill + w->bottomBob;
    BuildTransform(o, w);
}

// ---- Displays

void ObjectSandglassDisplay(Task* task) {
    ChamberFinds items = FindsOf(task);
    const SandglassWork* w = GetSandglassWork(task);
    if (w == nullptr || w->matrix == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const uint8_t state = o->action;
    const bool made = w->madeByCode != 0;
    const bool quiet = state == kSandglassRest || state == kSandglassRun;
    const bool tumbling = state == kSandglassFlip || state == kSandglassThrown;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxMultiplyMatrix(m, m, w->matrix);
        if (VxTexlist* list = items.Texlist(Item::SandglassTexlist)) vxSetTexlist(list);
        if (!(made && quiet)) DrawFrameModel(items, ChunkOf(items, Item::SandglassFrame));

        // The two sand surfaces, bobbing on their springs.
        const SandShape surface = ShapeOf(items, Item::SandglassSurface, Item::SandglassSurfaceMotion);
        const SavedLook saved;
        VxDrawFlags |= 0x2400u;
        if (made && quiet) SeeThroughLook(0.5f);
        else if (state != kSandglassRest) DimmedLook();
        if (surface.tree != nullptr) {
            const float frame = (1.0f - w->fill) * (surface.frames - 1.0f);
            if (vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), 0.0f, w->topBob, 0.0f);
                DrawShapeAt(surface, frame);
                vxPopMatrix();
            }
            if (vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), 0.0f, w->bottomBob, 0.0f);
                vxRotateX(vxCurrentMatrix(), 0x8000);
                DrawShapeAt(surface, frame);
                vxPopMatrix();
            }
        } else {
            items.SayMissing(Item::SandglassSurface, "the sandglass's sand surfaces; drawn without them");
        }
        saved.Restore();

        // The sand body: tumbling sand while it turns over, else the piles
        // (and the stream while it runs).
        if (tumbling) {
            const SandShape tumble = ShapeOf(items, Item::SandglassTumble, Item::SandglassTumbleMotion);
            if (tumble.tree != nullptr && vxPushMatrix() != 0) {
                const float frame =
                    o->ang.x == 0 ? tumble.frames - 1.0f : float(std::abs(o->ang.x)) / 32768.0f * tumble.frames;
                if (o->ang.x != 0) {
                    vxRotateX(vxCurrentMatrix(), 0x8000);
                    vxRotateY(vxCurrentMatrix(), -w->twist - 0x4000);
                }
                DrawShapeAt(tumble, frame);
                vxPopMatrix();
            }
        } else {
            const SandShape piles = ShapeOf(items, Item::SandglassPiles, Item::SandglassPilesMotion);
            const float frames = piles.motion != nullptr ? piles.frames : 60.0f;
            const float runTime = SandglassRunTime(task);
            const float f = state == kSandglassRest ? frames - 1.0f
                            : runTime != 0.0f       ? float(w->count) / runTime * 59.0f
                                                    : 0.0f;
            if (made && quiet) SeeThroughLook(0.75f);
            if (piles.tree != nullptr) {
                DrawShapeAt(piles, f);
                if (state != kSandglassRest && vxPushMatrix() != 0) {
                    vxRotateX(vxCurrentMatrix(), 0x8000);
                    DrawShapeAt(piles, f);
                    vxPopMatrix();
                }
            }
            if (state == kSandglassRun && vxPushMatrix() != 0) {
                const float width = StreamWidth(f, frames);
                vxScale(vxCurrentMatrix(), width, 1.0f, width);
                if (VxChunkModel* stream = ChunkOf(items, Item::SandglassStream)) {
                    vxDrawChunkModel(stream);
                } else {
                    items.SayMissing(Item::SandglassStream,
                                     "the sandglass's stream model; a plain thread stands for it");
                    vxDrawPlainBox3D(0.75f, 9.0f, 0.75f, kPlainSandColour);
                }
                vxPopMatrix();
            }
            saved.Restore();
        }
        vxPopMatrix();
    }
    if (!tumbling && !(made && state == kSandglassHeld) && SandglassRulesOf(task).groundShade) DrawSandglassShade(task);
}

void ObjectSandglassGlassDisplay(Task* task) {
    ChamberFinds items = FindsOf(task);
    const SandglassWork* w = GetSandglassWork(task);
    if (w == nullptr || w->matrix == nullptr || task->objectWork == nullptr) return;
    const uint8_t state = task->objectWork->action;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxMultiplyMatrix(m, m, w->matrix);
    if (VxTexlist* list = items.Texlist(Item::SandglassTexlist)) vxSetTexlist(list);
    VxChunkModel* glass = ChunkOf(items, Item::SandglassGlass);
    if (glass == nullptr) items.SayMissing(Item::SandglassGlass, "the sandglass's glass; drawn without it");
    if (w->madeByCode != 0 && (state == kSandglassRest || state == kSandglassRun)) {
        DrawChunkModelColored(ChunkOf(items, Item::SandglassFrame), 0.5f, 1.0f, 1.0f, 1.0f);
        DrawChunkModelColored(glass, 0.5f, 1.0f, 1.0f, 1.0f);
    } else if (glass != nullptr) {
        vxDrawChunkModel(glass);
    }
    vxPopMatrix();
}

void DrawSandglassShade(Task* task) {
    ChamberFinds items = FindsOf(task);
    const SandglassWork* w = GetSandglassWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    VxChunkModel* shade = ChunkOf(items, Item::SandglassShade);
    if (shade == nullptr) {
        items.SayMissing(Item::SandglassShade, "the sandglass's shade decal; drawn without a shade");
        return;
    }
    const VxVector& at = task->objectWork->pos;
    for (int i = 0; i < 2; ++i) {
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), at.x, w->restHeight + 0.1f + 0.01f * float(i), at.z);
        vxScale(vxCurrentMatrix(), 1.125f, 1.125f, 1.125f);
        vxDrawChunkModel(shade);
        vxPopMatrix();
    }
}

void ObjectSandglassDestroy(Task* task) {
    if (task == nullptr) return;
    UnregisterSandglass(task, *SandglassRulesOf(task).registry);
    FreeSandglassWork(task);
}
