// Stage 27 ("STG27   "): the dark colony lit by its lamps and its explosions.
//
// The module runs the shared stage frame (src/stagecommon/stage_skeleton.h) in
// stage 24's order with stage 27's tables: the land with a sorted queue of 128
// and the queued land's point lights, the visibility picture with its 9
// colours, the land texture table whose model list takes the data module's
// poison, "_uv" and "_light" lists in slots 3, 4 and 5, the object table, the
// set files and the 80-row object list, cameras, particles, the two default
// lights and "stg27_light.bin", the music, an empty path list, the "BgInit"
// background task, four death zones and motion 86 (33 nodes), the common
// hooks, "mh0027" and "bh0027", the stage hooks, fog A ("stg27_fog.bin", the
// fog task's file) and fog B ("stg27_fogB.bin"), the explosion hook, the
// explosion textures and the stage's bank.
//
// Lighting: every explosion calls the stage's hook, which raises
// `LightBombLevel` by how near it is to screen 0's camera and makes (or feeds)
// a light bomb: a spot light hanging above the explosion that fades (slots 3
// and 4). Each frame the exec takes the level and the dynamite count into the
// flash level L (capped at 2.0, decaying by 0.96 with a bomb and 0.9 without),
// smooths it into S and blends the normal fog B towards fog A by
// sin(a x 90 degrees). "BgInit" pulses the lamps of `ligc_stg27`, swaps the
// stage light of a player near a light marker, and draws the headlight, the
// distant scene, the "_light", "_uv" and poison land sets.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct FogData;
struct VxObject;

extern ModeDescriptor Stage27Mode;
void SelectStage27Mode();
void InitStage27();
void FreeStage27();
int32_t Stage27Exec();

void AddStage27PlayerMotions();
void RemoveStage27PlayerMotions();

constexpr int kStage27ObjectRows = 80;
const ObjectList* Stage27ObjectList();
const StageFrame& Stage27Frame();
extern const StageLight kStage27DefaultLights[2];
constexpr int32_t kStage27SortQueue = 128;

// What explosions, capsule bombs and the fog-colour object add to the flash
// this frame; the exec moves it into the flash level and clears it.
extern float LightBombLevel;

// The flash level L (the mode task's second spare word) and its smoothed
// value S (the mode task's scale x), as the exec leaves them.
float Stage27FlashLevel();
float Stage27FlashSmooth();
// The fog blend factor input a for a smoothed flash S, and the factor
// sin(a x 90 degrees) the exec gives the fog task.
float Stage27FogInput(float s);
float Stage27FogFactor(float s);
// Fog A (the flash's blend target) and fog B (the normal fog).
FogData* Stage27FogA();
FogData* Stage27FogB();

// The explosion hook (position and size; the velocity and depth offset are
// not used).
void Stage27LightBombHook(const VxVector* position, const VxVector* velocity, float size, float depthOffset);

namespace stg27 {
// The light bombs' slots (3 and 4; the others stay empty) and their in-use
// bits (bit 3, bit 4).
constexpr int kLightBombFirstSlot = 3, kLightBombSlotEnd = 5;
extern Task* LightBombSlots[kLightBombSlotEnd];
extern uint32_t LightBombInUse;
// A bomb's level V (its second spare word) and brightness B (its scale x).
float LightBombLevelOf(const Task* bomb);
float LightBombShownOf(const Task* bomb);
void LightBombExec(Task* task);
void LightBombDestroy(Task* task);
// An explosion's light of level x (above 0.1): feeds the nearest live bomb
// (its level raised by x, up to 2.0) or, with none live, makes a bomb at the
// position in the first free slot at level min(x, 2.0). True when a bomb is
// made.
bool FeedOrMakeLightBomb(const VxVector& position, float x);
// Frees every light bomb (they go with the stage); places the lights of the
// live ones (ahead of the land).
void FreeLightBombs();
void DisplayLightBombs();

// The background task "BgInit" (null when none), its frame counter (the
// task's 16-bit spare word) and its functions.
extern Task* BgTask;
void BgStart(Task* task);
void LightAnimExec(Task* task);
void BgDisplay(Task* task);
void LandGlowDisplay(Task* task);
void BgDestroy(Task* task);
uint16_t BgCounter();
}  // namespace stg27

// The lamp colour pulse of a frame counter and phase (quarter turns):
// LerpColor(black, white, 0.5 + 0.5 sin(600 c + 0x4000 phase)).
uint32_t Stage27LampColour(uint16_t counter, int32_t phase);

// Light markers: a child of the parent at its position that marks players
// within 35 x (its scale x + 1); a marked player takes stage light 3 while
// near and its own back after.
Task* AttachLightMarker(Task* parent);
void LoadLightMarker(Task* task);
void LightMarkerExec(Task* task);
extern uint8_t LightMarkerNear[2];
constexpr float kLightMarkerRadius = 35.0f;
constexpr int32_t kStage27MarkerLight = 3;

// The zone without the distant scene and the "_light" set.
constexpr float kStage27DarkZoneX = 2500.0f, kStage27DarkZoneZ = -2400.0f, kStage27DarkZoneRadius = 500.0f;
// Draws of the distant scene's walks and the land sets' models since cleared.
extern uint32_t Stage27DistantSceneDraws;
extern uint32_t Stage27LightSetDraws;
