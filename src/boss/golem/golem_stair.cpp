// The hero-side golem's steps and head, and the limb rocks of both golems.
//
// Each step is a child task of the golem holding a land object in the dynamic
// collision list; the golem's node callback hands the body and head node
// matrices over every frame and the steps follow them. A step the player
// stands on slides back in (faster as the golem weakens) and comes out again
// once the player has left the golem's surroundings for three seconds.
#include "src/boss/golem/golem_stair.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

Task* GolemBodySteps[3] = {};
Task* GolemHeadSteps[3] = {};
Task* GolemHeadTargets[3] = {};

namespace {

constexpr const char* kStairSourceFile = "golem_stair";

struct StepSetup {
    int32_t node;
    float fullDepth, fullSide, depthLimit, radius;
    int32_t floorId;
    const char* model;
    const char* glow;
    const char* texlist;
    const char* collision;
};

const StepSetup kBodySteps[3] = {
    {0, -40.0f, 0.0f, -10.0f, 190.0f, 0x1b, "object_kihon2_stairs3_stairs3", nullptr, nullptr,
     "object_kihon2_cl_stairs3_cl_stairs3"},
    {0, -70.0f, 0.0f, 0.0f, 158.8f, 0x1c, "object_kihon2_stairs4_stairs4", nullptr, nullptr,
     "object_kihon2_cl_stairs4_cl_stairs4"},
    {0, -100.0f, 0.0f, 0.0f, 149.9f, 0x1d, "object_kihon2_stairs5_stairs5", nullptr, nullptr,
     "object_kihon2_cl_stairs5_cl_stairs5"},
};
const StepSetup kHeadSteps[3] = {
    {1, -23.0f, -10.0f, 0.0f, 210.0f, 0x1e, "object_kihon2_stairs0_stairs0", "object_kihon2_stairs0__stairs0_",
     "texlist_kihon2_stairs0", "object_kihon2_cl_stairs0_cl_stairs0"},
    {1, -24.0f, 0.0f, -5.0f, 210.0f, 0x1f, "object_kihon2_stairs1_stairs1", "object_kihon2_stairs1__stairs1_",
     "texlist_kihon2_stairs1", "object_kihon2_cl_stairs1_cl_stairs1"},
    {1, -12.5f, 5.0f, 0.0f, 210.0f, 0x20, "object_kihon2_stairs2_stairs2", "object_kihon2_stairs2__stairs2_",
     "texlist_kihon2_stairs2", "object_kihon2_cl_stairs2_cl_stairs2"},
};
constexpr const char* kHeadCollision = "object_kihon2_cl_golem_cl_head1_boss_golem";

// What a step task (and the head's collision object) keeps beside its
// record: its land object, its radius and whether the land object is in the
// dynamic list. It hangs from the task's first spare word, not from the aux
// work: the ground queries read the aux work of a land object's owner as the
// riders' carry records, and the steps carry no one (their aux work stays
// zero: no callback, no motion).
struct StepAux {
    LandObjectNode* land;
    float radius;
    int32_t listed;
};

// Each step's node matrix moved to the step (by floor id), for the display and
// the head targets.
VxMatrix g_stepWorld[6];

VxMatrix& StepWorld(const GolemStepWork* w) {
    const int32_t i = w->floorId - 0x1b;
    return g_stepWorld[i >= 0 && i < 6 ? i : 0];
}

StepAux* AuxOf(Task* task) { return task != nullptr ? reinterpret_cast<StepAux*>(task->spare[0]) : nullptr; }

// Gives the task its record; null when it cannot be allocated.
StepAux* AttachAux(Task* task, float radius) {
    auto* aux = static_cast<StepAux*>(CallocTagged(1, sizeof(StepAux), kStairSourceFile, 110));
    if (aux == nullptr) return nullptr;
    aux->radius = radius;
    task->spare[0] = reinterpret_cast<uintptr_t>(aux);
    return aux;
}

// Takes the land object out of the dynamic list and frees it and the record.
void ReleaseAux(Task* task) {
    StepAux* aux = AuxOf(task);
    if (aux == nullptr) return;
    if (aux->land != nullptr) {
        if (aux->listed) RemoveDynamicCollision(task, &aux->land->node);
        FreeLandObject(aux->land);
    }
    FreeTagged(aux, kStairSourceFile, 120);
    task->spare[0] = 0;
}

template <class T>
T* StairSymbol(const char* name) {
    return name != nullptr ? static_cast<T*>(QTX_GetDataDllSymbol(name)) : nullptr;
}

uint32_t AttributesForRadius(float radius) {
    const float r = radius + 5.0f;
    if (r > 200.0f) return 0x1u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

// Places the land object of the collision model `name` (when the data module
// has it) and lists it as dynamic land.
void AddStepLand(Task* task, StepAux* aux, const char* name) {
    const VxObject* templ = StairSymbol<VxObject>(name);
    if (templ != nullptr) aux->land = AllocLandObject();
    if (aux->land != nullptr) {
        PlaceSolidNode(&aux->land->node, templ, task->objectWork);
        aux->listed = AddDynamicCollision(AttributesForRadius(aux->radius), task, &aux->land->node) >= 0 ? 1 : 0;
    }
}

// Player 0 within 165 of the golem's centre (horizontally).
bool PlayerNearGolem(Task* golem) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    VxVector centre{0.0f, 0.0f, 0.0f};
    if (golem != nullptr && golem->objectWork != nullptr) centre = golem->objectWork->pos;
    const float dx = p->pos.x - centre.x, dz = p->pos.z - centre.z;
    return dx * dx + dz * dz < kGolemNearRadius * kGolemNearRadius;
}

// Player 0 on the ground and standing on the object of this floor id.
bool PlayerOnFloor(int32_t floorId) {
    const ObjectWork* p = PlayerObjectWorks[0];
    const PlayerWork* w = PlayerWorks[0];
    if (p == nullptr || w == nullptr || (p->flags & kPlayerFlagOnGround) == 0) return false;
    const Task* under = w->objectUnder;
    return under != nullptr && under->objectWork != nullptr && under->objectWork->kind == floorId;
}

float GolemHealth() { return GolemWorkPtr != nullptr ? GolemWorkPtr->health : 0.0f; }

void StepExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GolemStepWork* w = GetGolemStepWork(task);
    if (w == nullptr) return;
    if (w->nextState >= 0) {
        w->state = w->nextState;
        w->nextState = -1;
        w->stateFrames = 0;
    }
    const float health = GolemHealth();
    switch (w->state) {
        case 0:  // extending
            if (health > 0.0f) {
                w->depth += w->fullDepth * w->extendRate;
                w->side += w->fullSide * w->extendRate;
                if (w->depth <= w->fullDepth) {
                    w->depth = w->fullDepth;
                    w->side = w->fullSide;
                    w->nextState = 1;
                }
            }
            break;
        case 1:  // out
            if (PlayerNearGolem(task->parent) && PlayerOnFloor(w->floorId)) w->nextState = 2;
            break;
        case 2: {  // retracting; frozen once the golem is beaten
            PlaySoundEffectForTask(task, 7, 15);
            if (health > 0.0f) {
                const float f = w->retractRate * health + w->retractBase;
                w->depth -= f * w->fullDepth;
                w->side -= f * w->fullSide;
                if (w->depth >= w->depthLimit) {
                    w->depth = w->depthLimit;
                    w->side = w->fullDepth != 0.0f ? w->depthLimit / w->fullDepth * w->fullSide : 0.0f;
                    w->nextState = 3;
                }
            }
            break;
        }
        case 3:  // in
            if (!PlayerNearGolem(task->parent) && w->stateFrames > kGolemStepOutDelay) w->nextState = 0;
            break;
        default: break;
    }
    ++w->stateFrames;
}

