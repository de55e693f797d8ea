// Breakable parts and break sounds. A stage object may carry up to eight
// parts that are hit one by one: each part is a child task and an attack
// target; when an attack hits it (the collision pass sets its ObjectWork flag
// 0x4), it records the hit in a bit of its parent's ObjectWork byte 1
// (`nextAction`), puffs smoke, flashes and is gone. The parent only watches
// its bits. `PlayBreakSound` is the one routine that plays the sound of
// something breaking, by material kind.
//
// A part's ObjectWork: action byte = mode (0 single, 1 paired); byte 1 while
// non-zero keeps the part from registering its collision (the parent can
// switch a part off); byte 3 (`character`) = the part index; position = its
// place. Its EnemyWork (velocity slot) decides, in paired mode, the second bit.
//
// Parent bits (byte 1): single mode, bit i for part i (0-7); paired mode, bits
// 2i (hit) and 2i + 1 (the part's EnemyWork held an object when hit), part
// indices 0-3. A part whose index lies outside its mode's range sets no bit.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

constexpr uint8_t kBreakablePartSingle = 0;
constexpr uint8_t kBreakablePartPaired = 1;
constexpr uint16_t kBreakablePartHitFlag = 0x0004;  // ObjectWork flag set by the collision pass

// The one target shape of the first two create routines (class 2): kind 12,
// a sphere of radius 1 at the part, class mask 0x77, strength 0, flags
// 0x00FC0000. The record's flag 0x40 is cleared after it is made.
extern const CollisionShape kBreakablePartShape;
constexpr int32_t kBreakablePartClass = 2;

// Single mode, index 0, the target shape (made on the part's first frame).
// Null when the task cannot be had.
Task* CreateBreakablePart(Task* parent, const VxVector* position);
// Paired mode, index 0, the target shape (made on the part's first frame).
Task* CreateBreakablePartPaired(Task* parent, const VxVector* position);
// Single mode with the given index, made at once: with shapes, the first shape
// as its collision (class 2, the record's flag 0x40 left as made); without,
// no collision. Null when the task or its records cannot be had.
Task* CreateBreakablePartEx(Task* parent, const CollisionShape* shapes, const VxVector* position, int32_t index);

// The first exec of the first two kinds: exec, destructor, collision and
// EnemyWork, then nothing more this frame.
void BreakablePartLoad(Task* task);
void BreakablePartExec(Task* task);

// The break sounds, by material kind 0-10, at the position (owner 0, priority
// 0, volume offset 127). Kind 5 also starts the crumbling timer task; kind 10
// picks one of five effects with the game's random generator. A kind outside
// 0-10 plays nothing.
void PlayBreakSound(int32_t kind, const VxVector* position);
// The effect of a kind 0-9 (kind 10 and others: -1).
int32_t BreakSoundEffect(int32_t kind);
// Kind 10's choices, by index trunc(rand / 32768 x 100) mod 5.
extern const int32_t kBreakSoundRandomEffects[5];

// The crumbling timer ("ComObjDmySe", level 3): the word after its ObjectWork
// flags counts down one a frame; each time it passes below 0 it restarts at
// trunc(rand / 32768 x 8 + 6) and byte 1 goes down by one, and when byte 1 was
// already 0 or less the task frees itself.
void ComObjDmySe(Task* task);
