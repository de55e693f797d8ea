// Stage 6's swarm: see swarm.h.
#include "src/stg06/swarm.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stg06/stage_say.h"

namespace {

constexpr const char* kSwarmSource = "swarm.cpp";
constexpr int32_t kPitchLimit = 5461;
constexpr int32_t kPitchStep = 1456;
constexpr int32_t kHeadingStep = 1092;
constexpr int32_t kBankStep = 1456;
constexpr float kMaxVelocity = 3.0f;
constexpr float kNewTargetDistance = 70.0f;
constexpr float kBehindDepth = -25.0f;

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Distance(const VxVector& a, const VxVector& b) {
    const VxVector d = {a.x - b.x, a.y - b.y, a.z - b.z};
    return Length(d);
}

// The heading of a horizontal direction (atan2(x, z)) in angle units.
int32_t HeadingOf(float x, float z) { return crt::FloatToInt(std::atan2(x, z) * kRadiansToAngle2PlacesF); }

int32_t Clamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

VxObject* FlyerNode() {
    VxObject* node = FindStageModelNode(kSwarmModelName);
    if (node != nullptr && node->model != nullptr) return node;
    SayOncePerDataModule(std::string("stage 6: no swarm flyer model ") + kSwarmModelName + ", plain boxes stand in\n");
    return nullptr;
}

VxTexlist* FlyerTexlist() {
    auto* list = static_cast<VxTexlist*>(FindStageData(kSwarmTexlistName));
    return list != nullptr && InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

// The flyer's data, taken at each load (the data module stays loaded while
// the stage's tasks live), so that no draw looks names up.
struct SwarmLook {
    VxObject* node;
    VxTexlist* texlist;
};
SwarmLook gSwarmLook = {};

void StepFlyer(const Task* task, SwarmFlyer* f) {
    // Wings.
    float step = f->speed * 5.0f;
    if (f->wingPhase > 1.0f && step < 0.01f) step = 0.01f;
    f->wingPhase += step;
    while (f->wingPhase >= 9.0f) f->wingPhase -= 9.0f;
    // Closing in, flaps or a glide.
    const VxVector next = {f->position.x + f->velocity.x, f->position.y + f->velocity.y, f->position.z + f->velocity.z};
    const float approach = Distance(f->target, f->position) - Distance(f->target, next);
    if (f->flapTimer > 0) {
        --f->flapTimer;
        f->speed += 0.001f;
    }
    if (approach < 0.03f && f->flapTimer == 0 && crt::Rand01() < 0.1f) {
        f->flapTimer = 6 + crt::FloatToInt(crt::Rand01() * 12.0f);
    } else {
        f->velocity.x *= 0.99f;
        f->velocity.z *= 0.99f;
        f->velocity.y *= 0.99f;
        f->velocity.y *= 0.99f;
    }
    // Steering and the move.
    const int32_t bankBefore = f->bank;
    SteerTowardTarget(f);
    f->speed *= 0.95f;
    f->position.x += f->velocity.x;
    f->position.y += f->velocity.y;
    f->position.z += f->velocity.z;
    const float v = Length(f->velocity);
    if (v > kMaxVelocity) {
        const float k = kMaxVelocity / v;
        f->velocity.x *= k;
        f->velocity.y *= k;
        f->velocity.z *= k;
    }
    // A new target when close, or when the time ran out.
    if (Distance(f->target, f->position) < kNewTargetDistance) {
        SwarmPickTarget(task, f);
        f->flapTimer = crt::FloatToInt(crt::Rand01() * 10.0f);
    } else {
        const int32_t before = f->lifetime;
        f->lifetime = before - 1;
        if (before <= 0) {
            SwarmPickTarget(task, f);
            f->flapTimer = crt::FloatToInt(crt::Rand01() * 10.0f);
        }
    }
    // Attitude.
    if (Length(f->velocity) > 0.001f) {
        const float h = std::sqrt(f->velocity.x * f->velocity.x + f->velocity.z * f->velocity.z);
        const int32_t pitchTarget =
            Clamp(crt::FloatToInt(std::atan2(f->velocity.y, h) * kRadiansToAngle2PlacesF), kPitchLimit);
        const int32_t headingTarget = HeadingOf(f->velocity.x, f->velocity.z);
        f->pitch += crt::FloatToInt(0.3f * float(Clamp(pitchTarget - f->pitch, kPitchStep)));
        // The heading turns the short way round.
        const int32_t turn = int16_t(uint16_t(uint32_t(headingTarget) - uint32_t(f->heading)));
        f->heading = int16_t(
            uint16_t(uint32_t(f->heading) + uint32_t(crt::FloatToInt(0.3f * float(Clamp(turn, kHeadingStep))))));
    }
    const int32_t bank = f->bank;
    if (bank > bankBefore + kBankStep) f->bank = int16_t(bankBefore + kBankStep);
    else if (bank < bankBefore - kBankStep) f->bank = int16_t(bankBefore - kBankStep);
}

}  // namespace

void SteerTowardTarget(SwarmFlyer* flyer) {
    if (flyer == nullptr) return;
    VxVector d = {flyer->target.x - flyer->position.x, flyer->target.y - flyer->position.y,
                  flyer->target.z - flyer->position.z};
    const VxVector& v = flyer->velocity;
    if (v.x * v.x + v.z * v.z > 0.0001f) {
        const int32_t h = HeadingOf(v.x, v.z);
        const int32_t t = HeadingOf(d.x, d.z);
        int32_t g = int16_t(uint16_t(uint32_t(t) - uint32_t(h)));
        if (g > kSwarmMaxTurn || g < -kSwarmMaxTurn) {
            g = Clamp(g, kSwarmMaxTurn);
            const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
            const float a = float(h + g) / kRadiansToAngle2PlacesF;
            d.x = horizontal * std::sin(a);
            d.z = horizontal * std::cos(a);
        }
        flyer->bank = int16_t(-g / 2);
    } else {
        flyer->bank = int16_t(crt::FloatToInt(float(flyer->bank) * 0.97f));
    }
    const float len = Length(d);
    if (len > 0.0001f) {
        const float k = flyer->speed / len;
        d.x *= k;
        d.y *= k;
        d.z *= k;
        if (d.y > 0.0f) d.y *= 0.5f;
        else if (d.y < 0.0f) d.y *= 0.7f;
        flyer->velocity.x += d.x;
        flyer->velocity.y += d.y;
        flyer->velocity.z += d.z;
    }
}

void SwarmPickTarget(const Task* task, SwarmFlyer* flyer) {
    if (task == nullptr || task->objectWork == nullptr || flyer == nullptr) return;
    const VxVector& s = task->objectWork->scale;
    const float y = (crt::Rand01() - 0.5f) * 2.0f;
    const float z = (crt::Rand01() - 0.5f) * 1.9f;
    const VxVector local = {0.0f, y * s.y, z * s.z};
    const int32_t quarter = crt::FloatToInt(crt::Rand01() * 16.0f);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, int32_t(uint32_t(quarter) * 0x4000u));
    vxTransformPoint(&m, &flyer->target, &local);
    flyer->speed += crt::Rand01() * 0.008f + 0.01f;
    flyer->lifetime = 120 + crt::FloatToInt(crt::Rand01() * 1000.0f);
}

