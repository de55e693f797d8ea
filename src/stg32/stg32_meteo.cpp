// Stage 32's meteors and fireballs: see stg32_meteo.h and stg32_kinds.h.
#include "src/stg32/stg32_meteo.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/memory.h"
#include "src/object/crash3d.h"
#include "src/object/earth_shake.h"
#include "src/object/ef_tint.h"
#include "src/object/o_carry.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/stage_lights.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_land.h"
#include "src/stg32/stg32_kinds.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"
#include "src/stg32/stg32_data.h"

int32_t Stage32MeteorFallCount = 0;
int32_t Stage32FireBallCount = 0;

const Stg32MeteorLook* Stg32MeteorLookOverride = nullptr;

namespace {

constexpr const char* kSource = "stg32_meteo.cpp";
using D = Stg32MeteorData;

// Degrees to angle units (65,536 a turn) as the rocks' spins count them.
// A random turn of up to 720 degrees, in angle units.
constexpr float kTwoTurns = 720.0f * 65536.0f / 360.0f;
constexpr float kNoFloor = -100000.0f;
constexpr uint32_t kMeteoPieceFlags = kCrashStageLight3;
constexpr uint32_t kFireBallPieceFlags = kCrashVertexAlphaFade;
constexpr uint32_t kMeteoBigPieceFlags = kCrashStageLight3 | kCrashVertexAlphaFade;
constexpr uint32_t kFireParticleColour = 0xFF3020FFu;
constexpr uint32_t kBigTintDark = 0xFF101010u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kPlainRockColour = 0xFF806850u;
constexpr uint32_t kPlainStreakColour = 0xFFFF9030u;
constexpr int32_t kStageObjectLight = 3;

// The look the loads and displays read, taken once with the stage's data (the
// data module stays loaded while the stage's tasks live), so that neither a
// load nor a draw looks names up.
Stg32MeteorLook gLook = {};

const Stg32MeteorLook& Look() { return Stg32MeteorLookOverride != nullptr ? *Stg32MeteorLookOverride : gLook; }
VxChunkModel* ModelOf(D d) { return Look().model[int(d)]; }
VxTexlist* ListOf(D d) { return Look().texlist[int(d)]; }
void UseList(D d) {
    if (VxTexlist* l = ListOf(d)) vxSetTexlist(l);
}

// An angle plus a float step, wrapping like the 16-bit angle it stands for.
int32_t AddAngle(int32_t angle, float step) { return int32_t(uint32_t(angle) + uint32_t(crt::FloatToInt(step))); }

float ModelRadius(VxChunkModel* model, float plain) { return model != nullptr ? model->r : plain; }

float Distance(const VxVector& a, const VxVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The model, or a plain box of about its size.
void DrawModelOrBox(VxChunkModel* model, float plainRadius, uint32_t plainColour) {
    if (model != nullptr) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(plainRadius, plainRadius, plainRadius, plainColour);
}

float SphereRadius(const Task* task) {
    const ObjectWork* o = task->objectWork;
    return o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0
               ? o->collision->shapes[0].a
               : 0.0f;
}

// What the shattering pieces of a rock take.
struct PieceSet {
    int32_t count;
    float radius;         // the point's height is 0.5 x this x (1 + r)
    bool fireball;        // speed 2r + 1 (else 2 (r + 1)), raised by 0.5 after the turn
    VxChunkModel* first;  // pieces 0-4
    VxChunkModel* rest;
    VxTexlist* texlist;
    uint32_t flags;
};

// The pieces of a shattering meteor or fireball: each starts at a random
// height above the centre and flies out along its own random Z and X turns.
void SpawnRockPieces(const ObjectWork* o, const PieceSet& s) {
    VxMatrix base;
    vxIdentityMatrix(&base);
    vxTranslate(&base, o->pos.x, o->pos.y, o->pos.z);
    for (int32_t i = 0; i < s.count; ++i) {
        const float r = crt::Rand01();
        const VxVector local = {0.0f, 0.5f * s.radius * (r + 1.0f), 0.0f};
        const VxVector speed = {0.0f, s.fireball ? 2.0f * r + 1.0f : 2.0f * (r + 1.0f), 0.0f};
        const int32_t angZ = crt::FloatToInt(crt::Rand01() * kTwoTurns);
        const int32_t angX = crt::FloatToInt(crt::Rand01() * kTwoTurns);
        VxMatrix m = base;
        vxRotateZ(&m, angZ);
        vxRotateX(&m, angX);
        VxVector at, velocity;
        vxTransformPoint(&m, &at, &local);
        vxTransformVector(&speed, &velocity, &m);
        if (s.fireball) velocity.y += 0.5f;
        Crash3DSpawnPieceAngled(&at, angX, 0, angZ, kNoFloor, &velocity, nullptr, i < 5 ? s.first : s.rest, s.texlist,
                                s.flags);
    }
}

// The big meteor's pieces: evenly spread heights and speeds.
void SpawnBigPieces(const ObjectWork* o, float radius) {
    VxMatrix base;
    vxIdentityMatrix(&base);
    vxTranslate(&base, o->pos.x, o->pos.y, o->pos.z);
    for (int32_t i = 0; i < kMeteoBigPieces; ++i) {
        const float k = float(i) / float(kMeteoBigPieces);
        const VxVector local = {0.0f, (k + 1.0f) * 0.5f * radius, 0.0f};
        const VxVector speed = {0.0f, 1.5f * k + 1.0f, 0.0f};
        const int32_t angZ = crt::FloatToInt(crt::Rand01() * kTwoTurns);
        const int32_t angX = crt::FloatToInt(crt::Rand01() * kTwoTurns);
        VxMatrix m = base;
        vxRotateZ(&m, angZ);
        vxRotateX(&m, angX);
        VxVector at, velocity;
        vxTransformPoint(&m, &at, &local);
        vxTransformVector(&speed, &velocity, &m);
        Crash3DSpawnPieceAngled(&at, angX, 0, angZ, kNoFloor, &velocity, nullptr,
                                i < 5 ? ModelOf(D::Debris1) : ModelOf(D::Debris2), ListOf(D::DebrisList),
                                kMeteoBigPieceFlags);
    }
}

}  // namespace

// ---- The looks ----

Stg32MeteorLook Stg32MeteorLookNow() {
    if (Stg32MeteorLookOverride != nullptr) return *Stg32MeteorLookOverride;
    Stg32MeteorLook l{};
    for (int i = 0; i < int(D::Count); ++i) {
        const D d = D(i);
        const bool list = d == D::Meteor0List || d == D::Meteor1List || d == D::DebrisList || d == D::StreakList ||
                          d == D::FireBallList || d == D::BigList;
        const char* name = Stg32MeteorDataName(d);
        if (list) {
            l.texlist[i] = TakeStageTexlist("stg32", name, "its rocks draw untextured");
            continue;
        }
        const VxObject* node = FindStageModelNode(name);
        VxChunkModel* m = node != nullptr ? node->chunkModel() : nullptr;
        if (m != nullptr && InsideDataModule(m, sizeof(VxChunkModel))) l.model[i] = m;
        else SayOnce(std::string("stage 32: no model ") + name + "; a plain box stands in\n");
    }
    return l;
}

void Stg32TakeMeteorLooks() { gLook = Stg32MeteorLookNow(); }
void Stg32ForgetMeteorLooks() { gLook = Stg32MeteorLook{}; }

// ---- METEO ----

int32_t MeteoVariant(float scaleX) { return int32_t(uint32_t(crt::FloatToInt(scaleX)) & 1u); }

namespace {
D MeteoModelOf(const ObjectWork* o) { return MeteoVariant(o->scale.x) != 0 ? D::Meteor1 : D::Meteor0; }
}  // namespace

void LoadMeteo(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &MeteoExec;
    task->display = &Stage32MeteoDisplay;
    task->destructor = &EmptyFunction;
    const CollisionShape sphere = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 0, 0, 0, 0, 0, 0};
    CollisionInit(task, &sphere, 1, 4);
    if (o->collision != nullptr && o->collision->shapes != nullptr)
        o->collision->shapes[0].a = kMeteoRadiusFactor * ModelRadius(ModelOf(MeteoModelOf(o)), kPlainMeteorRadius);
    CollisionCalcRadius(task);
    o->ang.x = crt::FloatToInt(crt::Rand01() * 65536.0f);
    o->ang.y = crt::FloatToInt(crt::Rand01() * 65536.0f);
    o->ang.z = crt::FloatToInt(crt::Rand01() * 65536.0f);
}

void MeteoExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->collision != nullptr) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit != nullptr && hit->partner != nullptr) {
            PlaySoundEffectAt(&o->pos, kMeteoShatterEffect, SoundOwnerKey(task), 0, 0);
            const bool v1 = MeteoVariant(o->scale.x) != 0;
            const float a = SphereRadius(task);
            SpawnRockPieces(o, {kMeteoPieces, a, false, ModelOf(D::Debris1), ModelOf(v1 ? D::Fragment1 : D::Fragment0),
                                ListOf(v1 ? D::Meteor1List : D::Meteor0List), kMeteoPieceFlags});
            AddBombBlast(&o->pos, kMeteoBlastFactor * a);
            // Shattered for good: the placement does not spawn it again.
            DestroySetObject(task);
            SayOnce("stg32: a meteor shatters\n");
            return;
        }
    }
    CollisionRegister(task);
    o->ang.x = AddAngle(o->ang.x, (o->scale.y + 0.36f) * kDegreesToAngle2PlacesF);
    o->ang.y = AddAngle(o->ang.y, (o->scale.z + 0.45f) * kDegreesToAngle2PlacesF);
}

void Stage32MeteoDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool v1 = MeteoVariant(o->scale.x) != 0;
    SetStageLight(kStageObjectLight);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        UseList(v1 ? D::Meteor1List : D::Meteor0List);
        DrawModelOrBox(ModelOf(v1 ? D::Meteor1 : D::Meteor0), kPlainMeteorRadius * 0.6f, kPlainRockColour);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

