// Puffs and speed lines: see powder.h.
#include "src/figure/commoneffect/powder.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/vx_line3d.h"

uint8_t DisplayFlag1 = 0;
uint8_t DisplayFlag2 = 0;

namespace {

constexpr const char* kPowderSource = "..\\..\\src\\figure\\commoneffect\\powder";

template <class Record>
Record* PowderRecordOf(Task* task) {
    return reinterpret_cast<Record*>(task->userWork);
}

bool OwnerGone(int32_t owner) { return owner < 0 || owner >= kPlayerSlotCount || PlayerObjectWorks[owner] == nullptr; }

// A level-3 task with a zeroed record of its own in the user slot; null when
// either allocation fails (nothing is left behind).
template <class Record>
Task* CreateWithRecord(TaskCallback exec, const char* name) {
    Task* t = CreateTask(3, exec, name);
    if (!t) return nullptr;
    auto* r = static_cast<Record*>(CallocTagged(1, sizeof(Record), kPowderSource, 60));
    if (!r) {
        FreeTask(t);
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(r);
    return t;
}

struct PuffLook {
    uint32_t colour;
    int16_t life;
};

PuffLook LookFor(int32_t i) {
    const int32_t k = i % 4;
    if (CurrentStage == 3 || CurrentStage == 4) {
        if (k == 1) return {0xFF008010u, 30};
        if (k == 3) return {0xFF003000u, 60};
        return {0xFF046010u, 14};
    }
    if (CurrentStage == 52) {
        if (k == 1) return {0xFFD8D8F0u, 60};
        if (k == 3) return {0xFFE0D8E8u, 90};
        return {0xFFE0E0E0u, 44};
    }
    if (k == 1) return {0xFFFF9070u, 30};
    if (k == 3) return {0xFFFFA090u, 60};
    return {0xFFFF9060u, 14};
}

}  // namespace

void CreatePowder(const VxVector* position, int32_t count, const VxVector* velocity, int32_t owner) {
    if (!position || !velocity) return;
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateWithRecord<PowderRecord>(PowderExecute, "PowderExecute");
        if (!t) return;
        PowderRecord* r = PowderRecordOf<PowderRecord>(t);
        r->owner = static_cast<int8_t>(owner);
        r->position.x = position->x + (0.5f - crt::Rand01()) * 0.5f;
        r->position.y = position->y + (0.5f - crt::Rand01()) * 0.5f;
        r->position.z = position->z + (0.5f - crt::Rand01()) * 0.5f;
        r->velocity = *velocity;
        if (CurrentStage == 52) {
            r->velocity.x += (0.5f - crt::Rand01()) * 0.4f;
            r->velocity.z += (0.5f - crt::Rand01()) * 0.4f;
            r->velocity.y += crt::Rand01() * 2.0f;
        } else {
            r->velocity.x += 0.5f - crt::Rand01();
            r->velocity.z += 0.5f - crt::Rand01();
            r->velocity.y += crt::Rand01() * 0.5f;
        }
        const PuffLook look = LookFor(i);
        r->colour = look.colour;
        r->life = look.life;
        t->display = PowderDisplay;
        t->destructor = EmptyFunction;
    }
}

void PowderExecute(Task* task) {
    PowderRecord* r = PowderRecordOf<PowderRecord>(task);
    if (!r || OwnerGone(r->owner)) {
        FreeTask(task);
        return;
    }
    const int16_t life = r->life--;
    if (life <= 0) {
        FreeTask(task);
        return;
    }
    r->position.x += r->velocity.x;
    r->position.y += r->velocity.y;
    r->position.z += r->velocity.z;
    r->velocity.x += Gravity.direction.x * 0.04f;
    r->velocity.y += Gravity.direction.y * 0.04f;
    r->velocity.z += Gravity.direction.z * 0.04f;
}

void PowderDisplay(Task* task) {
    const PowderRecord* r = PowderRecordOf<PowderRecord>(task);
    if (!r) return;
    const float point[3] = {r->position.x, r->position.y, r->position.z};
    DrawLine3D(point, &r->colour, 3);
}

