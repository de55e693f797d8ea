#include "src/object/ef_sparks.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_screen2d.h"
#include "port/vx_view.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_line3d.h"

Task* TrailSparkTask = nullptr;
TrailSparkRing* TrailSparks = nullptr;
Task* LineSparkTask = nullptr;
LineSparkRing* LineSparks = nullptr;

namespace {

constexpr const char* kSparksSource = "ef_spspark";
constexpr const char* kLineSourceFile = "ef_lnspark";

VxTexName gTrailSparkNames[1] = {{"p_exp", 0, {}}};
VxTexlist gTrailSparkTexlist = {gTrailSparkNames, 1};

// Draw widths of the trail: half width at each of the six points.
constexpr float kHalfWidth[6] = {0.14f, 0.12f, 0.10f, 0.08f, 0.06f, 0.04f};
// Alpha at each point: the trail fades toward its end.
constexpr uint32_t kAlpha[6] = {0xFF, 0xE0, 0xC0, 0xA0, 0x80, 0x60};

struct SparkVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

void FreeRing() {
    if (TrailSparks != nullptr) FreeTagged(TrailSparks, kSparksSource, 0);
    TrailSparks = nullptr;
}

// Makes the kind's task and ring when missing; false when either cannot be
// had (a ring made here is then freed again).
template <class Ring>
bool EnsureSparkTask(Task*& task, Ring*& ring, const char* source, TaskCallback exec, const char* name,
                     TaskCallback display, TaskCallback destructor) {
    if (task != nullptr && ring != nullptr) return true;
    if (task != nullptr) return false;
    bool madeRing = false;
    if (ring == nullptr) {
        ring = static_cast<Ring*>(CallocTagged(1, sizeof(Ring), source, 0));
        if (ring == nullptr) return false;
        madeRing = true;
    }
    Task* made = CreateTask(2, exec, name);
    if (made == nullptr) {
        if (madeRing) {
            FreeTagged(ring, source, 0);
            ring = nullptr;
        }
        return false;
    }
    made->display = display;
    made->destructor = destructor;
    task = made;
    return true;
}

// The slot of a new spark: the count grows up to 254, after that the oldest
// spark gives its place.
template <class Ring>
auto& NewSparkSlot(Ring* ring) {
    if (ring->count < kSparkRingLive) {
        ring->count += 1;
    } else {
        ring->start = (ring->start + 1) % kSparkRingSlots;
    }
    return ring->sparks[(ring->start + ring->count - 1) % kSparkRingSlots];
}

VxVector JitteredVelocity(const VxVector* velocity, float jitter) {
    VxVector v;
    v.x = velocity->x + (crt::Rand01() - 0.5f) * 2.0f * jitter;
    v.y = velocity->y + (crt::Rand01() - 0.5f) * 2.0f * jitter;
    v.z = velocity->z + (crt::Rand01() - 0.5f) * 2.0f * jitter;
    return v;
}

// One step of a head: gravity, the bounce at the floor, the drift.
void MoveHead(VxVector& head, VxVector& v, float g) {
    v.x *= 0.98f;
    v.z *= 0.98f;
    v.y = v.y * 0.98f - 0.08f;
    head.y += v.y;
    if (g > head.y) {
        head.y = g;
        v.y = std::fabs(v.y) * 0.7f;
    }
    head.x += v.x;
    head.z += v.z;
}

// Ages every live spark of the ring by one step (after `move`), drops the
// dead ones and every older one, and frees the task once none is left.
template <class Ring, class Move>
void AgeSparks(Task* task, Ring* ring, Move move) {
    if (ring == nullptr || ring->count <= 0) {
        FreeTask(task);
        return;
    }
    // The ring's indices are ours, but keep them in range whatever happened.
    if (ring->start < 0 || ring->start >= kSparkRingSlots) ring->start = 0;
    if (ring->count > kSparkRingLive) ring->count = kSparkRingLive;
    int32_t lastDead = -1;
    for (int32_t i = 0; i < ring->count; ++i) {
        auto& s = ring->sparks[(ring->start + i) % kSparkRingSlots];
        move(s);
        s.life -= 1;
        if (s.life <= 0) lastDead = i;
    }
    if (lastDead >= 0) {
        ring->start = (ring->start + lastDead + 1) % kSparkRingSlots;
        ring->count -= lastDead + 1;
    }
    if (ring->count <= 0) FreeTask(task);
}

}  // namespace

VxTexlist* TrailSparkTexlist() { return &gTrailSparkTexlist; }

void AssignTrailSparkTexture(const VxTexlist* loaded) { AssignTexturesByName(&gTrailSparkTexlist, loaded); }

void ClearTrailSparkTexture() {
    gTrailSparkNames[0].attributes = 0;
    gTrailSparkNames[0].entry = nullptr;
}

void MoveTrailSpark(TrailSpark* s) {
    const float g = s->floor;
    const VxVector& v = s->velocity;
    MoveHead(s->points[0], s->velocity, g);
    // The trail: where the head will be over the next five frames.
    float ux = v.x, uz = v.z, m = v.y;
    for (int k = 1; k < 6; ++k) {
        ux *= 0.9506f;
        uz *= 0.9506f;
        m = m * 0.98f * 0.97f - 0.08f;
        const VxVector& p = s->points[k - 1];
        VxVector& q = s->points[k];
        q = {p.x + ux, p.y + m, p.z + uz};
        if (g > q.y) {
            q.y = g;
            if (k < 5) m = std::fabs(m) * 0.7f;
        }
    }
}

