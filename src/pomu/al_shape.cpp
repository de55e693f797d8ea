#include "src/pomu/al_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"

const AL_SoftBodyParams kShapeSoftBodyTable[kShapeModelledCount] = {
#define SHAPE_ROW(t, b, s, px, py, pz)                                      \
    {                                                                       \
        0.123f, -0.043f, 0.86f, 0.032f, 1.0f, 0.5f, t, b, s, { px, py, pz } \
    }
    SHAPE_ROW(0.6f, 0.02f, 0.2f, 0.0f, 0.2f, 0.2f),   SHAPE_ROW(0.0f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.1f, 0.01f, 0.1f, 0.0f, -1.5f, -0.2f), SHAPE_ROW(0.0f, 0.3f, 0.25f, 0.0f, 0.2f, 0.5f),
    SHAPE_ROW(0.0f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f),    SHAPE_ROW(0.1f, 0.01f, 0.1f, 0.0f, -1.5f, -0.2f),
    SHAPE_ROW(0.8f, 0.0f, 0.05f, 0.0f, 1.2f, 1.25f),  SHAPE_ROW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),    SHAPE_ROW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),    SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),   SHAPE_ROW(0.0f, 0.15f, 0.0f, 0.0f, 0.5f, 0.25f),
    SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),   SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),   SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),
    SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),   SHAPE_ROW(0.0f, 0.25f, 0.2f, 0.0f, 0.0f, 0.0f),
#undef SHAPE_ROW
};

const uint8_t kShapeMorphFlags[kShapeNodeCount] = {2, 1, 2, 1, 2, 2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 4, 5,
                                                   2, 4, 5, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 0, 2, 2, 2, 3, 2, 3};

