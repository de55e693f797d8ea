// E PATHGLOOM, the path-riding gloom: it waits unseen at its placement until
// player 0 or 1 comes near its trigger point, then rides one of twelve
// built-in paths (the path scheme, enemy_path_scheme.h), tilting with the
// path and facing the nearest player, firing laser pairs (length 32) while its
// distance along the path lies inside its firing window. At the path's end it
// flies straight on, or (path flag bit 0) slows over the last 50 units and
// floats in place, firing every 41 frames. A player touching its body is
// knocked back; a hit destroys it (200 points, 400 by a spin attack).
//
// Placement: the path scheme's, and x angle bits 0-3 the laser speed
// (ObjectWork `nextAction`); z angle high byte the path point where the
// firing window starts, low byte where it ends.
//
// ObjectWork use: action byte the state (the path scheme's actions), the
// 16-bit word after the flags the frames flown. EnemyWork use: the path
// scheme's fields, `acceleration` x and y the window's start and end
// distances, `timer` the shot countdown (reloads to 40), `subKind` the laser
// length 32, `work5` the texture frame counter (0 to 12). The task's user-work
// slot holds the path scheme's record.
//
// Debug output for the demo test (one line per event):
//   "E PATHGLOOM: triggered" when a player reaches the trigger point.
//   "E PATHGLOOM: lasers"    when a laser pair is fired.
//   "E PATHGLOOM: destroyed" when a hit defeats it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_path_scheme.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// The load function and exec of the rows "E PATHGLOOM" (and "E PATHGLOMM").
void EnemyPathGloomExec(Task* task);
// Main display pass: body B under stage light 9, except while waiting.
void DisplayEnemyPathGloom(Task* task);

// The shots' length and the shot countdown's reload.
constexpr float kPathGloomLaserLength = 32.0f;
constexpr int16_t kPathGloomShotReload = 40;

// The one-row motion table (body B's idle float: mode 3, blend step 1.0,
// frame step 0.2).
const EnemyMotionEntry* PathGloomMotionTable();
// The model tree it flies and draws (body B) and its debris pieces.
VxObject* PathGloomModelTree();
VxChunkModel* const* PathGloomDebrisPieces();
// The main colour of the body as drawn (pictures test it).
const uint8_t* PathGloomBodyColour();

// ---- Outside calls ----

// The projectiles, knock-backs, score and effects E PATHGLOOM reaches,
// gathered so that tests can record them in their order.
struct PathGloomOutsideCalls {
    Task* (*createLaserShot)(Task* parent, const VxVector* position, float length, const VxVector* velocity);
    void (*knockBack)(const VxVector* localSpeed, const VxAngle3* angles, int32_t player, int16_t noControlFrames);
    void (*countDestructed)(int32_t points);
    // 1 when the task's hit came from a spin attack (the score doubles).
    int32_t (*spinAttack)(Task* task);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    // The player number of a player touching the body's shape `shape` (the
    // player's task, or the player owning a touching child object), -1
    // without one.
    int32_t (*shapeTouchPlayer)(Task* task, int32_t shape);
    void (*debugLine)(const char* text);
};
extern PathGloomOutsideCalls PathGloomCalls;
void ResetPathGloomCalls();
