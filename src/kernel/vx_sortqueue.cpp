#include "src/kernel/vx_sortqueue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "port/byte_order.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/land_model.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"

SortedDrawItem* SortQueueItems = nullptr;
SortedDrawItem** SortQueueOrder = nullptr;
int32_t SortQueueCount = 0;
int32_t SortQueueCapacity = 0;
uint8_t* SortScratch = nullptr;
int32_t SortScratchUsed = 0;
int32_t SortScratchSize = 0;
Task* EpTask = nullptr;
LandDrawRecord* LandDrawRecords = nullptr;
int32_t LandHeightLights = 0;
int32_t LandLightCentreMode = 0;
VxMatrix InverseViewMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
LandTable SortedLandHeader{};
LandTable ManagedLandHeader{};
int (*SortQueueModelDraw)(VxMeshModel* model) = vxDrawMeshModel;

namespace {

constexpr const char* kSortQueueSourceFile = "..\\..\\src\\particlecore";
constexpr uint32_t kDrawPointLights = 0x400;
constexpr uint32_t kDrawLandPass = 0x2000;

// The land header the queue's task draws (the sorted copy), or null.
LandTable* gEpLand = nullptr;
// Records filled for the sorted copy.
int32_t gLandRecordCount = 0;

bool HasTranslucent(const VxMeshModel* m) { return m->translucent && m->translucentCount > 0; }
bool HasOpaque(const VxMeshModel* m) { return m->opaque && m->opaqueCount > 0; }

// The kernel's pass mask, which the mesh drawer reads through its own copy.
void SetPassMask(int32_t mask) {
    DrawPassMask = mask;
    VxMeshPassMask = static_cast<uint8_t>(mask);
}

int DrawMesh(VxMeshModel* model) {
    VxMeshPassMask = static_cast<uint8_t>(DrawPassMask);
    return SortQueueModelDraw ? SortQueueModelDraw(model) : 0;
}

uint32_t CurrentFlags() {
    uint32_t f = 0;
    if (!vxFogSettings.enable) f |= kSortItemFogOff;
    if (VxDrawFlags & kDrawPointLights) f |= kSortItemPointLights;
    return f;
}

SortedDrawItem* NextItem() {
    if (SortQueueCapacity <= 0 || SortQueueCount >= SortQueueCapacity) return nullptr;
    SortedDrawItem* item = &SortQueueItems[SortQueueCount];
    SortQueueOrder[SortQueueCount] = item;
    ++SortQueueCount;
    return item;
}

// Point lights for a model at `matrix` (view matrix times world): its world
// matrix from the inverse view matrix, the lights near its centre.
bool SelectLights(const VxMeshModel* model, const VxMatrix* matrix) {
    VxMatrix world;
    vxMultiplyMatrix(&InverseViewMatrix, &world, matrix);
    const VxVector centre{model->center[0], model->center[1], model->center[2]};
    VxVector at;
    vxTransformPoint(&world, &at, &centre);
    EnableNearPointLights(&at, model->r);
    SetPointLightMatrix(&world);
    return true;
}

void DrawOpaqueNow(VxMeshModel* model, void (*draw)(VxMeshModel*, const void*), const void* arg) {
    const bool lights = (VxDrawFlags & kDrawPointLights) != 0;
    if (lights) SelectLights(model, vxCurrentMatrix());
    draw(model, arg);
    if (lights) DisablePointLights();
}

struct UVArg {
    int16_t du, dv;
};

void DrawPlain(VxMeshModel* m, const void*) { DrawMesh(m); }
void DrawTinted(VxMeshModel* m, const void* a) { DrawModelTinted(m, *static_cast<const uint32_t*>(a)); }
void DrawUV(VxMeshModel* m, const void* a) {
    const UVArg* uv = static_cast<const UVArg*>(a);
    DrawModelUVOffset(m, uv->du, uv->dv);
}

// The shared path of the three model draws.
void QueueModel(VxMeshModel* model, int32_t kind, int16_t du, int16_t dv, void (*draw)(VxMeshModel*, const void*),
                const void* arg) {
    if (!model) return;
    if (SortQueueCapacity == 0) {
        draw(model, arg);
        return;
    }
    if (HasTranslucent(model) && SortQueueCount < SortQueueCapacity) {
        const VxVector centre{model->center[0], model->center[1], model->center[2]};
        float z = 0.0f;
        if (SphereOutsideView(&centre, &z, model->r)) return;
        SortedDrawItem* item = NextItem();
        item->depth = z - model->r;
        item->callback = model;
        item->owner = nullptr;
        item->matrix = *vxCurrentMatrix();
        item->renderState = *vxRenderState;
        item->kind = kind;
        item->uOffset = du;
        item->vOffset = dv;
        item->flags = CurrentFlags();
        if (HasOpaque(model)) {
            SetPassMask(1);
            DrawOpaqueNow(model, draw, arg);
            SetPassMask(3);
        }
        return;
    }
    if (HasOpaque(model)) DrawOpaqueNow(model, draw, arg);
}

bool MarkedForFreeing(const Task* task) { return task && task->exec == FreeTask; }

void FogOffNow() {
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void FogOnNow() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void SortedDisplayTree(Task* task) {
    if (task->sortedDisplay) task->sortedDisplay(task);
    Task* first = task->child;
    if (!first) return;
    Task* child = first;
    do {
        SortedDisplayTree(child);
        child = child->next;
    } while (child && child != first);
}

void EpDestructor(Task* task) {
    FreeSortQueue();
    if (EpTask == task) EpTask = nullptr;
    gEpLand = nullptr;
}

void RotateZYX(const VxObject* o) {
    if (o->ang[2]) vxRotateZ(vxCurrentMatrix(), o->ang[2]);
    if (o->ang[1]) vxRotateY(vxCurrentMatrix(), o->ang[1]);
    if (o->ang[0]) vxRotateX(vxCurrentMatrix(), o->ang[0]);
}

void WalkTree(VxObject* node, bool uv, int16_t du, int16_t dv) {
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    RotateZYX(node);
    if (uv) {
        vxScale(nullptr, node->scl[0], node->scl[1], node->scl[2]);
        epDrawModelUVOffset(node->meshModel(), du, dv);
    } else {
        epDrawModel(node->meshModel());
    }
    for (VxObject* c = node->child; c; c = c->sibling) WalkTree(c, uv, du, dv);
    vxPopMatrix();
}

// One scratch block of `bytes` from the ring, or null when it cannot fit at all.
uint8_t* ScratchBlock(uint32_t arrayBytes) {
    const int64_t need = static_cast<int64_t>(arrayBytes & ~31u) + 32;
    if (!SortScratch || need > SortScratchSize) return nullptr;
    if (SortScratchUsed + need > SortScratchSize) SortScratchUsed = 0;
    uint8_t* block = SortScratch + SortScratchUsed;
    SortScratchUsed += static_cast<int32_t>(need);
    return block;
}

// Replaces the model's colour arrays (tint) or UV arrays (offset) with copies
// in the scratch ring, draws, and puts the arrays back.
void DrawWithReplacedArrays(VxMeshModel* model, bool tint, uint32_t color, int16_t du, int16_t dv) {
    if (!model) return;
    VxMeshAttr* remembered[kSortMaxArrays];
    void* original[kSortMaxArrays];
    int n = 0;
    for (VxMeshAttr* a = model->attrs; a && a->attr != kVxMeshAttrEnd; ++a) {
        const bool wanted = tint ? a->attr == kVxMeshAttrColor0 : a->attr == kVxMeshAttrTex0;
        if (!wanted || !a->data) continue;
        if (n == kSortMaxArrays) break;  // the remembered list is full: the rest stay as they are
        uint8_t* block = ScratchBlock(a->arraySize);
        if (!block) continue;
        remembered[n] = a;
        original[n] = a->data;
        ++n;
        if (tint) {
            MultiplyVertexColors(static_cast<const uint32_t*>(a->data), reinterpret_cast<uint32_t*>(block),
                                 static_cast<int32_t>(a->arraySize / 4), color);
        } else {
            const auto* src = static_cast<const int16_t*>(a->data);
            auto* dst = reinterpret_cast<int16_t*>(block);
            const uint32_t pairs = a->arraySize / 4;
            for (uint32_t i = 0; i < pairs; ++i) {
                dst[2 * i] = static_cast<int16_t>(src[2 * i] + du);
                dst[2 * i + 1] = static_cast<int16_t>(src[2 * i + 1] + dv);
            }
        }
        a->data = block;
    }
    const uint8_t caching = DisplayListCacheEnabled;
    DisplayListCacheEnabled = 0;
    DrawMesh(model);
    DisplayListCacheEnabled = caching;
    for (int i = 0; i < n; ++i) remembered[i]->data = original[i];
}

// Owner items carry their task; model items have none.
void DrawItem(SortedDrawItem* item) {
    if (item->owner) {
        auto callback = reinterpret_cast<SortCallback>(item->callback);
        if (item->kind == 1) {
            vxPushMatrixCopy(&item->matrix);
            if (callback) callback(item->owner);
            vxPopMatrix();
        } else if (callback) {
            callback(item->owner);
        } else {
            SortedDisplayTree(item->owner);
        }
        return;
    }
    auto* model = static_cast<VxMeshModel*>(item->callback);
    if (!model) return;
    vxPushMatrixCopy(&item->matrix);
    const bool lights = (item->flags & kSortItemPointLights) != 0;
    if (lights) SelectLights(model, &item->matrix);
    if (item->kind == -1 && item->uOffset == 0 && item->vOffset == 0) DrawMesh(model);
    else if (item->kind == -1) DrawModelUVOffset(model, item->uOffset, item->vOffset);
    else DrawModelTinted(model, static_cast<uint32_t>(item->kind));
    if (lights) DisablePointLights();
    vxPopMatrix();
}

}  // namespace

// ---------------------------------------------------------------- set-up

void AllocSortQueue(int32_t capacity) {
    if (capacity < 1) return;
    const uint64_t itemBytes = static_cast<uint64_t>(capacity) * sizeof(SortedDrawItem);
    const uint64_t orderBytes = static_cast<uint64_t>(capacity) * sizeof(SortedDrawItem*);
    if (itemBytes > 0x7FFFFFFFu) return;
    auto* items =
        static_cast<SortedDrawItem*>(AllocTagged(static_cast<uint32_t>(itemBytes), kSortQueueSourceFile, 1565));
    auto* order =
        static_cast<SortedDrawItem**>(AllocTagged(static_cast<uint32_t>(orderBytes), kSortQueueSourceFile, 1566));
    auto* scratch = static_cast<uint8_t*>(AllocTagged(kSortScratchBytes, kSortQueueSourceFile, 1567));
    if (!items || !order || !scratch) {
        FreeTagged(items, kSortQueueSourceFile, 1570);
        FreeTagged(order, kSortQueueSourceFile, 1571);
        FreeTagged(scratch, kSortQueueSourceFile, 1572);
        SortQueueCapacity = 0;
        return;
    }
    std::memset(items, 0, static_cast<size_t>(itemBytes));
    std::memset(order, 0, static_cast<size_t>(orderBytes));
    SortQueueItems = items;
    SortQueueOrder = order;
    SortScratch = scratch;
    SortQueueCount = 0;
    SortScratchUsed = 0;
    SortQueueCapacity = capacity;
    SortScratchSize = kSortScratchBytes;
}

void FreeSortQueue() {
    FreeTagged(SortQueueItems, kSortQueueSourceFile, 1590);
    FreeTagged(SortQueueOrder, kSortQueueSourceFile, 1591);
    FreeTagged(SortScratch, kSortQueueSourceFile, 1592);
    FreeTagged(LandDrawRecords, kSortQueueSourceFile, 1593);
    SortQueueItems = nullptr;
    SortQueueOrder = nullptr;
    SortScratch = nullptr;
    LandDrawRecords = nullptr;
    gLandRecordCount = 0;
    SortQueueCount = 0;
    SortQueueCapacity = 0;
    SortScratchSize = 0;
    SortScratchUsed = 0;
}

Task* CreateEpTask(int32_t capacity, LandTable* land) {
    if (EpTask) return nullptr;
    AllocSortQueue(capacity);
    if (SortQueueCapacity == 0) return nullptr;
    Task* task = CreateTask(1, EmptyFunction, "epTaskExec");
    if (task) task->objectWork = AllocObjectWork();
    if (!task || !task->objectWork) {
        if (task) FreeTask(task);
        FreeSortQueue();
        return nullptr;
    }
    gEpLand = land;
    task->display = EpLandDisplay;
    task->destructor = EpDestructor;
    task->display3 = DrawSortQueue;
    EpTask = task;
    return task;
}

void InitLandAndSortQueue(int32_t capacity, LandTable* table) {
    if (!table) return;
    int32_t sorted = table->visibleCount;
    if (sorted < 0) sorted = 0;
    if (sorted > table->entryCount) sorted = table->entryCount > 0 ? table->entryCount : 0;
    SortedLandHeader = *table;
    ManagedLandHeader = *table;
    SortedLandHeader.entryCount = static_cast<int16_t>(sorted);
    ManagedLandHeader.entryCount = static_cast<int16_t>(table->entryCount - sorted);
    ManagedLandHeader.visibleCount = 0;
    ManagedLandHeader.entries = table->entries ? table->entries + sorted : nullptr;
    CreateEpTask(capacity, &SortedLandHeader);
    if (GameHooks.startLandManager != nullptr) GameHooks.startLandManager(&ManagedLandHeader);

    FreeTagged(LandDrawRecords, kSortQueueSourceFile, 1466);
    LandDrawRecords = nullptr;
    gLandRecordCount = 0;
    // The records belong to the queue's task (its destructor frees them); without
    // the task nothing would draw or free them.
    if (sorted > 0 && table->entries && EpTask) {
        LandDrawRecords = static_cast<LandDrawRecord*>(
            AllocTagged(static_cast<uint32_t>(sorted) * sizeof(LandDrawRecord), kSortQueueSourceFile, 1468));
    }
    if (LandDrawRecords) {
        gLandRecordCount = sorted;
        vxPushMatrix();
        for (int32_t i = 0; i < sorted; ++i) {
            const LandEntry& e = table->entries[i];
            LandDrawRecord& r = LandDrawRecords[i];
            std::memset(&r, 0, sizeof r);
            r.object = e.object;
            r.centre[0] = e.centreX;
            r.centre[1] = e.centreY;
            r.centre[2] = e.centreZ;
            r.radius = e.radius;
            r.groups = e.groups;
            r.flags = e.attributes;
            vxIdentityMatrix(nullptr);
            if (e.object) {
                vxTranslate(vxCurrentMatrix(), e.object->pos[0], e.object->pos[1], e.object->pos[2]);
                RotateZYX(e.object);
                vxScale(nullptr, e.object->scl[0], e.object->scl[1], e.object->scl[2]);
            }
            r.world = *vxCurrentMatrix();
            VxVector lo{}, hi{};
            // The sorted land takes mesh models; a chunk model of the data
            // module in their place gives the bounds of its own vertices.
            const LandModelKind kind =
                e.object ? LandDrawnModelKind(e.object->model, LandModelKind::Mesh) : LandModelKind::None;
            int32_t found = 0;
            if (kind == LandModelKind::Mesh) found = GetModelBounds(e.object->meshModel(), &lo, &hi);
            if (kind == LandModelKind::Chunk) found = LandChunkModelBounds(e.object->chunkModel(), &lo, &hi);
            if (found > 0) {
                r.lowestY = lo.y;
                r.highestY = hi.y;
            }
        }
        vxPopMatrix();
    }
    LandHeightLights = 0;
    LandLightCentreMode = 0;
}

// ---------------------------------------------------------------- queueing

void epDrawModel(VxMeshModel* model) { QueueModel(model, -1, 0, 0, DrawPlain, nullptr); }

void epDrawModelUVOffset(VxMeshModel* model, int16_t du, int16_t dv) {
    const UVArg arg{du, dv};
    QueueModel(model, -1, du, dv, DrawUV, &arg);
}

void epDrawModelTinted(VxMeshModel* model, uint32_t color) {
    QueueModel(model, static_cast<int32_t>(color), 0, 0, DrawTinted, &color);
}

void epDrawObject(VxObject* object) {
    if (object) WalkTree(object, false, 0, 0);
}

void epDrawObjectUVOffset(VxObject* object, int16_t du, int16_t dv) {
    if (object) WalkTree(object, true, du, dv);
}

SortedDrawItem* epQueueTaskCallback(Task* task, const VxVector* point, SortCallback callback, float radius) {
    if (!task || MarkedForFreeing(task) || !task->objectWork || !point) return nullptr;
    if (SortQueueCount >= SortQueueCapacity) return nullptr;
    float z = 0.0f;
    if (radius >= 0.0f) {
        if (SphereOutsideView(point, &z, radius)) return nullptr;
        z -= radius;
    } else {
        VxVector v;
        vxTransformPointTop(point, &v);
        z = v.z;
    }
    SortedDrawItem* item = NextItem();
    item->depth = z;
    item->callback = reinterpret_cast<void*>(callback);
    item->owner = task;
    item->kind = 0;
    item->uOffset = item->vOffset = 0;
    item->flags = CurrentFlags();
    return item;
}

SortedDrawItem* epQueueTask(Task* task, float radius) {
    if (!task || !task->objectWork) return nullptr;
    return epQueueTaskCallback(task, &task->objectWork->pos, nullptr, radius);
}

SortedDrawItem* epQueueCallback(const VxVector* point, Task* owner, SortCallback callback, float radius) {
    // An owner item is told from a model item by its owner: one without is refused.
    if (!owner || MarkedForFreeing(owner) || !point) return nullptr;
    if (SortQueueCount >= SortQueueCapacity) return nullptr;
    float z = 0.0f;
    if (SphereOutsideView(point, &z, radius)) return nullptr;
    SortedDrawItem* item = NextItem();
    item->depth = z - radius;
    item->callback = reinterpret_cast<void*>(callback);
    item->owner = owner;
    item->matrix = *vxCurrentMatrix();
    item->renderState = *vxRenderState;
    item->kind = 1;
    item->uOffset = item->vOffset = 0;
    item->flags = CurrentFlags();
    return item;
}

SortedDrawItem* epQueueMatrixDraw(Task* owner, float radius) {
    if (!owner || MarkedForFreeing(owner)) return nullptr;
    if (SortQueueCount >= SortQueueCapacity) return nullptr;
    float z = 0.0f;
    if (OriginOutsideView(&z, radius)) return nullptr;
    SortedDrawItem* item = NextItem();
    item->depth = z - radius;
    item->callback = reinterpret_cast<void*>(&SirenChunkDraw);
    item->owner = owner;
    item->matrix = *vxCurrentMatrix();
    item->renderState = *vxRenderState;
    item->kind = 1;
    item->uOffset = item->vOffset = 0;
    item->flags = CurrentFlags();
    return item;
}

// ---------------------------------------------------------------- drawing

namespace {

// Runs this short are sorted by insertion before merging.
constexpr int32_t kSortRun = 16;

// True when b must be drawn before a: strictly farther. Equal depths keep their
// order, so every step below is stable.
inline bool DrawsBefore(const SortedDrawItem* b, const SortedDrawItem* a) { return b->depth < a->depth; }

void InsertionSort(SortedDrawItem** first, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        SortedDrawItem* item = first[i];
        int32_t j = i;
        for (; j > 0 && DrawsBefore(item, first[j - 1]); --j) first[j] = first[j - 1];
        first[j] = item;
    }
}

// Merges the sorted runs [from, from + mid) and [from + mid, from + count) into to.
void Merge(SortedDrawItem* const* from, int32_t mid, int32_t count, SortedDrawItem** to) {
    int32_t i = 0, j = mid, k = 0;
    while (i < mid && j < count) to[k++] = DrawsBefore(from[j], from[i]) ? from[j++] : from[i++];
    while (i < mid) to[k++] = from[i++];
    while (j < count) to[k++] = from[j++];
}

}  // namespace

