// Stage 22's background task "BgExec": the ground's UV animation, the kill
// plates, the ground marker's measurement, and the two display passes.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_bucket.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stg22/stg22.h"
#include "src/stg22/stg22_data.h"
#include "src/kernel/task_display.h"
#include "src/kernel/say_once.h"

Stage22Data Stage22DataNow = {};

namespace {

constexpr const char* kSource = "..\\..\\src\\stg22\\stg22_bg";

VxTexlist* TakeTexlist(const char* name) {
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(name));
    return list != nullptr && InsideDataModule(list, sizeof *list) ? list : nullptr;
}

VxObject* TakeNode(Stg22Data what) {
    const char* name = Stg22DataName(what);
    auto* node = static_cast<VxObject*>(FindStageData(name));
    if (node == nullptr) return nullptr;
    if (!SoundLandNode(node)) {
        SayOnce(std::string("stg22: ") + name + " is not a sound model\n");
        return nullptr;
    }
    return node;
}

void TakeUvRows(Stage22Data& d) {
    auto* rows = static_cast<Stage22UvRow*>(QTX_GetDataDllSymbol("uvcd_stg22"));
    const auto* count = static_cast<const int32_t*>(QTX_GetDataDllSymbol("uvcdCount_stg22"));
    if (rows == nullptr || count == nullptr) {
        SayOnce("stg22: uvcd_stg22 or its count is not in the data module: the ground is not animated\n");
        return;
    }
    const int32_t n = *count;
    if (n < 0 || uint32_t(n) > kStage22UvRowCapacity || !InsideDataModule(rows, sizeof(Stage22UvRow) * size_t(n))) {
        SayOnce("stg22: uvcd_stg22 does not fit its count: the ground is not animated\n");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!SoundLandNode(rows[i].node) || LandNodeChunk(rows[i].node) == nullptr ||
            !InsideDataModule(rows[i].record, sizeof(KeyAnimation))) {
            SayOnce("stg22: a row of uvcd_stg22 does not fit the data module: the ground is not animated\n");
            return;
        }
    d.uvRows = rows;
    d.uvCount = n;
}

void TakeSurfaces(Stage22Data& d) {
    const char* name = Stg22DataName(Stg22Data::Surfaces);
    uint32_t count = 0;
    const auto* nodes = static_cast<const Ref32<VxObject>*>(FindCountedTable(name, kStage22SurfaceCount, &count));
    if (nodes == nullptr) return;
    if (!InsideDataModule(nodes, sizeof(Ref32<VxObject>) * count)) return;
    for (uint32_t i = 0; i < count; ++i) d.surfaces[i] = SoundLandNode(nodes[i]) ? nodes[i] : nullptr;
}

// Fog off for a draw: the enable byte cleared and, unless fog is locked off,
// mode 0 with the stored range and colour.
void FogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}
void FogOn() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// The view depth of a point (positive ahead of the camera).
float ViewDepth(float x, float y, float z) { return -TaskViewDepth(VxVector{x, y, z}); }

bool EntryVisible(const LandEntry& e, uint32_t groups, float nearExtra, float far) {
    if (e.groups != 0 && (e.groups & groups) == 0) return false;
    const float depth = ViewDepth(e.centreX, e.centreY, e.centreZ);
    return depth >= -nearExtra && depth <= far;
}

// Translate to the node, rotate z, y, x.
void PlaceNode(const VxObject* n) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
    vxRotateZ(m, n->ang[2]);
    vxRotateY(m, n->ang[1]);
    vxRotateX(m, n->ang[0]);
}

// A data-module list is drawn with only when every entry found its texture
// (an entry left unmatched still holds its load-time index, not a texture).
VxTexlist* Usable(VxTexlist* list) {
    if (list == nullptr || list->textures == nullptr) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->textures[i].globalIndex == -1) return nullptr;
    return list;
}

int DrawChunkCallback(void* model) { return vxDrawChunkModel(static_cast<VxChunkModel*>(model)); }

int32_t gScratch[kStage22ScratchWords];

