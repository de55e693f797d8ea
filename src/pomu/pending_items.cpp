// Placeholders until the real definitions land; this file goes then.
#include "src/pomu/al_items.h"

Task* ALO_CreateFruit(int32_t, const VxVector*, int32_t, const VxVector*, GardenItemEntry*) { return nullptr; }
Task* ALO_CreateSeed(int32_t, const VxVector*, const VxVector*, GardenItemEntry*) { return nullptr; }
Task* ALO_CreateObakeHead(int32_t, const VxVector*, int32_t, const VxVector*, GardenItemEntry*) { return nullptr; }
Task* ALO_CreateDrive(int32_t, const VxVector*, const VxVector*, GardenItemEntry*) { return nullptr; }
void ALO_FruitExecutor(Task*) {}
void ALO_SeedExecutor(Task*) {}
void ALO_ObakeHeadExecutor(Task*) {}
void ALO_GlommDriveExecutor(Task*) {}
void AL_FruitBite(Task*, int32_t, int32_t) {}
int32_t AL_FruitBitesLeft(Task*) { return 0; }
