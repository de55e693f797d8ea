// The hero family's effect lists, homing trail, dash sparks and charge
// spirals: see vantu_effects.h.
#include "src/figure/vantu/vantu_effects.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/texture.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/playersub.h"

namespace {

constexpr const char* kVantuEffectsSource = "..\\..\\src\\figure\\vantu\\vantu_effects";

// ---- Lists and holders ----

Task* g_vantuEffHolders[4] = {};
// The global index each entry's texture had when its list was loaded (-1:
// none).
int32_t g_vantuEffLoaded[4][kVantuEffectTextureCount];

const char* const kVantuEffFiles[4] = {"V_EFFTEX", "KZ_EFFTEX", "TAMSK_EFFTEX", "V_EFFTEX"};

int32_t VantuEffGlobalIndex(const VxTexName& name) {
    const VxTexTableEntry* e = vxBindableEntry(name);
    return e != nullptr && e->info != nullptr ? e->info->globalIndex : -1;
}

// The holder's destructor: the list's textures go back and the pointer is
// cleared (when it still names this holder). The holder outlives the stage's
// release of every texture (it goes with all tasks), and the table entries
// its list names may hold other textures by then: only an entry that still
// holds the texture the list loaded is given back, the others are forgotten.
void ReleaseVantuEffectList(Task* task) {
    const int index = int(task->spare[0] & 3u);
    VxTexlist* list = VantuEffectTexlist(VantuEffectList(index));
    for (uint32_t i = 0; i < kVantuEffectTextureCount; ++i) {
        VxTexName& name = list->textures[i];
        if (VantuEffGlobalIndex(name) != g_vantuEffLoaded[index][i] || g_vantuEffLoaded[index][i] < 0)
            name.entry = nullptr;
        g_vantuEffLoaded[index][i] = -1;
    }
    vxReleaseTexlist(list);
    if (g_vantuEffHolders[index] == task) g_vantuEffHolders[index] = nullptr;
}

// Whether the list still holds what its load put there: the stage's release
// of every texture leaves the holder (it goes with all tasks) but not the
// textures, whose table entries later loads take over.
bool VantuEffectListIntact(int index) {
    const VxTexlist* list = VantuEffectTexlist(VantuEffectList(index));
    for (uint32_t i = 0; i < kVantuEffectTextureCount; ++i)
        if (g_vantuEffLoaded[index][i] >= 0 && VantuEffGlobalIndex(list->textures[i]) != g_vantuEffLoaded[index][i])
            return false;
    return true;
}

void LoadVantuEffectList(VantuEffectList list) {
    const int index = int(list) & 3;
    if (g_vantuEffHolders[index] != nullptr) {
        if (VantuEffectListIntact(index)) return;
        FreeTask(g_vantuEffHolders[index]);  // its textures are gone: read the file again
    }
    // By position, never past the list's 39 entries; a missing file leaves
    // them empty.
    VxTexlist* entries = VantuEffectTexlist(list);
    LoadTexlistFile(kVantuEffFiles[index], entries);
    for (uint32_t i = 0; i < kVantuEffectTextureCount; ++i)
        g_vantuEffLoaded[index][i] = VantuEffGlobalIndex(entries->textures[i]);
    Task* holder = CreateTask(0, &EmptyFunction, "ManTex");
    if (holder == nullptr) return;  // the next load reads the file again
    holder->spare[0] = uintptr_t(index);
    holder->destructor = &ReleaseVantuEffectList;
    g_vantuEffHolders[index] = holder;
}

bool VantuEffectListLoaded(VantuEffectList list) {
    const int index = int(list) & 3;
    return g_vantuEffHolders[index] != nullptr && VantuEffectListIntact(index);
}

// ---- Owners ----

const PlayerWork* VantuEffOwnerWork(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
}
ObjectWork* VantuEffOwnerObject(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
}

// The body point the drawing block holds (the head point for the walkers).
VxVector VantuEffBodyPoint(const PlayerWork* w) {
    return w->draw.nodes[w->characterId == 6 || w->characterId == 7 ? kPlayerHeadNode : kPlayerBodyNode];
}

// The centre of the owner's first collision shape (its position without one).
VxVector VantuEffShapeCentre(const ObjectWork* o) {
    VxVector c = o->pos;
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0)
        CollisionShapeCenter(o, &o->collision->shapes[0], &c);
    return c;
}

