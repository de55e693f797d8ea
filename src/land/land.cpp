// Ground geometry: see land.h.
#include "src/land/land.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/land_model.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/land/land_hooks.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"

static const char kLandSource[] = "..\\..\\src\\land";

LandTable* CurrentLandTable = nullptr;
Task* LandManagerTask = nullptr;
int32_t LandDrawEnabled = 1;
int32_t LandCollisionEnabled = 1;
int32_t LandPointLightMode = 0;
uint32_t LandVisibilityMask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
uint32_t LandVisibleGroups[2] = {};
LandEntry** LandVisibleList = nullptr;
int16_t LandVisibleCount = 0;
LandObjectNode* LandObjectPool = nullptr;
uint8_t* LandObjectUsed = nullptr;

DynamicCollisionEntry* LandDynamicList = nullptr;
int16_t LandDynamicCount = 0;
DynamicCollisionEntry* LandActiveDynamic = nullptr;
int32_t LandActiveDynamicCount = 0;
LandEntry* LandActiveStatic = nullptr;
int32_t LandActiveStaticCount = 0;
LandNearEntry* LandNearList = nullptr;
int16_t LandNearCount = 0;

const float LandDefaultReach = 400.0f;
float LandViewerReach = 400.0f;

LandViewCamera LandViewCameras[2] = {};

int32_t LandTexlistLoads = 0;
int32_t LandTexlistReleases = 0;
// The table's archive goes into the table's own texture list (never past its
// count); the release gives its textures back. Both calls are counted.
static void LoadLandTexlist(const char* archive, VxTexlist* texlist) {
    ++LandTexlistLoads;
    if (archive != nullptr && texlist != nullptr) LoadTexlistFile(archive, texlist);
}
static void ReleaseLandTexlist(VxTexlist* texlist) {
    ++LandTexlistReleases;
    if (texlist != nullptr) vxReleaseTexlist(texlist);
}
void (*LandLoadTexlist)(const char*, VxTexlist*) = &LoadLandTexlist;
void (*LandReleaseTexlist)(VxTexlist*) = &ReleaseLandTexlist;

int32_t LandDrawnLog[kLandDrawnLogMax] = {};
int32_t LandDrawnLogCount = 0;
int32_t LandAnimationDraws = 0;

GravityState Gravity = {{0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0, 0, {0, 0}, 3};

uint8_t MovementTableA[32] = {};
uint8_t MovementTableB[28] = {};
int32_t MovementCounters[2] = {};
uint8_t MovementFlag = 0;

// Entries of the current table that passed the checks (one byte per entry).
static uint8_t gEntryUsable[32768];
static bool gTableChecked = false;  // false: every entry usable (table built in memory)

// Draw state the manager saves around its passes (the graphics layer's words).
static uint32_t gDrawStateWords[2] = {};
static uint32_t gSavedDrawStateWords[2] = {};

// ---------------------------------------------------------------------------
// Buffers and reset

template <class T>
static void AllocOnce(T*& pointer, uint32_t count, int32_t line) {
    if (pointer == nullptr) pointer = static_cast<T*>(CallocTagged(count, sizeof(T), kLandSource, line));
}
template <class T>
static void FreeBuffer(T*& pointer) {
    if (pointer != nullptr) FreeTagged(pointer, kLandSource, 0);
    pointer = nullptr;
}

void LandInitBuffers() {
    AllocOnce(LandVisibleList, kLandVisibleMax, 1);
    AllocOnce(LandActiveDynamic, kLandActiveMax, 2);
    AllocOnce(LandActiveStatic, kLandActiveMax, 3);
    AllocOnce(LandNearList, kLandNearMax, 4);
    AllocOnce(LandDynamicList, kLandDynamicMax, 5);
    AllocOnce(LandObjectPool, kLandObjectPoolSize, 6);
    AllocOnce(LandObjectUsed, kLandObjectPoolSize, 7);
    LandReset();
}

void LandFreeBuffers() {
    FreeBuffer(LandVisibleList);
    FreeBuffer(LandActiveDynamic);
    FreeBuffer(LandActiveStatic);
    FreeBuffer(LandNearList);
    FreeBuffer(LandDynamicList);
    FreeBuffer(LandObjectPool);
    FreeBuffer(LandObjectUsed);
    LandVisibleCount = 0;
    LandDynamicCount = 0;
    LandActiveDynamicCount = 0;
    LandActiveStaticCount = 0;
    LandNearCount = 0;
}

void LandReset() {
    LandDrawEnabled = 1;
    LandCollisionEnabled = 1;
    LandDynamicCount = 0;
    LandVisibleCount = 0;
    LandNearCount = 0;
    LandActiveDynamicCount = 0;
    LandActiveStaticCount = 0;
    CurrentLandTable = nullptr;
    gTableChecked = false;
    LandManagerTask = nullptr;
    LandFreeVisibilityMap();
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
    LandVisibleGroups[0] = LandVisibleGroups[1] = 0;
}

// ---------------------------------------------------------------------------
// Checks of data-module tables

namespace {

struct ImageRange {
    uintptr_t base, end;
    // [p, p + bytes) lies inside the image (and p is not null).
    bool Holds(const void* p, size_t bytes) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return p != nullptr && a >= base && a <= end && bytes <= end - a;
    }
};

constexpr int kMaxCheckedNodes = 4096;

bool CheckCollisionModel(const LandCollisionModel* model, const ImageRange& image) {
    if (!image.Holds(model, sizeof(LandCollisionModel))) return false;
    if (model->meshSetCount != 0 && !image.Holds(model->meshSets, size_t(model->meshSetCount) * sizeof(LandMeshSet)))
        return false;
    if (model->materials != nullptr && !image.Holds(model->materials, size_t(model->materialCount) * kLandMaterialSize))
        return false;
    auto vertexOk = [&](uint16_t index) {
        return image.Holds(reinterpret_cast<const uint8_t*>(model->vertices.get()) + size_t(index) * sizeof(VxVector),
                           sizeof(VxVector));
    };
    for (int s = 0; s < model->meshSetCount; ++s) {
        const LandMeshSet& set = model->meshSets[s];
        const int kind = set.kindMaterial >> 14;
        const int material = set.kindMaterial & 0x3FFF;
        if (model->materials != nullptr && material >= model->materialCount) return false;
        const uint16_t* p = set.indices;
        for (int prim = 0; prim < set.primitiveCount; ++prim) {
            size_t n = kind == 0 ? 3 : kind == 1 ? 4 : 0;
            if (kind >= 2) {
                if (!image.Holds(p, sizeof(uint16_t))) return false;
                n = *p++ & 0x7FFFu;
            }
            if (n == 0) continue;
            if (!image.Holds(p, n * sizeof(uint16_t))) return false;
            for (size_t i = 0; i < n; ++i)
                if (!vertexOk(p[i])) return false;
            p += n;
        }
    }
    return true;
}

// Walks a node tree: every node inside the image; with `collided`, every model a
// sound collision model.
bool CheckNodeTree(const VxObject* root, const ImageRange& image, bool collided) {
    const VxObject* stack[64];
    int depth = 0;
    int visited = 0;
    if (!image.Holds(root, sizeof(VxObject))) return false;
    stack[depth++] = root;
    while (depth > 0) {
        const VxObject* node = stack[--depth];
        if (++visited > kMaxCheckedNodes) return false;
        const VxObject* f = node;
        if (f->model != nullptr) {
            if (collided) {
                if (!CheckCollisionModel(static_cast<const LandCollisionModel*>(f->model), image)) return false;
            } else if (!image.Holds(f->model, 4)) {
                return false;
            }
        }
        for (const VxObject* next : {f->sibling, f->child}) {
            if (next == nullptr) continue;
            if (!image.Holds(next, sizeof(VxObject)) || depth == 64) return false;
            stack[depth++] = next;
        }
    }
    return true;
}

}  // namespace

