// Garden water and model copies: see al_water.h.
#include "src/pomu/al_water.h"

#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/pomu_mode.h"

AL_WaterEntry AL_RaceWaterTable[kRaceWaterEntries + 1] = {
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, -0.8f, 0, 0.0f, 0.0f},
    {nullptr, nullptr, 0, 8, 0.0f, 0.0f, 0.35f, 1, 0.0f, -3.3f},
    {nullptr, nullptr, 0, 8, 5.0f, 0.0f, 0.35f, 1, 0.0f, -2.5f},
    {nullptr, nullptr, 0, 8, 9.0f, 0.0f, 0.35f, 1, 0.0f, -2.7f},
    {nullptr, nullptr, 22, 10, 0.0f, 0.0f, 0.0f, 1, 0.0f, -5.0f},
    {nullptr, nullptr, 22, 10, 0.0f, 0.0f, 0.0f, 1, 0.0f, -4.5f},
    {nullptr, nullptr, 22, 10, 0.0f, 0.0f, 0.0f, 1, 0.0f, -7.0f},
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, -0.5f, 0, 0.0f, 0.0f},
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, -0.5f, 0, 0.0f, 0.0f},
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, 0.6f, 0, 0.0f, 0.0f},
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, 0.6f, 0, 0.0f, 0.0f},
    {nullptr, nullptr, 8, 14, 0.0f, 0.0f, 0.6f, 0, 0.0f, 0.0f},
    {},
};

