// Tinted drawing of stage objects (a model drawn with its vertex colours
// multiplied by one colour, or in one flat colour) and the explosion
// particles. Colour work happens on copies in this module's scratch area; the
// models themselves are never changed.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/particlecore.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxTexlist;
struct LandTable;

// Vertex colours of type-35 chunks are stored red-high (R, G, B, A from the
// top byte down); tints are ARGB words and are turned to that order here.
uint32_t ArgbToRgba(uint32_t argb);

// Writes to `out` (capacity in 32-bit words) the chunk with every vertex colour
// multiplied channel by channel by the tint ((c x t) >> 8), then the end word.
// Returns the words written, or 0 when the chunk is not type 35 or does not fit.
uint32_t TintChunkVertexColours(uint32_t argb, const int32_t* chunk, int32_t* out, uint32_t capacity);
// The same with every vertex given the one colour (a type-35 chunk of the
// source's vertex count, positions copied); the source may be any vertex chunk
// with position first.
uint32_t SetChunkVertexColour(const int32_t* chunk, uint32_t argb, int32_t* out, uint32_t capacity);
// Multiplies each red-high colour word by the tint turned to that order.
void TintColourArray(uint32_t argb, int32_t count, uint32_t* colours);

// Draws the model with its first vertex chunk (type 35) tinted, its vertices
// transformed on the CPU; a white tint or another chunk type draws it as is.
void DrawChunkModelTinted(uint32_t argb, VxChunkModel* model);
// Draws the model in one flat colour; with culling on (draw flag 0x100) a model
// outside the view is skipped.
void DrawChunkModelColoured(uint32_t argb, VxChunkModel* model);

// Draws a mesh model once per colour set (vertex colour 0 arrays of R, G, B, A
// bytes), with that set's colours multiplied by the tint.
void DrawMeshModelTinted(uint32_t argb, VxMeshModel* model);
// The same multiplication on an array of R, G, B, A bytes (count colours).
void TintColourBytes(uint32_t argb, int32_t count, uint8_t* rgba);

// One material of the fixed material list the data holds (20 bytes).
struct FixedMaterial {
    uint32_t diffuse;  // ARGB
    uint32_t specular;
    float exponent;
    uint32_t texture;
    uint32_t attributes;
};
static_assert(sizeof(FixedMaterial) == 20, "FixedMaterial is 20 bytes");
// Most materials the fixed list may hold; a longer count is refused.
constexpr uint32_t kFixedMaterialCapacity = 256;
// Sets the diffuse colour of every material of the data's fixed material list
// (a count word, then the materials). Returns the number set: 0 when the data
// lacks the list, its count is above the capacity or its rows leave the module.
uint32_t SetFixedMaterialColours(uint32_t argb);

// The common round ground mark: a flat square of 10 x 10 units on y = 0 under
// the texture "kyotu32_marukage", drawn scaled (0.2, 1, 0.2) at the current
// matrix (callers translate to the ground point and scale it to their size).
void DrawRoundGroundMark();
// The mark's texture list (one entry, named); AssignGroundMarkTexture gives it
// the texture of that name from a loaded list, ClearGroundMarkTexture forgets it.
VxTexlist* GroundMarkTexlist();
void AssignGroundMarkTexture(const VxTexlist* loaded);
void ClearGroundMarkTexture();

// Bounds of drawn land entries (attribute bit 31) whose model data were edited:
// the centre is the middle of the axis-aligned box of the model's points, the
// radius the largest distance from it plus 0.5 (a squared distance below 0.025
// counts as 0). Chunk models: the points of the first vertex chunk (as many as
// the chunk's own size holds), written into the model's own bounds. Mesh
// models: the points of the position set (three floats each), written into the
// land entry and said in the debug output. Each returns the entries updated.
int32_t RecomputeLandChunkBounds(LandTable* table);
int32_t RecomputeLandMeshBounds(LandTable* table);

// The explosion particles (textures "bomb03" to "bomb14").
using ExplosionHookFn = void (*)(const VxVector* position, const VxVector* velocity, float size, float depthOffset);
extern ExplosionHookFn ExplosionHook;
ParticleNode* SpawnExplosionParticle(const VxVector* position, const VxVector* velocity, float size);
ParticleNode* SpawnExplosionParticleSlow(const VxVector* position, const VxVector* velocity, float size,
                                         float depthOffset);
ParticleNode* SpawnExplosionParticleFast(const VxVector* position, const VxVector* velocity, float size,
                                         float depthOffset);
int32_t UpdateExplosionParticle(ParticleEmitter* emitter, ParticleNode* p);
// The emitters: 0 normal, 1 slow, 2 fast.
ParticleEmitter* ExplosionEmitter(int32_t kind);