// The shape tree's own helpers (a named namespace: the folder compiles as one
// unit).
namespace alshape {

constexpr const char* kShapeSource = "..\\..\\src\\Pomu\\al_shape";
constexpr uint32_t kShapeChangedAxes = 0x2;
constexpr uint32_t kShapeOnFlatShape = 0x8;
constexpr int32_t kShapeFlatShapeKind = 150;
constexpr float kShapeZeroWeight = 0.000001f;
// Node flags of the tree walks.
constexpr uint32_t kNodeNoTranslate = 0x1;
constexpr uint32_t kNodeNoRotate = 0x2;
constexpr uint32_t kNodeNoScale = 0x4;
constexpr uint32_t kNodeRotateYXZ = 0x20;

// The soft nodes take their spring constants from their parent.
constexpr bool IsSoftNode(int32_t n) {
    switch (n) {
        case 3:
        case 6:
        case 8:
        case 10:
        case 13:
        case 18:
        case 21:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 37:
        case 39: return true;
        default: return false;
    }
}

// ---- Data-module reads, bounded by the image ----

// The bytes from p to the data module image's end (0 outside the image).
size_t ImageBytesFrom(const void* p) {
    const DataModuleBytes span = DataModuleSpan(p);
    return span ? span.size : 0;
}

bool NodeInImage(const VxObject* node) { return node != nullptr && ImageBytesFrom(node) >= sizeof(VxObject); }

const VxChunkModel* ChunkModelOf(const VxObject* node) {
    if (node == nullptr || node->model == nullptr) return nullptr;
    const auto* m = static_cast<const VxChunkModel*>(node->model.get());
    return ImageBytesFrom(m) >= sizeof(VxChunkModel) ? m : nullptr;
}

// The vertex list's length in words up to and with its end word, walked chunk
// by chunk within `limit` words; 0 when no end lies within the limit.
uint32_t VertexListWords(const int32_t* list, size_t limit) {
    size_t at = 0;
    while (at < limit) {
        const uint32_t h = uint32_t(list[at]);
        if ((h & 0xFF) == kVxChunkEnd) return uint32_t(at + 1);
        at += size_t(h >> 16) + 1;
    }
    return 0;
}

// Words of a polygon chunk by its type (0 = the walk stops: the end, or a type
// of 32 to 63, which polygon lists do not hold).
uint32_t PolygonChunkWords(const int16_t* p, size_t left) {
    const uint32_t type = uint16_t(p[0]) & 0xFF;
    if (type == kVxPolyEnd) return 0;
    if (type < 8) return 1;
    if (type < 16) return 2;
    if (type == 17 || type == 18 || type == 20) return 4;
    if (type == 19 || type == 21 || type == 22) return 6;
    if (type == 23) return 8;
    if (type < 32) return 2;
    if (type < 64) return 0;
    if (left < 2) return uint32_t(left) + 1;  // runs past the limit
    return 2 + uint16_t(p[1]);
}

// The polygon list's whole chunks within `limit` words (without an end word).
uint32_t PolygonListWords(const int16_t* list, size_t limit) {
    size_t at = 0;
    while (at < limit) {
        const uint32_t n = PolygonChunkWords(list + at, limit - at);
        if (n == 0 || at + n > limit) break;
        at += n;
    }
    return uint32_t(at);
}

// The first vertex chunk's layout: stride in words (0 for other types).
uint32_t VertexStride(uint32_t type) {
    switch (type) {
        case 34: return 3;
        case kVxChunkVertexColorPos: return 4;
        case kVxChunkVertexNormal: return 6;
        case kVxChunkVertexNormalColor: return 7;
        default: return 0;
    }
}
bool HasNormals(uint32_t type) { return type == kVxChunkVertexNormal || type == kVxChunkVertexNormalColor; }

// The first vertex chunk of a vertex list bounded by `words`: its type,
// stride, vertex count and first vertex.
struct VertexRun {
    uint32_t type = 0, stride = 0, count = 0;
    const int32_t* first = nullptr;
};
VertexRun FirstVertexRun(const int32_t* list, size_t words) {
    VertexRun run;
    if (list == nullptr || words < 2) return run;
    const uint32_t h = uint32_t(list[0]);
    const uint32_t size = h >> 16;
    run.type = h & 0xFF;
    run.stride = VertexStride(run.type);
    if (run.stride == 0 || size < 1) return VertexRun{};
    uint32_t n = uint32_t(list[1]) >> 16;
    const size_t inChunk = std::min<size_t>(size - 1, words - 2);
    n = std::min<uint32_t>(n, uint32_t(inChunk / run.stride));
    run.count = n;
    run.first = list + 2;
    return run;
}
// A data-module model's first vertex run, bounded by the image.
VertexRun ImageVertexRun(const VxObject* node) {
    const VxChunkModel* m = ChunkModelOf(node);
    if (m == nullptr || m->vlist == nullptr) return VertexRun{};
    const int32_t* list = m->vlist.get();
    return FirstVertexRun(list, ImageBytesFrom(list) / 4);
}

// The first material chunk with a diffuse colour (its colour words), null when
// the list has none before its end.
int16_t* FirstDiffuse(int16_t* list, size_t limit) {
    size_t at = 0;
    while (list != nullptr && at < limit) {
        const uint32_t type = uint16_t(list[at]) & 0xFF;
        const uint32_t n = PolygonChunkWords(list + at, limit - at);
        if (n == 0 || at + n > limit) return nullptr;
        if (type >= 16 && type < 32 && ((type - 16) & 1) != 0 && n >= 4) return list + at + 2;
        at += n;
    }
    return nullptr;
}
int16_t* ImageFirstDiffuse(const VxObject* node) {
    const VxChunkModel* m = ChunkModelOf(node);
    if (m == nullptr || m->plist == nullptr) return nullptr;
    int16_t* list = m->plist.get();
    return FirstDiffuse(list, ImageBytesFrom(list) / 2);
}

// ---- Flattening ----

int32_t FlattenInto(VxObject* node, VxObject** table, int32_t count, bool inImage) {
    while (node != nullptr) {
        if (count >= kShapeNodeCount) return -1;
        if (inImage && !NodeInImage(node)) return -1;
        table[count++] = node;
        count = FlattenInto(node->child.get(), table, count, inImage);
        if (count < 0) return -1;
        node = node->sibling.get();
    }
    return count;
}
// Flattens a data-module tree; -1 beyond the counts or outside the image.
int32_t FlattenImageTree(VxObject* root, VxObject** table) {
    for (int i = 0; i < kShapeNodeCount; ++i) table[i] = nullptr;
    if (root == nullptr) return 0;
    return FlattenInto(root, table, 0, true);
}

// ---- The kinds' table ----

struct RootTable {
    Ref32<VxObject> trees[kShapeRootRows][kShapeRootTrees];
};
static_assert(sizeof(RootTable) == 576, "the kinds' tree table is 24 x 6 words");

const RootTable* FindRootTable() {
    const auto* table = static_cast<const RootTable*>(FindStageData(kShapeRootObjectName));
    if (table == nullptr) return nullptr;
    if (ImageBytesFrom(table) < sizeof(RootTable)) return nullptr;
    return table;
}

VxObject* RootTree(const RootTable* table, int32_t kind, int32_t tree) {
    const int32_t row = kind - 2;
    if (table == nullptr || row < 0 || row >= kShapeRootRows || tree < 0 || tree >= kShapeRootTrees) return nullptr;
    return table->trees[row][tree].get();
}

void SayOnce(const char* what) {
    static std::string said;
    if (said.find(what) != std::string::npos) return;
    said += what;
    said += '\n';
    std::string line = std::string("garden: shape tree: ") + what + "\n";
    win::OutputDebugString(line.c_str());
}

// ---- Copying ----

void FreeModel(AL_ShapeModel* m) {
    if (m == nullptr) return;
    if (m->chunk.vlist != nullptr) FreeTagged(m->chunk.vlist.get(), kShapeSource, 0);
    if (m->chunk.plist != nullptr) FreeTagged(m->chunk.plist.get(), kShapeSource, 0);
    if (m->restPositions != nullptr) FreeTagged(m->restPositions, kShapeSource, 0);
    if (m->restNormals != nullptr) FreeTagged(m->restNormals, kShapeSource, 0);
    if (m->soft != nullptr) FreeTagged(m->soft, kShapeSource, 0);
    FreeTagged(m, kShapeSource, 0);
}

void FreeNode(AL_ShapeNode* n) {
    if (n == nullptr) return;
    FreeModel(n->model());
    if (n->restMatrix != nullptr) FreeTagged(n->restMatrix, kShapeSource, 0);
    FreeTagged(n, kShapeSource, 0);
}

void FreeTree(AL_ShapeNode* n) {
    while (n != nullptr) {
        auto* next = reinterpret_cast<AL_ShapeNode*>(n->object.sibling.get());
        FreeTree(reinterpret_cast<AL_ShapeNode*>(n->object.child.get()));
        FreeNode(n);
        n = next;
    }
}

// The rest positions and normals from the copied vertex run, zeroed springs.
bool AllocSoftBody(AL_ShapeModel* m) {
    if (m->vertexCount <= 0) return true;
    const uint32_t n = uint32_t(m->vertexCount);
    m->restPositions = static_cast<VxVector*>(CallocTagged(n, sizeof(VxVector), kShapeSource, 1));
    m->restNormals = static_cast<VxVector*>(CallocTagged(n, sizeof(VxVector), kShapeSource, 2));
    m->soft = static_cast<AL_SoftVertex*>(CallocTagged(n, sizeof(AL_SoftVertex), kShapeSource, 3));
    if (m->restPositions == nullptr || m->restNormals == nullptr || m->soft == nullptr) return false;
    const bool normals = HasNormals(m->vertexType);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t* v = m->firstVertex + size_t(i) * m->vertexStride;
        std::memcpy(&m->restPositions[i], v, sizeof(VxVector));
        if (normals) std::memcpy(&m->restNormals[i], v + 3, sizeof(VxVector));
    }
    return true;
}

