// Tinted drawing and explosion particles: see ef_tint.h.
#include "src/object/ef_tint.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/object/ef_particles.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"

ExplosionHookFn ExplosionHook = nullptr;

namespace {

constexpr uint32_t kScratchWords = 16384;  // 64 KiB: 4,094 coloured vertices
int32_t g_scratch[kScratchWords];

uint32_t MultiplyBytes(uint32_t colour, uint32_t tint) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) out |= ((((colour >> s) & 0xFF) * ((tint >> s) & 0xFF)) >> 8) << s;
    return out;
}

// Vertex words of the chunk at `chunk` (header word), bounded by its own size:
// the count of records of `stride` words.
uint32_t VertexCount(const int32_t* chunk, uint32_t stride) {
    const uint32_t size = static_cast<uint32_t>(chunk[0]) >> 16;
    if (size < 1) return 0;
    const uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
    const uint32_t room = (size - 1) / stride;
    return n < room ? n : room;
}

uint32_t StrideOf(int type) {
    switch (type) {
        case kVxChunkVertexColorPos: return 4;
        case kVxChunkVertexNormalColor: return 7;
        case kVxChunkVertexWeighted: return 7;
        default: return 6;
    }
}

// Emitters of the explosion: normal, slow, fast.
ParticleEmitter g_explosion[3];
bool g_explosionReady = false;

void PrepareExplosion() {
    if (g_explosionReady) return;
    const struct {
        uint32_t flags;
        float speed, damping, growth;
        ParticleUpdate update;
    } defs[3] = {{1, 0.3f, 0.93f, 0.1f, UpdateExplosionParticle},
                 {0x101, 0.2f, 0.93f, 0.1f, ParticleUpdateBasic},
                 {0x101, 0.7f, 0.9f, 1.0f, ParticleUpdateBasic}};
    for (int i = 0; i < 3; ++i) {
        ParticleEmitter& e = g_explosion[i];
        e = ParticleEmitter{};
        e.flags = defs[i].flags;
        e.texlist = CommonEffectTexrun("bomb");
        SetEmitterMotion(&e, {12, defs[i].speed, defs[i].damping, 0.0f, defs[i].growth});
        e.update = defs[i].update;
        e.range = 75000.0f * 75000.0f;
    }
    g_explosionReady = true;
}

ParticleNode* SpawnExplosionKind(int kind, const VxVector* position, const VxVector* velocity, float size,
                                 float depthOffset) {
    PrepareExplosion();
    ParticleNode* p = SpawnParticle(&g_explosion[kind]);
    if (!p) return nullptr;
    if (position) p->position = *position;
    if (velocity) p->velocity = *velocity;
    p->size = size;
    p->angle = crt::FloatToInt((crt::Rand01() * 80.0f - 40.0f) * kDegreesToAngleF);
    if (kind == 0) {
        p->rollSpeed = crt::FloatToInt((crt::Rand01() * 1.8f - 0.9f) * kDegreesToAngleF);
        const float sway = crt::Rand01() * 16.0f;
        std::memcpy(&p->depthOffset, &sway, sizeof sway);  // the sway counter
    } else {
        p->rollSpeed = crt::FloatToInt((crt::Rand01() * 0.1f - 0.05f) * kDegreesToAngleF);
        p->depthOffset = depthOffset;
    }
    p->frame = crt::Rand01();
    if (ExplosionHook) ExplosionHook(&p->position, &p->velocity, size, kind == 0 ? 0.0f : depthOffset);
    return p;
}

