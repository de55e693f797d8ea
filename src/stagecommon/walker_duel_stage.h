// What the two walker duel stages (the yard, stage 20, and the domed ring,
// stage 29) share besides their control: the loading of the opponent and the
// stage mode's exec that keeps the boss-point camera on it.
//
// The opponent is the walker the user does not drive: the fox pilot's walker
// (character 6) against the scientist's (7) and the other way round; any
// other character meets nobody. Loaded into player slot 1, it is placed at
// its start as a rival whose miss clears the stage (kind byte 3), its pad is
// taken away, the stage's duel control is made
// (src/stagecommon/walker_duel_control.h) and each walker whose broken-down
// smoke task is missing gets one.
#pragma once
#include <cstdint>

#include "src/stagecommon/walker_duel_control.h"

struct Task;

// The user's character that brings each opponent, and the kind byte of a
// rival whose miss clears the stage for the other player.
constexpr int8_t kWalkerDuelFox = 6, kWalkerDuelScientist = 7;
constexpr uint8_t kWalkerDuelRivalKind = 3;

// The stage init's first step. Returns the control task (null: no opponent,
// or no task could be had).
Task* LoadWalkerDuelOpponent(const WalkerDuelStage& stage, WalkerCaptionList captionList, const char* logName);

// The stage mode's exec of both stages, on the stage mode task's own work
// (nothing without one): on its first step (action 0) the boss-point camera
// is started on the work's position {50, 50, 10, 1, 0, 0.5, 20, 0} and the
// action becomes 1; every step, while player 1 exists, the position is player
// 1's raised by 18.
int32_t WalkerDuelExec();
constexpr float kWalkerDuelCameraRaise = 18.0f;

// The walkers' fireball core, a stage hook: installing draws it with the bomb
// fireball's draw while no other draw holds the walkers' fireball hook;
// releasing clears the hook only while it is still the one installed.
void InstallWalkerFireballCore();
void ReleaseWalkerFireballCore();
