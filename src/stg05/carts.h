// Stage 5's ride system: carts ("GSTRAIN") shuttle along their tracks, solid
// underfoot and harmful underneath; the turntable ("TERMINAL") turns to the
// exit its switches choose, makes the carts of the other exits fade away and
// sends a cart of its own out of the chosen exit; the gates ("GSGATE") spray
// coloured powder while a cart passes.
//
// Cart placement: angle x bits 0-3 the track (0 a straight track, else loop
// track (value mod 5)), bit 4 set: the track is in world space (not carried by
// the placement); angle z's low byte the cart id (cut to 5 bits); scale x the
// cruising speed - 2 (its sign the direction); scale y the treasure piece id
// + 1 (0 none); scale z the straight track's length factor (segments of
// 100 x (scale z + 1) units, held to a positive minimum) or, on a loop track,
// the spark mark in percent.
//
// Cart ObjectWork: action byte the run state (kCartRunning...), second byte
// the start mode (1 or 2, from the turntable), fourth byte the spark burst
// counter, the word after the flags the track-end hold-off.
//
// Turntable placement: angles x, y and z the headings of exits 0, 1 and 2;
// scales x, y and z their track lengths (the track of exit i runs from local
// (0, 5, -80) to (0, 5, 10 s + 80) turned by its heading). Its ObjectWork:
// second byte the state (0 waiting, 1 clearing, 2 turning), fourth byte the
// current exit. Switch channels 1, 2 and 3 choose exits 0, 1 and 2.
//
// Gate placement: scale x and y the rectangle's size - 30, scale z the cart
// distance - 30 at which it sprays; angle y its facing.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct PathRecord;
struct VxTexlist;

// ---- The cart table

constexpr int kCartSlots = 10;
// The registered carts: a cart takes the first free slot when it loads (a
// cart finding the table full runs unregistered) and its destructor clears
// every slot that holds it.
extern Task* CartTable[kCartSlots];
// The first registered cart whose id (angle z's low byte) is `id`, or null.
Task* FindCartById(int32_t id);
// The registered cart nearest to `point` (by its midpoint) that is not gone,
// or null; its distance in *distance when given.
Task* FindNearestCart(const VxVector& point, float* distance = nullptr);

// ---- Records

enum : uint8_t { kCartRunning = 0, kCartVanishing = 1, kCartAppearing = 2, kCartGone = 3 };
constexpr uint16_t kCartNearFlag = 0x100;
constexpr int32_t kCartRollLimit = 3640;
constexpr uint16_t kCartHoldOff = 2;

// The cart's record (its own tagged block in the velocity-work slot).
struct CartWork {
    VxObject body;        // the body's collision node, following the midpoint, angles cleared
    int32_t heading;      // rear bogie toward front bogie
    int32_t meanHeading;  // mean of the two bogies' track headings
    int32_t roll;
    int32_t frontIndex;
    float frontFraction;
    int32_t rearIndex;
    float rearFraction;
    int32_t wobble[4];  // A, B, C, D
    float bob;
    float speed;
    VxVector midpoint;
    float speedFactor;  // the opacity, 0..1
    float radius;       // the body's collision radius (a fixed one without a model)
    int32_t frontHeading;
    int32_t rearHeading;
    VxVector motion;  // the midpoint's move of this frame
    uint8_t solid;    // the body is in the dynamic collision list
    uint8_t registered;
    uint16_t spareHalf;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CartWork) == 148, "CartWork is 148 bytes");

