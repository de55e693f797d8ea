// The decorative plants of stages 3 and 4: "JP " and "JP_FAR". A plant is one
// row of its stage's plant table, picked by the placement's scale x: stage 3
// has 18 rows (the scale truncated to a 64-bit integer, its low 32 bits taken
// as unsigned, modulo 18), stage 4 has 16 (the truncated scale & 15). The
// "_FAR" row is the same plant kept over a larger range. Stage 4's row 0
// stands with a small collision sphere.
//
// The task: the velocity-work slot holds the row's mesh model and the
// aux-work slot its texture list (both stage data, never the task's: the
// destructor clears the slots before the task's free); spare word 0 = the
// stage (3 or 4). A row whose model the stage data lacks draws a plain box.
#pragma once
#include <cstdint>

#include "src/stg03/stg03_data.h"

struct Task;
struct CollisionShape;

constexpr int kStg03PlantRows = 18;
constexpr int kStg04PlantRows = 16;
// The unload range of "JP_FAR" (1450 squared); "JP " takes the placement
// slot's unload range (168,100 without a slot).
constexpr float kJunglePlantFarRangeSquared = 2102500.0f;
constexpr float kJunglePlantRangeSquared = 168100.0f;
// Stage 3 draws its plants this far above the placement.
constexpr float kStg03PlantLift = 0.5f;
// Stage 4's row 0: a sphere of this radius at the origin, collision class 4.
constexpr float kStg04PlantSphereRadius = 15.0f;
constexpr int32_t kJunglePlantCollisionClass = 4;

// The row a placement's scale x picks on each stage.
uint32_t Stg03PlantRow(float scaleX);
uint32_t Stg04PlantRow(float scaleX);
// The names of the textures stage 3's row `row` draws with (ended by null;
// null for rows 11 and 13, whose lists hold a stage texture of their own
// among 4 and 5), and their count, the least size the row's texture list
// must have.
const char* const* Stg03PlantTextureNames(uint32_t row);
int32_t Stg03PlantTextureCount(uint32_t row);
// The collision shapes of stage 4's row (null for every row but 0).
const CollisionShape* Stg04PlantShapes(uint32_t row);
// The stage data of a row's model and texture list.
Stg03Data JunglePlantModelItem(int32_t stage, uint32_t row);
Stg03Data JunglePlantTexlistItem(int32_t stage, uint32_t row);

// Loaders: stage 3's and stage 4's "JP " and "JP_FAR".
void LoadJunglePlant3(Task* task);
void LoadJunglePlantFar3(Task* task);
void LoadJunglePlant4(Task* task);
void LoadJunglePlantFar4(Task* task);

// "JP_FAR"'s exec: the range test at 1450; on stage 4 then the collision
// registered when the plant has one. ("JP " takes CheckRangeOutExec on stage
// 3 and StaticModelExec on stage 4.)
void JunglePlantFarExec(Task* task);
// Texture list, then the model at the position turned about z, x and y (zero
// angles skipped), raised 0.5 on stage 3.
void JunglePlantDisplay(Task* task);
// Clears the borrowed slots (as StaticModelDestructor).
void JunglePlantDestructor(Task* task);
