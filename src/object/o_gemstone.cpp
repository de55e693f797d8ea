// The treasure-hunt pieces: see o_gemstone.h.
#include "src/object/o_gemstone.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/hunt_state.h"
#include "src/object/object_hooks.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task_display.h"
#include "src/kernel/vx_sortqueue.h"

HuntPieceLook HuntPieceLooks = {{}, {}, {}, 0x300, 0.0f, 0};
const HuntPiecePathTable* HuntPiecePaths = nullptr;
// The hunt manager sets and clears it (src/figure/brakkon/hunt_manager.cpp).
SearchGemstonesWork* HuntManager = nullptr;

namespace {

constexpr const char* kGemstoneSource = "..\\..\\src\\OBJECT\\o_gemstone";
constexpr uint32_t kPieceShapeFlags = 0x788000;
constexpr float kPieceSortBias = 20.0f;

void StandardSetup(Task* task);
void StandardExec(Task* task);
void RandomSpotSetup(Task* task);
void RandomSpotExec(Task* task);
void PathSetup(Task* task);
void PathExec(Task* task);
void PathDestructor(Task* task);
void InEnemySetup(Task* task);
void InEnemyExec(Task* task);
void PieceDisplay(Task* task);
void PieceDetach(Task* task);

}  // namespace

const GemstoneRow GemstoneTable[kGemstoneRows] = {
    {0, "B NORMAL", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 0},
    {1, "C NORMAL", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 2},
    {2, "B HIDDEN", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 0},
    {3, "C HIDDEN", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 2},
    {4, "A UNDERGND", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 1},
    {5, "B UNDERGND", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 0},
    {6, "A 2P UNDGND", RandomSpotSetup, nullptr, nullptr, RandomSpotExec, PieceDisplay, PieceDetach, 1},
    {7, "A PATHMOVE", PathSetup, nullptr, nullptr, PathExec, PieceDisplay, PathDestructor, 1},
    {8, "A 1P TeCH", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 1},
    {9, "? FINAL", StandardSetup, nullptr, nullptr, StandardExec, PieceDisplay, PieceDetach, 1},
    {10, "? INENEMY", InEnemySetup, nullptr, nullptr, InEnemyExec, PieceDisplay, nullptr, 1},
};

int32_t GemstoneKindOf(int32_t angleX) { return ((angleX >> 8) & 0xFF) % kGemstoneRows; }
int32_t GemstoneIdOf(int32_t angleX) { return angleX & 0xFF; }

void ResetHuntPieceLook() { HuntPieceLooks = HuntPieceLook{{}, {}, {}, 0x300, 0.0f, 0}; }

VxChunkModel* HuntPieceModel = nullptr;

int32_t GemstonePathIndex(float scaleX, int32_t count) {
    if (count <= 0) return -1;
    const int32_t r = crt::FloatToInt(scaleX) % count;
    return r < 0 ? r + count : r;
}

GemstonePathWork* GemstonePathWorkOf(Task* task) {
    return task ? reinterpret_cast<GemstonePathWork*>(task->userWork) : nullptr;
}

