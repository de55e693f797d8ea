// The common particle effects: see ef_particles.h.
#include "src/object/ef_particles.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/kernel/texture.h"

namespace {

// ---- Texture runs ----

struct Texrun {
    const char* family;
    VxTexName names[12];
    VxTexlist list;
};

#define TEX(n)   \
    VxTexName {  \
        n, 0, {} \
    }
Texrun g_runs[] = {
    {"ring",
     {TEX("ring01"), TEX("ring02"), TEX("ring03"), TEX("ring04"), TEX("ring05"), TEX("ring06"), TEX("ring07"),
      TEX("ring08")},
     {nullptr, 8}},
    {"dust",
     {TEX("dust01"), TEX("dust02"), TEX("dust03"), TEX("dust04"), TEX("dust05"), TEX("dust06"), TEX("dust07"),
      TEX("dust08")},
     {nullptr, 8}},
    {"tsuchi_yama", {TEX("tsuchi_yama")}, {nullptr, 1}},
    {"exp",
     {TEX("exp01"), TEX("exp02"), TEX("exp03"), TEX("exp04"), TEX("exp05"), TEX("exp06"), TEX("exp07"), TEX("exp08")},
     {nullptr, 8}},
    {"roketthrust",
     {TEX("roketthrust01"), TEX("roketthrust02"), TEX("roketthrust03"), TEX("roketthrust04"), TEX("roketthrust05"),
      TEX("roketthrust06"), TEX("roketthrust07"), TEX("roketthrust08")},
     {nullptr, 8}},
    {"snowp",
     {TEX("snowp01"), TEX("snowp02"), TEX("snowp03"), TEX("snowp04"), TEX("snowp05"), TEX("snowp06"), TEX("snowp07"),
      TEX("snowp08")},
     {nullptr, 8}},
    {"flame",
     {TEX("flame01"), TEX("flame02"), TEX("flame03"), TEX("flame04"), TEX("flame05"), TEX("flame06"), TEX("flame07"),
      TEX("flame08"), TEX("flame09"), TEX("flame10")},
     {nullptr, 10}},
    {"kiran", {TEX("kiran01"), TEX("kiran02"), TEX("kiran03"), TEX("kiran04")}, {nullptr, 4}},
    {"sikake_37_32", {TEX("sikake_37_32")}, {nullptr, 1}},
    {"bomb",
     {TEX("bomb03"), TEX("bomb04"), TEX("bomb05"), TEX("bomb06"), TEX("bomb07"), TEX("bomb08"), TEX("bomb09"),
      TEX("bomb10"), TEX("bomb11"), TEX("bomb12"), TEX("bomb13"), TEX("bomb14")},
     {nullptr, 12}},
};
#undef TEX

VxTexlist* Run(const char* family) {
    for (Texrun& r : g_runs) {
        if (std::strcmp(r.family, family) == 0) {
            r.list.textures = r.names;
            return &r.list;
        }
    }
    return nullptr;
}

// ---- Emitters ----

ParticleNode MakeTemplate(uint32_t color) {
    ParticleNode n = ParticleDefaultTemplate;
    n.color = color;
    return n;
}

const ParticleNode kTemplDarkSmoke = MakeTemplate(0xb0080810u);
const ParticleNode kTemplBrownDust = MakeTemplate(0xff706058u);
const ParticleNode kTemplBrownDustFalling = MakeTemplate(0xff504840u);
const ParticleNode kTemplPaleDust = MakeTemplate(0xffc0b0a8u);
const ParticleNode kTemplSoil = MakeTemplate(0xff4c7f7fu);
const ParticleNode kTemplLaunchSmoke = MakeTemplate(0xffffffffu);

struct EmitterDef {
    uint32_t flags;
    const char* family;
    EmitterMotion motion;
    ParticleUpdate update;
    const ParticleNode* templ;
};

const EmitterDef kDefs[kCommonEmitterCount] = {
    {1, "ring", {8, 0.09f, 0.98f, -0.01f, 0.001f}, ParticleUpdateFade, nullptr},
    {1, "ring", {8, 0.4f, 0.97f, -0.0015f, 0.005f}, ParticleUpdateFade, nullptr},
    {2, "dust", {8, 0.11f, 0.98f, 0.0065f, 0.03f}, ParticleUpdateFade, &kTemplDarkSmoke},
    {2, "dust", {8, 0.06f, 0.98f, -0.001f, 0.05f}, ParticleUpdateBasic, &kTemplDarkSmoke},
    {1, "dust", {8, 0.11f, 0.93f, 0.0065f, 0.05f}, ParticleUpdateFade, nullptr},
    {2, "dust", {8, 0.15f, 0.965f, 0.0002f, 0.08f}, ParticleUpdateFade, &kTemplBrownDust},
    {2, "dust", {8, 0.06f, 0.98f, -0.001f, 0.05f}, ParticleUpdateFade, &kTemplBrownDustFalling},
    {1, "dust", {8, 0.2f, 0.92f, 0.0065f, 0.05f}, ParticleUpdateBasic, nullptr},
    {0x101, "dust", {8, 0.2f, 0.92f, 0.0065f, 0.05f}, ParticleUpdateBasic, nullptr},
    {0x101, "dust", {8, 0.2f, 0.92f, 0.0065f, 0.05f}, ParticleUpdateGravity, nullptr},
    {2, "dust", {8, 0.2f, 0.999f, 0.0f, 0.075f}, ParticleUpdateFade, &kTemplPaleDust},
    {2, "tsuchi_yama", {1, 1.0f / 60.0f, 0.98f, -0.12f, -0.001f}, ParticleUpdateBasic, &kTemplSoil},
    {0x101, "exp", {8, 0.4f, 1.0f, 0.0f, 0.0f}, ParticleUpdateBasic, nullptr},
    {1, "roketthrust", {8, 0.5f, 0.93f, 0.007f, 0.07f}, ParticleUpdateBasic, nullptr},
    {1, "roketthrust", {8, 0.6f, 0.95f, 0.008f, 0.07f}, ParticleUpdateFloorSlide, nullptr},
    {1, "roketthrust", {8, 0.35f, 0.86f, 0.3f, 0.2f}, ParticleUpdateFloorFade, nullptr},
    {1, "snowp", {8, 0.25f, 0.97f, 0.008f, 0.35f}, ParticleUpdateFade, nullptr},
    {1, "snowp", {8, 0.2f, 0.96f, 0.0065f, 0.05f}, ParticleUpdateBasic, nullptr},
    {0x101, "snowp", {8, 0.2f, 0.96f, 0.0065f, 0.05f}, ParticleUpdateBasic, nullptr},
    {1, "snowp", {8, 0.05f, 0.995f, 0.0005f, 0.015f}, ParticleUpdateFade, nullptr},
    {1, "flame", {10, 0.5f, 0.96f, 0.04f, 0.22f}, ParticleUpdateBasic, nullptr},
    {1, "kiran", {4, 0.07f, 0.98f, -0.01f, 0.005f}, ParticleUpdateFade, nullptr},
    {1, "sikake_37_32", {1, 0.0f, 0.975f, 0.0018f, -0.002f}, ParticleUpdateDrift, nullptr},
    {2, "dust", {8, 0.08f, 0.96f, 0.01f, 0.1f}, ParticleUpdateFloorHold, &kTemplLaunchSmoke},
};

ParticleEmitter g_emitters[kCommonEmitterCount];
bool g_emittersReady = false;

void PrepareEmitters() {
    if (g_emittersReady) return;
    for (int32_t i = 0; i < kCommonEmitterCount; ++i) {
        ParticleEmitter& e = g_emitters[i];
        e = ParticleEmitter{};
        e.flags = kDefs[i].flags;
        e.texlist = Run(kDefs[i].family);
        e.firstFrame = 0;
        SetEmitterMotion(&e, kDefs[i].motion);
        e.update = kDefs[i].update;
        e.templ = kDefs[i].templ;
    }
    g_emittersReady = true;
}

// ---- Shared update steps ----

// Roll, growth, movement, damping and drift.
void MoveBasic(const EmitterMotion& m, ParticleNode* p) {
    p->angle += p->rollSpeed;
    p->size += m.growth;
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    p->velocity.x *= m.damping;
    p->velocity.z *= m.damping;
    p->velocity.y = p->velocity.y * m.damping + m.drift;
}

bool FrameReachedEnd(float frame, int32_t end) { return static_cast<int16_t>(crt::FloatToInt(frame)) >= end; }

// Frame advance with the fade at the end: true while the particle lives.
bool AdvanceOrFade(const EmitterMotion& m, ParticleNode* p) {
    const float next = p->frame + m.frameSpeed;
    if (!FrameReachedEnd(next, m.endFrame)) {
        p->frame = next;
        return true;
    }
    // Held on the last texture; the alpha halves each update instead.
    const float last = static_cast<float>(m.endFrame - 1);
    if (p->frame < last) p->frame = last;
    const uint32_t alpha = (p->color >> 24) >> 1;
    p->color = (p->color & 0x00FFFFFFu) | (alpha << 24);
    return alpha != 0;
}

void Rescale(VxVector* v, float length) {
    const float now = VecLength(*v);
    if (now > 0.0f) {
        const float k = length / now;
        v->x *= k;
        v->y *= k;
        v->z *= k;
    }
}

// The floor handling of the sliding updates; the floor height is in the depth
// offset field.
void FloorStep(ParticleNode* p, float band, float slow, float keep) {
    const float floor = p->depthOffset;
    const float entry = VecLength(p->velocity);
    if (p->velocity.y < 0.0f && p->position.y >= floor && p->position.y < floor + band) {
        p->velocity.y *= slow;
        Rescale(&p->velocity, entry * keep);
    } else if (p->position.y < floor) {
        p->velocity.y = 0.0f;
        if (std::fabs(p->velocity.x) + std::fabs(p->velocity.z) < 0.001f) {
            p->velocity.x = (crt::Rand01() - 0.5f) * 0.1f;
            p->velocity.z = (crt::Rand01() - 0.5f) * 0.1f;
        }
        Rescale(&p->velocity, entry);
        p->position.y = floor;
    }
}

// ---- Spawner core ----

enum class ParticleStart { First, PlusRand, HalfRand, FifthRand, Zero };

ParticleNode* SpawnPuffParticle(int32_t id, const VxVector* position, const VxVector* velocity, float size,
                                float rollLo, float rollHi, float speedLo, float speedHi, ParticleStart start) {
    PrepareEmitters();
    ParticleEmitter* e = &g_emitters[id];
    ParticleNode* p = SpawnParticle(e);
    if (!p) return nullptr;
    if (position) p->position = *position;
    if (velocity) p->velocity = *velocity;
    p->size = size;
    p->angle = RandomDegreesAngle(rollLo, rollHi);
    p->rollSpeed = (speedLo == 0.0f && speedHi == 0.0f) ? 0 : RandomDegreesAngle(speedLo, speedHi);
    const float first = static_cast<float>(e->firstFrame);
    switch (start) {
        case ParticleStart::First: p->frame = first; break;
        case ParticleStart::PlusRand: p->frame = first + crt::Rand01(); break;
        case ParticleStart::HalfRand: p->frame = crt::Rand01() * 0.5f; break;
        case ParticleStart::FifthRand: p->frame = crt::Rand01() * 0.2f; break;
        case ParticleStart::Zero: p->frame = 0.0f; break;
    }
    return p;
}

ParticleNode* Smoke(int32_t id, const VxVector* position, const VxVector* velocity, float size) {
    return SpawnPuffParticle(id, position, velocity, size, -10.0f, 10.0f, -0.5f, 0.5f, ParticleStart::PlusRand);
}

using PuffFn = ParticleNode* (*)(const VxVector*, const VxVector*, float);

// Ring layouts: offset (0, 0, radius) and the local velocity turned about Y.
void PuffRing(PuffFn fn, const VxVector* centre, const VxVector* base, float radius, float size, int32_t count,
              float forward, bool randomBase, bool jitter, bool evenFromRandom) {
    if (!centre || count <= 0) return;
    if (!vxPushMatrix()) return;
    const VxVector local{0.0f, 0.03f * size, forward * size};
    const int32_t step = 65536 / count;
    int32_t baseAngle = randomBase ? crt::FloatToInt(crt::Rand01() * 65536.0f) : 0;
    const float evenStart = evenFromRandom ? crt::Rand01() * 65536.0f : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        int32_t angle;
        if (jitter) {
            angle = baseAngle + crt::FloatToInt(crt::Rand01() * static_cast<float>(step) / 2.0f);
            baseAngle = angle + step;
        } else if (evenFromRandom) {
            angle = crt::FloatToInt(evenStart + static_cast<float>(i * 65536 / count));
        } else {
            angle = i * 65536 / count;
        }
        vxIdentityMatrix(nullptr);
        vxRotateY(vxCurrentMatrix(), angle);
        const VxVector offset{0.0f, 0.0f, radius};
        VxVector at{}, vel{};
        vxMatrixTransform(vxCurrentMatrix(), &at, &offset, 1);
        vxMatrixTransform(vxCurrentMatrix(), &vel, &local, 1);
        at = {at.x + centre->x, at.y + centre->y, at.z + centre->z};
        if (base) vel = {vel.x + base->x, vel.y + base->y, vel.z + base->z};
        fn(&at, &vel, size);
    }
    vxPopMatrix();
}

