// Water effects: see ef_water.h.
#include "src/object/ef_water.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/object/ef_particles.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

namespace {

#define TEX(n)   \
    VxTexName {  \
        n, 0, {} \
    }
VxTexName gSplashNames[kSplashTextureCount] = {TEX("pasha01"), TEX("pasha03"), TEX("water01"), TEX("water02"),
                                               TEX("water03"), TEX("water04"), TEX("water05"), TEX("water06"),
                                               TEX("water07"), TEX("water08")};
VxTexName gSplashParticleNames[8] = {TEX("splash_a01"), TEX("splash_a02"), TEX("splash_a03"), TEX("splash_a04"),
                                     TEX("splash_a05"), TEX("splash_a06"), TEX("splash_a07"), TEX("splash_a08")};
#undef TEX
VxTexlist gSplashParticleList = {gSplashParticleNames, 8};
// The water drops draw water01-water08 of the splash list.
VxTexlist gWaterDropList = {gSplashNames + 2, 8};

struct WaterEmitterDef {
    uint32_t blend;
    VxTexlist* texlist;
    EmitterMotion motion;
};
const WaterEmitterDef kWaterDefs[kWaterEmitterCount] = {
    {1, &gSplashParticleList, {8, 0.2f, 0.93f, -0.025f, -0.04f}},
    {1, &gSplashParticleList, {8, 0.5f, 0.998f, -0.03f, 0.01f}},
    {1, &gSplashParticleList, {8, 0.25f, 0.99f, -0.015f, 0.02f}},
    {2, &gWaterDropList, {8, 0.16f, 0.96f, -0.025f, -0.04f}},
};
ParticleEmitter gWaterEmitters[kWaterEmitterCount];
bool gWaterEmittersReady = false;

void PrepareWaterEmitters() {
    if (gWaterEmittersReady) return;
    for (int32_t i = 0; i < kWaterEmitterCount; ++i) {
        ParticleEmitter& e = gWaterEmitters[i];
        e = ParticleEmitter{};
        e.flags = kWaterDefs[i].blend;
        e.texlist = kWaterDefs[i].texlist;
        e.firstFrame = 0;
        SetEmitterMotion(&e, kWaterDefs[i].motion);
        e.update = ParticleUpdateBasic;
    }
    gWaterEmittersReady = true;
}

ParticleNode* SpawnWater(int32_t id, const VxVector* position, const VxVector* velocity, float size, float frame) {
    PrepareWaterEmitters();
    ParticleNode* p = SpawnParticle(&gWaterEmitters[id]);
    if (p == nullptr) return nullptr;
    if (position) p->position = *position;
    if (velocity) p->velocity = *velocity;
    p->size = size;
    p->angle = RandomDegreesAngle(-40.0f, 40.0f);
    p->rollSpeed = RandomDegreesAngle(-0.25f, 0.25f);
    p->frame = frame;
    return p;
}

// ---- The splash task ----

void OnSplashFreed(Task* task) {
    if (task->objectWork == nullptr) return;
    const int32_t player = task->objectWork->character;
    if (player < 2 && SplashTasks[player] == task) SplashTasks[player] = nullptr;
}

void SplashRingAt(const VxVector& centre, const VxVector& base, float radius, int32_t count) {
    SpawnSplashRing(&centre, &base, radius, 2.1f, count);
    PlaySoundEffectAt(&centre, 0x7000, 0, 0, 0);
}

// ---- Ripples and the crown ----

void OnWaterRippleFreed(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

WaterRippleRecord* RippleOf(Task* task) { return reinterpret_cast<WaterRippleRecord*>(task->userWork); }

}  // namespace

VxTexlist SplashTexlist = {gSplashNames, kSplashTextureCount};
uint32_t SplashColour = 0xff8080a0u;
Task* SplashTasks[2] = {};
uint8_t StageHasWaterSurface = 0;
VxObject* WaterRippleModel = nullptr;
VxObject* WaterCrownModel = nullptr;
const VxShapeMotion* WaterCrownShape = nullptr;
namespace {
VxTexName gRippleNames[1] = {VxTexName{"watercolumn01", 0, {}}};
bool gWaterObjectsLoaded = false;
void ResetRippleNames() { gRippleNames[0] = VxTexName{"watercolumn01", 0, {}}; }
}  // namespace
VxTexlist WaterRippleTexlist = {gRippleNames, 1};

void AssignWaterRippleTexture(const VxTexlist* loaded) { AssignTexturesByName(&WaterRippleTexlist, loaded); }

int32_t LoadWaterObjectTextures() {
    if (gWaterObjectsLoaded) ReleaseWaterObjectTextures();
    ResetRippleNames();
    // The list keeps its one entry: the load fills no more than that.
    WaterRippleTexlist = {gRippleNames, 1};
    if (LoadTexlistFile(kWaterObjectTexturePack, &WaterRippleTexlist) != 1) {
        ResetRippleNames();
        static bool said = false;
        SayOnce(said, "the water object textures (objtex_water) are missing\n");
        return 0;
    }
    gWaterObjectsLoaded = true;
    return 1;
}

void ReleaseWaterObjectTextures() {
    if (gWaterObjectsLoaded) vxReleaseTexlist(&WaterRippleTexlist);
    gWaterObjectsLoaded = false;
    ResetRippleNames();
}

const char* SplashPackForStage(int32_t stage) {
    if (stage == 18) return "BSPLASHDL";
    if (stage == 34 || stage == 37 || stage == 38 || stage == 65) return "BSPLASHLB1";
    return "BSPLASH";
}

int32_t LoadSplashTextures() {
    // The list keeps its own count: the load fills at most its 10 entries.
    SplashTexlist.textures = gSplashNames;
    SplashTexlist.count = kSplashTextureCount;
    return LoadTexlistFile(SplashPackForStage(CurrentStage), &SplashTexlist);
}

uint32_t SplashColourForStage(int32_t stage) {
    if (stage == 3) return 0xff182928u;
    if (stage == 7) return 0xff404458u;
    return 0xff8080a0u;
}

ParticleEmitter* WaterEmitter(int32_t id) {
    if (id < 0 || id >= kWaterEmitterCount) return nullptr;
    PrepareWaterEmitters();
    return &gWaterEmitters[id];
}

ParticleNode* SpawnSplash(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnWater(kEmitSplash, pos, vel, size, 0.0f);
}
ParticleNode* SpawnSplashTinted(const VxVector* pos, const VxVector* vel, float size) {
    ParticleNode* p = SpawnWater(kEmitSplashSlow, pos, vel, size, crt::Rand01() * 2.0f);
    if (p) p->color = 0xffa090ffu;
    return p;
}
ParticleNode* SpawnStageSplash(const VxVector* pos, const VxVector* vel, float size) {
    ParticleNode* p = SpawnWater(kEmitSplashStage, pos, vel, size, 0.0f);
    if (p) p->color = SplashColour;
    return p;
}
ParticleNode* SpawnWaterDrop(const VxVector* pos, const VxVector* vel, float size) {
    return SpawnWater(kEmitWaterDrop, pos, vel, size, 0.0f);
}

void SpawnSplashRing(const VxVector* centre, const VxVector* base, float radius, float size, int32_t count) {
    if (centre == nullptr || count <= 0) return;
    const int32_t step = 65536 / count;
    int32_t baseAngle = 0;
    const float lz = 0.07f * size, ly = 0.03f * size;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t angle = baseAngle + crt::FloatToInt(crt::Rand01() * static_cast<float>(step) / 2.0f);
        baseAngle = angle + step;
        // A turn about Y by `angle` takes (0, 0, d) to (d sin a, 0, d cos a).
        const float a = static_cast<float>(angle & 0xFFFF) * kAngleToRadiansF;
        const float s = std::sin(a), c = std::cos(a);
        const VxVector at{centre->x + radius * s, centre->y, centre->z + radius * c};
        VxVector vel{lz * s, ly, lz * c};
        if (base != nullptr) vel = {vel.x + base->x, vel.y + base->y, vel.z + base->z};
        SpawnStageSplash(&at, &vel, size);
    }
}

