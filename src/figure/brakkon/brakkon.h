// The digger family: the digger (character id 4), the bat (id 5) and, in
// versus play, one alternative for each. All four share one character record
// (`BrakkonWork`), one exec (`BrakkonTheDigger`) and one action state machine;
// each loader builds one level-1 task that lives for the whole stage.
//
// Character kinds: 4 digger, 5 bat, 15 the digger's alternative, 16 the bat's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

struct VertexDeformer;
struct VxTexlist;
struct VxMotion;

// One half of the bat's wing overlay blend: the old and the new motion with
// their frames.
struct BrakkonOverlayBlend {
    VxMotion* oldMotion;
    VxMotion* newMotion;
    float oldFrame;
    float newFrame;
};

struct BrakkonWork {
    PlayerWork player;
    uint8_t glideBumps;      // +12 per bump while gliding; 60 ends the glide
    uint8_t queuedAttack;    // the punch combo's next action, or 1 for "end"
    uint8_t stickRingIndex;  // write position in the stick ring (modulo 64)
    uint8_t stickRing[64];   // the last 64 frames' stick angle (high byte), 0 without input
    int16_t spinWindow;
    int16_t airborneFrames;  // counts while ObjectWork flag 0x100 is set
    int16_t actionTimer;
    int16_t climbGrace;
    int16_t glideBank;
    int16_t digFrames;
    int16_t turnBackTimer;
    int16_t overlayState;   // the bat: 2 blending, 3 playing; the bat's alternative: a 0-13 cycle
    int32_t overlayMotion;  // the bat's wing overlay row: 205, 207 or 209
    float digDepth;
    float overlayFrame;  // frame, or blend factor while blending
    int32_t sunglassesAngle;
    VxVector lastDig;
    VxVector previousA;  // the bat's head node, last frame
    VxVector previousB;  // the second deformed node, last frame
    VertexDeformer* deformerB;
    VertexDeformer* deformerA;
    VertexDeformer* deformerA2;
    VxTexlist* texlist;
    VxTexlist* effectTexlist;
    void* modelList;
    void* motionList;
    BrakkonOverlayBlend overlayBlend[2];  // node motions, then the shape motions of the next slot
};
KORVALE_ASSERT_LAYOUT32(offsetof(BrakkonWork, glideBumps) == 740, "BrakkonWork follows PlayerWork");
KORVALE_ASSERT_LAYOUT32(offsetof(BrakkonWork, spinWindow) == 808, "BrakkonWork counters");
KORVALE_ASSERT_LAYOUT32(offsetof(BrakkonWork, overlayMotion) == 824, "BrakkonWork overlay row");
KORVALE_ASSERT_LAYOUT32(offsetof(BrakkonWork, deformerB) == 876, "BrakkonWork deformers");
KORVALE_ASSERT_LAYOUT32(sizeof(BrakkonWork) == 936, "BrakkonWork is 936 bytes");

constexpr int8_t kBrakkonKindDigger = 4;
constexpr int8_t kBrakkonKindBat = 5;
constexpr int8_t kBrakkonKindDiggerAlt = 15;
constexpr int8_t kBrakkonKindBatAlt = 16;

constexpr int kBrakkonMotionRowCount = 217;
constexpr int16_t kBrakkonModelSlot = 142;
constexpr int16_t kVelisseModelSlot = 171;
// The alternatives' model slots (their rows use them in place of 142 and 171).
constexpr int16_t kBrakkonAltModelSlot = 483;
constexpr int16_t kVelisseAltModelSlot = 504;

extern const PlayerMotionRow* const BrakkonMotionRows;
extern const PlayerMotionRow* const VelisseMotionRows;
extern const PlayerMotionRow* const BrakkonAltMotionRows;
extern const PlayerMotionRow* const VelisseAltMotionRows;

constexpr int kBrakkonShapeCount = 5;
// The centre of the body's first collision shape, or the position without one.
inline VxVector BrakkonBodyCentre(const ObjectWork* o) {
    const CollisionRecord* r = o->collision;
    if (r != nullptr && r->shapes != nullptr && r->shapeCount > 0) return r->shapes[0].centre;
    return o->pos;
}
extern const CollisionShape BrakkonCollisionTable[kBrakkonShapeCount];

// Bit n: player n wears the sunglasses. It is the byte the rings, item boxes
// and springs read to show what only the sunglasses reveal.
extern uint8_t& SunglassesMask;

// Loaders (player 0 or 1): the digger (character id 4) and the bat (id 5).
// `LoadBrakkon` and `LoadVelisse` hand over to the alternatives in versus play
// when the player's `AltCharacterBytes` entry is set. Each returns the task, or
// null when nothing was made.
Task* LoadBrakkon(int32_t player);
Task* LoadVelisse(int32_t player);
Task* LoadBrakkonAlt(int32_t player);
Task* LoadVelisseAlt(int32_t player);

