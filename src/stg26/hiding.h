// Stage 26's hiding volumes: HIDELIGHT (row 75), a dark spot that lights a
// player inside it by the stage's dark light 5 and hides it from the patrol
// robots, and HIDECOLI (row 76), a hiding place without a light change.
//
// Placement: scale x, y, z are the volume's sizes; the low two bits of angle
// z choose the shape (0 a box turned by angle z with its low byte cleared,
// 1 a sphere, 2 a cylinder, 3 a plain cylinder that takes part in fewer
// passes); the loader clears angle x and angle z's low byte and keeps the
// shape in the ObjectWork word after the flags.
//
// Each volume records the players inside it this frame (from the previous
// collision pass); the two manager tasks (level 1, made by the stage's init
// through CreateStage26HideManagers) turn those records into the state of
// the last frame, which the robots, the radar, the torches and the bat's
// standing motion read.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionRecord;
struct PlayerWork;

namespace stg26 {

// The row numbers and the dark light index.
constexpr int kHideLightRow = 75;
constexpr int kHideColiRow = 76;
constexpr uint8_t kHiddenLightIndex = 5;

// Load functions of the rows.
void LoadObjectHideLight(Task* task);  // "HIDELIGHT"
void LoadObjectHideColi(Task* task);   // "HIDECOLI"
void ObjectHideLightExec(Task* task);
void ObjectHideColiExec(Task* task);

// The state pairs of both kinds: inside[i], set by the volumes during this
// frame, and state[i], inside during the last frame (players 0 and 1).
struct HideStatePair {
    int32_t inside[2];
    int32_t state[2];
};
extern HideStatePair HideLightStates;
extern HideStatePair HideColiStates;
// Clears both pairs (the stage's init and free).
void ClearHideStates();

// The two level-1 managers "ObjectHideLightManager" and
// "ObjectHideColiManager", each with an ObjectWork; their first exec installs
// the per-frame one. A manager that cannot be had is left out.
void CreateStage26HideManagers();
void HideLightManagerExec(Task* task);
void HideColiManagerExec(Task* task);

// 1 when a hit entry of the record has a player's body (partner class 0,
// partner shape 0) as partner and that player has the given number, else 0.
int32_t IsPlayerInCollision(const CollisionRecord* record, int32_t player);
// 1 when the first player was inside a HIDELIGHT or HIDECOLI volume in the
// last frame.
int32_t IsPlayerHidden();
// 1 when the first player was inside a HIDELIGHT volume in the last frame.
// The stage installs it as StageIdleHook (the work is not read: the answer
// is the first player's).
int32_t IsPlayerInHiddenLight(PlayerWork* work = nullptr);

}  // namespace stg26
