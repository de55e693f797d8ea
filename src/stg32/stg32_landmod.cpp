// Stage 32's land-model flip-book: see stg32_landmod.h. The footprints are in
// stg32_footprints.cpp.
#include "src/stg32/stg32_landmod.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stg32/stg32_kinds.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kLandModSourceFile = "stg32_landmod";
constexpr int32_t kFramesPerGroup = 256;

// The group word of an entry: group << 8 | frame.
uint32_t GroupWord(const LandEntry& e) { return e.groups & 0xFFFFu; }

// Whether the table's entries can be read: a table in the data module must
// have its entry array there too (tables built in memory are taken as made).
bool EntriesReadable(const LandTable* table) {
    if (table->entryCount <= 0 || table->entries == nullptr) return false;
    if (!InsideDataModule(table, sizeof *table)) return true;
    return InsideDataModule(table->entries, sizeof(LandEntry) * size_t(table->entryCount));
}

// Whether the entry's node may be read: in the data module its tree must lie
// there.
bool NodeReadable(const LandTable* table, const LandEntry& e) {
    if (e.object == nullptr) return false;
    return !InsideDataModule(table, sizeof *table) || SoundLandNode(e.object);
}

// The entry's model, or null when it has none that can be drawn.
VxChunkModel* EntryModel(const LandTable* table, const LandEntry& e) {
    if (!NodeReadable(table, e)) return nullptr;
    if (InsideDataModule(table, sizeof *table)) return LandNodeChunk(e.object);
    return e.object->chunkModel();
}

void FreeGroups(LandModGroup* groups, int32_t filled) {
    if (groups == nullptr) return;
    for (int32_t i = 0; i < filled; ++i) {
        if (groups[i].frames != nullptr) FreeTagged(groups[i].frames, kLandModSourceFile, 0);
        if (groups[i].instances != nullptr) FreeTagged(groups[i].instances, kLandModSourceFile, 0);
    }
    FreeTagged(groups, kLandModSourceFile, 0);
}

// The scratch of the one pass over the entries: for every (group, frame) the
// first entry with that word, and for every group its frame-0 entries chained
// in table order.
struct Buckets {
    int16_t* first = nullptr;     // (groups x 256) entry indices, -1 none
    int16_t* nextSame = nullptr;  // per entry: the next frame-0 entry of its group
    int16_t* head = nullptr;      // per group: first frame-0 entry
    int16_t* tail = nullptr;
    uint32_t* instances = nullptr;  // per group: frame-0 entry count
    void Free() {
        for (void* p : {static_cast<void*>(first), static_cast<void*>(nextSame), static_cast<void*>(head),
                        static_cast<void*>(tail), static_cast<void*>(instances)})
            if (p != nullptr) FreeTagged(p, kLandModSourceFile, 0);
    }
};

bool Bucket(const LandTable* table, int32_t lowest, int32_t span, Buckets* b) {
    const int32_t n = table->entryCount;
    b->first = static_cast<int16_t*>(AllocTagged(uint32_t(span) * kFramesPerGroup * 2u, kLandModSourceFile, 0));
    b->nextSame = static_cast<int16_t*>(AllocTagged(uint32_t(n) * 2u, kLandModSourceFile, 0));
    b->head = static_cast<int16_t*>(AllocTagged(uint32_t(span) * 2u, kLandModSourceFile, 0));
    b->tail = static_cast<int16_t*>(AllocTagged(uint32_t(span) * 2u, kLandModSourceFile, 0));
    b->instances = static_cast<uint32_t*>(CallocTagged(uint32_t(span), 4u, kLandModSourceFile, 0));
    if (b->first == nullptr || b->nextSame == nullptr || b->head == nullptr || b->tail == nullptr ||
        b->instances == nullptr)
        return false;
    std::memset(b->first, 0xFF, size_t(span) * kFramesPerGroup * 2u);
    std::memset(b->head, 0xFF, size_t(span) * 2u);
    for (int32_t i = 0; i < n; ++i) {
        const LandEntry& e = table->entries[i];
        b->nextSame[i] = -1;
        const uint32_t word = GroupWord(e);
        const int32_t g = int32_t(word >> 8) - lowest, frame = int32_t(word & 0xFFu);
        int16_t& first = b->first[g * kFramesPerGroup + frame];
        if (first < 0) first = int16_t(i);
        // An instance is drawn at its node: one that cannot be read is left out.
        if (frame != 0 || !NodeReadable(table, e)) continue;
        if (b->head[g] < 0) b->head[g] = int16_t(i);
        else b->nextSame[b->tail[g]] = int16_t(i);
        b->tail[g] = int16_t(i);
        ++b->instances[g];
    }
    return true;
}

