// The first final boss's state machine: the attack table chosen by the
// remaining health, the one state-change routine, the turn toward the player
// with its side classification, and the handlers of the states (intro, turn,
// snap, energy volleys, breath, roe rain, damage, wait, death, camera
// release, motion viewer).
#pragma once
#include <cstdint>

struct Task;

// The attack table: one row of four entries per whole health value (row =
// health - 1), a negative entry ending the row.
constexpr int kBL1AttackRows = 6;
extern const int8_t kBL1AttackTable[kBL1AttackRows][4];
// The state of an attack code (kBL1StateNone for a code not in the list).
uint8_t BL1AttackState(int32_t code);

// The one state change (see last1_body.h for the states).
void BL1SetState(Task* task, int32_t state);
// The speed factor (1.3 for code 1, else 1.0) and the turn rate of the turn;
// the state becomes 4.
void BL1StartTurn(Task* task);
// Index 0 of the health's row, and the next entry (wrapping at a negative
// one): both answer the state of the code.
int32_t BL1FirstAttack(Task* task);
int32_t BL1NextAttack(Task* task);

// The player's side about the boss: 0 when the side stays (or a small
// change), 1 for a switch at once, 2 for a blend; `side` takes the new side.
int32_t BL1ClassifySide(Task* task, int8_t* side, int32_t wide);
// One frame of the turn toward the player.
void BL1TurnTowardPlayer(Task* task);

// The current state's handler (and the wait state's count).
void BL1RunState(Task* task);

void BL1IntroState(Task* task);
void BL1TurnState(Task* task);
void BL1SnapState(Task* task);
void BL1EnergyState(Task* task);
void BL1GlideBreathState(Task* task);
void BL1RoeState(Task* task);
void BL1DamageState(Task* task);
void BL1WaitState(Task* task);
void BL1DeadState(Task* task);
void BL1MotionViewState(Task* task);

constexpr uint16_t kBL1TurnFrames = 900;
constexpr uint16_t kBL1WaitFrames = 120;
constexpr float kBL1SnapReach = 35.0f;
// The camera layer state 13 releases, and the motion viewer's row.
extern int32_t BL1CameraReleaseLayer;
extern int32_t BL1MotionViewIndex;
