// Stage 13's chasing truck: once a player comes within its placement's
// radius (scale Y) it is set onto the stage's truck route and drives along it
// at its cruising speed (scale X), keeping its distance to player 0, leaping
// crests, landing with a shake and a rumble, steering toward where player 0
// was, shoving him on contact, and past the route's end it spins out in a ring
// of smoke and stays as a solid wreck.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/object/o_trail.h"
#include "src/object/topdown_target.h"
#include "src/kernel/task.h"

struct PathRecord;
struct CollisionShape;
struct VxObject;
struct VxTexlist;

// The truck's states (its ObjectWork action byte).
enum : uint8_t {
    kTruckDriving = 0,
    kTruckGlowRising = 1,
    kTruckGlowFading = 2,
    kTruckCrashed = 3,
};

// The truck's record (the velocity-work slot).
struct TruckWork {
    VxVector motion;  // only y, the vertical speed relative to the route, is driven
    int32_t segment;
    float fraction;
    VxMatrix matrix;
    VxMatrix inverse;
    VxVector origin;  // route placement: origin + RotY(rotation) x (point - centre)
    int32_t rotation;
    VxVector centre;
    const PathRecord* route;
    VxAngle3 wobble[4];  // cab body, trailer body, two axle groups
    float height;        // above the route
    VxVector previous;
    uint16_t phase;  // display wobble phase
    uint16_t spareHalf;
    float glow;        // hit glow, 0..1
    VxAngle3 trailer;  // relative to the cab
    float spin;        // crash spin accumulator
    float cabOffset;   // lateral offsets from the route line (to its right)
    float trailerOffset;
    VxVector cabSway;
    VxVector trailerSway;
    VxVector cabSwayVelocity;
    VxVector trailerSwayVelocity;
    float bounceVelocity;
    float bounce;
    float rollBump;
    Trail* trails[6];
    TopDownProjectionTarget shadow;  // 64 x 64
    float lateralTarget;
    uint32_t spare[7];
};
KORVALE_ASSERT_LAYOUT32(sizeof(TruckWork) == 444, "TruckWork is 444 bytes");

// The stage's truck route (a route of 12-byte points); null: no truck. The
// stage's init takes it from the stage data (see Stg13TakeTruckData).
extern const PathRecord* TruckRoute;
// The truck's models from the stage data: its model tree, the lamps' lit and
// unlit texture lists, the texture list of the body. Without a tree the truck
// draws as a plain box (kTruckPlainBox...).
//
// The tree, drawn node by node in the truck's frame (each node at its
// position; node angles and scales are not used):
//   root          the cab's body, with the cab's sway, the bounce and wobble 0;
//   root.child    the lamps, riding on the cab's body, drawn with the lit or
//                 the unlit list;
//   its sibling   the cab's axle group: its own model and those of its
//                 children (further axles at their offsets) turned about X by
//                 the wheel spin, with wobble 2;
//   its sibling   the trailer, its position the hitch: turned by the trailer's
//                 angles relative to the cab (Y, then X, then Z); its model
//                 with the trailer's sway, the bounce and wobble 1; its first
//                 child the trailer's axle group (as the cab's, wobble 3).
// Missing nodes are left out.
struct TruckModels {
    VxObject* tree;
    VxTexlist* body;
    VxTexlist* lampsLit;
    VxTexlist* lampsUnlit;
};
extern TruckModels TruckModelData;
// The six light points of the truck's frame from the stage data (null: its
// lights are not drawn): the first four blink with the lamps, the last two are
// white. Each draws a glow facing the view and leaves a light trail.
constexpr int32_t kTruckLightCount = 6;
extern const VxVector* TruckLightPoints;
// The glow's half size at a view depth: kTruckGlowHalfSize + depth x
// kTruckGlowGrowth, so that far lamps stay visible.
constexpr float kTruckGlowHalfSize = 8.0f;
constexpr float kTruckGlowGrowth = 0.012f;
float TruckGlowHalfSize(float depth);
// The colour of light i at the blink value (0..1).
uint32_t TruckLightColour(int32_t light, float blink);
// The plain box drawn without a model: half sizes, centre along the truck's z,
// standing on the road; grey.
constexpr float kTruckPlainBoxHalfWidth = 60.0f, kTruckPlainBoxHalfHeight = 60.0f, kTruckPlainBoxHalfLength = 220.0f;
constexpr float kTruckPlainBoxCentreZ = -180.0f;
constexpr uint32_t kTruckPlainBoxColour = 0xFF909090u;
// Takes the route and the models from the stage data, checked (a route of
// kind 0 with 2 points or more); what is missing is said once in the debug
// output and left out (no route: the truck is left out).
void Stg13TakeTruckData();
// Loads the textures of the lamps' lit and unlit lists by their names (the
// stage's init, after Stg13TakeTruckData); until then the lamps draw with the
// body's list.
void Stg13LoadTruckLampTextures();
// Forgets them (the stage's free); the lamp lists' textures are released.
void Stg13ForgetTruckData();

// The truck task while one exists (the cars read it to keep clear).
extern Task* CurrentTruck;
// The truck's move of this frame.
extern VxVector CurrentTruckVelocity;

// Collision shapes of the truck: the two bump boxes of its child and the
// wreck box made at the crash.
extern const CollisionShape kTruckBumpShapes[2];
extern const CollisionShape kTruckWreckShape;

// The row's load (the task's first exec), exec, displays and destructor.
void ObjectTruck(Task* task);
void ObjectTruckExec(Task* task);
void ObjectTruckDisplay(Task* task);
void ObjectTruckDisplayLights(Task* task);
void ObjectTruckPreDisplay(Task* task);
void ObjectTruckDestroy(Task* task);

// The truck's speed (units per frame along its route) and its contact timer.
float TruckSpeed(const Task* task);
void SetTruckSpeed(Task* task, float speed);
int32_t TruckContactTimer(const Task* task);
TruckWork* TruckWorkOf(const Task* task);

// Moves the route position by the distance and places the truck there: the
// position between its front and rear axle points moved sideways by the cab's
// offset, the cab's angles, the trailer's angles (when asked) and the unit
// sideways direction (when asked). 1 when an end of the route was passed.
int32_t PlaceOnRoute(const PathRecord* route, int32_t* segment, float* fraction, float cabOffset, float trailerOffset,
                     float distance, VxVector* position, VxAngle3* cabAngles, VxAngle3* trailerAngles,
                     VxVector* lateral);
// matrix = translate(position) x RotY(heading) x RotX(pitch) x translate(0, 0, -100), and its inverse.
void UpdateTruckMatrix(Task* task);
// Whether the lamps draw with their lit list now: not crashed and the blink
// value above one half.
bool TruckLampsLit(const Task* task);