// Fills the group records from the buckets; the number filled, or -1 when
// memory ran out (what was filled is freed by the caller).
int32_t FillGroups(const LandTable* table, int32_t span, const Buckets& b, LandModGroup* groups, int32_t* filled) {
    *filled = 0;
    for (int32_t g = 0; g < span; ++g) {
        const int16_t* first = b.first + g * kFramesPerGroup;
        int32_t frames = 0;
        while (frames < kFramesPerGroup && first[frames] >= 0 &&
               EntryModel(table, table->entries[first[frames]]) != nullptr)
            ++frames;
        if (frames == 0) continue;
        LandModGroup& r = groups[*filled];
        r.frames =
            static_cast<VxChunkModel**>(AllocTagged(uint32_t(frames) * sizeof(VxChunkModel*), kLandModSourceFile, 0));
        r.instances = static_cast<LandEntry*>(AllocTagged(b.instances[g] * sizeof(LandEntry), kLandModSourceFile, 0));
        ++*filled;
        if (r.frames == nullptr || r.instances == nullptr) return -1;
        r.frameCount = uint32_t(frames);
        for (int32_t i = 0; i < frames; ++i) r.frames[i] = EntryModel(table, table->entries[first[i]]);
        uint32_t k = 0;
        for (int16_t i = b.head[g]; i >= 0 && k < b.instances[g]; i = b.nextSame[i])
            r.instances[k++] = table->entries[i];
        r.instanceCount = k;
    }
    return *filled;
}

}  // namespace

void GetLandModelGroupRange(const LandTable* table, int32_t* highest, int32_t* lowest) {
    int32_t hi = -1, lo = -1;
    if (table != nullptr && EntriesReadable(table)) {
        for (int32_t i = 0; i < table->entryCount; ++i) {
            const int32_t g = int32_t(GroupWord(table->entries[i]) >> 8);
            if (hi < 0 || g > hi) hi = g;
            if (lo < 0 || g < lo) lo = g;
        }
    }
    if (highest != nullptr) *highest = hi;
    if (lowest != nullptr) *lowest = lo;
}

LandModGroup* LandModGroupsOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<LandModGroup*>(task->spare[0]) : nullptr;
}

int32_t LandModGroupCountOf(const Task* task) {
    return task != nullptr && task->objectWork != nullptr && LandModGroupsOf(task) != nullptr
               ? int32_t(task->objectWork->spare)
               : 0;
}

Task* CreateLandModChg(LandTable* table) {
    if (table == nullptr) {
        SayOnce("stg32: no land-model table: the land models stand still\n");
        return nullptr;
    }
    int32_t highest = -1, lowest = -1;
    GetLandModelGroupRange(table, &highest, &lowest);
    if (highest < 0) {
        SayOnce("stg32: the land-model table has no entries: the land models stand still\n");
        return nullptr;
    }
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "LandModChg");
    if (task == nullptr) return nullptr;
    task->exec = &EmptyFunction;
    task->display = &LandModChgDisplay;
    task->destructor = &LandModChgDestructor;

    const int32_t span = highest - lowest + 1;
    auto* groups =
        static_cast<LandModGroup*>(CallocTagged(uint32_t(span), sizeof(LandModGroup), kLandModSourceFile, 0));
    Buckets buckets;
    int32_t filled = 0;
    const bool made = groups != nullptr && Bucket(table, lowest, span, &buckets) &&
                      FillGroups(table, span, buckets, groups, &filled) >= 0;
    buckets.Free();
    if (!made) {
        FreeGroups(groups, filled);
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->spare = uint16_t(filled);
    task->spare[0] = reinterpret_cast<uintptr_t>(groups);
    // A table in the data module hands over only a texture list that lies there.
    VxTexlist* list = table->texlist;
    if (list != nullptr && InsideDataModule(table, sizeof *table) && !InsideDataModule(list, sizeof *list))
        list = nullptr;
    task->userWork = reinterpret_cast<TaskUserWork*>(list);
    return task;
}

void LandModChgDisplay(Task* task) {
    LandModGroup* groups = LandModGroupsOf(task);
    const int32_t count = LandModGroupCountOf(task);
    if (groups == nullptr || count <= 0) return;
    if (task->userWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->userWork));
    if (!vxPushMatrix()) return;
    const uint32_t frame = StageFrameCounter;
    for (int32_t g = 0; g < count; ++g) {
        const LandModGroup& r = groups[g];
        if (r.frameCount == 0 || r.frames == nullptr) continue;
        VxChunkModel* model = r.frames[frame % r.frameCount];
        for (uint32_t i = 0; i < r.instanceCount; ++i) {
            const VxObject* n = r.instances[i].object;
            if (n == nullptr || !vxPushMatrix()) continue;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
            if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
            if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
            if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
            vxDrawChunkModel(model);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void LandModChgDestructor(Task* task) {
    if (task == nullptr) return;
    FreeGroups(LandModGroupsOf(task), LandModGroupCountOf(task));
    task->spare[0] = 0;
    if (task->objectWork != nullptr) task->objectWork->spare = 0;
    task->userWork = nullptr;
}