// ---- The streaks ----

void ObjectMeteoFall_stg32(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) {
        if (task != nullptr) FreeTask(task);
        return;
    }
    ++Stage32MeteorFallCount;
    task->exec = &MeteorStreakExec;
    task->display = &MeteorStreakDisplay;
    task->destructor = &MeteorStreakDestructor;
    MeteorStreakExec(task);
}

void MeteorStreakExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxVector& v = o->scale;
    o->pos.x += v.x;
    o->pos.y += v.y;
    o->pos.z += v.z;
    const int32_t frames = o->spare;
    const int32_t life = o->ang.z;
    if (crt::Rand01() < 0.8f) {
        const VxVector at = {o->pos.x + 0.5f * v.x, o->pos.y + 0.5f * v.y, o->pos.z + 0.5f * v.z};
        // A life of 0 or less counts as spent (no division by it).
        const float age = life > 0 ? float(frames) / float(life) : 1.0f;
        const float t = age <= 0.5f ? 0.0f : (age - 0.5f) * 2.0f;
        if (ParticleNode* p = SpawnExplosionParticleFast(&at, &v, 38.0f + 70.0f * crt::Rand01(), 0.0f))
            p->color = LerpColor(kStreakEarlyColour, kStreakLateColour, t);
    }
    o->ang.x += 65;
    o->ang.y += 81;
    o->spare = uint16_t(o->spare + 1);
    if (frames > life) FreeTask(task);
}

void MeteorStreakDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    UseList(D::StreakList);
    DrawModelOrBox(ModelOf(D::Streak), 8.0f, kPlainStreakColour);
    vxPopMatrix();
}

void MeteorStreakDestructor(Task*) {
    if (Stage32MeteorFallCount > 0) --Stage32MeteorFallCount;
}

// ---- The fireballs ----