Task* StartSplash(int32_t player) {
    if (player < 0 || player >= 2 || SplashTasks[player] != nullptr) return nullptr;
    SplashColour = SplashColourForStage(CurrentStage);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &SplashExec, "SplashExec");
    if (task == nullptr) return nullptr;
    task->objectWork->character = static_cast<uint8_t>(player);
    task->destructor = &OnSplashFreed;
    SplashTasks[player] = task;
    return task;
}

void SplashExec(Task* task) {
    ObjectWork* w = task->objectWork;
    const int32_t player = w->character;
    ObjectWork* object = PlayerObjectWorks[player];
    if (object == nullptr) {
        FreeTask(task);
        return;
    }
    const PlayerWork* pw = PlayerWorks[player];
    PlayerVelocityWork* vw = PlayerVelocityWorks[player];
    const VxVector v = vw != nullptr ? PlayerVelocityOf(vw)->velocity : VxVector{};
    const float f = pw != nullptr ? pw->motion.frame : 0.0f;
    const float f0 = w->scale.x;
    const float vy0 = w->scale.y;
    uint16_t& counter = w->spare;
    const bool grounded = (object->flags & 1u) != 0;
    const bool active = pw != nullptr && (pw->probes[0].aboveAttributes & 0x2002u) != 0 &&
                        pw->probes[0].aboveHeight - object->pos.y < kSplashDepth;
    if (active) {
        const VxVector centre{object->pos.x, pw->probes[0].aboveHeight, object->pos.z};
        const bool wrapped = f >= 0.0f && f < f0;
        if (grounded && (w->flags & 1u) == 0 && counter > 12) {
            const float up = vy0 * 0.15f < 0.25f ? vy0 * 0.15f : 0.25f;
            SplashRingAt(centre, {v.x * 0.3f, up, v.z * 0.3f}, 0.3f * vy0 + 1.4f, 12);
            counter = 0;
        }
        const uint8_t action = object->action;
        const bool running = action == 1 || action == 14 || action == 25 || action == 32;
        if (grounded && running && pw->localSpeed.x >= 0.1f && (wrapped || (f0 < 15.0f && f >= 15.0f)) && counter > 4) {
            SplashRingAt(centre, {v.x * 0.3f, (crt::Rand01() + 9.0f) * 0.002f + 0.15f, v.z * 0.3f}, 1.4f, 5);
            counter = 0;
        }
        if (grounded && (action == 12 || action == 27) && wrapped && counter > 4) {
            SplashRingAt(centre, {v.x * 0.3f, 0.1f, v.z * 0.3f}, 1.4f, 6);
            counter = 0;
        }
    }
    w->flags = object->flags;
    counter = static_cast<uint16_t>(counter + 1);
    w->scale.y = std::fabs(v.y);
    w->scale.x = f;
}

