// Perception fields: invisible collision spheres a garden object or creature
// puts into the world to tell others that something happens at a place. A
// field carries one kind byte; whoever wants to notice it asks its own
// collision hits for a partner shape of that kind. A field registers its
// sphere every frame and ends when its lifetime runs out or its owner ends.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// Field kinds created in the garden.
constexpr int32_t kFieldChild151 = 151;
constexpr int32_t kFieldStartle = 162;
constexpr int32_t kFieldRaceTree = 170;
constexpr int32_t kFieldWatered = 173;
constexpr int32_t kFieldDoodle = 169;
constexpr int32_t kFieldTouch = 175;  // a creature reaching out or calling
constexpr int32_t kFieldRacePanel = 200;
constexpr int32_t kFieldTelevision = 201;
constexpr int32_t kFieldRadio = 202;

// A field task at level 2 named "AL_FieldExecutor": the sphere of `radius`
// centred on `position`. A lifetime of 1 or more ends the field after that
// many registered frames; 0 or less lets it live until it is freed. Null when
// the task or its work cannot be had.
Task* AL_CreateField(int32_t kind, const VxVector* position, float radius, int32_t lifetime);
// As AL_CreateField, but an unnamed child task of `owner` (it ends with its
// owner); the owner's child-field member names it until a newer child field
// replaces it or the field is freed.
Task* AL_CreateChildField(int32_t lifetime, const VxVector* position, Task* owner, int32_t kind, float radius);
void AL_FieldExecutor(Task* task);