namespace {

int32_t GemstoneKind(const ObjectWork* o) { return GemstoneKindOf(o->ang.x); }
// The manager keeps ids as signed bytes.
int32_t Id(const ObjectWork* o) { return static_cast<int8_t>(GemstoneIdOf(o->ang.x)); }
uint32_t& Spin(Task* task) { return TaskSpareWord32(task, 0); }

void InitPieceCollision(Task* task, int32_t collisionClass, float radius) {
    CollisionShape shape{};
    shape.kind = 0;
    shape.form = kShapeSphere;
    shape.classMask = 0xF0;
    shape.flags = kPieceShapeFlags;
    shape.a = 3.0f;
    if (!CollisionInit(task, &shape, 1, collisionClass)) return;
    CollisionRecord* record = task->objectWork->collision;
    if (record && record->shapes) record->shapes[0].a = radius;
    CollisionCalcRadius(task);
}

bool UndergroundStage() {
    switch (CurrentStage) {
        case 8:
        case 16:
        case 18:
        case 41:
        case 46: return true;
        default: return false;
    }
}

// Whether this frame's hits hold a player's body shape.
bool TouchedByPlayerBody(const CollisionRecord* record) {
    for (const CollisionHit& h : record->hits) {
        if (h.partner == nullptr || h.partnerShape != 0) continue;
        if (GetPlayerNumberOfTask(h.partner) >= 0) return true;
    }
    return false;
}

// Step 3 of the standard exec: whether the touch collects the piece, and by whom.
bool CollectedBy(Task* task, bool bodyRule, int32_t* player) {
    const ObjectWork* o = task->objectWork;
    const CollisionRecord* record = o->collision;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0) return false;
    const CollisionRecord* last = record->lastPartner;
    if (last == nullptr) return false;
    const int32_t kind = GemstoneKind(o), id = GemstoneIdOf(o->ang.x);
    if (CurrentStage == 26 && TwoPlayerMode == 0 && kind == 9 && record->lastPartnerShape != 0) return false;
    if (bodyRule && !TouchedByPlayerBody(record) && CurrentStage == 8 &&
        (kind == 4 || kind == 5 || (kind == 9 && id == 2)))
        return false;
    if (last->collisionClass > 1) return false;
    const int32_t p = GetPlayerNumberOfTask(last->owner);
    if (kind == 4 || kind == 5 || kind == 6) {
        const ObjectWork* po = p >= 0 && p < kPlayerSlotCount ? PlayerObjectWorks[p] : nullptr;
        const bool digging = po == nullptr || po->action == 62 || po->action == 66;
        if (!digging && !UndergroundStage()) return false;
    }
    *player = p;
    return true;
}

void Collect(Task* task, int32_t player, const VxVector* position) {
    const ObjectWork* o = task->objectWork;
    HuntCollectPiece(GemstoneKind(o), Id(o), player, position);
    if (o->action == kGemOriginPlaced) DestroySetObject(task);
    else FreeTask(task);
}

// Steps 2 to 5 of the standard exec at `position`; false once the task is done.
bool RunPiece(Task* task, const VxVector* position, bool bodyRule, bool report) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kGemPhaseNew) o->nextAction = kGemPhaseAsking;
    if (o->nextAction == kGemPhaseAsking) {
        const int32_t r = HuntFindPiece(GemstoneKind(o), Id(o), nullptr);
        if (r == 0) o->nextAction = kGemPhaseSilent;
        else if (r >= 1 && r <= 3) o->nextAction = kGemPhaseHunted;
    }
    if (o->nextAction == kGemPhaseHunted && o->action != kGemOriginInEnemy) {
        int32_t player = -1;
        if (CollectedBy(task, bodyRule, &player)) {
            Collect(task, player, position);
            return false;
        }
    }
    if (report && (o->action == kGemOriginRiding || o->action == kGemOriginInEnemy) &&
        (o->nextAction == kGemPhaseHunted || o->nextAction == kGemPhaseSilent))
        HuntFindPiece(GemstoneKind(o), Id(o), position);
    if (o->nextAction == kGemPhaseHunted && o->action != kGemOriginInEnemy) {
        CollisionRegister(task);
        Spin(task) += static_cast<uint32_t>(HuntPieceLooks.spinStep);
    }
    return true;
}

void StandardSetup(Task* task) {
    ObjectWork* o = task->objectWork;
    HuntRegisterPiece(GemstoneKind(o), Id(o), &o->pos);
    if (o->action == kGemOriginPlaced && CheckRangeOutDefault(task)) return;
    InitPieceCollision(task, 6, o->scale.y + 1.0f);
}

void StandardExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == kGemOriginPlaced && CheckRangeOutDefault(task)) return;
    RunPiece(task, &o->pos, true, true);
}

// ---- Random spot (kind 6)

VxVector TurnYZ(const VxVector& v, int32_t angleY, int32_t angleZ) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, angleZ);
    vxRotateY(&m, angleY);
    VxVector out{};
    vxTransformVector(&v, &out, &m);
    return out;
}