namespace {

constexpr const char* kMaterialSource = "..\\..\\src\\Pomu\\al_material";
constexpr size_t kNodeBytes = 56;                  // a node with its quaternion word
constexpr size_t kOwnListLimit = size_t(1) << 20;  // words of a list outside the data module

// Words a list may be walked over: to the image's end for data-module lists.
size_t WordsFrom(const void* p, size_t word) {
    const DataModuleBytes span = DataModuleSpan(p);
    return span ? span.size / word : kOwnListLimit;
}

// A vertex list's words up to and with its end word; 0 when none is found.
size_t VertexListLength(const int32_t* list) {
    const size_t limit = WordsFrom(list, 4);
    size_t at = 0;
    while (at < limit) {
        const uint32_t h = uint32_t(list[at]);
        if ((h & 0xFF) == kVxChunkEnd) return at + 1;
        at += size_t(h >> 16) + 1;
    }
    return 0;
}

// Words of one polygon chunk (0: the walk stops: the end, or types 32-63).
size_t PolyChunkWords(const int16_t* p, size_t left) {
    const uint32_t type = uint16_t(p[0]) & 0xFF;
    if (type == kVxPolyEnd || (type >= 32 && type < 64)) return 0;
    if (type < 8) return 1;
    if (type < 16) return 2;
    if (type == 17 || type == 18 || type == 20) return 4;
    if (type == 19 || type == 21 || type == 22) return 6;
    if (type == 23) return 8;
    if (type < 32) return 2;
    if (left < 2) return left + 1;
    return 2 + size_t(uint16_t(p[1]));
}
// The whole chunks of a polygon list (without its end word).
size_t PolygonListBody(const int16_t* list) {
    const size_t limit = WordsFrom(list, 2);
    size_t at = 0;
    while (at < limit) {
        const size_t n = PolyChunkWords(list + at, limit - at);
        if (n == 0 || at + n > limit) break;
        at += n;
    }
    return at;
}

void FreeCopiedNode(VxObject* node) {
    if (node == nullptr) return;
    if (auto* m = static_cast<VxChunkModel*>(node->model.get())) {
        FreeTagged(m->vlist.get(), kMaterialSource, 120);
        FreeTagged(m->plist.get(), kMaterialSource, 121);
        FreeTagged(m, kMaterialSource, 122);
    }
    FreeTagged(node, kMaterialSource, 124);
}

VxChunkModel* CopyChunkModel(const VxChunkModel* source) {
    auto* m = static_cast<VxChunkModel*>(AllocTagged(sizeof(VxChunkModel), kMaterialSource, 60));
    if (m == nullptr) return nullptr;
    *m = *source;
    m->r = 0.0f;  // never culled
    m->vlist = nullptr;
    m->plist = nullptr;
    if (source->vlist != nullptr) {
        const size_t n = VertexListLength(source->vlist.get());
        auto* v = n != 0 ? static_cast<int32_t*>(AllocTagged(uint32_t(n * 4), kMaterialSource, 70)) : nullptr;
        if (v == nullptr) {
            FreeTagged(m, kMaterialSource, 72);
            return nullptr;
        }
        std::memcpy(v, source->vlist.get(), n * 4);
        m->vlist = v;
    }
    if (source->plist != nullptr) {
        const size_t n = PolygonListBody(source->plist.get());
        auto* p = static_cast<int16_t*>(AllocTagged(uint32_t((n + 1) * 2), kMaterialSource, 80));
        if (p == nullptr) {
            FreeTagged(m->vlist.get(), kMaterialSource, 82);
            FreeTagged(m, kMaterialSource, 83);
            return nullptr;
        }
        std::memcpy(p, source->plist.get(), n * 2);
        p[n] = int16_t(kVxPolyEnd);
        m->plist = p;
    }
    return m;
}

VxObject* CopyChunkNode(const VxObject* source) {
    if (source == nullptr) return nullptr;
    auto* node = static_cast<VxObject*>(CallocTagged(1, kNodeBytes, kMaterialSource, 40));
    if (node == nullptr) return nullptr;
    std::memcpy(node, source, sizeof(VxObject));
    if ((source->flags & kVxNodeQuaternion) != 0)
        std::memcpy(reinterpret_cast<uint8_t*>(node) + sizeof(VxObject),
                    reinterpret_cast<const uint8_t*>(source) + sizeof(VxObject), kNodeBytes - sizeof(VxObject));
    node->child = nullptr;
    node->sibling = nullptr;
    node->model = nullptr;
    if (const auto* m = static_cast<const VxChunkModel*>(source->model.get())) {
        VxChunkModel* copy = CopyChunkModel(m);
        if (copy == nullptr) {
            FreeTagged(node, kMaterialSource, 50);
            return nullptr;
        }
        node->model = copy;
    }
    if (source->child != nullptr) {
        VxObject* child = CopyChunkNode(source->child.get());
        if (child == nullptr) {
            AL_FreeChunkTree(node);
            return nullptr;
        }
        node->child = child;
    }
    if (source->sibling != nullptr) {
        VxObject* sibling = CopyChunkNode(source->sibling.get());
        if (sibling == nullptr) {
            AL_FreeChunkTree(node);
            return nullptr;
        }
        node->sibling = sibling;
    }
    return node;
}

// ---- Mesh copies ----

size_t AttrRecords(const VxMeshAttr* attrs) {
    if (attrs == nullptr) return 0;
    const size_t limit = WordsFrom(attrs, sizeof(VxMeshAttr));
    for (size_t i = 0; i < limit; ++i)
        if (attrs[i].attr == kVxMeshAttrEnd) return i + 1;
    return 0;
}

// A texture-coordinate record holds its pair count at byte 2 and the byte
// size of its data at byte 12; the pairs walked are those the data holds.
size_t TexCoordBytes(const VxMeshAttr& a) {
    const DataModuleBytes span = DataModuleSpan(a.data.get());
    if (span && span.size < size_t(a.spare)) return span.size;  // bounded by the image
    return size_t(a.spare);
}
size_t TexCoordPairs(const VxMeshAttr& a) {
    const size_t count = a.arraySize;
    return count < TexCoordBytes(a) / 4 ? count : TexCoordBytes(a) / 4;
}

size_t MeshNodeBytes(const VxObject* node) {
    size_t bytes = kNodeBytes;
    if ((node->flags & kVxNodeNoDraw) == 0 && node->model != nullptr) {
        const auto* model = static_cast<const VxMeshModel*>(node->model.get());
        bytes += sizeof(VxMeshModel);
        const size_t n = AttrRecords(model->attrs.get());
        bytes += n * sizeof(VxMeshAttr);
        for (size_t i = 0; i < n; ++i)
            if (model->attrs[i].attr == kVxMeshAttrTex0 && model->attrs[i].data != nullptr)
                bytes += (TexCoordBytes(model->attrs[i]) + 3) & ~size_t(3);
    }
    return bytes;
}

size_t MeshTreeBytes(const VxObject* node) {
    size_t bytes = 0;
    for (; node != nullptr; node = node->sibling.get()) {
        bytes += MeshNodeBytes(node);
        if ((node->flags & kVxNodeNoChildren) == 0) bytes += MeshTreeBytes(node->child.get());
    }
    return bytes;
}

// Copies the tree into the block from `at`; returns the copy of the first node.
VxObject* CopyMeshNodes(const VxObject* source, uint8_t** at) {
    VxObject* first = nullptr;
    VxObject* previous = nullptr;
    for (; source != nullptr; source = source->sibling.get()) {
        auto* node = reinterpret_cast<VxObject*>(*at);
        *at += kNodeBytes;
        std::memcpy(node, source, sizeof(VxObject));
        node->child = nullptr;
        node->sibling = nullptr;
        if ((source->flags & kVxNodeNoDraw) == 0 && source->model != nullptr) {
            const auto* model = static_cast<const VxMeshModel*>(source->model.get());
            auto* copy = reinterpret_cast<VxMeshModel*>(*at);
            *at += sizeof(VxMeshModel);
            *copy = *model;
            node->model = copy;
            const size_t n = AttrRecords(model->attrs.get());
            auto* attrs = reinterpret_cast<VxMeshAttr*>(*at);
            *at += n * sizeof(VxMeshAttr);
            if (n != 0) std::memcpy(attrs, model->attrs.get(), n * sizeof(VxMeshAttr));
            copy->attrs = n != 0 ? attrs : nullptr;
            for (size_t i = 0; i < n; ++i) {
                if (attrs[i].attr != kVxMeshAttrTex0 || attrs[i].data == nullptr) continue;
                const size_t bytes = TexCoordBytes(attrs[i]);
                std::memcpy(*at, attrs[i].data.get(), bytes);
                attrs[i].data = *at;
                *at += (bytes + 3) & ~size_t(3);
            }
        }
        if ((source->flags & kVxNodeNoChildren) == 0 && source->child != nullptr)
            node->child = CopyMeshNodes(source->child.get(), at);
        if (previous != nullptr) previous->sibling = node;
        else first = node;
        previous = node;
    }
    return first;
}

void WrapOffset(float* offset) {
    while (*offset > 256.0f) *offset -= 256.0f;
    while (*offset < 0.0f) *offset += 256.0f;
}

// The texture list's first texture is loaded.
bool FirstTextureLoaded(const VxTexlist* list) {
    return list != nullptr && list->count > 0 && list->textures != nullptr &&
           vxBindableEntry(list->textures[0]) != nullptr;
}

void CreateWaterManager(AL_WaterEntry* entry, int32_t number, bool race) {
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, race ? 2 : 1, race ? CnkWaterManagerExecutor : WaterManagerExecutor,
                            race ? "CnkWaterManagerExecutor" : "WaterManagerExecutor");
    if (task == nullptr) return;
    auto* manager = static_cast<AL_WaterManager*>(CallocTagged(1, sizeof(AL_WaterManager), kMaterialSource, 300));
    if (task->objectWork == nullptr || manager == nullptr) {
        FreeTagged(manager, kMaterialSource, 302);
        FreeTask(task);
        return;
    }
    task->objectWork->character = uint8_t(number);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(manager);
    manager->entry = entry;
    task->display = race ? AL_CnkWaterDisplay : AL_WaterDisplay;
    task->destructor = race ? AL_CnkWaterDestroy : AL_WaterDestroy;
    entry->current =
        entry->speed >= 0.0f ? float(entry->base) + entry->phase : float(entry->base + entry->range) - entry->phase;
    if (entry->scroll != 0) {
        if (race) {
            auto* record =
                static_cast<AL_ScrollRecord*>(CallocTagged(1, sizeof(AL_ScrollRecord), kMaterialSource, 320));
            if (record != nullptr) {
                record->source = entry->tree.get();
                record->copy = AL_CopyChunkTree(entry->tree.get());
                record->stepU = entry->stepU;
                record->stepV = entry->stepV;
                if (record->copy == nullptr) {
                    FreeTagged(record, kMaterialSource, 326);
                    record = nullptr;
                }
            }
            manager->scroll = record;
        } else {
            manager->scroll = AL_CreateMeshScroll(entry->tree.get(), entry->stepU, entry->stepV);
        }
    }
    if (race) {
        task->objectWork->pos.y = -10000.0f;
        return;
    }
    // Texture parameters of the root model's meshes wrap repeat in both ways.
    const VxObject* root = entry->tree.get();
    const auto* model = root != nullptr ? static_cast<const VxMeshModel*>(root->model.get()) : nullptr;
    if (model == nullptr) return;
    const struct {
        VxMesh* meshes;
        uint16_t count;
    } lists[2] = {{model->opaque.get(), model->opaqueCount}, {model->translucent.get(), model->translucentCount}};
    for (const auto& l : lists) {
        if (l.meshes == nullptr) continue;
        for (uint16_t i = 0; i < l.count; ++i) {
            VxMesh& mesh = l.meshes[i];
            if (mesh.params == nullptr) continue;
            for (uint32_t p = 0; p < mesh.paramCount; ++p) {
                VxMeshParam& param = mesh.params[p];
                if (param.type == 8) param.data = (param.data & ~((1u << 17) | (1u << 19))) | (1u << 16) | (1u << 18);
            }
        }
    }
}

