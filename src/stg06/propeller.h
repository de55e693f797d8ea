// Stage 6's propeller float ("PNP"): a platform held up by a propeller,
// bobbing 19 units above its placement. A player who lands on its top pad is
// thrown back up with his horizontal motion reversed; the platform dips and
// springs back, the propeller spins with the platform's motion and its three
// blades are solid.
//
// Stage data: the float's model tree (the base node's model, its first child
// the propeller, that node's sibling the pad), the column mesh drawn below the
// float and at its top limit, and their texture list. Without the tree the
// float draws a plain box (said once per data module); it stays solid through
// its shapes.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/stg06/stg06_objects.h"

// The record in the velocity-work slot (an AllocTagged block).
struct PropellerWork {
    int32_t angle;      // the propeller's turn (16-bit units, wrapping)
    float spinSpeed;    // the propeller's spin
    float baseHeight;   // the placement's y
    float riseSpeed;    // the platform's vertical speed
    float recoverStep;  // added to the rise speed each frame of a dip
};
static_assert(sizeof(PropellerWork) == 20, "PropellerWork is 20 bytes");

// The platform rests this far above its placement.
constexpr float kPropellerRestHeight = 19.0f;
// The ObjectWork kind byte of a float.
constexpr uint8_t kPropellerKind = 9;
// Frames of a dip after a landing.
constexpr uint8_t kPropellerDipFrames = 23;
// Frames the landing player has no control.
constexpr int16_t kPropellerNoControlFrames = 13;
// The collision shapes: the pad (0), the body (1), the three blades (2-4).
constexpr int32_t kPropellerPadShape = 0;
constexpr int32_t kPropellerShapeCount = 5;
constexpr uint8_t kPropellerShapeKind = 11;
// Sound effects: the landing, the dip's midpoint, a bump at the bottom.
constexpr int32_t kPropellerLandEffect = 0x0000;
constexpr int32_t kPropellerDipEffect = 0x0001;
constexpr int32_t kPropellerBumpEffect = 0x0002;
// The pad is drawn this much lower per frame of dip left (5 units at the start).
constexpr float kPropellerPadDipPerFrame = 0.2173913f;

// Exported names of the float's stage data.
constexpr const char* kPropellerModelName = "korvaleStg06PropellerModel";    // VxObject tree
constexpr const char* kPropellerColumnName = "korvaleStg06PropellerColumn";  // VxObject over a mesh
constexpr const char* kPropellerTexlistName = "korvaleStg06PropellerTexlist";

// The plain box drawn when the model is missing (ARGB).
constexpr uint32_t kPropellerPlainColour = 0xFF4080E0u;

void PropellerExec(Task* task);
void PropellerDisplay(Task* task);
void PropellerSortedDisplay(Task* task);
void PropellerDestructor(Task* task);

// The float's record, or null.
PropellerWork* PropellerWorkOf(const Task* task);
// The horizontal part of a landing velocity after the limit of a fast landing:
// above 0.4 scaled to 0.4, above 0.01 scaled to 0.2 (when the speed is above
// 2.0; slower landings keep it).
void PropellerLimitHorizontal(float speed, float* vx, float* vz);