int LandCheckNodeTree(const VxObject* root, const uint8_t* base, size_t size, bool collided) {
    const ImageRange image{reinterpret_cast<uintptr_t>(base), reinterpret_cast<uintptr_t>(base) + size};
    return CheckNodeTree(root, image, collided) ? 1 : 0;
}

int LandCheckTable(const LandTable* table, const uint8_t* base, size_t size, uint8_t* usable) {
    const ImageRange image{reinterpret_cast<uintptr_t>(base), reinterpret_cast<uintptr_t>(base) + size};
    if (!image.Holds(table, sizeof(LandTable))) return 0;
    if (table->entryCount < 0 || table->animationCount < 0) return 0;
    if (table->entryCount > 0 && !image.Holds(table->entries, size_t(table->entryCount) * sizeof(LandEntry))) return 0;
    if (table->animationCount > 0 &&
        !image.Holds(table->animations, size_t(table->animationCount) * sizeof(LandAnimation)))
        return 0;
    if (table->textureName != nullptr) {
        // The name must end inside the image.
        const char* name = table->textureName;
        if (!image.Holds(name, 1)) return 0;
        const size_t room = image.end - reinterpret_cast<uintptr_t>(name);
        if (std::memchr(name, 0, room) == nullptr) return 0;
    }
    for (int a = 0; a < table->animationCount; ++a) {
        const LandAnimation& anim = table->animations[a];
        if (anim.tree != nullptr && !CheckNodeTree(anim.tree, image, false)) return 0;
        if (anim.motion != nullptr && !image.Holds(anim.motion, 8)) return 0;
    }
    const int visible = table->visibleCount;
    for (int i = 0; i < table->entryCount; ++i) {
        const LandEntry& e = table->entries[i];
        const bool collided = (visible < 0 || i >= visible) && (e.attributes & kLandCollided) != 0;
        const bool ok = CheckNodeTree(e.object, image, collided);
        if (usable) usable[i] = ok ? 1 : 0;
    }
    return 1;
}

bool LandEntryUsable(int index) { return !gTableChecked || (index >= 0 && index < 32768 && gEntryUsable[index]); }

// Checks a table taken from the data module; tables outside it are the game's own.
static bool TakeTable(LandTable* table) {
    gTableChecked = false;
    if (!DataModuleSpan(table).Holds(1)) return true;
    const DataModuleBytes image = DataModuleImageBytes();
    if (!LandCheckTable(table, image.data, image.size, gEntryUsable)) return false;
    gTableChecked = true;
    return true;
}