void RandomSpotSetup(Task* task) {
    ObjectWork* o = task->objectWork;
    uint8_t b = task->setEntry ? task->setEntry->savedByte : 0;
    if (b == 0) b = static_cast<uint8_t>(crt::rand() & 0xFF);
    if (task->setEntry) task->setEntry->savedByte = b;
    const int32_t direction = (b & 0xF) * 4096;
    const float fraction = static_cast<float>((b >> 4) & 0xF) / 15.0f;
    const VxVector local{vxCos(direction) * fraction * o->scale.x, 0.0f, vxSin(direction) * fraction * o->scale.z};
    const VxVector turned = TurnYZ(local, o->ang.y, o->ang.z);
    o->pos.x += turned.x;
    o->pos.y += turned.y;
    o->pos.z += turned.z;
    HuntRegisterPiece(GemstoneKind(o), Id(o), &o->pos);
    if (o->action == kGemOriginPlaced && CheckRangeOutDefault(task)) return;
    InitPieceCollision(task, 4, o->scale.y + 1.0f);
}

void RandomSpotExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == kGemOriginPlaced && CheckRangeOutDefault(task)) return;
    RunPiece(task, &o->pos, false, false);
}

// ---- Moving along a path (kind 7)

const HuntPiecePath* PathOf(const ObjectWork* o) {
    const HuntPiecePathTable* table = HuntPiecePaths;
    if (table == nullptr || table->paths == nullptr) return nullptr;
    const int32_t index = GemstonePathIndex(o->scale.x, table->count);
    if (index < 0) return nullptr;
    const HuntPiecePath* path = &table->paths[index];
    if (path->kind != 0 || path->count < 1 || path->points == nullptr) return nullptr;
    return path;
}

// Walks the closed loop by `step` units and places the piece.
void WalkPath(Task* task, const HuntPiecePath* path, float step) {
    ObjectWork* o = task->objectWork;
    GemstonePathWork* w = GemstonePathWorkOf(task);
    const int32_t n = path->count;
    int32_t seg = static_cast<int32_t>(task->spare[1]);
    if (seg < 0 || seg >= n) seg = 0;
    w->along += step;
    // Past the segment's end the walk goes on along the next ones; a loop
    // without length stays where it is.
    for (int32_t guard = 0; guard <= n; ++guard) {
        const float length = VecDistance(path->points[seg], path->points[(seg + 1) % n]);
        if (w->along < length) break;
        if (guard == n) {
            w->along = 0.0f;
            break;
        }
        w->along -= length;
        seg = (seg + 1) % n;
    }
    task->spare[1] = static_cast<uint32_t>(seg);
    const VxVector& a = path->points[seg];
    const VxVector& b = path->points[(seg + 1) % n];
    const float length = VecDistance(a, b);
    const float t = length > 0.0f ? w->along / length : 0.0f;
    const VxVector at{a.x + (b.x - a.x) * t - w->centre.x, a.y + (b.y - a.y) * t - w->centre.y,
                      a.z + (b.z - a.z) * t - w->centre.z};
    const VxVector turned = TurnYZ(at, o->ang.y, o->ang.z);
    w->position = {o->pos.x + turned.x, o->pos.y + turned.y, o->pos.z + turned.z};
    if (o->collision && o->collision->shapes)
        o->collision->shapes[0].centre = {w->position.x - o->pos.x, w->position.y - o->pos.y, w->position.z - o->pos.z};
}

