// Stage 44's fire mines and orbiting fireballs: see fire_mines.h.
#include "src/stg44/fire_mines.h"

#include <cmath>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg44/lorries.h"
#include "src/stg44/stg44_data.h"

namespace stg44 {
namespace {

constexpr const char* kFireMinesSource = "fire_mines44";
constexpr uint32_t kMineWhite = 0xFFFFFFFFu;
constexpr float kMinePlainHalf = 20.0f;
constexpr float kFireballPlainHalf = 15.0f;
constexpr float kMineFragmentSpeed = 2.0f;  // the outward speed before the random turns
constexpr float kMinePieceFloor = -100000.0f;
constexpr uint32_t kMinePieceFlags = 0x2000;  // vertex alpha fades

const CollisionShape kMineSphere = {0, kShapeSphere, 0x70, 0x36, 0x400, {0, 0, 0}, kMineRadius, 0, 0, 0, 0, 0};
const CollisionShape kFireballSmall = {0, kShapeSphere, 0x70, 0x36, 0x400, {0, 0, 0}, kFireballSmallRadius, 0, 0, 0, 0,
                                       0};
const CollisionShape kFireballLarge = {0, kShapeSphere, 0x70, 0x36, 0x400, {0, 0, 0}, kFireballLargeRadius, 0, 0, 0, 0,
                                       0};

StageItemFinds<Stg44Data>& FireFinds() { return CurrentStage == 50 ? Stg50Finds() : Stg44Finds(); }

// A turn of up to one whole turn for a random draw in [0, 1).
int32_t MineTurn(float r) { return crt::FloatToInt(r * 65536.0f); }

VxChunkModel* ChunkOf(Stg44Data item) {
    VxObject* node = FireFinds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

// One fast explosion particle of the hazards' colour.
void ShedSpark(const VxVector* at, float upward) {
    if (crt::Rand01() >= kFireSparkChance) return;
    VxVector v;
    v.x = 2.0f * crt::Rand01() - 1.0f;
    v.y = upward < 0.0f ? 2.0f * crt::Rand01() - 1.0f : crt::Rand01() - upward;
    v.z = 2.0f * crt::Rand01() - 1.0f;
    const float size = 20.0f + 30.0f * crt::Rand01();
    if (ParticleNode* p = SpawnExplosionParticleFast(at, &v, size, 0.0f)) p->color = kFireSparkColour;
}

void BurstMine(Task* task) {
    ObjectWork* o = task->objectWork;
    o->nextAction = 1;
    VxChunkModel* first = ChunkOf(Stg44Data::MineFragmentA);
    VxChunkModel* second = ChunkOf(Stg44Data::MineFragmentB);
    for (int32_t i = 0; i < kMinePieces; ++i) {
        const int32_t angZ = MineTurn(crt::Rand01());
        const int32_t angX = MineTurn(crt::Rand01());
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateZ(&m, angZ);
        vxRotateX(&m, angX);
        const VxVector out = {0.0f, kMineFragmentSpeed, 0.0f};
        VxVector velocity;
        vxTransformVector(&out, &velocity, &m);
        Crash3DSpawnPieceAngled(&o->pos, angX, 0, angZ, kMinePieceFloor, &velocity, nullptr,
                                i < kMineFirstPieces ? first : second, nullptr, kMinePieceFlags);
        PlaySoundEffectAt(&o->pos, kMineBurstEffect, SoundOwnerKey(task), 0, kMineBurstVolume);
    }
    // The placement is spent: it neither stays loaded nor comes back.
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

void TurnZYX(VxMatrix* m, const VxAngle3& a) {
    vxRotateZ(m, a.z);
    vxRotateY(m, a.y);
    vxRotateX(m, a.x);
}

// The stage's orbit path for the data module now loaded.
struct TakenOrbit {
    uint32_t generation = 0;
    int32_t stage = 0;
    PathRecord path = {};
};
TakenOrbit gOrbit44;

const PathRecord* StageOrbitPath() {
    StageItemFinds<Stg44Data>& finds = FireFinds();
    const int32_t stage = CurrentStage == 50 ? 50 : 44;
    const uint32_t generation = DataModuleGeneration() + 1;
    const bool own = finds.Overridden(Stg44Data::OrbitPath) != nullptr;
    if (gOrbit44.generation != generation || gOrbit44.stage != stage || own) {
        gOrbit44 = TakenOrbit{};
        gOrbit44.generation = generation;
        gOrbit44.stage = stage;
        if (const auto* r = static_cast<const PathRecord*>(finds.Record(Stg44Data::OrbitPath, sizeof(PathRecord)))) {
            const bool inside = r->points != nullptr && r->count > 0 &&
                                (own || InsideDataModule(r->points.get(), sizeof(PathPoint) * size_t(r->count)));
            if (inside && LoopPathWalked(r)) gOrbit44.path = *r;
            else finds.SayMissing(Stg44Data::OrbitPath, " is not a loop that is walked\n");
        }
    }
    return gOrbit44.path.count > 0 ? &gOrbit44.path : nullptr;
}

const PathRecord* OrbitPathOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const PathRecord*>(task->spare[1]) : nullptr;
}

}  // namespace

uint32_t FireMineColour(int32_t timer) {
    if (timer == 0) return kMineWhite;
    float t = vxSin(int32_t(uint32_t(kMinePulseStep) * uint32_t(timer)));
    if (t < 0.0f) t = 0.0f;
    return LerpColor(kMineWhite, kMineHotColour, t);
}

void ObjectFireMine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &FireMineExec;
    task->display = &FireMineDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->spare = 0;
    task->objectWork->nextAction = 0;
    CollisionInit(task, &kMineSphere, 1, 4);
}

void FireMineExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    CollisionResetHitIterator();
    const CollisionHit* hit = o->collision != nullptr ? CollisionNextPlayerHit(task) : nullptr;
    const bool touched = hit != nullptr && hit->partner != nullptr;
    if (!touched && o->spare < kMineFuseFrames + 1) {
        CollisionRegister(task);
    } else {
        BurstMine(task);
        return;
    }
    if (o->spare == 0 && IsPlayerNearPoint(&o->pos, o->scale.x + kMineReach) != 0) o->spare = 1;
    if (o->spare != 0) o->spare = uint16_t(o->spare + 1);
    ShedSpark(&o->pos, 0.2f);
}

void FireMineDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnZYX(m, o->ang);
    const uint32_t colour = FireMineColour(o->spare);
    VxChunkModel* model = ChunkOf(Stg44Data::FireMine);
    if (model == nullptr) vxDrawPlainBox3D(kMinePlainHalf, kMinePlainHalf, kMinePlainHalf, colour);
    else if (o->spare == 0) vxDrawChunkModel(model);
    else DrawChunkModelTinted(colour, model);
    vxPopMatrix();
}

// ---- FB2

void ObjectFireOrbit(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->spare[1] == 0) task->spare[1] = reinterpret_cast<uintptr_t>(StageOrbitPath());
    if (task->child == nullptr && task->spare[1] != 0)
        if (Task* ball = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectOrbitingFireball, task))
            ball->exec(ball);
}

OrbitRecord* OrbitRecordOf(const Task* task) {
    if (task == nullptr || task->destructor != &OrbitingFireballDestructor) return nullptr;
    return reinterpret_cast<OrbitRecord*>(task->velocityWork);
}

void ObjectOrbitingFireball(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    auto* r = static_cast<OrbitRecord*>(CallocTagged(1, sizeof(OrbitRecord), kFireMinesSource, __LINE__));
    if (r == nullptr) return;  // tried again next frame
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(r);
    task->destructor = &OrbitingFireballDestructor;
    task->exec = &OrbitingFireballExec;
    task->display = &OrbitingFireballDisplay;
    r->index = 0;
    r->fraction = 0.0f;
    task->spare[1] = task->parent->spare[1];
    PlaceOnOrbit(task, 0.0f);
    const ObjectWork* anchor = task->parent->objectWork;
    const bool large = anchor != nullptr && anchor->scale.z >= 1.0f;
    CollisionInit(task, large ? &kFireballLarge : &kFireballSmall, 1, 4);
}

void PlaceOnOrbit(Task* fireball, float distance) {
    OrbitRecord* r = OrbitRecordOf(fireball);
    const PathRecord* path = OrbitPathOf(fireball);
    if (r == nullptr || fireball->parent == nullptr || fireball->parent->objectWork == nullptr) return;
    VxVector point;
    if (!LoopPathWalked(path)) return;
    AdvanceAlongLoopPath(path, &r->index, &r->fraction, distance, &point, nullptr, nullptr, nullptr);
    const ObjectWork* a = fireball->parent->objectWork;
    const float s = a->scale.z + 1.0f;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, a->pos.x, a->pos.y, a->pos.z);
    vxRotateZ(&m, a->ang.z);
    vxRotateY(&m, a->ang.y);
    vxRotateX(&m, a->ang.x);
    const VxVector scaled = {point.x * s, point.y * s, point.z * s};
    vxTransformPoint(&m, &fireball->objectWork->pos, &scaled);
}

void OrbitingFireballExec(Task* task) {
    if (OrbitRecordOf(task) == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    ObjectWork* o = task->objectWork;
    CollisionRegister(task);
    ShedSpark(&o->pos, -1.0f);
    o->ang.x = int32_t(uint32_t(o->ang.x) + uint32_t(kOrbitSpinX));
    o->ang.y = int32_t(uint32_t(o->ang.y) + uint32_t(kOrbitSpinY));
    o->ang.z = int32_t(uint32_t(o->ang.z) + uint32_t(kOrbitSpinZ));
    const ObjectWork* anchor = task->parent->objectWork;
    PlaceOnOrbit(task, (anchor != nullptr ? anchor->scale.y : 0.0f) + 0.5f);
}

void OrbitingFireballDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    if (VxChunkModel* model = ChunkOf(Stg44Data::OrbitFireball)) vxDrawChunkModel(model);
    else vxDrawPlainBox3D(kFireballPlainHalf, kFireballPlainHalf, kFireballPlainHalf, 0xFFFF8020u);
    vxPopMatrix();
}

void OrbitingFireballDestructor(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kFireMinesSource, __LINE__);
    task->velocityWork = nullptr;
}

}  // namespace stg44
