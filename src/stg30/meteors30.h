// The space stages' meteors: the rocks hanging in space (the "METEO_SET",
// "METEO_MOVE" rows and their far forms, and stage 40's "METEO_MOVE_F"),
// solid, of four sizes, the moving ones slowly tumbling; and the meteor
// streaks the stages' "BgExec" makes around the camera, falling past it
// trailing fire ("ObjectMeteoFall_stg30", "ObjectMeteoFall_stg40").
//
// Both stages run the same code over a per-stage record (SpaceMeteorStage):
// the finds of its models and lists, the METEO_SET shape, the streak
// particles' sizes and colours. The running stage (CurrentStage) picks it.
//
// Placed meteor: scale x the size kind (its truncation's two low bits), scale
// y and z the extra spin about X and Y in degrees a frame (METEO_MOVE only).
// Streak: the ObjectWork's scale slot is the velocity, angle z the life in
// frames, the word after the flags counts frames, angles x and y turn it.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/stg30/space_data.h"

struct VxChunkModel;
struct VxTexlist;

// The models' radii (both stages) and the collision sphere's: 0.7 x the
// model's, plus 10 for kinds 0 and 3.
constexpr float kMeteorModelRadius[4] = {68.82f, 40.49f, 24.02f, 136.99f};
constexpr float kMeteorSphereFactor = 0.7f;
constexpr int32_t kMeteorStageLight = 3;
// A placed meteor's range without a slot (units, squared).
constexpr float kMeteorDefaultRange = 168100.0f;
// The streaks: a particle 8 frames in 10, its colour turning over the second
// half of the life; angles x and y turned by these each frame.
constexpr float kStreakParticleChance = 0.8f;
constexpr int32_t kStreakTurnX = 65, kStreakTurnY = 81;

struct SpaceMeteorStage {
    int32_t stage;
    StageItemFinds<SpaceData>& (*finds)();
    CollisionShape setShape;   // METEO_SET's one sphere (radius set per kind)
    CollisionShape moveShape;  // METEO_MOVE's
    float particleSize, particleSizeRange;
    uint32_t earlyColour, lateColour;
};
extern const SpaceMeteorStage kStage30Meteors;
extern const SpaceMeteorStage kStage40Meteors;
// Stage 40's record while stage 40 runs, else stage 30's.
const SpaceMeteorStage& RunningMeteorStage();

// The size kind of a scale x (two low bits of its truncation).
int32_t MeteorKindOf(float scaleX);
// The sphere's radius of a kind: 0.7 x the model's radius (+ 10 for kinds 0
// and 3); the model's radius from the data when present, else the table's.
float MeteorSphereRadius(int32_t kind);
VxChunkModel* MeteorModel(int32_t kind);
VxTexlist* MeteorTexlist(int32_t kind);

// Placed meteors.
void LoadMeteoMove(Task* task);
void LoadMeteoSet(Task* task);
void MeteoSpinExec(Task* task);
void MeteoDisplay(Task* task);

// Streaks.
void ObjectMeteoFall_stg30(Task* task);
void ObjectMeteoFall_stg40(Task* task);
void MeteoFallExec(Task* task);
void MeteoFallDisplay(Task* task);