Task* CreateWaterRipple(const VxVector* position, const VxVector* growth, float startScale) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, &WaterRippleStep, "ObjectWaterripple");
    if (task == nullptr) return nullptr;
    ObjectWork* w = task->objectWork;
    if (position) w->pos = *position;
    w->action = 0;
    w->scale.x = startScale;
    w->scale.y = 5.0f;
    WaterRippleRecord* r = RippleOf(task);
    r->growth = growth != nullptr ? growth->x : 0.025f;
    r->endScale = growth != nullptr ? growth->z : 1.0f;
    r->fade = 0.5f;
    task->display = &DrawWaterRipple;
    task->destructor = &OnWaterRippleFreed;
    // The data module's ripple model, kept with the task (second spare word).
    if (WaterRippleModel == nullptr)
        task->spare[1] = reinterpret_cast<uintptr_t>(FindCommonModelNode(CommonModel::WaterRipple));
    return task;
}

void WaterRippleStep(Task* task) {
    ObjectWork* w = task->objectWork;
    WaterRippleRecord* r = RippleOf(task);
    switch (w->action) {
        case 0:
            w->scale.x += r->growth;
            if (r->endScale < w->scale.x) {
                w->action = 1;
                r->fade = 0.5f;
            }
            break;
        case 1:
            w->scale.x += r->growth;
            r->fade -= 0.02f;
            if (r->fade <= 0.0f) w->action = 2;
            break;
        default: FreeTask(task); break;
    }
}

void DrawWaterRipple(Task* task) {
    VxObject* model = WaterRippleModel != nullptr ? WaterRippleModel : reinterpret_cast<VxObject*>(task->spare[1]);
    if (model == nullptr) return;
    const ObjectWork* w = task->objectWork;
    const WaterRippleRecord* r = RippleOf(task);
    const float k = CurrentStage == 25 ? 0.4f : CurrentStage == 26 ? 0.3f : 1.0f;
    vxSetTexlist(&WaterRippleTexlist);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), w->pos.x, w->pos.y, w->pos.z);
    // The override's values are offsets: added to the model's colours.
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    SetMaterialColorOffset(r->fade - 1.0f, k, k, k);
    vxScale(vxCurrentMatrix(), w->scale.x, 1.0f, w->scale.x);
    vxDrawChunkObject(model);
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = flags;
    vxPopMatrix();
}

namespace {

WaterCrownRecord* CrownOf(Task* task) { return reinterpret_cast<WaterCrownRecord*>(task->userWork); }

// Morphed vertices are drawn on the CPU path: the transformed copy of the
// model may not be kept.
int DrawCrownPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

// The crown's texture 0 is entry counter / 4 of the splash list: a view of
// the list from that entry on.
VxTexlist gCrownTexlist = {};

}  // namespace

