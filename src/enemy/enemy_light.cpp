// Enemy lights and jets: see enemy_light.h.
#include "src/enemy/enemy_light.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"

namespace {

VxTexName g_lightNames[1] = {{"st_c20", 0, {}}};
VxTexlist g_lightTexlist = {g_lightNames, 1};
VxTexName g_jetNames[1] = {{"jet1", 0, {}}};
VxTexlist g_jetTexlist = {g_jetNames, 1};

struct LightType {
    float fade, size, halfSize;
};
// Types 1 to 4, then every other type.
constexpr LightType kLightTypes[5] = {
    {0.05f, 0.26f, 2.08f}, {0.3f, 0.26f, 2.08f}, {0.05f, 0.12f, 0.96f}, {0.05f, 0.4f, 3.2f}, {0.1f, 0.3f, 2.4f},
};
const LightType& LightOf(int32_t type) { return kLightTypes[type >= 1 && type <= 4 ? type - 1 : 4]; }

// The sprite a lone light draws: 16 x 16 units about its centre, so that its
// size (an eighth of the batch half-size) gives the same quad as the batch.
const VxSpriteFrame kLightFrame = {16, 16, 8, 8, 0, 0, 255, 255, 0, 0};

// Source and destination blend codes of the current material (4, 1: source
// alpha onto the destination; 4, 5: the normal alpha blend).
void BlendPair(uint32_t src, uint32_t dst) {
    VxRenderState* rs = vxRenderState;
    if (rs == nullptr) return;
    rs->materialB = (rs->materialB & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

// Additive blending with the fog off, and back.
uint8_t g_lightSavedFog = 1;
void BeginGlow(VxTexlist* list) {
    BlendPair(4, 1);
    vxSetTexlist(list);
    vxSetTextureNum(0);
    g_lightSavedFog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
}
void EndGlow() {
    BlendPair(4, 5);
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = g_lightSavedFog;
        vxApplyFog();
    }
}

struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Two triangles facing the camera: the centre taken to view space, the
// corners laid out in the view plane, (-1, 1) uv (0, 0), (-1, -1) uv (0, 1),
// (1, 1) uv (1, 0), (1, -1) uv (1, 1).
void AddQuad(QuadVertex* out, const VxVector& position, float half, uint32_t colour) {
    VxVector c{};
    vxMatrixTransform(nullptr, &c, &position, 0);
    const QuadVertex a = {c.x - half, c.y + half, c.z, colour, 0.0f, 0.0f};
    const QuadVertex b = {c.x - half, c.y - half, c.z, colour, 0.0f, 1.0f};
    const QuadVertex d = {c.x + half, c.y + half, c.z, colour, 1.0f, 0.0f};
    const QuadVertex e = {c.x + half, c.y - half, c.z, colour, 1.0f, 1.0f};
    out[0] = a;
    out[1] = b;
    out[2] = d;
    out[3] = d;
    out[4] = b;
    out[5] = e;
}

uint32_t AlphaOf(float intensity) {
    const float a = intensity * 255.0f;
    if (!(a > 0.0f)) return 0;
    if (a >= 255.0f) return 255;
    return uint32_t(crt::FloatToInt(a));
}

Task* CreateEffect(Task* parent, TaskCallback exec, const char* name, const VxVector* position, int32_t type) {
    Task* task = nullptr;
    if (parent != nullptr) {
        task = CreateChildTask(kTaskWorkObject, exec, parent);
        if (task == nullptr) return nullptr;
        if (task->objectWork == nullptr) {
            FreeTask(task);
            return nullptr;
        }
    } else {
        task = CreateTask(3, exec, name);
        if (task == nullptr) return nullptr;
        ObjectWork* object = AllocObjectWork();
        if (object == nullptr) {
            FreeTask(task);
            return nullptr;
        }
        task->objectWork = object;
    }
    if (position != nullptr) task->objectWork->pos = *position;
    task->objectWork->nextAction = uint8_t(type);
    return task;
}

void LoadHolder(EnemyTexHolder* holder, TaskCallback destructor) {
    if (holder->task != nullptr) return;
    Task* task = CreateTask(0, nullptr, "ManTex");
    if (task == nullptr) return;  // nothing loaded: the next effect tries again
    EnemyLightLoadTexlist(holder->list);
    // The user slot names the holder, not a record of its own: the destructor
    // clears it before the task's works are freed.
    task->userWork = reinterpret_cast<TaskUserWork*>(holder);
    task->destructor = destructor;
    holder->task = task;
}

void ReleaseHolder(Task* task) {
    if (task == nullptr) return;
    auto* holder = reinterpret_cast<EnemyTexHolder*>(task->userWork);
    task->userWork = nullptr;
    if (holder == nullptr) return;
    if (holder->list != nullptr) vxReleaseTexlist(holder->list);
    if (holder->task == task) holder->task = nullptr;
}

// The jet's velocity, kept in place of its angles.
VxVector JetVelocity(const ObjectWork* object) {
    VxVector v;
    std::memcpy(&v, &object->ang, sizeof v);
    return v;
}

bool IsJet(const Task* task) { return task != nullptr && task->display == &DisplayEnemyJet; }

}  // namespace

EnemyLightParticle EnemyLightParticles[kEnemyLightQueueSize];
int32_t EnemyLightParticleCount = 0;
Task* EnemyLightDrawTask = nullptr;
EnemyTexHolder EnemyLightTexHolder = {nullptr, "st_c20", &g_lightTexlist};
EnemyTexHolder EnemyJetTexHolder = {nullptr, "jet1", &g_jetTexlist};
int32_t (*EnemyLightLoadTexlist)(VxTexlist* list) = &vxLoadTexlist;
uint32_t EnemyLightPrimitiveCount = 0;

float EnemyLightHalfSize(int32_t type) { return LightOf(type).halfSize; }
float EnemyLightSize(int32_t type) { return LightOf(type).size; }
float EnemyLightFade(int32_t type) { return LightOf(type).fade; }

// ---- Lights ----

Task* CreateEnemyLight(Task* parent, const VxVector* position, int32_t type) {
    Task* task = CreateEffect(parent, &EnemyLightExecutor, "EnemyLightExecutor", position, type);
    if (task == nullptr) return nullptr;
    InitEnemyLight(task);
    LoadEnemyLightTextures();
    return task;
}

void InitEnemyLight(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    const LightType& t = LightOf(object->nextAction);
    object->scale = {1.0f, t.fade, t.size};
    task->display = &DisplayEnemyLight;
    task->destructor = &EmptyFunction;
}

void EnemyLightExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    if (object == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (task->parent == nullptr && CheckRangeOutDefault(task) != 0) return;
    if (WorldFrozen()) return;
    if (object->scale.x <= 0.0f) {
        task->exec = &FreeTask;
        return;
    }
    object->scale.x -= object->scale.y;
    if (object->scale.x < 0.0f) object->scale.x = 0.0f;
    object->spare = uint16_t(object->spare + 1);
}

void DisplayEnemyLight(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    const uint32_t colour = (AlphaOf(object->scale.x) << 24) | object->nextAction;
    if (QueueEnemyLightParticle(object->nextAction, &object->pos, colour) == 0) DrawEnemyLightAlone(task);
}

void DrawEnemyLightAlone(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    BeginGlow(EnemyLightTexHolder.list);
    EnemyCalls.materialColour(object->scale.x, 1.0f, 1.0f, 1.0f);
    const VxSprite sprite = {
        object->pos.x, object->pos.y, object->pos.z, object->scale.z, object->scale.z, 0, EnemyLightTexHolder.list,
        &kLightFrame};
    vxDrawSprite3D(0, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    ++EnemyLightPrimitiveCount;
    EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
    EndGlow();
}

int32_t QueueEnemyLightParticle(int32_t type, const VxVector* position, uint32_t colour) {
    if (EnemyLightParticleCount < 0) EnemyLightParticleCount = 0;
    if (EnemyLightParticleCount >= kEnemyLightQueueSize) return 0;
    if (EnemyLightDrawTask == nullptr) {
        Task* draw = CreateTask(5, nullptr, "EnemyLightPtclDrawExec");
        if (draw != nullptr) {
            draw->display = &DrawEnemyLightParticles;
            draw->destructor = &EnemyLightDrawTaskDestructor;
            EnemyLightDrawTask = draw;
        }
    }
    EnemyLightParticle& p = EnemyLightParticles[EnemyLightParticleCount++];
    p.colour = (colour & 0xFFFFFF00u) | (uint32_t(type) & 0xFFu);
    p.position = position != nullptr ? *position : VxVector{0.0f, 0.0f, 0.0f};
    return 1;
}

void DrawEnemyLightParticles(Task*) {
    int32_t count = EnemyLightParticleCount;
    if (count > kEnemyLightQueueSize) count = kEnemyLightQueueSize;
    if (count <= 0) {
        EnemyLightParticleCount = 0;
        return;
    }
    BeginGlow(EnemyLightTexHolder.list);
    BeginBillboardDraw(1);
    // One batch: every queued particle as two triangles in one primitive.
    static QuadVertex vertices[kEnemyLightQueueSize * 6];
    for (int32_t i = 0; i < count; ++i) {
        const EnemyLightParticle& p = EnemyLightParticles[i];
        const uint32_t colour = (p.colour & 0xFF000000u) | 0x00FFFFFFu;
        AddQuad(&vertices[i * 6], p.position, EnemyLightHalfSize(int32_t(p.colour & 0xFF)), colour);
    }
    vxWritePrimitive(kVxPrimTriangles, vertices, count * 6, int32_t(sizeof(QuadVertex)));
    ++EnemyLightPrimitiveCount;
    EnemyLightParticleCount = 0;
    EndGlow();
}

void EnemyLightDrawTaskDestructor(Task* task) {
    if (EnemyLightDrawTask == task) EnemyLightDrawTask = nullptr;
    EnemyLightParticleCount = 0;
}

void LoadEnemyLightTextures() { LoadHolder(&EnemyLightTexHolder, &ReleaseEnemyLightTextures); }
void LoadEnemyJetTextures() { LoadHolder(&EnemyJetTexHolder, &ReleaseEnemyJetTextures); }
void ReleaseEnemyLightTextures(Task* task) { ReleaseHolder(task); }
void ReleaseEnemyJetTextures(Task* task) { ReleaseHolder(task); }

// ---- Jets ----

Task* CreateEnemyJet(Task* parent, const VxVector* position, int32_t type, const VxVector* velocity) {
    Task* task = CreateEffect(parent, &EnemyJetExecutor, "EnemyJetExecutor", position, type);
    if (task == nullptr) return nullptr;
    const VxVector v = velocity != nullptr ? *velocity : VxVector{0.0f, 0.0f, 0.0f};
    std::memcpy(&task->objectWork->ang, &v, sizeof v);
    InitEnemyJet(task);
    LoadEnemyJetTextures();
    return task;
}

void InitEnemyJet(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    const float r = float(crt::rand()) / 32768.0f;
    float fade = 0.1f, size = 0.27f + 0.05f * r;
    if (object->nextAction == 1) {
        fade = 0.16f;
        size = 0.18f + 0.04f * r;
    } else if (object->nextAction == 2) {
        fade = 0.08f;
        size = 0.14f + 0.02f * r;
    }
    object->scale = {1.0f, fade, size};
    task->display = &DisplayEnemyJet;
    task->destructor = &EmptyFunction;
}

void EnemyJetExecutor(Task* task) {
    ObjectWork* object = task->objectWork;
    if (object == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (task->parent == nullptr && CheckRangeOutDefault(task) != 0) return;
    if (object->scale.x <= 0.05f) {
        FreeTask(task);
        return;
    }
    if (WorldFrozen()) return;
    object->scale.x -= object->scale.y;
    if (object->scale.x < 0.0f) object->scale.x = 0.0f;
    const VxVector v = JetVelocity(object);
    object->pos.x += v.x;
    object->pos.y += v.y;
    object->pos.z += v.z;
    object->spare = uint16_t(object->spare + 1);
}

void DisplayEnemyJet(Task* task) {
    const ObjectWork* object = task->objectWork;
    if (object == nullptr) return;
    Task* parent = task->parent;
    const bool opens = parent == nullptr || parent->child == task || !IsJet(task->prev);
    const bool closes = parent == nullptr || task->next == parent->child || !IsJet(task->next);
    if (opens) BeginGlow(EnemyJetTexHolder.list);
    // A puff: one camera-facing quad of eight times the size, as bright as the
    // jet is strong.
    BeginBillboardDraw(1);
    QuadVertex quad[6];
    AddQuad(quad, object->pos, object->scale.z * 8.0f, (AlphaOf(object->scale.x) << 24) | 0x00FFFFFFu);
    vxWritePrimitive(kVxPrimTriangles, quad, 6, int32_t(sizeof(QuadVertex)));
    ++EnemyLightPrimitiveCount;
    if (closes) EndGlow();
}