int32_t VantuEffRandomAngle() { return crt::FloatToInt(crt::Rand01() * 65536.0f); }

// ---- Render runs ----

// Effect tasks of one display that follow each other in their ring share one
// set-up: the first of the run makes it, the last undoes it.
bool VantuEffRingHead(const Task* task) {
    if (task->parent != nullptr) return task->parent->child == task;
    for (Task* head : TaskLevelHeads)
        if (head == task) return true;
    return false;
}
bool VantuEffRunFirst(const Task* task) {
    return VantuEffRingHead(task) || task->prev == nullptr || task->prev->display3 != task->display3;
}
bool VantuEffRunLast(const Task* task) {
    const Task* next = task->next;
    return next == nullptr || VantuEffRingHead(next) || next->display3 != task->display3;
}

uint8_t g_vantuEffSavedFog = 0;
void VantuEffFogOff() {
    g_vantuEffSavedFog = vxFogSettings.enable;
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void VantuEffFogBack() {
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = g_vantuEffSavedFog;
    vxApplyFog();
}
// The blend codes the sprite and polygon set-ups take from the render state.
void VantuEffBlend(uint32_t destination) {
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4u, destination);
    vxSetBlendFactors(4, int(destination), 1);
}
void VantuEffAdditive() { VantuEffBlend(1u); }
void VantuEffStandard() { VantuEffBlend(5u); }

// A sprite of 32 x 32 texels centred on the point, the whole texture of the
// list's entry, both scales `scale`.
void VantuEffSprite(VxTexlist* list, int32_t entry, const VxVector& p, float scale) {
    const VxSpriteFrame frame{32, 32, 16, 16, 0, 0, 256, 256, int16_t(entry), 0};
    const VxSprite sprite{p.x, p.y, p.z, scale, scale, 0, list, &frame};
    vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
}

// ---- Homing trail ----

constexpr float kVantuTrailUnit = 0.125f;     // model length 8
constexpr float kVantuTrailMaxLength = 5.0f;  // 40 units
constexpr int16_t kVantuTrailLife = 20;
constexpr int16_t kVantuTrailFinishedLife = 19;
// Vertex chunks walked at most (a damaged list stops there).
constexpr uint32_t kVantuTrailMaxChunkBytes = 1u << 20;

struct VantuTrailCopy {
    VxObject node;
    VxChunkModel model;
};

VantuTrailRecord* VantuTrailOf(Task* task) { return reinterpret_cast<VantuTrailRecord*>(task->userWork); }

uint32_t VantuTrailWord(const int32_t* list, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(list) + at, 4);
    return w;
}

// Bytes of a vertex chunk list before its end word; 0 when it has no end
// within the limit.
uint32_t VantuTrailListBytes(const int32_t* list) {
    if (list == nullptr) return 0;
    for (uint32_t at = 0; at < kVantuTrailMaxChunkBytes;) {
        const uint32_t header = VantuTrailWord(list, at);
        if ((header & 0xFFu) == 0xFFu) return at;
        at += ((header >> 16) + 1) * 4;
    }
    return 0;
}

// Words a vertex takes in a chunk of the type, position first (0: not a
// vertex chunk this walk knows).
uint32_t VantuTrailStride(uint32_t type) {
    switch (type) {
        case kVxChunkVertexColorPos: return 4;
        case kVxChunkVertexNormal: return 6;
        case kVxChunkVertexNormalColor: return 7;
        default: return 0;
    }
}

