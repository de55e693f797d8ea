// "EFFOBJ0": a placed particle source. It draws nothing itself: each frame,
// with the chance its placement sets, it calls one of the common spawners with
// a velocity and a size taken from its placement.
//
// Placement: X angle low byte the kind (0-17; higher kinds spawn nothing),
// next byte the chance c (c / 255 a frame); scale x the upward speed, scale y
// the spread, scale z the size; the Y and Z angles turn the velocity.
//
// Sample data: none (the spawners' own textures).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr int32_t kEffectSourceKinds = 18;
// The largest base size; a particle is at most 1.1 times it.
constexpr float kEffectSourceMaxSize = 20.0f;

// The load function (work flags 2, level 2): range check, then the exec.
void ObjectEffObj0(Task* task);
void EffObj0Exec(Task* task);
// One spawn of the kind at the position (kinds past 17 do nothing); true when
// a spawner was called.
bool SpawnEffectSourceKind(int32_t kind, const VxVector* position, const VxVector* velocity, float size);
