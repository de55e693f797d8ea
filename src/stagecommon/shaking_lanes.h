// The shaking lanes of the night and city roads (stages 14 and 17): road slabs
// ("SLANE", and stage 17's "SLANE2" with a fixed lean) that start to shake
// when a player runs into their trigger ("SCOL"), then crack and fall away,
// lean over, rock from side to side, or only shake with their neighbours.
//
// A trigger notices a player inside its sphere (radius scale X + 10), runs a
// shake clock while any of its lanes asks for shaking, shakes camera 0 and the
// player's pad and plays a rumble. The triggers of a stage share one table of
// task pointers (ShakeTriggerTable: 16 entries on stage 14, 18 on stage 17),
// made zeroed at the first trigger's load and freed when a trigger's removal
// leaves every entry empty. A lane follows the trigger of its index (angle X),
// its behaviour type in angle Z (SLANE2: angle X bits 12-15), its fall
// distance signed in scale Y (above 0 it stays where it lands; 0 or less it
// fades out after landing and never returns). A lane that fell keeps the fact
// in its placement slot's saved byte and reloads at the bottom.
//
// Both stages' copies run this one code through a table of the stage
// differences (ShakeLaneRules). The stage module hands its look-ups and its
// rules over at its init and takes them back at its free:
//
//     ShakeLaneStage(Stg14ShakeLaneLooks());   // init (src/stg13/stg14_lanes.h)
//     ShakeLaneStageEnd(Stg14ShakeLaneLooks());  // free: clears them if unchanged
//
// and its object list runs the loaders ObjectShakeTrigger ("SCOL"),
// ObjectShakeLane ("SLANE") and, on stage 17, ObjectShakeLane2 ("SLANE2").
// Stage 14's "SCOL" row has flags 0 and the default range; stage 17's flag 2
// (always spawned, never unloaded by range). Without a stage set up the
// objects follow stage 14's rules and draw plain boxes; a missing model or
// template leaves that piece out (the slab is then not solid), said once.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/stagecommon/stage_helpers.h"

struct VxChunkModel;
struct VxMeshModel;
struct VxTexlist;
struct CollisionShape;

// The stage data of a lane.
enum class ShakeLaneItem : uint8_t {
    // The lane template: a node over a land collision model (the pose used for
    // collision and riding); stage 17's rocking slabs (type 3) have their own.
    Template,
    RockingTemplate,
    // The intact and the cracked slab: a mesh model, its chunk-model twin for
    // the fading draw, and the texture list.
    IntactModel,
    IntactChunk,
    IntactTexlist,
    CrackedModel,
    CrackedChunk,
    CrackedTexlist,
    // The crack points: a node whose children, in sibling order, are where
    // the dust puffs of a cracking slab rise.
    CrackTree,
    Count,
};
constexpr int kShakeLaneItemCount = int(ShakeLaneItem::Count);

// What differs between the two stages' copies.
struct ShakeLaneRules {
    int32_t stage;            // 14 or 17
    int32_t triggerEntries;   // entries of the trigger table
    int32_t indexModulo;      // 0: index = angle X & 15; else (angle X & 255) mod this
    bool recordsPlayer;       // the trigger records player + 1 (else always 1)
    int32_t rumbleEffect;     // the trigger's rumble
    bool rotatingRumbleKeys;  // five owner keys in turn (else no owner)
    bool laneFreezeCheck;     // the lanes hold while ObjectFreezeFlag is set
    int32_t landedSound;      // a slab that stays, landing
    int32_t fadedSound;       // a slab that fades, landing
    int32_t creakEffect;      // timed effect of a leaning SLANE (-1: none)
    bool nearFlag;            // the lane keeps ObjectWork flag 0x100
    bool rockingTemplate;     // type 3 takes the rocking template
};
extern const ShakeLaneRules kShakeLaneRules14;
extern const ShakeLaneRules kShakeLaneRules17;

// The stage module's look-ups, each checked on its side (null: a miss; a null
// function finds nothing), and its rules.
struct ShakeLaneLooks {
    const ShakeLaneRules* rules;
    const VxObject* (*node)(ShakeLaneItem item);  // the templates, the crack tree
    VxMeshModel* (*mesh)(ShakeLaneItem item);
    VxChunkModel* (*chunk)(ShakeLaneItem item);
    VxTexlist* (*texlist)(ShakeLaneItem item);
};
// The running stage's look-ups (null: none) and their set-up: ShakeLaneStage
// also restarts stage 17's rumble key counter; ShakeLaneStageEnd clears the
// look-ups when they are still `looks`.
extern const ShakeLaneLooks* ShakeLaneStageLooks;
void ShakeLaneStage(const ShakeLaneLooks* looks);
void ShakeLaneStageEnd(const ShakeLaneLooks* looks);

