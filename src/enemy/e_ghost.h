// E GHOST, the see-through ghost whose soft body wobbles (three vertex
// deformers on copies of its chained body parts). Seven variants chosen by
// the placement: 0 circler, 1 ambusher (unseen until it strikes), 2 pursuer
// (chases, gives up after 600 frames, fades and comes back home), 3 grabber
// (clings to a player it touches), 4 large ghost (shrinks over three hits at
// least 60 frames apart), 5 guard, 6 trap (frightens the player who hits
// it). A frightened player drops into the fright action and calls out.
//
// Its load function is also the exec of the ghost boss's companion: a child
// task (scale X 6.0, the trap) with no range test and no placement slot.
//
// Placement: scale X the variant (cut toward zero; outside 0 to 6 gives 0);
// scale Y the sight ((scale Y + 50) squared); scale Z the leash and circle
// radius (scale Z + 100); y angle the heading, its low byte the group id for
// variants 2 and 4.
//
// ObjectWork use: `nextAction` the variant, `character` the grabbed player,
// `spare` the timer word; flags 0x2000 detected, 0x1000 return home. Scale X
// and Y are reset to 1.0 (scale Y then stretches the drawing), scale Z kept.
// EnemyWork use: `velocity` x forward speed, y vertical speed, z side speed
// (the ghost's own frame); `acceleration` x forward acceleration, z side
// step; `float3` the visibility (0 shown, down to -1 gone); `timer` the large
// ghost's invulnerability or the circling countdown; `work1` the orbit angle,
// `work4` the angular speed, `turnStep` also the target angular speed while
// circling; `work5`, `work6` the blink counters; `motion.frame` and
// `motion.requested` the motion frame and number (stepped here, no table).
// The user-work slot holds the `GhostWork`.
//
// Debug output for the demo test (one line per event):
//   "E GHOST: frighten" when a ghost frightens a player (or lunges at none);
//   "E GHOST: hit N" when the large ghost takes its hit N (1 to 3);
//   "E GHOST: destroyed" when a ghost is defeated;
//   "E PATHGHOST: triggered" when a player reaches a path ghost's trigger point;
//   "E PATHGHOST: destroyed" when a path ghost is defeated.
// (Note from the sample demo's helper: the scientist takes request 33 as his
// action 53 with the request's argument as its motion and stands again only
// when that motion ends; with argument 0, his looping stand, he stays
// frightened to the end of the sample demo.)
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VertexDeformer;
struct VxChunkModel;
struct VxMotion;
struct VxObject;
struct VxShapeMotion;
struct VxTexlist;

// ObjectWork actions.
constexpr uint8_t kGhostSetUp = 0;
constexpr uint8_t kGhostDrift = 1;
constexpr uint8_t kGhostChase = 2;
constexpr uint8_t kGhostCircle = 3;
constexpr uint8_t kGhostAmbush = 4;
constexpr uint8_t kGhostRetreat = 5;
constexpr uint8_t kGhostWait = 6;
constexpr uint8_t kGhostHunt = 7;
constexpr uint8_t kGhostHold = 8;
constexpr uint8_t kGhostReturn = 9;
constexpr uint8_t kGhostGuard = 10;
constexpr uint8_t kGhostLarge = 11;
constexpr uint8_t kGhostLargeHurt = 12;
constexpr uint8_t kGhostLargeChase = 13;
constexpr uint8_t kGhostTrap = 14;
constexpr uint8_t kGhostGone = 15;
constexpr uint8_t kGhostFadeOut = 16;
constexpr uint8_t kGhostFreed = 17;

constexpr uint16_t kGhostReturnHome = 0x1000;
constexpr uint16_t kGhostDetected = 0x2000;

// Motions (`motion.requested`).
constexpr int8_t kGhostMotionIdle = 0;
constexpr int8_t kGhostMotionDrift = 1;
constexpr int8_t kGhostMotionChase = 2;
constexpr int8_t kGhostMotionScare = 3;  // own model, held at its end
constexpr int8_t kGhostMotionGrab = 4;   // shape motion, then motion 5
constexpr int8_t kGhostMotionCling = 5;  // own model, looping
constexpr int8_t kGhostMotionLetGo = 6;  // motion 4 played backwards

