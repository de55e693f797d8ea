// Stage 17's parked cars ("CARKAZ"): single cars that stand where they are
// placed, push players out of their box, carry beacons when they are police
// or service cars (a police car also a siren child) and are wrecked by hard
// hits as stage 13's cars are (src/stagecommon/car_crash.h). The kinds are
// stage 17's own table of src/stagecommon/traffic.h (CarKindTable(17)).
//
// For the module: the load is ObjectCarKaz17 ("CARKAZ"); the stage's init
// calls Stg17TakeParkedCarData and its free Stg17ForgetParkedCarData.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CarKind;

// Origin flag set by the display while the car is not drawn.
constexpr uint8_t kCarUndrawn = 0x10;
// The footprint box: its template is a cube of half size 15; the upper
// vertices take the corners at this height, the lower ones are moved below.
constexpr float kFootprintTop = 3.5f;
constexpr float kFootprintBottom = -200.0f;
constexpr int32_t kFootprintVertices = 8;
// The beacon's turn per frame and the glows' size.
constexpr int32_t kBeaconTurn = 1280;
constexpr float kBeaconGlowWidth = 10.0f;
constexpr float kBeaconGlowHeight = 8.0f;

// The kind row for a placement's scale Y: trunc(scale Y + 0.1) taken modulo
// 16 with a non-negative remainder; 0 draws a random car of rows 2 to 8.
int32_t ParkedCarKindRow(float scaleY);

void Stg17TakeParkedCarData();
void Stg17ForgetParkedCarData();

void ObjectCarKaz17(Task* task);
void ParkedCar17Exec(Task* task);
void ParkedCar17Display(Task* task);
void ParkedCar17Destroy(Task* task);

// The eight footprint vertices the last display rebuilt (template order), and
// whether it rebuilt them.
bool ParkedCarFootprint(VxVector out[kFootprintVertices]);
// The footprint's vertices for a kind and the car's angles, from the
// template's vertices (upper ones with y above 0).
void BuildParkedCarFootprint(const CarKind* kind, const VxAngle3* angles, const VxVector* templ,
                             VxVector out[kFootprintVertices]);
