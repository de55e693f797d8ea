// Stage 7's water levels and surfaces: see water.h.
#include "src/stg07/water.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/land_model.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_mesh_indices.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/model_colli.h"

int32_t WaterLevel = 0;
Task* SuimenManagerTask = nullptr;

namespace {

VxTexName gWaterTextureNames[kWaterTextureCount] = {};

}  // namespace

VxTexlist Stg07WaterTexlist = {gWaterTextureNames, kWaterTextureCount};

namespace {

// ---- The compiled tables

struct SurfaceRow {
    int32_t level;
    VxVector pos;
    int32_t drawKind;  // 0 cut round the viewing player, 1 plain
};
constexpr SurfaceRow kSurfaceRows[kWaterSurfaceRows] = {
    {0, {-374.0f, 120.0f, -244.0f}, 0},    {0, {0.0f, 120.0f, 0.0f}, 0},          {0, {323.0f, 120.0f, -710.0f}, 0},
    {0, {-600.0f, 120.0f, 420.0f}, 0},     {0, {-552.0f, 120.007f, -141.0f}, 0},  {0, {190.0f, -87.2461f, -250.0f}, 0},
    {0, {227.0f, -87.2461f, -250.0f}, 0},  {1, {190.0f, -90.0f, -250.0f}, 0},     {1, {318.0f, -93.8752f, -315.0f}, 0},
    {1, {0.0f, -90.0f, 0.0f}, 0},          {1, {-552.0f, -90.0008f, -141.0f}, 1}, {2, {0.0f, -248.0f, 0.0f}, 1},
    {2, {318.0f, -248.0f, -565.0f}, 0},    {2, {174.0f, -248.0f, 320.0f}, 0},     {2, {160.0f, -248.0f, 560.0f}, 0},
    {2, {318.0f, -248.1363f, -313.0f}, 0},
};
constexpr int32_t kLevels = 3;
constexpr VxVector kFlowPositions[2] = {{0.0f, 98.0f, 0.0f}, {0.0f, -120.0f, 0.0f}};
constexpr VxVector kLiftHigh = {0.0f, -24.53f, 0.0f};
constexpr VxVector kLiftLow = {0.0f, -234.53f, 0.0f};
constexpr int32_t kStartFrames = 5;
constexpr int32_t kChangeFrames = 100;

// Effects and shakes.
constexpr int32_t kWaterRises = 0x00;
constexpr int32_t kWaterFalls = 0x01;
constexpr int32_t kWaterStops = 0x02;

// The surface draw's forced state.
constexpr uint32_t kSurfaceClearBits = 0x220u;
constexpr uint32_t kSurfaceSetBits = 0x8810u;
constexpr uint32_t kSurfaceBlendWord = 0x2500u;
constexpr uint32_t kSurfaceStripOr = 0xB00u;
constexpr uint32_t kSurfaceStripAnd = 0xFFu;
constexpr uint32_t kSurfaceAttribute = 0x94000000u;
constexpr float kUvScale = 4.740741f;

// ---- What was taken from the stage data

// A surface row: its node (the data's model placed at the row's position;
// static, so below 4 GiB as the collision list's references want) and the
// box the height query tests, computed once.
struct SurfaceSlot {
    VxObject node;
    bool present;
    VxVector centre;
    float halfWidth, halfDepth;
};
SurfaceSlot gSurfaces[kWaterSurfaceRows] = {};

// The query's boxes per level, in row order: x and z strictly between the
// bounds give the height.
struct HeightBox {
    float minX, maxX, minZ, maxZ, y;
};
HeightBox gBoxes[kLevels][kWaterSurfaceRows] = {};
int32_t gBoxCount[kLevels] = {};

// A surface mesh whose vertices, texture coordinates and texture number the
// draws rewrite.
constexpr int32_t kMaxUvRecords = 96;
struct WaterMesh {
    VxChunkModel* model;
    int32_t* vertices;  // the first record of the position-and-normal chunk (6 words each)
    int32_t vertexCount;
    int16_t* textureWord;  // the first texture chunk's texture word
    int16_t* uv[kMaxUvRecords];
    int32_t uvCount;
};
WaterMesh gPlain = {};
WaterMesh gCut = {};
int32_t gHole[6] = {};
int32_t gCorners[4] = {};
constexpr int32_t kCutCentreVertex = 7;
constexpr int32_t kPlainVertices = 4;
constexpr int32_t kCutVertices = 11;

struct FlowTree {
    VxObject* root;
    int16_t* textureWord;  // the root model's first texture chunk, or null
};
FlowTree gFlow[2] = {};

// Says a line once for each data module loaded.
void SayOncePerModule(const std::string& line) {
    static uint32_t lastGeneration[8] = {};
    static std::string lines[8];
    static int32_t next = 0;
    const uint32_t generation = DataModuleGeneration();
    for (int32_t i = 0; i < 8; ++i)
        if (lines[i] == line) {
            if (lastGeneration[i] == generation) return;
            lastGeneration[i] = generation;
            win::OutputDebugString(line.c_str());
            return;
        }
    lines[next] = line;
    lastGeneration[next] = generation;
    next = (next + 1) % 8;
    win::OutputDebugString(line.c_str());
}

// The lowest and highest corner of the points a land collision model's mesh
// sets name; the number of points named (0 when the model or any of its
// records leaves the data module).
int32_t CollisionPointBox(const LandCollisionModel* model, VxVector* lo, VxVector* hi) {
    int32_t named = 0;
    const bool sound = ForEachCollisionMeshIndex(model, [&](uint16_t index) {
        const VxVector* v = model->vertices + index;
        if (!InsideDataModule(v, sizeof *v)) return false;
        if (named == 0) {
            *lo = *v;
            *hi = *v;
        } else {
            lo->x = std::fmin(lo->x, v->x);
            lo->y = std::fmin(lo->y, v->y);
            lo->z = std::fmin(lo->z, v->z);
            hi->x = std::fmax(hi->x, v->x);
            hi->y = std::fmax(hi->y, v->y);
            hi->z = std::fmax(hi->z, v->z);
        }
        ++named;
        return true;
    });
    return sound ? named : 0;
}

// A mesh of at least `needed` vertices as the draws rewrite it, or a cleared
// record when it does not fit (see water.h).
WaterMesh TakeMesh(const char* name, int32_t needed) {
    WaterMesh m = {};
    VxObject* node = FindStageModelNode(name);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr || !LandChunkModelSound(model) || model->vlist == nullptr) return WaterMesh{};
    int32_t* v = model->vlist;
    if (!InsideDataModule(v, 8)) return WaterMesh{};
    const uint32_t h = static_cast<uint32_t>(v[0]);
    const uint32_t size = h >> 16;
    const uint32_t w = static_cast<uint32_t>(v[1]);
    const uint32_t count = w >> 16;
    if ((h & 0xFF) != uint32_t(kVxChunkVertexNormal) || (w & 0xFFFF) != 0 || count < uint32_t(needed) ||
        size < 1 + count * 6 || !InsideDataModule(v, (size_t(size) + 1) * 4))
        return WaterMesh{};
    m.model = model;
    m.vertices = v + 2;
    m.vertexCount = needed;
    int16_t* p = model->plist;
    for (int32_t guard = 0; guard < 4096; ++guard) {
        if (!InsideDataModule(p, 2)) return WaterMesh{};
        const uint16_t head = static_cast<uint16_t>(p[0]);
        if (head == kVxPolyEnd) break;
        const int type = head & 0xFF;
        if (type == kVxPolyCache || type == kVxPolyDrawCached) return WaterMesh{};
        if (type < kVxPolyTextureFirst) {
            p += 1;
            continue;
        }
        if (!InsideDataModule(p, 4)) return WaterMesh{};
        if (type <= kVxPolyTextureLast) {
            if (m.textureWord == nullptr) m.textureWord = p + 1;
            p += 2;
            continue;
        }
        const uint16_t words = static_cast<uint16_t>(p[1]);
        if (!InsideDataModule(p, (size_t(words) + 2) * 2)) return WaterMesh{};
        if (type >= kVxPolyStrip && type <= kVxPolyStripUVHigh) {
            const uint16_t sw = static_cast<uint16_t>(p[2]);
            if (type != kVxPolyStripUV || (sw >> 14) != 0 || words < 1) return WaterMesh{};
            const int16_t* end = p + 2 + words;
            int16_t* q = p + 3;
            for (int32_t s = 0; s < (sw & 0x3FFF); ++s) {
                if (q >= end) return WaterMesh{};
                const int32_t len = *q++;
                const int32_t n = len < 0 ? -len : len;
                if (q + ptrdiff_t(n) * 3 > end) return WaterMesh{};
                for (int32_t i = 0; i < n; ++i, q += 3) {
                    if (static_cast<uint16_t>(q[0]) >= uint32_t(needed) || m.uvCount >= kMaxUvRecords)
                        return WaterMesh{};
                    m.uv[m.uvCount++] = q;
                }
            }
        }
        p += words + 2;
    }
    if (m.textureWord == nullptr || m.uvCount == 0) return WaterMesh{};
    return m;
}

