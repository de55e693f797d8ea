// Execs, displays and destructors that the objects of many stages share: the
// range-then-collide exec, pulsing lamps, breakable targets, tank valves,
// placed-model draws, land-object and carriable destructors, the point between
// the first player and the camera, and the invisible placeholder "MODMOD".
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The unload range used by objects without a placement slot.
constexpr float kServiceDefaultRangeSquared = 168100.0f;

// The generic object exec: CheckRangeOut with the placement slot's range
// (168,100 without a slot), then, while still in range, CollisionRegister for
// this frame (which does nothing for a task without a collision record).
void RangeCheckAndCollide(Task* task);
// The same, registering the collision only when the ObjectWork has a
// collision record.
void RangeCheckAndCollideIfSolid(Task* task);

// The range test, then the ObjectWork's 16-bit counter grows by 512 a frame
// (lamps draw their glow by it).
constexpr uint16_t kPulsingLampStep = 512;
void PulsingLampExec(Task* task);

// Exec of a target child: when struck (ObjectWork flags 0x0004) it sets bit n
// (n = its timer byte) in the parent's next-action byte, puffs smoke and
// flashes at its position (size 20, 3 sparks a frame, depth offset 30),
// clears its placement slot's active and loaded flags and frees itself;
// otherwise it registers its collision.
constexpr uint16_t kTargetStruckFlag = 0x0004;
void BreakableTargetExec(Task* task);

// The first half of a breakable body's exec: without a class-1 hit this
// frame it registers its collision and returns null; struck, its placement
// is destroyed (it does not come back) and its ObjectWork is returned for the
// stage's burst, score and sound.
const ObjectWork* BreakableBodyStruck(Task* task);

// Valve i of a tank lies at (15, 27.5 i, 0) from the tank turned about Y by
// the tank's Y angle + i x 0x8000. The optional vector is turned likewise (in
// place). Returns out.
VxVector* TankValvePoint(const Task* tank, int32_t valve, VxVector* out, VxVector* turn);

// A placed model (mesh model in the velocity-work slot, texture list in the
// aux-work slot): texture list, translate to the position, turn by angle Y,
// epDrawModel. Nothing is drawn without a model.
void PlacedModelDisplay(Task* task);
// The same; with next-action 4 the Z and X turns come before the Y turn; with
// action 1 or 2 the model sways: t = counter + frame, action 1 s = sin(768 t)
// and scale (1 - 0.02 s, 1 + 0.04 s, 1 - 0.02 s), action 2 s = sin(1024 t) and
// scale (1 - 0.05 s, 1 + 0.05 s, 1); with action 3 it draws with the material
// flags 0x2400.
void PlacedModelDisplayTilted(Task* task);
// The sway scale PlacedModelDisplayTilted uses for the action ((1, 1, 1)
// outside actions 1 and 2).
VxVector PlacedModelPulseScale(uint8_t action, uint16_t counter, uint32_t frame);

// Destructor of objects whose land node lives in the velocity-work slot: the
// dynamic collision is removed and the node freed (the slot cleared).
void FreeVelocityLandObject(Task* task);
// Destructor of carriable objects: a player still holding it lets go (the
// player's held-object link is cleared), and the borrowed model and texture
// list slots are forgotten so the task's free does not free stage data.
void FreeCarriableObject(Task* task);

// The midpoint between the first player and camera 0's eye, or the player's
// position while no camera runs (the origin without the player). Returns out.
VxVector* GetPlayerCameraMidpoint(VxVector* out);

// "MODMOD": an invisible placeholder that keeps to its range, builds its
// matrix and draws nothing; the ObjectWork's 16-bit counter holds bit 0 of
// the Z angle.
void ObjectModMod(Task* task);
// Its display: the object's matrix is built and nothing is drawn.
void ObjectMatrixOnlyDisplay(Task* task);

// The dynamite charges of a group still standing (src/object/o_dynamite.h):
// a charge unloaded by range stays counted; 0 before any stage's placements.
int32_t CountDynamitesInGroup(int32_t group);
