// Stage 42's course objects: see course_objects.h.
#include "src/stg42/course_objects.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg42/stg42_data.h"

int32_t PlatformsLaid = 0;

namespace {

constexpr const char* kCourseSource = "..\\..\\src\\stg42\\course_objects";
constexpr float kPlacedRangeSquared = 1000000.0f;  // the rows' 1000
constexpr float kDefaultRangeSquared = 168100.0f;
constexpr uint32_t kPlatformDrawBits = 0x2400;
constexpr float kNoFloor = -100000.0f;
constexpr uint32_t kPieceFlags = 0x2000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kPlainPlatformRadius = 150.0f;
constexpr float kPlainFireballRadius = 40.0f;
constexpr uint32_t kPlainPlatformColour = 0xFF807060u;
constexpr float kTwoTurnsF = 720.0f * kDegreesToAngleF;
constexpr int32_t kFireballTurnX = 65, kFireballTurnY = 81;
constexpr int32_t kFireballTintStep = 1280;

// ---- The looks ----
struct CourseLooks {
    VxObject* platform;       // the land template: a node over a land collision model
    VxObject* platformModel;  // what is drawn: a node over a mesh model
    VxTexlist* platformList;
    VxChunkModel* fireball;
    VxTexlist* fireballList;
    const CollisionShape* fireballShape;
    VxChunkModel* debris[2];
    VxTexlist* debrisList;
};
CourseLooks gLooks = {};
bool gLooksTaken = false;

VxChunkModel* ChunkOf(Stg42Data item) {
    VxObject* node = Stg42Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

const CourseLooks& Looks() {
    if (!gLooksTaken) TakeCourseLooks();
    return gLooks;
}

// ---- Aux words ----
int32_t* AuxWords(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<int32_t*>(task->auxWork->data) : nullptr;
}
const int32_t* AuxWords(const Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<const int32_t*>(task->auxWork->data)
                                                       : nullptr;
}
float AuxFloat(const int32_t* w, int i) {
    float f;
    std::memcpy(&f, &w[i], sizeof f);
    return f;
}
void SetAuxFloat(int32_t* w, int i, float f) { std::memcpy(&w[i], &f, sizeof f); }
// Words 0-6 saved into 7-13.
void SaveAux(int32_t* w) { std::memcpy(&w[7], &w[0], 7 * sizeof(int32_t)); }

int16_t& FallCounter(ObjectWork* o) { return *reinterpret_cast<int16_t*>(&o->spare); }
uint8_t& SteppedOn(ObjectWork* o) { return o->character; }

float PlatformRadius(const PlatformLand* land) {
    return land != nullptr && land->mesh != nullptr ? land->mesh->radius : kPlainPlatformRadius + kPlatformRadiusGrowth;
}

bool HeroStandsOn(const Task* task) { return PlayerWorks[0] != nullptr && PlayerWorks[0]->objectUnder == task; }

void FollowWork(PlatformLand* land, const ObjectWork* o) {
    if (land == nullptr || land->object == nullptr) return;
    land->object->pos[0] = o->pos.x;
    land->object->pos[1] = o->pos.y;
    land->object->pos[2] = o->pos.z;
    land->object->ang[0] = o->ang.x;
    land->object->ang[1] = o->ang.y;
    land->object->ang[2] = o->ang.z;
}

// Set-up: the land object and the model copy, the collision and the centre.
// False when the records cannot be had (tried again next step).
bool SetUpPlatform(Task* task) {
    ObjectWork* o = task->objectWork;
    if (task->userWork == nullptr) return false;
    auto* land = reinterpret_cast<PlatformLand*>(task->userWork);
    const VxObject* templ = Looks().platform;
    auto* object = static_cast<VxObjectQ*>(CallocTagged(1, sizeof(VxObjectQ), kCourseSource, __LINE__));
    if (object == nullptr) return false;
    LandCollisionModel* mesh = nullptr;
    const auto* model = templ != nullptr ? static_cast<const LandCollisionModel*>(templ->model.get()) : nullptr;
    if (model != nullptr && InsideDataModule(model, sizeof *model)) {
        mesh = static_cast<LandCollisionModel*>(CallocTagged(1, sizeof(LandCollisionModel), kCourseSource, __LINE__));
        if (mesh == nullptr) {
            FreeTagged(object, kCourseSource, __LINE__);
            return false;
        }
        std::memcpy(&object->node, templ, sizeof(VxObject));
        *mesh = *model;
        object->node.model = static_cast<void*>(mesh);
        object->node.child = nullptr;
        object->node.sibling = nullptr;
    } else {
        SayOnce("stage 42: no platform template: the platforms draw as plain boxes and carry nobody\n");
    }
    object->node.flags &= ~3u;
    land->object = &object->node;
    land->mesh = mesh;
    FollowWork(land, o);
    task->destructor = &FreePlatform;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    if (mesh != nullptr) {
        mesh->radius += kPlatformRadiusGrowth;
        AddDynamicCollision(PlatformCollisionAttribute(mesh->radius), task, land->object);
        centre[0] = mesh->centre.x;
        centre[1] = mesh->centre.y;
        centre[2] = mesh->centre.z;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    const VxVector local = {centre[0], centre[1], centre[2]};
    vxTransformPoint(&m, &o->scale, &local);
    task->display = &DrawPlatform;
    o->action = kPlatformWaiting;
    return true;
}

void MarkNear(Task* task) {
    ObjectWork* o = task->objectWork;
    const float r = PlatformRadius(PlatformLandOf(task)) + 16.0f;
    if (IsPlayerNearPoint(&o->scale, r) != 0) o->flags |= kPlatformNearFlag;
    else o->flags &= uint16_t(~kPlatformNearFlag);
}

void StartFall(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = kPlatformFalling;
    SpawnSmokePuffRectOutlineNear(&o->pos, 150.0f, 50.0f, &o->ang, 7.0f, 0.5f, 1.0f);
    if (PlayerObjectWorks[0] != nullptr && (PlayerObjectWorks[0]->flags & 1) != 0 && HeroStandsOn(task)) {
        CameraBlock& c = CameraBlocks[0];
        c.shakeState = 1;
        c.shakeTimer = 60;
        c.shakeAmplitude = 2.0f;
    }
    if (int32_t* w = AuxWords(task)) {
        SetAuxFloat(w, 5, kPlatformSinkSpeed);
        SetAuxFloat(w, 12, kPlatformSinkSpeed);
    }
    PlaySoundEffectAt(&o->pos, kPlatformFallEffect, 0, 0, 80);
}

// False when the task was told to go.
bool Fall(Task* task) {
    ObjectWork* o = task->objectWork;
    int32_t* w = AuxWords(task);
    MarkNear(task);
    const float speed = w != nullptr ? AuxFloat(w, 5) : kPlatformSinkSpeed;
    o->pos.y += speed;
    if (w != nullptr) {
        o->ang.x += w[1];
        o->ang.y += w[2];
        o->ang.z += w[3];
    }
    FollowWork(PlatformLandOf(task), o);
    if (o->pos.y >= kPlatformDropBelow) return true;
    if (CheckRangeOutDefault(task) != 0) {
        o->flags &= uint16_t(~kPlatformNearFlag);
        return false;
    }
    if (w == nullptr) return true;
    if (speed > kPlatformFastest) SetAuxFloat(w, 5, speed - 0.1f);
    if (w[1] == 0) {
        w[1] = 24 - (crt::FloatToInt(64.0f * crt::Rand01()) & ~15);
        w[2] = 32 - (crt::FloatToInt(64.0f * crt::Rand01()) & ~15);
        w[3] = crt::FloatToInt(16.0f * crt::Rand01() - 32.0f);
        SaveAux(w);
    }
    PlaySoundEffectOnceAt(&o->pos, kPlatformDropEffect, SoundOwnerKey(o), 40, 120);
    return true;
}

Task* LayPlatform(float x, int16_t counter, bool steppedOn) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, 2, &ObjectVK2Dodai, "ObjectVK2Dodai");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->auxWork == nullptr || t->userWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    o->pos = {x, 0.0f, 0.0f};
    o->ang = {0, 0, 0};
    FallCounter(o) = counter;
    SteppedOn(o) = steppedOn ? 1 : 0;
    ++PlatformsLaid;
    return t;
}

CollisionShape PlainFireballShape(float radius) {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = 0x70;
    s.a = radius;
    return s;
}

float FireballRadius(const Task* task) {
    const ObjectWork* o = task->objectWork;
    return o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0
               ? o->collision->shapes[0].a
               : 0.0f;
}

CameraAreaEntry*& FireballArea(Task* task) { return *reinterpret_cast<CameraAreaEntry**>(&task->spare[0]); }

float FireballRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? kPlacedRangeSquared : kDefaultRangeSquared;
}