// Copies a data-module chunk model: both lists into blocks of their own (each
// ended by its end word), radius 0, no remembered textures.
AL_ShapeModel* CopyModel(const VxChunkModel* source) {
    auto* m = static_cast<AL_ShapeModel*>(CallocTagged(1, sizeof(AL_ShapeModel), kShapeSource, 10));
    if (m == nullptr) return nullptr;
    for (int16_t& t : m->savedTextures) t = -1;
    std::memcpy(m->chunk.center, source->center, sizeof m->chunk.center);
    m->chunk.r = 0.0f;
    if (source->vlist != nullptr) {
        const int32_t* list = source->vlist.get();
        uint32_t words = VertexListWords(list, ImageBytesFrom(list) / 4);
        const bool ended = words != 0;
        if (!ended) words = 0;
        auto* copy = static_cast<int32_t*>(AllocTagged((words + 1) * 4, kShapeSource, 11));
        if (copy == nullptr) {
            FreeModel(m);
            return nullptr;
        }
        if (words > 0) std::memcpy(copy, list, size_t(words) * 4);
        else copy[0] = kVxChunkEnd;
        m->chunk.vlist = copy;
        const VertexRun run = FirstVertexRun(copy, words);
        m->vertexType = uint16_t(run.type);
        m->vertexStride = uint16_t(run.stride);
        m->vertexCount = int32_t(run.count);
        m->firstVertex = const_cast<int32_t*>(run.first);
        if (run.count == 0) m->firstVertex = nullptr;
    }
    if (source->plist != nullptr) {
        const int16_t* list = source->plist.get();
        const uint32_t words = PolygonListWords(list, ImageBytesFrom(list) / 2);
        auto* copy = static_cast<int16_t*>(AllocTagged((words + 1) * 2, kShapeSource, 12));
        if (copy == nullptr) {
            FreeModel(m);
            return nullptr;
        }
        if (words > 0) std::memcpy(copy, list, size_t(words) * 2);
        copy[words] = int16_t(kVxPolyEnd);
        m->chunk.plist = copy;
    }
    if (!AllocSoftBody(m)) {
        FreeModel(m);
        return nullptr;
    }
    return m;
}

struct CopyState {
    int32_t models = 0;  // modelled nodes copied so far (their parameter rows)
};

AL_ShapeNode* CopyNode(const VxObject* node, const VxObject* ref, AL_ShapeNode* parent, CopyState* state);

// Copies a node and its subtree; null when an allocation fails (what the node
// had is freed).
AL_ShapeNode* CopyOne(const VxObject* node, const VxObject* ref, AL_ShapeNode* parent, CopyState* state) {
    auto* n = static_cast<AL_ShapeNode*>(CallocTagged(1, sizeof(AL_ShapeNode), kShapeSource, 20));
    if (n == nullptr) return nullptr;
    n->restMatrix = static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), kShapeSource, 21));
    if (n->restMatrix == nullptr) {
        FreeNode(n);
        return nullptr;
    }
    std::memcpy(&n->object, node, sizeof(VxObject));
    n->object.model = nullptr;
    n->object.child = nullptr;
    n->object.sibling = nullptr;
    n->parent = parent;
    n->restPosition = VxVector{node->pos[0], node->pos[1], node->pos[2]};
    if (ref != nullptr)
        n->offset = VxVector{node->pos[0] - ref->pos[0], node->pos[1] - ref->pos[1], node->pos[2] - ref->pos[2]};
    if (const VxChunkModel* source = ChunkModelOf(node)) {
        AL_ShapeModel* m = CopyModel(source);
        if (m == nullptr) {
            FreeNode(n);
            return nullptr;
        }
        n->object.model = m;
        n->params = kShapeSoftBodyTable[std::min(state->models, kShapeModelledCount - 1)];
        ++state->models;
    }
    return n;
}

AL_ShapeNode* CopyNode(const VxObject* node, const VxObject* ref, AL_ShapeNode* parent, CopyState* state) {
    AL_ShapeNode* first = nullptr;
    AL_ShapeNode* last = nullptr;
    while (node != nullptr) {
        AL_ShapeNode* n = CopyOne(node, ref, parent, state);
        if (n == nullptr) {
            FreeTree(first);
            return nullptr;
        }
        if (node->child != nullptr) {
            AL_ShapeNode* child = CopyNode(node->child.get(), ref != nullptr ? ref->child.get() : nullptr, n, state);
            if (child == nullptr) {
                FreeNode(n);
                FreeTree(first);
                return nullptr;
            }
            n->object.child = &child->object;
        }
        if (first == nullptr) first = n;
        else last->object.sibling = &n->object;
        last = n;
        node = node->sibling.get();
        ref = ref != nullptr ? ref->sibling.get() : nullptr;
    }
    return first;
}

// ---- Matrices ----

// The node's own transform (translation, rotation, scale by its flags).
void ApplyNodeTransform(VxMatrix* m, uint32_t flags, const VxVector& pos, const VxAngle3& ang, const VxVector& scl,
                        bool withScale) {
    if ((flags & kNodeNoTranslate) == 0) vxTranslate(m, pos.x, pos.y, pos.z);
    if ((flags & kNodeNoRotate) == 0) {
        if ((flags & kNodeRotateYXZ) != 0) {
            vxRotateY(m, ang.y);
            vxRotateX(m, ang.x);
            vxRotateZ(m, ang.z);
        } else {
            vxRotateZ(m, ang.z);
            vxRotateY(m, ang.y);
            vxRotateX(m, ang.x);
        }
    }
    if (withScale && (flags & kNodeNoScale) == 0) vxScale(m, scl.x, scl.y, scl.z);
}

VxVector TransformPoint(const VxMatrix& m, const VxVector& p) {
    return VxVector{m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
                    m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
                    m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}
VxVector TransformDirection(const VxMatrix& m, const VxVector& p) {
    return VxVector{m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z,
                    m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
                    m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}

VxMatrix CreatureBase(const PomuWork* work) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, work->object.pos.x, work->object.pos.y, work->object.pos.z);
    if (work->object.ang.y != 0) vxRotateY(&m, work->object.ang.y);
    return m;
}

VxVector NodePos(const VxObject& o) { return VxVector{o.pos[0], o.pos[1], o.pos[2]}; }
VxAngle3 NodeAng(const VxObject& o) { return VxAngle3{o.ang[0], o.ang[1], o.ang[2]}; }
VxVector NodeScale(const VxObject& o) { return VxVector{o.scl[0], o.scl[1], o.scl[2]}; }

// The rest pose: every node's own transform, no motion; each node's world
// matrix into its block.
void RestPoseNode(AL_ShapeNode* n, const VxMatrix& parent) {
    while (n != nullptr) {
        VxMatrix m = parent;
        ApplyNodeTransform(&m, n->object.flags, NodePos(n->object), NodeAng(n->object), NodeScale(n->object), true);
        if (n->restMatrix != nullptr) *n->restMatrix = m;
        RestPoseNode(reinterpret_cast<AL_ShapeNode*>(n->object.child.get()), m);
        n = reinterpret_cast<AL_ShapeNode*>(n->object.sibling.get());
    }
}

// ---- The morph ----

