// Common-object services other modules call: the icon-row display task, where
// the key lives, stage messages, stage lights and fog, and the stage hook
// table (the kernel's, src/kernel/stage_hooks.h, seen from here too).
// The objects themselves are not here yet; what exists keeps the tables and
// flags and the least behaviour the callers rely on.
#pragma once
#include <cstdint>

#include "src/object/ef_fog.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxVector;
struct VxAngle3;
struct ParticleNode;

// Eleven function slots of the common objects, beside the stage hooks
// (src/kernel/stage_hooks.h). Like them, the slots take different arguments and
// callers convert a slot to its type:
//   0 the ring-loss hook, called with the player number when a player is hit
//     (RingLossHookFn; default ScatterPlayerRings), 1 the sparkle spawner
//     (SparkleHookFn; default SpawnTwinkle), 2 the item panel (ItemPanelHookFn;
//     default ShowItemPanel), 3 the hunt piece's load function (ObjectGemstone),
//     4 the hunt's piece-found hook (player, look index; default
//     StartGemstoneGetSign), 5 the item-box blast (ItemBoxBlastHookFn; default
//     AddItemBoxBomb), 7 the water ripple (WaterRippleHookFn; default
//     StartWaterRipple), 9 the water-surface splash (WaterSurfaceHookFn; default
//     StartWaterSurfaceEffect); 6 the skull thrower (SkullSpawnHookFn; default
//     SpawnSkull); 8 the flash where a digger's thunder bolt lands (FlashHookFn;
//     the stages that want it put CreateFlashKindEx there); the others unused
//     so far.
// Stages that use the common objects fill the slots from the defaults when
// empty (`FillCommonObjectHooks`) and, when freed, clear the slots that still
// hold the defaults (`ReleaseCommonObjectHooks`).
using CommonObjectHook = void (*)();
using RingLossHookFn = void (*)(int32_t player);
using SparkleHookFn = ParticleNode* (*)(const VxVector* position, const VxVector* velocity, float size);
constexpr int kCommonObjectHookCount = 11;
constexpr int kHookRingLoss = 0;
constexpr int kHookSparkle = 1;
constexpr int kHookItemPanel = 2;
constexpr int kHookItemBoxBlast = 5;
constexpr int kHookSkull = 6;
using SkullSpawnHookFn = Task* (*)(const VxVector* point, float upSpeed);
using ItemPanelHookFn = void (*)(int32_t player, int32_t kind);
struct BombBlast;
using ItemBoxBlastHookFn = BombBlast* (*)(const VxVector* position);
constexpr int kHookWaterRipple = 7;
constexpr int kHookWaterSurface = 9;
constexpr int kHookFlash = 8;
struct ObjectWork;
using FlashHookFn = ObjectWork* (*)(float x, float y, float z, float size, int32_t sparksPerFrame, float depthOffset);
using WaterRippleHookFn = void (*)(const VxVector* position, const VxVector* growth, float startScale);
using WaterSurfaceHookFn = void (*)(const VxVector* position, const VxAngle3* angles, float size, float strength);
extern CommonObjectHook CommonObjectHooks[kCommonObjectHookCount];
// The defaults the stages install; the ring and sparkle code fill them.
extern CommonObjectHook CommonObjectHookDefaults[kCommonObjectHookCount];
void FillCommonObjectHooks();
void ReleaseCommonObjectHooks();

// The water height at a point, for stages with a water surface: the stage's
// water manager fills the slot while it runs and clears it when it goes
// (null elsewhere). Heights of -100000.0 or less mean no water covers the
// point; air bubbles and floating things take the height as their ceiling.
using WaterHeightHookFn = float (*)(const VxVector* point);
extern WaterHeightHookFn WaterHeightHook;

// The icon rows: the animals and drives collected, shown at the bottom of the
// screen, one row per side (row 0 for players of character kinds 0, 2, 4, 6
// and 8, row 1 for the others, row 2 for a player that does not exist, which
// is never updated). A row holds ten icons, oldest first; an eleventh pushes
// the oldest out, and the ten pushed out last fall away (the most recent is
// dropped entry 9). Icon kinds 0-20 are the animal kinds, 21-24 the drive
// colours.
constexpr int32_t kExtraRowIcons = 10;
constexpr int32_t kExtraIconKinds = 25;
struct ExtraIconEntry {
    uint32_t kind;
    int32_t timer;  // icons: 30 when new; dropped entries: 60 while falling
};
struct ExtraIconRow {
    ExtraIconEntry dropped[kExtraRowIcons];
    ExtraIconEntry icons[kExtraRowIcons];
    int32_t count;     // icons in the row, 0-10
    float slide;       // 0 hidden, 1 fully in; negative while sliding out
    float slideSpeed;  // while sliding out
    float shift;       // in icon steps, after an icon was pushed out
    int32_t hold;      // frames an idle row waits before it slides out
};
static_assert(sizeof(ExtraIconRow) == 180, "ExtraIconRow is 45 words");
extern ExtraIconRow ExtraIconRows[3];
// The row of a player (by its character kind; 2 when it does not exist).
int32_t ExtraIconRowOf(int32_t player);
// Appends an icon to the player's row (sound 0x800F below kind 21, else 0x8011).
void AddExtraIcon(uint32_t kind, int32_t player);
// The panel archive of the icons: icon kind k shows the texture of global
// number 140590 + ExtraIconTextureNumbers[k].
inline constexpr const char* kExtraIconPack = "AL_PANEL";
constexpr int32_t kExtraIconTextureBase = 140590;
extern const uint8_t ExtraIconTextureNumbers[kExtraIconKinds];
int32_t ExtraIconGlobalTexture(uint32_t kind);  // -1 outside 0-24
// Loads and releases the panel archive (the icon task does both).
bool LoadExtraIconTextures();
void ReleaseExtraIconTextures();

// The icon-row task "Extra_Exec" (level 1, 52-byte work record in its user
// slot, destructor `Extra_Destructor`), made at session preparation: it moves
// rows 0 and 1 each frame and draws player 1's row (`DisplayExtraRows`).
constexpr uint32_t kExtraWorkSize = 52;
void Extra_Exec(Task* task);
void Extra_Destructor(Task* task);
void DisplayExtraRows(Task* task);
extern Task* ExtraDisplayTask;
// Empties rows 0 and 1 (count, slide and shift) at game start and when a save
// slot is loaded.
void ResetExtraDisplay();
extern int32_t ExtraDisplayResets;

// The stage's key and its flight (PomuKeyTask): src/object/o_key.h.

// Stage message tables: src/object/stage_messages.h.

// Stage lights and object lights: src/object/stage_lights.h.

// Stage fog: src/object/ef_fog.h.

// The hint search box's model tree. Its chunk models are not built yet: the
// tree is one node without a model (drawing it draws nothing).
extern VxObject SearchBoxObjectTree;

// A destructor for tasks whose velocity-, aux- and user-work slots hold plain
// values (a counter, floats) in place of record pointers: the three slots are
// set to none so that `FreeTask` frees nothing there.
void ClearTaskWorkSlots(Task* task);