void CreateSpeedLines(int32_t owner, int32_t count, const VxVector* base, const VxVector* velocity) {
    if (!base || !velocity || owner < 0 || owner >= kPlayerSlotCount) return;
    const float l = std::sqrt(velocity->x * velocity->x + velocity->y * velocity->y + velocity->z * velocity->z);
    const PlayerWork* work = PlayerWorks[owner];
    const float run = work ? work->physics.runSpeed : 0.0f;
    const float ratio = run != 0.0f ? l / run : 0.0f;
    const float k = std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateWithRecord<LineRecord>(LineExecute, "LineExecute");
        if (!t) return;
        LineRecord* r = PowderRecordOf<LineRecord>(t);
        r->owner = static_cast<int8_t>(owner);
        VxVector j{(0.5f - crt::Rand01()) * 6.0f, (0.5f - crt::Rand01()) * 6.0f, (0.5f - crt::Rand01()) * 6.0f};
        r->start = {base->x + velocity->x + j.x, base->y + velocity->y + j.y, base->z + velocity->z + j.z};
        const float t4 = 2.0f + 4.0f * crt::Rand01();
        const float jl = std::sqrt(j.x * j.x + j.y * j.y + j.z * j.z);
        if (jl > 0.0f) j = {j.x / jl, j.y / jl, j.z / jl};
        r->end = {r->start.x + k * j.x - t4 * velocity->x, r->start.y + k * j.y - t4 * velocity->y,
                  r->start.z + k * j.z - t4 * velocity->z};
        r->colour = 0x30B0B0B0u;
        r->life = 2;
        t->display3 = LineDisplay;
        t->destructor = EmptyFunction;
    }
}

void LineExecute(Task* task) {
    LineRecord* r = PowderRecordOf<LineRecord>(task);
    if (!r || OwnerGone(r->owner)) {
        FreeTask(task);
        return;
    }
    const int16_t life = r->life--;
    if (life <= 0) FreeTask(task);
}

void LineDisplay(Task* task) {
    const LineRecord* r = PowderRecordOf<LineRecord>(task);
    if (!r) return;
    // The line drawer keeps one colour per group: the segment is drawn in its
    // start colour.
    const float seg[6] = {r->start.x, r->start.y, r->start.z, r->end.x, r->end.y, r->end.z};
    DrawLine3D(seg, &r->colour, 2);
}

// ---------------------------------------------------------------- waves

namespace {

VxVector Mix(const VxVector& a, float ka, const VxVector& b, float kb) {
    return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb};
}

const VxVector& LimbOf(const PlayerWork* w, uint8_t state) {
    return w->draw.nodes[state == 1 ? kPlayerLimbNodeB : kPlayerLimbNodeA];
}

FlatStarModel g_bursts[3];
bool g_burstsBuilt = false;

void BuildBursts() {
    if (g_burstsBuilt) return;
    BuildFlatStar(&g_bursts[0], 8, 3.0f, 0.8f, 0xC0FFF0A0u);
    BuildFlatStar(&g_bursts[1], 6, 2.5f, 0.6f, 0xC0FFE080u);
    BuildFlatStar(&g_bursts[2], 4, 3.5f, 0.5f, 0xC0FFFFC0u);
    g_burstsBuilt = true;
}

struct ColouredVertex {
    float x, y, z;
    uint32_t colour;
};

}  // namespace

VxObject* BurstObject(int32_t which) {
    BuildBursts();
    return &g_bursts[which < 0 ? 0 : (which > 2 ? 2 : which)].node;
}

void CreateWaves(int32_t owner) {
    if (owner < 0 || owner >= kPlayerSlotCount || !PlayerWorks[owner]) return;
    const PlayerWork* w = PlayerWorks[owner];
    for (uint8_t state = 0; state < 2; ++state) {
        Task* t = CreateWithRecord<WaveRecord>(WaveExecute, "WaveExecute");
        if (!t) return;
        WaveRecord* r = PowderRecordOf<WaveRecord>(t);
        r->state = state;
        r->owner = static_cast<int8_t>(owner);
        const VxVector& limb = LimbOf(w, state);
        r->a0 = limb;
        r->b0 = Mix(limb, 0.7f, w->draw.nodes[kPlayerBodyNode], 0.3f);
        r->a1 = r->a0;
        r->b1 = r->b0;
        r->colour = 0xFF908080u;
        r->burstScale = 0.7f + 0.5f * crt::Rand01();
        t->display = WaveDisplay;
        t->destructor = EmptyFunction;
    }
}

void WaveExecute(Task* task) {
    WaveRecord* r = PowderRecordOf<WaveRecord>(task);
    if (!r || r->owner < 0 || r->owner >= kPlayerSlotCount || !PlayerWorks[r->owner]) {
        FreeTask(task);
        return;
    }
    if (++r->age >= 8) {
        FreeTask(task);
        return;
    }
    const uint32_t alpha = (r->colour >> 24) - 31;
    r->colour = (r->colour & 0x00FFFFFFu) | (alpha << 24);
    if (r->state == 2) {
        r->b0 = Mix(r->a0, 0.3f, r->b0, 0.7f);
        r->b1 = Mix(r->a1, 0.3f, r->b1, 0.7f);
    }
}

