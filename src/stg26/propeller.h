// Stage 26's propellers: PROPELLER (row 77) and PROPELLER2 (row 88), blade
// assemblies that stand still (neither turns nor animates its model), drawn
// at the size their placement sets and solid only when asked.
//
// Placement: scale x picks the variant, trunc(|scale x|) mod 3 (through the
// float-to-int helper and an unsigned remainder, so NaN and huge values pick
// one too); scale y exactly 0 makes the object solid, any other value leaves
// it without a collision record; scale z sets the size k = scale z + 1 of the
// model and of the shape (the shape's centre height and both sizes grow by
// k). PROPELLER's shape is a capsule-like form 6 (centre (0, 25, 0), a 0.75,
// b 25), PROPELLER2's a sphere of 2.5 whose record radius is 3 x k.
//
// Models (stage data, src/stg26/stg26_data.h): per kind three chunk models
// and their texture lists; a missing model draws as a plain shape, said
// once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg26 {

constexpr int kPropellerRow = 77;
constexpr int kPropeller2Row = 88;
constexpr int32_t kPropellerVariants = 3;
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kPropellerPlainColour = 0xFF90A0B0u;
constexpr uint32_t kPropeller2PlainColour = 0xFFB0A090u;

// Load functions of the rows.
void LoadObjectPropeller(Task* task);   // "PROPELLER"
void LoadObjectPropeller2(Task* task);  // "PROPELLER2"
// The exec of both kinds: the range check, and the collision while solid.
void ObjectPropellerExec(Task* task);
void ObjectPropellerDisplay(Task* task);
void ObjectPropeller2Display(Task* task);

// The variant of a placement's scale x (0 to 2).
int32_t PropellerVariant(float scaleX);

}  // namespace stg26
