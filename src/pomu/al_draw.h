// The garden's own drawer of chunk models: it walks a model's polygon list
// itself, binds textures and material colours chunk by chunk and sends each
// strip chunk as one batch of triangle strips straight from the model's
// vertex arrays. An effect layer recolours a whole model: a flat colour in
// place of the textures, a colour over the textures, an environment-mapped
// shine or a jewel texture, chosen by a colour code (0-68) or by a creature's
// colour bytes.
#pragma once
#include <cstdint>

struct VxChunkModel;
struct VxObject;
struct VxMotion;
struct VxTexlist;

// Effect mode bits.
enum : uint32_t {
    kAlEffectFlat = 1,    // no model textures: the flat colour
    kAlEffectShine = 2,   // textures with the environment shine
    kAlEffectEnv = 4,     // environment map
    kAlEffectColour = 8,  // the effect colour forced as material colour
};

// The effect layer's state (one renderer for the process).
extern uint32_t AL_EffectMode;
extern bool AL_EffectOn;
extern uint32_t AL_EffectColour;  // bytes R, G, B, A from the low byte up
// Added (times 255) to every material's diffuse alpha; below 0.0 it also makes
// the strips translucent. Set and cleared by its caller (0.0 otherwise).
extern float AL_DrawAlphaOffset;

// Texture numbers of the body list.
constexpr int kAlShineTexture = 34;
constexpr int kAlJewelTextureBase = 17;  // jewel j (1-15) is texture 17 + j
constexpr int kAlJewelMax = 15;
constexpr int kAlPartColourMax = 13;
constexpr int kAlColourCodeMax = 68;

// The colour table by index 1-13 (R in the low byte, alpha 255); 0 outside.
uint32_t AL_EffectTableColour(int index);

// The body texture list ("AL_BODY", the garden's list 1) made current by the
// shine and jewel effects. A list set here takes its place (null: the
// garden's own again).
void AL_SetBodyTexlist(VxTexlist* list);
VxTexlist* AL_BodyTexlist();

// ---- Entry points ----
// Shader mode 1 around the draw (the previous mode put back), the effect of
// the colour code, the state reset, the model, then cull mode 0 and the effect
// off.
void AL_DrawCreatureModel(VxChunkModel* model, int code);
void AL_DrawObjectWithColour(int code, VxObject* tree);
void AL_DrawMotionWithColour(int code, VxObject* tree, const VxMotion* motion, float frame);
void AL_DrawChunkModelPlain(VxChunkModel* model);
void AL_DrawObjectTreePlain(VxObject* tree);

void AL_SetColourEffect(VxChunkModel* model, int code);
// From a creature's colour bytes: jewel texture j, colour c, shiny s and
// flat-colour f. A jewel above 15 or a colour above 13 sets nothing.
void AL_SetPartEffect(int jewel, int colour, int shiny, int flat, VxChunkModel* model);
void AL_ResetRenderState();

// 1 when drawn; 0 when the model, its vertex list or its polygon list is
// missing, or when it is culled.
int AL_DrawChunkModel(VxChunkModel* model);
void AL_DrawObjectTree(VxObject* tree);
void AL_DrawMotionObject(VxObject* tree, const VxMotion* motion, float frame);
// With the graphics layer's standard chunk drawer.
struct AL_MotionPair {
    const VxMotion* motionA;
    const VxMotion* motionB;
    float frameA;
    float frameB;
};
void AL_DrawMotionObjectStd(VxObject* tree, const VxMotion* motion, float frame);
void AL_DrawBlendedMotionObject(const AL_MotionPair* pair, VxObject* tree, float blend);

// The texture id of the first texture chunk of the polygon list; 0 when there
// is none, or the model or list is missing.
int AL_ChunkFirstTextureId(const VxChunkModel* model);

// Counters of the drawer since the last clear (benchmarks, diagnostics).
struct AL_DrawCounters {
    uint64_t batches;   // strip batches handed to the stream
    uint64_t vertices;  // vertices written
    uint64_t models;    // models drawn
};
extern AL_DrawCounters AL_DrawCount;