// The flash set's entry drawn with its first vertex chunk tinted (a copy in
// the scratch chunk); a chunk that is not coloured or does not fit is drawn
// plainly.
void DrawFlashEntry(VxChunkModel* model, uint32_t colour) {
    if (colour == 0xFFFFFFFFu || model->vlist == nullptr) {
        vxDrawChunkModel(model);
        return;
    }
    const uint32_t words = TintChunkVertexColours(colour, model->vlist, gScratch, kStage22ScratchWords);
    if (words == 0) {
        vxDrawChunkModel(model);
        return;
    }
    int32_t* own = model->vlist;
    model->vlist = gScratch;
    const bool culled = (VxDrawFlags & kVxDrawCull) != 0 && model->r > 0.0f && vxIsModelCulled(model) != 0;
    if (!culled) {
        vxResetChunkDrawState();
        vxRenderChunkModel(model);
    }
    model->vlist = own;
}

// Writes the colour into every vertex colour of the model's coloured chunk.
void SetModelColour(VxChunkModel* model, uint32_t argb) {
    if (model == nullptr || model->vlist == nullptr) return;
    int32_t* chunk = model->vlist;
    if ((chunk[0] & 0xFFFF) != 35) return;
    const uint32_t count = uint32_t(chunk[1]) >> 16;
    if (!InsideDataModule(chunk, 8 + size_t(count) * 16)) return;
    const uint32_t rgba = ArgbToRgba(argb);
    for (uint32_t i = 0; i < count; ++i) chunk[2 + i * 4 + 3] = int32_t(rgba);
}

// Writes the frame into the texture field of the model's first texture chunk
// (low 14 bits; the top two kept). The walk stays inside the data module.
void SetChunkTextureNumber(VxChunkModel* model, int32_t frame) {
    if (model == nullptr || model->plist == nullptr) return;
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096 && InsideDataModule(p, 4); ++guard) {
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd || type == kVxPolyCache) return;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (uint32_t(frame) & 0x3FFFu));
            return;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}

}  // namespace

void Stage22TakeData() {
    Stage22Data& d = Stage22DataNow;
    d = Stage22Data{};
    d.land = TakeStageLandSet("stg22", "objLandTable0022");
    d.landUv = TakeStageLandSet("stg22", "objLandTable0022_uv");
    d.landFlash = TakeStageLandSet("stg22", "objLandTable0022_x");
    d.texUv = TakeTexlist("texlist_landtx22_uv");
    d.texFlash = TakeTexlist("texlist_landtx22_x");
    TakeUvRows(d);
    for (int i = 0; i < 2; ++i) {
        const char* name = Stg22DataName(i == 0 ? Stg22Data::ChaseModelA : Stg22Data::ChaseModelB);
        auto* model = static_cast<VxChunkModel*>(FindStageData(name));
        d.chaseModel[i] = model != nullptr && InsideDataModule(model, sizeof *model) ? model : nullptr;
        d.chaseTree[i] = TakeNode(i == 0 ? Stg22Data::ChaseTreeA : Stg22Data::ChaseTreeB);
    }
    d.strip = TakeNode(Stg22Data::StripModel);
    d.sky = TakeNode(Stg22Data::SkyTree);
    TakeSurfaces(d);
}

void Stage22ForgetData() { Stage22DataNow = Stage22Data{}; }

uint32_t Stage22ScreenGroups() {
    const int v = CurrentViewportIndex == 1 ? 1 : 0;
    return LandVisibleGroups[v];
}

// ---- Tables ----

int32_t Stage22AnimatedLandTexture(uint32_t frame) {
    const int32_t c = int32_t((frame / 2) % 9);
    return c <= 4 ? c : 9 - c;
}

int32_t Stage22SurfaceFrame(uint32_t frame) { return int32_t((frame / 2) % 13); }

float Stage22ChaseLightFactor(uint32_t frame, int32_t node) {
    const int32_t q = int32_t(frame % 152);
    const int32_t n = 3 - q / 38;
    const int32_t r = q % 38;
    if (node == n) return r < 10 ? std::min(1.0f, 2.0f * float(r) / 10.0f) : 1.0f;
    if (node == (n + 1) % 4) return r < 10 ? float(10 - r) / 10.0f : 0.0f;
    return 0.0f;
}

