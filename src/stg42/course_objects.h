// Stage 42's course objects: the platforms ("DODAI", and "ObjectVK2Dodai" for
// the generated ones), the generator that lays them ahead of both players
// ("DODAIGEN") and the burning balls over the course ("FIREBALL").
//
// A platform is a land object copied from the stage's platform template (a
// node over a land collision model; what is drawn is the stage's platform
// model, a mesh) with its own copy of the template's model record (its radius grows by 15, never
// the data's), kept in the task's user-work slot and registered for dynamic
// collision. It sinks and then falls away 181 steps after the hero first
// lands on it; the opponent standing on it does not start the count. The
// generator lays one every 300 along +x while a player is within 2100 of the
// next x; a platform laid far behind the player falls at once, and after
// 36,000 generator steps every new one falls one step after it is laid.
// Nothing is laid for a player whose x is not finite, and the fall counter
// saturates in its 16 bits (a gap beyond 81,917 would otherwise wrap it
// negative: such a platform would never fall and never be freed).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxObject;
struct LandCollisionModel;

// ---- Platforms ----
enum : uint8_t { kPlatformSetUp = 0, kPlatformWaiting = 1, kPlatformFalling = 2, kPlatformEnd = 3 };
constexpr uint16_t kPlatformNearFlag = 0x100;
constexpr int16_t kPlatformFallAt = 900;        // the counter above this starts the fall
constexpr int16_t kPlatformLandedCount = 720;   // set on the hero's first landing
constexpr float kPlatformRadiusGrowth = 15.0f;  // added to the copy's bounding radius
constexpr float kPlatformSinkSpeed = -0.15f;
constexpr float kPlatformDropBelow = -100.0f;  // below this the fall speeds up and the range test runs
constexpr float kPlatformFastest = -2.1f;      // the speed decreases by 0.1 while above this
constexpr int32_t kPlatformFallEffect = 4, kPlatformDropEffect = 5;

// The land object and its model copy (the task's user-work slot).
struct PlatformLand {
    VxObject* object;          // 56 bytes, copied from the template
    LandCollisionModel* mesh;  // the template's collision model record, copied
};

// The collision attribute by the grown radius.
uint32_t PlatformCollisionAttribute(float radius);
// The fall counter of a platform laid at nextX for a player at playerX:
// trunc(0.4 (playerX - nextX)), at least -3600, at most 32,767.
int16_t PlatformFallCounter(float playerX, float nextX);

void ObjectVK2Dodai(Task* task);  // load and exec of DODAI and of the generated platforms
void DrawPlatform(Task* task);
void FreePlatform(Task* task);
PlatformLand* PlatformLandOf(Task* task);
// The aux words 1-3 (spins) and 5 (fall speed) of a platform.
int32_t PlatformSpin(const Task* task, int axis);
float PlatformFallSpeed(const Task* task);

// ---- The generator ----
constexpr float kGeneratorAhead = 2100.0f;
constexpr float kGeneratorSpacing = 300.0f;
constexpr uint16_t kGeneratorLatePhase = 0x1000;
constexpr int16_t kGeneratorOldAge = 36000;
void PlatformGenerator(Task* task);
// The generated platforms laid so far in this play (for tests and the bench).
extern int32_t PlatformsLaid;

// ---- Fireballs ----
constexpr float kFireballTriggerWiden = 30.0f;
constexpr int16_t kFireballFuse = 60;
constexpr int32_t kFireballPieces = 20;
constexpr uint32_t kFireballHotColour = 0xFFFF2020u;
constexpr uint32_t kFireballFlameColour = 0xFF3020FFu;
// LerpColor(white, 0xFFFF2020, max(0, sin(fuse x 1280))) (angle units).
uint32_t FireballTint(int32_t fuse);
void ObjectFireball(Task* task);
void FireballExec(Task* task);
void FireballDisplay(Task* task);
void FireballDestructor(Task* task);

// ---- The looks, taken with the stage ----
void TakeCourseLooks();
void ForgetCourseLooks();
