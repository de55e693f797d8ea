// The ghost boss's tail parts: see bogy_tail.h.
#include "src/boss/murkane/bogy_tail.h"

#include <algorithm>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr const char* kBogyTailSource = "bogy_tail";

// The flutter's figures: vertices wave within these bounds of the boss's
// frame, their swing shrinking from 6.4 at x = 40 to nothing at x = 120.
constexpr float kTailWaveTop = 50.0f;
constexpr float kTailWaveStart = 40.0f;
constexpr float kTailWaveReach = 80.0f;
constexpr float kTailWaveGain = 0.08f;
constexpr int32_t kTailPhaseUnit = 8192;  // a unit of d: an eighth of a turn
constexpr int32_t kTailPhaseStep = 896;   // 4.92 degrees a frame

// The tree walk's bounds (a tree that loops or runs deep is not followed).
constexpr int kTailTreeDepth = 32;
constexpr int kTailTreeBudget = 4096;

// Words a vertex takes in the chunks the flutter knows (0: another kind).
int32_t TailWordsPerVertex(int32_t kind) {
    if (kind == kVxChunkVertexNormal) return 6;
    if (kind == kVxChunkVertexWeighted) return 7;
    return 0;
}

// The vertices a checked chunk holds: the count word, bounded by the chunk's
// own size as the renderer bounds it.
uint32_t TailChunkVertices(uint32_t header, uint32_t countWord, int32_t perVertex) {
    const uint32_t size = header >> 16;
    const uint32_t n = countWord >> 16;
    if (size < 1) return 0;
    return std::min(n, (size - 1) / static_cast<uint32_t>(perVertex));
}

BogyTailWork* TailWorkOf(Task* task) { return TaskUserWorkAs<BogyTailWork>(task); }

// The node's world matrix: the tree walked depth first (child, then sibling)
// from the identity, each node's translation and rotation applied.
bool FindTailMatrix(VxObject* node, const VxObject* target, const VxMatrix& parent, VxMatrix* out, int depth,
                    int& budget) {
    for (; node != nullptr && budget > 0; node = node->sibling) {
        --budget;
        VxMatrix m = parent;
        if (vxPushMatrixCopy(&m) == 0) return false;
        const uint32_t f = node->flags;
        if (!(f & kVxNodeNoTranslate)) vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
        if (!(f & kVxNodeNoRotate) && !(f & kVxNodeQuaternion)) {
            const VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
            vxRotateAngle3(&a, static_cast<int>(f & kVxNodeRotateYXZ));
        }
        vxGetMatrix(&m);
        vxPopMatrix();
        if (node == target) {
            *out = m;
            return true;
        }
        if (node->child != nullptr && depth + 1 < kTailTreeDepth &&
            FindTailMatrix(node->child, target, m, out, depth + 1, budget))
            return true;
    }
    return false;
}

void FreeTailFlutter(BogyFlutter* f) {
    if (f == nullptr) return;
    if (f->copy != nullptr) FreeTagged(f->copy, kBogyTailSource, __LINE__);
    if (f->vertices != nullptr) FreeTagged(f->vertices, kBogyTailSource, __LINE__);
    FreeTagged(f, kBogyTailSource, __LINE__);
}

// The flutter of the node's model under the matrix, or null (said once) when
// the model or its list is not whole in the data module or an allocation
// fails.
BogyFlutter* PrepareTailFlutter(const VxObject* node, const VxMatrix& matrix) {
    static bool saidList = false;
    static bool saidMemory = false;
    VxChunkModel* model = node->chunkModel();
    if (model == nullptr || !DataModuleSpan(model).Holds(sizeof(VxChunkModel))) {
        SayOnce(saidList, "bogy: a tail node has no chunk model in the data module; that tail stays as loaded\n");
        return nullptr;
    }
    int32_t* list = model->vlist.get();
    const DataModuleBytes span = DataModuleSpan(list);
    const int32_t words = span ? BogyCountVertexWords(list, span.data + span.size) : -1;
    if (words < 1 || words > INT16_MAX) {
        SayOnce(saidList,
                "bogy: a tail model's vertex list runs out of the data module or holds a chunk of another kind; that "
                "tail stays as loaded\n");
        return nullptr;
    }
    // The vertices of the list.
    int32_t vertexCount = 0;
    for (int32_t at = 0; list[at] != kVxChunkEnd;) {
        const uint32_t h = static_cast<uint32_t>(list[at]);
        const int32_t per = TailWordsPerVertex(static_cast<int32_t>(h & 0xFF));
        vertexCount += static_cast<int32_t>(TailChunkVertices(h, static_cast<uint32_t>(list[at + 1]), per));
        at += static_cast<int32_t>(h >> 16) + 1;
    }
    auto* f = static_cast<BogyFlutter*>(CallocTagged(1, sizeof(BogyFlutter), kBogyTailSource, __LINE__));
    if (f != nullptr) {
        f->copy = static_cast<int32_t*>(CallocTagged(uint32_t(words), sizeof(int32_t), kBogyTailSource, __LINE__));
        f->vertices = static_cast<BogyFlutterVertex*>(
            CallocTagged(uint32_t(std::max(vertexCount, 1)), sizeof(BogyFlutterVertex), kBogyTailSource, __LINE__));
    }
    if (f == nullptr || f->copy == nullptr || f->vertices == nullptr) {
        FreeTailFlutter(f);
        SayOnce(saidMemory, "bogy: no memory for a tail's flutter; that tail stays as loaded\n");
        return nullptr;
    }
    std::memcpy(f->copy, list, size_t(words) * sizeof(int32_t));
    f->words = static_cast<int16_t>(words);
    f->phase = 0;
    f->model = model;
    f->loadedList = list;
    f->vertexCount = vertexCount;
    f->matrix = matrix;
    vxInvertMatrixTo(&f->matrix, &f->inverse);
    // Which vertices wave, seen in the boss's frame at set-up.
    int32_t k = 0;
    for (int32_t at = 0; f->copy[at] != kVxChunkEnd;) {
        const uint32_t h = static_cast<uint32_t>(f->copy[at]);
        const int32_t per = TailWordsPerVertex(static_cast<int32_t>(h & 0xFF));
        const uint32_t n = TailChunkVertices(h, static_cast<uint32_t>(f->copy[at + 1]), per);
        const int32_t* d = f->copy + at + 2;
        for (uint32_t i = 0; i < n; ++i, d += per) {
            BogyFlutterVertex& v = f->vertices[k++];
            std::memcpy(&v.rest, d, sizeof(VxVector));
            VxVector w;
            vxMatrixTransform(&f->matrix, &w, &v.rest, 0);
            if (w.y <= kTailWaveTop && w.x >= kTailWaveStart && w.x > w.y / 3.0f + kTailWaveStart) {
                v.waving = 1;
                v.distance = std::clamp(w.x - kTailWaveStart, 0.0f, kTailWaveReach);
                v.phaseOffset = (crt::FloatToInt(v.distance) % 8) * kTailPhaseUnit;
            }
        }
        at += static_cast<int32_t>(h >> 16) + 1;
    }
    // The model draws the copy from now on.
    model->vlist = f->copy;
    return f;
}

}  // namespace

