// The enemy bomb: see enemy_bomb.h.
#include "src/enemy/enemy_bomb.h"

EnemyTexHolder EnemyBombTexHolder = {nullptr, "E_BOMTEX", nullptr};

Task* CreateEnemyBomb(Task*, const VxVector*, int32_t, int32_t) { return nullptr; }
void SetupEnemyBomb(Task*, int32_t) {}
void LoadEnemyBombTextures() {}
void EnemyBombExecutor(Task*) {}
void DisplayEnemyBomb(Task*) {}
void DisplayRestingBomb(Task*) {}
void DisplayContactBomb(Task*) {}
void DisplayRingBomb(Task*) {}
void DisplayPillarBlast(Task*) {}