void PathSetup(Task* task) {
    ObjectWork* o = task->objectWork;
    const HuntPiecePath* path = PathOf(o);
    if (path == nullptr) return;
    auto* w = static_cast<GemstonePathWork*>(CallocTagged(1, sizeof(GemstonePathWork), kGemstoneSource, 1717));
    if (w == nullptr) return;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    VxVector lo = path->points[0], hi = path->points[0];
    for (int32_t i = 1; i < path->count; ++i) {
        const VxVector& p = path->points[i];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    w->centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const uint8_t saved = task->setEntry ? task->setEntry->savedByte : 0;
    task->spare[1] = saved < path->count ? saved : 0;
    w->along = 0.0f;
    WalkPath(task, path, o->scale.z + 3.0f);
    HuntRegisterPiece(GemstoneKind(o), Id(o), &w->position);
    float radius = o->scale.y + 1.0f;
    if (CurrentStage == 18) {
        const VxVector& p = o->pos;
        if (p.x >= 200.0f && p.x <= 250.0f && p.y >= 0.0f && p.y <= 60.0f && p.z >= 950.0f && p.z <= 1200.0f) {
            w->position.y = 50.0f;
            radius *= 3.0f;
        } else {
            radius *= 2.0f;
        }
    }
    InitPieceCollision(task, 6, radius);
    if (o->collision && o->collision->shapes)
        o->collision->shapes[0].centre = {w->position.x - o->pos.x, w->position.y - o->pos.y, w->position.z - o->pos.z};
}

void PathExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == kGemOriginPlaced && CheckRangeOutDefault(task)) return;
    GemstonePathWork* w = GemstonePathWorkOf(task);
    const HuntPiecePath* path = PathOf(o);
    if (w == nullptr || path == nullptr) return;
    WalkPath(task, path, o->scale.z + 3.0f);
    if (!RunPiece(task, &w->position, true, false)) return;
    if (o->nextAction == kGemPhaseHunted) HuntFindPiece(GemstoneKind(o), Id(o), &w->position);
}

void PathDestructor(Task* task) {
    GemstonePathWork* w = GemstonePathWorkOf(task);
    if (w == nullptr) return;
    if (task->setEntry) task->setEntry->savedByte = static_cast<uint8_t>(task->spare[1]);
    FreeTagged(w, kGemstoneSource, 1786);
    task->userWork = nullptr;
}

// ---- Inside an enemy (kind 10)

void InEnemySetup(Task* task) {
    ObjectWork* o = task->objectWork;
    InitPieceCollision(task, 6, 7.0f);
    int32_t slot = -1;
    if (HuntManager != nullptr)
        for (int32_t s = 0; s < kHuntSlotCount && slot < 0; ++s)
            if (HuntManager->slots[s].kind == 10 && HuntManager->slots[s].subKind == Id(o)) slot = s;
    if (slot == 0) o->nextAction = kGemPhaseHunted;
    else if (slot == 1) o->nextAction = kGemPhaseNew;
    else FreeTask(task);
}

void InEnemyExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (Task* toucher = CollisionNextPlayerHitTask(task)) {
        const int32_t p = GetPlayerNumberOfTask(toucher);
        HuntCollectPiece(10, Id(o), p < 0 ? 255 : p, &o->pos);
        FreeTask(task);
        return;
    }
    CollisionRegister(task);
    Spin(task) += static_cast<uint32_t>(HuntPieceLooks.spinStep);
}

// ---- Drawing

int32_t LookOf(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t kind = GemstoneKind(o);
    if (kind == 9) {
        const int32_t id = GemstoneIdOf(o->ang.x);
        return id == 0 ? 2 : id == 1 ? 0 : 1;
    }
    if (kind == 10) return o->nextAction <= 2 ? o->nextAction : 1;
    return static_cast<int32_t>(GemstoneTable[kind].look);
}

const VxVector* DrawPosition(Task* task) {
    if (GemstoneKind(task->objectWork) == 7) {
        const GemstonePathWork* w = GemstonePathWorkOf(task);
        if (w != nullptr) return &w->position;
    }
    return &task->objectWork->pos;
}

void DrawPieceAt(const VxVector& at, const VxAngle3& angles, float scale, int32_t look) {
    if (!vxPushMatrix()) return;
    const uint8_t fog = vxFogSettings.enable;
    if (fog && !vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    SetStageLight(4);
    float y = at.y;
    if (HuntPieceLooks.bobStep != 0)
        y += HuntPieceLooks.bobHeight *
             vxSin(static_cast<int32_t>(static_cast<uint32_t>(HuntPieceLooks.bobStep) * GlobalFrameCounter));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, y, at.z);
    vxRotateZ(m, angles.z);
    vxRotateX(m, angles.x);
    vxRotateY(m, angles.y);
    if (scale != 1.0f) vxScale(m, scale, scale, scale);
    DrawHuntPieceLook(look, true);
    SetStageLight(StageLightIndexes.objectIndex);
    if (fog && !vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
    vxPopMatrix();
}

void DrawPieceNow(Task* task) {
    const ObjectWork* o = task->objectWork;
    VxAngle3 angles{0, static_cast<int32_t>(Spin(task) & 0xFFFF), 0};
    if (o->action == kGemOriginRiding && o->character == 0xFF && task->parent && task->parent->objectWork) {
        angles.x = task->parent->objectWork->ang.x;
        angles.z = task->parent->objectWork->ang.z;
    }
    DrawPieceAt(*DrawPosition(task), angles, 1.0f, LookOf(task));
}

void PieceDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action == kGemOriginInEnemy) return;
    if (GemstoneKind(o) != 10 && o->nextAction != kGemPhaseHunted) return;
    if (task->display == PieceDisplay && SortQueueAvailable()) {
        epQueueTaskCallback(task, DrawPosition(task), DrawPieceNow, kPieceSortBias);
        return;
    }
    DrawPieceNow(task);
}

