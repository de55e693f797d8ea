// Triggered ring lines and circles: see o_ring_groups.h.
#include "src/object/o_ring_groups.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/object/ef_particles.h"
#include "src/object/o_peddai.h"
#include "src/object/o_ring.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kPedestalSource = "..\\..\\src\\OBJECT\\o_pd_ring";
constexpr const char* kSwitchSource = "..\\..\\src\\OBJECT\\o_sw_ring";
constexpr int32_t kWaveSound = 0x100F;
constexpr int32_t kNoWaitStage = 34;
constexpr int32_t kAngleUnitsPerTurn = 65536;

enum class RingGroupKind { PedestalLine, PedestalCircle, SwitchLine, SwitchCircle };

bool PedestalKind(RingGroupKind k) { return k == RingGroupKind::PedestalLine || k == RingGroupKind::PedestalCircle; }
bool LineKind(RingGroupKind k) { return k == RingGroupKind::PedestalLine || k == RingGroupKind::SwitchLine; }

int32_t CountOf(const Task* task) { return task->objectWork->character; }
uint16_t& RingGroupCounter(ObjectWork* o) { return o->spare; }

bool Alive(const RingLineEntry& e) { return e.task != nullptr; }
bool Collected(const RingLineEntry& e) { return (e.flags & kRingLineCollected) != 0; }

// M = translate(position) x rotate-y(angle y) x rotate-x(angle x).
void LayoutMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
}

void LayOut(Task* task, TriggeredRingGroup* g, bool line) {
    const ObjectWork* o = task->objectWork;
    const int32_t n = CountOf(task);
    VxMatrix m;
    LayoutMatrix(o, &m);
    const float r = o->scale.x + 10.0f;
    // The circle's arc in angle units; a huge scale is held where int64 keeps it exact.
    const float turns = std::fmax(-30000.0f, std::fmin(30000.0f, o->scale.y + 1.0f));
    const int64_t arc = crt::FloatToInt(turns * static_cast<float>(kAngleUnitsPerTurn));
    for (int32_t i = 0; i < n; ++i) {
        VxVector local;
        if (line) {
            local = {0.0f, o->scale.y * vxSin(i * 0x4000 / n), -static_cast<float>(i) * r};
        } else {
            const int32_t a = static_cast<int32_t>(i * arc / n);
            local = {0.0f, r * vxSin(a), r * vxCos(a)};
        }
        vxMatrixTransform(&m, &g->points[i], &local, 0);
    }
}

void StartRingGroup(Task* task, RingGroupKind kind) {
    if (CheckRangeOutDefault(task)) return;
    const char* source = PedestalKind(kind) ? kPedestalSource : kSwitchSource;
    auto* g = static_cast<TriggeredRingGroup*>(CallocTagged(1, sizeof(TriggeredRingGroup), source, 165));
    if (g == nullptr) {
        task->exec = FreeTask;
        return;
    }
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(g);
    ObjectWork* o = task->objectWork;
    int32_t n = crt::FloatToInt(o->scale.z);
    if (n < 1) n = 1;
    if (n > 8) n = 8;
    o->character = static_cast<uint8_t>(n);
    const uint8_t saved = GetSetObjectSavedByte(task);
    for (int32_t i = 0; i < 8; ++i)
        if (saved & (0x80u >> i)) g->entries[i].flags |= kRingLineCollected;
    LayOut(task, g, LineKind(kind));
    o->action = kTrigRingsWaiting;
    RingGroupCounter(o) = 0;
    task->display = TriggeredRingsDisplay;
    switch (kind) {
        case RingGroupKind::PedestalLine: task->exec = PedestalRingLineExec; break;
        case RingGroupKind::PedestalCircle: task->exec = PedestalRingCircleExec; break;
        case RingGroupKind::SwitchLine: task->exec = SwitchRingLineExec; break;
        case RingGroupKind::SwitchCircle: task->exec = SwitchRingCircleExec; break;
    }
    task->destructor = PedestalKind(kind) ? PedestalRingsDestructor : SwitchRingsDestructor;
}

bool Triggered(Task* task, RingGroupKind kind, TriggeredRingGroup* g) {
    const ObjectWork* o = task->objectWork;
    if (PedestalKind(kind)) {
        const uint32_t slot = static_cast<uint32_t>(o->ang.z) & 7u;
        VxVector at{};
        if (GetPedestalState(slot) != 1 || !GetPedestalPosition(slot, &at)) return false;
        g->origin = at;
        return true;
    }
    const int32_t channel = o->ang.z & 15;
    if (!(SwitchChannelStates[channel] & kSwitchChannelOn)) return false;
    const int32_t p = GetNearestPlayer(&o->pos);
    g->origin = (p >= 0 && p < kPlayerSlotCount && PlayerObjectWorks[p]) ? PlayerObjectWorks[p]->pos : o->pos;
    return true;
}

int32_t Threshold(RingGroupKind kind, float distance) {
    switch (kind) {
        case RingGroupKind::PedestalLine:
            return CurrentStage == kNoWaitStage ? 0 : crt::FloatToInt(std::fmin(160.0f, 0.8f * distance));
        case RingGroupKind::PedestalCircle: return crt::FloatToInt(std::fmin(10000.0f, 0.8f * distance));
        default: return crt::FloatToInt(std::fmin(10000.0f, 0.2f * distance));
    }
}

bool SpawnRingLineEntry(RingLineEntry& e, const VxVector& at) {
    Task* ring = CreateTaskWithWorks(kTaskWorkObject, 1, Ring, "Ring");
    if (ring == nullptr) return false;
    if (ring->objectWork == nullptr) {
        FreeTask(ring);
        return false;
    }
    ring->objectWork->pos = at;
    e.flags = (e.flags & ~kTrigRingAlive) | kTrigRingAlive;
    LinkRingToLine(ring, &e);
    return true;
}

