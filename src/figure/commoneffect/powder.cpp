// Puffs and speed lines: see powder.h.
#include "src/figure/commoneffect/powder.h"

#include <cmath>

#include "platform/crt.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/memory.h"
#include "src/player.h"
#include "src/vx_line3d.h"

namespace {

constexpr const char* kSourceFile = "..\\..\\src\\figure\\commoneffect\\powder";

float Rand01() { return static_cast<float>(crt::rand()) / 32768.0f; }

template <class Record>
Record* RecordOf(Task* task) {
    return reinterpret_cast<Record*>(task->userWork);
}

bool OwnerGone(int32_t owner) { return owner < 0 || owner >= kPlayerSlotCount || PlayerObjectWorks[owner] == nullptr; }

// A level-3 task with a zeroed record of its own in the user slot; null when
// either allocation fails (nothing is left behind).
template <class Record>
Task* CreateWithRecord(TaskCallback exec, const char* name) {
    Task* t = CreateTask(3, exec, name);
    if (!t) return nullptr;
    auto* r = static_cast<Record*>(CallocTagged(1, sizeof(Record), kSourceFile, 60));
    if (!r) {
        FreeTask(t);
        return nullptr;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(r);
    return t;
}

struct PuffLook {
    uint32_t colour;
    int16_t life;
};

PuffLook LookFor(int32_t i) {
    const int32_t k = i % 4;
    if (CurrentStage == 3 || CurrentStage == 4) {
        if (k == 1) return {0xFF008010u, 30};
        if (k == 3) return {0xFF003000u, 60};
        return {0xFF046010u, 14};
    }
    if (CurrentStage == 52) {
        if (k == 1) return {0xFFD8D8F0u, 60};
        if (k == 3) return {0xFFE0D8E8u, 90};
        return {0xFFE0E0E0u, 44};
    }
    if (k == 1) return {0xFFFF9070u, 30};
    if (k == 3) return {0xFFFFA090u, 60};
    return {0xFFFF9060u, 14};
}

}  // namespace

void CreatePowder(const VxVector* position, int32_t count, const VxVector* velocity, int32_t owner) {
    if (!position || !velocity) return;
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateWithRecord<PowderRecord>(PowderExecute, "PowderExecute");
        if (!t) return;
        PowderRecord* r = RecordOf<PowderRecord>(t);
        r->owner = static_cast<int8_t>(owner);
        r->position.x = position->x + (0.5f - Rand01()) * 0.5f;
        r->position.y = position->y + (0.5f - Rand01()) * 0.5f;
        r->position.z = position->z + (0.5f - Rand01()) * 0.5f;
        r->velocity = *velocity;
        if (CurrentStage == 52) {
            r->velocity.x += (0.5f - Rand01()) * 0.4f;
            r->velocity.z += (0.5f - Rand01()) * 0.4f;
            r->velocity.y += Rand01() * 2.0f;
        } else {
            r->velocity.x += 0.5f - Rand01();
            r->velocity.z += 0.5f - Rand01();
            r->velocity.y += Rand01() * 0.5f;
        }
        const PuffLook look = LookFor(i);
        r->colour = look.colour;
        r->life = look.life;
        t->display = PowderDisplay;
        t->destructor = EmptyFunction;
    }
}

void PowderExecute(Task* task) {
    PowderRecord* r = RecordOf<PowderRecord>(task);
    if (!r || OwnerGone(r->owner)) {
        FreeTask(task);
        return;
    }
    const int16_t life = r->life--;
    if (life <= 0) {
        FreeTask(task);
        return;
    }
    r->position.x += r->velocity.x;
    r->position.y += r->velocity.y;
    r->position.z += r->velocity.z;
    r->velocity.x += Gravity.direction.x * 0.04f;
    r->velocity.y += Gravity.direction.y * 0.04f;
    r->velocity.z += Gravity.direction.z * 0.04f;
}

void PowderDisplay(Task* task) {
    const PowderRecord* r = RecordOf<PowderRecord>(task);
    if (!r) return;
    const float point[3] = {r->position.x, r->position.y, r->position.z};
    DrawLine3D(point, &r->colour, 3);
}

void CreateSpeedLines(int32_t owner, int32_t count, const VxVector* base, const VxVector* velocity) {
    if (!base || !velocity || owner < 0 || owner >= kPlayerSlotCount) return;
    const float l = std::sqrt(velocity->x * velocity->x + velocity->y * velocity->y + velocity->z * velocity->z);
    const PlayerWork* work = PlayerWorks[owner];
    const float run = work ? work->physics.runSpeed : 0.0f;
    const float ratio = run != 0.0f ? l / run : 0.0f;
    const float k = std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateWithRecord<LineRecord>(LineExecute, "LineExecute");
        if (!t) return;
        LineRecord* r = RecordOf<LineRecord>(t);
        r->owner = static_cast<int8_t>(owner);
        VxVector j{(0.5f - Rand01()) * 6.0f, (0.5f - Rand01()) * 6.0f, (0.5f - Rand01()) * 6.0f};
        r->start = {base->x + velocity->x + j.x, base->y + velocity->y + j.y, base->z + velocity->z + j.z};
        const float t4 = 2.0f + 4.0f * Rand01();
        const float jl = std::sqrt(j.x * j.x + j.y * j.y + j.z * j.z);
        if (jl > 0.0f) j = {j.x / jl, j.y / jl, j.z / jl};
        r->end = {r->start.x + k * j.x - t4 * velocity->x, r->start.y + k * j.y - t4 * velocity->y,
                  r->start.z + k * j.z - t4 * velocity->z};
        r->colour = 0x30B0B0B0u;
        r->life = 2;
        t->display3 = LineDisplay;
        t->destructor = EmptyFunction;
    }
}

void LineExecute(Task* task) {
    LineRecord* r = RecordOf<LineRecord>(task);
    if (!r || OwnerGone(r->owner)) {
        FreeTask(task);
        return;
    }
    const int16_t life = r->life--;
    if (life <= 0) FreeTask(task);
}

void LineDisplay(Task* task) {
    const LineRecord* r = RecordOf<LineRecord>(task);
    if (!r) return;
    // The line drawer keeps one colour per group: the segment is drawn in its
    // start colour.
    const float seg[6] = {r->start.x, r->start.y, r->start.z, r->end.x, r->end.y, r->end.z};
    DrawLine3D(seg, &r->colour, 2);
}
