// E PATHGHOST, the see-through ghost of E GHOST flying one of twelve built-in
// paths once a player comes near its trigger point (the path scheme of
// src/enemy/enemy_path_scheme.h, heading along its velocity). It does not
// attack: a player may destroy it (200 points, 400 after a spin attack), and
// it stretches up as it fades away over 50 frames. Triggered once, its
// placement never brings it back.
//
// Placement: as the path scheme's (x angle bits 0-3 and the z angle are not
// read). Scale X and Y are reset to 1.0 after the scheme has read them (scale
// Y stretches the drawing). EnemyWork `float3` the visibility.
//
// The task's second spare word holds its `GhostWork` (the common ghost body,
// kind 0, factor 0.9, phase step 0x3000, wave 0xBCC); the destructor frees it
// with its deformers and clears the word. The user-work slot holds the path
// scheme's record.
//
// Debug output: see src/enemy/e_ghost.h.
#pragma once
#include <cstdint>

#include "src/enemy/e_ghost.h"
#include "src/kernel/task.h"

// ObjectWork actions are the path scheme's: 0 set-up, 1 waiting (unseen), 2
// on the path, 3 flying straight on, 4 floating, 5 fading (after a hit), 6
// freed.

// The load function and exec of the row "E PATHGHOST".
void EnemyPathGhostExec(Task* task);
// The main display pass.
void DisplayEnemyPathGhost(Task* task);
// Destructor: as E GHOST's, then the GhostWork of the spare word.
void ReleaseEnemyPathGhost(Task* task);
// The GhostWork of the second spare word (null before the set-up or after
// the destructor).
GhostWork* PathGhostWorkOf(const Task* task);
// The one motion row (no motion: mode 3, blend 1.0, step 0.5).
const EnemyMotionEntry* PathGhostMotionTable();