// The stage's trigger table (null while no trigger is loaded) and its entries.
extern Task** ShakeTriggerTable;
extern int32_t ShakeTriggerTableEntries;

// A lane's own record (velocity-work slot, zeroed): 80 bytes in the 32-bit
// flavour, the 56-byte node, fall speed, tilt angle, fade, shake offset, tilt
// speed and tilt.
struct ShakeLaneWork {
    LandObjectNode node;  // the template's copy: the pose for collision and riding
    float fallSpeed;      // units per frame, negative downward
    int32_t tiltAngle;    // 65,536 per turn
    float fade;           // 1.0 opaque, 0 gone
    float shakeOffset;    // the current shake height
    float tiltSpeed;      // degrees per frame
    float tilt;           // degrees
};
KORVALE_ASSERT_LAYOUT32(sizeof(ShakeLaneWork) == 56 + 6 * 4, "ShakeLaneWork is 80 bytes");
// The lane's two carry records (player 0 and 1) in its aux work.
KORVALE_ASSERT_LAYOUT32(sizeof(LandCarryRecord) == 28, "a carry record is 28 bytes");

// Lane states (ObjectWork action byte).
enum : uint8_t {
    kShakeLaneWaiting = 0,
    kShakeLaneCracking = 1,
    kShakeLaneFalling = 2,
    kShakeLaneLeant = 3,
    kShakeLaneFading = 4,
    kShakeLaneLanded = 5,
    kShakeLaneLeaning = 6,
    kShakeLaneRocking = 7,
};
// The lane task's second spare word: bit 0 the cracked bit (type 3: the
// settling bit), bit 1 type 3's direction bit.
constexpr uintptr_t kShakeLaneCrackedBit = 1, kShakeLaneDirectionBit = 2;
// Bit 8 of the lane's angle X turns the lean of types 2 and 3 the other way.
constexpr int32_t kShakeLaneReverseBit = 0x100;

// The constants both stages share.
constexpr int32_t kShakeTimerFrames = 60;  // the trigger's shake time
constexpr int32_t kShakeLaneTimerFrames = 30;
constexpr int32_t kShakeFallClock = 120;  // a cracking slab falls
constexpr int32_t kShakeCrackClock = 70;  // its cracked bit is set
constexpr int32_t kShakeLeantClock = 150;
constexpr float kShakeRumbleChance = 0.08f;
constexpr float kShakeLaneFadeStep = 1.0f / 70.0f;
constexpr float kShakeLeanLimit = 15.0f, kShakeRockLimit = 30.0f;
constexpr uint32_t kShakeLaneEntryBits = 0x08000001u;
constexpr float kShakeLaneEntryMargin = 15.0f, kShakeLaneNearMargin = 50.0f;
constexpr uint16_t kShakeLaneNearFlag = 0x100;
constexpr int32_t kShakeRumbleKeys = 5;
// The shake tables (SumFourSines rows): camera X, Y, Z and the lane height.
extern const SineRow kShakeCameraX[4];
extern const SineRow kShakeCameraY[4];
extern const SineRow kShakeCameraZ[4];
extern const SineRow kShakeLaneHeight[4];
// The lane's two cube shapes (class 4): shape 0 15 below the slab with
// strength bits 0xe2, shape 1 13 below; both disabled but while it falls.
extern const CollisionShape kShakeLaneShapes[2];

// The loaders (the object lists' rows, task level 2).
void ObjectShakeTrigger(Task* task);  // "SCOL"
void ObjectShakeLane(Task* task);     // "SLANE"
void ObjectShakeLane2(Task* task);    // "SLANE2" (stage 17)

void ShakeTriggerExec(Task* task);
void ShakeTriggerDestructor(Task* task);
void ShakeLaneExec(Task* task);
void ShakeLaneDisplay(Task* task);
void ShakeLaneSortedDisplay(Task* task);
void ShakeLaneDestructor(Task* task);

// The lane's record (null without one), the trigger task at an index (null
// without a table or a trigger there) and the trigger index a lane or trigger
// placement names under the rules.
ShakeLaneWork* ShakeLaneWorkOf(const Task* task);
Task* ShakeTriggerAt(int32_t index);
int32_t ShakeTriggerIndex(int32_t angleX, const ShakeLaneRules& rules);
// The trigger's shake request (its task's second spare word).
inline bool ShakeRequested(const Task* trigger) { return trigger->spare[1] != 0; }