// Every vertex of the source list, turned by the matrix, into the copy: the
// positions as points, the normals (types 41 and 42) as directions.
void VantuTrailTransform(const VxChunkModel* source, int32_t* copy, uint32_t bytes, VxMatrix* m) {
    const auto* src = reinterpret_cast<const uint8_t*>(source->vlist.get());
    auto* dst = reinterpret_cast<uint8_t*>(copy);
    for (uint32_t at = 0; at + 8 <= bytes;) {
        const uint32_t header = VantuTrailWord(source->vlist, at);
        const uint32_t length = ((header >> 16) + 1) * 4;
        const uint32_t stride = VantuTrailStride(header & 0xFFu);
        if (stride != 0 && length >= 8 && at + length <= bytes) {
            const uint32_t count = VantuTrailWord(source->vlist, at + 4) >> 16;
            const uint32_t room = (length - 8) / (stride * 4);
            for (uint32_t v = 0; v < count && v < room; ++v) {
                const size_t offset = at + 8 + size_t(v) * stride * 4;
                VxVector p, n;
                std::memcpy(&p, src + offset, sizeof p);
                VxVector q;
                vxMatrixTransform(m, &q, &p, 0);
                std::memcpy(dst + offset, &q, sizeof q);
                if (stride >= 6) {
                    std::memcpy(&n, src + offset + 12, sizeof n);
                    VxVector r;
                    vxMatrixTransform(m, &r, &n, 1);
                    vxNormalize(&r);
                    std::memcpy(dst + offset + 12, &r, sizeof r);
                }
            }
        }
        at += length;
    }
}

// One bend: the copy spans the owner's shape centre to the start point. A
// start point on the centre (or a length of 40 units or more) leaves the
// vertices as they were.
void VantuTrailBend(VantuTrailRecord* r, const VxVector& centre) {
    const VxVector v{r->start[0] - centre.x, r->start[1] - centre.y, r->start[2] - centre.z};
    const float distance = VecLength(v);
    const float length = distance * kVantuTrailUnit;
    r->scale = length;
    if (length < kVantuTrailMaxLength && distance > 0.0f && r->source != nullptr && r->vertices != nullptr) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, centre.x, centre.y, centre.z);
        vxRotateY(&m, AngleFromRadians(std::atan2(-v.z, v.x)));
        float s = v.y / distance;
        s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
        vxRotateZ(&m, AngleFromRadians(std::asin(s)));
        vxScale(&m, length, 1.0f, 1.0f);
        VantuTrailTransform(r->source, r->vertices, VantuTrailListBytes(r->source->vlist), &m);
    }
    if (r->model != nullptr) {
        r->model->center[0] = centre.x;
        r->model->center[1] = centre.y;
        r->model->center[2] = centre.z;
        r->model->r = length * 12.0f;
    }
}

void VantuTrailEnd(Task* task) {
    task->display3 = nullptr;
    FreeTask(task);
}

void VantuTrailExec(Task* task) {
    VantuTrailRecord* r = VantuTrailOf(task);
    const int16_t age = r->age++;
    if (age >= kVantuTrailLife) return VantuTrailEnd(task);
    if (r->state == kVantuTrailFinished && r->age >= kVantuTrailFinishedLife) return VantuTrailEnd(task);
    if (age > 1) return;
    const ObjectWork* o = VantuEffOwnerObject(r->owner);
    if (o == nullptr) return VantuTrailEnd(task);
    const VxVector centre = VantuEffShapeCentre(o);
    VantuTrailBend(r, centre);
    if (age == 0) {
        if (!VantuTrailMoveGoesOn(o)) r->state = kVantuTrailFinished;
        r->start[0] = centre.x;
        r->start[1] = centre.y;
        r->start[2] = centre.z;
    }
}

void VantuTrailDraw(VantuTrailRecord* r) {
    const PlayerWork* w = VantuEffOwnerWork(r->owner);
    if (w == nullptr || VantuEffOwnerObject(r->owner) == nullptr || r->tree == nullptr) return;
    const VantuEffectList member = VantuMemberList(w->kind, w->characterId);
    const int32_t entry = VantuTrailEntry(r->state == kVantuTrailFinished, r->age);
    if (entry < 0 || !VantuEffectListLoaded(member)) return;
    VxTexlist* list = VantuEffectTexlist(member);
    r->texture = {&list->textures[entry], 1};
    vxSetTexlist(&r->texture);
    vxDrawChunkObject(r->tree);
}

