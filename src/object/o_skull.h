// Skulls: small props that characters pick up and throw like the carriable
// objects. "PSKULL" is carriable at once; "KSKULL" sits until something hits
// it, hops up and becomes carriable; "SKULL" and "DMY SKULL" stand still (a
// small solid sphere unless scale X is 1 or more); `SpawnSkull` throws one up
// from a point. A carriable skull may hide a freed animal that comes out the
// first time a player picks it up (once per placement), and one left alone for
// 2,880 frames fades out over 60 frames and is gone unless a player comes
// within 50.
//
// Placement: angle Y the heading; angle Z low byte the animal code, kept in the
// ObjectWork's fourth byte: the high nibble the chance in tenths (chance =
// nibble x 0.1 + 0.05; 0 no animal), the low nibble the animal kind (mod 3).
//
// A carriable skull's ObjectWork: next-action byte the state (0 carriable,
// 1 flying, 2 resting), the word after the flags the idle counter, flag 0x8000
// held. Its aux-work slot holds the ObjectMoveWork, its user-work slot the fade
// as a plain float (1.0 fully drawn), cleared by the destructor.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;

constexpr uint8_t kSkullCarriable = 0, kSkullFlying = 1, kSkullResting = 2;
constexpr uint16_t kSkullIdleFrames = 2880;
constexpr float kSkullKeepRadius = 50.0f;
constexpr float kSkullFadeStep = 1.0f / 60.0f;
constexpr float kSkullHopSpeed = 2.0f;
// The value the velocity work carries for the carry code.
constexpr int32_t kSkullCarryValue = 0x1300;

// Load functions of the object-list rows ("DMY SKULL" shares StillSkull).
void PlacedSkull(Task* task);  // "PSKULL"
void KnockSkull(Task* task);   // "KSKULL"
void StillSkull(Task* task);   // "SKULL", "DMY SKULL"
// A skull thrown up from the point at the upward speed (task "ObjectSkullObj",
// level 2, flying); null when the task or one of its works cannot be made.
Task* SpawnSkull(const VxVector* point, float upSpeed);

void SkullExec(Task* task);
void StillSkullExec(Task* task);
void DisplaySkull(Task* task);
void ReleaseSkull(Task* task);

// The fade of a skull (its user-work slot), 1.0 without a task.
float SkullFade(const Task* task);
// Draws the model at the current matrix: plain at a fade of 1.0 or more, else
// white at the fade's alpha (the model's colour replaced), the draw state
// restored afterwards.
void DrawSkullModel(VxChunkModel* model, float fade);
