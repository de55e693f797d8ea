// Least forms of the golem pieces and boss services not built yet, so that
// what is built links. Each block goes when its real piece lands.
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"


// ---- golem body ----
GolemWork* GolemWorkPtr = nullptr;
Task* CreateGolem(const VxVector&, int) { return nullptr; }
int32_t GolemPlayerSector() { return 0; }
// ---- end golem body ----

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

// ---- weak points ----
Task* GolemWeakPoints[3] = {};
void CreateGolemWeakPoints() {}
// ---- end weak points ----

// ---- steps, head, debris ----
void CreateBodySteps(Task*) {}
void CreateHeadSteps(Task*) {}
void UpdateBodySteps(const VxMatrix&) {}
void UpdateHeadSteps(const VxMatrix&) {}
void CreateHeadRing(Task*, int) {}
void TryLimbDebris(Task*, int, const VxMatrix&) {}
// ---- end steps, head, debris ----

// ---- shock waves, shake, turning ----
void CreateShockWave(Task*, int32_t) {}
void ShakeCameraByDistance(const VxVector&, float) {}
void TurnAngleToward(int32_t*, int32_t) {}
// ---- end shock waves, shake, turning ----

// ---- pulleys, explosion ----
void CreateStageUdreels(int) {}
Task* CreateGolemExplosion(const VxVector&, float, float, int) { return nullptr; }
// ---- end pulleys, explosion ----