// Player 0 above the step: standing on it, or on no floor at all, and higher
// than the step's origin. Only then do the shades near the step fall on it, so
// the hero's own shade shows on the step he climbs but a shade from a floor
// beside or under the step does not.
bool PlayerAboveStep(const Task* task, const GolemStepWork* w) {
    const ObjectWork* p = PlayerObjectWorks[0];
    const PlayerWork* pw = PlayerWorks[0];
    if (p == nullptr || pw == nullptr || task->objectWork == nullptr) return false;
    const Task* under = pw->objectUnder;
    const bool onIt = under != nullptr && under->objectWork != nullptr && under->objectWork->kind == w->floorId;
    if (under != nullptr && !onIt) return false;
    return p->pos.y > task->objectWork->pos.y;
}

constexpr float kStepLightRadius = 87.0f;       // reach of the step for the shades around it
constexpr uint32_t kStepDrawControl = 0x2400u;  // render flags of the step's draw, as the footholds use

void StepDisplay(Task* task) {
    GolemStepWork* w = GetGolemStepWork(task);
    StepAux* aux = AuxOf(task);
    if (w == nullptr || aux == nullptr) return;
    vxPushMatrix();
    const uint32_t oldFlags = VxDrawFlags;
    VxDrawFlags |= kStepDrawControl;
    const VxMatrix& world = StepWorld(w);
    vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), &world);
    if (w->stepObject != nullptr && w->stepObject->model != nullptr) {
        const bool lit = PlayerAboveStep(task, w);
        if (lit) {
            // The lights are selected around the step's place and re-based by
            // its world matrix, so their projections land on the model.
            const VxVector centre{world.m[0][3], world.m[1][3], world.m[2][3]};
            EnableNearPointLights(&centre, kStepLightRadius);
            SetPointLightMatrix(&world);
        }
        vxDrawMeshModel(w->stepObject->meshModel());
        if (lit) DisablePointLights();
    } else {
        DrawGolemPlainBox(20.0f, 5.0f, 15.0f, kGolemPlainStep);
    }
    // An armed head target glows on its step while the golem lives.
    if (w->hasTarget && !w->targetHit && GolemHealth() > 0.0f) {
        if (w->glowObject != nullptr) {
            vxDrawChunkObject(w->glowObject);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, 8.0f, 0.0f);
            DrawGolemPlainBox(10.0f, 2.0f, 10.0f, kGolemPlainGlow);
        }
    }
    VxDrawFlags = oldFlags;
    vxPopMatrix();
}

