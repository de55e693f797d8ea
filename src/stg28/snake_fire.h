// Stage 28's snake pieces: SNEAKHEAD (row 76), a solid snake-head block with a
// burning flame on each side; SNEAKRAIL (row 77), a solid rail piece;
// SNAKEDISH (row 84), a fire dish on snake arms standing on two pillars;
// SNAKEDISH2 (row 92), the same dish without the pillars, sized by its
// placement; and SNAKESTATUE (row 87), a statue in two designs that players
// stand on.
//
// Placement: position and angle y (angles x and z are cleared at load).
// SNAKEDISH2's scale s = parameter x + 1 sizes its shapes, model, flame and
// sound point; SNAKESTATUE's design d = trunc(|parameter z|) mod 2 (through
// the float-to-int helper and an unsigned remainder) picks its template,
// model and texture list.
//
// Task records: the ObjectWork; the flame frame (0 to 15, started at random)
// in the first spare word; the land node of the solid pieces in the
// user-work slot, none when the pool had no free node or the data lacks the
// template (then no write into a node and no nearness test: the piece is
// still drawn and its shapes still register).
//
// The flames are drawn in the third display pass, additively (draw flag
// 0x8000, blend word 0x900, back to 0x2500) with the fog off unless it is
// locked off, with the stage's fire pack; the flame frame is written into
// the billboard's texture word (low 14 bits, the top two kept).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg28 {

// SNEAKHEAD.
constexpr float kSneakHeadFlameX = 68.5973f;
constexpr float kSneakHeadFlameY = 12.7058f;
constexpr float kSneakHeadSoundSide = 70.0f;  // along (cos a, 0, -sin a)
constexpr float kSneakHeadSoundUp = 15.0f;
constexpr float kSneakHeadNear = 310.0f;
constexpr uint32_t kSneakHeadAttribute = 0x00000001u;
// SNEAKRAIL.
constexpr float kSneakRailNear = 34.223f;
constexpr uint32_t kSneakRailAttribute = 0x40000001u;
// The dishes: the flame shape, sound point and billboard heights (x s for
// SNAKEDISH2).
constexpr float kSnakeDishFlameShapeY = 108.6638f;
constexpr float kSnakeDishSoundUp = 110.0f;
constexpr float kSnakeDishBillboardUp = 108.268f;
// SNAKESTATUE.
constexpr float kSnakeStatueNear = 113.56f;
constexpr float kSnakeStatueLift = 0.2f;
constexpr uint32_t kSnakeStatueAttribute = 0x20000001u;
constexpr int32_t kSnakeStatueDesigns = 2;

// The flame crackle: sound 5 within 120 units of the flame's point, 15
// frames, priority 1, volume offset 25.
constexpr int32_t kFlameCrackleEffect = 5;
constexpr float kFlameCrackleDistance = 120.0f;
constexpr int32_t kFlameCrackleFrames = 15;
constexpr int32_t kFlameCrackleVolume = 25;

// SNAKESTATUE's design of a placement's parameter z (0 or 1).
int32_t SnakeStatueDesign(float parameterZ);
// SNEAKHEAD's two sound points (the second one's owner is the head's key
// plus one) for a head at `at` turned by `angleY`.
void SneakHeadSoundPoints(const VxVector& at, int32_t angleY, VxVector* first, VxVector* second);

void LoadSneakHead(Task* task);  // "SNEAKHEAD"
void SneakHeadExec(Task* task);
void SneakHeadDisplay(Task* task);
void SneakHeadFlameDisplay(Task* task);
void LoadSneakRail(Task* task);  // "SNEAKRAIL"
void SneakRailExec(Task* task);
void SneakRailDisplay(Task* task);
void LoadSnakeDish(Task* task);  // "SNAKEDISH"
void SnakeDishExec(Task* task);
void SnakeDishDisplay(Task* task);
void SnakeDishFlameDisplay(Task* task);
void LoadSnakeDish2(Task* task);  // "SNAKEDISH2"
void SnakeDish2Exec(Task* task);
void SnakeDish2Display(Task* task);
void SnakeDish2FlameDisplay(Task* task);
void LoadSnakeStatue(Task* task);  // "SNAKESTATUE"
void SnakeStatueExec(Task* task);
void SnakeStatueDisplay(Task* task);

// The flame frame of a snake piece, dish, awning, torch cup (0 to 15).
uint32_t FlameFrameOf(const Task* task);

}  // namespace stg28