// Number of leading entries considered for drawing, bounded by the entry count.
static int VisibleEntryCount(const LandTable* t) {
    if (t->visibleCount < 0) return t->entryCount;
    return t->visibleCount < t->entryCount ? t->visibleCount : t->entryCount;
}
// First entry considered for collision.
static int FirstCollisionEntry(const LandTable* t) { return t->visibleCount < 0 ? 0 : VisibleEntryCount(t); }

// ---------------------------------------------------------------------------
// The land manager task

static void LandManagerDestructor(Task*) {
    LandTable* t = CurrentLandTable;
    if (t != nullptr && t->textureName != nullptr && t->textureRefCount != 0) {
        if (--t->textureRefCount == 0 && LandReleaseTexlist) LandReleaseTexlist(t->texlist);
    }
    LandReset();
    LandFreeVisibilityMap();
}

int StartLandManager(LandTable* table) {
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    Task* task = CreateTask(1, &LandManagerExec, "LandManager");
    if (task == nullptr) return 0;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return 0;
    }
    LandReset();
    if (LandObjectUsed != nullptr) std::memset(LandObjectUsed, 0, kLandObjectPoolSize);
    LandViewerReach = LandDefaultReach;
    if (!TakeTable(table)) {
        FreeTask(task);
        return 0;
    }
    task->display = &LandManagerDisplay;
    task->sortedDisplay = &LandManagerSortedDisplay;
    task->destructor = &LandManagerDestructor;
    LandManagerTask = task;
    CurrentLandTable = table;
    if (table == nullptr) {
        LandDrawEnabled = 0;
        LandCollisionEnabled = 0;
        return 1;
    }
    if (table->textureName != nullptr) {
        if (table->textureRefCount == 0 && LandLoadTexlist) LandLoadTexlist(table->textureName, table->texlist);
        ++table->textureRefCount;
    }
    return 1;
}

int StartLandManagerWithLights(LandTable* table) {
    LandPointLightMode = 1;
    return StartLandManager(table);
}

int StopLandManager() {
    if (LandManagerTask == nullptr) return 0;
    FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    return 1;
}

void LandManagerExec(Task* task) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr) return;
    if (work->action == 1) work->action = 0;
    if (work->action != 0) return;
    gSavedDrawStateWords[0] = gDrawStateWords[0];
    gSavedDrawStateWords[1] = gDrawStateWords[1];
    if (LandDrawEnabled != 1 || CurrentLandTable == nullptr || CurrentLandTable->animations == nullptr) return;
    for (int i = 0; i < CurrentLandTable->animationCount; ++i) {
        LandAnimation& a = CurrentLandTable->animations[i];
        a.frame += a.step;
        if (a.frame >= a.frameCount - a.step - 1.0f) a.frame = 0.0f;
    }
}

void LandManagerDisplay(Task*) {
    // The task display's split-screen rule: hidden in this viewport, not drawn.
    if (ObjectLevelsHidden()) return;
    const uint32_t saved0 = gDrawStateWords[0], saved1 = gDrawStateWords[1];
    if (LandDrawEnabled == 1) {
        LandBuildVisibleList();
        LandDrawVisible();
        LandDrawAnimations();
    }
    gDrawStateWords[0] = saved0;
    gDrawStateWords[1] = saved1;
}

void LandManagerSortedDisplay(Task*) {
    // The task display's split-screen rule: hidden in this viewport, not drawn.
    if (ObjectLevelsHidden()) return;
    if (LandDrawEnabled == 1 && LandPointLightMode != 0) LandDrawVisible();
}

void LandBuildVisibleList() {
    LandVisibleCount = 0;
    const int v = CurrentViewportIndex == 1 ? 1 : 0;
    const LandTable* t = CurrentLandTable;
    if (t == nullptr || LandVisibleList == nullptr) return;
    const float d = t->drawDistance;
    uint32_t mask = LandVisibilityMask[v];
    // The test centre lies half the draw distance ahead of the camera: (0, 0, -D/2)
    // turned by the camera's Y angle and then its X angle.
    const LandViewCamera& cam = LandViewCameras[v];
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, cam.ang.y);
    vxRotateX(&m, cam.ang.x);
    const VxVector ahead = {0.0f, 0.0f, -d * 0.5f};
    VxVector offset;
    vxTransformVector(&ahead, &offset, &m);
    const VxVector centre = {cam.pos.x + offset.x, cam.pos.y + offset.y, cam.pos.z + offset.z};
    mask &= LandVisibilityAt(mask, cam.pos.x, cam.pos.z);
    LandVisibleGroups[v] = mask;
    const int n = VisibleEntryCount(t);
    for (int i = 0; i < n; ++i) {
        const LandEntry& e = t->entries[i];
        if ((e.attributes & kLandDrawn) == 0) continue;
        if (e.groups != 0 && (e.groups & mask) == 0) continue;
        if (!LandEntryUsable(i)) continue;
        const float reach = e.radius + ((e.attributes & kLandReachFarClip) ? vxClipFar : d * 0.5f);
        const float reachSq = reach * reach;
        const float dx = e.centreX - centre.x;
        if (dx * dx > reachSq) continue;
        const float dz = e.centreZ - centre.z;
        if (dx * dx + dz * dz > reachSq) continue;
        const float dy = e.centreY - centre.y;
        if (dx * dx + dy * dy + dz * dz > reachSq) continue;
        LandVisibleList[LandVisibleCount++] = const_cast<LandEntry*>(&e);
        if (LandVisibleCount >= kLandVisibleMax) break;
    }
}

