// Stage 32's meteors and fireballs: see stg32_kinds.h.
// (Being built: every task frees itself on its first frame.)
#include "src/stg32/stg32_kinds.h"

int32_t Stage32MeteorFallCount = 0;
int32_t Stage32FireBallCount = 0;

void ObjectMeteoFall_stg32(Task* task) { FreeTask(task); }
void ObjectFireBall(Task* task) { FreeTask(task); }
void LoadMeteo(Task* task) { FreeTask(task); }
void LoadMeteoBig(Task* task) { FreeTask(task); }
