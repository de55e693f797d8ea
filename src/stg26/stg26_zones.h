// Stage 26's room zones and pools. Every point of the building lies in one
// zone, a bit of a 32-bit word; the land entries carry the same bits as their
// visibility groups, and each screen's LandVisibilityMask word holds the zone
// bit of its camera. The patrol robots see only what lies in the first
// screen's zone or a zone next to it, and not too far off.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The zone bit of a point (from its x and z): a word with one bit set.
uint32_t GetStage26Zone(const VxVector& point);
// 1 when the task's ObjectWork position lies within 600 of the first player
// and in a zone seen from the first screen's zone, else 0.
int32_t IsVisibleFromPlayerZone(const Task* task);
// The height of the pool surface under the current screen's camera (x, z):
// 60 or 10 over the two pools, -20000 (no water) elsewhere.
float GetStage26WaterHeight();

constexpr float kStage26VisibleRange = 600.0f;
constexpr float kStage26NoWater = -20000.0f;
