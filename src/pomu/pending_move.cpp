// Placeholders until the real definitions land; this file goes then.
#include "src/pomu/al_map.h"
#include "src/pomu/al_move.h"

void AL_BuildMapPointLists() {}
int32_t AL_RandomMapPoint(int32_t, VxVector*) { return 0; }
int32_t AL_GetMapCell(const VxVector*) { return 0; }
int32_t AL_BehaviorGo(Task*) { return 0; }
int32_t AL_MoveStep(Task*) { return 0; }
int32_t AL_BehaviorCrawl(Task*) { return 0; }
int32_t AL_BehaviorWalk(Task*) { return 0; }
int32_t AL_BehaviorRun(Task*) { return 0; }
int32_t AL_BehaviorRunFast(Task*) { return 0; }
int32_t AL_BehaviorTrip(Task*) { return 0; }
int32_t AL_BehaviorHopDown(Task*) { return 0; }
int32_t AL_BehaviorGlide(Task*) { return 0; }
AL_MapPointList AL_MapPointLists[kMapCodes] = {};