struct MorphWeights {
    float a, b, p, wA, wB;
};
MorphWeights Weights(float axisA, float axisB, float progress, bool clamped) {
    MorphWeights w;
    w.a = std::fabs(axisA);
    w.b = std::fabs(axisB);
    if (w.a == 0.0f) w.a = kShapeZeroWeight;
    if (w.b == 0.0f) w.b = kShapeZeroWeight;
    w.p = progress;
    if (clamped) {
        w.a = std::min(w.a, 1.0f);
        w.b = std::min(w.b, 1.0f);
        w.p = std::clamp(w.p, 0.0f, 1.0f);
    }
    w.wA = w.a / (w.a + w.b);
    w.wB = w.b / (w.a + w.b);
    return w;
}
float Mix(const MorphWeights& w, float s0, float s1, float sA, float sB) {
    const float mix = w.wB * (s1 + w.b * (sB - s1)) + w.wA * (s1 + w.a * (sA - s1));
    return s0 + w.p * (mix - s0);
}

// The six source nodes of a node number in a set, in the order S0, S1, SA, SB.
struct Sources {
    const VxObject* s[4];
    bool whole() const { return s[0] && s[1] && s[2] && s[3]; }
};
Sources SourcesOf(const AL_MorphSet* set, int32_t node, float axisA, float axisB) {
    Sources out{};
    if (set == nullptr) return out;
    out.s[0] = set->trees[0][node];
    out.s[1] = set->trees[1][node];
    out.s[2] = set->trees[axisA >= 0.0f ? 5 : 4][node];
    out.s[3] = set->trees[axisB >= 0.0f ? 3 : 2][node];
    return out;
}

// One node's morphed values: position, angles (as floats), vertex positions
// and normals, diffuse colour bytes.
struct NodeMorph {
    float pos[3];
    float ang[3];
    float colour[4];
    bool hasColour = false;
};

void ColourBytes(const int16_t* words, float out[4]) {
    const uint16_t w0 = uint16_t(words[0]), w1 = uint16_t(words[1]);
    out[0] = float(w1 & 0xFF);  // R
    out[1] = float(w0 >> 8);    // G
    out[2] = float(w0 & 0xFF);  // B
    out[3] = float(w1 >> 8);    // A
}

