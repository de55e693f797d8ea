// Hit stars and dizzy stars: a burst of six stars flying out of a struck
// character for ten frames, and three stars circling above a dizzy
// character's head while its dizziness timer runs. Both draw one of two star
// models built here (a flat five-pointed star, yellow or orange).
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

// Six "CrashStar" tasks on level 3 at the centre of the player's first
// collision shape; nothing without the player's ObjectWork.
void CreateCrashStars(int32_t player);
// Three "ConfuStar" tasks on level 3 circling the player's head point.
void CreateConfuStars(int32_t player);

void CrashStarExec(Task* task);
void ConfuStarExec(Task* task);
void DisplayStar(Task* task);

// A flat star of up to eight points built in code: the centre, the outer
// points and the inner points between them, facing +z, in one material colour.
constexpr int kFlatStarMaxPoints = 8;
struct FlatStarModel {
    uint32_t vwords[2 + 6 * (1 + 2 * kFlatStarMaxPoints) + 1];
    uint16_t pwords[4 + 3 + 5 * kFlatStarMaxPoints + 1];
    VxChunkModel chunk;
    VxObject node;
};
void BuildFlatStar(FlatStarModel* model, int points, float outer, float inner, uint32_t argb);

// The star trees: colour 0 orange, 1 yellow.
VxObject* StarObject(int32_t colour);
// The star mesh's outer radius.
constexpr float kStarRadius = 1.21f;
