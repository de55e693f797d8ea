// Stage 7's floating debris: a cloud of particles round the midpoint of
// player 0 and the camera, shown while the camera is under water; the
// particles keep their place in the world as the centre moves, drift in a
// slowly turning current, and those that leave the sphere come back near its
// rim. Shown, each particle is drawn as a small additive quad of the debris
// texture.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/stagecommon/water_debris.h"

struct Task;
struct VxTexlist;

constexpr int32_t kDebrisParticleCount = 1270;
constexpr float kDebrisRadius = 100.0f;

// The debris texture (one): the debris task loads the archive
// kDebrisTexArchive into this list when it starts and releases it when it
// goes. Without the archive the particles are not drawn.
constexpr const char* kDebrisTexArchive = "stg07_mizugomi";
extern VxTexlist Stg07DebrisTexlist;

// The record in the debris task's velocity-work slot (a tagged block): the
// particles (positions relative to the centre, one tagged block), their
// count and the creator's slot for the task (or null).
struct DebrisWork {
    VxVector* particles;
    int32_t count;
    Task** owner;
    int32_t texturesLoaded;  // 1 when the start loaded the debris texture
};
KORVALE_ASSERT_LAYOUT32(sizeof(DebrisWork) == 16, "DebrisWork is four words");

// Starts the debris task (level 1, "MizugomiExec"), shown, its centre at
// GetPlayerCameraMidpoint and its particles anywhere within the radius: null
// and nothing done without player 0 or when an allocation fails. The task is
// stored in the owner slot (when given), which its destructor clears while it
// still holds it.
Task* StartMizugomi(Task** ownerSlot);

// Shows (under water: drift and draw) or hides (above: frozen, not drawn) the
// debris task; null is ignored.
void ShowMizugomi(Task* debris);
void HideMizugomi(Task* debris);

// The drift speed of the current (DebrisDriftSpeed) and the particles' frame
// (DriftMoteCloud) are the water debris's: src/stagecommon/water_debris.h.

// The task's functions.
void MizugomiExec(Task* task);
void MizugomiDisplay(Task* task);
void MizugomiDestructor(Task* task);