// The cut mesh's hole-index table: six distinct vertices of the eleven, none
// the centre; the other four are the corners.
bool TakeHoleTable() {
    const void* table = FindStageData(kWaterHoleIndicesName);
    if (table == nullptr || !InsideDataModule(table, sizeof gHole)) return false;
    int32_t hole[6];
    std::memcpy(hole, table, sizeof hole);
    bool used[kCutVertices] = {};
    used[kCutCentreVertex] = true;
    for (int32_t index : hole) {
        if (index < 0 || index >= kCutVertices || used[index]) return false;
        used[index] = true;
    }
    std::memcpy(gHole, hole, sizeof hole);
    int32_t corner = 0;
    for (int32_t i = 0; i < kCutVertices; ++i)
        if (!used[i]) gCorners[corner++] = i;
    return corner == 4;
}

// A flow tree whose every node's model is a sound chunk model.
FlowTree TakeFlow(const char* name) {
    VxObject* root = FindStageModelNode(name);
    if (root == nullptr) return FlowTree{};
    const VxObject* stack[64];
    int32_t depth = 0, visited = 0;
    stack[depth++] = root;
    while (depth > 0) {
        const VxObject* node = stack[--depth];
        if (++visited > 1024) return FlowTree{};
        if (node->model != nullptr && !LandChunkModelSound(node->chunkModel())) return FlowTree{};
        for (const VxObject* next : {node->sibling.get(), node->child.get()}) {
            if (next == nullptr) continue;
            if (depth == 64) return FlowTree{};
            stack[depth++] = next;
        }
    }
    FlowTree f = {root, nullptr};
    // The root model's first texture chunk takes the animation.
    if (VxChunkModel* model = root->chunkModel()) {
        int16_t* p = model->plist;
        for (int32_t guard = 0; guard < 4096 && InsideDataModule(p, 4); ++guard) {
            const uint16_t head = static_cast<uint16_t>(p[0]);
            const int type = head & 0xFF;
            if (head == kVxPolyEnd || type == kVxPolyCache) break;
            if (type < kVxPolyTextureFirst) {
                p += 1;
            } else if (type <= kVxPolyTextureLast) {
                f.textureWord = p + 1;
                break;
            } else {
                p += static_cast<uint16_t>(p[1]) + 2;
            }
        }
    }
    return f;
}