void Stage22GroundUVOffset(uint32_t counter, int32_t* u, int32_t* v) {
    static const int32_t kU[4] = {0, 128, 0, 128}, kV[4] = {0, 0, 128, 128};
    const uint32_t i = (counter / 53) % 4;
    *u = kU[i];
    *v = kV[i];
}

uint32_t Stage22FlashColour(uint32_t counter, const VxVector& c) {
    const float spread = 15.0f * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z));
    const int32_t angle = int32_t(counter * 800u) + crt::FloatToInt(spread);
    return LerpColor(0xFF202020u, 0xFFFFFFFFu, 0.5f + 0.5f * vxSin(angle));
}

bool Stage22InMarkerTextureBox(const VxVector& p) {
    return -3960.0f < p.x && p.x < -3700.0f && -17.0f < p.y && p.y < 587.0f && -1485.0f < p.z && p.z < -1225.0f;
}

GroundMarkerWork* Stage22GroundMarker(const Task* bg) {
    return bg != nullptr ? reinterpret_cast<GroundMarkerWork*>(static_cast<uintptr_t>(bg->spare[1])) : nullptr;
}

// ---- Ground measurement ----

namespace {
float Axis(const VxVector& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
void SetAxis(VxVector& v, int a, float f) { (a == 0 ? v.x : (a == 1 ? v.y : v.z)) = f; }
}  // namespace

bool Stage22MeasureGround(const VxVector& p, int32_t d, int32_t* angleX, int32_t* angleZ, float* ground) {
    if (d < 0 || d > 5) return false;
    const int g = d / 2;
    const int a = g == 0 ? 1 : 0;
    const int b = g == 2 ? 1 : 2;
    // Probes a+, a-, b+, b-.
    const int axes[4] = {a, a, b, b};
    const float signs[4] = {9.0f, -9.0f, 9.0f, -9.0f};
    bool found[4];
    float h[4];
    bool crossNear[4];
    for (int i = 0; i < 4; ++i) {
        LandSurroundQuery q = {};
        q.point = p;
        SetAxis(q.point, axes[i], Axis(p, axes[i]) + signs[i]);
        FindSurroundingSurfaces(&q);
        const LandSurfaceHit& hit = q.hits[d];
        found[i] = hit.found != 0;
        h[i] = hit.value;
        if (found[i] && (hit.attributes & 0x800u) != 0) return false;
        crossNear[i] = false;
        for (int k = 0; k < 6; ++k) {
            if (k / 2 == g || q.hits[k].found == 0) continue;
            if (std::fabs(q.hits[k].value - Axis(q.point, k / 2)) <= 30.0f) crossNear[i] = true;
        }
    }
    int missing = -1, missingCount = 0;
    for (int i = 0; i < 4; ++i)
        if (!found[i]) {
            missing = i;
            ++missingCount;
        }
    if (missingCount > 1) return false;
    if (missingCount == 1) {
        const int o0 = missing < 2 ? 2 : 0;  // the other axis's pair
        if (!found[o0] || !found[o0 + 1] || !crossNear[missing]) return false;
        h[missing] = 0.5f * (h[o0] + h[o0 + 1]);
    }
    const float da = h[0] - h[1], db = h[2] - h[3];
    if (std::fabs(da) > 18.9f || std::fabs(db) > 18.9f) return false;
    const bool useA = std::fabs(da) > std::fabs(db);
    const float diff = useA ? da : db;
    const int32_t t = crt::FloatToInt(std::atan2(diff, 18.0f) * kRadiansToAngleF);
    *ground = useA ? 0.5f * (h[0] + h[1]) : 0.5f * (h[2] + h[3]);
    if (g == 0) {
        *angleX = useA ? 0 : t;
        *angleZ = useA ? 0x4000 - t : 0x4000;
    } else if (g == 1) {
        *angleX = useA ? 0 : t;
        *angleZ = useA ? t : 0;
    } else {
        *angleX = useA ? 0 : 0x4000 - t;
        *angleZ = useA ? 0x4000 - t : 0;
    }
    return true;
}

// ---- The task ----

void ReleaseStage22Bg(Task* task) {
    if (Stage22BgTask == task) Stage22BgTask = nullptr;
    if (task == nullptr) return;
    auto* marker = Stage22GroundMarker(task);
    if (marker != nullptr) FreeTagged(marker, kSource, __LINE__);
    task->spare[1] = 0;
}

void stg22::BgExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    Stage22BgTask = task;
    o->spare = uint16_t(o->spare + 1);
    if (task->spare[1] == 0) {
        void* block = AllocTagged(sizeof(GroundMarkerWork), kSource, __LINE__);
        if (block != nullptr) {
            std::memset(block, 0, sizeof(GroundMarkerWork));
            task->spare[1] = reinterpret_cast<uintptr_t>(block);
        }
    }
    const uint32_t counter = o->spare;