// Morphs a node number over one set into its own result record and, for the
// vertices, into `positions` / `normals` (count entries).
void MorphNodeSet(const AL_MorphSet* set, int32_t node, const PomuData* d, NodeMorph* result, VxVector* positions,
                  VxVector* normals, uint32_t count, bool normalsToo) {
    const Sources src = SourcesOf(set, node, d->axisA, d->axisB);
    if (!src.whole()) return;
    const MorphWeights w = Weights(d->axisA, d->axisB, d->evolution, false);
    const MorphWeights wc = Weights(d->axisA, d->axisB, d->evolution, true);
    for (int c = 0; c < 3; ++c) {
        result->pos[c] = Mix(w, src.s[0]->pos[c], src.s[1]->pos[c], src.s[2]->pos[c], src.s[3]->pos[c]);
        result->ang[c] =
            Mix(w, float(src.s[0]->ang[c]), float(src.s[1]->ang[c]), float(src.s[2]->ang[c]), float(src.s[3]->ang[c]));
    }
    const int16_t* diffuse[4];
    bool colours = true;
    for (int i = 0; i < 4; ++i) colours = (diffuse[i] = ImageFirstDiffuse(src.s[i])) != nullptr && colours;
    if (colours) {
        float bytes[4][4];
        for (int i = 0; i < 4; ++i) ColourBytes(diffuse[i], bytes[i]);
        for (int c = 0; c < 4; ++c) result->colour[c] = Mix(wc, bytes[0][c], bytes[1][c], bytes[2][c], bytes[3][c]);
        result->hasColour = true;
    }
    if (positions == nullptr || count == 0) return;
    VertexRun runs[4];
    uint32_t n = count;
    bool normalsAll = normalsToo;
    for (int i = 0; i < 4; ++i) {
        runs[i] = ImageVertexRun(src.s[i]);
        n = std::min(n, runs[i].count);
        normalsAll = normalsAll && HasNormals(runs[i].type);
    }
    for (uint32_t v = 0; v < n; ++v) {
        float p[4][6];
        for (int i = 0; i < 4; ++i)
            std::memcpy(p[i], runs[i].first + size_t(v) * runs[i].stride, (normalsAll ? 6 : 3) * 4);
        positions[v] = VxVector{Mix(w, p[0][0], p[1][0], p[2][0], p[3][0]), Mix(w, p[0][1], p[1][1], p[2][1], p[3][1]),
                                Mix(w, p[0][2], p[1][2], p[2][2], p[3][2])};
        if (normalsAll && normals != nullptr)
            normals[v] =
                VxVector{Mix(w, p[0][3], p[1][3], p[2][3], p[3][3]), Mix(w, p[0][4], p[1][4], p[2][4], p[3][4]),
                         Mix(w, p[0][5], p[1][5], p[2][5], p[3][5])};
    }
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

void WriteVertex(AL_ShapeModel* m, uint32_t v, const VxVector& pos, const VxVector* nrm) {
    int32_t* out = m->firstVertex + size_t(v) * m->vertexStride;
    std::memcpy(out, &pos, sizeof pos);
    if (nrm != nullptr && HasNormals(m->vertexType)) std::memcpy(out + 3, nrm, sizeof *nrm);
}

void MorphNode(PomuWork* work, AL_ShapeNode* node, int32_t number) {
    const uint8_t flags = kShapeMorphFlags[number];
    const PomuData* d = work->data;
    const bool child = d->kind == kPomuKindChild;
    const bool vertices = (flags & 1) != 0 || (child && (flags & 4) != 0);
    const bool placement = (flags & 2) != 0;
    if (!vertices && !placement) return;
    AL_ShapeModel* m = node->model();
    const uint32_t count = vertices && m != nullptr && m->firstVertex != nullptr ? uint32_t(m->vertexCount) : 0;
    const bool normals = m != nullptr && HasNormals(m->vertexType);

    // The own kind's result into the rest arrays; a child mixes in the result
    // of the set its alignment points to.
    NodeMorph own;
    for (int c = 0; c < 3; ++c) {
        own.pos[c] = node->object.pos[c];
        own.ang[c] = float(node->object.ang[c]);
    }
    // Scratch kept between calls (the morph runs on the main thread only).
    static std::vector<VxVector> positions, nrms, other, otherN;
    positions.resize(count);
    nrms.resize(count);
    other.resize(count);
    otherN.resize(count);
    for (uint32_t v = 0; v < count; ++v) {
        positions[v] = m->restPositions[v];
        nrms[v] = m->restNormals[v];
    }
    // A source node this creature's tree has no match for is mixed over what
    // both hold only.
    if (!SourcesOf(work->shape.morphSets[0], number, d->axisA, d->axisB).whole()) return;
    MorphNodeSet(work->shape.morphSets[0], number, d, &own, count ? positions.data() : nullptr, nrms.data(), count,
                 normals);
    if (child) {
        const float h = std::min(std::fabs(d->alignment), 1.0f);
        const AL_MorphSet* set = work->shape.morphSets[d->alignment >= 0.0f ? 1 : 2];
        if (h > 0.0f && SourcesOf(set, number, d->axisA, d->axisB).whole()) {
            NodeMorph alt = own;
            other = positions;
            otherN = nrms;
            MorphNodeSet(set, number, d, &alt, count ? other.data() : nullptr, otherN.data(), count, normals);
            for (int c = 0; c < 3; ++c) {
                own.pos[c] = Lerp(own.pos[c], alt.pos[c], h);
                own.ang[c] = Lerp(own.ang[c], alt.ang[c], h);
            }
            for (int c = 0; c < 4 && own.hasColour && alt.hasColour; ++c)
                own.colour[c] = Lerp(own.colour[c], alt.colour[c], h);
            for (uint32_t v = 0; v < count; ++v) {
                positions[v] = VxVector{Lerp(positions[v].x, other[v].x, h), Lerp(positions[v].y, other[v].y, h),
                                        Lerp(positions[v].z, other[v].z, h)};
                nrms[v] = VxVector{Lerp(nrms[v].x, otherN[v].x, h), Lerp(nrms[v].y, otherN[v].y, h),
                                   Lerp(nrms[v].z, otherN[v].z, h)};
            }
        }
    }
    if (placement) {
        for (int c = 0; c < 3; ++c) {
            node->object.pos[c] = own.pos[c];
            node->object.ang[c] = crt::FloatToInt(own.ang[c]);
        }
        node->restPosition = NodePos(node->object);
    }
    if (vertices) {
        for (uint32_t v = 0; v < count; ++v) {
            m->restPositions[v] = positions[v];
            m->restNormals[v] = nrms[v];
            WriteVertex(m, v, positions[v], &nrms[v]);
        }
        if (own.hasColour && m != nullptr && m->chunk.plist != nullptr) {
            int16_t* plist = m->chunk.plist.get();
            if (int16_t* words = FirstDiffuse(plist, PolygonListWords(plist, size_t(1) << 16))) {
                int32_t b[4];
                for (int c = 0; c < 4; ++c) b[c] = std::clamp(crt::FloatToInt(own.colour[c]), 0, 255);
                words[0] = int16_t(uint16_t((b[1] << 8) | b[2]));
                words[1] = int16_t(uint16_t((b[3] << 8) | b[0]));
            }
        }
    }
}

// ---- The springs ----

VxVector Clamp06(const VxVector& e) {
    return VxVector{std::clamp(e.x, -0.6f, 0.6f), std::clamp(e.y, -0.6f, 0.6f), std::clamp(e.z, -0.6f, 0.6f)};
}

void SpringStep(VxVector* position, VxVector* velocity, const VxVector& target, float stiffness, float damping,
                float friction) {
    const VxVector error = Clamp06(VecSub(target, *position));
    *position = VecAdd(*position, VecAdd(VecScale(error, stiffness), *velocity));
    *velocity = VecScale(VecSub(*velocity, VecScale(VecSub(*position, target), damping)), friction);
}

// The vertex springs of one node: each drawn vertex's world position (through
// the node's matrix of the last frame) follows its rest position through this
// frame's matrix, and is written back in the node's space.
void VertexSprings(AL_ShapeNode* node, const VxMatrix& current) {
    AL_ShapeModel* m = node->model();
    if (m == nullptr || m->firstVertex == nullptr || m->soft == nullptr || node->restMatrix == nullptr) return;
    VxMatrix inverse;
    vxInvertMatrixTo(&current, &inverse);
    const VxMatrix previous = *node->restMatrix;
    for (int32_t v = 0; v < m->vertexCount; ++v) {
        AL_SoftVertex& s = m->soft[v];
        VxVector drawn;
        std::memcpy(&drawn, m->firstVertex + size_t(v) * m->vertexStride, sizeof drawn);
        VxVector world = TransformPoint(previous, drawn);
        const VxVector target = TransformPoint(current, m->restPositions[v]);
        SpringStep(&world, &s.velocity, target, s.stiffness, s.damping, s.friction);
        WriteVertex(m, uint32_t(v), TransformPoint(inverse, world), &m->restNormals[v]);
    }
}

// ---- The pose walk ----

struct PoseWalk {
    PomuWork* work;
    const VxMotion* motion;
    const VxMotion* motion2;
    float frame, frame2, blend;
    int32_t number;
    bool springs;
};

int32_t LerpAngle16(int32_t a, int32_t b, float t) {
    const int16_t diff = int16_t(uint16_t(uint32_t(b - a) & 0xFFFFu));
    return a + crt::FloatToInt(float(diff) * t);
}

void SampleNode(PoseWalk* walk, const AL_ShapeNode* n, VxVector* pos, VxAngle3* ang, VxVector* scl) {
    VxMotionQuat quat{};
    *pos = NodePos(n->object);
    *ang = NodeAng(n->object);
    *scl = NodeScale(n->object);
    if (walk->motion == nullptr) return;
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxEvalMotionNode(&n->object, ang, &quat, pos, scl);
    if (walk->motion2 != nullptr && walk->blend > 0.0f) {
        VxVector p2 = NodePos(n->object), s2 = NodeScale(n->object);
        VxAngle3 a2 = NodeAng(n->object);
        vxCurrentMotionSlot = &vxSecondMotionSlot;
        vxEvalMotionNode(&n->object, &a2, &quat, &p2, &s2);
        vxCurrentMotionSlot = &vxMainMotionSlot;
        const float t = walk->blend;
        *pos = VxVector{Lerp(pos->x, p2.x, t), Lerp(pos->y, p2.y, t), Lerp(pos->z, p2.z, t)};
        *scl = VxVector{Lerp(scl->x, s2.x, t), Lerp(scl->y, s2.y, t), Lerp(scl->z, s2.z, t)};
        *ang = VxAngle3{LerpAngle16(ang->x, a2.x, t), LerpAngle16(ang->y, a2.y, t), LerpAngle16(ang->z, a2.z, t)};
    }
}

void RecordPartPoint(PomuShapeBlock* s, int32_t number, const VxMatrix& m) {
    const VxVector origin{0.0f, 0.0f, 0.0f};
    switch (number) {
        case 1: s->basePoint = TransformPoint(m, origin); break;
        case 4: s->hand1 = TransformPoint(m, origin); break;
        case 11: s->hand2 = TransformPoint(m, origin); break;
        case 6:
            s->raised6 = TransformPoint(m, VxVector{0.1f, 0.00775f, 0.5f});
            s->raised6.y += 0.4f;
            break;
        case 13:
            s->raised13 = TransformPoint(m, VxVector{0.1f, 0.00775f, -0.5f});
            s->raised13.y += 0.4f;
            break;
        case 15:
            s->headUp = TransformDirection(m, VxVector{0.0f, 1.0f, 0.0f});
            s->headTop = TransformPoint(m, VxVector{0.0f, 2.0f, 0.0f});
            break;
        case 17:
        case 20: {
            const int e = number == 17 ? 0 : 1;
            s->eyeAxis[e] = TransformDirection(m, VxVector{0.0f, 0.0f, 1.0f});
            s->eyeSide[e] = TransformDirection(m, VxVector{-1.0f, 0.0f, 0.0f});
            s->eyePos[e] = TransformPoint(m, origin);
            break;
        }
        case 28: s->point28 = TransformPoint(m, origin); break;
        case 33: s->point33 = TransformPoint(m, origin); break;
        default: break;
    }
}

void NodeAfterPose(PoseWalk* walk, AL_ShapeNode* n, const VxMatrix& m) {
    if (n->partModel != nullptr) return;
    AL_NodeOverride& o = n->override_;
    if (o.tree != nullptr) {
        if (o.active != 0) {
            o.weight = std::min(o.weight + 0.1f, 1.0f);
        } else {
            o.weight -= 0.1f;
            if (o.weight <= 0.0f) {
                o.weight = 0.0f;
                o.tree = nullptr;
            }
        }
        return;
    }
    if (!walk->springs || n->model() == nullptr) return;
    if (n->nodeSpring != 0 && n->restMatrix != nullptr) {
        // The node's world position follows its place in this frame's pose.
        VxVector world = TransformPoint(*n->restMatrix, VxVector{0.0f, 0.0f, 0.0f});
        const VxVector target = TransformPoint(m, VxVector{0.0f, 0.0f, 0.0f});
        SpringStep(&world, &n->velocity, target, n->stiffness, n->damping, n->friction);
    }
    if (n->vertexSpringsOff == 0) VertexSprings(n, m);
}

void PoseNodes(PoseWalk* walk, AL_ShapeNode* n, const VxMatrix& parent) {
    while (n != nullptr) {
        const int32_t number = walk->number++;
        VxVector pos, scl;
        VxAngle3 ang;
        SampleNode(walk, n, &pos, &ang, &scl);
        VxMatrix m = parent;
        ApplyNodeTransform(&m, n->object.flags, pos, ang, scl, true);
        if (number < kShapeNodeCount) RecordPartPoint(&walk->work->shape, number, m);
        NodeAfterPose(walk, n, m);
        if (n->restMatrix != nullptr) *n->restMatrix = m;
        PoseNodes(walk, reinterpret_cast<AL_ShapeNode*>(n->object.child.get()), m);
        n = reinterpret_cast<AL_ShapeNode*>(n->object.sibling.get());
    }
}

void RunPoseBlends(PomuShapeBlock* s) {
    for (AL_PoseBlend& b : s->blends) {
        if (b.active == 0) continue;
        if (b.target != 0.0f) {
            b.weight = std::min(b.weight + 0.1f, 1.0f);
        } else {
            b.weight -= 0.1f;
            if (b.weight <= 0.0f) {
                b.weight = 0.0f;
                b.active = 0;
            }
        }
    }
}

// ---- Soft-body constants ----

float SpringValue(const AL_ShapeNode* node, int32_t number, const VxVector& rest) {
    const AL_SoftBodyParams& r = node->params;
    const AL_ShapeNode* p = IsSoftNode(number) ? node->parent : nullptr;
    const AL_ShapeNode* g = nullptr;
    if (p != nullptr && p->model() == nullptr) {
        g = p;
        p = p->parent;
    }
    if (p == nullptr || p->model() == nullptr) {
        // An ordinary node (or a soft one without a modelled parent).
        const float d = vxDistance(&rest, &r.point);
        return d < r.threshold ? r.base : r.base + (d - r.threshold) * r.slope;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (g != nullptr)
        ApplyNodeTransform(&m, g->object.flags, NodePos(g->object), NodeAng(g->object), NodeScale(g->object),
                           (g->object.flags & kNodeNoScale) == 0);
    ApplyNodeTransform(&m, node->object.flags & ~kNodeNoScale, NodePos(node->object), NodeAng(node->object),
                       NodeScale(node->object), false);
    const VxVector carried = TransformPoint(m, rest);
    const AL_SoftBodyParams& pr = p->params;
    const float d = vxDistance(&carried, &pr.point);
    if (number == 27) return d < r.threshold ? pr.base : pr.base + pr.slope * (d - pr.threshold);
    const VxVector own = g != nullptr ? NodePos(g->object) : NodePos(node->object);
    const float len = vxVectorLength(&own);
    const float k0 = len < pr.threshold ? pr.base : (len - pr.threshold) * pr.slope + pr.base;
    return d < r.threshold ? k0 : d * pr.slope + k0;
}

PomuWork* ShapeWork(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    return work != nullptr && work->data != nullptr ? work : nullptr;
}

}  // namespace alshape

// ---- Public ----

int32_t AL_FlattenTree(VxObject* root, VxObject** table) {
    using namespace alshape;
    if (table == nullptr) return -1;
    for (int i = 0; i < kShapeNodeCount; ++i) table[i] = nullptr;
    return root != nullptr ? FlattenInto(root, table, 0, false) : 0;
}

AL_ShapeNode* AL_ShapeNodeOf(Task* task, int32_t node) {
    using namespace alshape;
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || node < 0 || node >= kShapeNodeCount) return nullptr;
    return work->shape.nodes[node];
}

