// E SHOUKO, the large flying gunship, with its switch, its shot and its bomb.
//
// A gunship waits unseen and untouchable until a player touches a switch of
// its bit ("E SW SHOUKO", "E SW SHOUKOC"); every gunship of that bit then
// flies one of two built-in paths. Type 0 slows down at the path's end, flies
// to its hover point and hovers there bobbing, turning toward the nearest
// player and firing pairs of shots; types 1 to 3 drop bombs along the path
// (type 1 three, type 2 the first and the last, type 3 the middle one) and
// fly straight on past its end.
//
// Gunship placement: position the path's origin (and home); x angle bits 0-3
// the type (above 3: 0), bits 4-7 the path (above 1: 0), bits 8-15 the start
// point n of the bomb schedule; y angle the path's rotation, its low byte the
// enemy id whose low four bits are the switch bit; z angle the bomb spread;
// scale x, y, z the hover point (type 0) or the bombs' target.
// Switch placement: x angle bit 0 the shape (0 a box of sizes scale x, y, z
// turned by the z angle's high byte, 1 a sphere of radius scale x); y angle
// low four bits the switch bit.
//
// ObjectWork use (gunship): action the state (kShouko*), next action the
// type, byte 3 (`character`) the switch bit, `spare` the frames since the
// path started. The tagged record `ShoukoRecord` on the user-work slot holds
// the path.
//
// Rows: "E SHOUKO" loads with EnemyShoukoExec and unloads by its slot's range
// (the rows give 4,000,000.0, 2,000 squared); "E SW SHOUKO" and "E SW
// SHOUKOC" load with LoadEnemyShoukoSwitch (the slot's range or 410).
//
// Debug output (for the stage demo test), once per event:
//   "E SHOUKO: switch N touched"   a player touched a switch of bit N;
//   "E SHOUKO: bomb I dropped"     a bomber dropped its bomb of drop index I;
//   "E SHOUKO: destroyed"          a gunship was destroyed.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"
#include "src/land/pathctrl.h"

struct VxTexlist;

// Gunship states (ObjectWork action byte).
constexpr uint8_t kShoukoLoad = 0;
constexpr uint8_t kShoukoWaiting = 1;
constexpr uint8_t kShoukoOnPath = 2;
constexpr uint8_t kShoukoStraight = 3;
constexpr uint8_t kShoukoSlowing = 4;
constexpr uint8_t kShoukoToHover = 5;
constexpr uint8_t kShoukoHovering = 6;
constexpr uint8_t kShoukoDefeated = 7;
constexpr uint8_t kShoukoLeaving = 8;

// Bomb states (ObjectWork action byte).
constexpr uint8_t kShoukoBombFalling = 0;
constexpr uint8_t kShoukoBombLying = 1;
constexpr uint8_t kShoukoBombBlasting = 2;
constexpr uint8_t kShoukoBombDone = 4;

// The tagged record on the gunship's user-work slot.
struct ShoukoRecord {
    const PathRecord* path;
};

// The load function and exec of the row "E SHOUKO".
void EnemyShoukoExec(Task* task);
void DisplayEnemyShouko(Task* task);
// The load function of the rows "E SW SHOUKO" and "E SW SHOUKOC", and the
// switch's exec.
void LoadEnemyShoukoSwitch(Task* task);
void EnemyShoukoSwitchExec(Task* task);

// One shot from `position` flying by `velocity` a frame: a child of `parent`
// when given, else a level-3 task. Nothing when no task can be had.
void FireEnemyShoukoBullet(Task* parent, const VxVector* velocity, const VxVector* position);
void EnemyShoukoBulletExecutor(Task* task);
void DisplayEnemyShoukoBullet(Task* task);
// One bomb from `position` toward `target`, moved along the horizontal line
// from the drop point to the target by -0.75, 0 or +0.75 x `spread` for drop
// index 0, 1 or 2. A child of `parent` when given, else a level-3 task.
void LaunchEnemyShoukoBomb(Task* parent, const VxVector* target, const VxVector* position, float spread,
                           int32_t dropIndex);
void EnemyShoukoBombExecutor(Task* task);
void DisplayEnemyShoukoBomb(Task* task);
void DisplayEnemyShoukoBombLanded(Task* task);

// The destructor of the "E_SHOTEX" holder.
void ReleaseEnemyShoukoTextures(Task* task);
extern EnemyTexHolder ShoukoTexHolder;  // "E_SHOTEX"

// ---- Built-in data ----

// The two flight paths (kind 1): 0 has 60 points and a length of 5,888.7,
// 1 has 16 points and 2,693.4. Another number gives path 0.
const PathRecord* ShoukoPath(int32_t number);
// The body's tree (seven nodes, one part model each) and its null-terminated
// debris list, and the bomb's tree.
VxObject* ShoukoBodyTree();
VxChunkModel* const* ShoukoDebrisPieces();
VxObject* ShoukoBombTree();
// The fuselage's colour and the bomb's, as built (pictures test them).
extern const uint8_t kShoukoBodyColour[3];
extern const uint8_t kShoukoBombColour[3];

// ---- Outside calls ----

// The effects, sounds, pads, score and projectiles the gunship, its shot and
// its bomb reach, gathered so that tests can record them in their order.
struct ShoukoOutsideCalls {
    uint8_t (*holdSoundAt)(uint32_t owner, const VxVector* position, int32_t effect, int32_t volumeOffset);
    void (*soundPosition)(const VxVector* position, uint32_t owner, int32_t effect);
    uint8_t (*soundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                       int32_t volumeOffset);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    void (*countDestructed)(int32_t points);
    void (*spawnDebris)(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist);
    Task* (*createBall)(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                        const VxVector* offset);
    Task* (*createJet)(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity);
    Task* (*createExplosion)(const VxVector* position, int32_t kind);
    void (*gunfire)(const VxVector* direction, const VxVector* position);
    void (*fireBullet)(Task* parent, const VxVector* velocity, const VxVector* position);
    void (*launchBomb)(Task* parent, const VxVector* target, const VxVector* position, float spread, int32_t dropIndex);
    // 1 when the task's hit came from a spin attack (the score doubles).
    int32_t (*spinAttack)(Task* task);
    // The player number of the task that touched the switch this frame, or
    // -1 when none did or the toucher is not a player.
    int32_t (*switchToucher)(Task* task);
};
extern ShoukoOutsideCalls ShoukoCalls;
void ResetShoukoCalls();