void PieceDetach(Task* task) {
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}

// Colours are red-high: R, G, B from the top byte down, alpha lowest.
uint32_t Whiten(uint32_t rgba, float s) {
    uint32_t out = rgba & 0xFFu;
    for (int shift = 8; shift < 32; shift += 8) {
        const uint32_t c = (rgba >> shift) & 0xFF;
        const uint32_t w = c + static_cast<uint32_t>(static_cast<float>(255 - c) * s);
        out |= (w > 255 ? 255 : w) << shift;
    }
    return out;
}

int32_t g_sheen[16384];

void DrawModelWithSheen(VxChunkModel* model) {
    if (model->vlist && HuntPieceSheenChunk(model->vlist, model->center, vxCurrentMatrix(), g_sheen,
                                            sizeof g_sheen / sizeof g_sheen[0]) != 0) {
        int32_t* saved = model->vlist;
        model->vlist = g_sheen;
        vxDrawChunkModelPreTransformed(model);
        model->vlist = saved;
        return;
    }
    vxDrawChunkModel(model);
}

}  // namespace

uint32_t HuntPieceSheenChunk(const int32_t* chunk, const float centre[3], const VxMatrix* matrix, int32_t* out,
                             uint32_t capacity) {
    if (!chunk || !out || !matrix || (chunk[0] & 0xFF) != kVxChunkVertexColorPos) return 0;
    const uint32_t size = static_cast<uint32_t>(chunk[0]) >> 16;
    if (size < 1) return 0;
    uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
    if (n > (size - 1) / 4) n = (size - 1) / 4;
    const uint32_t words = 2 + 4 * n + 1;
    if (words > capacity) return 0;
    out[0] = static_cast<int32_t>((static_cast<uint32_t>(chunk[0]) & 0xFFFFu) | ((1 + 4 * n) << 16));
    out[1] = static_cast<int32_t>((static_cast<uint32_t>(chunk[1]) & 0xFFFFu) | (n << 16));
    const float(*m)[4] = matrix->m;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t* v = chunk + 2 + 4 * i;
        int32_t* o = out + 2 + 4 * i;
        float p[3];
        std::memcpy(p, v, sizeof p);
        const float d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        // The vertex's outward direction and its place in view space; the
        // camera sits at the view origin.
        float nv[3], pv[3];
        for (int r = 0; r < 3; ++r) {
            nv[r] = m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2];
            pv[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
        }
        const float nl = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
        const float pl = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
        float facing = 0.0f;
        if (nl > 0.0f && pl > 0.0f) facing = -(nv[0] * pv[0] + nv[1] * pv[1] + nv[2] * pv[2]) / (nl * pl);
        if (facing < 0.0f) facing = 0.0f;
        o[0] = v[0];
        o[1] = v[1];
        o[2] = v[2];
        o[3] = static_cast<int32_t>(Whiten(static_cast<uint32_t>(v[3]), facing * facing));
    }
    out[words - 1] = kVxChunkEnd;
    return words;
}

