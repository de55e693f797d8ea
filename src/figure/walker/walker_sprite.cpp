// The walkers' sprite effects, trails and aiming line: see walker_sprite.h.
#include "src/figure/walker/walker_sprite.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/commoneffect/powder.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/vx_line3d.h"

namespace {

constexpr const char* kWalkerSpriteSource = "..\\..\\src\\figure\\gwalker\\walker_sprite";
constexpr float kHalfQuad = 16.0f;

// The record in the user-work slot, zero-filled; false (task freed) on failure.
template <class T>
T* AttachRecord(Task* task, int32_t line) {
    T* record = static_cast<T*>(CallocTagged(1, sizeof(T), kWalkerSpriteSource, line));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    return record;
}

struct SpriteVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ColourVertex {
    float x, y, z;
    uint32_t color;
};

uint8_t g_savedFog = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void WalkerAimAngles(const VxVector* v, int32_t* angleX, int32_t* angleY) {
    *angleX = 0;
    *angleY = 0;
    const float length = VecLength(*v);
    if (!(length > 0.0f)) return;
    float s = -v->y / length;
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    *angleX = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
    if (std::fabs(v->z) < 0.00001f) *angleY = v->x >= 0.0f ? 0x4000 : -0x4000;
    else *angleY = crt::FloatToInt(std::atan2(v->x, v->z) * kRadiansToAngleF);
}

WalkerFxWork* WalkerFxOf(Task* task) {
    return task != nullptr ? reinterpret_cast<WalkerFxWork*>(task->userWork) : nullptr;
}

VxTexlist* WalkerEffectTexlist(int32_t player) {
    WalkerWork* walker = WalkerOfPlayer(player);
    return walker != nullptr ? walker->commonTexlist : nullptr;
}

bool BindWalkerTexture(VxTexlist* list, int32_t index) {
    if (list == nullptr || index < 0 || static_cast<uint32_t>(index) >= list->count) return false;
    vxSetTexlist(list);
    vxSetTextureNum(index);
    return true;
}

void DrawWalkerSprite(const VxVector* position, float size, int32_t roll, uint32_t colour, bool textured) {
    // The point in view space; the corners are laid out there, which faces the
    // quad to the viewer exactly as turning it by the camera's angles would.
    VxVector centre{};
    vxMatrixTransform(nullptr, &centre, position, 0);
    if (centre.z > 0.0f) return;  // behind the camera
    const float h = kHalfQuad * size;
    const float sx[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const float sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float c = std::cos(static_cast<float>(roll & 0xFFFF) / kRadiansToAngleF);
    const float s = std::sin(static_cast<float>(roll & 0xFFFF) / kRadiansToAngleF);
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    vxLoadPosMatrix(&identity, 0);
    SpriteVertex tv[4];
    ColourVertex cv[4];
    for (int i = 0; i < 4; ++i) {
        const float x = sx[i] * h, y = sy[i] * h;
        const float rx = x * c - y * s, ry = x * s + y * c;
        tv[i] = {centre.x + rx, centre.y + ry, centre.z, colour, us[i], vs[i]};
        cv[i] = {centre.x + rx, centre.y + ry, centre.z, colour};
    }
    if (textured) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
        vxWritePrimitive(kVxPrimStrip, tv, 4, static_cast<int32_t>(sizeof tv[0]));
    } else {
        vxPrepareColoredDraw();
        vxSetColoredVertexFormat();
        vxWritePrimitive(kVxPrimStrip, cv, 4, static_cast<int32_t>(sizeof cv[0]));
    }
}

namespace {
bool IsRingHead(const Task* task) {
    if (task->parent != nullptr) return task->parent->child == task;
    for (Task* head : TaskLevelHeads)
        if (head == task) return true;
    return false;
}
bool SameDisplay(const Task* other, TaskCallback display) {
    if (other == nullptr) return false;
    if (other->display3 == display) return true;
    // The two puff entries count as one.
    return false;
}
}  // namespace

bool WalkerSpriteRunFirst(const Task* task, TaskCallback display) {
    return IsRingHead(task) || !SameDisplay(task->prev, display);
}

bool WalkerSpriteRunLast(const Task* task, TaskCallback display) {
    const Task* next = task->next;
    if (next == nullptr || IsRingHead(next)) return true;
    return !SameDisplay(next, display);
}

void BeginWalkerSpriteRun() {
    g_savedFog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x84000000u;
    vxSetBlendFactors(4, 1, 1);
}

void EndWalkerSpriteRun() {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxSetBlendFactors(4, 5, 1);
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = g_savedFog;
        vxApplyFog();
    }
}