FireBallWork* GetFireBallWork(Task* task) {
    return task != nullptr ? reinterpret_cast<FireBallWork*>(task->velocityWork) : nullptr;
}

uint32_t FireBallTint(int32_t frames) {
    const float t = float(frames) / float(kFireBallLastFrame);
    return LerpColor(kWhite, kFireBallBurntColour, t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t);
}

void ObjectFireBall(Task* task) {
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    // The work record goes into the velocity-work slot; a record the kernel put
    // there first is given back.
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<FireBallWork*>(CallocTagged(1, sizeof(FireBallWork), kSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ++Stage32FireBallCount;
    task->exec = &FireBallExec;
    task->display = &FireBallDisplay;
    task->destructor = &FireBallDestructor;
    const CollisionShape sphere = {0, kShapeSphere, 0x70, 0x36, 0x400, {0, 0, 0}, 0, 0, 0, 0, 0, 0};
    CollisionInit(task, &sphere, 1, 4);
    ObjectWork* o = task->objectWork;
    if (o->collision != nullptr && o->collision->shapes != nullptr)
        o->collision->shapes[0].a = kMeteoRadiusFactor * ModelRadius(ModelOf(D::FireBall), kPlainFireBallRadius);
    CollisionCalcRadius(task);
    FireBallExec(task);
}

void FireBallExec(Task* task) {
    if (task == nullptr) return;
    FireBallWork* w = GetFireBallWork(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) {
        FreeTask(task);
        return;
    }
    const VxVector end = o->scale;
    const VxVector toEnd = {end.x - o->pos.x, end.y - o->pos.y, end.z - o->pos.z};
    const float d = std::sqrt(toEnd.x * toEnd.x + toEnd.y * toEnd.y + toEnd.z * toEnd.z);
    if (IsPlayerNearPoint(&o->pos, 300.0f) != 0)
        PlaySoundEffectTimedAt(SoundOwnerKey(reinterpret_cast<const void*>(&ObjectFireBall)), &o->pos,
                               kFireBallWhistleEffect, 1, 0, 120);
    const bool struck = o->collision != nullptr && o->collision->hitCount > 0;
    if (d > 5.0f && o->spare == 0 && !struck) {
        const float k = kFireBallSpeed / d;
        w->velocity = {toEnd.x * k, toEnd.y * k, toEnd.z * k};
        o->pos.x += w->velocity.x;
        o->pos.y += w->velocity.y;
        o->pos.z += w->velocity.z;
        w->spinX = 1.2f;
        w->spinY = 1.5f;
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kFireBallFlightEffect, 1, 0, 15);
    } else {
        o->pos = end;
        // The hop: back along the flight by the hop height (no direction
        // without a flight).
        const float speed = vxVectorLength(&w->velocity);
        if (speed > 0.0f) {
            const float k = w->hopHeight / speed;
            o->pos.x -= w->velocity.x * k;
            o->pos.y -= w->velocity.y * k;
            o->pos.z -= w->velocity.z * k;
        }
        w->hopHeight += w->hopSpeed;
        if (w->hopHeight < 0.0f) {
            w->hopHeight = 0.0f;
            w->hopSpeed = std::fabs(w->hopSpeed) * 0.5f;
        }
        w->hopSpeed = (w->hopSpeed - 0.5f) * 0.96f;
        const bool burst = o->nextAction == 1;
        const int32_t frames = o->spare;
        if (frames == 0 || burst) {
            for (int32_t p = 0; p < 2; ++p)
                if (PlayerObjectWorks[p] != nullptr && Distance(PlayerObjectWorks[p]->pos, o->pos) < 150.0f)
                    Vibrate(p, 0, 0, 5);
            PlaySoundEffectAt(&o->pos, kFireBallImpactEffect, SoundOwnerKey(task), 0, 0);
            CreateEsShakeRad(&o->pos, 100.0f, 3.0f);
            w->hopSpeed = 3.0f;
        }
        if ((frames == 55 || burst) && IsPlayerNearPoint(&o->pos, 460.0f) != 0) CreateExplosion(&o->pos, 3);
        if (frames == 58 || burst) {
            SpawnRockPieces(o, {kFireBallPieces, SphereRadius(task), true, ModelOf(D::FireDebris1),
                                ModelOf(D::FireDebris2), ListOf(D::FireBallList), kFireBallPieceFlags});
            PlaySoundEffectAt(&o->pos, kFireBallBurstEffect, SoundOwnerKey(task), 0, 0);
            SayOnce("stg32: a fireball bursts\n");
        }
        w->spinX *= 0.99f;
        w->spinY *= 0.99f;
        o->spare = uint16_t(burst ? kFireBallLastFrame : frames + 1);
        if (o->spare >= kFireBallLastFrame) {
            FreeTask(task);
            return;
        }
    }
    CollisionRegister(task);
    o->ang.x = AddAngle(o->ang.x, w->spinX * kDegreesToAngle2PlacesF);
    o->ang.y = AddAngle(o->ang.y, w->spinY * kDegreesToAngle2PlacesF);
    if (crt::Rand01() < 0.1f) {
        const VxVector still = {0, 0, 0};
        if (ParticleNode* p = SpawnExplosionParticleFast(&o->pos, &still, 20.0f + 30.0f * crt::Rand01(), 0.0f))
            p->color = kFireParticleColour;
    }
}

void FireBallDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    UseList(D::FireBallList);
    VxChunkModel* model = ModelOf(D::FireBall);
    const uint32_t tint = FireBallTint(o->spare);
    if (model == nullptr) vxDrawPlainBox3D(kPlainFireBallRadius, kPlainFireBallRadius, kPlainFireBallRadius, tint);
    else if (o->spare == 0) vxDrawChunkModel(model);
    else DrawChunkModelTinted(tint, model);
    vxPopMatrix();
}