    // Ground texture animation.
    const Stage22Data& d = Stage22DataNow;
    int32_t u = 0, v = 0;
    Stage22GroundUVOffset(counter, &u, &v);
    for (int32_t i = 0; i < d.uvCount; ++i) {
        const Stage22UvRow& row = d.uvRows[i];
        VxChunkModel* model = LandNodeChunk(row.node);
        if (model == nullptr) continue;
        const auto* record = static_cast<const KeyAnimation*>(row.record);
        if (row.mode == 0) EvalKeyAnimation(model, StageLogicFrames * 4u, record);
        else OffsetModelUV(record, model, u, v);
    }

    Stage22KillPlateScan();

    GroundMarkerWork* marker = Stage22GroundMarker(task);
    if (marker == nullptr || PlayerObjectWorks[0] == nullptr) return;
    const VxVector p = Stage22PlayerCentre();
    const int32_t dir = GravityDirectionIndexOf(Gravity.direction);
    int32_t ax = 0, az = 0;
    float ground = 0.0f;
    if (Stage22MeasureGround(p, dir, &ax, &az, &ground)) {
        marker->position = p;
        marker->direction = dir;
        marker->angleX = ax;
        marker->angleZ = az;
        marker->ground = ground;
        o->scale.y = 0.8f + 0.2f * (vxSin(int32_t(StageLogicFrames * 640u)) + 1.0f) * 0.5f;
        o->scale.x += (o->scale.y - o->scale.x) * 0.2f;
    } else {
        o->scale.x *= 0.98f;
    }
}