AL_WaterManager* ManagerOf(Task* task) {
    return task != nullptr ? reinterpret_cast<AL_WaterManager*>(task->velocityWork) : nullptr;
}

}  // namespace

// ---- Copies ----

VxObject* AL_CopyChunkTree(const VxObject* tree) { return CopyChunkNode(tree); }

void AL_FreeChunkTree(VxObject* copy) {
    while (copy != nullptr) {
        AL_FreeChunkTree(copy->child.get());
        VxObject* next = copy->sibling.get();
        FreeCopiedNode(copy);
        copy = next;
    }
}

size_t AL_MeshTreeCopySize(const VxObject* tree) { return MeshTreeBytes(tree); }

AL_ScrollRecord* AL_CreateMeshScroll(VxObject* tree, float stepU, float stepV) {
    if (tree == nullptr) return nullptr;
    const size_t bytes = sizeof(AL_ScrollRecord) + AL_MeshTreeCopySize(tree);
    auto* block = static_cast<uint8_t*>(CallocTagged(1, uint32_t(bytes), kMaterialSource, 200));
    if (block == nullptr) return nullptr;
    auto* record = reinterpret_cast<AL_ScrollRecord*>(block);
    uint8_t* at = block + sizeof(AL_ScrollRecord);
    record->source = tree;
    record->copy = CopyMeshNodes(tree, &at);
    record->stepU = stepU;
    record->stepV = stepV;
    return record;
}

