// What the gas tanks of the stages that place one share: the blink of a
// damaged tank (white to red, then red and dark red in turn), the spring
// that shakes its upper part, and the draw of a model or, without one, a
// plain box in its place.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct ObjectWork;
struct Task;
struct VxMeshModel;

// The blink's tints and its steps a frame (up to red, down to dark red).
inline constexpr uint32_t kGasTankWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kGasTankRed = 0xFFFF5050u;
inline constexpr uint32_t kGasTankDarkRed = 0xFF803838u;
inline constexpr float kGasTankBlinkUp = 0.05f;
inline constexpr float kGasTankBlinkDown = 1.0f / 30.0f;

// The tint, kept as a word in the place of the scale's z.
void SetGasTankTint(ObjectWork* o, uint32_t tint);
uint32_t GasTankTint(const ObjectWork* o);

// One frame of the blink. The phase is the action (0, or past 3: start in
// white at phase 1), the fraction of the phase the scale's y: phases 1 to 3
// go from one tint to another by their step a frame, then on to the next.
void StepGasTankBlink(ObjectWork* o);

// One frame of the spring, per axis: offset += speed, then speed = speed x
// keep - offset x pull.
void StepGasTankSpring(VxVector* speed, VxVector* offset);

// A model from the data, tinted or not; or in its stead a plain box (half w x
// h x w from y0) in the colour times the tint.
void DrawGasTankModelOrBox(VxMeshModel* model, uint32_t tint, bool tinted, float w, float h, float y0, uint32_t colour);

// The destructor of a gas tank that keeps its spring record in the
// velocity-work slot: the task waits for its children (the valve targets),
// the placement slot keeps the broken valves' bits (the next-action byte) and
// the record is freed, its slot cleared.
void GasTankDestructor(Task* task);
