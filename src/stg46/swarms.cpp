// Stage 46's "LIGHTING" and its butterfly swarms ("BUTTERFLY",
// "BUTTERFLY_F"): see stg46.h.
//
// A swarm's nodes are the shared ButterflyEntry records, made once at load
// at the head of the swarm's list (the task's user-work slot), moved each
// frame by the shared ObjectButterflyExec (the range check, then
// MoveButterfly for every node) and freed by the swarm's destructor.
#include <algorithm>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg46/stg46.h"
#include "src/stg46/stg46_data.h"

namespace {

constexpr uint32_t kSwarmPlainColours[3] = {0xFF3050FFu, 0xFFF0F0F0u, 0xFFFFE020u};
constexpr uint32_t kLightPlainColour = 0xFFFFF0C0u;
constexpr int32_t kSwarmFlapFrames = 3;

void SwarmDrawNode(const ButterflyEntry* e) {
    if (vxPushMatrix() == 0) return;
    const int32_t kind = e->kind >= 0 && e->kind < 3 ? e->kind : 0;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, e->position.x, e->position.y, e->position.z);
    vxRotateY(m, e->angleY);
    vxRotateX(m, e->angleX);
    const int32_t flap = stg46::FlapFrame(GlobalFrameCounter, e->phase);
    if (VxTexlist* list = Stg46Finds().Texlist(Stg46Data(int32_t(Stg46Data::ButterflyTexlistBlue) + kind), 1))
        vxSetTexlist(list);
    VxObject* node = Stg46Finds().ChunkNode(Stg46Data(int32_t(Stg46Data::ButterflyBlue0) + 3 * kind + flap));
    if (node != nullptr && node->chunkModel() != nullptr) {
        DrawChunkModelUniformScaled(node->chunkModel(), e->size);
    } else {
        const float s = 2.0f * e->size;
        vxDrawPlainBox3D(s, s * 0.25f, s, kSwarmPlainColours[kind]);
    }
    vxPopMatrix();
}

}  // namespace

namespace stg46 {

ButterflyEntry* SwarmHead(const Task* swarm) {
    return swarm != nullptr ? reinterpret_cast<ButterflyEntry*>(swarm->userWork) : nullptr;
}

int32_t SwarmCount(const Task* swarm) {
    int32_t n = 0;
    for (const ButterflyEntry* e = SwarmHead(swarm); e != nullptr && n <= kStg46SwarmMost; e = e->next) ++n;
    return n;
}

int32_t FlapFrame(uint32_t frame, int32_t phase) {
    return int32_t((frame / 2u + uint32_t(phase)) % uint32_t(kSwarmFlapFrames));
}

ButterflyEntry* ObjectButterflyAddNode(Task* swarm) {
    if (swarm == nullptr) return nullptr;
    auto* e = static_cast<ButterflyEntry*>(AllocTagged(sizeof(ButterflyEntry), __FILE__, __LINE__));
    if (e == nullptr) return nullptr;
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->kind = crt::FloatToInt(crt::Rand01() * 3.0f);
    e->phase = crt::FloatToInt(crt::Rand01() * 65536.0f);
    e->size = crt::Rand01() * 0.5f + 2.0f;
    e->heightRate = crt::FloatToInt(crt::Rand01() * 16.0f + 32.0f);
    e->pitchRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
    e->yawRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
    if ((e->pitchRate & 1) != 0) e->pitchRate = -e->pitchRate;
    if ((e->yawRate & 1) != 0) e->yawRate = -e->yawRate;
    // At the head of the list.
    ButterflyEntry* head = SwarmHead(swarm);
    e->next = head;
    e->link = reinterpret_cast<ButterflyEntry**>(&swarm->userWork);
    if (head != nullptr) head->link = &e->next;
    swarm->userWork = reinterpret_cast<TaskUserWork*>(e);
    e->owner = swarm;
    return e;
}

void ObjectButterfly(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectButterflyExec;
    task->sortedDisplay = &ObjectButterflyDisplay;
    task->destructor = &ObjectButterflyDestructor;
    task->userWork = nullptr;
    // The count from the placement's Z angle, at most a swarm's worth (a
    // larger one is cut, said once); a node that cannot be had adds nothing.
    int32_t count = task->objectWork->ang.z;
    if (count > kStg46SwarmMost) {
        SayOnce("stg46: a swarm holds at most 64 butterflies: the rest are not made\n");
        count = kStg46SwarmMost;
    }
    for (int32_t i = 0; i < count; ++i) ObjectButterflyAddNode(task);
}

void ObjectButterflyDisplay(Task* task) {
    if (task == nullptr || StageViewHidden()) return;
    const StageTexlistKeep keep;
    const uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
    // The control bits 0x8810 but this renderer's colour replacement (0x10),
    // which would draw the unlit wings in the override's black.
    VxDrawFlags = (flags & ~0x220u) | 0x8800u;
    VxStripFlagAndMask = 255u;
    VxStripFlagOrMask = 0x8B00u;
    VxChunkBlendWord = 2304u;
    VxChunkDirty |= 8;
    int32_t n = 0;
    for (const ButterflyEntry* e = SwarmHead(task); e != nullptr && n < kStg46SwarmMost; e = e->next, ++n)
        SwarmDrawNode(e);
    VxDrawFlags = flags;
    VxStripFlagAndMask = andMask;
    VxStripFlagOrMask = orMask;
    VxChunkBlendWord = 9472u;
    VxChunkDirty |= 8;
}

void ObjectButterflyDestructor(Task* task) {
    if (task == nullptr) return;
    ButterflyEntry* e = SwarmHead(task);
    task->userWork = nullptr;
    for (int32_t n = 0; e != nullptr && n <= kStg46SwarmMost; ++n) {
        ButterflyEntry* next = e->next;
        FreeTagged(e, __FILE__, __LINE__);
        e = next;
    }
}

void ObjectLighting(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->display = &ObjectLightingDisplay;
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyFunction;
}

void ObjectLightingDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || StageViewHidden()) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    const StageTexlistKeep keep;
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags = flags | 0x2400u;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxTexlist* list = Stg46Finds().Texlist(Stg46Data::LightTexlist, 1)) vxSetTexlist(list);
    const float s = o->scale.x + 1.0f;
    VxObject* node = Stg46Finds().ChunkNode(Stg46Data::Light);
    if (node != nullptr && node->chunkModel() != nullptr) {
        const VxVector scale{s, s, 1.0f};
        DrawChunkModelScaled(&scale, node->chunkModel());
    } else {
        vxDrawPlainBox3D(4.0f * s, 4.0f * s, 4.0f, kLightPlainColour);
    }
    VxDrawFlags = flags & ~0x2400u;
    vxPopMatrix();
}

}  // namespace stg46
