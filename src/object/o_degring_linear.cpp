// Ring lines and circles: see o_degring_linear.h.
#include "src/object/o_degring_linear.h"

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/object/o_ring.h"
#include "src/object/set.h"

namespace {

constexpr const char* kDegRingLinearSource = "..\\..\\src\\OBJECT\\o_degring_linear";
constexpr int32_t kAngleUnitsPerDegree360 = 65536;

// The placement's matrix: translate, then Z, Y and X, each only when not 0.
void PlacementMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z) vxRotateZ(m, o->ang.z);
    if (o->ang.y) vxRotateY(m, o->ang.y);
    if (o->ang.x) vxRotateX(m, o->ang.x);
}

bool AnyChild(const RingGroup* g, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (g->entries[i].task) return true;
    return false;
}

void StartDegRingLinear(Task* task, void (*place)(Task*)) {
    if (CheckRangeOutDefault(task)) return;
    task->exec = RingGroupExec;
    task->destructor = FreeRingGroup;
    if (AllocRingGroup(task)) place(task);
}

}  // namespace

RingGroup* RingGroupOf(Task* task) { return task ? reinterpret_cast<RingGroup*>(task->velocityWork) : nullptr; }

int32_t RingGroupCount(const Task* task) { return task->objectWork->character; }

RingGroup* AllocRingGroup(Task* task) {
    auto* g = static_cast<RingGroup*>(CallocTagged(1, sizeof(RingGroup), kDegRingLinearSource, 155));
    if (!g) return nullptr;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(g);
    ObjectWork* o = task->objectWork;
    int32_t n = crt::FloatToInt(o->scale.z);
    if (n < 1) n = 1;
    if (n > 8) n = 8;
    o->character = static_cast<uint8_t>(n);
    const uint8_t saved = GetSetObjectSavedByte(task);
    for (int32_t i = 0; i < 8; ++i)
        if (saved & (0x80u >> i)) g->entries[i].flags |= kRingLineCollected;
    return g;
}

void CalcRingLinePositions(Task* task) {
    RingGroup* g = RingGroupOf(task);
    const ObjectWork* o = task->objectWork;
    const int32_t n = RingGroupCount(task);
    VxMatrix m;
    PlacementMatrix(o, &m);
    const int32_t step = 16384 / n;
    for (int32_t i = 0; i < n; ++i) {
        const VxVector local{0.0f, vxSin(i * step) * o->scale.y, -static_cast<float>(i) * (o->scale.x + 10.0f)};
        vxMatrixTransform(&m, &g->positions[i], &local, 0);
    }
}

void CalcRingCirclePositions(Task* task) {
    RingGroup* g = RingGroupOf(task);
    const ObjectWork* o = task->objectWork;
    const int32_t n = RingGroupCount(task);
    VxMatrix m;
    PlacementMatrix(o, &m);
    const int32_t total = crt::FloatToInt((o->scale.y + 1.0f) * static_cast<float>(kAngleUnitsPerDegree360));
    const int32_t step = total / n;
    const float r = o->scale.x + 10.0f;
    for (int32_t i = 0; i < n; ++i) {
        const VxVector local{0.0f, r * vxSin(i * step), r * vxCos(i * step)};
        vxMatrixTransform(&m, &g->positions[i], &local, 0);
    }
}

void RingLinear(Task* task) { StartDegRingLinear(task, CalcRingLinePositions); }
void RingCircle(Task* task) { StartDegRingLinear(task, CalcRingCirclePositions); }

void RingGroupExec(Task* task) {
    RingGroup* g = RingGroupOf(task);
    if (!g) return;
    const int32_t n = RingGroupCount(task);
    if (!AnyChild(g, n) && CheckRangeOutDefault(task)) return;
    bool remaining = false;
    for (int32_t i = 0; i < n; ++i) {
        RingLineEntry& e = g->entries[i];
        if (e.flags & kRingLineCollected) continue;
        remaining = true;
        if (e.task) continue;
        Task* child = CreateTaskWithWorks(kTaskWorkObject, 1, Ring, "Ring");
        if (!child) continue;  // retried next frame
        child->objectWork->pos = g->positions[i];
        e.flags = 0;
        LinkRingToLine(child, &e);
    }
    if (!remaining) DestroySetObject(task);  // never respawns
}

void FreeRingGroup(Task* task) {
    RingGroup* g = RingGroupOf(task);
    if (!g) return;
    uint8_t saved = 0;
    for (int32_t i = 0; i < 8; ++i) {
        RingLineEntry& e = g->entries[i];
        if (Task* child = e.task) {
            e.task = nullptr;
            UnlinkRingFromLine(child);
            child->exec = FreeTask;
        }
        if (e.flags & kRingLineCollected) saved |= static_cast<uint8_t>(0x80u >> i);
    }
    if (task->setEntry) task->setEntry->savedByte = saved;
    FreeTagged(g, kDegRingLinearSource, 210);
    task->velocityWork = nullptr;
}
