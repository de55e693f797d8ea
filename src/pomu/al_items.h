// The garden's portable items: fruit (eaten), seeds (planted), headgear
// (worn) and drives (taken in). Each is a task with an ObjectWork, a MoveWork,
// three collision shapes, a registry entry and, when it belongs to the garden,
// its entry of the garden save; they fall, rest, move freely, are carried by
// the player or held by a creature.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct GardenItemEntry;

// Kind bytes of the items' shape 2 (switched on while the player carries one).
constexpr uint8_t kItemShapeFruit = 131;
constexpr uint8_t kItemShapeSeed = 133;
constexpr uint8_t kItemShapeDrive = 135;
constexpr uint8_t kItemShapeHeadgear = 147;
constexpr int32_t kFruitKinds = 24;      // 0 to 23
constexpr int32_t kHeadgearModels = 15;  // 1 to 15; 16 and up are egg shells
constexpr int32_t kDriveKinds = 4;       // 0 to 3, stored as kind + 21
constexpr int32_t kFruitBites = 4;

Task* ALO_CreateFruit(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                      GardenItemEntry* entry);
Task* ALO_CreateSeed(int32_t kind, const VxVector* position, const VxVector* velocity, GardenItemEntry* entry);
Task* ALO_CreateObakeHead(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                          GardenItemEntry* entry);
Task* ALO_CreateDrive(int32_t kind, const VxVector* position, const VxVector* velocity, GardenItemEntry* entry);
void ALO_FruitExecutor(Task* task);
void ALO_SeedExecutor(Task* task);
void ALO_ObakeHeadExecutor(Task* task);
void ALO_GlommDriveExecutor(Task* task);
// The per-bite effect of a fruit of `kind` on the eater; `last` adds the
// remainders of the quarter split.
void AL_FruitBite(Task* eater, int32_t kind, int32_t last);
// The fruit's bites left (its z angle), 0 for anything else.
int32_t AL_FruitBitesLeft(Task* fruit);