// A bottom-up merge sort: insertion-sorted runs, then passes that merge pairs of
// runs back and forth between the order array and a scratch array. Stable, so
// it gives the same order as a stable bubble sort.
void SortDrawItems(SortedDrawItem** order, int32_t count) {
    if (!order || count < 2) return;
    for (int32_t at = 0; at < count; at += kSortRun)
        InsertionSort(order + at, count - at < kSortRun ? count - at : kSortRun);
    if (count <= kSortRun) return;
    // Scratch on the stack for queues of the usual sizes.
    SortedDrawItem* local[1024];
    std::unique_ptr<SortedDrawItem*[]> heap;
    SortedDrawItem** scratch = local;
    if (count > 1024) {
        heap.reset(new SortedDrawItem*[static_cast<size_t>(count)]);
        scratch = heap.get();
    }
    SortedDrawItem** from = order;
    SortedDrawItem** to = scratch;
    for (int32_t width = kSortRun; width < count; width *= 2) {
        for (int32_t at = 0; at < count; at += 2 * width) {
            const int32_t n = count - at < 2 * width ? count - at : 2 * width;
            const int32_t mid = n < width ? n : width;
            Merge(from + at, mid, n, to + at);
        }
        std::swap(from, to);
    }
    if (from != order) std::copy(from, from + count, order);
}