// ---------------------------------------------------------------------------
// Tasks

Task* NewWalkerTrailTask() {
    Task* task = CreateTask(3, WalkerTrailExec, "exec");
    if (task == nullptr) return nullptr;
    if (AttachRecord<WalkerFxWork>(task, 120) == nullptr) return nullptr;
    return task;
}

Task* NewWalkerSpriteTask(TaskCallback exec) {
    Task* task = CreateTask(5, exec, "exec");
    if (task == nullptr) return nullptr;
    if (AttachRecord<WalkerFxWork>(task, 140) == nullptr) return nullptr;
    return task;
}

// ---------------------------------------------------------------------------
// Puffs

Task* SpawnWalkerPuff(int32_t player, int32_t kind, float size, const VxVector* point, const VxVector* velocity) {
    Task* task = NewWalkerSpriteTask(WalkerPuffExec);
    if (task == nullptr) return nullptr;
    WalkerFxWork* fx = WalkerFxOf(task);
    fx->kind = static_cast<uint8_t>(kind);
    fx->player = static_cast<int8_t>(player);
    fx->velocity = *velocity;
    fx->position = *point;
    fx->size = size;
    task->display3 = DisplayWalkerPuff;
    return task;
}

void WalkerPuffExec(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr || StageEnded != 0) {
        task->display3 = nullptr;
        FreeTask(task);
        return;
    }
    fx->position = VecAdd(fx->position, fx->velocity);
    ++fx->frame;
    if (fx->frame < kWalkerPuffFrames) {
        fx->velocity = VecScale(fx->velocity, 0.95f);
        return;
    }
    task->display3 = nullptr;
    FreeTask(task);
}

void DisplayWalkerPuff(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr) return;
    const bool first = WalkerSpriteRunFirst(task, DisplayWalkerPuff);
    if (first) BeginWalkerSpriteRun();
    const bool textured = BindWalkerTexture(WalkerEffectTexlist(fx->player), fx->kind + fx->frame / 4);
    DrawWalkerSprite(&fx->position, fx->size, 0, 0xFFFFFFFFu, textured);
    if (WalkerSpriteRunLast(task, DisplayWalkerPuff)) EndWalkerSpriteRun();
}

void SpawnWalkerShellFire(int32_t player, const VxVector* direction, const VxVector* muzzle) {
    const float length = VecLength(*direction);
    const VxVector d = length > 0.0f ? VecScale(*direction, 1.0f / length) : VxVector{0.0f, 0.0f, 0.0f};
    const VxVector smokeAt = VecAdd(*muzzle, VecScale(d, -15.0f));
    const VxVector smokeVelocity = VecScale(d, -0.7f);
    SpawnWalkerPuff(player, kWalkTexSmokePuff, 0.3f, &smokeAt, &smokeVelocity);
    const VxVector still{0.0f, 0.0f, 0.0f};
    CreatePowder(&smokeAt, 8, &still, player);
    const VxVector fireVelocity = VecScale(*direction, 0.2f);
    SpawnWalkerPuff(player, kWalkTexFirePuff, 0.2f, muzzle, &fireVelocity);
}

void SpawnWalkerCannonFire(int32_t player, const VxVector* direction, const VxVector* muzzle) {
    const VxVector smokeVelocity = VecScale(*direction, 0.2f);
    SpawnWalkerPuff(player, kWalkTexSmokePuff, 0.2f, muzzle, &smokeVelocity);
    const VxVector still{0.0f, 0.0f, 0.0f};
    CreatePowder(muzzle, 8, &still, player);
    const VxVector& g = Gravity.direction;
    const VxVector up = VecAdd(VecScale(*direction, 0.05f), VecScale(g, -0.08f));
    const VxVector down = VecAdd(VecScale(*direction, 0.05f), VecScale(g, 0.08f));
    SpawnWalkerPuff(player, kWalkTexFirePuff, 0.3f, muzzle, &up);
    SpawnWalkerPuff(player, kWalkTexFirePuff, 0.3f, muzzle, &down);
}