void StepDestructor(Task* task) {
    for (Task** table : {GolemBodySteps, GolemHeadSteps})
        for (int i = 0; i < 3; ++i)
            if (table[i] == task) table[i] = nullptr;
    ReleaseAux(task);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

Task* CreateStep(Task* golem, const StepSetup& s, int32_t number) {
    Task* task = CreateChildTask(kTaskWorkObject | kTaskWorkAux, StepExec, golem);
    if (task == nullptr) return nullptr;
    auto* w = static_cast<GolemStepWork*>(CallocTagged(1, sizeof(GolemStepWork), kStairSourceFile, 190));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = StepDisplay;
    task->destructor = StepDestructor;
    w->state = 1;
    w->nextState = -1;
    w->stepNumber = number;
    w->node = s.node;
    w->floorId = s.floorId;
    w->retractRate = -0.0005f;
    w->retractBase = 0.004f;
    w->extendRate = 0.005f;
    w->depth = w->fullDepth = s.fullDepth;
    w->side = w->fullSide = s.fullSide;
    w->depthLimit = s.depthLimit;
    w->stepObject = StairSymbol<VxObject>(s.model);
    w->glowObject = StairSymbol<VxObject>(s.glow);
    w->texlist = StairSymbol<VxTexlist>(s.texlist);
    task->objectWork->kind = static_cast<uint8_t>(s.floorId);
    StepAux* aux = AttachAux(task, s.radius);
    if (aux == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    vxIdentityMatrix(&StepWorld(w));
    AddStepLand(task, aux, s.collision);
    return task;
}

// Moves a step's land object to the node matrix translated by (side, 0, depth).
void PlaceStep(Task* task, const VxMatrix& node, bool noCollision) {
    GolemStepWork* w = GetGolemStepWork(task);
    StepAux* aux = AuxOf(task);
    if (w == nullptr || aux == nullptr) return;
    VxMatrix& world = StepWorld(w);
    world = node;
    vxTranslate(&world, w->side, 0.0f, w->depth);
    ObjectWork* o = task->objectWork;
    o->pos = {world.m[0][3], world.m[1][3], world.m[2][3]};
    MatrixToAnglesZXY(&world, &o->ang.x, &o->ang.y, &o->ang.z);
    if (aux->land == nullptr) return;
    VxObject& n = aux->land->node;
    n.pos[0] = o->pos.x;
    n.pos[1] = o->pos.y;
    n.pos[2] = o->pos.z;
    n.ang[0] = o->ang.x;
    n.ang[1] = o->ang.y;
    n.ang[2] = o->ang.z;
    // No collision (the radius of -1000) while the player homes in on its target.
    if (noCollision && aux->listed) {
        RemoveDynamicCollision(task, &n);
        aux->listed = 0;
    } else if (!noCollision && !aux->listed) {
        aux->listed = AddDynamicCollision(AttributesForRadius(aux->radius), task, &n) >= 0 ? 1 : 0;
    }
}

// ---- Head targets ----

constexpr int32_t kHomingAction = 13;

void TargetExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    EnemyWork* enemy = GetEnemyWork(task);
    const int32_t index = enemy != nullptr ? enemy->work3 : -1;
    if (index < 0 || index > 2) return;
    GolemStepWork* w = GetGolemStepWork(GolemHeadSteps[index]);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (w->targetHit) {
        if (++w->targetTimer >= kGolemTargetRearm) {
            w->targetHit = 0;
            CollisionEnableShape(task, 0);
        }
    } else if (EnemyCheckDamage(o, enemy)) {
        w->targetHit = 1;
        w->targetTimer = 0;
        CollisionDisableShape(task, 0);
        PlaySoundEffect(0x8015, EnemySoundOwner(o), 0, 75);
        CreateExplosion(&o->pos, 4);
    }
    const VxMatrix& world = StepWorld(w);
    o->pos = {world.m[0][3], world.m[1][3], world.m[2][3]};
    o->flags &= static_cast<uint16_t>(~0x4u);
    if (!w->targetHit) CollisionRegister(task);
}

void TargetDestructor(Task* task) {
    for (int i = 0; i < 3; ++i)
        if (GolemHeadTargets[i] == task) GolemHeadTargets[i] = nullptr;
    EnemyDestructor(task);
}

const CollisionShape kTargetShape = {0,    kShapeSphere, 0x77, 0x0c, 0x2000, {0.0f, 0.0f, 0.0f},
                                     7.5f, 0.0f,         0.0f, 0,    0,      0};

Task* CreateTarget(Task* golem, int32_t index) {
    Task* task = CreateChildTask(kTaskWorkObject, TargetExec, golem);
    if (task == nullptr) return nullptr;
    task->destructor = TargetDestructor;
    EnemyWork* enemy = AllocEnemyWorkWithId(task);
    if (enemy == nullptr || !CollisionInit(task, &kTargetShape, 1, 2)) {
        FreeTask(task);
        return nullptr;
    }
    enemy->work3 = index;
    if (task->objectWork->collision != nullptr) task->objectWork->collision->flags |= 0x40;  // homing target
    return task;
}

// Whether player 0 homes in on this target: in the homing action, heading
// toward it (its nearest armed head target).
bool PlayerHomingOn(Task* target) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr || target == nullptr || target->objectWork == nullptr || p->action != kHomingAction) return false;
    float best = 0.0f;
    Task* nearest = nullptr;
    for (Task* t : GolemHeadTargets) {
        if (t == nullptr || t->objectWork == nullptr) continue;
        const VxVector d{t->objectWork->pos.x - p->pos.x, t->objectWork->pos.y - p->pos.y,
                         t->objectWork->pos.z - p->pos.z};
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (nearest == nullptr || d2 < best) {
            best = d2;
            nearest = t;
        }
    }
    return nearest == target;
}

