// Enemy lights and jets: see enemy_light.h.
#include "src/enemy/enemy_light.h"

EnemyLightParticle EnemyLightParticles[kEnemyLightQueueSize];
int32_t EnemyLightParticleCount = 0;
Task* EnemyLightDrawTask = nullptr;
EnemyTexHolder EnemyLightTexHolder = {nullptr, "st_c20", nullptr};
EnemyTexHolder EnemyJetTexHolder = {nullptr, "jet1", nullptr};

Task* CreateEnemyLight(Task*, const VxVector*, int32_t) { return nullptr; }
void InitEnemyLight(Task*) {}
void EnemyLightExecutor(Task*) {}
void DisplayEnemyLight(Task*) {}
Task* CreateEnemyJet(Task*, const VxVector*, int32_t, const VxVector*) { return nullptr; }
void InitEnemyJet(Task*) {}
void EnemyJetExecutor(Task*) {}
void DisplayEnemyJet(Task*) {}
void LoadEnemyLightTextures() {}
void LoadEnemyJetTextures() {}
void ReleaseEnemyLightTextures(Task*) {}
void ReleaseEnemyJetTextures(Task*) {}
int32_t QueueEnemyLightParticle(int32_t, const VxVector*, uint32_t) { return 0; }
void DrawEnemyLightParticles(Task*) {}
void EnemyLightDrawTaskDestructor(Task*) {}
float EnemyLightHalfSize(int32_t) { return 0.0f; }
float EnemyLightSize(int32_t) { return 0.0f; }
float EnemyLightFade(int32_t) { return 0.0f; }