void Stage22BgDisplay(Task* task) {
    (void)task;
    const Stage22Data& d = Stage22DataNow;
    const uint32_t groups = Stage22ScreenGroups();
    const uint32_t frame = StageLogicFrames;

    // 1. The animated land set, one texture of the land list.
    if (d.landUv != nullptr) {
        static VxTexlist view = {nullptr, 0};
        const int32_t k = Stage22AnimatedLandTexture(frame);
        VxTexlist* uv = Usable(d.texUv);
        if (uv != nullptr && uint32_t(k) < uv->count) {
            view = {uv->textures + k, 1};
            vxSetTexlist(&view);
        } else {
            vxSetTexlist(nullptr);
        }
        FogOff();
        for (int i = 0; i < d.landUv->entryCount; ++i) {
            const LandEntry& e = d.landUv->entries[i];
            if (!EntryVisible(e, groups, e.radius, 2000.0f)) continue;
            VxChunkModel* model = LandNodeChunk(e.object);
            if (model == nullptr || !vxPushMatrix()) continue;
            PlaceNode(e.object);
            vxDrawChunkModel(model);
            vxPopMatrix();
        }
        FogOn();
    }

    // 2. Strip decorations.
    if (VxChunkModel* strip = LandNodeChunk(d.strip)) {
        static const float kSegments[4][7] = {
            {-5955.0f, -1187.9f, -3083.5f, -4955.0f, -1187.9f, -3083.5f, 180.0f},
            {-5955.0f, -1187.9f, -3326.5f, -4955.0f, -1187.9f, -3326.5f, 0.0f},
            {-1550.0f, -80.0f, -277.5f, -550.0f, -80.0f, -277.5f, 180.0f},
            {-1550.0f, -80.0f, -522.5f, -550.0f, -80.0f, -522.5f, 0.0f},
        };
        const float t = float(frame % 300);
        const float o = 100.0f - t / 300.0f * 200.0f;
        vxSetTexlist(Stage22Texlist(Stage22List::Strip));
        for (const auto& s : kSegments) {
            const float dx = s[3] - s[0], dy = s[4] - s[1], dz = s[5] - s[2];
            const float L = std::sqrt(dx * dx + dy * dy + dz * dz) + 400.0f;
            const float sign = s[6] != 0.0f ? 1.0f : -1.0f;
            const float mx = 0.5f * (s[0] + s[3]), my = 0.5f * (s[1] + s[4]), mz = 0.5f * (s[2] + s[5]);
            const float depth = ViewDepth(mx, my, mz);
            if (depth < -L || depth > 2000.0f) continue;
            if (!vxPushMatrix()) continue;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, mx, my, mz);
            vxRotateY(m, int32_t(s[6] * 65536.0f / 360.0f));
            for (float x = sign * o - L * 0.5f, covered = 0.0f; covered < L; x += 200.0f, covered += 200.0f) {
                if (!vxPushMatrix()) break;
                vxTranslate(vxCurrentMatrix(), x, 0.0f, 0.0f);
                vxDrawChunkModel(strip);
                vxPopMatrix();
            }
            vxPopMatrix();
        }
    }

    // 3. The space sky around the viewer.
    if (d.sky != nullptr && (groups & 0x36C30u) != 0) {
        const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
        FogOff();
        vxSetTexlist(Stage22Texlist(Stage22List::Sky));
        if (vxPushMatrix()) {
            if (camera != nullptr) vxTranslate(vxCurrentMatrix(), camera->eye.x, camera->eye.y, camera->eye.z);
            vxWalkObjectTree(d.sky, &DrawChunkCallback);
            vxPopMatrix();
        }
        FogOn();
    }

    // 4. The flash land set.
    FogOff();
    if (d.landFlash != nullptr) {
        vxSetTexlist(Usable(d.texFlash));
        const uint32_t counter = task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
        for (int i = 0; i < d.landFlash->entryCount; ++i) {
            const LandEntry& e = d.landFlash->entries[i];
            if (!EntryVisible(e, groups, e.radius, 2000.0f)) continue;
            VxChunkModel* model = LandNodeChunk(e.object);
            if (model == nullptr || !vxPushMatrix()) continue;
            PlaceNode(e.object);
            DrawFlashEntry(model, Stage22FlashColour(counter, VxVector{e.centreX, e.centreY, e.centreZ}));
            vxPopMatrix();
        }
    }
}