// ---- Head collision object, gem and defeat smoke ----

constexpr VxVector kHeadPoint = {-0.0198f, 102.327f, 10.184f};
Task* g_headCollision = nullptr;
VxMatrix g_headMatrix;

void HeadCollisionExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    if (GolemWorkPtr == nullptr || GolemWorkPtr->state != 10) return;
    if (GlobalFrameCounter % 20 != 0) return;
    VxVector point;
    vxTransformPoint(&g_headMatrix, &point, &kHeadPoint);
    const VxVector velocity{0.0f, 0.1f, 0.0f};
    SpawnDarkSmokeRing(&point, &velocity, 10.0f, 10.0f, 5);
}

void HeadCollisionDisplay(Task* task) {
    VxObject* gem = StairSymbol<VxObject>("object_stand0_emecha1_emecha1");
    vxPushMatrix();
    vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), &g_headMatrix);
    vxTranslate(vxCurrentMatrix(), kHeadPoint.x, kHeadPoint.y, kHeadPoint.z);
    if (gem != nullptr) {
        vxDrawMeshObject(gem);
    } else {
        DrawGolemPlainBox(6.0f, 6.0f, 6.0f, kGolemPlainGem);
    }
    vxPopMatrix();
}

void HeadCollisionDestructor(Task* task) {
    if (g_headCollision == task) g_headCollision = nullptr;
    ReleaseAux(task);
}

