// The render device's deferred release: an object queued with a count of
// frames is released when its count runs out, one count a frame after the
// present, so that nothing drawn in the frames before it still refers to it.
#pragma once
#include <cstdint>

// The count the device's callers queue with.
constexpr int32_t kVxDeferredReleaseFrames = 10;

using VxReleaseFunc = void (*)(void* object);

// Queues the object; `release` is called with it on the sweep that brings its
// count to 0. A null object or function queues nothing; a count below 1
// releases it on the next sweep.
void vxQueueDeferredRelease(void* object, VxReleaseFunc release, int32_t frames = kVxDeferredReleaseFrames);
// One sweep (called once a frame after the present).
void vxSweepDeferredReleases();
// Releases every queued object at once (device shut-down, tests).
void vxFlushDeferredReleases();
// Objects still queued.
int32_t vxDeferredReleaseCount();
