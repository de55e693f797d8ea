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
constexpr int32_t kSeedKinds = 7;  // 0 to 6

// The items' models in the data module (src/kernel/stage_data.h names them),
// one table: the fruit kinds, the seed kinds, the drive kinds, then the
// headgear kinds 1 to 15. A missing model, or a kind outside its table, is
// drawn as the plain built-in shape (a missing one said once). Tests put
// models of their own in place of the finds here.
constexpr int32_t kItemModelFruitFirst = 0;
constexpr int32_t kItemModelSeedFirst = kItemModelFruitFirst + kFruitKinds;
constexpr int32_t kItemModelDriveFirst = kItemModelSeedFirst + kSeedKinds;
constexpr int32_t kItemModelHeadgearFirst = kItemModelDriveFirst + kDriveKinds;
constexpr int32_t kItemModelCount = kItemModelHeadgearFirst + kHeadgearModels;
extern const void* GardenItemModelOverride[kItemModelCount];
// The data module names of the item models, kItemModelCount rows by the
// kItemModel* firsts (fruit, seeds, drives, headgear).
const char* const* ItemModelNames();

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
// The main displays, the drive's trail (third pass) and the destructors (the
// drive's frees its trails first).
void ALO_FruitDisplay(Task* task);
void ALO_SeedDisplay(Task* task);
void ALO_ObakeHeadDisplay(Task* task);
void ALO_GlommDriveDisplay(Task* task);
void ALO_GlommDriveTrailDisplay(Task* task);
void ALO_GlommDriveDestructor(Task* task);
void ALO_ItemDestructor(Task* task);
// The per-bite effect of a fruit of `kind` on the eater; `last` adds the
// remainders of the quarter split.
void AL_FruitBite(Task* eater, int32_t kind, int32_t last);
// The fruit's bites left (its z angle), 0 for anything else.
int32_t AL_FruitBitesLeft(Task* fruit);