void DrawWaterSplash(Task* task) {
    const WaterCrownRecord* r = CrownOf(task);
    VxObject* model = WaterCrownModel != nullptr ? WaterCrownModel : r != nullptr ? r->model : nullptr;
    if (model == nullptr) return;
    const VxShapeMotion* shape = WaterCrownShape != nullptr ? WaterCrownShape : r != nullptr ? r->shape : nullptr;
    const ObjectWork* w = task->objectWork;
    const float height = r != nullptr ? r->height : 0.0f;
    const uint32_t first = w->spare / 4u;
    if (first >= SplashTexlist.count) return;
    gCrownTexlist = {SplashTexlist.textures + first, SplashTexlist.count - first};
    vxSetTexlist(&gCrownTexlist);
    if (!vxPushMatrix()) return;
    // The override's values are offsets of the add mode: the alpha lowered,
    // the colours as the model has them.
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    SetMaterialColorOffset(w->spare > 3 ? w->scale.y - 1.0f : -0.3f, 0.0f, 0.0f, 0.0f);
    vxTranslate(vxCurrentMatrix(), w->pos.x, w->pos.y, w->pos.z);
    vxRotateZ(vxCurrentMatrix(), w->ang.z);
    vxRotateX(vxCurrentMatrix(), w->ang.x);
    vxRotateY(vxCurrentMatrix(), w->ang.y);
    vxScale(vxCurrentMatrix(), w->scale.x, height, w->scale.x);
    vxDrawShapeMotion(nullptr, shape, model, w->scale.z, &DrawCrownPart, 0);
    vxScale(vxCurrentMatrix(), 1.3f, 0.3f, 1.3f);
    vxDrawShapeMotion(nullptr, shape, model, w->scale.z, &DrawCrownPart, 0);
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = flags;
    vxPopMatrix();
}

void WaterSplashCrownExec(Task* task) {
    ObjectWork* w = task->objectWork;
    w->scale.z += 0.14f;
    if (w->scale.z >= 10.0f) {  // the crown motion's 11 frames
        w->scale.z = 10.0f;
        FreeTask(task);
        return;
    }
    if (w->scale.z >= 1.0f) {
        w->spare = static_cast<uint16_t>(w->spare + 1);
        if (w->spare >= 8) w->spare = 4;
    }
    if (w->scale.z > 6.0f) w->scale.y = w->scale.y * w->scale.y * 0.9f;
    else if (w->scale.z > 4.0f) w->scale.y -= 0.04f;
    if (w->scale.y <= 0.01f) FreeTask(task);
}

Task* CreateWaterSplash(const VxVector* position, const VxAngle3* angles, float a, float b) {
    if (position == nullptr) return nullptr;
    Task* crown = nullptr;
    if (a > 0.0f) {
        crown = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, &WaterSplashCrownExec, "Exec");
        if (crown != nullptr) {
            ObjectWork* w = crown->objectWork;
            w->pos = *position;
            if (angles) w->ang = *angles;
            w->scale = {a, 1.0f, 0.0f};
            WaterCrownRecord* r = CrownOf(crown);
            r->height = b * 0.8f;
            // The data module's crown, kept with the task.
            if (WaterCrownModel == nullptr) {
                r->model = FindCommonModelNode(CommonModel::WaterCrown);
                r->shape = static_cast<const VxShapeMotion*>(
                    FindCommonObjectData(CommonObjectData::WaterCrownShape, sizeof(VxShapeMotion)));
            }
            crown->display3 = &DrawWaterSplash;
        }
    }
    if (b > 0.0f) {
        const int32_t n = crt::FloatToInt(a * 16.0f);
        const float speed = std::sqrt(b) * 1.7f;
        float base = crt::Rand01() * 65536.0f;
        const float step = n > 0 ? 65536.0f / static_cast<float>(n) : 65536.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float yaw = ((0.5f - crt::Rand01()) * step + base) * kAngleToRadiansF;
            const float pitch = (crt::Rand01() * 3072.0f + 10240.0f) * kAngleToRadiansF;
            // (0, speed, 0) turned about X by the pitch, then about Y by the yaw.
            const float y = speed * std::cos(pitch), zz = speed * std::sin(pitch);
            const VxVector vel{zz * std::sin(yaw), y, zz * std::cos(yaw)};
            SpawnWaterDrop(position, &vel, 0.9f + crt::Rand01() * 0.3f);
            base += step;
        }
        if (StageHasWaterSurface != 0) {
            const VxVector g1{crt::Rand01() * 0.02f + 0.03f * b + 0.03f, 0.0f, 3.0f};
            CreateWaterRipple(position, &g1, a * 1.1f);
            const VxVector g2{crt::Rand01() * 0.03f + 0.035f * b + 0.03f, 0.0f, 3.0f};
            CreateWaterRipple(position, &g2, a * 1.2f);
            const VxVector g3{crt::Rand01() * 0.02f + 0.04f * b + 0.03f, 0.0f, 3.0f};
            CreateWaterRipple(position, &g3, a * 1.3f);
        }
    }
    return crown;
}

void StartWaterRipple(const VxVector* position, const VxVector* growth, float startScale) {
    CreateWaterRipple(position, growth, startScale);
}
void StartWaterSurfaceEffect(const VxVector* position, const VxAngle3* angles, float size, float strength) {
    CreateWaterSplash(position, angles, size, strength);
}
static_assert(sizeof(WaterCrownRecord) <= sizeof(TaskUserWork), "the crown record fits the user work");
