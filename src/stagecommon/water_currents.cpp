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

// A slot of a task that holds a task pointer in place of a work record.
Task*& StreamChildSlot(Task* task) { return *reinterpret_cast<Task**>(&task->userWork); }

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

float StreamStrengthAt(uint32_t frame, float distance, float length) {
    const float pulse = (vxCos(int32_t((frame * 1024u) & 0xFFFFu)) + 1.0f) * 0.125f + 0.75f;
    return pulse * (1.5f - distance / length) * 0.3f;
}

float StreamStrength(const ObjectWork* stream) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (stream == nullptr || p == nullptr || !(stream->scale.y != 0.0f)) return 0.0f;
    const float dx = p->pos.x - stream->pos.x, dz = p->pos.z - stream->pos.z;
    return StreamStrengthAt(GlobalFrameCounter, std::sqrt(dx * dx + dz * dz), stream->scale.y);
}

int32_t StreamInside(const ObjectWork* stream, const VxVector* point) {
    if (stream == nullptr || point == nullptr) return 0;
    const float radius = stream->scale.x, length = stream->scale.y;
    if (!(length > 0.0f)) return 0;
    const float dy = point->y - stream->pos.y;
    if (!(std::fabs(dy) <= radius)) return 0;
    // The axis runs from the origin along (-sin Y, 0, -cos Y).
    const float ux = -vxSin(stream->ang.y), uz = -vxCos(stream->ang.y);
    const float dx = point->x - stream->pos.x, dz = point->z - stream->pos.z;
    const float t = dx * ux + dz * uz;
    if (!(t > 0.0f && t < length)) return 0;
    const float ox = dx - ux * t, oz = dz - uz * t;
    return ox * ox + dy * dy + oz * oz < radius * radius ? 1 : 0;
}

void MakeColumnSpeck(VxVector* out, float height, float radius) {
    if (out == nullptr) return;
    const int32_t e = crt::FloatToInt(crt::Rand01() * 65536.0f);
    const float d = crt::Rand01() * radius * 0.8f;
    out->x = d * vxCos(e);
    out->z = d * vxSin(e);
    out->y = crt::Rand01() * height;
}

void FreeStreamChild(Task* task) {
    if (task == nullptr) return;
    Task* child = StreamChildSlot(task);
    StreamChildSlot(task) = nullptr;
    if (child != nullptr) FreeTask(child);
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