void TakeWaterData() {
    ForgetWaterSurfaceData();
    int32_t missing = 0;
    for (int32_t i = 0; i < kWaterSurfaceRows; ++i) {
        SurfaceSlot& s = gSurfaces[i];
        const SurfaceRow& row = kSurfaceRows[i];
        VxObject* node = FindStageModelNode(WaterSurfaceDataName(i));
        VxVector lo{}, hi{};
        const auto* model = node != nullptr ? LandModelOf(node) : nullptr;
        if (model == nullptr || CollisionPointBox(model, &lo, &hi) == 0) {
            ++missing;
            continue;
        }
        s.node = VxObject{};
        s.node.model = node->model;
        std::memcpy(s.node.pos, &row.pos, sizeof s.node.pos);
        s.node.scl[0] = s.node.scl[1] = s.node.scl[2] = 1.0f;
        s.present = true;
        GetSurfaceBounds(&s.node, &s.centre, &s.halfWidth, &s.halfDepth);
        HeightBox& box = gBoxes[row.level][gBoxCount[row.level]++];
        box = {s.centre.x - s.halfWidth, s.centre.x + s.halfWidth, s.centre.z - s.halfDepth, s.centre.z + s.halfDepth,
               s.centre.y};
    }
    if (missing != 0)
        SayOncePerModule("stage 7: the stage data lacks " + std::to_string(missing) +
                         " of the 16 water surfaces: no water there\n");
    gPlain = TakeMesh(kWaterPlainMeshName, kPlainVertices);
    gCut = TakeMesh(kWaterCutMeshName, kCutVertices);
    if (gCut.model != nullptr && !TakeHoleTable()) gCut = WaterMesh{};
    if (gPlain.model == nullptr) SayOncePerModule("stage 7: no plain water mesh: the plain surfaces are not drawn\n");
    if (gCut.model == nullptr) SayOncePerModule("stage 7: no cut water mesh: the surfaces draw without their hole\n");
    gFlow[0] = TakeFlow(kWaterFlow0Name);
    gFlow[1] = TakeFlow(kWaterFlow1Name);
}