void RandomDir(PuffFn fn, const VxVector* centre, float offset, float speed, float size) {
    if (!centre || !vxPushMatrix()) return;
    vxIdentityMatrix(nullptr);
    vxRotateY(vxCurrentMatrix(), crt::FloatToInt(crt::Rand01() * 720.0f * kDegreesToAngleF));
    vxRotateX(vxCurrentMatrix(), crt::FloatToInt((crt::Rand01() - 0.5f) * 240.0f * kDegreesToAngleF));
    const VxVector up{0.0f, offset, 0.0f};
    const VxVector fast{0.0f, speed, 0.0f};
    VxVector at{}, vel{};
    vxMatrixTransform(vxCurrentMatrix(), &at, &up, 1);
    vxMatrixTransform(vxCurrentMatrix(), &vel, &fast, 1);
    at = {at.x + centre->x, at.y + centre->y, at.z + centre->z};
    vxPopMatrix();
    fn(&at, &vel, size);
}

void RectOutline(PuffFn fn, const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles,
                 float size, float density, float speed, bool useX) {
    if (!centre || !angles || !(density > 0.0f) || !vxPushMatrix()) return;
    vxIdentityMatrix(nullptr);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, centre->x, centre->y, centre->z);
    if (useX) {
        vxRotateZ(m, angles->z);
        vxRotateY(m, angles->y);
        vxRotateX(m, angles->x);
    } else {
        vxRotateY(m, angles->y);
        vxRotateZ(m, angles->z);
    }
    const float spacing = 10.0f / density;
    auto emit = [&](float x, float z) {
        const VxVector local{x, 0.0f, z};
        VxVector at{}, dir{};
        vxMatrixTransform(m, &at, &local, 0);
        vxMatrixTransform(m, &dir, &local, 1);
        const float len = VecLength(dir);
        VxVector vel{};
        if (len > 0.0f) vel = {dir.x / len * speed, dir.y / len * speed, dir.z / len * speed};
        fn(&at, &vel, size);
    };
    const int32_t across = crt::FloatToInt(2.0f * halfWidth / spacing);
    for (int32_t i = 0; i < across; ++i) {
        const float x = spacing * static_cast<float>(i) - halfWidth;
        emit(x, halfDepth);
        emit(x, -halfDepth);
    }
    const int32_t deep = crt::FloatToInt(2.0f * halfDepth / spacing);
    for (int32_t i = 0; i < deep; ++i) {
        const float z = spacing * static_cast<float>(i) - halfDepth;
        emit(halfWidth, z);
        emit(-halfWidth, z);
    }
    vxPopMatrix();
}

}  // namespace

