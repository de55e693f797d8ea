// Stage 21's charges (DYNAMITE, row 18): charges placed around the great
// pillars. A player's attack (hit source 0 or 1) or the touch of an explosion
// (an object of kind 7) sets one off: it scores 100, blasts, flashes for 20
// frames and is removed for good.
//
// The charges keep a stage-wide table, one row per placement, so that a
// pillar can ask whether any charge of its group (the low byte of the
// placement's angle x) is still intact. A row's key is the placement's
// set-file entry: it is only ever compared, never read through, so a row left
// by an earlier play can never be followed into freed data. The table is
// cleared at every start and restart of the stage (`ResetStageDynamiteTable`,
// called from the stage's init), so rows of an earlier play never keep a group
// from falling. A charge that unloads by range keeps its row (the group still
// counts it); a respawned one finds its row and adds none; a full table (80
// live rows) leaves a new charge out.
//
// Task records: the ObjectWork (action 1 once gone off; the timer byte
// `character` counts the frames since, 0 while intact; flag 0x4 when an attack
// hits it, with the hit source in the EnemyWork's `attacker` byte); an
// EnemyWork; a zeroed 12-byte record in the aux-work slot (freed and the slot
// cleared by the destructor).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct SetFileEntry;

namespace stg21 {

constexpr int kDynamiteRow = 18;

// One row of the table: the placement's set-file entry (null: a free row),
// the charge's group and where it stands.
struct DynamiteEntry {
    const SetFileEntry* key;
    int32_t group;
    VxVector position;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DynamiteEntry) == 20, "a charge row is 20 bytes");
constexpr int32_t kDynamiteTableRows = 80;
extern DynamiteEntry DynamiteTable[kDynamiteTableRows];
KORVALE_ASSERT_LAYOUT32(sizeof(DynamiteTable) == 1600, "the charge table is 80 rows");
// 1 once the table has been cleared for this play.
extern uint8_t DynamiteTableReady;

// Clears the table and its ready bit: the stage's init calls it at every
// start and restart.
void ResetStageDynamiteTable();
// Rows with a key whose group is `group`; 0 while the table is not ready.
int32_t CountStageDynamitesInGroup(int32_t group);
// Makes the table ready (cleared) if needed; stores {placement, group,
// position} in the first free row unless the placement has a row already, the
// task has none, or all 80 are taken.
void RegisterStageDynamite(Task* task);
// Clears the row of the task's placement (while the table is ready).
void UnregisterStageDynamite(Task* task);

// The charge's zeroed record in the aux-work slot (two words nothing reads).
struct DynamiteAux {
    int32_t words[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(DynamiteAux) == 12, "the charge's record is 12 bytes");

// Values.
constexpr int32_t kDynamiteScore = 100;
constexpr float kDynamiteBlastRadius = 100.0f;
constexpr int32_t kDynamiteSound = 0x100C;
constexpr int32_t kDynamiteExplosionKind = 6;
constexpr int32_t kDynamiteFlashFrames = 20;
constexpr float kDynamiteRadius = 7.0f;
constexpr uint8_t kDynamiteClassMask = 0x77;
constexpr int32_t kDynamiteCollisionClass = 2;
constexpr uint8_t kDynamiteTouchKind = 7;  // the ObjectWork kind whose touch sets a charge off
constexpr uint16_t kDynamiteHitFlag = 0x0004;
constexpr float kDynamiteMarkerSize = 30.0f;
constexpr float kDynamiteMarkerDepth = 600.0f;
constexpr VxVector kDynamiteMarkerPoint = {0.0f, 10.0f, 5.0f};

// The row's load function, exec, displays and destructor.
void ObjectStageDynamite(Task* task);
void ObjectStageDynamiteExec(Task* task);
void ObjectStageDynamiteDisplay(Task* task);
void ObjectStageDynamiteMarker(Task* task);
void ObjectStageDynamiteDestroy(Task* task);

// The plain shapes drawn where the data lacks the charge's models (ARGB).
constexpr uint32_t kDynamitePlainBody = 0xFFB02818u;
constexpr uint32_t kDynamitePlainCap = 0xFFE0E0E0u;

}  // namespace stg21