void AL_FreeShape(Task* task) {
    using namespace alshape;
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    PomuShapeBlock& s = work->shape;
    for (AL_MorphSet*& set : s.morphSets) {
        if (set != nullptr) FreeTagged(set, kShapeSource, 30);
        set = nullptr;
    }
    if (s.paletteBuffer != nullptr) FreeTagged(s.paletteBuffer, kShapeSource, 31);
    s.paletteBuffer = nullptr;
    FreeTree(s.root);
    s.root = nullptr;
    for (AL_ShapeNode*& n : s.nodes) n = nullptr;
}

int32_t AL_BuildShape(Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr) return 0;
    PomuShapeBlock& s = work->shape;
    const int32_t kind = work->data->kind;
    const RootTable* table = FindRootTable();
    VxObject* tree0 = RootTree(table, kind, 0);
    if (tree0 == nullptr) {
        SayOnce("no tree for the creature's kind");
        return 0;
    }
    // Every tree the build reads must lie in the module within the counts; the
    // kind's base tree at most 20 modelled nodes.
    VxObject* flat[kShapeNodeCount];
    const int32_t rows[3] = {kind, 3, 4};
    for (int set = 0; set < 3; ++set) {
        for (int t = 0; t < kShapeRootTrees; ++t) {
            if (FlattenImageTree(RootTree(table, rows[set], t), flat) < 0) {
                SayOnce("a kind's tree is beyond 40 nodes or outside the data module");
                return 0;
            }
        }
    }
    VxObject* reference = RootTree(table, 2, 2);
    if (FlattenImageTree(reference, flat) < 0) {
        SayOnce("the reference tree is beyond 40 nodes or outside the data module");
        return 0;
    }
    int32_t modelled = 0;
    const int32_t nodes = FlattenImageTree(tree0, flat);
    for (int i = 0; i < nodes; ++i) modelled += ChunkModelOf(flat[i]) != nullptr ? 1 : 0;
    if (modelled > kShapeModelledCount) {
        SayOnce("a kind's tree has more than 20 modelled nodes");
        return 0;
    }

    CopyState state;
    s.root = CopyNode(tree0, reference, nullptr, &state);
    if (s.root == nullptr) return 0;
    AL_FlattenTree(&s.root->object, reinterpret_cast<VxObject**>(s.nodes));
    for (int set = 0; set < 3; ++set) {
        s.morphSets[set] = static_cast<AL_MorphSet*>(CallocTagged(1, sizeof(AL_MorphSet), kShapeSource, 40));
        if (s.morphSets[set] == nullptr) {
            AL_FreeShape(task);
            return 0;
        }
        for (int t = 0; t < kShapeRootTrees; ++t)
            FlattenImageTree(RootTree(table, rows[set], t), s.morphSets[set]->trees[t]);
    }
    if (AL_AllocPaletteBuffer(task) == 0) {
        AL_FreeShape(task);
        return 0;
    }
    AL_ShapeMorph(task);
    AL_CopyRestVertices(s.root);
    AL_SoftBodyConstants(task);
    const VxMatrix base = CreatureBase(work);
    RestPoseNode(s.root, base);
    AL_ApplyBodyColour(task);
    return 1;
}