// ---- The mesh rewrites

void SetVertex(const WaterMesh& m, int32_t index, float x, float z) {
    int32_t* record = m.vertices + index * 6;
    const float y = 0.0f;
    std::memcpy(record + 0, &x, 4);
    std::memcpy(record + 1, &y, 4);
    std::memcpy(record + 2, &z, 4);
}

float VertexCoordinate(const WaterMesh& m, int32_t index, int32_t axis) {
    float f;
    std::memcpy(&f, m.vertices + index * 6 + axis, 4);
    return f;
}

void SetCorners(const WaterMesh& m, const int32_t* corners, float a, float b) {
    SetVertex(m, corners[0], -a, -b);
    SetVertex(m, corners[1], a, -b);
    SetVertex(m, corners[2], a, b);
    SetVertex(m, corners[3], -a, b);
}

// The texture number, every strip entry's texture coordinates from its
// vertex, the bounding sphere, then the draw with the water textures.
void FinishAndDraw(const WaterMesh& m, float a, float b) {
    const int32_t n = 15 + int32_t(StageFrameCounter % 14u);
    *m.textureWord = static_cast<int16_t>((static_cast<uint16_t>(*m.textureWord) & 0xC000u) | uint32_t(n));
    for (int32_t i = 0; i < m.uvCount; ++i) {
        int16_t* r = m.uv[i];
        const int32_t index = static_cast<uint16_t>(r[0]);
        const float x = VertexCoordinate(m, index, 0);
        const float z = VertexCoordinate(m, index, 2);
        r[1] = static_cast<int16_t>(crt::FloatToInt((x + 270.0f) * kUvScale));
        r[2] = static_cast<int16_t>(crt::FloatToInt(255.0f - (z + 270.0f) * kUvScale));
    }
    m.model->center[0] = m.model->center[1] = m.model->center[2] = 0.0f;
    m.model->r = std::sqrt(a * a + b * b) + 50.0f;
    vxSetTexlist(&Stg07WaterTexlist);
    vxDrawChunkModel(m.model);
}

float Clamp(float v, float limit) { return v < -limit ? -limit : v > limit ? limit : v; }

// ---- The tasks

template <class Fn>
void ForEachChild(Task* task, Fn fn) {
    Task* first = task->child;
    if (first == nullptr) return;
    Task* c = first;
    do {
        Task* next = c->next;
        fn(c);
        c = next;
    } while (c != nullptr && c != first);
}

