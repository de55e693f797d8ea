// Road traffic: car managers that fill a route with cars, the cars that drive
// it (keeping their spacing, turning back or starting over at its end, pushing
// the players aside, humming near a player, hit by players or the chasing
// truck), and single cars that stand where they are placed.
//
// A manager ("CARMAN", "CARMAN_NEAR") places its route so that the route's
// centre lies at the manager, turned by its yaw; an absolute-route manager
// ("CARMANC") keeps the route where the data puts it and lets its cars stand
// while no player is within its wake radius. Single cars ("CARKAZ",
// "CARKAZ_S") do not drive.
//
// Placement values: scale x cruise speed, scale y kind index (cars) or car
// count (managers), scale z route index; a manager's angle x low byte is its
// cars' kind; an absolute-route manager's angle z (16 bits) its wake radius.
//
// The routes and the car models come from the stage data (routes of two points
// or more; a kind without a model draws as a plain box of its push box's size;
// a missing route leaves its cars out; each said once in the debug output).
// The wreck a crash leaves is in src/stagecommon/car_crash.h.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/plain_box.h"

struct CollisionShape;
struct PathRecord;
struct VxObject;
struct VxTexlist;

// ---- Car kinds ----

// Kind flags.
constexpr uint32_t kCarKindReverses = 1;    // turns back at the route's end
constexpr uint32_t kCarKindNoPush = 2;      // does not push the players
constexpr uint32_t kCarKindLarge = 4;       // a large kind
constexpr uint32_t kCarKindCommonList = 8;  // keeps the common-object collision list
constexpr uint32_t kCarKindPolice = 16;     // stage 17's police car
constexpr uint32_t kCarKindService = 32;    // stage 17's service car

struct CarKind {
    const char* name;
    float detailDistance;  // nearer than this view depth the detailed body is drawn
    VxTexlist* nearTexlist;
    VxObject* nearBody;  // its first child and that child's sibling are the axles
    VxTexlist* farTexlist;
    VxObject* farObject;
    int32_t wheelTurn;       // degrees per unit travelled
    CollisionShape* shapes;  // the car's shapes, then as many wreck shapes
    int32_t shapeCount;      // of each set
    float unread[3];
    float pushHalfWidth, pushHalfHeight, pushHalfLength;
    float frontAxle, rearAxle;
    uint32_t flags;
    VxObject* overlay;  // drawn half transparent while the view is inside the car
};
KORVALE_ASSERT_LAYOUT32(sizeof(CarKind) == 76, "CarKind is 76 bytes");

constexpr int32_t kStage13CarKinds = 30;
constexpr int32_t kStage17CarKinds = 16;
// The stage's kind table (13 or 17; any other stage gives stage 13's), its
// models taken from the stage data on first use. Null `count` is allowed.
CarKind* CarKindTable(int32_t stage, int32_t* count);
// Forgets the models taken from the stage data (the stage's free calls it).
void ForgetCarKindModels();

// ---- The car's record ----

// Origin flags (the ObjectWork byte after the action byte).
constexpr uint8_t kCarNoPush = 0x01;
constexpr uint8_t kCarManaged = 0x02;
constexpr uint8_t kCarSingle = 0x04;
constexpr uint8_t kCarAbsoluteRoute = 0x08;
constexpr uint8_t kCarRandomPlain = 0x20;
constexpr uint8_t kCarRandomPrimed = 0x40;

struct CarWork {
    float bounceVelocity;
    int32_t segment;
    float fraction;
    VxVector origin;  // the frame the route is placed in
    int32_t routeYaw;
    VxVector centre;
    const PathRecord* route;
    int32_t sway[3];
    float bounceOffset;
    VxVector previous;
    float bodyLift;
    float speed;       // negative while driving backward
    uint32_t farMask;  // bit v: out of view v or deeper than 700 in it
};
KORVALE_ASSERT_LAYOUT32(sizeof(CarWork) == 84, "CarWork is 84 bytes");
CarWork* CarWorkOf(const Task* task);
const CarKind* CarKindOf(const Task* task);