// One body part: the deformed copy of its node, and the motion number.
struct GhostPart {
    VxObject* node;
    int32_t motion;
};
// The ghost's body: three parts (part 0's child is part 1, part 1's sibling
// part 2; one part for the large ghost's first stage) and their deformers.
struct GhostWork {
    GhostPart parts[3];
    VertexDeformer* deformers[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(GhostWork) == 36, "GhostWork is three part records and three deformers");

// The body lists.
enum GhostBodyList : int32_t {
    kGhostList1 = 0,       // the circler: three parts
    kGhostList2 = 1,       // the ambusher and the large ghost's second stage
    kGhostListCommon = 2,  // the others and the path ghost
    kGhostList4 = 3,       // the large ghost: one part
};

// Load function and exec of the row "E GHOST" (and the boss's companion).
void EnemyGhostExec(Task* task);
// The third display pass.
void DisplayEnemyGhost(Task* task);
// Destructor: the held object, the group count, the owner's sounds, the
// deformers.
void ReleaseEnemyGhost(Task* task);

// The variant of a placement's scale X.
int32_t GhostVariantOfScale(float scaleX);
// The user-work slot's GhostWork (null before the set-up).
GhostWork* GhostWorkOf(Task* task);

// ---- Bodies (built in code, shared with E PATHGHOST) ----

// The root node of a body list (its parts chained as in the GhostWork).
VxObject* GhostBodyListRoot(int32_t list);
// The number of parts of a list: 3, or 1 for list 4.
int32_t GhostBodyListParts(int32_t list);
// Frees the work's deformers (and forgets its parts), then makes one per part
// of the list with the kind, factor, phase step and wave, the copies chained
// as the list. 1 when every deformer was made; on 0 the missing ones stay
// null (stepping skips them).
int32_t BuildGhostBody(GhostWork* work, int32_t list, uint8_t kind, float factor, int32_t phaseStep, int32_t wave);
// Frees the deformers and clears the pointers.
void FreeGhostBody(GhostWork* work);
// The root of the deformed tree (part 0's copy), or null.
VxObject* GhostDeformedRoot(const GhostWork* work);

// The motions and models: motion 2 (the chase, on the body tree), the scare
// and cling models with motions 3 and 5, the grab model with shape motion 4.
const VxMotion* GhostMotion(int32_t motion);
VxObject* GhostMotionModel(int32_t motion);
const VxShapeMotion* GhostGrabShapeMotion();
// Frames of a motion (0 to 6); 0 for others.
int32_t GhostMotionFrames(int32_t motion);

// The colours (red, green, blue, alpha) of the lists, as built: list 1,
// list 2, the common list, list 4; the scare, cling and grab models after.
// The alpha below 255 lets what lies behind show through.
extern const uint8_t kGhostColours[7][4];

// ---- Textures ----

// One "ManTex" holder keeps the three lists (E_GHOSTEX, E_GHOSTEX2,
// E_GHOSTEX3: each archive holds one texture, "ghost01", "ghost02",
// "ghost03"); its destructor releases all three.
struct GhostTextureHolder {
    Task* task;
    VxTexlist* lists[3];
};
extern GhostTextureHolder GhostTextures;
void LoadGhostTextures();
void ReleaseEnemyGhostTextures(Task* task);

// ---- Drawing shared with E PATHGHOST ----

// Runs the draw with the ghost's draw words: while the visibility is
// negative the colour offset (visibility, 0, 0, 0) is added, fading the
// body out; the words and the offset are put back after.
void DrawGhostFaded(float visibility, void (*draw)(void* context), void* context);

// ---- Outside calls ----

// The sounds, pads, voices, player requests, score, puffs and balls the
// ghosts reach, gathered so that tests can record them in their order.
struct GhostOutsideCalls {
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    uint8_t (*soundTimedAt)(uint32_t owner, const VxVector* position, int32_t effect, int32_t priority,
                            int32_t volumeOffset, int32_t frames);
    void (*vibrateDecay)(int32_t player, int32_t strength, int32_t value, int32_t total);
    int32_t (*voice)(int32_t priorityClass, int32_t voice);
    void (*requestAction)(int32_t player, uint8_t action, int32_t argument);
    void (*countDestructed)(int32_t points);
    int32_t (*spinAttack)(Task* task);
    void (*smokePuff)(const VxVector* centre, float offset, float speed, float size);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    // The player number of the task the ghost's collision last touched (as
    // that task says it), -1 without a touch.
    int32_t (*touchPlayer)(Task* task);
    void (*debugLine)(const char* text);
};
extern GhostOutsideCalls GhostCalls;
void ResetGhostCalls();
