// Execs several stages' objects share (lamps, sirens, road props, the board,
// turntable riders, butterflies, the engine-sound child, the two-player start
// music), the effect spawners (crash pieces, papers, lift dust) and the shared
// draws (a tinted scaled chunk model, the shared sea).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;
struct VxTexlist;
struct CollisionShape;

// ---- Shared object execs ----

// A flickering lamp: brightness (scale Z) steps 0.25 toward 1 while lit
// (action 0) and toward 0 while dark (action 1); the 16-bit counter counts
// down and, once at 0, flips the phase: dark for 1 or 2 frames, lit for 1 to
// 100 frames (random).
void FlickerExec(Task* task);
// A turning alarm lamp: the 16-bit counter (its turn angle) grows by 0x460
// and wraps; the collision is registered.
void SirenExec(Task* task);

// One entry of a table-driven model object (40 bytes): the record of every
// kind that picks one of a small table of models by its scale x.
struct ModelObjectEntry;
using ModelObjectCallback = void (*)(Task* task, ObjectWork* object, const ModelObjectEntry* entry);
// ModelObjectEntry::flags.
constexpr uint32_t kModelObjectPresent = 0x1;
constexpr uint32_t kModelObjectDoubleShapes = 0x8;  // a second, disabled set of the same size follows
constexpr uint32_t kModelObjectFogOff = 0x10;
constexpr uint32_t kModelObjectNotDrawn = 0x8000;
struct ModelObjectEntry {
    uint32_t flags;
    VxTexlist* texlist;
    VxObject* tree;          // the node whose model is drawn
    CollisionShape* shapes;  // null: no collision
    uint32_t shapeCount;
    TaskCallback display;     // null: nothing is drawn
    ModelObjectCallback hit;  // the exec callback; null: the collision is registered
    void* breakRecord;        // the kind's own three words
    uint32_t breakCount;
    uint32_t spare;
};
struct ModelObjectTable {
    ModelObjectEntry* rows;
    uint32_t count;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ModelObjectEntry) == 40, "ModelObjectEntry is 40 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(ModelObjectTable) == 8, "ModelObjectTable is 8 bytes");
// The entry of the task's table (velocity-work slot) chosen by the truncated
// scale X, or null when the table lacks that entry.
const ModelObjectEntry* ModelObjectEntryOf(const Task* task);
// The exec of model objects: range check (as CheckRangeOutExec), then the
// entry's callback, or the collision registration when it has none (also when
// the scale X names no entry of the table).
void ModelObjectExec(Task* task);
// The same without the range check (model objects created as children).
void ModelObjectExecNoRange(Task* task);
// The set-up of a model object whose table already sits in the task's
// velocity-work slot: ModelObjectExec and ModelObjectDestroy installed; scale
// x clamped to the table (0 .. count - 1, a scale that is no number to 0) and
// written back; the entry's shapes made the collision (class 4; with flag 0x8
// twice the count, the second half disabled); the entry's display; the
// next-action byte from the placement slot's saved byte. A task without an
// object record or with an empty table is left as it is; gives the entry.
const ModelObjectEntry* SetupModelObject(Task* task);
// The destructor of model objects: the velocity-, aux- and user-work slots
// cleared (the table is static, not freed) and the next-action byte saved in
// the placement slot.
void ModelObjectDestroy(Task* task);
// The draw of a model object begun: the matrix pushed, then the placement
// matrix (the task's second spare word) applied, or without one the object's
// translation and turn about Y, and the entry's texture list set; gives the
// entry. False, with nothing pushed, without an entry, an object record, a
// current matrix or room on the matrix stack.
bool BeginModelObjectDraw(Task* task, const ModelObjectEntry** out);
// The collision registered when the object has one.
void RegisterModelObjectIfSolid(Task* task);
// The 6-frame step counter of animated model objects: the action byte counts
// 0 to 5 and, at each wrap, the 16-bit counter steps by one within 0 to 255.
void StepModelObjectCounter(ObjectWork* o);
// A float kept in a pointer-sized work slot (the slot's other bytes cleared
// when written).
float ReadSlotFloat(const void* slot);
void WriteSlotFloat(void* slot, float f);
// One frame of a swinging sign hit once: its position (0 to 1, the aux-work
// slot) moves by its speed (the user-work slot), the speed kept at 0.99 of
// itself plus 0.008 and sent back at 0.7 of itself from either end.
void SwingModelObjectStep(Task* task);
// A smoke puff (size 2 to 8) at 26 above the object in its turn, on 3 frames
// in 10 (random).
void PuffSwingSmoke(const ObjectWork* o);
// The point's distance from the eye of the current view (0 without one).
float ViewerDistanceOf(const VxVector& p);