// Models are drawn only while a render device exists: without one there is no
// picture to draw into.
static bool LandCanDraw() { return vxRenderDevice != nullptr; }

void LandDrawEntryModel(const LandEntry* entry, int meshMode) {
    const LandTable* t = CurrentLandTable;
    if (t == nullptr || entry == nullptr) return;
    if (LandDrawnLogCount < kLandDrawnLogMax) LandDrawnLog[LandDrawnLogCount++] = int32_t(entry - t->entries);
    VxObject* object = entry->object;
    if (object == nullptr || object->model == nullptr || !LandCanDraw()) return;
    // The drawing mode names the kind of model it takes; a table from the data
    // module may hold the other kind, drawn as the kind it is (a model of
    // neither kind is passed over).
    const LandModelKind kind =
        LandDrawnModelKind(object->model, meshMode != 0 ? LandModelKind::Mesh : LandModelKind::Chunk);
    if (kind == LandModelKind::None) return;
    const VxMatrix saved = *vxCurrentMatrix();
    // The node's place: its position, then its Z, Y and X angles (zero skipped).
    vxTranslate(vxCurrentMatrix(), object->pos[0], object->pos[1], object->pos[2]);
    if (object->ang[2] != 0) vxRotateZ(vxCurrentMatrix(), object->ang[2]);
    if (object->ang[1] != 0) vxRotateY(vxCurrentMatrix(), object->ang[1]);
    if (object->ang[0] != 0) vxRotateX(vxCurrentMatrix(), object->ang[0]);
    const bool fogOff = (entry->attributes & kLandFogOff) != 0 && vxFogSettings.lock == 0;
    const VxFogSettings fog = vxFogSettings;
    if (fogOff) vxSetFog(0, fog.start, fog.end, fog.color);
    // The point lights that reach the entry's sphere (projected shades and
    // glows) are re-based by its node and light it in either drawing mode, so
    // a stage drawn as chunk models shows them on its ground too.
    const bool lights = (entry->attributes & kLandNoPointLights) == 0;
    if (lights) {
        // In the light-centre mode the lights are those that reach the point
        // above the entry's centre.
        if (LandLightCentreMode != 0) {
            const VxVector above = {entry->centreX, entry->centreY + kLandLightCentreRise, entry->centreZ};
            EnableNearPointLights(&above, 0.0f);
        } else {
            const VxVector centre = {entry->centreX, entry->centreY, entry->centreZ};
            EnableNearPointLights(&centre, entry->radius);
        }
        SetPointLightTransform(&NodePos(object), &NodeAng(object));
    }
    if (kind == LandModelKind::Mesh) vxDrawMeshModel(object->meshModel());
    else vxDrawChunkModel(object->chunkModel());
    if (lights) DisablePointLights();
    if (fogOff) vxSetFog(fog.mode, fog.start, fog.end, fog.color);
    *vxCurrentMatrix() = saved;
}

void LandDrawAnimationTree(const LandAnimation* animation) {
    ++LandAnimationDraws;
    if (animation == nullptr || animation->tree == nullptr || animation->motion == nullptr || !LandCanDraw()) return;
    // The motion at its frame in the main slot; every model pre-transformed as a
    // chunk model.
    vxDrawMotion(animation->motion, animation->tree, animation->frame);
}

void LandDrawVisible() {
    if (CurrentLandTable == nullptr || LandVisibleList == nullptr) return;
    const uint32_t flags = gDrawStateWords[0];
    gDrawStateWords[0] = flags | 0x2400u;
    const bool pushed = vxPushMatrix() != 0;
    if (CurrentLandTable->texlist != nullptr) vxSetTexlist(CurrentLandTable->texlist);
    if (GameHooks.setStageLight != nullptr) GameHooks.setStageLight(2);
    for (int i = 0; i < LandVisibleCount; ++i) LandDrawEntryModel(LandVisibleList[i], LandPointLightMode);
    if (pushed) vxPopMatrix();
    gDrawStateWords[0] = flags;
}

void LandDrawAnimations() {
    const LandTable* t = CurrentLandTable;
    if (t == nullptr || t->animations == nullptr) return;
    const uint32_t flags = gDrawStateWords[0];
    gDrawStateWords[0] = flags | 0x2400u;
    if (t->texlist != nullptr) vxSetTexlist(t->texlist);
    for (int i = 0; i < t->animationCount; ++i) LandDrawAnimationTree(&t->animations[i]);
    gDrawStateWords[0] = flags;
}

// ---------------------------------------------------------------------------
// Visibility map