void SpawnWalkerLaunchPuff(int32_t player, const VxVector* velocity, const VxVector* point) {
    const VxVector v = VecAdd(*velocity, VecScale(Gravity.direction, -0.08f));
    SpawnWalkerPuff(player, kWalkTexSmallPuff, 0.15f, point, &v);
}

void SpawnWalkerHoverExhaust(int32_t player, const GroundProbe* probe, const VxVector* position) {
    if (probe == nullptr || position == nullptr) return;
    const float height = position->y - probe->floorHeight;
    if (!(height <= 40.0f)) return;
    const int count = height <= 30.0f ? 2 : 1;
    const float size = count == 2 ? 0.3f : 0.2f;
    const VxVector floorPoint{position->x, probe->floorHeight, position->z};
    for (int i = 0; i < count; ++i) {
        const int32_t y = crt::FloatToInt(crt::Rand01() * 65536.0f);
        // (1, 0, 0) turned by the random Y angle, then by the floor's X and Z angles.
        VxMatrix m;
        vxIdentityMatrix(&m);
        if (probe->floorAngleZ & 0xFFFF) vxRotateZ(&m, probe->floorAngleZ);
        if (probe->floorAngleX & 0xFFFF) vxRotateX(&m, probe->floorAngleX);
        if (y & 0xFFFF) vxRotateY(&m, y);
        const VxVector unit{1.0f, 0.0f, 0.0f};
        VxVector d{};
        vxMatrixTransform(&m, &d, &unit, 1);
        const VxVector at = VecAdd(floorPoint, VecScale(d, 6.0f));
        SpawnWalkerPuff(player, kWalkTexSmallPuff, size, &at, &d);
    }
}

void SpawnWalkerJetStopPuffs(int32_t player, const VxVector* vector, const VxVector* point) {
    for (int i = 0; i < 2; ++i) {
        const VxVector v = VecScale(*vector, 0.35f + 0.15f * crt::Rand01());
        SpawnWalkerPuff(player, kWalkTexSmallPuff, 0.2f, point, &v);
    }
}

// ---------------------------------------------------------------------------
// Jet puffs (state in the ObjectWork: kind, player in the character byte,
// texture offset in the next-action byte, frame word, velocity in the angle
// fields, position, alpha / fade / size in the scale vector)

namespace {
VxVector& JetVelocity(ObjectWork* o) { return *reinterpret_cast<VxVector*>(&o->ang); }
}  // namespace

void SpawnWalkerJet(int32_t player, int32_t kind, const VxVector* velocity, float size, const VxVector* position) {
    Task* owner = ValidPlayerSlot(player) ? PlayerTasks[player] : nullptr;
    Task* task = nullptr;
    if (owner != nullptr) {
        task = CreateChildTask(kTaskWorkObject, WalkerJetExecutor, owner);
    } else {
        task = CreateTaskWithWorks(kTaskWorkObject, 3, WalkerJetExecutor, "WalkerJetExecutor");
    }
    if (task == nullptr) return;
    SetupWalkerJet(task, player, kind, velocity, size, position);
}

void SetupWalkerJet(Task* task, int32_t player, int32_t kind, const VxVector* velocity, float size,
                    const VxVector* position) {
    ObjectWork* o = task->objectWork;
    o->kind = static_cast<uint8_t>(kind);
    o->character = static_cast<uint8_t>(static_cast<int8_t>(player));
    o->nextAction = static_cast<uint8_t>(crt::FloatToInt(crt::Rand01() * 4.0f) & 3);
    o->spare = 0;
    JetVelocity(o) = *velocity;
    o->pos = *position;
    float fade = 0.1f, sz = 0.15f + 0.04f * crt::Rand01();
    switch (kind) {
        case 0:
            fade = 0.17f;
            sz = 0.12f + 0.03f * crt::Rand01();
            break;
        case 1:
            fade = 0.12f;
            sz = 0.27f + 0.05f * crt::Rand01();
            break;
        case 3:
            fade = 0.25f;
            sz = (0.12f + 0.03f * crt::Rand01()) * size;
            break;
        default: break;
    }
    o->scale = {1.0f, fade, sz};
    task->display3 = DisplayWalkerJet;
}

void WalkerJetExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        FreeTask(task);
        return;
    }
    if (task->parent == nullptr && CheckRangeOutDefault(task)) return;
    if (StageEnded != 0) {
        FreeTask(task);
        return;
    }
    const int32_t player = static_cast<int8_t>(o->character);
    const bool frozen = player >= 0 && player < 8 && ((ParticleFreeze >> player) & 1) != 0;
    if (o->scale.x >= 0.05f && !frozen) {
        o->scale.x -= o->scale.y;
        if (o->scale.x < 0.0f) o->scale.x = 0.0f;
        o->pos = VecAdd(o->pos, JetVelocity(o));
        ++o->spare;
    }
    if (o->scale.x < 0.05f) FreeTask(task);
}

void DisplayWalkerJet(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool first = WalkerSpriteRunFirst(task, DisplayWalkerJet);
    if (first) BeginWalkerSpriteRun();
    const int32_t player = static_cast<int8_t>(o->character);
    const uint32_t a = static_cast<uint32_t>(crt::FloatToInt(o->scale.x * 255.0f)) & 0xFF;
    const uint32_t colour = a << 24 | a << 16 | a << 8 | a;
    const bool textured = BindWalkerTexture(WalkerEffectTexlist(player), kWalkTexJetPuff + (o->nextAction & 3));
    DrawWalkerSprite(&o->pos, o->scale.z, 0, colour, textured);
    if (WalkerSpriteRunLast(task, DisplayWalkerJet)) EndWalkerSpriteRun();
}

// ---------------------------------------------------------------------------
// Explosion

void SpawnWalkerExplosion(int32_t player, const VxVector* point) {
    Task* task = NewWalkerSpriteTask(WalkerExplosionExec);
    if (task == nullptr) return;
    WalkerFxWork* fx = WalkerFxOf(task);
    fx->kind = kWalkTexExplosion;
    fx->player = static_cast<int8_t>(player);
    fx->position = *point;
    fx->size = 0.25f;
    fx->roll = crt::FloatToInt(crt::Rand01() * 65536.0f);
    task->display3 = DisplayWalkerExplosion;
}

void WalkerExplosionExec(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr || StageEnded != 0) {
        FreeTask(task);
        return;
    }
    ++fx->frame;
    if (fx->frame > kWalkerExplosionLastFrame) FreeTask(task);
}

void DisplayWalkerExplosion(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr) return;
    const bool first = WalkerSpriteRunFirst(task, DisplayWalkerExplosion);
    if (first) BeginWalkerSpriteRun();
    const bool textured = BindWalkerTexture(WalkerEffectTexlist(fx->player), kWalkTexExplosion + fx->frame);
    DrawWalkerSprite(&fx->position, fx->size, fx->roll, 0xFFFFFFFFu, textured);
    if (WalkerSpriteRunLast(task, DisplayWalkerExplosion)) EndWalkerSpriteRun();
}

// ---------------------------------------------------------------------------
// Trail segments

uint32_t WalkerTrailColour(int32_t look, int32_t entry) {
    if (entry < 0) entry = 0;
    if (entry > 15) entry = 15;
    const uint32_t rgb = look != 0 ? 0xEFFFFFu : 0xCF9F76u;
    // Alpha 0xFF - 16 i down to 0x1F at entry 14; the last entry is clear.
    const uint32_t alpha = entry == 15 ? 0u : static_cast<uint32_t>(0xFF - 16 * entry);
    return alpha << 24 | rgb;
}

void SpawnWalkerTrail(int32_t player, const VxVector* from, const VxVector* to) {
    Task* task = NewWalkerTrailTask();
    if (task == nullptr) return;
    WalkerFxWork* fx = WalkerFxOf(task);
    const PlayerWork* work = ValidPlayerSlot(player) ? PlayerWorks[player] : nullptr;
    fx->kind = (work != nullptr && (work->upgrades & kWalkerUpgradedLook) != 0) ? 1 : 0;
    fx->player = static_cast<int8_t>(player);
    fx->position = *from;
    const VxVector d{to->x - from->x, to->y - from->y, to->z - from->z};
    WalkerAimAngles(&d, &fx->angles[0], &fx->angles[1]);
    fx->angles[2] = 0;
    fx->size = VecLength(d);
    task->display3 = DisplayWalkerTrail;
}