void AddTrailSpark(const VxVector* velocity, const VxVector* position, float jitter, float floor) {
    if (velocity == nullptr || position == nullptr) return;
    if (!EnsureSparkTask(TrailSparkTask, TrailSparks, kSparksSource, &SpSparkExec, "SpSparkExec",
                         &SelectTrailSparkTexture, &FreeTrailSparks))
        return;
    TrailSpark& s = NewSparkSlot(TrailSparks);
    s.velocity = JitteredVelocity(velocity, jitter);
    for (VxVector& p : s.points) p = *position;
    s.floor = floor;
    s.life = kTrailSparkLife;
}

void SpSparkExec(Task* task) {
    AgeSparks(task, TrailSparks, [](TrailSpark& s) { MoveTrailSpark(&s); });
}

void AddLineSpark(const VxVector* velocity, const VxVector* position, float jitter, float floor) {
    if (velocity == nullptr || position == nullptr) return;
    if (!EnsureSparkTask(LineSparkTask, LineSparks, kLineSourceFile, &LnSparkExec, "LnSparkExec", &DrawLineSparks,
                         &FreeLineSparks))
        return;
    LineSpark& s = NewSparkSlot(LineSparks);
    s.velocity = JitteredVelocity(velocity, jitter);
    s.head = *position;
    s.tail = *position;
    s.floor = floor;
    s.life = kTrailSparkLife;
}

void LnSparkExec(Task* task) {
    AgeSparks(task, LineSparks, [](LineSpark& s) {
        MoveHead(s.head, s.velocity, s.floor);
        // The tail: where the head will be next frame (the floor only clamps).
        const VxVector& v = s.velocity;
        s.tail = {s.head.x + v.x * 0.9506f, s.head.y + (v.y * 0.98f * 0.97f - 0.08f), s.head.z + v.z * 0.9506f};
        if (s.floor > s.tail.y) s.tail.y = s.floor;
    });
}

void DrawLineSparks(Task*) {
    const LineSparkRing* ring = LineSparks;
    if (ring == nullptr) return;
    const uint32_t colour = kLineSparkColour;
    for (int32_t i = 0; i < ring->count && i < kSparkRingLive; ++i) {
        const LineSpark& s = ring->sparks[(ring->start + i) % kSparkRingSlots];
        const float point[3] = {s.head.x, s.head.y, s.head.z};
        DrawLine3D(point, &colour, 3);
    }
}

void FreeLineSparks(Task* task) {
    if (LineSparks != nullptr) FreeTagged(LineSparks, kLineSourceFile, 0);
    LineSparks = nullptr;
    if (LineSparkTask == task) LineSparkTask = nullptr;
}

void FreeTrailSparks(Task* task) {
    FreeRing();
    if (TrailSparkTask == task) TrailSparkTask = nullptr;
}

void SelectTrailSparkTexture(Task*) {
    const TrailSparkRing* ring = TrailSparks;
    if (ring == nullptr || ring->count <= 0) return;
    vxSetTexlist(&gTrailSparkTexlist);
    vxSetTextureNum(0);
    VxRenderState* rs = vxRenderState;
    if (rs == nullptr || !rs->texture) return;  // "p_exp" is not loaded
    const uint32_t blend = rs->materialB;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    rs->materialB = WithBlendCodes(rs->materialB, 4, 1);  // additive
    BeginBillboardDraw(1);
    for (int32_t i = 0; i < ring->count; ++i) {
        const TrailSpark& s = ring->sparks[(ring->start + i) % kSparkRingSlots];
        VxVector view[6];
        for (int k = 0; k < 6; ++k) vxMatrixTransform(nullptr, &view[k], &s.points[k], 0);
        for (int k = 0; k < 5; ++k) {
            const VxVector& a = view[k];
            const VxVector& b = view[k + 1];
            if (a.z > 0.0f || b.z > 0.0f) continue;  // behind the camera
            // A quad across the segment, in view space facing the camera. The
            // segments meet end to end (additive drawing would brighten any
            // overlap); one of no length becomes a small square.
            float dx = b.x - a.x, dy = b.y - a.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            const float wa = kHalfWidth[k], wb = kHalfWidth[k + 1];
            VxVector pa = a, pb = b;
            if (len < 1e-4f) {
                dx = 1.0f;
                dy = 0.0f;
                pa.x -= wa;
                pb.x += wa;
            } else {
                dx /= len;
                dy /= len;
            }
            const uint32_t ca = (kAlpha[k] << 24) | 0xFFFFFFu, cb = (kAlpha[k + 1] << 24) | 0xFFFFFFu;
            const SparkVertex quad[4] = {
                {pa.x - dy * wa, pa.y + dx * wa, pa.z, ca, 0.0f, 0.0f},
                {pa.x + dy * wa, pa.y - dx * wa, pa.z, ca, 1.0f, 0.0f},
                {pb.x - dy * wb, pb.y + dx * wb, pb.z, cb, 0.0f, 1.0f},
                {pb.x + dy * wb, pb.y - dx * wb, pb.z, cb, 1.0f, 1.0f},
            };
            vxWritePrimitive(kVxPrimStrip, quad, 4, static_cast<int32_t>(sizeof(SparkVertex)));
        }
    }
    rs->materialB = blend;
    vxFogSettings.enable = fog;
    vxApplyFog();
}