void VantuTrailDisplay(Task* task) {
    const bool first = VantuEffRunFirst(task), last = VantuEffRunLast(task);
    if (first) VantuEffFogOff();
    const VantuDrawStateScope drawState;
    VantuTrailDraw(VantuTrailOf(task));
    if (last) VantuEffFogBack();
}

// The destructor frees the copies made, whichever they are.
void VantuTrailFree(Task* task) {
    VantuTrailRecord* r = VantuTrailOf(task);
    if (r == nullptr) return;
    if (r->vertices != nullptr) FreeTagged(r->vertices, kVantuEffectsSource, __LINE__);
    r->vertices = nullptr;
    if (r->tree != nullptr) FreeTagged(r->tree, kVantuEffectsSource, __LINE__);  // node and model, one block
    r->tree = nullptr;
    r->model = nullptr;
}

// The member's stretched-ball row: 20 for the hero and the pink sprinter,
// 437 for the robot double, 85 for the rival.
int32_t VantuStretchedBallRow(int32_t kind, int32_t characterId) {
    if (kind == 8) return 20;
    if (kind == 12) return 437;
    if (characterId != 0) return 85;
    return 20;
}

// ---- Dash sparks ----

constexpr int16_t kVantuSparkLastFrame = 14;

VantuSparkRecord* VantuSparkOf(Task* task) { return reinterpret_cast<VantuSparkRecord*>(task->userWork); }

void VantuSparkExec(Task* task) {
    VantuSparkRecord* r = VantuSparkOf(task);
    if (++r->frame >= kVantuSparkLastFrame) {
        task->display3 = nullptr;
        FreeTask(task);
        return;
    }
    r->scale *= 1.015f;
    for (int i = 0; i < 3; ++i) {
        r->position[i] += r->velocity[i];
        r->velocity[i] *= 0.95f;
    }
}

void VantuSparkDisplay(Task* task) {
    const VantuSparkRecord* r = VantuSparkOf(task);
    const PlayerWork* w = VantuEffOwnerWork(r->owner);
    const bool first = VantuEffRunFirst(task), last = VantuEffRunLast(task);
    if (first) {
        VantuEffFogOff();
        VantuEffAdditive();
    }
    const VantuDrawStateScope drawState;
    if (w != nullptr) {
        if (VxTexlist* list = VantuLoadedEffectList(r->owner, VantuListById(w->characterId, false)))
            VantuEffSprite(list, kVantuEffFire01 + 1 + r->frame / 2, {r->position[0], r->position[1], r->position[2]},
                           r->scale);
    }
    if (last) {
        VantuEffStandard();
        VantuEffFogBack();
    }
}

// ---- Charge spirals ----

VantuStripRecord* VantuStripOf(Task* task) { return reinterpret_cast<VantuStripRecord*>(task->userWork); }

// The attack sphere at the contracting spiral's head (the ObjectWork's
// position): radius 2, attack level 1, taking no hits.
const CollisionShape kVantuSpiralSphere = {
    0, kShapeSphere, 0x70, 0xE1, kShapeTakesNoHit, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};

// The midpoint of the owner's shape centre and its position.
VxVector VantuStripMidpoint(const ObjectWork* o) {
    const VxVector c = VantuEffShapeCentre(o);
    return {(c.x + o->pos.x) * 0.5f, (c.y + o->pos.y) * 0.5f, (c.z + o->pos.z) * 0.5f};
}

VxVector VantuStripPoint(const VantuStripRecord* r, const VxVector& centre, float radius) {
    const float ca = vxCos(r->tilt), sa = vxSin(r->tilt), sb = vxSin(r->spin), cb = vxCos(r->spin);
    return {centre.x + radius * ca * sb, centre.y + radius * sa, centre.z + radius * ca * cb};
}

void VantuStripTexCoords(int32_t i, float* u, float* v) {
    if (i == kVantuStripVertices - 1) {
        *u = 1.0f;
        *v = 1.0f;
    } else if (i == kVantuStripVertices - 2) {
        *u = 1.0f;
        *v = 0.0f;
    } else {
        *u = (i & 3) <= 1 ? 0.5625f : 0.4375f;
        *v = (i & 1) == 0 ? 0.0f : 1.0f;
    }
}