// ---- Head rings ----

struct RingWork {
    int32_t kind;
    int32_t frame;
    float width, height;  // scale
    float growW, growH;   // growth a frame
    float factors[6];
    int32_t spin;
};

void RingExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    auto* r = reinterpret_cast<RingWork*>(task->userWork);
    if (r == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->pos.y -= r->kind == 0 ? 3.5f : 5.0f;
    if (r->frame < (r->kind == 0 ? 45 : 40)) {
        r->width += r->growW;
        r->height += r->growH;
        r->growW *= 0.95f;
        r->growH *= 0.95f;
        if (r->kind == 0 && o->collision != nullptr && o->collision->shapes != nullptr) {
            o->collision->shapes[0].a = r->width * 12.5f;
            o->collision->shapes[0].b = r->height * 6.0f;
            CollisionCalcRadius(task);
            CollisionRegister(task);
        }
    }
    r->spin += 1024;
    if (++r->frame >= (r->kind == 0 ? 60 : 50)) task->exec = FreeTask;
}

// The effect ring spinning, scaled by its growth and random factors, its
// alpha 1.0 until frame 40 and then (60 - frame) / 20; the harmless ring at a
// fifth of the brightness.
void RingDisplay(Task* task) {
    auto* r = reinterpret_cast<RingWork*>(task->userWork);
    if (r == nullptr) return;
    const ObjectWork* o = task->objectWork;
    float alpha = r->frame < 40 ? 1.0f : static_cast<float>(60 - r->frame) / 20.0f;
    if (alpha <= 0.0f) return;
    if (alpha > 1.0f) alpha = 1.0f;
    const float brightness = r->kind == 0 ? 1.0f : 0.2f;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), r->spin);
    vxScaleTop(r->width * r->factors[0], r->height * r->factors[1], r->width * r->factors[2]);
    VxObject* ring = StairSymbol<VxObject>("object_stand0_effectring1_effectring1");
    if (ring != nullptr) {
        SetMaterialColorOffset(alpha - 1.0f, brightness - 1.0f, brightness - 1.0f, brightness - 1.0f);
        vxDrawChunkObject(ring);
        SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        const uint32_t a = static_cast<uint32_t>(crt::FloatToInt(alpha * 255.0f));
        const uint32_t c = static_cast<uint32_t>(crt::FloatToInt(brightness * 255.0f));
        DrawGolemPlainBox(1.0f, 0.2f, 1.0f, (a << 24) | (c << 16) | (c << 8) | c);
    }
    vxPopMatrix();
}

void RingDestructor(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

// ---- Limb debris ----

VxVector g_lastNodePosition[16];
bool g_haveLastNode[16];

}  // namespace

GolemStepWork* GetGolemStepWork(Task* step) {
    return step != nullptr && step->userWork != nullptr ? reinterpret_cast<GolemStepWork*>(step->userWork) : nullptr;
}

void CreateBodySteps(Task* golem) {
    for (int i = 0; i < 3; ++i) GolemBodySteps[i] = CreateStep(golem, kBodySteps[i], i);
}

