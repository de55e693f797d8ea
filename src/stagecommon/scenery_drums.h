// Spinners and drums of stages 5 to 7.
//
// A spinner ("MOVENT", "MOVENTF" in stage 6, "MIMOCL" in stage 7) is a solid
// machine: its base is entered into the land's dynamic collision list, its top
// part only turns, at a random speed from a random phase. Stage 6's spinners
// hold still while the world is frozen (TimeStopMask), stage 7's turn on.
//
// A drum ("DRMCN" in stages 5 to 7, the larger "PPSHED" in stage 5) bursts when
// a player attacks it (the shed: on any hit) or when a signal arrives on its
// channel (placement angle z & 31): 17 smoke puffs, player 0 bounced, pieces on
// the second bursting frame, removed for good four frames after the burst.
// Each stage's sound, score and collision while bursting come from a table.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxTexlist;
struct CrashPiece;

// ---- Spinner ----
// The record in the velocity-work slot: the base's collision object copy
// first, then what the display draws.
struct SpinnerWork {
    VxObject copy;  // position = the placement's, angles (0, placement y, placement z)
    VxMeshModel* base;
    VxObject* turn;  // the turning part's node (its model a mesh model)
    VxTexlist* texlist;
    uint8_t entered;          // 1: the copy sits in the dynamic collision list
    uint8_t holdsInTimeStop;  // 1: stage 6's spinner, still while TimeStopMask is set
};
KORVALE_ASSERT_LAYOUT32(sizeof(SpinnerWork) == 68, "SpinnerWork is 68 bytes");
constexpr int32_t kSpinnerMinSpeed = 128;
// The turning angle in the ObjectWork word after the flags; the speed (a
// plain value) in the user-work slot.
int32_t SpinnerSpeed(const Task* task);
uint16_t SpinnerAngle(const Task* task);

void SpinnerLoad(Task* task);  // "MOVENT", "MOVENTF", "MIMOCL"
void SpinnerExec(Task* task);
void SpinnerDisplay(Task* task);
void SpinnerDestructor(Task* task);

// ---- Drum ----
// The burst state in the ObjectWork's fourth byte (`character`): 0 whole,
// 1 to 5 bursting.
constexpr uint8_t kDrumWhole = 0;
constexpr uint8_t kDrumPiecesState = 2;
constexpr int32_t kDrumScore = 20;
constexpr int32_t kDrumPuffs = 17;

// What each stage's drum does while it bursts.
struct DrumRules {
    int32_t soundKind;      // PlayBreakSound's kind
    uint8_t everyFrame;     // 1: sound and score on every bursting frame, else on the burst frame
    uint8_t scores;         // 1: 20 points with each sound
    uint8_t solidBursting;  // 1: its collision stays registered while bursting
    uint8_t anyHit;         // 1: any hit bursts it (the shed), else a player's attack
};
// The rules of a drum ("DRMCN", or the shed "PPSHED") of a stage (5, 6 or 7;
// another stage takes stage 7's).
DrumRules DrumRulesOf(int32_t stage, bool shed);

// The record in the velocity-work slot. The signal cell lives here: a sender
// writes a position's address into it, which a 32-bit float word cannot hold.
struct DrumWork {
    const VxVector* signal;  // the receiver's variable (null: no signal)
    VxMeshModel* model;      // null: the plain box stands in
    VxTexlist* texlist;
    const CrashPiece* pieces;
    int32_t pieceCount;
    DrumRules rules;
    uint8_t shed;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DrumWork) == 32, "DrumWork is 32 bytes");

void DrumLoad(Task* task);  // "DRMCN" (and stage 7's "drmcun")
void ShedLoad(Task* task);  // "PPSHED"
void DrumExec(Task* task);
void DrumDisplay(Task* task);
void DrumDestructor(Task* task);