void DrawSortQueue(Task*) {
    if (SortQueueCapacity <= 0 || !SortQueueOrder) return;
    const int32_t count = SortQueueCount < SortQueueCapacity ? SortQueueCount : SortQueueCapacity;
    SortDrawItems(SortQueueOrder, count);
    if (GameHooks.setStageLight != nullptr) GameHooks.setStageLight(2);
    for (int32_t i = 0; i < count; ++i) {
        SortedDrawItem* item = SortQueueOrder[i];
        const bool taskItem = item->owner && item->kind == 0;
        if (!taskItem) vxRenderState->texlist = item->renderState.texlist;
        if ((item->flags & kSortItemFogOff) && vxFogSettings.enable) FogOffNow();
        else if (!(item->flags & kSortItemFogOff) && !vxFogSettings.enable) FogOnNow();
        DrawItem(item);
    }
    FogOnNow();
    SortQueueCount = 0;
}

void DrawModelTinted(VxMeshModel* model, uint32_t color) { DrawWithReplacedArrays(model, true, color, 0, 0); }

void DrawModelUVOffset(VxMeshModel* model, int16_t du, int16_t dv) { DrawWithReplacedArrays(model, false, 0, du, dv); }

void MultiplyVertexColors(const uint32_t* source, uint32_t* destination, int32_t count, uint32_t color) {
    if (!source || !destination) return;
    // A colour array holds R, G, B, A bytes in that order, the red-high word of
    // the data whatever the host's byte order (the display lists read it so);
    // the ARGB tint turned left by 8 bits has the same order.
    const uint32_t c = (color << 8) | (color >> 24);
    const auto* in = reinterpret_cast<const uint8_t*>(source);
    auto* out = reinterpret_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = byte_order::ReadBe32(in + 4 * i);
        uint32_t tinted = 0;
        for (int s = 0; s < 32; s += 8) tinted |= ((((word >> s) & 0xFF) * ((c >> s) & 0xFF)) >> 8) << s;
        byte_order::WriteBe32(out + 4 * i, tinted);
    }
}

