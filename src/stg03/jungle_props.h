// Stage 3's small scenery: the direction signs "YAJI" and "YAJI2", the wooden
// fence "SAKU" (also in stage 4's list), and the static props "TESTWOOD" (one
// chunk model kept alive over a long range) and "TEST" (a node tree of chunk
// models). Each draws its model of the stage data, or a plain box without it.
#pragma once
#include <cstdint>

#include "src/land/c_colli.h"

struct Task;

// The fence's collision: one box (centre (0, 5, 0), half sizes 25, 6, 1.5,
// not turned with the object), stretched by the placement's scale + 1 per
// axis, collision class 4.
extern const CollisionShape kJungleFenceShape;
constexpr int32_t kJungleFenceCollisionClass = 4;

// "TESTWOOD" is tested against 2050 squared (its row spawns it at 2000).
constexpr float kStaticPropRangeSquared = 4202500.0f;

// Signs: range test; exec CheckRangeOutExec; the sign drawn scaled by the
// placement's scale + 1 per axis, the model's bounding radius widened by the
// largest scale + 1 for the draw.
void LoadJungleSign(Task* task);   // "YAJI"
void LoadJungleSign2(Task* task);  // "YAJI2"
void JungleSignDisplay(Task* task);
void JungleSign2Display(Task* task);

// "SAKU": range test; exec RangeCheckAndCollide; its box as above.
void LoadJungleFence(Task* task);
void JungleFenceDisplay(Task* task);

// "TESTWOOD": range test at 2050; its own exec repeats it.
void LoadStaticProp(Task* task);
void StaticPropExec(Task* task);
void StaticPropDisplay(Task* task);
// "TEST": range test; exec CheckRangeOutExec; the node tree walked.
void LoadStaticPropTree(Task* task);
void StaticPropTreeDisplay(Task* task);