void BurstFireball(Task* task) {
    ObjectWork* o = task->objectWork;
    o->nextAction = 1;
    const CourseLooks& l = Looks();
    const float radius = FireballRadius(task);
    VxMatrix base;
    vxIdentityMatrix(&base);
    vxTranslate(&base, o->pos.x, o->pos.y, o->pos.z);
    for (int32_t i = 0; i < kFireballPieces; ++i) {
        const float d = crt::Rand01();
        const int32_t angZ = crt::FloatToInt(crt::Rand01() * kTwoTurnsF);
        const int32_t angX = crt::FloatToInt(crt::Rand01() * kTwoTurnsF);
        VxMatrix m = base;
        vxRotateZ(&m, angZ);
        vxRotateX(&m, angX);
        const VxVector local = {0.0f, radius * (d + 1.0f) * 0.5f, 0.0f};
        const VxVector speed = {0.0f, 2.0f * d + 1.0f, 0.0f};
        VxVector at, velocity;
        vxTransformPoint(&m, &at, &local);
        vxTransformVector(&speed, &velocity, &m);
        velocity.y += 0.5f;
        Crash3DSpawnPieceAngled(&at, angX, 0, angZ, kNoFloor, &velocity, nullptr, i < 5 ? l.debris[0] : l.debris[1],
                                l.debrisList, kPieceFlags);
    }
    // Gone for good: the placement neither spawns nor counts as loaded.
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

void TurnZYX(VxMatrix* m, const VxAngle3& a) {
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.y != 0) vxRotateY(m, a.y);
    if (a.x != 0) vxRotateX(m, a.x);
}

}  // namespace