void Stage22BgSortedDisplay(Task* task) {
    const Stage22Data& d = Stage22DataNow;
    const uint32_t groups = Stage22ScreenGroups();
    const uint32_t frame = StageLogicFrames;
    FogOff();

    // 2. The kill plates while the collision display is on.
    if (Stage22ShowKillPlates != 0)
        for (const Stage22KillPlate& plate : Stage22KillPlates) {
            const VxObject* n = plate.node;
            const VxVector at = {n->pos[0], n->pos[1], n->pos[2]};
            const VxAngle3 angles = {n->ang[0], n->ang[1], n->ang[2]};
            const VxVector scale = {n->scl[0], 1.0f, n->scl[2]};
            DrawTranslucentShape(&at, &angles, &scale, 0);
        }

    // 3. Chase lights: the four node pairs of the two trees.
    for (int node = 0; node < 4; ++node) {
        const uint32_t colour = LerpColor(0xFF000000u, 0xFFFFFFFFu, Stage22ChaseLightFactor(frame, node));
        for (VxObject* tree : d.chaseTree) {
            VxObject* n = tree;
            for (int i = 0; i < node && n != nullptr; ++i) n = n->sibling;
            if (n != nullptr) SetModelColour(LandNodeChunk(n), colour);
        }
    }

    // 4. The main land's chase-light entries.
    if (d.land != nullptr)
        for (int i = 0; i < d.land->entryCount; ++i) {
            const LandEntry& e = d.land->entries[i];
            if ((e.attributes & 0x80000000u) == 0 || e.object == nullptr) continue;
            if (e.groups != 0 && (e.groups & groups) == 0) continue;
            const void* model = e.object->model;
            VxObject* tree = nullptr;
            if (model != nullptr && model == d.chaseModel[0]) tree = d.chaseTree[0];
            else if (model != nullptr && model == d.chaseModel[1]) tree = d.chaseTree[1];
            if (tree == nullptr) continue;
            const float depth = ViewDepth(e.centreX, e.centreY, e.centreZ);
            if (depth < -50.0f || depth > 800.0f || !vxPushMatrix()) continue;
            PlaceNode(e.object);
            vxWalkObjectTree(tree, &DrawChunkCallback);
            vxPopMatrix();
        }

    // 5. Animated surfaces.
    static const uint32_t kSurfaceGroups[kStage22SurfaceCount] = {
        0x4,     0x200,   0x20,    0x800,   0x40,    0x40,    0x2000,  0x2000,  0x60000, 0x60000, 0x60000,
        0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x60000, 0x100,   0x18000};
    const int32_t f = Stage22SurfaceFrame(frame);
    vxSetTexlist(Stage22Texlist(Stage22List::Surfaces));
    for (int i = 0; i < kStage22SurfaceCount; ++i) {
        VxObject* n = d.surfaces[i];
        VxChunkModel* model = LandNodeChunk(n);
        if (model == nullptr || (kSurfaceGroups[i] & groups) == 0) continue;
        SetChunkTextureNumber(model, f);
        const float depth = ViewDepth(n->pos[0], n->pos[1], n->pos[2]);
        if (depth < -1000.0f || depth > 1500.0f || !vxPushMatrix()) continue;
        PlaceNode(n);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }

    // 6. The ground marker.
    GroundMarkerWork* marker = Stage22GroundMarker(task);
    if (marker != nullptr && PlayerObjectWorks[0] != nullptr && task->objectWork != nullptr) {
        VxVector at = marker->position;
        const int g = marker->direction / 2;
        SetAxis(at, g, marker->ground);
        const int texture = Stage22InMarkerTextureBox(at) ? 1 : 0;
        float strength = task->objectWork->scale.x * 255.0f;
        strength = strength < 0.0f ? 0.0f : (strength > 255.0f ? 255.0f : strength);
        const uint32_t alpha = uint32_t(strength);
        const uint32_t centre = (alpha << 24) | 0xFFFFFFu;
        const uint32_t rim = ((alpha * 0x10u / 255u) << 24) | 0xFFFFFFu;
        const int a = g == 0 ? 1 : 0, b = g == 2 ? 1 : 2;
        const float pa = Axis(at, a), pb = Axis(at, b);
        if (vxPushMatrix()) {
            VxMatrix* m = vxCurrentMatrix();
            // One unit off the ground towards the player (against gravity):
            // a disc one unit along gravity would lie under the surface.
            vxTranslate(m, at.x - Gravity.direction.x, at.y - Gravity.direction.y, at.z - Gravity.direction.z);
            vxRotateZ(m, marker->angleZ);
            vxRotateX(m, marker->angleX);
            VxTexturedVertex3D strip[97];
            strip[0] = {0.0f, 0.0f, 0.0f, 0.2f * pa, 0.2f * pb, centre};
            for (int s = 0; s < 32; ++s) {
                const int32_t a0 = s * 2048, a1 = (s + 1) * 2048;
                const float x0 = 8.1f * vxSin(a0), z0 = 9.0f * vxCos(a0);
                const float x1 = 8.1f * vxSin(a1), z1 = 9.0f * vxCos(a1);
                strip[1 + 3 * s] = {x0, 0.0f, z0, 0.2f * (x0 + pa), 0.2f * (z0 + pb), rim};
                strip[2 + 3 * s] = {x1, 0.0f, z1, 0.2f * (x1 + pa), 0.2f * (z1 + pb), rim};
                strip[3 + 3 * s] = strip[0];
            }
            VxTexlist* list = Stage22Texlist(Stage22List::Marker);
            vxSetTexlist(list);
            vxSetTextureNum(texture);
            vxBeginPolygon3D(1);
            vxSetBlendFactors(4, 5, 1);
            vxSetTexturedVertexFormat();
            vxDrawTexturedStrip3D(strip, 97);
            vxPopMatrix();
        }
    }
    FogOn();
}