namespace {

struct VisibilityMap {
    uint8_t* bitmap = nullptr;
    size_t bitmapSize = 0;
    LandVisibilityColour* palette = nullptr;
    uint8_t* matched = nullptr;  // palette colours that a table row matched
    int32_t paletteCount = 0;
    int32_t width = 0, height = 0, bits = 0;
    size_t stride = 0;
    float originX = 0, originZ = 0, cellX = 0, cellZ = 0;
    bool loaded = false;
};
VisibilityMap gMap;

// Expands an RLE8 (bits 8) or RLE4 (bits 4) pixel stream of `size` bytes into
// `height` rows of `stride` bytes, rows in the order the stream gives them.
// Pixels the stream skips stay 0. False for a malformed stream: a run or a
// move past the row's end or the last row, or data that ends inside a code.
bool DecodeRleBitmap(const uint8_t* src, size_t size, int bits, int32_t width, int32_t height, uint8_t* dst,
                     size_t stride) {
    std::memset(dst, 0, stride * size_t(height));
    int32_t row = 0, col = 0;
    size_t at = 0;
    auto put = [&](int32_t c, uint8_t value) {
        uint8_t* p = dst + size_t(row) * stride;
        if (bits == 8) p[c] = value;
        else p[c / 2] |= uint8_t(c % 2 == 0 ? (value & 0xF) << 4 : value & 0xF);
    };
    while (at + 2 <= size) {
        const uint8_t count = src[at], value = src[at + 1];
        at += 2;
        if (count != 0) {  // a run of one value (RLE4: its two nibbles alternate)
            if (row >= height || count > width - col) return false;
            for (int32_t i = 0; i < count; ++i, ++col)
                put(col, bits == 8 ? value : uint8_t(i % 2 == 0 ? value >> 4 : value & 0xF));
            continue;
        }
        if (value == 0) {  // end of line
            ++row;
            col = 0;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // move right and down
            if (at + 2 > size) return false;
            col += src[at];
            row += src[at + 1];
            at += 2;
            if (col > width || row > height || (row == height && col > 0)) return false;
        } else {  // `value` pixels as they stand, padded to an even byte count
            const size_t bytes = bits == 8 ? value : (size_t(value) + 1) / 2;
            if (row >= height || value > width - col || bytes > size - at) return false;
            for (int32_t i = 0; i < value; ++i, ++col)
                put(col, bits == 8
                             ? src[at + size_t(i)]
                             : uint8_t(i % 2 == 0 ? src[at + size_t(i / 2)] >> 4 : src[at + size_t(i / 2)] & 0xF));
            at += bytes + (bytes & 1);
        }
    }
    return false;  // no end-of-bitmap code
}

// The name with the extension of its last component replaced by ".prs".
void PrsNameOf(const char* name, char* out, size_t cap) {
    size_t len = std::strlen(name);
    size_t cut = len;
    for (size_t i = len; i > 0; --i) {
        const char c = name[i - 1];
        if (c == '\\' || c == '/') break;
        if (c == '.') {
            cut = i - 1;
            break;
        }
    }
    if (cut + 5 > cap) cut = cap > 5 ? cap - 5 : 0;
    std::memcpy(out, name, cut);
    std::memcpy(out + cut, ".prs", 5);
}

}  // namespace

bool LandVisibilityMapLoaded() { return gMap.loaded; }

void LandFreeVisibilityMap() {
    if (gMap.bitmap) FreeTagged(gMap.bitmap, kLandSource, 0);
    if (gMap.palette) FreeTagged(gMap.palette, kLandSource, 0);
    if (gMap.matched) FreeTagged(gMap.matched, kLandSource, 0);
    gMap = VisibilityMap{};
}