void TakeCourseLooks() {
    auto& f = Stg42Finds();
    gLooks = {};
    gLooks.platform = f.Node(Stg42Data::Platform);
    gLooks.platformModel = f.MeshNode(Stg42Data::PlatformModel);
    gLooks.platformList = f.Texlist(Stg42Data::PlatformList);
    gLooks.fireball = ChunkOf(Stg42Data::Fireball);
    gLooks.fireballList = f.Texlist(Stg42Data::FireballList);
    gLooks.fireballShape =
        static_cast<const CollisionShape*>(f.Record(Stg42Data::FireballShape, sizeof(CollisionShape)));
    gLooks.debris[0] = ChunkOf(Stg42Data::Debris1);
    gLooks.debris[1] = ChunkOf(Stg42Data::Debris2);
    gLooks.debrisList = f.Texlist(Stg42Data::DebrisList);
    gLooksTaken = true;
}
void ForgetCourseLooks() {
    gLooks = {};
    gLooksTaken = false;
}

// ---- Platforms ----

uint32_t PlatformCollisionAttribute(float radius) {
    if (radius > 200.0f) return 0x08000001u;
    if (radius > 100.0f) return 0x28000001u;
    if (radius > 30.0f) return 0x48000001u;
    return 0x68000001u;
}

int16_t PlatformFallCounter(float playerX, float nextX) {
    const double v = std::trunc(0.4 * (double(playerX) - double(nextX)));
    if (!(v < 32767.0)) return 32767;  // also a gap beyond any float
    if (v < -3600.0) return -3600;
    return int16_t(crt::DoubleToInt(v));
}