// Task callbacks.
void BrakkonTheDigger(Task* task);
void BrakkonDisplay(Task* task);
void BrakkonFree(Task* task);

// The action state machine: the common prologue; with no action cases yet
// the dispatch on the action does nothing.
void BrakkonActionStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
// Takes a request from the action-button ring and starts it: 1 taken, 0 not.
int32_t TakeBrakkonActionRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                 BrakkonWork* brakkon);
// The physics of the current action.
void RunBrakkonPhysics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);

// 1 when the position lies outside every movement area of the stage's
// death-zone list that admits the player's character, else 0 (no list: inside).
int32_t IsOutsideBrakkonAreas(const ObjectWork* object, const PlayerWork* work);
// The attack spheres of the collision table copy, every step: shapes 1-4 off,
// the body's strength by action and invincibility, then the spheres the
// requested motion (glide 105, blows 109-114, spin 127) places at the body
// points the display recorded.
void PlaceBrakkonAttackShapes(PlayerWork* work, ObjectWork* object);
// Walks an outside player back along its recent path (the exec's area limit).
void LimitBrakkonToAreas(ObjectWork* object, PlayerWork* work);
// The bat's wing overlay step.
void StepBrakkonWingOverlay(PlayerWork* work, BrakkonWork* brakkon);
// The row the bat's wing overlay wants for the current motion and costume.
int32_t BrakkonWantedOverlayRow(int32_t motion, int32_t costume);