void Exec(Task* task, RingGroupKind kind) {
    TriggeredRingGroup* g = TriggeredRingGroupOf(task);
    if (g == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t n = CountOf(task);
    bool anyAlive = false;
    for (int32_t i = 0; i < n; ++i) {
        if (!Alive(g->entries[i])) g->entries[i].flags &= ~kTrigRingAlive;  // the ring went
        anyAlive = anyAlive || Alive(g->entries[i]);
    }
    if (!anyAlive && CheckRangeOutDefault(task)) return;
    if (o->action == kTrigRingsWaiting && Triggered(task, kind, g)) o->action = kTrigRingsAppearing;
    if (o->action == kTrigRingsAppearing && RingGroupCounter(o) < kTrigRingsCounterMax) ++RingGroupCounter(o);
    bool waiting = false;
    if (o->action != kTrigRingsWaiting) {
        for (int32_t i = 0; i < n; ++i) {
            RingLineEntry& e = g->entries[i];
            if (Collected(e) || Alive(e)) continue;
            bool due = o->action == kTrigRingsPlaced;
            if (!due) {
                const VxVector& p = g->points[i];
                const float dx = p.x - g->origin.x, dy = p.y - g->origin.y, dz = p.z - g->origin.z;
                const int32_t threshold = Threshold(kind, std::sqrt(dx * dx + dy * dy + dz * dz));
                if (kind == RingGroupKind::PedestalCircle && threshold < RingGroupCounter(o) + 3)
                    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), &o->pos,
                                           kWaveSound, 1, 127, 80);
                due = RingGroupCounter(o) >= threshold;
            }
            if (!due || !SpawnRingLineEntry(e, g->points[i])) waiting = true;  // a failed spawn is tried again
        }
        if (o->action == kTrigRingsAppearing && !waiting) o->action = kTrigRingsPlaced;
    }
    bool all = true;
    for (int32_t i = 0; i < n; ++i) all = all && Collected(g->entries[i]);
    if (all) DestroySetObject(task);  // never comes back
}

void ReleaseRingGroup(Task* task, const char* source, int32_t line) {
    TriggeredRingGroup* g = TriggeredRingGroupOf(task);
    if (g == nullptr) return;
    uint8_t saved = 0;
    for (int32_t i = 0; i < 8; ++i) {
        RingLineEntry& e = g->entries[i];
        if (Task* ring = e.task) {
            e.task = nullptr;
            UnlinkRingFromLine(ring);
            ring->exec = FreeTask;
        }
        e.flags &= ~kTrigRingAlive;
        if (Collected(e)) saved |= static_cast<uint8_t>(0x80u >> i);
    }
    if (task->setEntry) task->setEntry->savedByte = saved;
    FreeTagged(g, source, line);
    task->velocityWork = nullptr;
}

}  // namespace

TriggeredRingGroup* TriggeredRingGroupOf(Task* task) {
    return task ? reinterpret_cast<TriggeredRingGroup*>(task->velocityWork) : nullptr;
}

void PedestalRingLine(Task* task) { StartRingGroup(task, RingGroupKind::PedestalLine); }
void PedestalRingCircle(Task* task) { StartRingGroup(task, RingGroupKind::PedestalCircle); }
void SwitchRingLine(Task* task) { StartRingGroup(task, RingGroupKind::SwitchLine); }
void SwitchRingCircle(Task* task) { StartRingGroup(task, RingGroupKind::SwitchCircle); }

void PedestalRingLineExec(Task* task) { Exec(task, RingGroupKind::PedestalLine); }
void PedestalRingCircleExec(Task* task) { Exec(task, RingGroupKind::PedestalCircle); }
void SwitchRingLineExec(Task* task) { Exec(task, RingGroupKind::SwitchLine); }
void SwitchRingCircleExec(Task* task) { Exec(task, RingGroupKind::SwitchCircle); }

void TriggeredRingsDisplay(Task* task) {
    TriggeredRingGroup* g = TriggeredRingGroupOf(task);
    if (g == nullptr || task->objectWork == nullptr) return;
    const int32_t n = CountOf(task);
    bool any = false;
    for (int32_t i = 0; i < n; ++i) any = any || Alive(g->entries[i]);
    if (!any) return;
    vxSetTexlist(CommonEffectTexrun("kiran"));
    vxSetTextureNum(0);
    if (vxRenderState == nullptr || vxRenderState->texture == nullptr) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxApplyFog();
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    BeginBillboardDraw(1);
    for (int32_t i = 0; i < n; ++i) {
        if (!Alive(g->entries[i])) continue;
        VxVector at{g->points[i].x, g->points[i].y + 2.0f, g->points[i].z};
        if (camera != nullptr) {
            const VxVector d{camera->eye.x - at.x, camera->eye.y - at.y, camera->eye.z - at.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 15.0f) {
                const float k = 12.0f / len;
                at = {at.x + d.x * k, at.y + d.y * k, at.z + d.z * k};
            }
        }
        DrawBillboard(&at, 0.0f, 3.0f, 3.0f, 0, 0xFFFFFFFFu, 0);
    }
    vxFogSettings.enable = fog;
    if (!vxFogSettings.lock) vxApplyFog();
}

void PedestalRingsDestructor(Task* task) { ReleaseRingGroup(task, kPedestalSource, 258); }
void SwitchRingsDestructor(Task* task) { ReleaseRingGroup(task, kSwitchSource, 264); }