PlatformLand* PlatformLandOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<PlatformLand*>(task->userWork) : nullptr;
}
int32_t PlatformSpin(const Task* task, int axis) {
    const int32_t* w = AuxWords(task);
    return w != nullptr && axis >= 0 && axis < 3 ? w[1 + axis] : 0;
}
float PlatformFallSpeed(const Task* task) {
    const int32_t* w = AuxWords(task);
    return w != nullptr ? AuxFloat(w, 5) : 0.0f;
}

void ObjectVK2Dodai(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        FreeTask(task);
        return;
    }
    if (task->setEntry != nullptr && CheckRangeOut(task, kPlacedRangeSquared) != 0) return;
    // A placed platform comes without its user and aux records: the load asks
    // for them once.
    if (task->userWork == nullptr) task->userWork = AllocUserWork();
    if (task->auxWork == nullptr) task->auxWork = AllocAuxWork();
    switch (o->action) {
        case kPlatformSetUp:
            if (!SetUpPlatform(task)) return;
            break;
        case kPlatformWaiting:
            MarkNear(task);
            if (FallCounter(o) > kPlatformFallAt) StartFall(task);
            break;
        case kPlatformFalling:
            if (!Fall(task)) return;
            break;
        default: task->exec = &FreeTask; return;
    }
    if (SteppedOn(o) == 0 && HeroStandsOn(task)) {
        SteppedOn(o) = 1;
        FallCounter(o) = kPlatformLandedCount;
    }
    if (ObjectFreezeFlag == 0 && StageEnded != 1 && SteppedOn(o) != 0) ++FallCounter(o);
}

void DrawPlatform(Task* task) {
    PlatformLand* land = PlatformLandOf(task);
    if (land == nullptr || land->object == nullptr) return;
    const VxObject* obj = land->object;
    const VxVector pos = {obj->pos[0], obj->pos[1], obj->pos[2]};
    const VxAngle3 ang = {obj->ang[0], obj->ang[1], obj->ang[2]};
    VxDrawFlags |= kPlatformDrawBits;
    if (Looks().platformList != nullptr) vxSetTexlist(Looks().platformList);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, pos.x, pos.y, pos.z);
        TurnZYX(m, ang);
        EnableNearPointLights(&pos, PlatformRadius(land));
        SetPointLightTransform(&pos, &ang);
        if (VxObject* model = Looks().platformModel) vxDrawMeshObject(model);
        else vxDrawPlainBox3D(kPlainPlatformRadius, 10.0f, 50.0f, kPlainPlatformColour);
        DisablePointLights();
        vxPopMatrix();
    }
    VxDrawFlags &= ~kPlatformDrawBits;
}

void FreePlatform(Task* task) {
    PlatformLand* land = PlatformLandOf(task);
    if (land != nullptr) {
        if (land->mesh != nullptr) {
            RemoveDynamicCollision(task, land->object);
            FreeTagged(land->mesh, kCourseSource, __LINE__);
        }
        if (land->object != nullptr) FreeTagged(land->object, kCourseSource, __LINE__);
        land->object = nullptr;
        land->mesh = nullptr;
    }
}

// ---- The generator ----

