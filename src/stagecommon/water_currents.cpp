// The helpers of the water currents: see water_currents.h.
#include "src/stagecommon/water_currents.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/stagecommon/last_kit.h"

namespace {

constexpr const char* kWaterCurrentsSource = "..\\..\\src\\stagecommon\\water_currents";

}  // namespace

int32_t CurrentSpeckCount(float radius, float length) {
    const float r = radius / 10.0f;
    float n = r * r * (length / 10.0f) * 0.5f;
    // Clamped before the conversion, so a huge or broken scale cannot come
    // back as a wrapped count.
    if (!(n > 0.0f)) n = 0.0f;
    if (n > float(kCurrentSpecksMost)) n = float(kCurrentSpecksMost);
    return crt::FloatToInt(n);
}

CurrentSpecks* CurrentSpecksOf(const Task* speckTask) {
    return speckTask != nullptr ? reinterpret_cast<CurrentSpecks*>(speckTask->velocityWork) : nullptr;
}

void CurrentSpecksDestructor(Task* task) {
    CurrentSpecks* w = CurrentSpecksOf(task);
    if (w == nullptr) return;
    if (w->ownerSlot != nullptr && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    FreeTagged(w->specks, kWaterCurrentsSource, __LINE__);
    // The distances too: a stream's speck record holds them, and nothing
    // else frees them.
    FreeTagged(w->distances, kWaterCurrentsSource, __LINE__);
    FreeTagged(w, kWaterCurrentsSource, __LINE__);
    task->velocityWork = nullptr;
}

Task* CreateVibSlight(int32_t player) {
    return StartVibSlightTask(player, "VibSlightExec", kVibSlightCurrentStrength, kVibSlightCurrentValue,
                              kVibSlightCurrentPeriod, kVibSlightCurrentPulses);
}
