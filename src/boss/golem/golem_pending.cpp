// Least forms of the golem pieces and boss services not built yet, so that
// what is built links. Each block goes when its real piece lands.
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"



// ---- footholds ----
void CreateFootholds(int) {}
void RemoveStartingFootholds() {}
int32_t GetFootholdLevel(int32_t) { return 3; }
void HitFoothold(int32_t) {}
void BreakFoothold(int32_t) {}
int32_t GetLowestFootholdLevel() { return 3; }
int32_t GetLowestNeighbourLevel(int32_t) { return 3; }
void RaiseDamagedFootholds() {}
void RestoreBrokenFootholds() {}
// ---- end footholds ----

// ---- camera ----
void InitGolemCamera(Task*) {}
void StepGolemCamera(Task*) {}
// ---- end camera ----

// ---- shock waves, shake, turning ----
void CreateShockWave(Task*, int32_t) {}
void ShakeCameraByDistance(const VxVector&, float) {}
void TurnAngleToward(int32_t*, int32_t) {}
// ---- end shock waves, shake, turning ----

// ---- pulleys, explosion ----
void CreateStageUdreels(int) {}
Task* CreateGolemExplosion(const VxVector&, float, float, int) { return nullptr; }
// ---- end pulleys, explosion ----
