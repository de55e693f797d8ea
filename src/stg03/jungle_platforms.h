// The rising platforms "SHOUKOU ", "SHOUKOUK " and "BOXSHOUKOU" (three shapes
// of one object) and the fallen logs "TOBOKU " and "TOBOKU_FAR" of stages 3
// and 4: solid scenery entered as a land-pool copy of the shape's collision
// object into the dynamic collision list, switched on while a player is near
// (ObjectWork flag 0x100). The code is the two stages'; they differ in their
// models and texture lists (the task's spare word 0: the stage, 3 or 4).
//
// A platform bobs on a sine between its placement height and scale z above
// it, pausing scale x frames at each end, phased by the stage frame counter
// so that platforms of equal speed and pause move in step whenever loaded,
// and hands its riders the frame's vertical move through the carry records
// of its aux work. Its ObjectWork: action = the direction (0 or 1),
// nextAction = the shape (0..2), character = the pause countdown, spare = the
// step counter; the placement: x angle the phase, z angle (unsigned) the
// speed (0: 0x8000), scale x the pause, scale y + 1 the vertical stretch,
// scale z the travel. The height offset is kept as a float in the task's
// spare word 1; the velocity-work slot holds the land-pool node (null when
// the pool was empty: drawn, never solid).
//
// A log's nextAction is 0 for "TOBOKU ", 1 for "TOBOKU_FAR".
#pragma once
#include <cstdint>

struct Task;

constexpr float kJunglePlatformRangeSquared = 168100.0f;  // without a slot
constexpr float kJungleLogFarRangeSquared = 656100.0f;
constexpr float kJunglePlatformNearMargin = 32.0f, kJungleLogNearMargin = 10.0f;
constexpr uint32_t kJungleMovingLand = 0x08000000u;

// The timing a platform of this speed and pause loaded at stage frame
// `frame` starts with: the step counter, direction and pause countdown its
// exec finds in the next frame. A half cycle lasts pause + 0x8000 / speed + 1
// frames (speed 0 counts as 1).
struct JunglePlatformPhase {
    uint16_t step;
    uint8_t direction;
    uint8_t pause;
};
JunglePlatformPhase JunglePlatformStartPhase(uint32_t frame, uint16_t speed, uint8_t pause);
// The height offset of a platform (float in spare word 1).
float JunglePlatformHeight(const Task* task);

// Stage 3's loaders.
void ShoukouLoad(Task* task);     // "SHOUKOU ", shape 0
void ShoukouKLoad(Task* task);    // "SHOUKOUK ", shape 1
void BoxShoukouLoad(Task* task);  // "BOXSHOUKOU", shape 2
void TobokuLoad(Task* task);      // "TOBOKU "
void TobokuFarLoad(Task* task);   // "TOBOKU_FAR"
// Stage 4's (its models and texture lists).
void Stg04ShoukouLoad(Task* task);
void Stg04ShoukouKLoad(Task* task);
void Stg04BoxShoukouLoad(Task* task);
void Stg04TobokuLoad(Task* task);
void Stg04TobokuFarLoad(Task* task);

void JunglePlatformExec(Task* task);
void JunglePlatformDisplay(Task* task);
void JunglePlatformDestructor(Task* task);
void JungleLogExec(Task* task);
void JungleLogDisplay(Task* task);
void JungleLogDestructor(Task* task);