void GrowViewBounds(const void* point, bool first, VxVector* outMin, VxVector* outMax) {
    VxVector p, t;
    std::memcpy(&p, point, sizeof p);
    vxTransformPointTop(&p, &t);
    if (first) {
        *outMin = t;
        *outMax = t;
        return;
    }
    if (t.x < outMin->x) outMin->x = t.x;
    if (t.y < outMin->y) outMin->y = t.y;
    if (t.z < outMin->z) outMin->z = t.z;
    if (t.x > outMax->x) outMax->x = t.x;
    if (t.y > outMax->y) outMax->y = t.y;
    if (t.z > outMax->z) outMax->z = t.z;
}

int32_t GetModelBounds(VxMeshModel* model, VxVector* outMin, VxVector* outMax) {
    int32_t arrays = 0;
    if (!model) return 0;
    for (VxMeshAttr* a = model->attrs; a && a->attr != kVxMeshAttrEnd; ++a) {
        if (a->attr != kVxMeshAttrPosition || !a->data || a->compSize < 12) continue;
        ++arrays;
        const uint32_t n = a->arraySize / a->compSize;
        const auto* base = static_cast<const uint8_t*>(a->data);
        for (uint32_t i = 0; i < n; ++i) {
            GrowViewBounds(base + static_cast<size_t>(i) * a->compSize, arrays == 1 && i == 0, outMin, outMax);
        }
    }
    return arrays;
}