void PlatformGenerator(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        o->pos.x = 0.0f;
        o->action = 1;
    }
    if (o->action == 1 && StageEnded == 0) {
        const bool late = (o->flags & kGeneratorLatePhase) != 0;
        for (int p = 0; p < 2; ++p) {
            const ObjectWork* w = PlayerObjectWorks[p];
            if (w == nullptr) continue;
            const float px = w->pos.x;
            if (!std::isfinite(px)) continue;  // nothing is laid for a player nowhere on the course
            while (o->pos.x - px < kGeneratorAhead) {
                LayPlatform(o->pos.x, late ? kPlatformFallAt : PlatformFallCounter(px, o->pos.x), late);
                const float next = o->pos.x + kGeneratorSpacing;
                if (next == o->pos.x) break;  // so far out that a step no longer moves the next x
                o->pos.x = next;
            }
        }
    } else if (o->action == 1) {
        LayPlatform(-300.0f, INT16_MIN, false);
        o->action = 2;
    }
    if (ObjectFreezeFlag == 0) {
        if (o->spare < uint16_t(kGeneratorOldAge)) ++o->spare;
        else {
            o->spare = uint16_t(kGeneratorOldAge);
            o->flags |= kGeneratorLatePhase;
        }
    }
}

// ---- Fireballs ----

uint32_t FireballTint(int32_t fuse) {
    const float s = std::sin(float(fuse * kFireballTintStep) * kAngleToRadiansF);
    return LerpColor(kWhite, kFireballHotColour, s > 0.0f ? s : 0.0f);
}

void ObjectFireball(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    if (CheckRangeOut(task, FireballRangeSquared(task)) != 0) return;
    task->exec = &FireballExec;
    task->display = &FireballDisplay;
    task->destructor = &FireballDestructor;
    const CourseLooks& l = Looks();
    const CollisionShape plain = PlainFireballShape(l.fireball != nullptr ? l.fireball->r : kPlainFireballRadius);
    CollisionInit(task, l.fireballShape != nullptr ? l.fireballShape : &plain, 1, 4);
    ObjectWork* o = task->objectWork;
    struct {
        int32_t shape;
        VxVector centre;
        int32_t angles[3];
        float halfWidth, halfHeight, halfDepth;
    } body = {kCameraShapeSphere, o->pos, {0, 0, 0}, 55.0f, 0.0f, 3025.0f};
    static_assert(sizeof body == 40, "the area body is 40 bytes");
    FireballArea(task) = CameraAddCollisionArea(&body);
}

void FireballExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FireballRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    int16_t& fuse = FallCounter(o);
    const CollisionHit* hit = CollisionNextPlayerHit(task);
    if ((hit != nullptr && hit->partner != nullptr) || fuse > kFireballFuse) {
        BurstFireball(task);
        return;
    }
    CollisionRegister(task);
    if (fuse != 0) ++fuse;
    else if (IsPlayerNearPoint(&o->pos, o->scale.x + kFireballTriggerWiden) != 0) fuse = 1;
    o->ang.x += kFireballTurnX;
    o->ang.y += kFireballTurnY;
    if (crt::Rand01() < 0.2f) {
        const float r1 = crt::Rand01(), r2 = crt::Rand01(), r3 = crt::Rand01();
        const VxVector v = {(r1 - 0.5f) * 2.0f, r2 - 0.2f, (r3 - 0.5f) * 2.0f};
        if (ParticleNode* p = SpawnExplosionParticleFast(&o->pos, &v, 20.0f + 30.0f * crt::Rand01(), 0.0f))
            p->color = kFireballFlameColour;
    }
}

void FireballDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const CourseLooks& l = Looks();
    if (l.fireballList != nullptr) vxSetTexlist(l.fireballList);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnZYX(m, o->ang);
    const int16_t fuse = FallCounter(o);
    const uint32_t tint = fuse != 0 ? FireballTint(fuse) : kWhite;
    if (l.fireball == nullptr) vxDrawPlainBox3D(kPlainFireballRadius, kPlainFireballRadius, kPlainFireballRadius, tint);
    else if (tint == kWhite) vxDrawChunkModel(l.fireball);
    else DrawChunkModelTinted(tint, l.fireball);
    vxPopMatrix();
}

void FireballDestructor(Task* task) {
    if (task == nullptr) return;
    if (CameraAreaEntry* area = FireballArea(task)) area->kind = 0;
    FireballArea(task) = nullptr;
}
