// E GLOOM's attacks: the two segmented arms that unfold toward a player, bend
// to follow him and fold back (a collision shape along every segment), the
// laser pair fired from the muzzle points, and the blobs the spitters spit,
// which fall, crawl after the nearest player and burst.
//
// An arm is a chain of up to 8 child-linked nodes of an armed body tree,
// along local x. Segment i's extension e[i] runs 0 (folded) to the arm's
// target length: a segment grows in scale up to full size, then moves its
// successor outward.
//
// A blob is a level-7 child task of the spitter with `GloomBlobWork` in its
// user-work slot. ObjectWork use: position, y angle, the word after the flags
// the fuse countdown, the next-action byte the blink threshold, byte 3
// (`character`) the blink flag.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/enemy/e_gloom.h"
#include "src/kernel/task.h"

// ---- Arms ----

// Folds both arms (extensions, offsets, scales and bends 0; node 0 keeps its
// angles as bend 0) and sets the target lengths from the nearest player:
// L = d x 0.06 within 1.0 to 6.0 (6.0 without a player 0 or 1).
void ResetGloomArms(ObjectWork* object, GloomWork* work);
void ExtendGloomArms(GloomWork* work);
void RetractGloomArms(GloomWork* work);
// Bends the outermost segments toward the nearest player's collision centre
// 12 frames ahead (nothing without a player 0 or 1).
void SteerGloomArms(ObjectWork* object, GloomWork* work);
// Writes the extensions and bends into the arm nodes for the draw.
void PoseGloomArms(GloomWork* work);
// Shapes 2 to 17 along the segments between the joint points.
void UpdateGloomArmCollision(ObjectWork* object, GloomWork* work);
void DisableGloomArmCollision(ObjectWork* object);
// The steering's pitch toward a target: asin((ty - jy) / h) in angle units,
// 0 when |q| > 1 or h = 0 (the target straight above or below the joint).
int32_t GloomArmPitch(float dy, float h);

// The draw's node callback: the world positions of the arm joints and the
// muzzle points. `SetGloomDrawContext` gives it the record and the inverse
// view matrix (taken from the current view matrix); null stops recording.
void GloomNodeCallback(VxObject* node);
void SetGloomDrawContext(GloomWork* work);

// ---- Lasers ----

// Two laser shots, from muzzle A then B, aimed by the state (the turret by
// its spin frame, the others at the nearest player).
void FireGloomLasers(Task* task, EnemyWork* enemy, ObjectWork* object);
// The aims: yaw and pitch in angle units.
void AimGloomLaserFree(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch);
void AimGloomLaserDown(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch);
void AimGloomLaserTurret(const EnemyWork* enemy, const ObjectWork* object, int32_t* yaw, int32_t* pitch);

// ---- Blobs ----

struct GloomBlobWork {
    int16_t textureCounter;  // 0 to 12
    VxObject drawNode;       // position and x, y angles of the draw
    VxVector velocity;
    int32_t heading;
    float crawlPhase;
};

// Spawns one blob at the parent (a spitter). Null when no task could be had.
Task* SpawnGloomBlob(Task* parent);
// The blob's execs, by stage.
void GloomBlobFall(Task* task);
void GloomBlobCrawl(Task* task);
void GloomBlobFuse(Task* task);
void GloomBlobFade(Task* task);
// The displays of blob sets 0 (variant 6) and 1 (variant 9).
void DisplayGloomBlob(Task* task);
void DisplayGloomBlob2(Task* task);
// The blob's record (null without one).
GloomBlobWork* GetGloomBlobWork(Task* task);
