// Least forms of the golem pieces and boss services not built yet, so that
// what is built links. Each block goes when its real piece lands.
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"


// ---- golem body ----
GolemWork* GolemWorkPtr = nullptr;
Task* CreateGolem(const VxVector&, int) { return nullptr; }
int32_t GolemPlayerSector() { return 0; }
// ---- end golem body ----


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