EmitterMotion GetEmitterMotion(const ParticleEmitter* e) {
    return {static_cast<int32_t>(e->params[0]), std::bit_cast<float>(e->params[1]), std::bit_cast<float>(e->params[2]),
            std::bit_cast<float>(e->params[3]), std::bit_cast<float>(e->params[4])};
}

void SetEmitterMotion(ParticleEmitter* e, const EmitterMotion& m) {
    e->params[0] = static_cast<uint32_t>(m.endFrame);
    e->params[1] = std::bit_cast<uint32_t>(m.frameSpeed);
    e->params[2] = std::bit_cast<uint32_t>(m.damping);
    e->params[3] = std::bit_cast<uint32_t>(m.drift);
    e->params[4] = std::bit_cast<uint32_t>(m.growth);
}

ParticleEmitter* CommonEmitter(int32_t id) {
    if (id < 0 || id >= kCommonEmitterCount) return nullptr;
    PrepareEmitters();
    return &g_emitters[id];
}

void AssignCommonEffectTextures(const VxTexlist* loaded) {
    for (Texrun& r : g_runs) AssignTexturesByName(Run(r.family), loaded);
    AssignGroundMarkTexture(loaded);
}

void ClearCommonEffectTextures() {
    for (Texrun& r : g_runs)
        for (VxTexName& n : r.names) {
            n.attributes = 0;
            n.entry = nullptr;
        }
    ClearGroundMarkTexture();
}

