// Stage 16's breakables that only the treasure hunters' attacks break:
// - "BOX", a solid wooden box (a land object of the stage's box model and a
//   class-4 body); broken, it bursts into five pieces and stays broken (its
//   placement slot keeps byte 1), coming back broken, neither solid nor hit;
// - "ROCK", a rock floating aloft, bobbing and turning; broken, it bursts into
//   eight pieces that drift and fade from step 45 and are gone at step 90. A
//   rock whose Y angle's low byte is not 255 hides a treasure piece of that id
//   (an EnemyWork in the velocity-work slot); the hiding place is reported
//   once, at the first break (the slot keeps byte 1).
//
// Both run a two-state machine: ObjectWork action = the state (0 whole, 1
// broken), next-action = the requested state (255 none). The rock's timer
// byte counts the steps since it broke; its 16-bit word holds the hiding-
// place id.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;
struct VxObject;

// One of the rock's eight pieces.
struct RockPiece {
    VxVector position;
    VxVector velocity;
    VxVector acceleration;
    int32_t angle[3];
    int32_t spin[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(RockPiece) == 60, "a rock piece is 60 bytes");

constexpr int32_t kRockPieces = 8;
constexpr int32_t kBoxPieces = 5;

// The rock's record (user-work slot); its two pose matrices are blocks of
// their own.
struct RockWork {
    int32_t spin[3];  // this step's turn rates about X, Y and Z
    VxVector home;    // the placement position
    float spinAmplitude;
    int32_t phase;  // 0..0xFFFF
    RockPiece pieces[kRockPieces];
    uint32_t poseReady;  // 1 once the previous matrix holds a pose
    VxMatrix* current;
    VxMatrix* previous;
};
KORVALE_ASSERT_LAYOUT32(sizeof(RockWork) == 12 + 12 + 4 + 4 + 60 * 8 + 4 + 8, "the rock's record is 524 bytes");

// A row of the stage data's piece tables of the rock (the CrashPiece rows of
// the box's pieces are Crash3D's own): the piece's model, its offset in the
// rock and its size class (1 the largest), which sets how it falls.
struct RockPieceRow {
    Ref32<VxObject> model;  // a node over a chunk model
    VxVector offset;
    int32_t sizeClass;  // 1 to 5 (another value counts as 3)
};
static_assert(sizeof(RockPieceRow) == 20, "a rock piece row is 20 bytes");

// The breaks' values.
constexpr int32_t kBoxBreakSound = 6, kBoxBreakVolume = 64;
constexpr int32_t kRockBreakSound = 7;
constexpr int32_t kBoxVibration = 7, kBoxVibrationStrength = 3;
constexpr int32_t kRockVibration = 15, kRockVibrationStrength = 6;
constexpr int32_t kRockFadeStep = 45, kRockGoneStep = 90;
constexpr uint8_t kNoHidingPlace = 0xFF;
constexpr uint8_t kNoStateRequest = 0xFF;

// The bodies (class 4): the box's and the rock's (the rock's radius is
// scaled by scale x / 10 + 1).
extern const CollisionShape kBoxBody16;
extern const CollisionShape kRockBody16;

// The object list's loaders.
void ObjectBox16(Task* task);   // "BOX"
void ObjectRock16(Task* task);  // "ROCK"

void BoxExec16(Task* task);
void BoxDisplay16(Task* task);
void RockExec16(Task* task);
void RockDisplay16(Task* task);
void RockFadeDisplay16(Task* task);
// Frees the record and its matrices (the slot cleared), the hiding place,
// and the rock's sounds.
void RockDestructor16(Task* task);

// The record and its two matrices, or null (nothing kept) when any cannot be
// had.
RockWork* RockAlloc(Task* task);
RockWork* RockWorkOf(const Task* task);

// The rock's bob: its height above home at step h of the period, for the
// placement's scale y and scale z; the period in steps (at least 1).
int32_t RockBobPeriod(float scaleZ);
float RockBobHeight(int32_t h, float scaleY, float scaleZ);
// The rock's drawing scale: scale x / 10 + 1.
inline float RockScale(float scaleX) { return scaleX / 10.0f + 1.0f; }

// The plain shapes' colours drawn in place of missing models (ARGB).
constexpr uint32_t kBoxPlainColour16 = 0xFF9A6A3Au;
constexpr uint32_t kBoxBrokenPlainColour16 = 0xFF5A3A1Au;
constexpr uint32_t kRockPlainColour16 = 0xFF8A7A6Au;