void MarkChildrenForRemoval(Task* task) {
    ForEachChild(task, [](Task* c) { c->spare[1] = 1; });
}

void WaterSurfaceExec(Task* task) {
    if (task->spare[1] == 0) return;
    if (task->objectWork != nullptr) task->objectWork->flags &= uint16_t(~0x100u);
    task->exec = &FreeTask;
}

void WaterSurfaceDestructor(Task* task) {
    auto* node = reinterpret_cast<VxObject*>(task->velocityWork);
    if (node != nullptr) RemoveDynamicCollision(task, node);
    task->velocityWork = nullptr;  // the node is the water's own, not a work record
}

const SurfaceSlot* SlotOf(const VxObject* node) {
    for (const SurfaceSlot& s : gSurfaces)
        if (&s.node == node) return s.present ? &s : nullptr;
    return nullptr;
}

void WaterSurfaceDisplay(Task* task) {
    if (ObjectLevelsHidden() || PlayerObjectWorks[0] == nullptr || task->objectWork == nullptr) return;
    const SurfaceSlot* slot = SlotOf(reinterpret_cast<const VxObject*>(task->velocityWork));
    if (slot == nullptr) return;
    // The bounds taken with the surface (the same as a scan of its points).
    const VxVector centre = slot->centre;
    const float a = slot->halfWidth, b = slot->halfDepth;
    VxVector eye;
    CameraEyeForPlayer(CurrentViewportIndex, &eye);
    if (eye.y < centre.y) return;

    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    const uint32_t savedBlend = VxChunkBlendWord;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const uint32_t savedAttribute = vxRenderState != nullptr ? vxRenderState->materialB : 0;
    VxDrawFlags = (savedFlags & ~kSurfaceClearBits) | kSurfaceSetBits;
    VxChunkBlendWord = kSurfaceBlendWord;
    VxChunkDirty |= 8;
    VxStripFlagAndMask = kSurfaceStripAnd;
    VxStripFlagOrMask = kSurfaceStripOr;
    for (float& c : VxColorOverride) c = 1.0f;  // constant alpha 0xff over white
    if (vxRenderState != nullptr) vxRenderState->materialB = (savedAttribute & 0x03FFFFFFu) | kSurfaceAttribute;

    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), centre.x, centre.y, centre.z);
        if (task->objectWork->action == 0) {
            const ObjectWork* viewer = CurrentViewportIndex >= 0 && CurrentViewportIndex < kPlayerSlotCount
                                           ? PlayerObjectWorks[CurrentViewportIndex]
                                           : nullptr;
            if (viewer != nullptr) {
                const VxVector local{viewer->pos.x - centre.x, viewer->pos.y - centre.y, viewer->pos.z - centre.z};
                DrawWaterSurfaceCut(&local, a, b);
            } else {
                DrawWaterSurfaceCut(nullptr, a, b);
            }
        } else {
            DrawWaterSurfacePlain(a, b);
        }
        vxPopMatrix();
    }

    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
    VxChunkBlendWord = savedBlend;
    VxChunkDirty |= 8;
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    if (vxRenderState != nullptr) vxRenderState->materialB = savedAttribute;
}

Task* CreateWaterSurfaceTask(Task* parent, int32_t row) {
    SurfaceSlot& s = gSurfaces[row];
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &WaterSurfaceExec, parent);
    if (child == nullptr) return nullptr;
    child->sortedDisplay = &WaterSurfaceDisplay;
    child->destructor = &WaterSurfaceDestructor;
    child->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&s.node);
    const auto* model = LandModelOf(&s.node);
    const float r = model->radius + 15.0f;
    const uint32_t attributes = r > 20.0f   ? 0x00000003u
                                : r > 10.0f ? 0x20000003u
                                : r > 3.0f  ? 0x40000003u
                                            : 0x60000003u;
    AddDynamicCollision(attributes, child, &s.node);
    child->objectWork->action = static_cast<uint8_t>(kSurfaceRows[row].drawKind);
    return child;
}

