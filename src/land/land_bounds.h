// Bounding spheres of land entries made afresh from their models' vertices.
//
// A land table may mark entries (attribute bit 31) whose model's bounding
// sphere is to be recomputed when the stage starts: the sphere is centred on
// the middle of the box around the model's vertices, its radius the farthest
// vertex from that centre. Only models that lie inside the data module image
// are touched; a model whose vertices cannot be read keeps its sphere.
#pragma once
#include <cstdint>

struct LandTable;
struct VxChunkModel;
struct VxMeshModel;

constexpr uint32_t kLandFixBounds = 0x80000000u;

// Chunk models (vertex chunks of types 35, 41, 42 and 44). Returns the number
// of models whose sphere was made.
int32_t FixLandChunkBounds(LandTable* table);
// Mesh models (their position array of three floats per vertex).
int32_t FixLandMeshBounds(LandTable* table);

// The sphere of one model; false (the model left alone) when it has no
// readable vertex.
bool FixChunkModelBounds(VxChunkModel* model);
bool FixMeshModelBounds(VxMeshModel* model);