void AL_FreeMeshScroll(AL_ScrollRecord* record) {
    if (record != nullptr) FreeTagged(record, kMaterialSource, 230);
}

// ---- Scrolling ----

void AL_ScrollOffsets(AL_ScrollRecord* r) {
    if (r == nullptr) return;
    r->offsetU += r->stepU;
    r->offsetV += r->stepV;
    WrapOffset(&r->offsetU);
    WrapOffset(&r->offsetV);
}

void AL_MeshScrollStep(AL_ScrollRecord* r) {
    if (r == nullptr || r->source == nullptr || r->copy == nullptr) return;
    AL_ScrollOffsets(r);
    const auto* sm = static_cast<const VxMeshModel*>(r->source->model.get());
    const auto* cm = static_cast<const VxMeshModel*>(r->copy->model.get());
    if (sm == nullptr || cm == nullptr || sm->attrs == nullptr || cm->attrs == nullptr) return;
    const int32_t du = crt::FloatToInt(r->offsetU), dv = crt::FloatToInt(r->offsetV);
    const size_t n = AttrRecords(sm->attrs.get());
    for (size_t i = 0; i < n && cm->attrs[i].attr != kVxMeshAttrEnd; ++i) {
        const VxMeshAttr& s = sm->attrs[i];
        const VxMeshAttr& c = cm->attrs[i];
        if (s.attr != kVxMeshAttrTex0 || s.data == nullptr || c.data == nullptr) continue;
        // Pairs of 16-bit u, v; the count at byte 2 bounded by the array.
        const auto* from = static_cast<const int16_t*>(s.data.get());
        auto* to = static_cast<int16_t*>(c.data.get());
        const size_t pairs = TexCoordPairs(s) < TexCoordPairs(c) ? TexCoordPairs(s) : TexCoordPairs(c);
        for (size_t k = 0; k < pairs; ++k) {
            to[2 * k] = int16_t(from[2 * k] + du);
            to[2 * k + 1] = int16_t(from[2 * k + 1] + dv);
        }
    }
}

