// Stage 28's blocks, signboards and the carriable pyramid.
//
// BLOCK (row 78): a solid block sized by its placement: parameters x, y, z
// are its scale minus 1 on each axis; angles x, y, z turn it (about z, then x,
// then y). It has a land node from the stage's template (attribute 1) and no
// shape of its own; flag 0x100 is set while a player is within (the largest
// scale) x 200 + 10 of it. Without a node from the pool it does without it.
//
// BOARD (row 91): a signboard in two designs (trunc(|parameter z|) mod 2, an
// unsigned remainder) drawn at (s, s, 1), s = parameter x + 1, with a softly
// pulsing additive glow; only the range check runs.
//
// PYRAMID (row 86): a small pyramid players pick up and carry
// (CarriableObjectExec of src/object/o_carry): the low byte of angle z is its
// contents (high four bits n: the chance n x 0.1 + 0.05 of an animal on the
// first lift of its placement; low four bits k the kind), then angle z is
// cleared.
//
// Models (stage data, src/stg28/stg28_data.h): a missing model draws as a
// plain shape, said once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg28 {

constexpr int kBlockRow = 78;
constexpr int kPyramidRow = 86;
constexpr int kBoardRow = 91;

constexpr uint32_t kBlockLandAttribute = 0x00000001u;
constexpr int32_t kBoardDesigns = 2;
// The move-work parameter the pyramid sets (the floor restitution).
constexpr float kPyramidFloorRestitution = 0.39f;

void LoadBlock28(Task* task);  // "BLOCK"
void Block28Exec(Task* task);
void Block28Display(Task* task);
// The near range of a block: the largest of its three scales x 200 + 10.
float Block28NearRange(const Task* task);

void LoadBoard28(Task* task);  // "BOARD"
void Board28Display(Task* task);
int32_t Board28Design(float parameterZ);
// The glow level of a frame counter (c = frames mod 60): trunc(c x 0.25 x
// 208) for c <= 4, else trunc((59 - c) / 54 x 208).
uint32_t Board28GlowLevel(uint32_t frames);

void LoadPyramid28(Task* task);  // "PYRAMID"
void Pyramid28Display(Task* task);
void Pyramid28Destructor(Task* task);

}  // namespace stg28