void WaveDisplay(Task* task) {
    WaveRecord* r = PowderRecordOf<WaveRecord>(task);
    if (!r || r->owner < 0 || r->owner >= kPlayerSlotCount) return;
    const PlayerWork* w = PlayerWorks[r->owner];
    if (!w) return;
    if (r->state != 2) {
        const VxVector& limb = LimbOf(w, r->state);
        r->a1 = limb;
        r->b1 = Mix(limb, 0.7f, w->draw.nodes[kPlayerBodyNode], 0.3f);
    }
    if (!(DisplayFlag1 == 1 && DisplayFlag2 == 0 && CurrentViewportIndex < r->owner)) r->state = 2;
    // The strip A0, B0, A1, B1 in view space, additive.
    const VxVector* world[4] = {&r->a0, &r->b0, &r->a1, &r->b1};
    ColouredVertex v[4];
    for (int i = 0; i < 4; ++i) {
        VxVector at{};
        vxMatrixTransform(nullptr, &at, world[i], 0);
        v[i] = {at.x, at.y, at.z, r->colour};
    }
    if (vxPushMatrix()) {
        VxMatrix identity;
        vxIdentityMatrix(&identity);
        vxLoadPosMatrix(&identity, 0);
        VxRenderState* rs = vxRenderState;
        rs->materialB = WithBlendCodes(rs->materialB, 4, 1);
        vxPrepareTexturedDrawBlended();
        vxSetColoredVertexFormat();
        vxport::SetPixelFloat(0, 5.0f);
        vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof v[0]));
        rs->materialB = WithBlendCodes(rs->materialB, 4, 5);
        vxApplyRenderStateBlend(1);
        vxPopMatrix();
    }
    if (r->age == 1 && CurrentStage != 3 && CurrentStage != 4 && vxPushMatrix()) {
        const ObjectWork* o = PlayerObjectWorks[r->owner];
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, r->a1.x, r->a1.y, r->a1.z);
        if (o) {
            vxRotateZ(m, o->ang.z);
            vxRotateX(m, o->ang.x);
            vxRotateY(m, w->localSpeed.x < 0.0f ? -o->ang.y : 0x8000 - o->ang.y);
        }
        const float s = r->burstScale;
        vxScale(m, s, 2.0f - s, s);
        const uint32_t f = GlobalFrameCounter & 3;
        vxDrawChunkObject(BurstObject(f == 1 ? 1 : (f == 3 ? 2 : 0)));
        vxPopMatrix();
    }
}

// ---------------------------------------------------------------- gunfire

namespace {

Task* CreateFlash(const VxVector* position, int32_t kind, int32_t angleX, int32_t angleY, float base, float spread,
                  uint16_t startAge) {
    if (!position) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, GunfireExecute, "GunfireExecute");
    if (!t) return nullptr;
    ObjectWork* o = t->objectWork;
    o->kind = static_cast<uint8_t>(kind);
    o->spare = startAge;
    o->ang.x = angleX;
    o->ang.y = angleY;
    o->pos = *position;
    o->scale = {base + spread * crt::Rand01(), base + spread * crt::Rand01(), base + spread * crt::Rand01()};
    t->display = GunfireDisplay;
    t->destructor = EmptyFunction;
    return t;
}

void PowderDirectionAngles(const VxVector* d, int32_t* ax, int32_t* ay) {
    const float len = std::sqrt(d->x * d->x + d->y * d->y + d->z * d->z);
    *ay = crt::DoubleToInt(std::atan2(d->x, d->z) * kRadiansToAngle);
    *ax = len > 0.0f ? crt::DoubleToInt(std::asin(d->y / len) * kRadiansToAngle) : 0;
}

int32_t FlashKind() { return static_cast<int32_t>((GlobalFrameCounter + crt::FloatToInt(4.0f * crt::Rand01())) & 3); }

}  // namespace

void CreateGunfireFlash(const VxVector* direction, const VxVector* position) {
    if (!direction) return;
    int32_t ax = 0, ay = 0;
    PowderDirectionAngles(direction, &ax, &ay);
    CreateFlash(position, FlashKind(), ax, ay, 0.7f, 0.5f, 0);
}

void CreateGunfireSpark(const VxVector* direction, const VxVector* position) {
    if (!direction) return;
    int32_t ax = 0, ay = 0;
    PowderDirectionAngles(direction, &ax, &ay);
    CreateFlash(position, FlashKind(), ax, ay, 0.5f, 0.4f, 2);
}

void CreateGunfireBurst(const VxVector* position) {
    const int32_t ay = crt::FloatToInt(crt::Rand01() * 65536.0f);
    const int32_t ax = crt::FloatToInt(crt::Rand01() * 32768.0f);
    CreateFlash(position, 4, ax, ay, 0.5f, 0.4f, 2);
}

void GunfireExecute(Task* task) {
    ObjectWork* o = task->objectWork;
    const uint16_t age = o->spare++;
    if (age > 1) FreeTask(task);
}

void GunfireDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (!o) return;
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        vxScale(m, o->scale.x, o->scale.y, o->scale.z);
        const int32_t which = (o->kind == 0 || o->kind == 2) ? 0 : (o->kind == 4 ? 2 : 1);
        vxDrawChunkObject(BurstObject(which));
        vxPopMatrix();
    }
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}