VxTexlist* CommonEffectTexrun(const char* family) { return family ? Run(family) : nullptr; }

// ---- Updates ----

int32_t ParticleUpdateBasic(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    MoveBasic(m, p);
    p->frame += m.frameSpeed;
    return FrameReachedEnd(p->frame, m.endFrame) ? 0 : 1;
}

int32_t ParticleUpdateFade(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    MoveBasic(m, p);
    return AdvanceOrFade(m, p) ? 1 : 0;
}

int32_t ParticleUpdateGravity(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    p->angle += p->rollSpeed;
    p->size += m.growth;
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    const VxVector& g = Gravity.direction;
    p->velocity.x = p->velocity.x * m.damping - m.drift * g.x;
    p->velocity.y = p->velocity.y * m.damping - m.drift * g.y;
    p->velocity.z = p->velocity.z * m.damping - m.drift * g.z;
    p->frame += m.frameSpeed;
    return FrameReachedEnd(p->frame, m.endFrame) ? 0 : 1;
}

int32_t ParticleUpdateFloorSlide(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    MoveBasic(m, p);
    FloorStep(p, 10.0f, 0.94f, 0.99f);
    p->frame += m.frameSpeed;
    return FrameReachedEnd(p->frame, m.endFrame) ? 0 : 1;
}