void DrawHuntPieceLook(int32_t look, bool sheen) {
    if (look < 0 || look > 2) look = 1;
    VxChunkModel* model = HuntPieceLooks.models[look];
    const bool common = model == nullptr;
    if (common) model = HuntPieceModel;
    if (HuntPieceLooks.texlists[look]) vxSetTexlist(HuntPieceLooks.texlists[look]);
    if (model) {
        if (common && sheen) DrawModelWithSheen(model);
        else vxDrawChunkModel(model);
    }
    if (VxChunkModel* glow = HuntPieceLooks.glowModels[look]) {
        const int32_t f = static_cast<int32_t>(GlobalFrameCounter % 30);
        const float a = f < 4 ? f * 0.25f : (30 - f) / 24.0f;
        const uint32_t alpha = static_cast<uint32_t>(std::fmin(a, 1.0f) * 255.0f);
        DrawChunkModelTinted((alpha << 24) | 0xFFFFFFu, glow);
    }
}

// ---- Interfaces

void ObjectGemstone(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        FreeTask(task);
        return;
    }
    if (HuntPieceModel == nullptr) HuntPieceModel = FindCommonModel(CommonModel::HuntPiece);
    const GemstoneRow& row = GemstoneTable[GemstoneKind(o)];
    task->exec = row.exec;
    if (GemstoneKind(o) == 7 && SortQueueAvailable()) task->display = row.display;
    else task->sortedDisplay = row.display;
    task->destructor = row.destructor;
    row.setup(task);
}

Task* CreateGemstonePieceObject(Task* parent, const VxVector* position, int32_t id) {
    if (parent == nullptr || position == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, StandardExec, parent);
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->pos = *position;
    o->ang.x = (7 << 8) | (id & 0xFF);
    o->action = kGemOriginRiding;
    if (SortQueueAvailable()) t->display = PieceDisplay;
    else t->display3 = PieceDisplay;
    StandardSetup(t);
    return t;
}

// ---- Get sign

namespace {

// The player and the look live in the ObjectWork's character and next-action
// bytes, the frame count in its spare word and the size in scale X.
float& SignSize(ObjectWork* o) { return o->scale.x; }

void GetSignDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    VxAngle3 angles{0, static_cast<int32_t>(Spin(task) & 0xFFFF), 0};
    DrawPieceAt(o->pos, angles, SignSize(o), o->nextAction);
}

VxVector RandomTwinkleVelocity() {
    auto r = [] { return (static_cast<float>(crt::rand()) / 32767.0f) * 2.5f - 1.25f; };
    VxVector v{r(), r(), r()};
    v.y = -std::fabs(v.y) * 0.3f;
    return v;
}

}  // namespace

void StartGemstoneGetSign(int32_t player, int32_t look) {
    if (player != 0 && player != 1) return;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, GemstoneGetSign, "GemstoneGetSign");
    if (t == nullptr) return;
    t->objectWork->character = static_cast<uint8_t>(player);
    t->objectWork->nextAction = static_cast<uint8_t>(look < 0 || look > 2 ? 1 : look);
}

void GemstoneGetSign(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t p = o->character;
    ObjectWork* po = p < kPlayerSlotCount ? PlayerObjectWorks[p] : nullptr;
    if (po == nullptr) {
        FreeTask(task);
        return;
    }
    if (o->action == 0) {
        o->action = 1;
        SignSize(o) = 0.0f;
        o->spare = 0;
        task->sortedDisplay = GetSignDisplay;
        return;
    }
    VxVector centre = po->pos;
    float radius = 0.0f;
    if (po->collision && po->collision->shapes && po->collision->shapeCount > 0) {
        CollisionShapeCenter(po, &po->collision->shapes[0], &centre);
        radius = po->collision->shapes[0].a;
    }
    o->pos = {centre.x, centre.y + radius + 2.0f + 3.8f * SignSize(o), centre.z};
    ++o->spare;
    SignSize(o) += 0.1f;
    if (o->spare <= 120) {
        Spin(task) += 91;
        if (SignSize(o) > 1.2f) SignSize(o) = 1.2f;
        return;
    }
    Spin(task) += 5097;
    VxVector v = RandomTwinkleVelocity();
    SpawnTwinkle(&o->pos, &v, 1.2f);
    if (SignSize(o) > 4.0f) {
        for (int i = 0; i < 8; ++i) {
            v = RandomTwinkleVelocity();
            SpawnTwinkle(&o->pos, &v, 1.2f);
        }
        FreeTask(task);
    }
}