void CreateHeadSteps(Task* golem) {
    for (int i = 0; i < 3; ++i) {
        GolemHeadSteps[i] = CreateStep(golem, kHeadSteps[i], i);
        if (GolemStepWork* w = GetGolemStepWork(GolemHeadSteps[i])) w->hasTarget = 1;
        GolemHeadTargets[i] = GolemHeadSteps[i] != nullptr ? CreateTarget(golem, i) : nullptr;
    }
    vxIdentityMatrix(&g_headMatrix);
    Task* head = CreateChildTask(kTaskWorkObject | kTaskWorkAux, HeadCollisionExec, golem);
    if (head == nullptr) return;
    head->display = HeadCollisionDisplay;
    head->destructor = HeadCollisionDestructor;
    StepAux* aux = AttachAux(head, 210.0f);
    if (aux == nullptr) {
        FreeTask(head);
        return;
    }
    g_headCollision = head;
    AddStepLand(head, aux, kHeadCollision);
}

void UpdateBodySteps(const VxMatrix& node) {
    for (Task* step : GolemBodySteps)
        if (step != nullptr) PlaceStep(step, node, false);
}

void UpdateHeadSteps(const VxMatrix& node) {
    g_headMatrix = node;
    for (int i = 0; i < 3; ++i)
        if (GolemHeadSteps[i] != nullptr) PlaceStep(GolemHeadSteps[i], node, PlayerHomingOn(GolemHeadTargets[i]));
    if (StepAux* aux = AuxOf(g_headCollision)) {
        ObjectWork* o = g_headCollision->objectWork;
        o->pos = {node.m[0][3], node.m[1][3], node.m[2][3]};
        MatrixToAnglesZXY(&node, &o->ang.x, &o->ang.y, &o->ang.z);
        if (aux->land != nullptr) {
            std::memcpy(aux->land->node.pos, &o->pos, sizeof o->pos);
            aux->land->node.ang[0] = o->ang.x;
            aux->land->node.ang[1] = o->ang.y;
            aux->land->node.ang[2] = o->ang.z;
        }
    }
}

void CreateHeadRing(Task* golem, int kind) {
    Task* task = CreateChildTask(kTaskWorkObject, RingExec, golem);
    if (task == nullptr) return;
    auto* r = static_cast<RingWork*>(CallocTagged(1, sizeof(RingWork), kStairSourceFile, 400));
    if (r == nullptr) {
        FreeTask(task);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);
    task->destructor = RingDestructor;
    task->display = RingDisplay;
    r->kind = kind == 0 ? 0 : 1;
    r->width = r->height = 1.0f;
    r->growW = r->kind == 0 ? 0.55f : 0.5f;
    r->growH = r->kind == 0 ? 0.2f : 0.15f;
    for (int i = 0; i < 6; ++i) r->factors[i] = (0.95f + 0.1f * crt::Rand01()) * (i >= 3 ? 0.9f : 1.0f);
    VxVector point;
    vxTransformPoint(&g_headMatrix, &point, &kHeadPoint);
    task->objectWork->pos = {point.x, point.y + 100.0f, point.z};
    if (r->kind == 0) {
        const CollisionShape ring = {0, kShapeCylinder, 0x70, 0x22, 0x400, {0, 0, 0}, 12.5f, 6.0f, 0.0f, 0, 0, 0};
        CollisionInit(task, &ring, 1, 4);
    }
    const uint8_t channel = PlaySoundEffect(8, reinterpret_cast<uintptr_t>(task), 0, r->kind == 0 ? 125 : 0);
    (void)channel;
}

// ---- Pieces ----

GolemPieceSet* GetGolemPieceSet(Task* pieces) {
    return pieces != nullptr && pieces->userWork != nullptr ? reinterpret_cast<GolemPieceSet*>(pieces->userWork)
                                                            : nullptr;
}