int32_t ParticleUpdateFloorFade(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    MoveBasic(m, p);
    FloorStep(p, 50.0f, 0.93f, 0.995f);
    const float alpha = static_cast<float>(p->color >> 24) / 255.0f * 239.19f;
    const uint32_t a = static_cast<uint32_t>(crt::FloatToInt(alpha)) & 0xFF;
    p->color = (p->color & 0x00FFFFFFu) | (a << 24);
    p->frame += m.frameSpeed;
    if (a < 3) return 0;
    return FrameReachedEnd(p->frame, m.endFrame) ? 0 : 1;
}

int32_t ParticleUpdateDrift(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    p->angle += p->rollSpeed;
    p->size += m.growth;
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    if (crt::Rand01() < 0.03f) {
        p->velocity.x += (crt::Rand01() - 0.5f) * 0.2f;
        p->velocity.z += (crt::Rand01() - 0.5f) * 0.2f;
    }
    p->velocity.x *= m.damping;
    p->velocity.z *= m.damping;
    p->velocity.y = p->velocity.y * m.damping + m.drift;
    const uint32_t alpha = p->color >> 24;
    if (alpha < 10 || p->size < 0.0f) return 0;
    p->color = (p->color & 0x00FFFFFFu) | ((alpha - 2) << 24);
    return 1;
}

int32_t ParticleUpdateFloorHold(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    MoveBasic(m, p);
    // The floor height is in the depth offset field.
    if (p->position.y < p->depthOffset) {
        p->position.y = p->depthOffset;
        if (p->velocity.y < 0.0f) p->velocity.y = 0.0f;
    }
    return AdvanceOrFade(m, p) ? 1 : 0;
}

// ---- Single spawners ----

