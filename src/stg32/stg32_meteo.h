// Stage 32's rocks and fire: the floating meteor that shatters at a player's
// touch ("METEO"), the big meteor that players push by attacking it and that
// explodes when it rolls into something ("METEOBIG"), the meteor streaks that
// fly past the camera and the fireballs that rain onto the ground. The entry
// points the stage module and the object list use are in stg32_kinds.h; these
// are the execs, displays and destructors they install, and what they share.
//
// Task records:
// - METEO: the ObjectWork (scale x picks the look, scale y and z add to the
//   spin in degrees a frame), one collision sphere.
// - Streak: the ObjectWork as the stage's spawner fills it: the scale slot is
//   the velocity, angle z the life in frames, the word after the flags counts
//   frames.
// - Fireball: a FireBallWork record in the velocity-work slot; the ObjectWork's
//   scale slot is the end point, its next-action byte the burst flag, the word
//   after the flags counts frames since arrival.
// - METEOBIG: the common ObjectMoveWork in the aux-work slot, the velocity in
//   the velocity work, and a MeteoBigShade record in the user-work slot.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/object/topdown_target.h"
#include "src/kernel/stage_data.h"
#include "src/stg32/stg32_data.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

// ---- Stage sound effects (the stage's own effect table) ----
constexpr int32_t kFireBallWhistleEffect = 0x00;
constexpr int32_t kFireBallFlightEffect = 0x01;
constexpr int32_t kFireBallImpactEffect = 0x02;
constexpr int32_t kFireBallBurstEffect = 0x03;
constexpr int32_t kMeteoBigStruckEffect = 0x04;
constexpr int32_t kMeteoBigRollEffect = 0x05;
constexpr int32_t kMeteoBigExplosionEffect = 0x06;
constexpr int32_t kMeteoShatterEffect = 0x08;

// ---- The looks ----
// Every model and texture list of Stg32MeteorData: models in `model` (null
// where the data lacks one: a plain box stands in), lists in `texlist`.
struct Stg32MeteorLook {
    VxChunkModel* model[int(Stg32MeteorData::Count)];
    VxTexlist* texlist[int(Stg32MeteorData::Count)];
};
// Tests put a look here in place of the data module's.
extern const Stg32MeteorLook* Stg32MeteorLookOverride;
// The look from the data module (or the override); what is missing or does
// not lie in the module reads as null and is said once.
Stg32MeteorLook Stg32MeteorLookNow();
// Takes the look from the data module into the record the loads and displays
// read (the stage's init does this with its other data; code that makes the
// rocks without the init calls it itself), and forgets it again at the
// stage's free, when the module's records may go.
void Stg32TakeMeteorLooks();
void Stg32ForgetMeteorLooks();

// Sizes of the plain boxes that stand in for missing models (their bounding
// radius where a model's radius is asked for).
constexpr float kPlainMeteorRadius = 10.0f;
constexpr float kPlainFireBallRadius = 6.0f;

// ---- METEO ----
// The look of a placement: (integer part of scale x) & 1, through the
// float-to-int helper (NaN and huge values give look 0).
int32_t MeteoVariant(float scaleX);
constexpr int32_t kMeteoPieces = 30;
constexpr float kMeteoBlastFactor = 5.0f;   // the blast's radius / the sphere's
constexpr float kMeteoRadiusFactor = 0.7f;  // the sphere's radius / the model's
void MeteoExec(Task* task);
void Stage32MeteoDisplay(Task* task);

// ---- The streaks ----
void MeteorStreakExec(Task* task);
void MeteorStreakDisplay(Task* task);
void MeteorStreakDestructor(Task* task);
constexpr uint32_t kStreakEarlyColour = 0xFFFF7000u;
constexpr uint32_t kStreakLateColour = 0xFFFF2030u;

// ---- The fireballs ----
struct FireBallWork {
    VxVector velocity;
    float hopHeight;
    float hopSpeed;
    float spinX;  // degrees a frame
    float spinY;
};
static_assert(sizeof(FireBallWork) == 28, "FireBallWork is 28 bytes");
FireBallWork* GetFireBallWork(Task* task);
constexpr float kFireBallSpeed = 5.0f;
constexpr int32_t kFireBallLastFrame = 60;  // frames after arrival
constexpr int32_t kFireBallPieces = 15;
constexpr uint32_t kFireBallBurntColour = 0xFFFF1010u;
// The tint of a fireball that arrived `frames` ago: white at 0, turning to
// kFireBallBurntColour at 60.
uint32_t FireBallTint(int32_t frames);
void FireBallExec(Task* task);
void FireBallDisplay(Task* task);
void FireBallDestructor(Task* task);

// ---- METEOBIG ----
struct MeteoBigShadeRecord {
    TopDownProjectionTarget target;  // 64 x 64
};
MeteoBigShadeRecord* GetMeteoBigShade(Task* task);
constexpr float kMeteoBigRadius = 35.0f;
constexpr float kMeteoBigKeepOff = 180.0f;  // no meteor appears this near a player
constexpr int32_t kMeteoBigShadeSize = 64;
constexpr int32_t kMeteoBigPieces = 20;
constexpr float kMeteoBigBlastFactor = 8.0f;
constexpr uint32_t kMeteoBigStopped = 0x80;  // the move record's paused bit
// A player's attack pushes only when the player moves faster than this ...
constexpr float kMeteoBigPushSpeed = 0.3f;
// ... and falls no faster than this.
constexpr float kMeteoBigPushFall = -0.5f;
void MeteoBigExec(Task* task);
void MeteoBigDisplay(Task* task);
void MeteoBigShade(Task* task);
void MeteoBigDestructor(Task* task);