void FireBallDestructor(Task* task) {
    if (task != nullptr && task->velocityWork != nullptr) {
        FreeTagged(task->velocityWork, kSource, __LINE__);
        task->velocityWork = nullptr;
    }
    if (Stage32FireBallCount > 0) --Stage32FireBallCount;
}

// ---- METEOBIG ----

MeteoBigShadeRecord* GetMeteoBigShade(Task* task) {
    return task != nullptr ? reinterpret_cast<MeteoBigShadeRecord*>(task->userWork) : nullptr;
}

namespace {
VxVector* VelocityOf(Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? &PlayerVelocityOf(task->velocityWork)->velocity : nullptr;
}
}  // namespace

void LoadMeteoBig(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    // Not under a player's nose: the loader tries again next frame.
    for (int32_t p = 0; p < 2; ++p)
        if (PlayerObjectWorks[p] != nullptr && Distance(PlayerObjectWorks[p]->pos, o->pos) < kMeteoBigKeepOff) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    auto* shade = static_cast<MeteoBigShadeRecord*>(CallocTagged(1, sizeof(MeteoBigShadeRecord), kSource, __LINE__));
    if (shade == nullptr) {
        FreeTask(task);
        return;
    }
    InitTopDownProjectionTarget(kMeteoBigShadeSize, &shade->target);
    task->userWork = reinterpret_cast<TaskUserWork*>(shade);
    task->exec = &MeteoBigExec;
    task->display = &MeteoBigDisplay;
    task->preDisplay = &MeteoBigShade;
    task->destructor = &MeteoBigDestructor;
    o->pos.y += 5.0f;
    const CollisionShape sphere = {19, kShapeSphere, 0x77, 0xD2, 0x400, {0, 0, 0}, kMeteoBigRadius, 0, 0, 0, 0, 0};
    CollisionInit(task, &sphere, 1, 9);
    ObjectMoveWork* w = AttachObjectMoveWork(task);
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    // A big ball: its probe at the centre, reaching far up, out and down.
    w->probeOffset.y = 0.0f;
    w->top = 75.0f;
    w->wallRadius = 50.0f;
    w->bottom = -25.0f;
    w->edgeDrop = 150.0f;
    w->floorRestitution = 0.5f;
    w->flags |= kCarryMayRest;
    o->flags = uint16_t(o->flags & ~0x40u);
}

void MeteoBigExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const ObjectMoveWork* mw = GetObjectMoveWork(task);
    if ((mw != nullptr && (mw->flags & kMeteoBigStopped) != 0) || o->nextAction != 0) {
        const float radius = SphereRadius(task);
        SpawnBigPieces(o, radius);
        AddBombBlast(&o->pos, kMeteoBigBlastFactor * radius);
        PlaySoundEffectAt(&o->pos, kMeteoBigExplosionEffect, SoundOwnerKey(task), 0, 0);
        FreeTask(task);
        return;
    }
    VxVector* velocity = VelocityOf(task);
    bool attacked = false;
    Task* lastPartner = nullptr;
    for (int32_t i = CollisionGetHitCount(task) - 1; i >= 0; --i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit == nullptr || hit->partner == nullptr) continue;
        lastPartner = hit->partner;
        if (IsObjectHitByPlayerAttack(task, hit->partner) == 0) continue;
        attacked = true;
        const VxVector* v = VelocityOf(hit->partner);
        const float speed = v != nullptr ? vxVectorLength(v) : 0.0f;
        if (velocity != nullptr && speed > kMeteoBigPushSpeed && v->y >= kMeteoBigPushFall) {
            const float k = 3.0f / speed;
            velocity->x += v->x * k;
            velocity->y += v->y * k + 1.3f;
            velocity->z += v->z * k;
            PlaySoundEffectAt(&o->pos, kMeteoBigStruckEffect, SoundOwnerKey(task), 0, 0);
        }
        break;
    }
    // It rolled into another object: it explodes next frame.
    if (!attacked && lastPartner != nullptr && GetPlayerNumberOfTask(lastPartner) < 0) o->nextAction = 1;
    if (velocity != nullptr && vxVectorLength(velocity) > 0.5f)
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kMeteoBigRollEffect, 1, 0, 15);
    UpdateObjectMoveWork(task);
}

void MeteoBigDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    SetStageLight(kStageObjectLight);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        UseList(D::BigList);
        DrawModelOrBox(ModelOf(D::BigRock), kMeteoBigRadius * 0.6f, kPlainRockColour);
        if (VxChunkModel* core = ModelOf(D::BigCore))
            DrawChunkModelTinted(LerpColor(kWhite, kBigTintDark, PeriodicFadeValue(10, 14, 3)), core);
        if (VxChunkModel* part = ModelOf(D::BigPart)) {
            vxTranslate(m, 13.175f, 19.55f, 2.975f);
            const float s = vxSin(int32_t(uint32_t(StageFrameCounter) * 512u));
            DrawChunkModelTinted(LerpColor(kWhite, kBigTintDark, (s + 1.0f) * 0.5f), part);
        }
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

void MeteoBigShade(Task* task) {
    MeteoBigShadeRecord* shade = GetMeteoBigShade(task);
    if (shade == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!BeginTopDownProjection(&shade->target, 2.8f, 1.0f, 0.0f, &o->pos)) return;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        if (VxChunkModel* rock = ModelOf(D::BigRock)) DrawChunkModelColoured(0xFF000000u, rock);
        else vxDrawPlainBox3D(kMeteoBigRadius * 0.6f, kMeteoBigRadius * 0.6f, kMeteoBigRadius * 0.6f, 0xFF000000u);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 2, 90.0f, &shade->target.binding, nullptr, &shade->target.projection);
}

void MeteoBigDestructor(Task* task) {
    if (task == nullptr) return;
    FreeObjectMoveWork(task);
    if (MeteoBigShadeRecord* shade = GetMeteoBigShade(task)) {
        ReleaseTopDownProjectionTarget(&shade->target);
        FreeTagged(shade, kSource, __LINE__);
        task->userWork = nullptr;
    }
}