void CreateLift(Task* manager) {
    Task* lift = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectMiLift, manager);
    if (lift == nullptr) return;
    ObjectWork* o = lift->objectWork;
    o->ang = {0, 0x4000, 0};
    o->pos = WaterLevel == 0 ? kLiftHigh : kLiftLow;
    o->nextAction = 1;
}

void Shake(int32_t mode, int32_t strength, int32_t value, int32_t step, int32_t frames) {
    // StartVibTask keeps to the common guard (no demo, vibration on, not
    // suspended, a pad on the port).
    StartVibTask(0, mode, strength, value, step, frames);
}

void SuimenManagerDisplay(Task*) {
    if (ObjectLevelsHidden()) return;
    vxSetTexlist(&Stg07WaterTexlist);
    if (WaterLevel != 0 && WaterLevel != 1) return;
    const FlowTree& f = gFlow[WaterLevel];
    if (f.root == nullptr) return;
    if (vxPushMatrix() != 0) {
        const VxVector& at = kFlowPositions[WaterLevel];
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        vxResetChunkDrawState();
        vxWalkObjectTree(f.root, &vxChunkNodeCallback);
        vxPopMatrix();
    }
    if (f.textureWord != nullptr)
        *f.textureWord =
            static_cast<int16_t>((static_cast<uint16_t>(*f.textureWord) & 0xC000u) | uint32_t(StageFrameCounter % 15u));
}

void SuimenManagerDestructor(Task* task) {
    if (SuimenManagerTask == task) SuimenManagerTask = nullptr;
    if (WaterHeightHook == &GetWaterSurfaceHeight) WaterHeightHook = nullptr;
}

void SuimenManagerMain(Task* task) {
    ObjectWork* o = task->objectWork;
    uint8_t& built = o->character;
    // 1. The start of a stage (a restart too) begins at level 0.
    if ((WaterLevel != 0 || built != 0) && StageFrameCounter < uint32_t(kStartFrames)) {
        built = 0;
        WaterLevel = 0;
        MarkChildrenForRemoval(task);
    }
    // 2. The switches: the highest level asked for other than the current.
    int32_t candidate = -1;
    for (int32_t i = 0; i < kLevels; ++i)
        if (i != WaterLevel && (SwitchChannelStates[i + 1] & 1) != 0) candidate = i;
    if (candidate >= 0) WaterLevel = candidate;
    // 3. The switches show the current level.
    for (int32_t i = 0; i < kLevels; ++i) {
        uint8_t& s = SwitchChannelStates[i + 1];
        s = static_cast<uint8_t>(i == WaterLevel ? (s | 1) : (s & ~1));
        s |= 2;
    }
    // 4. The end of a change.
    uintptr_t& countdown = task->spare[1];
    if (countdown != 0 && --countdown == 0) {
        PlaySoundEffect(kWaterStops, 0, 0, 0);
        Shake(1, 6, 50, 0, 5);
    }
    // 5. A change.
    if (WaterLevel != built && WaterLevel <= 2) {
        PlaySoundEffectTimed(WaterLevel > built ? kWaterFalls : kWaterRises, SoundOwnerKey(o), 1, 0, kChangeFrames);
        countdown = kChangeFrames;
        Shake(3, 2, 38, 5, 47);
        MarkChildrenForRemoval(task);
        built = static_cast<uint8_t>(WaterLevel);
    }
    // 6. The new level's lift and surfaces, once the old ones are gone.
    if (task->child == nullptr && StageFrameCounter >= uint32_t(kStartFrames)) {
        if (built < 3) CreateLift(task);
        for (int32_t i = 0; i < kWaterSurfaceRows; ++i)
            if (kSurfaceRows[i].level == WaterLevel && gSurfaces[i].present) {
                Task* child = CreateWaterSurfaceTask(task, i);
                if (child == nullptr) break;
            }
    }
}

