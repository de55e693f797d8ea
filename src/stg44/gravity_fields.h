// Stage 44's gravity fields ("GRAV_SW", also placed in stage 50): invisible
// placements that pull a player toward the centre of a sphere or toward the
// axis of a capsule, or give plain downward gravity back inside a zone.
//
// A field joins the force-field list when it loads (pushed on the front, so
// the field loaded last is asked first) and leaves it in its destructor. The
// placement packs its values: the kind in the low 4 bits of angle x taken
// modulo 3 (0 sphere, 1 capsule, 2 downward zone), the capsule's turn in
// angles y and z, the radius in scale x and the capsule's half length in
// scale y.
//
// Every logic step the stage's exec sums the fields at each player's position
// (UpdatePlayerGravity) and writes that player's gravity direction and its two
// angles; a turn sharper than the dot-product limit rumbles the pad. A point
// at a sphere's centre, or on a capsule's axis segment, has no direction: the
// field adds nothing there.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/object/o_asioto.h"

struct Task;

namespace stg44 {

enum class GravityFieldKind : uint8_t { Sphere = 0, Capsule = 1, DownZone = 2 };

// The kind a placement's angle x packs.
GravityFieldKind GravityFieldKindOf(int32_t angleX);
// A field's reach beyond its radius (scale x).
constexpr float kGravityFieldReachPad = 10.0f;
// The row's unload range squared.
constexpr float kGravityFieldRangeSquared = 9000000.0f;
// A turn whose dot product with the last direction is below this rumbles.
constexpr float kGravityTurnDot = 0.7f;
constexpr int32_t kGravityTurnVibrateValue = 40, kGravityTurnVibrateFrames = 1, kGravityTurnVibrateStrength = 1;
// The fields' hum and its rarer second sound (stage effects 10 and 11).
constexpr int32_t kGravityHumEffect = 10, kGravityHumRareEffect = 11;
constexpr int32_t kGravityHumFrames = 30, kGravityHumRareFrames = 60;
constexpr float kGravityHumRareChance = 0.005f;
// The owner key every field's rare hum shares (one channel for all).
uint32_t GravityHumSharedOwner();

// The load function of "GRAV_SW", its exec, destructor and field callback.
void ObjectGravitySwitch(Task* task);
void GravitySwitchExec(Task* task);
void GravitySwitchDestructor(Task* task);
void GravityFieldCallback(Task* field, const VxVector* point, ForceFieldResult* sum);

// The summed direction at a point: the normalised sum when a field claims the
// point, else (0, -1, 0).
VxVector GravityDirectionAt(const VxVector& point);
// Players 0 and 1 (those with an ObjectWork): the fields summed at the
// player's position, the direction and angles written, the pad rumbled on a
// sharp turn.
void UpdatePlayerGravity();

}  // namespace stg44