SwarmWork* SwarmWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<SwarmWork*>(task->velocityWork) : nullptr;
}

void SwarmLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t count = (o->ang.x & 0xFF) + 1;
    auto* w = static_cast<SwarmWork*>(CallocTagged(1, sizeof(SwarmWork), kSwarmSource, __LINE__));
    if (w == nullptr) return;
    w->flyers = static_cast<SwarmFlyer*>(CallocTagged(uint32_t(count), sizeof(SwarmFlyer), kSwarmSource, __LINE__));
    if (w->flyers == nullptr) {
        FreeTagged(w, kSwarmSource, __LINE__);
        return;
    }
    w->count = count;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    const VxVector& s = o->scale;
    for (int32_t i = 0; i < count; ++i) {
        SwarmFlyer* f = &w->flyers[i];
        SwarmPickTarget(task, f);
        f->position.x = (crt::Rand01() - 0.5f) * 2.5f * s.x;
        f->position.y = (crt::Rand01() - 0.5f) * 2.5f * s.y;
        f->position.z = (crt::Rand01() - 0.5f) * 2.5f * s.z;
        f->velocity.x = (crt::Rand01() - 0.5f) * 2.0f * 0.03f;
        f->velocity.y = (crt::Rand01() - 0.5f) * 2.0f * 0.03f;
        f->velocity.z = (crt::Rand01() - 0.5f) * 2.0f * 0.03f;
        f->flapTimer += 20 + crt::FloatToInt(crt::Rand01() * 50.0f);
        f->speed += crt::Rand01() * 0.1f;
    }
    task->display = SwarmDisplay;
    task->exec = SwarmExec;
    task->destructor = SwarmDestructor;
    o->spare = 0;
    gSwarmLook = {FlyerNode(), FlyerTexlist()};
}

void SwarmExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    SwarmWork* w = SwarmWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    int32_t stored = o->ang.x & 0xFF;
    if (stored > kSwarmStoredCountCap) stored = kSwarmStoredCountCap;
    o->ang.x = stored;
    if (TimeStopMask != 0) return;
    for (int32_t i = 0; i < w->count; ++i) StepFlyer(task, &w->flyers[i]);
}

void SwarmDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const SwarmWork* w = SwarmWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    VxObject* node = gSwarmLook.node;
    if (gSwarmLook.texlist != nullptr) vxSetTexlist(gSwarmLook.texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* base = vxCurrentMatrix();
    vxTranslate(base, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(base, o->ang.y);
    VxVector wing = {0.0f, 0.0f, 0.0f};
    if (node != nullptr && node->child.get() != nullptr) {
        const VxObject* c = node->child.get();
        wing = {c->pos[0], c->pos[1], c->pos[2]};
    }
    for (int32_t i = 0; i < w->count; ++i) {
        const SwarmFlyer& f = w->flyers[i];
        VxVector seen;
        vxTransformPoint(vxCurrentMatrix(), &seen, &f.position);
        if (-seen.z < kBehindDepth) continue;
        const uint32_t t = StageFrameCounter + 55u * uint32_t(i);
        if (vxPushMatrix() == 0) break;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, f.position.x, f.position.y, f.position.z);
        vxTranslate(m, wing.x, wing.y + 3.0f * vxSin(int32_t(256u * (t + 64u))), wing.z);
        if (f.heading != 0) vxRotateY(m, f.heading);
        const int32_t ax = crt::FloatToInt(vxSin(int32_t(256u * t)) * 3.0f * kDegreesToAngleF) - f.pitch - 512;
        if (ax != 0) vxRotateX(m, ax);
        const int32_t az = f.bank + crt::FloatToInt(vxSin(int32_t(224u * t)) * 3.0f * kDegreesToAngleF);
        if (az != 0) vxRotateZ(m, az);
        vxTranslate(m, -wing.x, -wing.y, -wing.z);
        if (node != nullptr) epDrawModel(node->meshModel());
        else vxDrawPlainBox3D(2.0f, 1.0f, 2.0f, kSwarmPlainColour);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void SwarmDestructor(Task* task) {
    SwarmWork* w = SwarmWorkOf(task);
    if (w == nullptr) return;
    if (w->flyers != nullptr) FreeTagged(w->flyers, kSwarmSource, __LINE__);
    w->flyers = nullptr;
    w->count = 0;
    FreeTaskWorkSlot(task, &task->velocityWork);
}