ParticleNode* SpawnRingSparkle(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitRingSparkle, pos, vel, size, -7.5f, 7.5f, -0.5f, 0.5f, ParticleStart::HalfRand);
}
ParticleNode* SpawnRingSparkleFast(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitRingSparkleFast, pos, vel, size, -5.0f, 5.0f, -0.5f, 0.5f, ParticleStart::HalfRand);
}
ParticleNode* SpawnDarkSmoke(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitDarkSmoke, pos, vel, size);
}
ParticleNode* SpawnDarkSmokeFalling(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitDarkSmokeFalling, pos, vel, size);
}
ParticleNode* SpawnSmokePuff(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitSmokePuff, pos, vel, size);
}
ParticleNode* SpawnBrownDust(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitBrownDust, pos, vel, size);
}
ParticleNode* SpawnBrownDustFalling(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitBrownDustFalling, pos, vel, size);
}
ParticleNode* SpawnSmokePuffNear(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitSmokePuffNear, pos, vel, size);
}
ParticleNode* SpawnSmokePuffOffset(const VxVector* pos, const VxVector* vel, float size, float depthOffset) {
    ParticleNode* p = Smoke(kEmitSmokePuffOffset, pos, vel, size);
    if (p) p->depthOffset = depthOffset;
    return p;
}
ParticleNode* SpawnSmokePuffOffsetGravity(const VxVector* pos, const VxVector* vel, float size, float depthOffset) {
    ParticleNode* p = Smoke(kEmitSmokePuffOffsetGravity, pos, vel, size);
    if (p) p->depthOffset = depthOffset;
    return p;
}
ParticleNode* SpawnPaleDust(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitPaleDust, pos, vel, size);
}
ParticleNode* SpawnSoilChunk(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitSoil, pos, vel, size, -180.0f, 180.0f, -0.4f, 0.4f, ParticleStart::FifthRand);
}
ParticleNode* SpawnExplosionSprite(const VxVector* pos, const VxVector* vel, float size, float depthOffset) {
    ParticleNode* p =
        SpawnPuffParticle(kEmitExplosionSprite, pos, vel, size, 0.0f, 360.0f, 0.0f, 0.0f, ParticleStart::First);
    if (p) p->depthOffset = depthOffset;
    return p;
}
ParticleNode* SpawnRocketThrust(const VxVector* pos, const VxVector* vel, float size) {
    return Smoke(kEmitRocketThrust, pos, vel, size);
}
ParticleNode* SpawnRocketThrustTrail(const VxVector* pos, const VxVector* vel, float size, float floorHeight) {
    ParticleNode* p = Smoke(kEmitRocketThrustTrail, pos, vel, size);
    if (p) p->depthOffset = floorHeight;
    return p;
}
ParticleNode* SpawnLaunchSmoke(const VxVector* pos, const VxVector* vel, float size, float floorHeight) {
    ParticleNode* p =
        SpawnPuffParticle(kEmitLaunchSmoke, pos, vel, size, 0.0f, 360.0f, -1.0f, 1.0f, ParticleStart::PlusRand);
    if (p == nullptr) return nullptr;
    p->depthOffset = floorHeight;
    if (p->position.y < floorHeight) p->position.y = floorHeight;
    return p;
}
ParticleNode* SpawnRocketThrustBurst(const VxVector* pos, const VxVector* vel, float size, float floorHeight) {
    ParticleNode* p = Smoke(kEmitRocketThrustBurst, pos, vel, size);
    if (p) p->depthOffset = floorHeight;
    return p;
}
ParticleNode* SpawnBreakPowder(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitBreakPowder, pos, vel, size, -40.0f, 40.0f, -0.5f, 0.5f, ParticleStart::PlusRand);
}
ParticleNode* SpawnSnowPowder(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitSnowPowder, pos, vel, size, -40.0f, 40.0f, -0.6f, 0.7f, ParticleStart::PlusRand);
}
ParticleNode* SpawnGreenPowder(const VxVector* pos, const VxVector* vel, float size, float depthOffset) {
    ParticleNode* p =
        SpawnPuffParticle(kEmitGreenPowder, pos, vel, size, -40.0f, 40.0f, -0.1f, 0.1f, ParticleStart::PlusRand);
    if (p) {
        p->color = 0xff80ff50u;
        p->depthOffset = depthOffset;
    }
    return p;
}
ParticleNode* SpawnBreathPuff(const VxVector* pos, const VxVector* vel, float size) {
    ParticleNode* p =
        SpawnPuffParticle(kEmitBreathPuff, pos, vel, size, -40.0f, 40.0f, -0.5f, 0.5f, ParticleStart::PlusRand);
    if (p) p->color = 0xc0606060u;
    return p;
}
ParticleNode* SpawnFlame(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitFlame, pos, vel, size, -40.0f, 40.0f, -0.25f, 0.25f, ParticleStart::Zero);
}
ParticleNode* SpawnTwinkle(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitTwinkle, pos, vel, size, -10.0f, 10.0f, -0.5f, 0.5f, ParticleStart::First);
}
ParticleNode* SpawnFloatingMote(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnPuffParticle(kEmitMote, pos, vel, size, 0.0f, 360.0f, -1.5f, 1.5f, ParticleStart::First);
}