// The turntable's record (its own tagged block in the velocity-work slot).
struct TerminalWork {
    VxObject body;  // at the placement + (0, 2, 0), angle y the turn angle
    int32_t turn;   // a 16-bit angle kept in a word
    float radius;
    uint8_t solid;
    uint8_t spare[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(TerminalWork) == 64, "TerminalWork is 64 bytes");

CartWork* CartWorkOf(Task* task);
TerminalWork* TerminalWorkOf(Task* task);

// ---- Track stepping

// The shortest straight-track segment: a length factor of 0 or below would
// leave the stepping without end.
constexpr float kCartMinSegment = 1.0f;
// The segment length of a length factor a: 100 a, at least kCartMinSegment.
float CartSegmentLength(float factor);
// Moves a position along a straight track of segments of CartSegmentLength(a):
// the new fraction and segment index, the point (0, 0, d - c / 2 + c index) in
// the track's frame; 1 when a segment boundary was crossed.
int32_t AdvanceOnStraightTrack(VxVector* out, float* fraction, int32_t* index, float factor, float distance);
// Whether a loop track is usable: point format 0, 1 or 2, two points or more,
// the points inside the data module.
bool CartLoopTrackUsable(const PathRecord* track);
// Moves a position along a loop track (its last point joins its first),
// forward or backward by the distance: the new index and fraction, the point
// and the heading blended between the segment's and the next one's; 1 when it
// wrapped past the loop's start.
int32_t AdvanceOnLoopTrack(const PathRecord* track, int32_t* index, float* fraction, float distance, VxVector* out,
                           int32_t* heading);
// (index + fraction) / (points - 1) x 100, at most 100.
float CartTrackPercent(const PathRecord* track, int32_t index, float fraction);
// trunc(atan2(dx, dz) x 10430.38): the heading that turns +z toward `to`.
int32_t HeadingBetween(const VxVector& from, const VxVector& to);
// The dynamic-collision attribute of a body of radius r (r + 5 above 20, 10, 3).
uint32_t CartCollisionAttributes(float radius);

// The loop track n (0-4) from the stage data, or null when absent or unusable.
const PathRecord* CartLoopTrack(int32_t n);

// ---- The turntable's exits

int32_t TerminalExitAngle(const ObjectWork& terminal, int32_t exit);
// An exit's near (false) or far (true) track end in the world.
VxVector TerminalExitEnd(const ObjectWork& terminal, int32_t exit, bool far);
constexpr int32_t kTerminalTurnStep = 273;

// ---- Stage data

// The looks: the cart's model tree (the body; its first child the frame, whose
// first child is the wheel part and that one's sibling the bobbing part), the
// body's collision node and its texture list; the turntable's model (a node
// over a mesh model), its collision node and texture list. Missing models draw
// as plain boxes, missing collision nodes leave the object unsolid; each said
// once.
enum class CartData {
    CartModel,
    CartCollision,
    CartTexlist,
    TerminalModel,
    TerminalCollision,
    TerminalTexlist,
    LoopTrack
};
// The stage-data name (index: the loop track 0-4).
const char* CartDataName(CartData data, int32_t index = 0);
struct CartLook {
    VxObject* cartModel;
    VxObject* cartCollision;
    VxTexlist* cartTexlist;
    VxObject* terminalModel;
    VxObject* terminalCollision;
    VxTexlist* terminalTexlist;
};
// The looks from the stage data, taken at each cart's and turntable's load.
CartLook CartLookNow();
// The body's radius without a collision model, and the plain box drawn then.
constexpr float kCartPlainRadius = 20.0f;
constexpr uint32_t kCartPlainColour = 0xFF806040u;
constexpr uint32_t kTerminalPlainColour = 0xFF707070u;

// Effects of the stage's table.
constexpr int32_t kCartRollEffect = 0x0000;
constexpr int32_t kCartRunEffect = 0x0001;
constexpr int32_t kCartSparkEffect = 0x0002;
constexpr int32_t kTerminalTurnEffect = 0x0003;
constexpr int32_t kTerminalDispatchEffect = 0x0004;

// The powder's colour and the gate's three colours (ARGB).
constexpr uint32_t kCartPowderColour = 0xFFC090FFu;
constexpr uint32_t kGateColours[3] = {0x908050FFu, 0x90FF5080u, 0x90FFFFFFu};

// ---- Tasks

void CartLoad(Task* task);
void CartExec(Task* task);
void CartDisplay(Task* task);
void CartDestructor(Task* task);
// The exec of the cart's collision children: registers while the cart is not gone.
void CartChildExec(Task* task);

void TerminalLoad(Task* task);
void TerminalExec(Task* task);
void TerminalDisplay(Task* task);
void TerminalDestructor(Task* task);

void GateLoad(Task* task);
void GateSparkleExec(Task* task);
