// Stage 18's lens-flare sources ("EFLENSF0"): a bright light whose flare is
// drawn over the picture. Sources with bit 0 of the X angle take part in
// the nearest-source choice (a registry of six): they draw only while no
// registered source is strictly nearer to the camera eye. No flare is drawn
// while viewport 0's land mask has any of the bits 0x700000.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

constexpr int32_t kStg18FlareSources = 6;
constexpr uint32_t kStg18FlareHiddenAreas = 0x700000u;
extern Task* Stg18LensFlareSources[kStg18FlareSources];

void ObjectLensFlare_stg18(Task* task);
void Stg18LensFlareDisplay(Task* task);
void Stg18LensFlareRemove(Task* task);
// 1 when no registered source is strictly nearer to the current viewport's
// camera eye, else 0.
int32_t Stg18IsNearestLensFlare(const Task* source);