int32_t AL_RebuildShape(int32_t kind, Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr) return 0;
    if (kind != kPomuKindChild && (kind < kPomuKindAdultFirst || kind > kPomuKindMax)) return 0;
    AL_FreeShape(task);
    work->data->kind = uint8_t(kind);
    AL_BuildShape(task);
    AL_FaceInit(task);
    AL_IconInit(task);
    CallGardenStandIn(kStandInMemoryLinks);
    AL_InitPerception(task);
    return 1;
}

void AL_ShapeMorph(Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr) return;
    PomuShapeBlock& s = work->shape;
    if (s.root != nullptr) {
        for (int32_t i = 0; i < kShapeNodeCount; ++i)
            if (s.nodes[i] != nullptr) MorphNode(work, s.nodes[i], i);
    }
    // The palette mix follows at the next display (it uploads when the mix
    // changed); the icon's ball colour now.
    AL_IconColour(task);
    if (work->data->bodyColour != 0) AL_SetBodyColor(task, work->data->bodyColour);
    s.changeFlags &= ~kShapeChangedAxes;
}

void AL_CopyRestVertices(AL_ShapeNode* root) {
    using namespace alshape;
    AL_ShapeNode* table[kShapeNodeCount];
    const int32_t n = AL_FlattenTree(root != nullptr ? &root->object : nullptr, reinterpret_cast<VxObject**>(table));
    for (int32_t i = 0; i < n; ++i) {
        AL_ShapeModel* m = table[i]->model();
        if (m == nullptr || m->firstVertex == nullptr || m->restPositions == nullptr) continue;
        for (int32_t v = 0; v < m->vertexCount; ++v)
            WriteVertex(m, uint32_t(v), m->restPositions[v], &m->restNormals[v]);
    }
}

void AL_SoftBodyConstants(Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr) return;
    for (int32_t i = 0; i < kShapeNodeCount; ++i) {
        AL_ShapeNode* node = work->shape.nodes[i];
        AL_ShapeModel* m = node != nullptr ? node->model() : nullptr;
        if (m == nullptr || m->soft == nullptr) continue;
        const AL_SoftBodyParams& r = node->params;
        for (int32_t v = 0; v < m->vertexCount; ++v) {
            const float k = SpringValue(node, i, m->restPositions[v]);
            AL_SoftVertex& sv = m->soft[v];
            sv.stiffness = k;
            sv.damping = (k * r.a1 + r.a0) * 0.75f;
            const float f = std::min(k * r.a3 + r.a2, 0.999f);
            sv.friction = 1.0f - (1.0f - f) * 0.6f;
        }
    }
}

