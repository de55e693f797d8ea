// Sparks: see spark.h.
#include "src/enemy/spark/spark.h"

#include "platform/crt.h"
#include "src/enemy/enemy.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"

namespace {

constexpr const char* kSparkSource = "e_spark";

SparkWork* SparkWorkOf(const Task* task) { return reinterpret_cast<SparkWork*>(task->userWork); }

// Extra life and colour by the spark's index modulo 4.
struct SparkLook {
    int16_t life;
    uint32_t colour;
};
constexpr SparkLook kLooks[4] = {
    {12, 0xFFE03000u},
    {15, 0xFFFF6010u},
    {12, 0xFFE03000u},
    {18, 0xFFA04030u},
};

}  // namespace

int32_t CreateSparks(int32_t count, const VxVector* position, const VxVector* direction) {
    if (position == nullptr) return 0;
    int32_t last = 0;
    for (int32_t i = 0; i < count; ++i) {
        Task* task = CreateTask(3, &SparkExecute, "SparkExecute");
        if (task == nullptr) return 0;
        auto* w = static_cast<SparkWork*>(CallocTagged(1, sizeof(SparkWork), kSparkSource, 115));
        if (w == nullptr) {
            task->exec = &FreeTask;
            return 0;
        }
        task->userWork = reinterpret_cast<TaskUserWork*>(w);
        task->display = &SparkDisplay;
        w->sparkPosition.x = position->x + (0.5f - crt::Rand01()) * 0.5f;
        w->sparkPosition.y = position->y + (0.5f - crt::Rand01()) * 0.5f;
        w->sparkPosition.z = position->z + (0.5f - crt::Rand01()) * 0.5f;
        if (direction != nullptr) {
            w->sparkVelocity.x = direction->x + (0.5f - crt::Rand01()) * 1.5f;
            w->sparkVelocity.y = direction->y + crt::Rand01() * 0.5f;
            w->sparkVelocity.z = direction->z + (0.5f - crt::Rand01()) * 1.5f;
            w->life = 0;
        } else {
            w->sparkVelocity.x = (0.5f - crt::Rand01()) * 2.6f;
            w->sparkVelocity.y = crt::Rand01() * 1.7f;
            w->sparkVelocity.z = (0.5f - crt::Rand01()) * 2.6f;
            w->life = 30;
        }
        const SparkLook& look = kLooks[i % 4];
        w->life = int16_t(w->life + look.life);
        w->colour = look.colour;
        last = i % 4;
    }
    return last;
}

void SparkExecute(Task* task) {
    SparkWork* w = SparkWorkOf(task);
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (FrozenPlayersMask != 0) return;
    const int16_t was = w->life;
    w->life = int16_t(was - 1);
    if (was <= 0) {
        task->exec = &FreeTask;
        return;
    }
    w->sparkPosition.x += w->sparkVelocity.x;
    w->sparkPosition.y += w->sparkVelocity.y;
    w->sparkPosition.z += w->sparkVelocity.z;
    const VxVector& g = Gravity.direction;
    w->sparkVelocity.x += 0.02f * g.x;
    w->sparkVelocity.y += 0.02f * g.y;
    w->sparkVelocity.z += 0.02f * g.z;
}

void SparkDisplay(Task* task) {
    const SparkWork* w = SparkWorkOf(task);
    if (w == nullptr) return;
    VxVector unit = w->sparkVelocity;
    vxNormalize(&unit);  // a zero velocity stays zero: the spark is a point
    const float segment[6] = {w->sparkPosition.x + 0.6f * unit.x,
                              w->sparkPosition.y + 0.6f * unit.y,
                              w->sparkPosition.z + 0.6f * unit.z,
                              w->sparkPosition.x,
                              w->sparkPosition.y,
                              w->sparkPosition.z};
    const uint32_t colours[2] = {w->colour, w->colour};
    EnemyCalls.drawLine(segment, colours, 5);
}
