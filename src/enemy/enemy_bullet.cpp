// The enemy bullet: see enemy_bullet.h.
#include "src/enemy/enemy_bullet.h"

#include "src/enemy/spark/spark.h"

EnemyTexHolder EnemyBulletTexHolder = {nullptr, "E_BULTEX", nullptr};
EnemyBulletOutsideCalls EnemyBulletCalls = {nullptr, &CreateSparks};
void ResetEnemyBulletCalls() { EnemyBulletCalls = {nullptr, &CreateSparks}; }

void FireEnemyBullet(Task*, const VxVector*, uint8_t, const VxVector*) {}
void SetupEnemyBullet(Task*, const VxVector*) {}
void LoadEnemyBulletTextures() {}
void ReleaseEnemyBulletTextures(Task* task) { EnemyTexHolderDestructor(task); }
void EnemyBulletExecutor(Task*) {}
void DisplayEnemyBullet(Task*) {}
void SpawnEnemyBulletTrail(Task*, const VxVector*, const VxAngle3*, const VxVector*) {}
void EnemyBulletTrailExec(Task*) {}
void DisplayEnemyBulletTrail(Task*) {}
void EnemyBulletFly(Task*, ObjectWork*, EnemyWork*) {}
void EnemyBulletLinger(ObjectWork*) {}
VxChunkModel* EnemyBulletModel() { return nullptr; }
VxChunkModel* EnemyBulletTrailModel() { return nullptr; }