int32_t SphereOutsideView(const VxVector* centre, float* outViewZ, float radius) {
    VxVector v;
    vxTransformPointTop(centre, &v);
    if (outViewZ) *outViewZ = v.z;
    const float c[3] = {centre->x, centre->y, centre->z};
    return vxIsSphereCulled(c, radius);
}

int32_t OriginOutsideView(float* outViewZ, float radius) {
    const VxMatrix* m = vxCurrentMatrix();
    if (outViewZ) *outViewZ = m->m[2][3];
    // The translation is the origin's view position: cull a sphere at the origin.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    return vxIsSphereCulled(origin, radius);
}

// ---------------------------------------------------------------- land display

namespace {

// The world centre of the land entry being drawn (the light-centre mode's).
VxVector gLandEntryCentre{};

// Selects the point lights for a land model whose sphere (model space) is
// `centre`, `radius` under the current matrix: by its height range when the
// records give one and the land's lights are chosen by height.
void SelectLandLights(const float* centre, float radius, const float* lowHigh) {
    if (LandLightCentreMode != 0) {
        // The lights that reach the point above the entry's centre.
        const VxVector above{gLandEntryCentre.x, gLandEntryCentre.y + kLandLightCentreRise, gLandEntryCentre.z};
        EnableNearPointLights(&above, 0.0f);
        SetPointLightTransform(nullptr, nullptr);
        return;
    }
    VxMatrix world;
    vxMultiplyMatrix(&InverseViewMatrix, &world, vxCurrentMatrix());
    VxVector at;
    const VxVector local{centre[0], centre[1], centre[2]};
    vxTransformPoint(&world, &at, &local);
    if (LandHeightLights && lowHigh)
        EnableNearPointLightsInRange(&at, radius, lowHigh[1] + ParticleLightHeightMargin, lowHigh[0]);
    else EnableNearPointLights(&at, radius);
    SetPointLightTransform(nullptr, nullptr);
}

// A chunk model of the data module where the sorted land takes a mesh model:
// drawn whole at once (its blended strips in place, nothing queued), lit by
// the point lights chosen as for a mesh model's opaque part.
void DrawLandChunkModel(VxChunkModel* model, uint32_t entryFlags, const float* lowHigh) {
    const bool lights = (entryFlags & kLandNoPointLights) == 0;
    if (lights) SelectLandLights(model->center, model->r, lowHigh);
    vxDrawChunkModel(model);
    if (lights) DisablePointLights();
}

void DrawLandModel(VxMeshModel* model, uint32_t entryFlags, const float* lowHigh, float viewZ, float radius, int16_t dv,
                   bool uvScroll) {
    if (!model) return;
    const bool pointLights = (VxDrawFlags & kDrawPointLights) && !(entryFlags & kLandNoPointLights);
    if (HasTranslucent(model) && SortQueueCount < SortQueueCapacity) {
        SortedDrawItem* item = NextItem();
        item->depth = viewZ - radius;
        item->callback = model;
        item->owner = nullptr;
        item->matrix = *vxCurrentMatrix();
        item->renderState = *vxRenderState;
        item->kind = -1;
        item->uOffset = 0;
        item->vOffset = uvScroll ? dv : 0;
        item->flags = (vxFogSettings.enable ? 0u : kSortItemFogOff) | (pointLights ? kSortItemPointLights : 0u);
    }
    if (!HasOpaque(model)) return;
    if (uvScroll) {
        DrawModelUVOffset(model, 0, dv);
        return;
    }
    if (entryFlags & kLandNoPointLights) {
        DrawMesh(model);
        return;
    }
    SelectLandLights(model->center, model->r, lowHigh);
    DrawMesh(model);
    DisablePointLights();
}

uint32_t ViewportMask() {
    const int v = CurrentViewportIndex == 1 ? 1 : 0;
    return GameHooks.landVisibilityMask != nullptr ? GameHooks.landVisibilityMask(v) : 0xFFFFFFFFu;
}

bool ViewportHidesObjects() {
    if (HideObjectsMode == 3) return true;
    if (HideObjectsMode == 1 && CurrentViewportIndex == 0) return true;
    if (HideObjectsMode == 2 && CurrentViewportIndex == 1) return true;
    return false;
}

void LandLoop(LandTable* table, bool useRecords, bool uvScroll, int16_t dv) {
    const uint32_t mask = ViewportMask();
    vxPushMatrix();
    if (table->texlist) vxSetTexlist(table->texlist);
    const int32_t count = table->entryCount > 0 ? table->entryCount : 0;
    for (int32_t i = 0; i < count; ++i) {
        const LandDrawRecord* rec = useRecords && i < gLandRecordCount ? &LandDrawRecords[i] : nullptr;
        const LandEntry* e = table->entries ? &table->entries[i] : nullptr;
        if (!rec && !e) break;
        const uint32_t flags = rec ? rec->flags : e->attributes;
        const uint32_t groups = rec ? rec->groups : e->groups;
        VxObject* object = rec ? rec->object : e->object.get();
        if (!(flags & kLandDrawn) || !object) continue;
        if (groups != 0 && !(groups & mask)) continue;
        const VxVector centre = rec ? VxVector{rec->centre[0], rec->centre[1], rec->centre[2]}
                                    : VxVector{e->centreX, e->centreY, e->centreZ};
        const float radius = rec ? rec->radius : e->radius;
        float z = 0.0f;
        if (SphereOutsideView(&centre, &z, radius)) continue;
        const float reach = rec ? table->drawDistance + radius : 2.0f * radius;
        if (!(flags & kLandReachFarClip) && !(z > -reach)) continue;
        vxPushMatrix();
        if (rec) {
            VxMatrix m;
            vxMultiplyMatrix(vxCurrentMatrix(), &m, &rec->world);
            *vxCurrentMatrix() = m;
        } else {
            vxTranslate(vxCurrentMatrix(), object->pos[0], object->pos[1], object->pos[2]);
            RotateZYX(object);
        }
        const bool fogOff = (flags & kLandFogOff) != 0;
        uint8_t savedFog = vxFogSettings.enable;
        if (fogOff) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
        gLandEntryCentre = centre;
        const float lowHigh[2] = {rec ? rec->lowestY : 0.0f, rec ? rec->highestY : 0.0f};
        const LandModelKind kind = LandDrawnModelKind(object->model, LandModelKind::Mesh);
        if (kind == LandModelKind::Mesh)
            DrawLandModel(object->meshModel(), flags, rec ? lowHigh : nullptr, z, radius, dv, uvScroll);
        else if (kind == LandModelKind::Chunk) DrawLandChunkModel(object->chunkModel(), flags, rec ? lowHigh : nullptr);
        if (fogOff) {
            vxFogSettings.enable = savedFog;
            vxApplyFog();
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace

void EpLandDisplay(Task*) {
    vxInvertMatrixTo(vxCurrentMatrix(), &InverseViewMatrix);
    if (!gEpLand || ViewportHidesObjects()) return;
    VxDrawFlags |= kDrawPointLights | kDrawLandPass;
    SetPassMask(1);
    LandLoop(gEpLand, LandDrawRecords != nullptr, false, 0);
    VxDrawFlags &= ~(kDrawPointLights | kDrawLandPass);
    SetPassMask(3);
    vxApplyFog();
}

void DrawLandEntriesUVScroll(LandTable* table, int16_t dv) {
    if (!table) return;
    LandLoop(table, false, true, dv);
}
