// A creature's look around before it decides: six sight lists rebuilt from the
// player and the world registry, each remembering its nearest find.
//
// A thing is seen when it is nearer than the sight range and its direction
// differs from the creature's facing by less than the half angle. Lists hold
// 32 finds; the fruit category holds up to 48 things, so finds after the 32nd
// are dropped (the list keeps its order of discovery).
#include "src/pomu/al_perception.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/player/player.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"

namespace {

constexpr float kSightRange = 50.0f;
constexpr uint32_t kHalfAngle = 10012;  // 55 degrees
constexpr float kFar = 100000.0f;

void ResetList(PomuSightList* list) {
    std::memset(list, 0, sizeof *list);
    list->nearestDistance = kFar;
    list->nearest = -1;
    for (PomuSightEntry& e : list->entries) {
        for (int16_t& u : e.unused) u = -1;
        e.distance = kFar;
    }
}

// The sight test: the distance when seen, a negative value when not.
float SightDistance(const PomuPerception& eye, const ObjectWork* self, const VxVector& p) {
    const float d = vxDistance(&p, &self->pos);
    if (!(d < eye.sightRange)) return -1.0f;
    const int32_t b = crt::FloatToInt(std::atan2(p.x - self->pos.x, p.z - self->pos.z) * kRadiansToAngleF);
    int32_t diff = int16_t(uint16_t(uint32_t(self->ang.y - b)));
    if (diff < 0) diff = -diff;
    if (!(uint32_t(diff) < eye.halfAngle)) return -1.0f;
    return d;
}

// Adds a find to the list; finds after the 32nd are dropped.
void AddFind(PomuSightList* list, float d, ALW_Entry* entry) {
    list->seen = 1;
    if (list->count >= kSightEntries) return;
    PomuSightEntry& e = list->entries[list->count];
    e.distance = d;
    e.valid = 1;
    e.entry = entry;
    if (d < list->nearestDistance) {
        list->nearestDistance = d;
        list->nearest = int16_t(list->count);
    }
    ++list->count;
}

void LookAtCategory(Task* task, PomuSightList* list, int32_t category) {
    const PomuWork* w = PomuWorkOf(task);
    const int32_t count = ALW_Count(category);
    for (int32_t i = count - 1; i >= 0; --i) {
        ALW_Entry* entry = ALW_EntryAt(category, i);
        if (entry == nullptr || entry->task == nullptr || entry->task->objectWork == nullptr) continue;
        if (entry->task == task) continue;
        const float d = SightDistance(w->perception, &w->object, entry->task->objectWork->pos);
        if (d >= 0.0f) AddFind(list, d, entry);
    }
}

}  // namespace

void AL_InitPerception(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return;
    for (PomuSightList& list : w->perception.lists) ResetList(&list);
    w->perception.sightRange = kSightRange;
    w->perception.halfAngle = kHalfAngle;
}

int32_t AL_UpdatePerception(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return 0;
    PomuPerception& eye = w->perception;
    for (PomuSightList& list : eye.lists) ResetList(&list);

    Task* player = PlayerTasks[0];
    if (player != nullptr && player->objectWork != nullptr) {
        const float d = SightDistance(eye, &w->object, player->objectWork->pos);
        if (d >= 0.0f) AddFind(&eye.lists[0], d, nullptr);
    }
    LookAtCategory(task, &eye.lists[1], kAlwPomu);
    LookAtCategory(task, &eye.lists[2], kAlwFruit);
    LookAtCategory(task, &eye.lists[3], kAlwTreeStore);
    LookAtCategory(task, &eye.lists[3], kAlwPlot);
    LookAtCategory(task, &eye.lists[4], kAlwToy);

    int32_t any = 0;
    for (const PomuSightList& list : eye.lists) any |= list.seen;
    return any;
}

Task* AL_SeenPlayer(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr || w->perception.lists[0].nearest < 0) return nullptr;
    return PlayerTasks[0];
}

Task* AL_NearestToy(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return nullptr;
    const PomuSightList& list = w->perception.lists[4];
    if (list.nearest < 0 || list.nearest >= kSightEntries) return nullptr;
    const ALW_Entry* entry = list.entries[list.nearest].entry;
    return entry != nullptr ? entry->task : nullptr;
}