int LandLoadVisibilityMap(const char* name, const LandVisibilityColour* table, int32_t tableRows,
                          const VxVector* cellSize, const VxVector* origin) {
    LandFreeVisibilityMap();
    if (name == nullptr || cellSize == nullptr || origin == nullptr) return 0;
    if (table == nullptr) tableRows = 0;
    // Read the PRS copy into the shared read area and expand it into a bounded
    // buffer; failing that read the file itself, raw.
    constexpr size_t kExpandCap = FileScratchSize;
    uint8_t* data = static_cast<uint8_t*>(AllocTagged(kExpandCap, kLandSource, 900));
    if (data == nullptr) return 0;
    char prsName[512];
    PrsNameOf(name, prsName, sizeof(prsName));
    int32_t size = 0;
    int32_t length = LoadPrsFileTo(prsName, data, kExpandCap);
    if (length < 1) {
        length = ReadFileToBuffer(name, &size, data, kExpandCap) >= 0 ? size : 0;
    }
    int result = 0;
    do {
        if (length < 54) break;
        const size_t fileSize = size_t(length);
        if (data[0] != 'B' || data[1] != 'M') break;
        const uint32_t pixelOffset = byte_order::ReadLe32(data + 10);
        const uint32_t headerSize = byte_order::ReadLe32(data + 14);
        const int32_t width = int32_t(byte_order::ReadLe32(data + 18));
        const int32_t height = int32_t(byte_order::ReadLe32(data + 22));
        const int bits = byte_order::ReadLe16(data + 28);
        uint32_t colours = byte_order::ReadLe32(data + 46);
        if (bits != 1 && bits != 4 && bits != 8) break;
        // Compressed pixels are never read as rows: RLE8 and RLE4 are expanded,
        // any other compression is refused.
        const uint32_t compression = byte_order::ReadLe32(data + 30);
        const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
        if (compression != 0 && !rle) break;
        if (width <= 0 || height <= 0 || width > 0x100000 || height > 0x100000) break;
        if (headerSize < 40 || headerSize > fileSize) break;
        const uint32_t maxColours = 1u << bits;
        if (colours == 0 || colours > maxColours) colours = maxColours;
        const size_t paletteAt = 14 + size_t(headerSize);
        if (paletteAt + size_t(colours) * 4 > fileSize) break;
        // Rows are whole bytes padded to four, as image files store them.
        // Sizes in 64 bits: width x height of a large image does not fit 32.
        const uint64_t stride64 = ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4;
        const uint64_t bitmapSize64 = stride64 * uint64_t(height);
        if (pixelOffset > fileSize || (!rle && bitmapSize64 > fileSize - pixelOffset)) break;
        if (rle && bitmapSize64 > kExpandCap) break;  // expanded rows within the read cap
        const size_t stride = size_t(stride64);
        const size_t bitmapSize = size_t(bitmapSize64);
        gMap.bitmap = static_cast<uint8_t*>(AllocTagged(uint32_t(bitmapSize), kLandSource, 901));
        if (gMap.bitmap == nullptr) break;
        if (rle) {
            if (!DecodeRleBitmap(data + pixelOffset, fileSize - pixelOffset, bits, width, height, gMap.bitmap, stride))
                break;
        } else {
            std::memcpy(gMap.bitmap, data + pixelOffset, bitmapSize);
        }
        gMap.palette =
            static_cast<LandVisibilityColour*>(CallocTagged(colours, sizeof(LandVisibilityColour), kLandSource, 902));
        gMap.matched = static_cast<uint8_t*>(CallocTagged(colours, 1, kLandSource, 903));
        if (gMap.palette == nullptr || gMap.matched == nullptr) break;
        for (uint32_t c = 0; c < colours; ++c) {
            const uint8_t* entry = data + paletteAt + 4 * c;
            const uint32_t rgb = uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16;
            for (int32_t r = 0; r < tableRows; ++r) {
                if ((table[r].colour & 0xFFFFFFu) == rgb) {
                    gMap.palette[c] = table[r];
                    gMap.matched[c] = 1;
                    break;
                }
            }
        }
        gMap.bitmapSize = bitmapSize;
        gMap.paletteCount = int32_t(colours);
        gMap.width = width;
        gMap.height = height;
        gMap.bits = bits;
        gMap.stride = stride;
        gMap.originX = origin->x;
        gMap.originZ = origin->z;
        gMap.cellX = cellSize->x;
        gMap.cellZ = cellSize->z;
        gMap.loaded = true;
        result = 1;
    } while (false);
    FreeTagged(data, kLandSource, 0);
    if (!result) LandFreeVisibilityMap();
    return result;
}

uint32_t LandVisibilityAt(uint32_t defaultMask, float x, float z) {
    if (!gMap.loaded) return 0xFFFFFFFFu;
    if (gMap.bitmap == nullptr || gMap.palette == nullptr) return defaultMask;
    const float u = (x - gMap.originX) / gMap.cellX;
    const float v = (z - gMap.originZ) / -gMap.cellZ;
    // Written so that NaN fails as well.
    if (!(u >= 0.0f && u < float(gMap.width) && v >= 0.0f && v < float(gMap.height))) return defaultMask;
    int32_t c = crt::FloatToInt(u), r = crt::FloatToInt(v);
    if (c < 0 || c >= gMap.width || r < 0 || r >= gMap.height) return defaultMask;
    const uint8_t* row = gMap.bitmap + size_t(r) * gMap.stride;
    int pixel;
    if (gMap.bits == 1) pixel = (row[c / 8] >> (7 - c % 8)) & 1;
    else if (gMap.bits == 4) pixel = (c % 2 == 0) ? row[c / 2] >> 4 : row[c / 2] & 0x0F;
    else pixel = row[c];
    if (pixel >= gMap.paletteCount || !gMap.matched[pixel]) return defaultMask;
    return gMap.palette[pixel].mask;
}

// ---------------------------------------------------------------------------
// Land object pool

LandObjectNode* AllocLandObject() {
    if (LandObjectPool == nullptr || LandObjectUsed == nullptr) return nullptr;
    for (int i = kLandObjectPoolSize - 1; i >= 0; --i) {
        if (LandObjectUsed[i]) continue;
        LandObjectUsed[i] = 1;
        LandObjectNode* node = &LandObjectPool[i];
        node->node.model = nullptr;
        node->node.child = nullptr;
        node->node.sibling = nullptr;
        return node;
    }
    return nullptr;
}

