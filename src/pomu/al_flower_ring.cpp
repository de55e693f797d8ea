#include "src/pomu/al_flower_ring.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land_ground.h"
#include "src/object/stage_lights.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/stagecommon/stage_data_finds.h"

const void* GardenFlowerModelOverride[2] = {};

namespace {

// The garden's object texture list ("AL_OBJECT") the flowers draw with.
constexpr int kFlowerTexlist = 9;
// The ring-keep word's place among the creature's behaviour fields: after the
// bytes the egg and the racer keep there.
constexpr size_t kFlowerKeepWordOffset = 8;
static_assert(kFlowerKeepWordOffset + sizeof(int32_t) <= sizeof(PomuWork::behaviorFields), "the word fits");

constexpr int32_t kFlowerSpawnAfter = kFlowerRingPeriod - 2;  // a flower when the counter was above this
constexpr float kFlowerNearest = 0.9f;                        // of the radius
constexpr float kFlowerSpread = 0.1f;
constexpr float kFlowerLift = 2.0f;  // above the centre, where the floor is looked for
constexpr float kFlowerGrow = 0.1f;
constexpr float kFlowerWither = 0.03f;
constexpr float kFlowerDrawScale = 0.5f;
constexpr float kFlowerFullTurnDegrees = 360.0f;
constexpr float kFlowerPlainHalf = 0.6f;
constexpr uint32_t kFlowerPlainColour = 0xFFE05090u;

// ObjectWork use. The ring: action the done flag, nextAction the flowers
// planted, spare the spawn counter, ang.x the active flag, ang.y the next
// angle, pos the centre. A flower: action its variant, ang.y its turn, scale.x
// its size.
uint8_t& FlowerRingDone(ObjectWork* o) { return o->action; }
uint8_t& FlowerRingCount(ObjectWork* o) { return o->nextAction; }
uint16_t& FlowerRingCounter(ObjectWork* o) { return o->spare; }
int32_t& FlowerRingActive(ObjectWork* o) { return o->ang.x; }
int32_t& FlowerRingNextAngle(ObjectWork* o) { return o->ang.y; }
float& FlowerSize(ObjectWork* o) { return o->scale.x; }

const char* const* FlowerModelNames() {
    static const char* names[2] = {GardenFlowerModelName(0), GardenFlowerModelName(1)};
    return names;
}
StageDataFinds& FlowerFinds() {
    static StageDataFinds finds("", "the flower models", FlowerModelNames(), 2, GardenFlowerModelOverride);
    return finds;
}

// The variant's model tree: a test's, the data module's, else null (said once:
// a plain shape stands in).
VxObject* FlowerModel(int32_t variant) { return FlowerFinds().ChunkNodeOr(variant, nullptr); }

}  // namespace

int32_t* AL_FlowerRingKeepWord(Task* owner) {
    PomuWork* work = PomuWorkOf(owner);
    return work != nullptr ? reinterpret_cast<int32_t*>(work->behaviorFields + kFlowerKeepWordOffset) : nullptr;
}

Task* AL_CreateFlowerRing(Task* owner) {
    if (owner == nullptr || owner->objectWork == nullptr) return nullptr;
    Task* ring = CreateChildTask(kTaskWorkObject, FlowerRingExec, owner);
    if (ring == nullptr) return nullptr;
    ring->destructor = EmptyFunction;
    ring->objectWork->pos = owner->objectWork->pos;
    if (int32_t* keep = AL_FlowerRingKeepWord(owner)) *keep = 1;
    return ring;
}

Task* AL_CreateFlower(Task* ring, const VxVector* position) {
    if (ring == nullptr) return nullptr;
    Task* flower = CreateChildTask(kTaskWorkObject, FlowerExec, ring);
    if (flower == nullptr) return nullptr;
    flower->display = FlowerDisplay;
    flower->destructor = EmptyFunction;
    ObjectWork* o = flower->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = crt::FloatToInt(crt::Rand01() * kFlowerFullTurnDegrees * kDegreesToAngleF);
    o->action = crt::Rand01() >= 0.5f ? 1 : 0;
    return flower;
}

void FlowerRingExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    FlowerRingActive(o) = 0;
    if (FlowerRingDone(o) == 0 && FlowerRingCounter(o)++ > kFlowerSpawnAfter) {
        const int32_t a = FlowerRingNextAngle(o);
        FlowerRingNextAngle(o) = a + kFlowerRingAngleStep;
        const float distance = (kFlowerNearest + kFlowerSpread * crt::Rand01()) * kFlowerRingRadius;
        VxVector at = {o->pos.x + vxSin(a) * distance, o->pos.y + kFlowerLift, o->pos.z + vxCos(a) * distance};
        // No floor below: the flower stays where the floor was looked for.
        const float floor = GetFloorBelow(at.x, at.y, at.z, nullptr);
        if (floor != kNoFloor) at.y = floor;
        AL_CreateFlower(task, &at);
        if (++FlowerRingCount(o) >= kFlowerRingFlowers) FlowerRingDone(o) = 1;
        FlowerRingCounter(o) = 0;
    }
    int32_t* keep = AL_FlowerRingKeepWord(task->parent);
    if (keep != nullptr && *keep != 0) {
        *keep = 0;
        FlowerRingActive(o) = 1;
    } else {
        task->exec = FreeTaskWhenChildless;
    }
}

void FlowerExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const Task* ring = task->parent;
    const bool active = ring != nullptr && ring->objectWork != nullptr && ring->objectWork->ang.x != 0;
    float& size = FlowerSize(o);
    if (active) {
        size += kFlowerGrow;
        if (size > 1.0f) size = 1.0f;
        return;
    }
    size -= kFlowerWither;
    if (size <= 0.0f) {
        size = 0.0f;
        task->exec = FreeTask;
    }
}

void FlowerDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    SetStageLight(StageLightIndexes.objectIndex);
    if (VxTexlist* list = GardenTexlist(kFlowerTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() != 0) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
        const float s = FlowerSize(o) * kFlowerDrawScale;
        vxScale(mx, s, s, s);
        const int32_t variant = o->action != 0 ? 1 : 0;
        if (VxObject* tree = FlowerModel(variant)) {
            vxResetChunkDrawState();
            vxWalkObjectTree(tree, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
        } else {
            vxDrawPlainBox3D(kFlowerPlainHalf, kFlowerPlainHalf, kFlowerPlainHalf, kFlowerPlainColour);
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}