// ---- The ground mark: a 10 x 10 square on y = 0, white, textured with the
// mark (texture 0 of its list), drawn translucent with the standard blend.
float g_markPositions[12] = {-5, 0, -5, -5, 0, 5, 5, 0, -5, 5, 0, 5};
uint8_t g_markColour[4] = {255, 255, 255, 255};
float g_markUv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
VxMeshAttr g_markAttrs[4] = {
    {kVxMeshAttrPosition, 12, sizeof g_markPositions, 0, g_markPositions, 0},
    {kVxMeshAttrColor0, 4, sizeof g_markColour, 0, g_markColour, 0},
    {kVxMeshAttrTex0, 8, sizeof g_markUv, 0, g_markUv, 0},
    {kVxMeshAttrEnd, 0, 0, 0, nullptr, 0},
};
VxMeshParam MeshParam(uint8_t type, uint32_t data) {
    VxMeshParam p{};
    p.type = type;
    p.data = data;
    return p;
}
// Positions, colour and texture coordinates as floats / RGBA8 through 8-bit
// indices; one unlit channel taking the vertex colour and one set of texture
// coordinates; texture 0 on stage 0 with identity coordinates; source alpha
// over inverse source alpha.
VxMeshParam g_markParams[9] = {
    MeshParam(0, (1u << 16) | (1u << 12) | (4u << 8)),
    MeshParam(0, (3u << 16) | (1u << 12) | (10u << 8)),
    MeshParam(0, (5u << 16) | (1u << 12) | (4u << 8)),
    MeshParam(1, (2u << 2) | (2u << 6) | (2u << 10)),
    MeshParam(2, 1u | 0x10u | 0x100u | 0x800u),
    MeshParam(8, 0),
    MeshParam(9, 0),
    MeshParam(10, (4u << 4) | 10u),
    MeshParam(4, (4u << 11) | (5u << 8) | (1u << 14)),
};
// One strip over the four corners, each vertex naming its position, colour 0
// and texture coordinates; padded with no-ops to 32 bytes.
uint8_t g_markList[32] = {0x98, 0x00, 0x04, 0, 0, 0, 1, 0, 1, 2, 0, 2, 3, 0, 3};
VxMesh g_markMesh = {g_markParams, 9, g_markList, sizeof g_markList};
VxMeshModel g_markModel = {g_markAttrs, 0, nullptr, &g_markMesh, 0, 1, {0.0f, 0.0f, 0.0f}, 7.1f};
// No table entry until the common effect textures hand it one: a stage that
// never loads them draws the mark untextured instead of reading through the
// "no index" word as an entry.
VxTexName g_markTexture = {"kyotu32_marukage", 0, {0}};
VxTexlist g_markTexlist = {&g_markTexture, 1};

// Centre and radius of points (x, y, z floats `strideWords` apart): the middle
// of their box, the largest distance from it (a squared distance below 0.025
// counts as 0) plus 0.5.
void BoundsOf(const float* points, uint32_t count, uint32_t strideWords, VxVector* centre, float* radius) {
    float lo[3] = {points[0], points[1], points[2]}, hi[3] = {points[0], points[1], points[2]};
    for (uint32_t i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float v = points[i * strideWords + static_cast<uint32_t>(k)];
            if (v < lo[k]) lo[k] = v;
            if (v > hi[k]) hi[k] = v;
        }
    *centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    float most = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = points + i * strideWords;
        const float dx = p[0] - centre->x, dy = p[1] - centre->y, dz = p[2] - centre->z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= 0.025f && d2 > most) most = d2;
    }
    *radius = std::sqrt(most) + 0.5f;
}

// The drawn entries of a table, each with its node and model.
template <class Fn>
int32_t ForDrawnEntries(LandTable* table, Fn fn) {
    if (table == nullptr || table->entries == nullptr || table->entryCount <= 0) return 0;
    int32_t updated = 0;
    for (int i = 0; i < table->entryCount; ++i) {
        LandEntry& e = table->entries[i];
        if ((e.attributes & kLandDrawn) == 0 || e.object == nullptr || e.object->model == nullptr) continue;
        if (fn(e)) ++updated;
    }
    return updated;
}

}  // namespace

uint32_t ArgbToRgba(uint32_t argb) { return (argb << 8) | (argb >> 24); }

uint32_t TintChunkVertexColours(uint32_t argb, const int32_t* chunk, int32_t* out, uint32_t capacity) {
    if (!chunk || !out || (chunk[0] & 0xFF) != kVxChunkVertexColorPos) return 0;
    const uint32_t n = VertexCount(chunk, 4);
    const uint32_t words = 2 + 4 * n + 1;
    if (words > capacity) return 0;
    const uint32_t tint = ArgbToRgba(argb);
    out[0] = static_cast<int32_t>((static_cast<uint32_t>(chunk[0]) & 0xFFFFu) | ((1 + 4 * n) << 16));
    out[1] = static_cast<int32_t>((static_cast<uint32_t>(chunk[1]) & 0xFFFFu) | (n << 16));
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t* v = chunk + 2 + 4 * i;
        int32_t* o = out + 2 + 4 * i;
        o[0] = v[0];
        o[1] = v[1];
        o[2] = v[2];
        o[3] = static_cast<int32_t>(MultiplyBytes(static_cast<uint32_t>(v[3]), tint));
    }
    out[words - 1] = kVxChunkEnd;
    return words;
}