void AL_PoseStep(Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr || work->shape.root == nullptr) return;
    PoseWalk walk{};
    walk.work = work;
    const MotionControl& mc = work->motion;
    walk.motion = mc.table != nullptr ? mc.motion : nullptr;
    walk.frame = mc.frame;
    walk.motion2 = (mc.flags & kMotionCtlBlending) != 0 ? mc.motion2 : nullptr;
    walk.frame2 = mc.frame2;
    walk.blend = mc.blendFactor;
    walk.springs = (work->flags & kPomuFlagSoftBody) != 0 && (work->flags & kPomuFlagOnScreen) != 0;
    // The garden's rotation sampler for both slots while the pose samples.
    const VxAngle3KeyEval saved[2] = {MotionRotationSamplers[0], MotionRotationSamplers[1]};
    VxMotionSlot* const savedSlot = vxCurrentMotionSlot;
    MotionRotationSamplers[0] = MotionRotationSamplers[1] = AL_SampleRotation;
    if (walk.motion2 != nullptr) {
        vxCurrentMotionSlot = &vxSecondMotionSlot;
        vxSetMotion(walk.motion2, walk.frame2);
    }
    if (walk.motion != nullptr) {
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(walk.motion, walk.frame);
    }
    const VxMatrix base = CreatureBase(work);
    PoseNodes(&walk, work->shape.root, base);
    MotionRotationSamplers[0] = saved[0];
    MotionRotationSamplers[1] = saved[1];
    vxCurrentMotionSlot = savedSlot;
    PomuShapeBlock& s = work->shape;
    if ((s.changeFlags & kShapeOnFlatShape) != 0) {
        const float y = work->object.pos.y + 0.01f;
        s.basePoint.y = s.headTop.y = s.raised6.y = s.raised13.y = y;
    }
}

void AL_ShapeStep(Task* task) {
    using namespace alshape;
    PomuWork* work = ShapeWork(task);
    if (work == nullptr) return;
    PomuShapeBlock& s = work->shape;
    if ((s.changeFlags & kShapeChangedAxes) != 0) {
        AL_ShapeMorph(task);
        AL_SoftBodyConstants(task);
    }
    if (CollisionNextHitOnShapeByKind(task, 1, kShapeFlatShapeKind) != nullptr) s.changeFlags |= kShapeOnFlatShape;
    else s.changeFlags &= ~kShapeOnFlatShape;
    RunPoseBlends(&s);
    AL_PoseStep(task);
}

void AL_ShapeResetPoses(Task* task) {
    using namespace alshape;
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    for (AL_ShapeNode* n : work->shape.nodes) {
        if (n == nullptr) continue;
        n->override_.tree = nullptr;
        n->override_.texlist = nullptr;
        n->override_.weight = 0.0f;
        n->override_.active = 0;
    }
    for (AL_PoseBlend& b : work->shape.blends) b.target = 0.0f;
}

// ---- Holding ----

int32_t AL_SetHeldObjectPosition(Task* task) {
    using namespace alshape;
    PomuWork* work = PomuWorkOf(task);
    ALW_Entry* own = ALW_EntryOf(task);
    if (work == nullptr || own == nullptr) return 0;
    ALW_Entry* partner = own->partner;
    if (partner == nullptr || partner->partner != own) return 0;
    const PomuShapeBlock& s = work->shape;
    const bool left = (work->flags & kPomuFlagHoldLeft) != 0;
    const bool right = (work->flags & kPomuFlagHoldRight) != 0;
    VxVector h;
    if (left && right) h = VecScale(VecAdd(s.hand1, s.hand2), 0.5f);
    else if (right) h = s.hand2;
    else h = s.hand1;
    const float* hold = ALW_HoldOffsets(partner);
    const float r = hold[0];
    const float half = (left && right) ? VecDistance(s.hand1, s.hand2) * 0.5f : 0.0f;
    const float d = std::sqrt(r * r + half * half);
    const int32_t yaw = work->object.ang.y;
    const VxVector point{h.x + vxSin(yaw) * d, h.y - hold[1], h.z + vxCos(yaw) * d};
    std::memcpy(partner->objectValues, &point, sizeof point);
    if (partner->task != nullptr && partner->task->objectWork != nullptr) partner->task->objectWork->ang.y = yaw;
    partner->linkState |= 0x2;
    return 1;
}

void AL_HoldObject(Task* task, Task* held) {
    using namespace alshape;
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || held == nullptr) return;
    if (ALW_LinkBoth(task, held) == 0) return;
    if (ALW_Entry* e = ALW_EntryOf(held)) e->linkState |= 0x2;
    work->flags |= kPomuFlagHoldLeft | kPomuFlagHoldRight;
    AL_SetHeldObjectPosition(task);
}

void AL_PullTowardPartner(Task* task) {
    using namespace alshape;
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    ALW_Entry* own = ALW_EntryOf(task);
    if (o == nullptr || own == nullptr) return;
    ALW_Entry* partner = own->partner;
    if (partner == nullptr || partner->partner != own || (partner->linkState & 0x2) == 0) return;
    VxVector point;
    std::memcpy(&point, partner->objectValues, sizeof point);
    o->pos = VecAdd(o->pos, VecScale(VecSub(point, o->pos), 0.3f));
    partner->linkState &= uint16_t(~0x2u);
}

// ---- Motion sampling ----

float AL_SampleMotion(const void* keys, uint32_t count, float frame, uint32_t* index) {
    using namespace alshape;
    if (index != nullptr) *index = 0;
    if (keys == nullptr || count == 0) return 0.0f;
    const uint8_t* k = static_cast<const uint8_t*>(keys);
    auto frameAt = [k](uint32_t i) {
        uint32_t f;
        std::memcpy(&f, k + size_t(i) * 16, 4);
        return f;
    };
    const uint32_t f = frame > 0.0f ? uint32_t(crt::FloatToInt(frame)) : 0u;
    uint32_t lo = 0, hi = count;
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (f >= frameAt(mid)) lo = mid;
        else hi = mid;
    }
    if (index != nullptr) *index = lo;
    const uint32_t cur = frameAt(lo);
    const uint32_t next = frameAt(lo + 1 < count ? lo + 1 : 0);
    const int32_t span = int32_t(next - cur);
    const float delta = frame - float(cur);
    return span > 0 ? delta / float(span) : delta;
}

void AL_SampleRotation(const void* keys, uint32_t count, float frame, VxAngle3* out) {
    using namespace alshape;
    if (keys == nullptr || count == 0 || out == nullptr) return;
    uint32_t i = 0;
    const float t = AL_SampleMotion(keys, count, frame, &i);
    const auto* k = static_cast<const VxAngle3Key*>(keys);
    const VxAngle3Key& a = k[i];
    const VxAngle3Key& b = k[i + 1 < count ? i + 1 : 0];
    *out = VxAngle3{LerpAngle16(a.x, b.x, t), LerpAngle16(a.y, b.y, t), LerpAngle16(a.z, b.z, t)};
}