void WalkerTrailExec(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr) {
        FreeTask(task);
        return;
    }
    if (fx->frame > kWalkerTrailLastFrame) {
        FreeTask(task);
        return;
    }
    ++fx->frame;
}

void DisplayWalkerTrail(Task* task) {
    WalkerFxWork* fx = WalkerFxOf(task);
    if (fx == nullptr || !vxPushMatrix()) return;
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, fx->position.x, fx->position.y, fx->position.z);
    if (fx->angles[1] & 0xFFFF) vxRotateY(m, fx->angles[1]);
    if (fx->angles[0] & 0xFFFF) vxRotateX(m, fx->angles[0]);
    vxScale(m, 1.0f, 1.0f, fx->size);
    // The prism's three edges, the strip closing back to the first.
    static const float kEdges[4][2] = {{0.0f, 0.5f}, {0.43f, -0.25f}, {-0.43f, -0.25f}, {0.0f, 0.5f}};
    const uint32_t far = WalkerTrailColour(fx->kind, fx->frame);
    const uint32_t near = WalkerTrailColour(fx->kind, fx->frame + 1);
    VxColoredVertex3D v[8];
    for (int i = 0; i < 4; ++i) {
        v[2 * i] = {kEdges[i][0], kEdges[i][1], 1.0f, far};
        v[2 * i + 1] = {kEdges[i][0], kEdges[i][1], 0.0f, near};
    }
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 5, 1);
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(v, 8);
    vxPopMatrix();
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

// ---------------------------------------------------------------------------
// Aiming line

uint32_t WalkerSightColour(int32_t lockTimer) {
    if (lockTimer >= 121) return 0xFF401010u;
    if (lockTimer >= 61) return 0xFF180818u;
    if (lockTimer >= 31) return 0xFF080418u;
    if (lockTimer >= 16) return 0xFF040414u;
    return 0xFF020210u;
}

void SpawnWalkerLaserSight(Task* walkerTask, const VxVector* from, const VxVector* to) {
    if (walkerTask == nullptr) return;
    Task* task = CreateChildTask(0, WalkerLaserSightExec, walkerTask);
    if (task == nullptr) return;
    WalkerSightWork* sight = AttachRecord<WalkerSightWork>(task, 400);
    if (sight == nullptr) return;
    const WalkerWork* walker = WalkerOf(walkerTask);
    sight->framesLeft = kWalkerSightFrames;
    sight->from = *from;
    sight->to = *to;
    sight->colour = WalkerSightColour(walker != nullptr ? walker->lockTimer : 0);
    sight->colourCopy = sight->colour;
    task->display3 = DisplayWalkerLaserSight;
}

namespace {
uint32_t Dim(uint32_t colour) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t byte = (colour >> shift) & 0xFF;
        out |= static_cast<uint32_t>(crt::FloatToInt(static_cast<float>(byte) * 0.9f)) << shift;
    }
    return out;
}
}  // namespace

void WalkerLaserSightExec(Task* task) {
    auto* sight = reinterpret_cast<WalkerSightWork*>(task->userWork);
    if (sight == nullptr) {
        FreeTask(task);
        return;
    }
    if (StageEnded != 0 || StageLogicFrames < 2) return;
    --sight->framesLeft;
    sight->colour = Dim(sight->colour);
    sight->colourCopy = Dim(sight->colourCopy);
    if (sight->framesLeft <= 0) FreeTask(task);
}

void DisplayWalkerLaserSight(Task* task) {
    const auto* sight = reinterpret_cast<const WalkerSightWork*>(task->userWork);
    if (sight == nullptr) return;
    const float points[6] = {sight->from.x, sight->from.y, sight->from.z, sight->to.x, sight->to.y, sight->to.z};
    DrawLine3D(points, &sight->colour, 2);
}