uint32_t SetChunkVertexColour(const int32_t* chunk, uint32_t argb, int32_t* out, uint32_t capacity) {
    if (!chunk || !out) return 0;
    const int type = chunk[0] & 0xFF;
    if (type == kVxChunkEnd) return 0;
    const uint32_t n = VertexCount(chunk, StrideOf(type));
    const uint32_t words = 2 + 4 * n + 1;
    if (words > capacity) return 0;
    const uint32_t stride = StrideOf(type);
    const uint32_t colour = ArgbToRgba(argb);
    out[0] = static_cast<int32_t>(kVxChunkVertexColorPos | ((1 + 4 * n) << 16));
    out[1] = static_cast<int32_t>((static_cast<uint32_t>(chunk[1]) & 0xFFFFu) | (n << 16));
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t* v = chunk + 2 + stride * i;
        int32_t* o = out + 2 + 4 * i;
        o[0] = v[0];
        o[1] = v[1];
        o[2] = v[2];
        o[3] = static_cast<int32_t>(colour);
    }
    out[words - 1] = kVxChunkEnd;
    return words;
}

void TintColourArray(uint32_t argb, int32_t count, uint32_t* colours) {
    if (!colours) return;
    const uint32_t tint = ArgbToRgba(argb);
    for (int32_t i = 0; i < count; ++i) colours[i] = MultiplyBytes(colours[i], tint);
}

void TintColourBytes(uint32_t argb, int32_t count, uint8_t* rgba) {
    if (!rgba) return;
    const uint32_t t[4] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24};
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) rgba[4 * i + k] = static_cast<uint8_t>((rgba[4 * i + k] * t[k]) >> 8);
}

void DrawMeshModelTinted(uint32_t argb, VxMeshModel* model) {
    if (!model || !model->attrs) return;
    constexpr int kMaxSets = 64;  // attribute lists end long before this
    for (int i = 0; i < kMaxSets; ++i) {
        VxMeshAttr& set = model->attrs[i];
        if (set.attr == kVxMeshAttrEnd) break;
        if (set.attr != kVxMeshAttrColor0 || set.compSize != 4 || !set.data) continue;
        const uint32_t bytes = set.arraySize & ~3u;
        if (bytes > sizeof g_scratch) continue;  // larger than the scratch area: drawn as is
        std::memcpy(g_scratch, set.data, bytes);
        TintColourBytes(argb, static_cast<int32_t>(bytes / 4), reinterpret_cast<uint8_t*>(g_scratch));
        void* saved = set.data;
        set.data = g_scratch;
        vxDrawMeshModel(model);
        set.data = saved;
    }
}

void DrawChunkModelTinted(uint32_t argb, VxChunkModel* model) {
    if (!model) return;
    if (argb != 0xFFFFFFFFu && model->vlist && (model->vlist[0] & 0xFF) == kVxChunkVertexColorPos &&
        TintChunkVertexColours(argb, model->vlist, g_scratch, kScratchWords) != 0) {
        int32_t* saved = model->vlist;
        model->vlist = g_scratch;
        vxDrawChunkModelPreTransformed(model);
        model->vlist = saved;
        return;
    }
    vxDrawChunkModel(model);
}

void DrawChunkModelColoured(uint32_t argb, VxChunkModel* model) {
    if (!model || !model->vlist) return;
    if (SetChunkVertexColour(model->vlist, argb, g_scratch, kScratchWords) == 0) return;
    if ((VxDrawFlags & kVxDrawCull) && model->r > 0.0f && vxIsModelCulled(model)) return;
    int32_t* saved = model->vlist;
    model->vlist = g_scratch;
    vxResetChunkDrawState();
    vxRenderChunkModel(model);
    model->vlist = saved;
}

ParticleNode* SpawnExplosionParticle(const VxVector* position, const VxVector* velocity, float size) {
    return SpawnExplosionKind(0, position, velocity, size, 0.0f);
}
ParticleNode* SpawnExplosionParticleSlow(const VxVector* position, const VxVector* velocity, float size,
                                         float depthOffset) {
    return SpawnExplosionKind(1, position, velocity, size, depthOffset);
}
ParticleNode* SpawnExplosionParticleFast(const VxVector* position, const VxVector* velocity, float size,
                                         float depthOffset) {
    return SpawnExplosionKind(2, position, velocity, size, depthOffset);
}

ParticleEmitter* ExplosionEmitter(int32_t kind) {
    if (kind < 0 || kind > 2) return nullptr;
    PrepareExplosion();
    return &g_explosion[kind];
}