void SuimenManager(Task* task) {
    ObjectWork* o = task->objectWork;
    ++o->spare;
    if (PlayerObjectWorks[0] == nullptr || o->spare <= 3) return;
    task->display = &SuimenManagerDisplay;
    task->exec = &SuimenManagerMain;
    task->destructor = &SuimenManagerDestructor;
    if (WaterHeightHook == nullptr) WaterHeightHook = &GetWaterSurfaceHeight;
}

}  // namespace

const char* WaterSurfaceDataName(int32_t row) {
    static char name[32];
    if (row < 0 || row >= kWaterSurfaceRows) return nullptr;
    std::snprintf(name, sizeof name, kWaterSurfaceNameFormat, static_cast<int>(row));
    return name;
}

Task* StartSuimenManager() {
    if (SuimenManagerTask != nullptr) return nullptr;
    Task* task = CreateTask(1, &SuimenManager, "SuimenManager");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    // The destructor is there from the start, so a manager freed while it
    // still waits for the first player forgets itself too.
    task->destructor = &SuimenManagerDestructor;
    task->objectWork->character = 0;
    TakeWaterData();
    SuimenManagerTask = task;
    WaterLevel = 0;
    return task;
}

float GetWaterSurfaceHeight(const VxVector* point) {
    if (point == nullptr || WaterLevel < 0 || WaterLevel >= kLevels) return kNoWaterHeight;
    const float x = point->x, z = point->z;
    const HeightBox* box = gBoxes[WaterLevel];
    for (int32_t i = 0, n = gBoxCount[WaterLevel]; i < n; ++i, ++box)
        if (x > box->minX && x < box->maxX && z > box->minZ && z < box->maxZ) return box->y;
    return kNoWaterHeight;
}

void GetSurfaceBounds(const VxObject* surface, VxVector* centre, float* halfWidth, float* halfDepth) {
    VxVector lo{}, hi{};
    const bool sound = surface != nullptr && CollisionPointBox(LandModelOf(surface), &lo, &hi) > 0;
    if (!sound) lo = hi = VxVector{0.0f, 0.0f, 0.0f};
    VxVector c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    if (surface != nullptr) {
        c.x += surface->pos[0];
        c.y += surface->pos[1];
        c.z += surface->pos[2];
    }
    if (centre != nullptr) *centre = c;
    if (halfWidth != nullptr) *halfWidth = (hi.x - lo.x) * 0.5f;
    if (halfDepth != nullptr) *halfDepth = (hi.z - lo.z) * 0.5f;
}

void DrawWaterSurfacePlain(float a, float b) {
    const WaterMesh& m = gPlain;
    if (m.model == nullptr) return;
    const int32_t corners[4] = {0, 1, 2, 3};
    SetCorners(m, corners, a, b);
    FinishAndDraw(m, a, b);
}

void DrawWaterSurfaceCut(const VxVector* p, float a, float b) {
    const WaterMesh& m = gCut;
    if (p == nullptr || m.model == nullptr) {
        DrawWaterSurfacePlain(a, b);
        return;
    }
    SetCorners(m, gCorners, a, b);
    // The hole shrinks as the player goes deeper and is gone 50 below.
    float r = 25.0f - std::fabs(p->y) * 0.5f;
    if (!(r > 0.0f)) r = 0.0f;
    int32_t angle = 0x4000;
    for (int32_t k = 0; k < 6; ++k, angle -= 0x2AAA)
        SetVertex(m, gHole[k], Clamp(p->x + r * vxSin(angle), a), Clamp(p->z + r * vxCos(angle), b));
    SetVertex(m, kCutCentreVertex, Clamp(p->x, a), Clamp(p->z, b));
    FinishAndDraw(m, a, b);
}

void ForgetWaterSurfaceData() {
    // The live manager's surfaces are in the collision list.
    if (SuimenManagerTask != nullptr) return;
    for (SurfaceSlot& s : gSurfaces) s = SurfaceSlot{};
    for (int32_t& n : gBoxCount) n = 0;
    gPlain = WaterMesh{};
    gCut = WaterMesh{};
    gFlow[0] = gFlow[1] = FlowTree{};
}