namespace {

void PieceDestructor(Task* task) {
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

void PieceDisplay(Task* task) {
    GolemPieceSet* set = GetGolemPieceSet(task);
    if (set == nullptr) return;
    for (int i = 0; i < set->capacity; ++i) {
        const GolemPiece& p = set->pieces[i];
        if (!p.live) continue;
        const float k = 1.0f - 0.5f * static_cast<float>(p.age) / static_cast<float>(p.lifetime);
        const float fade = 1.0f - static_cast<float>(p.age) / static_cast<float>(p.lifetime);
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), p.position.x, p.position.y, p.position.z);
        vxRotateZYX(p.angles.z, vxCurrentMatrix(), p.angles.y, p.angles.x);
        if (set->model == nullptr) {
            // The plain rock; hero-side its alpha and colour all fall with age.
            uint32_t colour = kGolemPlainRock;
            if (set->fade) {
                const float f = fade < 0.0f ? 0.0f : fade;
                colour = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const float channel = static_cast<float>((kGolemPlainRock >> shift) & 0xFFu) * f;
                    colour |= static_cast<uint32_t>(crt::FloatToInt(channel)) << shift;
                }
            }
            vxScaleTop(p.scale.x * k, p.scale.y * k, p.scale.z * k);
            DrawGolemPlainBox(1.0f, 1.0f, 1.0f, colour);
            vxPopMatrix();
            continue;
        }
        if (set->fade) SetMaterialColorOffset(fade - 1.0f, fade - 1.0f, fade - 1.0f, fade - 1.0f);
        const VxVector scale{p.scale.x * k, p.scale.y * k, p.scale.z * k};
        DrawChunkModelScaled(&scale, set->model);
        if (set->fade) SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
        vxPopMatrix();
    }
}

}  // namespace

Task* CreateGolemPieceTask(Task* parent, int32_t capacity, int32_t counted, int32_t smoke, int32_t fade,
                           VxChunkModel* model, VxTexlist* texlist) {
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, StepGolemPieces, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 2, StepGolemPieces, "GolemPieces");
    if (task == nullptr) return nullptr;
    auto* set = static_cast<GolemPieceSet*>(CallocTagged(1, sizeof(GolemPieceSet), kStairSourceFile, 480));
    if (set == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(set);
    task->display = PieceDisplay;
    task->destructor = PieceDestructor;
    set->capacity = capacity < 0 ? 0 : (capacity > 10 ? 10 : capacity);
    set->counted = counted;
    set->smoke = smoke;
    set->fade = fade;
    set->model = model;
    set->texlist = texlist;
    return task;
}

void StepGolemPieces(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GolemPieceSet* set = GetGolemPieceSet(task);
    if (set == nullptr) return;
    for (int i = 0; i < set->capacity; ++i) {
        GolemPiece& p = set->pieces[i];
        if (!p.live) continue;
        p.angles.x += p.spins.x;
        p.angles.y += p.spins.y;
        p.angles.z += p.spins.z;
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        p.velocity.x *= 0.9775f;
        p.velocity.z *= 0.9775f;
        p.velocity.y = (p.velocity.y - 0.08f) * 0.9775f;
        p.spins.x = crt::FloatToInt(static_cast<float>(p.spins.x) * 0.95f);
        p.spins.y = crt::FloatToInt(static_cast<float>(p.spins.y) * 0.95f);
        p.spins.z = crt::FloatToInt(static_cast<float>(p.spins.z) * 0.95f);
        if (set->smoke && crt::Rand01() < 0.1f)
            SpawnSmokePuffType2Around(&p.position, &p.velocity, 0.0f, 9.0f + 0.2f * crt::Rand01());
        ++p.age;
        if (p.age >= p.lifetime || p.position.y < 0.0f) {
            p.live = 0;
            --set->liveCount;
            // Only rocks are counted: a burst piece that ends leaves the count alone,
            // so the count stays the number of rocks alive.
            if (set->counted && GolemWorkPtr != nullptr && GolemWorkPtr->debrisCount > 0) --GolemWorkPtr->debrisCount;
        }
    }
    if (set->liveCount <= 0) task->exec = FreeTask;
}

