// Tinted drawing of stage objects (a model drawn with its vertex colours
// multiplied by one colour, or in one flat colour) and the explosion
// particles. Colour work happens on copies in this module's scratch area; the
// models themselves are never changed.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/particlecore.h"

struct VxChunkModel;
struct VxMeshModel;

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
