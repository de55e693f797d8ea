// Dynamite: a charge with a blinking red lamp that players set off by
// attacking it. It goes off with a bomb blast of radius 100 (which sets off
// the charges it reaches, one after another), scores 100 and never comes back.
// Charges belong to groups (the low byte of the set-file X angle; the model
// turns only by the high byte), and stage code asks how many charges of a
// group are left (`CountDynamitesInGroup`, src/stagecommon/stage_services.h,
// answers from the table below).
//
// The table keeps one row per placement, keyed by the placement's set-file
// entry: a charge that unloads and comes back keeps its row, and a charge
// unloaded by range stays counted. The entries belong to the stage's set data,
// so the table is emptied whenever a stage's placements are set up
// (`CreateSetObject` calls `ClearDynamiteTable`), and a charge freed with its
// stage neither scores nor leaves the table.
//
// ObjectWork use: action byte 1 once gone off; fourth byte (`character`)
// frames since then (0 while intact); flag 0x4 set when something hits it,
// with the hitting player in the EnemyWork's `attacker` byte.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct SetFileEntry;

// One row: the placement's set-file entry (null: a free row), its group and
// where it stands.
struct DynamiteRow {
    const SetFileEntry* key;
    int32_t group;
    VxVector position;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DynamiteRow) == 20, "a dynamite row is 20 bytes");
constexpr int32_t kDynamiteTableRows = 80;
extern DynamiteRow DynamiteTable[kDynamiteTableRows];
// 1 once the table has been set up (zeroed), 0 before.
extern uint8_t DynamiteTableReady;
// Charges gone off since start-up (read by stage code).
extern int32_t DynamitesDestroyed;

// Empties the table (the placements of a new stage are being set up).
void ClearDynamiteTable();
// Gives the task's placement a row: nothing without a placement, when its
// entry has one already or when all 80 are taken.
void RegisterDynamite(Task* task);
// Frees the row of the task's placement.
void UnregisterDynamite(Task* task);
// The rows of that group.
int32_t DynamiteGroupCount(int32_t group);

// Each charge that goes off adds 1; the stage execs that use it read and
// clear it every frame.
extern int32_t DynamiteBlastCount;

// The charge's values.
constexpr int32_t kDynamiteScore = 100;
constexpr float kDynamiteBlastRadius = 100.0f;
constexpr int32_t kDynamiteSound = 0x100C;
constexpr int32_t kDynamiteExplosionKind = 6;
constexpr int32_t kDynamiteFlashFrames = 20;
constexpr float kDynamiteCollisionRadius = 7.0f;
// Where the lamp sits on the charge (charge space), and the glow square's size
// and its shift up or down on the screen.
constexpr float kDynamiteLampHeight = 11.0f;
constexpr float kDynamiteGlowSize = 30.0f;
constexpr float kDynamiteGlowShift = 6.0f;

// The object-list row "DYNAMITE": its load function, exec, displays and
// destructor.
void ObjectDynamite(Task* task);
void DynamiteExec(Task* task);
void DisplayDynamite(Task* task);
void DisplayDynamiteSorted(Task* task);
void DynamiteDestructor(Task* task);

// The lamp's colour this frame (its blink), the glow's colour and whether the
// glow sits above the lamp (else below).
uint32_t DynamiteLampColour();
uint32_t DynamiteGlowColour(bool* above);