int32_t UpdateExplosionParticle(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    p->angle += p->rollSpeed;
    p->size += m.growth;
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    p->velocity.x *= m.damping;
    p->velocity.z *= m.damping;
    p->velocity.y = p->velocity.y * m.damping + m.drift;
    p->frame += m.frameSpeed;
    // The sway counter lives in the depth-offset word (the normal kind draws
    // without a depth offset); the sway angle rides in the param word.
    float sway;
    std::memcpy(&sway, &p->depthOffset, sizeof sway);
    const int32_t e32 = crt::FloatToInt(sway) & 31;
    const int32_t f = e32 < 16 ? e32 : 32 - e32;
    p->param = static_cast<uint32_t>(0x4000 - crt::FloatToInt(static_cast<float>(f - 8) * -kDegreesToAngleF));
    sway += 4.0f / 15.0f;
    std::memcpy(&p->depthOffset, &sway, sizeof sway);
    return crt::FloatToInt(p->frame) < m.endFrame ? 1 : 0;
}

// ---- Fixed material colours ----

uint32_t SetFixedMaterialColours(uint32_t argb) {
    auto* words = static_cast<uint32_t*>(FindCommonObjectData(CommonObjectData::FixedMaterials, 4));
    if (words == nullptr || words[0] > kFixedMaterialCapacity) return 0;
    const uint32_t count = words[0];
    // The rows must lie inside the module too.
    if (FindCommonObjectData(CommonObjectData::FixedMaterials, 4 + count * sizeof(FixedMaterial)) == nullptr) return 0;
    auto* materials = reinterpret_cast<FixedMaterial*>(words + 1);
    for (uint32_t i = 0; i < count; ++i) materials[i].diffuse = argb;
    return count;
}

// ---- The round ground mark ----

void DrawRoundGroundMark() {
    vxSetTexlist(&g_markTexlist);
    if (!vxPushMatrix()) return;
    vxScaleTop(0.2f, 1.0f, 0.2f);
    vxDrawMeshModel(&g_markModel);
    vxPopMatrix();
}

VxTexlist* GroundMarkTexlist() { return &g_markTexlist; }

void AssignGroundMarkTexture(const VxTexlist* loaded) { AssignTexturesByName(&g_markTexlist, loaded); }

void ClearGroundMarkTexture() {
    g_markTexture.attributes = 0;
    g_markTexture.entry = nullptr;
}

// ---- Bounds of edited land models ----

int32_t RecomputeLandChunkBounds(LandTable* table) {
    return ForDrawnEntries(table, [](LandEntry& e) {
        VxChunkModel* model = e.object->chunkModel();
        const int32_t* chunk = model->vlist;
        if (chunk == nullptr) return false;
        const int type = chunk[0] & 0xFF;
        if (type == kVxChunkEnd) return false;
        const uint32_t stride = type == kVxChunkVertexColorPos ? 4 : type == kVxChunkVertexNormalColor ? 7 : 6;
        const uint32_t n = VertexCount(chunk, stride);
        if (n == 0) return false;
        VxVector centre;
        float radius;
        BoundsOf(reinterpret_cast<const float*>(chunk + 2), n, stride, &centre, &radius);
        model->center[0] = centre.x;
        model->center[1] = centre.y;
        model->center[2] = centre.z;
        model->r = radius;
        return true;
    });
}

int32_t RecomputeLandMeshBounds(LandTable* table) {
    return ForDrawnEntries(table, [](LandEntry& e) {
        const VxMeshModel* model = e.object->meshModel();
        if (model->attrs == nullptr) return false;
        constexpr int kMaxSets = 64;  // attribute lists end long before this
        for (int i = 0; i < kMaxSets && model->attrs[i].attr != kVxMeshAttrEnd; ++i) {
            const VxMeshAttr& set = model->attrs[i];
            // Only a position set of three floats a point.
            if (set.attr != kVxMeshAttrPosition || set.compSize != 12 || set.data == nullptr) continue;
            const uint32_t n = set.arraySize / 12u;
            if (n == 0) return false;
            VxVector centre;
            float radius;
            BoundsOf(static_cast<const float*>(set.data), n, 3, &centre, &radius);
            e.centreX = centre.x;
            e.centreY = centre.y;
            e.centreZ = centre.z;
            e.radius = radius;
            char line[96];
            std::snprintf(line, sizeof line, "center %f %f %f r %f\n", static_cast<double>(centre.x),
                          static_cast<double>(centre.y), static_cast<double>(centre.z), static_cast<double>(radius));
            win::OutputDebugString(line);
            return true;
        }
        return false;
    });
}