// The board's motions while its rider rides it.
constexpr int16_t kBoardMotionFirst = 121;
constexpr int16_t kBoardMotionLast = 144;
// A board (player in the next-action byte): follows its rider while the rider
// is in a board motion, then rolls on its own until out of range.
void BoardFollowExec(Task* task);

// A turntable's rider child: the parent's pose and mirrored-draw flag, its
// land node (user-work slot) turned to the parent's turn angle (the parent
// task's second spare word).
void FollowTurntable(Task* task);

// One butterfly of a flock (a list from the flock task's user-work slot).
struct ButterflyEntry {
    int32_t kind;
    int32_t phase;
    VxVector position;
    int32_t angleX, angleY;
    float size;
    int32_t heightRate;
    int32_t pitchRate;
    int32_t yawRate;
    ButterflyEntry* next;
    ButterflyEntry** link;
    Task* owner;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ButterflyEntry) == 56, "ButterflyEntry is 56 bytes");
// One flight step of an entry, T = its phase + the stage frame counter, A the
// flock's X angle, h its scale x (the dome's height): the point (0, sin(T x
// height rate) x h x 0.333 + h x 0.667, 0) turned about X by A x sin(pitch
// rate x T), then about Y by A x sin(T x yaw rate) (both truncated to 16-bit
// angles), at the flock's position; the entry's facing that of the move.
void MoveButterfly(ButterflyEntry* entry);
// The exec of a flock: range check, then MoveButterfly for every entry.
void ObjectButterflyExec(Task* task);

// The upright warp pad's exec: the shared warp sequence (warp_sequence.h)
// with the trigger of actions 65 to 67 from trigger value 10.0, the camera
// reset, the sparkles and both players' lights made the scene light.
void ObjectWarpExec(Task* task);

// A sound child of a moving object: the engine sound (effect 7) kept alive
// each frame, its pitch raised while the camera comes nearer and lowered
// while it moves away (the change of distance per frame, full at 6.5). With
// the next-action byte set the child is never range-unloaded.
void CarEngineSoundLoad(Task* task);
void CarEngineSoundExec(Task* task);
// The pitch for a change of distance from camera 0 in one frame.
int32_t CarEnginePitch(float change);

namespace stagecommon {
// The battle stream the two-player arena stages request at the end of the
// start countdown; the stage's init sets it (null: nothing is requested).
extern const char* BattleStreamName;
// The countdown's phase and step at which the battle stream starts (phase 0,
// step 12 unless the stage's init sets others; a stage that sets them puts
// kBattleMusicPhase and kBattleMusicStep back at its free).
constexpr int32_t kBattleMusicPhase = 0, kBattleMusicStep = 12;
extern int32_t BattleMusicPhase, BattleMusicStep;
// Set by a stage whose music also stops in every phase after
// BattleMusicPhase (put back to false at its free).
extern bool BattleMusicStopsInLaterPhases;
// The exec of those stages' "BgmStart" task: in play, while both players hold
// the start pose, the music stays stopped until the countdown's phase
// BattleMusicPhase, step BattleMusicStep, where it fades in with the battle
// stream (an earlier step, an earlier or negative phase stops it); while the stage
// fades in, a music player still attached is stopped.
void BgmStart(Task* task);
}  // namespace stagecommon

// ---- Shared water (built in water_surface.cpp) ----

// A background task's exec: UpdateWaterRipplesShared(0, 0).
void StepSharedWaterRipples(Task* task);
// Ages the shared ripple list by one frame (see water_surface.h).
void UpdateWaterRipplesShared(float driftX, float driftZ);
// Rebuilds the shared water model with the shared ripple list and the cap 800
// and draws it at the current matrix.
void DrawRippledWaterSurface();
extern VxChunkModel* SharedWaterModel;
// The shared sea's offset and texture list, set by the stage that has one.
extern VxVector SharedSeaOffset;
extern VxTexlist* SharedSeaTexlist;
// The shared sea's display: fog off around it, drawn at the current view's
// eye (x, 0, z) plus the sea's offset.
void DrawSharedSea(Task* task);