void AL_ChunkScrollStep(AL_ScrollRecord* r) {
    if (r == nullptr || r->source == nullptr || r->copy == nullptr) return;
    AL_ScrollOffsets(r);
    const auto* sm = static_cast<const VxChunkModel*>(r->source->model.get());
    const auto* cm = static_cast<const VxChunkModel*>(r->copy->model.get());
    if (sm == nullptr || cm == nullptr || sm->plist == nullptr || cm->plist == nullptr) return;
    const int16_t* s = sm->plist.get();
    int16_t* c = cm->plist.get();
    const size_t limit = PolygonListBody(s);
    const int32_t du = crt::FloatToInt(r->offsetU), dv = crt::FloatToInt(r->offsetV);
    size_t at = 0;
    while (at < limit) {
        const size_t n = PolyChunkWords(s + at, limit - at);
        if (n == 0 || at + n > limit) break;
        const uint32_t type = uint16_t(s[at]) & 0xFF;
        if (type >= 64 && n >= 3) {
            const size_t end = at + n;
            size_t p = at + 2;
            const uint32_t strips = uint16_t(s[p]) & 0x3FFF;
            ++p;
            for (uint32_t k = 0; k < strips && p < end; ++k) {
                const int32_t len = s[p];
                ++p;
                const int32_t count = len < 0 ? -len : len;
                for (int32_t v = 0; v < count && p + 2 < end; ++v) {
                    c[p + 1] = int16_t(du + s[p + 1]);
                    c[p + 2] = int16_t(dv + s[p + 2]);
                    p += 3;
                }
            }
        }
        at += n;
    }
}

// ---- Managers ----

AL_WaterManager* AL_WaterManagerOf(Task* task) { return ManagerOf(task); }

void AL_CreateWaterManagers(AL_WaterEntry* table) {
    if (table == nullptr) return;
    for (int32_t i = 0; table[i].tree != nullptr; ++i) CreateWaterManager(&table[i], i, false);
}

void AL_CreateCnkWaterManagers() {
    for (int32_t i = 0; i < kRaceWaterEntries && AL_RaceWaterTable[i].tree != nullptr; ++i)
        CreateWaterManager(&AL_RaceWaterTable[i], i, true);
}

void WaterManagerExecutor(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr) return;
    if (m->scroll != nullptr) AL_MeshScrollStep(m->scroll);
    if (AL_CurrentArea != AL_NextArea) FreeTask(task);
}

void AL_WaterDisplay(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr || m->entry == nullptr) return;
    VxTexlist* list = m->entry->texlist.get();
    if (list != nullptr) vxSetTexlist(list);
    const uint8_t cache = DisplayListCacheEnabled;
    DisplayListCacheEnabled = 0;
    if (m->scroll == nullptr) {
        if (m->entry->tree != nullptr) vxDrawMeshObject(m->entry->tree.get());
    } else if (FirstTextureLoaded(list)) {
        vxDrawMeshObject(m->scroll->copy);
    }
    DisplayListCacheEnabled = cache;
}

void AL_WaterDestroy(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr) return;
    AL_FreeMeshScroll(m->scroll);
    FreeTagged(m, kMaterialSource, 420);
    task->velocityWork = nullptr;
}

void CnkWaterManagerExecutor(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr || m->entry == nullptr || m->entry->tree == nullptr) return;
    AL_WaterEntry& e = *m->entry;
    e.current += e.speed;
    if (e.current >= float(e.base + e.range)) e.current -= float(e.range);
    else if (e.current < float(e.base)) e.current += float(e.range);
    VxObject* drawn = m->scroll != nullptr ? m->scroll->copy : e.tree.get();
    if (drawn != nullptr && drawn->model != nullptr)
        AL_SetChunkTexture(static_cast<VxChunkModel*>(drawn->model.get()), crt::FloatToInt(e.current));
    if (m->scroll != nullptr) AL_ChunkScrollStep(m->scroll);
}

void AL_CnkWaterDisplay(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr || m->entry == nullptr) return;
    if (VxTexlist* list = m->entry->texlist.get()) vxSetTexlist(list);
    VxObject* drawn = m->scroll != nullptr ? m->scroll->copy : m->entry->tree.get();
    if (drawn == nullptr) return;
    vxResetChunkDrawState();
    vxWalkObjectTree(drawn, vxChunkNodeCallback);
}

void AL_CnkWaterDestroy(Task* task) {
    AL_WaterManager* m = ManagerOf(task);
    if (m == nullptr) return;
    if (m->scroll != nullptr) {
        AL_FreeChunkTree(m->scroll->copy);
        FreeTagged(m->scroll, kMaterialSource, 520);
    }
    FreeTagged(m, kMaterialSource, 522);
    task->velocityWork = nullptr;
}
