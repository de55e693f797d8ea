#include "src/kernel/particlecore.h"

#include <cstring>
#include <utility>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"

namespace {

constexpr const char* kSourceFile = "..\\..\\src\\particlecore";

uint32_t CombinedBlend(uint32_t word, uint32_t src, uint32_t dst) {
    return (word & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

bool InPool(const ParticleNode* node) {
    return ParticlePool && node >= ParticlePool && node < ParticlePool + kParticlePoolNodes;
}

void ReleaseNode(ParticleNode* node) {
    if (InPool(node)) {
        node->freeLink = ParticleFreeList;
        ParticleFreeList = node;
    } else {
        FreeTagged(node, kSourceFile, 864);
    }
}

void FogOff() {
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void FogOnAgain() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

struct BillboardVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// One billboard's four corners in strip order; false (and nothing written)
// when the point lies behind the eye.
bool BuildBillboardQuad(const VxVector* position, float depthOffset, float halfWidth, float halfHeight, int32_t angle,
                        uint32_t color, uint32_t flags, BillboardVertex* out) {
    VxVector v{};
    vxMatrixTransform(nullptr, &v, position, 0);
    if (v.z > 0.0f) return false;
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    if (flags & kEmitterFlipU) std::swap(u0, u1);
    if (flags & kEmitterFlipV) std::swap(v0, v1);
    // Corner order of the strip: (-, +), (+, +), (-, -), (+, -) with texture
    // coordinates (0,0), (1,0), (0,1), (1,1).
    const float sx[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const float sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    if (angle & 0xFFFF) {
        vxPushMatrix();
        vxIdentityMatrix(nullptr);
        vxTranslate(vxCurrentMatrix(), v.x, v.y, v.z);
        vxRotateZ(vxCurrentMatrix(), angle);
        for (int i = 0; i < 4; ++i) {
            const VxVector corner{sx[i] * halfWidth, sy[i] * halfHeight, depthOffset};
            VxVector c{};
            vxMatrixTransform(nullptr, &c, &corner, 0);
            out[i] = {c.x, c.y, c.z, color, us[i], vs[i]};
        }
        vxPopMatrix();
    } else {
        const bool bottom = (flags & kEmitterAnchorBottom) != 0;
        for (int i = 0; i < 4; ++i) {
            const float y = bottom ? (sy[i] > 0.0f ? v.y + 2.0f * halfHeight : v.y) : v.y + sy[i] * halfHeight;
            out[i] = {v.x + sx[i] * halfWidth, y, v.z + depthOffset, color, us[i], vs[i]};
        }
    }
    return true;
}

// The array routines send their quads as one triangle list instead of one
// strip per point: a frame of rain is thousands of drops, and a draw call each
// costs far more than the quads themselves. The strip (0, 1, 2, 3) becomes the
// triangles (0, 1, 2) and (2, 1, 3), the corners and winding the strip
// rasterises, in the order of the points, so the picture is the same. A batch
// holds up to kBatchQuads quads (the stream counts vertices in 16 bits); longer
// arrays take one draw per full batch. Drawing runs on one thread only.
constexpr int32_t kBatchQuads = 65535 / 6;
BillboardVertex BatchVertices[kBatchQuads * 6];

void FlushBillboardBatch(int32_t quads) {
    if (quads > 0)
        vxWritePrimitive(kVxPrimTriangles, BatchVertices, quads * 6, static_cast<int32_t>(sizeof(BillboardVertex)));
}

void DrawBillboardBatch(const VxVector* points, int32_t count, float depthOffset, float halfWidth, float halfHeight,
                        int32_t angle, uint32_t color) {
    if (!points) return;
    int32_t quads = 0;
    for (int32_t i = 0; i < count; ++i) {
        BillboardVertex q[4];
        if (!BuildBillboardQuad(&points[i], depthOffset, halfWidth, halfHeight, angle, color, 0, q)) continue;
        BillboardVertex* t = &BatchVertices[quads * 6];
        t[0] = q[0];
        t[1] = q[1];
        t[2] = q[2];
        t[3] = q[2];
        t[4] = q[1];
        t[5] = q[3];
        if (++quads == kBatchQuads) {
            FlushBillboardBatch(quads);
            quads = 0;
        }
    }
    FlushBillboardBatch(quads);
}

}  // namespace

const ParticleNode ParticleDefaultTemplate = [] {
    ParticleNode n{};
    n.size = 1.0f;
    n.color = 0xFFFFFFFFu;
    n.param = 0x4000;
    return n;
}();
float ParticleLightHeightMargin = 150.0f;

ParticleNode* ParticlePool = nullptr;
ParticleNode* ParticleFreeList = nullptr;
ParticleEmitter* ActiveEmitters = nullptr;
Task* ParticleCoreTaskPtr = nullptr;
int32_t ParticleSmokeShader = 0;
int32_t& ParticleBlendOverride = ParticleSmokeShader;
int32_t SirenChunkDraws = 0;

void SirenChunkDraw(Task*) { ++SirenChunkDraws; }

// ---------------------------------------------------------------- pool and lists

ParticleNode* AllocParticleNode() {
    if (ParticleFreeList) {
        ParticleNode* node = ParticleFreeList;
        ParticleFreeList = node->freeLink;
        return node;
    }
    auto* node = static_cast<ParticleNode*>(AllocTagged(sizeof(ParticleNode), kSourceFile, 846));
    if (node) std::memset(node, 0, sizeof *node);
    return node;
}

void FreeParticleList(ParticleNode* first) {
    while (first) {
        ParticleNode* next = first->next;
        ReleaseNode(first);
        first = next;
    }
}

void ClearAllParticles() {
    for (ParticleEmitter* e = ActiveEmitters; e;) {
        ParticleEmitter* next = e->next;
        FreeParticleList(e->particles);
        e->particles = nullptr;
        e->next = nullptr;
        e = next;
    }
    ActiveEmitters = nullptr;
}

ParticleNode* SpawnParticle(ParticleEmitter* emitter) {
    if (!ParticleCoreTaskPtr || !emitter) return nullptr;
    ParticleNode* node = AllocParticleNode();
    if (!node) return nullptr;
    const ParticleNode* templ = emitter->templ ? emitter->templ : &ParticleDefaultTemplate;
    std::memcpy(node, templ, kParticleTemplateBytes);
    if (!emitter->particles) {
        emitter->next = ActiveEmitters;
        ActiveEmitters = emitter;
    }
    node->next = emitter->particles;
    emitter->particles = node;
    node->frame = static_cast<float>(emitter->firstFrame);
    if (ParticleFreeze) node->flags |= kParticleSpawnedFrozen;
    return node;
}

// ---------------------------------------------------------------- the task

void CreateParticleCoreTask() {
    if (ParticleCoreTaskPtr) return;
    ParticleCoreTaskPtr = CreateTask(1, ParticleCoreLoader, "ParticleCoreTask");
    // The destructor is there from the start, so a task freed before its
    // first step (a list emptied by a mode change) still clears the pointer.
    if (ParticleCoreTaskPtr != nullptr) ParticleCoreTaskPtr->destructor = ParticleCoreDestructor;
}

void FreeParticleCoreTask() {
    if (!ParticleCoreTaskPtr) return;
    Task* task = ParticleCoreTaskPtr;
    FreeTask(task);
    ParticleCoreTaskPtr = nullptr;
}

void ParticleCoreLoader(Task* task) {
    if (ParticlePool) FreeTagged(ParticlePool, kSourceFile, 875);
    ParticlePool = static_cast<ParticleNode*>(AllocTagged(kParticlePoolBytes, kSourceFile, 877));
    ParticleFreeList = nullptr;
    ActiveEmitters = nullptr;
    if (ParticlePool) {
        std::memset(ParticlePool, 0, kParticlePoolBytes);
        for (int32_t i = 0; i < kParticlePoolNodes; ++i)
            ParticlePool[i].freeLink = i + 1 < kParticlePoolNodes ? &ParticlePool[i + 1] : nullptr;
        ParticleFreeList = ParticlePool;
    }
    task->exec = ParticleCoreUpdate;
    task->display3 = ParticleCoreDraw;
    task->destructor = ParticleCoreDestructor;
}

void ParticleCoreDestructor(Task* task) {
    if (ParticleCoreTaskPtr == task) ParticleCoreTaskPtr = nullptr;
    ClearAllParticles();
    if (ParticlePool) FreeTagged(ParticlePool, kSourceFile, 895);
    ParticlePool = nullptr;
    ParticleFreeList = nullptr;
}

void ParticleCoreUpdate(Task*) {
    ParticleEmitter** link = &ActiveEmitters;
    while (ParticleEmitter* e = *link) {
        ParticleNode** p = &e->particles;
        while (ParticleNode* node = *p) {
            bool remove = node->frame < 0.0f;
            if (!remove && (!ParticleFreeze || (node->flags & kParticleSpawnedFrozen)))
                remove = !e->update || e->update(e, node) == 0;
            if (remove) {
                *p = node->next;
                ReleaseNode(node);
            } else {
                p = &node->next;
            }
        }
        if (!e->particles) {
            *link = e->next;
            e->next = nullptr;
        } else {
            link = &e->next;
        }
    }
}

void ParticleCoreDraw(Task*) {
    FogOff();
    VxRenderState* rs = vxRenderState;
    for (ParticleEmitter* e = ActiveEmitters; e; e = e->next) {
        if (!e->particles) continue;
        switch (e->flags & kEmitterBlendMask) {
            case 1:
                rs->materialB = CombinedBlend(rs->materialB, 4, 1);
                vxFogSettings.enable = 0;
                break;
            case 2:
                rs->materialB = CombinedBlend(rs->materialB, 4, 5);
                vxFogSettings.enable = 1;
                break;
            default: vxFogSettings.enable = 0; break;
        }
        vxApplyFog();
        vxSetTexlist(e->texlist);
        for (ParticleNode* p = e->particles; p; p = p->next) {
            const int32_t index = crt::FloatToInt(p->frame);  // NaN reads as negative: skipped
            if (index < 0) continue;
            const uint32_t color = (e->flags & kEmitterWhiteMultiply) ? MultiplyColor(p->color, 0xFFFFFFFFu) : p->color;
            vxSetTextureNum(0);
            if (!rs->texture) continue;  // the list's first texture is not loaded
            vxSetTextureNum(index);
            BeginBillboardDraw((e->flags & kEmitterBlendOff) ? 0 : 1);
            const float offset = ((e->flags & kEmitterDepthOffset) && p->depthOffset != 0.0f) ? p->depthOffset : 0.0f;
            DrawBillboard(&p->position, offset, p->size * 0.5f, p->size * 0.5f, p->angle, color, e->flags);
        }
    }
    rs->materialB = CombinedBlend(rs->materialB, 4, 5);
    FogOnAgain();
}

// ---------------------------------------------------------------- billboards

void BeginBillboardDraw(int32_t blended) {
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    vxLoadPosMatrix(&identity, 0);
    if (blended) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
    } else {
        vxPrepareTexturedDraw();
    }
    vxSetShaderMode(ParticleSmokeShader ? 3 : 2);
}

void DrawBillboard(const VxVector* position, float depthOffset, float halfWidth, float halfHeight, int32_t angle,
                   uint32_t color, uint32_t flags) {
    BillboardVertex out[4];
    if (!BuildBillboardQuad(position, depthOffset, halfWidth, halfHeight, angle, color, flags, out)) return;
    vxWritePrimitive(kVxPrimStrip, out, 4, static_cast<int32_t>(sizeof(BillboardVertex)));
}

void DrawBillboardArray(const VxVector* points, int32_t count, float depthOffset, float halfWidth, float halfHeight,
                        uint32_t color) {
    DrawBillboardBatch(points, count, depthOffset, halfWidth, halfHeight, 0, color);
}

void DrawBillboardArrayRotated(const VxVector* points, int32_t count, float depthOffset, float halfWidth,
                               float halfHeight, int32_t angle, uint32_t color) {
    DrawBillboardBatch(points, count, depthOffset, halfWidth, halfHeight, angle, color);
}

void DrawTexlistBillboard(int32_t textureIndex, const VxVector* position, int32_t angle, float halfWidth,
                          float halfHeight, uint32_t color, uint32_t flags, float depthOffset) {
    vxSetTextureNum(textureIndex);
    BeginBillboardDraw(1);
    DrawBillboard(position, depthOffset, halfWidth, halfHeight, angle, color, flags);
}

void vxDrawQuad2D(const VxQuad2D* quad, float depth, uint32_t flags) {
    if (!quad || !quad->xy || !quad->colors) return;
    const bool textured = quad->uv && (flags & 0x80000000u);
    const bool blend = (flags & 0x40) != 0;
    vxBegin2D();
    if (textured) {
        if (blend) {
            vxPrepareTexturedDrawBlended();
            vxSetTexturedVertexFormat();
        } else {
            vxPrepareTexturedDraw();
        }
        BillboardVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {quad->xy[2 * i] * depth, quad->xy[2 * i + 1] * depth, depth,
                    quad->colors[i],         quad->uv[2 * i] / 255.0f,    quad->uv[2 * i + 1] / 255.0f};
        vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof v[0]));
    } else {
        if (blend) {
            vxPrepareTexturedDrawBlended();
            vxSetColoredVertexFormat();
        } else {
            vxPrepareColoredDraw();
        }
        vxport::SetPixelFloat(0, 5.0f);
        struct {
            float x, y, z;
            uint32_t color;
        } v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {quad->xy[2 * i] * depth, quad->xy[2 * i + 1] * depth, depth, quad->colors[i]};
        vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof v[0]));
    }
}

// ---------------------------------------------------------------- colours

uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float ca = static_cast<float>((a >> s) & 0xFF), cb = static_cast<float>((b >> s) & 0xFF);
        const float v = ca + t * (cb - ca);
        int32_t c = 255;
        if (v > -1.0f && v < 256.0f) c = crt::FloatToInt(v);  // truncated into 0..255
        out |= static_cast<uint32_t>(c) << s;
    }
    return out;
}

uint32_t MultiplyColor(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float p = (static_cast<float>((a >> s) & 0xFF) / 255.0f) * (static_cast<float>((b >> s) & 0xFF) / 255.0f);
        const uint32_t c = p >= 1.0f ? 255u : static_cast<uint32_t>(crt::FloatToInt(p * 255.0f));
        out |= c << s;
    }
    return out;
}