// ---- Effect spawners ----

// Walls of a surface probe (hits in the probe's direction order): a body past
// a steep wall (without attribute 0x1000) is set back onto it and leaves it at
// 0.7 of its speed along that axis. Gives how many walls it met.
struct LandSurfaceHit;
int32_t SetBackFromSteepWalls(VxVector* position, VxVector* velocity, const LandSurfaceHit* hits);

// One part of a wrecked model: its node and texture list.
struct CrashPart {
    VxObject* node;
    VxTexlist* texlist;
};
// Frames over which a crash piece fades once its life is spent.
constexpr int32_t kCrashPieceFadeFrames = 15;
constexpr float kCrashPieceGravity = 0.1f;
// Frames in a row out of view after which a piece is freed.
constexpr int32_t kCrashPieceUnseenFrames = 20;
// The life left after a landing past the first frames.
constexpr int32_t kCrashPieceLandedLife = 22;
// The piece's view-depth window: nearer than -(model radius + 30) or farther
// than 600 counts as out of view.
constexpr float kCrashPieceFarDepth = 600.0f;
// The state of a crash piece (a record of its own in the velocity-work slot).
struct CrashPieceWork {
    VxVector velocity;
    int32_t spin[3];  // angle units per frame
    VxVector floorPoint;
    int32_t floorAngleY, floorAngleX;
    int32_t hasFloor;
    LandSurroundQuery probe;  // the last surface probe
    int32_t frame;            // execs so far
    int32_t unseen;           // displays in a row that found the piece out of view
    VxObject* node;
    VxTexlist* texlist;
    int16_t part;
    int16_t collisionOn;
    VxVector centreOffset;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CrashPieceWork) == 284, "CrashPieceWork is 284 bytes");
// Creates one flying piece (level 3): at the part node's position under the
// car's position and angles (Y, X, Z), spinning randomly by up to 3 degrees
// a frame on each axis, with a collision sphere of 0.7 x |centre offset|
// (class 4), its life in the task's second spare word. Null, making nothing,
// when the task or its object record cannot be had; without its own record
// the task frees itself on its first exec.
Task* CreateCrashPiece(int32_t part, const CrashPart* record, const VxVector* centreOffset, const VxVector* carPosition,
                       const VxAngle3* carAngles, const VxVector* velocity, int32_t life);
// A crash piece's exec: counts its life down (then fades over 15 frames),
// probes the surfaces round it every 32 frames, falls under gravity 0.1, stops
// at walls, spins, bounces off the floor, and frees itself after the fade or
// 20 frames out of view.
void ObjectCrashObjExec(Task* task);
// Its display: out of view (depth outside -(radius + 30) .. 600) counts the
// unseen frames; in view the part is drawn, faded while fading.
void ObjectCrashObjDisplay(Task* task);
void ObjectCrashObjDestroy(Task* task);
// The piece's opacity: 1 until the fade starts, then 1 - (fade / 15) x 0.8.
float CrashPieceAlpha(const Task* task);
// The piece's draw colour while fading (0: not drawn), ARGB.
uint32_t CrashPieceFadeColour(const Task* task);
// The fade counter (0 before the fade) and the life counter.
int32_t CrashPieceFade(const Task* task);
int32_t CrashPieceLife(const Task* task);

// Papers flying from a broken prop: one paper of the papers' effect
// (flying_papers.h), its task made with the first paper.
void SpawnFlyingPaper(const VxVector* start, const VxAngle3* angles, float floorY, const VxVector* velocity,
                      const VxVector* spin, VxObject* node, VxTexlist* texlist);
// A ring of dust round a lift, 3 units above its position.
void LiftDustRing(Task* task, float size, float density);

// ---- Shared draws ----

// The tint of the scaled chunk draw.
constexpr uint32_t kScaledChunkTint = 0xC0FFFFFFu;
// Draws the node's chunk model with the current matrix scaled by the scale,
// its bounding radius scaled while drawing; a coloured-vertex chunk is drawn
// tinted by 0xC0FFFFFF, any other (and a coloured chunk too large for the
// scratch chunk or without its end marker) as it is.
void DrawChunkModelTintedScaled(VxObject* node, float scale);
