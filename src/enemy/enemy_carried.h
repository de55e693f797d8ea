// The children a flying carrier takes along on its hull (E PELA's mines,
// E AKAHIGE's missiles): the carrier's patrol box, the place of a carried
// child, the drift after release, the contact step against the box or the
// ground, and the blast that follows. One set of routines serves both kinds.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/enemy_work.h"

struct VxObject;
struct VxTexlist;

// The carrier's patrol box: a memory record of ours hung in the carrier
// task's fourth work slot (userWork) and freed with the task. Children that
// have been let go keep inside it when `enabled` is 1.
struct CarrierPatrolBox {
    uint8_t enabled;
    uint8_t pad[3];
    float xHigh, xLow;
    float yHigh, yLow;
    float zHigh, zLow;
    uint32_t spare;
};
static_assert(sizeof(CarrierPatrolBox) == 32, "the patrol box is a 32-byte block");

// Allocates the zeroed box (tagged with the caller's file and line) into the
// task's fourth work slot (a plain user work there is freed first); null
// without memory.
CarrierPatrolBox* AllocCarrierPatrolBox(Task* task, const char* file, int32_t line);
// The carrier's box, or null (no carrier, or no box).
CarrierPatrolBox* GetCarrierPatrolBox(const Task* carrier);
// Fills the box from a placement: only when angle X and angle Z are both
// non-zero (high byte h, low byte l: high = home + 2h + 2l, low = home + 2h -
// 2l), y high = home y + 200 |fraction of scale y|, y low = home y - 200
// |fraction of scale z|. Otherwise the box stays disabled.
void FillCarrierPatrolBox(CarrierPatrolBox* box, const ObjectWork* placement);

// The carry places: nine offsets in the carrier's frame and the child's roll.
struct CarriedPlace {
    float x, y, z;
    uint16_t roll;
};
constexpr int32_t kCarriedPlaceCount = 9;
extern const CarriedPlace kCarriedPlaces[kCarriedPlaceCount];

// The offset turned about y by the carrier's heading (a point in the
// carrier's frame to a world offset).
VxVector CarriedOffsetTurned(const VxVector& offset, int32_t heading);
// Puts a carried child at the carrier's position + its offset turned by the
// carrier's heading, with the carrier's heading.
void PlaceCarriedChild(ObjectWork* child, const ObjectWork* carrier, const VxVector& offset);
// The drift of a released child: position += 0.01 x the offset turned by the
// carrier's heading.
void DriftCarriedChild(ObjectWork* child, const ObjectWork* carrier, const VxVector& offset);
// The contact step: with the carrier's box enabled the contact bits of
// `enemy->flags` come from the box (outside x or z: TouchingWall, above the
// top: HitCeiling, below the bottom: OnGround), else the enemy's surface
// steps run. True on any contact.
bool CarriedChildContact(Task* child, ObjectWork* object, EnemyWork* enemy, const CarrierPatrolBox* box);
// The start of a blast: the blast radius (scale x) 5.0, its alpha (scale y)
// 0, the blast shape (1) on and the body shape (0) off, the display removed.
void StartCarriedBlast(Task* task, ObjectWork* object);
// The blast's growth, unless frozen: a large blast grows scale x by 1.0 a
// frame up to 25, a small one by 0.04 up to 6, widening the collision
// record's radius and the blast shape alike; once full, scale y falls by 0.05
// a frame and at -1.0 the blast is over (true). The y angle turns by 256.
bool CarriedBlastStep(Task* task, ObjectWork* object, bool large, bool frozen);

// The carrier's release test: the horizontal unit vector toward the nearest
// player against the facing; true when their dot product is above 0.906
// (the player within about 25 degrees ahead).
bool CarrierSeesPlayerAhead(const ObjectWork* carrier);
// 1 when the task's next player hit is a player (a player task, a child of
// one, or a kind-5 object naming one), else 0.
int32_t CarriedPlayerTouch(Task* task);
// 1 when the task's next class-1 partner is an object of kind 6, else 0.
int32_t CarriedKind6Hit(Task* task);
// The real effects of the carriers' outside calls: a jet (velocity before
// type), an explosion of a kind, sparks without a direction, and a still
// explosion particle.
Task* CreateCarrierJet(Task* parent, const VxVector* position, const VxVector* velocity, int32_t type);
Task* CreateCarriedExplosion(const VxVector* position, int32_t kind);
void CreateCarriedSparks(const VxVector* position, int32_t count);
void CarriedExplosionParticle(const VxVector* position, float size);

