// The effects the event timeline starts and the scene display draws:
// after-images of scene entities (one level-2 task per entity and step while
// a switch is on, fading out over its lifetime), single models thrown from a
// point ("EventEffectModels", with a particle every few steps), screen
// sprites with fades, 3D sprites at locator positions with a scale animation,
// and the lens flare at a locator.
//
// Cue values are checked where they are taken: a sprite's texture must lie
// below the scene's texture-size table (one entry per texture of the scene
// list), a model number must be 0 to 2, a particle kind must have a spawner
// and an interval must be above 0 for particles to be spawned.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxMotion;
struct VxTexlist;
struct EventEntity;
struct TimelineParticleCue;

// ---- After-images ----
// The after-image task's record (held in its user-work slot).
struct EventAfterImageWork {
    VxObject* tree;
    const VxMotion* motion;
    const void* shapeMotion;
    float frame;  // the local frame when captured
    int32_t drawKind;
    uint32_t drawFlags;
    int32_t lifetime;  // steps
    int32_t age;
    float fade;
    bool chunkTree;  // the tree is the entity's chunk-model tree (else its mesh tree)
};

// Starts the "blareExec" task (level 2) of one entity: its tree, motions,
// the current local frame, its draw kind and flags, and `lifetime` steps.
Task* StartAfterImage(const EventEntity* entity, int32_t lifetime);
// age += 1; fade = 1 - age / lifetime; the task ends when age reaches the
// lifetime.
void blareExec(Task* task);
// One logic step of the after-image switches over scene 0 and the current
// cut: every entity whose tree is entry k of the scene's after-image table
// leaves an after-image while switch k is active; the switch's counter runs
// and it turns off once the counter exceeds its duration.
void StepEventAfterImages();

// ---- Single-model effects ----
struct ModelEffectStart {
    float position[3];
    float acceleration[3];
    int32_t angleX, angleY;  // angle units
    int32_t spread;          // angle units
    float speed;
    float scale;
    int32_t count;
    int32_t model;          // 0 to 2
    int32_t particleKind;   // a kind of EventParticleSpawners
    int32_t particleSteps;  // the particle interval
};

struct ModelEffectWork {
    int32_t baseAngle[3];  // X, Y, Z (Z is not given by the cue: 0)
    float position[3];
    float acceleration[3];
    int32_t spread;
    float speed;
    float scale;
    int32_t count;
    int32_t model;
    int32_t particleKind;
    int32_t particleSteps;
    float velocity[3];
    int32_t angle[3];
    int32_t angleSpeed[3];
    int32_t age;
};

constexpr int32_t kModelEffectLifetime = 181;  // steps
constexpr int32_t kEventEffectModels = 3;

// The most model-effect tasks one cue starts (its count is capped to it).
constexpr int32_t kModelEffectsPerCue = 256;
// Starts `count` "singleModelEffectExec" tasks (level 2); each draws 11
// successive values of crt::rand for its scale, launch and spins. A cue whose
// model lies outside 0 to 2 starts nothing. Returns the tasks started.
int32_t StartModelEffects(const ModelEffectStart& start);
void singleModelEffectExec(Task* task);
void ModelEffectDisplay(Task* task);
ModelEffectWork* ModelEffectOf(Task* task);

// The three effect models, drawn with the "eveff" list when one is set. A
// missing model is drawn as a plain square (said once).
VxObject* EventEffectModel(int32_t model);
// The event effect texture list the model effects draw with (null: the
// current list).
void SetEventEffectTexlist(VxTexlist* list);
// The event effect textures: the archive "eveff" of the current data folder
// (the event folder while an event loads) read into a list of its own, which
// becomes the effect list. A missing or empty archive leaves no list (the
// models then draw with the current list; said once). Loading again releases
// the list loaded before.
inline constexpr const char* kEventEffectTexlistName = "eveff";
bool LoadEventEffectTexlist();
// Releases the loaded list (its textures and its block) and unsets it as the
// effect list.
void ReleaseEventEffectTexlist();
VxTexlist* LoadedEventEffectTexlist();

// ---- Screen sprites ----
struct ScreenSpriteWork {
    int32_t startFrame;
    uint8_t fadeIn;
    uint8_t fadeOut;
    int16_t texture;
    int32_t duration;
    int16_t x, y;  // from the screen centre
    float scaleX, scaleY;
    float colour[4];  // the colour override: alpha, red, green, blue
};
static_assert(sizeof(ScreenSpriteWork) == 40, "the screen sprite's work is ten words");

// Starts the "spriteExec" task (level 2) at the current scene frame; a
// texture outside the scene's size table starts nothing.
Task* StartScreenSprite(int32_t texture, int32_t duration, int32_t fadeOut, int32_t x, int32_t y, float scaleX,
                        float scaleY, int32_t fadeIn);
void spriteExec(Task* task);
void ScreenSpriteDisplay(Task* task);
ScreenSpriteWork* ScreenSpriteOf(Task* task);

// ---- 3D sprites ----
struct EventSprite3DSlot {
    int32_t id;  // 0 free
    int32_t animation;
    int32_t texture;
    int32_t cut;
    int32_t locator;
    float scale;
    float startFrame;
};
constexpr int32_t kEventSprite3DSlots = 64;
extern EventSprite3DSlot EventSprite3DSlots[kEventSprite3DSlots];

struct Sprite3DScaleStep {
    int32_t mode;  // 1 grow, 2 shrink, 3 marker, 0 hold
    int32_t frames;
};
constexpr int32_t kSprite3DAnimations = 13;
constexpr int32_t kSprite3DStepLimit = 7;
struct Sprite3DScaleAnimation {
    int32_t steps;
    Sprite3DScaleStep step[kSprite3DStepLimit];
};
extern const Sprite3DScaleAnimation Sprite3DScaleTable[kSprite3DAnimations];

void ClearEventSprites3D();
// Particle cue kind 17 at its locator in the current cut: the first free slot.
void AddEventSprite3D(const TimelineParticleCue& cue);
// Frees every slot whose id lies within v - 0.3 to v + 0.3 (nothing when
// v + 0.3 is below 1.0).
void RemoveEventSprites3D(float v);
void DrawEventSprites3D();
float GetSprite3DScale(const EventSprite3DSlot& slot);

// ---- Lens flare ----
// Draws the flare at EventLensFlarePosition while EventLensFlareOn is set,
// as seen by the event camera.
void DrawEventLensFlare();