void TryLimbDebris(Task* golem, int node, const VxMatrix& world) {
    const VxVector now{world.m[0][3], world.m[1][3], world.m[2][3]};
    // A new golem starts without previous positions.
    static Task* lastGolem = nullptr;
    if (golem != lastGolem) {
        for (bool& have : g_haveLastNode) have = false;
        lastGolem = golem;
    }
    const int slot = node & 15;
    const VxVector before = g_haveLastNode[slot] ? g_lastNodePosition[slot] : now;
    g_lastNodePosition[slot] = now;
    g_haveLastNode[slot] = true;
    GolemWork* g = GolemWorkPtr;
    if (g == nullptr || golem == nullptr) return;
    const VxVector m{now.x - before.x, now.y - before.y, now.z - before.z};
    if (g->debrisCount > kGolemDebrisLimit) return;
    if (m.x * m.x + m.y * m.y + m.z * m.z <= 4.0f) return;
    if (!(crt::Rand01() < 0.0333f)) return;
    const bool scientist = g->variant != 0;
    VxChunkModel* model = StairSymbol<VxChunkModel>(scientist ? "model_stand0_particle_particle_boss_golemE"
                                                              : "model_stand0_particle_particle_boss_golem");
    VxTexlist* texlist = StairSymbol<VxTexlist>(scientist ? "texlist_stand0_particle_boss_golemE"
                                                          : "texlist_stand0_particle_boss_golem");
    Task* task = CreateGolemPieceTask(golem, scientist ? 7 : 10, 1, 1, scientist ? 0 : 1, model, texlist);
    GolemPieceSet* set = GetGolemPieceSet(task);
    if (set == nullptr) return;
    int32_t cameraX = 0, cameraYaw = 0;
    CameraAnglesForPlayer(CurrentViewportIndex, &cameraX, &cameraYaw);
    const float u = (crt::Rand01() * 180.0f - 90.0f) * kDegreesToAngleF;
    const int32_t yaw = cameraYaw + crt::FloatToInt(vxSin(crt::FloatToInt(u)) * 16384.0f);
    VxMatrix r;
    vxIdentityMatrix(&r);
    vxRotateY(&r, yaw + 0x8000);
    vxRotateX(&r, -16384);
    GolemPiece& p = set->pieces[0];
    VxVector offset{0.0f, 0.0f, -(9.0f + 2.0f * crt::Rand01())};
    VxVector local;
    vxTransformVector(&offset, &local, &r);
    p.position = {now.x + local.x, now.y + local.y, now.z + local.z};
    VxVector push{0.0f, 0.0f, -(0.08f + 0.04f * crt::Rand01())};
    VxVector v;
    vxTransformVector(&push, &v, &r);
    p.velocity = {v.x + 0.2f * m.x, v.y + 0.2f * m.y, v.z + 0.2f * m.z};
    int32_t* spins[3] = {&p.spins.x, &p.spins.y, &p.spins.z};
    for (int32_t* s : spins) {
        *s = crt::FloatToInt((0.9f + 0.2f * crt::Rand01()) * 1024.0f);
        if (crt::Rand01() < 0.5f) *s = -*s;
    }
    p.scale = {1.5f + crt::Rand01(), 1.5f + crt::Rand01(), 1.5f + crt::Rand01()};
    p.lifetime = 150;
    p.live = 1;
    set->liveCount = 1;
    const VxVector puff{now.x + 2.5f * (0.9f + 0.2f * crt::Rand01()) * local.x,
                        now.y + 2.5f * (0.9f + 0.2f * crt::Rand01()) * local.y,
                        now.z + 2.5f * (0.9f + 0.2f * crt::Rand01()) * local.z};
    const VxVector puffVelocity{p.velocity.x * (0.9f + 0.2f * crt::Rand01()),
                                p.velocity.y * (0.9f + 0.2f * crt::Rand01()),
                                p.velocity.z * (0.9f + 0.2f * crt::Rand01())};
    SpawnSmokePuffType2Around(&puff, &puffVelocity, 18.0f + 4.0f * crt::Rand01(), 12.0f + 6.0f * crt::Rand01());
    ++g->debrisCount;
}

void DrawGolemPlainBox(float hx, float hy, float hz, uint32_t colour) {
    static bool said = false;
    SayOnce(said, "golem: a model is missing from the data module; plain shapes are drawn\n");
    vxDrawPlainBox3D(hx, hy, hz, colour);
}