// Deeper than this the car is not drawn.
constexpr float kCarDrawDepth = 700.0f;
// Managers make at most this many cars however large the count.
constexpr int32_t kCarManagerMaxCars = 64;
constexpr int32_t kStage13Routes = 13;

// ---- Placement values ----

// A manager's car count: trunc(scale y + 0.1), 0 for a negative or not-a-number
// value, at most kCarManagerMaxCars.
int32_t CarCountFromScale(float scaleY);
// trunc(value + 0.1) taken to 0 .. n-1 (a negative value wraps from the top).
int32_t WrapPlacementIndex(float value, int32_t n);

// ---- Routes ----

// The stage's route of that index (0-12, wrapped), or null when the data lacks it.
const PathRecord* TrafficRoute(int32_t index);
// Sum of the segment lengths; a segment shorter than sqrt(0.025) counts 0.
float TrafficRouteLength(const PathRecord* route);

// The route position moved by the signed distance, and the car's pose there:
// the midpoint of the front and rear axle points, yaw atan2(dx, dz) and pitch
// atan2(-dy, horizontal length) of front minus rear, roll 0. 1 when a route end
// was passed.
int32_t PlaceCarOnRoute(float distance, CarWork* work, const CarKind* kind, VxVector* position, VxAngle3* angles);

// ---- Object loads and execs ----

void CarManagerLoad(Task* task);          // "CARMAN", "CARMAN_NEAR"
void CarManagerAbsoluteLoad(Task* task);  // "CARMANC"
void CarManagerExec(Task* task);
void CarManagerAbsoluteExec(Task* task);
void CarManagerDestructor(Task* task);
void SingleCarLoad(Task* task);  // "CARKAZ", "CARKAZ_S"
void CarLoad(Task* task);
void CarExec(Task* task);
void CarDisplay(Task* task);
void CarDestructor(Task* task);

// ---- The push box (the cars on routes and the parked cars) ----

// The car's collision shapes turned off (it cannot be touched) and its record
// registered.
void CarShapesOffRegistered(Task* task);
// The car's collision shapes turned on, and the players in its push box (half
// sizes pushHalfWidth, pushHalfHeight + 10 and pushHalfLength about its pose:
// translated, turned by y, x, z) found at the centre of their first collision
// shape (moved on by their velocity when `lookAhead`). With `push` each is
// pushed out through the nearer side or end (through a side when
// `frontSideways` and in front of the car's middle), never down. The first
// player found, or -1.
int32_t PushPlayersFromCarBox(Task* task, const CarKind* kind, bool push, bool lookAhead, bool frontSideways);
// Past its first 20 frames, a car hit or touched by `toucher` (0 or more)
// crashes when GetCarHitter names a kind (stage `stage`'s crash); else its
// record is registered.
void CrashOrRegisterCar(Task* task, int32_t toucher, int32_t stage);

// The chasing truck while it runs (the truck sets and clears it), and its
// velocity of this frame.
extern Task* CurrentTruck;
extern VxVector CurrentTruckVelocity;
// The truck's box in its own frame: |x| < 250, |y| < 45, |z| < 210.
bool IsInTruckBox(const Task* truck, const VxVector* point, VxVector* local = nullptr);

// The stage-wide freeze of the objects (a value other than 0 holds them).
extern uint8_t& ObjectFreezeFlag;  // the world's one freeze byte (src/kernel/world_freeze.h)

// Installs a route for the index in place of the stage data's (tests, and
// stages whose routes are not in the data module); an unsound route leaves
// the index without one.
void InstallTrafficRoute(int32_t index, const PathRecord* route);

// The see-through body's tint while the view is inside a car.
constexpr uint32_t kCarOverlayTint = 0x80FFFFFFu;
// A kind without a model draws the plain box (DrawCarBox, src/object/plain_box.h)
// over the car's origin.
