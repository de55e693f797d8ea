// Enemy debris and the caught-enemy ball: see enemy_debris.h.
#include "src/enemy/enemy_debris.h"

void SpawnEnemyDebris(const ObjectWork*, VxChunkModel* const*, VxTexlist*) {}
void SpawnEnemyScrap(int32_t, const VxAngle3*, const VxVector*) {}
Task* CreateDebrisTask(TaskCallback) { return nullptr; }
Task* CreateEnemyBall(int32_t, VxObject*, VxTexlist*, const VxVector*, const VxVector*) { return nullptr; }
void DebrisPieceExec(Task*) {}
void DisplayDebrisPiece(Task*) {}
void ScrapBitExec(Task*) {}
void DisplayScrapBit(Task*) {}
void EnemyBallExec(Task*) {}
void DisplayEnemyBall(Task*) {}
VxChunkModel* EnemyScrapModel(int32_t) { return nullptr; }
void EnemyDefeatRemains(Task*, EnemyWork*, VxChunkModel* const*, VxTexlist*, int32_t, VxObject*) {}
