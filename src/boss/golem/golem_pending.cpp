// Least forms of the golem pieces and boss services not built yet, so that
// what is built links. Each block goes when its real piece lands.
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"



// ---- camera ----
void InitGolemCamera(Task*) {}
void StepGolemCamera(Task*) {}
// ---- end camera ----

// ---- pulleys, explosion ----
void CreateStageUdreels(int) {}
Task* CreateGolemExplosion(const VxVector&, float, float, int) { return nullptr; }
// ---- end pulleys, explosion ----
