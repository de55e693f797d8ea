// Whether the current viewport's view dips below a water height.
#pragma once
#include <cstdint>

// 1 when the current screen's camera is not below the height, at most 3 units
// above it, and the height lies above the probe point one unit ahead of the
// camera on the lower edge of its view; else 0 (0 without a camera).
int32_t CameraViewCrossesHeight(float height);
