// Stage 28's remaining scenery: TORCHCUP (row 75), a torch cup with a flame;
// WEED (row 83), a plant that sways when run through; EYE (row 80), a solid
// wall eye with a glow; SPIDERWEB (row 90); WINDMILL (row 82), a tower with
// solid turning blades; SHIP (row 88), a sailing ship in the background with
// a sound by distance; LIGHT (row 81), an object light whose parameter x is
// both its reach and its range test (0: never unloaded, no light).
//
// Selectors from placement floats (designs, light templates) go through the
// float-to-int helper with an unsigned remainder. The EYE's and WINDMILL's
// land nodes sit in the user-work slot; without a free node they do without
// (no write, no nearness test).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct StageLight;

namespace stg28 {

// TORCHCUP (x s = parameter x + 1).
constexpr float kTorchCupFlameShapeY = 65.0f;
constexpr float kTorchCupSoundUp = 75.0f;
constexpr float kTorchCupSoundDistance = 100.0f;
constexpr float kTorchCupBillboardUp = 69.2788f;
// WEED.
constexpr float kWeedSwayMinSpeed = 0.2f;
// EYE.
constexpr float kEyeNear = 210.0f;
constexpr uint32_t kEyeAttribute = 0x40000001u;
// WINDMILL.
constexpr float kWindmillNear = 88.74f;
constexpr uint32_t kWindmillAttribute = 0x38400001u;
// SHIP.
constexpr int32_t kShipEffect = 10;
constexpr float kShipHearing = 3500.0f;
constexpr float kShipFullVolumeWithin = 1500.0f;
constexpr int32_t kShipFullVolume = 85;
constexpr float kShipAnimationStep = 0.667f;  // x (parameter y + 1)
constexpr int32_t kLightTemplates = 3;

// The ship's volume offset at distance d (d < 3500).
int32_t ShipVolumeAt(float distance);
// A design (0 or 1) or light template (0 to 2) of a placement float.
int32_t Scenery28Choice(float value, uint32_t choices);
// LIGHT's template k.
StageLight ObjLightTemplate(int32_t k);
// 1 when the first player touches the weed.
int32_t WeedIsTouched(Task* task);

void LoadTorchCup(Task* task);  // "TORCHCUP"
void TorchCupExec(Task* task);
void TorchCupDisplay(Task* task);
void TorchCupFlameDisplay(Task* task);
void LoadWeed(Task* task);  // "WEED"
void WeedExec(Task* task);
void WeedDisplay(Task* task);
void LoadEye(Task* task);  // "EYE"
void EyeExec(Task* task);
void EyeDisplay(Task* task);
void LoadSpiderWeb(Task* task);  // "SPIDERWEB"
void SpiderWebDisplay(Task* task);
void LoadWindmill(Task* task);  // "WINDMILL"
void WindmillExec(Task* task);
void WindmillDisplay(Task* task);
void LoadShip(Task* task);  // "SHIP"
void ShipExec(Task* task);
void ShipDisplay(Task* task);
void LoadObjLight(Task* task);  // "LIGHT"
void ObjLightExec(Task* task);

}  // namespace stg28