void VantuStripEnd(Task* task) {
    task->display3 = nullptr;
    FreeTask(task);
}

void VantuStripFadeStep(Task* task) {
    VantuStripRecord* r = VantuStripOf(task);
    for (int32_t i = 0; i < r->count && i < kVantuStripVertices; ++i) {
        uint32_t& c = r->vertices[i].argb;
        const uint32_t alpha = c >> 24;
        if (alpha < 8) return VantuStripEnd(task);
        c = ((alpha - 8) << 24) | (c & 0xFFFFFFu);
    }
}

// One step of either kind: the head turns on, the radius changes and two
// vertices are added, the second (odd) one `narrow` further in.
void VantuStripGrow(Task* task, float factor, float narrow, bool rising) {
    VantuStripRecord* r = VantuStripOf(task);
    ObjectWork* owner = VantuEffOwnerObject(r->owner);
    if (owner == nullptr) return VantuStripEnd(task);
    VxVector centre = VantuStripMidpoint(owner);
    if (rising) centre = VecSub(centre, VecScale(Gravity.direction, 0.2f * float(r->count)));
    r->spin += r->spinStep;
    r->radius *= factor;
    for (int k = 0; k < 2 && r->count < kVantuStripVertices; ++k) {
        const int32_t i = r->count++;
        const VxVector p = VantuStripPoint(r, centre, (i & 1) != 0 ? r->radius - narrow : r->radius);
        if (k == 0) {
            r->head[0] = p.x;
            r->head[1] = p.y;
            r->head[2] = p.z;
        }
        float u = 0.0f, v = 0.0f;
        VantuStripTexCoords(i, &u, &v);
        r->vertices[i] = {p.x, p.y, p.z, u, v, 0xFFFFFFFFu};
    }
    if (r->count >= kVantuStripVertices) {
        task->exec = &VantuStripFadeStep;
        return;
    }
    if (!rising && task->objectWork != nullptr) {
        task->objectWork->pos = {r->head[0], r->head[1], r->head[2]};
        CollisionRegister(task);
    }
}

void VantuStripContractStep(Task* task) { VantuStripGrow(task, 0.85f, 0.8f, false); }
void VantuStripExpandStep(Task* task) { VantuStripGrow(task, 1.01f, 0.4f, true); }

void VantuStripDraw(const VantuStripRecord* r) {
    const PlayerWork* w = VantuEffOwnerWork(r->owner);
    if (w == nullptr || VantuEffOwnerObject(r->owner) == nullptr) return;
    VxTexlist* list = VantuLoadedEffectList(r->owner, VantuListById(w->characterId, r->expanding == 0));
    if (list == nullptr) return;
    if (r->count < kVantuStripVertices)
        VantuEffSprite(list, kVantuEffChargeHead, {r->head[0], r->head[1], r->head[2]},
                       r->expanding != 0 ? 0.05f : 0.2f);
    if (r->count > 3) {
        vxBeginPolygon3D(1);
        vxSetTexlist(list);
        vxSetTextureNum(kVantuEffChargeStrip);
        vxPrepareTexturedDrawBlended();
        VxTexturedVertex3D out[kVantuStripVertices];
        for (int32_t i = 0; i < r->count; ++i) {
            const VantuStripVertex& s = r->vertices[i];
            out[i] = {s.x, s.y, s.z, s.u, s.v, s.argb};
        }
        vxSetTexturedVertexFormat();
        vxDrawTexturedStrip3D(out, r->count);
    }
}

void VantuStripDisplay(Task* task) {
    const bool first = VantuEffRunFirst(task), last = VantuEffRunLast(task);
    if (first) {
        VantuEffFogOff();
        VantuEffAdditive();
    }
    const VantuDrawStateScope drawState;
    VantuStripDraw(VantuStripOf(task));
    if (last) {
        VantuEffStandard();
        VantuEffFogBack();
    }
}