int32_t BogyCountVertexWords(const int32_t* list, const void* limit) {
    if (list == nullptr || limit == nullptr) return -1;
    const auto* end = static_cast<const int32_t*>(limit);
    if (end <= list) return -1;
    const ptrdiff_t room = end - list;
    ptrdiff_t at = 0;
    while (at < room) {
        const uint32_t h = static_cast<uint32_t>(list[at]);
        const int32_t kind = static_cast<int32_t>(h & 0xFF);
        if (kind == kVxChunkEnd) return at + 1 > INT32_MAX ? -1 : static_cast<int32_t>(at + 1);
        if (TailWordsPerVertex(kind) == 0) return -1;
        const ptrdiff_t size = static_cast<ptrdiff_t>(h >> 16);
        // The chunk's count word and records lie inside the room left.
        if (size < 1 || size >= room - at) return -1;
        at += size + 1;
    }
    return -1;
}

void BogyFlutterStep(BogyFlutter* f) {
    if (f == nullptr || f->copy == nullptr || f->vertices == nullptr) return;
    int32_t k = 0;
    for (int32_t at = 0; at < f->words && f->copy[at] != kVxChunkEnd;) {
        const uint32_t h = static_cast<uint32_t>(f->copy[at]);
        const int32_t per = TailWordsPerVertex(static_cast<int32_t>(h & 0xFF));
        const uint32_t n = TailChunkVertices(h, static_cast<uint32_t>(f->copy[at + 1]), per);
        int32_t* d = f->copy + at + 2;
        for (uint32_t i = 0; i < n && k < f->vertexCount; ++i, d += per) {
            const BogyFlutterVertex& v = f->vertices[k++];
            if (v.waving == 0) continue;
            VxVector w;
            vxMatrixTransform(&f->matrix, &w, &v.rest, 0);
            w.z += vxSin(v.phaseOffset + f->phase) * kTailWaveGain * std::max(0.0f, kTailWaveReach - v.distance);
            VxVector back;
            vxMatrixTransform(&f->inverse, &back, &w, 0);
            std::memcpy(d, &back, sizeof(VxVector));
        }
        at += static_cast<int32_t>(h >> 16) + 1;
    }
    f->phase += kTailPhaseStep;
}

Task* CreateBogyTail(Task* boss, VxObject* objectTree, const VxObject* tailNode) {
    if (boss == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &BogyTailExec, boss);
    if (t == nullptr) return nullptr;
    t->destructor = &BogyTailFree;
    BogyTailWork* w = TailWorkOf(t);
    if (w == nullptr) return t;
    w->flutter = nullptr;
    w->node = const_cast<VxObject*>(tailNode);
    static bool saidNode = false;
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    VxMatrix matrix;
    int budget = kTailTreeBudget;
    if (objectTree == nullptr || tailNode == nullptr ||
        !FindTailMatrix(objectTree, tailNode, identity, &matrix, 0, budget)) {
        SayOnce(saidNode, "bogy: a tail node is not in the boss tree; that tail stays as loaded\n");
        return t;
    }
    w->flutter = PrepareTailFlutter(tailNode, matrix);
    return t;
}

void BogyTailExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    BogyTailWork* w = TailWorkOf(task);
    if (w == nullptr || w->flutter == nullptr) return;
    BogyFlutterStep(w->flutter);
}

void BogyTailFree(Task* task) {
    BogyTailWork* w = TailWorkOf(task);
    if (w == nullptr || w->flutter == nullptr) return;
    BogyFlutter* f = w->flutter;
    // The slot forgets the record before it goes.
    w->flutter = nullptr;
    if (f->model != nullptr && f->model->vlist.get() == f->copy) f->model->vlist = f->loadedList;
    FreeTailFlutter(f);
}

BogyFlutter* BogyTailFlutter(Task* task) {
    BogyTailWork* w = TailWorkOf(task);
    return w != nullptr ? w->flutter : nullptr;
}
