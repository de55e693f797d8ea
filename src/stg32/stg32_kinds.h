// Stage 32's own tasks that its module makes: the land-model flip-book, the
// players' footprints, the meteor streaks and fireballs, and the loaders of
// the stage's two meteor kinds (object list rows 67 and 69).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct LandTable;

// The "LandModChg" task (level 1) that plays the table's flip-book groups; null
// when no task or work record can be had, or when the table is null or empty.
// stg32_landmod.cpp.
Task* CreateLandModChg(LandTable* table);
// A player's footprint task: the parent's child when a parent is given, else a
// level-1 task "ObjectAsiatoExec"; null when the player has no ObjectWork or
// memory runs out. stg32_landmod.cpp.
Task* CreateObjectAsiato(Task* parent, int32_t player);

// The first execs of the tasks the module's exec spawns (work set up by the
// spawner: see the module), and the loaders of METEO and METEOBIG.
// stg32_meteo.cpp.
void ObjectMeteoFall_stg32(Task* task);
void ObjectFireBall(Task* task);
void LoadMeteo(Task* task);
void LoadMeteoBig(Task* task);
// The live meteor streaks and fireballs: raised by each task's first exec,
// lowered by its destructor.
extern int32_t Stage32MeteorFallCount;
extern int32_t Stage32FireBallCount;
