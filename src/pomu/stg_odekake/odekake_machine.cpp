#include "src/pomu/stg_odekake/odekake_machine.h"

#include <cmath>
#include <cstring>

#include "port/qtx_resource.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/fade.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

Task* OdekakeMachineTask = nullptr;
uint8_t OdekakeMachineAttention = 0;
int32_t OdekakeEntered = 0;
QTXModel* OdekakeMachineModel = nullptr;
int32_t OdekakeMachineCamera = 0;

// Pushing nothing and pushed by nothing: the player walks onto the button.
const CollisionShape OdekakeMachineBuiltInShapes[kOdekakeShapeCount] = {
    {0, kShapeCylinder, 0x10, 0, 0, {0.0f, 1.5f, 0.0f}, 3.0f, 1.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {4.0f, 0.8f, 0.0f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {2.8284271f, 0.8f, 2.8284271f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {0.0f, 0.8f, 4.0f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {-2.8284271f, 0.8f, 2.8284271f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {-4.0f, 0.8f, 0.0f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {-2.8284271f, 0.8f, -2.8284271f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {0.0f, 0.8f, -4.0f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x10, 0, 0, {2.8284271f, 0.8f, -2.8284271f}, 0.8f, 0.0f, 0.0f, 0, 0, 0},
};

namespace {

static_assert(sizeof(OdekakeMachineWork) <= sizeof(TaskAuxWork), "the machine's record fits the aux work");

constexpr float kOdeLidLow = -0.49f;
constexpr float kOdeLidHigh = 0.0f;
constexpr float kOdeLidRise = 0.08f;
constexpr float kOdeLidFall = 0.04f;
constexpr float kOdeDoorSpeed = 0.024f;
constexpr float kOdeStandRadius = 3.0f;
constexpr float kOdeStandBelow = 1.0f;
constexpr float kOdeStandAbove = 3.0f;
constexpr float kOdePull = 0.1f;
constexpr float kOdeFrontDistance = 5.0f;
constexpr int32_t kOdeDeliverGap = 30;
constexpr int32_t kOdeFruitCategory = 3;

// ---- The machine's model and shapes ----
constexpr int32_t kOdeItemModel = 0;
constexpr int32_t kOdeItemShapes = 1;

const char* const* OdeModelNames() {
    static const char* names[2] = {GardenMachineModelName(), GardenMachineShapesName()};
    return names;
}

StageDataFinds& OdeFinds() {
    static StageDataFinds finds("", "the going-out machine", OdeModelNames(), 2, OdekakeMachineModelOverride);
    return finds;
}

// A shape of the data the collision pass can take: a known form and finite
// sizes and place.
bool OdeShapeUsable(const CollisionShape& shape) {
    const float values[6] = {shape.centre.x, shape.centre.y, shape.centre.z, shape.a, shape.b, shape.c};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return shape.form <= kShapeCircle;
}

VxChunkModel* OdePlainShape() {
    static PlainSquareModel shape(2.0f);
    return &shape.model;
}

void OdeDrawNode() {
    VxObject* node = OdeFinds().ChunkNode(kOdeItemModel);
    vxResetChunkDrawState();
    if (node != nullptr) vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(OdePlainShape());
}

// ---- Steps ----
void OdeSound(const ObjectWork* o, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&o->pos, effect, 0, 0, 0);
}

VxVector OdeFront(const ObjectWork* o, float distance) {
    const float r = float(o->ang.y & 0xFFFF) * kAngleToRadiansF;
    return VxVector{o->pos.x + distance * std::sin(r), o->pos.y, o->pos.z + distance * std::cos(r)};
}

bool OdePlayerOn(const ObjectWork* o) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z, dy = p->pos.y - o->pos.y;
    return dx * dx + dz * dz <= kOdeStandRadius * kOdeStandRadius && dy >= -kOdeStandBelow && dy <= kOdeStandAbove;
}

void OdeMoveLidAndDoor(OdekakeMachineWork* w, bool on) {
    w->lidState = on ? 1 : 0;
    if (on) w->lidHeight = w->lidHeight + kOdeLidRise > kOdeLidHigh ? kOdeLidHigh : w->lidHeight + kOdeLidRise;
    else w->lidHeight = w->lidHeight - kOdeLidFall < kOdeLidLow ? kOdeLidLow : w->lidHeight - kOdeLidFall;
    if (w->door == kOdekakeDoorOpening) {
        w->doorOpen += kOdeDoorSpeed;
        if (w->doorOpen >= 1.0f) {
            w->doorOpen = 1.0f;
            w->door = kOdekakeDoorOpen;
        }
    } else if (w->door == kOdekakeDoorClosing) {
        w->doorOpen -= kOdeDoorSpeed;
        if (w->doorOpen <= 0.0f) {
            w->doorOpen = 0.0f;
            w->door = kOdekakeDoorClosed;
        }
    }
}

void OdePullPlayer(const ObjectWork* o) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    p->pos.x += (o->pos.x - p->pos.x) * kOdePull;
    p->pos.z += (o->pos.z - p->pos.z) * kOdePull;
}

void OdeOpen(OdekakeMachineWork* w) {
    if (w->door != kOdekakeDoorOpen) w->door = kOdekakeDoorOpening;
}

void OdeClose(OdekakeMachineWork* w) {
    if (w->door != kOdekakeDoorClosed) w->door = kOdekakeDoorClosing;
}

// The comeback from the going-out area: player 0 at the machine, the sent
// creature in front of it, the send request cleared.
void OdeComeBack(Task* task) {
    ObjectWork* o = task->objectWork;
    if (OdekakeEntered != 0) {
        OdekakeEntered = 0;
        if (ObjectWork* p = PlayerObjectWorks[0]) {
            p->pos.x = o->pos.x;
            p->pos.z = o->pos.z;
            if (p->pos.y < o->pos.y) p->pos.y = o->pos.y;
            p->ang.y = o->ang.y;
        }
    }
    if (PomuData* sent = AL_HandheldManagerGetSlots()) {
        const VxVector at = OdeFront(o, kOdeFrontDistance);
        CreatePomu(sent, 0, nullptr, &at, o->ang.y);
        AL_HandheldManagerSetSent(nullptr);
    }
}

// What player 0 carries, by its registry entry: the category (-1 none).
int32_t OdeCarried(Task** held) {
    const PlayerWork* player = PlayerWorks[0];
    *held = player != nullptr ? player->carriedObject : nullptr;
    const ALW_Entry* entry = *held != nullptr ? ALW_EntryOf(*held) : nullptr;
    return entry != nullptr ? int32_t(entry->category) : -1;
}

void OdeBlockPause(OdekakeMachineWork* w, bool block) {
    if (block == (w->pauseBlocked != 0)) return;
    w->pauseBlocked = block ? 1 : 0;
    PauseForbidden = block ? 1 : 0;
}

void OdeIdle(Task* task, OdekakeMachineWork* w, bool on, bool pressed) {
    if (!on) {
        OdeBlockPause(w, false);
        w->timer = 0;
        return;
    }
    if (!pressed) return;
    if (w->timer == 0) OdeSound(task->objectWork, kOdekakeStepSound);
    OdeBlockPause(w, true);
    w->timer = 1;
    Task* held = nullptr;
    const int32_t category = OdeCarried(&held);
    w->carriedCategory = category;
    if (category == kAlwPomu) {
        PomuData* data = PomuDataOf(held);
        if (data == nullptr) return;
        w->carried = data;
        AL_HandheldManagerSetSent(data);
        OdeOpen(w);
        task->objectWork->action = kOdekakeSending;
        w->timer = 0;
        OdekakeMachineAttention = 1;
    } else if (category >= 0 && held != nullptr && AL_ItemListEntries(category) > 0) {
        // An item of a saved list (an egg's entry holds a creature record).
        const ALW_Entry* entry = ALW_EntryOf(held);
        AL_RememberCarriedItem(category, static_cast<GardenItemEntry*>(entry->data));
    }
}

// The sent creature has gone into the machine: out of player 0's hands and
// out of the garden (its record stays in its slot, named as sent).
void OdeTakeCreatureIn(const OdekakeMachineWork* w) {
    Task* held = nullptr;
    if (OdeCarried(&held) != kAlwPomu || held == nullptr || PomuDataOf(held) != w->carried) return;
    if (ObjectWork* p = PlayerObjectWorks[0]) ReleasePlayerCarriedObject(0, p);
    if (PlayerWorks[0] != nullptr) PlayerWorks[0]->carriedObject = nullptr;
    held->exec = FreeTask;  // it ends itself on its next step
}

void OdeSending(Task* task, OdekakeMachineWork* w) {
    OdePullPlayer(task->objectWork);
    ++w->timer;
    if (w->door == kOdekakeDoorOpen) OdeClose(w);
    if (w->door != kOdekakeDoorClosed || w->doorOpen > 0.0f) return;
    if (ScreenFadeToColour(255, 255, 255, 255) == 0) return;
    OdeBlockPause(w, false);
    OdekakeMachineAttention = 0;
    task->objectWork->action = kOdekakeLeft;
    OdeTakeCreatureIn(w);
    AL_ChangeArea(kOdekakeArea);
}

// One received thing through the open door; false when nothing was left.
bool OdeDeliverOne(Task* task) {
    const ObjectWork* o = task->objectWork;
    const VxVector at = OdeFront(o, kOdeFrontDistance);
    if (PomuData* received = AL_HandheldManagerTakeCreature()) {
        PomuData* slot = AL_TakeFreeSlot();
        if (slot != nullptr) {
            std::memcpy(slot, received, sizeof(PomuData));
            CreatePomu(slot, 0, nullptr, &at, o->ang.y);
        } else {
            CreatePomu(received, 1, nullptr, &at, o->ang.y);
        }
        return true;
    }
    if (AL_HandheldManagerTakeEgg() != kHandheldNoEgg) {
        PomuGenes genes{};
        AL_GeneCreateRandom(&genes);
        AL_CreateEgg(&genes, AL_TakeFreeSlot(), 0, &at, kEggDelivered);
        return true;
    }
    const int32_t item = AL_HandheldManagerTakeItem();
    if (item != kHandheldNoItem) {
        // The code comes from the handheld: only a fruit kind makes a fruit.
        if (item >= 0 && item < kFruitKinds) {
            const VxVector up{0.0f, 0.5f, 0.0f};
            ALO_CreateFruit(item, &at, o->ang.y, &up, AL_GetFreeItemEntry(kOdeFruitCategory));
        }
        return true;
    }
    const int32_t rings = AL_HandheldManagerTakeRings();
    if (rings != kHandheldNoRings) {
        if (AL_CounterTask == nullptr) AL_CreateCounter(440.0f, 32.0f);
        const int64_t total = int64_t(*AL_RingTotal()) + int64_t(rings);
        AL_SetCounterValue(total > kCounterMaximum ? kCounterMaximum : int32_t(total));
        return true;
    }
    return false;
}

void OdeDelivering(Task* task, OdekakeMachineWork* w) {
    OdekakeMachineAttention = 1;
    OdePullPlayer(task->objectWork);
    if (w->door != kOdekakeDoorOpen) {
        if (w->door != kOdekakeDoorOpening) OdeOpen(w);
        return;
    }
    if (w->timer++ % kOdeDeliverGap != 0) return;
    if (OdeDeliverOne(task)) {
        OdeSound(task->objectWork, kOdekakeDeliverSound);
        ++w->delivered;
        return;
    }
    OdeClose(w);
    OdekakeMachineAttention = 0;
    task->objectWork->action = kOdekakeStart;
    w->timer = 0;
}

}  // namespace

const void* OdekakeMachineModelOverride[2] = {};

const CollisionShape* OdekakeMachineShapes() {
    StageDataFinds& finds = OdeFinds();
    const auto* shapes = static_cast<const CollisionShape*>(
        finds.Record(kOdeItemShapes, uint32_t(kOdekakeShapeCount * sizeof(CollisionShape))));
    if (shapes == nullptr) return OdekakeMachineBuiltInShapes;
    for (int32_t i = 0; i < kOdekakeShapeCount; ++i) {
        if (!OdeShapeUsable(shapes[i])) {
            finds.SayMissing(kOdeItemShapes, " holds an unusable shape: the built-in shapes stand in\n");
            return OdekakeMachineBuiltInShapes;
        }
    }
    return shapes;
}

OdekakeMachineWork* OdekakeMachineWorkOf(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<OdekakeMachineWork*>(task->auxWork) : nullptr;
}

Task* ALO_CreateOdekakeMachine(const VxVector* position, int32_t yaw) {
    // One machine at a time: a model left by a machine that was never made
    // goes now.
    if (OdekakeMachineModel != nullptr) QTX_FreeModel(OdekakeMachineModel);
    OdekakeMachineModel = QTX_LoadModel();
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, ALO_OdekakeMachine, "ALO_OdekakeMachine");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || task->auxWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    if (position != nullptr) task->objectWork->pos = *position;
    task->objectWork->ang.y = yaw;
    task->destructor = ALO_OdekakeMachineDestroy;
    return task;
}

void ALO_OdekakeMachine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CollisionInit(task, OdekakeMachineShapes(), kOdekakeShapeCount, kOdekakeShapeClass) == 0)
        AL_Say("going-out machine: no collision record\n");
    OdekakeMachineTask = task;
    OdekakeMachineAttention = 0;
    OdekakeMachineCamera = 0;
    OdekakeMachineWork* w = OdekakeMachineWorkOf(task);
    if (w != nullptr) {
        *w = OdekakeMachineWork{};
        w->lidState = 1;
        w->lidHeight = kOdeLidLow;
        w->carriedCategory = -1;
    }
    task->objectWork->action = kOdekakeStart;
    task->exec = ALO_OdekakeMachineExec;
    task->display = ALO_OdekakeMachineDisplay;
    task->destructor = ALO_OdekakeMachineDestroy;
    OdeComeBack(task);
}

void ALO_OdekakeMachineExec(Task* task) {
    OdekakeMachineWork* w = OdekakeMachineWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const bool on = OdePlayerOn(o);
    OdeMoveLidAndDoor(w, on);
    const bool pressed = on && w->lidHeight >= kOdeLidHigh;
    switch (o->action) {
        case kOdekakeStart:
            if (AL_HandheldManagerGetSlots() == nullptr && AL_HandheldManagerAnyPending() == 0) {
                o->action = kOdekakeIdle;
            } else {
                o->action = kOdekakeDelivering;
                w->timer = 0;
                w->delivered = 0;
                OdeOpen(w);
            }
            break;
        case kOdekakeIdle: OdeIdle(task, w, on, pressed); break;
        case kOdekakeSending: OdeSending(task, w); break;
        case kOdekakeDelivering: OdeDelivering(task, w); break;
        default: break;
    }
}

void ALO_OdekakeMachineDisplay(Task* task) {
    const OdekakeMachineWork* w = OdekakeMachineWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    SetStageLight(StageLightIndexes.objectIndex);
    if (vxPushMatrix() != 0) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
        OdeDrawNode();
        // The lid: the plain square lying flat at its height.
        vxTranslate(mx, 0.0f, w->lidHeight + 0.5f, 0.0f);
        vxRotateX(mx, 0x4000);
        vxResetChunkDrawState();
        vxDrawChunkModel(OdePlainShape());
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

void ALO_OdekakeMachineDestroy(Task* task) {
    if (OdekakeMachineTask == task) {
        OdekakeMachineTask = nullptr;
        OdekakeMachineAttention = 0;
    }
    if (OdekakeMachineModel != nullptr) QTX_FreeModel(OdekakeMachineModel);
    OdekakeMachineModel = nullptr;
    if (OdekakeMachineWork* w = OdekakeMachineWorkOf(task)) OdeBlockPause(w, false);
}