// ---- Composites ----

void SpawnDarkSmokeRing(const VxVector* centre, const VxVector* base, float radius, float size, int32_t count) {
    PuffRing(SpawnDarkSmoke, centre, base, radius, size, count, 0.05f, false, false, false);
}
void SpawnMudRing(const VxVector* centre, const VxVector* base, float radius, float size, int32_t count) {
    PuffRing(SpawnDarkSmokeFalling, centre, base, radius, size, count, 0.07f, false, true, false);
}
void SpawnBrownDustRing(int32_t count, const VxVector* centre, const VxVector* base, float radius, float size) {
    PuffRing(SpawnBrownDust, centre, base, radius, size, count, 0.07f, true, true, false);
}
void SpawnBrownDustFallingRing(int32_t count, const VxVector* centre, const VxVector* base, float radius, float size) {
    PuffRing(SpawnBrownDustFalling, centre, base, radius, size, count, 0.07f, true, true, false);
}
void SpawnSmokePuffRing(const VxVector* centre, float radius, float size, int32_t count) {
    PuffRing(SpawnSmokePuffNear, centre, nullptr, radius, size, count, 0.2f, false, false, true);
}
void SpawnSmokePuffHexRing(const VxVector* centre, float radius, float size) {
    if (!centre || !vxPushMatrix()) return;
    const VxVector local{0.0f, 0.03f * size, 0.2f * size};
    const float start = crt::Rand01() * 65536.0f;
    for (int32_t i = 0; i < 6; ++i) {
        vxIdentityMatrix(nullptr);
        vxRotateY(vxCurrentMatrix(), crt::FloatToInt(start + static_cast<float>(i * 10922)));
        const VxVector offset{0.0f, 0.0f, radius};
        VxVector at{}, vel{};
        vxMatrixTransform(vxCurrentMatrix(), &at, &offset, 1);
        vxMatrixTransform(vxCurrentMatrix(), &vel, &local, 1);
        at = {at.x + centre->x, at.y + centre->y, at.z + centre->z};
        SpawnSmokePuff(&at, &vel, size);
    }
    vxPopMatrix();
}
void SpawnSmokePuffRandomDir(const VxVector* centre, float offset, float speed, float size) {
    RandomDir(SpawnSmokePuffNear, centre, offset, speed, size);
}
void SpawnSmokePuffRandomDirPlain(const VxVector* centre, float offset, float speed, float size) {
    RandomDir(SpawnSmokePuff, centre, offset, speed, size);
}
void SpawnSmokePuffRectOutline(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles,
                               float size, float density, float speed) {
    RectOutline(SpawnSmokePuff, centre, halfWidth, halfDepth, angles, size, density, speed, true);
}
void SpawnDustRectOutline(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles, float size,
                          float density, float speed) {
    RectOutline(SpawnBrownDust, centre, halfWidth, halfDepth, angles, size, density, speed, true);
}
void SpawnSmokePuffRectOutlineNear(const VxVector* centre, float halfWidth, float halfDepth, const VxAngle3* angles,
                                   float size, float density, float speed) {
    RectOutline(SpawnSmokePuffNear, centre, halfWidth, halfDepth, angles, size, density, speed, false);
}