// ---- The carrier's common steps ----

// The carriers' flag bits (as UpdateReturnRequest sets the first).
constexpr uint16_t kCarrierReturnRequest = 0x1000;
constexpr uint16_t kCarrierPlayerNear = 0x2000;

using CarrierJetMaker = Task* (*)(Task* parent, const VxVector* position, const VxVector* velocity, int32_t type);
using CarrierLightMaker = Task* (*)(Task* parent, const VxVector* position, int32_t type);
using CarrierSoundAt = uint8_t (*)(const VxVector* position, int32_t effect, uint32_t owner, int32_t volumeOffset,
                                   int32_t frames);
using CarriedHitTest = int32_t (*)(Task* task);

// The jets: the main one (type 0) at (mainX, 0, 0) of the carrier's frame
// and, with `sideJets`, three side ones (type 1), all blowing backward at 0.3
// (`slow`) or 0.7 a frame.
void CarrierJets(const ObjectWork* carrier, float mainX, bool slow, bool sideJets, CarrierJetMaker createJet);
// The cruise at the start of a patrol frame: the return request, the
// player-near flag (kCarrierPlayerNear), the turn toward the request, the
// move in the facing frame (unless a player is near and `slotSpent` is
// false), and, unless the world is frozen, the bob about home (2 sin of the
// phase `work8`, which moves on by 512) and the jets (main at -30, slow while
// returning or with a player near) once the leash (`float1`) is 10 or more.
// True when a player is near.
bool CarrierCruise(ObjectWork* carrier, EnemyWork* enemy, bool slotSpent, bool sideJets, CarrierJetMaker createJet);
// Clears the hit of a kind-6 object on a carrier or a child nobody caught:
// true (both hit flags cleared) when `kind6Hit` says the partner is one.
bool DropKind6Hit(Task* task, ObjectWork* object, EnemyWork* enemy, CarriedHitTest kind6Hit);
// The end of a carrier's frame: unless frozen the position is saved, the
// sight light (type 2) shines at (2.7, -1.5, 0) with a player near, and a
// carrier still up hums (0x4011); a carrier still up registers its collision.
void CarrierFrameEnd(Task* task, ObjectWork* carrier, EnemyWork* enemy, bool down, CarrierLightMaker createLight,
                     CarrierSoundAt soundOnceAt);
// Draws the carrier's tree at its position, turned by its heading + 0x4000
// (the model's front is z), under light 8.
void DrawCarrierBody(const ObjectWork* carrier, VxTexlist* texlist, VxObject* tree);

// ---- The children's common steps ----

// Seats child `index` at its carry place: the offset kept in the child's
// scale, the carrier's heading, the place's roll, the place on the carrier;
// the variant byte takes the index.
void MountCarriedChild(ObjectWork* child, const ObjectWork* carrier, int32_t index);
// A child's surface records: probe at the centre, clearance and wall radius
// 3, ground offset -3, bounces 0.7 (walls) and 0.68 (ground), friction 0.5,
// the heading as the target angle, drops a drive, home where it is.
void SetCarriedChildSurfaces(EnemyWork* enemy, const ObjectWork* child);
// On release: the child's first shape no longer excludes the carrier class.
void OpenCarriedChild(ObjectWork* child);
// True when the child has lost its carrier and went (freed, or unloaded when
// it has none): the carrier gone, freed or marked `carrierDown`.
bool CarriedChildLost(Task* task, uint16_t carrierDown);
// The homing step: unless frozen the child turns its velocity toward the
// nearest player, moves by it and drops its acceleration; then the contact
// step. True on contact.
bool CarriedChildHome(Task* task, ObjectWork* child, EnemyWork* enemy, const CarrierPatrolBox* box, bool frozen);
// The end of a child's frame: an `over` child is freed; others register
// their collision and, unless frozen, count a frame (`spare` and `timer`).
void CarriedChildFrameEnd(Task* task, ObjectWork* child, EnemyWork* enemy, bool over, bool frozen);
// Whether another child of the same carrier that `match` accepts lies
// within 30 units.
bool CarriedSiblingNear(const Task* task, bool (*match)(const Task* sibling));