void FreeLandObject(LandObjectNode* node) {
    if (LandObjectPool == nullptr || LandObjectUsed == nullptr) return;
    for (int i = kLandObjectPoolSize - 1; i >= 0; --i) {
        if (&LandObjectPool[i] == node) {
            LandObjectUsed[i] = 0;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Dynamic collision list and near lists

int AddDynamicCollision(uint32_t attributes, Task* owner, VxObject* object) {
    if (LandDynamicList == nullptr || LandDynamicCount >= kLandDynamicMax) return kLandDynamicMax;
    const LandCollisionModel* model = LandModelOf(object);
    if (model != nullptr) {
        const VxVector& c = model->centre;
        const VxObject* f = object;
        if (c.x * c.x + c.y * c.y + c.z * c.z >= 225.0f && ((NodeAng(f).x | NodeAng(f).y | NodeAng(f).z) & 0xFFF0) != 0)
            attributes += kLandRotatedCentre;
    }
    LandDynamicList[LandDynamicCount++] = {attributes, object, owner};
    if (owner != nullptr && owner->objectWork != nullptr) owner->objectWork->flags |= 0x100;
    return 0;
}

void RemoveDynamicCollision(Task* owner, VxObject* object) {
    if (LandDynamicList == nullptr) return;
    int found = -1;
    for (int i = LandDynamicCount - 1; i >= 0; --i) {
        if (LandDynamicList[i].owner == owner) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    for (int i = found; i + 1 < LandDynamicCount; ++i) LandDynamicList[i] = LandDynamicList[i + 1];
    --LandDynamicCount;
    LandForgetCachedObject(object);
}

VxVector DynamicEntryCentre(const DynamicCollisionEntry& entry) {
    const VxObject* f = entry.object;
    const LandCollisionModel* model = LandModelOf(entry.object);
    VxVector c = model ? model->centre : VxVector{0, 0, 0};
    if (entry.attributes & kLandRotatedCentre) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        if (f->flags & kVxNodeRotateYXZ) {
            vxRotateY(&m, NodeAng(f).y);
            vxRotateX(&m, NodeAng(f).x);
            vxRotateZ(&m, NodeAng(f).z);
        } else {
            vxRotateZ(&m, NodeAng(f).z);
            vxRotateY(&m, NodeAng(f).y);
            vxRotateX(&m, NodeAng(f).x);
        }
        VxVector r;
        vxTransformVector(&c, &r, &m);
        c = r;
    }
    return {c.x + NodePos(f).x, c.y + NodePos(f).y, c.z + NodePos(f).z};
}

static bool TaskBeingFreed(const Task* t) {
    return t != nullptr && (t->exec == &FreeTask || (t->parent != nullptr && t->parent->exec == &FreeTask));
}

Task* FindDynamicCollisionOwner(const void* object) {
    if (LandDynamicList == nullptr || object == nullptr) return nullptr;
    for (int i = LandDynamicCount - 1; i >= 0; --i) {
        const DynamicCollisionEntry& e = LandDynamicList[i];
        if (e.object != object) continue;
        if (e.owner == nullptr || TaskBeingFreed(e.owner)) return nullptr;
        if (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0) return nullptr;
        return e.owner;
    }
    return nullptr;
}

static float SqDist(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void LandUpdateActiveLists() {
    LandNearCount = 0;
    LandActiveDynamicCount = 0;
    LandActiveStaticCount = 0;
    if (LandNearList == nullptr || LandActiveDynamic == nullptr || LandActiveStatic == nullptr) return;
    VxVector viewers[2];
    int viewerCount = 0;
    const ObjectWork* player0 = LandCalls.playerObject != nullptr ? LandCalls.playerObject(0) : nullptr;
    const ObjectWork* player1 = LandCalls.playerObject != nullptr ? LandCalls.playerObject(1) : nullptr;
    if (player0 != nullptr && player1 != nullptr) {
        viewers[0] = player0->pos;
        viewers[1] = player1->pos;
        viewerCount = 2;
    } else if (player0 != nullptr || player1 != nullptr) {
        viewers[0] = (player0 ? player0 : player1)->pos;
        viewerCount = 1;
    } else {
        viewers[0] = LandViewCameras[0].pos;
        viewerCount = 1;
    }
    const float reaches[2] = {LandViewerReach, LandDefaultReach};

    if (LandDynamicList != nullptr) {
        for (int i = LandDynamicCount - 1; i >= 0; --i) {
            const DynamicCollisionEntry& e = LandDynamicList[i];
            if (e.owner == nullptr || TaskBeingFreed(e.owner)) continue;
            if (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0) continue;
            const LandCollisionModel* model = LandModelOf(e.object);
            if (model == nullptr) continue;
            const VxVector c = DynamicEntryCentre(e);
            bool taken = false;
            for (int v = 0; v < viewerCount && !taken; ++v) {
                const float r = model->radius + reaches[v];
                taken = SqDist(c, viewers[v]) < r * r;
            }
            if (!taken) continue;
            LandActiveDynamic[LandActiveDynamicCount++] = e;
            LandNearList[LandNearCount++] = {e.attributes, e.object, e.owner};
            if (LandNearCount > kLandNearMax - 1) return;
            if (LandActiveDynamicCount > kLandActiveMax - 1) break;
        }
    }
    const LandTable* t = CurrentLandTable;
    if (LandCollisionEnabled != 1 || t == nullptr) return;
    for (int i = FirstCollisionEntry(t); i < t->entryCount; ++i) {
        const LandEntry& e = t->entries[i];
        if ((e.attributes & kLandCollided) == 0 || !LandEntryUsable(i)) continue;
        const VxVector c = {e.centreX, e.centreY, e.centreZ};
        bool taken = false;
        for (int v = 0; v < viewerCount && !taken; ++v)
            taken = std::sqrt(SqDist(viewers[v], c)) - reaches[v] < e.radius;
        if (!taken) continue;
        LandActiveStatic[LandActiveStaticCount++] = e;
        LandNearList[LandNearCount++] = {e.attributes, e.object, nullptr};
        if (LandActiveStaticCount > kLandActiveMax - 1 || LandNearCount > kLandNearMax - 1) return;
    }
}

void LandCollectNear(float x, float y, float z, float radius) {
    LandNearCount = 0;
    if (LandNearList == nullptr) return;
    const VxVector p = {x, y, z};
    if (LandActiveDynamic != nullptr) {
        for (int i = LandActiveDynamicCount - 1; i >= 0; --i) {
            const DynamicCollisionEntry& e = LandActiveDynamic[i];
            const VxObject* f = e.object;
            const LandCollisionModel* model = LandModelOf(e.object);
            if (model == nullptr) continue;
            VxVector d;
            if (e.attributes & kLandWater) {
                d = {x - (model->centre.x + NodePos(f).x), 0.0f, z - (model->centre.z + NodePos(f).z)};
            } else {
                const VxVector c = DynamicEntryCentre(e);
                d = {x - c.x, y - c.y, z - c.z};
            }
            float modelRadius = model->radius;
            if ((f->flags & kVxNodeNoScale) == 0) {
                float s = NodeScale(f).x;
                if (NodeScale(f).y < s) s = NodeScale(f).y;
                if (NodeScale(f).z < s) s = NodeScale(f).z;
                modelRadius *= s;
            }
            const float reach = modelRadius + radius + 30.0f;
            if (d.x * d.x + d.y * d.y + d.z * d.z < reach * reach) {
                LandNearList[LandNearCount++] = {e.attributes, e.object, e.owner};
                if (LandNearCount >= kLandNearMax) return;
            }
        }
    }
    if (LandCollisionEnabled != 1 || CurrentLandTable == nullptr || LandActiveStatic == nullptr) return;
    for (int i = 0; i < LandActiveStaticCount; ++i) {
        const LandEntry& e = LandActiveStatic[i];
        if ((e.attributes & kLandCollided) == 0) continue;
        const float dx = p.x - e.centreX, dz = p.z - e.centreZ;
        const float dy = (e.attributes & kLandWater) ? 0.0f : p.y - e.centreY;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) - radius < e.radius) {
            LandNearList[LandNearCount++] = {e.attributes, e.object, nullptr};
            if (LandNearCount >= kLandNearMax) return;
        }
    }
}

int SetObjectContactKind(ObjectWork* work, int kind) {
    static const uint16_t kFlags[5] = {0x240, 0x440, 0x240, 0x840, 0x1040};
    if (work == nullptr || kind < 10 || kind > 14) return 0;
    work->kind = uint8_t(kind);
    work->flags |= kFlags[kind - 10];
    return 1;
}

// ---------------------------------------------------------------------------
// Gravity and stage scratch

void ResetGravity() {
    Gravity.direction = {0.0f, -1.0f, 0.0f};
    Gravity.direction2 = Gravity.direction;
    Gravity.angleX = Gravity.angleZ = 0;
    Gravity.extra[0] = Gravity.extra[1] = 0;
    Gravity.axisCode = 3;
}

void SetGravityAngles(int32_t ax, int32_t az) {
    VxVector& d = Gravity.direction;
    d.x = vxCos(ax) * vxSin(az);
    d.y = -vxCos(ax) * vxCos(az);
    d.z = -vxSin(ax);
    const float s = -d.z > 1.0f ? 1.0f : (-d.z < -1.0f ? -1.0f : -d.z);
    Gravity.angleX = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
    if (d.x == 0.0f && d.y == 0.0f) Gravity.angleZ = 0;
    else Gravity.angleZ = crt::FloatToInt(-std::atan2(-d.x, -d.y) * kRadiansToAngleF);
}

void ClearStageScratch() {
    std::memset(MovementTableA, 0, sizeof(MovementTableA));
    std::memset(MovementTableB, 0, sizeof(MovementTableB));
    MovementCounters[0] = 0;
    MovementCounters[1] = 0;
    if (CurrentStage < 34 || CurrentStage > 38) MovementFlag = 0;
}

void PlaceSolidNode(VxObject* node, const VxObject* templ, const ObjectWork* work) {
    if (templ != nullptr) {
        *node = *templ;
        node->flags = templ->flags & ~3u;
        node->child = nullptr;
        node->sibling = nullptr;
    }
    node->ang[0] = work->ang.x;
    node->ang[1] = work->ang.y;
    node->ang[2] = work->ang.z;
    node->pos[0] = work->pos.x;
    node->pos[1] = work->pos.y;
    node->pos[2] = work->pos.z;
}
