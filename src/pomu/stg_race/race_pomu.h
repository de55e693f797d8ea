// A racing Pomu: an ordinary garden creature whose exec, behaviours and
// movement the race replaces. It waits in a pose until the start, then runs,
// swims, flies and climbs by its abilities (the ability word x 3 in the race
// area) with a stamina that drains while it runs; the goal cubes of the course
// send it into the goal run and the stop, and the results put it on the
// podium. The racing movement along the course's edge lines (progress, lane
// point, confinement) is the creature's ground step (al_ground.h).
//
// The race master creates the racers (exec ALR_RacerExec, display
// PomuDisplay, destructor ALR_RacerDestructor) and starts them with
// ALR_BhvRun. The course events (race_events.h) run first in its step.
#pragma once
#include <cstdint>

#include "src/pomu/stg_race/race_events.h"  // ALR_CourseEvents, run first by the step

struct Task;
struct PomuData;

// Racer flags (PomuWork::flags) besides the course ground's (al_ground.h:
// 0x40 edges, 0x80 ground check, 0x8000 racing, 0x10000 lane fixed).
constexpr uint32_t kRacerFlagCheered = 0x100;  // boosted by the cheering
constexpr uint32_t kRacerFlagNoTurn = 0x4000;  // no turning toward the lane point on its own
// Water bits of the behaviour record's status word.
constexpr uint16_t kRacerInWater = 0x1;  // set while in water (the splash plays once a stay)
constexpr uint16_t kRacerUnderSurface = 0x4;
// The water height of a course section without water.
constexpr float kRacerNoWater = -100000.0f;
// Sounds.
constexpr int32_t kRacerSplashSound = 4128;
constexpr int32_t kRacerSwimSound = 4127;

// The stamina (PomuWork::stamina and staminaTarget) a racer starts with: the stamina ability
// word (record offset 0x40) x 15 + 10,000; 10,000 without a record.
int32_t ALR_StartStamina(const PomuData* data);

// The water surface of course kind k at course progress p: the first section
// whose range holds p strictly inside both ends, else kRacerNoWater (also for
// a kind outside 0 to 9).
float ALR_WaterHeightAt(int32_t courseKind, float progress);

// The racer's exec, its step and destructor.
void ALR_RacerExec(Task* task);
void ALR_RacerStep(Task* task);
void ALR_RacerDestructor(Task* task);

// 1 while the racer is below its section's water surface.
int32_t ALR_CheckWater(Task* task);

// The terrain speeds: each sets the racer's acceleration (the climb also its
// position) from its ability, stamina and the cheering.
void ALR_RunSpeed(Task* task);
void ALR_FlySpeed(Task* task);
void ALR_SwimSpeed(Task* task);
void ALR_ClimbSpeed(Task* task);

// The racing behaviours; each returns 1 when finished (al_behavior.h).
int32_t ALR_BhvWaitStart(Task* task);
int32_t ALR_BhvRun(Task* task);
int32_t ALR_BhvRunFast(Task* task);
int32_t ALR_BhvStumble(Task* task);
int32_t ALR_BhvJump(Task* task);
int32_t ALR_BhvFly(Task* task);
int32_t ALR_BhvSwim(Task* task);
int32_t ALR_BhvClimb(Task* task);
int32_t ALR_BhvGoalRun(Task* task);
int32_t ALR_BhvGoalStop(Task* task);
int32_t ALR_BhvPodiumWin(Task* task);
int32_t ALR_BhvPodiumWatch(Task* task);

// Sets the racer's stamina and stamina target (asked by race: the racers'
// creation sets both to ALR_StartStamina).
void ALR_SetStamina(Task* task, int32_t stamina);