Task* VantuStartSpiral(int32_t player, bool expanding) {
    const PlayerWork* w = VantuEffOwnerWork(player);
    ObjectWork* o = VantuEffOwnerObject(player);
    if (w == nullptr || o == nullptr) return nullptr;
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, 3, expanding ? &VantuStripExpandStep : &VantuStripContractStep, "exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuStripRecord*>(CallocTagged(1, sizeof(VantuStripRecord), kVantuEffectsSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    r->owner = int8_t(player);
    r->expanding = expanding ? 1 : 0;
    r->count = 2;
    r->tilt = crt::FloatToInt(crt::Rand01() * 12288.0f) - 2048;
    r->spin = VantuEffRandomAngle();
    r->spinStep = 1024 + crt::FloatToInt(crt::Rand01() * 1536.0f);
    if (expanding) {
        r->radius = 3.0f + 1.5f * crt::Rand01();
        if (w->characterId == 1) r->spinStep = -r->spinStep;  // the rival's turn the other way
    } else {
        r->radius = 25.0f + 15.0f * crt::Rand01();
    }
    task->objectWork->kind = expanding ? 0 : 5;
    if (!expanding && CollisionInit(task, &kVantuSpiralSphere, 1, 1) == 0) {
        FreeTask(task);
        return nullptr;
    }
    const VxVector centre = VantuStripMidpoint(o);
    const VxVector head = VantuStripPoint(r, centre, r->radius);
    const VxVector inner = VantuStripPoint(r, centre, r->radius - 1.5f);
    r->head[0] = head.x;
    r->head[1] = head.y;
    r->head[2] = head.z;
    task->objectWork->pos = head;
    r->vertices[0] = {head.x, head.y, head.z, 0.0f, 0.0f, 0xFFFFFFFFu};
    r->vertices[1] = {inner.x, inner.y, inner.z, 0.0f, 1.0f, 0xFFFFFFFFu};
    task->display3 = &VantuStripDisplay;
    return task;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void LoadVantuEffTex() { LoadVantuEffectList(VantuEffectList::Hero); }
void LoadKazrelEffTex() { LoadVantuEffectList(VantuEffectList::Rival); }
void LoadTamskEffTex() { LoadVantuEffectList(VantuEffectList::PinkSprinter); }
void LoadRdEffTex() { LoadVantuEffectList(VantuEffectList::RobotDouble); }

Task* VantuEffectHolder(VantuEffectList list) { return g_vantuEffHolders[int(list) & 3]; }

VantuEffectList VantuListById(int32_t characterId, bool rivalList) {
    if (characterId == 0) return VantuEffectList::PinkSprinter;
    return rivalList ? VantuEffectList::Rival : VantuEffectList::RobotDouble;
}

VxTexlist* VantuLoadedEffectList(int32_t player, VantuEffectList picked) {
    const PlayerWork* w = VantuEffOwnerWork(player);
    if (w == nullptr) return nullptr;
    if (VantuEffectListLoaded(picked)) return VantuEffectTexlist(picked);
    const VantuEffectList member = VantuMemberList(w->kind, w->characterId);
    return VantuEffectListLoaded(member) ? VantuEffectTexlist(member) : nullptr;
}

// ---------------------------------------------------------------------------
// Homing trail

bool VantuTrailMoveGoesOn(const ObjectWork* object) {
    return object != nullptr && (object->action == 4 || object->action == 60);
}

int32_t VantuTrailEntry(bool finished, int32_t age) {
    if (age < 0 || age > 19) return -1;
    auto dash = [](int32_t n) { return kVantuEffDash01 + n - 1; };
    if (!finished) {
        if (age == 0) return -1;
        if (age <= 2) return dash(age);
        if (age <= 11) return dash(3);
        return dash(age - 8);  // dash04 at 12 to dash11 at 19
    }
    if (age == 0) return dash(12);
    if (age == 1) return dash(1);
    if (age == 2) return dash(13);
    if (age <= 10) return dash(14);
    return dash(age + 4);  // dash15 at 11 to dash23 at 19
}

Task* CreateHomingTrail(int32_t player) {
    const PlayerWork* w = VantuEffOwnerWork(player);
    const ObjectWork* o = VantuEffOwnerObject(player);
    if (w == nullptr || o == nullptr) return nullptr;
    const VxObject* node = CharacterModelAt(VantuStretchedBallRow(w->kind, w->characterId));
    const VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr) return nullptr;
    Task* task = CreateTask(3, &VantuTrailExec, "exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuTrailRecord*>(CallocTagged(1, sizeof(VantuTrailRecord), kVantuEffectsSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    task->destructor = &VantuTrailFree;
    r->owner = int8_t(player);
    r->source = model;
    const VxVector start = VantuEffShapeCentre(o);
    r->start[0] = start.x;
    r->start[1] = start.y;
    r->start[2] = start.z;
    // The copies: the node and model header in one block, the vertex chunks
    // with their end word in another.
    auto* copy = static_cast<VantuTrailCopy*>(CallocTagged(1, sizeof(VantuTrailCopy), kVantuEffectsSource, __LINE__));
    const uint32_t bytes = VantuTrailListBytes(model->vlist);
    auto* vertices = model->vlist != nullptr
                         ? static_cast<int32_t*>(AllocTagged(bytes + 4, kVantuEffectsSource, __LINE__))
                         : nullptr;
    if (copy != nullptr) {
        r->tree = &copy->node;
        r->model = &copy->model;
    }
    r->vertices = vertices;
    if (copy == nullptr || (model->vlist != nullptr && vertices == nullptr)) {
        FreeTask(task);
        return nullptr;
    }
    copy->model = *model;
    copy->node = *node;
    copy->node.flags = (node->flags | kVxNodeNoTransform) & ~kVxNodeQuaternion;
    copy->node.model = &copy->model;
    copy->node.child = nullptr;
    copy->node.sibling = nullptr;
    if (vertices != nullptr) {
        std::memcpy(vertices, model->vlist.get(), bytes);
        const uint32_t end = kVxChunkEnd;
        std::memcpy(reinterpret_cast<uint8_t*>(vertices) + bytes, &end, 4);
        copy->model.vlist = vertices;
    }
    task->display3 = &VantuTrailDisplay;
    return task;
}

// ---------------------------------------------------------------------------
// Dash sparks

Task* CreateDashSpark(int32_t player) {
    const PlayerWork* w = VantuEffOwnerWork(player);
    if (w == nullptr || VantuEffOwnerObject(player) == nullptr) return nullptr;
    Task* task = CreateTask(3, &VantuSparkExec, "exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuSparkRecord*>(CallocTagged(1, sizeof(VantuSparkRecord), kVantuEffectsSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    r->owner = int8_t(player);
    r->frame = int16_t(crt::FloatToInt(4.0f * crt::Rand01()));
    const VxVector body = VantuEffBodyPoint(w);
    r->position[0] = body.x + (1.5f - 3.0f * crt::Rand01());
    r->position[1] = body.y + (1.5f - 3.0f * crt::Rand01());
    r->position[2] = body.z + (1.5f - 3.0f * crt::Rand01());
    r->scale = 0.12f + 0.08f * crt::Rand01();
    VxVector v{0.0f, 0.0f, 0.0f};
    if (PlayerVelocityWorks[player] != nullptr) v = PlayerVelocityOf(PlayerVelocityWorks[player])->velocity;
    vxNormalize(&v);
    r->velocity[0] = v.x * -0.3f + (0.1f - 0.05f * crt::Rand01());
    r->velocity[1] = v.y * -0.3f + (0.1f - 0.05f * crt::Rand01());
    r->velocity[2] = v.z * -0.3f + (0.1f - 0.05f * crt::Rand01());
    task->display3 = &VantuSparkDisplay;
    return task;
}

// ---------------------------------------------------------------------------
// Charge spirals

Task* CreateChargeSpiral(int32_t player) { return VantuStartSpiral(player, false); }
Task* CreateExpandingSpiral(int32_t player) { return VantuStartSpiral(player, true); }
