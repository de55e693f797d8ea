// The particle core: a fixed pool of 512 particle records with a heap fallback,
// emitters (static records of the effect code, each with its texture list, a
// particle template and an update callback) linked while they have particles,
// and one level-1 task "ParticleCoreTask" that updates every live particle in
// its exec and draws them as camera-facing quads in display pass 3. Also the
// billboard and colour helpers effect code uses directly, and the translucent
// helpers of neighbouring stages that the drawing reads (`ParticleFreeze`,
// `SirenChunkDraw`).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct ParticleEmitter;

// 64 bytes; the first 60 are a copy of a template.
struct ParticleNode {
    int32_t angle;  // roll, low 16 bits used
    float size;     // edge length of the quad
    VxVector position;
    uint32_t color;  // ARGB
    float frame;     // texture frame; negative = dead
    uint32_t param;
    VxVector velocity;
    int32_t rollSpeed;
    ParticleNode* next;  // next particle of its emitter
    uint32_t flags;      // bit 0: spawned while particles were frozen
    float depthOffset;
    ParticleNode* freeLink;  // next free node (not part of the template)
};
KORVALE_ASSERT_LAYOUT32(sizeof(ParticleNode) == 64, "ParticleNode is 64 bytes");
// A template is every field before the free link.
constexpr uint32_t kParticleTemplateBytes = offsetof(ParticleNode, freeLink);
KORVALE_ASSERT_LAYOUT32(kParticleTemplateBytes == 60, "a particle template is 60 bytes");
constexpr uint32_t kParticleSpawnedFrozen = 1;

using ParticleUpdate = int32_t (*)(ParticleEmitter* emitter, ParticleNode* particle);

// Emitter flags.
enum : uint32_t {
    kEmitterBlendMask = 0x3,  // 1 additive without fog, 2 alpha with fog
    kEmitterBlendOff = 0x8,   // drawn with blending off
    kEmitterFlipU = 0x10,
    kEmitterFlipV = 0x20,
    kEmitterAnchorBottom = 0x40,
    kEmitterWhiteMultiply = 0x80,
    kEmitterDepthOffset = 0x100,
};

struct ParticleEmitter {
    uint32_t flags;
    VxTexlist* texlist;
    uint32_t firstFrame;
    uint32_t params[5];  // the update callback's
    ParticleUpdate update;
    float range;
    const ParticleNode* templ;  // 60-byte template, or null for the default
    uint32_t spare;
    ParticleNode* particles;
    ParticleEmitter* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ParticleEmitter) == 56, "ParticleEmitter is 56 bytes");

constexpr int32_t kParticlePoolNodes = 512;
constexpr uint32_t kParticlePoolBytes = kParticlePoolNodes * sizeof(ParticleNode);
KORVALE_ASSERT_LAYOUT32(kParticlePoolBytes == 0x8000, "the particle pool is 0x8000 bytes");

// The default template: angle 0, size 1.0, position 0, colour white, frame 0,
// param 0x4000, the rest 0. ParticleLightHeightMargin is the height margin the
// land point-light selection adds to an entry's highest y (the probe height:
// 150.0, unless a stage sets its own while it runs).
extern const ParticleNode ParticleDefaultTemplate;
extern float ParticleLightHeightMargin;

extern ParticleNode* ParticlePool;
extern ParticleNode* ParticleFreeList;
extern ParticleEmitter* ActiveEmitters;
extern Task* ParticleCoreTaskPtr;
// Non-zero while time is stopped (set and cleared by the last story stage's
// switch object and its countdown task): the world's one freeze byte.
extern uint8_t& ParticleFreeze;
// Set by some stages: particles and billboards use the smoke shader mode.
extern int32_t ParticleSmokeShader;
// The stage modules' name for the same flag (the dark base sets it while it
// lives): particles and billboards draw in shader mode 3 (the smoke pair:
// the vertex colour with the texture's alpha) instead of mode 2.
extern int32_t& ParticleBlendOverride;

void CreateParticleCoreTask();
void FreeParticleCoreTask();
ParticleNode* SpawnParticle(ParticleEmitter* emitter);
ParticleNode* AllocParticleNode();
void FreeParticleList(ParticleNode* first);
void ClearAllParticles();

// Task callbacks (reachable for tests and for callers that step the core).
void ParticleCoreLoader(Task* task);
void ParticleCoreUpdate(Task* task);
void ParticleCoreDraw(Task* task);
void ParticleCoreDestructor(Task* task);

// Billboards.
void BeginBillboardDraw(int32_t blended);
void DrawBillboard(const VxVector* position, float depthOffset, float halfWidth, float halfHeight, int32_t angle,
                   uint32_t color, uint32_t flags);
void DrawBillboardArray(const VxVector* points, int32_t count, float depthOffset, float halfWidth, float halfHeight,
                        uint32_t color);
void DrawBillboardArrayRotated(const VxVector* points, int32_t count, float depthOffset, float halfWidth,
                               float halfHeight, int32_t angle, uint32_t color);
void DrawTexlistBillboard(int32_t textureIndex, const VxVector* position, int32_t angle, float halfWidth,
                          float halfHeight, uint32_t color, uint32_t flags, float depthOffset);

// A screen quad: four x, y pairs, four ARGB colours and optional four u, v
// pairs (0-255).
struct VxQuad2D {
    const float* xy;
    const uint32_t* colors;
    const int16_t* uv;
};
void vxDrawQuad2D(const VxQuad2D* quad, float depth, uint32_t flags);

uint32_t LerpColor(uint32_t a, uint32_t b, float t);
uint32_t MultiplyColor(uint32_t a, uint32_t b);

// The chunk-model draw of stage 9's siren object, the fixed callback of
// `epQueueMatrixDraw`. Stand-in until that stage exists: it counts its calls.
void SirenChunkDraw(Task* owner);
extern int32_t SirenChunkDraws;