// ---- Climbing ----
// The climbing action's collide-and-move: returns the wall-contact code
// (0, 1 or 2).
int32_t CollideClimbingPlayer(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// The move over the top of a wall; moves the ObjectWork position; returns 0.
int32_t BrakkonClimbOverMove(const VxVector* velocity, PlayerWork* work, ObjectWork* object);
// Shortens the query's velocity to the nearest floor-like contact of the last
// land test: 1 when it did.
int32_t ClipClimbMoveToFloor(LandSphereQuery* query);
void ApplyClimbContact(ObjectWork* object, LandSphereQuery* query, const VxVector* bodyOffset, PlayerWork* work);

// ---- Action cases ----
// The case of the current action (step 12 of the machine): 1 when the action
// has a case here.
int32_t RunBrakkonActionCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
// Requests objects leave in the next-action byte (flag 0x1000): 1 when taken.
int32_t ApplyBrakkonObjectRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                  BrakkonWork* brakkon);
int32_t ApplyBrakkonCarryRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                 BrakkonWork* brakkon);
// The family's entry into action 6 (from a fall: motion 68; from the glide:
// 108; else the jump speed and motion 65).
void EnterBrakkonJumpState(ObjectWork* object, PlayerWork* work);
// The jump button: 1 when it acted.
int32_t CheckBrakkonJump(ObjectWork* object, PlayerWork* work);
// Water deeper than 7 under the first ground probe.
int32_t IsBrakkonDeepWater(const ObjectWork* object, const PlayerWork* work);
// Deep water below: action 79 (1), else 0.
int32_t CheckBrakkonDive(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
// Stage 33: a hit with the other player knocks this one back (1).
int32_t CheckBrakkonStageBump(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
// The physics step of the bar hang (actions 36, 37) after the path move.
void StepBrakkonBarHang(ObjectWork* object, PlayerWork* work);
int32_t FinishBrakkonLift(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
int32_t FinishBrakkonHeavyLift(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
int32_t ReleaseBrakkonCarriedObject(ObjectWork* object, PlayerWork* work);
int32_t PlaceBrakkonCarriedObject(ObjectWork* object, PlayerWork* work);

// ---- Water ----
// Queues request 86 (the bat standing on a kind-25 object) or 87 (a swimmer
// touching a kind-5 partner).
void CheckBrakkonRideRequest(ObjectWork* object, PlayerWork* work);
// Request 87: floating on an object in water.
void StartBrakkonFloat(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// The water lift of actions 79 and 80 as the velocity work's push vector.
void ApplyBrakkonBuoyancy(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity);
int32_t RunBrakkonWaterCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
int32_t RunBrakkonWaterPhysics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);

// ---- Glide ----
// The glide start of actions 6, 10 and 78: action 59, motion 105.
void StartBrakkonGlideAction(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
void StartBrakkonGlide(PlayerWork* work, BrakkonWork* brakkon);
void RunBrakkonGlideCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
void RunBrakkonGlidePhysics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
// 0 free, 1 bumped, 2 wall contact, 3 water.
int32_t ProbeBrakkonGlideFront(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                               BrakkonWork* brakkon);
void BounceBrakkonGlide(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon, const VxVector& normal);

// ---- Wall climbing ----
// The body's angles on a wall whose up is `up`: its forward points up the wall.
VxAngle3 BrakkonClimbAngles(const VxVector& up);
// The front probe's sphere (half the body height ahead of the body centre)
// with the land polygons it may touch gathered.
void PrepareBrakkonFrontProbe(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// 0 free, 1 blocked, 2 wall, 3 water.
int32_t ProbeBrakkonJumpFront(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void StartBrakkonClimb(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
int32_t CheckBrakkonWallStillThere(PlayerWork* work, ObjectWork* object);
void SetBrakkonClimbMotion(PlayerWork* work, ObjectWork* object);
int32_t JumpBrakkonOffWall(ObjectWork* object, PlayerWork* work);
void RunBrakkonClimbCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
void RunBrakkonClimbPhysics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);

// ---- Attacks and the drill dive ----
// Every step: the stick ring and the spin window, then in actions 0, 1, 12,
// 17 and 64 request 77 (window open), 71 or, above the jog speed, 74.
void QueueBrakkonAttackRequest(BrakkonWork* brakkon, ObjectWork* object);
// In mid-air in actions 6 and 59, outside deep water: request 78.
void QueueBrakkonDrillRequest(ObjectWork* object, PlayerWork* work);
void StartBrakkonPunch(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
void StartBrakkonDashPunch(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
void StartBrakkonSpinAttack(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
void StartBrakkonDrillDive(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
// The combo's queue and advance: 1 when it changed the action.
int32_t StepBrakkonCombo(ObjectWork* object, BrakkonWork* brakkon, PlayerWork* work);
void EndBrakkonAttack(PlayerWork* work, ObjectWork* object, BrakkonWork* brakkon);
// The cases (1 when the action is one of 71-78) and the physics of 71-78.
int32_t RunBrakkonAttackCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
void RunBrakkonAttackPhysics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
// ---- Digging ----
// Stage hooks (null when the stage installs none): a dust particle of a dig
// (position, direction, scale 1.0); the notice of finds 2-9 (player, find
// code); the marker of find 6 (position); the empty find 1 (position, 3.0);
// the hit effect of the stage-33 bump (x, y, z, 11.0, 4, 8.0).
extern void (*BrakkonDigDustHook)(const VxVector* position, const VxVector* direction, float scale);
extern void (*BrakkonFindNoticeHook)(int32_t player, int32_t code);
extern void (*BrakkonFindMarkerHook)(const VxVector* position);
extern void (*BrakkonEmptyFindHook)(const VxVector* position, float size);
extern void (*BrakkonHitEffectHook)(float x, float y, float z, float size, int32_t count, float spread);
// The find chances by find number (entry 0 unused): one player, versus, the
// second mission.
extern const float BrakkonDigFindTables[3][10];
// The table of the current game mode and mission.
const float* BrakkonDigFindTable();
// The find for a roll r in [0, 1): walked from find 9 down; a find with no
// chance is never picked; 0 when r passes them all.
int32_t PickBrakkonDigFind(const float* table, float r);
// What a find gives: rings, barriers, the speed-up, a life, voices and hooks.
void GiveBrakkonDigFind(const ObjectWork* object, const PlayerWork* work, int32_t find);
// The find at the bottom of a dig (nothing on stages 8, 63 and 90 or under an
// undiggable partner; find 0 within 10 of the last dig).
void RollBrakkonDigFind(ObjectWork* object, PlayerWork* work, BrakkonWork* brakkon);
// -1 no surface under the player, 0 not diggable, 1 diggable.
int32_t CanBrakkonDigHere(const ObjectWork* object, const PlayerWork* work);
// The prologue's dig offer in actions 0, 1, 69 (not above forward speed 2.0)
// and 78 (the drill dive, at any speed): request 61, 64, 65 or 68.
void QueueBrakkonDigRequest(PlayerWork* work, ObjectWork* object);
void StartBrakkonFloorDig(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object, BrakkonWork* brakkon);
void StartBrakkonWallDig(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object, BrakkonWork* brakkon);
void RefuseBrakkonFloorDig(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object, BrakkonWork* brakkon);
void RefuseBrakkonWallDig(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object, BrakkonWork* brakkon);
// The dispatch of a taken dig request (61, 64, 65, 68): 1 when it was one.
// The drill dive lands into a dig through it: a queued 61 is taken in action
// 78 without the button and starts the floor dig with the dive's motion.
int32_t StartBrakkonDigRequest(int32_t request, PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object,
                               BrakkonWork* brakkon);
// The cases of actions 61-68: 1 when the action has one (63 and 67 have none).
int32_t RunBrakkonDigCase(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, BrakkonWork* brakkon);
